#pragma once
// Drawing decoded pictures: stretched device-independent copies, pictures
// drawn through their transparency masks, the region of the pixels of a
// bitmap that are not of one colour, and scaled copies of thin pictures.

#include <optional>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/region.h"
#include "platform/gfx/types.h"

namespace platform::gfx {
class Canvas;
}

// Stretches the whole bitmap into (x, y, width, height). Failures draw
// nothing.
void DrawDibImage(platform::gfx::Canvas& canvas, int x, int y, const platform::gfx::Bitmap& bitmap, int height,
                  int width);

// Draws rows sourceY .. sourceY + partHeight of the picture stretched into
// (x, y, width, height), only where the mask (white = transparent) marks
// the pixels opaque. The picture itself is not changed.
void DrawMaskedImage(platform::gfx::Canvas& canvas, int x, int y, int partHeight, int sourceY,
                     const platform::gfx::Bitmap& mask, const platform::gfx::Bitmap& picture, int height, int width);

// The screen path for a picture with a mask: the mask is stretched onto the
// target with AND, the picture (its transparent pixels made black through
// the mask) with OR. Nothing on a monochrome target.
void DrawTransparentStretch(platform::gfx::Canvas& canvas, const platform::gfx::Bitmap& picture,
                            const platform::gfx::Bitmap& mask, int height, int width, int y, int x);

// The pixels whose colour differs from the colour, as a region mapped
// through the transform (none: identity); nothing when every pixel has the
// colour.
std::optional<platform::gfx::Region> RegionFromColor(const platform::gfx::Bitmap& bitmap,
                                                     const platform::gfx::Transform* transform,
                                                     platform::gfx::Color color);

// A copy of the picture in which a dimension of exactly 1 pixel becomes the
// smaller of 100 and the given size, the picture stretched over it.
platform::gfx::Bitmap ScaledGraphicCopy(const platform::gfx::Bitmap& picture, int width, int height);
