// Device-independent copies of bitmaps and the blocks their rows live in.

#include "htmlview/images/dib.h"

#include <gtest/gtest.h>

#include "platform/gfx/colors.h"

namespace gfx = platform::gfx;

namespace {

TEST(AllocRec, LargeBlocksAreMappedSmallOnesComeFromTheHeap) {
  // 65279 and 65280 are the two sides of the switch: only from 65280 bytes on does a block carry a
  // GlobalHandle.
  for (std::size_t size : {std::size_t{16}, std::size_t{65279}, std::size_t{65280}, std::size_t{1} << 20}) {
    SCOPED_TRACE(size);
    std::unique_ptr<AllocRec> block = AllocBits(size);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Size, size);
    EXPECT_EQ(block->GlobalHandle != nullptr, size >= 65280);
    EXPECT_EQ(block->Ptr[0], 0);
    EXPECT_EQ(block->Ptr[size - 1], 0);
    block->Ptr[size - 1] = 7;  // writable to its end
    // FreeBits takes the owning pointer itself and leaves it null, so the block cannot be freed
    // twice through it.
    FreeBits(block);
    EXPECT_FALSE(block);
  }
}

TEST(TDib, HeaderColourTableAndRowsFollowTheBitmap) {
  struct Case {
    gfx::PixelFormat format;
    int bitCount, infoSize;
  };
  // infoSize is the 40-byte header plus 4 bytes for each colour: 40 + 4 * 2 = 48, 40 + 4 * 16 =
  // 104, 40 + 4 * 256 = 1064. Deeper bitmaps are stored as 24 bits without a table, so their size
  // stays 40.
  const Case cases[] = {{gfx::PixelFormat::Bit1, 1, 48},   {gfx::PixelFormat::Bit4, 4, 104},
                        {gfx::PixelFormat::Bit8, 8, 1064}, {gfx::PixelFormat::Bit16, 24, 40},
                        {gfx::PixelFormat::Bit24, 24, 40}, {gfx::PixelFormat::Bit32, 24, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitCount);
    gfx::Bitmap bitmap(5, 3, c.format);
    bitmap.SetPixel(1, 0, gfx::kWhite);
    TDib dib(bitmap);
    EXPECT_EQ(dib.Info.Size, 40);
    EXPECT_EQ(dib.Info.Width, 5);
    EXPECT_EQ(dib.Info.Height, 3);
    EXPECT_EQ(dib.Info.Planes, 1);
    EXPECT_EQ(dib.Info.BitCount, c.bitCount);
    EXPECT_EQ(dib.InfoSize, c.infoSize);
    EXPECT_EQ(dib.Info.Colors.size(), c.bitCount <= 8 ? std::size_t{1} << c.bitCount : 0u);
    // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes, stored as 16, so three rows
    // make 48.
    EXPECT_EQ(dib.BitsSize, gfx::RowSize(5, c.bitCount) * 3);
    EXPECT_EQ(dib.Info.SizeImage, dib.BitsSize);
    EXPECT_EQ(dib.BitsHandle(), nullptr);  // a small block
    // The way back to a device bitmap must keep the one white pixel in its place, which a wrong
    // row order or colour table would move or recolour.
    const gfx::Bitmap screen = dib.MakeScreenBitmap();
    EXPECT_TRUE(screen.IsDeviceDependent());
    EXPECT_EQ(screen.Pixel(1, 0), gfx::kWhite);
    EXPECT_EQ(screen.Pixel(0, 0), gfx::kBlack);
  }
}

TEST(TDib, PaletteBitmapKeepsItsOwnColoursAndLargeRowsAreMapped) {
  gfx::Bitmap bitmap(300, 300, gfx::PixelFormat::Bit8);
  bitmap.SetPalette(gfx::Palette::FromColors({gfx::MakeColor(10, 20, 30), gfx::MakeColor(200, 100, 50)}));
  // Only the very last pixel uses colour 1; the others keep index 0, the palette's first colour.
  // Checking both corners after the round trip covers the whole mapped block.
  bitmap.ScanLine(299)[299] = 1;
  TDib dib(bitmap);
  // The palette has two entries, and ClrUsed gives that number instead of the 256 that 8 bits
  // allow.
  EXPECT_EQ(dib.Info.ClrUsed, 2);
  EXPECT_EQ(dib.Info.Colors[1], (gfx::PaletteEntry{200, 100, 50, 0}));
  EXPECT_NE(dib.BitsHandle(), nullptr);  // 90,000 bytes of rows
  const gfx::Bitmap screen = dib.MakeScreenBitmap();
  EXPECT_EQ(screen.Pixel(299, 299), gfx::MakeColor(200, 100, 50));
  EXPECT_EQ(screen.Pixel(0, 0), gfx::MakeColor(10, 20, 30));
}

}  // namespace
