/*
 * Feeds hand-built cache orders and bitmap, palette and pointer updates to a decoder, then checks
 * what its caches hold, what the picture shows and which outcome code comes back. Cache orders go
 * in through Orders or, where the code matters, OrdersOutcome. Updates travel the fast path
 * through Play and the slow path through Share, with Outcome around those expected to fail.
 * Decoder and surface keep their state between the calls of a test, so many later checks depend on
 * slots, palettes, budgets or pointer positions set by earlier steps.
 */
#include "player/movie/cache_orders.h"
#include "player/movie/order_dispatch.h"
#include "player/movie/primary_orders.h"
#include "player/movie/tests/support/order_test_fixture.h"

namespace movie_test {
namespace {

using CacheOrders = OrderTest;
using Updates = OrderTest;

// Rising byte values make a misplaced pixel visible: with the default start, the pixel at (x, y)
// of a bitmap of width w is 0x10 + y * w + x. The cast wraps past 0xFF, which the sizes used here,
// up to 64, do not reach.
Bytes Ramp(std::size_t n, std::uint8_t first = 0x10) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
  return b;
}

TEST_F(CacheOrders, CacheBitmapRevisionsAndForms) {
  // The same 24 bytes go into five slots by both order revisions. No two rows are alike, so rows
  // kept in the wrong order would not compare equal.
  const Bytes pixels = Ramp(8 * 3);
  Orders({CacheBitmapOrder(0, 1, 8, 3, pixels, false), CacheBitmapOrder(1, 2, 8, 3, pixels, true, true),
          CacheBitmapOrder(2, 3, 8, 3, pixels, true, false), CacheBitmapRev2Order(0, 4, 8, 3, pixels, true),
          CacheBitmapRev2Order(1, 200, 8, 3, pixels, false), CacheBitmapRev2Order(2, 5, 8, 8, Ramp(64), true)});
  const std::pair<int, int> where[] = {{0, 1}, {1, 2}, {2, 3}, {0, 4}, {1, 200}};
  for (auto [id, index] : where) {
    const BitmapCacheEntry* entry = decoder.bitmapCaches[id].Lookup(index);
    ASSERT_NE(entry, nullptr) << id << " " << index;
    EXPECT_EQ(entry->width, 8);
    EXPECT_EQ(entry->height, 3);
    EXPECT_EQ(entry->pixels, pixels) << id << " " << index;  // top row first
  }
  // This bitmap is left out of the table above because it is 8 rows high, not 3.
  EXPECT_EQ(decoder.bitmapCaches[2].Lookup(5)->height, 8);
  // The size follows the highest index stored, 200 + 1, not the number of bitmaps: this cache was
  // given only indices 2 and 200.
  EXPECT_EQ(decoder.bitmapCaches[1].Size(), 201u);
}

TEST_F(CacheOrders, PublishedCacheBitmapExample) {
  Orders({{0x03, 0x03, 0x00, 0x00, 0x04, 0x02, 0x00, 0x00, 0x10, 0x01, 0x08, 0x01, 0x00, 0x00, 0x00, 0x10}});
  const BitmapCacheEntry* entry = decoder.bitmapCaches[0].Lookup(0);
  ASSERT_NE(entry, nullptr);
  // Comparing whole vectors checks the decoded length, 16 x 1 pixels, along with the zero values.
  EXPECT_EQ(entry->pixels, Bytes(16, 0));
}

TEST_F(CacheOrders, BadCacheBitmapsFail) {
  const Bytes pixels = Ramp(16);
  // Bitmap cache ids 0 to 2 are accepted in the tests above; 3 is the first one refused, by either
  // revision.
  EXPECT_EQ(OrdersOutcome({CacheBitmapOrder(3, 0, 4, 4, pixels, true)}), E_BAD_UPDATE_DATA);
  EXPECT_EQ(OrdersOutcome({CacheBitmapRev2Order(3, 0, 4, 4, pixels, true)}), E_BAD_UPDATE_DATA);
  // An RLE stream the decoder rejects, and one with no data.
  EXPECT_EQ(OrdersOutcome({SecondaryOrder(2, 0x0400, {0, 0, 4, 4, 8, 1, 0, 0, 0, 0xFF})}), E_BAD_UPDATE_DATA);
  // The same body as before with a data length of 0 and nothing after the index.
  Bytes empty = SecondaryOrder(2, 0x0400, {0, 0, 4, 4, 8, 0, 0, 0, 0});
  EXPECT_EQ(OrdersOutcome({empty}), E_BAD_UPDATE_DATA);
  // A revision-2 bitmap of 32767 x 32767 pixels.
  Bytes huge = TwoByteUnsigned(0x7FFF);
  // The data length, 4, matches the bytes appended below, so it is the size that is at fault and
  // not missing input.
  Append(huge, FourByteUnsigned(4));
  Append(huge, TwoByteUnsigned(0));
  huge.insert(huge.end(), {0x10, 0x10, 0x10, 0x10});
  // Just one side was written, and the bitmap is square: 32767 x 32767 = 1,073,676,289 pixels
  // claimed by four bytes of data.
  EXPECT_EQ(OrdersOutcome({SecondaryOrder(5, 0x0400 | 0x0080, huge)}), E_BAD_UPDATE_DATA);
  // The order length is past the data.
  Bytes cut = CacheBitmapOrder(0, 0, 4, 4, pixels, false);
  // The length in the order's header still counts the byte removed here.
  cut.pop_back();
  // Input that runs out gives 1, which the tests keep apart from E_BAD_UPDATE_DATA.
  EXPECT_EQ(OrdersOutcome({cut}), 1);
  // An unknown secondary order type.
  EXPECT_EQ(OrdersOutcome({SecondaryOrder(6, 0, Bytes(7, 0))}), E_BAD_UPDATE_DATA);
}

TEST_F(CacheOrders, BitmapCachesKeepToTheirBudget) {
  // The budget is shared by the caches: 64 bytes in cache 0 leave 36, so 64 more in cache 1 would
  // make 128 and are refused.
  decoder.bitmapCacheBudget = 100;
  const Bytes pixels = Ramp(64);
  EXPECT_EQ(OrdersOutcome({CacheBitmapRev2Order(0, 0, 8, 8, pixels, true)}), S_OK_CODE);
  // A second bitmap would pass the budget; replacing the first one does not.
  EXPECT_EQ(OrdersOutcome({CacheBitmapRev2Order(1, 0, 8, 8, pixels, true)}), E_BAD_UPDATE_DATA);
  EXPECT_EQ(OrdersOutcome({CacheBitmapOrder(0, 0, 8, 8, pixels, false)}), S_OK_CODE);
  // Still 64: the refused bitmap added nothing, and the replacement took the old 64 bytes off the
  // total as it added its own.
  EXPECT_EQ(decoder.bitmapCacheBytes, 64u);
}

TEST_F(CacheOrders, ColourTables) {
  EXPECT_EQ(OrdersOutcome({CacheColorTableOrder(0, 256)}), S_OK_CODE);
  // A colour table is read without drawing: the whole 64 x 48 picture is still 0. The limit is 256
  // entries, so 257 fail below.
  EXPECT_EQ(Count(0), 64 * 48);
  EXPECT_EQ(OrdersOutcome({CacheColorTableOrder(0, 257)}), E_BAD_UPDATE_DATA);
}

TEST_F(CacheOrders, GlyphOfWidthNineHasFourBytesPerRow) {
  NewGlyph g;
  g.originX = 1;
  g.originY = -2;
  g.width = 9;
  g.height = 2;
  g.bits = {0x80, 0x80, 0x01, 0x00};  // row 0: pixels 0 and 8; row 1: pixel 7
  Orders({CacheGlyphOrder(5, {{3, g}}, true)});
  const GlyphCacheEntry* entry = decoder.glyphCaches[5].Lookup(3);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->originX, 1);
  EXPECT_EQ(entry->originY, -2);
  // Source rows are whole bytes, so nine pixels take two. In the cache the leftmost pixel is the
  // lowest bit: 0x80 becomes 0x01, and pixel 7, sent as 0x01, becomes 0x80. Each row is then
  // filled up with zeros to four bytes.
  EXPECT_EQ(entry->bits, (Bytes{0x01, 0x01, 0, 0, 0x80, 0, 0, 0}));  // bit-reversed, 32-bit rows
}

