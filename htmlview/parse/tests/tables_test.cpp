// Tag, attribute, entity and charset tables, and the Japanese conversions.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "htmlview/parse/charsets.h"
#include "htmlview/parse/entities.h"
#include "htmlview/parse/symbols.h"

TEST(SymbolTables, TagsAndEndTags) {
  // A set counts distinct names, so a row entered twice does not raise the count, and a new tag
  // needs a new number here.
  std::set<std::string> names;
  for (int i = 0; i < kTagCount; ++i) names.insert(std::string(TagTableName(i)));
  EXPECT_EQ(names.size(), 74u);

  EXPECT_EQ(LookupTag("HTML", false), HtmlSy);
  EXPECT_EQ(LookupTag("HTML", true), HtmlEndSy);
  EXPECT_EQ(LookupTag("LABEL", true), LabelEndSy);
  EXPECT_EQ(LookupTag("BR", false), BRSy);
  // BR and LI have no end symbol. Their end tags come out as OtherSy, just like tags the table
  // does not know.
  EXPECT_EQ(LookupTag("BR", true), OtherSy);
  EXPECT_EQ(LookupTag("LI", true), OtherSy);
  EXPECT_EQ(LookupTag("COL", false), ColSy);
  // The page reader ends a tag name at the first character that is not a letter. It looks up "H"
  // and turns the digit into the heading level, so names with digits have no place in the table.
  EXPECT_EQ(LookupTag("H1", false), OtherSy);
  EXPECT_EQ(LookupTag("", false), OtherSy);
  EXPECT_EQ(LookupTag("html", false), OtherSy);  // names are upper-cased by the reader

  EXPECT_EQ(TagNameOfSymbol(BlockQuoteSy), "blockquote");
  EXPECT_EQ(TagNameOfSymbol(SelectedSy), "selected");
  EXPECT_EQ(TagNameOfSymbol(HeadingSy), "h");
  // Symbols without a tag give an empty name.
  EXPECT_EQ(TagNameOfSymbol(TextSy), "");
  EXPECT_EQ(EndTagNameOfSymbol(SpanEndSy), "span");
  // The lookup of end tag names takes end symbols; the start symbol of the same tag gives an empty
  // name.
  EXPECT_EQ(EndTagNameOfSymbol(SpanSy), "");
  EXPECT_EQ(EndSymbolOf(TableSy), TableEndSy);
  // The value 0 says that a tag has no end symbol, so callers have to test for it before they wait
  // for an end tag.
  EXPECT_EQ(EndSymbolOf(BRSy), 0);
}

TEST(SymbolTables, Attributes) {
  std::set<std::string> distinct;
  for (int i = 0; i < kAttributeCount; ++i) distinct.insert(std::string(AttributeTableName(i)));
  EXPECT_EQ(distinct.size(), 82u);  // VALUE is listed twice

  EXPECT_EQ(LookupAttribute("HREF"), HrefSy);
  EXPECT_EQ(LookupAttribute("VALUE"), ValueSy);
  EXPECT_EQ(LookupAttribute("HTTP-EQUIV"), HttpEqSy);
  EXPECT_EQ(LookupAttribute("TEXT"), TextSy);  // shares the value of the text symbol
  EXPECT_EQ(LookupAttribute("TITLE"), TitleSy);
  // The STYLE attribute has the same symbol as the STYLE tag. A symbol therefore says what was
  // read only together with the place it came from, the tag or its attribute list.
  EXPECT_EQ(LookupAttribute("STYLE"), StyleSy);
  EXPECT_EQ(LookupAttribute("LEFTMARGIN"), LeftMarginSy);
  // An unknown name is no error. The page reader still keeps such an attribute, with its name and
  // text, under OtherAttribute.
  EXPECT_EQ(LookupAttribute("ONMOUSEOVER"), OtherAttribute);
}

TEST(EntityTable, SortedCaseSensitive) {
  // The comparison is strict, so a name entered twice fails as well as one out of order. A new
  // entity has to be put in its sorted place.
  for (int i = 1; i < kEntityCount; ++i) EXPECT_LT(EntityNameAt(i - 1), EntityNameAt(i));
  std::uint16_t code = 0;
  // Case tells two entities apart: Agrave is 192 and agrave is 224.
  EXPECT_TRUE(FindEntity("Agrave", code));
  EXPECT_EQ(code, 192);
  EXPECT_TRUE(FindEntity("agrave", code));
  EXPECT_EQ(code, 224);
  EXPECT_TRUE(FindEntity("euro", code));
  EXPECT_EQ(code, 8364);
  EXPECT_TRUE(FindEntity("diams", code));
  EXPECT_EQ(code, 9830);
  // Since the capital spelling is not found, a page that writes it keeps the reference as plain
  // text.
  EXPECT_FALSE(FindEntity("AMP", code));
  EXPECT_FALSE(FindEntity("apos", code));
}

