#include "htmlview/util/paths.h"

#include "platform/text/case.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent escapes are decoded one at a time, each time from the first "%"
// left in the text, so "%2541" decodes twice. Everything before that "%" is
// already final, which lets the scan resume there instead of restarting.
std::string DecodeEscapes(std::string_view url) {
  std::string text(url);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out.push_back(text[i++]);
      continue;
    }
    // The first "%" of the current text stands at position out.size() + 1.
    bool twoFollow = i + 2 < text.size();
    int high = twoFollow ? HexValue(text[i + 1]) : -1;
    int low = twoFollow ? HexValue(text[i + 2]) : -1;
    if (out.empty() || high < 0 || low < 0 || (high == 0 && low == 0)) {
      // The decoding ends here; a NUL is never produced.
      out.append(text, i, std::string::npos);
      return out;
    }
    // The decoded character takes the place of the second digit and is
    // looked at again, so a decoded "%" can start another escape.
    text[i + 2] = static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

void DeleteFirst(std::string& text, std::string_view what) {
  std::string lower = platform::text::AsciiLowerCase(text);
  std::size_t at = lower.find(what);
  if (at != std::string::npos) text.erase(at, what.size());
}

}  // namespace

std::string UrlToFilePath(std::string_view url) {
  std::string text = DecodeEscapes(url);
  if (text.find('/') == std::string::npos) return text;
  std::string lower = platform::text::AsciiLowerCase(text);
  if (lower.find("file:///") != std::string::npos) DeleteFirst(text, "file:///");
  else DeleteFirst(text, "file://");
  for (char& c : text) {
    if (c == '|') c = ':';
    else if (c == '/') c = '\\';
  }
  return text;
}

std::string ExpandDosPath(std::string_view url, std::string_view serverRoot) {
  std::string result = UrlToFilePath(url);
  std::size_t first = 0, last = result.size();
  while (first < last && static_cast<unsigned char>(result[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(result[last - 1]) <= ' ') --last;
  result = result.substr(first, last - first);
  if (!result.empty() && !serverRoot.empty() && result[0] == '\\' &&
      !(result.size() > 1 && (result[1] == '\\' || result[1] == ':')))
    result = std::string(serverRoot) + result;
  return result;
}