TEST_F(CacheOrders, PublishedCacheGlyphExamples) {
  Orders({{0x03, 0x37, 0x00, 0x10, 0x00, 0x03, 0x07, 0x03, 0x31, 0x00, 0x00, 0x00, 0xf8, 0xff, 0x05, 0x00,
           0x08, 0x00, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xf8, 0x32, 0x00, 0x00, 0x00, 0xfa, 0xff,
           0x06, 0x00, 0x08, 0x00, 0x7c, 0xcc, 0xcc, 0xcc, 0xcc, 0x7c, 0x0c, 0x78, 0x33, 0x00, 0x00, 0x00,
           0xf8, 0xff, 0x07, 0x00, 0x08, 0x00, 0x7c, 0xc6, 0xc6, 0xc6, 0xc6, 0xc6, 0xc6, 0x7c, 0x4c, 0x00,
           0x67, 0x00, 0x4f, 0x00},
          {0x03, 0x04, 0x00, 0x37, 0x01, 0x03, 0x34, 0x00, 0x49, 0x03, 0x03, 0xa0, 0xa0, 0xa0, 0x00, 0x22, 0x00}});
  const GlyphCacheEntry* l = decoder.glyphCaches[7].Lookup(49);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->width, 5);
  EXPECT_EQ(l->originY, -8);
  // Cached rows are four bytes apart, so the last of the eight rows starts at byte 28.
  EXPECT_EQ(l->bits[7 * 4], 0x1F);  // the foot of the "L": 0xf8 reversed
  const GlyphCacheEntry* o = decoder.glyphCaches[7].Lookup(51);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->width, 7);
  // Glyph 52 comes from the second order, which adds to cache 7 without disturbing the glyphs of
  // the first.
  const GlyphCacheEntry* quote = decoder.glyphCaches[7].Lookup(52);
  ASSERT_NE(quote, nullptr);
  EXPECT_EQ(quote->width, 3);
  EXPECT_EQ(quote->height, 3);
  EXPECT_EQ(quote->originY, -9);
  // The row 0xa0 is 10100000 in bits; reversed it is 00000101, or 0x05.
  EXPECT_EQ(quote->bits[0], 0x05);
}

