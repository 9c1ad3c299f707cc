// Line layout of a text run: breaking the text into lines for a width and
// the floats of its cell, heights and baselines, horizontal placement,
// floating objects, and the run's minimum and maximum widths.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "htmlview/objects/image_object.h"
#include "htmlview/objects/panel_object.h"
#include "htmlview/text/text_section.h"
#include "htmlview/tree/document.h"
#include "platform/gfx/canvas.h"
#include "platform/text/rounding.h"

using namespace text_chars;

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Characters from U+3000 on (ideographs and the like) may break before and
// after them.
bool IsWideChar(char16_t c) { return c > 0x2FFF; }
bool IsFloat(const TFloatingObj* o) { return IsFloatAlign(o->Align); }
int HSpaces(const TFloatingObj* o) { return o->HSpaceLeft + o->HSpaceRight; }
int VSpaces(const TFloatingObj* o) { return o->VSpaceTop + o->VSpaceBottom; }
int KnownWholeWidth(const TSection& s);

}  // namespace

// The state of one layout pass.
class TLineBuilder {
 public:
  TLineBuilder(TSection& s, platform::gfx::Canvas& canvas, IndentManager& floats, int x)
      : s_(s), canvas_(canvas), floats_(floats), x_(x), text_(s.TextBuffer.view()), flags_(s.BreakFlags()),
        objects_(s.Objects()), controls_(s.Controls()) {}

  char16_t At(int i) const { return text_[static_cast<std::size_t>(i)]; }
  bool MayBreak(int i) const { return flags_.MayBreak(static_cast<std::size_t>(i)); }
  int Length() const { return static_cast<int>(text_.size()); }
  // Neither end of a surrogate pair is a place to break.
  bool InsidePair(int i) const { return i > 0 && i < Length() && IsLowSurrogate(At(i)) && IsHighSurrogate(At(i - 1)); }

  // The float edges at `y`. A text without pictures places no float while it
  // is laid out, so its edges at one height are looked up once.
  void EdgesAt(int y, int& left, int& right) {
    if (!edgesKnown_ || edgesY_ != y || !objects_.empty()) {
      edgesLeft_ = floats_.LeftEdgeAt(y);
      edgesRight_ = floats_.RightEdgeAt(y);
      edgesY_ = y;
      edgesKnown_ = true;
    }
    left = edgesLeft_;
    right = edgesRight_;
  }
  // KnownWholeWidth of the run, found once per layout.
  int WholeWidth() {
    if (wholeWidth_ == kUnknown) wholeWidth_ = KnownWholeWidth(s_);
    return wholeWidth_;
  }
  int FitChars(int start, int left, int y, int& floatHeight);
  // Places a float that stands at the line at `y` (there, or lower when it
  // does not fit beside the floats there); gives how far below `y` it
  // reaches.
  int PlaceAtLine(TFloatingObj* obj, int y) {
    const int top = PlaceFloatingObject(floats_, y, obj);
    obj->PaintedY = top;
    return platform::text::SaturateToInt(std::int64_t{top} - y + obj->ObjHeight + VSpaces(obj));
  }
  void FinishLine(int count, int y, int floatHeight, bool lastLine);
  void AddBlankLine(int height);
  int LineLength(int start, int n, int fit, int k, int y, bool& lastLine, bool& retry);
  // The first forced break (character 8) at or after `from`; Length()
  // when there is none.
  int NextLineBreak(int from);
  // The characters of [start, start + count) in the canvas's font whose
  // widths add up to at most `room`, and that width. Finding a line's end
  // looks at about twice what the line holds, however long the text after
  // it: the text is measured in chunks that double in length.
  int FitText(int start, int count, long long room, long long& width);
  // The widest character (with the italic allowance) of the font runs over
  // the first `count` characters.
  int WidestCharFrom0(int count);

  TSection& s_;
  platform::gfx::Canvas& canvas_;
  IndentManager& floats_;
  int x_;
  // The run's text, which a pass does not change.
  const std::u16string_view text_;
  const TBreakFlags& flags_;
  const TImageObjList& objects_;
  const TFormControlList& controls_;
  int lineStart_ = 0;
  int y_ = 0;
  int bottomReached_ = 0;
  int maxWidth_ = 0;
  std::vector<TFloatingObj*> pending_;
  // The floats that the last FitChars placed at the very start of its line
  // (nothing but floats before them).
  int floatsAtStart_ = 0;
  std::vector<int> extents_;  // FitText's measures, kept for the next line
  // The first forced break at or after breakSearchedFrom_ (Length() when
  // none): lines only move forward, so the text is searched once.
  int breakSearchedFrom_ = -1;
  int nextBreak_ = -1;
  // The widest character of the fonts over the first `widestCount_`
  // characters, for the first line's shortcut (-1 before it is known).
  int widestCount_ = -1;
  int widest_ = 0;
  static constexpr int kUnknown = -2;
  int wholeWidth_ = kUnknown;
  bool edgesKnown_ = false;
  int edgesY_ = 0;
  int edgesLeft_ = 0;
  int edgesRight_ = 0;
};

