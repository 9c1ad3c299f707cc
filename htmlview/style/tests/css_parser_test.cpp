#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "htmlview/style/css_parser.h"
#include "htmlview/style/properties.h"
#include "htmlview/style/style_list.h"
#include "htmlview/style/tests/support/style_fixture.h"
#include "htmlview/util/attributes.h"

namespace {

using namespace StyleProp;

// A source like the tokenizer's: 0 at the end, one byte of lookahead and more.
class ZeroEndSource : public TStyleSource {
 public:
  explicit ZeroEndSource(std::string text) : Text(std::move(text)) {}
  char Next() override { return Pos < Text.size() ? Text[Pos++] : 0; }
  char Peek(std::size_t ahead) override { return Pos + ahead < Text.size() ? Text[Pos + ahead] : 0; }
  std::string Rest() const { return Text.substr(Pos); }

  std::string Text;
  std::size_t Pos = 0;
};

class CssParser : public ::testing::Test {
 protected:
  // Parses `sheet` as a STYLE element's content; returns what the source still holds.
  std::string Parse(const std::string& sheet, std::string_view base = "") {
    ZeroEndSource source(sheet);
    Last = '>';
    ParseStyleSheet(Styles, Last, source, base);
    return source.Rest();
  }
  std::string Text(std::string_view key, int index) {
    TRuleValues* rule = Styles.Find(key);
    return rule ? TextOf(rule->Value(index)) : "<no rule>";
  }
  std::int32_t Int(std::string_view key, int index) {
    TRuleValues* rule = Styles.Find(key);
    return rule ? IntegerOf(rule->Value(index), -1) : -2;
  }

