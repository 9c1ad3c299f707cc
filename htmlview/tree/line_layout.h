#pragma once
// Laid-out lines of a text run and the inline-border pieces that cross them.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/types.h"

// One piece of an inline element's box on one line.
struct BorderRec {
  int FirstIndex = 0;  // character index in the run where the piece starts
  int EndIndex = 0;    // and where it stops
  bool OpenStart = false;
  bool OpenEnd = false;
  platform::gfx::Rect Rect;  // document coordinates
  // The element's box values (properties 8 to 33: background colour, border
  // colours, styles and widths, ...), as the document's inline record holds them.
  std::array<int, 26> Box{};
};

struct LineRec {
  int FirstChar = 0;  // index of the first character in the run's text
  int LeadAbove = 0;
  int LeadBelow = 0;
  int TextHeight = 0;
  int ImageExtent = 0;
  int CharCount = 0;  // 0 for a blank line (vertical clearance)
  int MaxDescent = 0;
  int XOffset = 0;
  int PaintedX = 0;
  int EdgeWidth = 0;
  int PaintedY = 0;
  int GapCount = 0;
  int GapExtra = 0;
  std::unique_ptr<std::vector<BorderRec>> InlineBorders;
  bool BordersPending = false;

  int Height() const { return LeadAbove + TextHeight + LeadBelow; }
};