namespace {
// FitText measures a piece of text in chunks of this many characters, then
// twice as many each time, so that it never measures much more than a line
// holds.
constexpr int kFirstFitChunk = 64;

// The width of the run's whole text, as its width range measured it, when
// laying the text out would measure the very same characters again: a
// short text in one font, nothing but characters, one line of its own, no
// first-line indent and no blank at its end. -1 when it is not known.
int KnownWholeWidth(const TSection& s) {
  const int n = s.Length();
  int minWidth = 0, maxWidth = 0;
  if (!s.KnownWidthRange(minWidth, maxWidth) || n == 0 || n > kFirstFitChunk || s.FontRuns.Count() != 1 ||
      !s.Objects().empty() || !s.Controls().empty() || s.FirstIndent() != 0 || s.FirstIndentPercent() > 0 ||
      maxWidth >= 100000000)
    return -1;
  const char16_t last = s.TextBuffer.back();
  if (last == kBlank || last == kLineBreak || s.TextBuffer.find(kLineBreak) != std::u16string::npos) return -1;
  return maxWidth;
}
}  // namespace

int TSection::ClearDistance(IndentManager& floats, int y, TClearKind side) const {
  if (side == TClearKind::None) return 0;
  int left = 0, right = 0;
  floats.FloatBottoms(left, right);
  const int bottom = side == TClearKind::Left ? left : side == TClearKind::Right ? right : std::max(left, right);
  return std::max(0, bottom - y - 1);
}

int TSection::RangeWidth(platform::gfx::Canvas& canvas, int start, int count, int overhangSign) {
  const int n = Length();
  start = std::clamp(start, 0, n);
  count = std::clamp(count, 0, n - start);
  long long width = 0;
  const int end = start + count;
  const std::u16string_view text = TextBuffer;
  if (FontRuns.Count() == 1 && FontRuns[0]->Pos <= start && Objects().empty() && Controls().empty()) {
    // Characters alone in one font: one piece.
    if (count == 0) return 0;
    const TFontObj* run = FontRuns[0];
    canvas.SetFont(*run->Font);
    width = canvas.TextWidth(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count))) +
            overhangSign * run->Overhang();
    return static_cast<int>(std::clamp<long long>(width, -100000000, 100000000));
  }
  const TImageObjList& objects = Objects();
  const TFormControlList& controls = Controls();
  int i = start;
  while (i < end) {
    const char16_t c = text[static_cast<std::size_t>(i)];
    if (c == kObject) {
      if (const TFloatingObj* obj = objects.FindObject(i)) {
        if (!IsFloat(obj)) width += obj->ObjWidth + HSpaces(obj);
        ++i;
        continue;
      }
    } else if (c == kFormControl) {
      if (TFormControlObj* control = controls.FindControl(i)) {
        width += control->ControlWidth() + control->HSpaceLeft + control->HSpaceRight;
        ++i;
        continue;
      }
    }
    TFontObj* run = FontRuns.GetFontObjAt(i);
    const int piece = std::max(1, std::min({FontRuns.GetFontCountAt(i, n), objects.NextObjectPos(i),
                                            controls.NextControlDistance(i), end - i}));
    canvas.SetFont(*run->Font);
    width += canvas.TextWidth(text.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(piece)));
    width += overhangSign * run->Overhang();
    i += piece;
  }
  return static_cast<int>(std::clamp<long long>(width, -100000000, 100000000));
}

int TSection::TextWidth(platform::gfx::Canvas& canvas, int start, bool stripTrailing, int count) {
  start = std::clamp(start, 0, Length());
  count = std::clamp(count, 0, Length() - start);
  if (stripTrailing)
    while (count > 0 && (TextBuffer[static_cast<std::size_t>(start + count - 1)] == kLineBreak ||
                         TextBuffer[static_cast<std::size_t>(start + count - 1)] == kBlank))
      --count;
  return std::max(0, RangeWidth(canvas, start, count, 1));
}

int TSection::CharWidth(platform::gfx::Canvas& canvas, int start, int count) {
  return RangeWidth(canvas, start, count, -1);
}

int TSection::IndentedWidth(platform::gfx::Canvas& canvas, int start, int count, bool strip) {
  int width = TextWidth(canvas, start, strip, count);
  if (start == 0) {
    if (FirstIndentPercent() > 0) width = static_cast<int>(static_cast<long long>(width) * 100 / (100 - FirstIndentPercent()));
    else width += FirstIndent();
  }
  return width;
}

// --- fitting ----------------------------------------------------------------

