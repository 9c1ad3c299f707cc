#include "htmlview/parse/charsets.h"

#include <array>
#include <utility>
#include <vector>

#include "platform/text/case.h"
#include "platform/text/codepage.h"

namespace {

struct TCharsetFragment {
  std::string_view Fragment;
  int Charset;
};

constexpr int kCharsetEucJp = 30;  // stands for EUC-JP inside this table only

// Searched in this order; the first fragment found anywhere in the name wins,
// so "iso-8859-15" is found as "8859-1".
constexpr std::array<TCharsetFragment, 46> kCharsetFragments = {{
    {"1252", 0},         {"8859-1", 0},       {"1253", 161},       {"8859-7", 161},
    {"1250", 238},       {"8859-2", 31},      {"1251", 204},       {"8859-5", 204},
    {"koi", 204},        {"866", 204},        {"1254", 162},       {"8859-3", 162},
    {"8859-9", 162},     {"1257", 186},       {"8859-4", 186},     {"932", 128},
    {"949", 129},        {"936", 134},        {"950", 136},        {"1255", 177},
    {"1256", 178},       {"1258", 163},       {"874", 222},        {"ansi", 0},
    {"default", 1},      {"symbol", 2},       {"shiftjis", 128},   {"shift_jis", 128},
    {"x-sjis", 128},     {"hangeul", 129},    {"gb2312", 134},     {"big5", 136},
    {"oem", 255},        {"johab", 130},      {"hebrew", 177},     {"arabic", 178},
    {"greek", 161},      {"turkish", 162},    {"vietnamese", 163}, {"thai", 222},
    {"easteurope", 238}, {"russian", 204},    {"euc-kr", 129},     {"5601", 129},
    {"euc-jp", kCharsetEucJp}, {"8859-15", 0},
}};

constexpr unsigned char kEsc = 0x1B;

struct TEncodingFragment {
  std::string_view Fragment;
  unsigned CodePage;
};

// Names whose encoding the charset table folds into a neighbour's code
// page, in search order: the KOI8 names before "866", which "20866" holds.
constexpr std::array<TEncodingFragment, 11> kEncodingFragments = {{
    {"koi8-u", 21866}, {"koi8u", 21866}, {"21866", 21866}, {"koi", 20866},   {"20866", 20866}, {"866", 866},
    {"8859-15", 28605}, {"8859-5", 28595}, {"8859-7", 28597}, {"8859-3", 28593}, {"8859-4", 28594},
}};

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsTagBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '/'; }

// The attributes of the tag whose name ends at `pos`, read up to its ">"
// (left at `pos`); values may be quoted.
std::vector<std::pair<std::string, std::string>> ReadTagAttributes(std::string_view text, std::size_t& pos) {
  std::vector<std::pair<std::string, std::string>> attributes;
  while (pos < text.size() && text[pos] != '>') {
    if (IsTagBlank(text[pos])) {
      ++pos;
      continue;
    }
    const std::size_t nameStart = pos;
    while (pos < text.size() && text[pos] != '=' && text[pos] != '>' && !IsTagBlank(text[pos])) ++pos;
    std::string name = platform::text::AsciiLowerCase(text.substr(nameStart, pos - nameStart));
    while (pos < text.size() && IsTagBlank(text[pos]) && text[pos] != '/') ++pos;
    std::string value;
    if (pos < text.size() && text[pos] == '=') {
      ++pos;
      while (pos < text.size() && IsTagBlank(text[pos]) && text[pos] != '/') ++pos;
      if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
        const char quote = text[pos++];
        const std::size_t end = text.find(quote, pos);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        value = std::string(text.substr(pos, stop - pos));
        pos = end == std::string_view::npos ? text.size() : end + 1;
      } else {
        const std::size_t valueStart = pos;
        while (pos < text.size() && text[pos] != '>' && !IsTagBlank(text[pos])) ++pos;
        value = std::string(text.substr(valueStart, pos - valueStart));
      }
    }
    if (!name.empty()) attributes.emplace_back(std::move(name), std::move(value));
  }
  return attributes;
}

// The head is read as the page reader reads it: what it takes for a
// comment, a script or a style sheet holds no META for it. Each of these
// gives the position where the reader goes on, or the end of the text
// (npos) when the text ends inside.

