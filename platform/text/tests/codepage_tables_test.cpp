// Every byte of every single-byte code page against the C library's iconv
// tables, a second implementation written elsewhere.

#include <gtest/gtest.h>

#include <iconv.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include "platform/text/codepage.h"
#include "platform/text/codepage_tables.h"

using namespace platform::text;

namespace {

// The C library's name of each page.
struct PageName {
  unsigned codePage;
  const char* iconvName;
};
constexpr PageName kIconvNames[] = {
    {437, "CP437"},          {850, "CP850"},           {866, "CP866"},        {874, "CP874"},
    {1250, "CP1250"},        {1251, "CP1251"},         {1252, "CP1252"},      {1253, "CP1253"},
    {1254, "CP1254"},        {1255, "CP1255"},         {1256, "CP1256"},      {1257, "CP1257"},
    {1258, "CP1258"},        {10000, "MACINTOSH"},     {10007, "MAC-CYRILLIC"}, {20866, "KOI8-R"},
    {21866, "KOI8-U"},       {28591, "ISO-8859-1"},    {28592, "ISO-8859-2"}, {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},   {28595, "ISO-8859-5"},    {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},   {28599, "ISO-8859-9"},    {28605, "ISO-8859-15"},
};

// Where the C library's table is older than the code page as Windows and
// the page's maker define it today.
struct Difference {
  unsigned codePage;
  unsigned char byte;
  char16_t ours;
};
constexpr Difference kDifferences[] = {
    {10000, 0xC6, 0x2206},  // INCREMENT; the C library has GREEK CAPITAL LETTER DELTA
    {10000, 0xF0, 0xF8FF},  // the maker's logo at its private-use point; the C library uses another
    {10007, 0xFF, 0x20AC},  // EURO SIGN; the C library has the CURRENCY SIGN it replaced
};

// The character iconv makes of one byte, or none when the page leaves the
// byte undefined.
std::optional<char16_t> IconvChar(iconv_t cd, unsigned char byte) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in = static_cast<char>(byte);
  char* inPtr = &in;
  std::size_t inLeft = 1;
  std::array<unsigned char, 16> out{};
  char* outPtr = reinterpret_cast<char*>(out.data());
  std::size_t outLeft = out.size();
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
  // A page that combines characters (1255, 1258) holds the last one back.
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  if (out.size() - outLeft != 2) return std::nullopt;
  return static_cast<char16_t>(out[0] | (out[1] << 8));
}

}  // namespace

TEST(CodePageTables, EveryByteAsTheCLibraryReadsIt) {
  for (int p = 0; p < detail::kSingleBytePageCount; ++p) {
    const unsigned cp = detail::kSingleBytePages[p].codePage;
    const char* name = nullptr;
    for (const PageName& n : kIconvNames)
      if (n.codePage == cp) name = n.iconvName;
    ASSERT_NE(name, nullptr) << "code page " << cp << " has no C library name to compare with";
    iconv_t cd = iconv_open("UTF-16LE", name);
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << name;
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      const std::u16string ours = MultiByteToWide(cp, std::string(1, static_cast<char>(byte)));
      ASSERT_EQ(ours.size(), 1u) << cp << " byte " << b;
      std::optional<char16_t> expected = IconvChar(cd, byte);
      for (const Difference& d : kDifferences)
        if (d.codePage == cp && d.byte == byte) expected = d.ours;
      // A byte the page leaves undefined: its own C1 control, as Windows
      // reads it, or the substitute character.
      if (!expected) expected = byte >= 0x80 && byte <= 0x9F ? char16_t{byte} : char16_t{0xFFFD};
      EXPECT_EQ(static_cast<unsigned>(ours[0]), static_cast<unsigned>(*expected))
          << "code page " << cp << " (" << name << ") byte 0x" << std::hex << b;
      // And back: the character gives its byte again.
      if (*expected != 0xFFFD) {
        EXPECT_EQ(WideToMultiByte(cp, ours), std::string(1, static_cast<char>(byte)))
            << "code page " << cp << " byte 0x" << std::hex << b;
      }
    }
    iconv_close(cd);
  }
}
