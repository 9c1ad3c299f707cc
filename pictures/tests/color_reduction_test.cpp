/*
 * Checks the reduction of 24-bit pictures to the palettes of 4-bit and 8-bit displays, along with
 * those palettes and the quantizer that derives one from a picture. A ScopedDisplayDepth sets the
 * display depth until its scope ends, so it has to stand before the palette or the reduced bitmap
 * is asked for. Exact indices are compared where the result is fixed, while dithered pictures are
 * judged by their averages, since single pixels may miss their colour.
 */
#include "pictures/color_reduction.h"

#include <gtest/gtest.h>

#include <set>

#include "pictures/display_palette.h"
#include "platform/gfx/colors.h"

namespace gfx = platform::gfx;

namespace {

gfx::Bitmap Solid(int w, int h, gfx::Color c) {
  gfx::Bitmap b(w, h, gfx::PixelFormat::Bit24);
  b.Fill(c);
  return b;
}

TEST(DisplayPalette, SharedPaletteOnlyOnEightBitDisplays) {
  {
    gfx::ScopedDisplayDepth depth(24);
    EXPECT_EQ(DisplayColorDepth(), 24);
    EXPECT_EQ(SharedPalette(), nullptr);
    EXPECT_FALSE(DuplicatePalette(nullptr));
    const gfx::Palette p = MakeDitherPalette();
    EXPECT_FALSE(DuplicatePalette(&p));
  }
  {
    gfx::ScopedDisplayDepth depth(16);
    // A 16-bit display counts as 24: DisplayColorDepth does not simply hand back the depth that
    // was set.
    EXPECT_EQ(DisplayColorDepth(), 24);
  }
  {
    gfx::ScopedDisplayDepth depth(4);
    EXPECT_EQ(DisplayColorDepth(), 4);
    EXPECT_EQ(SharedPalette(), nullptr);
  }
  gfx::ScopedDisplayDepth depth(8);
  EXPECT_EQ(DisplayColorDepth(), 8);
  const gfx::Palette* shared = SharedPalette();
  ASSERT_NE(shared, nullptr);
  ASSERT_EQ(shared->Count(), 256);
  auto rgb = [&](int i) { return shared->ColorAt(i); };
  EXPECT_EQ(rgb(10), gfx::MakeColor(55, 55, 55));
  // Entry 11 differs from entry 10 in red alone, so a palette built in another channel order would
  // fail here.
  EXPECT_EQ(rgb(11), gfx::MakeColor(115, 55, 55));
  EXPECT_EQ(rgb(224), gfx::MakeColor(235, 255, 255));
  EXPECT_EQ(rgb(225), gfx::MakeColor(135, 135, 135));
  EXPECT_EQ(rgb(244), gfx::MakeColor(245, 245, 245));
  EXPECT_EQ(rgb(245), gfx::MakeColor(255, 255, 254));
  const gfx::Palette system = gfx::SystemPalette();
  for (int i : {0, 9, 246, 255}) EXPECT_EQ(rgb(i), system.ColorAt(i)) << i;
  const auto copy = DuplicatePalette(shared);
  ASSERT_TRUE(copy);
  EXPECT_EQ(*copy, *shared);
}

TEST(ColorReduction, RowBytesAndLookups) {
  // Rows are rounded up to the alignment in bits: 3 * 24 = 72 becomes 96, or 12 bytes, and 9 bits
  // become 32 or 16.
  EXPECT_EQ(RowBytes(3, 24, 32), 12);
  EXPECT_EQ(RowBytes(9, 1, 32), 4);
  EXPECT_EQ(RowBytes(9, 1, 8), 2);

  TNetscapeColorLookup cube;
  int r, g, b;
  // 47 still goes to level 0 and 48 to level 51, which pins the boundary. The index is 36 * red +
  // 6 * green + blue with levels 0 to 5, so one step of red gives 36 and white gives 180 + 30 + 5
  // = 215.
  EXPECT_EQ(cube.NearestIndex(47, 47, 47, r, g, b), 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(cube.NearestIndex(48, 0, 0, r, g, b), 36);
  EXPECT_EQ(r, 51);
  EXPECT_EQ(cube.NearestIndex(255, 255, 255, r, g, b), 215);
  EXPECT_EQ(MakeCubePalette().ColorAt(36 * 1 + 6 * 2 + 3), gfx::MakeColor(51, 102, 153));

  // The first colour met in a 5-bit cell decides the cell.
  const gfx::Palette palette = gfx::Palette::FromColors({gfx::MakeColor(0, 0, 0), gfx::MakeColor(96, 96, 96),
                                                        gfx::MakeColor(100, 100, 100)});
  TFastColorLookup fast(palette);
  EXPECT_EQ(fast.ColorCount(), 3);
  EXPECT_EQ(fast.NearestIndex(100, 100, 100, r, g, b), 1);  // cell 12 holds entry 1 first
  // The cells of 30 and 70 hold no entry, so the closest colour is taken: 30 is nearer to 0 than
  // to 96, and 70 is only 26 away from 96. The value returned in r is the palette's, not the one
  // asked for.
  EXPECT_EQ(fast.NearestIndex(30, 30, 30, r, g, b), 0);
  EXPECT_EQ(fast.NearestIndex(70, 70, 70, r, g, b), 1);
  EXPECT_EQ(r, 96);
}

TEST(ColorReduction, SingleColourInThePaletteHasNoNoise) {
  gfx::ScopedDisplayDepth depth(8);
  // This is entry 11 of the shared palette, so there is no error to spread and every pixel must
  // get that index.
  gfx::Bitmap source = Solid(17, 9, gfx::MakeColor(115, 55, 55));
  auto reduced = ConvertForPalette(source);
  ASSERT_TRUE(reduced);
  ASSERT_EQ(reduced->Format(), gfx::PixelFormat::Bit8);
  ASSERT_NE(reduced->GetPalette(), nullptr);
  EXPECT_EQ(*reduced->GetPalette(), *SharedPalette());
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 17; ++x) ASSERT_EQ(reduced->ScanLine(y)[x], 11) << x << "," << y;
}

TEST(ColorReduction, MidGreyDithersIntoAMixWithTheSharedPalette) {
  // Mid-grey is one of the 20 static colours: no dithering there.
  {
    gfx::ScopedDisplayDepth depth(4);
    gfx::Bitmap source = Solid(8, 8, gfx::MakeColor(128, 128, 128));
    auto reduced = ConvertForPalette(source);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->GetPalette()->Count(), 20);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) EXPECT_EQ(reduced->Pixel(x, y), gfx::MakeColor(128, 128, 128));
  }
  // In the shared palette the cell of mid-grey belongs to grey 135 (entry
  // 225 comes before the static grey at 248), so the error diffuses into a
  // checker-like mix of two greys.
  gfx::ScopedDisplayDepth depth(8);
  gfx::Bitmap source = Solid(16, 16, gfx::MakeColor(128, 128, 128));
  auto reduced = ConvertForPalette(source);
  ASSERT_TRUE(reduced);
  std::set<gfx::Color> colours;
  long sum = 0;
  int changes = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const gfx::Color c = reduced->Pixel(x, y);
      colours.insert(c);
      ASSERT_EQ(gfx::RedOf(c), gfx::GreenOf(c));
      ASSERT_EQ(gfx::RedOf(c), gfx::BlueOf(c));
      sum += gfx::RedOf(c);
      if (x > 0 && c != reduced->Pixel(x - 1, y)) ++changes;
    }
  EXPECT_EQ(colours.size(), 2u);
  // The cell of 128 gives 135, so only diffusion can bring the average over the 256 pixels back to
  // 128. Red stands for all channels, as they were found equal above.
  EXPECT_NEAR(sum / 256.0, 128.0, 1.5);
  // The rows hold 16 * 15 = 240 pairs of neighbours and more than 60 must differ, which a split
  // into two solid areas would not reach.
  EXPECT_GT(changes, 16 * 15 / 4);
}