int TLineBuilder::NextLineBreak(int from) {
  if (from < breakSearchedFrom_ || from > nextBreak_) {
    nextBreak_ = from;
    while (nextBreak_ < Length() && At(nextBreak_) != kLineBreak) ++nextBreak_;
  }
  breakSearchedFrom_ = from;
  return nextBreak_;
}

int TLineBuilder::WidestCharFrom0(int count) {
  if (count != widestCount_) {
    widest_ = 0;
    int index = 0;
    s_.FontRuns.GetFontObjAt(0, index);
    for (std::size_t r = static_cast<std::size_t>(index); r < s_.FontRuns.Count(); ++r) {
      const TFontObj* run = s_.FontRuns[r];
      if (run->Pos >= count) break;
      widest_ = std::max(widest_, run->MaxCharWidth() + run->Overhang());
    }
    widestCount_ = count;
  }
  return widest_;
}

int TLineBuilder::FitText(int start, int count, long long room, long long& width) {
  const int limit = static_cast<int>(std::clamp<long long>(room, -1, 100000000));
  width = 0;
  int fit = 0;
  int chunk = kFirstFitChunk;
  while (fit < count) {
    const int from = start + fit;
    int len = std::min(chunk, count - fit);
    if (fit + len < count && InsidePair(from + len)) ++len;  // never part a pair
    int got = 0;
    const std::u16string_view piece =
        text_.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(len));
    canvas_.GetTextExtentExPoint(piece, static_cast<int>(limit - width), &got, &extents_);
    if (got < len) {
      if (got > 0 && InsidePair(from + got)) {
        --got;  // never half a pair
        if (got > 0) width += extents_[static_cast<std::size_t>(got - 1)];
      } else if (got > 0) {
        width += extents_[static_cast<std::size_t>(got - 1)];
      }
      return fit + got;
    }
    width += extents_[static_cast<std::size_t>(len - 1)];
    fit += len;
    chunk *= 2;
  }
  return fit;
}

int TLineBuilder::FitChars(int start, int left, int y, int& floatHeight) {
  floatHeight = 0;
  floatsAtStart_ = 0;
  int c = left;
  bool breakAtEnd = false;
  const int lineBreak = NextLineBreak(start);
  if (lineBreak < start + left) {
    c = lineBreak - start;
    if (c == 0) return 1;
    breakAtEnd = true;
  }
  int leftEdge = 0, rightEdge = 0;
  EdgesAt(y, leftEdge, rightEdge);
  leftEdge += start == 0 ? s_.FirstIndent() : 0;
  const int width = rightEdge - leftEdge;

  // Shortcut: the text surely fits by the widest character of every font
  // that covers it.
  if (start == 0 && objects_.empty() && controls_.empty() &&
      static_cast<long long>(width) >= static_cast<long long>(c) * WidestCharFrom0(c))
    return c + (breakAtEnd ? 1 : 0);
  // The whole text was measured already (its overhang included) and fits.
  if (start == 0 && c == Length()) {
    const int whole = WholeWidth();
    if (whole >= 0 && whole <= width) return c;
  }

  long long used = 0;
  int count = 0;
  bool nothingPlaced = true;
  int i = start;
  while (count < c) {
    const char16_t ch = At(i);
    if (ch == kObject) {
      if (TFloatingObj* obj = objects_.FindObject(i)) {
        if (IsFloat(obj)) {
          obj->PaintedY = y;
          if (nothingPlaced) {
            used += obj->ObjWidth + HSpaces(obj);
            if (width < used) {
              if (count > 0 || floats_.NextEdgeChange(y) > y) break;
              floatHeight = PlaceAtLine(obj, y);
              floatsAtStart_ = 1;
              return 1;
            }
            floatHeight = std::max(floatHeight, PlaceAtLine(obj, y));
            ++floatsAtStart_;
          } else {
            pending_.push_back(obj);
          }
        } else {
          const int w = obj->ObjWidth + HSpaces(obj);
          if (used + w > width) break;
          used += w;
          nothingPlaced = false;
        }
        ++count;
        ++i;
        continue;
      }
    } else if (ch == kFormControl) {
      if (TFormControlObj* control = controls_.FindControl(i)) {
        const int w = control->ControlWidth() + control->HSpaceLeft + control->HSpaceRight;
        if (used + w > width) break;
        used += w;
        nothingPlaced = false;
        ++count;
        ++i;
        continue;
      }
    }
    TFontObj* run = s_.FontRuns.GetFontObjAt(i);
    const int piece = std::max(
        1, std::min({s_.FontRuns.GetFontCountAt(i, Length()), objects_.NextObjectPos(i),
                     controls_.NextControlDistance(i), c - count}));
    canvas_.SetFont(*run->Font);
    long long fitWidth = 0;
    const int fit = FitText(i, piece, width - used, fitWidth);
    count += fit;
    if (fit > 0) {
      used += fitWidth;
      nothingPlaced = false;
    }
    if (fit < piece) break;
    i += piece;
  }
  if (breakAtEnd && count == c) ++count;
  return count;
}

