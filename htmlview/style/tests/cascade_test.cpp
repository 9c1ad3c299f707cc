#include <gtest/gtest.h>

#include <cstdio>

#include "htmlview/style/css_parser.h"
#include "htmlview/style/fonts.h"
#include "htmlview/style/tests/support/style_fixture.h"
#include "htmlview/util/attributes.h"

namespace {

using namespace StyleProp;

std::int32_t ColorValue(const TProperties& p) { return IntegerOf(p.Values[Color], -1); }

TEST(Cascade, SelectorLadder) {
  TStyleFixture f;
  f.AddSheet("p {color:red} .x {color:blue}");
  EXPECT_EQ(ColorValue(f.Push("p", "x")), 0xFF0000);  // the class comes after the tag
  f.Pop();
  f.AddSheet("p.x {color:green}");
  EXPECT_EQ(ColorValue(f.Push("p", "x")), 0x008000);
  f.Pop();
  f.AddSheet("#i {color:purple}");
  EXPECT_EQ(ColorValue(f.Push("p", "x", "i")), 0x800080);
  f.Pop();
  auto inlineStyle = std::make_shared<TProperties>();
  ParseInlineStyle("color: #010203", *inlineStyle);
  TProperties& p = f.Push("p", "x", "i", "", inlineStyle);
  EXPECT_EQ(ColorValue(p), 0x02030201);
  EXPECT_TRUE(p.SetFlags[Color]);
  EXPECT_EQ(p.InlineProps, inlineStyle);
  EXPECT_EQ(p.TagName, "p");
  EXPECT_EQ(p.ClassSel, "x");
  EXPECT_EQ(p.IdSel, "i");
}

// An element kind met before a sheet was read meets the sheet's rules after it.
TEST(Cascade, RulesReadLaterReachElementsMetBefore) {
  TStyleFixture f;
  f.Push("div");
  const std::int32_t before = ColorValue(f.Push("p", "c"));
  f.Pop();
  f.AddSheet("div p {color:red}");
  EXPECT_EQ(ColorValue(f.Push("p", "c")), 0x0000FF);
  f.Pop();
  f.AddSheet("div p.c {color:blue}");
  EXPECT_EQ(ColorValue(f.Push("p", "c")), 0xFF0000);
  f.Pop();
  f.Pop();
  EXPECT_EQ(ColorValue(f.Push("p", "c")), before);
}

TEST(Cascade, RulesWithOneSelectorAreMerged) {
  TStyleFixture f;
  f.AddSheet("h2 {color:red; margin-left:3px} h2 {color:blue; font-style:italic}");
  std::size_t count = 0;
  for (const auto& rule : f.Styles.Items()) count += rule.Key == "h2";
  EXPECT_EQ(count, 1u);
  TProperties& p = f.Push("h2");
  EXPECT_EQ(ColorValue(p), 0xFF0000);
  EXPECT_EQ(TextOf(p.Values[MarginLeft]), "3px");
  EXPECT_EQ(TextOf(p.Values[FontStyle]), "italic");
}

TEST(Cascade, TagARuleColoursLinks) {
  TStyleFixture f;
  f.AddSheet("a {color:green}");
  TProperties& link = f.Push("a", "", "", "link");
  EXPECT_EQ(ColorValue(link), 0x008000);
  ASSERT_TRUE(link.HasLinkFonts);
  EXPECT_EQ(link.LinkFonts->Ary[0].Color, 0x008000);
  EXPECT_EQ(f.Stack.Count(), 2);  // the link-state entries are gone again
}

// Links share state fonts worked out before only in the same setting: a
// descendant rule, another parent value or a rule added in between each
// give a link its own.
TEST(Cascade, LinkStateFontsFollowTheSetting) {
  TStyleFixture f;
  f.AddSheet("div a:hover {color:red} a:visited {color:blue}");
  const auto hoverColor = [&](std::initializer_list<const char*> parents) {
    for (const char* tag : parents) f.Push(tag);
    const std::int32_t color = f.Push("a", "", "", "link").LinkFonts->Ary[2].Color;
    for (std::size_t i = 0; i <= parents.size(); ++i) f.Pop();
    return color;
  };
  const std::int32_t plain = hoverColor({"p"});
  EXPECT_NE(plain, 0xFF);
  EXPECT_EQ(hoverColor({"div"}), 0xFF);
  EXPECT_EQ(hoverColor({"div", "p"}), 0xFF);
  EXPECT_EQ(hoverColor({"p"}), plain);
  f.AddSheet("a:hover {color:lime}");
  EXPECT_EQ(hoverColor({"p"}), 0x00FF00);
  TProperties& big = f.Push("font");
  big.Values[FontSize] = 30.0;
  const TFontInfoArray& fonts = *f.Push("a", "", "", "link").LinkFonts;
  EXPECT_EQ(fonts.Ary[1].Size, 30.0);
  EXPECT_EQ(fonts.Ary[1].Color, 0xFF0000);
}

TEST(Cascade, LinkStatesUseTheirOwnRules) {
  TStyleFixture f;
  f.AddSheet("a:hover {color:red; text-decoration:none} .nav {color:green} :visited {font-weight:bold}");
  EXPECT_TRUE(f.Document.HasHoverRules);
  TProperties& link = f.Push("a", "nav", "", "link");
  const auto& fonts = link.LinkFonts->Ary;
  EXPECT_EQ(fonts[0].Color, 0x008000);  // the class applies to the link itself
  EXPECT_TRUE(fonts[0].Style & fsUnderline);
  EXPECT_EQ(fonts[1].Color, 0x02800080);  // "::visited"; the class is not applied
  EXPECT_TRUE(fonts[1].Style & fsBold);
  EXPECT_EQ(fonts[2].Color, 0x0000FF);
  EXPECT_FALSE(fonts[2].Style & fsUnderline);
  EXPECT_EQ(fonts[3].Color, 0x0000FF);
  EXPECT_TRUE(fonts[3].Style & fsBold);
}

TEST(Cascade, LinkColoursStayPlainForSystemColours) {
  TStyleList styles;
  styles.LoadDefaultStyles("Arial", "Courier New", 12, 0, 0x80000008, 0x123456, 0x1FFFFFFF, false,
                           1, 0, 0);
  EXPECT_EQ(IntegerOf(styles.Find("::link")->Value(Color), 0), static_cast<std::int32_t>(0x80000008));
  EXPECT_EQ(IntegerOf(styles.Find("::visited")->Value(Color), 0), 0x02123456);
  EXPECT_EQ(TextOf(styles.Find("::link")->Value(TextDecoration)), "none");
  styles.AddRule(":link", "color", "#00ff00");
  EXPECT_EQ(IntegerOf(styles.Find("::visited")->Value(Color), 0), 0x0200FF00);
  EXPECT_EQ(IntegerOf(styles.Find("::hover")->Value(Color), 0), 0x0200FF00);
  EXPECT_EQ(IntegerOf(styles.Find(":link")->Value(Color), 0), 0x0200FF00);
}

TEST(Cascade, DescendantRules) {
  TStyleFixture f;
  f.AddSheet("div p {color:red} div span p {font-style:italic}");
  f.Push("div");
  f.Push("table");
  f.Push("td");
  TProperties& deep = f.Push("p");
  EXPECT_EQ(ColorValue(deep), 0xFF);
  EXPECT_NE(TextOf(deep.Values[FontStyle]), "italic");
  f.Pop();
  f.Push("span");
  EXPECT_EQ(TextOf(f.Push("p").Values[FontStyle]), "italic");

  TStyleFixture g;
  g.AddSheet("div span p {font-style:italic}");
  g.Push("span");
  g.Push("div");
  EXPECT_NE(TextOf(g.Push("p").Values[FontStyle]), "italic");  // wrong order
}

TEST(Cascade, DescendantRulesApplyInSheetOrderPastManyRules) {
  TStyleFixture f;
  std::string sheet;
  for (int i = 0; i < 150; ++i) sheet += "div p {margin-left:" + std::to_string(i) + "px}\n";
  f.AddSheet(sheet);
  f.Push("div");
  EXPECT_EQ(TextOf(f.Push("p").Values[MarginLeft]), "149px");
}

TEST(Cascade, DefaultSheet) {
  TStyleFixture f;
  TProperties& para = f.Push("p");
  bool top = false, bottom = false;
  TBoxProps v;
  para.BoxValuesOf(v);
  TBoxArray m;
  VMarginsOf(v, 0, 16, 8, m, top, bottom);
  EXPECT_EQ(m[MarginTop], 14);
  EXPECT_TRUE(top && bottom);
  f.Pop();
  f.Push("pre");
  TProperties& inPre = f.Push("p");
  inPre.BoxValuesOf(v);
  VMarginsOf(v, 0, 16, 8, m, top, bottom);
  EXPECT_EQ(m[MarginTop], 0);
  EXPECT_FALSE(top);
  EXPECT_TRUE(bottom);

  EXPECT_DOUBLE_EQ(std::get<double>(f.Push("h1").Values[FontSize]), 24);
  TStyleList small;
  small.LoadDefaultStyles("Arial", "Courier New", 9, 0, 0, 0, 0, true, 1, 0, 0);
  EXPECT_DOUBLE_EQ(std::get<double>(small.Find("h1")->Value(FontSize)), 18);
  small.LoadDefaultStyles("Arial", "Courier New", 15, 0, 0, 0, 0, true, 1, 0, 0);
  EXPECT_DOUBLE_EQ(std::get<double>(small.Find("h1")->Value(FontSize)), 30);
  EXPECT_EQ(TextOf(small.Find("textarea")->Value(FontFamily)), "Courier New");
  EXPECT_EQ(TextOf(small.Find("select")->Value(FontFamily)), "Arial Unicode MS, Arial");
}

TEST(Cascade, FontSizesBecomePointsRelativeToTheParent) {
  TStyleFixture f;
  f.AddSheet("div {font-size:20px} span {font-size:150%}");
  EXPECT_DOUBLE_EQ(std::get<double>(f.Push("div").Values[FontSize]), 15);
  EXPECT_DOUBLE_EQ(std::get<double>(f.Push("span").Values[FontSize]), 22.5);
  EXPECT_DOUBLE_EQ(std::get<double>(f.Push("small").Values[FontSize]), 22.5 * 0.75);
}

TEST(Cascade, SequenceNumbersSortInNumberOrder) {
  TStyleList styles;
  std::vector<std::string> seen;
  for (int i = 0; i < 10200; ++i) seen.push_back(styles.NextSequence());
  EXPECT_EQ(seen[0], "10");
  EXPECT_EQ(seen[79], "89");
  EXPECT_EQ(seen[80], "9290");
  EXPECT_EQ(seen[90], "93100");
  for (std::size_t i = 1; i < seen.size(); ++i) {
    ASSERT_LT(seen[i - 1], seen[i]);
    ASSERT_NE(seen[i].rfind(seen[i - 1], 0), 0u) << "prefix " << seen[i - 1];
  }
}

}  // namespace

