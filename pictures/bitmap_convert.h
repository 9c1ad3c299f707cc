#pragma once
// Decoded pixel rows turned into bitmaps of the drawing layer.

#include "pictures/pixel_image.h"
#include "platform/gfx/bitmap.h"

namespace pictures {

// A bitmap of the same size, format (1, 4, 8 or 24 bits), palette and
// transparent colour. Throws platform::gfx::GraphicError for an empty image.
platform::gfx::Bitmap ToBitmap(const PixelImage& image);
// The same, taking the image's rows over without a copy; the image is left
// empty.
platform::gfx::Bitmap ToBitmap(PixelImage&& image);

platform::gfx::Palette ToPalette(const std::vector<PaletteEntry>& entries);

}  // namespace pictures