void TLineBuilder::AddBlankLine(int height) {
  LineRec& line = s_.LineList.emplace_back();
  line.TextHeight = height;
  s_.BoxHeight += height;
  y_ += height;
}

// The number of characters of the line that starts at `start`, from the fit
// `fit` (at least 1) and FitChars's own count k.
int TLineBuilder::LineLength(int start, int n, int fit, int k, int y, bool& lastLine, bool& retry) {
  retry = false;
  lastLine = false;
  const int end = Length();
  auto takeBlanks = [&](int len) {
    while (start + len < end && At(start + len) == kBlank) ++len;
    return len;
  };
  if (fit >= n) {
    lastLine = true;
    return n;
  }
  const int r = start + fit - 1;
  const char16_t rc = At(r);
  int len = -1;
  if (((rc == kFormControl || rc == kObject || rc == kBlank || IsWideChar(rc)) && MayBreak(r) && !IsHighSurrogate(rc)) ||
      rc == kLineBreak) {
    len = takeBlanks(fit);
  } else if (At(r + 1) == kBlank && MayBreak(r)) {
    len = takeBlanks(fit + 1);
  } else if ((At(r + 1) == kFormControl || At(r + 1) == kObject) && MayBreak(r)) {
    len = fit;
  } else {
    // Back to the last place where the line may break.
    for (int j = r; j >= start; --j) {
      const char16_t c = At(j);
      const bool breakable = c == kFormControl || c == kObject || c == kBlank || c == u'-' || c == u'?' ||
                             (IsWideChar(c) && !IsHighSurrogate(c)) ||
                             (j + 1 < end && IsWideChar(At(j + 1)) && !InsidePair(j + 1));
      if (!breakable || !MayBreak(j)) continue;
      if (j > start || c == kFormControl || c == kObject) len = takeBlanks(j - start + 1);
      break;
    }
    if (len < 0) {
      // A word longer than the line: up to its end.
      int e = r;
      while (e < end - 1) {
        const char16_t c = At(e), next = At(e + 1);
        const bool stop = c == u'-' || c == u'?' || next == kFormControl || next == kObject || next == kLineBreak ||
                          next == kBlank || (IsWideChar(next) && !InsidePair(e + 1));
        if (stop && MayBreak(e + 1)) break;
        ++e;
      }
      len = takeBlanks(e - start + 1);
      if (start + len < end && At(start + len) == kLineBreak) ++len;
      const int t = floats_.NextEdgeChange(y) - y;
      if (t > 0 && floatsAtStart_ > 0) {
        // The floats that open the line are placed already: trying the
        // line again lower down would place them again, and again below
        // that, for ever. They end the line here; the word that follows
        // looks for room on its own line.
        len = takeBlanks(floatsAtStart_);
      } else if (t > 0) {
        retry = true;
        return 0;
      } else {
        maxWidth_ = std::max(maxWidth_, s_.TextWidth(canvas_, start, true, len));
      }
    }
  }
  (void)k;
  if (InsidePair(start + len)) len = len > 1 ? len - 1 : len + 1;
  len = std::clamp(len, 1, n);
  lastLine = start + len >= end;
  return len;
}