TEST(ColorReduction, OnePixelWideColumnDithersBothWays) {
  gfx::ScopedDisplayDepth depth(8);
  gfx::Bitmap source(1, 40, gfx::PixelFormat::Bit24);
  for (int y = 0; y < 40; ++y) source.SetPixel(0, y, gfx::MakeColor(90, 140, 200));
  // A column has no neighbours to the left or right, so only error passed to the row below can
  // hold the average. The copy leaves source as it is for the second reduction.
  gfx::Bitmap copy = source;
  auto reduced = ReduceBitmapColors(copy, TPaletteMode::Shared, TDitherMode::FloydSteinberg);
  long sums[3] = {};
  for (int y = 0; y < 40; ++y) {
    const gfx::Color c = reduced->Pixel(0, y);
    sums[0] += gfx::RedOf(c);
    sums[1] += gfx::GreenOf(c);
    sums[2] += gfx::BlueOf(c);
  }
  EXPECT_NEAR(sums[0] / 40.0, 90, 8);
  EXPECT_NEAR(sums[1] / 40.0, 140, 8);
  EXPECT_NEAR(sums[2] / 40.0, 200, 8);

  // Nearest colour without diffusion gives one colour throughout.
  gfx::Bitmap again = source;
  auto nearest = ReduceBitmapColors(again, TPaletteMode::Shared, TDitherMode::Nearest);
  for (int y = 1; y < 40; ++y) EXPECT_EQ(nearest->Pixel(0, y), nearest->Pixel(0, 0));
}

