/*
 * Turns decoded pixel images into drawing-layer bitmaps, carrying over rows, palette and
 * transparent colour. One ToBitmap overload copies row by row; the other hands over the row buffer
 * when its layout matches and otherwise uses the copy. Both determine the format first, which is
 * where an empty image is refused.
 */
#include "pictures/bitmap_convert.h"

#include <algorithm>
#include <cstring>

namespace pictures {

namespace gfx = platform::gfx;

platform::gfx::Palette ToPalette(const std::vector<PaletteEntry>& entries) {
  std::vector<gfx::PaletteEntry> out;
  out.reserve(entries.size());
  for (const PaletteEntry& e : entries) out.push_back(gfx::PaletteEntry{e.red, e.green, e.blue, e.flags});
  return gfx::Palette(std::move(out));
}

namespace {

gfx::PixelFormat FormatOf(const PixelImage& image) {
  if (image.Empty()) throw gfx::GraphicError("Bitmap image is not valid");
  switch (image.BitsPerPixel()) {
    case 1: return gfx::PixelFormat::Bit1;
    case 4: return gfx::PixelFormat::Bit4;
    case 8: return gfx::PixelFormat::Bit8;
    case 32: return gfx::PixelFormat::Bit32;
    default: return gfx::PixelFormat::Bit24;
  }
}

// Palette and transparent colour of the image onto the bitmap.
void CopyColours(const PixelImage& image, gfx::Bitmap& bitmap) {
  if (!image.palette.empty()) bitmap.SetPalette(ToPalette(image.palette));
  if (image.transparent) {
    bitmap.SetTransparentColor(image.transparentColor);
    bitmap.SetTransparent(true);
  }
}

}  // namespace

gfx::Bitmap ToBitmap(const PixelImage& image) {
  gfx::Bitmap bitmap(image.Width(), image.Height(), FormatOf(image));
  // The two strides may differ, so only the bytes both rows have are copied.
  const std::size_t bytes = std::min(image.Stride(), bitmap.Stride());
  for (int y = 0; y < image.Height(); ++y) std::memcpy(bitmap.ScanLine(y), image.Row(y), bytes);
  CopyColours(image, bitmap);
  return bitmap;
}

gfx::Bitmap ToBitmap(PixelImage&& image) {
  const gfx::PixelFormat format = FormatOf(image);
  const int width = image.Width(), height = image.Height();
  // Rows can be adopted only at the bitmap's own row size. The named parameter is an lvalue, so
  // this call picks the copying overload.
  if (image.Stride() != gfx::RowSize(width, image.BitsPerPixel())) return ToBitmap(image);
  gfx::Bitmap bitmap(width, height, format, image.TakeRows());
  // Has to precede Clear(), as the colours are still read from the image.
  CopyColours(image, bitmap);
  image.Clear();
  return bitmap;
}

}  // namespace pictures
