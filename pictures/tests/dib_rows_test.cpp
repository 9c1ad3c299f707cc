// Row access to bitmaps through readers and writers, and the
// device-independent copies beneath them.

#include "pictures/dib_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "pictures/color_reduction.h"
#include "platform/gfx/colors.h"

namespace gfx = platform::gfx;

namespace {

template <class E, class F>
std::string FailureOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "no failure";
}

// A section keeps its own header (top-down, its palette's entries as the
// colours used), a device bitmap gets a fresh one (bottom-up); the bit
// count and image size follow the format asked for.
TEST(DibRows, HeadersAndSizesFollowTheBitmapAndTheFormat) {
  gfx::Bitmap section(5, 3, gfx::PixelFormat::Bit8);
  section.SetPalette(gfx::Palette::FromColors({gfx::MakeColor(1, 2, 3), gfx::MakeColor(4, 5, 6)}));
  gfx::Bitmap device(5, 3);
  struct Case {
    const gfx::Bitmap* bitmap;
    gfx::PixelFormat format;
    int height, bitCount, clrUsed;
    std::size_t infoSize, bitsSize;
  };
  const Case cases[] = {
      {&section, gfx::PixelFormat::Bit8, -3, 8, 2, 1064, 8 * 3},
      {&section, gfx::PixelFormat::Bit24, -3, 24, 2, 40, 16 * 3},
      {&section, gfx::PixelFormat::Bit1, -3, 1, 2, 48, 4 * 3},
      {&device, gfx::PixelFormat::Bit4, 3, 4, 0, 104, 4 * 3},
      {&device, gfx::PixelFormat::Bit24, 3, 24, 0, 40, 16 * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitCount);
    TBitmapInfoHeader header;
    FillDibHeader(*c.bitmap, header, c.format);
    EXPECT_EQ(header.Size, 40u);
    EXPECT_EQ(header.Width, 5);
    EXPECT_EQ(header.Height, c.height);
    EXPECT_EQ(header.Planes, 1);
    EXPECT_EQ(header.BitCount, c.bitCount);
    EXPECT_EQ(header.ClrUsed, static_cast<std::uint32_t>(c.clrUsed));
    EXPECT_EQ(header.SizeImage, c.bitsSize);
    std::size_t infoSize = 0, bitsSize = 0;
    DibSizes(*c.bitmap, c.format, infoSize, bitsSize);
    EXPECT_EQ(infoSize, c.infoSize);
    EXPECT_EQ(bitsSize, c.bitsSize);
  }
  // 16-bit pixels as bit fields: the header keeps room for the masks.
  std::size_t infoSize = 0, bitsSize = 0;
  DibSizes(gfx::Bitmap(5, 3, gfx::PixelFormat::Bit16), gfx::PixelFormat::Bit24, infoSize, bitsSize);
  EXPECT_EQ(infoSize, 52u);

  TBitmapInfoHeader header;
  EXPECT_EQ(FailureOf<GIFException>([&] { FillDibHeader(device, header, gfx::PixelFormat::Bit32); }),
            "Invalid pixel format");
  EXPECT_EQ(FailureOf<GIFException>([&] { FillDibHeader(gfx::Bitmap(), header, gfx::PixelFormat::Bit8); }),
            "Bitmap image is not valid");
}

TEST(DibRows, PaletteEntriesBecomeQuads) {
  const gfx::Palette palette({gfx::PaletteEntry{10, 20, 30, 4}, gfx::PaletteEntry{40, 50, 60, 0}});
  TRGBQuad quads[3] = {{}, {}, {9, 9, 9, 9}};
  PaletteToQuads(palette, 2, quads);
  EXPECT_EQ(quads[0], (TRGBQuad{30, 20, 10, 0}));
  EXPECT_EQ(quads[1], (TRGBQuad{60, 50, 40, 0}));
  EXPECT_EQ(quads[2], (TRGBQuad{9, 9, 9, 9}));  // past the count: untouched
}

TEST(DibRows, ReaderConvertsItsBitmapInPlace) {
  gfx::Bitmap bitmap(3, 2, gfx::PixelFormat::Bit8);
  bitmap.SetPalette(gfx::Palette::FromColors({gfx::MakeColor(1, 2, 3), gfx::MakeColor(200, 100, 50)}));
  bitmap.ScanLine(1)[2] = 1;
  TDIBReader reader(bitmap, gfx::PixelFormat::Bit24);
  EXPECT_EQ(bitmap.Format(), gfx::PixelFormat::Bit24);
  const std::uint8_t* row = reader.RowPointer(1);
  EXPECT_EQ(row, bitmap.ScanLine(1));
  EXPECT_EQ(row[6], 50);  // blue, green, red
  EXPECT_EQ(row[8], 200);
  EXPECT_EQ(reader.RowPointer(0)[0], 3);
}