TEST(ColorReduction, GradientKeepsItsAverageColours) {
  gfx::ScopedDisplayDepth depth(8);
  gfx::Bitmap source(64, 32, gfx::PixelFormat::Bit24);
  // The channels stay between 60 and 250 (60 + 63 * 3 = 249, 60 + 31 * 6 = 246), which leaves room
  // on both sides for the diffused error.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) source.SetPixel(x, y, gfx::MakeColor(60 + x * 3, 60 + y * 6, 250 - x * 3));
  const gfx::Bitmap original = source;
  auto reduced = ReduceBitmapColors(source, TPaletteMode::Shared, TDitherMode::FloydSteinberg);
  for (int by = 0; by < 32; by += 8)
    for (int bx = 0; bx < 64; bx += 8) {
      // The differences are signed, so pixels that are too bright and too dark cancel within a
      // block of 64. Going block by block shows a drift in one area that an average over the whole
      // picture could hide.
      double diff[3] = {};
      for (int y = by; y < by + 8; ++y)
        for (int x = bx; x < bx + 8; ++x) {
          const gfx::Color a = reduced->Pixel(x, y), b = original.Pixel(x, y);
          diff[0] += gfx::RedOf(a) - gfx::RedOf(b);
          diff[1] += gfx::GreenOf(a) - gfx::GreenOf(b);
          diff[2] += gfx::BlueOf(a) - gfx::BlueOf(b);
        }
      for (double d : diff) EXPECT_LT(std::abs(d / 64), 8) << bx << "," << by;
    }
}

