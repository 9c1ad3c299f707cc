// Text orders drawn by the player and by FreeRDP's GDI with its glyph cache.
//
// Known differences, each handled below: FreeRDP reads the right and bottom
// of the background and opaque rectangles as inclusive (the published
// example has them exclusive), so it is given right - 1 and bottom - 1; it
// fills a GlyphIndex opaque rectangle only when the opaque-redundant flag is
// clear, so that flag is left clear here (its meaning is tested in
// orders_text_test.cpp); and it never advances by a char increment, so fixed
// advance is compared with the bitmap-width flag.
#include "player/movie/tests/support/freerdp_gdi_fixture.h"

#include <freerdp/secondary.h>

#include <memory>
#include <random>

namespace movie_test {
namespace {

class FreeRdpText : public FreeRdpGdi {
 protected:
  void SetUp() override {
    FreeRdpGdi::SetUp();
    std::mt19937 random(3);
    auto order = std::make_unique<CACHE_GLYPH_ORDER>();
    order->cacheId = kCache;
    std::vector<CachedGlyph> glyphs;
    for (std::uint16_t i = 0; i < 6; ++i) {
      NewGlyph g;
      g.width = static_cast<std::uint16_t>(4 + i * 2);
      g.height = static_cast<std::uint16_t>(7 + i % 3);
      g.originX = static_cast<std::int16_t>(i % 2);
      g.originY = static_cast<std::int16_t>(-g.height);
      g.bits.resize((g.width + 7u) / 8u * g.height);
      for (auto& b : g.bits) b = static_cast<std::uint8_t>(random());
      glyphs.push_back({i, g});
      m_wire.push_back(g.bits);
      m_wire.back().resize((m_wire.back().size() + 3) & ~std::size_t{3}, 0);
      GLYPH_DATA& d = order->glyphData[i];
      d.cacheIndex = i;
      d.x = g.originX;
      d.y = g.originY;
      d.cx = g.width;
      d.cy = g.height;
      d.cb = static_cast<UINT32>(m_wire.back().size());
      d.aj = m_wire.back().data();
    }
    order->cGlyphs = static_cast<UINT32>(glyphs.size());
    Orders({CacheGlyphOrder(kCache, glyphs)});
    ASSERT_TRUE(Peer()->update->secondary->CacheGlyph(Peer(), order.get()));
  }

  void FastIndex(std::uint8_t accel, TextBox bk, TextBox op, std::int16_t x, std::int16_t y, const Bytes& data) {
    Orders({FastIndexOrder(kCache, 0, accel, 0xE4, 0x1B, bk, op, x, y, data)});
    FAST_INDEX_ORDER o{};
    o.cacheId = kCache;
    o.flAccel = accel;
    o.backColor = 0xE4;
    o.foreColor = 0x1B;
    Inclusive(bk, o.bkLeft, o.bkTop, o.bkRight, o.bkBottom);
    Inclusive(op, o.opLeft, o.opTop, o.opRight, o.opBottom);
    o.x = x;
    o.y = y;
    o.cbData = static_cast<UINT32>(data.size());
    std::memcpy(o.data, data.data(), data.size());
    ASSERT_TRUE(Primary()->FastIndex(Peer(), &o));
  }

  static void Inclusive(const TextBox& box, INT32& left, INT32& top, INT32& right, INT32& bottom) {
    left = box.left;
    top = box.top;
    right = box.right > 0 ? box.right - 1 : box.right;
    bottom = box.bottom > 0 ? box.bottom - 1 : box.bottom;
  }

