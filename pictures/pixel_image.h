#pragma once
// A decoded picture as device-independent rows: 1, 4, 8 or 24 bits per pixel,
// rows top-down, each row padded to 4 bytes, a palette for 8 bits or fewer.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/pixel_buffer.h"

namespace pictures {

struct PaletteEntry {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t flags = 0;
  bool operator==(const PaletteEntry&) const = default;
};

// Colours are 0x00BBGGRR, red in the low byte.
constexpr std::uint32_t MakeRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
         (static_cast<std::uint32_t>(b) << 16);
}
constexpr std::uint8_t RedOf(std::uint32_t c) { return static_cast<std::uint8_t>(c); }
constexpr std::uint8_t GreenOf(std::uint32_t c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t BlueOf(std::uint32_t c) { return static_cast<std::uint8_t>(c >> 16); }

// Bytes of one row of `width` pixels at `bits` per pixel, padded to 4 bytes.
std::size_t PaddedRowBytes(std::int64_t width, int bits);

class PixelImage {
 public:
  PixelImage() = default;

  // Sets size and format with every row zero; the palette is kept.
  // Throws EPictureTooLarge when the size is over the picture limits.
  void Allocate(int width, int height, int bitsPerPixel);
  // Sets size and format but holds no rows yet: a decoder gets each row
  // through RowToWrite as its data arrives, so memory follows the data.
  // `reserve` takes room for every row at once (for data already known to
  // be long enough). Throws EPictureTooLarge like Allocate.
  void Start(int width, int height, int bitsPerPixel, bool reserve = false);
  // Row y, zero until written, with every row above it ready as well.
  // `whole`: the caller writes every pixel of the rows made ready now,
  // which then need not be cleared first (their padding still is).
  std::uint8_t* RowToWrite(int y, bool whole = false);
  // Makes every row not yet reached zero.
  void FinishRows() {
    if (height_ > 0) RowToWrite(height_ - 1);
  }
  void Clear();

  int Width() const { return width_; }
  int Height() const { return height_; }
  int BitsPerPixel() const { return bits_; }
  std::size_t Stride() const { return stride_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }

  std::uint8_t* Row(int y) { return data_.data() + static_cast<std::size_t>(y) * stride_; }
  const std::uint8_t* Row(int y) const { return data_.data() + static_cast<std::size_t>(y) * stride_; }
  // Hands the rows over (to a bitmap), leaving the image empty.
  platform::gfx::PixelBuffer TakeRows();

  std::vector<PaletteEntry> palette;

  // Colour index (formats of 8 bits or fewer) at a pixel.
  int IndexAt(int x, int y) const;
  // Colour of a pixel as 0x00BBGGRR; an index beyond the palette reads black.
  std::uint32_t ColorAt(int x, int y) const;
  void SetIndex(int x, int y, int index);

  // Optional transparent colour (0x00BBGGRR).
  bool transparent = false;
  std::uint32_t transparentColor = 0;

 private:
  int width_ = 0;
  int height_ = 0;
  int bits_ = 0;
  std::size_t stride_ = 0;
  int rowsReady_ = 0;  // rows 0 .. rowsReady_ - 1 are held and set
  platform::gfx::PixelBuffer data_;
};

}  // namespace pictures
