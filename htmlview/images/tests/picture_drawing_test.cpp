#include <gtest/gtest.h>

#include "htmlview/images/picture_drawing.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"
#include "platform/gfx/tests/support/pixel_rows.h"

using namespace platform::gfx;

namespace {

const Color kRed = MakeColor(255, 0, 0);
const Color kGreen = MakeColor(0, 255, 0);
const Color kBlue = MakeColor(0, 0, 255);

Bitmap Page(int w, int h, Color c) { return test_support::FilledPage(w, h, c); }

// A 2 x 2 picture: red at the top left and bottom right, the other two
// pixels transparent (of the given colour), and its mask.
void Checker(Color transparent, Bitmap& picture, Bitmap& mask) {
  picture = Bitmap(2, 2, PixelFormat::Bit24);
  picture.Fill(transparent);
  picture.SetPixel(0, 0, kRed);
  picture.SetPixel(1, 1, kRed);
  mask = picture.MakeMask(transparent);
}

}  // namespace

TEST(Pictures, ScaledCopyOfAThinPicture) {
  Bitmap strip(1, 50, PixelFormat::Bit24);
  strip.Fill(kRed);
  strip.SetPixel(0, 49, kBlue);
  Bitmap wide = ScaledGraphicCopy(strip, 300, 50);
  EXPECT_EQ(wide.Width(), 100);
  EXPECT_EQ(wide.Height(), 50);
  EXPECT_EQ(wide.Pixel(99, 0), kRed);
  EXPECT_EQ(wide.Pixel(57, 49), kBlue);
  Bitmap narrow = ScaledGraphicCopy(strip, 40, 50);
  EXPECT_EQ(narrow.Width(), 40);
  EXPECT_EQ(narrow.Height(), 50);

  Bitmap maskStrip(50, 1, PixelFormat::Bit1);
  maskStrip.SetPixel(3, 0, kWhite);
  Bitmap tall = ScaledGraphicCopy(maskStrip, 50, 500);
  EXPECT_TRUE(tall.Monochrome());
  EXPECT_EQ(tall.Height(), 100);
  EXPECT_EQ(tall.Pixel(3, 77), kWhite);
  EXPECT_EQ(tall.Pixel(4, 77), kBlack);
}

TEST(Pictures, RegionOfThePixelsThatDifferFromAColour) {
  Bitmap mask(4, 3, PixelFormat::Bit1);
  mask.Fill(kWhite);
  EXPECT_FALSE(RegionFromColor(mask, nullptr, kWhite).has_value());
  mask.SetPixel(1, 0, kBlack);
  mask.SetPixel(2, 0, kBlack);
  mask.SetPixel(3, 2, kBlack);
  auto region = RegionFromColor(mask, nullptr, kWhite);
  ASSERT_TRUE(region.has_value());
  EXPECT_EQ(region->Bounds(), (Rect{1, 0, 4, 3}));
  EXPECT_TRUE(region->Contains(2, 0));
  EXPECT_FALSE(region->Contains(0, 0));
  EXPECT_FALSE(region->Contains(3, 1));
  Transform t;
  t.M11 = 3;
  t.M22 = 2;
  t.Dx = 10;
  t.Dy = 20;
  auto scaled = RegionFromColor(mask, &t, kWhite);
  ASSERT_TRUE(scaled.has_value());
  EXPECT_EQ(scaled->Bounds(), (Rect{13, 20, 22, 26}));

  // More runs than one batch of rectangles.
  Bitmap stripes(2, 4500, PixelFormat::Bit1);
  for (int y = 0; y < 4500; y += 2) stripes.SetPixel(0, y, kWhite);
  auto many = RegionFromColor(stripes, nullptr, kBlack);
  ASSERT_TRUE(many.has_value());
  EXPECT_TRUE(many->Contains(0, 4498));
  EXPECT_FALSE(many->Contains(0, 4499));
}

TEST(Pictures, TransparentStretchShowsTheBackgroundThroughTheMask) {
  // Transparent pixels black (the usual case) and of another colour (a
  // mask made from a corner colour) must both draw right.
  for (Color transparent : {kBlack, kBlue}) {
    Bitmap picture, mask;
    Checker(transparent, picture, mask);
    Bitmap page = Page(6, 6, kGreen);
    Canvas& c = page.GetCanvas();
    DrawTransparentStretch(c, picture, mask, 4, 4, 1, 1);
    EXPECT_EQ(page.Pixel(1, 1), kRed);
    EXPECT_EQ(page.Pixel(2, 2), kRed);
    EXPECT_EQ(page.Pixel(3, 1), kGreen) << transparent;
    EXPECT_EQ(page.Pixel(1, 3), kGreen) << transparent;
    EXPECT_EQ(page.Pixel(4, 4), kRed);
    EXPECT_EQ(page.Pixel(5, 5), kGreen);
    EXPECT_EQ(page.Pixel(0, 0), kGreen);
    EXPECT_EQ(c.GetStretchBltMode(), StretchMode::BlackOnWhite);
  }
  // Nothing on a monochrome target.
  Bitmap picture, mask;
  Checker(kBlack, picture, mask);
  Bitmap mono(4, 4, PixelFormat::Bit1);
  mono.Fill(kWhite);
  DrawTransparentStretch(mono.GetCanvas(), picture, mask, 4, 4, 0, 0);
  EXPECT_EQ(mono.Pixel(0, 0), kWhite);
}

