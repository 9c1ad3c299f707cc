#include "player/movie/primary_orders.h"
#include "player/movie/tests/support/order_test_fixture.h"

namespace movie_test {
namespace {

// A solid 3x4 glyph at origin (0, -4) and a 2x2 one with a hole.
NewGlyph Block(std::uint16_t width = 3, std::uint16_t height = 4) {
  NewGlyph g;
  g.originX = 0;
  g.originY = static_cast<std::int16_t>(-height);
  g.width = width;
  g.height = height;
  const std::size_t row = (width + 7u) / 8u;
  g.bits.assign(row * height, 0);
  for (std::uint16_t y = 0; y < height; ++y)
    for (std::uint16_t x = 0; x < width; ++x) g.bits[y * row + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  return g;
}

class TextOrders : public OrderTest {
 protected:
  void SetUp() override {
    Orders({CacheGlyphOrder(2, {{0, Block()}, {1, Block(1, 1)}})});
  }
  // Columns where row y holds the index.
  std::vector<int> Columns(std::uint8_t index, int y) const {
    std::vector<int> xs;
    for (int x = 0; x < 64; ++x)
      if (At(x, y) == index) xs.push_back(x);
    return xs;
  }
  static constexpr TextBox kBk{0, 0, 64, 20};
};

TEST_F(TextOrders, FastIndexDrawsGlyphsWithDeltasInTheBackColour) {
  // Glyph 0 at x 2, then glyph 0 after a delta of 5.
  Orders({FastIndexOrder(2, 0, 0x03, 9, 1, kBk, {}, 2, 10, {0, 0, 0, 5})});
  EXPECT_EQ(Columns(9, 7), (std::vector<int>{2, 3, 4, 7, 8, 9}));
  EXPECT_EQ(Count(9), 24);
  EXPECT_EQ(At(2, 10), 0);  // the glyph box ends above the baseline
}

TEST_F(TextOrders, GlyphsPastTheBackgroundRightAreNotDrawnButAdvance) {
  const TextBox bk{0, 0, 8, 20};
  Orders({FastIndexOrder(2, 0, 0x03, 9, 1, bk, {}, 2, 10, {0, 0, 0, 5, 1, 0x7F})});
  EXPECT_EQ(Columns(9, 7), (std::vector<int>{2, 3, 4, 7}));  // the second glyph is clipped at 8
  // Glyph 1 at 8 + 127 is not drawn.
  EXPECT_EQ(Count(9), 12 + 4);
}

TEST_F(TextOrders, SixteenBitDeltasAreUnsigned) {
  // A first byte with the top bit set, then two bytes: +20 (0x80), +10 (0x85:
  // its low bits do not count), then 0xFFF4 moves 65524 to the right, off the
  // picture, not 12 to the left.
  Orders({FastIndexOrder(2, 0, 0x03, 9, 1, kBk, {}, 2, 10,
                         {0, 0, 0, 0x80, 20, 0, 0, 0x85, 10, 0, 0, 0x80, 0xF4, 0xFF})});
  EXPECT_EQ(Columns(9, 7), (std::vector<int>{2, 3, 4, 22, 23, 24, 32, 33, 34}));
}

TEST_F(TextOrders, FixedAdvanceByGlyphWidthOrCharIncrement) {
  Orders({FastIndexOrder(2, 0, 0x23, 9, 1, kBk, {}, 2, 10, {0, 0, 1})});
  EXPECT_EQ(Columns(9, 7), (std::vector<int>{2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(At(8, 9), 9);  // the 1x1 glyph at x 8, one row above the baseline
  Orders({OpaqueRectOrder(0, 0, 64, 48, 0), FastIndexOrder(2, 10, 0x03, 9, 1, kBk, {}, 2, 10, {0, 0})});
  EXPECT_EQ(Columns(9, 7), (std::vector<int>{2, 3, 4, 12, 13, 14}));
}

TEST_F(TextOrders, VerticalRuns) {
  Orders({FastIndexOrder(2, 0, 0x05, 9, 1, kBk, {}, 2, 5, {1, 0, 1, 3})});
  EXPECT_EQ(At(2, 4), 9);
  EXPECT_EQ(At(2, 7), 9);
  EXPECT_EQ(Count(9), 2);
}

TEST_F(TextOrders, OpaqueRectangleInTheForeColourAndSentinels) {
  // Opaque rectangle 1..10 x 1..5 in the fore colour; x and y -32768 take the background's left and top.
  const TextBox bk{4, 8, 30, 20};
  Orders({FastIndexOrder(2, 0, 0x03, 9, 5, bk, {1, 1, 10, 5}, -32768, -32768, {1, 0})});
  EXPECT_EQ(Count(5), 9 * 4);
  EXPECT_EQ(At(4, 7), 0);  // the glyph at (4, 8) + (0, -1) is clipped by the background top
  Orders({FastIndexOrder(2, 0, 0x03, 9, 5, bk, {1, 1, 10, 5}, -32768, 12, {1, 0})});
  EXPECT_EQ(At(4, 11), 9);
  // Opaque bottom -32768: the low bits of the top say which sides are the background's.
  Orders({OpaqueRectOrder(0, 0, 64, 48, 0), FastIndexOrder(2, 0, 0x03, 9, 5, bk, {0, 0x0F, 0, -32768}, 0, 0, {})});
  EXPECT_EQ(Count(5), 26 * 12);
  Orders({OpaqueRectOrder(0, 0, 64, 48, 0), FastIndexOrder(2, 0, 0x03, 9, 5, bk, {0, 0x0D, 12, -32768}, 0, 0, {})});
  EXPECT_EQ(Count(5), 8 * 12);
}

TEST_F(TextOrders, GlyphIndexFillsTheBackgroundWhenTheOpaqueRectangleIsRedundant) {
  const TextBox bk{4, 8, 14, 12};
  Orders({GlyphIndexOrder(2, 0x03, 0, true, 9, 5, bk, {}, 4, 12, {0, 0})});
  EXPECT_EQ(Count(9), 12);
  EXPECT_EQ(Count(5), 40 - 12);
  Orders({OpaqueRectOrder(0, 0, 64, 48, 0), GlyphIndexOrder(2, 0x03, 0, false, 9, 5, bk, {}, 4, 12, {0, 0})});
  EXPECT_EQ(Count(5), 0);
  EXPECT_EQ(Count(9), 12);
}

TEST_F(TextOrders, FragmentsAreStoredAndReused) {
  // Glyphs 0 and 0 (delta 5), stored as fragment 3; then fragment 3 again 20 further on.
  Orders({FastIndexOrder(2, 0, 0x03, 9, 1, kBk, {}, 2, 10, {0, 0, 0, 5, 0xFF, 3, 4, 0xFE, 3, 25})});
  EXPECT_EQ(Columns(9, 7), (std::vector<int>{2, 3, 4, 7, 8, 9, 27, 28, 29, 32, 33, 34}));
  // The use-fragment delta has the three-byte form too.
  Orders({OpaqueRectOrder(0, 0, 64, 48, 0),
          FastIndexOrder(2, 0, 0x03, 9, 1, kBk, {}, 2, 10, {0xFE, 3, 0x80, 25, 0, 1, 10})});
  EXPECT_EQ(Columns(9, 7), (std::vector<int>{27, 28, 29, 32, 33, 34}));
  EXPECT_EQ(At(42, 9), 9);  // glyph 1 after the fragment
  EXPECT_EQ(Count(9), 25);
  // A later order uses the fragment alone.
  Orders({OpaqueRectOrder(0, 0, 64, 48, 0), FastIndexOrder(2, 0, 0x03, 9, 1, kBk, {}, 40, 10, {0xFE, 3})});
  EXPECT_EQ(Columns(9, 7), (std::vector<int>{40, 41, 42, 45, 46, 47}));
}

TEST_F(TextOrders, MalformedGlyphRunsFail) {
  auto run = [&](const Bytes& data) {
    return OrdersOutcome({FastIndexOrder(2, 0, 0x03, 9, 1, kBk, {}, 2, 10, data)});
  };
  EXPECT_EQ(run({0, 0, 0xFF, 1}), E_BAD_UPDATE_DATA);            // add without index and size
  EXPECT_EQ(run({0, 0, 0xFF, 1, 3}), E_BAD_UPDATE_DATA);         // size past the bytes before it
  EXPECT_EQ(run({0xFE, 77}), 2);                                // fragment index past the cache end
  EXPECT_EQ(run({5, 0}), 2);                                    // glyph past the cache end
  EXPECT_EQ(run({0}), E_BAD_UPDATE_DATA);                       // delta missing
  EXPECT_EQ(run({0, 0x80, 1}), E_BAD_UPDATE_DATA);              // two-byte delta cut
  EXPECT_EQ(run({0, 0, 0xFF, 1, 2, 0xFE, 1, 0x80, 1}), E_BAD_UPDATE_DATA);  // fragment delta cut
  // A fragment holding fragment codes is not expanded again.
  EXPECT_EQ(run({0, 0, 0xFF, 1, 2, 0xFF, 2, 5}), S_OK_CODE);  // fragment 2 holds an add code
  EXPECT_EQ(run({0xFE, 2}), E_BAD_UPDATE_DATA);
  EXPECT_EQ(OrdersOutcome({FastIndexOrder(10, 0, 0x03, 9, 1, kBk, {}, 2, 10, {})}), E_BAD_UPDATE_DATA);
}

TEST_F(TextOrders, GlyphsAndOpaqueRectanglesChargeTheRecordsBudget) {
  Orders({CacheGlyphOrder(2, {{5, Block(60, 40)}})});
  decoder.budget.limit = 4000;  // the picture is 64 x 48 = 3072 pixels
  const TextBox all{0, 0, 64, 48};
  // The glyph covers 2400 pixels: once fits, twice does not.
  EXPECT_EQ(OrdersOutcome({FastIndexOrder(2, 0, 0x03, 9, 1, all, {}, 0, 40, {5, 0})}), S_OK_CODE);
  EXPECT_EQ(OrdersOutcome({FastIndexOrder(2, 0, 0x03, 9, 1, all, {}, 0, 40, {5, 0, 5, 0})}), E_BAD_UPDATE_DATA);
  // Background and opaque rectangle, each the whole picture.
  EXPECT_EQ(OrdersOutcome({GlyphIndexOrder(2, 0x03, 0, true, 9, 5, all, all, 0, 40, {})}), E_BAD_UPDATE_DATA);
}

TEST_F(TextOrders, FastGlyphNewThenCached) {
  const TextBox bk{0, 0, 64, 40};
  NewGlyph g = Block(5, 2);
  Orders({FastGlyphOrder(4, 7, 9, 1, bk, {}, 10, 10, g)});
  EXPECT_EQ(Columns(9, 8), (std::vector<int>{10, 11, 12, 13, 14}));
  Orders({FastGlyphOrder(4, 7, 8, 1, bk, {}, 20, 30, std::nullopt)});
  EXPECT_EQ(Columns(8, 28), (std::vector<int>{20, 21, 22, 23, 24}));
  // Without a surface the glyph is still stored.
  CUpdateDecoder headless(nullptr, nullptr);
  Bytes payload = FastPathOrders({FastGlyphOrder(4, 9, 9, 1, bk, {}, 10, 10, g)});
  CByteReader reader(payload.data(), static_cast<std::uint32_t>(payload.size()));
  DecodeFastPath(headless, reader);
  ASSERT_NE(headless.glyphCaches[4].Lookup(9), nullptr);
  EXPECT_EQ(headless.glyphCaches[4].Lookup(9)->width, 5);
}

TEST_F(TextOrders, PublishedFastGlyphExample) {
  const Bytes example = {0x0d, 0x18, 0xfb, 0x7e, 0x0f, 0x8b, 0x00, 0xb1, 0x00, 0x2c, 0x04, 0xbd, 0x00, 0x06,
                         0x00, 0x03, 0xff, 0xff, 0x00, 0x8b, 0x00, 0xb1, 0x00, 0x93, 0x00, 0xbe, 0x00, 0x0d,
                         0x00, 0xfe, 0x7f, 0x00, 0x80, 0x00, 0x80, 0xbb, 0x00, 0x13, 0x00, 0x01, 0x4a, 0x06,
                         0x0a, 0x80, 0x80, 0x80, 0xb8, 0xc4, 0x84, 0x84, 0x84, 0x84, 0x84, 0x00, 0x00, 0x68,
                         0x00};
  CRenderSurface big(1100, 200);
  CUpdateDecoder d(nullptr, &big);
  Bytes payload = FastPathOrders({example});
  CByteReader reader(payload.data(), static_cast<std::uint32_t>(payload.size()));
  DecodeFastPath(d, reader);
  const GlyphCacheEntry* h = d.glyphCaches[6].Lookup(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->width, 6);
  EXPECT_EQ(h->height, 10);
  EXPECT_EQ(h->originY, -10);
  // The "h": its stem at x 139 + 1 from row 177; the opaque rectangle in fore colour 0xFF
  // inside the bounds, the glyph in back colour 0.
  EXPECT_EQ(big.PixelAt(140, 177), 0x00);
  EXPECT_EQ(big.PixelAt(141, 177), 0xFF);
  EXPECT_EQ(big.PixelAt(140, 186), 0x00);
  EXPECT_EQ(big.PixelAt(145, 186), 0x00);
  EXPECT_EQ(big.PixelAt(144, 186), 0xFF);
}

TEST_F(TextOrders, MalformedFastGlyphsFail) {
  const TextBox bk{0, 0, 64, 40};
  NewGlyph huge = Block(1, 1);
  huge.width = 0x7FFF;
  huge.height = 0x7FFF;
  EXPECT_EQ(OrdersOutcome({FastGlyphOrder(4, 7, 9, 1, bk, {}, 10, 10, huge)}), E_BAD_UPDATE_DATA);
  NewGlyph empty = Block(1, 1);
  empty.width = 0;
  EXPECT_EQ(OrdersOutcome({FastGlyphOrder(4, 7, 9, 1, bk, {}, 10, 10, empty)}), E_BAD_UPDATE_DATA);
  EXPECT_EQ(OrdersOutcome({FastGlyphOrder(4, 200, 9, 1, bk, {}, 10, 10, std::nullopt)}), 2);
  // A glyph bitmap longer than the data: width 16 x height 40 claims 80 bytes.
  NewGlyph cut = Block(16, 40);
  Bytes order = FastGlyphOrder(4, 7, 9, 1, bk, {}, 10, 10, cut);
  EXPECT_EQ(OrdersOutcome({order}), S_OK_CODE);
  NewGlyph tooLong = Block(16, 40);
  tooLong.height = 200;
  EXPECT_EQ(OrdersOutcome({FastGlyphOrder(4, 7, 9, 1, bk, {}, 10, 10, tooLong)}), E_BAD_UPDATE_DATA);
}

}  // namespace
}  // namespace movie_test
