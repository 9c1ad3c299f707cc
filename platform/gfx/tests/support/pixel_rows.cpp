/*
 * Makes one-colour pages and turns pixels into text, so that a test compares a whole row or column
 * at once and a failure shows the picture.
 */
#include "platform/gfx/tests/support/pixel_rows.h"

namespace platform::gfx::test_support {

Bitmap FilledPage(int width, int height, Color color) {
  Bitmap b(width, height);
  b.Fill(color);
  return b;
}

std::string InkRow(const Bitmap& bitmap, int y, Color ink, int from, int to) {
  if (to < 0) to = bitmap.Width();
  std::string s;
  for (int x = from; x < to; ++x) s += bitmap.Pixel(x, y) == ink ? '#' : '.';
  return s;
}

// Index i of the result is row i.
std::string InkColumn(const Bitmap& bitmap, int x, Color ink) {
  std::string s;
  for (int y = 0; y < bitmap.Height(); ++y) s += bitmap.Pixel(x, y) == ink ? '#' : '.';
  return s;
}

}  // namespace platform::gfx::test_support
