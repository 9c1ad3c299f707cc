/*
 * Paints box borders, control frames and wrapped text straight onto a canvas. PaintCssBorders does
 * the main work: it clamps both rectangles, derives the helper rectangles that the styles need,
 * fills the gaps and then goes side by side, handing bands to PaintBand and stroking dashes and
 * dots as paths. Paint3DBorder uses it for frames whose width is not 1, and PaintTableBorder3D
 * only picks the two colours for that. Sides are numbered 0 to 3 for left, top, right and bottom,
 * and styles, colours and widths are indexed by that number. The public painters put the pen and
 * brush back before they return.
 */
#include "htmlview/images/border_drawing.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "htmlview/util/wide_strings.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"
#include "platform/text/rounding.h"

using platform::gfx::Brush;
using platform::gfx::BrushStyle;
using platform::gfx::Canvas;
using platform::gfx::Color;
using platform::gfx::Pen;
using platform::gfx::PenStyle;
using platform::gfx::Point;
using platform::gfx::Rect;

namespace {

// Coordinates are kept within what the drawing calls handle, and so that
// sums and differences of them cannot overflow.
constexpr int kTopLimit = -200;
constexpr int kBottomLimit = 5000;
constexpr int kLeftLimit = -200;
constexpr int kRightLimit = 5000;

// Two edges beyond the same limit collapse onto it: an outer top of -1000 and an inner top of -990
// both become -200, so that side gets width 0. Widths must therefore be measured after clamping.
void ClampEdges(Rect& r) {
  r.Left = std::clamp(r.Left, kLeftLimit, kRightLimit);
  r.Right = std::clamp(r.Right, kLeftLimit, kRightLimit);
  r.Top = std::clamp(r.Top, kTopLimit, kBottomLimit);
  r.Bottom = std::clamp(r.Bottom, kTopLimit, kBottomLimit);
}

// A system colour is marked by its own flag and passes through unchanged; other values get the
// palette-relative flag added.
Color PaletteRelative(Color c) {
  if (c & platform::gfx::kSystemColorFlag) return c;
  return c | platform::gfx::kPaletteRelative;
}

// Corners in the order bottom-left, top-left, top-right, bottom-right.
std::array<Point, 4> Corners(const Rect& r) {
  return {Point{r.Left, r.Bottom}, Point{r.Left, r.Top}, Point{r.Right, r.Top}, Point{r.Right, r.Bottom}};
}

// The result is positive while b lies inside a; right and bottom subtract the other way round for
// that.
int Thickness(int side, const Rect& a, const Rect& b) {
  switch (side) {
    case 0: return b.Left - a.Left;
    case 1: return b.Top - a.Top;
    case 2: return a.Right - b.Right;
    default: return a.Bottom - b.Bottom;
  }
}

// Side k of the band between rectangles a (outside) and b (inside): a
// 1-pixel line when the band is 1 pixel thick, else a filled quadrilateral
// whose ends meet the neighbouring sides on the diagonals.
void PaintBand(Canvas& canvas, int side, const Rect& a, const Rect& b, Color color) {
  // The pen, and for a polygon the brush, stay changed on return, so the caller has to save and
  // restore them.
  color = PaletteRelative(color);
  if (Thickness(side, a, b) == 1) {
    Pen pen;
    pen.Color = color;
    canvas.SetPen(pen);
    switch (side) {
      case 0:
        canvas.MoveTo(a.Left, a.Top);
        canvas.LineTo(a.Left, b.Bottom);
        break;
      case 1:
        canvas.MoveTo(a.Left, a.Top);
        canvas.LineTo(a.Right, a.Top);
        break;
      case 2:
        // At a thickness of 1, b.Right equals a.Right - 1: with a right edge of 100 the line
        // stands at x = 99. The bottom line uses b.Bottom in the same way.
        canvas.MoveTo(b.Right, a.Top);
        canvas.LineTo(b.Right, a.Bottom);
        break;
      default:
        canvas.MoveTo(a.Left, b.Bottom);
        canvas.LineTo(b.Right, b.Bottom);
        break;
    }
    return;
  }
  // In the order that Corners gives, side k runs from corner k to corner k + 1, and the remainder
  // takes side 3 from bottom-right back to bottom-left. Going along the outer edge and back along
  // the inner one keeps the quadrilateral from crossing itself.
  const auto outer = Corners(a), inner = Corners(b);
  const int next = (side + 1) % 4;
  Pen none;
  none.Style = PenStyle::Null;
  canvas.SetPen(none);
  canvas.SetBrush(Brush{color, BrushStyle::Solid});
  canvas.Polygon({outer[static_cast<std::size_t>(side)], outer[static_cast<std::size_t>(next)],
                  inner[static_cast<std::size_t>(next)], inner[static_cast<std::size_t>(side)]});
}

// Rounds to the nearest whole pixel, and the gap of a double border takes what the two equal lines
// leave: width 3 gives lines of 1 and a gap of 1, width 4 lines of 1 and a gap of 2, width 5 lines
// of 2 and a gap of 1.
int Third(int width) { return width / 3 + (width % 3 == 2 ? 1 : 0); }

bool IsBroken(int style) { return style == bssDashed || style == bssDotted; }

}  // namespace

