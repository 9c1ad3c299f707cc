#pragma once
// Size limits every picture decoder checks before it allocates anything.

#include <cstdint>

namespace pictures {

constexpr std::int64_t kMaxPictureSide = 16384;
constexpr std::int64_t kMaxPicturePixels = 64'000'000;

// True when a picture of this size may be decoded (both sides at least 1).
constexpr bool PictureSizeAllowed(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

}  // namespace pictures
