/*
 * Draws on small CRenderSurface pictures and reads the result back pixel by pixel. Drawing calls
 * write palette indexes, limited to the clip and the picture, and add the area they touched to a
 * changed rectangle that is cleared when taken. Colours come in only with Blit, which looks the
 * indexes up in the palette and lays the pointer over the copy, so the pointer never alters the
 * stored picture. Rectangles leave out their right and bottom edges throughout.
 */
#include "player/movie/render_surface.h"

#include <freerdp/gdi/gdi.h>
#include <gtest/gtest.h>

#include "player/movie/errors.h"
#include "player/movie/raster_ops.h"

namespace {

// Every pixel of a rectangle (exclusive) holds the index; outside it, other.
void ExpectArea(const CRenderSurface& s, const SurfaceRect& r, std::uint8_t inside, std::uint8_t outside) {
  // With an empty rectangle no pixel counts as inside, so the whole picture must hold the outside
  // value.
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      ASSERT_EQ(s.PixelAt(x, y), in ? inside : outside) << x << "," << y;
    }
}

// Returns the area changed since the last call and clears it, or an empty rectangle if nothing
// changed. Tests also call it just to drop the changes made by their preparation.
SurfaceRect Changed(CRenderSurface& s) {
  SurfaceRect r;
  s.TakeChangedRect(r);
  return r;
}

}  // namespace

TEST(RenderSurface, FreshSurfaceIsBlackWithAlignedRows) {
  CRenderSurface s(13, 5);
  // Rows are padded: 13 pixels of one byte each take 16 bytes.
  EXPECT_EQ(s.Stride(), 16);
  EXPECT_EQ(s.Clip(), (SurfaceRect{0, 0, 13, 5}));
  ExpectArea(s, {}, 0, 0);
  EXPECT_EQ(s.PaletteAt(255).red, 0);
  SurfaceRect r;
  EXPECT_FALSE(s.TakeChangedRect(r));
}

TEST(RenderSurface, FillSolidIsClippedToClipAndPicture) {
  struct Case {
    SurfaceRect clip;
    SurfaceRect fill;
    SurfaceRect expected;
  };
  const Case cases[] = {
      {{0, 0, 60, 30}, {-10, 2, 40, 5}, {0, 2, 40, 5}},        // OpaqueRect from x = -10, width 50
      {{0, 0, 60, 30}, {50, 25, 100, 100}, {50, 25, 60, 30}},  // past the right and bottom
      {{10, 10, 20, 20}, {0, 0, 15, 15}, {10, 10, 15, 15}},
      {{10, 10, 20, 20}, {30, 0, 40, 5}, {}},                  // outside the clip: nothing
      {{0, 0, 500, 500}, {-5, -5, 70, 70}, {0, 0, 60, 30}},    // clip clamped to the picture
      {{0, 0, 60, 30}, {5, 5, 5, 9}, {}},                      // empty
  };
  for (const auto& c : cases) {
    // A new surface for each case keeps the clip, pixels and changed area of one from reaching the
    // next. The changed area must be the clipped rectangle, not the one asked for.
    CRenderSurface s(60, 30);
    s.SetClip(c.clip);
    s.FillSolid(c.fill, 7);
    ExpectArea(s, c.expected, 7, 0);
    EXPECT_EQ(Changed(s), c.expected);
  }
}

TEST(RenderSurface, ResetClipAndClipClamp) {
  CRenderSurface s(20, 10);
  s.SetClip({5, 5, 100, 100});
  EXPECT_EQ(s.Clip(), (SurfaceRect{5, 5, 20, 10}));
  s.ResetClip();
  EXPECT_EQ(s.Clip(), (SurfaceRect{0, 0, 20, 10}));
}

TEST(RenderSurface, SaveAndRestoreBits) {
  CRenderSurface s(30, 20);
  s.FillSolid({0, 0, 30, 20}, 1);
  s.FillSolid({2, 3, 6, 8}, 9);
  // The area is 4 by 5 pixels, one byte each, so it fills bytes 100 to 119 of the save buffer.
  s.SaveBits({2, 3, 6, 8}, 100);
  s.FillSolid({0, 0, 30, 20}, 1);
  Changed(s);
  s.RestoreBits({2, 3, 6, 8}, 100);
  ExpectArea(s, {2, 3, 6, 8}, 9, 1);
  EXPECT_EQ(Changed(s), (SurfaceRect{2, 3, 6, 8}));
  // Beyond the saved data nothing happens.
  s.FillSolid({0, 0, 30, 20}, 1);
  Changed(s);
  // From 101 the 20 bytes would end at 121, one past the saved data. The restore is then left out
  // as a whole, with no partial drawing and no exception.
  s.RestoreBits({2, 3, 6, 8}, 101);
  ExpectArea(s, {}, 0, 1);
  EXPECT_EQ(Changed(s), SurfaceRect{});
}