Color DarkerColor(Color color) {
  const Color c = platform::gfx::ColorToRGB(color);
  // For example 255 becomes 191, 128 becomes 96, and 6 becomes 4 because 4.5 goes to the even
  // neighbour.
  auto darker = [](int v) { return platform::text::RoundHalfEven(v * 0.75); };
  return platform::gfx::MakeColor(darker(platform::gfx::RedOf(c)), darker(platform::gfx::GreenOf(c)),
                                  darker(platform::gfx::BlueOf(c)));
}

// Each code is cut to its low byte so that it cannot spill into a neighbour's. Left 1, top 6,
// right 8 and bottom 0 give 0x00080601.
std::uint32_t PackStyles(int left, int top, int right, int bottom) {
  return (static_cast<std::uint32_t>(left) & 0xFF) | ((static_cast<std::uint32_t>(top) & 0xFF) << 8) |
         ((static_cast<std::uint32_t>(right) & 0xFF) << 16) | ((static_cast<std::uint32_t>(bottom) & 0xFF) << 24);
}

void PaintCssBorders(Canvas& canvas, Rect outer, Rect inner, Color gapColor, std::uint32_t styles,
                     const std::array<Color, 4>& colors) {
  // Both rectangles are passed by value, so clamping leaves the caller's own untouched.
  ClampEdges(outer);
  ClampEdges(inner);
  const int widths[4] = {inner.Left - outer.Left, inner.Top - outer.Top, outer.Right - inner.Right,
                         outer.Bottom - inner.Bottom};
  int style[4];
  for (int k = 0; k < 4; ++k) style[k] = static_cast<int>((styles >> (8 * k)) & 0xFF);
  auto any = [&](auto pred) { return std::any_of(std::begin(style), std::end(style), pred); };

  Rect middle{}, outerThird{}, innerThird{};
  // The middle rectangle splits the band in halves for groove and ridge, and its edges are the
  // centre lines of dashed and dotted strokes; it stays all zero when no side needs it. Odd widths
  // split unevenly: left edges of 10 and 15 give 12, so the outer part is 2 wide and the inner
  // part 3.
  if (any([](int s) { return s == bssGroove || s == bssRidge || IsBroken(s); })) {
    middle = Rect{(outer.Left + inner.Left) / 2, (outer.Top + inner.Top) / 2, (outer.Right + inner.Right) / 2,
                  (outer.Bottom + inner.Bottom) / 2};
  }
  // One rectangle is measured inwards from outer, the other outwards from inner; the space between
  // them is the gap of the double line.
  if (any([](int s) { return s == bssDouble; })) {
    outerThird = Rect{outer.Left + Third(widths[0]), outer.Top + Third(widths[1]), outer.Right - Third(widths[2]),
                      outer.Bottom - Third(widths[3])};
    innerThird = Rect{inner.Left - Third(widths[0]), inner.Top - Third(widths[1]), inner.Right + Third(widths[2]),
                      inner.Bottom + Third(widths[3])};
  }

  const Pen savedPen = canvas.GetPen();
  const Brush savedBrush = canvas.GetBrush();
  const Point savedPosition = canvas.GetCurrentPosition();

  // The fill has to come before the sides, or it would cover them. It takes in the whole band, so
  // a solid side in a mixed border is painted over it.
  if (gapColor != kNoBorderColor && any([](int s) { return IsBroken(s) || s == bssDouble; })) {
    canvas.FillRegion(platform::gfx::Region::FromRect(outer).Subtracted(platform::gfx::Region::FromRect(inner)),
                      PaletteRelative(gapColor));
  }

  // Neighbouring dashed or dotted sides that agree in style, colour and width share one path, so
  // that the pattern runs on round the corner. pathStart remembers the side on which the open path
  // began.
  bool pathOpen = false;
  int pathStart = -1;
  const auto middleCorners = Corners(middle);
  for (int k = 0; k < 4; ++k) {
    const Color c = colors[static_cast<std::size_t>(k)];
    // A side of no colour ("transparent") shows what lies behind it.
    if (c == kNoBorderColor) continue;
    const bool leftOrTop = k < 2;
    switch (style[k]) {
      case bssSolid:
        PaintBand(canvas, k, outer, inner, c);
        break;
      // Light comes from the top left: inset darkens left and top, outset darkens right and
      // bottom.
      case bssInset:
        PaintBand(canvas, k, outer, inner, leftOrTop ? DarkerColor(c) : c);
        break;
      case bssOutset:
        PaintBand(canvas, k, outer, inner, leftOrTop ? c : DarkerColor(c));
        break;
      // A groove is an inset outer half with an outset inner half; a ridge swaps the two.
      case bssGroove:
        PaintBand(canvas, k, outer, middle, leftOrTop ? DarkerColor(c) : c);
        PaintBand(canvas, k, middle, inner, leftOrTop ? c : DarkerColor(c));
        break;
      case bssRidge:
        PaintBand(canvas, k, outer, middle, leftOrTop ? c : DarkerColor(c));
        PaintBand(canvas, k, middle, inner, leftOrTop ? DarkerColor(c) : c);
        break;
      case bssDouble:
        PaintBand(canvas, k, outer, outerThird, c);
        PaintBand(canvas, k, innerThird, inner, c);
        break;
      case bssDashed:
      case bssDotted: {
        if (widths[k] <= 0) break;  // a side without width shows nothing
        // The pen and the starting point are set only when a path opens, since later sides on the
        // same path match the first in style, colour and width. The first LineTo starts from the
        // point moved to here.
        if (!pathOpen) {
          Pen pen;
          pen.Color = PaletteRelative(c);
          pen.Width = widths[k];
          pen.Style = style[k] == bssDashed ? PenStyle::Dash : PenStyle::Dot;
          pen.Geometric = true;
          pen.EndCap = platform::gfx::PenEndCap::Square;
          pen.Join = platform::gfx::PenJoin::Miter;
          canvas.SetPen(pen);
          canvas.MoveTo(middleCorners[static_cast<std::size_t>(k)].X, middleCorners[static_cast<std::size_t>(k)].Y);
          canvas.BeginPath();
          pathOpen = true;
          pathStart = k;
        }
        const Point to = middleCorners[static_cast<std::size_t>((k + 1) % 4)];
        canvas.LineTo(to.X, to.Y);
        // Testing k < 3 first keeps the index 4 from being read and makes the bottom side always
        // finish its path. A transparent next side differs in colour, so the path is stroked here
        // before the loop skips that side.
        const bool sameNext = k < 3 && style[k + 1] == style[k] && colors[static_cast<std::size_t>(k + 1)] == c &&
                              widths[k + 1] == widths[k];
        if (!sameNext) {
          // Only a path holding all four sides comes back to its start, and closing it joins the
          // bottom-left corner like the others. Matching bottom and left sides stay separate
          // strokes when a side between them differs.
          if (pathStart == 0 && k == 3) canvas.CloseFigure();
          canvas.EndPath();
          canvas.StrokePath();
          pathOpen = false;
        }
        break;
      }
      // bssNone and codes outside the list paint no side.
      default:
        break;
    }
  }
  if (pathOpen) canvas.AbortPath();
  canvas.SetPen(savedPen);
  canvas.SetBrush(savedBrush);
  canvas.MoveTo(savedPosition.X, savedPosition.Y);
}

