// Painting a laid-out text run, and its answers to the document's queries:
// links and objects under a point, the caret, search, the map between
// document positions and source indexes, and copying the selection.
//
// Painting, CharsBeforeX, the caret and the hit tests measure a line the same
// way: piece by piece from the line's start, with the line's justification
// set once at its start, so they agree to the pixel.

#include <algorithm>
#include <climits>
#include <cstdio>

#include "htmlview/objects/image_object.h"
#include "htmlview/objects/panel_object.h"
#include "htmlview/text/text_section.h"
#include "htmlview/tree/document.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"
#include "platform/text/case.h"

using namespace text_chars;
namespace gfx = platform::gfx;

namespace {

bool IsFloat(const TFloatingObj* o) { return IsFloatAlign(o->Align); }
// Both margins travel with an object's own width whenever a line is measured or drawn.
// CharsBeforeX and PaintLine add this sum through the same helper, so a hit test and the painting
// advance equally past the object.
int HSpaces(const TFloatingObj* o) { return o->HSpaceLeft + o->HSpaceRight; }
int ControlSpan(const TFormControlObj* c) { return c->ControlWidth() + c->HSpaceLeft + c->HSpaceRight; }

}  // namespace

// Justification is canvas state that outlasts the call, so a line without gaps has to clear it
// explicitly, or it would inherit the spacing of the line handled before. Callers that measure or
// draw a line call this at the line's start and reset to 0, 0 when done.
void TSection::SetLineJustification(gfx::Canvas& canvas, std::size_t lineIndex) const {
  if (AlignMode == TTextAlign::Justify && LineList.GapCount(lineIndex) > 0)
    canvas.SetTextJustification(LineList.GapExtra(lineIndex), LineList.GapCount(lineIndex));
  else
    canvas.SetTextJustification(0, 0);
}

// The result is in document coordinates, with the scroll offset still included: the heights of the
// earlier lines are added to BoxTop, then the line's own lead. An index past the end and a line
// not painted yet both give 0.
int TSection::LinePaintedY(std::size_t index) const {
  if (index >= LineList.size() || !LineList[index].Painted()) return 0;
  int top = BoxTop;
  for (std::size_t i = 0; i < index; ++i) top += LineList[i].Height();
  return top + LineList[index].LeadAbove;
}

// Tells whether the character at `index` is selected, and sets `count` to how many characters from
// there share that state, capped at 32000. With a selection over indexes 5 to 9 (9 excluded),
// index 2 gives false and 3, index 6 gives true and 3, index 9 gives false and 32000. PaintLine
// cuts its pieces by this count.
bool TSection::SelectionRun(int index, int& count) const {
  // Selection ends are document positions; subtracting FirstPos makes them indexes into this run,
  // which may be negative or past its text. Without a document both come out equal, which the next
  // test treats as no selection.
  const int s = (Document ? Document->SelStart : 0) - FirstPos;
  const int e = (Document ? Document->SelEnd : 0) - FirstPos;
  if (e <= s) {
    count = 32000;
    return false;
  }
  if (index >= s && index < e) {
    count = std::min(32000, e - index);
    return true;
  }
  count = index < s ? std::min(32000, s - index) : 32000;
  return false;
}

// The end of the piece that starts at `i` (not past `end`): the end of its
// font run, the next object or control, and the end.
namespace {
// The lower bound of i + 1 guarantees progress: the loops that step from piece to piece would hang
// if one of the distances came back as 0.
int PieceEnd(const TSection& s, int i, int end) {
  return std::max(i + 1, std::min({i + s.FontRuns.GetFontCountAt(i, s.Length()), i + s.Objects().NextObjectPos(i),
                                   i + s.Controls().NextControlDistance(i), end}));
}

}  // namespace

// Returns how many characters from `start` lie wholly within `width`, at most `limit`. The caller
// must have set the line's justification first. An object or control counts only if its whole span
// fits: with width 50, text 30 wide and then an object 25 wide, the walk stops before the object,
// since 55 exceeds 50.
int TSection::CharsBeforeX(gfx::Canvas& canvas, int width, int limit, int start) {
  const int end = std::min(Length(), start + std::max(0, limit));
  long long used = 0;
  int count = 0;
  std::vector<int> extents;
  for (int i = start; i < end;) {
    const char16_t c = TextBuffer[static_cast<std::size_t>(i)];
    if (c == kObject) {
      if (const TFloatingObj* obj = Objects().FindObject(i)) {
        // A float is counted as a character but adds no width, because it is drawn aside from the
        // line. Leaving it out of the count would shift the indexes that callers derive from the
        // result.
        if (!IsFloat(obj)) {
          const int w = obj->ObjWidth + HSpaces(obj);
          if (used + w > width) break;
          used += w;
        }
        ++count;
        ++i;
        continue;
      }
    } else if (c == kFormControl) {
      if (const TFormControlObj* control = Controls().FindControl(i)) {
        const int w = ControlSpan(control);
        if (used + w > width) break;
        used += w;
        ++count;
        ++i;
        continue;
      }
    }
    // An object or control character with no matching entry in its list also ends up here and is
    // measured as text, the same fallback PaintLine takes.
    const int pieceEnd = PieceEnd(*this, i, end);
    canvas.SetFont(*FontRuns.GetFontObjAt(i)->Font);
    int fit = 0;
    // The subtraction is done in 64 bits and clamped, so the cast to int cannot overflow. A
    // negative width is passed on as -1.
    const auto room = static_cast<int>(std::clamp<long long>(width - used, -1, 100000000));
    canvas.GetTextExtentExPoint(std::u16string_view(TextBuffer).substr(static_cast<std::size_t>(i),
                                                                        static_cast<std::size_t>(pieceEnd - i)),
                                room, &fit, &extents);
    count += fit;
    // A piece that fits only in part contains the X looked for, so nothing after it can count.
    // When it fits whole, the last of the cumulative extents is the width of the piece.
    if (fit < pieceEnd - i) break;
    used += extents.empty() ? 0 : extents.back();
    i = pieceEnd;
  }
  return std::min(count, std::max(0, limit));
}

