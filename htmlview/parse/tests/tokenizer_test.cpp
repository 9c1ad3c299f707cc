// Tags, attributes, text runs, line ends, comments and parse errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htmlview/parse/parser_context.h"
#include "tokenizer_harness.h"

namespace {

// The whole page is read although one symbol is wanted. A page that yields no symbol gives a
// record with EofSy, so the caller can compare fields without testing for an empty list.
TSymbolRecord FirstSymbol(const std::string& page) {
  TTokenizerHarness harness(page);
  auto records = harness.ReadAll();
  return records.empty() ? TSymbolRecord{EofSy, {}, {}, 0, {}} : records.front();
}

}  // namespace

TEST(Tokenizer, AttributeValues) {
  struct Case {
    const char* page;
    const char* name;
    THtmlSymbol which;
    const char* text;
    int value;
  };
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. One percent sign at the end is
  // dropped before the conversion, but "5%%" keeps both, is no number and stays at the default 0.
  // The default of BORDER is 1, which is why "thick" gives 1. In quotes a line end vanishes, a tab
  // becomes a blank and a comment is cut out, while a "<" that opens no comment is kept.
  const Case cases[] = {
      {"<TD WIDTH=50%>", "WIDTH", WidthSy, "50%", 50},
      {"<TD WIDTH=50 %>", "WIDTH", WidthSy, "50%", 50},
      {"<TD WIDTH='75.6%'>", "WIDTH", WidthSy, "75.6%", 76},
      {"<TD WIDTH=\" 40 \">", "WIDTH", WidthSy, " 40 ", 40},
      {"<TD WIDTH=2.5>", "WIDTH", WidthSy, "2.5", 2},
      {"<TD WIDTH=3.5>", "WIDTH", WidthSy, "3.5", 4},
      {"<TD WIDTH='5%%'>", "WIDTH", WidthSy, "5%%", 0},
      {"<TABLE BORDER>", "BORDER", BorderSy, "", 1},
      {"<TABLE BORDER=thick>", "BORDER", BorderSy, "thick", 1},
      {"<FONT SIZE=+2>", "SIZE", SizeSy, "+2", 2},
      {"<FONT SIZE=-1>", "SIZE", SizeSy, "-1", -1},
      {"<META http-equiv=refresh>", "HTTP-EQUIV", HttpEqSy, "refresh", 0},
      {"<A HREF=\"a&amp;b\">", "HREF", HrefSy, "a&b", 0},
      {"<A href=x&lt;y>", "HREF", HrefSy, "x<y", 0},
      {"<IMG ALT='a\r\nb'>", "ALT", AltSy, "ab", 0},
      {"<IMG ALT='a\tb'>", "ALT", AltSy, "a b", 0},
      {"<IMG ALT='a<!-- c -->b<i'>", "ALT", AltSy, "ab<i", 0},
      {"<P data-x=1>", "DATA-X", OtherAttribute, "1", 1},
      {"<P ALIGN = center>", "ALIGN", AlignSy, "center", 0},
      {"<BODY TEXT=red>", "TEXT", TextSy, "red", 0},
      // Numbers that are not finite or do not fit in 32 bits keep the default.
      {"<TD WIDTH='1e400'>", "WIDTH", WidthSy, "1e400", 0},
      {"<TD WIDTH=99999999999>", "WIDTH", WidthSy, "99999999999", 0},
      {"<TABLE BORDER=1e10>", "BORDER", BorderSy, "1e10", 1},
      {"<TD WIDTH='2147483647'>", "WIDTH", WidthSy, "2147483647", 2147483647},
      // An unmatched quote runs to the end of the text.
      {"<A HREF='open>text", "HREF", HrefSy, "open>text", 0},
  };
  for (const Case& c : cases) {
    TSymbolRecord record = FirstSymbol(c.page);
    // The assertion has to stop the test here, since the next line takes the first attribute.
    ASSERT_EQ(record.Attributes.size(), 1u) << c.page;
    const TAttribute& attribute = record.Attributes[0];
    EXPECT_EQ(attribute.Name, c.name) << c.page;
    EXPECT_EQ(attribute.Which, c.which) << c.page;
    EXPECT_EQ(attribute.Text, c.text) << c.page;
    EXPECT_EQ(attribute.Value, c.value) << c.page;
  }
}