TEST(RenderSurface, SaveBitsRefusesHugeBuffers) {
  CRenderSurface s(100, 100);
  auto code = [&](std::uint32_t position) {
    try {
      s.SaveBits({0, 0, 100, 100}, position);
    } catch (const CWin32Exception& e) {
      return static_cast<std::uint32_t>(e.Code());
    }
    return 0u;
  };
  // In 32 bits this sum would wrap to 9984 and look small enough.
  EXPECT_EQ(code(0xFFFFFFF0u), 0x80042001u);  // position + size in 64 bits
  // The picture takes 100 * 100 = 10000 bytes, so this save ends exactly at the limit and the next
  // one a byte beyond it.
  EXPECT_EQ(code(CRenderSurface::kMaxSaveBuffer - 10000), 0u);
  EXPECT_EQ(code(CRenderSurface::kMaxSaveBuffer - 9999), 0x80042001u);
}

TEST(RenderSurface, GlyphBlitInsideClipOnly) {
  GlyphCacheEntry glyph;
  glyph.originX = -1;
  glyph.originY = 2;
  glyph.width = 9;
  glyph.height = 2;
  // Each row takes 4 bytes and the lowest bit is the leftmost pixel, so the ninth pixel of row 0
  // is bit 0 of the second byte.
  glyph.bits = {0xFF, 0x01, 0, 0, 0x01, 0x00, 0, 0};  // row 0: all 9 set; row 1: first pixel
  CRenderSurface s(20, 10);
  s.GlyphBlit(glyph, {3, 0, 20, 10}, 2, 1, 5);
  // Box starts at (1, 3); the given clip cuts columns 1 and 2.
  for (int x = 0; x < 20; ++x) EXPECT_EQ(s.PixelAt(x, 3), x >= 3 && x <= 9 ? 5 : 0) << x;
  for (int x = 0; x < 20; ++x) EXPECT_EQ(s.PixelAt(x, 4), 0) << x;
  // The changed area is the glyph's box after clipping, columns 3 to 9 and rows 3 to 4, even
  // though row 4 got no pixel: its only set bit was in column 1, which is cut.
  EXPECT_EQ(Changed(s), (SurfaceRect{3, 3, 10, 5}));
  // Now the surface's own clip is the narrower one. Both clips apply, so column 5 keeps the 5 from
  // the first glyph.
  s.SetClip({0, 0, 5, 10});
  s.GlyphBlit(glyph, {0, 0, 20, 10}, 2, 1, 6);
  EXPECT_EQ(s.PixelAt(1, 3), 6);
  EXPECT_EQ(s.PixelAt(1, 4), 6);
  EXPECT_EQ(s.PixelAt(5, 3), 5);
}

TEST(RenderSurface, AllRop3CodesMatchTheStandardTable) {
  // The high word is the operation's number itself; only the low word is compared with FreeRDP's
  // table.
  for (int rop = 0; rop < 256; ++rop)
    EXPECT_EQ(Rop3ToCode(static_cast<std::uint8_t>(rop)), (static_cast<std::uint32_t>(rop) << 16) |
                                                              (gdi_rop3_code(static_cast<BYTE>(rop)) & 0xFFFF))
        << rop;
  // These are the Windows constants SRCCOPY, PATCOPY, PATINVERT, BLACKNESS and WHITENESS, written
  // out so that they hold without the library.
  EXPECT_EQ(Rop3ToCode(0xCC), 0x00CC0020u);
  EXPECT_EQ(Rop3ToCode(0xF0), 0x00F00021u);
  EXPECT_EQ(Rop3ToCode(0x5A), 0x005A0049u);
  EXPECT_EQ(Rop3ToCode(0x00), 0x00000042u);
  EXPECT_EQ(Rop3ToCode(0xFF), 0x00FF0062u);
}