namespace {

// <b><a href=x style="color:red">l<span style="x">s</span></b>: the B is closed
// while the A is still open, so the A's entry follows its new parent and
// rebuilds its link fonts from its own inline style, which the attribute list
// has already replaced by the SPAN's.
TEST(Cascade, InlineStyleOutlivesTheAttributeList) {
  TStyleFixture f;
  TAttributeList attributes;
  attributes.Add(std::make_unique<TAttribute>(TAttributeList::kStyleSymbol, 0, "STYLE", "color:red"));
  f.Push("b");
  attributes.StyleProps();
  f.Push("a", "", "", "link", attributes.Prop);
  attributes.Clear();
  attributes.Add(std::make_unique<TAttribute>(TAttributeList::kStyleSymbol, 0, "STYLE", "x"));
  attributes.StyleProps();
  f.Push("span", "", "", "", attributes.Prop);
  attributes.Clear();
  attributes.Prop.reset();

  f.Stack.Remove(1);  // </b>
  for (int i = 1; i < f.Stack.Count(); ++i)
    f.Stack.At(i)->UpdateFromParent(*f.Stack.At(i - 1), &f.Styles, &f.Stack, i);
  TProperties* link = f.Stack.At(1);
  EXPECT_EQ(link->TagName, "a");
  ASSERT_TRUE(link->HasLinkFonts);
  EXPECT_EQ(link->LinkFonts->Ary[2].Color, 0xFF);
  EXPECT_FALSE(link->LinkFonts->Ary[0].Style & fsBold);
  EXPECT_EQ(f.Stack.Count(), 3);
}

TEST(Cascade, DescendantSelectorsOfMoreThanTenPartsNeverMatch) {
  TStyleFixture f;
  f.AddSheet("a b c d e f g h i j {color:red} a b c d e f g h i j k {color:blue}");
  for (const char* tag : {"a", "b", "c", "d", "e", "f", "g", "h", "i"}) f.Push(tag);
  EXPECT_EQ(ColorValue(f.Push("j")), 0xFF);
  EXPECT_NE(ColorValue(f.Push("k")), 0xFF0000);
}

}  // namespace

