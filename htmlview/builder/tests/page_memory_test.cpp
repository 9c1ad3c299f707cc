// What a built page keeps once instead of once per element: the box values
// of blocks and the fonts of link states are shared by the elements that
// have the same ones, and a change to one element's stays with it; a text
// run keeps no font run past its last character.

#include <gtest/gtest.h>

#include <string>

#include "htmlview/builder/list_blocks.h"
#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/style/properties.h"
#include "htmlview/tables/html_table.h"
#include "htmlview/tables/table_blocks.h"
#include "htmlview/tables/table_cells.h"
#include "htmlview/text/font_runs.h"
#include "htmlview/text/text_section.h"
#include "htmlview/tree/tests/support/tree_test_support.h"

using namespace build_test;

TEST(PageMemory, BlocksShareTheirBoxValuesAndAChangeStaysWithItsBlock) {
  // An item outside a list gets a left margin of its own; a table's HEIGHT
  // and 3-D border change its box values.
  auto doc = BuildPage(
      "<p>one<p>two<p style=\"margin-left:7px\">three<li>item<p>four"
      "<table height=40 border=2><tr><td>a</table><table><tr><td>b</table>");
  const auto paragraphs = Blocks(*doc, "p.");
  ASSERT_EQ(paragraphs.size(), 4u);
  EXPECT_EQ(&paragraphs[0]->BoxProps(), &paragraphs[1]->BoxProps());
  EXPECT_EQ(&paragraphs[0]->BoxProps(), &paragraphs[3]->BoxProps());
  EXPECT_NE(&paragraphs[0]->BoxProps(), &paragraphs[2]->BoxProps());

  const auto items = Blocks(*doc, "li.");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(IntegerOf(items[0]->BoxProps()[StyleProp::MarginLeft], 0), 16);
  EXPECT_NE(IntegerOf(paragraphs[0]->BoxProps()[StyleProp::MarginLeft], 0), 16);

  const auto tables = SectionsOf<TTableBlock>(*doc);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_TRUE(tables[0]->Border3D);
  EXPECT_FALSE(tables[1]->Border3D);
  EXPECT_NE(&tables[0]->BoxProps(), &tables[1]->BoxProps());
  EXPECT_TRUE(IsEmpty(tables[1]->BoxProps()[StyleProp::Height]) ||
              IntegerOf(tables[1]->BoxProps()[StyleProp::Height], 0) == NotSetMarker);
  EXPECT_EQ(IntegerOf(tables[0]->BoxProps()[StyleProp::Height], 0), 40);
  EXPECT_NE(IntegerOf(tables[1]->BoxProps()[StyleProp::BorderTopWidth], 0), 2);
  EXPECT_EQ(IntegerOf(tables[0]->BoxProps()[StyleProp::BorderTopWidth], 0), 2);

  // The page lays out as the values say.
  tree_test::LayOutDocument(*doc, 400);
  EXPECT_EQ(paragraphs[2]->Box[StyleProp::MarginLeft], 7);
  EXPECT_EQ(paragraphs[3]->Box[StyleProp::MarginLeft], 0);
  EXPECT_EQ(tables[0]->Box[StyleProp::BorderTopWidth], 2);
  EXPECT_EQ(tables[1]->Box[StyleProp::BorderTopWidth], 0);
  EXPECT_EQ(items[0]->Box[StyleProp::MarginLeft], 16);
}

TEST(PageMemory, TableCellsShareTheirBoxAndAChangeStaysWithItsCell) {
  // Rows of plain cells; one cell with a colour, one with a padding, one
  // in a row with a height; a second table whose bgcolor reaches its cells.
  auto doc = BuildPage(
      "<table cellpadding=3><tr><td>a<td>b<tr><td bgcolor=red>c<td style=\"padding:5px\">d"
      "<tr height=30><td>e<td>f<tr><td>g<td>h</table>"
      "<table bgcolor=blue><tr><td>i</table>");
  tree_test::LayOutDocument(*doc, 400);
  const auto tables = SectionsOf<ThtmlTable>(*doc);
  ASSERT_EQ(tables.size(), 2u);
  std::vector<const TCellObj*> cells;
  for (const ThtmlTable* table : tables)
    for (const auto& row : table->RowList)
      for (const auto& cell : *row) cells.push_back(cell.get());
  ASSERT_EQ(cells.size(), 9u);
  auto box = [&](int i) { return &cells[static_cast<std::size_t>(i)]->Box(); };
  for (int i : {1, 7, 6}) EXPECT_EQ(box(i), box(0)) << "cell " << i;
  for (int i : {2, 3, 4, 8}) EXPECT_NE(box(i), box(0)) << "cell " << i;
  EXPECT_EQ(box(4), box(5));
  EXPECT_EQ(box(0)->PaddingLeft, 3);
  EXPECT_FALSE(box(0)->HasBgColor);
  EXPECT_TRUE(box(2)->HasBgColor);
  EXPECT_EQ(box(3)->PaddingLeft, 5);
  EXPECT_EQ(box(4)->GivenHeight, 30);
  EXPECT_EQ(box(0)->GivenHeight, 0);
  EXPECT_TRUE(box(8)->HasBgColor);
}

