#pragma once
// Helpers of the tests that compare two paints of a page (a paint that
// passes by what lies beside its clip against one that paints everything):
// the pixels of the clip, and what the queries that read a paint's places
// answer.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/tree/document.h"
#include "htmlview/util/url_target.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

namespace paint_compare {

// Pixels inside the clip (and the bitmaps) that differ.
inline int DifferingPixels(const platform::gfx::Bitmap& a, const platform::gfx::Bitmap& b,
                           const platform::gfx::Rect& clip) {
  int differing = 0;
  const int width = std::min(a.Width(), b.Width()), height = std::min(a.Height(), b.Height());
  for (int y = std::max(0, clip.Top); y < std::min(height, clip.Bottom); ++y)
    for (int x = std::max(0, clip.Left); x < std::min(width, clip.Right); ++x)
      differing += a.Pixel(x, y) != b.Pixel(x, y);
  return differing;
}

// The first item where two lists differ, or -1.
inline int FirstDifference(const std::vector<int>& a, const std::vector<int>& b) {
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return ia == a.end() && ib == b.end() ? -1 : static_cast<int>(ia - a.begin());
}

// The caret point of a position: found, x, y.
inline void AddCaretPoint(TSectionList& doc, platform::gfx::Canvas& canvas, int pos, std::vector<int>& out) {
  int x = 0, y = 0;
  const bool found = doc.CaretPoint(&canvas, pos, x, y);
  out.insert(out.end(), {found, x, y});
}

// What the document answers at a point (document coordinates): the caret
// position with its place, the link and title (by their lengths) with the
// flags, and with `objects` whether a picture is there.
inline void AddAnswersAt(TSectionList& doc, platform::gfx::Canvas& canvas, int x, int y, std::vector<int>& out,
                         bool objects = true) {
  int caretX = 0, caretY = 0, lineHeight = 0;
  bool inside = false;
  const int pos = doc.FindCaretAt(canvas, x, y, caretX, caretY, lineHeight, inside);
  out.insert(out.end(), {pos, caretX, caretY, lineHeight, inside});
  std::unique_ptr<TUrlTarget> link;
  TFormControlObj* control = nullptr;
  std::string title;
  const int flags = doc.LinkAt(canvas, x, y, link, control, title);
  out.insert(out.end(), {flags, link ? static_cast<int>(link->Url.size()) : -1, static_cast<int>(title.size())});
  if (!objects) return;
  TFloatingObj* object = nullptr;
  int inX = 0, inY = 0;
  out.push_back(doc.FindObjectAt(x, y, object, inX, inY));
}

}  // namespace paint_compare
