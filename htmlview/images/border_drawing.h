#pragma once
// Borders of boxes: the four sides of a CSS border in the nine border
// styles, the three-dimensional frames of tables, cells and pictures, the
// frame of a form control drawn in its place, and word-wrapped text.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/gfx/types.h"

namespace platform::gfx {
class Canvas;
}

// Border style codes.
enum BorderStyleCode : std::uint8_t {
  bssNone = 0,
  bssSolid = 1,
  bssInset = 2,
  bssOutset = 3,
  bssGroove = 4,
  bssRidge = 5,
  bssDashed = 6,
  bssDotted = 7,
  bssDouble = 8,
};

// The colour value that means no colour.
constexpr platform::gfx::Color kNoBorderColor = 0x1FFFFFFF;

// Each of red, green and blue times 0.75, rounded (halves to even); a
// system colour is replaced by its value first.
platform::gfx::Color DarkerColor(platform::gfx::Color color);
// Four style codes in one value, the left side in the lowest byte.
std::uint32_t PackStyles(int left, int top, int right, int bottom);

// Paints the band between outer and inner, side by side (left, top, right,
// bottom), each in its style and colour; a side of kNoBorderColor is left
// as it is. A gap colour other than kNoBorderColor first fills the band when
// a side is dashed, dotted or double.
void PaintCssBorders(platform::gfx::Canvas& canvas, platform::gfx::Rect outer, platform::gfx::Rect inner,
                     platform::gfx::Color gapColor, std::uint32_t styles,
                     const std::array<platform::gfx::Color, 4>& colors);

// The classic frame of tables and cells: button shadow for the dark edge;
// for the light edge silver when the page background is white (or the
// window colour while that is white), else the button highlight colour.
void PaintTableBorder3D(platform::gfx::Color documentBackground, platform::gfx::Canvas& canvas, int left, int top,
                        int right, int bottom, int width, bool raised);
void Paint3DBorder(platform::gfx::Canvas& canvas, int left, int top, int right, int bottom, int width, bool raised,
                   platform::gfx::Color dark, platform::gfx::Color light);

// The sunken or raised frame of a form control drawn in place of the
// control (when printing or without a window).
void PaintFormControlFrame(platform::gfx::Canvas& canvas, int left, int top, int right, int bottom, bool faceFilled,
                           bool monochromeAllowed, bool raised);

// Text broken into lines at blanks inside the rectangle (the alternate text
// of a picture that is not shown).
void DrawWrappedText(platform::gfx::Canvas& canvas, int left, int top, int right, int bottom,
                     std::u16string_view text);
