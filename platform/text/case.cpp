/*
 * Folds letter case in three families: ASCII by arithmetic, ANSI bytes through two 256-entry
 * tables, and UTF-16 units through Qt's QChar. The byte tables are derived from the wide
 * functions: each byte is decoded, folded as a wide character and encoded back. They are built
 * once, when an ANSI function first needs them, and only read afterwards. Folding maps one unit to
 * one unit, so a folded string keeps its length.
 */
#include "platform/text/case.h"

#include <QChar>

#include <array>

#include "platform/text/codepage.h"

namespace platform::text {
namespace {

struct AnsiTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
  AnsiTables() {
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
    // The ANSI page is single-byte, so wide[i] is the character of byte i.
    std::u16string wide = MultiByteToWide(kCodePageAnsi, all);
    for (int i = 0; i < 256; ++i) {
      upper[i] = lower[i] = static_cast<unsigned char>(i);
      char16_t u = WideUpper(wide[i]);
      char16_t l = WideLower(wide[i]);
      std::string ub = WideToMultiByte(kCodePageAnsi, std::u16string_view(&u, 1));
      std::string lb = WideToMultiByte(kCodePageAnsi, std::u16string_view(&l, 1));
      // A byte maps to itself unless its folded character exists in the page. 0xE0 (U+0430) folds
      // to U+0410 and becomes 0xC0; the micro sign 0xB5 folds to Greek U+039C, which 1251 lacks,
      // so the '?' result is refused.
      if (u != wide[i] && ub.size() == 1 && ub[0] != '?') upper[i] = static_cast<unsigned char>(ub[0]);
      if (l != wide[i] && lb.size() == 1 && lb[0] != '?') lower[i] = static_cast<unsigned char>(lb[0]);
    }
  }
};

const AnsiTables& Tables() {
  // Initialisation of a local static is thread-safe, so concurrent first calls build the tables
  // once.
  static const AnsiTables tables;
  return tables;
}

}  // namespace

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string AsciiUpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

std::string AsciiLowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

bool AsciiSameText(std::string_view a, std::string_view b) {
  // The loop indexes b by a's length, so unequal sizes must leave here.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

unsigned char AnsiUpper(unsigned char c) { return Tables().upper[c]; }
unsigned char AnsiLower(unsigned char c) { return Tables().lower[c]; }

// The tables are looked up once for a whole text.
std::string AnsiUpperCase(std::string_view s) {
  const auto& upper = Tables().upper;
  std::string r(s);
  for (char& c : r) c = static_cast<char>(upper[static_cast<unsigned char>(c)]);
  return r;
}

std::string AnsiLowerCase(std::string_view s) {
  const auto& lower = Tables().lower;
  std::string r(s);
  for (char& c : r) c = static_cast<char>(lower[static_cast<unsigned char>(c)]);
  return r;
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  const auto& lower = Tables().lower;
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The unsigned casts keep bytes above 127 from becoming negative indexes and sort them after
    // ASCII.
    int x = lower[static_cast<unsigned char>(a[i])];
    int y = lower[static_cast<unsigned char>(b[i])];
    if (x != y) return x - y;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool AnsiSameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

char16_t WideUpper(char16_t c) {
  // Half of a surrogate pair has no case of its own, so characters beyond U+FFFF pass through
  // unfolded.
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  char32_t u = QChar::toUpper(static_cast<char32_t>(c));
  return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
}

char16_t WideLower(char16_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  char32_t l = QChar::toLower(static_cast<char32_t>(c));
  return l <= 0xFFFF ? static_cast<char16_t>(l) : c;
}

std::u16string WideUpperCase(std::u16string_view s) {
  std::u16string r(s);
  for (char16_t& c : r) c = WideUpper(c);
  return r;
}

std::u16string WideLowerCase(std::u16string_view s) {
  std::u16string r(s);
  for (char16_t& c : r) c = WideLower(c);
  return r;
}

}  // namespace platform::text
