/*
 * Checks how bitmaps store pixels, map colours and read or write BMP files, and checks the
 * palettes and system colours they rest on. Many tests write through one view, such as SetPixel, a
 * canvas or a raw scan line, and read through another, so that a disagreement between the two
 * shows. File tests use bytes from SaveToBmp or build them by hand. One test compares the
 * process-wide PixelBuffer counters, so no other thread may allocate pixel buffers while it runs.
 */
#include <gtest/gtest.h>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"

using namespace platform::gfx;

namespace {

const Color kRed = MakeColor(255, 0, 0);
const Color kBlue = MakeColor(0, 0, 255);

}  // namespace

TEST(Bitmap, RowLayoutFollowsTheDeviceIndependentRules) {
  Bitmap mono(10, 2, PixelFormat::Bit1);
  // Rows are padded to four bytes: 10 one-bit pixels need two bytes and occupy four, and three
  // 24-bit pixels below need nine and occupy twelve.
  EXPECT_EQ(mono.Stride(), 4u);
  mono.SetPixel(0, 0, kWhite);
  mono.SetPixel(9, 0, kWhite);
  EXPECT_EQ(mono.ScanLine(0)[0], 0x80);
  // Pixel 9 is the second bit from the top of byte 1: 0x80 >> 1 = 0x40.
  EXPECT_EQ(mono.ScanLine(0)[1], 0x40);

  Bitmap four(3, 1, PixelFormat::Bit4);
  four.SetPixel(0, 0, kRed);   // VGA index 9
  four.SetPixel(1, 0, kWhite);  // index 15
  EXPECT_EQ(four.ScanLine(0)[0], 0x9F);

  Bitmap rgb(3, 2, PixelFormat::Bit24);
  EXPECT_EQ(rgb.Stride(), 12u);
  rgb.SetPixel(1, 1, MakeColor(1, 2, 3));
  const std::uint8_t* row = rgb.ScanLine(1);
  // Pixel 1 starts at byte 3 and blue is stored first, so the colour 1, 2, 3 reads 3, 2, 1 in
  // memory.
  EXPECT_EQ(row[3], 3);
  EXPECT_EQ(row[4], 2);
  EXPECT_EQ(row[5], 1);
  EXPECT_EQ(rgb.Pixel(1, 1), MakeColor(1, 2, 3));

  Bitmap deep(2, 1, PixelFormat::Bit32);
  deep.ScanLine(0)[4] = 9;  // blue of pixel 1
  EXPECT_EQ(deep.Pixel(1, 0), MakeColor(0, 0, 9));
  // The only valid row is 0, so this tries the first row past each end.
  EXPECT_THROW(deep.ScanLine(1), GraphicError);
  EXPECT_THROW(deep.ScanLine(-1), GraphicError);
}

TEST(Bitmap, FifteenAndSixteenBitPixelsKeepWhite) {
  for (PixelFormat f : {PixelFormat::Bit15, PixelFormat::Bit16}) {
    Bitmap b(2, 1, f);
    b.SetPixel(0, 0, kWhite);
    b.SetPixel(1, 0, MakeColor(255, 0, 0));
    // White fails at once if a five-bit channel is only shifted back, as 31 would give 248 and not
    // 255.
    EXPECT_EQ(b.Pixel(0, 0), kWhite);
    EXPECT_EQ(b.Pixel(1, 0), MakeColor(255, 0, 0));
  }
}

TEST(Bitmap, PaletteFormatsMapToTheNearestEntry) {
  Bitmap b(2, 1, PixelFormat::Bit8);
  b.SetPalette(Palette::FromColors({kBlack, MakeColor(200, 0, 0), kWhite}));
  // The squared distance to entry 1 is 100 + 100 + 100 = 300, against 36300 to black.
  b.SetPixel(0, 0, MakeColor(190, 10, 10));
  // Nearest to white, at 25 + 25 + 225 = 275.
  b.SetPixel(1, 0, MakeColor(250, 250, 240));
  EXPECT_EQ(b.ScanLine(0)[0], 1);
  EXPECT_EQ(b.ScanLine(0)[1], 2);
  // The conversion reads colours through the palette, so the pixels come out as the entries and
  // not as the colours first set.
  b.SetFormat(PixelFormat::Bit24);
  EXPECT_EQ(b.Pixel(0, 0), MakeColor(200, 0, 0));
  EXPECT_EQ(b.Pixel(1, 0), kWhite);
}

