// Pages through the builder: what the document tree holds afterwards and how
// it lays out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htmlview/builder/build_sections.h"
#include "htmlview/builder/builder.h"
#include "htmlview/builder/list_blocks.h"
#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/style/properties.h"
#include "htmlview/text/font_runs.h"
#include "htmlview/text/text_section.h"
#include "htmlview/tree/blocks.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "platform/gfx/canvas.h"
#include "platform/text/codepage.h"

using namespace build_test;

namespace {

TBlock* BodyOf(const TSectionList& doc) { return dynamic_cast<TBlock*>(doc.Items(0)); }

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

TEST(Builder, TextGoesIntoTheBody) {
  auto doc = BuildPage("<html><body>Hello <b>world</b></body></html>");
  EXPECT_EQ(AllText(*doc), "Hello world");
  tree_test::LayOutDocument(*doc, 600);
  EXPECT_TRUE(tree_test::MatchesExpected(tree_test::DumpLayout(*doc), "hello.txt"));
}

TEST(Builder, MoreThan400LinksTurnLinkTabStopsOff) {
  EXPECT_FALSE(BuildPage(Repeat("<a href=x>l</a>", 400))->NoLinkTabStops);
  EXPECT_TRUE(BuildPage(Repeat("<a href=x>l</a>", 401))->NoLinkTabStops);
  EXPECT_FALSE(BuildPage(Repeat("<a name=x>l</a>", 500))->NoLinkTabStops);
  // Names in either case.
  EXPECT_TRUE(BuildPage(Repeat("<A HREF=x>l</A>", 401))->NoLinkTabStops);
  EXPECT_TRUE(BuildPage(Repeat("<a hReF=x>l</a>", 401))->NoLinkTabStops);
  // Links written as text are no links.
  EXPECT_FALSE(BuildPage(Repeat("&lt;a href=x&gt; t&amp;t <a href=x>l</a>", 400))->NoLinkTabStops);
  EXPECT_TRUE(BuildPage(Repeat("&lt;a href=x&gt; t&amp;t <a href=x>l</a>", 401))->NoLinkTabStops);
}

TEST(Builder, BodyMarginsAreClampedAndRulesWin) {
  struct Case {
    const char* page;
    int left, top;
  } cases[] = {
      {"<body marginwidth=500 marginheight=7>x", 200, 7},
      {"<body leftmargin=-5 topmargin=300>x", 0, 200},
      {"<style>body{margin-left:33px}</style><body marginwidth=50>x", 33, 5},
      {"<body>x", 10, 5},
  };
  for (const Case& c : cases) {
    auto doc = BuildPage(c.page);
    tree_test::LayOutDocument(*doc, 600);
    EXPECT_EQ(BodyOf(*doc)->Box[StyleProp::MarginLeft], c.left) << c.page;
    EXPECT_EQ(BodyOf(*doc)->Box[StyleProp::MarginTop], c.top) << c.page;
  }
}

TEST(Builder, TextBeforeBodyIsDroppedAndASecondBodyIgnored) {
  EXPECT_EQ(AllText(*BuildPage("stray<BODY>x")), "x");
  auto doc = BuildPage("<body bgcolor=red>x<body bgcolor=blue marginwidth=100>y");
  EXPECT_EQ(AllText(*doc), "xy");
  tree_test::LayOutDocument(*doc, 600);
  EXPECT_EQ(BodyOf(*doc)->Box[StyleProp::MarginLeft], 10);
  // A link that was dropped with the text before BODY leaves every registry.
  auto linked = BuildPage("<a href=x tabindex=1>t</a><body>after<a href=y>l</a>");
  EXPECT_EQ(AllText(*linked), "afterl");
  EXPECT_EQ(linked->Links.size(), 1u);
  tree_test::LayOutDocument(*linked, 300);
}

TEST(Builder, BodyColoursAndLinkColours) {
  auto doc = BuildPage("<body text=#ff0000 link=lime vlink=nonsense>t<a href=x>l</a>");
  TFontObj* text = RunOf(*doc, "t");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Font->Color & 0xFFFFFF, 0x0000FFu);
  TFontObj* link = RunOf(*doc, "l");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->Font->Color & 0xFFFFFF, 0x00FF00u);
}

TEST(Builder, TitleBaseAndMeta) {
  std::vector<std::string> metas;
  auto doc = NewDocument();
  TBuildHost host;
  ParseHtmlDocument("<title>A&amp;B</title><base href=http://h/ target=t><meta name=n content=c>x", *doc, nullptr,
                    [&](void*, const std::string& eq, const std::string& name, const std::string& content) {
                      metas.push_back(eq + "|" + name + "|" + content);
                    },
                    nullptr, nullptr, &host);
  EXPECT_EQ(LastParseResults().Title, "A&B");
  EXPECT_EQ(LastParseResults().Base, "http://h/");
  EXPECT_EQ(LastParseResults().BaseTarget, "t");
  EXPECT_EQ(metas, std::vector<std::string>{"|n|c"});
  EXPECT_EQ(AllText(*doc), "x");
}

// The first TITLE names the page; a later one (an inline SVG icon's in the
// body) is read past: it neither replaces the title nor shows as text.
TEST(Builder, TheFirstTitleNamesThePage) {
  const struct {
    const char* page;
    const char* title;
    const char* text;
  } cases[] = {
      {"<title>Guide</title><body>a<svg><title>Twitter</title><path d=x></svg>b", "Guide", "ab"},
      {"<body>a<svg><title>Icon</title></svg>b<svg><title>Other</title></svg>", "Icon", "ab"},
      {"<title></title><body><title>Later</title>x", "", "x"},
      {"<body>x", "", "x"},
  };
  TBuildHost host;
  for (const auto& c : cases) {
    auto doc = BuildPage(c.page, &host);
    EXPECT_EQ(LastParseResults().Title, c.title) << c.page;
    EXPECT_EQ(AllText(*doc), c.text) << c.page;
  }
}

