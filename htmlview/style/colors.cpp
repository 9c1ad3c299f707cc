/*
 * Turns colour texts into integers with red in the lowest byte, then green, then blue. ParseColor
 * is the way in: it trims and lower-cases the text, compares it with the one answer kept in
 * g_cache, and otherwise tries a colour name, then rgb(), then hex digits. Names are found by
 * binary search in a sorted list built from kColors on first use. Colours from rgb() and hex
 * digits carry PaletteRelative, while named ones come back without it. g_cache is shared by all
 * callers and has no lock, so calls must not overlap.
 */
#include "htmlview/style/colors.h"

#include <algorithm>
#include <string>
#include <vector>

#include "htmlview/style/property_value.h"
#include "platform/text/case.h"
#include "platform/text/numbers.h"
#include "platform/text/rounding.h"
#include "htmlview/style/text_util.h"

namespace {

// One row of the source table. The rows may stand in any order, since BuildColorList sorts its own
// copy.
struct NamedColor {
  // Must be lower case: ParseColor lower-cases the text before the lookup, and the comparison is
  // exact.
  const char* Name;
  std::uint32_t Value;
  // When false, Value is already in its final form and is taken over bit for bit, as for
  // "transparent" and the system colours.
  bool IsRgb;  // Value written as 0xRRGGBB
};

// The colour keywords with their sRGB values, "transparent" and the system colours.
constexpr NamedColor kColors[] = {
    {"transparent", 0x1FFFFFFF, false},
    {"aliceblue", 0xF0F8FF, true}, {"antiquewhite", 0xFAEBD7, true}, {"aqua", 0x00FFFF, true},
    {"aquamarine", 0x7FFFD4, true}, {"azure", 0xF0FFFF, true}, {"beige", 0xF5F5DC, true},
    {"bisque", 0xFFE4C4, true}, {"black", 0x000000, true}, {"blanchedalmond", 0xFFEBCD, true},
    {"blue", 0x0000FF, true}, {"blueviolet", 0x8A2BE2, true}, {"brown", 0xA52A2A, true},
    {"burlywood", 0xDEB887, true}, {"cadetblue", 0x5F9EA0, true}, {"chartreuse", 0x7FFF00, true},
    {"chocolate", 0xD2691E, true}, {"coral", 0xFF7F50, true}, {"cornflowerblue", 0x6495ED, true},
    {"cornsilk", 0xFFF8DC, true}, {"crimson", 0xDC143C, true}, {"cyan", 0x00FFFF, true},
    {"darkblue", 0x00008B, true}, {"darkcyan", 0x008B8B, true}, {"darkgoldenrod", 0xB8860B, true},
    {"darkgray", 0xA9A9A9, true}, {"darkgreen", 0x006400, true}, {"darkgrey", 0xA9A9A9, true},
    {"darkkhaki", 0xBDB76B, true}, {"darkmagenta", 0x8B008B, true},
    {"darkolivegreen", 0x556B2F, true}, {"darkorange", 0xFF8C00, true},
    {"darkorchid", 0x9932CC, true}, {"darkred", 0x8B0000, true}, {"darksalmon", 0xE9967A, true},
    {"darkseagreen", 0x8FBC8F, true}, {"darkslateblue", 0x483D8B, true},
    {"darkslategray", 0x2F4F4F, true}, {"darkslategrey", 0x2F4F4F, true},
    {"darkturquoise", 0x00CED1, true}, {"darkviolet", 0x9400D3, true},
    {"deeppink", 0xFF1493, true}, {"deepskyblue", 0x00BFFF, true}, {"dimgray", 0x696969, true},
    {"dimgrey", 0x696969, true}, {"dodgerblue", 0x1E90FF, true}, {"firebrick", 0xB22222, true},
    {"floralwhite", 0xFFFAF0, true}, {"forestgreen", 0x228B22, true},
    {"fuchsia", 0xFF00FF, true}, {"gainsboro", 0xDCDCDC, true}, {"ghostwhite", 0xF8F8FF, true},
    {"gold", 0xFFD700, true}, {"goldenrod", 0xDAA520, true}, {"gray", 0x808080, true},
    {"grey", 0x808080, true}, {"green", 0x008000, true}, {"greenyellow", 0xADFF2F, true},
    {"honeydew", 0xF0FFF0, true}, {"hotpink", 0xFF69B4, true}, {"indianred", 0xCD5C5C, true},
    {"indigo", 0x4B0082, true}, {"ivory", 0xFFFFF0, true}, {"khaki", 0xF0E68C, true},
    {"lavender", 0xE6E6FA, true}, {"lavenderblush", 0xFFF0F5, true},
    {"lawngreen", 0x7CFC00, true}, {"lemonchiffon", 0xFFFACD, true},
    {"lightblue", 0xADD8E6, true}, {"lightcoral", 0xF08080, true}, {"lightcyan", 0xE0FFFF, true},
    {"lightgoldenrodyellow", 0xFAFAD2, true}, {"lightgray", 0xD3D3D3, true},
    {"lightgreen", 0x90EE90, true}, {"lightgrey", 0xD3D3D3, true},
    {"lightpink", 0xFFB6C1, true}, {"lightsalmon", 0xFFA07A, true},
    {"lightseagreen", 0x20B2AA, true}, {"lightskyblue", 0x87CEFA, true},
    {"lightslategray", 0x778899, true}, {"lightslategrey", 0x778899, true},
    {"lightsteelblue", 0xB0C4DE, true}, {"lightyellow", 0xFFFFE0, true},
    {"lime", 0x00FF00, true}, {"limegreen", 0x32CD32, true}, {"linen", 0xFAF0E6, true},
    {"magenta", 0xFF00FF, true}, {"maroon", 0x800000, true},
    {"mediumaquamarine", 0x66CDAA, true}, {"mediumblue", 0x0000CD, true},
    {"mediumorchid", 0xBA55D3, true}, {"mediumpurple", 0x9370DB, true},
    {"mediumseagreen", 0x3CB371, true}, {"mediumslateblue", 0x7B68EE, true},
    {"mediumspringgreen", 0x00FA9A, true}, {"mediumturquoise", 0x48D1CC, true},
    {"mediumvioletred", 0xC71585, true}, {"midnightblue", 0x191970, true},
    {"mintcream", 0xF5FFFA, true}, {"mistyrose", 0xFFE4E1, true}, {"moccasin", 0xFFE4B5, true},
    {"navajowhite", 0xFFDEAD, true}, {"navy", 0x000080, true}, {"oldlace", 0xFDF5E6, true},
    {"olive", 0x808000, true}, {"olivedrab", 0x6B8E23, true}, {"orange", 0xFFA500, true},
    {"orangered", 0xFF4500, true}, {"orchid", 0xDA70D6, true},
    {"palegoldenrod", 0xEEE8AA, true}, {"palegreen", 0x98FB98, true},
    {"paleturquoise", 0xAFEEEE, true}, {"palevioletred", 0xDB7093, true},
    {"papayawhip", 0xFFEFD5, true}, {"peachpuff", 0xFFDAB9, true}, {"peru", 0xCD853F, true},
    {"pink", 0xFFC0CB, true}, {"plum", 0xDDA0DD, true}, {"powderblue", 0xB0E0E6, true},
    {"purple", 0x800080, true}, {"red", 0xFF0000, true}, {"rosybrown", 0xBC8F8F, true},
    {"royalblue", 0x4169E1, true}, {"saddlebrown", 0x8B4513, true}, {"salmon", 0xFA8072, true},
    {"sandybrown", 0xF4A460, true}, {"seagreen", 0x2E8B57, true}, {"seashell", 0xFFF5EE, true},
    {"sienna", 0xA0522D, true}, {"silver", 0xC0C0C0, true}, {"skyblue", 0x87CEEB, true},
    {"slateblue", 0x6A5ACD, true}, {"slategray", 0x708090, true}, {"slategrey", 0x708090, true},
    {"snow", 0xFFFAFA, true}, {"springgreen", 0x00FF7F, true}, {"steelblue", 0x4682B4, true},
    {"tan", 0xD2B48C, true}, {"teal", 0x008080, true}, {"thistle", 0xD8BFD8, true},
    {"tomato", 0xFF6347, true}, {"turquoise", 0x40E0D0, true}, {"violet", 0xEE82EE, true},
    {"wheat", 0xF5DEB3, true}, {"white", 0xFFFFFF, true}, {"whitesmoke", 0xF5F5F5, true},
    {"yellow", 0xFFFF00, true}, {"yellowgreen", 0x9ACD32, true},
    // System colours.
    {"background", 0x80000001, false}, {"activecaption", 0x80000002, false},
    {"inactivecaption", 0x80000003, false}, {"menu", 0x80000004, false},
    {"window", 0x80000005, false}, {"windowframe", 0x80000006, false},
    {"menutext", 0x80000007, false}, {"windowtext", 0x80000008, false},
    {"captiontext", 0x80000009, false}, {"activeborder", 0x8000000A, false},
    {"inactiveborder", 0x8000000B, false}, {"appworkspace", 0x8000000C, false},
    {"highlight", 0x8000000D, false}, {"highlighttext", 0x8000000E, false},
    {"buttonface", 0x8000000F, false}, {"buttonshadow", 0x80000010, false},
    {"graytext", 0x80000011, false}, {"buttontext", 0x80000012, false},
    {"inactivecaptiontext", 0x80000013, false}, {"buttonhighlight", 0x80000014, false},
    {"threeddarkshadow", 0x80000015, false}, {"threedlightshadow", 0x80000014, false},
    {"infotext", 0x80000017, false}, {"infobackground", 0x80000018, false},
    {"scrollbar", 0x80000000, false}, {"threedface", 0x8000000F, false},
    {"threedhighlight", 0x80000016, false}, {"threedshadow", 0x80000010, false},
};

// A row of the sorted list. Color has its bytes in the final order, so a lookup needs no further
// conversion.
struct ColorEntry {
  std::string Name;
  std::int32_t Color;
};

// Builds the colour list, the table sorted by name, on the first call and
// keeps it for the life of the program; later calls return it.
const std::vector<ColorEntry>& BuildColorList() {
  static const std::vector<ColorEntry> list = [] {
    std::vector<ColorEntry> result;
    for (const NamedColor& c : kColors) {
      std::uint32_t v = c.Value;
      // Swaps the red and blue bytes and leaves green in place: aliceblue, written 0xF0F8FF, is
      // stored as 0xFFF8F0.
      if (c.IsRgb) v = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
      result.push_back({c.Name, static_cast<std::int32_t>(v)});
    }
    // FindColorName searches by halves and needs exactly this order, so both comparisons must
    // change together.
    std::sort(result.begin(), result.end(),
              [](const ColorEntry& a, const ColorEntry& b) { return a.Name < b.Name; });
    return result;
  }();
  return list;
}

// Expects a name already in lower case. When the name is not in the list, color is left untouched.
bool FindColorName(const std::string& name, std::int32_t& color) {
  const auto& list = BuildColorList();
  auto it = std::lower_bound(list.begin(), list.end(), name,
                             [](const ColorEntry& e, const std::string& n) { return e.Name < n; });
  // lower_bound gives the first name not less than the one sought, which may be a different one:
  // "gree" lands on "green". Hence the check for equality.
  if (it == list.end() || it->Name != name) return false;
  color = it->Color;
  return true;
}

// One component of rgb(): a percentage of 255 or a plain integer, clamped to 0-255.
int RgbComponent(std::string_view part) {
  part = TrimBlanks(part);
  std::size_t percent = part.find('%');
  if (percent != std::string_view::npos) {
    double x = platform::text::StrToFloatDef(TrimBlanks(part.substr(0, percent)), 0);
    // Written as a negation so that NaN gives 0 along with zero and negative percentages.
    if (!(x > 0)) return 0;
    // Answering here keeps huge percentages out of the multiplication and the rounding to int
    // below.
    if (x >= 100) return 255;
    // x * 255 / 100 keeps exact halves exact (50% is 127.5, not 127.4999).
    return std::clamp(platform::text::RoundHalfEven(x * 255 / 100), 0, 255);
  }
  std::int32_t v = platform::text::StrToIntDef(part, 0);
  return std::clamp(v, 0, 255);
}

// Takes the text from just after "rgb" and reads what lies between the first "(" and the first
// ")". It fails only when the parentheses are missing or in the wrong order; odd components do not
// make it fail. "(255, 128, 0)" gives 0x0080FF combined with PaletteRelative.
bool ParseRGB(std::string_view text, std::int32_t& color) {
  std::size_t open = text.find('(');
  std::size_t close = text.find(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return false;
  std::string_view inner = text.substr(open + 1, close - open - 1);
  std::string_view parts[3];
  // Cuts at the first two commas. When a comma is missing, the rest goes to the current part and
  // the later parts stay empty; the third part takes all that remains, further commas included.
  for (int i = 0; i < 2; ++i) {
    std::size_t comma = inner.find(',');
    if (comma == std::string_view::npos) {
      parts[i] = inner;
      inner = {};
    } else {
      parts[i] = inner.substr(0, comma);
      inner.remove_prefix(comma + 1);
    }
  }
  parts[2] = inner;
  int r = RgbComponent(parts[0]);
  int g = RgbComponent(parts[1]);
  int b = RgbComponent(parts[2]);
  // Each component is within 0 to 255 by now, so the shifted bytes cannot run into each other.
  color = (b << 16 | g << 8 | r) | PaletteRelative;
  return true;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Reads up to eight hex digits, with a "#" in front required only if needHash is set. The text is
// taken by value because it is cut down on the way. color is written only on success.
bool ParseHexColor(std::string t, bool needHash, std::int32_t& color) {
  // Everything up to the last "#" is dropped, so "##ff8800" reads as "ff8800".
  std::size_t hash = t.find('#');
  if (hash == std::string::npos) {
    if (needHash) return false;
  } else {
    while ((hash = t.find('#')) != std::string::npos) t.erase(0, hash + 1);
  }
  std::string s(TrimBlanks(t));
  // Short forms have each digit doubled: "f80" becomes "ff8800". This also applies to one or two
  // digits, so "f" becomes "ff", which is a blue value.
  if (!s.empty() && s.size() <= 3) {
    std::string doubled;
    for (char c : s) doubled += std::string(2, c);
    s = doubled;
  }
  // Eight digits are the most that fit the 32 bits of v.
  if (s.empty() || s.size() > 8) return false;
  std::uint32_t v = 0;
  for (char c : s) {
    if (!IsHexDigit(c)) return false;
    // Needs the digit check above: a valid character up to '9' is a decimal digit and the others
    // are letters. Setting bit 0x20 makes a letter lower case, so 'B' counts as 11.
    v = v * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  // Swaps red and blue as for the named colours, and drops whatever lies above the lowest six
  // digits: "11223344" keeps 223344 and becomes 0x443322.
  v = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
  color = static_cast<std::int32_t>(v) | PaletteRelative;
  return true;
}

// The last text that parsed, with the hash rule it was read under.
struct ColorCache {
  // False until a first text has parsed, so the initial values are never taken for an answer.
  bool Valid = false;
  // Trimmed and in lower case, the form in which ParseColor compares it.
  std::string Text;
  // Part of the match because the same text can parse under one rule and fail under the other:
  // "ff0000" is a colour only when no hash is needed.
  bool NeedHash = false;
  std::int32_t Color = 0;
} g_cache;

}  // namespace

// Returns false and leaves color as it was when the text is no colour, so a caller may set its own
// default beforehand.
bool ParseColor(std::string_view text, bool needHash, std::int32_t& color) {
  // Normalising comes before the cache check, so " Red " and "red" share one kept answer.
  std::string t = platform::text::AsciiLowerCase(TrimBlanks(text));
  if (g_cache.Valid && g_cache.NeedHash == needHash && g_cache.Text == t) {
    color = g_cache.Color;
    return true;
  }
  bool ok = false;
  std::int32_t result = 0;
  // Texts starting with "#" or containing "rgb(" cannot be names, so they skip the search. An
  // empty text skips it too and then fails in ParseHexColor.
  if (!t.empty() && t[0] != '#' && t.find("rgb(") == std::string::npos &&
      FindColorName(t, result)) {
    // Looks for "rgb" without the parenthesis, so "rgb (1,2,3)" with a blank is read as well. Once
    // "rgb" is found, a failure in ParseRGB is final and hex is not tried.
    ok = true;
  } else if (std::size_t rgb = t.find("rgb"); rgb != std::string::npos) {
    ok = ParseRGB(std::string_view(t).substr(rgb + 3), result);
  } else {
    ok = ParseHexColor(t, needHash, result);
  }
  if (!ok) return false;
  // Reached only on success: a text that fails is parsed anew each time and does not push out the
  // kept colour.
  g_cache = {true, t, needHash, result};
  color = result;
  return true;
}