TEST(Bitmap, MaskFromTheLowerLeftPixelOrAGivenColour) {
  Bitmap b(3, 2, PixelFormat::Bit24);
  b.Fill(kRed);
  b.SetPixel(0, 1, kBlue);  // lower left
  b.SetPixel(2, 0, kBlue);
  // With no colour given, the lower left pixel decides, which is 0, 1 in a picture two rows high.
  EXPECT_EQ(b.TransparentColor(), kBlue);
  Bitmap mask = b.Mask();
  ASSERT_TRUE(mask.Monochrome());
  // The mask is white where the picture has the transparent colour and black elsewhere.
  EXPECT_EQ(mask.Pixel(0, 1), kWhite);
  EXPECT_EQ(mask.Pixel(2, 0), kWhite);
  EXPECT_EQ(mask.Pixel(1, 0), kBlack);
  // A given colour takes the place of the corner pixel until it is reset.
  b.SetTransparentColor(kRed);
  EXPECT_EQ(b.Mask().Pixel(1, 0), kWhite);
  b.ResetTransparentColor();
  EXPECT_EQ(b.TransparentColor(), kBlue);
}

TEST(Bitmap, ResizeKeepsTheOverlapAndWhitensTheRest) {
  Bitmap b(2, 2, PixelFormat::Bit4);
  b.Fill(kRed);
  // One side grows while the other shrinks: column 2 is new and must be white, and row 1 is
  // dropped.
  b.SetSize(3, 1);
  EXPECT_EQ(b.Pixel(1, 0), kRed);
  EXPECT_EQ(b.Pixel(2, 0), kWhite);
  EXPECT_EQ(b.Height(), 1);
  // Bitmaps for drawing are bounded by their pixel count, not by a side.
  EXPECT_THROW(b.SetSize(static_cast<int>(kMaxPicturePixels) + 1, 1), GraphicError);
  EXPECT_THROW(Bitmap(10000, 10000), GraphicError);
  // Twice the side limit is accepted, because two rows keep the pixel count small.
  Bitmap wide(kMaxPictureSide * 2, 2, PixelFormat::Bit8);
  EXPECT_EQ(wide.Width(), kMaxPictureSide * 2);
  // The refused SetSize above must leave the old size in place.
  EXPECT_EQ(b.Width(), 3);
}

TEST(Bitmap, BmpFilesRoundTripInEveryFormat) {
  for (PixelFormat f : {PixelFormat::Bit1, PixelFormat::Bit4, PixelFormat::Bit8, PixelFormat::Bit15,
                        PixelFormat::Bit16, PixelFormat::Bit24, PixelFormat::Bit32, PixelFormat::Device}) {
    // Five pixels leave padding at the end of a row in each format below 32 bits, and the two
    // black corners would reveal swapped rows or a wrong stride.
    Bitmap b(5, 3, f);
    b.Fill(kWhite);
    b.SetPixel(0, 0, kBlack);
    b.SetPixel(4, 2, kBlack);
    if (f != PixelFormat::Bit1) b.SetPixel(2, 1, kRed);
    const std::vector<std::uint8_t> file = b.SaveToBmp();
    Bitmap back;
    ASSERT_TRUE(back.LoadFromBmp(file.data(), file.size())) << static_cast<int>(f);
    EXPECT_EQ(back.Width(), 5);
    EXPECT_EQ(back.Height(), 3);
    for (int y = 0; y < 3; ++y) {
      // The comparison is with b and not with the colours set, since b has already mapped them to
      // its own format.
      for (int x = 0; x < 5; ++x) EXPECT_EQ(back.Pixel(x, y), b.Pixel(x, y)) << x << "," << y;
    }
  }
}

TEST(Bitmap, BrokenOrHugeBmpFilesAreRefused) {
  Bitmap b(4, 4, PixelFormat::Bit24);
  std::vector<std::uint8_t> file = b.SaveToBmp();
  Bitmap target(1, 1);
  // Ten bytes are less than one 12-byte row, so even a picture lacking only part of a row is
  // refused.
  std::vector<std::uint8_t> cut(file.begin(), file.end() - 10);
  EXPECT_FALSE(target.LoadFromBmp(cut.data(), cut.size()));
  std::vector<std::uint8_t> huge = file;
  huge[18] = 0x01;  // width 0x10004
  huge[20] = 0x01;
  EXPECT_FALSE(target.LoadFromBmp(huge.data(), huge.size()));
  std::vector<std::uint8_t> notBmp(40, 0);
  EXPECT_FALSE(target.LoadFromBmp(notBmp.data(), notBmp.size()));
  // Failed loads must leave the target as it was.
  EXPECT_EQ(target.Width(), 1);
}

