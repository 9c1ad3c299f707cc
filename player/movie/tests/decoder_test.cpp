/*
 * Feeds hand-built fast-path updates and share PDUs to a CUpdateDecoder and checks how decoding
 * ends. Run turns the exceptions into an Outcome, so that accepted, refused and cut-short input
 * can sit side by side in one table. The other tests check the beep notification, the growth of
 * the caches, and which state ResetOrderState clears and which it keeps. Decoders get null for
 * both constructor arguments, except where a sink has to count notifications.
 */
#include "player/movie/update_decoder.h"

#include <gtest/gtest.h>

#include "player/movie/tests/support/movie_writer.h"

using namespace movie_test;

namespace {

// BadData means bytes that are present but not allowed; Overflow means a read past the end of the
// data.
enum class Outcome { Ok, BadData, Overflow };

// An exception of another type is not caught and fails the test. A CWin32Exception with an
// unexpected code also fails it, though the outcome is still BadData.
template <typename F>
Outcome Run(F&& f) {
  try {
    f();
  } catch (const CWin32Exception& e) {
    EXPECT_EQ(static_cast<std::uint32_t>(e.Code()), 0x80042001u);
    return Outcome::BadData;
  } catch (const CBufferOverflowException&) {
    return Outcome::Overflow;
  }
  return Outcome::Ok;
}

Outcome FastPath(CUpdateDecoder& decoder, const Bytes& payload) {
  return Run([&] {
    // The reader gets a pointer and a length, so payload must stay alive until decoding ends.
    CByteReader r(payload.data(), static_cast<std::uint32_t>(payload.size()));
    DecodeFastPath(decoder, r);
  });
}

Outcome Share(CUpdateDecoder& decoder, const Bytes& payload) {
  return Run([&] {
    CByteReader r(payload.data(), static_cast<std::uint32_t>(payload.size()));
    DecodeSharePdu(r, decoder);
  });
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) Append(out, p);
  return out;
}

}  // namespace

TEST(UpdateDecoder, FastPathEnvelope) {
  const Bytes orderCountZero{0, 0};
  struct Case {
    const char* name;
    Bytes payload;
    Outcome outcome;
  };
  // A header byte is followed by a 16-bit size, low byte first. In 03 05 00 00 the size is 5 but
  // one byte is left, so the read overflows. A lone last byte 03 is ignored, yet a lone 13 is
  // refused, so the fragment bits are checked before the size is needed. An order list starts with
  // a 16-bit count: 2 with nothing behind it overflows, while 0 with a byte left over is bad data.
  const Case cases[] = {
      {"empty", {}, Outcome::Ok},
      {"synchronize", MakeFastPathUpdate(3, {}), Outcome::Ok},
      {"hidden pointer", MakeFastPathUpdate(5, {}), Outcome::Ok},
      {"several", Cat({MakeFastPathUpdate(3, {}), MakeFastPathUpdate(5, {}), MakeFastPathUpdate(0, orderCountZero)}),
       Outcome::Ok},
      {"header byte left over", Cat({MakeFastPathUpdate(3, {}), Bytes{0x03}}), Outcome::Ok},
      {"synchronize with data", MakeFastPathUpdate(3, {0, 0}), Outcome::BadData},
      {"fragment last", MakeFastPathUpdate(3, {}, 0x10), Outcome::BadData},
      {"fragment first", MakeFastPathUpdate(3, {}, 0x20), Outcome::BadData},
      {"fragment next", MakeFastPathUpdate(3, {}, 0x30), Outcome::BadData},
      {"compressed", MakeFastPathUpdate(3, {}, 0x80), Outcome::BadData},
      {"fragment bit on the last byte", Bytes{0x13}, Outcome::BadData},
      {"code 4", MakeFastPathUpdate(4, {}), Outcome::BadData},
      {"default pointer", MakeFastPathUpdate(6, {}), Outcome::Ok},
      {"default pointer with data", MakeFastPathUpdate(6, {0}), Outcome::BadData},
      {"code 7", MakeFastPathUpdate(7, {}), Outcome::BadData},
      {"colour pointer cut", MakeFastPathUpdate(9, {}), Outcome::Overflow},
      {"large pointer cut", MakeFastPathUpdate(12, {}), Outcome::Overflow},
      {"code 13", MakeFastPathUpdate(13, {}), Outcome::BadData},
      {"size past the end", Bytes{0x03, 0x05, 0x00, 0x00}, Outcome::Overflow},
      {"size cut", Bytes{0x03, 0x05}, Outcome::Overflow},
      {"order list, count 0", MakeFastPathUpdate(0, orderCountZero), Outcome::Ok},
      {"order list, bytes over", MakeFastPathUpdate(0, {0, 0, 9}), Outcome::BadData},
      {"order list, count beyond", MakeFastPathUpdate(0, {2, 0}), Outcome::Overflow},
      {"order without the standard bit", MakeFastPathUpdate(0, {1, 0, 0x08}), Outcome::BadData},
  };
  for (const auto& c : cases) {
    // A new decoder for each case, so no state from a refused update reaches the next one.
    CUpdateDecoder decoder(nullptr, nullptr);
    EXPECT_EQ(FastPath(decoder, c.payload), c.outcome) << c.name;
    // Holds for the empty and the refused payloads too, so the mark must be set before anything is
    // parsed.
    EXPECT_EQ(decoder.fastPath, 1) << c.name;
  }
}