  static constexpr std::uint8_t kCache = 3;
  std::vector<Bytes> m_wire;
};

TEST_F(FreeRdpText, FastIndexWithDeltas) {
  FastIndex(0x03, {2, 4, 60, 30}, {4, 6, 50, 28}, 5, 20, {0, 0, 1, 7, 2, 9, 3, 11, 4, 13, 5, 15});
  EXPECT_EQ(Differences(), 0);
}

// Known difference: FreeRDP leaves out a glyph that reaches past the
// background's right or bottom edge; the player clips it to the background
// like one reaching past the left edge, which both clip.
// After a first byte with the top bit set the next two bytes are an unsigned
// delta: 0xFFF0 moves far to the right, not 16 to the left.
TEST_F(FreeRdpText, FastIndexWithUnsignedSixteenBitDeltas) {
  FastIndex(0x03, {0, 0, 64, 48}, {}, 2, 20, {0, 0, 1, 0x85, 10, 0, 2, 0x80, 0xF0, 0xFF, 3, 4});
  EXPECT_EQ(Differences(), 0);
  EXPECT_GT(Count(0xE4, {0, 0, 30, kHeight}), 0);
  EXPECT_EQ(Count(0xE4, {30, 0, kWidth, kHeight}), 0);
}

TEST_F(FreeRdpText, FastIndexClippedToTheBackground) {
  // Glyph 5 at x 0 reaches past the left edge (6); glyph 3 at 26 + 1 past the right edge (30).
  FastIndex(0x03, {6, 4, 30, 29}, {6, 4, 30, 29}, 0, 20, {5, 0, 4, 14, 3, 12, 2, 12});
  EXPECT_EQ(Differences({0, 0, 27, kHeight}), 0);
  EXPECT_EQ(Differences({30, 0, kWidth, kHeight}), 0);
  const int clipped = Count(0xE4, {27, 4, 30, 29});
  EXPECT_GT(clipped, 0);
  EXPECT_EQ(Differences({27, 0, 30, kHeight}), clipped);
}

TEST_F(FreeRdpText, FastIndexWithFixedAdvanceAndSentinels) {
  // Opaque rectangle: the background's (bottom -32768, all four sides).
  FastIndex(0x23, {3, 10, 60, 40}, {0, 0x0F, 0, -32768}, -32768, 30, {0, 1, 2, 3, 4, 5});
  EXPECT_EQ(Differences(), 0);
}

TEST_F(FreeRdpText, FastIndexFragments) {
  // Only storing a fragment is compared: FreeRDP 2's GDI refuses every
  // use-fragment code. Using fragments, with the delta that may follow, is
  // tested in orders_text_test.cpp.
  FastIndex(0x03, {0, 0, 64, 48}, {}, 2, 20, {0, 0, 1, 7, 0xFF, 1, 4});
  FastIndex(0x23, {0, 0, 64, 48}, {}, 10, 40, {3, 3, 4});
  EXPECT_EQ(Differences(), 0);
}

TEST_F(FreeRdpText, FastGlyphNewThenCached) {
  NewGlyph g;
  g.width = 11;
  g.height = 9;
  g.originX = 1;
  g.originY = -9;
  g.bits.resize(2 * 9);
  for (std::size_t i = 0; i < g.bits.size(); ++i) g.bits[i] = static_cast<std::uint8_t>(0x5A ^ (i * 37));
  Bytes wire = g.bits;
  wire.resize(20, 0);
  const TextBox bk{3, 5, 40, 30}, op{0, 0x0D, 36, -32768};
  for (bool cached : {false, true}) {
    SCOPED_TRACE(cached);
    const std::int16_t x = cached ? 20 : 5;
    Orders({FastGlyphOrder(kCache, 9, 0x31, 0xC8, bk, op, x, 25, cached ? std::nullopt : std::optional(g))});
    FAST_GLYPH_ORDER o{};
    o.cacheId = kCache;
    o.backColor = 0x31;
    o.foreColor = 0xC8;
    Inclusive(bk, o.bkLeft, o.bkTop, o.bkRight, o.bkBottom);
    o.opTop = op.top;
    o.opRight = op.right - 1;
    o.opBottom = op.bottom;
    o.x = x;
    o.y = 25;
    o.data[0] = 9;
    o.cbData = 1;
    if (!cached) {
      o.cbData = 2;  // the glyph itself comes in glyphData
      o.glyphData = {9, g.originX, g.originY, g.width, g.height, static_cast<UINT32>(wire.size()), wire.data()};
    }
    ASSERT_TRUE(Primary()->FastGlyph(Peer(), &o));
    // Known difference: FreeRDP walks the glyph as the run {index, 0} and,
    // with these flags, takes the 0 for a second glyph: it also draws cache
    // entry 0 (4 x 7) at the pen position. Everything outside that box agrees.
    const SurfaceRect entry0{x, 25 - 7, x + 4, 25};
    EXPECT_EQ(Differences(), Differences(entry0));
    EXPECT_EQ(Differences({0, 0, x, kHeight}) + Differences({x + 4, 0, kWidth, kHeight}), 0);
  }
}

TEST_F(FreeRdpText, GlyphIndexWithAnOpaqueRectangle) {
  const TextBox bk{4, 8, 58, 24}, op{2, 6, 60, 26};
  Orders({GlyphIndexOrder(kCache, 0x03, 0, false, 0x77, 0x8C, bk, op, 6, 20, {0, 0, 2, 9, 4, 12})});
  GLYPH_INDEX_ORDER o{};
  o.cacheId = kCache;
  o.flAccel = 0x03;
  o.backColor = 0x77;
  o.foreColor = 0x8C;
  Inclusive(bk, o.bkLeft, o.bkTop, o.bkRight, o.bkBottom);
  Inclusive(op, o.opLeft, o.opTop, o.opRight, o.opBottom);
  o.x = 6;
  o.y = 20;
  const Bytes data = {0, 0, 2, 9, 4, 12};
  o.cbData = static_cast<UINT32>(data.size());
  std::memcpy(o.data, data.data(), data.size());
  ASSERT_TRUE(Primary()->GlyphIndex(Peer(), &o));
  EXPECT_EQ(Differences(), 0);
}

}  // namespace
}  // namespace movie_test