TEST(Bitmap, RunLengthBmpDecodes) {
  // 4 x 2, 8 bits, RLE8: bottom row "2 x index 1, 2 x index 2", top row absolute 3 bytes + 1 run.
  std::vector<std::uint8_t> f = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14 + 40 + 12, 0, 0, 0,
                                 40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0, 1, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0,
                                 2, 1, 2, 2, 0, 0, 0, 3, 2, 1, 0, 0, 1, 2, 0, 1};
  Bitmap b;
  ASSERT_TRUE(b.LoadFromBmp(f.data(), f.size()));
  EXPECT_EQ(b.Format(), PixelFormat::Bit8);
  // The file stores the bottom row first, so the first two runs land in row 1.
  EXPECT_EQ(b.Pixel(0, 1), kRed);
  EXPECT_EQ(b.Pixel(3, 1), kBlue);
  EXPECT_EQ(b.ScanLine(1)[2], 2);
  // The pair 0, 3 announces three literal indexes, 2, 1 and 0, followed by a padding byte that
  // keeps the data at an even length. The run 1, 2 then supplies the last pixel.
  EXPECT_EQ(b.ScanLine(0)[0], 2);
  EXPECT_EQ(b.ScanLine(0)[1], 1);
  EXPECT_EQ(b.ScanLine(0)[2], 0);
  EXPECT_EQ(b.ScanLine(0)[3], 2);

  // Runs that never end their line reach far past the row: more than 2^31
  // pixels in all, each of them dropped.
  std::vector<std::uint8_t> endless(f.begin(), f.begin() + 14 + 40 + 12);
  endless.reserve(endless.size() + 17'000'000);
  // 8.5 million runs of 255 make 2,167,500,000 pixels, just past 2^31, so a column counter of 32
  // signed bits would overflow.
  for (int k = 0; k < 8'500'000; ++k) {
    endless.push_back(255);
    endless.push_back(1);
  }
  // The data has no end marker, yet the load succeeds.
  ASSERT_TRUE(b.LoadFromBmp(endless.data(), endless.size()));
  EXPECT_EQ(b.ScanLine(1)[0], 1);
  EXPECT_EQ(b.ScanLine(1)[3], 1);
  // No run ended the bottom line, so the row above was never reached and keeps index 0.
  EXPECT_EQ(b.ScanLine(0)[0], 0);
}

namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Low byte first, as BMP fields are stored: 40 becomes 40, 0, 0, 0.
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// A Windows bitmap file: info header of 40 bytes, then `extra` (masks or
// colours), then the pixel data.
std::vector<std::uint8_t> BmpFile(int width, int height, int bits, std::uint32_t compression, std::uint32_t colors,
                                  const std::vector<std::uint8_t>& extra, const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> f = {'B', 'M'};
  Put32(f, static_cast<std::uint32_t>(14 + 40 + extra.size() + pixels.size()));
  Put32(f, 0);
  // The offset of the pixel data, which moves with the size of the masks or colours before it.
  Put32(f, static_cast<std::uint32_t>(14 + 40 + extra.size()));
  Put32(f, 40);
  Put32(f, static_cast<std::uint32_t>(width));
  // A positive height means that rows are stored from the bottom up.
  Put32(f, static_cast<std::uint32_t>(height));
  // The plane count and the bit depth are 16-bit fields, so each is written as two bytes.
  f.push_back(1);
  f.push_back(0);
  f.push_back(static_cast<std::uint8_t>(bits));
  f.push_back(0);
  Put32(f, compression);
  // Image size and both resolutions stay zero.
  for (int k = 0; k < 3; ++k) Put32(f, 0);
  Put32(f, colors);
  Put32(f, 0);
  f.insert(f.end(), extra.begin(), extra.end());
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

}  // namespace

