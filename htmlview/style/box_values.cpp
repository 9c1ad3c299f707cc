/*
 * Turns CSS length, font size, border style and url texts into numbers and strings, and fills the
 * rows of an element's box from its property values. The box functions send their length texts to
 * ConvertLength, directly or through LengthOrNumber, and so share its clamping and its handling of
 * unknown units. BorderBoxOf resolves a whole box except the vertical margins, which VMarginsOf
 * fills, and TBoxProps::BorderBox keeps its last two answers for reuse. The default font size is
 * state for the whole program, and FontSizeOf scales the size keywords from it.
 */
#include "htmlview/style/box_values.h"

#include <algorithm>
#include <cmath>

#include "htmlview/style/text_util.h"
#include "platform/gfx/font.h"
#include "platform/text/numbers.h"
#include "platform/text/rounding.h"

namespace {

// In points. FontSizeOf also falls back to it for an unknown unit and for NaN.
double g_defaultFontSize = 12;

// Font sizes beyond this many points are clamped; pixel heights are clamped later.
constexpr double MaxFontPoints = 100000;

// The number at the start of a length and the unit after it. An "e" ends the
// number, so "2em" is 2 with the unit "em".
double SplitNumber(std::string_view text, std::string_view& unit) {
  double value = 0;
  std::size_t used = platform::text::ParseFloatPrefix(text, value);
  std::size_t e = text.find_first_of("eE");
  if (e != std::string_view::npos && e < used) used = platform::text::ParseFloatPrefix(text.substr(0, e), value);
  // With no number at the front the whole text becomes the unit. FontSizeOf relies on this to meet
  // keywords such as "x-large" as units.
  if (used == 0) value = 0;
  unit = text.substr(used);
  return value;
}

// NaN is dealt with first because std::clamp would let it through. Clamping comes before rounding
// so that the result fits an int.
int RoundPixels(double pixels) {
  if (std::isnan(pixels)) return 0;
  pixels = std::clamp(pixels, -double(MaxLengthPixels), double(MaxLengthPixels));
  return platform::text::RoundHalfEven(pixels);
}

}  // namespace

int ScreenPixelsPerInch() { return platform::gfx::kPixelsPerInch; }

double DefaultFontSize() { return g_defaultFontSize; }
void SetDefaultFontSize(double points) { g_defaultFontSize = points; }

// Units match in lower case only. A unit outside the list, which includes words such as "auto",
// gives defaultValue, but an empty text counts as a bare 0. With base 300, "50%" gives 150, and a
// bare "2" gives 600 when relative is set and 2 when it is not.
int ConvertLength(std::string_view text, bool relative, int base, int emSize, int exSize,
                  int defaultValue) {
  std::string_view unit;
  double x = SplitNumber(TrimBlanks(text), unit);
  unit = TrimBlanks(unit);
  const double ppi = ScreenPixelsPerInch();
  double px;
  if (unit == "in") px = x * ppi;
  else if (unit == "cm") px = x * ppi / 2.54;
  else if (unit == "mm") px = x * ppi / 25.4;
  else if (unit == "pt") px = x * ppi / 72;
  else if (unit == "px") px = x;
  else if (unit == "pc") px = x * ppi / 6;
  else if (unit == "em") px = x * emSize;
  else if (unit == "ex") px = x * exSize;
  else if (unit == "%") px = x * base / 100;
  else if (unit.empty()) px = relative ? x * base : x;
  else return defaultValue;
  return RoundPixels(px);
}

// The text must arrive trimmed: unlike in ConvertLength, a blank before or after the unit makes it
// unknown and gives the default size. With a parent of 12 points, "150%" and "1.5em" both give 18
// and "smaller" gives 9.
double FontSizeOf(std::string_view text, double parentSize) {
  std::string_view unit;
  double x = SplitNumber(text, unit);
  const double ppi = ScreenPixelsPerInch();
  const double p = parentSize;
  const double d = g_defaultFontSize;
  // With a default of 12 the keywords from xx-small to xx-large give 8, 10, 12, 14.4, 18, 24 and
  // 36 points, so "small" is the default size itself.
  double points;
  if (unit == "in") points = x * 72;
  else if (unit == "cm") points = x * 72 / 2.54;
  else if (unit == "mm") points = x * 72 / 25.4;
  else if (unit == "pt") points = x;
  else if (unit == "px" || unit.empty()) points = x * 72 / ppi;
  else if (unit == "pc") points = x * 12;
  else if (unit == "em") points = x * p;
  else if (unit == "ex") points = x * p / 2;
  else if (unit == "%") points = x * p / 100;
  else if (unit == "smaller") points = p * 0.75;
  else if (unit == "larger") points = p * 1.25;
  else if (unit == "xx-small") points = d / 1.5;
  else if (unit == "x-small") points = d / 1.2;
  else if (unit == "small") points = d;
  else if (unit == "medium") points = d * 1.2;
  else if (unit == "large") points = d * 1.5;
  else if (unit == "x-large") points = d * 2;
  else if (unit == "xx-large") points = d * 3;
  else points = d;
  if (std::isnan(points)) return d;
  return std::clamp(points, -MaxFontPoints, MaxFontPoints);
}

