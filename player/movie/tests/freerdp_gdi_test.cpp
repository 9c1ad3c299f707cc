// The player's drawing of orders against FreeRDP's GDI: the same orders go to
// both, and the pictures are compared pixel by pixel (FreeRDP runs at 8 bits
// per pixel with a grey palette, so its blue channel equals our index).
#include "player/movie/tests/support/freerdp_gdi_fixture.h"

#include <freerdp/secondary.h>

#include <cstring>
#include <vector>

#include "player/movie/tests/support/rle_encoder.h"
#include "player/movie/tests/support/test_pictures.h"

namespace movie_test {
namespace {


TEST_F(FreeRdpGdi, OpaqueRectanglesClippedAndBounded) {
  Opaque(-5, 10, 20, 7, 0x31);
  Opaque(50, 40, 30, 30, 0x32);
  EXPECT_EQ(Differences(), 0);

  PrimaryOrder bounded;
  bounded.type = 10;
  bounded.fieldFlags = 0x1F;
  bounded.fields = {0, 0, 0, 0, 64, 0, 48, 0, 0x77};
  bounded.bounds = OrderBounds{0x0F, {20, 5, 30, 9}};
  Orders({bounded.Encode()});
  rdpBounds bounds{20, 5, 30, 9};
  Peer()->update->SetBounds(Peer(), &bounds);
  OPAQUE_RECT_ORDER o{0, 0, 64, 48, 0x77};
  Primary()->OpaqueRect(Peer(), &o);
  Peer()->update->SetBounds(Peer(), nullptr);
  EXPECT_EQ(Differences(), 0);
}

TEST_F(FreeRdpGdi, DestinationAndPatternBlits) {
  // Rop3 0xAA (destination unchanged) is left out: FreeRDP's blit reads a
  // source for it even without one and copies from the picture's origin,
  // while the player leaves the destination as it is (see RasterOperations).
  // DstBlt is given only operations without a pattern: the order carries no
  // brush.
  for (std::uint8_t rop3 : {0x00, 0x55, 0xFF, 0xF0, 0x5A, 0xA0, 0x0F, 0xFA, 0x50}) {
    SCOPED_TRACE(int(rop3));
    Background();
    const bool dst = rop3 == 0x00 || rop3 == 0x55 || rop3 == 0xFF;
    if (dst) {
      Orders({DstBltOrder(3, 3, 10, 10, rop3)});
      DSTBLT_ORDER d{3, 3, 10, 10, rop3};
      Primary()->DstBlt(Peer(), &d);
    }
    Orders({PatBltOrder(20, 5, 30, 30, rop3, 0x10, 0xC3, BrushFields{})});
    PeerPatBlt(20, 5, 30, 30, rop3, 0x10, 0xC3, 0, 0);
    EXPECT_EQ(Differences(), 0);
  }
}

// Known differences of FreeRDP's hatch patterns: its forward diagonal runs
// up from left to right and its backward diagonal down (the GDI hatch
// styles define them the other way round), and its horizontal lines (also in
// the cross) lie on row 3 of each 8 rows where the player's lie on row 7.
// The gaps take the back colour in both.
TEST_F(FreeRdpGdi, HatchBrushes) {
  // Known differences: FreeRDP's two diagonal styles are swapped against the
  // documented directions (forward diagonal: top left to bottom right, as
  // drawn here), so it is given the other style; and its horizontal lines of
  // the horizontal and cross hatches lie on row 3 of each 8 rows where ours
  // lie on row 7, so those two rows are left out of the comparison.
  const std::uint8_t freeRdpStyle[6] = {0, 1, 3, 2, 4, 5};
  for (std::uint8_t style = 0; style < 6; ++style) {
    SCOPED_TRACE(int(style));
    Background();
    BrushFields hatch;
    hatch.style = 2;
    hatch.hatch = style;
    Orders({PatBltOrder(0, 0, 64, 48, 0xF0, 0x2C, 0xD1, hatch)});
    PeerPatBlt(0, 0, 64, 48, 0xF0, 0x2C, 0xD1, 2, freeRdpStyle[style]);
    if (style == 0 || style == 4) {
      for (int y = 0; y < kHeight; ++y)
        if (y % 8 != 3 && y % 8 != 7) {
          EXPECT_EQ(Differences({0, y, kWidth, y + 1}), 0) << y;
        }
      EXPECT_EQ(Count(0xD1, {0, 7, kWidth, 8}), kWidth);
    } else {
      EXPECT_EQ(Differences(), 0);
    }
  }
}

TEST_F(FreeRdpGdi, PatternBrushWithKnownDifferences) {
  // FreeRDP reads the pattern's first byte as the top row (the published
  // format has it as the bottom row) and paints set bits in the back colour
  // (the player paints them in the fore colour). Fed the rows top first and
  // the colours swapped, FreeRDP draws the same picture.
  BrushFields pattern;
  pattern.style = 3;
  pattern.hatch = 0x81;  // bottom row
  const std::uint8_t extra[7] = {0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0xF0};  // rows above, the top last
  std::memcpy(pattern.extra, extra, 7);
  Orders({PatBltOrder(5, 5, 40, 30, 0xF0, 0x11, 0xEE, pattern)});
  std::uint8_t rows[8];
  for (int row = 0; row < 7; ++row) rows[row] = extra[6 - row];
  rows[7] = 0x81;
  PeerPatBlt(5, 5, 40, 30, 0xF0, 0xEE, 0x11, 3, 0, rows);
  EXPECT_EQ(Differences(), 0);
}

TEST_F(FreeRdpGdi, ScreenCopies) {
  for (std::uint8_t rop3 : {0xCC, 0x66, 0x33, 0x88}) {
    SCOPED_TRACE(int(rop3));
    Background();
    Orders({ScrBltOrder(4, 6, 30, 20, rop3, 10, 9), ScrBltOrder(30, 20, 40, 40, rop3, 25, 15)});
    SCRBLT_ORDER a{4, 6, 30, 20, rop3, 10, 9};
    SCRBLT_ORDER b{30, 20, 40, 40, rop3, 25, 15};
    Primary()->ScrBlt(Peer(), &a);
    Primary()->ScrBlt(Peer(), &b);
    EXPECT_EQ(Differences(), 0);
  }
}

TEST_F(FreeRdpGdi, MultiOpaqueRectangles) {
  const std::vector<DeltaRect> rects = {{2, 2, 10, 3}, {15, 2, 10, 3}, {15, 20, 30, 9}, {1, 40, 62, 2}};
  Orders({MultiOpaqueRectOrder(0x5E, rects)});
  MULTI_OPAQUE_RECT_ORDER m{};
  m.color = 0x5E;
  m.numRectangles = static_cast<UINT32>(rects.size());
  for (std::size_t i = 0; i < rects.size(); ++i)
    m.rectangles[i] = {rects[i].left, rects[i].top, rects[i].width, rects[i].height};
  Primary()->MultiOpaqueRect(Peer(), &m);
  EXPECT_EQ(Differences(), 0);
}

TEST_F(FreeRdpGdi, LinesAndPolylines) {
  struct Line {
    int x0, y0, x1, y1;
    std::uint8_t rop2;
  };
  const Line lines[] = {{2, 2, 60, 2, 13}, {5, 1, 5, 40, 13}, {0, 0, 63, 47, 13}, {60, 3, 3, 44, 7},
                        {10, 30, 49, 10, 6}, {7, 7, 7, 7, 13}, {40, 45, 20, 45, 9}, {10, 30, 50, 10, 6}};
  for (const Line& l : lines) {
    SCOPED_TRACE(::testing::Message() << l.x0 << "," << l.y0 << "-" << l.x1 << "," << l.y1);
    Background();
    Orders({LineToOrder(static_cast<std::int16_t>(l.x0), static_cast<std::int16_t>(l.y0),
                        static_cast<std::int16_t>(l.x1), static_cast<std::int16_t>(l.y1), l.rop2, 1, 0xB4)});
    LINE_TO_ORDER o{};
    o.backMode = 1;
    o.nXStart = l.x0;
    o.nYStart = l.y0;
    o.nXEnd = l.x1;
    o.nYEnd = l.y1;
    o.bRop2 = l.rop2;
    o.penWidth = 1;
    o.penColor = 0xB4;
    Primary()->LineTo(Peer(), &o);
    // Known difference: where the line passes exactly between two pixels
    // (slope 1/2: every other column of the last line) the two pick the
    // other pixel of the pair, two differing pixels per such column.
    const bool ties = l.x1 - l.x0 == 40 && l.y0 - l.y1 == 20;
    EXPECT_EQ(Differences(), ties ? 40 : 0);
  }
  Background();
  const std::vector<Point> points = {{30, 5}, {30, 30}, {5, 40}, {60, 44}};
  Orders({PolylineOrder({5, 5}, points, 13, 0x3A)});
  std::vector<DELTA_POINT> deltas;
  Point last{5, 5};
  for (const Point& p : points) {
    deltas.push_back({p.x - last.x, p.y - last.y});
    last = p;
  }
  POLYLINE_ORDER poly{};
  poly.xStart = 5;
  poly.yStart = 5;
  poly.bRop2 = 13;
  poly.penColor = 0x3A;
  poly.numDeltaEntries = static_cast<UINT32>(deltas.size());
  poly.points = deltas.data();
  Primary()->Polyline(Peer(), &poly);
  EXPECT_EQ(Differences(), 0);
}

// A cached bitmap on both sides: bitmap cache 0, index 1 (FreeRDP's through
// its own cache-bitmap handling).
class FreeRdpMemBlt : public FreeRdpGdi {
 protected:
  void SetUp() override {
    FreeRdpGdi::SetUp();
    const TestPicture picture = DesktopPicture(48, 40, 17);
    Orders({CacheBitmapRev2Order(0, 1, 48, 40, picture.pixels, true)});
    Bytes stream = InterleavedRleCompress(picture.pixels.data(), 48, 40);
    CACHE_BITMAP_V2_ORDER order{};
    order.cacheId = 0;
    order.bitmapBpp = 8;
    order.bitmapWidth = 48;
    order.bitmapHeight = 40;
    order.bitmapLength = static_cast<UINT32>(stream.size());
    order.cacheIndex = 1;
    order.compressed = TRUE;
    order.bitmapDataStream = stream.data();
    ASSERT_TRUE(Peer()->update->secondary->CacheBitmapV2(Peer(), &order));
  }
};

TEST_F(FreeRdpMemBlt, MemBltRasterOperations) {
  struct Blit {
    int left, top, width, height, sourceX, sourceY;
  };
  const Blit blits[] = {{2, 3, 48, 40, 0, 0}, {30, 10, 20, 15, 5, 7}, {-6, -4, 30, 20, 0, 0}, {50, 30, 48, 40, 10, 2}};
  for (std::uint8_t rop3 : {0xCC, 0x66, 0x88, 0xEE, 0x33, 0x44, 0x99}) {
    for (const Blit& b : blits) {
      SCOPED_TRACE(::testing::Message() << int(rop3) << " at " << b.left << "," << b.top);
      Background();
      Orders({MemBltOrder(0, 1, static_cast<std::int16_t>(b.left), static_cast<std::int16_t>(b.top),
                          static_cast<std::int16_t>(b.width), static_cast<std::int16_t>(b.height), rop3,
                          static_cast<std::int16_t>(b.sourceX), static_cast<std::int16_t>(b.sourceY))});
      // Known difference: for a destination left of or above the picture
      // FreeRDP cuts the destination without moving the source; the player
      // moves the source with it, as a clipped blit does. FreeRDP is given
      // the blit already clipped.
      const int cutX = b.left < 0 ? -b.left : 0, cutY = b.top < 0 ? -b.top : 0;
      MEMBLT_ORDER m{};
      m.nLeftRect = b.left + cutX;
      m.nTopRect = b.top + cutY;
      m.nWidth = b.width - cutX;
      m.nHeight = b.height - cutY;
      m.bRop = rop3;
      m.nXSrc = b.sourceX + cutX;
      m.nYSrc = b.sourceY + cutY;
      m.cacheIndex = 1;
      Primary()->MemBlt(Peer(), &m);
      EXPECT_EQ(Differences(), 0);
    }
  }
}

// Solid and pattern brushes (the pattern given to FreeRDP as in
// PatternBrushWithKnownDifferences). Known difference: FreeRDP's Mem3Blt
// draws nothing for a hatched brush; the player draws it as PatBlt does.
TEST_F(FreeRdpMemBlt, Mem3BltWithSolidAndPatternBrushes) {
  const std::uint8_t extra[7] = {0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0xF0};
  std::uint8_t rowsTopFirst[8];
  for (int row = 0; row < 7; ++row) rowsTopFirst[row] = extra[6 - row];
  rowsTopFirst[7] = 0x81;
  for (std::uint8_t rop3 : {0xC0, 0xB8, 0xE2, 0x5A}) {
    for (std::uint8_t style : {0, 2, 3}) {
      SCOPED_TRACE(::testing::Message() << int(rop3) << " style " << int(style));
      Background();
      BrushFields brush;
      brush.style = style;
      brush.hatch = style == 3 ? 0x81 : 1;
      std::memcpy(brush.extra, extra, 7);
      Orders({Mem3BltOrder(0, 1, 4, 4, 48, 40, rop3, 0, 0, 0x21, 0xDE, brush)});
      MEM3BLT_ORDER m{};
      m.nLeftRect = 4;
      m.nTopRect = 4;
      m.nWidth = 48;
      m.nHeight = 40;
      m.bRop = rop3;
      m.backColor = style == 3 ? 0xDE : 0x21;
      m.foreColor = style == 3 ? 0x21 : 0xDE;
      m.brush.style = style;
      m.brush.hatch = 1;
      if (style == 3) {
        std::memcpy(m.brush.p8x8, rowsTopFirst, 8);
        m.brush.data = m.brush.p8x8;
        m.brush.bpp = 1;
      }
      m.cacheIndex = 1;
      Primary()->Mem3Blt(Peer(), &m);
      if (style == 2) {
        EXPECT_GT(Differences(), 0);
      } else {
        EXPECT_EQ(Differences(), 0);
      }
    }
  }
}

TEST_F(FreeRdpGdi, BitmapUpdates) {
  const TestPicture picture = DesktopPicture(40, 24, 5);
  for (bool compressed : {true, false}) {
    SCOPED_TRACE(compressed);
    Background();
    BitmapRect rect{3, 10, 38, 30, 40, 24, picture.pixels, compressed, true};  // destination 36 x 21
    Share(MakeSharePdu(2, MakeUpdateBody(1, BitmapUpdateData({rect}))));
    Bytes stream = compressed ? InterleavedRleCompress(picture.pixels.data(), 40, 24) : Bytes();
    if (!compressed)
      for (int y = 23; y >= 0; --y)
        stream.insert(stream.end(), picture.pixels.begin() + y * 40, picture.pixels.begin() + (y + 1) * 40);
    BITMAP_DATA data{};
    data.destLeft = 3;
    data.destTop = 10;
    data.destRight = 38;
    data.destBottom = 30;
    data.width = 40;
    data.height = 24;
    data.bitsPerPixel = 8;
    data.compressed = compressed;
    data.flags = compressed ? 0x0401 : 0;
    data.bitmapLength = static_cast<UINT32>(stream.size());
    data.bitmapDataStream = stream.data();
    BITMAP_UPDATE update{};
    update.number = 1;
    update.count = 1;
    update.rectangles = &data;
    ASSERT_TRUE(Peer()->update->BitmapUpdate(Peer(), &update));
    EXPECT_EQ(Differences(), 0);
  }
}

}  // namespace
}  // namespace movie_test
