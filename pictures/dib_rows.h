#pragma once
// Row access to bitmaps for the colour reduction, and the device-independent
// copies beneath it.
//
// A reader converts its bitmap to the pixel format in place and gives the
// bitmap's own rows. A writer works on a device-independent copy of its
// bitmap (a header, a colour table and the pixel rows, made on the first row
// asked for) and writes the copy back into the bitmap when it is destroyed.
//
// Bitmaps of an explicit format describe themselves as sections with a full
// header: top-down (negative height, as the drawing layer keeps its rows),
// their own palette's entry count as the used colours. A device-dependent
// bitmap gets a fresh header with a positive height, so its copy is
// bottom-up. Rows of a copy start on 4-byte boundaries.
//
// The bitmap of a reader or writer is not owned and must outlive it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "pictures/picture_errors.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/pixel_buffer.h"

// Failure of a bitmap copy; an invalid-graphic error like the decoders'.
class GIFException : public pictures::EInvalidGraphicOperation {
 public:
  using pictures::EInvalidGraphicOperation::EInvalidGraphicOperation;
};

// Message texts of the copies, by resource number.
namespace dib_messages {
extern const char* const kNoMemoryForDib;     // 65297, raised as pictures::EOutOfMemory
extern const char* const kDibNotCreated;      // 65298
extern const char* const kNoDib;              // 65299
extern const char* const kInvalidBitmap;      // 65300
extern const char* const kInvalidPixelFormat; // 65301
extern const char* const kScanLineRange;      // 65302, raised as pictures::EInvalidGraphicOperation
}  // namespace dib_messages

// Bytes of a row: ((width x bits + alignment - 1) rounded down to a multiple
// of the alignment) div 8.
int RowBytes(int width, int bitsPerPixel, int alignmentBits);

// A colour-table entry: blue, green, red and a reserved byte.
struct TRGBQuad {
  std::uint8_t Blue = 0;
  std::uint8_t Green = 0;
  std::uint8_t Red = 0;
  std::uint8_t Reserved = 0;
  bool operator==(const TRGBQuad&) const = default;
};

// The bitmap information header; a negative height means top-down rows.
struct TBitmapInfoHeader {
  std::uint32_t Size = 40;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint16_t Planes = 1;
  std::uint16_t BitCount = 0;
  std::uint32_t Compression = 0;  // 0 none; 1, 2 run-length; 3 bit fields
  std::uint32_t SizeImage = 0;
  std::int32_t XPelsPerMeter = 0;
  std::int32_t YPelsPerMeter = 0;
  std::uint32_t ClrUsed = 0;
  std::uint32_t ClrImportant = 0;
};

// A header with its colour table (2^bit count entries at 8 bits or fewer).
struct TBitmapInfo {
  TBitmapInfoHeader Header;
  std::vector<TRGBQuad> Colors;
};

// The header of a copy of the bitmap in a pixel format of 1, 4, 8 or 24 bits.
// Throws GIFException "Bitmap image is not valid" for an empty bitmap and
// "Invalid pixel format" for another format.
void FillDibHeader(const platform::gfx::Bitmap& bitmap, TBitmapInfoHeader& header, platform::gfx::PixelFormat format);
// Bytes of the header with its colour table (or bit-field masks) and of the
// pixel rows of such a copy.
void DibSizes(const platform::gfx::Bitmap& bitmap, platform::gfx::PixelFormat format, std::size_t& infoSize,
              std::size_t& bitsSize);
// Fills the header and colour table and writes every row of the bitmap in
// the format to `bits` (room for the bits size); colours that must change
// format go to the nearest of `palette` (when given) or of the format's
// default colours. False when the header asks for a compression.
bool ReadDibBits(const platform::gfx::Bitmap& bitmap, const platform::gfx::Palette* palette, TBitmapInfo& info,
                 platform::gfx::PixelFormat format, std::uint8_t* bits);
// The first `count` palette entries as colour-table entries (red, green,
// blue, flags -> blue, green, red, 0).
void PaletteToQuads(const platform::gfx::Palette& palette, int count, TRGBQuad* quads);
// An 8-bit format makes the bitmap an empty 8-bit bitmap of its size,
// without palette; any other format is set directly.
void MakeEightBit(platform::gfx::Bitmap& bitmap, platform::gfx::PixelFormat format);

// Rows of a bitmap in a pixel format of 1, 4, 8 or 24 bits.
class TDIB {
 public:
  TDIB(platform::gfx::Bitmap& bitmap, platform::gfx::PixelFormat format) : bitmap_(bitmap), format_(format) {}
  virtual ~TDIB() = default;
  TDIB(const TDIB&) = delete;
  TDIB& operator=(const TDIB&) = delete;

  // The bytes of row `row` (0 is the top row).
  virtual std::uint8_t* RowPointer(int row) = 0;

  platform::gfx::Bitmap& Bitmap() const { return bitmap_; }
  platform::gfx::PixelFormat Format() const { return format_; }
  int Width() const { return bitmap_.Width(); }
  int Height() const { return bitmap_.Height(); }

 protected:
  platform::gfx::Bitmap& bitmap_;
  platform::gfx::PixelFormat format_;
};

// The bitmap itself, converted to the format when the reader is made.
class TDIBReader : public TDIB {
 public:
  TDIBReader(platform::gfx::Bitmap& bitmap, platform::gfx::PixelFormat format);
  std::uint8_t* RowPointer(int row) override { return bitmap_.ScanLine(row); }
};

// A device-independent copy of the bitmap, written back when the writer is
// destroyed (a write-back that fails leaves the bitmap as it was and is
// traced).
class TDIBWriter : public TDIB {
 public:
  TDIBWriter(platform::gfx::Bitmap& bitmap, platform::gfx::PixelFormat format) : TDIB(bitmap, format) {}
  ~TDIBWriter() override;

  // Makes the copy when there is none yet. Throws GIFException when the copy
  // cannot be made (or has no rows), pictures::EOutOfMemory when its rows
  // cannot be had, and pictures::EInvalidGraphicOperation "Scan line index
  // out of range" for a row outside the bitmap.
  std::uint8_t* RowPointer(int row) override;

  // The copy, or nullptr before the first row.
  const TBitmapInfo* Info() const { return info_.get(); }
  std::size_t InfoSize() const { return infoSize_; }
  std::size_t BitsSize() const { return bitsSize_; }

 private:
  void CreateDIB();
  void FreeDIB();
  // The copy as a bitmap file, loaded into the bitmap; false when the
  // bitmap would not take it.
  bool UpdateBitmap();

  std::unique_ptr<TBitmapInfo> info_;
  std::size_t infoSize_ = 0;
  platform::gfx::PixelBuffer bits_;
  std::size_t bitsSize_ = 0;
  std::size_t stride_ = 0;
};
