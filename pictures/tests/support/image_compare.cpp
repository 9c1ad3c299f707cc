/*
 * Averages the channel differences of two pictures, reading a at the coordinates of b.
 */
#include "pictures/tests/support/image_compare.h"

#include <cstdlib>

namespace pictures::testing {

double MeanDifference(const PixelImage& a, const PixelImage& b) {
  double total = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const std::uint32_t p = a.ColorAt(x, y), q = b.ColorAt(x, y);
      total += std::abs(RedOf(p) - RedOf(q)) + std::abs(GreenOf(p) - GreenOf(q)) + std::abs(BlueOf(p) - BlueOf(q));
    }
  // One channel off by 30 in a ten-pixel picture gives 30 / 30 = 1.0.
  return total / (b.Width() * b.Height() * 3.0);
}

}  // namespace pictures::testing
