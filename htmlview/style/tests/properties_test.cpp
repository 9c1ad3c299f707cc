/*
 * Pins down how a property set stores its rows, reads them back as typed values, passes them to
 * children and turns them into a font. Text goes in through SetPropertyText or SetPropertyByName
 * and lands in Values as text, a number, a marker or nothing; the reader methods translate that
 * into enums and codes. Later cases chain sets together: InheritProps, ResetAsChildOf and
 * UpdateFromParent carry values down from a parent, while MergeRuleProps and AssignFromAttribute
 * compete for the same row. Colours are held with red in the low byte, so red is 0xFF and blue
 * 0xFF0000.
 */
#include <gtest/gtest.h>

#include "htmlview/style/fonts.h"
#include "htmlview/style/properties.h"
#include "htmlview/style/style_list.h"
#include "platform/gfx/font.h"

namespace {

using namespace StyleProp;

TEST(Properties, NewSetHasMarkers) {
  TProperties p;
  EXPECT_TRUE(IsEmpty(p.Values[FontFamily]));
  // Unset margins and offsets hold NotSetMarker, not the empty value that FontFamily has, so "not
  // set" has more than one form depending on the row.
  EXPECT_EQ(IntegerOf(p.Values[MarginTop], 0), NotSetMarker);
  EXPECT_EQ(IntegerOf(p.Values[Left], 0), NotSetMarker);
  // std::get throws when the variant holds another type, so this checks that the row starts as a
  // byte as well as that it is 0.
  EXPECT_EQ(std::get<std::uint8_t>(p.Values[ZIndex]), 0);
  EXPECT_EQ(p.TextBackColor, NoColor);
  TProperties q;
  // Serial tells two sets apart even when their contents are equal.
  EXPECT_NE(p.Serial, q.Serial);
}

TEST(Properties, SetPropertyTextStoresByRow) {
  TProperties p;
  // An unreadable colour ends differently by row: Color becomes 0, BackgroundColor becomes NoColor
  // and BorderColor stays empty.
  p.SetPropertyText(Color, "nonsense!");
  EXPECT_EQ(IntegerOf(p.Values[Color], -1), 0);
  p.SetPropertyText(BackgroundColor, "nonsense!");
  EXPECT_EQ(IntegerOf(p.Values[BackgroundColor], -1), NoColor);
  p.SetPropertyText(BorderColor, "nonsense!");
  EXPECT_TRUE(IsEmpty(p.Values[BorderColor]));
  // The shorthand writes its own row and the rows of the four sides.
  p.SetPropertyText(BorderColor, "red");
  for (int i : {BorderColor, BorderTopColor, BorderRightColor, BorderBottomColor, BorderLeftColor})
    EXPECT_EQ(IntegerOf(p.Values[i], -1), 0xFF) << i;

  TProperties b;
  b.SetPropertyText(BorderStyle, "dotted");
  // The loop counts from the top to the left row, so the four side styles must stay consecutive in
  // the property numbering.
  for (int i = BorderTopStyle; i <= BorderLeftStyle; ++i) EXPECT_EQ(TextOf(b.Values[i]), "dotted");
  // Setting one side changes that side alone; the shorthand row keeps its earlier text and is no
  // summary of the sides.
  b.SetPropertyText(BorderLeftStyle, "none");
  EXPECT_EQ(TextOf(b.Values[BorderStyle]), "dotted");
  EXPECT_EQ(TextOf(b.Values[BorderTopStyle]), "dotted");
  EXPECT_EQ(TextOf(b.Values[BorderLeftStyle]), "none");

  p.SetPropertyText(Visibility, "hidden");
  EXPECT_EQ(p.VisibilityOf(), TVisibility::Hidden);
  p.SetPropertyText(Visibility, "collapse");
  EXPECT_EQ(p.VisibilityOf(), TVisibility::Hidden);
  p.SetPropertyText(TextTransform, "uppercase");
  EXPECT_EQ(p.TextTransformOf(), 1);
  // The 0 shows that capitalize replaces the earlier uppercase instead of being ignored, whereas
  // the unknown font variant below leaves small-caps in place.
  p.SetPropertyText(TextTransform, "capitalize");
  EXPECT_EQ(p.TextTransformOf(), 0);
  p.SetPropertyText(FontVariant, "small-caps");
  p.SetPropertyText(FontVariant, "bogus");
  EXPECT_EQ(p.FontVariantOf(), "small-caps");
  // An unknown name has no result to check; the call just has to return and leave the set usable
  // for the next lines.
  p.SetPropertyByName("no-such-property", "1");
  p.SetPropertyByName("z-index", "3");
  EXPECT_EQ(p.ZIndexOf(), 3);
  // Huge numbers are clamped, not wrapped: the limit 214748364 is 2147483647 / 10 in integer
  // division, with the same size on the negative side.
  p.SetPropertyByName("z-index", "99999999999");
  EXPECT_EQ(p.ZIndexOf(), 214748364);
  p.SetPropertyByName("z-index", "-1e300");
  EXPECT_EQ(p.ZIndexOf(), -214748364);
  p.SetPropertyByName("z-index", "auto");
  EXPECT_EQ(p.ZIndexOf(), 0);
}

TEST(Properties, Readers) {
  TProperties p;
  TAlignCode code = TAlignCode::None;
  // The result tells whether a value was found; the code itself comes back through the argument.
  EXPECT_FALSE(p.VerticalAlignOf(code));
  p.SetPropertyText(VerticalAlign, "text-top");
  EXPECT_TRUE(p.VerticalAlignOf(code));
  EXPECT_EQ(code, TAlignCode::Top);
  p.SetPropertyText(VerticalAlign, "super");
  EXPECT_TRUE(p.VerticalAlignOf(code));
  EXPECT_EQ(code, TAlignCode::Super);
  TFloatKind side = TFloatKind::None;
  p.SetPropertyText(Float, "right");
  EXPECT_TRUE(p.FloatOf(side));
  EXPECT_EQ(side, TFloatKind::Right);
  TClearKind clear = TClearKind::None;
  p.SetPropertyText(Clear, "both");
  EXPECT_TRUE(p.ClearOf(clear));
  EXPECT_EQ(clear, TClearKind::Both);
  p.SetPropertyText(ListStyleType, "upper-roman");
  EXPECT_EQ(p.ListStyleTypeOf(), 9);
  p.SetPropertyText(ListStyleImage, "url(dot.gif)");
  EXPECT_EQ(p.ListStyleImageOf(), "dot.gif");
  p.SetPropertyText(Position, "relative");
  EXPECT_EQ(p.PositionOf(), TPositioning::Relative);
  p.SetPropertyText(Display, "none");
  EXPECT_TRUE(p.IsDisplayNone());
  p.SetPropertyText(PageBreakBefore, "always");
  p.SetPropertyText(PageBreakInside, "avoid");
  // Each flag starts as the opposite of what is expected, so a PageBreaksOf that left one of them
  // unwritten would fail.
  bool before = false, after = true, inside = false;
  p.PageBreaksOf(before, after, inside);
  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
  EXPECT_TRUE(inside);
  p.SetPropertyText(BorderStyle, "groove");
  EXPECT_EQ(p.BorderStyleOf(), 4);
  EXPECT_EQ(p.ColorOf(), NoColor);  // not set by a rule
  // Letter case does not matter here, and an unknown word gives 0.
  EXPECT_EQ(AlignmentFromString("AbsMiddle"), 2);
  EXPECT_EQ(AlignmentFromString("justify"), 7);
  EXPECT_EQ(AlignmentFromString("sideways"), 0);
}

// Most box rows, backgrounds and display stop at an ordinary parent such as a div, but pass
// through a span; colour and character set pass in the div case too.
TEST(Properties, InheritanceBelowSpanAndOtherElements) {
  TProperties parent;
  parent.TagName = "div";
  parent.SetPropertyText(MarginLeft, "5px");
  parent.SetPropertyText(BackgroundColor, "red");
  parent.SetPropertyText(Display, "block");
  parent.SetPropertyText(Color, "blue");
  parent.Charset = 204;
  parent.CodePage = 1251;
  parent.EmSize = 15;
  TProperties child;
  child.InheritProps(parent);
  EXPECT_EQ(IntegerOf(child.Values[MarginLeft], 0), NotSetMarker);
  EXPECT_TRUE(IsEmpty(child.Values[BackgroundColor]));
  EXPECT_TRUE(IsEmpty(child.Values[Display]));
  EXPECT_EQ(IntegerOf(child.Values[Color], 0), 0xFF0000);
  EXPECT_EQ(child.CodePage, 1251);
  // ExSize is half of EmSize in whole numbers: 15 / 2 = 7.
  EXPECT_EQ(child.ExSize, 7);

  parent.TagName = "span";
  TProperties spanChild;
  spanChild.InheritProps(parent);
  EXPECT_EQ(TextOf(spanChild.Values[MarginLeft]), "5px");
  EXPECT_EQ(IntegerOf(spanChild.Values[BackgroundColor], 0), 0xFF);
  EXPECT_EQ(TextOf(spanChild.Values[Display]), "block");
  // Inherited values leave the child's SetFlags clear in every row, even though the values
  // themselves are there.
  for (int i = 0; i < PropertyCount; ++i) EXPECT_FALSE(spanChild.SetFlags[i]);
}

// A set used for one element and then reset for another is the same as a
// newly made set inheriting from the new parent.
TEST(Properties, ResetAsChildIsLikeANewChild) {
  // The three parents differ in what they hand down: link fonts with a recognisable colour, box
  // rows that a div keeps to itself, and box rows that a span passes on.
  TProperties link;
  link.TagName = "a";
  link.SetPropertyText(Color, "green");
  link.SetPropertyText(FontFamily, "Courier New");
  link.Charset = 204;
  link.EmSize = 20;
  link.HasLinkFonts = true;
  link.LinkFonts = std::make_unique<TFontInfoArray>();
  link.LinkFonts->Ary[2].Color = 0x123456;
  TProperties div;
  div.TagName = "div";
  div.SetPropertyText(MarginLeft, "5px");
  div.SetPropertyText(Display, "block");
  div.SetPropertyText(TextAlign, "right");
  TProperties span;
  span.TagName = "span";
  span.SetPropertyText(MarginLeft, "5px");
  span.SetPropertyText(BackgroundColor, "red");
  for (const TProperties* parent : {&link, &div, &span}) {
    // The used set is first filled with leftovers of many kinds (values, a flag, names, a title, a
    // back colour, its own link fonts), so that anything ResetAsChildOf forgets shows up against
    // the fresh set.
    TProperties used;
    used.InheritProps(span);
    used.TagName = "td";
    used.ClassSel = "c";
    used.TitleText = "title";
    used.SetPropertyText(Display, "none");
    used.SetPropertyText(Float, "left");
    used.SetPropertyText(Width, "10px");
    used.SetFlags[Width] = 1;
    used.TextBackColor = 0xFF;
    used.LinkFonts = std::make_unique<TFontInfoArray>();
    const std::uint32_t serial = used.Serial;
    used.ResetAsChildOf(*parent);
    TProperties fresh;
    fresh.InheritProps(*parent);
    EXPECT_TRUE(used.Values == fresh.Values) << parent->TagName;
    EXPECT_TRUE(used.SetFlags == fresh.SetFlags) << parent->TagName;
    // A reset set counts as a new one, so its old serial must not survive.
    EXPECT_NE(used.Serial, serial);
    EXPECT_TRUE(used.TagName.empty() && used.ClassSel.empty());
    EXPECT_EQ(used.TitleText, fresh.TitleText);
    EXPECT_EQ(used.TextBackColor, fresh.TextBackColor);
    EXPECT_EQ(used.Charset, fresh.Charset);
    EXPECT_EQ(used.EmSize, fresh.EmSize);
    EXPECT_EQ(used.HasLinkFonts, fresh.HasLinkFonts);
    // ASSERT leaves the test on a mismatch, which keeps the dereference of used.LinkFonts below
    // from hitting a null pointer.
    ASSERT_EQ(used.LinkFonts != nullptr, fresh.LinkFonts != nullptr) << parent->TagName;
    if (fresh.LinkFonts) {
      EXPECT_EQ(used.LinkFonts->Ary[2].Color, 0x123456);
    }
  }
}

TEST(Properties, AttributesDoNotOverrideRules) {
  TProperties rule;
  rule.SetPropertyText(Color, "green");
  TProperties p;
  // The merge marks the row as coming from a rule; the blue that follows is then dropped and the
  // green 0x008000 stays.
  MergeRuleProps(rule, p);
  p.AssignFromAttribute(std::int32_t{0x02FF0000}, Color);  // FONT COLOR=blue
  EXPECT_EQ(IntegerOf(p.Values[Color], 0), 0x008000);
  p.AssignFromAttribute(std::string("Arial"), FontFamily);
  p.AssignFromAttribute(std::string("Courier"), FontFamily);  // the first attribute wins
  EXPECT_EQ(TextOf(p.Values[FontFamily]), "Arial");
  EXPECT_EQ(p.ColorOf(), 0x008000);
}

// Rows that p merely inherited follow the new parent: italic turns to normal, and bold arrives
// although the old parent had no weight. Rows set by the rule stay, and the margin and display of
// the "i" parent are not taken over.
TEST(Properties, UpdateFromParentKeepsOwnValuesAndBoxRows) {
  TProperties oldParent, newParent, p;
  oldParent.TagName = newParent.TagName = "i";
  oldParent.SetPropertyText(FontStyle, "italic");
  newParent.SetPropertyText(FontStyle, "normal");
  newParent.SetPropertyText(FontWeight, "bold");
  newParent.SetPropertyText(MarginLeft, "7px");
  newParent.SetPropertyText(Display, "none");
  p.InheritProps(oldParent);
  TProperties rule;
  rule.SetPropertyText(Color, "red");
  rule.SetPropertyText(Float, "left");
  MergeRuleProps(rule, p);
  p.UpdateFromParent(newParent, nullptr, nullptr, 0);
  EXPECT_EQ(TextOf(p.Values[FontStyle]), "normal");
  EXPECT_EQ(TextOf(p.Values[FontWeight]), "bold");
  EXPECT_EQ(IntegerOf(p.Values[Color], 0), 0xFF);
  EXPECT_EQ(TextOf(p.Values[Float]), "left");
  EXPECT_EQ(IntegerOf(p.Values[MarginLeft], 0), NotSetMarker);
  EXPECT_TRUE(IsEmpty(p.Values[Display]));
}

TEST(Properties, Charsets) {
  // The counter is compared with its value at the start, since earlier tests in the same process
  // may already have resolved fonts.
  const int fonts = platform::gfx::FontWorkDone().FontsResolved;
  TProperties p;
  p.SetCharset(31);
  EXPECT_EQ(p.Charset, 238);
  EXPECT_EQ(p.CodePage, 28592);
  p.SetCharset(204);
  EXPECT_EQ(p.Charset, 204);
  EXPECT_EQ(p.CodePage, 1251);
  p.SetCharset(161);
  EXPECT_EQ(p.CodePage, 1253);
  // The code page is worked out anew: 1251 here replaces the 1253 left by the call before.
  p.SetCharset(1);
  EXPECT_EQ(p.Charset, 1);
  EXPECT_EQ(p.CodePage, 1251);
  // The character set a font takes is known without loading one.
  EXPECT_EQ(platform::gfx::FontWorkDone().FontsResolved, fonts);
  // UTF-8 also resets Charset, from 1 to 0.
  p.AssignUTF8();
  EXPECT_EQ(p.CodePage, 65001);
  EXPECT_EQ(p.Charset, 0);
}

TEST(Fonts, FirstInstalledFont) {
  // Names are tried from left to right, and a generic family stands for a concrete font. Quotes
  // are stripped, but the letter case of the request is kept.
  EXPECT_EQ(FirstInstalledFont("NoSuchFont, monospace"), "Courier New");
  EXPECT_EQ(FirstInstalledFont("serif"), "Times New Roman");
  EXPECT_EQ(FirstInstalledFont("'Arial', sans-serif"), "Arial");
  EXPECT_EQ(FirstInstalledFont("\"times new roman\""), "times new roman");
  // An empty entry ends the search, so Arial after it is never reached.
  EXPECT_EQ(FirstInstalledFont("NoSuchFont,,Arial"), "");
  EXPECT_EQ(FirstInstalledFont(""), "");
}

TEST(Fonts, NewFontAndFontInfo) {
  TProperties p;
  // Values are written directly, past the text parsing, so each row must already have the type
  // that NewFont reads, such as a double for the size.
  p.Values[FontFamily] = std::string("NoSuchFont, serif");
  p.Values[FontSize] = 9.0;
  p.Values[FontWeight] = std::string("550");
  p.Values[FontStyle] = std::string("oblique");
  p.Values[TextDecoration] = std::string("line-through");
  p.Values[Color] = std::int32_t{0x00FF00};
  p.Charset = 204;
  auto font = p.NewFont();
  EXPECT_EQ(font->Name, "Times New Roman");
  // 9 points at 96 dots per inch are 9 * 96 / 72 = 12 pixels; the minus sign is the Windows
  // convention for character height without internal leading.
  EXPECT_EQ(font->Height, -12);
  EXPECT_FALSE(font->Bold());
  EXPECT_TRUE(font->Italic());
  EXPECT_EQ(font->Charset, 204);
  EXPECT_EQ(font->Color, 0x00FF00u);
  EXPECT_GT(p.EmSize, 0);
  EXPECT_EQ(p.ExSize, p.EmSize / 2);
  EXPECT_EQ(font->tmHeight, platform::gfx::GetFontMetrics(*font).Height);
  // Each call hands out a separate font object, so changing one does not alter the other.
  auto again = p.NewFont();
  EXPECT_NE(again.get(), font.get());
  EXPECT_EQ(again->Height, -12);

  // Together with 550 above, which is not bold, this puts the numeric limit between 550 and 600.
  // The strike-out comes from the TextDecoration still set in p.
  for (const char* weight : {"600", "bolder", "bold"}) {
    p.Values[FontWeight] = std::string(weight);
    ThtFontInfo info;
    p.GetFontInfo(info);
    EXPECT_TRUE(info.Style & fsBold) << weight;
    EXPECT_TRUE(info.Style & fsStrikeOut);
  }

  // An absurd size is limited to 4096 pixels instead of overflowing the integer height.
  TProperties huge;
  huge.Values[FontSize] = 1e300;
  EXPECT_EQ(huge.NewFont()->Height, -4096);
}

}  // namespace