void TLineBuilder::FinishLine(int k, int y, int floatHeight, bool lastLine) {
  const int start = lineStart_;
  const int end = start + k;
  LineRec* line = &s_.LineList.emplace_back();
  const std::size_t lineIndex = s_.LineList.size() - 1;
  bool onlyObjects = !(k == 1 && At(start) == kLineBreak);
  for (int i = start; i < end && onlyObjects; ++i) {
    const char16_t c = At(i);
    if (c != kFormControl && c != kObject && c != kLineBreak) onlyObjects = false;
  }
  int b = 0;
  int maxDescent = 0;
  if (!onlyObjects) {
    int index = 0;
    s_.FontRuns.GetFontObjAt(start, index);
    for (std::size_t r = static_cast<std::size_t>(index); r < s_.FontRuns.Count(); ++r) {
      const TFontObj* run = s_.FontRuns[r];
      if (run->Pos >= end && r != static_cast<std::size_t>(index)) break;
      b = std::max(b, run->FontHeight());
      maxDescent = std::max(maxDescent, run->Descent());
    }
  }
  if (s_.CssLineHeight >= 0) {
    const int d = s_.CssLineHeight - b;
    line->LeadAbove = d / 2;
    line->LeadBelow = d - d / 2;
  }
  auto splitMiddle = [&](int g) {
    if (b == 0) {
      const TFontObj* run = s_.FontRuns.GetFontObjAt(start);
      b = run->FontHeight();
      maxDescent = run->Descent();
    }
    const int below = (g - b) / 2;
    line->LeadBelow = std::max(line->LeadBelow, below);
    line->LeadAbove = std::max(line->LeadAbove, g - b - below);
  };
  // Only the objects and controls of the line: both lists are in
  // placeholder order.
  const auto firstObject =
      std::lower_bound(objects_.begin(), objects_.end(), start,
                       [](const std::unique_ptr<TFloatingObj>& o, int i) { return o->PlaceholderIndex < i; });
  for (auto it = firstObject; it != objects_.end(); ++it) {
    const auto& obj = *it;
    if (obj->PlaceholderIndex >= end) break;
    // A float stands where it was placed (or will be, when it waits for
    // the line's end).
    if (IsFloat(obj.get())) continue;
    obj->PaintedY = y;
    // An image button scrolls into view at its line, like other controls.
    if (auto* image = dynamic_cast<TImageObj*>(obj.get()); image && image->FormControl) image->FormControl->LayoutY = y;
    const int g = obj->ObjHeight + VSpaces(obj.get());
    switch (obj->Align) {
      case TAlignCode::Top:
        line->LeadBelow = std::max(line->LeadBelow, g - b);
        break;
      case TAlignCode::Middle:
        splitMiddle(g);
        break;
      default:
        line->LeadAbove = std::max(line->LeadAbove, g + maxDescent - b);
        break;
    }
  }
  const auto firstControl = std::lower_bound(controls_.begin(), controls_.end(), start,
                                             [](const TControlPlace& c, int i) { return c.Index < i; });
  for (auto it = firstControl; it != controls_.end(); ++it) {
    const TControlPlace& place = *it;
    if (place.Index >= end) break;
    TFormControlObj* control = place.Control;
    const int g = control->ControlHeight();
    switch (control->VertAlign) {
      case TAlignCode::Top:
        line->LeadBelow = std::max(line->LeadBelow, g - b);
        break;
      case TAlignCode::Middle:
        splitMiddle(g);
        break;
      case TAlignCode::Baseline:
        line->LeadAbove = std::max(line->LeadAbove, g - b + maxDescent);
        break;
      default:
        line->LeadAbove = std::max(line->LeadAbove, g - b);
        break;
    }
    control->LayoutY = y;
  }
  {
    int index = 0;
    s_.FontRuns.GetFontObjAt(start, index);
    for (std::size_t r = static_cast<std::size_t>(index); r < s_.FontRuns.Count(); ++r) {
      TFontObj* run = s_.FontRuns[r];
      if (run->Pos >= end && r != static_cast<std::size_t>(index)) break;
      if (!run->UrlTarget().Url.empty()) run->SetLinkY(y);
    }
  }
  line->TextHeight = b;
  line->CharCount = k;
  line->MaxDescent = maxDescent;
  int left = 0, right = 0;
  EdgesAt(y, left, right);
  left += start == 0 ? s_.FirstIndent() : 0;
  const int whole = start == 0 && k == Length() ? WholeWidth() : -1;
  const int width = whole >= 0 ? whole : s_.TextWidth(canvas_, start, true, k);
  switch (s_.AlignMode) {
    case TTextAlign::Center:
      line->XOffset = (right + left - width) / 2 - x_;
      break;
    case TTextAlign::Right:
      line->XOffset = right - x_ - width;
      break;
    case TTextAlign::Justify:
      line->XOffset = left - x_;
      if (!lastLine) {
        // The gaps the canvas widens: the blanks before the line's last
        // character.
        int gaps = 0;
        for (int i = start; i < end - 1; ++i)
          if (At(i) == kBlank) ++gaps;
        s_.LineList.SetGaps(lineIndex, gaps, right - left - width);
      }
      break;
    default:
      line->XOffset = left - x_;
      break;
  }
  line->EdgeWidth = right - left;
  const int height = b + line->LeadAbove + line->LeadBelow;
  int extent = std::max(height, floatHeight);
  lineStart_ += k;
  s_.BoxHeight += height;
  y_ = y + height;
  for (TFloatingObj* obj : pending_) {
    // The line's extent reaches down to the float's bottom, wherever it went.
    const int below = PlaceAtLine(obj, y_);
    extent = std::max(extent, platform::text::SaturateToInt(std::int64_t{height} + below));
    bottomReached_ = std::max(bottomReached_, platform::text::SaturateToInt(std::int64_t{y_} + below));
  }
  s_.LineList.SetImageExtent(lineIndex, extent);
  pending_.clear();
}