TEST(Charsets, FragmentsInTableOrder) {
  struct Case {
    const char* name;
    bool found;
    int charset;
  };
  // Case does not matter here: KOI8-U and koi8-r both give 204, the charset that windows-1251 has
  // too. UTF-8 has no charset number and counts as not found.
  const Case cases[] = {
      {"windows-1251", true, 204}, {"iso-8859-2", true, 31}, {"iso-8859-15", true, 0},
      {"koi8-r", true, 204},       {"KOI8-U", true, 204},    {"Shift_JIS", true, 128},
      {"windows-1250", true, 238}, {"big5", true, 136},      {"utf-8", false, 0},
      {"", false, 0},              {"x-euc-jp", true, 128},  {"EUC-KR", true, 129},
  };
  for (const Case& c : cases) {
    // The start value of -1 is no expected charset, so a lookup that reports success without
    // setting the number fails. For names that are not found only the result is checked, and what
    // charset then holds is left open.
    int charset = -1;
    EXPECT_EQ(CharsetFromName(c.name, charset), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(charset, c.charset) << c.name;
    }
  }
  // The overload with a third argument tells EUC-JP from EUC-KR. ApplyCharsetName converts the
  // page to Shift-JIS on that flag, so a Korean page with the flag set would be garbled.
  int charset;
  bool euc;
  ASSERT_TRUE(CharsetFromName("x-euc-jp", charset, euc));
  EXPECT_TRUE(euc);
  ASSERT_TRUE(CharsetFromName("euc-kr", charset, euc));
  EXPECT_FALSE(euc);
}

TEST(Charsets, EncodingsOtherThanTheirCharsetsCodePage) {
  struct Case {
    const char* name;
    unsigned codePage;  // 0: the charset's own code page reads it
  };
  // A charset number can stand for several encodings. koi8-r and windows-1251 both have charset
  // 204, but the bytes of a koi8-r page need code page 20866. Names whose charset already leads to
  // the right code page give 0, and so does utf-8. The last case shows that a whole content value
  // is accepted, not just a bare name.
  const Case cases[] = {
      {"koi8-r", 20866},     {"KOI8-U", 21866},     {"cp20866", 20866},  {"iso-8859-5", 28595},
      {"ibm866", 866},       {"cp866", 866},        {"iso-8859-15", 28605}, {"ISO-8859-7", 28597},
      {"iso-8859-1", 0},     {"windows-1251", 0},   {"iso-8859-2", 0},   {"utf-8", 0},
      {"text/html; charset=koi8-r", 20866},
  };
  for (const Case& c : cases) {
    // The result and the number have to agree: a name that gives false must leave 0 behind.
    unsigned codePage = 0;
    EXPECT_EQ(EncodingCodePageFromName(c.name, codePage), c.codePage != 0) << c.name;
    EXPECT_EQ(codePage, c.codePage) << c.name;
  }
}