// --- painting ---------------------------------------------------------------

void TSection::ComputeInlineBorders(std::size_t lineIndex, int firstIndex) {
  // Marked before the document is checked, so a run without a document also counts as done.
  LineList.SetBordersFound(lineIndex);
  if (!Document) return;
  const LineRec& line = LineList[lineIndex];
  const int lineFirst = FirstPos + firstIndex;
  const int lineEnd = lineFirst + line.CharCount;
  const int count = static_cast<int>(Document->Inlines.Count());
  for (int i = 0; i < count; ++i) {
    const int s = Document->InlineStartAt(i);
    const int e = Document->InlineEndAt(i);
    // Both ranges exclude their end, so an element that ends exactly where the line starts, or
    // starts where it ends, gets no box here.
    if (s >= lineEnd || e <= lineFirst) continue;
    BorderRec b;
    b.OpenStart = s < lineFirst;
    b.FirstIndex = b.OpenStart ? firstIndex : s - FirstPos;
    b.OpenEnd = e > lineEnd;
    b.EndIndex = b.OpenEnd ? firstIndex + line.CharCount : e - FirstPos;
    b.Box = Document->Inlines[static_cast<std::size_t>(i)]->Box;
    // Top starts above every value and Bottom below, so the first min and max take the measured
    // rows. The same inverted state lets PaintLine recognise and drop a box that no piece reached.
    b.Rect = gfx::Rect{0, INT_MAX, INT_MIN, INT_MIN};  // right: not set yet
    LineList.TakeInlineBorders(lineIndex).push_back(b);
  }
}

namespace {

// Inline border rectangles are kept relative to the run's paint X, so a
// horizontal scroll moves them with the text. The line is measured piece by
// piece; the piece [index, end) starts at `relX` in a font whose text spans
// rows top..bottom, and xAt(k) gives the X of its character k. A box may
// start or end inside a piece: an element with no text of its own takes
// the character before it.
template <class XAt>
void MeasureBordersIn(std::vector<BorderRec>* borders, int index, int end, int relX, int top, int bottom,
                      std::int32_t fontBackground, XAt xAt) {
  if (!borders) return;
  for (BorderRec& b : *borders) {
    // The piece that holds the box's first character sets its left edge and starts its rows; later
    // pieces can only widen the rows. A box without a background of its own takes the one of the
    // font at its start.
    if (index <= b.FirstIndex && b.FirstIndex < end) {
      b.Rect.Left = b.FirstIndex == index ? relX : xAt(b.FirstIndex);
      b.Rect.Top = top;
      b.Rect.Bottom = bottom;
      if (b.Box[StyleProp::BackgroundColor] == NoColor) b.Box[StyleProp::BackgroundColor] = fontBackground;
    } else if (b.FirstIndex < index && index < b.EndIndex) {
      b.Rect.Top = std::min(b.Rect.Top, top);
      b.Rect.Bottom = std::max(b.Rect.Bottom, bottom);
    }
    // EndIndex is the first character after the box, so that character's left edge is the box's
    // right edge. A box that ends with the line has no such character in any piece; its Right
    // stays INT_MIN and PaintLine fills it in from the final x. This is a separate test because
    // one piece may hold both ends.
    if (index <= b.EndIndex && b.EndIndex < end && b.Rect.Right == INT_MIN)
      b.Rect.Right = b.EndIndex == index ? relX : xAt(b.EndIndex);
  }
}

// The same for an object, a control or a float: a piece of one character
// (a float, drawn aside, takes no room on the line).
void MeasureBordersAt(std::vector<BorderRec>* borders, int index, int relX, int top, int bottom,
                      std::int32_t fontBackground) {
  MeasureBordersIn(borders, index, index + 1, relX, top, bottom, fontBackground, [relX](int) { return relX; });
}

}  // namespace