namespace {

// A rule or an inline style that does not name z-index leaves the value an
// earlier rule gave.
TEST(Cascade, ZIndexSurvivesLaterRulesAndInlineStyles) {
  TStyleFixture f;
  f.AddSheet(".box {position:absolute; z-index:5} #b {color:red}");
  auto inlineStyle = std::make_shared<TProperties>();
  ParseInlineStyle("left: 10px", *inlineStyle);
  TProperties& box = f.Push("div", "box", "b", "", inlineStyle);
  EXPECT_EQ(box.ZIndexOf(), 5);
  EXPECT_EQ(TextOf(box.Values[Left]), "10px");
}

// A page's own rule for P inside PRE wins over the built-in one.
TEST(Cascade, PageRuleForParagraphsInPreBeatsTheDefault) {
  TStyleFixture f;
  f.AddSheet("pre p {margin-top:7px}");
  f.Push("pre");
  EXPECT_EQ(TextOf(f.Push("p").Values[MarginTop]), "7px");
}

}  // namespace

namespace {

// Keys are in byte order, so ".nav-item" and ".nav2" sort between ".nav" and
// ".nav:link"; the class pass of a link still reaches the later keys.
TEST(Cascade, LinkClassDescendantRulesPastSimilarClassNames) {
  TStyleFixture f;
  f.AddSheet(".nav-item {color:blue} .nav2 {color:blue} div .nav:link {color:red}");
  f.Push("div");
  EXPECT_EQ(ColorValue(f.Push("a", "nav", "", "link")), 0xFF);
}

}  // namespace

