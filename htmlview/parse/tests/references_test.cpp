// Character references in running text and in attribute values, and the
// encoding steps of a parse start.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tokenizer_harness.h"

namespace {

// The text symbols are joined, so a case passes however many symbols the text was split into. Tags
// on the page would leave no trace in the result.
std::string TextOf(const std::string& page, unsigned codePage = 1251) {
  TTokenizerHarness harness(page, codePage);
  std::string all;
  for (const std::string& text : harness.Texts()) all += text;
  return all;
}

std::string AttributeOf(const std::string& value, unsigned codePage = 1251) {
  TTokenizerHarness harness("<a title=\"" + value + "\">", codePage);
  auto records = harness.ReadAll();
  return records.empty() || records[0].Attributes.empty() ? "<none>" : records[0].Attributes[0].Text;
}

}  // namespace

TEST(References, RunningText) {
  struct Case {
    const char* page;
    const char* text;  // UTF-8
    unsigned codePage;
  };
  // A reference is decoded once: the first case gives a reference to lt as text and not a "<". In
  // a 1251 page the number 233 is taken as a byte of the page and comes out as U+0439, whereas the
  // name eacute gives U+00E9 in the same page. 8364 does not fit in a byte and is a code point in
  // either kind of page.
  const Case cases[] = {
      {"&amp;lt;", "&lt;", 1251},
      {"&AMP;", "&AMP;", 1251},
      {"&#x41;", "A", 1251},
      {"&#X41;", "A", 1251},
      {"&#65", "A", 1251},
      {"&#65x", "Ax", 1251},
      {"&#00000065;", "A", 1251},
      {"&#9;", " ", 1251},
      {"&#7;", "?", 1251},
      {"&eacute;", "\xC3\xA9", 1251},
      {"&nbsp", "\xC2\xA0", 1251},
      {"&Eacute;&eacute;", "\xC3\x89\xC3\xA9", 1251},
      {"&#xZ", "&#xZ", 1251},
      {"&#;", "&#;", 1251},
      {"&#233;", "\xD0\xB9", 1251},       // byte 233 of the page: й
      {"&#233;", "\xC3\xA9", 65001},      // a code point in UTF-8 pages
      {"&#8364;", "\xE2\x82\xAC", 1251},
      {"&#0;", "\xEF\xBF\xBD", 1251},
      {"&#xD800;", "\xEF\xBF\xBD", 1251},
      {"&#x110000;", "\xEF\xBF\xBD", 1251},
      {"&#99999999;", "\xEF\xBF\xBD", 1251},
      {"&#x1F600;", "\xF0\x9F\x98\x80", 1251},
      {"&#1000000000000000000000;", "\xEF\xBF\xBD", 1251},
      {"&unknown;", "&unknown;", 1251},
      {"&abcdefghijklmnop", "&abcdefghijklmnop", 1251},
      {"a & b", "a & b", 1251},
      {"a&", "a&", 1251},
      {"&&amp;", "&&", 1251},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.page, c.codePage), c.text) << c.page << " cp " << c.codePage;
}

// The "&" starts no reference, and the "<" behind it must still be the current character when the
// text ends. If it were used up while looking for a name, the B tag would turn into text and fewer
// than four symbols would come back.
TEST(References, AmpersandBeforeTag) {
  TTokenizerHarness harness("&<b>x</b>");
  auto records = harness.ReadAll();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].Text, "&");
  EXPECT_EQ(records[1].Sy, BSy);
  EXPECT_EQ(records[2].Text, "x");
  EXPECT_EQ(records[3].Sy, BEndSy);
}

TEST(References, DocumentEndingInAmpersandAddsNoNul) {
  TTokenizerHarness harness("x&");
  auto records = harness.ReadAll();
  ASSERT_EQ(records.size(), 1u);
  // Two indexes for two bytes: the 0 that the reader returns at the end of the page must not be
  // taken for a third character behind the "&".
  EXPECT_EQ(records[0].Indices.size(), 2u);
  EXPECT_EQ(records[0].Text, "x&");
}

TEST(References, SourceIndexes) {
  TTokenizerHarness decoded("ab&amp;c&zz;");
  auto records = decoded.ReadAll();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Text, "ab&c&zz;");
  // The decoded "&" keeps index 2, where its reference starts, and the c that follows is at 7,
  // behind the five bytes of the reference. The unknown name is copied as written, so its four
  // characters keep their own positions 8 to 11.
  EXPECT_EQ(records[0].Indices, (std::vector<int>{0, 1, 2, 7, 8, 9, 10, 11}));

  TTokenizerHarness pair("&#x1F600;");
  records = pair.ReadAll();
  ASSERT_EQ(records.size(), 1u);
  // U+1F600 lies above U+FFFF and takes two UTF-16 units in the token. Both point to the "&" at 0,
  // so the indexes stay as many as the units.
  EXPECT_EQ(records[0].Indices, (std::vector<int>{0, 0}));
}