// Walks the line in one of two modes. With measureOnly it draws nothing and fills the border
// rectangles; otherwise it draws and places objects and controls. Both modes advance x past the
// same pieces, so the boxes match the text. `y` is the bottom of the line's text area in document
// coordinates, and yOff is subtracted only where something goes to the canvas.
void TSection::PaintLine(gfx::Canvas& canvas, LineRec& line, std::size_t lineIndex, int firstIndex, int paintX,
                         int y, IndentManager& floats, bool measureOnly) {
  const int yOff = Document ? Document->YOffset : 0;
  const int baseline = y - line.MaxDescent;
  std::vector<BorderRec>* borders = measureOnly ? LineList.InlineBorders(lineIndex) : nullptr;
  int x = paintX + line.XOffset;
  // The hit tests and the caret methods start measuring from this stored X, so it has to follow
  // each real paint.
  if (!measureOnly) line.SetPaintedX(x);
  const int start = firstIndex;
  const int end = start + line.CharCount;
  SetLineJustification(canvas, lineIndex);
  // Text output below starts at the canvas's current position rather than at the coordinates given
  // to it, so that position must be set before the first piece.
  canvas.MoveTo(x, baseline - yOff);
  bool moved = false;  // X was moved by something other than text output
  for (int i = start; i < end;) {
    const char16_t c = TextBuffer[static_cast<std::size_t>(i)];
    TFontObj* run = FontRuns.GetFontObjAt(i);
    if (c == kObject) {
      if (TFloatingObj* obj = Objects().FindObject(i)) {
        if (IsFloat(obj)) {
          if (borders)
            MeasureBordersAt(borders, i, x - paintX, baseline + run->Descent() - run->FontHeight() + 1,
                             baseline + run->Descent(), run->Font->bgColor);
          // A floating picture is handed to the document's DeferredImages, while a floating panel
          // is given its bounds right away. In neither case does x move, as the float takes no
          // room between the characters.
          if (!measureOnly) {
            // Drawn where layout placed it: at its line's top, below the
            // line when it came after text, or lower down where it found
            // room.
            const int top = obj->FloatY;
            if (auto* image = dynamic_cast<TImageObj*>(obj); image && Document) {
              Document->DeferredImages.AddImage(image, canvas, floats.BaseX + obj->FloatX, top - yOff,
                                                baseline - yOff, run);
            } else if (auto* panel = dynamic_cast<TPanelObj*>(obj)) {
              panel->PaintedOnScreen = true;
              const int panelX = floats.BaseX + obj->FloatX;
              const int panelTop = top + obj->VSpaceTop - yOff;
              panel->PaintedX = panelX;
              panel->Panel->SetBounds(panelX, panelTop, obj->ObjWidth, obj->ObjHeight);
              if (panel->Panel->PanelShown) panel->Panel->Show();
              else panel->Panel->Hide();
            }
          }
        } else {
          if (borders) {
            const int textTop = y - line.TextHeight;
            for (BorderRec& b : *borders)
              if (b.FirstIndex <= i && i < b.EndIndex) {
                b.Rect.Top = std::min(b.Rect.Top, std::min(textTop, obj->PaintedY));
                b.Rect.Bottom = std::max(b.Rect.Bottom, obj->PaintedY + obj->ObjHeight + obj->VSpaceTop);
              }
            MeasureBordersAt(borders, i, x - paintX, baseline + run->Descent() - run->FontHeight() + 1,
                             baseline + run->Descent(), run->Font->bgColor);
          }
          if (!measureOnly) {
            if (auto* image = dynamic_cast<TImageObj*>(obj)) {
              // Restoring the saved state brings back the line's justification, which is switched
              // off for the picture, so the text after it keeps its spacing.
              const int saved = canvas.SaveDC();
              canvas.SetTextJustification(0, 0);
              image->PaintImage(canvas, x + obj->HSpaceLeft, y - line.TextHeight - yOff, baseline - yOff, run);
              canvas.RestoreDC(saved);
            } else if (auto* panel = dynamic_cast<TPanelObj*>(obj)) {
              panel->PaintedOnScreen = true;
              int top = 0;
              // With y 200, line text height 40, descent 5 and a panel 30 high, Top gives 160 and
              // the default gives 165, which rests the panel's bottom on the baseline at 195.
              // Middle centres on the run's own text height instead of the line's: for a run 20
              // high it gives 175.
              switch (obj->Align) {
                case TAlignCode::Top:
                  top = y - line.TextHeight;
                  break;
                case TAlignCode::Middle:
                  top = y - run->TextHeight() / 2 - obj->ObjHeight / 2;
                  break;
                default:
                  top = y - line.MaxDescent - obj->ObjHeight;
                  break;
              }
              panel->PaintedX = x + obj->HSpaceLeft;
              panel->Panel->SetBounds(x + obj->HSpaceLeft, top - yOff, obj->ObjWidth, obj->ObjHeight);
              if (panel->Panel->PanelShown) panel->Panel->Show();
              else panel->Panel->Hide();
            }
          }
          x += obj->ObjWidth + HSpaces(obj);
          // x has advanced but the canvas's current position has not, so the next text piece must
          // move there explicitly or it would be drawn over the object.
          moved = true;
        }
        ++i;
        continue;
      }
    } else if (c == kFormControl) {
      if (TFormControlObj* control = Controls().FindControl(i)) {
        if (borders)
          MeasureBordersAt(borders, i, x - paintX, baseline + run->Descent() - run->FontHeight() + 1,
                           baseline + run->Descent(), run->Font->bgColor);
        if (!measureOnly) {
          control->ShownInPaint = true;
          const int h = control->ControlHeight();
          int top = 0;
          // With y 200, line text height 40, descent 5 and a control 20 high: Top gives 160,
          // Middle 170, Baseline 175, and the default 180, where the control's bottom meets the
          // bottom of the line's text area.
          switch (control->VertAlign) {
            case TAlignCode::Top:
              top = y - line.TextHeight;
              break;
            case TAlignCode::Middle:
              top = y - (line.TextHeight + h) / 2;
              break;
            case TAlignCode::Baseline:
              top = y - h - line.MaxDescent;
              break;
            default:
              top = y - h;
              break;
          }
          control->ShowAt(x + control->HSpaceLeft, top - yOff);
          control->PaintPlaced(canvas, x + control->HSpaceLeft, top - yOff);
        }
        x += ControlSpan(control);
        moved = true;
        ++i;
        continue;
      }
    }

    // A piece of text.
    int selCount = 0;
    const bool selected = SelectionRun(i, selCount);
    // Cutting at the selection's edges as well gives each piece one set of colours. The minimum of
    // 1 keeps the loop moving.
    const int pieceEnd = std::min(PieceEnd(*this, i, end), i + std::max(1, selCount));
    // Only the drawn part is shortened. The loop still steps to pieceEnd, so the undrawn character
    // is passed over but adds nothing to x, and a line holding just a break draws an empty piece.
    int drawEnd = pieceEnd;
    if (drawEnd == end && (TextBuffer[static_cast<std::size_t>(end - 1)] == kLineBreak ||
                           TextBuffer[static_cast<std::size_t>(end - 1)] == kBlank))
      --drawEnd;  // a break or blank that ends the line is not drawn
    const std::u16string_view piece =
        std::u16string_view(TextBuffer).substr(static_cast<std::size_t>(i), static_cast<std::size_t>(drawEnd - i));
    // The font must be selected before the borders are measured, because the function passed below
    // asks the canvas for text widths in the current font.
    canvas.SetFont(*run->Font);
    if (borders)
      MeasureBordersIn(borders, i, pieceEnd, x - paintX, baseline + run->Descent() - run->FontHeight() + 1,
                       baseline + run->Descent(), run->Font->bgColor, [&](int k) {
                         const std::u16string_view before = std::u16string_view(TextBuffer).substr(
                             static_cast<std::size_t>(i), static_cast<std::size_t>(k - i));
                         return x - paintX + canvas.TextWidth(before);
                       });
    if (measureOnly) {
      // Nothing is output in this mode, so the canvas's position does not move and the width has
      // to be measured. The drawing mode reads the new position instead.
      x += canvas.TextWidth(piece);
      i = pieceEnd;
      continue;
    }
    const std::int32_t background = run->Font->bgColor;
    if (selected) {
      // The text colour is read before it is replaced, since it becomes the background of the
      // selection. The letters take the run's own background, or the inverse of the ink if there
      // is none: black text turns white on black.
      const gfx::Color ink = canvas.GetTextColor();
      canvas.SetBkMode(gfx::BackgroundMode::Opaque);
      canvas.SetBkColor(ink);
      if (background != NoColor) canvas.SetTextColor(static_cast<gfx::Color>(background) | 0x02000000);
      else canvas.SetTextColor(gfx::ColorToRGB(ink) ^ 0xFFFFFF);
    } else if (background != NoColor) {
      canvas.SetBkMode(gfx::BackgroundMode::Opaque);
      canvas.SetBkColor(static_cast<gfx::Color>(background) | 0x02000000);
    } else {
      // The mode is canvas state too; without this, a plain piece after a selected or coloured one
      // would still paint an opaque background.
      canvas.SetBkMode(gfx::BackgroundMode::Transparent);
    }
    // With kUpdateCP the canvas draws at its current position and then moves it past the text.
    // That is why the output calls below pass 0, 0 and why the piece's end can be read back
    // afterwards.
    canvas.SetTextAlign(gfx::text_align::kBaseline | gfx::text_align::kUpdateCP);
    int shift = 0;
    // Positive shifts go down. A subscript in a font with descent 4 drops by 3 pixels, and a
    // superscript in one with text height 18 rises by 6.
    if (run->SubSuper == TAlignCode::Sub) shift = run->Descent() / 2 + 1;
    else if (run->SubSuper == TAlignCode::Super) shift = -(run->TextHeight() / 3);
    if (moved || shift != 0) canvas.MoveTo(x, baseline + shift - yOff);
    // After a shifted piece the current position is off the baseline, so the next piece has to be
    // moved back even if nothing else changed x.
    moved = shift != 0;

    // The dummy caret before the piece.
    if (Document && Document->ShowDummyCaret && !selected && FirstPos + i == Document->SelStart) {
      const int bottom = baseline + run->Descent() - yOff;
      canvas.FillRect(gfx::Rect{x, bottom - run->FontHeight(), x + 1, bottom}, canvas.GetTextColor());
    }
    if (Preformatted) {
      // Preformatted text does not wrap: it is cut at the cell's clip width
      // (a wide PRE in a narrow table cell stays inside its cell).
      const gfx::Rect band{floats.BaseX, INT_MIN / 4, floats.BaseX + floats.ClipWidth, INT_MAX / 4};
      canvas.ExtTextOut(0, 0, gfx::text_out::kClipped, &band, piece);
    } else {
      canvas.TextOut(0, 0, piece);
    }
    // Reading the position back includes the extra space that justification added, so x stays
    // exact for the next piece.
    const int newX = canvas.GetCurrentPosition().X;
    // Every run of a focused link gets the frame (a link split by a font
    // change has one tab stop, on its first run).
    if (run->Focused) {
      const int bottom = baseline + run->Descent() - yOff;
      // Text colour and brush are saved and put back around the frame, so the pieces after it are
      // not drawn with its colours.
      const gfx::Color savedText = canvas.SetTextColor(gfx::kBlack);
      const gfx::Brush savedBrush = canvas.GetBrush();
      canvas.SetBrush(gfx::Brush{gfx::kWhite, gfx::BrushStyle::Solid});
      canvas.DrawFocusRect(gfx::Rect{x, bottom - run->FontHeight(), newX + 1, bottom});
      canvas.SetBrush(savedBrush);
      canvas.SetTextColor(savedText);
    }
    x = newX;
    i = pieceEnd;
  }
  // The dummy caret at the very end of the document.
  if (!measureOnly && Document && Document->ShowDummyCaret && &line == &LineList.back() &&
      Document->SelStart == Document->SelEnd && Document->SelStart >= FirstPos + Length() &&
      Document->SelStart >= Document->DocumentPosCount() && line.CharCount > 0) {
    const TFontObj* run = FontRuns.GetFontObjAt(end - 1);
    const int bottom = baseline + run->Descent() - yOff;
    canvas.FillRect(gfx::Rect{x, bottom - run->FontHeight(), x + 1, bottom}, canvas.GetTextColor());
  }
  canvas.SetTextJustification(0, 0);
  if (borders) {
    // A box that continues on the next line, or that ends with this one, reaches to the end of
    // what was measured.
    for (BorderRec& b : *borders)
      if (b.OpenEnd || b.Rect.Right == INT_MIN) b.Rect.Right = x - paintX;
    // Every character of the line is measured, so every box has its rows;
    // one that got none would have no place to be drawn.
    std::erase_if(*borders, [](const BorderRec& b) { return b.Rect.Top > b.Rect.Bottom; });
  }
}