namespace {

// Descendant rules whose own part names no class or pseudo-class ("div ." or
// "div :") still apply to an element without one.
TEST(Cascade, ClasslessElementsStillMeetRulesWithAnEmptyClass) {
  TStyleFixture f;
  f.AddSheet("div . {color:red} div .#i {font-style:italic} div : {margin-left:3px}"
             "div .x {font-weight:bold} div :hover {text-align:center}");
  f.Push("div");
  TProperties& p = f.Push("p", "", "i");
  EXPECT_EQ(ColorValue(p), 0xFF);
  EXPECT_EQ(TextOf(p.Values[FontStyle]), "italic");
  EXPECT_EQ(TextOf(p.Values[MarginLeft]), "3px");
  EXPECT_NE(TextOf(p.Values[FontWeight]), "bold");
  EXPECT_NE(TextOf(p.Values[TextAlign]), "center");
}

// With a great many class-led and ":"-led descendant rules, an element without
// a class or pseudo-class gets none of them (it walked them all before, 7.5 ms
// per element in a release build; BM_ClasslessElementsAmongClassRules times
// it now).
TEST(Cascade, ClasslessElementsSkipTheClassRules) {
  TStyleFixture f;
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    f.Styles.AddRule(".c" + n + " 1" + f.Styles.NextSequence() + "div ", "color", "red");
    f.Styles.AddRule(":h" + n + " 1" + f.Styles.NextSequence() + "div ", "color", "red");
  }
  f.Push("div");
  for (int i = 0; i < 1000; ++i) {
    EXPECT_NE(ColorValue(f.Push("p")), 0xFF);
    f.Pop();
  }
  EXPECT_EQ(ColorValue(f.Push("p", "c77")), 0xFF);
}

}  // namespace