TEST(Tokenizer, SeveralAttributesAndTagEnd) {
  TTokenizerHarness harness("<img src=a.gif width=10 height='20' alt=\"x y\" junk \"q\" border=2>after");
  auto records = harness.ReadAll();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Sy, ImageSy);
  // A quoted string cannot start an attribute name, so the list ends at "q". JUNK, a name without
  // a value, is still the fifth attribute, and BORDER behind the string is not read.
  ASSERT_EQ(records[0].Attributes.size(), 5u);
  EXPECT_EQ(records[0].Attributes[4].Name, "JUNK");
  EXPECT_EQ(records[1].Text, "after");  // the rest of the tag is skipped to ">"
}

TEST(Tokenizer, HeadingsAndUnknownTags) {
  struct Case {
    const char* page;
    THtmlSymbol sy;
    int level;
  };
  // Blanks may stand between the H and its digit. A 7 is no level: it stays unread, cannot start
  // an attribute name and is skipped with the rest of the tag, so the level is 0. The slash of a
  // BR written with one ends the attribute list in the same way. An end tag without a name is
  // looked up as the empty name and gives OtherSy.
  const Case cases[] = {
      {"<H2 align=center>", HeadingSy, 2}, {"<H 3>", HeadingSy, 3},   {"<H7>", HeadingSy, 0},
      {"<h>", HeadingSy, 0},               {"</h4>", HeadingEndSy, 4}, {"</BR>", OtherSy, 0},
      {"</LI>", OtherSy, 0},               {"<FOO>", OtherSy, 0},      {"</p>", PEndSy, 0},
      {"</>", OtherSy, 0},                 {"<br/>", BRSy, 0},         {"<TextArea>", TextAreaSy, 0},
  };
  for (const Case& c : cases) {
    TSymbolRecord record = FirstSymbol(c.page);
    EXPECT_EQ(record.Sy, c.sy) << c.page;
    EXPECT_EQ(record.Level, c.level) << c.page;
  }
  // The digit of the heading is used up before the attributes are read; otherwise it would end the
  // list at once and ALIGN would be lost.
  TSymbolRecord h2 = FirstSymbol("<H2 align=center>");
  ASSERT_EQ(h2.Attributes.size(), 1u);
  EXPECT_EQ(h2.Attributes[0].Text, "center");
}

// The name is far longer than the reader's buffer. The letters that do not fit are read and
// dropped, so the tag still ends where it should and the text behind it is kept.
TEST(Tokenizer, LongTagNameIsUnknown) {
  std::string page = "<" + std::string(1000, 'b') + " x=1>t";
  TTokenizerHarness harness(page);
  auto records = harness.ReadAll();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Sy, OtherSy);
  EXPECT_EQ(records[1].Text, "t");
}

TEST(Tokenizer, LessThanThatStartsNoTag) {
  TTokenizerHarness harness("a < b");
  // The "<" becomes a text symbol of its own, and the blank behind it opens the next one, which is
  // why three texts come back where the page shows a single run.
  EXPECT_EQ(harness.Texts(), (std::vector<std::string>{"a ", "<", " b"}));
}

TEST(Tokenizer, BlankRunsFoldWithIndexOfFirstByte) {
  TTokenizerHarness harness("  a \t\r\n b ");
  auto records = harness.ReadAll();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Text, " a b ");
  // The five blank bytes at 3 to 7 become one blank with index 3, and the b follows with its own
  // index 8.
  EXPECT_EQ(records[0].Indices, (std::vector<int>{0, 2, 3, 8, 9}));
}

TEST(Tokenizer, LineEndsFold) {
  TParserContext context;
  // Neither properties nor a document are attached here; the reader tests for both before it uses
  // them.
  TParseSession session(context);
  context.LoadDocument("1\r\n2\n\r3\r\r4\n\n5\t6");
  std::string seen;
  for (context.NextSourceChar(); context.Ch != 0; context.NextSourceChar()) seen.push_back(static_cast<char>(context.Ch));
  // A CR and an LF next to each other are one line end in either order, while two of the same kind
  // are two. A tab becomes a blank.
  EXPECT_EQ(seen, "1\r2\r3\r\r4\r\r5 6");
}