// ExtentBottom is itself a row that may be painted, so one is added to get an end that excludes
// nothing. The sum is in 64 bits because ExtentBottom may be near the limit of int. A run without
// text gives the default band.
TBand TSection::PaintReach() const {
  if (Length() == 0) return TBand{};
  return TBand{BoxTop, std::int64_t{ExtentBottom} + 1};
}

bool TSection::RowsMeetClip(const gfx::Rect& clip) const {
  const int top = BoxTop - (Document ? Document->YOffset : 0);
  // The run reaches from its top to its extent's bottom.
  return Length() != 0 && std::int64_t{top} + (std::int64_t{ExtentBottom} - BoxTop) >= clip.Top && top < clip.Bottom;
}

// Calls `work` for the non-empty lines that reach into the clip, with the index of the line's
// first character and the y that PaintLine expects, the bottom of the text area. Lines have no
// stored top, so the walk must start at the first one and add up heights and character counts for
// skipped lines as well.
template <class LineWork>
void TSection::ForLinesInClip(const gfx::Rect& clip, LineWork&& work) {
  const int yOff = Document ? Document->YOffset : 0;
  int y = BoxTop;
  std::size_t index = 0;
  int first = 0;
  for (LineRec& line : LineList) {
    // The lower reach comes from ImageExtent and not from Height, so the test follows the extent
    // recorded for the line's pictures.
    if (y + LineList.ImageExtent(index) - yOff < clip.Top || y - yOff >= clip.Bottom || line.CharCount == 0) {
      y += line.Height();
    } else {
      y += line.TextHeight + line.LeadAbove;
      work(line, index, first, y);
      y += line.LeadBelow;
    }
    first += line.CharCount;
    ++index;
  }
}

