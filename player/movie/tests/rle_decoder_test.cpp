#include "player/movie/interleaved_rle.h"
#include "player/movie/tests/support/rle_encoder.h"
#include "player/movie/tests/support/test_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Decoded {
  bool ok;
  Bytes pixels;
};

Decoded Decode(const Bytes& stream, std::uint32_t width, std::uint32_t height) {
  Decoded d{false, Bytes(static_cast<std::size_t>(width) * height, 0xCD)};
  d.ok = InterleavedRleDecompress(stream.data(), static_cast<std::uint32_t>(stream.size()), d.pixels.data(),
                                  width, height);
  return d;
}

struct RleCase {
  const char* name;
  Bytes stream;
  std::uint32_t width, height;
  bool ok;
  Bytes expected;  // top row first; empty when the stream fails
};

class RleRules : public ::testing::TestWithParam<RleCase> {};

TEST_P(RleRules, DecodesAsExpected) {
  const RleCase& c = GetParam();
  Decoded d = Decode(c.stream, c.width, c.height);
  EXPECT_EQ(d.ok, c.ok);
  if (c.ok) {
    EXPECT_EQ(d.pixels, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Interleaved, RleRules,
    ::testing::Values(
        // The foreground colour starts as white and the first line XORs with 0.
        RleCase{"FirstForegroundIsWhite", {0x24}, 4, 1, true, {0xFF, 0xFF, 0xFF, 0xFF}},
        // The first line of the stream becomes the bottom row.
        RleCase{"FirstLineIsBottomRow", {0x62, 0x11, 0x62, 0x22}, 2, 2, true, {0x22, 0x22, 0x11, 0x11}},
        // Later foreground pixels are the pixel above XOR the foreground colour.
        RleCase{"ForegroundXorsAbove", {0x82, 0x0F, 0xF0, 0xC2, 0x01}, 2, 2, true, {0x0E, 0xF1, 0x0F, 0xF0}},
        RleCase{"WhiteAndBlack", {0xFD, 0xFE, 0xFD}, 3, 1, true, {0xFF, 0x00, 0xFF}},
        // Published example: one regular background run of 16 on the first line.
        RleCase{"BackgroundRunExample", {0x10}, 16, 1, true, Bytes(16, 0)},
        // Two background runs on one line: the second starts with a foreground pixel.
        RleCase{"BackgroundAfterBackground", {0x02, 0x02}, 4, 1, true, {0x00, 0x00, 0xFF, 0x00}},
        // ...but not when the first run is on line 1 and the second starts on line 2.
        RleCase{"BackgroundAfterBackgroundAcrossFirstLine", {0x02, 0x02}, 2, 2, true, {0, 0, 0, 0}},
        // An order that starts on line 1 keeps first-line behaviour into line 2.
        RleCase{"FirstLineModeKeptPerOrder", {0xFD, 0x23}, 2, 2, true, {0xFF, 0xFF, 0xFF, 0xFF}},
        RleCase{"DitheredRun", {0xE2, 0x01, 0x02}, 4, 1, true, {0x01, 0x02, 0x01, 0x02}},
        RleCase{"SpecialMasks", {0xF9, 0xFA}, 8, 2, true,
                {0x00, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
        RleCase{"MegaColourRun", {0xF3, 0x03, 0x00, 0x07}, 3, 1, true, {7, 7, 7}},
        RleCase{"SetForegroundImage", {0xD0, 0x03, 0x44, 0x05}, 4, 1, true, {0x44, 0x00, 0x44, 0x00}},
        // A stream that ends before the last row succeeds; the rest is 0.
        RleCase{"EndsEarly", {0x62, 0x09}, 2, 2, true, {0x00, 0x00, 0x09, 0x09}},
        RleCase{"WritesPastTheEnd", {0x65, 0x09}, 2, 2, false, {}},
        RleCase{"DitherPastTheEnd", {0xE3, 0x01, 0x02}, 5, 1, false, {}},
        RleCase{"MissingColourByte", {0x62}, 2, 2, false, {}},
        RleCase{"MissingImageBytes", {0x84, 1, 2}, 4, 1, false, {}},
        RleCase{"MissingMegaLength", {0xF0, 0x01}, 4, 1, false, {}},
        RleCase{"MissingMask", {0x41}, 8, 1, false, {}},
        RleCase{"UndefinedA0", {0xA0}, 4, 1, false, {}},
        RleCase{"UndefinedBF", {0xBF}, 4, 1, false, {}},
        RleCase{"UndefinedF5", {0xF5}, 4, 1, false, {}},
        RleCase{"UndefinedFB", {0xFB}, 4, 1, false, {}},
        RleCase{"UndefinedFC", {0xFC}, 4, 1, false, {}},
        RleCase{"UndefinedFF", {0xFF}, 4, 1, false, {}},
        // A pending foreground pixel with an empty mega-mega background run.
        RleCase{"EmptyBackgroundAfterBackground", {0x01, 0xF0, 0x00, 0x00}, 4, 1, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InterleavedRle, EncoderRoundTripsEveryPictureKind) {
  for (const TestPicture& picture : TestPictures()) {
    SCOPED_TRACE(picture.name);
    Bytes stream = InterleavedRleCompress(picture.pixels.data(), picture.width, picture.height);
    Decoded d = Decode(stream, picture.width, picture.height);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, picture.pixels);
  }
}

TEST(InterleavedRle, RandomStreamsNeverWritePastTheBuffer) {
  // The picture sits between two guard areas that must stay as they were,
  // whether the stream is accepted or refused; random streams give both.
  constexpr std::size_t kGuard = 64;
  constexpr std::uint8_t kGuardByte = 0xA5;
  std::mt19937 random(7);
  int accepted = 0, refused = 0;
  for (int i = 0; i < 2000; ++i) {
    std::uint32_t width = 1 + random() % 40, height = 1 + random() % 20;
    Bytes stream(random() % 200);
    for (auto& b : stream) b = static_cast<std::uint8_t>(random());
    const std::size_t size = static_cast<std::size_t>(width) * height;
    Bytes out(kGuard + size + kGuard, kGuardByte);
    const bool ok = InterleavedRleDecompress(stream.data(), static_cast<std::uint32_t>(stream.size()),
                                             out.data() + kGuard, width, height);
    ++(ok ? accepted : refused);
    const auto untouched = [&](std::size_t from, std::size_t to) {
      return std::all_of(out.begin() + static_cast<std::ptrdiff_t>(from),
                         out.begin() + static_cast<std::ptrdiff_t>(to), [](std::uint8_t b) { return b == kGuardByte; });
    };
    ASSERT_TRUE(untouched(0, kGuard)) << "stream " << i << " wrote before the picture";
    ASSERT_TRUE(untouched(kGuard + size, out.size())) << "stream " << i << " wrote past the picture";
  }
  EXPECT_GT(accepted, 20);
  EXPECT_GT(refused, 100);
}

}  // namespace
