#pragma once
// Comparisons of decoded pictures in tests.

#include "pictures/pixel_image.h"

namespace pictures::testing {

// Mean absolute difference per colour channel over the area of `b`.
double MeanDifference(const PixelImage& a, const PixelImage& b);

}  // namespace pictures::testing
