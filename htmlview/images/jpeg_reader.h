#pragma once
// JPEG pictures through libjpeg, with an error handler that returns control
// to us: a corrupt or truncated JPEG gives no picture, never an exit.

#include <cstdint>
#include <span>
#include <string>

#include "pictures/pixel_image.h"

struct JpegDecodeOptions {
  // Decode to 8 bits per pixel: a grey picture to a grey ramp, a colour one
  // through `palette` (when not empty) or a palette libjpeg chooses, with
  // Floyd-Steinberg dithering. Otherwise 24 bits.
  bool eightBit = false;
  std::span<const pictures::PaletteEntry> palette;
};

// Decodes a whole JPEG file held in memory into `out`. false (with libjpeg's
// message in `error` when given) for data that is not a JPEG, is corrupt,
// truncated or larger than the picture limits.
bool DecodeJpeg(std::span<const std::uint8_t> data, pictures::PixelImage& out, const JpegDecodeOptions& options = {},
                std::string* error = nullptr);
