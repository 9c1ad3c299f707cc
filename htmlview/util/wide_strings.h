#pragma once
// Small helpers on ints and wide (UTF-16) strings.

#include <string>
#include <string_view>

inline int SmallerOf(int a, int b) { return a < b ? a : b; }
inline int LargerOf(int a, int b) { return a > b ? a : b; }

// Zero-terminated wide strings.
// First occurrence of sub in text; nullptr when either is missing, sub is
// empty or longer than text.
const char16_t* WideStrPos(const char16_t* text, const char16_t* sub);
// First / last occurrence of c; the terminating zero is part of the search.
const char16_t* WideStrScan(const char16_t* text, char16_t c);
const char16_t* WideStrRScan(const char16_t* text, char16_t c);

// 1-based position of sub in text, 0 when absent.
int WidePos(std::u16string_view sub, std::u16string_view text);
bool WideEquals(std::u16string_view a, std::u16string_view b);
// Removes leading and trailing characters with codes below 33.
std::u16string WideTrim(std::u16string_view text);
std::u16string WideUpperCase(std::u16string_view text);
std::u16string WideLowerCase(std::u16string_view text);

// Code-page conversions that never fail: an unknown code page falls back to
// the ANSI code page.
std::u16string MultiByteToWide(unsigned codePage, std::string_view text);
std::string WideToMultiByte(unsigned codePage, std::u16string_view text);

// The text a copy collects.
class TCopyBuffer {
 public:
  void AddText(const char16_t* start, int count) {
    if (count > 0) Text.append(start, static_cast<std::size_t>(count));
  }
  std::u16string Text;
};

// Appends a run of wide characters and then CR LF.
void AddTextLine(TCopyBuffer& collector, const char16_t* text, int length);
