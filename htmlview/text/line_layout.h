#pragma once
// Laid-out lines of a text run and the inline-border pieces that cross them.

#include <cstdint>
#include <memory>
#include <vector>

#include "htmlview/tree/cells.h"
#include "htmlview/util/compact_list.h"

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
  bool BordersPending = false;
  std::unique_ptr<std::vector<BorderRec>> InlineBorders;

  int Height() const { return LeadAbove + TextHeight + LeadBelow; }
};
