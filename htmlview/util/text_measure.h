#pragma once
// Measuring wide text on a canvas whose font is already selected.

namespace platform::gfx {
class Canvas;
}

// Width in pixels of count wide characters.
int TextWidthW(platform::gfx::Canvas& dc, const char16_t* text, int count);
// The number of leading characters whose width does not exceed limit, and
// the width of exactly that many (fitWidth). A limit of 0 or less, or a
// count of 0, gives 0 and 0.
int FitTextWidth(platform::gfx::Canvas& dc, const char16_t* text, int count, int limit, int& fitWidth);