TEST(Charsets, HeadCharsetIsFoundBeforeThePageIsRead) {
  struct Case {
    std::string page;
    const char* found;  // nullptr: none
  };
  // What comes back is the whole value of the attribute, for example "text/html; charset=koi8-r",
  // and not the name cut out of it. A BODY tag ends the search, while a TITLE does not. A ">"
  // inside quotes does not end a META, a longer tag name that begins with "meta" does not count as
  // one, and a META that starts behind the first kHeadCharsetScanBytes bytes is not seen.
  const Case cases[] = {
      {"<html><head><title>x</title><META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=koi8-r'>",
       "text/html; charset=koi8-r"},
      {"<meta charset=\"utf-8\" /><title>x</title>", "utf-8"},
      {"<meta content=\"text/html; charset=utf-8\" http-equiv=\"content-type\">", "text/html; charset=utf-8"},
      {"<meta name=description content=\"a > b\"><meta charset=cp866>", "cp866"},
      {"<!-- <meta charset=koi8-r> --><title>x</title>", nullptr},
      {"<title>x</title><body><meta charset=koi8-r>", nullptr},
      {"<metadata charset=koi8-r>", nullptr},
      {std::string(kHeadCharsetScanBytes, ' ') + "<meta charset=koi8-r>", nullptr},
      {"<meta charset=koi8-r", "koi8-r"},
      {"<meta http-equiv=refresh content=5><!-- open", nullptr},
      {"", nullptr},
      // What the page reader takes for script, style sheet or comment names
      // no charset, and what follows it still may.
      {"<script>var s='<meta charset=utf-8>';</script><title>x</title>", nullptr},
      {"<SCRIPT type=text/javascript>document.write(\"<meta charset=utf-8>\")</Script >"
       "<meta charset=koi8-r>",
       "koi8-r"},
      {"<script>if (a<b) x='</scripts><meta charset=utf-8>'</script><meta charset=cp866>", "cp866"},
      {"<script><!-- x='</script><meta charset=utf-8>' --></script><meta charset=koi8-r>", "koi8-r"},
      {"<script>x='<meta charset=utf-8>'", nullptr},
      {"<scripts><meta charset=koi8-r>", "koi8-r"},
      {"<style>/* a > b */ p{color:red}</style><meta charset=koi8-r>", "koi8-r"},
      {"<style><!-- p{color:red} --></style><meta charset=koi8-r>", "koi8-r"},
      {"<style>p{color:red}<meta charset=koi8-r>", "koi8-r"},
      {"<style>p{color:red} /* x", nullptr},
      // A "<" ends the sheet, inside a comment of the sheet too: what
      // follows is markup for the page reader.
      {"<style>/* <meta charset=utf-8> */ p{color:red}</style><meta charset=koi8-r>", "utf-8"},
      {"<style>p{content:'<meta charset=utf-8 >'}</style>", "utf-8"},
      {"<!-- a -- b --> <meta charset=koi8-r>", "koi8-r"},
      {"<!-- a -- ><meta charset=utf-8> --><meta charset=koi8-r>", "utf-8"},
      {"<!-- a --!><meta charset=koi8-r>", "koi8-r"},
      {"<!DOCTYPE html><meta charset=koi8-r>", "koi8-r"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> found = FindHeadCharset(c.page);
    // One of the pages is longer than the scan limit, so the failure message shows no more than
    // its first 80 characters.
    EXPECT_EQ(found.has_value(), c.found != nullptr) << c.page.substr(0, 80);
    // EXPECT_EQ does not stop the test, so both sides are tested before either is dereferenced.
    if (found && c.found) {
      EXPECT_EQ(*found, c.found);
    }
  }
}

TEST(JapaneseConversions, JisArithmetic) {
  // Two JIS rows share one lead byte: rows 33 and 34 give 81, and rows 93 and 94 give 159. The
  // next pair jumps to 224, because Shift-JIS uses the bytes A0 to DF for other purposes than lead
  // bytes.
  EXPECT_EQ(JisLeadByte(95), 224);
  EXPECT_EQ(JisLeadByte(94), 159);
  EXPECT_EQ(JisLeadByte(33), 0x81);
  // The two rows of a pair split the trail bytes between them. The odd row starts at 0x40, so 33
  // becomes 0x40 and 95 becomes 0x7E, and from 96 on one more is added. The even row starts at
  // 0x9F, so in row 0x24 the cell 0x22, one behind the first, gives 0xA0.
  EXPECT_EQ(JisTrailByte(33, 33), 0x40);
  EXPECT_EQ(JisTrailByte(33, 95), 0x7E);
  EXPECT_EQ(JisTrailByte(33, 96), 0x80);  // 0x7F is skipped
  EXPECT_EQ(JisTrailByte(34, 33), 0x9F);
  // Hiragana A: JIS 0x2422, Shift-JIS 0x82A0, EUC-JP A4 A2.
  EXPECT_EQ(JisLeadByte(0x24), 0x82);
  EXPECT_EQ(JisTrailByte(0x24, 0x22), 0xA0);
}

TEST(JapaneseConversions, WholeTexts) {
  // The seven bytes stay seven, even with half a character at the end, where the lone A4 becomes
  // 82. The page reader counts on the equal length, since it converts a page in the middle of
  // reading and keeps its position.
  EXPECT_EQ(EucToShiftJis("a\xA4\xA2" "b\xA4\xA2\xA4"), "a\x82\xA0" "b\x82\xA0\x82");
  EXPECT_EQ(EucToShiftJis("x"), "x");
  // This conversion drops the escapes and shortens the text, here from 14 bytes to 8, so positions
  // taken before it no longer fit afterwards.
  EXPECT_EQ(JisToShiftJis("ab\x1B$B\x24\x22\x24\x22\x1B(Bcd"), "ab\x82\xA0\x82\xA0" "cd");
  // The escape ending in "(J" also selects single-byte text and is removed, even where no two-byte
  // text came before it.
  EXPECT_EQ(JisToShiftJis("a\x1B(Jb"), "ab");
  // An escape needs two bytes behind the ESC; an unknown one is plain text.
  EXPECT_EQ(JisToShiftJis("a\x1B$"), "a\x1B$");
  EXPECT_EQ(JisToShiftJis("a\x1B(Ib"), "a\x1B(Ib");
  // Only an escape that switches to two-byte text counts. A page with nothing but the escape back
  // to single bytes is not converted when it is loaded.
  EXPECT_TRUE(HasJisEscape("x\x1B$@"));
  EXPECT_FALSE(HasJisEscape("x\x1B$"));
  EXPECT_FALSE(HasJisEscape("x\x1B(B"));
}