TEST(Pictures, MaskedImageDrawsOnlyOpaquePixelsOfThePart) {
  // A strip of two frames stacked: rows 0-1 and 2-3.
  Bitmap strip(2, 4, PixelFormat::Bit24);
  strip.Fill(kBlue);
  strip.SetPixel(0, 2, kRed);
  strip.SetPixel(1, 3, kRed);
  Bitmap mask = strip.MakeMask(kBlue);
  Bitmap page = Page(8, 8, kGreen);
  Canvas& c = page.GetCanvas();
  c.SetWindowOrg(-2, 0);  // logical 0 is device 2
  DrawMaskedImage(c, 0, 0, 2, 2, mask, strip, 4, 4);
  EXPECT_EQ(page.Pixel(2, 0), kRed);
  EXPECT_EQ(page.Pixel(3, 1), kRed);
  EXPECT_EQ(page.Pixel(4, 0), kGreen);
  EXPECT_EQ(page.Pixel(5, 3), kRed);
  EXPECT_EQ(page.Pixel(2, 3), kGreen);
  EXPECT_FALSE(c.GetClipRegion().has_value());
  // The picture itself keeps its colours.
  EXPECT_EQ(strip.Pixel(1, 2), kBlue);

  // An existing clip region still limits the drawing.
  Bitmap clipped = Page(8, 8, kGreen);
  Canvas& cc = clipped.GetCanvas();
  const Region left = Region::FromRect(Rect{0, 0, 1, 8});
  cc.SelectClipRegion(&left);
  DrawMaskedImage(cc, 0, 0, 2, 2, mask, strip, 4, 4);
  EXPECT_EQ(clipped.Pixel(0, 0), kRed);
  EXPECT_EQ(clipped.Pixel(1, 0), kGreen);
  ASSERT_TRUE(cc.GetClipRegion().has_value());
  EXPECT_TRUE(*cc.GetClipRegion() == left);
}

TEST(Pictures, MaskedImagePartStaysWithinThePicture) {
  // A part reaching below the picture is cut at its last row: the rows
  // there are drawn stretched over the target, nothing beyond them.
  Bitmap strip(2, 4, PixelFormat::Bit24);
  strip.Fill(kRed);
  Bitmap mask(2, 4, PixelFormat::Bit1);  // all opaque
  Bitmap page = Page(8, 8, kGreen);
  DrawMaskedImage(page.GetCanvas(), 0, 0, 100, 2, mask, strip, 8, 2);
  EXPECT_EQ(page.Pixel(0, 0), kRed);
  EXPECT_EQ(page.Pixel(1, 7), kRed);
  EXPECT_EQ(page.Pixel(2, 0), kGreen);

  // A part starting outside the picture draws nothing.
  Bitmap untouched = Page(8, 8, kGreen);
  DrawMaskedImage(untouched.GetCanvas(), 0, 0, 2, 4, mask, strip, 8, 2);
  DrawMaskedImage(untouched.GetCanvas(), 0, 0, 2, -1, mask, strip, 8, 2);
  EXPECT_EQ(untouched.Pixel(0, 0), kGreen);
  EXPECT_EQ(untouched.Pixel(1, 7), kGreen);
}

TEST(Pictures, DibImageStretchesTheWholeBitmap) {
  Bitmap picture(2, 1, PixelFormat::Bit8);
  picture.SetPalette(Palette::FromColors({kRed, kBlue}));
  picture.ScanLine(0)[1] = 1;
  Bitmap page = Page(6, 3, kGreen);
  DrawDibImage(page.GetCanvas(), 1, 1, picture, 2, 4);
  EXPECT_EQ(page.Pixel(1, 1), kRed);
  EXPECT_EQ(page.Pixel(2, 2), kRed);
  EXPECT_EQ(page.Pixel(4, 2), kBlue);
  EXPECT_EQ(page.Pixel(5, 1), kGreen);
  DrawDibImage(page.GetCanvas(), 0, 0, Bitmap(), 2, 2);
  EXPECT_EQ(page.Pixel(0, 0), kGreen);
}