TEST(ColorReduction, PaletteModes) {
  gfx::ScopedDisplayDepth depth(8);
  gfx::Bitmap source(20, 10, gfx::PixelFormat::Bit24);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) source.SetPixel(x, y, gfx::MakeColor(x * 12, y * 25, 128));

  gfx::Bitmap a = source;
  auto copy = ReduceBitmapColors(a, TPaletteMode::Copy24, TDitherMode::FloydSteinberg);
  // The pixel keeps its colour in this mode although the display is 8-bit and dithering was asked
  // for.
  EXPECT_EQ(copy->Format(), gfx::PixelFormat::Bit24);
  EXPECT_EQ(copy->Pixel(3, 4), source.Pixel(3, 4));

  gfx::Bitmap b = source;
  auto cube = ReduceBitmapColors(b, TPaletteMode::Cube, TDitherMode::Nearest);
  EXPECT_EQ(cube->GetPalette()->Count(), 216);
  // The source pixel is (0, 0, 128), and its blue goes to 102, level 2 of the cube.
  EXPECT_EQ(cube->Pixel(0, 0), gfx::MakeColor(0, 0, 102));

  gfx::Bitmap c = source;
  auto other = ReduceBitmapColors(c, static_cast<TPaletteMode>(7), TDitherMode::FloydSteinberg);  // no such mode
  // An unknown mode does not throw: an 8-bit bitmap without a palette comes back.
  EXPECT_EQ(other->Format(), gfx::PixelFormat::Bit8);
  EXPECT_EQ(other->GetPalette(), nullptr);

  // Quantizing keeps the 20 system colours at 0..9 and 246..255.
  gfx::Bitmap d = source;
  const gfx::Palette q = QuantizeBitmap(d, 256, 8, true);
  // The picture has 20 * 10 = 200 pixels and so at most 200 colours, yet the palette still has 256
  // entries.
  ASSERT_EQ(q.Count(), 256);
  const gfx::Palette system = gfx::DefaultPalette();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(q.ColorAt(i), system.ColorAt(i));
    // The second ten default colours move to the end: entry 10 goes to 246 and entry 19 to 255.
    EXPECT_EQ(q.ColorAt(246 + i), system.ColorAt(10 + i));
  }
  gfx::Bitmap e = source;
  auto quantized = ReduceBitmapColors(e, TPaletteMode::Quantized, TDitherMode::FloydSteinberg);
  EXPECT_EQ(quantized->GetPalette()->Count(), 256);

  // Without keeping system colours, few colours stay apart.
  gfx::Bitmap f = Solid(4, 4, gfx::MakeColor(10, 20, 30));
  f.SetPixel(0, 0, gfx::MakeColor(200, 100, 0));
  const gfx::Palette two = QuantizeBitmap(f, 2, 8, false);
  ASSERT_EQ(two.Count(), 2);
  // A set, because the order of the two entries is left open.
  std::set<gfx::Color> got = {two.ColorAt(0), two.ColorAt(1)};
  EXPECT_TRUE(got.count(gfx::MakeColor(10, 20, 30)));
  EXPECT_TRUE(got.count(gfx::MakeColor(200, 100, 0)));
}

TEST(ColorReduction, QuantizerMergesDownToItsLimit) {
  TColorQuantizer quantizer(16, 8);
  // All three channels repeat after 256 values of i, so these are 256 colours added 16 times each,
  // which must merge into 16 or fewer.
  for (int i = 0; i < 4096; ++i) quantizer.AddColor(i & 255, (i * 7) & 255, (i * 13) & 255);
  EXPECT_LE(quantizer.LeafCount(), 16);
  EXPECT_EQ(static_cast<int>(quantizer.Colors().size()), quantizer.LeafCount());
}

TEST(ColorReduction, DeviceBitmapsAndEmptyOnes) {
  gfx::ScopedDisplayDepth depth(8);
  gfx::Bitmap device(5, 5);
  ASSERT_TRUE(device.IsDeviceDependent());
  device.Fill(gfx::MakeColor(1, 2, 3));
  auto copy = ConvertForPalette(device);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->IsDeviceDependent());
  // The colour comes back exactly: a device bitmap is copied, not reduced.
  EXPECT_EQ(copy->Pixel(4, 4), gfx::MakeColor(1, 2, 3));
  gfx::Bitmap empty;
  // A bitmap without pixels gives null, not an exception.
  EXPECT_EQ(ConvertForPalette(empty), nullptr);
}

}  // namespace