TEST_F(CacheOrders, HugeOrEmptyGlyphsFail) {
  Bytes body{1, 1};
  AppendU16(body, 0);
  AppendI16(body, 0);
  AppendI16(body, 0);
  // One glyph of 65535 x 65535 pixels would need 8192 bytes a row, over 536 million in all, and
  // only eight follow.
  AppendU16(body, 65535);
  AppendU16(body, 65535);
  body.insert(body.end(), 8, 0xFF);
  EXPECT_EQ(OrdersOutcome({SecondaryOrder(3, 0, body)}), E_BAD_UPDATE_DATA);
  NewGlyph g;
  g.width = 0;
  g.height = 4;
  EXPECT_EQ(OrdersOutcome({CacheGlyphOrder(1, {{0, g}})}), E_BAD_UPDATE_DATA);
  g.width = 16;
  g.bits = {0xFF, 0xFF};  // 2 of the 8 bytes four rows need
  EXPECT_EQ(OrdersOutcome({CacheGlyphOrder(1, {{0, g}})}), E_BAD_UPDATE_DATA);
  // The order holds no glyphs, so this refusal cannot come from glyph data.
  EXPECT_EQ(OrdersOutcome({CacheGlyphOrder(10, {})}), E_BAD_UPDATE_DATA);
}