// Records where the lines in the clip would stand at paint position `x` without drawing them,
// storing the same PaintedX that PaintLine would. False means the run holds objects or controls
// and needs a real paint. A run outside the clip still returns true, with nothing to record.
bool TSection::TakePaintPlace(const gfx::Rect& clip, int x, int, int) {
  // Pictures, panels and controls are placed by the paint itself.
  if (!Objects().empty() || !Controls().empty()) return false;
  if (RowsMeetClip(clip))
    ForLinesInClip(clip, [&](LineRec& line, std::size_t, int, int) { line.SetPaintedX(x + line.XOffset); });
  return true;
}

// For each line in the clip the order matters: the boxes are measured first, then painted, and the
// text is drawn last so that it lies on top of their backgrounds. The bottom of the run's box is
// returned whether or not anything was drawn.
int TSection::PaintContent(gfx::Canvas& canvas, const gfx::Rect& clip, IndentManager& floats, int x, int refX,
                           int refY) {
  if (!RowsMeetClip(clip)) return BoxTop + BoxHeight;
  const int yOff = Document ? Document->YOffset : 0;
  canvas.SetTextAlign(gfx::text_align::kBaseline);
  ForLinesInClip(clip, [&](LineRec& line, std::size_t index, int first, int y) {
    // Borders are worked out when a line first comes into view and kept after that. The extra
    // measuring walk is skipped for lines that have no boxes.
    if (LineList.BordersPending(index)) {
      ComputeInlineBorders(index, first);
      if (LineList.InlineBorders(index) && !LineList.InlineBorders(index)->empty())
        PaintLine(canvas, line, index, first, x, y, floats, true);
    }
    if (const std::vector<BorderRec>* borders = LineList.InlineBorders(index))
      for (const BorderRec& b : *borders) {
        // The stored rectangle is relative to the paint X, so a copy is shifted. Changing the
        // stored one would add x again at each repaint.
        BorderRec placed = b;
        placed.Rect.Left += x;
        placed.Rect.Right += x;
        PaintInlineBorder(placed, canvas, yOff);
      }
    PaintLine(canvas, line, index, first, x, y, floats, false);
  });
  return BoxTop + BoxHeight;
}