TEST(Tokenizer, MultiByteTextKeepsIndexOfFirstByte) {
  TTokenizerHarness harness("\xEF\xBB\xBFh\xC3\xA9llo");
  auto records = harness.ReadAll();
  EXPECT_TRUE(harness.Props.Utf8);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Text, "h\xC3\xA9llo");
  // The signature takes bytes 0 to 2, so the h has index 3. The é occupies bytes 4 and 5 and is
  // one character with index 4, which makes the next index 6.
  EXPECT_EQ(records[0].Indices, (std::vector<int>{3, 4, 6, 7, 8}));
}

TEST(Tokenizer, CommentsAndDeclarationsVanish) {
  // Two dashes close a comment when nothing but blanks and an optional "!" stands between them and
  // the ">", so the dashes before the b in the second page do not. Comments and declarations that
  // follow one another directly are skipped in one go.
  const char* pages[] = {
      "<!---->x",
      "<!-- a -- b -->x",
      "<!-- a --!>x",
      "<!-- a -- >x",
      "<!DOCTYPE html>x",
      "<!-- one --><!-- two --><!x>x",
      "<!--#Date-->x",  // without an include handler it is a plain comment
  };
  for (const char* page : pages) {
    TTokenizerHarness harness(page);
    EXPECT_EQ(harness.Texts(), std::vector<std::string>{"x"}) << page;
    EXPECT_EQ(harness.Error, "") << page;
  }
  // The blank before the comment and the one behind it meet once the comment is gone and fold into
  // one.
  TTokenizerHarness between("a <!-- c --> b");
  EXPECT_EQ(between.Texts(), std::vector<std::string>{"a b"});
}

TEST(Tokenizer, OpenCommentAtEndKeepsTextBeforeIt) {
  // The text symbol comes first and the error is raised by the request for the next symbol, so the
  // harness has stored the text before its list ends.
  const char* pages[] = {"ab<!-- never closed", "ab <!DOCTYPE", "ab<!-- x -- y"};
  for (const char* page : pages) {
    TTokenizerHarness harness(page);
    std::vector<std::string> texts = harness.Texts();
    ASSERT_EQ(texts.size(), 1u) << page;
    // The second page has a blank before the declaration, which belongs to the text, so only the
    // first two characters are compared.
    EXPECT_EQ(texts[0].substr(0, 2), "ab");
    EXPECT_EQ(harness.Error, "Open Comment at End of HTML File") << page;
  }
  // With no text in front there is nothing to hand over, and the error comes at once.
  TTokenizerHarness onlyComment("<!-- never closed");
  EXPECT_TRUE(onlyComment.ReadAll().empty());
  EXPECT_EQ(onlyComment.Error, "Open Comment at End of HTML File");
}

TEST(Tokenizer, ControlByteIsNotHtml) {
  // Text stops at bytes up to 8. "ab" is therefore returned as a symbol of its own, and the next
  // call, which finds neither tag nor text at the 5, raises the error.
  TTokenizerHarness harness("ab\x05" "cd");
  EXPECT_EQ(harness.Texts(), std::vector<std::string>{"ab"});
  EXPECT_EQ(harness.Error, "Not an HTML or Text document");
}

TEST(Tokenizer, DocumentIsCutAtNul) {
  // The length is given because a plain literal would end at the NUL. Loading cuts the page there,
  // so the tag behind it is not seen and the end is an ordinary one.
  TTokenizerHarness harness(std::string("ab\0<b>cd", 8));
  EXPECT_EQ(harness.Texts(), std::vector<std::string>{"ab"});
  EXPECT_EQ(harness.Error, "");
}

TEST(Tokenizer, ScriptAndStyleStartTagsLeaveTheirEnd) {
  TParserContext context;
  TParseSession session(context);
  context.LoadDocument("<style type=x>p{}</style><b>");
  context.NextChar();
  context.NextSymbol();
  EXPECT_EQ(context.Sy, StyleSy);
  // The ">" of a STYLE start tag stays the current character, because the reader of the style
  // sheet begins on it. Behind an ordinary tag, as in the second page, the character after the ">"
  // is current.
  EXPECT_EQ(context.Ch, '>');
  // A second page can be loaded within the same session; loading sets the reading position back.
  context.LoadDocument("<b>x");
  context.NextChar();
  context.NextSymbol();
  EXPECT_EQ(context.Ch, 'x');
}