int TSection::LayOut(platform::gfx::Canvas& canvas, int x, int y, int refX, int refY, int availWidth,
                     int availHeight, IndentManager& floats, int& maxWidth, int& curPos) {
  BoxTop = ExtentTop = y;
  FirstPos = curPos;
  PosCount = Length();
  BoxHeight = 0;
  LineList.clear();
  LineList.SetBordersPending(Document && Document->Inlines.Count() > 0);
  if (Length() == 0) {
    const int h = ClearDistance(floats, y, ClearSide);
    BoxHeight = h;
    BoxBottom = ExtentBottom = y + h;
    maxWidth = 0;
    return h;
  }
  canvas.SetTextJustification(0, 0);
  if (FirstIndentPercent() > 0)
    TakeExtras().FirstIndent = static_cast<int>(static_cast<long long>(availWidth) * FirstIndentPercent() / 100);
  TLineBuilder lb(*this, canvas, floats, x);
  int leftEdge = 0, rightEdge = 0;
  lb.EdgesAt(y, leftEdge, rightEdge);
  const int width = std::min(rightEdge - leftEdge, availWidth);
  if (const int whole = OneLineWidth(leftEdge, rightEdge); whole >= 0) {
    LayOutOneLine(whole, leftEdge, rightEdge, x, y);
    maxWidth = width;
    curPos = FirstPos + PosCount;
    ReportLayoutProgress();
    return BoxHeight;
  }
  lb.maxWidth_ = width;
  for (auto& obj : Objects()) {
    obj->LayOutObject(Document, canvas, FontRuns.GetFontObjAt(obj->PlaceholderIndex), width);
    lb.maxWidth_ = std::max(lb.maxWidth_, obj->ObjWidth);
  }
  for (auto& place : Controls()) {
    TFormControlObj* control = place.Control;
    if (!control->HasControl()) continue;
    if (control->PercentWidth > 0) {
      const int spaces = control->HSpaceLeft + control->HSpaceRight;
      control->SetControlWidth(std::max(10, std::min(platform::text::MulDiv(width, control->PercentWidth, 100), width - spaces)));
    }
    lb.maxWidth_ = std::max(lb.maxWidth_, control->ControlWidth());
  }

  lb.y_ = y;
  lb.bottomReached_ = y;
  bool first = true;
  // Every step either places characters or moves down to the next change of
  // the float edges, so the loop ends.
  while (true) {
    const int n = Length() - lb.lineStart_;
    if (n <= 0) break;
    if (first) {
      first = false;
      const int c = ClearDistance(floats, lb.y_, ClearSide);
      if (c > 0) lb.AddBlankLine(c);
    }
    int floatHeight = 0;
    const int k = lb.FitChars(lb.lineStart_, n, lb.y_, floatHeight);
    const int fit = std::max(k, 1);
    lb.bottomReached_ = std::max(lb.bottomReached_, lb.y_ + floatHeight);
    if (k == 0) {
      const int t = floats.NextEdgeChange(lb.y_) - lb.y_;
      if (t > 0) {
        lb.pending_.clear();
        lb.AddBlankLine(t);
        continue;
      }
    }
    bool lastLine = false, retry = false;
    const int len = lb.LineLength(lb.lineStart_, n, fit, k, lb.y_, lastLine, retry);
    if (retry) {
      lb.pending_.clear();
      lb.AddBlankLine(floats.NextEdgeChange(lb.y_) - lb.y_);
      continue;
    }
    lb.FinishLine(len, lb.y_, floatHeight, lastLine);
  }
  curPos = FirstPos + PosCount;

  if (Document && Document->FirstBaselineSink && *Document->FirstBaselineSink == 0) {
    int top = BoxTop;
    for (const LineRec& line : LineList) {
      if (line.CharCount > 0) {
        *Document->FirstBaselineSink = top + line.TextHeight - line.MaxDescent + line.LeadAbove;
        break;
      }
      top += line.Height();
    }
  }
  BoxBottom = y + BoxHeight;
  ExtentBottom = y + std::max(lb.bottomReached_ - y, BoxHeight);
  maxWidth = lb.maxWidth_;
  ReportLayoutProgress();
  return BoxHeight;
}

int TSection::OneLineWidth(int left, int right) const {
  // What the line builder would find, without its general steps: a text
  // of characters alone in one font, measured whole already, that fits
  // between the edges with room to spare takes one line.
  if (ClearSide != TClearKind::None) return -1;
  const int whole = KnownWholeWidth(*this);
  if (whole < 0 || whole > right - left) return -1;
  const int n = Length();
  const std::u16string_view text = TextBuffer;
  bool onlyObjects = !(n == 1 && text[0] == kLineBreak);
  for (int i = 0; i < n && onlyObjects; ++i) {
    const char16_t c = text[static_cast<std::size_t>(i)];
    if (c != kFormControl && c != kObject && c != kLineBreak) onlyObjects = false;
  }
  return onlyObjects ? -1 : whole;
}

