/*
 * Paints borders, frames and wrapped text onto small bitmaps and checks single pixels or whole
 * rows and columns of ink. In the row strings a # is a pixel of the asked colour and a dot is any
 * other. Each test makes its own page, so none depends on another. Box sizes are chosen so that
 * the expected positions can be counted by hand.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "htmlview/images/border_drawing.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"
#include "platform/gfx/tests/support/pixel_rows.h"

using namespace platform::gfx;

namespace {

const Color kGrey = MakeColor(128, 128, 128);
const Color kRed = MakeColor(255, 0, 0);

Bitmap Page(int w, int h, Color c = kWhite) { return test_support::FilledPage(w, h, c); }

// One colour for all four sides; the array runs left, top, right, bottom, the same order as
// PackStyles.
std::array<Color, 4> All(Color c) { return {c, c, c, c}; }

}  // namespace

TEST(Borders, DarkerColourRoundsHalvesToEven) {
  // The darker colour is three quarters of each channel: 2, 6 and 10 give 1.5, 4.5 and 7.5, which
  // round to the even neighbours 2, 4 and 8. Rounding halves up would give 5 for the middle one.
  EXPECT_EQ(DarkerColor(MakeColor(2, 6, 10)), MakeColor(2, 4, 8));
  EXPECT_EQ(DarkerColor(kGrey), MakeColor(96, 96, 96));
  // A system colour has to be resolved before it is darkened: the button face is 192 per channel,
  // and three quarters of that is 144.
  EXPECT_EQ(DarkerColor(SystemColor(kColorBtnFace)), MakeColor(144, 144, 144));
  // The first style lands in the lowest byte and the last in the highest.
  EXPECT_EQ(PackStyles(1, 2, 3, 4), 0x04030201u);
}

TEST(Borders, OnePixelSolidBorderOfATenPixelBox) {
  Bitmap b = Page(12, 12);
  // The outer rectangle excludes its right and bottom edge, so ink is expected in columns and rows
  // 1 to 10, with the page showing at 0 and 11.
  PaintCssBorders(b.GetCanvas(), Rect{1, 1, 11, 11}, Rect{2, 2, 10, 10}, kNoBorderColor,
                  PackStyles(bssSolid, bssSolid, bssSolid, bssSolid), All(kRed));
  EXPECT_EQ(test_support::InkRow(b, 0, kRed), "............");
  EXPECT_EQ(test_support::InkRow(b, 1, kRed), ".##########.");
  EXPECT_EQ(test_support::InkRow(b, 5, kRed), ".#........#.");
  EXPECT_EQ(test_support::InkRow(b, 10, kRed), ".##########.");
  EXPECT_EQ(test_support::InkRow(b, 11, kRed), "............");
}

TEST(Borders, SidesOfNoColourLeaveWhatIsBehindThem) {
  // A grey page; the left and right sides are transparent, in every style.
  for (const int style : {bssSolid, bssInset, bssOutset, bssGroove, bssRidge, bssDouble, bssDashed, bssDotted}) {
    Bitmap b = Page(12, 12, kGrey);
    PaintCssBorders(b.GetCanvas(), Rect{0, 0, 12, 12}, Rect{4, 4, 8, 8}, kNoBorderColor,
                    PackStyles(style, bssSolid, style, bssSolid), {kNoBorderColor, kRed, kNoBorderColor, kRed});
    // Row 6 crosses both transparent sides and the inside, so one stray pixel in any style breaks
    // the full run of grey.
    EXPECT_EQ(test_support::InkRow(b, 6, kGrey), "############") << style;
    // Only columns 4 to 7 are read, because the corner squares are shared with the transparent
    // sides.
    EXPECT_EQ(test_support::InkRow(b, 1, kRed, 4, 8), "####") << style;
  }
}

TEST(Borders, EdgesFarOutsideTheCanvasAreClampedOnEverySide) {
  // Edges near the ends of the int range, as a page far off the screen may
  // give: the bands on the canvas are drawn, and nothing overflows.
  const int low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
  // Subtracting such edges in plain int would overflow, so a width worked out before clamping
  // could come out wrong for any of these styles.
  for (int style : {bssSolid, bssGroove, bssDouble, bssDotted}) {
    Bitmap b = Page(12, 12);
    PaintCssBorders(b.GetCanvas(), Rect{low, low, high, high}, Rect{3, 3, 9, 9}, kNoBorderColor,
                    PackStyles(style, style, style, style), All(kRed));
    EXPECT_EQ(b.Pixel(6, 6), kWhite) << style;
    // A dot need not fall on a chosen pixel, so for dotted sides it is enough that row 1 has some
    // ink.
    if (style == bssDotted) {
      EXPECT_NE(test_support::InkRow(b, 1, kRed), "............");
      continue;
    }
    // One point in the visible band of each side: left, top, right and bottom. Only solid promises
    // the plain colour there; the others just have to differ from the page.
    for (Point p : {Point{1, 6}, Point{6, 1}, Point{10, 6}, Point{6, 10}}) {
      EXPECT_NE(b.Pixel(p.X, p.Y), kWhite) << style << " at " << p.X << "," << p.Y;
      if (style == bssSolid) {
        EXPECT_EQ(b.Pixel(p.X, p.Y), kRed) << p.X << "," << p.Y;
      }
    }
  }
}

TEST(Borders, InsetSidesAreDarkerOnTheLeftAndTop) {
  Bitmap b = Page(10, 10);
  PaintCssBorders(b.GetCanvas(), Rect{0, 0, 10, 10}, Rect{2, 2, 8, 8}, kNoBorderColor,
                  PackStyles(bssInset, bssInset, bssInset, bssInset), All(kGrey));
  // Three quarters of 128 is 96. The left and top sides take this shade, while the right and
  // bottom keep the given grey.
  const Color dark = MakeColor(96, 96, 96);
  EXPECT_EQ(b.Pixel(0, 5), dark);
  EXPECT_EQ(b.Pixel(1, 5), dark);
  EXPECT_EQ(b.Pixel(5, 0), dark);
  EXPECT_EQ(b.Pixel(9, 5), kGrey);
  EXPECT_EQ(b.Pixel(5, 8), kGrey);
  EXPECT_EQ(b.Pixel(2, 5), kWhite);
  // The sides meet on the diagonal of each corner.
  EXPECT_EQ(b.Pixel(1, 9), kGrey);
  // The corner square here covers columns 8 and 9 of rows 0 and 1. This pixel lies on the top
  // side's half of the diagonal, so it is dark although the right side is grey.
  EXPECT_EQ(b.Pixel(8, 0), dark);
  EXPECT_EQ(b.Pixel(9, 9), kGrey);
  EXPECT_EQ(b.Pixel(0, 0), dark);
}

TEST(Borders, DoubleBordersSplitTheirWidthInThirds) {
  struct Case {
    int width;
    const char* band;
  };
  // The outer and inner lines each take a third of the width, rounded to the nearest pixel, and
  // the gap takes the rest: 4 splits into 1, 2, 1, then 5 into 2, 1, 2, and 3 into 1, 1, 1.
  for (const Case& k : {Case{4, "#..#"}, Case{5, "##.##"}, Case{3, "#.#"}}) {
    // Leaves six pixels inside the border, so the middle row and column stay clear of the corners.
    const int size = 2 * k.width + 6;
    Bitmap b = Page(size, size);
    PaintCssBorders(b.GetCanvas(), Rect{0, 0, size, size}, Rect{k.width, k.width, size - k.width, size - k.width},
                    kNoBorderColor, PackStyles(bssDouble, bssDouble, bssDouble, bssDouble), All(kRed));
    EXPECT_EQ(test_support::InkRow(b, size / 2, kRed, 0, k.width), k.band) << k.width;
    EXPECT_EQ(test_support::InkColumn(b, size / 2, kRed).substr(0, static_cast<std::size_t>(k.width)), k.band) << k.width;
    EXPECT_EQ(test_support::InkRow(b, size / 2, kRed, size - k.width, size), k.band) << k.width;
  }
}

TEST(Borders, GapColourFillsBehindDoubleAndDottedSides) {
  const Color gap = MakeColor(0, 0, 200);
  Bitmap b = Page(12, 12);
  PaintCssBorders(b.GetCanvas(), Rect{0, 0, 12, 12}, Rect{4, 4, 8, 8}, gap,
                  PackStyles(bssDouble, bssSolid, bssSolid, bssSolid), All(kRed));
  // Of the four columns on the left, 0 and 3 are the red lines and 1 and 2 hold the gap colour.
  // The next check makes sure that the fill stops at the inner edge.
  EXPECT_EQ(test_support::InkRow(b, 6, gap, 0, 4), ".##.");
  EXPECT_EQ(b.Pixel(6, 6), kWhite);
}

TEST(Borders, DottedSidesOfOneKindAreStrokedAsOneClosedPath) {
  Bitmap b = Page(40, 40);
  PaintCssBorders(b.GetCanvas(), Rect{0, 0, 40, 40}, Rect{3, 3, 37, 37}, kNoBorderColor,
                  PackStyles(bssDotted, bssDotted, bssDotted, bssDotted), All(kRed));
  // Rows 1 and 38 run along the top and bottom bands, while row 20 crosses the left and right
  // ones.
  for (int side : {1, 20, 38}) {
    const std::string row = test_support::InkRow(b, side, kRed);
    EXPECT_NE(row.find('#'), std::string::npos) << side;
  }
  // Dots with gaps along every side, nothing inside the border.
  const std::string top = test_support::InkRow(b, 1, kRed, 4, 36);
  // The slice leaves out the corners, so a gap found here belongs to the top side itself. A solid
  // line would fail.
  EXPECT_NE(top.find('.'), std::string::npos);
  const std::string left = test_support::InkColumn(b, 1, kRed).substr(4, 32);
  EXPECT_NE(left.find('#'), std::string::npos);
  EXPECT_NE(left.find('.'), std::string::npos);
  // A closed path could also be filled by mistake; all 34 rows inside must be free of red.
  for (int y = 3; y < 37; ++y) EXPECT_EQ(test_support::InkRow(b, y, kRed, 3, 37), std::string(34, '.')) << y;
}

TEST(Borders, GrooveAndRidgeSplitAtTheMiddle) {
  Bitmap b = Page(8, 8);
  // The border is two pixels wide, so each half is exactly one pixel and can be checked by itself.
  PaintCssBorders(b.GetCanvas(), Rect{0, 0, 8, 8}, Rect{2, 2, 6, 6}, kNoBorderColor,
                  PackStyles(bssGroove, bssRidge, bssGroove, bssGroove), All(kGrey));
  const Color dark = MakeColor(96, 96, 96);
  EXPECT_EQ(b.Pixel(0, 4), dark);   // groove left: outer half darker
  EXPECT_EQ(b.Pixel(1, 4), kGrey);
  EXPECT_EQ(b.Pixel(4, 0), kGrey);  // ridge top: outer half in its colour
  EXPECT_EQ(b.Pixel(4, 1), dark);
  EXPECT_EQ(b.Pixel(7, 4), kGrey);  // groove right: inner half darker
  EXPECT_EQ(b.Pixel(6, 4), dark);
}

TEST(Borders, TableBorderLightEdgeFollowsThePageBackground) {
  struct Case {
    Color background;
    Color light;
  };
  // White is given in three forms, plain, with a high byte set and as a system colour, and each
  // must lead to a silver edge, since a white one would not show. On grey the light edge is white.
  for (const Case& k : {Case{kWhite, kSilver}, Case{0x02FFFFFF, kSilver}, Case{SystemColor(kColorWindow), kSilver},
                        Case{kGrey, kWhite}}) {
    // The page is red, so an edge that was not painted cannot pass for one of the expected
    // colours.
    Bitmap b = Page(12, 12, kRed);
    PaintTableBorder3D(k.background, b.GetCanvas(), 1, 1, 10, 10, 1, true);
    EXPECT_EQ(b.Pixel(1, 5), k.light);
    EXPECT_EQ(b.Pixel(5, 1), k.light);
    EXPECT_EQ(b.Pixel(10, 5), kGrey);
    EXPECT_EQ(b.Pixel(5, 10), kGrey);
  }
  // Sunken: the dark edge on the left and top.
  Bitmap s = Page(12, 12);
  PaintTableBorder3D(kWhite, s.GetCanvas(), 1, 1, 10, 10, 1, false);
  EXPECT_EQ(s.Pixel(1, 5), kGrey);
  EXPECT_EQ(s.Pixel(10, 5), kSilver);
}

TEST(Borders, WideThreeDimensionalBordersLieOutsideTheRectangle) {
  Bitmap b = Page(20, 20);
  const Color dark = MakeColor(10, 10, 10), light = MakeColor(250, 250, 0);
  Paint3DBorder(b.GetCanvas(), 5, 5, 14, 14, 3, true, dark, light);
  // The rectangle's own edge is the innermost line and the border grows outwards: from 5 on the
  // left it covers columns 3 to 5, and from 14 on the right columns 14 to 16.
  EXPECT_EQ(test_support::InkRow(b, 9, light, 0, 7), "...###.");
  EXPECT_EQ(test_support::InkRow(b, 9, dark, 13, 20), ".###...");
  EXPECT_EQ(b.Pixel(3, 3), light);
  EXPECT_EQ(b.Pixel(15, 15), dark);
}

TEST(Borders, FormControlFrame) {
  Bitmap b = Page(20, 12, kRed);
  PaintFormControlFrame(b.GetCanvas(), 2, 2, 18, 10, true, true, false);
  EXPECT_EQ(b.Pixel(8, 5), MakeColor(192, 192, 192));  // button face inside
  EXPECT_EQ(b.Pixel(2, 5), kGrey);                      // sunken: shadow on the left
  // The right edge given as 18 is exclusive here, so the light line lies in column 17, and column
  // 19 still shows the page.
  EXPECT_EQ(b.Pixel(17, 5), kSilver);
  EXPECT_EQ(b.Pixel(19, 5), kRed);

  Bitmap mono(20, 12, PixelFormat::Bit1);
  // With the last flag set on a one-bit bitmap, the face must come out white and the shadow black,
  // as no greys are available.
  PaintFormControlFrame(mono.GetCanvas(), 2, 2, 18, 10, true, true, true);
  EXPECT_EQ(mono.Pixel(8, 5), kWhite);
  EXPECT_EQ(mono.Pixel(2, 5), kBlack);
}

TEST(Borders, WrappedTextBreaksAtBlanksAndStaysInTheBox) {
  Bitmap b = Page(200, 100);
  Canvas& c = b.GetCanvas();
  Font f;
  f.Name = "Arial";
  f.Height = -13;
  f.Color = kBlack;
  c.SetFont(f);
  const int line = c.TextHeight(u"A");
  const int wordWidth = c.TextWidth(u"word word");
  // The box is two words wide with two pixels to spare, and two lines high. Six words need three
  // lines, so the last pair has no room.
  DrawWrappedText(c, 10, 10, 10 + wordWidth + 2, 10 + 2 * line, u"word word word word word word");
  auto inkInRows = [&](int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < b.Width(); ++x) {
        if (b.Pixel(x, y) != kWhite) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(inkInRows(10, 10 + line));
  EXPECT_TRUE(inkInRows(10 + line, 10 + 2 * line));
  // The third line would start exactly here; ink below this row would mean the text is not cut at
  // the box.
  EXPECT_FALSE(inkInRows(10 + 2 * line, 100));
  EXPECT_FALSE(inkInRows(0, 10));
  // Text drawing may change the brush for its background, so the canvas must be back to a solid
  // one afterwards.
  EXPECT_EQ(c.GetBrush().Style, BrushStyle::Solid);
}