TEST(Tokenizer, TagIndexIsTheLessThanSign) {
  TTokenizerHarness harness("ab<i>");
  auto records = harness.ReadAll();
  ASSERT_EQ(records.size(), 2u);
  // The index is stored before the rest of the tag is read. Reading to the end of the page does
  // not change it, since no other tag follows.
  EXPECT_EQ(harness.Context.TagIndex, 2);
}

TEST(Tokenizer, IdsAreRegisteredUnlessPreScan) {
  TTokenizerHarness harness("<p>x<a id=top name=n>y<b id=''>");
  harness.ReadAll();
  // Just one anchor is expected: NAME registers nothing here, and neither does an ID with an empty
  // value.
  ASSERT_EQ(harness.Doc.Anchors.size(), 1u);
  EXPECT_EQ(harness.Doc.Anchors[0].first, "top");
  EXPECT_EQ(harness.Doc.Anchors[0].second, 13);  // the character behind the value

  TTokenizerHarness scan("<a id=top>");
  // PreScan is set after the harness is built, because opening the session sets it back to false.
  scan.Context.PreScan = true;
  scan.ReadAll();
  EXPECT_TRUE(scan.Doc.Anchors.empty());
}

TEST(Tokenizer, ProgressEvery4096Bytes) {
  TTokenizerHarness harness(std::string(10000, 'x'));
  harness.ReadAll();
  // Steps come when 4096 and 8192 bytes have been read, and 12288 lies behind the end. The
  // divisions drop the remainder: 307200 / 10000 gives 30 and 614400 / 10000 gives 61.
  EXPECT_EQ(harness.Doc.Steps, (std::vector<int>{75 * 4096 / 10000, 75 * 8192 / 10000}));

  // The same points inside a long attribute value, which is read whole.
  const std::string value(10000, 'x');
  const std::string page = "<p title='" + value + "'>y";
  TTokenizerHarness tag(page);
  auto records = tag.ReadAll();
  ASSERT_EQ(records.size(), 2u);
  ASSERT_EQ(records[0].Attributes.size(), 1u);
  EXPECT_EQ(records[0].Attributes[0].Text, value);
  EXPECT_EQ(records[1].Indices, (std::vector<int>{static_cast<int>(page.size()) - 1}));
  const int size = static_cast<int>(page.size());
  // Plain bytes of a quoted value are taken in bulk, and the bulk read has to stop short of each
  // multiple of 4096 so that these two steps are still reported. The page is 10013 bytes long,
  // which puts the y at 10012.
  EXPECT_EQ(tag.Doc.Steps, (std::vector<int>{75 * 4096 / size, 75 * 8192 / size}));

  TTokenizerHarness scan(std::string(10000, 'x'));
  scan.Context.PreScan = true;
  scan.ReadAll();
  EXPECT_TRUE(scan.Doc.Steps.empty());
}

TEST(Tokenizer, RestartReadsThePageAgain) {
  TTokenizerHarness harness("<a href=x>t</a>");
  auto first = harness.ReadAll();
  harness.Context.RestartDocument();
  auto second = harness.ReadAll();
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(second[1].Indices, first[1].Indices);

  // A read stopped behind the text before an open comment starts again clean.
  TTokenizerHarness open("ab<!-- open");
  open.Context.NextChar();
  open.Context.NextSymbol();
  ASSERT_EQ(open.Context.Sy, TextSy);
  // The text has been returned and the error of the open comment is waiting. If the restart kept
  // it, the first call of the new read would raise it and the list would be empty.
  open.Context.RestartDocument();
  auto again = open.ReadAll();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].Text, "ab");
}

TEST(ParseSession, NestedParseIsRefused) {
  TParserContext context;
  {
    TParseSession session(context);
    // The refused session was not constructed, so its destructor does not run. The outer parse
    // keeps both its page and its Parsing flag.
    EXPECT_THROW(TParseSession again(context), EParseRefused);
    EXPECT_TRUE(context.Parsing);
  }
  EXPECT_FALSE(context.Parsing);
  EXPECT_NO_THROW(TParseSession later(context));
}