// The code is the position in names, so reordering the array changes the codes. BorderBoxOf
// depends on "none" being 0.
int BorderStyleFromString(std::string_view text) {
  static constexpr std::string_view names[] = {"none",  "solid",  "inset",  "outset", "groove",
                                               "ridge", "dashed", "dotted", "double"};
  for (int i = 0; i < 9; ++i)
    if (text == names[i]) return i;
  return 0;
}

std::string UrlFromValue(const TPropValue& value) {
  if (!IsText(value)) return {};
  std::string_view s = TextOf(value);
  std::size_t at = s.find("url(");
  if (at == std::string_view::npos) return {};
  s.remove_prefix(at + 4);
  std::size_t close = s.find(')');
  // Without a closing parenthesis the rest of the text is taken.
  if (close != std::string_view::npos) s = s.substr(0, close);
  if (s.size() > 2 && (s.front() == '"' || s.front() == '\'')) s = s.substr(1, s.size() - 2);
  return std::string(s);
}

namespace {

// Text through ConvertLength, a number other than NotSetMarker as it is, else `otherwise`.
// (Inline and kind by kind: every box of a page comes through here.)
inline int LengthOrNumber(const TPropValue& v, int base, int emSize, int exSize, int defaultValue,
                          int otherwise) {
  // The two fallbacks differ: `otherwise` answers for a value that is not set, defaultValue for a
  // text whose unit ConvertLength does not know.
  if (const auto* n = std::get_if<std::int32_t>(&v)) return *n != NotSetMarker ? *n : otherwise;
  if (const auto* b = std::get_if<std::uint8_t>(&v)) return *b;
  if (const auto* s = std::get_if<std::string>(&v)) return ConvertLength(*s, false, base, emSize, exSize, defaultValue);
  return otherwise;
}

// IntegerOf, inline.
inline std::int32_t IntegerOrZero(const TPropValue& v) {
  if (const auto* n = std::get_if<std::int32_t>(&v)) return *n;
  if (const auto* b = std::get_if<std::uint8_t>(&v)) return *b;
  return 0;
}

// A colour row: none when empty, a number as it is, else ConvertToInt.
inline std::int32_t ColorOrNone(const TPropValue& v) {
  if (const auto* n = std::get_if<std::int32_t>(&v)) return *n;
  return IsEmpty(v) ? NoColor : ConvertToInt(v, NoColor);
}

bool IsAuto(const TPropValue& v) {
  const auto* s = std::get_if<std::string>(&v);
  return s && *s == "auto";
}

}  // namespace

// Walks the rows in index order and leaves the vertical margin rows of m as they were. autoCount
// ends as the number of auto values among the left margin, the right margin and the width.
void BorderBoxOf(const TBoxProps& v, int width, int height, int emSize, int exSize,
                 int& autoCount, TBoxArray& m) {
  using namespace StyleProp;
  autoCount = 0;
  for (int i = BackgroundColor; i <= Bottom; ++i) {
    const int base = i == Height ? height : width;
    const TPropValue& value = v[i];
    switch (i) {
      case BackgroundColor:
      case BorderColor:
        m[i] = ColorOrNone(value);
        break;
      case MarginTop:
      case MarginBottom:
        break;
      case MarginRight:
      case MarginLeft:
        if (IsAuto(value)) {
          m[i] = AutoMarker;
          ++autoCount;
        } else {
          m[i] = LengthOrNumber(value, base, emSize, exSize, 0, 0);
        }
        break;
      case BorderTopWidth:
      case BorderRightWidth:
      case BorderBottomWidth:
      case BorderLeftWidth:
        // The style row of a side lies 8 past its width row. Style 0 makes the border 0 wide,
        // whatever width was given.
        if (IntegerOrZero(v[i + 8]) == 0) {
          m[i] = 0;
        } else if (const auto* t = std::get_if<std::string>(&value)) {
          m[i] = *t == "thin"     ? 2
                 : *t == "medium" ? 4
                 : *t == "thick"  ? 6
                                  : ConvertLength(*t, false, base, emSize, exSize, 4);
        } else if (IsInteger(value)) {
          const int n = IntegerOrZero(value);
          m[i] = n == NotSetMarker ? 4 : n;
        }
        break;
      case Width:
        // "auto" is no known unit, so it comes back as AutoMarker through defaultValue. A width
        // that is not set counts as auto too.
        m[i] = LengthOrNumber(value, base, emSize, exSize, AutoMarker, AutoMarker);
        if (m[i] == AutoMarker) ++autoCount;
        break;
      case Top:
      case Left:
      case Right:
      case Bottom:
        m[i] = LengthOrNumber(value, base, emSize, exSize, AutoMarker, AutoMarker);
        break;
      default:  // paddings, height, border colours and styles
        m[i] = LengthOrNumber(value, base, emSize, exSize, 0, 0);
        // A percentage height covers borders and paddings, so they are taken off, which needs
        // their rows resolved earlier in the loop. For example, 50% of 400 with borders of 2 and
        // paddings of 10 leaves 200 - 24 = 176.
        if (i == Height && IsText(value) && Contains(*std::get_if<std::string>(&value), "%"))
          m[i] -= m[BorderTopWidth] + m[BorderBottomWidth] + m[PaddingTop] + m[PaddingBottom];
        break;
    }
  }
}