void PaintTableBorder3D(Color documentBackground, Canvas& canvas, int left, int top, int right, int bottom,
                        int width, bool raised) {
  using namespace platform::gfx;
  const Color dark = SystemColor(kColorBtnShadow);
  // Masking off the top byte lets white count as white whatever flags it carries; kNoBorderColor
  // counts too, since its low 24 bits are all set.
  const bool whitePage = (documentBackground & 0xFFFFFF) == 0xFFFFFF ||
                         (documentBackground == SystemColor(kColorWindow) && GetSysColor(kColorWindow) == kWhite);
  const Color light = whitePage ? kSilver : SystemColor(kColorBtnHighlight);
  Paint3DBorder(canvas, left, top, right, bottom, width, raised, dark, light);
}

void Paint3DBorder(Canvas& canvas, int left, int top, int right, int bottom, int width, bool raised, Color dark,
                   Color light) {
  if (width == 1) {
    // This branch does not go through ClampEdges, so a thin frame that crosses a vertical limit is
    // left out whole, while a wider one is clamped.
    if (top < kTopLimit || bottom > kBottomLimit) return;
    const Pen savedPen = canvas.GetPen();
    Pen pen;
    pen.Color = raised ? light : dark;
    canvas.SetPen(pen);
    canvas.MoveTo(left, bottom);
    canvas.LineTo(left, top);
    canvas.LineTo(right, top);
    // The position is now the top-right corner, and the next two lines carry on from there in the
    // other colour, so the order of these calls matters.
    pen.Color = raised ? dark : light;
    canvas.SetPen(pen);
    canvas.LineTo(right, bottom);
    canvas.LineTo(left, bottom);
    canvas.SetPen(savedPen);
    return;
  }
  // The band grows outwards from the given edges. With width 3, a left of 10 gives a band from 8
  // to 11 and a right of 50 one from 50 to 53, so each side is exactly 3 thick.
  const Rect inner{left + 1, top + 1, right, bottom};
  const Rect outer{left - width + 1, top - width + 1, right + width, bottom + width};
  const std::array<Color, 4> colors =
      raised ? std::array<Color, 4>{light, light, dark, dark} : std::array<Color, 4>{dark, dark, light, light};
  PaintCssBorders(canvas, outer, inner, kNoBorderColor, PackStyles(bssSolid, bssSolid, bssSolid, bssSolid), colors);
}

