#pragma once
// The tool bar's pictures, drawn by the program: five 24 x 24 symbols
// (0 Home, 1 Back, 2 Forward, 3 Explore, 4 Refresh), a quiet normal look
// and a coloured hot look for the button under the mouse.

#include "platform/ui/tool_bar.h"

namespace tool_images {

enum : int { kHome = 0, kBack = 1, kForward = 2, kExplore = 3, kRefresh = 4, kCount = 5 };

// Fills both lists (emptied first) and sets their size to 24 x 24.
void Fill(platform::ui::TImageList& normal, platform::ui::TImageList& hot);

}  // namespace tool_images
