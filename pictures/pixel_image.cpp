/*
 * Holds a picture's rows in one buffer and reads or writes single pixels in it. Allocate gives a
 * zeroed picture at once, while Start only sets the format and RowToWrite then brings rows into
 * use as a decoder reaches them. rowsReady_ divides rows already set from memory whose content is
 * not settled, so TakeRows fills the rest before giving the buffer away. The pixel accessors check
 * no coordinates: callers keep to rows made ready.
 */
#include "pictures/pixel_image.h"

#include <cstring>

#include "pictures/picture_errors.h"

#include "pictures/picture_limits.h"

namespace pictures {

std::size_t PaddedRowBytes(std::int64_t width, int bits) {
  // Rounds the bits up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 words, so 16 bytes.
  return static_cast<std::size_t>((width * bits + 31) / 32 * 4);
}

void PixelImage::Allocate(int width, int height, int bitsPerPixel) {
  if (!BitmapSizeAllowed(width, height)) throw EPictureTooLarge();
  const std::size_t stride = PaddedRowBytes(width, bitsPerPixel);
  data_ = platform::gfx::PixelBuffer::Zeroed(stride * static_cast<std::size_t>(height));
  width_ = width;
  height_ = height;
  bits_ = bitsPerPixel;
  stride_ = stride;
  rowsReady_ = height;
}

void PixelImage::Start(int width, int height, int bitsPerPixel, bool reserve) {
  if (!BitmapSizeAllowed(width, height)) throw EPictureTooLarge();
  data_.Clear();
  width_ = width;
  height_ = height;
  bits_ = bitsPerPixel;
  stride_ = PaddedRowBytes(width, bitsPerPixel);
  rowsReady_ = 0;
  if (reserve) data_.Resize(stride_ * static_cast<std::size_t>(height));
}

std::uint8_t* PixelImage::RowToWrite(int y, bool whole) {
  // A row already ready comes back untouched, so later passes of an interlaced picture add to the
  // pixels of earlier ones.
  if (y >= rowsReady_) {
    const std::size_t need = stride_ * static_cast<std::size_t>(y + 1);
    if (data_.size() < need) {
      // Room grows by half again at least, so rows arriving one by one
      // cost few moves; never beyond the whole picture.
      const std::size_t all = stride_ * static_cast<std::size_t>(height_);
      std::size_t room = data_.size() + data_.size() / 2;
      if (room < need) room = need;
      if (room < 65536) room = 65536;
      data_.Resize(room < all ? room : all);
    }
    std::uint8_t* from = data_.data() + stride_ * static_cast<std::size_t>(rowsReady_);
    if (whole) {
      // Only the padding after the pixels of each row.
      const std::size_t used = (static_cast<std::size_t>(width_) * static_cast<std::size_t>(bits_) + 7) / 8;
      if (used < stride_)
        for (int r = rowsReady_; r <= y; ++r, from += stride_) std::memset(from + used, 0, stride_ - used);
    } else {
      // Clears the skipped rows too: with 4 rows ready and y = 9, rows 4 to 9 become zero.
      std::memset(from, 0, stride_ * static_cast<std::size_t>(y + 1 - rowsReady_));
    }
    rowsReady_ = y + 1;
  }
  return Row(y);
}

platform::gfx::PixelBuffer PixelImage::TakeRows() {
  // Must come before the move, since rows never reached would otherwise go out with unset content.
  // The palette and the transparent colour stay behind.
  FinishRows();
  platform::gfx::PixelBuffer rows = std::move(data_);
  width_ = height_ = bits_ = 0;
  stride_ = 0;
  rowsReady_ = 0;
  return rows;
}

void PixelImage::Clear() {
  width_ = height_ = bits_ = 0;
  stride_ = 0;
  rowsReady_ = 0;
  data_.Clear();
  palette.clear();
  transparent = false;
  transparentColor = 0;
}

int PixelImage::IndexAt(int x, int y) const {
  const std::uint8_t* row = Row(y);
  switch (bits_) {
    // The leftmost pixel is the top bit: x = 10 reads byte 1, shifted right by 5.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8: return row[x];
    default: return 0;
  }
}

void PixelImage::SetIndex(int x, int y, int index) {
  std::uint8_t* row = Row(y);
  switch (bits_) {
    case 1: {
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<std::uint8_t>(index & 1 ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
      break;
    }
    case 4:
      // Two pixels share a byte, the even column in the high half, so the neighbour's half is
      // kept.
      if (x & 1)
        row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0xF0) | (index & 0x0F));
      else
        row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
      break;
    case 8: row[x] = static_cast<std::uint8_t>(index); break;
    default: break;
  }
}

std::uint32_t PixelImage::ColorAt(int x, int y) const {
  if (bits_ == 24) {
    const std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * 3;
    // Bytes are stored blue, green, red, hence the reversed order.
    return MakeRgb(p[2], p[1], p[0]);
  }
  if (bits_ == 32) {
    const std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * 4;
    return MakeRgb(p[2], p[1], p[0]);
  }
  const int index = IndexAt(x, y);
  if (index < 0 || static_cast<std::size_t>(index) >= palette.size()) return 0;
  const PaletteEntry& e = palette[static_cast<std::size_t>(index)];
  return MakeRgb(e.red, e.green, e.blue);
}

}  // namespace pictures
