/*
 * Parses and prints numbers independently of the locale. The prefix parsers start at the first
 * byte and return how many bytes they used, the Try functions demand the whole text, and the Def
 * functions turn failure into the caller's fallback. A failed parse leaves the output argument
 * untouched.
 */
#include "platform/text/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform::text {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::size_t ParseFloatPrefix(std::string_view s, double& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // The sign stays outside the converted range because from_chars rejects a leading '+'; it is
  // applied at the end.
  std::size_t start = i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
  if (digits == 0) return 0;
  bool negativeExponent = false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    // j looks ahead, and i follows only if the exponent has a digit. "2em" therefore reads as 2
    // with one byte used, leaving "em" to the caller.
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) negativeExponent = s[j++] == '-';
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) ++j;
      i = j;
    } else {
      negativeExponent = false;
    }
  }
  double v = 0;
  auto result = std::from_chars(s.data() + start, s.data() + i, v, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: saturate.
    v = negativeExponent ? 0.0 : std::numeric_limits<double>::max();
  } else if (result.ec != std::errc()) {
    return 0;
  }
  value = negative ? -v : v;
  return i;
}

bool TryStrToFloat(std::string_view s, double& value) {
  s = TrimBlanks(s);
  double v;
  std::size_t n = ParseFloatPrefix(s, v);
  // Empty text gives n equal to s.size(), so the zero test is what rejects it.
  if (n == 0 || n != s.size()) return false;
  value = v;
  return true;
}

double StrToFloatDef(std::string_view s, double fallback) {
  double v;
  return TryStrToFloat(s, v) ? v : fallback;
}

bool TryStrToInt(std::string_view s, int& value) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    // The sign comes before the base prefix, so "-$1F" is -31.
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  // An unsigned target makes from_chars refuse a second sign, as in "--5", and 64 bits let
  // "5000000000" parse and then fail the range check.
  std::uint64_t v = 0;
  auto result = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (result.ec != std::errc() || result.ptr != s.data() + s.size()) return false;
  // Unsigned hexadecimal is read as a 32-bit pattern: "$FFFFFFFF" gives -1.
  if (base == 16 && !negative && v <= 0xFFFFFFFFull) {
    value = static_cast<int>(static_cast<std::uint32_t>(v));
    return true;
  }
  if (negative ? v > 2147483648ull : v > 2147483647ull) return false;
  // Negated in 64 bits because 2147483648 does not fit an int while its negative does.
  value = negative ? static_cast<int>(-static_cast<std::int64_t>(v)) : static_cast<int>(v);
  return true;
}

int StrToIntDef(std::string_view s, int fallback) {
  int v;
  return TryStrToInt(s, v) ? v : fallback;
}

std::size_t ParseIntPrefix(std::string_view s, std::int64_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::size_t start = i;
  std::int64_t v = 0;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  while (i < s.size() && IsDigit(s[i])) {
    int d = s[i++] - '0';
    // Tested before multiplying, so nothing overflows. Once at kMax the value stays there while
    // the remaining digits are still consumed; the negative end is therefore -kMax.
    v = v > (kMax - d) / 10 ? kMax : v * 10 + d;
  }
  if (i == start) return 0;
  value = negative ? -v : v;
  return i;
}

std::string IntToStr(std::int64_t value) {
  // The longest 64-bit value takes 20 characters, so to_chars cannot run out of room.
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace platform::text