bool TSection::LayOutInEmptyCell(platform::gfx::Canvas& canvas, int y, int width, int& height, int& maxWidth,
                                 int& curPos) {
  // A cell's manager without floats has the edges 0 and `width` at every
  // height, and LayOut's first steps come to this.
  const int whole = OneLineWidth(0, width);
  if (whole < 0) return false;
  BoxTop = ExtentTop = y;
  FirstPos = curPos;
  PosCount = Length();
  LineList.clear();
  LineList.SetBordersPending(Document && Document->Inlines.Count() > 0);
  canvas.SetTextJustification(0, 0);
  LayOutOneLine(whole, 0, width, 0, y);
  maxWidth = width;
  curPos = FirstPos + PosCount;
  ReportLayoutProgress();
  height = BoxHeight;
  return true;
}

void TSection::LayOutOneLine(int whole, int left, int right, int x, int y) {
  const int n = Length();
  TFontObj* run = FontRuns[0];
  LineRec& line = LineList.emplace_back();
  const int b = run->FontHeight();
  if (CssLineHeight >= 0) {
    const int d = CssLineHeight - b;
    line.LeadAbove = d / 2;
    line.LeadBelow = d - d / 2;
  }
  if (!run->UrlTarget().Url.empty()) run->SetLinkY(y);
  line.TextHeight = b;
  line.CharCount = n;
  line.MaxDescent = run->Descent();
  switch (AlignMode) {
    case TTextAlign::Center:
      line.XOffset = (right + left - whole) / 2 - x;
      break;
    case TTextAlign::Right:
      line.XOffset = right - x - whole;
      break;
    default:
      line.XOffset = left - x;
      break;
  }
  line.EdgeWidth = right - left;
  const int height = b + line.LeadAbove + line.LeadBelow;
  LineList.SetImageExtent(LineList.size() - 1, std::max(height, 0));
  BoxHeight = height;
  if (Document && Document->FirstBaselineSink && *Document->FirstBaselineSink == 0)
    *Document->FirstBaselineSink = BoxTop + line.TextHeight - line.MaxDescent + line.LeadAbove;
  BoxBottom = y + BoxHeight;
  ExtentBottom = y + std::max(0, BoxHeight);
}

void TSection::ReportLayoutProgress() {
  if (const int number = SectionNumber(); Document && number >= 0) {
    std::vector<int>& stamps = Document->ProgressStamps;
    const auto slot = static_cast<std::size_t>(number / 50);
    if (stamps.size() <= slot) stamps.resize(slot + 1, 0);
    if (stamps[slot] != Document->LayoutCount && Document->TextRunCount > 0 && Document->Viewer) {
      const int base = Document->ProgressBase;
      Document->Viewer->LayoutProgress(
          base + static_cast<int>(static_cast<long long>(number) * (100 - base) / Document->TextRunCount));
    }
    stamps[slot] = Document->LayoutCount;
  }
}

// --- widths -----------------------------------------------------------------

void TSection::WidthRange(platform::gfx::Canvas& canvas, int& minWidth, int& maxWidth) {
  if (Objects().empty() && KnownWidthRange(minWidth, maxWidth)) return;
  minWidth = maxWidth = 0;
  const int n = Length();
  if (n == 0) return;
  canvas.SetTextJustification(0, 0);
  int floatsTotal = 0;
  for (auto& obj : Objects()) {
    obj->LayOutObject(Document, canvas, FontRuns.GetFontObjAt(obj->PlaceholderIndex), 0);
    if (obj->WidthIsPercent) continue;
    if (IsFloat(obj.get())) {
      floatsTotal += obj->ObjWidth + HSpaces(obj.get());
      // A line may break at a float, except in preformatted text, whose
      // lines end only where its own lines end.
      if (!Preformatted) TakeExtras().BreakFlags.Set(static_cast<std::size_t>(obj->PlaceholderIndex), true);
    } else {
      minWidth = std::max(minWidth, obj->ObjWidth);
    }
  }
  for (auto& place : Controls())
    if (place.Control->PercentWidth <= 0)
      minWidth = std::max(minWidth, place.Control->ControlWidth() + place.Control->HSpaceLeft + place.Control->HSpaceRight);

  const std::u16string_view text = TextBuffer;
  int widest = 0;
  int wholeWidth = -1;  // the text's when it is one segment
  for (int segStart = 0; segStart < n;) {
    int segEnd = segStart;
    while (segEnd < n && text[static_cast<std::size_t>(segEnd)] != kLineBreak) ++segEnd;
    const int w = IndentedWidth(canvas, segStart, segEnd - segStart, false);
    if (segStart == 0 && segEnd == n) wholeWidth = w;
    widest = std::max(widest, w);
    segStart = segEnd + 1;
  }
  // A word that is the whole text measures as the text (nothing to strip).
  const bool wholeIsWord = wholeWidth >= 0 && text[static_cast<std::size_t>(n - 1)] != kBlank;
  maxWidth = widest + floatsTotal;

  auto at = [&](int i) { return text[static_cast<std::size_t>(i)]; };
  auto mayBreak = [&](int i) { return BreakFlags().MayBreak(static_cast<std::size_t>(i)); };
  int i = 0;
  while (i < n) {
    while (i < n && (at(i) == kFormControl || at(i) == kObject || at(i) == kLineBreak || at(i) == kBlank)) ++i;
    if (i >= n) break;
    int j = i;
    if (IsWideChar(at(i)) && mayBreak(i)) {
      j = i + ((IsHighSurrogate(at(i)) && i + 1 < n && IsLowSurrogate(at(i + 1))) ? 2 : 1);
    } else {
      while (j < n) {
        const char16_t c = at(j);
        const bool isBreak = c == kFormControl || c == kObject || c == kLineBreak || c == kBlank || c == u'-' ||
                             c == u'?' || (IsWideChar(c) && !IsLowSurrogate(c));
        if (isBreak && mayBreak(j) && j > i) {
          if (c == u'-' || c == u'?') ++j;
          break;
        }
        if ((c == u'-' || c == u'?') && mayBreak(j)) {
          ++j;
          break;
        }
        ++j;
      }
    }
    minWidth = std::max(minWidth, i == 0 && j == n && wholeIsWord ? wholeWidth : IndentedWidth(canvas, i, j - i, true));
    i = j;
  }
  minWidth = std::max(minWidth, floatsTotal);
  KeepWidthRange(minWidth, maxWidth);
}