// A SCRIPT or comment of the head that holds a META is no META of the
// page: a page in code page 1251 stays in it.
TEST(Builder, AMetaInsideAHeadScriptNamesNoCharset) {
  const std::string ansi = "\xCF\xF0\xE8\xE2\xE5\xF2";                    // code page 1251
  const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // the same in UTF-8
  TBuildHost host;
  for (const std::string head : {"<script>var m = '<meta charset=utf-8>';</script>",
                                 "<style>/* a > b */</style><script><!-- x = '<meta charset=utf-8>' --></script>",
                                 "<!-- <meta charset=utf-8> -->"}) {
    auto doc = BuildPage("<html><head>" + head + "<title>" + ansi + "</title></head><body>" + ansi, &host);
    EXPECT_EQ(AllText(*doc), utf8) << head;
    EXPECT_EQ(LastParseResults().Title, ansi) << head;
  }
}

TEST(Builder, MetaCharsetChangesHowTextReads) {
  TBuildHost host;
  auto cyr = BuildPage("<meta http-equiv=Content-Type content=\"text/html; charset=windows-1251\">\xC0\xE1", &host);
  EXPECT_EQ(AllText(*cyr), "\xD0\x90\xD0\xB1");
  EXPECT_EQ(RunOf(*cyr, "\xD0\x90")->Font->Charset, 204);
  auto utf = BuildPage("<meta http-equiv=content-type content=\"text/html; charset=UTF-8\">\xD0\x90", &host);
  EXPECT_EQ(AllText(*utf), "\xD0\x90");
  // A UTF-8 signature switches the root entry before the body is made from it.
  EXPECT_EQ(AllText(*BuildPage("\xEF\xBB\xBF<b>\xD0\x90</b>\xD0\x91")), "\xD0\x90\xD0\x91");
}

// A page that names no charset (no META, no UTF-8 signature, no FONT
// CHARSET the reader takes) is read as UTF-8 when its bytes above 127 all
// form UTF-8 and it has at least one; any other stays in code page 1251.
TEST(Builder, PagesThatNameNoCharsetAreReadAsUtf8WhenTheirBytesSay) {
  const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет
  const std::string ansi = "\xCF\xF0\xE8\xE2\xE5\xF2";                                // the same in 1251
  const std::string mojibake = platform::text::AnsiToUtf8(utf8);                 // UTF-8 read as 1251
  struct Case {
    std::string page;
    std::string text;  // UTF-8
  };
  const Case cases[] = {
      {"<title>t</title><p>" + utf8 + "</p>", utf8},
      {"<p>" + ansi + "</p>", utf8},
      // One byte that is no UTF-8 makes the page a 1251 one.
      {"<p>" + utf8 + " \xE9</p>", mojibake + " \xD0\xB9"},
      // A charset named in the head, in the body or by a FONT wins.
      {"<meta http-equiv=content-type content='text/html; charset=windows-1251'><p>" + utf8, mojibake},
      {"<p>" + utf8 + "</p><meta http-equiv=content-type content='text/html; charset=cp1251'>", mojibake},
      {std::string(9000, ' ') + "<p>" + utf8 + "</p><meta http-equiv=content-type content='text/html; charset=cp1251'>",
       mojibake},
      {"<p>" + utf8 + "<font charset=russian>" + "</font>", mojibake},
      // A META or FONT that names nothing the reader takes, or one inside a
      // comment or a script, names no charset.
      {"<meta http-equiv=content-type content=text/html><p>" + utf8, utf8},
      {"<p>" + utf8 + "<font charset=martian>x</font>", utf8 + "x"},
      {"<!-- <meta charset=windows-1251> --><script>'<font charset=russian>'</script><p>" + utf8, utf8},
      // ASCII alone is no sign: a reference below 256 still reads in 1251.
      {"<p>&#233;</p>", "\xD0\xB9"},
      {"<p>&#233;" + utf8 + "</p>", "\xC3\xA9" + utf8},
  };
  TBuildHost host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page.substr(0, 120));
    EXPECT_EQ(AllText(*BuildPage(c.page, &host)), c.text);
  }
  // A text file too: its bytes alone say.
  for (const auto& [bytes, text] : {std::pair{utf8 + " <meta charset=koi8-r>", utf8 + " <meta charset=koi8-r>"},
                                    std::pair{utf8 + "\xCF", mojibake + "\xD0\x9F"}}) {
    auto doc = NewDocument();
    ParseTextDocument(bytes, *doc);
    EXPECT_EQ(AllText(*doc), text);
  }
}

// Pages in an encoding the charset table folds into a neighbour's code page
// are read in the encoding they name; the character set still picks the
// fonts. The head is looked through first, so a TITLE ahead of the META
// reads right too.
TEST(Builder, PagesAreReadInTheEncodingTheirCharsetNames) {
  const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // UTF-8
  const std::string privetAnsi = "\xCF\xF0\xE8\xE2\xE5\xF2";                     // code page 1251
  struct Case {
    const char* charset;  // nullptr: no META
    std::string bytes;    // the word as the page holds it
    std::string text;     // UTF-8
    std::string title;    // code page 1251
    int fontCharset;      // 1: left as the default
  };
  const Case cases[] = {
      {"koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4", privet, privetAnsi, 204},
      {"KOI8-U", "\xF0\xD2\xC9\xD7\xC5\xA7", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x97",
       "\xCF\xF0\xE8\xE2\xE5\xBF", 204},
      {"iso-8859-5", "\xBF\xE0\xD8\xD2\xD5\xE2", privet, privetAnsi, 204},
      {"ibm866", "\x8F\xE0\xA8\xA2\xA5\xE2", privet, privetAnsi, 204},
      {"iso-8859-15", "\xA4", "\xE2\x82\xAC", "\x88", 0},
      {"windows-1251", privetAnsi, privet, privetAnsi, 204},
      {"utf-8", privet, privet, privetAnsi, 1},
      {nullptr, privetAnsi, privet, privetAnsi, 1},
  };
  TBuildHost host;
  for (const Case& c : cases) {
    const std::string meta =
        c.charset ? std::string("<meta http-equiv=Content-Type content=\"text/html; charset=") + c.charset + "\">" : "";
    // The TITLE stands ahead of the META, as in many real pages.
    auto doc = BuildPage("<html><head><title>" + c.bytes + "</title>" + meta + "</head><body>" + c.bytes, &host);
    EXPECT_EQ(AllText(*doc), c.text) << (c.charset ? c.charset : "none");
    EXPECT_EQ(LastParseResults().Title, c.title) << (c.charset ? c.charset : "none");
    TFontObj* run = RunOf(*doc, c.text);
    ASSERT_TRUE(run) << (c.charset ? c.charset : "none");
    if (c.fontCharset != 1) {
      EXPECT_EQ(run->Font->Charset, c.fontCharset) << c.charset;
    }
  }
  // The short form of HTML 5, and a charset named in a FONT element.
  EXPECT_EQ(AllText(*BuildPage("<meta charset=\"koi8-r\"><title>t</title>\xF0\xD2", &host)), "\xD0\x9F\xD1\x80");
  EXPECT_EQ(AllText(*BuildPage("\xCF<font charset=koi8-r>\xF0</font>\xCF", &host)), "\xD0\x9F\xD0\x9F\xD0\x9F");
}