// The result points into kept_, and a later call may overwrite it, so use or copy it before asking
// again.
const TBoxArray* TBoxProps::BorderBox(int width, int height, int emSize, int exSize, int& autoCount) const {
  using namespace StyleProp;
  TKept& kept = kept_;
  if (!kept.Known) {
    kept = TKept();
    for (int i = BackgroundColor; i <= Bottom; ++i) {
      const TPropValue& value = (*this)[i];
      if (const auto* t = std::get_if<std::string>(&value)) {
        if (t->find('%') != std::string::npos) (i == Height ? kept.ByHeight : kept.ByWidth) = true;
        // Catches "em" and "ex". Words such as "medium" match as well, which only makes the key
        // stricter than needed.
        if (t->find_first_of("eE") != std::string::npos) kept.ByFont = true;
      } else if (i >= BorderTopWidth && i <= BorderLeftWidth && !IsInteger(value) &&
                 IntegerOrZero((*this)[i + 8]) != 0) {
        kept.Unkept = true;  // BorderBoxOf leaves the width it was given
      }
    }
    kept.Known = true;
  }
  if (kept.Unkept) return nullptr;
  // Inputs the values do not depend on become 0, so a change in them still finds the kept box.
  const std::array<int, 4> key{kept.ByWidth ? width : 0, kept.ByHeight ? height : 0, kept.ByFont ? emSize : 0,
                               kept.ByFont ? exSize : 0};
  for (const TKeptBox& box : kept.Boxes)
    if (box.Valid && box.Key == key) {
      autoCount = box.AutoCount;
      return &box.Box;
    }
  // The two slots are overwritten in turn; a hit does not change which is next.
  TKeptBox& box = kept.Boxes[kept.Next];
  kept.Next ^= 1;
  // BorderBoxOf skips the vertical margins, so without this reset they would keep what the slot
  // held before.
  box.Box = TBoxArray();
  BorderBoxOf(*this, width, height, emSize, exSize, box.AutoCount, box.Box);
  box.Key = key;
  box.Valid = true;
  autoCount = box.AutoCount;
  return &box.Box;
}

// A text with an unknown unit, "auto" included, gives 0, as does a value that is not set.
// ParaSpaceMarker gives 14 pixels and raises the flag of its side, so the caller can tell it from
// a plain 14.
void VMarginsOf(const TBoxProps& v, int base, int emSize, int exSize, TBoxArray& m,
                bool& topIsPara, bool& bottomIsPara) {
  topIsPara = bottomIsPara = false;
  for (int i : {StyleProp::MarginTop, StyleProp::MarginBottom}) {
    const TPropValue& value = v[i];
    int result = 0;
    if (IsText(value)) {
      result = ConvertLength(TextOf(value), false, base, emSize, exSize, 0);
    } else if (IsInteger(value)) {
      int n = IntegerOf(value, NotSetMarker);
      if (n == ParaSpaceMarker) {
        result = 14;
        (i == StyleProp::MarginTop ? topIsPara : bottomIsPara) = true;
      } else if (n != NotSetMarker) {
        result = n;
      }
    }
    m[i] = result;
  }
}

// The base of -100 turns a percentage into its negated number: "10%" gives -10. A padding that is
// not set gives -1.
void PaddingsOf(const TBoxProps& v, int emSize, int exSize, TBoxArray& m) {
  for (int i = StyleProp::PaddingTop; i <= StyleProp::PaddingLeft; ++i)
    m[i] = LengthOrNumber(v[i], -100, emSize, exSize, 0, -1);
}

// Rows that are not set keep NotSetMarker, so the caller can tell them from a given 0. "auto"
// gives 0 for a margin and AutoMarker for width or height. Percentages of the height use the same
// base as those of the width.
void ImageBoxOf(const TBoxProps& v, int base, int emSize, int exSize, TBoxArray& m) {
  for (int i = StyleProp::MarginTop; i <= StyleProp::MarginLeft; ++i)
    m[i] = LengthOrNumber(v[i], base, emSize, exSize, 0, NotSetMarker);
  for (int i : {StyleProp::Width, StyleProp::Height})
    m[i] = LengthOrNumber(v[i], base, emSize, exSize, AutoMarker, NotSetMarker);
}
