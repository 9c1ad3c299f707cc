/*
 * Checks conversions between code pages and UTF-16, UTF-8 validation, case mapping, number parsing
 * and integer rounding against fixed inputs, with most weight on broken, cut and out-of-range
 * ones. The tests share no data and can run in any order. The one on the RussianLocale fixture
 * changes the locale and LOCPATH of the whole process, so its teardown has to set them back before
 * another test runs.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/text/case.h"
#include "platform/text/codepage.h"
#include "platform/text/numbers.h"
#include "platform/text/rounding.h"

using namespace platform::text;

TEST(CodePages, SingleByteRoundTrip) {
  // "Привет" in code page 1251.
  std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
  EXPECT_EQ(MultiByteToWide(1251, cp1251), u"Привет");
  EXPECT_EQ(WideToMultiByte(1251, u"Привет"), cp1251);
  // The pseudo code pages and unknown ones fall back to ANSI (1251) and OEM (866).
  EXPECT_EQ(MultiByteToWide(0, cp1251), u"Привет");
  EXPECT_EQ(MultiByteToWide(12345, cp1251), u"Привет");
  // Byte 0x8F is П in 866 but a different letter in 1251, so this result tells the OEM fallback
  // from the ANSI one.
  EXPECT_EQ(MultiByteToWide(1, "\x8F"), u"П");
  EXPECT_EQ(MultiByteToWide(28592, "\xA1"), u"Ą");
  EXPECT_EQ(MultiByteToWide(1252, "\x80"), u"€");
  // Characters a code page lacks become '?'.
  EXPECT_EQ(WideToMultiByte(1251, u"a€中"), "a\x88?");
  EXPECT_EQ(WideToMultiByte(1252, u"Ж"), "?");
}

TEST(CodePages, Utf8) {
  // The literal is split because a hex escape takes in the hex digits that follow it: "\x96b"
  // would be read as one escape.
  EXPECT_EQ(MultiByteToWide(65001, "a\xD0\x96" "b"), u"aЖb");
  EXPECT_EQ(MultiByteToWide(65001, "\xF0\x9F\x98\x80"), u"\U0001F600");
  // Broken sequences give one substitute per bad byte and never read past the end.
  EXPECT_EQ(MultiByteToWide(65001, "a\xE2\x82"), u"a\uFFFD\uFFFD");
  // 0xC0 could only start an overlong form and 0xAF is a continuation byte with no lead, so the
  // two bytes are replaced separately.
  EXPECT_EQ(MultiByteToWide(65001, "\xC0\xAF"), u"\uFFFD\uFFFD");
  EXPECT_EQ(WideToMultiByte(65001, u"Ж\U0001F600"), "\xD0\x96\xF0\x9F\x98\x80");
  EXPECT_EQ(NextCharLength(65001, "\xF0\x9F\x98\x80", 0), 4u);
  // A cut sequence counts as one byte, so a loop stepping by this length still moves on; 0 is the
  // answer at the end of the text.
  EXPECT_EQ(NextCharLength(65001, "\xF0\x9F", 0), 1u);
  EXPECT_EQ(NextCharLength(65001, "ab", 2), 0u);
}

// The last entry of the valid list that is not an emoji, EF BF BD, is U+FFFD itself, so validity
// cannot be judged by converting and looking for substitutes. Among the invalid ones, ED A0 80
// would decode to U+D800 and F4 90 80 80 to U+110000, one past the last code point.
TEST(CodePages, Utf8Validity) {
  for (const char* valid : {"", "plain ASCII", "\xD0\x9A\xD0\xB0\xD1\x82", "\xEF\xBB\xBF" "a", "\xEF\xBF\xBD",
                            "\xF0\x9F\x98\x80"})
    EXPECT_TRUE(IsValidUtf8(valid)) << valid;
  // Code page 1251 text ("Каталог"), cut sequences, overlong forms, surrogates.
  for (const char* invalid : {"\xCA\xE0\xF2\xE0\xEB\xEE\xE3", "a\xD0", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80",
                              "\xF4\x90\x80\x80", "\x80"})
    EXPECT_FALSE(IsValidUtf8(invalid)) << invalid;
}

TEST(CodePages, DoubleByte) {
  // "日本" in Shift-JIS (932).
  std::string sjis = "\x93\xFA\x96\x7B";
  EXPECT_EQ(MultiByteToWide(932, sjis), u"日本");
  EXPECT_EQ(WideToMultiByte(932, u"日本"), sjis);
  EXPECT_EQ(NextCharLength(932, sjis, 0), 2u);
  EXPECT_EQ(NextCharLength(932, "a" + sjis, 0), 1u);
  // A lone lead byte at the end is one character and converts to a substitute.
  EXPECT_EQ(NextCharLength(932, "\x93", 0), 1u);
  EXPECT_EQ(MultiByteToWide(932, "a\x93"), u"a\uFFFD");
  EXPECT_EQ(WideToMultiByte(932, u"aЖ€"), std::string("a\x84\x47?"));
  EXPECT_EQ(MultiByteToWide(936, "\xC4\xE3"), u"你");
}

TEST(Case, AsciiAnsiAndWide) {
  EXPECT_EQ(AsciiUpperCase("abcЖ"), "ABCЖ");
  EXPECT_TRUE(AsciiSameText("Index.HTM", "index.htm"));
  // Code page 1251: "ж" (0xE6) and "Ж" (0xC6), "ё" (0xB8) and "Ё" (0xA8).
  EXPECT_EQ(AnsiUpperCase("a\xE6\xB8"), "A\xC6\xA8");
  EXPECT_EQ(AnsiLowerCase("A\xC6\xA8"), "a\xE6\xB8");
  EXPECT_TRUE(AnsiSameText("\xCF\xF0\xE8", "\xEF\xD0\xC8"));
  // Case is ignored before the order is decided: by plain bytes "abc" (0x61) would come after
  // "ABD" (0x41), here c against d decides.
  EXPECT_LT(AnsiCompareText("abc", "ABD"), 0);
  EXPECT_EQ(AnsiCompareText("abc", "ABC"), 0);
  // The mapping is one unit to one unit, so ß stays as it is and does not grow into SS.
  EXPECT_EQ(WideUpperCase(u"straße ж"), u"STRAßE Ж");
  EXPECT_EQ(WideLowerCase(u"ÄЖ"), u"äж");
  // Surrogate halves map to themselves.
  EXPECT_EQ(WideUpperCase(u"\U00010428"), u"\U00010428");
}

// Builds the Russian locale (decimal comma) into a temporary folder, so the
// test does not depend on the locales the machine has generated.
class RussianLocale : public ::testing::Test {
 protected:
  // A skip here leaves out the test body, but gtest still runs TearDown, which removes the folder.
  void SetUp() override {
    char pattern[] = "/tmp/localeXXXXXX";
    folder_ = mkdtemp(pattern);
    std::string command = "localedef -i ru_RU -f UTF-8 " + folder_ + "/ru_RU.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef could not build ru_RU.UTF-8";
    // Must come before setlocale, which looks in LOCPATH for the locale just built.
    setenv("LOCPATH", folder_.c_str(), 1);
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8")) GTEST_SKIP() << "ru_RU.UTF-8 not available";
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    std::system(("rm -rf " + folder_).c_str());
  }
  std::string folder_;
};

TEST_F(RussianLocale, NumbersIgnoreTheLocale) {
  // Without a decimal comma in force, the checks below would also pass for a parser that follows
  // the locale.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  double v = 0;
  EXPECT_TRUE(TryStrToFloat("75.6", v));
  EXPECT_DOUBLE_EQ(v, 75.6);
  EXPECT_FALSE(TryStrToFloat("75,6", v));
  EXPECT_EQ(ParseFloatPrefix("2.5px", v), 3u);
  EXPECT_DOUBLE_EQ(v, 2.5);
}

TEST(Numbers, FloatPrefixes) {
  double v = 0;
  // The result is the number of characters used: "-.5e1" is five, and no digit is needed before
  // the point.
  EXPECT_EQ(ParseFloatPrefix("-.5e1x", v), 5u);
  EXPECT_DOUBLE_EQ(v, -5.0);
  // An exponent without digits is not part of the number, so just "1" is taken.
  EXPECT_EQ(ParseFloatPrefix("1e", v), 1u);
  EXPECT_EQ(ParseFloatPrefix("px", v), 0u);
  // Overflow still uses up the whole number and gives a finite value; underflow, further down,
  // gives zero.
  EXPECT_EQ(ParseFloatPrefix("1e999", v), 5u);
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(ParseFloatPrefix("1e-999", v), 6u);
  EXPECT_EQ(v, 0.0);
}

TEST(Numbers, Integers) {
  // Leading blanks are accepted and trailing ones are not. The smallest int is written as
  // -2147483647 - 1 because 2147483648 does not fit an int.
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"42", true, 42},          {"  -17", true, -17},    {"$1F", true, 31},
      {"0x10", true, 16},        {"2147483647", true, 2147483647},
      {"2147483648", false, 0},  {"-2147483648", true, -2147483647 - 1},
      {"12a", false, 0},         {"", false, 0},          {"+", false, 0},
      {"42 ", false, 0},
  };
  for (const auto& c : cases) {
    int v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(StrToIntDef("x", 7), 7);
  std::int64_t big = 0;
  // The digits beyond the range are still consumed, while the value stops at INT64_MAX.
  EXPECT_EQ(ParseIntPrefix("99999999999999999999999z", big), 23u);
  EXPECT_EQ(big, INT64_MAX);
}

TEST(Rounding, MulDivAndRounding) {
  EXPECT_EQ(MulDiv(398, 250, 1000), 100);  // 99.5 rounds away from zero
  EXPECT_EQ(MulDiv(-398, 250, 1000), -100);
  EXPECT_EQ(MulDiv(5, 1, 0), -1);
  // The product, 4e18, needs 64 bits although the quotient fits an int; a quotient that does not
  // fit gives -1, as a zero divisor does.
  EXPECT_EQ(MulDiv(2000000000, 2000000000, 2000000000), 2000000000);
  EXPECT_EQ(MulDiv(2000000000, 4, 1), -1);
  // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(3.5), 4);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(1e300), 2147483647);
  EXPECT_EQ(RoundHalfEven(NAN), 0);
  EXPECT_EQ(TruncToInt(-2.9), -2);
  EXPECT_EQ(TruncToInt(-1e20), -2147483647 - 1);
  EXPECT_EQ(SaturateToInt(INT64_MAX), 2147483647);
  EXPECT_EQ(ClampMagnitude(-20000000, 10000000), -10000000);
}