  TStyleList Styles;
  char Last = 0;
};

TEST_F(CssParser, CommentsAndSelectorLists) {
  Parse("/* a **/ p {color:red}\n P, H1 { margin: 0 4px } /* x */ ");
  EXPECT_EQ(Int("p", Color), 0xFF);
  for (const char* key : {"p", "h1"}) {
    EXPECT_EQ(Text(key, MarginTop), "0");
    EXPECT_EQ(Text(key, MarginRight), "4px");
    EXPECT_EQ(Text(key, MarginBottom), "0");
    EXPECT_EQ(Text(key, MarginLeft), "4px");
  }
  EXPECT_EQ(Last, 0);  // the source's own end mark is handed back
}

TEST_F(CssParser, DescendantKeysAndDroppedSelectors) {
  Parse("div p {color:blue} ul li a:hover {color:red}"
        "div > p {display:none} a[href], em, * {font-style:italic} ul + p {color:red}");
  EXPECT_EQ(Int("p 110div ", Color), 0xFF0000);
  EXPECT_EQ(Int("a:hover 211li ul ", Color), 0xFF);
  EXPECT_EQ(Styles.Find("p"), nullptr);
  EXPECT_EQ(Styles.Find("div"), nullptr);
  EXPECT_EQ(Styles.Find("a"), nullptr);
  EXPECT_EQ(Styles.Find("ul"), nullptr);
  EXPECT_EQ(Text("em", FontStyle), "italic");
  EXPECT_EQ(Styles.Count(), 3u);
}

TEST_F(CssParser, AtRulesAreSkipped) {
  Parse("@import url(x.css); @media print { p {color:red} div { x { y } } } p {color:green}");
  EXPECT_EQ(Int("p", Color), 0x008000);
  EXPECT_EQ(Styles.Count(), 1u);
  std::string deep = "@media x " + std::string(200000, '{') + " p {color:red} ";
  Parse(deep);
  EXPECT_EQ(Int("p", Color), 0x008000);
}

TEST_F(CssParser, Shorthands) {
  Parse("p { font: italic bold 12px/1.5 'Times New Roman', serif }"
        "div { background: url(back.gif) no-repeat center top }"
        "td { border: 1px solid red }"
        "th { border-left: thick dashed rgb(0, 0, 255) }"
        "ul { list-style: square url(dot.gif) } ol { list-style: url(img/red.png) } "
        "dir { list-style: url(\"../img/x.png\") circle } menu { list-style: url(pics/a.gif) !important }"
        "h1 { padding: 1px 2px 3px } h2 { border-color: red blue } h3 { margin: }");
  EXPECT_EQ(Text("p", FontStyle), "italic");
  EXPECT_EQ(Text("p", FontWeight), "bold");
  EXPECT_EQ(Text("p", FontSize), "12px");
  EXPECT_EQ(Text("p", LineHeight), "1.5");
  EXPECT_EQ(Text("p", FontFamily), "'times new roman',serif");
  EXPECT_EQ(Text("div", BackgroundImage), "url(back.gif)");
  EXPECT_EQ(Text("div", BackgroundRepeat), "no-repeat");
  EXPECT_EQ(Text("div", BackgroundPosition), "center top ");
  for (int i = BorderTopWidth; i <= BorderLeftWidth; ++i) EXPECT_EQ(Text("td", i), "1px");
  for (int i = BorderTopStyle; i <= BorderLeftStyle; ++i) EXPECT_EQ(Text("td", i), "solid");
  EXPECT_EQ(Text("td", BorderStyle), "solid");
  for (int i = BorderTopColor; i <= BorderLeftColor; ++i) EXPECT_EQ(Int("td", i), 0xFF);
  EXPECT_EQ(Text("th", BorderLeftWidth), "thick");
  EXPECT_EQ(Text("th", BorderLeftStyle), "dashed");
  EXPECT_EQ(Int("th", BorderLeftColor), 0x02FF0000);
  EXPECT_EQ(Text("ul", ListStyleType), "square");
  EXPECT_EQ(Text("ul", ListStyleImage), "url(dot.gif)");
  // A URL with "/" in it stays whole, and the type beside it is kept.
  EXPECT_EQ(Text("ol", ListStyleImage), "url(img/red.png)");
  EXPECT_EQ(Styles.Find("ol")->Count(), 1u);
  EXPECT_EQ(Text("dir", ListStyleImage), "url(\"../img/x.png\")");
  EXPECT_EQ(Text("dir", ListStyleType), "circle");
  EXPECT_EQ(Text("menu", ListStyleImage), "url(pics/a.gif)");
  EXPECT_EQ(Text("h1", PaddingTop), "1px");
  EXPECT_EQ(Text("h1", PaddingRight), "2px");
  EXPECT_EQ(Text("h1", PaddingBottom), "3px");
  EXPECT_EQ(Text("h1", PaddingLeft), "2px");
  EXPECT_EQ(Int("h2", BorderTopColor), 0xFF);
  EXPECT_EQ(Int("h2", BorderRightColor), 0xFF0000);
  EXPECT_EQ(Int("h2", BorderBottomColor), 0xFF);
  EXPECT_EQ(Styles.Find("h3"), nullptr);
}

TEST_F(CssParser, ValuesAndDeclarations) {
  Parse("p { font-family: \"Arial\"; color = blue; text-align: center !important; junk; ;"
        " width:10px }");
  EXPECT_EQ(Text("p", FontFamily), "arial");
  EXPECT_EQ(Int("p", Color), 0xFF0000);
  EXPECT_EQ(Text("p", TextAlign), "center");
  EXPECT_EQ(Text("p", Width), "10px");
}

// A trailing "!important" is dropped from the value, which then reads as
// it would without it; the declaration weighs as any other, so a later one
// for the same element still wins.
TEST_F(CssParser, ImportantIsDroppedFromTheValue) {
  struct Case {
    const char* declaration;
    int index;
    const char* text;  // the value stored, or nullptr to compare `color`
    std::int32_t color;
  };
  const Case cases[] = {
      {"color: blue !important", Color, nullptr, 0xFF0000},
      {"color:#ff0000!important", Color, nullptr, 0x020000FF},
      {"color: green ! IMPORTANT ", Color, nullptr, 0x008000},
      {"line-height: 1.5 !important", LineHeight, "1.5", 0},
      {"width: 10px\t!important", Width, "10px", 0},
      {"font-family: 'Courier New' !important", FontFamily, "courier new", 0},
      {"margin: 0 4px !important", MarginRight, "4px", 0},
      {"font: bold 12px/1.5 serif !important", FontFamily, "serif", 0},
      {"list-style: square !important", ListStyleType, "square", 0},
      // Not at the end, or not the word: kept as it stands.
      {"font-family: important", FontFamily, "important", 0},
      {"font-family: x!importantly", FontFamily, "x!importantly", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declaration);
    const std::string declaration = c.declaration;
    Styles.Clear();
    Parse("p {" + declaration + "}");
    TProperties inlineProps;
    ParseInlineStyle(declaration, inlineProps);
    if (c.text) {
      EXPECT_EQ(Text("p", c.index), c.text);
      EXPECT_EQ(TextOf(inlineProps.Values[static_cast<std::size_t>(c.index)]), c.text);
    } else {
      EXPECT_EQ(Int("p", c.index), c.color);
      EXPECT_EQ(IntegerOf(inlineProps.Values[static_cast<std::size_t>(c.index)], -1), c.color);
    }
  }
  Styles.Clear();
  Parse("p {color: red !important; color: blue} h1 {color: red !important} h1 {color: lime}");
  EXPECT_EQ(Int("p", Color), 0xFF0000);
  EXPECT_EQ(Int("h1", Color), 0xFF00);
}

TEST_F(CssParser, StyleElementBoundaries) {
  EXPECT_EQ(Parse("<!-- p {color:red} -->\n</style>after"), "/style>after");
  EXPECT_EQ(Last, '<');
  EXPECT_EQ(Int("p", Color), 0xFF);
  // No rules at all: the page text after the element is left alone.
  EXPECT_EQ(Parse("</style>page text"), "/style>page text");
  EXPECT_EQ(Last, '<');
  EXPECT_EQ(Parse("  \n </style>x"), "/style>x");
  EXPECT_EQ(Parse("<!-- --></style>x"), "/style>x");
  // A comment or a rule cut short by the end tag ends the sheet.
  EXPECT_EQ(Parse("h1 {color:red} /* open </style>x"), "/style>x");
  EXPECT_EQ(Parse("h2 {color:red</style>x"), "/style>x");
  EXPECT_EQ(Int("h2", Color), 0xFF);
  EXPECT_EQ(Parse("/* by <name@host> */ h3 {color:red}"), "name@host> */ h3 {color:red}");
  EXPECT_EQ(Styles.Find("h3"), nullptr);
}

TEST_F(CssParser, CommentsOfLinkedSheetsRunToTheirEnd) {
  // A sheet file has no end tag: a "<" in its comments is text, as in the
  // copyright line many sheets open with.
  TTextStyleSource sheet("/* Copyright 2024 A. Name <name@host>\r\n * more */\r\nbody {color:red}\r\n"
                         "/* a < b */ p {color:blue} /* <!-- */ em {color:lime}");
  char ch = ' ';
  ParseStyleSheet(Styles, ch, sheet, "");
  EXPECT_EQ(ch, StyleSheetEnd);
  EXPECT_EQ(Int("body", Color), 0xFF);
  EXPECT_EQ(Int("p", Color), 0xFF0000);
  EXPECT_EQ(Int("em", Color), 0xFF00);
}

// Nor in its values and selectors: a data: URL holding an SVG picture, as
// javadoc's sheets carry one, leaves the rules after it in force. Only a
// STYLE element ends at a "<" (its end tag).
TEST_F(CssParser, LinkedSheetsReadPastTheirAngleBrackets) {
  const std::string sheet =
      "main a[href*=\"://\"]::after {\r\n"
      "    content:\"\";\r\n"
      "    background-image:url('data:image/svg+xml; utf8, \\\r\n"
      "      <svg xmlns=\"http://www.w3.org/2000/svg\" width=\"768\" height=\"768\">\\\r\n"
      "        <path d=\"M584 664H104V184h216V80H0v688h688\" fill=\"%234a6782\"/>\\\r\n"
      "      </svg>');\r\n"
      "    width:7px;\r\n"
      "}\r\n"
      "h1 {color:red}\r\n"
      "p:not(<x>) {color:lime} h2 {font-family: a<b}\r\n"
      "<!-- h3 {color:blue} -->\r\n"
      "h4 {color:green}\r\n";
  TTextStyleSource linked(sheet);
  char ch = ' ';
  ParseStyleSheet(Styles, ch, linked, "");
  EXPECT_EQ(ch, StyleSheetEnd);
  EXPECT_EQ(Int("h1", Color), 0xFF);
  EXPECT_EQ(Styles.Find("p"), nullptr);
  EXPECT_EQ(Text("h2", FontFamily), "a<b");
  EXPECT_EQ(Int("h3", Color), 0xFF0000);
  EXPECT_EQ(Int("h4", Color), 0x008000);
  for (const char* key : {"main", "a", "svg", "path"}) EXPECT_EQ(Styles.Find(key), nullptr) << key;

  // The same text as a STYLE element's content ends at the first "<".
  Styles.Clear();
  EXPECT_EQ(Parse("h1 {color:red} h2 {font-family: a<b} h4 {color:green}"), "b} h4 {color:green}");
  EXPECT_EQ(Last, '<');
  EXPECT_EQ(Text("h2", FontFamily), "a");
  EXPECT_EQ(Styles.Find("h4"), nullptr);
}

TEST_F(CssParser, UrlsInLinkedSheets) {
  TTextStyleSource folder("div {background: url(img/a.gif)}\r\n"
                          "p {background-image: url('c:\\pics\\b.gif')}\r\n"
                          "li {list-style-image:url(dot.gif)}");
  char ch = ' ';
  ParseStyleSheet(Styles, ch, folder, "c:\\site\\css\\");
  EXPECT_EQ(ch, StyleSheetEnd);
  EXPECT_EQ(Text("div", BackgroundImage), "url(c:\\site\\css\\img\\a.gif)");
  EXPECT_EQ(Text("p", BackgroundImage), "url(c:\\pics\\b.gif)");
  EXPECT_EQ(Text("li", ListStyleImage), "url(c:\\site\\css\\dot.gif)");

  ch = ' ';
  TTextStyleSource web("div {background-image: url(../img/a.gif)} p {background-image: url(http://x/y.gif)}");
  ParseStyleSheet(Styles, ch, web, "http://host/css/");
  EXPECT_EQ(Text("div", BackgroundImage), "url(http://host/img/a.gif)");
  EXPECT_EQ(Text("p", BackgroundImage), "url(http://x/y.gif)");

  // A sheet saved with bare LF line ends: the line end still separates words.
  ch = ' ';
  TTextStyleSource unixSheet("div\nem {color:green}\nh3\n{color:blue}\n");
  ParseStyleSheet(Styles, ch, unixSheet, "");
  EXPECT_EQ(Int("h3", Color), 0xFF0000);
  EXPECT_EQ(Styles.Find("divem"), nullptr);
  EXPECT_EQ(Int("em 110div ", Color), 0x8000);  // a descendant rule
}

TEST_F(CssParser, UnreadableSelectorsEndAtTheirOwnComma) {
  Parse("a:is(x, p, y) {color:red}"
        "em:not(p, q), b {color:blue}"
        "a[title='x,p'], i {color:green}"
        "[x=\"{\"], s {color:#010203}"
        "div:is(:not(p, q), r) , u {color:red}");
  for (const char* key : {"p", "q", "x", "y", "r"}) EXPECT_EQ(Styles.Find(key), nullptr) << key;
  EXPECT_EQ(Int("b", Color), 0xFF0000);
  EXPECT_EQ(Int("i", Color), 0x008000);
  EXPECT_EQ(Int("s", Color), 0x02030201);
  EXPECT_EQ(Int("u", Color), 0xFF);
  EXPECT_EQ(Styles.Count(), 4u);
  // An unclosed bracket still ends at the end of the STYLE element.
  EXPECT_EQ(Parse("a:is(x, p {color:red} p {color:blue}</style>x"), "/style>x");
  EXPECT_EQ(Styles.Find("p"), nullptr);
}

TEST_F(CssParser, RulesKeepOnlyWhatTheySet) {
  Parse("p {color:red} div {border-style:dotted; margin:1px} h1 {color:zzz} h2 {visibility:collapse}");
  EXPECT_EQ(Styles.Find("p")->Count(), 1u);
  EXPECT_EQ(Styles.Find("div")->Count(), 9u);  // border-style on all five, four margins
  EXPECT_EQ(Styles.Find("h1")->Count(), 0u);   // a rule, but a colour that does not parse stores nothing
  EXPECT_EQ(Styles.Find("h2")->Count(), 0u);
  EXPECT_TRUE(IsEmpty(Styles.Find("p")->Value(MarginTop)));
}

// A rule of N selectors and M declarations is stored once for all its
// selectors (3000 by 3000 took minutes when each selector got its own copy;
// BM_RuleOf3000SelectorsBy3000Declarations times it now).
TEST_F(CssParser, LargeRuleBlocksAreStoredOnce) {
  std::string sheet;
  for (int i = 0; i < 3000; ++i) sheet += (i ? ", .s" : ".s") + std::to_string(i);
  sheet += " {";
  for (int i = 0; i < 3000; ++i) sheet += "margin-left:" + std::to_string(i) + "px; color:#" + std::to_string(100000 + i) + ";";
  sheet += "}";
  Parse(sheet);
  EXPECT_EQ(Styles.Count(), 3000u);
  EXPECT_EQ(Text(".s0", MarginLeft), "2999px");
  EXPECT_EQ(Text(".s2999", MarginLeft), "2999px");
  EXPECT_EQ(Int(".s1234", Color), 0x02992910);
}

TEST(InlineStyle, Declarations) {
  TProperties p;
  ParseInlineStyle("COLOR: Red; Font-Family: 'Comic Sans'; margin:1px 2px;}x:{y", p);
  EXPECT_EQ(IntegerOf(p.Values[Color], -1), 0xFF);
  EXPECT_EQ(TextOf(p.Values[FontFamily]), "comic sans");
  EXPECT_EQ(TextOf(p.Values[MarginLeft]), "2px");
  TProperties q;
  ParseInlineStyle("background: url(A.gif); /* no comments here */ width", q);
  EXPECT_EQ(TextOf(q.Values[BackgroundImage]), "url(a.gif)");
}

TEST(InlineStyle, AttributeListKeepsTheParsedStyle) {
  TAttributeList list;
  EXPECT_EQ(list.StyleProps(), nullptr);
  list.Add(std::make_unique<TAttribute>(TAttributeList::kStyleSymbol, 0, "STYLE", "color:red"));
  TProperties* first = list.StyleProps();
  ASSERT_NE(first, nullptr);
  std::shared_ptr<TProperties> kept = list.Prop;
  TProperties* second = list.StyleProps();
  EXPECT_NE(first, second);
  EXPECT_EQ(IntegerOf(kept->Values[Color], -1), 0xFF);  // still alive for whoever shares it
}

}  // namespace