bool IsFoldedBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// At "<!": a comment "<!--" ends at "--" with any further "-", blanks and
// line ends, an optional "!", and ">"; anything else after "<!" is a
// declaration up to ">". Gives the position behind the ">".
std::size_t SkipCommentOrDeclaration(std::string_view text, std::size_t pos) {
  constexpr std::size_t npos = std::string_view::npos;
  if (text.substr(pos, 4) != "<!--") {
    const std::size_t end = text.find('>', pos + 2);
    return end == npos ? npos : end + 1;
  }
  pos += 4;
  for (;;) {
    pos = text.find('-', pos);
    if (pos == npos || ++pos >= text.size()) return npos;
    if (text[pos] != '-') continue;
    while (pos < text.size() && text[pos] == '-') ++pos;
    while (pos < text.size() && IsFoldedBlank(text[pos])) ++pos;
    if (pos < text.size() && text[pos] == '!') ++pos;
    if (pos >= text.size()) return npos;
    if (text[pos] == '>') return pos + 1;
  }
}

// At the ">" of a SCRIPT start tag: the content runs to "</script" (in any
// case, not followed by a letter); comments inside it are comments, as
// they are for a page reader without a script handler. Gives the position
// of that end tag's "<".
std::size_t SkipScriptContent(std::string_view text, std::size_t pos) {
  constexpr std::size_t npos = std::string_view::npos;
  constexpr std::string_view kEndTag = "</script";
  while ((pos = text.find('<', pos)) != npos) {
    if (text.substr(pos, 2) == "<!") {
      pos = SkipCommentOrDeclaration(text, pos);
      if (pos == npos) return npos;
      continue;
    }
    const std::size_t after = pos + kEndTag.size();
    if (platform::text::AsciiLowerCase(text.substr(pos, kEndTag.size())) == kEndTag &&
        (after >= text.size() || !IsAsciiLetter(text[after])))
      return pos;
    ++pos;
  }
  return npos;
}

// At the ">" of a STYLE start tag: the style sheet reader passes blanks,
// "!", "-", ">" and "<!--" at its start and then reads up to the first "<",
// where the page reader goes on. A "<" ends the sheet inside a /* comment */
// too (so a comment left open stops at the end tag); the comment hides
// nothing from the page reader.
std::size_t SkipStyleSheet(std::string_view text, std::size_t pos) {
  constexpr std::size_t npos = std::string_view::npos;
  bool leading = true;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '*') {
      const std::size_t tag = text.find('<', pos + 2);
      const std::size_t end = text.find("*/", pos + 2);
      if (tag < end) return tag;
      if (end == npos) return npos;
      pos = end + 2;
      continue;
    }
    if (leading && (IsFoldedBlank(c) || c == '!' || c == '-' || c == '>')) {
      ++pos;
      continue;
    }
    if (leading && c == '<' && text.substr(pos + 1, 3) == "!--") {
      ++pos;
      continue;
    }
    if (c == '<') return pos;
    leading = false;
    ++pos;
  }
  return npos;
}

}  // namespace

bool EncodingCodePageFromName(std::string_view name, unsigned& codePage) {
  const std::string lower = platform::text::AsciiLowerCase(name);
  for (const TEncodingFragment& entry : kEncodingFragments) {
    if (lower.find(entry.Fragment) == std::string::npos) continue;
    codePage = entry.CodePage;
    return true;
  }
  return false;
}

namespace {

using TTagAttributes = std::vector<std::pair<std::string, std::string>>;

// Walks the tags of `text` as the page reader meets them (comments,
// declarations, the content of SCRIPT and the sheet of STYLE passed over)
// and hands each META and FONT tag, its name lower-cased, with its
// attributes to `visit` until `visit` says it is done; the walk stops at
// the BODY tag when `headOnly`. True when `visit` said it was done.
template <class Visit>
bool VisitCharsetTags(std::string_view text, bool headOnly, Visit visit) {
  std::size_t pos = 0;
  while ((pos = text.find('<', pos)) != std::string_view::npos) {
    if (text.substr(pos, 2) == "<!") {
      pos = SkipCommentOrDeclaration(text, pos);
      continue;
    }
    ++pos;
    const std::size_t nameStart = pos;
    while (pos < text.size() && IsAsciiLetter(text[pos])) ++pos;
    const std::string tag = platform::text::AsciiLowerCase(text.substr(nameStart, pos - nameStart));
    if (headOnly && tag == "body") break;
    const bool tagEnds = pos >= text.size() || IsTagBlank(text[pos]) || text[pos] == '>';
    if (!tagEnds) continue;
    if (tag == "script" || tag == "style") {
      ReadTagAttributes(text, pos);
      pos = tag == "script" ? SkipScriptContent(text, pos) : SkipStyleSheet(text, pos);
      continue;
    }
    if ((tag == "meta" || tag == "font") && visit(tag, ReadTagAttributes(text, pos))) return true;
  }
  return false;
}

// The charset name of a META: its CHARSET attribute, or the CONTENT of one
// whose HTTP-EQUIV is "content-type". Nothing for any other META.
std::optional<std::string> MetaCharsetName(const TTagAttributes& attributes) {
  std::string httpEquiv, content;
  for (const auto& [attribute, value] : attributes) {
    if (attribute == "charset" && !value.empty()) return value;
    if (attribute == "http-equiv" && httpEquiv.empty()) httpEquiv = value;
    if (attribute == "content" && content.empty()) content = value;
  }
  if (platform::text::AsciiLowerCase(httpEquiv) == "content-type" && !content.empty()) return content;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindHeadCharset(std::string_view page) {
  std::optional<std::string> found;
  VisitCharsetTags(page.substr(0, kHeadCharsetScanBytes), true,
                   [&found](const std::string& tag, const TTagAttributes& attributes) {
                     if (tag == "meta") found = MetaCharsetName(attributes);
                     return found.has_value();
                   });
  return found;
}

bool HighBytesFormUtf8(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) > 127) return platform::text::IsValidUtf8(text);
  return false;
}