TEST(UpdateDecoder, ShareDataEnvelope) {
  struct Case {
    const char* name;
    Bytes payload;
    Outcome outcome;
  };
  Bytes wrapped = MakeSharePdu(31, {});
  wrapped[0] = 10;  // total below the 18-byte header: the body length wraps
  Bytes shortBody = MakeSharePdu(31, Bytes(4, 0));
  // The header still announces four body bytes, but only three are left.
  shortBody.resize(shortBody.size() - 1);
  // Bytes after the announced body are ignored, but bytes left over inside an update or a sound
  // body are refused. Play sound takes exactly 8 bytes: 7 overflow and 9 are bad data. Type 31 is
  // accepted with any body.
  const Case cases[] = {
      {"synchronize 31 with any body", MakeSharePdu(31, Bytes(20, 0xAA)), Outcome::Ok},
      {"control 20", MakeSharePdu(20, Bytes(8, 1)), Outcome::Ok},
      {"type 7", MakeSharePdu(7, {}), Outcome::Ok},
      {"save session 38", MakeSharePdu(38, Bytes(3, 0)), Outcome::Ok},
      {"font map 40", MakeSharePdu(40, Bytes(8, 0)), Outcome::Ok},
      {"bytes after the body", Cat({MakeSharePdu(31, {}), Bytes{1, 2, 3}}), Outcome::Ok},
      {"update synchronize", MakeSharePdu(2, MakeUpdateBody(3, {0, 0})), Outcome::Ok},
      {"update synchronize with a byte over", MakeSharePdu(2, MakeUpdateBody(3, {0, 0, 0})), Outcome::BadData},
      {"update orders, count 0", MakeSharePdu(2, MakeUpdateBody(0, {0, 0, 0, 0, 0, 0})), Outcome::Ok},
      {"update orders, count beyond", MakeSharePdu(2, MakeUpdateBody(0, {0, 0, 1, 0, 0, 0})), Outcome::Overflow},
      {"update type 4", MakeSharePdu(2, MakeUpdateBody(4, {})), Outcome::BadData},
      {"play sound", MakeSharePdu(34, Bytes(8, 0)), Outcome::Ok},
      {"play sound, short", MakeSharePdu(34, Bytes(7, 0)), Outcome::Overflow},
      {"play sound, long", MakeSharePdu(34, Bytes(9, 0)), Outcome::BadData},
      {"unknown 28", MakeSharePdu(28, {}), Outcome::BadData},
      {"unknown 0", MakeSharePdu(0, {}), Outcome::BadData},
      {"total below 18", wrapped, Outcome::Overflow},
      {"body cut", shortBody, Outcome::Overflow},
      {"header cut", Bytes{20, 0, 31}, Outcome::Overflow},
  };
  for (const auto& c : cases) {
    CUpdateDecoder decoder(nullptr, nullptr);
    // Starts at the opposite value, so the 0 below proves that the call cleared it, even when the
    // header itself is cut.
    decoder.fastPath = 1;
    EXPECT_EQ(Share(decoder, c.payload), c.outcome) << c.name;
    EXPECT_EQ(decoder.fastPath, 0) << c.name;
  }
}