TEST_F(CacheOrders, BrushFormats) {
  // The published example: a 1-bit checkerboard.
  Orders({{0x03, 0x07, 0x00, 0x00, 0x00, 0x07, 0x00, 0x01, 0x08, 0x08, 0x81, 0x08, 0xaa, 0x55, 0xaa, 0x55, 0xaa,
           0x55, 0xaa, 0x55}});
  const BrushCacheEntry* mono = decoder.brushCaches[kMonochromeBrushCache].Lookup(0);
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(mono->depth, 1);
  EXPECT_EQ(mono->data, (Bytes{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}));

  // Compressed 8-bit brush: 2-bit indices, first pixel in the top bits, bottom row first.
  Bytes compressed{3, 0x03, 8, 8, 0, 20};
  // Each row is two bytes of four indices. 0x1B is 00 01 10 11, giving indices 0, 1, 2, 3; 0xFF
  // gives 3 four times and 0x00 gives 0 four times. Only the first row sent has 0xFF, which marks
  // it as the bottom one.
  for (int row = 0; row < 8; ++row) {
    compressed.push_back(0x1B);
    compressed.push_back(row == 0 ? 0xFF : 0x00);
  }
  // The four colours the indices select. With the 8 x 2 index bytes they make up the 20 announced
  // in the header.
  compressed.insert(compressed.end(), {0x40, 0x41, 0x42, 0x43});
  Orders({SecondaryOrder(7, 0, compressed)});
  const BrushCacheEntry* colour = decoder.brushCaches[kColourBrushCache].Lookup(3);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->depth, 8);
  // The cache keeps the top row first, so the row sent first ends up last, at offset 7 x 8 = 56.
  EXPECT_EQ((Bytes{colour->data.begin() + 56, colour->data.end()}),
            (Bytes{0x40, 0x41, 0x42, 0x43, 0x43, 0x43, 0x43, 0x43}));  // the bottom row
  EXPECT_EQ((Bytes{colour->data.begin(), colour->data.begin() + 8}),
            (Bytes{0x40, 0x41, 0x42, 0x43, 0x40, 0x40, 0x40, 0x40}));

  // Uncompressed 8-bit brush of 64 indices.
  std::uint8_t pixels[64];
  for (int i = 0; i < 64; ++i) pixels[i] = static_cast<std::uint8_t>(i);
  Orders({CacheBrushColourOrder(4, pixels)});
  EXPECT_EQ(decoder.brushCaches[kColourBrushCache].Lookup(4)->data, Bytes(pixels, pixels + 64));

  // Refused in turn: a width of 4, a data length of 4 where eight one-bit rows need 8 bytes, and
  // format 0x05.
  EXPECT_EQ(OrdersOutcome({SecondaryOrder(7, 0, {0, 0x01, 4, 8, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8})}), E_BAD_UPDATE_DATA);
  EXPECT_EQ(OrdersOutcome({SecondaryOrder(7, 0, {0, 0x01, 8, 8, 0, 4, 1, 2, 3, 4, 0, 0, 0})}), E_BAD_UPDATE_DATA);
  EXPECT_EQ(OrdersOutcome({SecondaryOrder(7, 0, {0, 0x05, 8, 8, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8})}), E_BAD_UPDATE_DATA);
}

TEST_F(Updates, BitmapUpdateIsDrawnClippedToItsDestination) {
  const Bytes pixels = Ramp(8 * 4);
  // Right and bottom are inclusive: columns 10 to 14 and rows 5 to 6.
  BitmapRect rect{10, 5, 14, 6, 8, 4, pixels, true, true};  // destination 5 x 2 of an 8 x 4 bitmap
  Play(MakeFastPathUpdate(1, [&] {
    Bytes data;
    // Fast-path data begins with the update type; on the slow path MakeUpdateBody is given it as
    // an argument.
    AppendU16(data, 1);
    Append(data, BitmapUpdateData({rect}));
    return data;
  }()));
  EXPECT_EQ(At(10, 5), 0x10);
  EXPECT_EQ(At(14, 5), 0x14);
  EXPECT_EQ(At(15, 5), 0);
  // Row 1 starts at 0x10 + 8 = 0x18: rows advance by the bitmap's width of 8, not by the 5 columns
  // shown.
  EXPECT_EQ(At(10, 6), 0x18);
  EXPECT_EQ(At(10, 7), 0);
  // The slow path, uncompressed, rows bottom first.
  rect.compressed = false;
  rect.top = 20;
  rect.bottom = 23;
  Share(MakeSharePdu(2, MakeUpdateBody(1, BitmapUpdateData({rect}))));
  EXPECT_EQ(At(10, 20), 0x10);
  // The fourth row, 0x10 + 3 * 8 = 0x28. Had the rows stayed in the order sent, this value would
  // be at the top.
  EXPECT_EQ(At(10, 23), 0x28);
  // A destination larger than the bitmap draws only the bitmap.
  rect.right = 63;
  rect.bottom = 47;
  rect.top = 40;
  Share(MakeSharePdu(2, MakeUpdateBody(1, BitmapUpdateData({rect}))));
  // Column 17 shows the last of the eight pixels, 0x10 + 7. The destination runs on to column 63,
  // but nothing is drawn there.
  EXPECT_EQ(At(17, 40), 0x17);
  EXPECT_EQ(At(18, 40), 0);
}