namespace {

// Scrambled sheets and inline styles end without a crash or a hang, and what
// they stored still works in the cascade.
TEST(CssRobustness, ScrambledInput) {
  const std::string pieces[] = {"{", "}", "@media", "/*", "*/", "<!--", "-->", ";", ":", ",",
                                "url(", ")", "rgb(", "'", "\"", "p", ".x", "#y", " ", "\r\n",
                                "font:", "background:", "border:", "margin:", "1e999px", "999999999999%",
                                "div p", ">", "*", "[", "\t", "!important", "\x1a", "\xff", "9"};
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 200; ++round) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += pieces[(next() >> 8) % std::size(pieces)];
    TStyleList styles;
    TTextStyleSource source(text);
    char ch = ' ';
    ParseStyleSheet(styles, ch, source, round % 2 ? "c:\\base\\" : "http://h/b/");
    // The sheet ends only at its end or at a "<", and every key it stored is
    // a lower-case selector of the readable kind, cut into at most ten parts.
    EXPECT_TRUE(ch == StyleSheetEnd || ch == '<') << int(ch);
    for (const TStyleRule& rule : styles.Items()) {
      ASSERT_FALSE(rule.Key.empty());
      for (char c : rule.Key)
        ASSERT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::strchr("#-.:_ ", c))
            << "key \"" << rule.Key << "\" in sheet:\n" << text;
      EXPECT_LE(rule.Parts.size(), 10u);
    }
    TProperties inlineProps;
    ParseInlineStyle(text, inlineProps);
    // The cascade with a few open elements, descendant rules included.
    TVectorPropStack stack;
    for (const char* tag : {"default", "div", "p", "a"}) {
      auto entry = std::make_unique<TProperties>();
      if (stack.Count() > 0) entry->InheritProps(*stack.Top());
      TProperties* top = stack.Insert(stack.Count(), std::move(entry));
      CombineStyles(*top, &styles, &stack, stack.TopIndex(), tag, "x", "y",
                    std::string(tag) == "a" ? "link" : "", "", nullptr);
    }
    TProperties& props = *stack.Top();
    TBoxProps v;
    props.BoxValuesOf(v);
    TBoxArray m;
    int autoCount = 0;
    BorderBoxOf(v, 100, 100, 16, 8, autoCount, m);
    // Lengths stay within the clamp (or are one of the markers).
    for (int i = MarginTop; i <= Left; ++i) {
      if (i >= BorderTopColor && i <= BorderLeftStyle) continue;
      const std::int32_t value = m[i];
      if (value == AutoMarker || value == NotSetMarker || value == ParaSpaceMarker) continue;
      EXPECT_LE(std::abs(value), MaxLengthPixels) << PropertyNames[static_cast<std::size_t>(i)];
    }
    TBgPosition pos;
    props.BackgroundPositionOf(16, 8, pos);
    bool percent = false;
    props.TextIndentOf(percent);
    props.LineHeightOf(16);
    props.ZIndexOf();
  }
}

}  // namespace