TEST(UpdateDecoder, PlaySoundBeepsOncePerRecord) {
  CRecordingSink sink;
  CUpdateDecoder decoder(&sink, nullptr);
  EXPECT_EQ(Share(decoder, MakeSharePdu(34, Bytes(8, 0))), Outcome::Ok);
  EXPECT_EQ(sink.Count(kNotifyBeep), 1);
  EXPECT_EQ(Share(decoder, MakeSharePdu(34, Bytes(8, 0))), Outcome::Ok);
  // The same decoder plays a second record, so the count shows one beep for each and no
  // suppression of repeats.
  EXPECT_EQ(sink.Count(kNotifyBeep), 2);
}

TEST(UpdateDecoder, CachesGrowToTheIndexAndRefuseLookupsPastTheEnd) {
  CUpdateDecoder decoder(nullptr, nullptr);
  auto& cache = decoder.bitmapCaches[1];
  auto entry = std::make_unique<BitmapCacheEntry>();
  entry->width = 7;
  // Storing at index 500 in the cache grows it to 501 slots. The slots never stored to hold null,
  // which Lookup returns as it is.
  cache.Store(500, std::move(entry));
  EXPECT_EQ(cache.Size(), 501u);
  EXPECT_EQ(cache.Lookup(0), nullptr);
  EXPECT_EQ(cache.Lookup(500)->width, 7);
  try {
    // 501 is the first index past the end. It throws, unlike an empty slot, and the exact text of
    // the exception is checked as well.
    cache.Lookup(501);
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "vector");
  }
  // Storing at a lower index must not shrink the cache.
  cache.Store(3, std::make_unique<BitmapCacheEntry>());
  EXPECT_EQ(cache.Size(), 501u);
}

namespace {
// Does nothing when decoded or executed; it exists to put a non-null entry into orderStates.
struct CountingOrder : CDrawingOrder {
  void Execute(CUpdateDecoder&) override {}
  void Decode(CUpdateDecoder&, CByteReader&) override {}
};
}  // namespace

TEST(UpdateDecoder, ResetOrderStateKeepsTheCaches) {
  CUpdateDecoder decoder(nullptr, nullptr);
  // Each piece of state gets a value that differs from its reset value, so a field that was missed
  // would show.
  decoder.orderStates[4] = std::make_unique<CountingOrder>();
  decoder.boundsLeft = 1;
  decoder.boundsTop = 2;
  decoder.boundsRight = 3;
  decoder.boundsBottom = 4;
  decoder.lastOrderType = 10;
  decoder.glyphCaches[9].Store(2, std::make_unique<GlyphCacheEntry>());
  decoder.pointerCache.Store(0, std::make_unique<PointerCacheEntry>());
  ResetOrderState(decoder);
  for (const auto& state : decoder.orderStates) EXPECT_EQ(state, nullptr);
  // The values set above are all positive and add up to 10, so one bound left as it was would keep
  // the sum above 0.
  EXPECT_EQ(decoder.boundsLeft + decoder.boundsTop + decoder.boundsRight + decoder.boundsBottom, 0);
  EXPECT_EQ(decoder.lastOrderType, 0);
  // The entry stored before the reset must still be found at its index.
  EXPECT_NE(decoder.glyphCaches[9].Lookup(2), nullptr);
  EXPECT_EQ(decoder.pointerCache.Size(), 1u);
}
