/*
 * Checks which pixels the canvas changes by drawing on tiny bitmaps and comparing rows, columns or
 * single pixels with results worked out by hand. State such as pen, brush, colours, mode or clip
 * is set on the canvas before the call that uses it, and the bitmap is read back afterwards. The
 * tests share only two colours and the page helper, so they can run in any order. In the row
 * patterns '.' means "not the asked colour", so a wrong colour looks the same as an untouched
 * page.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"
#include "platform/gfx/tests/support/pixel_rows.h"

using namespace platform::gfx;

namespace {

const Color kRed = MakeColor(255, 0, 0);
const Color kGreen = MakeColor(0, 255, 0);

Bitmap Page(int w, int h) { return test_support::FilledPage(w, h, kWhite); }

}  // namespace

TEST(Canvas, RectanglesAndLinesExcludeTheirFarEdges) {
  Bitmap b = Page(8, 6);
  Canvas& c = b.GetCanvas();
  // Right 4 and bottom 3 are excluded, so columns 1 to 3 of rows 1 and 2 turn red.
  c.FillRect(Rect{1, 1, 4, 3}, kRed);
  EXPECT_EQ(test_support::InkRow(b, 1, kRed), ".###....");
  EXPECT_EQ(test_support::InkColumn(b, 1, kRed), ".##...");

  c.GetPen().Color = kGreen;
  c.MoveTo(0, 5);
  // Paints x = 0 to 5 but still moves the current position to (6, 5), so a following line would
  // start on the pixel left out here.
  c.LineTo(6, 5);
  EXPECT_EQ(test_support::InkRow(b, 5, kGreen), "######..");
  EXPECT_EQ(c.GetCurrentPosition(), (Point{6, 5}));

  Bitmap r = Page(6, 5);
  Canvas& rc = r.GetCanvas();
  rc.GetPen().Color = kRed;
  rc.GetBrush().Color = kGreen;
  // The outline lies inside the excluded edges, on columns 0 and 4 and rows 0 and 3, which leaves
  // columns 1 to 3 of rows 1 and 2 to the brush.
  rc.Rectangle(0, 0, 5, 4);
  EXPECT_EQ(test_support::InkRow(r, 0, kRed), "#####.");
  EXPECT_EQ(test_support::InkRow(r, 3, kRed), "#####.");
  EXPECT_EQ(test_support::InkRow(r, 1, kGreen), ".###..");
  EXPECT_EQ(test_support::InkRow(r, 4, kRed), "......");
}

TEST(Canvas, PolygonsFillWithTheAlternateRule) {
  Bitmap b = Page(12, 12);
  Canvas& c = b.GetCanvas();
  // Without an outline only the fill rule decides the pixels; a pen would also mark the border.
  c.GetPen().Style = PenStyle::Null;
  c.GetBrush().Color = kRed;
  // One point list holds both squares. The link between (0, 0) and (3, 3) is walked there and
  // back, so it cancels out. Row 5 crosses edges at 0, 3, 7 and 10, which fills 0 to 2 and 7 to 9.
  // Both squares turn the same way, so a winding fill would close the hole.
  c.Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 3}, {7, 3}, {7, 7}, {3, 7}, {3, 3}});
  EXPECT_EQ(test_support::InkRow(b, 5, kRed), "###....###..");
  EXPECT_EQ(test_support::InkRow(b, 0, kRed), "##########..");
  EXPECT_EQ(test_support::InkRow(b, 10, kRed), "............");
}

TEST(Canvas, GeometricPensStrokePathsWithSquareCapsAndMitres) {
  Bitmap b = Page(20, 20);
  Canvas& c = b.GetCanvas();
  Pen pen;
  pen.Color = kRed;
  pen.Width = 3;
  pen.Geometric = true;
  pen.EndCap = PenEndCap::Square;
  pen.Join = PenJoin::Miter;
  c.SetPen(pen);
  c.BeginPath();
  c.MoveTo(4, 4);
  c.LineTo(15, 4);
  c.LineTo(15, 15);
  c.EndPath();
  c.StrokePath();
  // A 3-pixel band centred on row 4 and column 15; the mitred corner is
  // filled out to (16, 3).
  EXPECT_EQ(test_support::InkColumn(b, 10, kRed).substr(2, 4), ".###");
  EXPECT_EQ(b.Pixel(16, 3), kRed);
  EXPECT_EQ(b.Pixel(17, 3), kWhite);

  Bitmap d = Page(40, 3);
  Canvas& dc = d.GetCanvas();
  pen.Width = 1;
  pen.Style = PenStyle::Dot;
  dc.SetPen(pen);
  dc.BeginPath();
  dc.MoveTo(0, 1);
  dc.LineTo(40, 1);
  dc.EndPath();
  dc.StrokePath();
  // The phase of the dots is left open: there must be ink and gaps, and no two inked pixels may
  // touch.
  const std::string dotted = test_support::InkRow(d, 1, kRed);
  EXPECT_NE(dotted.find('#'), std::string::npos);
  EXPECT_NE(dotted.find('.'), std::string::npos);
  EXPECT_EQ(dotted.find("##"), std::string::npos);
}

TEST(Canvas, RasterOperationsExpandMonochromeSources) {
  Bitmap mono(4, 1, PixelFormat::Bit1);
  // The source bits become 1, 0, 1, 0; pixels 0 and 1 are enough to see both expansions.
  mono.SetPixel(0, 0, kWhite);
  mono.SetPixel(2, 0, kWhite);
  struct Case {
    RasterOp op;
    Color before;
    Color at0;  // source bit 1 (background colour)
    Color at1;  // source bit 0 (text colour)
  };
  const Color bk = MakeColor(0x0F, 0xF0, 0x33), text = MakeColor(0x30, 0x03, 0xC0);
  const Color before = MakeColor(0x55, 0x55, 0x55);
  // The bit is first turned into bk or text, then combined with the target. SrcAnd at pixel 0
  // gives 0x555555 & 0x33F00F = 0x115005. The inverted colours are masked because ~ also sets the
  // top byte, which is no part of a plain colour.
  const Case cases[] = {
      {RasterOp::SrcCopy, before, bk, text},
      {RasterOp::SrcAnd, before, before & bk, before & text},
      {RasterOp::SrcPaint, before, before | bk, before | text},
      {RasterOp::SrcInvert, before, before ^ bk, before ^ text},
      {RasterOp::NotSrcCopy, before, ~bk & 0xFFFFFF, ~text & 0xFFFFFF},
  };
  for (const Case& k : cases) {
    Bitmap dest(4, 1, PixelFormat::Bit24);
    dest.Fill(k.before);
    Canvas& c = dest.GetCanvas();
    c.SetBkColor(bk);
    c.SetTextColor(text);
    c.BitBlt(0, 0, 4, 1, mono, 0, 0, k.op);
    EXPECT_EQ(dest.Pixel(0, 0), k.at0) << static_cast<unsigned>(k.op);
    EXPECT_EQ(dest.Pixel(1, 0), k.at1) << static_cast<unsigned>(k.op);
  }
}

TEST(Canvas, ColourSourcesIntoMonochromeUseTheBackgroundColour) {
  Bitmap colour(3, 1, PixelFormat::Bit24);
  colour.SetPixel(0, 0, kRed);
  colour.SetPixel(1, 0, kGreen);
  Bitmap mono(3, 1, PixelFormat::Bit1);
  Canvas source(colour);
  // The colour that maps to white is taken from the source canvas, so it is set there and not on
  // the monochrome target. Green differs from it and becomes black.
  source.SetBkColor(kRed);
  mono.GetCanvas().BitBlt(0, 0, 3, 1, source, 0, 0, RasterOp::SrcCopy);
  EXPECT_EQ(mono.Pixel(0, 0), kWhite);
  EXPECT_EQ(mono.Pixel(1, 0), kBlack);
}

TEST(Canvas, StretchModesDecideWhatShrinkingKeeps) {
  Bitmap src(4, 1, PixelFormat::Bit24);
  src.Fill(kBlack);
  src.SetPixel(1, 0, kWhite);
  struct Case {
    StretchMode mode;
    Color first;
  };
  // Target pixel 0 covers source pixels 0 (black) and 1 (white). WhiteOnBlack keeps the white,
  // BlackOnWhite the black, ColorOnColor takes pixel 1 alone, and Halftone averages 0 and 255 to
  // 128. Target pixel 1 covers two black pixels, so it is black in each mode.
  for (const Case& k : {Case{StretchMode::WhiteOnBlack, kWhite}, Case{StretchMode::BlackOnWhite, kBlack},
                        Case{StretchMode::ColorOnColor, kWhite}, Case{StretchMode::Halftone, MakeColor(128, 128, 128)}}) {
    Bitmap dest = Page(2, 1);
    Canvas& c = dest.GetCanvas();
    c.SetStretchBltMode(k.mode);
    c.StretchBlt(0, 0, 2, 1, src, 0, 0, 4, 1, RasterOp::SrcCopy);
    EXPECT_EQ(dest.Pixel(0, 0), k.first) << static_cast<int>(k.mode);
    EXPECT_EQ(dest.Pixel(1, 0), kBlack);
  }
  // Enlarging repeats pixels.
  Bitmap wide = Page(8, 1);
  wide.GetCanvas().StretchBlt(0, 0, 8, 1, src, 0, 0, 4, 1, RasterOp::SrcCopy);
  // Source pixel 1 lands on columns 2 and 3. The page began white, so the dots show that black was
  // copied too.
  EXPECT_EQ(test_support::InkRow(wide, 0, kWhite), "..##....");
}

TEST(Canvas, ClipRegionsSelectIntersectAndRestore) {
  Bitmap b = Page(10, 4);
  Canvas& c = b.GetCanvas();
  EXPECT_FALSE(c.GetClipRegion().has_value());
  const Region two = Region::FromRect(Rect{0, 0, 2, 4}).United(Region::FromRect(Rect{6, 0, 8, 4}));
  c.SelectClipRegion(&two);
  const int saved = c.SaveDC();
  // The strips cover columns 0 to 1 and 6 to 7; cutting at 1 leaves 1, 6 and 7. SaveDC comes first
  // so that RestoreDC can bring back the uncut region.
  c.IntersectClipRect(Rect{1, 0, 10, 4});
  c.FillRect(Rect{0, 0, 10, 4}, kRed);
  EXPECT_EQ(test_support::InkRow(b, 0, kRed), ".#....##..");
  EXPECT_TRUE(c.RestoreDC(saved));
  ASSERT_TRUE(c.GetClipRegion().has_value());
  EXPECT_TRUE(*c.GetClipRegion() == two);
  // A null region removes the clip; column 9 lay outside both strips and can be painted only now.
  c.SelectClipRegion(nullptr);
  c.FillRect(Rect{9, 0, 10, 1}, kRed);
  EXPECT_EQ(b.Pixel(9, 0), kRed);

  // Rectangles with a transform (scale 2, offset 1).
  Transform t;
  t.M11 = 2;
  t.M22 = 2;
  t.Dx = 1;
  // With x' = 2x + 1 and y' = 2y the rectangles become {1, 0, 3, 2} and {5, 0, 7, 2}, so (3, 0)
  // falls in the gap between them.
  const Region scaled = Region::FromRects({Rect{0, 0, 1, 1}, Rect{2, 0, 3, 1}}, &t);
  EXPECT_EQ(scaled.Bounds(), (Rect{1, 0, 7, 2}));
  EXPECT_TRUE(scaled.Contains(2, 1));
  EXPECT_FALSE(scaled.Contains(3, 0));
}

TEST(Canvas, WindowOriginShiftsDrawing) {
  Bitmap b = Page(6, 2);
  Canvas& c = b.GetCanvas();
  // Logical x = 10 becomes device column 0, so 11 to 12 land on columns 1 and 2. ClipRect answers
  // in logical units and therefore starts at 10.
  c.SetWindowOrg(10, 0);
  c.FillRect(Rect{11, 0, 13, 1}, kRed);
  EXPECT_EQ(test_support::InkRow(b, 0, kRed), ".##...");
  EXPECT_EQ(c.ClipRect(), (Rect{10, 0, 16, 2}));
}

TEST(Canvas, FocusRectangleIsAnAlternatingPatternUndoneByRepeating) {
  Bitmap b = Page(6, 4);
  Canvas& c = b.GetCanvas();
  c.SetTextColor(kBlack);
  c.SetBkColor(kWhite);
  // Border pixels with an even x + y are drawn: (0, 0), (2, 0) and (4, 0), then (5, 1) and (5, 3).
  // The inside stays untouched.
  c.DrawFocusRect(Rect{0, 0, 6, 4});
  EXPECT_EQ(test_support::InkRow(b, 0, kBlack), "#.#.#.");
  EXPECT_EQ(test_support::InkRow(b, 1, kBlack), ".....#");
  EXPECT_EQ(test_support::InkColumn(b, 5, kBlack), ".#.#");
  c.DrawFocusRect(Rect{0, 0, 6, 4});
  EXPECT_EQ(test_support::InkRow(b, 0, kBlack), "......");
}

TEST(Canvas, HugeCoordinatesDrawOnlyWhatIsShown) {
  Bitmap b = Page(20, 20);
  Canvas& c = b.GetCanvas();
  c.GetPen().Color = kRed;
  c.MoveTo(-10000000, 5);
  c.LineTo(10000000, 5);
  EXPECT_EQ(test_support::InkRow(b, 5, kRed), std::string(20, '#'));
  c.MoveTo(-10000000, -10000000);
  c.LineTo(10000000, 10000000);
  EXPECT_EQ(b.Pixel(7, 7), kRed);
  c.MoveTo(10, 10000000);
  c.LineTo(10, 10);  // the end point stays excluded
  EXPECT_EQ(b.Pixel(10, 11), kRed);
  EXPECT_EQ(b.Pixel(10, 10), kRed);  // drawn by the diagonal
  EXPECT_EQ(b.Pixel(10, 9), kWhite);

  Pen pen;
  pen.Color = kGreen;
  pen.Width = 3;
  pen.Geometric = true;
  pen.Style = PenStyle::Dot;
  pen.EndCap = PenEndCap::Square;
  c.SetPen(pen);
  c.BeginPath();
  c.MoveTo(-10000000, 15);
  c.LineTo(10000000, 15);
  c.EndPath();
  // No pixel of this dotted line is compared; the stroke over 20 million units just has to finish.
  c.StrokePath();
  // Right - Left is 4,000,000,000 here, more than a 32-bit int holds, so the edges must be clipped
  // before a width is taken.
  c.FillRect(Rect{-2000000000, -2000000000, 2000000000, 2}, kGreen);
  EXPECT_EQ(b.Pixel(19, 1), kGreen);
}

TEST(Canvas, OverlappingCopyWithinOneCanvas) {
  Bitmap b = Page(6, 1);
  b.SetPixel(0, 0, kRed);
  b.SetPixel(1, 0, kGreen);
  Canvas& c = b.GetCanvas();
  // Source and target overlap, shifted by one. Copying left to right in place would carry the red
  // on into pixel 2, where green is expected.
  c.CopyRect(Rect{1, 0, 6, 1}, c, Rect{0, 0, 5, 1});
  EXPECT_EQ(b.Pixel(1, 0), kRed);
  EXPECT_EQ(b.Pixel(2, 0), kGreen);
  EXPECT_EQ(b.Pixel(3, 0), kWhite);
  c.SetWindowOrg(3, 4);
  EXPECT_EQ(c.LPtoDP(Rect{3, 4, 5, 6}), (Rect{0, 0, 2, 2}));
}

TEST(Canvas, GeometricDashesAreThreeWidthsWithGapsOfOne) {
  Bitmap b = Page(60, 6);
  Canvas& c = b.GetCanvas();
  Pen pen;
  pen.Color = kRed;
  pen.Width = 2;
  pen.Geometric = true;
  pen.Style = PenStyle::Dash;
  pen.EndCap = PenEndCap::Square;
  pen.Join = PenJoin::Miter;
  c.SetPen(pen);
  c.BeginPath();
  c.MoveTo(4, 3);
  c.LineTo(56, 3);
  c.EndPath();
  c.StrokePath();
  const std::string row = test_support::InkRow(b, 3, kRed);
  // At width 2 a dash shows 6 pixels and a gap 2. The square cap reaches half a width back, so ink
  // starts at column 3 and not 4.
  EXPECT_EQ(row.substr(3, 16), "######..######..") << row;
  // A width of 2 centred on y = 3 covers rows 2 and 3 and leaves row 4 empty.
  EXPECT_EQ(test_support::InkRow(b, 2, kRed), row);
  EXPECT_EQ(test_support::InkRow(b, 4, kRed), std::string(60, '.'));
}

TEST(Canvas, DrawsOnImagesOfTheWindowingLayer) {
  QImage image(4, 2, QImage::Format_RGB888);
  image.fill(Qt::white);
  Canvas c(&image);
  c.FillRect(Rect{1, 0, 3, 1}, kRed);
  // The canvas converts the caller's own image to 32 bits; the white at column 3 shows that its
  // content survives.
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
  EXPECT_EQ(image.pixel(1, 0), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(3, 0), qRgb(255, 255, 255));
  EXPECT_EQ(c.DeviceSize(), (Size{4, 2}));
}
