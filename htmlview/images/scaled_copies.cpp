/*
 * Samples pictures and masks at a drawn size and shares the results between holders. TScaledCopies
 * finds or creates the entry for a size without making pixels; TScaledCopy fills its picture and
 * mask separately through ScaledPixels when each is first asked for. The list keeps weak
 * references only, so entries disappear with their last holder.
 */
#include "htmlview/images/scaled_copies.h"

#include <algorithm>

#include "platform/gfx/colors.h"

namespace gfx = platform::gfx;

namespace {

// The source position that destination position i of n takes when m
// source positions are drawn over n: the pixel under the middle of i.
int Nearest(int i, int n, int m) {
  // With 10 source positions over 4, positions 0 to 3 take 10/8, 30/8, 50/8 and 70/8, which is 1,
  // 3, 6 and 8. As 2i + 1 is less than 2n, the result stays below m. The 64-bit arithmetic keeps
  // the product from overflowing.
  return static_cast<int>((2 * static_cast<std::int64_t>(i) + 1) * m / (2 * static_cast<std::int64_t>(n)));
}

}  // namespace

gfx::Bitmap ScaledPixels(const gfx::Bitmap& source, int width, int height) {
  const bool mono = source.Monochrome();
  gfx::Bitmap out(width, height, mono ? gfx::PixelFormat::Bit1 : gfx::PixelFormat::Device);
  if (source.Empty()) return out;
  // The column mapping is the same in each row, so it is worked out once.
  std::vector<int> columns(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) columns[static_cast<std::size_t>(x)] = Nearest(x, width, source.Width());
  const gfx::PixelFormat f = source.Format();
  const bool direct = f == gfx::PixelFormat::Bit24 || f == gfx::PixelFormat::Bit32 || f == gfx::PixelFormat::Device;
  // Device pixels are read as four bytes, the same step as 32-bit ones.
  const int step = f == gfx::PixelFormat::Bit24 ? 3 : 4;
  for (int y = 0; y < height; ++y) {
    const int sy = Nearest(y, height, source.Height());
    std::uint8_t* to = out.ScanLine(y);
    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Only white is written, so
    // black depends on the new rows starting at zero.
    if (mono) {
      // White (set bits of the new bitmap's own black-and-white table)
      // where the source is white, whatever its table says.
      for (int x = 0; x < width; ++x)
        if (gfx::ColorToRGB(source.Pixel(columns[static_cast<std::size_t>(x)], sy)) == gfx::kWhite)
          to[x >> 3] = static_cast<std::uint8_t>(to[x >> 3] | (0x80u >> (x & 7)));
      continue;
    }
    if (direct) {
      const std::uint8_t* row = source.ScanLine(sy);
      for (int x = 0; x < width; ++x, to += 4) {
        const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(columns[static_cast<std::size_t>(x)]) * step;
        to[0] = p[0];
        to[1] = p[1];
        to[2] = p[2];
      }
      continue;
    }
    // The remaining formats go pixel by pixel through Pixel, so the colour is looked up rather
    // than an index copied.
    for (int x = 0; x < width; ++x, to += 4) {
      const gfx::Color c = gfx::ColorToRGB(source.Pixel(columns[static_cast<std::size_t>(x)], sy));
      to[0] = static_cast<std::uint8_t>(gfx::BlueOf(c));
      to[1] = static_cast<std::uint8_t>(gfx::GreenOf(c));
      to[2] = static_cast<std::uint8_t>(gfx::RedOf(c));
    }
  }
  return out;
}

const gfx::Bitmap& TScaledCopy::Picture(const gfx::Bitmap& picture) {
  // The first call fixes the pixels; later calls return them without looking at their argument, so
  // one entry must serve one picture only.
  if (!picture_) picture_ = std::make_unique<gfx::Bitmap>(ScaledPixels(picture, Width, Height));
  return *picture_;
}

const gfx::Bitmap& TScaledCopy::Mask(const gfx::Bitmap& mask) {
  if (!mask_) mask_ = std::make_unique<gfx::Bitmap>(ScaledPixels(mask, Width, Height));
  return *mask_;
}

std::size_t TScaledCopy::Bytes(bool withMask) const {
  const auto rows = static_cast<std::size_t>(Height);
  // Worked out from the size alone, so it can be asked before any pixels exist. A 100 x 50 picture
  // counts 400 bytes a row, 20,000 in all.
  return gfx::RowSize(Width, 32) * rows + (withMask ? gfx::RowSize(Width, 1) * rows : 0);
}

std::shared_ptr<TScaledCopy> TScaledCopies::Acquire(int width, int height) {
  // The loop below uses the locked pointer without a null test, and so relies on expired entries
  // being removed first.
  std::erase_if(copies_, [](const std::weak_ptr<TScaledCopy>& c) { return c.expired(); });
  for (const std::weak_ptr<TScaledCopy>& held : copies_)
    if (std::shared_ptr<TScaledCopy> copy = held.lock(); copy->Width == width && copy->Height == height) return copy;
  auto copy = std::make_shared<TScaledCopy>(width, height);
  copies_.push_back(copy);
  return copy;
}

std::size_t TScaledCopies::Count() {
  std::erase_if(copies_, [](const std::weak_ptr<TScaledCopy>& c) { return c.expired(); });
  return copies_.size();
}
