#pragma once
// Bitmaps of 1, 4, 8, 15, 16, 24 and 32 bits per pixel and device-dependent
// bitmaps, with a palette, scan-line access, a transparent colour and
// monochrome masks.
//
// Pixel rows follow the device-independent layout: each row starts on a
// 4-byte boundary; 1-bit rows hold the leftmost pixel in the highest bit,
// 4-bit rows in the high nibble; 15-bit pixels are 0RRRRRGGGGGBBBBB and
// 16-bit pixels RRRRRGGGGGGBBBBB (little-endian words); 24-bit pixels are
// blue, green, red; 32-bit and device-dependent pixels blue, green, red and
// an unused byte.
// ScanLine(0) is the top row.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gfx/palette.h"
#include "platform/gfx/pixel_buffer.h"
#include "platform/gfx/types.h"

namespace platform::gfx {

class Canvas;

enum class PixelFormat { Device, Bit1, Bit4, Bit8, Bit15, Bit16, Bit24, Bit32 };

// Pictures read from files are refused beyond 16384 pixels a side or 64
// million pixels. Bitmaps built for drawing (an animation's frames side by
// side, for one) are bounded by the number of pixels alone.
constexpr int kMaxPictureSide = 16384;
constexpr std::int64_t kMaxPicturePixels = 64'000'000;
constexpr bool PictureSizeAllowed(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}
constexpr bool BitmapSizeAllowed(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPicturePixels && height <= kMaxPicturePixels &&
         width * height <= kMaxPicturePixels;
}

// A failed bitmap operation (size over the limits, row outside the bitmap,
// out of memory).
class GraphicError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bits per pixel of a format (the display depth for Device).
int FormatBits(PixelFormat format);
// Bytes of one row: (width x bits + 31) / 32 x 4.
std::size_t RowSize(int width, int bitsPerPixel);

class Bitmap {
 public:
  Bitmap();
  // Pixels start black (index 0 for palette formats). Throws GraphicError
  // beyond the size limits.
  Bitmap(int width, int height, PixelFormat format = PixelFormat::Device);
  // Takes over rows laid out as above (at least RowSize x height bytes),
  // for instance from a picture decoder, without copying them. Throws
  // GraphicError beyond the size limits or when the rows are too few.
  Bitmap(int width, int height, PixelFormat format, PixelBuffer rows);
  Bitmap(const Bitmap& other);
  Bitmap& operator=(const Bitmap& other);
  Bitmap(Bitmap&& other) noexcept;
  Bitmap& operator=(Bitmap&& other) noexcept;
  ~Bitmap();

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  // New size; the overlapping pixels stay, new pixels are white. Throws
  // GraphicError beyond the size limits.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }

  PixelFormat Format() const { return format_; }
  // Converts the pixels; into a palette format through the bitmap's palette
  // (or the default colours of that format) by nearest colour.
  void SetFormat(PixelFormat format);
  int BitsPerPixel() const { return FormatBits(format_); }
  bool IsDeviceDependent() const { return format_ == PixelFormat::Device; }
  bool Monochrome() const { return format_ == PixelFormat::Bit1; }
  // true: 1 bit, black and white; false: back to a device-dependent bitmap.
  void SetMonochrome(bool monochrome);

  std::size_t Stride() const { return stride_; }
  // Row access; throws GraphicError "Scan line index out of range".
  std::uint8_t* ScanLine(int row);
  const std::uint8_t* ScanLine(int row) const;

  // The palette given to the bitmap, or null.
  const Palette* GetPalette() const { return palette_ ? &*palette_ : nullptr; }
  void SetPalette(Palette palette);
  void ReleasePalette();
  // Colours of the pixel values of a palette format: the palette, or the
  // default of the format (black and white; the 16 VGA colours; the system
  // palette).
  Palette ColorTable() const;

  Color Pixel(int x, int y) const;  // black outside
  void SetPixel(int x, int y, Color c);
  // Pixel and SetPixel calls made on this thread so far: the slow way to
  // move pixels, counted so that tests can see that pictures move by rows.
  static std::uint64_t SinglePixelAccesses();
  void Fill(Color c);

  // Transparency as the class library keeps it: a flag and a colour that
  // is either given or, by default, the colour of the lower-left pixel.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on) { transparent_ = on; }
  Color TransparentColor() const;
  void SetTransparentColor(Color c) { transparentColor_ = ColorToPlain(c); }
  void ResetTransparentColor() { transparentColor_.reset(); }
  // A 1-bit mask of the same size: white where the pixel has the colour.
  Bitmap MakeMask(Color transparent) const;
  Bitmap Mask() const { return MakeMask(TransparentColor()); }

  // The bitmap's own canvas (made on first use; drawing on it changes the
  // pixels).
  Canvas& GetCanvas();

  // Reads a Windows bitmap file held in memory. false when it is not one,
  // is broken or too large; the bitmap is then unchanged.
  bool LoadFromBmp(const std::uint8_t* data, std::size_t size);
  // Writes the bitmap as a Windows bitmap file (bottom-up rows; a device
  // bitmap as 32 bits).
  std::vector<std::uint8_t> SaveToBmp() const;

  // Called by the canvas layer; not for general use.
  void SyncFromCanvas() const;
  void ForgetCanvasCopy() const;
  std::uint8_t* RawBits() { return bits_.data(); }
  const std::uint8_t* RawBits() const { return bits_.data(); }

 private:
  static Color ColorToPlain(Color c);
  void Allocate(int width, int height, PixelFormat format);
  void BeforeWrite();

  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::Device;
  std::size_t stride_ = 0;
  PixelBuffer bits_;
  std::optional<Palette> palette_;
  bool transparent_ = false;
  std::optional<Color> transparentColor_;
  mutable std::unique_ptr<Canvas> canvas_;
};

}  // namespace platform::gfx
