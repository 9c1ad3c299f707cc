/*
 * Converts between UTF-16 and byte text in a numbered code page, and measures characters in such
 * bytes. EffectiveCodePage first resolves the number; the text then takes one of three paths:
 * UTF-8 coded by hand, single-byte pages by table, double-byte pages through iconv. The iconv path
 * comes last and relies on that resolution, since it uses the converter name without a null check.
 * Shared state is a per-thread memory of the last page found and a mutex-guarded set of reverse
 * tables.
 */
#include "platform/text/codepage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/text/codepage_tables.h"

namespace platform::text {
namespace {

const char16_t* SingleByteTable(unsigned cp) {
  // A page's text comes in one code page: the last page found is asked first.
  thread_local unsigned lastPage = 0;
  // Null marks the memory as empty, because a lookup may really ask for page 0. A failed search
  // leaves the last page found in place.
  thread_local const char16_t* lastTable = nullptr;
  if (lastTable && cp == lastPage) return lastTable;
  for (int i = 0; i < detail::kSingleBytePageCount; ++i)
    if (detail::kSingleBytePages[i].codePage == cp) {
      lastPage = cp;
      lastTable = detail::kSingleBytePages[i].toWide;
      return lastTable;
    }
  return nullptr;
}

const char* IconvName(unsigned cp) {
  // A non-null name is also what defines a double-byte page for IsDoubleByteCodePage, so a page
  // added here needs its lead bytes in IsLeadByte too.
  switch (cp) {
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1361: return "JOHAB";
    default: return nullptr;
  }
}

// Reverse tables of the single-byte pages, built on first use.
const std::unordered_map<char16_t, unsigned char>& ReverseTable(unsigned cp, const char16_t* table) {
  static std::mutex lock;
  static std::unordered_map<unsigned, std::unordered_map<char16_t, unsigned char>> tables;
  // The lock covers only the lookup and the build. Callers read the returned map without it, which
  // works because a filled map is not changed again and unordered_map keeps references to its
  // elements valid when it grows.
  std::lock_guard<std::mutex> guard(lock);
  auto it = tables.find(cp);
  if (it != tables.end()) return it->second;
  auto& map = tables[cp];
  // Counting down lets the lowest byte win when two bytes share a character. Undefined bytes are
  // left out, so U+FFFD itself has no way back and is written as '?'.
  for (int b = 255; b >= 0; --b)
    if (table[b] != 0xFFFD) map[table[b]] = static_cast<unsigned char>(b);
  return map;
}

void AppendCodePoint(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200, give
    // 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// Length and value of the UTF-8 sequence at pos; an invalid sequence is one
// byte long and has no value.
std::size_t DecodeUtf8(std::string_view s, std::size_t pos, char32_t* value) {
  // The caller must pass a pos inside s; it is not checked here.
  auto b0 = static_cast<unsigned char>(s[pos]);
  std::size_t len;
  char32_t cp;
  if (b0 < 0x80) { *value = b0; return 1; }
  // 0xC0 and 0xC1 could only begin overlong forms, and bytes above 0xF4 only values past U+10FFFF,
  // so neither is accepted as a first byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; cp = b0 & 0x1F; }
  else if (b0 >= 0xE0 && b0 <= 0xEF) { len = 3; cp = b0 & 0x0F; }
  else if (b0 >= 0xF0 && b0 <= 0xF4) { len = 4; cp = b0 & 0x07; }
  else { *value = 0xFFFD; return 1; }
  // A sequence cut off by the end uses up one byte, and the rest is decoded afresh: a final E2 82
  // yields two U+FFFD.
  if (pos + len > s.size()) { *value = 0xFFFD; return 1; }
  for (std::size_t i = 1; i < len; ++i) {
    auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) { *value = 0xFFFD; return 1; }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Smallest value that needs each length, indexed by len. E0 80 80 decodes to 0, below 0x800, and
  // is refused as overlong; ED A0 80 gives the surrogate 0xD800 and is refused as well.
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { *value = 0xFFFD; return 1; }
  *value = cp;
  return len;
}

std::u16string IconvToWide(const char* name, std::string_view bytes) {
  std::u16string out;
  iconv_t cd = iconv_open("UTF-16LE", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // Without a converter the ASCII bytes survive and each other byte becomes one substitute.
    for (unsigned char c : bytes) out.push_back(c < 0x80 ? c : 0xFFFD);
    return out;
  }
  // The constant keeps room for output even when the input is very short. A buffer that still
  // proves too small is only drained and reused by the loop below.
  std::vector<char> buffer(bytes.size() * 4 + 16);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    std::size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    std::size_t produced = buffer.size() - outLeft;
    // UTF-16LE puts the low byte first, so units are assembled by hand and do not depend on the
    // machine's byte order. This runs before the error check because iconv may have converted good
    // text ahead of a bad byte.
    for (std::size_t i = 0; i + 1 < produced; i += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buffer[i]) |
                                          (static_cast<unsigned char>(buffer[i + 1]) << 8)));
    if (r == static_cast<std::size_t>(-1)) {
      // iconv has already advanced in and inLeft, so the next turn resumes where the full buffer
      // stopped it.
      if (errno == E2BIG) continue;
      // Invalid or incomplete input: one substitute per bad byte, then go on.
      out.push_back(0xFFFD);
      ++in;
      --inLeft;
      // Returns the converter to its initial state, so the bad byte does not affect what follows.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

std::string IconvFromWide(const char* name, std::u16string_view text) {
  std::string out;
  iconv_t cd = iconv_open(name, "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
  }
  // Converted one character (or surrogate pair) at a time so that a
  // character the code page lacks becomes a single '?'.
  for (std::size_t i = 0; i < text.size();) {
    // A proper pair travels as one character and so costs one '?' if it fails; an unpaired
    // surrogate is passed alone.
    std::size_t units = (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                         text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ? 2 : 1;
    char src[4];
    for (std::size_t k = 0; k < units; ++k) {
      src[2 * k] = static_cast<char>(text[i + k] & 0xFF);
      src[2 * k + 1] = static_cast<char>(text[i + k] >> 8);
    }
    char dst[16];
    char* in = src;
    std::size_t inLeft = units * 2;
    char* outPtr = dst;
    std::size_t outLeft = sizeof dst;
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
      out.push_back('?');
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    } else {
      out.append(dst, sizeof dst - outLeft);
    }
    i += units;
  }
  iconv_close(cd);
  return out;
}

}  // namespace

unsigned EffectiveCodePage(unsigned codePage) {
  // The pseudo pages are replaced before the lookup, so callers may hand over 0, 1 or 3 directly.
  if (codePage == 0 || codePage == 3) return kCodePageAnsi;
  if (codePage == 1) return kCodePageOem;
  return IsKnownCodePage(codePage) ? codePage : kCodePageAnsi;
}

bool IsKnownCodePage(unsigned codePage) {
  return codePage == kCodePageUtf8 || SingleByteTable(codePage) != nullptr || IconvName(codePage) != nullptr;
}

bool IsDoubleByteCodePage(unsigned codePage) { return IconvName(codePage) != nullptr; }

// The number is taken as given: pseudo pages are not resolved here and have no lead bytes.
bool IsLeadByte(unsigned codePage, unsigned char b) {
  switch (codePage) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    case 1361: return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    default: return false;
  }
}

std::size_t NextCharLength(unsigned codePage, std::string_view bytes, std::size_t pos) {
  if (pos >= bytes.size()) return 0;
  unsigned cp = EffectiveCodePage(codePage);
  if (cp == kCodePageUtf8) {
    char32_t value;
    return DecodeUtf8(bytes, pos, &value);
  }
  // A lead byte that ends the text counts as one character, so stepping by this length does not
  // run past the end. The second byte is not examined, and pos must be a character start, since a
  // trail byte can look like a lead byte.
  if (IsLeadByte(cp, static_cast<unsigned char>(bytes[pos])) && pos + 1 < bytes.size()) return 2;
  return 1;
}

std::u16string MultiByteToWide(unsigned codePage, std::string_view bytes) {
  unsigned cp = EffectiveCodePage(codePage);
  std::u16string out;
  if (cp == kCodePageUtf8) {
    // UTF-8 never yields more units than bytes: four bytes become at most two units when valid, or
    // four substitutes when not.
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
      char32_t value;
      pos += DecodeUtf8(bytes, pos, &value);
      AppendCodePoint(out, value);
    }
    return out;
  }
  if (const char16_t* table = SingleByteTable(cp)) {
    out.resize(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = table[static_cast<unsigned char>(bytes[i])];
    return out;
  }
  return IconvToWide(IconvName(cp), bytes);
}

std::string WideToMultiByte(unsigned codePage, std::u16string_view text) {
  unsigned cp = EffectiveCodePage(codePage);
  std::string out;
  if (cp == kCodePageUtf8) {
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        // Reverses AppendCodePoint: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
        // extra increment skips the low half.
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;
      }
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else if (c < 0x10000) {
        // U+20AC splits into 2, 2 and 0x2C, written as E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
    }
    return out;
  }
  if (const char16_t* table = SingleByteTable(cp)) {
    // Fetched once per text, so the mutex is not taken for every character.
    const auto& reverse = ReverseTable(cp, table);
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      auto it = reverse.find(text[i]);
      out[i] = it != reverse.end() ? static_cast<char>(it->second) : '?';
    }
    return out;
  }
  return IconvFromWide(IconvName(cp), text);
}

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    char32_t value;
    const std::size_t length = DecodeUtf8(bytes, pos, &value);
    // A sequence that does not decode gives U+FFFD for one byte; the
    // character itself takes three.
    if (value == 0xFFFD && length == 1) return false;
    pos += length;
  }
  return true;
}

std::string AnsiToUtf8(std::string_view ansi) {
  return WideToMultiByte(kCodePageUtf8, MultiByteToWide(kCodePageAnsi, ansi));
}
// Lossy: characters missing from the ANSI page become '?', and so do malformed bytes, which arrive
// as U+FFFD.
std::string Utf8ToAnsi(std::string_view utf8) {
  return WideToMultiByte(kCodePageAnsi, MultiByteToWide(kCodePageUtf8, utf8));
}
std::string WideToUtf8(std::u16string_view text) { return WideToMultiByte(kCodePageUtf8, text); }
std::u16string Utf8ToWide(std::string_view utf8) { return MultiByteToWide(kCodePageUtf8, utf8); }

}  // namespace platform::text