TEST(References, AttributeValues) {
  struct Case {
    const char* value;
    const char* text;  // bytes of the page's code page
    unsigned codePage;
  };
  // Attribute text is kept as bytes of the page's code page, unlike running text, which is wide.
  // The same reference to 233 is therefore one byte, E9, in a 1251 page and the two bytes C3 A9 in
  // a UTF-8 page, and U+263A, for which 1251 has no byte, becomes "?".
  const Case cases[] = {
      {"&nbsp;", "\xA0", 1251},
      {"&hellip;", "\x85", 1251},
      {"&hellip", "&hellip", 1251},   // above 255 without ";" stays as written
      {"&copy", "\xA9", 1251},
      {"&#233;", "\xE9", 1251},
      {"&#233;", "\xC3\xA9", 65001},
      {"&eacute;", "\xC3\xA9", 65001},
      {"&#x263A;", "?", 1251},
      {"&#9;", " ", 1251},
      {"&#3;", "?", 1251},
      {"&#0;", "?", 1251},  // U+FFFD, which the page cannot show
      {"&#0;", "\xEF\xBF\xBD", 65001},
      {"&#x;", "&#x;", 1251},
      {"a&b", "a&b", 1251},
      {"&AMP;", "&AMP;", 1251},
  };
  for (const Case& c : cases) EXPECT_EQ(AttributeOf(c.value, c.codePage), c.text) << c.value << " cp " << c.codePage;
}

TEST(Encodings, Utf8SignatureIsSkipped) {
  // The page has both a UTF-8 signature and a JIS escape. The signature is tested first and rules
  // out the conversion, so the escape stays in the text and the page remains UTF-8.
  TTokenizerHarness harness("\xEF\xBB\xBF\x1B$B\x24\x22");
  auto records = harness.ReadAll();
  EXPECT_TRUE(harness.Props.Utf8);
  EXPECT_FALSE(harness.Context.ConvertedToShiftJis);
  EXPECT_EQ(harness.Context.DocStart, 3u);

  TTokenizerHarness shortPage("\xEF\xBB\xBF");  // not longer than 3 bytes
  EXPECT_FALSE(shortPage.Props.Utf8);
}

TEST(Encodings, Iso2022JpPageBecomesShiftJis) {
  // The conversion is done while the harness loads the page, so its effects can be checked before
  // a symbol is read. The escapes vanish, 24 22 becomes 82 A0, and charset 128 makes the stub
  // switch to code page 932.
  TTokenizerHarness harness("a\x1B$B\x24\x22\x1B(Bb");
  EXPECT_TRUE(harness.Context.ConvertedToShiftJis);
  EXPECT_EQ(harness.Props.RootCharset, 128);
  auto records = harness.ReadAll();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Text, "a\xE3\x81\x82" "b");  // hiragana A read as code page 932
}

// A byte 0x80 in single-byte mode loses its top bit like every byte; as a 0
// it would end the page there, so it shows as "?".
TEST(Encodings, Iso2022JpByte80ShowsAsSubstitute) {
  TTokenizerHarness harness("a\x80z\x1B$B\x24\x22\x1B(B<b>b</b>");
  EXPECT_EQ(harness.Texts(), (std::vector<std::string>{"a?z\xE3\x81\x82", "b"}));
}

TEST(Encodings, EucJpCharsetConvertsOnce) {
  // The META tag is six bytes long, so substr(6) is the text behind it. Reading the tag has
  // already fetched the next byte, A4, into Ch, and that is the byte the conversion has to
  // replace.
  TTokenizerHarness harness("<meta>\xA4\xA2");
  harness.Context.NextChar();
  harness.Context.NextSymbol();
  EXPECT_EQ(harness.Context.Sy, MetaSy);
  int charset = 0;
  ASSERT_TRUE(harness.Context.ApplyCharsetName("x-euc-jp", charset));
  EXPECT_EQ(charset, 128);
  EXPECT_TRUE(harness.Context.ConvertedToShiftJis);
  EXPECT_EQ(harness.Context.DocText.substr(6), "\x82\xA0");
  EXPECT_EQ(harness.Context.Ch, 0x82);  // the character read before is read again as converted
  ASSERT_TRUE(harness.Context.ApplyCharsetName("euc-jp", charset));
  EXPECT_EQ(harness.Context.DocText.substr(6), "\x82\xA0");  // not converted twice

  ASSERT_TRUE(harness.Context.ApplyCharsetName("windows-1251", charset));
  EXPECT_EQ(charset, 204);
}

TEST(Encodings, EachParseStartsUnconverted) {
  TParserContext context;
  {
    // The inner block ends the first session before the second begins; two sessions open on one
    // context would throw.
    TParseSession first(context);
    context.LoadDocument("a\x1B$B\x24\x22\x1B(B");
    EXPECT_TRUE(context.ConvertedToShiftJis);
  }
  TParseSession second(context);
  // SetSourceText leaves the conversion flag as it is. If the second session had not cleared it,
  // ApplyCharsetName would take this page for converted and the text would still be A4 A2.
  context.SetSourceText("\xA4\xA2");
  int charset = 0;
  ASSERT_TRUE(context.ApplyCharsetName("euc-jp", charset));
  EXPECT_EQ(context.DocText, "\x82\xA0");
}