TEST(PageMemory, LinksOfOneStyleShareTheirStateFonts) {
  auto doc = BuildPage(
      "<p><a href=a.htm>one</a> <a href=b.htm>two</a> <b><a href=c.htm>three</a></b>"
      "<style>a.x:hover { color: red }</style><a class=x href=d.htm>four</a>");
  auto one = RunOf(*doc, "one"), two = RunOf(*doc, "two"), three = RunOf(*doc, "three"), four = RunOf(*doc, "four");
  ASSERT_TRUE(one && two && three && four);
  ASSERT_TRUE(one->LinkFonts);
  EXPECT_EQ(one->LinkFonts, two->LinkFonts);
  EXPECT_NE(one->LinkFonts, three->LinkFonts);  // bold
  EXPECT_NE(one->LinkFonts, four->LinkFonts);   // its own hover colour
  EXPECT_TRUE(three->LinkFonts->Ary[0].Style & fsBold);
  EXPECT_FALSE(one->LinkFonts->Ary[0].Style & fsBold);

  // Hovering one link changes its font only.
  one->MarkHover(true);
  EXPECT_TRUE(one->Hover);
  EXPECT_FALSE(two->Hover);
  EXPECT_EQ(two->Font->Color, static_cast<platform::gfx::Color>(two->LinkFonts->Ary[0].Color));
}

TEST(PageMemory, NoFontRunStartsPastTheLastCharacter) {
  auto doc = BuildPage("<p><a href=a.htm>link</a> </p><p>plain <b>bold</b> </p><p>x<i> </i></p>");
  for (TSection* run : TextRuns(*doc)) {
    ASSERT_GT(run->FontRuns.Count(), 0u);
    for (const auto& font : run->FontRuns) EXPECT_LT(font->Pos, run->Length()) << AllText(*doc);
  }
  // What is left is laid out and painted as before: the link still hovers.
  TFontObj* link = RunOf(*doc, "link");
  ASSERT_TRUE(link);
  EXPECT_FALSE(link->UrlTarget().Url.empty());
  ASSERT_EQ(doc->Links.size(), 1u);
  EXPECT_EQ(doc->Links[0], link);
}

TEST(PageMemory, TextRunsShareAFirstFontRunOutsideLinks) {
  // Cells a and b start in one font; c has a title, d is bold, e a link.
  auto doc = BuildPage(
      "<table><tr><td>a<td>b<td title=t>c<td><b>d</b><td><a href=x.htm>e</a><td>f <i>g</i></table>");
  TFontObj* a = RunOf(*doc, "a");
  ASSERT_TRUE(a && a->Shared());
  EXPECT_EQ(RunOf(*doc, "b"), a);
  EXPECT_EQ(RunOf(*doc, "f"), a);
  EXPECT_NE(RunOf(*doc, "g"), a);  // a run of its own further on
  EXPECT_FALSE(RunOf(*doc, "g")->Shared());
  EXPECT_FALSE(RunOf(*doc, "c")->Shared());
  EXPECT_EQ(RunOf(*doc, "c")->Title(), "t");
  EXPECT_NE(RunOf(*doc, "d"), a);
  EXPECT_TRUE(RunOf(*doc, "d")->Font->Style & fsBold);
  TFontObj* link = RunOf(*doc, "e");
  ASSERT_TRUE(link);
  EXPECT_FALSE(link->Shared());
  EXPECT_EQ(link->Section, RunWith(*doc, "e"));
  ASSERT_EQ(doc->Links.size(), 1u);

  // Hovering the link leaves the shared run as it was.
  const platform::gfx::Color plain = a->Font->Color;
  link->MarkHover(true);
  EXPECT_EQ(a->Font->Color, plain);
  EXPECT_FALSE(a->Hover);
}