TEST(RenderSurface, Rop3AndRop2Evaluators) {
  for (int p : {0x00, 0x0F, 0x3C, 0xFF})
    for (int sv : {0x00, 0x55, 0xA3})
      for (int d : {0x00, 0x99, 0xFF}) {
        auto P = static_cast<std::uint8_t>(p), S = static_cast<std::uint8_t>(sv), D = static_cast<std::uint8_t>(d);
        // The number of a ternary operation is its truth table: bit 4P + 2S + D is the result for
        // those input bits. Source copy is 1 at bits 2, 3, 6 and 7, which makes 0xCC.
        EXPECT_EQ(ApplyRop3(0xCC, P, S, D), S);
        EXPECT_EQ(ApplyRop3(0xAA, P, S, D), D);
        EXPECT_EQ(ApplyRop3(0xF0, P, S, D), P);
        EXPECT_EQ(ApplyRop3(0x5A, P, S, D), P ^ D);
        EXPECT_EQ(ApplyRop3(0x66, P, S, D), S ^ D);
        EXPECT_EQ(ApplyRop3(0x88, P, S, D), S & D);
        EXPECT_EQ(ApplyRop3(0x33, P, S, D), static_cast<std::uint8_t>(~S));
        // Binary operations count from 1, so the truth table is the number less one, with bit 2P +
        // D: 13 - 1 = 12 is binary 1100, which is 1 wherever P is.
        EXPECT_EQ(ApplyRop2(13, P, D), P);            // copy pen
        EXPECT_EQ(ApplyRop2(7, P, D), P ^ D);         // xor pen
        EXPECT_EQ(ApplyRop2(11, P, D), D);            // nop
        EXPECT_EQ(ApplyRop2(1, P, D), 0);             // black
        EXPECT_EQ(ApplyRop2(16, P, D), 0xFF);         // white
        EXPECT_EQ(ApplyRop2(6, P, D), static_cast<std::uint8_t>(~D));
      }
}

TEST(RenderSurface, DestinationRopChangesNothing) {
  CRenderSurface s(16, 8);
  s.FillSolid({0, 0, 16, 8}, 3);
  CBrush brush = CBrush::Solid(9);
  // 0xAA yields the destination itself, so neither the brush nor the copied area may show.
  s.PatternBlit(&brush, 0, 0, 16, 8, 0xAA);
  s.ScreenCopy(2, 2, 0, 0, 8, 4, 0xAA);
  ExpectArea(s, {}, 0, 3);
}

TEST(RenderSurface, PatternBlitsAlignBrushesAtTheOrigin) {
  CRenderSurface s(20, 20);
  const std::uint8_t rows[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};  // bottom row: leftmost pixel set
  CBrush brush = CBrush::Monochrome(rows, 1, 2);
  // The brush repeats every 8 pixels from the surface's origin, so its set pixel falls on (0, 7)
  // plus multiples of 8: (8, 7) and (16, 15). Counted from the corner of the blit it would be at
  // (3, 10).
  s.PatternBlit(&brush, 3, 3, 14, 14, 0xF0);
  EXPECT_EQ(s.PixelAt(8, 7), 2);
  EXPECT_EQ(s.PixelAt(16, 15), 2);
  EXPECT_EQ(s.PixelAt(9, 7), 1);
  EXPECT_EQ(s.PixelAt(2, 7), 0);  // outside the blit
  CBrush hatch = CBrush::Hatch(0, 4, 5);
  s.PatternBlit(&hatch, 0, 0, 8, 8, 0xF0);
  EXPECT_EQ(s.PixelAt(3, 7), 4);
  EXPECT_EQ(s.PixelAt(3, 6), 5);
  // Without a brush the pattern is the palette's colour nearest to white.
  PaletteEntry palette[3] = {{0, 0, 0}, {250, 250, 250}, {255, 0, 0}};
  s.SetPalette(3, palette);
  s.PatternBlit(nullptr, 0, 0, 4, 4, 0xF0);
  EXPECT_EQ(s.PixelAt(0, 0), 1);
  // Operations that read a source draw nothing as a pattern blit.
  s.PatternBlit(nullptr, 0, 0, 4, 4, 0xCC);
  EXPECT_EQ(s.PixelAt(0, 0), 1);
}