namespace {

// A sheet of many descendant rules, each for its own kind of element, costs
// each element the rules that may fit it, not every rule: the rules the
// cascade looks at stay a small multiple of rules and elements together,
// whether the sheet comes whole, as one rule of many selectors, or a rule at
// a time between the elements. Every element still gets its own rule.
TEST(Cascade, ElementsMeetOnlyTheRulesThatMayFitThem) {
  constexpr int kRules = 3000;
  struct Shape {
    const char* name;
    const char* selector;  // with the rule's number after it
    const char* tag;       // the element's tag, class and id; "#" in the
    const char* cls;       // class or id stands for the element's number
    const char* id;
  };
  const Shape shapes[] = {
      {"tag and class", "div p.c", "p", "c#", ""},
      {"tag and id", "div p#i", "p", "", "i#"},
      {"class", "div .c", "span", "c#", ""},
      {"class and id", "body .k#i", "span", "k", "i#"},
  };
  auto numbered = [](std::string text, int i) {
    if (const std::size_t at = text.find('#'); at != std::string::npos) text.replace(at, 1, std::to_string(i));
    return text;
  };
  auto rule = [](const std::string& selector, int i) {
    char color[8];
    std::snprintf(color, sizeof color, "#%06x", 0x100000 + i);
    return selector + " {color:" + color + "}";
  };
  // The colour the rule gives, as colour values are stored (red in the low
  // byte; a flag above says it is a numbered colour).
  auto stored = [](int i) { return static_cast<std::int32_t>(((i & 0xFF) << 16) | (i & 0xFF00) | 0x10); };
  for (const Shape& shape : shapes) {
    for (const std::string how : {"one sheet", "one rule", "a rule at a time"}) {
      SCOPED_TRACE(std::string(shape.name) + ", " + how);
      TStyleFixture f;
      std::string sheet;
      for (int i = 0; i < kRules; ++i) {
        if (how == "one sheet") sheet += rule(shape.selector + std::to_string(i), i) + "\n";
        if (how == "one rule") sheet += (i ? ", " : "") + (shape.selector + std::to_string(i));
      }
      if (how == "one sheet") f.AddSheet(sheet);
      if (how == "one rule") f.AddSheet(sheet + " {font-style:italic}");
      f.Push("body");
      f.Push("div");
      const std::uint64_t before = f.Styles.RulesVisited();
      for (int i = 0; i < kRules; ++i) {
        if (how == "a rule at a time") f.AddSheet(rule(shape.selector + std::to_string(i), i));
        const TProperties& p = f.Push(shape.tag, numbered(shape.cls, i), numbered(shape.id, i));
        if (how == "one rule")
          ASSERT_EQ(TextOf(p.Values[FontStyle]), "italic") << i;
        else
          ASSERT_EQ(ColorValue(p) & 0xFFFFFF, stored(i)) << i;
        f.Pop();
      }
      EXPECT_LE(f.Styles.RulesVisited() - before, 8u * kRules);
    }
  }
}

// An id that no rule names leaves an element the rules of its kind without
// the id: a page of thousands of unique ids works out its element kinds a
// few times, not once per element, while every id a rule names, in any of
// the keys an element is looked up under and in any case, still meets its
// rules.
TEST(Cascade, IdsNoRuleNamesShareTheRulesOfTheirKind) {
  TStyleFixture f;
  f.AddSheet(
      "p {margin-left:1px} #Named {margin-left:2px} .c#other:hover {margin-left:3px} div p#deep {margin-left:4px} "
      "a#x {margin-left:5px} p.k#a:b {margin-left:6px}");
  struct Case {
    const char* tag;
    const char* cls;
    const char* id;
    const char* pseudo;
    bool inDiv;
    const char* margin;
  };
  const Case cases[] = {
      {"p", "", "named", "", false, "2px"},     {"p", "", "NAMED", "", false, "2px"},
      {"span", "c", "other", "hover", false, "3px"}, {"span", "c", "other", "", false, ""},
      {"p", "", "deep", "", true, "4px"},       {"p", "", "deep", "", false, "1px"},
      {"a", "", "X", "", false, "5px"},         {"p", "k", "a:b", "", false, "6px"},
      {"p", "k", "a", "b", false, "6px"},          {"p", "", "unnamed", "", false, "1px"},
      {"p", "", "x", "", false, "1px"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + "." + c.cls + "#" + c.id + ":" + c.pseudo + (c.inDiv ? " in a div" : ""));
    if (c.inDiv) f.Push("div");
    EXPECT_EQ(TextOf(f.Push(c.tag, c.cls, c.id, c.pseudo).Values[MarginLeft]), c.margin);
    f.Pop();
    if (c.inDiv) f.Pop();
  }
  const std::uint64_t before = f.Styles.KindsWorkedOut();
  for (int i = 0; i < 1000; ++i) {
    const bool named = i % 100 == 0;
    const TProperties& p = f.Push("p", i % 2 ? "odd" : "", named ? "named" : "u" + std::to_string(i));
    ASSERT_EQ(TextOf(p.Values[MarginLeft]), named ? "2px" : "1px") << i;
    f.Pop();
  }
  EXPECT_LE(f.Styles.KindsWorkedOut() - before, 4u);
}

}  // namespace

