/*
 * Checks how style values written as text become the numbers that layout works with: colours,
 * lengths, font sizes, box edges, background placement and image addresses. Several tests walk a
 * table of inputs and expected answers, printing the input text on failure so that the row can be
 * found. The box tests fill a TBoxProps, through BoxValuesOf or by writing values at property
 * indexes, and pass it with em and ex sizes to functions that fill a TBoxArray. Markers such as
 * AutoMarker and NotSetMarker stand in that array beside plain pixel numbers.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "htmlview/style/box_values.h"
#include "htmlview/style/colors.h"
#include "htmlview/style/properties.h"

namespace {

using namespace StyleProp;

// NeedHash refuses hex digits without a leading "#" but leaves colour names alone: "f0c" fails
// under it while "red" passes. Color is compared only when Ok is true.
struct ColorCase {
  const char* Text;
  bool NeedHash;
  bool Ok;
  std::uint32_t Color;
};

TEST(ParseColor, Cases) {
  // Hex and rgb() colours carry 02 in the top byte and hold blue, green, red below it, so "#f0c"
  // widens to ff 00 cc and gives 0x02CC00FF; "red" has 00 on top. With eight digits the last six
  // count: "#12345678" reads 34 56 78. In rgb(), 300 is cut to 255, while -5 and "x" give 0; 90%
  // of 255 is 229.5, rounded up to 230 (E6).
  const ColorCase cases[] = {
      {"#f0c", false, true, 0x02CC00FF},
      {"f0c", false, true, 0x02CC00FF},
      {"f0c", true, false, 0},
      {"red", true, true, 0x000000FF},
      {"  Red ", false, true, 0x000000FF},
      {"HighlightText", false, true, 0x8000000E},
      {"HIGHLIGHTTEXT", true, true, 0x8000000E},
      {"transparent", false, true, 0x1FFFFFFF},
      {"threedlightshadow", false, true, 0x80000014},
      {"threedhighlight", false, true, 0x80000016},
      {"cornflowerblue", false, true, 0x00ED9564},
      {"darkslategrey", false, true, 0x004F4F2F},
      {"rgb(100%, 0, 50%)", false, true, 0x028000FF},
      {"rgb(90%, 90%, 90%)", false, true, 0x02E6E6E6},
      {"rgb(300, -5, x)", false, true, 0x020000FF},
      {"rgb(1,2", false, false, 0},
      {"#123456", false, true, 0x02563412},
      {"##12#abcdef", false, true, 0x02EFCDAB},
      {"#112233445", false, false, 0},
      {"#12345678", false, true, 0x02785634},
      {"#xyz", false, false, 0},
      {"#", false, false, 0},
      {"", false, false, 0},
      {"nosuchcolour", false, false, 0},
  };
  for (const ColorCase& c : cases) {
    std::int32_t color = 0;
    EXPECT_EQ(ParseColor(c.Text, c.NeedHash, color), c.Ok) << c.Text;
    if (c.Ok) {
      // Compared unsigned because system colours such as 0x8000000E have the top bit set and are
      // negative as a std::int32_t.
      EXPECT_EQ(static_cast<std::uint32_t>(color), c.Color) << c.Text;
    }
  }
}

// The same text is asked with the flag off, on and off again. An answer remembered by the text
// alone would let the second call succeed or make the third fail.
TEST(ParseColor, CacheDistinguishesTheHashRule) {
  std::int32_t color = 0;
  ASSERT_TRUE(ParseColor("abc", false, color));
  EXPECT_FALSE(ParseColor("abc", true, color));
  EXPECT_TRUE(ParseColor("abc", false, color));
  EXPECT_EQ(color, 0x02CCBBAA);
}

// Relative makes a bare number a multiple of Base: "12" with Base 20 is 240, and plain 12 without
// it. Percentages take Base either way.
struct LengthCase {
  const char* Text;
  bool Relative;
  int Base;
  int Expected;
};

// An inch is 96 pixels, so 12pt is 12 * 96 / 72 = 16. Halves round to the even number: 2.5px gives
// 2 and 3.5px gives 4. Unknown units, "auto" and exponents give the default, and results too large
// either way stop at 10000000 or its negative.
TEST(ConvertLength, Units) {
  // EmSize 16, ExSize 8, Default -7.
  const LengthCase cases[] = {
      {"2em", false, 0, 32},       {"50%", false, 300, 150},     {"1in", false, 0, 96},
      {"12pt", false, 0, 16},      {"2.5px", false, 0, 2},       {"3.5px", false, 0, 4},
      {"3furlongs", false, 0, -7}, {"12", true, 20, 240},        {"12", false, 20, 12},
      {"2ex", false, 0, 16},       {"1cm", false, 0, 38},        {"10mm", false, 0, 38},
      {"1pc", false, 0, 16},       {" 4 px ", false, 0, 4},      {"2e3px", false, 0, -7},
      {"auto", false, 0, -7},      {"-3px", false, 0, -3},       {".5in", false, 0, 48},
      {"1e30px", false, 0, -7}, {"99999999999px", false, 0, 10000000}, {"-99999999999in", false, 0, -10000000},
      {"100000000%", false, 1000000000, 10000000},
  };
  for (const LengthCase& c : cases)
    EXPECT_EQ(ConvertLength(c.Text, c.Relative, c.Base, 16, 8, -7), c.Expected) << c.Text;
}

TEST(FontSizeOf, UnitsAndKeywords) {
  // Set before the rows because their answers depend on it: "medium" is 14.4, which is 1.2 * 12,
  // and "bogus" falls back to 12 rather than to the parent's 10.
  SetDefaultFontSize(12);
  struct Case {
    const char* Text;
    double Parent;
    double Expected;
  };
  // Sizes are in points, so 16px is 16 * 72 / 96 = 12. Here a space before the unit makes the text
  // unreadable ("15 pt" gives the default), though ConvertLength accepts " 4 px ".
  const Case cases[] = {
      {"150%", 10, 15},  {"16px", 10, 12},     {"12pt", 10, 12},  {"1in", 10, 72},
      {"2em", 9, 18},    {"2ex", 9, 9},        {"1pc", 0, 12},    {"x-large", 10, 24},
      {"smaller", 16, 12}, {"larger", 8, 10},  {"xx-small", 10, 8}, {"medium", 10, 14.4},
      {"15 pt", 10, 12}, {"bogus", 10, 12},    {"24", 0, 18},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(FontSizeOf(c.Text, c.Parent), c.Expected) << c.Text;
}

TEST(BoxValues, BorderBoxOf) {
  TProperties p;
  p.SetPropertyText(MarginLeft, "auto");
  p.SetPropertyText(MarginRight, "10%");
  p.SetPropertyText(PaddingTop, "2px");
  p.SetPropertyText(PaddingBottom, "3px");
  p.SetPropertyText(BorderTopWidth, "thick");
  p.SetPropertyText(BorderTopStyle, "solid");
  p.SetPropertyText(BorderBottomWidth, "5px");  // no style: no border
  p.SetPropertyText(BorderLeftStyle, "dotted");  // no width: medium
  p.SetPropertyText(Height, "50%");
  p.SetPropertyText(BackgroundColor, "red");
  TBoxProps v;
  p.BoxValuesOf(v);
  TBoxArray m;
  int autoCount = 0;
  // Percentages resolve against the 200 wide and 100 high area given here: the right margin is 10%
  // of 200, which is 20.
  BorderBoxOf(v, 200, 100, 16, 8, autoCount, m);
  EXPECT_EQ(autoCount, 2);  // margin-left and width
  EXPECT_EQ(m[MarginLeft], AutoMarker);
  EXPECT_EQ(m[MarginRight], 20);
  EXPECT_EQ(m[BorderTopWidth], 6);
  EXPECT_EQ(m[BorderBottomWidth], 0);
  EXPECT_EQ(m[BorderLeftWidth], 4);
  EXPECT_EQ(m[BorderTopStyle], 1);
  EXPECT_EQ(m[BorderLeftStyle], 7);
  // The height comes out as content height: 50% of 100, less both borders and both paddings,
  // leaves 39.
  EXPECT_EQ(m[Height], 50 - 6 - 0 - 2 - 3);
  EXPECT_EQ(m[Width], AutoMarker);
  // Top was not set and reads as auto too, yet it is not part of autoCount.
  EXPECT_EQ(m[Top], AutoMarker);
  EXPECT_EQ(m[BackgroundColor], 0x000000FF);
  EXPECT_EQ(m[BorderColor], NoColor);
}

// The box kept with a set of values answers as BorderBoxOf does for every
// width, height and font, is forgotten when a value changes, and is not
// kept when BorderBoxOf would leave a width it was given.
TEST(BoxValues, KeptBorderBoxAnswersAsBorderBoxOf) {
  struct Case {
    int Index;
    TPropValue Value;
  };
  const std::vector<std::vector<Case>> sets = {
      {},
      {{MarginLeft, std::uint8_t{35}}, {MarginTop, ParaSpaceMarker}},
      {{MarginRight, std::string("10%")}, {Height, std::string("50%")}, {PaddingTop, std::string("2px")}},
      {{PaddingLeft, std::string("1.5em")}, {BorderTopStyle, std::uint8_t{1}}, {BorderTopWidth, std::string("1ex")}},
      {{Width, std::string("auto")}, {MarginLeft, std::string("auto")}, {Top, std::string("3pt")}},
  };
  // The second and first settings come back after others were asked, so a box kept for one width,
  // height or font must not answer for another.
  const int asks[][4] = {{0, 400, 16, 8}, {1024, 768, 16, 8}, {300, 0, 20, 10}, {1024, 768, 16, 8}, {0, 400, 16, 8}};
  for (const auto& set : sets) {
    TBoxProps v;
    for (const Case& c : set) v[c.Index] = c.Value;
    for (const auto& ask : asks) {
      TBoxArray expected;
      int expectedAuto = 0;
      BorderBoxOf(v, ask[0], ask[1], ask[2], ask[3], expectedAuto, expected);
      // Starts at a count that cannot occur, so BorderBox has to write it even when it answers
      // from a kept box.
      int autoCount = -1;
      const TBoxArray* kept = v.BorderBox(ask[0], ask[1], ask[2], ask[3], autoCount);
      ASSERT_NE(kept, nullptr);
      EXPECT_EQ(kept->M, expected.M);
      EXPECT_EQ(autoCount, expectedAuto);
    }
  }

  TBoxProps v;
  int autoCount = 0;
  EXPECT_EQ((*v.BorderBox(100, 100, 16, 8, autoCount))[PaddingTop], 0);
  // Writing through the index must drop the box kept by the call above; otherwise the same
  // question would still answer 0.
  v[PaddingTop] = std::int32_t{7};
  EXPECT_EQ((*v.BorderBox(100, 100, 16, 8, autoCount))[PaddingTop], 7);
  // A border with a style and a width of no kind BorderBoxOf reads.
  v[BorderLeftStyle] = std::uint8_t{1};
  v[BorderLeftWidth] = 1.5;
  EXPECT_EQ(v.BorderBox(100, 100, 16, 8, autoCount), nullptr);
}

TEST(BoxValues, VerticalMarginsPaddingsAndImages) {
  TBoxProps v;
  v[MarginTop] = ParaSpaceMarker;
  v[MarginBottom] = std::string("1em");
  // Relies on the four padding indexes standing next to each other, and must run before the left
  // and top paddings are written or it would wipe them.
  for (int i = PaddingTop; i <= PaddingLeft; ++i) v[i] = NotSetMarker;
  v[PaddingLeft] = std::string("25%");
  v[PaddingTop] = std::uint8_t{3};
  v[Width] = std::string("auto");
  v[Height] = NotSetMarker;
  v[MarginLeft] = std::string("4px");
  TBoxArray m;
  bool top = false, bottom = false;
  VMarginsOf(v, 100, 16, 8, m, top, bottom);
  EXPECT_EQ(m[MarginTop], 14);
  // The flag tells that the margin came from ParaSpaceMarker, which gives 14 here, and not from a
  // length in the sheet.
  EXPECT_TRUE(top);
  EXPECT_EQ(m[MarginBottom], 16);
  EXPECT_FALSE(bottom);
  PaddingsOf(v, 16, 8, m);
  EXPECT_EQ(m[PaddingTop], 3);
  EXPECT_EQ(m[PaddingRight], -1);
  // PaddingsOf is given no width to resolve a percentage against, so it returns the number
  // negated: 25% becomes -25. An unset padding is -1.
  EXPECT_EQ(m[PaddingLeft], -25);
  ImageBoxOf(v, 100, 16, 8, m);
  EXPECT_EQ(m[MarginLeft], 4);
  EXPECT_EQ(m[Width], AutoMarker);
  EXPECT_EQ(m[Height], NotSetMarker);
}

TEST(BoxValues, BackgroundPosition) {
  struct Case {
    const char* Text;
    TBgPosKind H;
    int HValue;
    TBgPosKind V;
    int VValue;
  };
  // A lone word fixes its own axis and the other is centred: "top" centres horizontally. Words may
  // come in either order, so "center left" means left across and centred down.
  const Case cases[] = {
      {"top left", bpLeft, 0, bpTop, 0},   {"50% 20px", bpPercent, 50, bpDim, 20},
      {"right", bpRight, 0, bpCenter, 0},  {"top", bpCenter, 0, bpTop, 0},
      {"center left", bpLeft, 0, bpCenter, 0}, {"center top ", bpCenter, 0, bpTop, 0},
      {"bottom right", bpRight, 0, bpBottom, 0},
  };
  for (const Case& c : cases) {
    TProperties p;
    p.SetPropertyText(BackgroundPosition, c.Text);
    TBgPosition pos;
    p.BackgroundPositionOf(16, 8, pos);
    EXPECT_EQ(pos[0].Kind, c.H) << c.Text;
    EXPECT_EQ(pos[0].Value, c.HValue) << c.Text;
    EXPECT_EQ(pos[1].Kind, c.V) << c.Text;
    EXPECT_EQ(pos[1].Value, c.VValue) << c.Text;
  }
  TProperties p;
  p.SetPropertyText(BackgroundRepeat, "repeat-x");
  p.SetPropertyText(BackgroundAttachment, "fixed");
  TBgPosition pos;
  p.BackgroundPositionOf(16, 8, pos);
  // With no position set, both the kind and the repeat flags are still filled in; entry 0 is
  // horizontal and entry 1 vertical, so repeat-x marks only the first.
  EXPECT_EQ(pos[0].Kind, bpDim);
  EXPECT_TRUE(pos[0].Repeat);
  EXPECT_FALSE(pos[1].Repeat);
  EXPECT_TRUE(pos[0].Fixed && pos[1].Fixed);
}

TEST(BoxValues, LineHeightTextIndentAndUrls) {
  TProperties p;
  // Lengths in em follow these sizes: TextIndentOf takes no font size, and its 2em below is 2 * 16
  // = 32.
  p.EmSize = 16;
  p.ExSize = 8;
  EXPECT_EQ(p.LineHeightOf(16), -1);
  // A factor or a length above 0 gives the height; anything else is as if
  // none were set (-1): the line takes its font's height.
  const std::pair<const char*, int> heights[] = {
      {"1.5", 24}, {"20px", 20}, {"150%", 24}, {"2em", 32},  {"normal", -1}, {"0", -1},
      {"0px", -1}, {"inherit", -1}, {"-2", -1}, {"-3px", -1}, {"tall", -1}, {"0.01", -1}};
  for (const auto& [text, height] : heights) {
    p.SetPropertyText(LineHeight, text);
    EXPECT_EQ(p.LineHeightOf(16), height) << text;
  }
  bool percent = false;
  p.SetPropertyText(TextIndent, "10%");
  EXPECT_EQ(p.TextIndentOf(percent), 10);
  EXPECT_TRUE(percent);
  p.SetPropertyText(TextIndent, "2em");
  EXPECT_EQ(p.TextIndentOf(percent), 32);
  // The flag was left true by the percentage above, so this holds only if TextIndentOf also writes
  // false.
  EXPECT_FALSE(percent);

  EXPECT_EQ(UrlFromValue(std::string("url('a b.gif')")), "a b.gif");
  EXPECT_EQ(UrlFromValue(std::string("url(x.png) no-repeat")), "x.png");
  EXPECT_EQ(UrlFromValue(std::string("none")), "");
  std::string url;
  // The return value tells whether an image was set at all: unset gives false, while "none" gives
  // true with an empty address.
  EXPECT_FALSE(p.BackgroundImageOf(url));
  p.SetPropertyText(BackgroundImage, "none");
  EXPECT_TRUE(p.BackgroundImageOf(url));
  EXPECT_EQ(url, "");
  p.SetPropertyText(BackgroundImage, "url(\"back.gif\")");
  EXPECT_TRUE(p.BackgroundImageOf(url));
  EXPECT_EQ(url, "back.gif");
}

}  // namespace