TEST(RenderSurface, ScreenCopyHandlesOverlapAndClipsTheSource) {
  CRenderSurface s(10, 4);
  // Column x holds x + 1, so a pixel's value tells which column it came from.
  for (int x = 0; x < 10; ++x) s.FillSolid({x, 0, x + 1, 4}, static_cast<std::uint8_t>(x + 1));
  // Copying in place from left to right would read columns already overwritten and repeat 1, 2
  // across the row.
  s.ScreenCopy(0, 0, 2, 0, 8, 4, 0xCC);  // right by 2, overlapping
  const int expected[10] = {1, 2, 1, 2, 3, 4, 5, 6, 7, 8};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(s.PixelAt(x, 1), expected[x]) << x;
  // A source partly left of the picture copies only its part inside.
  s.ScreenCopy(-3, 0, 5, 0, 5, 1, 0xCC);
  EXPECT_EQ(s.PixelAt(4, 0), 3);  // unchanged
  EXPECT_EQ(s.PixelAt(8, 0), 1);  // source column 0 lands at 5 + 3
  EXPECT_EQ(s.PixelAt(9, 0), 2);
}

TEST(RenderSurface, BitmapsAreClippedToTheirSourceAndRowsLineUp) {
  CRenderSurface s(7, 5);  // rows not a multiple of 4 wide
  BitmapCacheEntry entry;
  entry.width = 3;
  entry.height = 2;
  entry.pixels = {1, 2, 3, 4, 5, 6};
  // The 10 by 10 area asked for is cut to what the bitmap has from column 1 on: 2, 3 in the first
  // row and 5, 6 in the second.
  s.BlitCachedBitmap(entry, 1, 1, 10, 10, 0xCC, 1, 0, nullptr);  // source from column 1: 2 columns, 2 rows
  EXPECT_EQ(s.PixelAt(1, 1), 2);
  EXPECT_EQ(s.PixelAt(2, 1), 3);
  EXPECT_EQ(s.PixelAt(3, 1), 0);
  EXPECT_EQ(s.PixelAt(1, 2), 5);
  EXPECT_EQ(s.PixelAt(1, 3), 0);
  const std::uint8_t pixels[] = {7, 8, 9, 10, 11, 12, 13, 14, 15};
  s.DrawBitmap(pixels, 3, 3, 5, 3, 2, 5, 0xCC);  // narrower and lower than the bitmap
  EXPECT_EQ(s.PixelAt(5, 3), 7);
  EXPECT_EQ(s.PixelAt(6, 3), 8);
  // The second row starts at index 3 of the pixels, as the source advances by the bitmap's width
  // of 3 even when 2 columns are drawn.
  EXPECT_EQ(s.PixelAt(5, 4), 10);
  s.FillSolid({0, 4, 7, 5}, 20);
  for (int x = 0; x < 7; ++x) EXPECT_EQ(s.PixelAt(x, 4), 20);
  EXPECT_EQ(s.PixelAt(6, 3), 8);
}

TEST(RenderSurface, LinesLeaveOutTheirEndPoint) {
  CRenderSurface s(10, 10);
  s.DrawLine(1, 1, 5, 1, 3, 13);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(s.PixelAt(x, 1), x >= 1 && x < 5 ? 3 : 0) << x;
  // The crossing at (2, 1) gives 3 ^ 3 = 0, and empty pixels give 0 ^ 3 = 3. The end point (2, 4)
  // stays out here too.
  s.DrawLine(2, 1, 2, 4, 3, 7);  // xor over the first line
  EXPECT_EQ(s.PixelAt(2, 1), 0);
  EXPECT_EQ(s.PixelAt(2, 3), 3);
  EXPECT_EQ(s.PixelAt(2, 4), 0);
  const SurfacePoint points[] = {{-100, 8}, {100, 8}};
  s.DrawPolyline(points, 2, 9, 13);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(s.PixelAt(x, 8), 9);
}

TEST(RenderSurface, SetPaletteChangesTheWholePicture) {
  CRenderSurface s(40, 30);
  PaletteEntry entries[2] = {{1, 2, 3}, {4, 5, 6}};
  // Pixels are indexes, so new colours can alter the look of any of them without a pixel being
  // written. That is why two entries are enough to mark everything as changed.
  s.SetPalette(2, entries);
  EXPECT_EQ(Changed(s), (SurfaceRect{0, 0, 40, 30}));
  EXPECT_EQ(s.PaletteAt(1).blue, 6);
}