// FONT CHARSET=euc-jp converts the page from EUC-JP to Shift-JIS, as a META
// naming it does, and its text reads as Japanese, from its first
// character on.
TEST(Builder, AFontNamingEucJpConvertsThePage) {
  // Hiragana A and I, then "nihon" in kanji, in EUC-JP; the same in UTF-8.
  const std::string euc = "\xA4\xA2\xA4\xA4";
  const std::string kanji = "\xC6\xFC\xCB\xDC";
  const std::string aiUtf8 = "\xE3\x81\x82\xE3\x81\x84";
  const std::string nihonUtf8 = "\xE6\x97\xA5\xE6\x9C\xAC";
  TBuildHost host;
  EXPECT_EQ(AllText(*BuildPage("a<font charset=euc-jp>" + euc + " " + kanji + "</font>", &host)),
            "a" + aiUtf8 + " " + nihonUtf8);
  EXPECT_EQ(AllText(*BuildPage("<font charset=x-euc-jp>\n" + kanji + "</font>", &host)), nihonUtf8);
  auto doc = BuildPage("<font charset=euc-jp>" + euc, &host);
  TFontObj* run = RunOf(*doc, aiUtf8);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->Font->Charset, 128);
}

TEST(Builder, StyleSheetsInThePage) {
  auto doc = BuildPage("<style>b { color: #00ff00 }</style><b>g</b>");
  EXPECT_EQ(RunOf(*doc, "g")->Font->Color & 0xFFFFFF, 0x00FF00u);
  // Without its end tag the rest of the page is the sheet.
  auto open = BuildPage("x<style>b { color: red } not text");
  EXPECT_EQ(AllText(*open), "x");
}

TEST(Builder, ABrokenPageKeepsWhatWasBuilt) {
  EXPECT_EQ(AllText(*BuildPage("<p>kept</p>\x01<p>more")).substr(0, 4), "kept");
  EXPECT_EQ(AllText(*BuildPage("<p>kept</p><!-- open comment <p>gone")), "kept");
}

TEST(Builder, FontSizesFollowBaseFontAndPre) {
  struct Case {
    const char* page;
    int points;
  } cases[] = {
      {"<font size=+1>x</font>", 14},  {"<font size=+9>x</font>", 36}, {"<font size=0>x</font>", 8},
      {"<font size=+>x</font>", 8},    {"<basefont size=5><font size=-1>x</font>", 14},
      {"<pre><font size=7>x</font></pre>", 30},
  };
  for (const Case& c : cases) {
    auto doc = BuildPage(c.page);
    TFontObj* run = RunOf(*doc, "x");
    ASSERT_TRUE(run) << c.page;
    EXPECT_EQ(run->Font->Size(), c.points) << c.page;
  }
  // The tables are the host's: one scaled for a larger default font leaves
  // the pages of other hosts as they were.
  TBuildHost large;
  large.ScaleFontSizes(16);
  TBuildHost plain;
  const struct {
    TBuildHost* host;
    const char* page;
    int points;
  } scaled[] = {
      {&large, "<font size=7>x</font>", 48}, {&large, "<pre><font size=7>x</font></pre>", 40},
      {&plain, "<font size=7>x</font>", 36}, {nullptr, "<font size=7>x</font>", 36},
  };
  for (const auto& c : scaled) {
    auto doc = BuildPage(c.page, c.host);
    TFontObj* run = RunOf(*doc, "x");
    ASSERT_TRUE(run) << c.page;
    EXPECT_EQ(run->Font->Size(), c.points) << c.page << " " << c.points;
  }
}

TEST(Builder, MisnestedPhrasesCloseOnlyTheirOwnElement) {
  for (const char* page : {"<b>1<i>2</b>3</i>", "<body><b>1<i>2</b>3</i>"}) {
    auto doc = BuildPage(page);
    TFontObj* three = RunOf(*doc, "3");
    ASSERT_TRUE(three) << page;
    EXPECT_TRUE(three->Font->Italic()) << page;
    EXPECT_FALSE(three->Font->Bold()) << page;
    EXPECT_TRUE(RunOf(*doc, "2")->Font->Bold()) << page;
  }
}

TEST(Builder, InlineStyleStaysAliveWhenEntriesAreDerivedAgain) {
  auto doc = BuildPage("<b><a href=x style=\"color:red\">l<span style=\"x\">s</span></b>t");
  EXPECT_TRUE(RunOf(*doc, "s")->Font->Bold());
  // After </b> the open link and its span are derived again from what stays.
  EXPECT_FALSE(RunOf(*doc, "t")->Font->Bold());
  tree_test::LayOutDocument(*doc, 400);
}

