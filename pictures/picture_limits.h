#pragma once
// Size limits every picture decoder checks before it allocates anything.

#include "platform/gfx/bitmap.h"

namespace pictures {

using platform::gfx::BitmapSizeAllowed;
using platform::gfx::kMaxPicturePixels;
using platform::gfx::kMaxPictureSide;
using platform::gfx::PictureSizeAllowed;

}  // namespace pictures