bool IsUtf8PageWithoutCharset(std::string_view page) {
  if (!HighBytesFormUtf8(page)) return false;
  int charset = 0;
  const bool named = VisitCharsetTags(page, false, [&charset](const std::string& tag, const TTagAttributes& attributes) {
    if (tag == "meta") {
      const std::optional<std::string> name = MetaCharsetName(attributes);
      return name && (CharsetFromName(*name, charset) ||
                      platform::text::AsciiLowerCase(*name).find("utf-8") != std::string::npos);
    }
    for (const auto& [attribute, value] : attributes)
      if (attribute == "charset" && CharsetFromName(value, charset)) return true;
    return false;
  });
  return !named;
}

bool CharsetFromName(std::string_view name, int& charset, bool& isEucJp) {
  std::string lower = platform::text::AsciiLowerCase(name);
  isEucJp = false;
  for (const TCharsetFragment& entry : kCharsetFragments) {
    if (lower.find(entry.Fragment) == std::string::npos) continue;
    isEucJp = entry.Charset == kCharsetEucJp;
    charset = isEucJp ? kCharsetShiftJis : entry.Charset;
    return true;
  }
  return false;
}

bool CharsetFromName(std::string_view name, int& charset) {
  bool isEucJp;
  return CharsetFromName(name, charset, isEucJp);
}

unsigned char JisLeadByte(unsigned char row) {
  int lead = (row + 1) / 2 + (row >= 33 && row <= 94 ? 112 : 176);
  return static_cast<unsigned char>(lead);
}

unsigned char JisTrailByte(unsigned char row, unsigned char cell) {
  int trail;
  if (row % 2 == 1)
    trail = cell + (cell <= 95 ? 31 : 32);
  else
    trail = cell + 126;
  return static_cast<unsigned char>(trail);
}

std::string EucToShiftJis(std::string_view text) {
  std::string out(text);
  bool haveLead = false;
  unsigned char row = 0;
  for (char& c : out) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b <= 160) {
      haveLead = false;
      continue;
    }
    unsigned char seven = b & 0x7F;
    if (!haveLead) {
      row = seven;
      c = static_cast<char>(JisLeadByte(row));
      haveLead = true;
    } else {
      c = static_cast<char>(JisTrailByte(row, seven));
      haveLead = false;
    }
  }
  return out;
}

std::string JisToShiftJis(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool doubleByte = false;
  bool haveLead = false;
  unsigned char row = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]) & 0x7F;
    if (b == kEsc && i + 2 < text.size()) {
      unsigned char b1 = static_cast<unsigned char>(text[i + 1]) & 0x7F;
      unsigned char b2 = static_cast<unsigned char>(text[i + 2]) & 0x7F;
      bool toSingle = b1 == '(' && (b2 == 'B' || b2 == 'J');
      bool toDouble = b1 == '$' && (b2 == '@' || b2 == 'B');
      if (toSingle || toDouble) {
        doubleByte = toDouble;
        haveLead = false;
        i += 2;
        continue;
      }
    }
    if (!doubleByte) {
      // 0x80 would become a 0, the end of the page: it shows as "?" instead.
      out.push_back(b == 0 ? '?' : static_cast<char>(b));
    } else if (!haveLead) {
      row = b;
      out.push_back(static_cast<char>(JisLeadByte(row)));
      haveLead = true;
    } else {
      out.push_back(static_cast<char>(JisTrailByte(row, b)));
      haveLead = false;
    }
  }
  return out;
}

bool HasJisEscape(std::string_view text) {
  for (std::size_t pos = text.find('\x1B'); pos != std::string_view::npos; pos = text.find('\x1B', pos + 1)) {
    if (pos + 2 < text.size() && text[pos + 1] == '$' && (text[pos + 2] == '@' || text[pos + 2] == 'B'))
      return true;
  }
  return false;
}