TEST(Builder, ParagraphsCollapseAndTakeTheLastAlignment) {
  auto doc = BuildPage("<P><P></P><P ALIGN=right>text");
  auto paragraphs = Blocks(*doc, "p.");
  ASSERT_EQ(paragraphs.size(), 1u);
  auto runs = TextRuns(*doc);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]->AlignMode, TTextAlign::Right);
  EXPECT_EQ(AllText(*BuildPage("<p>a<ul><li>b</ul>c")), "a|b|c");
}

TEST(Builder, Headings) {
  auto doc = BuildPage("<H1><CENTER>Title</CENTER></H1>after");
  auto headings = Blocks(*doc, "h1.");
  ASSERT_EQ(headings.size(), 1u);
  EXPECT_EQ(TextRuns(*doc)[0]->AlignMode, TTextAlign::Center);
  EXPECT_EQ(AllText(*doc), "Title|after");
  auto h7 = BuildPage("a<H7>b</H7>c");
  EXPECT_TRUE(Blocks(*h7, "h").empty());
  EXPECT_EQ(AllText(*h7), "abc");
  EXPECT_EQ(AllText(*BuildPage("<h2 align=middle>x</h2>")), "x");
  EXPECT_EQ(TextRuns(*BuildPage("<h2 align=middle>x</h2>"))[0]->AlignMode, TTextAlign::Center);
}

TEST(Builder, LinksAndAnchors) {
  auto doc = BuildPage("<a href=one>1<a href=two>2</a>3<a name='#top'>t</a>");
  EXPECT_EQ(RunOf(*doc, "1")->UrlTarget().Url, "one");
  EXPECT_EQ(RunOf(*doc, "2")->UrlTarget().Url, "two");
  EXPECT_TRUE(RunOf(*doc, "3")->UrlTarget().Url.empty());
  EXPECT_NE(doc->IDs.Lookup("TOP"), nullptr);
  EXPECT_NE(RunOf(*doc, "1")->UrlTarget().LinkId, RunOf(*doc, "2")->UrlTarget().LinkId);
}

// A run's link and its element's TITLE change apart: a title inside a link
// keeps the link, the end of a link keeps the title around it.
TEST(Builder, LinksAndTitlesOfRunsChangeApart) {
  auto doc = BuildPage("<span title=outer>a<a href=x title=link>b<b title=inner>c</b>d</a>e</span>f");
  struct Case {
    const char* text;
    const char* url;
    const char* title;
  };
  for (const Case& c : {Case{"a", "", "outer"}, Case{"b", "x", "link"}, Case{"c", "x", "inner"},
                        Case{"d", "x", "link"}, Case{"e", "", "outer"}, Case{"f", "", ""}}) {
    const TFontObj* run = RunOf(*doc, c.text);
    ASSERT_NE(run, nullptr) << c.text;
    EXPECT_EQ(run->UrlTarget().Url, c.url) << c.text;
    EXPECT_EQ(run->Title(), c.title) << c.text;
  }
  EXPECT_EQ(RunOf(*doc, "c")->UrlTarget().LinkId, RunOf(*doc, "b")->UrlTarget().LinkId);
  EXPECT_EQ(RunOf(*doc, "d")->UrlTarget().LinkId, RunOf(*doc, "b")->UrlTarget().LinkId);
}

TEST(Builder, LineBreaks) {
  auto doc = BuildPage("a<br>b<br clear=all>c");
  EXPECT_EQ(AllText(*doc), "a|b|c");
  auto runs = TextRuns(*doc);
  EXPECT_EQ(runs.back()->ClearSide, TClearKind::Both);
  EXPECT_EQ(AllText(*BuildPage("<nobr>a<wbr>b</nobr>c<wbr>d")), "a bcd");
}

TEST(Builder, TheFirstLineOfParagraphsCellsAndQuotesTakesTheTextIndent) {
  // Whatever opens the first line (text, a link, a picture), it starts at
  // the indent; the line after a BR does not.
  EXPECT_TRUE(tree_test::MatchesExpected(
      BuildAndDump("<style>p.em {text-indent:3em}</style>"
                   "<p style=\"text-indent:40px\">paragraph</p>"
                   "<p class=em>sheet</p>"
                   "<table><tr><td style=\"text-indent:40px\">cell</td></tr></table>"
                   "<blockquote style=\"text-indent:40px\">quote</blockquote>"
                   "<p style=\"text-indent:40px\"><a href=x.htm>link</a> first</p>"
                   "<p style=\"text-indent:40px\"><img src=a width=10 height=10>picture</p>"
                   "<p style=\"text-indent:40px\"><b>bold</b> first</p>"
                   "<p style=\"text-indent:40px\">before<br>after the break</p>"),
      "text_indent.txt"));
}

TEST(Builder, LineHeightsThatMeanNoneKeepTheLinesApart) {
  // Two lines of preformatted text and two of a paragraph; the font is 15
  // and 18 pixels high.
  struct Case {
    const char* value;
    int pre, paragraph;  // the height of a line of each
  } cases[] = {{"normal", 15, 18}, {"0", 15, 18},    {"inherit", 15, 18}, {"1.5 tall", 15, 18},
               {"-4px", 15, 18},   {"30px", 30, 30}, {"2", 26, 32}};
  for (const Case& c : cases) {
    const std::string style = std::string(" style=\"line-height:") + c.value + "\"";
    auto doc = BuildPage("<pre" + style + ">one\ntwo</pre><p" + style + ">three<br>four</p>");
    tree_test::LayOutDocument(*doc, 600);
    // A run per line of each.
    const std::vector<TSection*> runs = TextRuns(*doc);
    ASSERT_EQ(runs.size(), 4u) << c.value;
    for (int i : {0, 2}) {
      const int height = i == 0 ? c.pre : c.paragraph;
      EXPECT_EQ(runs[i]->BoxHeight, height) << c.value;
      EXPECT_EQ(runs[i + 1]->BoxTop, runs[i]->BoxTop + height) << c.value;
    }
  }
}

