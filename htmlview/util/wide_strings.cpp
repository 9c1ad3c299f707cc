/*
 * Searches, trims and converts UTF-16 text. The pointer searches rely on a terminating zero and
 * hand back a pointer into the caller's text, or null; WidePos copies its views to gain that zero
 * and turns the pointer into a position. Case changes and code-page conversions are left to the
 * platform, with a second try after a failed conversion.
 */
#include "htmlview/util/wide_strings.h"

#include "platform/text/case.h"
#include "platform/text/codepage.h"

namespace {
std::size_t WideLength(const char16_t* s) {
  std::size_t n = 0;
  while (s[n]) ++n;
  return n;
}
}  // namespace

const char16_t* WideStrPos(const char16_t* text, const char16_t* sub) {
  if (!text || !sub || !*sub) return nullptr;
  std::u16string_view t(text, WideLength(text));
  std::u16string_view s(sub, WideLength(sub));
  if (s.size() > t.size()) return nullptr;
  std::size_t at = t.find(s);
  return at == std::u16string_view::npos ? nullptr : text + at;
}

const char16_t* WideStrScan(const char16_t* text, char16_t c) {
  if (!text) return nullptr;
  for (;; ++text) {
    // The match is tested before the end, so searching for zero returns the terminator.
    if (*text == c) return text;
    if (!*text) return nullptr;
  }
}

const char16_t* WideStrRScan(const char16_t* text, char16_t c) {
  if (!text) return nullptr;
  const char16_t* found = nullptr;
  for (;; ++text) {
    if (*text == c) found = text;
    if (!*text) return found;
  }
}

int WidePos(std::u16string_view sub, std::u16string_view text) {
  std::u16string s(sub), t(text);
  // The copies are needed because a view may lack the final zero. A zero inside either one ends it
  // early, and an empty sub gives 0. For "cd" in "abcd" the offset 2 becomes 3.
  const char16_t* at = WideStrPos(t.c_str(), s.c_str());
  return at ? static_cast<int>(at - t.c_str()) + 1 : 0;
}

bool WideEquals(std::u16string_view a, std::u16string_view b) { return a == b; }

std::u16string WideTrim(std::u16string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && text[first] < 33) ++first;
  while (last > first && text[last - 1] < 33) --last;
  return std::u16string(text.substr(first, last - first));
}

std::u16string WideUpperCase(std::u16string_view text) { return platform::text::WideUpperCase(text); }
std::u16string WideLowerCase(std::u16string_view text) { return platform::text::WideLowerCase(text); }

std::u16string MultiByteToWide(unsigned codePage, std::string_view text) {
  std::u16string result = platform::text::MultiByteToWide(codePage, text);
  // An empty result for non-empty text counts as failure; empty text needs no second try.
  if (result.empty() && !text.empty()) result = platform::text::MultiByteToWide(platform::text::kCodePageAnsi, text);
  return result;
}

std::string WideToMultiByte(unsigned codePage, std::u16string_view text) {
  std::string result = platform::text::WideToMultiByte(codePage, text);
  if (result.empty() && !text.empty()) result = platform::text::WideToMultiByte(platform::text::kCodePageAnsi, text);
  return result;
}

void AddTextLine(TCopyBuffer& collector, const char16_t* text, int length) {
  collector.AddText(text, length);
  collector.AddText(u"\r\n", 2);
}