TEST(Bitmap, WideBitFieldChannelsAreRounded) {
  struct Case {
    std::uint32_t masks[3];
    std::uint32_t pixel;
    Color want;
  };
  // Each channel is scaled by 255 over its own maximum and rounded. Taking the top eight bits
  // would differ: 3 of 1023 is 0.75 and gives 1, while 3 >> 2 gives 0.
  const Case cases[] = {
      // 10 bits each: 3 -> 0.75, 1022 -> 254.75, 514 -> 128.12.
      {{0x3FF00000, 0x000FFC00, 0x000003FF}, (3u << 20) | (1022u << 10) | 514u, MakeColor(1, 255, 128)},
      // 16, 8 and 8 bits: 0x0081 -> 0.50196.
      {{0xFFFF0000, 0x0000FF00, 0x000000FF}, (0x0081u << 16) | (0x12u << 8) | 0xFEu, MakeColor(1, 0x12, 0xFE)},
      // 12, 12 and 8 bits: 15 -> 0.93, 4088 -> 254.56.
      {{0xFFF00000, 0x000FFF00, 0x000000FF}, (15u << 20) | (4088u << 8) | 7u, MakeColor(1, 255, 7)},
      // 5, 5 and 5 bits keep their rounding: 1 -> 8.2, 30 -> 246.8.
      {{0x00007C00, 0x000003E0, 0x0000001F}, (1u << 10) | (30u << 5) | 31u, MakeColor(8, 247, 255)},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> masks, pixel;
    for (std::uint32_t m : c.masks) Put32(masks, m);
    Put32(pixel, c.pixel);
    // Compression 3 means that three channel masks follow the header.
    const std::vector<std::uint8_t> file = BmpFile(1, 1, 32, 3, 0, masks, pixel);
    Bitmap b;
    ASSERT_TRUE(b.LoadFromBmp(file.data(), file.size()));
    EXPECT_EQ(b.Pixel(0, 0), c.want) << std::hex << c.masks[0];
  }
}

TEST(Bitmap, RunLengthFilesTooShortForTheirSizeFailBeforeAllocating) {
  // 120 bytes claiming 16384 x 3900 pixels: 2 colours, then runs that end
  // the picture at once.
  std::vector<std::uint8_t> colors = {0, 0, 0, 0, 255, 255, 255, 0};
  // These 58 bytes are 29 pairs: one run of 255, then 27 line ends, then the end of the picture.
  std::vector<std::uint8_t> runs(58, 0);
  runs[0] = 255;
  runs[1] = 1;
  runs[56] = 0;
  runs[57] = 1;
  // 29 pairs could cover at most 29 x 255 = 7395 pixels, while the header claims nearly 64
  // million. The 64 x 100 picture further down needs 6400.
  const std::vector<std::uint8_t> file = BmpFile(16384, 3900, 8, 1, 2, colors, runs);
  ASSERT_EQ(file.size(), 120u);
  const std::size_t before = PixelBuffer::LiveBytes();
  // Resetting brings the peak down to the bytes held now, so an allocation during the load would
  // lift it above before.
  PixelBuffer::ResetPeakBytes();
  Bitmap b;
  EXPECT_FALSE(b.LoadFromBmp(file.data(), file.size()));
  // The peak is compared because a block that was allocated and freed again would not show in the
  // live count.
  EXPECT_EQ(PixelBuffer::PeakBytes(), before);

  // The same runs for a picture they could fill are read.
  const std::vector<std::uint8_t> small = BmpFile(64, 100, 8, 1, 2, colors, runs);
  ASSERT_TRUE(b.LoadFromBmp(small.data(), small.size()));
  // The run fills the 64 pixels of the bottom row and the rest of it is dropped.
  EXPECT_EQ(b.Pixel(63, 99), kWhite);
  // 27 line ends do not climb as far as the top row, which keeps index 0.
  EXPECT_EQ(b.Pixel(0, 0), kBlack);
}