TEST(Builder, ListsNumberTheirItems) {
  auto doc = BuildPage("<OL START=5><LI>a<LI VALUE=10>b<LI>c<LI VALUE=0>d</OL>");
  std::vector<int> numbers;
  for (TBlock* b : Blocks(*doc, "li.")) numbers.push_back(static_cast<TBlockLI*>(b)->ListNumber);
  EXPECT_EQ(numbers, (std::vector<int>{5, 10, 11, 12}));

  auto alone = BuildPage("<LI>x<p>y");
  auto items = Blocks(*alone, "li.");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(static_cast<TBlockLI*>(items[0])->ListKind, kListOther);
  EXPECT_EQ(AllText(*alone), "x|y");

  struct Case {
    const char* page;
    bool plain;
  } cases[] = {{"<UL TYPE=none><LI>a</UL>", true}, {"<UL PLAIN><LI>a</UL>", true},
               {"<UL TYPE=square><LI>a</UL>", false}, {"<UL><LI>a</UL>", false}};
  for (const Case& c : cases) {
    auto d = BuildPage(c.page);
    auto li = Blocks(*d, "li.");
    ASSERT_EQ(li.size(), 1u) << c.page;
    EXPECT_EQ(static_cast<TBlockLI*>(li[0])->ListStyle == list_style::kNone, c.plain) << c.page;
  }
  EXPECT_EQ(Blocks(*BuildPage("<UL></UL>"), "ul.").size(), 1u);
  EXPECT_EQ(Blocks(*BuildPage("<UL><LI>a<LI>b</UL>"), "li.").size(), 2u);
  // <OL></UL> pops the list's own entry: what follows is not indented or numbered.
  auto wrong = BuildPage("<OL></UL>after");
  EXPECT_EQ(AllText(*wrong), "after");
}

TEST(Builder, ListLayout) {
  EXPECT_TRUE(tree_test::MatchesExpected(
      BuildAndDump("<ul><li>one<li>two<ol><li>three</ol></ul><dl><dt>term<dd>definition</dl>"), "lists.txt"));
}

// An item without attributes may take over the properties of the item
// before it in its list; an item with one always works its own out.
// Whatever the item before did, a plain item lays out and paints as one
// with an attribute that changes nothing (an ID).
TEST(Builder, PlainItemsShowAsItemsThatWorkTheirPropertiesOut) {
  const char* pages[] = {
      "<ul><li>a<li>b<li>c</ul><ol><li>d<li>e</ol>",
      // The item before adds rules, changes its font, is closed badly or
      // leaves a link open.
      "<ul><li><style>li{color:red;padding-left:9px}</style>a<li>b</ul>",
      "<ul><li><b>a<li>b<li>c</ul>",
      "<ul><li><font size=7 color=red>a<li>b<li>c</ul>",
      "<ul><li><a href=x>a<li>b</a><li>c</ul>",
      // The same items under lists that the rules tell apart, with
      // attributes between plain ones, in nested lists and definitions.
      "<style>ul.b li{color:red;margin-left:30px;font-size:20px}</style><ul class=a><li>a</ul><ul class=b><li>b</ul>",
      "<style>.c{padding-left:9px;color:red}</style><ul><li>a<li class=c>b<li>c<li style='color:lime'>d<li>e</ul>",
      "<ol><li>a<li>b<ol><li>c<li>d</ol><li>e</ol>",
      "<ul style='font-size:30px'><li>a<li>b</ul><ul><li>c<li>d</ul>",
      "<dl><dt>a<dd>b<dt>c<dd>d</dl>",
      // Items of one set of values whose boxes, markers or stacking are not
      // a plain item's, and items after a paragraph's space.
      "<style>li{list-style-type:lower-roman;margin-top:5px;border:2px solid red;padding:3px}</style>"
      "<ol><li>a<li>b<li>c</ol>",
      "<style>li{float:left;clear:left;width:60px}</style><ul><li>a<li>b<li>c</ul>d",
      "<style>li{position:relative;z-index:2;top:4px;visibility:hidden}</style><ul><li>a<li>b<li>c</ul>",
      "<style>li{background-image:url(none.gif);list-style-image:url(none.gif)}</style><ul><li>a<li>b</ul>",
      "<ul><li><p>a</p><li>b<li><p>c</p><li>d</ul>",
      "<style>li{text-align:center;text-indent:7px;line-height:30px;clear:right;color:blue}</style>"
      "<ul><li>a<li title=t>b<li>c<li>d</ul>",
  };
  for (const std::string page : pages)
    EXPECT_EQ(ShownDifference(page, WithAttribute(page, {"li", "dt", "dd"}, "id=i"), 400, 200), "") << page;
}

TEST(Builder, NestedDivsKeepOneGap) {
  auto doc = BuildPage("<div><div><p>in</p></div></div>after");
  auto divs = Blocks(*doc, "div.");
  ASSERT_EQ(divs.size(), 2u);
  EXPECT_TRUE(divs[0]->BottomIsParaSpace);
  EXPECT_EQ(divs[0]->Box[StyleProp::MarginBottom], 14);
  EXPECT_FALSE(divs[1]->BottomIsParaSpace);
  EXPECT_EQ(divs[1]->Box[StyleProp::MarginBottom], 0);
  EXPECT_TRUE(tree_test::MatchesExpected(BuildAndDump("<div><div><p>in</p></div></div>after"), "nested_divs.txt"));
}

// Every kind of block finds itself from its content cell (the cell keeps
// no pointer to it).
TEST(Builder, BlockContentFindsItsBlock) {
  auto doc = BuildPage("<body title=t><div class=c>a<ul><li>b<dl><dd>e</dl></ul><table><caption>f</caption><tr><td>c"
                       "</table><hr><pre>d</pre><form><p>g</form></div>");
  const std::vector<TBlock*> blocks = SectionsOf<TBlock>(*doc);
  EXPECT_GE(blocks.size(), 10u);
  for (TBlock* block : blocks) EXPECT_EQ(block->Content->OwnerBlock(), block) << block->TagClass();
}