TEST_F(Updates, MalformedBitmapUpdatesFail) {
  // Wraps one 8-bit rectangle in a slow-path update and returns its outcome. The length field is
  // taken from the data, so a failure stems from the size, flags or content and not from a cut
  // message.
  auto bitmap = [&](std::uint16_t width, std::uint16_t height, std::uint16_t flags, const Bytes& data) {
    Bytes body;
    AppendU16(body, 1);
    for (std::uint16_t v : {0, 0, 10, 10}) AppendU16(body, v);
    AppendU16(body, width);
    AppendU16(body, height);
    AppendU16(body, 8);
    AppendU16(body, flags);
    AppendU16(body, static_cast<std::uint16_t>(data.size()));
    Append(body, data);
    return Outcome([&] { Share(MakeSharePdu(2, MakeUpdateBody(1, body))); });
  };
  EXPECT_EQ(bitmap(65535, 65535, 0x0401, {0x60, 0x01}), E_BAD_UPDATE_DATA);
  EXPECT_EQ(bitmap(8, 8, 0, Bytes(63, 1)), E_BAD_UPDATE_DATA);  // shorter than its rows
  EXPECT_EQ(bitmap(8, 8, 0x0401, {}), E_BAD_UPDATE_DATA);
  EXPECT_EQ(bitmap(0, 8, 0, Bytes(8, 1)), E_BAD_UPDATE_DATA);
  // The run length 0x0041 is 65 pixels, one more than 8 x 8 holds.
  EXPECT_EQ(bitmap(8, 8, 0x0401, {0xF3, 0x41, 0x00, 0x01}), E_BAD_UPDATE_DATA);  // writes past the last line
  // Four pixels out of 64 are enough for success; the next test checks what the rest show.
  EXPECT_EQ(bitmap(8, 8, 0x0401, {0x64, 0x01}), S_OK_CODE);          // ends early
}

TEST_F(Updates, ABitmapShowsNothingOfTheBitmapBeforeIt) {
  // The bitmaps of updates are decoded one after the other into the same
  // memory: a run-length bitmap that ends early after a full one shows 0 in
  // the rows it does not reach, at the same or a smaller size.
  for (std::uint16_t size : {8, 4}) {
    BitmapRect full;
    full.right = full.bottom = 7;
    full.width = full.height = 8;
    full.pixelsTopFirst = Bytes(64, 0x55);
    full.compressed = false;
    Share(MakeSharePdu(2, MakeUpdateBody(1, BitmapUpdateData({full}))));
    // Without this check, a full bitmap that was never drawn would let the zeros expected below
    // pass for the wrong reason.
    ASSERT_EQ(At(2, 2), 0x55);
    Bytes body;
    AppendU16(body, 1);
    for (std::uint16_t v : {0, 0, 7, 7}) AppendU16(body, v);
    for (std::uint16_t v : {size, size, std::uint16_t{8}, std::uint16_t{0x0401}, std::uint16_t{2}}) AppendU16(body, v);
    Append(body, {0x64, 0x01});  // four pixels of colour 1 in the bottom row, then the end
    Share(MakeSharePdu(2, MakeUpdateBody(1, body)));
    // Compressed rows come bottom first, so the four pixels land in the last row: y = 7 for size
    // 8, y = 3 for size 4.
    EXPECT_EQ(At(0, size - 1), 1) << size;
    EXPECT_EQ(At(3, size - 1), 1) << size;
    for (int y = 0; y + 1 < size; ++y)
      for (int x = 0; x < size; ++x) EXPECT_EQ(At(x, y), 0) << size << ": " << x << "," << y;
  }
}