TEST(Bitmap, CanvasDrawingReachesPaletteBitmaps) {
  Bitmap mask(8, 2, PixelFormat::Bit1);
  Canvas& c = mask.GetCanvas();
  c.FillRect(Rect{0, 0, 8, 2}, kWhite);
  c.FillRect(Rect{2, 0, 4, 1}, kBlack);
  // Right and bottom edges are exclusive, so only pixels 2 and 3 of row 0 turn black: 11001111.
  EXPECT_EQ(mask.ScanLine(0)[0], 0xCF);
  EXPECT_EQ(mask.ScanLine(1)[0], 0xFF);
  mask.ScanLine(1)[0] = 0x0F;  // written directly: the canvas sees it
  c.FillRect(Rect{0, 1, 1, 2}, kWhite);
  // Only pixel 0 is added to the 0x0F written by hand. A canvas working from an older copy of the
  // row would give 0xFF.
  EXPECT_EQ(mask.ScanLine(1)[0], 0x8F);
  Bitmap copy = mask;
  EXPECT_EQ(copy.ScanLine(0)[0], 0xCF);
}

TEST(Palette, StaticColoursAndSystemPalette) {
  const auto& fixed = StaticPaletteColors();
  EXPECT_EQ(fixed[7], MakeColor(192, 192, 192));
  EXPECT_EQ(fixed[19], kWhite);
  const Palette system = SystemPalette();
  ASSERT_EQ(system.Count(), 256);
  // The lower ten entries keep their static index, while 248 is the third of the upper ten and so
  // static colour 12.
  EXPECT_EQ(system.ColorAt(8), MakeColor(192, 220, 192));
  EXPECT_EQ(system.ColorAt(248), MakeColor(128, 128, 128));
  EXPECT_EQ(DefaultPalette().Count(), 20);
  // The distance to the grey 128, 128, 128 is 4 + 4 + 0 = 8.
  EXPECT_EQ(DefaultPalette().NearestIndex(MakeColor(130, 126, 128)), 12);
}

TEST(Colors, SystemColoursAndDisplayDepth) {
  EXPECT_EQ(ColorToRGB(SystemColor(kColorBtnFace)), MakeColor(192, 192, 192));
  EXPECT_EQ(ColorToRGB(SystemColor(kColorBtnShadow)), MakeColor(128, 128, 128));
  // The top byte is a marker and not part of the colour, so it is dropped.
  EXPECT_EQ(ColorToRGB(0x02123456), 0x123456u);
  EXPECT_EQ(DisplayDepth(), 24);
  {
    ScopedDisplayDepth depth(8);
    EXPECT_EQ(DisplayDepth(), 8);
    // A bitmap made without a format follows the display depth in force, which the scope restores
    // at its closing brace.
    EXPECT_EQ(Bitmap(1, 1).BitsPerPixel(), 8);
  }
  EXPECT_EQ(DisplayDepth(), 24);
}

TEST(Bitmap, DamagedBmpFilesNeverCrash) {
  std::vector<std::vector<std::uint8_t>> seeds;
  for (PixelFormat f : {PixelFormat::Bit1, PixelFormat::Bit4, PixelFormat::Bit8, PixelFormat::Bit16, PixelFormat::Bit24}) {
    Bitmap b(7, 5, f);
    b.Fill(kRed);
    seeds.push_back(b.SaveToBmp());
  }
  // Run-length coded 8 and 4-bit pictures: set the compression field.
  seeds.push_back(seeds[2]);
  // Byte 30 is the low byte of the compression field. Value 1 is for 8-bit runs and 2 for 4-bit
  // runs, so the indexes 2 and 1 depend on the order of the format list above.
  seeds.back()[30] = 1;
  seeds.push_back(seeds[1]);
  seeds.back()[30] = 2;
  // A fixed seed and a generator of its own give the same 3000 files on each run, so a failure can
  // be repeated.
  std::uint32_t state = 12345;
  auto next = [&]() {
    state = state * 1103515245u + 12345u;
    // The lowest bits of such a generator repeat after short cycles, so they are dropped.
    return state >> 8;
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> data = seeds[next() % seeds.size()];
    const int changes = 1 + static_cast<int>(next() % 6);
    for (int k = 0; k < changes; ++k) data[next() % data.size()] = static_cast<std::uint8_t>(next());
    // About one file in four is also cut short, possibly to nothing.
    if (next() % 4 == 0) data.resize(next() % data.size());
    Bitmap b;
    // Loading may succeed or fail. After a success the size must be within the limits, and reading
    // the last pixel touches the far corner of the picture.
    if (b.LoadFromBmp(data.data(), data.size())) {
      EXPECT_TRUE(PictureSizeAllowed(b.Width(), b.Height()));
      (void)b.Pixel(b.Width() - 1, b.Height() - 1);
    }
  }
}