TEST(Builder, CenterAndForms) {
  auto doc = BuildPage("<center>mid</center>x");
  EXPECT_TRUE(Blocks(*doc, "center").empty());
  EXPECT_EQ(TextRuns(*doc)[0]->AlignMode, TTextAlign::Center);
  EXPECT_EQ(TextRuns(*doc).back()->AlignMode, TTextAlign::Left);
  EXPECT_EQ(Blocks(*BuildPage("<FORM>a<FORM>b</FORM>"), "form.").size(), 2u);
  EXPECT_EQ(Blocks(*BuildPage("<blockquote>q</blockquote><address>a</address>"), "blockquote.").size(), 1u);
}

// A TAB in preformatted text advances to the next multiple of 8 characters
// counted from the start of its line, whatever fonts the line holds; the
// blanks it becomes stand at the TAB's place in the page.
TEST(Builder, TabsInPreformattedTextStopEveryEightCharacters) {
  const std::string b7(7, ' '), b8(8, ' ');
  struct Case {
    std::string page, text;
  };
  const Case cases[] = {
      {"<pre>a\tb</pre>", "a" + b7 + "b"},
      {"<pre>\tb</pre>", b8 + "b"},
      {"<pre>abcdefg\tx</pre>", "abcdefg x"},
      {"<pre>abcdefgh\tx</pre>", "abcdefgh" + b8 + "x"},
      {"<pre>ab\t\tc\t</pre>", "ab      " + b8 + "c" + b7},
      {"<pre>ab \tc</pre>", "ab" + std::string(6, ' ') + "c"},
      {"<pre>xyz\r\na\tb</pre>", "xyz|a" + b7 + "b"},
      {"<pre>xyz<br>ab\tc</pre>", "xyz|ab      c"},
      {"<pre><b>ab</b><i>c</i>\td</pre>", "abc     d"},
      {"<pre>&lt;a&gt;\tb</pre>", "<a>     b"},
      {"<meta charset=utf-8><pre>\xD0\x9F\xD0\x90\tb</pre>", "\xD0\x9F\xD0\x90      b"},
      {"<pre><a href=x>ab</a>\tc</pre>", "ab      c"},
      // Outside preformatted text a TAB is a blank as ever.
      {"<p>a\tb</p>", "a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(AllText(*BuildPage(c.page)), c.text);
  }
  // A text page (one preformatted run per line) counts the same way.
  auto text = NewDocument();
  ParseTextDocument("a\tb\r\n12345678\tc\r\n\t" + std::string(250, 'x') + "\ty", *text);
  EXPECT_EQ(AllText(*text), "a" + b7 + "b|12345678" + b8 + "c|" + b8 + std::string(250, 'x') + "      y");

  // Laid out, the letter behind a TAB stands where the ninth letter of a
  // line stands, and its blanks map to the TAB's place in the page.
  auto doc = BuildPage("<pre>a\tb\r\n12345678b</pre>");
  tree_test::LayOutDocument(*doc, 600);
  platform::gfx::Canvas canvas;
  int tabX = 0, ninthX = 0, y = 0;
  ASSERT_TRUE(doc->CaretPoint(&canvas, 8, tabX, y));
  ASSERT_TRUE(doc->CaretPoint(&canvas, 9 + 8, ninthX, y));
  EXPECT_EQ(tabX, ninthX);
  EXPECT_GT(tabX, 0);
  for (int pos = 1; pos < 8; ++pos) EXPECT_EQ(doc->MapDocToSource(pos), 6) << pos;
  EXPECT_EQ(doc->MapDocToSource(8), 7);
}

// Many source positions turned into document positions in one walk get
// what each gets alone, on pages of every kind of section: tables with
// captions on either side, nested tables, hidden blocks, floats, lists,
// preformatted text, pictures and controls.
TEST(Builder, SourcePositionsInOneWalkAsEachAlone) {
  const char* pages[] = {
      "<p>one <b>two</b> three<p>four<br>five",
      "<table><caption>cap</caption><tr><td>a<td>b<tr><td><table><tr><td>in</table>c</table>after",
      "<table><caption align=bottom>low</caption><tr><td>x</table><div style='display:none'>gone</div>y",
      "<div style='float:left;width:50px'>fl</div><ul><li>a<li>b<ol><li>c</ol></ul>text<pre>p\r\nq  r</pre>",
      "<img src=x.gif width=10 height=10>z<input name=n value=v>w<select><option>o</select>"
      "<a name=n1></a><a href=x>link</a><span style='background:red'>box</span>",
      "",
  };
  for (const char* page : pages) {
    SCOPED_TRACE(page);
    auto doc = BuildPage(page);
    tree_test::LayOutDocument(*doc, 400);
    const int length = static_cast<int>(std::string(page).size());
    std::vector<int> sources, alone, together;
    for (int source = -2; source <= length + 2; ++source) sources.push_back((source * 37 + 11) % (length + 5) - 2);
    sources.push_back(999999);
    TSourcePositions positions;
    together.resize(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
      alone.push_back(doc->DocPosOfSource(sources[i], false));
      positions.Add(sources[i], &together[i]);
    }
    doc->DocPosOfSources(positions);
    EXPECT_EQ(together, alone);
  }
}

TEST(Builder, NestedListKeepsWhatFollowsItsEnd) {
  EXPECT_EQ(AllText(*BuildPage("<ul><li>a<ul><li>b</ul>c</ul>d")), "a|b|c|d");
}

TEST(Builder, PreKeepsBlanksAndLines) {
  auto doc = BuildPage("<pre>a  b\r\n\r\n\tc</pre>after");
  auto runs = TextRuns(*doc);
  ASSERT_GE(runs.size(), 4u);
  EXPECT_STREQ(runs[0]->KindName(), "pre");
  EXPECT_EQ(AllText(*doc), "a  b||        c|after");
  EXPECT_TRUE(tree_test::MatchesExpected(BuildAndDump("<pre>a  b\r\n\r\n\tc</pre>after"), "pre.txt"));
  EXPECT_EQ(AllText(*BuildPage("<pre>\r\nx</pre>")), "|x");
  // Bold opened in PRE ends with it.
  auto bold = BuildPage("<pre><b>in</pre>out");
  EXPECT_TRUE(RunOf(*bold, "in")->Font->Bold());
  EXPECT_FALSE(RunOf(*bold, "out")->Font->Bold());
  // Links and maps inside PRE keep the text after them.
  auto linked = BuildPage("<pre>a <a href=x>link text</a> b<map name=m></map>c</pre>");
  EXPECT_EQ(AllText(*linked), "a link text bc");
  EXPECT_EQ(RunOf(*linked, "link")->UrlTarget().Url, "x");
  // A PRE in a cell without its end tag ends at the cell's end.
  EXPECT_EQ(AllText(*BuildPage("<td><pre>a</td>b")), "a|b");
}

TEST(Builder, PreAnchorSurvivesAndCanBeReached) {
  auto doc = BuildPage("<PRE><A NAME=x></A><P>t</PRE>");
  tree_test::LayOutDocument(*doc, 300);
  TIDObject* anchor = doc->IDs.Lookup("X");
  ASSERT_NE(anchor, nullptr);
  EXPECT_GE(anchor->AnchorTop(), 0);
}

TEST(Builder, Rules) {
  struct Case {
    const char* page;
    int height;
  } cases[] = {{"<hr size=30>", 2}, {"<hr size=20>", 20}, {"<hr>", 2}};
  for (const Case& c : cases) {
    auto doc = BuildPage(c.page);
    auto rules = Blocks(*doc, "hr.");
    ASSERT_EQ(rules.size(), 1u) << c.page;
    auto* rule = dynamic_cast<THorzLine*>(rules[0]->Content->Items(0));
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->RuleHeight, c.height) << c.page;
  }
  EXPECT_TRUE(tree_test::MatchesExpected(BuildAndDump("a<hr align=left noshade>b<hr color=red>"), "rules.txt"));
}

