#pragma once
// One style property value and the marker numbers the style code shares.

#include <array>
#include <cstdint>
#include <string>
#include <variant>

// A property value: not set, a text, a 32-bit integer, a byte or a double.
using TPropValue = std::variant<std::monostate, std::string, std::int32_t, std::uint8_t, double>;

constexpr int PropertyCount = 56;

// A box value that was never set.
constexpr std::int32_t NotSetMarker = -12345678;
// "auto".
constexpr std::int32_t AutoMarker = -12348765;
// The collapsible 14-pixel paragraph space of the default style sheet.
constexpr std::int32_t ParaSpaceMarker = AutoMarker - 1;
// No colour.
constexpr std::int32_t NoColor = 0x1FFFFFFF;
// Marks a colour given by number, so 8-bit displays map it into the palette.
constexpr std::int32_t PaletteRelative = 0x02000000;

// Indexes of the property table, in table order.
namespace StyleProp {
enum Index : int {
  FontFamily, FontSize, FontStyle, FontWeight, TextAlign, TextDecoration, BorderStyle, Color,
  BackgroundColor, BorderColor,
  MarginTop, MarginRight, MarginBottom, MarginLeft,
  PaddingTop, PaddingRight, PaddingBottom, PaddingLeft,
  BorderTopWidth, BorderRightWidth, BorderBottomWidth, BorderLeftWidth,
  BorderTopColor, BorderRightColor, BorderBottomColor, BorderLeftColor,
  BorderTopStyle, BorderRightStyle, BorderBottomStyle, BorderLeftStyle,
  Width, Height, Top, Left, Right, Bottom,
  Visibility, LineHeight, BackgroundImage, BackgroundPosition, BackgroundRepeat,
  BackgroundAttachment, VerticalAlign, Position, ZIndex, ListStyleType, ListStyleImage,
  Float, Clear, TextIndent, PageBreakBefore, PageBreakAfter, PageBreakInside,
  TextTransform, FontVariant, Display,
};
}  // namespace StyleProp

// The 56 property names, in table order.
extern const std::array<const char*, PropertyCount> PropertyNames;

// Queries on a value. "Integer" means a 32-bit integer or a byte.
inline bool IsEmpty(const TPropValue& v) { return std::holds_alternative<std::monostate>(v); }
inline bool IsText(const TPropValue& v) { return std::holds_alternative<std::string>(v); }
inline bool IsDouble(const TPropValue& v) { return std::holds_alternative<double>(v); }
inline bool IsInteger(const TPropValue& v) {
  return std::holds_alternative<std::int32_t>(v) || std::holds_alternative<std::uint8_t>(v);
}
// The same kind and value (as ==, without the general variant comparison).
inline bool SameValue(const TPropValue& a, const TPropValue& b) {
  if (a.index() != b.index()) return false;
  switch (a.index()) {
    case 1: return *std::get_if<std::string>(&a) == *std::get_if<std::string>(&b);
    case 2: return *std::get_if<std::int32_t>(&a) == *std::get_if<std::int32_t>(&b);
    case 3: return *std::get_if<std::uint8_t>(&a) == *std::get_if<std::uint8_t>(&b);
    case 4: return *std::get_if<double>(&a) == *std::get_if<double>(&b);
    default: return true;
  }
}
// SameValue over the rows [first, first + count) of two row arrays; the
// common integer rows are compared without the general switch.
inline bool SameRows(const TPropValue* a, const TPropValue* b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t kind = a[i].index();
    if (kind != b[i].index()) return false;
    if (kind == 2) {
      if (*std::get_if<std::int32_t>(&a[i]) != *std::get_if<std::int32_t>(&b[i])) return false;
    } else if (kind != 0 && !SameValue(a[i], b[i])) {
      return false;
    }
  }
  return true;
}
// The text, or an empty text for any other kind.
inline const std::string kNoText;
inline const std::string& TextOf(const TPropValue& v) {
  const std::string* s = std::get_if<std::string>(&v);
  return s ? *s : kNoText;
}
// The integer of an integer value, or `fallback` for any other kind.
std::int32_t IntegerOf(const TPropValue& v, std::int32_t fallback);
// Conversion as a variant would do it: integers and doubles (rounded, saturated),
// texts holding a number; `fallback` for anything else.
std::int32_t ConvertToInt(const TPropValue& v, std::int32_t fallback);
double ConvertToDouble(const TPropValue& v, double fallback);
