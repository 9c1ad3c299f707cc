#include "htmlview/parse/charsets.h"

#include <array>

#include "platform/text/case.h"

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

}  // namespace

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