// --- hit tests ----------------------------------------------------------------

bool TSection::ObjectAt(int x, int y, TFloatingObj*& object, int& xInObject, int& yInObject) {
  return Objects().ObjectAtPoint(x, y, object, xInObject, yInObject);
}

// Pictures are asked first, and a hit there settles the answer without looking at the text. The
// return value combines flags for what was found, the out parameters are filled to match, and the
// document remembers the picture or run under the pointer.
int TSection::LinkAt(gfx::Canvas& canvas, int x, int y, std::unique_ptr<TUrlTarget>& urlTarget,
                     TFormControlObj*& formControl, std::string& title) {
  int flags = 0;
  TImageObjList::TPictureHit hit;
  if (!Objects().empty() && Objects().PictureAt(x, y, hit)) {
    TImageObj* image = hit.Picture;
    const int ix = hit.X, iy = hit.Y;
    if (!image->Title.empty()) title = image->Title;
    else title = image->AltText;
    if (!title.empty()) flags |= kTitleFound;
    if (Document) Document->HoverImage = image;
    // An image button returns before maps and links are looked at, so a link around it is not
    // reported.
    if (image->FormControl) {
      // An image button: the viewer clicks it with the point inside the picture.
      image->FormControl->SetClickPoint(ix, iy);
      formControl = image->FormControl;
      return flags | kFormControlFound;
    }
    if (hit.MapFound) {
      // A client-side map: the area under the point gives link and title.
      std::string areaTitle;
      // A picture with a map returns here even when no area holds the point, so a link on the
      // surrounding run does not stand in for a missing area.
      if (hit.Map->AreaAt(ix, iy, areaTitle, urlTarget)) {
        flags |= kLinkFound;
        if (!areaTitle.empty()) {
          title = areaTitle;
          flags |= kTitleFound;
        }
      }
      return flags;
    }
    TFontObj* run = FontRuns.GetFontObjAt(hit.Position);
    if (run && !run->UrlTarget().Url.empty()) {
      urlTarget = std::make_unique<TUrlTarget>();
      urlTarget->CopyLink(run->UrlTarget());
      if (hit.IsMap) {
        // A server-side map gets the point inside the picture.
        char point[40];
        // A point at 12, 34 adds "?12,34" to the caller's new target. Two ints of 11 characters
        // each, the two signs and the terminator need 25 bytes, so the buffer is large enough.
        std::snprintf(point, sizeof point, "?%d,%d", ix, iy);
        urlTarget->Url.append(point);
      }
      if (Document) Document->HoverLink = run;
      flags |= kLinkFound;
    }
    return flags;
  }
  int top = BoxTop;
  int first = 0;
  // The totals advance in the loop header so that lines skipped by `continue` still count. The
  // height and character count are read before `i` is increased, and thus belong to the line just
  // passed.
  for (std::size_t i = 0; i < LineList.size(); top += LineList[i].Height(), first += LineList[i].CharCount, ++i) {
    const LineRec& line = LineList[i];
    if (line.CharCount == 0) continue;
    // Lines not painted yet stand at 0.
    const int paintedY = line.Painted() ? top + line.LeadAbove : 0;
    if (!(paintedY < y && y <= paintedY + line.Height())) continue;
    if (x < line.PaintedX()) break;
    SetLineJustification(canvas, i);
    // k characters lie wholly left of the point, so the character at first + k is the one under
    // it. If k reaches the line's count, the point is to the right of the text.
    const int k = CharsBeforeX(canvas, x - line.PaintedX(), line.CharCount, first);
    canvas.SetTextJustification(0, 0);
    if (k >= line.CharCount) break;
    const int index = first + k;
    const char16_t c = TextBuffer[static_cast<std::size_t>(index)];
    if (c == kObject || c == kFormControl) break;
    TFontObj* run = FontRuns.GetFontObjAt(index);
    if (!run) break;
    if (!run->UrlTarget().Url.empty()) {
      urlTarget = std::make_unique<TUrlTarget>();
      urlTarget->CopyLink(run->UrlTarget());
      if (Document) Document->HoverLink = run;
      flags |= kLinkFound;
    }
    if (!run->Title().empty()) {
      title = run->Title();
      flags |= kTitleFound;
    }
    break;
  }
  return flags;
}