void PaintFormControlFrame(Canvas& canvas, int left, int top, int right, int bottom, bool faceFilled,
                           bool monochromeAllowed, bool raised) {
  using namespace platform::gfx;
  // On a canvas of one bit and one plane the greys give way to a white fill and a black 1-pixel
  // frame, and raised then makes no difference.
  const bool mono = monochromeAllowed && canvas.BitsPerPixel() == 1 && canvas.Planes() == 1;
  const Pen savedPen = canvas.GetPen();
  const Brush savedBrush = canvas.GetBrush();
  canvas.SetBrush(Brush{faceFilled && !mono ? SystemColor(kColorBtnFace) : kWhite, BrushStyle::Solid});
  canvas.FillRect(Rect{left, top, right - 1, bottom - 1});
  Pen pen;
  pen.Style = PenStyle::InsideFrame;
  pen.Width = mono ? 1 : 2;
  pen.Color = mono ? kBlack : raised ? kSilver : SystemColor(kColorBtnShadow);
  canvas.SetPen(pen);
  canvas.MoveTo(left, bottom - 1);
  canvas.LineTo(left, top);
  canvas.LineTo(right - 1, top);
  pen.Color = mono ? kBlack : raised ? SystemColor(kColorBtnShadow) : kSilver;
  canvas.SetPen(pen);
  canvas.LineTo(right - 1, bottom - 1);
  canvas.LineTo(left, bottom - 1);
  canvas.SetPen(savedPen);
  canvas.SetBrush(savedBrush);
}

void DrawWrappedText(Canvas& canvas, int left, int top, int right, int bottom, std::u16string_view text) {
  using namespace platform::gfx;
  const Brush savedBrush = canvas.GetBrush();
  const BackgroundMode savedMode = canvas.SetBkMode(BackgroundMode::Transparent);
  // This changes the canvas's brush in place; savedBrush is a copy and keeps the old style for the
  // end.
  canvas.GetBrush().Style = BrushStyle::Clear;
  const int lineHeight = canvas.TextHeight(u"A");
  const unsigned savedAlign = canvas.SetTextAlign(text_align::kLeft | text_align::kTop);
  const Rect box{left, top, right, bottom};
  std::u16string rest(text);
  std::u16string line;
  int y = top;
  // Writes the line and moves down, but does not empty it: the loop puts the next word in its
  // place.
  auto flush = [&]() {
    canvas.ExtTextOut(left, y, text_out::kClipped, &box, line);
    y += lineHeight;
  };
  // Stops once another whole line no longer fits the height; the text left over is not drawn.
  while (!rest.empty() && y + lineHeight <= bottom) {
    rest = WideTrim(rest);
    if (rest.empty()) break;
    const std::size_t blank = rest.find(u' ');
    const std::u16string word = rest.substr(0, blank);
    rest = blank == std::u16string::npos ? std::u16string() : rest.substr(blank + 1);
    // The blank after the new word is not counted. With characters 10 wide in a box 80 wide, "one
    // two" takes 70 and stays together; adding "three" would make 130, so the first line is
    // written and "three" starts the next. A word too wide even for an empty line is not split but
    // clipped by the box.
    if (canvas.TextWidth(line + word) > right - left) {
      if (!line.empty()) flush();
      line = word + u' ';
    } else {
      line += word + u' ';
    }
  }
  if (!line.empty() && y + lineHeight <= bottom) flush();
  canvas.SetTextAlign(savedAlign);
  canvas.SetBkMode(savedMode);
  canvas.SetBrush(savedBrush);
}
