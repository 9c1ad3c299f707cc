/*
 * Measures UTF-16 runs by handing them to the canvas as views, so the text needs no terminating
 * zero.
 */
#include "htmlview/util/text_measure.h"

#include <string_view>
#include <vector>

#include "platform/gfx/canvas.h"

int TextWidthW(platform::gfx::Canvas& dc, const char16_t* text, int count) {
  if (!text || count <= 0) return 0;
  return dc.TextWidth(std::u16string_view(text, static_cast<std::size_t>(count)));
}

int FitTextWidth(platform::gfx::Canvas& dc, const char16_t* text, int count, int limit, int& fitWidth) {
  fitWidth = 0;
  if (!text || count <= 0 || limit <= 0) return 0;
  int fit = 0;
  std::vector<int> extents;
  dc.GetTextExtentExPoint(std::u16string_view(text, static_cast<std::size_t>(count)), limit, &fit, &extents);
  // Extents are cumulative: for 5, 11, 18 and a fit of 2, fitWidth is 11. A fit beyond the list
  // becomes 0.
  if (fit > 0 && static_cast<std::size_t>(fit) <= extents.size()) fitWidth = extents[static_cast<std::size_t>(fit) - 1];
  else fit = 0;
  return fit;
}