bool TSection::KnownWidthRange(int& minWidth, int& maxWidth) const {
  if (widths_ == 0) return false;
  if (widths_ == kWidthsInExtras) {
    minWidth = Extras().MinWidth;
    maxWidth = Extras().MaxWidth;
  } else {
    minWidth = static_cast<int>(widths_ & 0xFFFF);
    maxWidth = static_cast<int>(widths_ >> 16);
  }
  return true;
}

void TSection::KeepWidthRange(int minWidth, int maxWidth) {
  if (minWidth < 1) {
    widths_ = 0;
  } else if (minWidth < 0xFFFF && maxWidth >= 0 && maxWidth < 0xFFFF) {
    widths_ = static_cast<std::uint32_t>(minWidth) | static_cast<std::uint32_t>(maxWidth) << 16;
  } else {
    TExtras& extras = TakeExtras();
    extras.MinWidth = minWidth;
    extras.MaxWidth = maxWidth;
    widths_ = kWidthsInExtras;
  }
}

bool TSection::TakeWidthRangeOf(const TSection& twin) {
  // Runs outside links keep their fonts, so the twin's range is that of
  // its fonts now.
  int minWidth = 0, maxWidth = 0;
  if (widths_ != 0 || !twin.KnownWidthRange(minWidth, maxWidth) || FontRuns.Count() != twin.FontRuns.Count() ||
      TextBuffer.view() != twin.TextBuffer.view())
    return false;
  if ((ExtrasOrNone() || twin.ExtrasOrNone()) &&
      (!Objects().empty() || !twin.Objects().empty() || !Controls().empty() || !twin.Controls().empty() ||
       FirstIndent() != twin.FirstIndent() || FirstIndentPercent() != twin.FirstIndentPercent() ||
       !(BreakFlags() == twin.BreakFlags())))
    return false;
  for (std::size_t i = 0; i < FontRuns.Count(); ++i) {
    const TFontObj& run = *FontRuns[i];
    const TFontObj& other = *twin.FontRuns[i];
    if (run.Pos != other.Pos || run.Font != other.Font || run.LinkFonts || other.LinkFonts) return false;
  }
  KeepWidthRange(minWidth, maxWidth);
  return true;
}

std::string TSection::DumpDetails() const {
  std::string out = "lines=" + std::to_string(LineList.size());
  int first = 0;
  for (const LineRec& line : LineList) {
    out += ' ';
    out += std::to_string(first) + "+" + std::to_string(line.CharCount) + "@" + std::to_string(line.XOffset) + "h" +
           std::to_string(line.Height());
    first += line.CharCount;
  }
  // Floats are boxes of their own: where they went and how big they are.
  for (const auto& obj : Objects()) {
    if (!IsFloat(obj.get())) continue;
    out += dynamic_cast<const TPanelObj*>(obj.get()) ? " panel@" : " img@";
    out += std::to_string(obj->PlaceholderIndex) + (obj->Align == TAlignCode::FloatLeft ? " left" : " right") +
           " x=" + std::to_string(obj->FloatX) + " y=" + std::to_string(obj->PaintedY) + " " +
           std::to_string(obj->ObjWidth) + "x" + std::to_string(obj->ObjHeight);
  }
  return out;
}