// Returns the document position nearest to the point, or -1 if the point is below the last line or
// outside the chosen line's sides. The line is found by adding up heights, so a point above the
// run selects the first line. caretY and lineHeight describe that line's text area.
int TSection::CaretFromPoint(gfx::Canvas& canvas, int x, int y, int& caretX, int& caretY, int& lineHeight,
                             bool& insideText) {
  int top = BoxTop;
  int before = 0;
  std::size_t chosen = LineList.size();
  for (std::size_t i = 0; i < LineList.size(); ++i) {
    const LineRec& candidate = LineList[i];
    if (top + candidate.Height() > y) {
      chosen = i;
      break;
    }
    before += candidate.CharCount;
    top += candidate.Height();
  }
  if (chosen == LineList.size()) return -1;
  const LineRec& line = LineList[chosen];
  // Left of the run as the line's paint placed it (at 0 before a paint).
  if (line.Painted() && std::int64_t{x} < std::int64_t{line.PaintedX()} - line.XOffset) return -1;
  if (!line.Painted() && x < 0) return -1;
  if (x > line.PaintedX() + line.EdgeWidth) return -1;
  const int paintedX = line.PaintedX();
  insideText = true;
  lineHeight = line.TextHeight;
  caretY = top + line.LeadAbove;
  caretX = paintedX;
  // The point is between the run's left edge and the line's indented start, so the caret goes
  // before the line's first character.
  if (x < paintedX) {
    insideText = false;
    return FirstPos + before;
  }
  SetLineJustification(canvas, chosen);
  int k = CharsBeforeX(canvas, x - paintedX, line.CharCount, before);
  // Measuring starts over from the beginning of the line here, so the justification is set afresh,
  // as it is when the line is painted.
  SetLineJustification(canvas, chosen);
  const int width = RangeWidth(canvas, before, k, 0);
  caretX = paintedX + width;
  if (k < line.CharCount) {
    // The walk goes on from where it stopped: the next character has the
    // width it is painted with.
    const int c = RangeWidth(canvas, before + k, 1, 0);
    // Past the middle of the character the caret goes behind it. With 30 pixels before it and a
    // width of 10, a point at 36 gives caret X 40, while one at 35 stays at 30.
    if (width + c / 2 < x - paintedX) {
      caretX += c;
      ++k;
    }
  }
  canvas.SetTextJustification(0, 0);
  if (k >= line.CharCount) insideText = false;
  return FirstPos + before + k;
}

// Gives the top of the line that holds `pos`, in document coordinates, and the X of the character.
// With no canvas nothing can be measured, so x is just the line's start. For lines of 10 and 8
// characters, offset 12 becomes offset 2 in the second line. A position behind the last line's
// characters returns false.
bool TSection::CaretToPoint(gfx::Canvas* canvas, int pos, int& x, int& y) {
  if (Length() == 0 || pos > FirstPos + PosCount || pos < FirstPos) return false;
  int offset = pos - FirstPos;
  int top = BoxTop;
  int first = 0;
  for (std::size_t i = 0; i < LineList.size(); ++i) {
    const LineRec& line = LineList[i];
    if (offset < line.CharCount) {
      y = top;
      if (canvas) {
        SetLineJustification(*canvas, i);
        x = line.PaintedX() + RangeWidth(*canvas, first, offset, 0);
        canvas->SetTextJustification(0, 0);
      } else {
        x = line.PaintedX();
      }
      return true;
    }
    offset -= line.CharCount;
    first += line.CharCount;
    top += line.Height();
  }
  return false;
}

bool TSection::CharAtDocPos(int pos, char16_t& ch, TSectionBase*& owner) {
  // The text's length is checked as well as PosCount, because a position may count as part of the
  // run and yet have no character in the buffer.
  if (pos < FirstPos || pos > FirstPos + PosCount - 1 || pos - FirstPos >= Length()) return false;
  ch = TextBuffer[static_cast<std::size_t>(pos - FirstPos)];
  owner = this;
  return true;
}

// --- search -------------------------------------------------------------------