TEST(RenderSurface, BlitCopiesThroughThePalette) {
  CRenderSurface s(4, 3);
  PaletteEntry entries[2] = {{0, 0, 0}, {0x10, 0x20, 0x30}};
  s.SetPalette(2, entries);
  s.FillSolid({1, 1, 3, 2}, 1);
  // The filler value shows which target pixels the copy left alone.
  std::vector<std::uint32_t> out(6 * 4, 0x12345678);
  PixelBuffer32 target{out.data(), 6, 4, 6 * 4};
  s.Blit(target, 1, 1, 4, 3, 0, 0);
  EXPECT_EQ(out[0], 0x12345678u);
  EXPECT_EQ(out[6 + 1], 0xFF000000u);
  // Surface pixel (1, 1) lands at (2, 2) in rows of 6. The output is alpha, red, green, blue from
  // the high byte down, with alpha always 0xFF.
  EXPECT_EQ(out[12 + 2], 0xFF102030u);
  // A copy that runs past the target or the picture is cut.
  s.Blit(target, 4, 2, 10, 10, 0, 0);
  // The same pixel now lands at (5, 3), the last one of the target.
  EXPECT_EQ(out[18 + 5], 0xFF102030u);
}

namespace {

PointerCacheEntry SquarePointer(std::uint16_t size, std::uint16_t hotX, std::uint16_t hotY) {
  PointerCacheEntry entry;
  entry.width = entry.height = size;
  entry.hotX = hotX;
  entry.hotY = hotY;
  entry.depth = 1;
  // Mask rows are padded to whole 16-bit words. At a depth of 1 both masks have the same row size.
  const std::size_t stride = ((size + 15) / 16) * 2;
  entry.andData.assign(stride * size, 0x00);  // opaque
  entry.xorData.assign(stride * size, 0xFF);  // white
  return entry;
}

}  // namespace

TEST(RenderSurface, PointerRectangleIsClippedNotShifted) {
  struct Case {
    std::uint16_t x, y, hotX, hotY;
    SurfaceRect expected;
  };
  const Case cases[] = {
      {10, 10, 2, 3, {8, 7, 16, 15}},
      {2, 10, 5, 0, {0, 10, 5, 18}},     // hot spot right of the position
      {10, 1, 0, 4, {10, 0, 18, 5}},
      {37, 27, 0, 0, {37, 27, 40, 30}},  // at the right and bottom edges
  };
  // The rectangle starts at the position minus the hot spot, then is cut: x = 2 with hot spot 5
  // spans -3 to 5, which leaves 0 to 5. It gets narrower instead of moving to keep its 8 pixels.
  for (const auto& c : cases) {
    CRenderSurface s(40, 30);
    PointerCacheEntry entry = SquarePointer(8, c.hotX, c.hotY);
    s.SetPointerShape(&entry);
    s.MovePointer(c.x, c.y);
    EXPECT_EQ(s.PointerRect(), c.expected);
  }
}

TEST(RenderSurface, PointerIsDrawnAtPositionMinusHotSpot) {
  CRenderSurface s(20, 20);
  s.SetDrawPointer(true);
  PointerCacheEntry entry = SquarePointer(4, 3, 0);
  s.SetPointerShape(&entry);
  Changed(s);
  // At (0, 0) only column 0 of rows 0 to 3 was visible; now it is columns 0 and 1 of rows 5 to 8.
  // Both go into one changed rectangle, so that the old image is redrawn as well.
  s.MovePointer(1, 5);  // icon columns -2..1: only 0 and 1 show
  // The old place (at 0, 0) and the new one.
  EXPECT_EQ(Changed(s), (SurfaceRect{0, 0, 2, 9}));
  std::vector<std::uint32_t> out(20 * 20);
  PixelBuffer32 target{out.data(), 20, 20, 20 * 4};
  s.Blit(target, 0, 0, 20, 20, 0, 0);
  EXPECT_EQ(out[5 * 20 + 0], 0xFFFFFFFFu);
  EXPECT_EQ(out[5 * 20 + 1], 0xFFFFFFFFu);
  EXPECT_EQ(out[5 * 20 + 2], 0xFF000000u);
  EXPECT_EQ(out[9 * 20 + 0], 0xFF000000u);
  // Transparent AND bits with a black XOR leave the picture.
  entry.andData.assign(entry.andData.size(), 0xFF);
  entry.xorData.assign(entry.xorData.size(), 0x00);
  s.SetPointerShape(&entry);
  s.Blit(target, 0, 0, 20, 20, 0, 0);
  EXPECT_EQ(out[5 * 20 + 0], 0xFF000000u);
  // Without the draw-pointer flag the pointer is not drawn.
  PointerCacheEntry white = SquarePointer(4, 0, 0);
  s.SetPointerShape(&white);
  s.SetDrawPointer(false);
  s.Blit(target, 0, 0, 20, 20, 0, 0);
  EXPECT_EQ(out[5 * 20 + 1], 0xFF000000u);
}