TEST_F(Updates, EachRecordKeepsToItsPixelBudget) {
  // A bitmap costs its pixels twice: decoded and drawn.
  decoder.budget.limit = 200;
  BitmapRect rect;
  rect.right = rect.bottom = 7;
  rect.width = rect.height = 8;
  rect.pixelsTopFirst = Bytes(64, 0x33);
  // At 64 pixels decoded and 64 drawn, this record costs 128 of the 200.
  const Bytes one = MakeSharePdu(2, MakeUpdateBody(1, BitmapUpdateData({rect})));
  const Bytes two = MakeSharePdu(2, MakeUpdateBody(1, BitmapUpdateData({rect, rect})));
  EXPECT_EQ(Outcome([&] { Share(two); }), E_BAD_UPDATE_DATA);  // 256 pixels in one record
  // The budget is per record: one bitmap a record goes on working.
  EXPECT_EQ(Outcome([&] { Share(one); }), S_OK_CODE);
  // Had the first 128 been carried over, this record would reach 256 and fail.
  EXPECT_EQ(Outcome([&] { Share(one); }), S_OK_CODE);
  EXPECT_EQ(At(3, 3), 0x33);
}

TEST_F(Updates, PaletteUpdates) {
  Share(MakeSharePdu(2, MakeUpdateBody(2, GreyPalette())));
  EXPECT_EQ(surface.PaletteAt(200).red, 200);
  Play(MakeFastPathUpdate(2, [] {
    Bytes data;
    AppendU16(data, 2);
    Append(data, PaletteUpdateData({{1, 2, 3}}));
    return data;
  }()));
  EXPECT_EQ(surface.PaletteAt(0).blue, 3);
  // A palette of one entry replaces only entry 0; entry 1 keeps its grey from the slow-path
  // update.
  EXPECT_EQ(surface.PaletteAt(1).blue, 1);
  std::vector<PaletteEntry> tooMany(257);
  EXPECT_EQ(Outcome([&] { Share(MakeSharePdu(2, MakeUpdateBody(2, PaletteUpdateData(tooMany)))); }),
            E_BAD_UPDATE_DATA);
}

// A 16 x 2 pointer of the depth: rows of the 2-byte-padded strides.
Bytes PointerBody(std::uint16_t depth, std::uint16_t cacheIndex = 1) {
  const std::uint16_t width = 16, height = 2;
  // Rounds a row up to whole 16-bit units: 16 pixels take 2 bytes at depth 1, 48 at depth 24 and
  // 64 at depth 32. The one-bit AND mask takes 2 bytes a row at every depth.
  const std::size_t xorStride = (width * depth + 15u) / 16u * 2u;
  Bytes body;
  AppendU16(body, depth);
  Append(body,
         PointerAttribute(cacheIndex, 3, 1, width, height, Bytes(xorStride * height, 0xFF), Bytes(2 * height, 0)));
  return body;
}

TEST_F(Updates, FastPathPointerDepths) {
  struct Case {
    std::uint16_t depth;
    HRESULT outcome;
  };
  for (Case c : {Case{1, S_OK_CODE}, Case{8, S_OK_CODE}, Case{24, S_OK_CODE}, Case{32, S_OK_CODE},
                 Case{4, E_BAD_UPDATE_DATA}, Case{16, E_BAD_UPDATE_DATA}}) {
    EXPECT_EQ(Outcome([&] { Play(MakeFastPathUpdate(11, PointerBody(c.depth))); }), c.outcome) << c.depth;
  }
  // The cases share slot 1, so this is the last shape accepted, the 32-bit one; the refused depths
  // 4 and 16 came after it and left it in place.
  const PointerCacheEntry* entry = decoder.pointerCache.Lookup(1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->depth, 24);  // the 32-bit shape kept as 24 bits
  // 16 pixels x 3 bytes x 2 rows; the shape arrived as 128 bytes.
  EXPECT_EQ(entry->xorData.size(), 96u);
  EXPECT_TRUE(surface.HasPointerShape());
}