int TSection::SearchForward(int start, std::u16string_view text, bool matchCase) {
  if (Length() == 0 || text.empty() || start >= FirstPos + PosCount) return -1;
  const std::u16string hay = matchCase ? TextBuffer.str() : platform::text::WideLowerCase(TextBuffer);
  const auto from = static_cast<std::size_t>(std::max(0, start - FirstPos));
  const std::size_t found = hay.find(text, from);
  return found == std::u16string::npos ? -1 : FirstPos + static_cast<int>(found);
}

// Finds the last match that ends at or before `start`; here too `text` must already be in lower
// case when case is ignored. In a run "abcabc" at position 100, searching for "abc" from 105 looks
// at "abcab" and returns 100.
int TSection::SearchBackward(int start, std::u16string_view text, bool matchCase) {
  const int len = static_cast<int>(text.size());
  if (Length() == 0 || len == 0 || start < FirstPos || Length() < len || start - FirstPos + 1 < len) return -1;
  // Only the text before start: a match lies wholly before it.
  const int limit = std::min(Length(), start - FirstPos);
  std::u16string part = TextBuffer.substr(0, static_cast<std::size_t>(limit));
  if (!matchCase) part = platform::text::WideLowerCase(part);
  const std::size_t found = part.rfind(text);
  return found == std::u16string::npos ? -1 : FirstPos + static_cast<int>(found);
}

// --- source positions -------------------------------------------------------------

int TSection::DocToSourcePos(int pos) {
  const TPositionIndex index = PositionIndex();
  if (Length() == 0 || index.empty() || pos >= FirstPos + PosCount || pos < FirstPos) return -1;
  const int rel = pos - FirstPos;
  // The last entry whose CharPos <= rel.
  std::size_t lo = 0, hi = index.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (index[mid].CharPos <= rel) lo = mid + 1;
    else hi = mid;
  }
  // The character comes before the first entry, so there is no source position to count from.
  if (lo == 0) return -1;
  const IndexObj entry = index[lo - 1];
  return entry.SourcePos + (rel - entry.CharPos);
}

// `previous` picks the side when a source index has no character of its own, such as one inside
// markup. With character 0 at source 50 and character 10 at 75, source 55 gives character 5, but
// 65 would give 15, beyond the entry's stretch, and becomes 9 with `previous` and 10 without.
int TSection::SourceToDocPos(int sourceIndex, bool previous) {
  const TPositionIndex index = PositionIndex();
  if (Length() == 0 || index.empty()) return -1;
  const IndexObj first = index.front();
  const IndexObj last = index.back();
  const long long lastSource = static_cast<long long>(last.SourcePos) + (Length() - 1 - last.CharPos);
  // Outside the run's source range the side searched decides: looking back from behind the text
  // gives its last character, looking forward from ahead of it gives its first, and the other two
  // cases return -1 because nothing lies on that side.
  if (previous) {
    if (sourceIndex < first.SourcePos) return -1;
    if (sourceIndex > lastSource) return FirstPos + Length() - 1;
  } else {
    if (sourceIndex > lastSource) return -1;
    if (sourceIndex <= first.SourcePos) return FirstPos;
  }
  for (std::size_t k = 0; k + 1 < index.size(); ++k) {
    const IndexObj q = index[k];
    const IndexObj n = index[k + 1];
    if (q.SourcePos <= sourceIndex && sourceIndex < n.SourcePos) {
      const long long pos = static_cast<long long>(q.CharPos) + (sourceIndex - q.SourcePos);
      if (pos < n.CharPos) return FirstPos + static_cast<int>(pos);
      return FirstPos + (previous ? n.CharPos - 1 : n.CharPos);
    }
  }
  // Reached when the index lies in the last entry's stretch, which has no following entry to bound
  // it; the clamp keeps the result within the text.
  const long long pos = static_cast<long long>(last.CharPos) + (sourceIndex - last.SourcePos);
  return FirstPos + static_cast<int>(std::clamp<long long>(pos, 0, Length() - 1));
}

// --- copy -------------------------------------------------------------------------

void TSection::CopySelectionText() {
  if (!Document) return;
  const int s = Document->SelStart - FirstPos;
  const int e = Document->SelEnd - FirstPos;
  int next = 0;
  for (const LineRec& line : LineList) {
    const int lineStart = next;
    next += line.CharCount;
    if (line.CharCount == 0) continue;
    if (lineStart >= e || lineStart + line.CharCount <= s) continue;
    // Both bounds are relative to the line. For a line starting at 10 with 8 characters and a
    // selection from 12 to 25, they are 2 and 8, so its last six characters are copied.
    const int from = std::max(0, s - lineStart);
    const int to = std::min(e - lineStart, line.CharCount);
    for (int i = lineStart + from; i < lineStart + to; ++i) {
      const char16_t c = TextBuffer[static_cast<std::size_t>(i)];
      if (c == kLineBreak) Document->CopyBuffer += u"\r\n";
      else if (c != kFormControl && c != kObject) Document->CopyBuffer += c;
    }
  }
  // A selection that goes on past this run gets a line end after its text. One that stops exactly
  // at the end does not.
  if (Document->SelEnd > FirstPos + Length()) Document->CopyBuffer += u"\r\n";
}