namespace {

// The descendant rules an element meets are those the passes over the keys
// in their order would meet, in that order: keys that begin with its tag,
// then with "." and its class (with no class: "." before a blank, "#" or
// ":"), then with ":" and its pseudo-class (":" before a blank without one),
// of these the keys whose own part fits it; keys in the case-folded order of
// their bytes, equal keys as their rules were added. Compared with those
// passes, written out here, on sheets of keys made of a few tags, classes,
// ids and pseudo-classes.
TEST(Cascade, DescendantRulesAreMetAsThePassesOverTheKeysMeetThem) {
  const char* const tags[] = {"", "p", "pre", "a"};
  const char* const classes[] = {"", ".", ".x", ".xy"};
  const char* const ids[] = {"", "#", "#i", "#ij"};
  const char* const pseudos[] = {"", ":", ":link", ":hover"};
  std::uint32_t seed = 46;
  auto pick = [&seed](const auto& list) {
    seed = seed * 1103515245u + 12345u;
    return std::string(list[(seed >> 16) % std::size(list)]);
  };
  auto part = [&] { return pick(tags) + pick(classes) + pick(ids) + pick(pseudos); };
  for (int round = 0; round < 40; ++round) {
    TStyleFixture f;
    for (int i = 0; i < 60; ++i) {
      const std::string own = part();
      const std::string key = (own.empty() ? std::string("p") : own) + " 1" + f.Styles.NextSequence() + "div";
      f.Styles.AddRule(key, "margin-left", std::to_string(i) + "px");
      if (i % 7 == 0) f.Styles.AddCopy(key, *f.Styles.Find(key));  // a second rule under the key
    }
    // The passes over the keys in their order.
    std::vector<const TStyleRule*> sorted;
    for (const TStyleRule& rule : f.Styles.Items())
      if (rule.Parts.size() >= 2) sorted.push_back(&rule);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TStyleRule* a, const TStyleRule* b) { return TStyleKeyLess()(a->Key, b->Key); });
    for (const char* tag : {"p", "pre", "a"})
      for (const char* cls : {"", "x", "xy"})
        for (const char* id : {"", "i"})
          for (const char* pseudo : {"", "link", "hover"}) {
            auto fits = [&](const TSelectorPart& own) {
              auto piece = [](const std::string& p, const char* v) { return p.empty() || p == v; };
              return piece(own.Tag, tag) && piece(own.Class, cls) && piece(own.Id, id) && piece(own.Pseudo, pseudo);
            };
            std::vector<const TRuleValues*> want;
            auto pass = [&](const std::string& prefix) {
              for (const TStyleRule* rule : sorted)
                if (rule->Key.starts_with(prefix) && fits(rule->Parts[0])) want.push_back(rule->Props.get());
            };
            pass(tag);
            if (*cls) {
              pass(std::string(".") + cls);
            } else {
              for (const char* prefix : {". ", ".#", ".:"}) pass(prefix);
            }
            pass(*pseudo ? std::string(":") + pseudo : std::string(": "));
            std::vector<const TRuleValues*> got;
            for (std::size_t at : f.Styles.RulesFor(tag, cls, id, pseudo).Descendant)
              got.push_back(f.Styles.Items()[at].Props.get());
            ASSERT_EQ(got, want) << "round " << round << ", element " << tag << "." << cls << "#" << id << ":"
                                 << pseudo;
          }
  }
}

}  // namespace