TEST_F(Updates, PointerMessages) {
  // Slow path: new pointer (depth from its field), cached pointer, position.
  Bytes newPointer;
  // Slow-path pointer messages start with a 16-bit type and a 16-bit zero, then the data for that
  // type.
  AppendU16(newPointer, 8);
  AppendU16(newPointer, 0);
  Append(newPointer, PointerBody(1, 4));
  Share(MakeSharePdu(27, newPointer));
  EXPECT_EQ(decoder.pointerCache.Lookup(4)->depth, 1);
  Bytes position;
  for (std::uint16_t v : {3, 0, 20, 30}) AppendU16(position, v);
  Share(MakeSharePdu(27, position));
  // The rectangle starts at the position less the hot spot: 20 - 3 = 17.
  EXPECT_EQ(surface.PointerRect().left, 17);
  Bytes cached;
  for (std::uint16_t v : {7, 0, 4}) AppendU16(cached, v);
  Share(MakeSharePdu(27, cached));
  Bytes missing;
  for (std::uint16_t v : {7, 0, 2}) AppendU16(missing, v);
  // Slot 2 was never filled in this test, and naming it is an error, not a pointer left unchanged.
  EXPECT_EQ(Outcome([&] { Share(MakeSharePdu(27, missing)); }), E_BAD_UPDATE_DATA);
  Bytes colour;
  AppendU16(colour, 6);
  AppendU16(colour, 0);
  const Bytes attribute = PointerBody(24);
  // A colour pointer has no depth field, so the first two bytes of the body are dropped.
  Append(colour, Bytes(attribute.begin() + 2, attribute.end()));
  Share(MakeSharePdu(27, colour));
  Bytes system;
  AppendU16(system, 1);
  AppendU16(system, 0);
  AppendU32(system, 0x7F00);
  Share(MakeSharePdu(27, system));
  // Fast path: position and cached pointer.
  Play(MakeFastPathUpdate(8, {5, 0, 6, 0}));
  Play(MakeFastPathUpdate(10, {4, 0}));
  // The position outlives a change of shape: x = 5 was set before pointer 4 came back, and its hot
  // spot gives 5 - 3 = 2.
  EXPECT_EQ(surface.PointerRect().left, 2);
}

TEST_F(Updates, FastPathHiddenAndDefaultPointers) {
  // The grey palette turns index 0x80 into 0xFF808080, the value that later marks pixels where the
  // picture shows through.
  Share(MakeSharePdu(2, MakeUpdateBody(2, GreyPalette())));
  surface.FillSolid({0, 0, 64, 48}, 0x80);
  surface.SetDrawPointer(true);
  Play(MakeFastPathUpdate(11, PointerBody(24)));  // 16 x 2, hot spot 3, 1
  Play(MakeFastPathUpdate(8, {20, 0, 10, 0}));
  ASSERT_TRUE(surface.HasPointerShape());
  Play(MakeFastPathUpdate(5, {}));
  EXPECT_FALSE(surface.HasPointerShape());
  EXPECT_TRUE(surface.PointerRect().IsEmpty());
  // The default arrow: 12 x 19 with its tip at the position, a black outline
  // around white, the picture showing around it.
  Play(MakeFastPathUpdate(6, {}));
  ASSERT_TRUE(surface.HasPointerShape());
  EXPECT_EQ(surface.PointerRect(), (SurfaceRect{20, 10, 32, 29}));
  std::vector<std::uint32_t> pixels(64 * 48);
  // Draws picture and pointer into 32-bit pixels; the last value in the braces is the row length
  // in bytes, 64 * 4.
  surface.Blit({pixels.data(), 64, 48, 64 * 4}, 0, 0, 64, 48, 0, 0);
  auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * 64 + x]; };
  EXPECT_EQ(at(20, 10), 0xFF000000u);
  EXPECT_EQ(at(21, 12), 0xFFFFFFFFu);
  EXPECT_EQ(at(22, 12), 0xFF000000u);
  // In the arrow's third row, column 1 is white, column 2 the outline, and from column 3 on the
  // picture shows.
  EXPECT_EQ(at(23, 12), 0xFF808080u);
  EXPECT_EQ(at(31, 21), 0xFF000000u);
  EXPECT_EQ(at(31, 22), 0xFF808080u);
  // A cached pointer comes back; both updates carry no data.
  Play(MakeFastPathUpdate(10, {1, 0}));
  // The position is still 20, 10, so the hot spot 3, 1 puts the 16 x 2 shape at 17, 9.
  EXPECT_EQ(surface.PointerRect(), (SurfaceRect{17, 9, 33, 11}));
  EXPECT_EQ(Outcome([&] { Play(MakeFastPathUpdate(5, {0})); }), E_BAD_UPDATE_DATA);
  EXPECT_EQ(Outcome([&] { Play(MakeFastPathUpdate(6, {0})); }), E_BAD_UPDATE_DATA);
}