TEST(Builder, RuleWidthAttribute) {
  auto props = tree_test::Props("hr");
  TAttributeList attrs;
  attrs.Add(std::make_unique<TAttribute>(WidthSy, 150, "WIDTH", "150%"));
  auto doc = NewDocument();
  THorzLine wide(doc.get(), *props, &attrs);
  EXPECT_FALSE(props->SetFlags[StyleProp::Width]);
  auto half = tree_test::Props("hr");
  TAttributeList attrs2;
  attrs2.Add(std::make_unique<TAttribute>(WidthSy, 50, "WIDTH", "50%"));
  THorzLine rule(doc.get(), *half, &attrs2);
  EXPECT_EQ(TextOf(half->Values[StyleProp::Width]), "50%");
}

TEST(Builder, RulePaintsAGrooveOrABar) {
  for (std::int32_t background : {0xFFFFFF, 0x000000}) {
    auto doc = BuildPage("<hr size=6><hr size=6 color=#00ff00>");
    doc->BackgroundColor = background;
    tree_test::LayOutDocument(*doc, 200);
    auto rules = Blocks(*doc, "hr.");
    ASSERT_EQ(rules.size(), 2u);
    auto* groove = dynamic_cast<THorzLine*>(rules[0]->Content->Items(0));
    auto* bar = dynamic_cast<THorzLine*>(rules[1]->Content->Items(0));
    platform::gfx::Bitmap bitmap = tree_test::PaintDocument(*doc, 200, 100, background);
    const int gx = groove->RuleX + groove->RuleWidth / 2;
    // Top edge is the shadow colour, the bottom edge the light one.
    EXPECT_EQ(bitmap.Pixel(gx, groove->BoxTop + 5) & 0xFFFFFF,
              background == 0xFFFFFF ? platform::gfx::kSilver : 0xFFFFFFu);
    EXPECT_EQ(bitmap.Pixel(gx, groove->BoxTop + 2) & 0xFFFFFF, static_cast<unsigned>(background));
    EXPECT_EQ(bitmap.Pixel(bar->RuleX + 3, bar->BoxTop + 2) & 0xFFFFFF, 0x00FF00u);
  }
}

TEST(Builder, DeepNestingIsCapped) {
  for (const char* tag : {"div", "ul", "b", "blockquote", }) {
    std::string page = Repeat(std::string("<") + tag + ">", 100000) + "deep";
    auto doc = BuildPage(page);
    EXPECT_NE(AllText(*doc).find("deep"), std::string::npos) << tag;
    tree_test::LayOutDocument(*doc, 1024);
  }
}

TEST(Builder, SelectAndMapLeaveTheStoppingSymbol) {
  auto doc = BuildPage("<select><option>a<option>b<p>after");
  EXPECT_EQ(AllText(*doc), "\x02|after");  // the list control, then the paragraph
  auto map = BuildPage("<map name=m><x><y><b>bold</b>");
  EXPECT_TRUE(RunOf(*map, "bold")->Font->Bold());
  EXPECT_EQ(AllText(*BuildPage("<map name=m><area href=x>t</map>after")), "after");
}

// Inside PRE too, the tag that ends the options of a SELECT without its end
// tag is the next element.
TEST(Builder, InsidePreTheTagThatEndsTheOptionsIsTheNextElement) {
  const struct {
    const char* page;
    std::size_t controls;
    const char* text;
  } cases[] = {
      {"<pre><select name=s><option>a<option>b<input name=x value=v> after</pre>", 2, "\x02\x02 after"},
      {"<pre>a <select><option>one</select> b<input name=x></pre>", 2, "a \x02 b\x02"},
      {"<pre><select><option>one<p>para</pre>", 1, "\x02|para"},
      {"<table><tr><td><pre><select><option>a</td><td>next</table>", 1, "\x02|next"},
      {"<pre><select><option>a", 1, "\x02"},
  };
  for (const auto& c : cases) {
    auto doc = BuildPage(c.page);
    EXPECT_EQ(doc->FormControls.size(), c.controls) << c.page;
    EXPECT_EQ(AllText(*doc), c.text) << c.page;
  }
}

