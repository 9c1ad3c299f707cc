#pragma once
// Helpers of the drawing tests: pages to draw on and rows of pixels as text.

#include <string>

#include "platform/gfx/bitmap.h"

namespace platform::gfx::test_support {

// A device bitmap filled with one colour.
Bitmap FilledPage(int width, int height, Color color);
// Pixels x = from .. to - 1 of row y: '#' where the pixel has the colour,
// '.' elsewhere (to < 0: the whole row).
std::string InkRow(const Bitmap& bitmap, int y, Color ink, int from = 0, int to = -1);
std::string InkColumn(const Bitmap& bitmap, int x, Color ink);

}  // namespace platform::gfx::test_support