// The writer's copy of a section is top-down, of a device bitmap bottom-up;
// either way the rows written come back into the bitmap at their place,
// with the bitmap's own colours.
TEST(DibRows, WriterWritesItsCopyBackWhenItGoes) {
  const gfx::Palette colours = gfx::DefaultPalette();  // 20 entries
  for (bool device : {false, true}) {
    SCOPED_TRACE(device);
    gfx::Bitmap bitmap = device ? gfx::Bitmap(6, 4) : gfx::Bitmap(6, 4, gfx::PixelFormat::Bit8);
    if (!device) bitmap.SetPalette(colours);
    bitmap.SetTransparent(true);
    {
      TDIBWriter writer(bitmap, gfx::PixelFormat::Bit8);
      EXPECT_EQ(writer.Info(), nullptr);  // made on the first row
      const std::uint8_t* top = writer.RowPointer(0);
      ASSERT_NE(writer.Info(), nullptr);
      EXPECT_EQ(writer.InfoSize(), 1064u);
      EXPECT_EQ(writer.BitsSize(), 8u * 4);
      EXPECT_EQ(writer.RowPointer(3) - top, device ? -3 * 8 : 3 * 8);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) writer.RowPointer(y)[x] = static_cast<std::uint8_t>(y * 6 + x < 19 ? y * 6 + x : 19);
      EXPECT_EQ(FailureOf<pictures::EInvalidGraphicOperation>([&] { writer.RowPointer(4); }),
                "Scan line index out of range");
      EXPECT_EQ(FailureOf<pictures::EInvalidGraphicOperation>([&] { writer.RowPointer(-1); }),
                "Scan line index out of range");
      // Until the writer goes the bitmap is as it was.
      EXPECT_EQ(bitmap.Format(), device ? gfx::PixelFormat::Device : gfx::PixelFormat::Bit8);
      EXPECT_EQ(bitmap.Pixel(1, 0), gfx::kBlack);
    }
    ASSERT_EQ(bitmap.Format(), gfx::PixelFormat::Bit8);
    ASSERT_EQ(bitmap.Width(), 6);
    ASSERT_EQ(bitmap.Height(), 4);
    EXPECT_TRUE(bitmap.Transparent());
    ASSERT_NE(bitmap.GetPalette(), nullptr);
    // A section keeps its 20 colours; a device bitmap gets the whole table.
    EXPECT_EQ(bitmap.GetPalette()->Count(), device ? 256 : 20);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) ASSERT_EQ(bitmap.ScanLine(y)[x], y * 6 + x < 19 ? y * 6 + x : 19) << x << "," << y;
    if (!device) {
      EXPECT_EQ(*bitmap.GetPalette(), colours);
    }
  }
}

TEST(DibRows, WriterFailures) {
  gfx::Bitmap empty;
  TDIBWriter none(empty, gfx::PixelFormat::Bit8);
  EXPECT_EQ(FailureOf<GIFException>([&] { none.RowPointer(0); }), "Bitmap image is not valid");

  gfx::Bitmap bitmap(4, 4, gfx::PixelFormat::Bit24);
  TDIBWriter deep(bitmap, gfx::PixelFormat::Bit32);
  EXPECT_EQ(FailureOf<GIFException>([&] { deep.RowPointer(0); }), "Invalid pixel format");

  // Bit fields cannot be read as 24-bit rows.
  gfx::Bitmap fields(4, 4, gfx::PixelFormat::Bit16);
  TDIBWriter writer(fields, gfx::PixelFormat::Bit24);
  EXPECT_EQ(FailureOf<GIFException>([&] { writer.RowPointer(0); }), "Failed to create DIB from Bitmap");
  EXPECT_EQ(writer.Info(), nullptr);
}

TEST(DibRows, EightBitsMakeAnEmptyBitmapOfTheSameSize) {
  gfx::Bitmap bitmap(7, 4);
  bitmap.SetPalette(gfx::DefaultPalette());
  MakeEightBit(bitmap, gfx::PixelFormat::Bit8);
  EXPECT_EQ(bitmap.Format(), gfx::PixelFormat::Bit8);
  EXPECT_EQ(bitmap.Width(), 7);
  EXPECT_EQ(bitmap.Height(), 4);
  EXPECT_EQ(bitmap.GetPalette(), nullptr);
  gfx::Bitmap other(3, 3, gfx::PixelFormat::Bit24);
  other.SetPixel(1, 1, gfx::kWhite);
  MakeEightBit(other, gfx::PixelFormat::Bit4);
  EXPECT_EQ(other.Format(), gfx::PixelFormat::Bit4);
  EXPECT_EQ(other.Pixel(1, 1), gfx::kWhite);
}

TEST(DibRows, QuantizingGoesThroughAReader) {
  gfx::Bitmap source(16, 8, gfx::PixelFormat::Bit24);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) source.SetPixel(x, y, gfx::MakeColor(x * 16, y * 32, 77));
  gfx::Bitmap copy = source;
  TDIBReader reader(copy, gfx::PixelFormat::Bit24);
  const gfx::Palette viaReader = QuantizedPalette(reader, 12, 8, false);
  EXPECT_EQ(viaReader.Count(), 12);
  EXPECT_EQ(viaReader, QuantizeBitmap(source, 12, 8, false));
}

}  // namespace