TEST(Builder, LinkedStyleSheets) {
  std::vector<std::string> links;
  TLinkType onLink = [&](void*, const std::string& rel, const std::string&, const std::string& href) {
    links.push_back(rel + "|" + href);
  };
  TBuildHost host;
  std::vector<std::string> asked;
  host.StreamRequest = [&](const std::string& name, std::string& bytes) {
    asked.push_back(name);
    if (name == "good.css") {
      bytes = "b {\n color: #00ff00 }\n";
      return true;
    }
    return false;
  };
  host.ExpandName = [](const std::string& name) { return "/nowhere/" + name; };
  auto doc = NewDocument();
  ParseHtmlDocument("<link rel=StyleSheet href=good.css><link rel=stylesheet href=missing.css>"
                    "<link rel=stylesheet href=\"\\\\server\\share\\s.css\"><b>g</b>",
                    *doc, onLink, nullptr, nullptr, nullptr, &host);
  EXPECT_EQ(RunOf(*doc, "g")->Font->Color & 0xFFFFFF, 0x00FF00u);
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0], "StyleSheet|good.css");
  EXPECT_EQ(links[1], "stylesheet|/nowhere/missing.css");
}

// Sheets for other media (print, speech) are not applied; those for the
// screen or all media, and those that name none, are. The page after a
// STYLE element that is left out still shows.
TEST(Builder, StyleSheetsForOtherMediaAreNotApplied) {
  struct Case {
    const char* media;  // the MEDIA attribute as written, or nullptr for none
    bool applied;
  };
  const Case cases[] = {
      {nullptr, true},          {"screen", true},         {"SCREEN", true},     {" all ", true},
      {"print, Screen", true},  {"only screen and (max-width:600px)", true},   {"", true},
      {"print", false},         {"Print", false},         {"handheld,print", false},
      {"screens", false},       {"speech", false},
  };
  for (const Case& c : cases) {
    const std::string media = c.media ? std::string(" media=\"") + c.media + "\"" : "";
    SCOPED_TRACE(media);
    TBuildHost host;
    std::vector<std::string> asked;
    host.StreamRequest = [&](const std::string& name, std::string& bytes) {
      asked.push_back(name);
      bytes = "b { color: #00ff00 }";
      return true;
    };
    std::vector<std::string> links;
    TLinkType onLink = [&](void*, const std::string& rel, const std::string&, const std::string& href) {
      links.push_back(rel + "|" + href);
    };
    auto linked = NewDocument();
    ParseHtmlDocument("<link rel=stylesheet href=s.css" + media + "><b>g</b>", *linked, onLink, nullptr, nullptr,
                      nullptr, &host);
    EXPECT_EQ(RunOf(*linked, "g")->Font->Color & 0xFFFFFF, c.applied ? 0x00FF00u : 0u);
    EXPECT_EQ(asked.size(), c.applied ? 1u : 0u);
    EXPECT_EQ(links, std::vector<std::string>{"stylesheet|s.css"});  // the link is still reported
    auto inPage = BuildPage("<style" + media + ">b { color: #00ff00 } i {color: blue}</style><b>g</b> <i>after</i>");
    EXPECT_EQ(RunOf(*inPage, "g")->Font->Color & 0xFFFFFF, c.applied ? 0x00FF00u : 0u);
    EXPECT_EQ(AllText(*inPage), "g after");
  }
}

TEST(Builder, SoundAndScriptEvents) {
  std::vector<std::string> got;
  TBuildHost host;
  host.OnScript = [&](void*, const std::string&, const std::string& language, const std::string& script) {
    got.push_back("script " + language + " " + script);
  };
  auto doc = NewDocument();
  ParseHtmlDocument("<bgsound src=s.wav loop=3><bgsound src=t.wav><script language=js>x=1</script>after", *doc,
                    nullptr, nullptr,
                    [&](void*, const std::string& src, int loop, bool) { got.push_back(src + std::to_string(loop)); },
                    nullptr, &host);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "s.wav3");
  EXPECT_EQ(got[1], "t.wav1");
  EXPECT_EQ(got[2], "script js x=1");
  EXPECT_EQ(AllText(*doc), "after");
}

TEST(Builder, ANestedParseFromAnEventIsRefused) {
  std::string error;
  auto doc = NewDocument();
  ParseHtmlDocument("<meta name=a content=b>x", *doc, nullptr,
                    [&](void*, const std::string&, const std::string&, const std::string&) {
                      auto other = NewDocument();
                      try {
                        ParseHtmlDocument("y", *other, nullptr, nullptr, nullptr, nullptr);
                      } catch (const EParseRefused& e) {
                        error = e.what();
                      }
                    },
                    nullptr, nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(AllText(*doc), "x");
}

TEST(Builder, PlainTextDocuments) {
  auto doc = NewDocument();
  ParseTextDocument("line  one\r\n\r\n<b>three</b>", *doc);
  EXPECT_EQ(AllText(*doc), "line  one||<b>three</b>");
  tree_test::LayOutDocument(*doc, 300);
  // Text files are read in the code page of the pages (1251 by default),
  // and as UTF-8 behind a UTF-8 signature.
  doc = NewDocument();
  ParseTextDocument("\xCF\xC0\xCC\xDF\xD2\xCA\xC0 " + std::string(300, 'x'), *doc);
  EXPECT_EQ(AllText(*doc), "\xD0\x9F\xD0\x90\xD0\x9C\xD0\xAF\xD0\xA2\xD0\x9A\xD0\x90 " + std::string(300, 'x'));
  doc = NewDocument();
  ParseTextDocument("\xEF\xBB\xBF" + std::string(199, 'x') + "\xD0\x9F\xD0\x90", *doc);
  EXPECT_EQ(AllText(*doc), std::string(199, 'x') + "\xD0\x9F\xD0\x90");
}
