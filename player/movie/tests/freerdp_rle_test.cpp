// The player's interleaved RLE decoder against FreeRDP's, byte for byte.
#include "player/movie/interleaved_rle.h"
#include "player/movie/tests/support/freerdp_peer.h"
#include "player/movie/tests/support/rle_encoder.h"
#include "player/movie/tests/support/test_pictures.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Success or failure has to match first; pixels are compared only when both decoders accept the
// stream. A fatal assertion returns from this helper alone, so a calling loop carries on unless it
// checks for failures itself.
void ExpectSameAsFreeRdp(const Bytes& stream, std::uint32_t width, std::uint32_t height) {
  Bytes ours(static_cast<std::size_t>(width) * height), theirs;
  bool ourOk = InterleavedRleDecompress(stream.data(), static_cast<std::uint32_t>(stream.size()), ours.data(),
                                        width, height);
  bool theirOk = FreeRdpInterleavedDecompress(stream, width, height, theirs);
  ASSERT_EQ(ourOk, theirOk);
  if (ourOk) {
    EXPECT_EQ(ours, theirs);
  }
}

TEST(FreeRdpInterleaved, AgreesOnEveryEncodedPicture) {
  for (const TestPicture& picture : TestPictures()) {
    SCOPED_TRACE(picture.name);
    Bytes stream = InterleavedRleCompress(picture.pixels.data(), picture.width, picture.height);
    ExpectSameAsFreeRdp(stream, picture.width, picture.height);
    // Decoded again because the helper also passes when both decoders reject a stream. This proves
    // that the stream is accepted and gives back the source pixels.
    Bytes theirs;
    ASSERT_TRUE(FreeRdpInterleavedDecompress(stream, picture.width, picture.height, theirs));
    EXPECT_EQ(theirs, picture.pixels);
  }
}

// Random order sequences with short runs (and now and then a random byte), so
// that most streams decode to their end and every code is exercised.
Bytes RandomStream(std::mt19937& random) {
  static const std::uint8_t kMega[] = {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF6, 0xF7, 0xF8};
  Bytes s;
  int orders = 1 + static_cast<int>(random() % 12);
  for (int i = 0; i < orders; ++i) {
    std::uint32_t kind = random() % 16, length = 1 + random() % 4;
    std::uint32_t dataBytes = 0;
    // The length sits in the low five bits: a colour image of 3 is 0x83 and three pixel bytes.
    // FGBG lengths count groups of eight pixels, hence one mask byte per unit.
    if (kind < 5) {  // regular: BG, FG, FGBG, colour run, colour image
      s.push_back(static_cast<std::uint8_t>((kind << 5) | length));
      dataBytes = kind == 2 ? length : kind == 3 ? 1 : kind == 4 ? length : 0;
    } else if (kind < 8) {  // lite: set-FG run, set-FG FGBG, dithered
      // Kind 6 with length 2 gives 0xD2, then a foreground byte and two masks.
      unsigned code = 0xC + (kind - 5);
      s.push_back(static_cast<std::uint8_t>((code << 4) | length));
      dataBytes = code == 0xC ? 1 : code == 0xD ? 1 + length : 2;
    } else if (kind < 11) {
      std::uint8_t mega = kMega[random() % 8];
      // The length follows as 16 bits, low byte first. Here FGBG lengths count pixels, so 1 to 4
      // need just one mask byte.
      s.insert(s.end(), {mega, static_cast<std::uint8_t>(length), 0});
      dataBytes = mega == 0xF2 ? 1 : mega == 0xF3 || mega == 0xF6 ? 1 : mega == 0xF4 ? length
                  : mega == 0xF7 ? 2 : mega == 0xF8 ? 2 : 0;
    } else if (kind < 15) {
      static const std::uint8_t kSingle[] = {0xF9, 0xFA, 0xFD, 0xFE};
      s.push_back(kSingle[kind - 11]);
    } else {
      // If this byte is a code that takes operands, it swallows the start of the next order.
      s.push_back(static_cast<std::uint8_t>(random()));
    }
    for (std::uint32_t k = 0; k < dataBytes; ++k) s.push_back(static_cast<std::uint8_t>(random()));
  }
  if (random() % 8 == 0 && !s.empty()) s.pop_back();  // cut short now and then
  return s;
}

TEST(FreeRdpInterleaved, AgreesOnRandomStreams) {
  // The fixed seed makes a failing case number repeatable.
  std::mt19937 random(2024);
  int succeeded = 0;
  for (int i = 0; i < 3000; ++i) {
    std::uint32_t width = 1 + random() % 12, height = 1 + random() % 8;
    Bytes stream = RandomStream(random);
    SCOPED_TRACE(::testing::Message() << "case " << i);
    ExpectSameAsFreeRdp(stream, width, height);
    Bytes out(static_cast<std::size_t>(width) * height);
    if (InterleavedRleDecompress(stream.data(), static_cast<std::uint32_t>(stream.size()), out.data(), width,
                                 height))
      ++succeeded;
    if (HasFatalFailure() || HasNonfatalFailure()) break;
  }
  // Guards against agreement reached merely because both decoders reject nearly everything.
  EXPECT_GT(succeeded, 500);
}

}  // namespace
