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

gfx::Bitmap ToBitmap(const PixelImage& image) {
  if (image.Empty()) throw gfx::GraphicError("Bitmap image is not valid");
  gfx::PixelFormat format = gfx::PixelFormat::Bit24;
  switch (image.BitsPerPixel()) {
    case 1: format = gfx::PixelFormat::Bit1; break;
    case 4: format = gfx::PixelFormat::Bit4; break;
    case 8: format = gfx::PixelFormat::Bit8; break;
    case 32: format = gfx::PixelFormat::Bit32; break;
    default: break;
  }
  gfx::Bitmap bitmap(image.Width(), image.Height(), format);
  if (!image.palette.empty()) bitmap.SetPalette(ToPalette(image.palette));
  const std::size_t bytes = std::min(image.Stride(), bitmap.Stride());
  for (int y = 0; y < image.Height(); ++y) std::memcpy(bitmap.ScanLine(y), image.Row(y), bytes);
  if (image.transparent) {
    bitmap.SetTransparentColor(image.transparentColor);
    bitmap.SetTransparent(true);
  }
  return bitmap;
}

}  // namespace pictures