TEST_F(Updates, ColourAndLargePointers) {
  // Fast-path codes 9 (24-bit colour pointer, no depth field) and 12 (large
  // pointer: depth, then 32-bit mask lengths).
  decoder.fastPath = 1;
  const Bytes colour = [] {
    const Bytes body = PointerBody(24, 6);
    return Bytes(body.begin() + 2, body.end());
  }();
  CByteReader colourReader(colour.data(), static_cast<std::uint32_t>(colour.size()));
  DecodeColorPointer(decoder, colourReader);
  // The decoder must use up the body exactly; bytes left over would mean a field read at the wrong
  // size.
  EXPECT_TRUE(colourReader.AtEnd());
  EXPECT_EQ(decoder.pointerCache.Lookup(6)->depth, 24);

  Bytes large;
  // Depth 8, cache index 7, hot spot 0, 0, then width 100 and height 2.
  for (std::uint16_t v : {8, 7, 0, 0, 100, 2}) AppendU16(large, v);
  AppendU32(large, 2 * 14);   // AND: 100 pixels -> 14 bytes a row
  AppendU32(large, 100 * 2);  // XOR: one byte a pixel
  large.resize(large.size() + 100 * 2 + 2 * 14, 0x10);
  CByteReader largeReader(large.data(), static_cast<std::uint32_t>(large.size()));
  DecodeLargePointer(decoder, largeReader);
  EXPECT_TRUE(largeReader.AtEnd());
  EXPECT_EQ(decoder.pointerCache.Lookup(7)->width, 100);
  EXPECT_EQ(surface.PointerRect().right - surface.PointerRect().left, 64);  // clipped to the picture
}

TEST_F(Updates, ShortOrOversizedPointerMasksFail) {
  Bytes shortXor;
  AppendU16(shortXor, 24);
  // Three 24-bit pixels are 9 bytes, padded to 10, so three rows need 30 and 27 is what unpadded
  // rows would give.
  Append(shortXor, PointerAttribute(0, 0, 0, 3, 3, Bytes(27, 0), Bytes(6, 0)));  // rows need 10 bytes each
  EXPECT_EQ(Outcome([&] { Play(MakeFastPathUpdate(11, shortXor)); }), E_BAD_UPDATE_DATA);
  Bytes shortAnd;
  AppendU16(shortAnd, 1);
  // Both masks need 16 rows x 2 bytes = 32; the XOR mask has them, the AND mask only half.
  Append(shortAnd, PointerAttribute(0, 0, 0, 16, 16, Bytes(32, 0), Bytes(16, 0)));
  EXPECT_EQ(Outcome([&] { Play(MakeFastPathUpdate(11, shortAnd)); }), E_BAD_UPDATE_DATA);
  Bytes huge;
  AppendU16(huge, 1);
  Append(huge, PointerAttribute(0, 0, 0, 65535, 65535, Bytes(2, 0), Bytes(2, 0)));
  EXPECT_EQ(Outcome([&] { Play(MakeFastPathUpdate(11, huge)); }), E_BAD_UPDATE_DATA);
  // The lengths claim more data than there is.
  Bytes cut;
  AppendU16(cut, 1);
  // Both lengths are right for 16 x 2 at depth 1. Removing three bytes afterwards makes the input
  // run out, hence 1 and not E_BAD_UPDATE_DATA.
  Append(cut, PointerAttribute(0, 0, 0, 16, 2, Bytes(4, 0), Bytes(4, 0)));
  cut.erase(cut.end() - 3, cut.end());
  EXPECT_EQ(Outcome([&] { Play(MakeFastPathUpdate(11, cut)); }), 1);
}

}  // namespace
}  // namespace movie_test
