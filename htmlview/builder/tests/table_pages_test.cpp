// Tables, list items and rules of real pages: what the builder makes of
// them, how they lay out and how they paint.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "htmlview/builder/build_sections.h"
#include "htmlview/builder/builder.h"
#include "htmlview/builder/list_blocks.h"
#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/tables/html_table.h"
#include "htmlview/tables/table_blocks.h"
#include "htmlview/tables/table_cells.h"
#include "htmlview/text/text_section.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "htmlview/util/url_target.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"

using namespace build_test;
using platform::gfx::Bitmap;
using platform::gfx::Color;

namespace {

constexpr Color kRed = 0x0000FF, kLime = 0x00FF00, kBlue = 0xFF0000, kGray = 0x808080;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::vector<ThtmlTable*> Tables(const TSectionList& doc) { return SectionsOf<ThtmlTable>(doc); }

// The cells of a table that hold content, row by row.
std::vector<TCellObj*> RealCells(const ThtmlTable& table) {
  std::vector<TCellObj*> cells;
  for (const auto& row : table.RowList)
    for (const auto& cell : *row)
      if (cell && !cell->IsFiller()) cells.push_back(cell.get());
  return cells;
}

// How many tables hold this one.
int NestingOf(const TSectionList& doc, const ThtmlTable* table) {
  int depth = 0;
  for (ThtmlTable* outer : Tables(doc)) {
    if (outer == table) continue;
    for (TCellObj* cell : RealCells(*outer)) {
      std::vector<TSectionBase*> inside;
      std::function<void(const TCellBasic&)> walk = [&](const TCellBasic& c) {
        for (TSectionBase* s : c.Sections()) {
          inside.push_back(s);
          std::vector<const TCellBasic*> cells;
          s->DumpCells(cells);
          for (const TCellBasic* k : cells) walk(*k);
        }
      };
      walk(*cell->ContentCell());
      if (std::find(inside.begin(), inside.end(), table) != inside.end()) ++depth;
    }
  }
  return depth;
}

std::unique_ptr<TSectionList> LaidOut(const std::string& page, int width = 620) {
  auto doc = BuildPage(page);
  tree_test::LayOutDocument(*doc, width);
  return doc;
}

}  // namespace

// --- layout of whole pages ------------------------------------------------------------

TEST(TablePages, LayoutDumps) {
  struct Case {
    const char* page;
    const char* expected;
    int width;
  } cases[] = {
      {"<table border=1 id=t><caption>Caption</caption><tr><td>a<td colspan=2>bc<tr><td>1<td>2<td>3</table>after",
       "table_caption.txt", 400},
      {"<table><caption align=bottom>below</caption><tr><td>x<table border=2><tr><td>in</table></table>",
       "table_nested.txt", 400},
      {"<body marginwidth=0><div style=\"float:left;width:100px;height:40px\"></div>"
       "<table width=100%><tr><td>beside</table>",
       "table_float.txt", 600},
      {"<ol type=i><li>one<li>two</ol><ul><li>disc<ul><li>circle</ul></ul><hr width=50% align=right>",
       "list_markers.txt", 420},
      // The cell is measured, then placed: the block's width range kept from
      // before the inner table's layout must not be used after it.
      {"<table border=1><td><div style=\"position:absolute;top:10px;left:30px\">"
       "<table width=80%><td width=100>x</table></div></table>",
       "table_in_positioned_block.txt", 150},
      // Each cell's floats hold for its own content only, at every depth: the
      // outer cell's float still pushes its text aside after the inner table.
      {"<table border=1><tr><td><div style=\"float:left;width:30px;height:90px\"></div>outer"
       "<table border=1><tr><td><div style=\"float:right;width:20px;height:40px\"></div>inner<td>next</table>"
       "after<td>second</table>below",
       "table_nested_floats.txt", 300},
  };
  for (const Case& c : cases) {
    auto doc = LaidOut(c.page, c.width);
    EXPECT_TRUE(tree_test::MatchesExpected(tree_test::DumpLayout(*doc), c.expected)) << c.page;
  }
}

// --- the table builder ------------------------------------------------------------------

TEST(TablePages, ElevenNestedTablesKeepTen) {
  const std::string page =
      Repeat("<table><tr><td>", 11) + "deep" + Repeat("</table>", 11) + "<table><tr><td>next</table>";
  auto doc = LaidOut(page);
  auto tables = Tables(*doc);
  ASSERT_EQ(tables.size(), 11u);
  int deepest = 0;
  for (ThtmlTable* t : tables) deepest = std::max(deepest, NestingOf(*doc, t));
  EXPECT_EQ(deepest, 9);  // ten tables, one inside the other
  // The table after all of them stands in the body, not inside another.
  EXPECT_EQ(NestingOf(*doc, tables.back()), 0);
  EXPECT_EQ(AllText(*doc), "deep|next");
  EXPECT_EQ(doc->TableNestLevel, 0);
}

TEST(TablePages, RowsAndCellsWithoutTheirTags) {
  struct Case {
    const char* page;
    std::vector<int> cellsPerRow;
    const char* text;
  } cases[] = {
      {"<TABLE><TD>a<TD>b</TABLE>", {2}, "a|b"},
      {"<table><tr><td>a<td>b", {2}, "a|b"},  // the page ends inside the table
      {"<table><tr><td>a</td> <td>b</td>x<td>c</table>", {3}, "x|a|b|c"},
      {"<table><tr><td>a</tr>between<tr><td>b</table>", {1, 1}, "between|a|b"},
      {"<TABLE><COL><TR></TR><TR><TD>x", {0, 1}, "x"},
  };
  for (const Case& c : cases) {
    auto doc = LaidOut(c.page);
    auto tables = Tables(*doc);
    ASSERT_EQ(tables.size(), 1u) << c.page;
    std::vector<int> counts;
    for (const auto& row : tables[0]->RowList) counts.push_back(static_cast<int>(row->Count()));
    EXPECT_EQ(counts, c.cellsPerRow) << c.page;
    EXPECT_EQ(AllText(*doc), c.text) << c.page;
  }
  // Text outside the cells comes before the table in the flow.
  auto doc = BuildPage("<table><tr><td>a</tr>between<tr><td>b</table>");
  auto& body = *dynamic_cast<TBlock*>(doc->Items(0))->Content;
  ASSERT_EQ(body.Count(), 2u);
  EXPECT_NE(dynamic_cast<TSection*>(body.Items(0)), nullptr);
  EXPECT_NE(dynamic_cast<TTableBlock*>(body.Items(1)), nullptr);
}

TEST(TablePages, CellAlignmentFromColumnsAttributesAndRules) {
  struct Case {
    const char* page;
    TTextAlign align;
  } cases[] = {
      {"<table><col align=right><tr><td>x</table>", TTextAlign::Right},
      {"<table><col align=right><tr><td align=left>x</table>", TTextAlign::Right},
      {"<style>td{text-align:center}</style><table><col align=right><tr><td align=left>x</table>", TTextAlign::Center},
      {"<table><tr><td>x</table>", TTextAlign::Left},
      {"<table><tr><th>x</table>", TTextAlign::Center},
      {"<table><tr><th align=left>x</table>", TTextAlign::Left},
      {"<style>th{text-align:right}</style><table><tr><th>x</table>", TTextAlign::Right},
      {"<table><tr align=right><td>x</table>", TTextAlign::Right},
      // A cell spanning two rows in column 1 sends the cell below to column 2.
      {"<table><col align=left><col align=center><tr><td rowspan=2>a<td>b<tr><td>x</table>", TTextAlign::Center},
  };
  for (const Case& c : cases) {
    auto doc = BuildPage(c.page);
    TSection* run = RunWith(*doc, "x");
    ASSERT_NE(run, nullptr) << c.page;
    EXPECT_EQ(run->AlignMode, c.align) << c.page;
  }
}

// Cells side by side each take their own box values, and the rules in force
// when each one starts (a sheet between two cells counts from the second).
TEST(TablePages, EachCellTakesItsOwnBoxAndTheRulesOfItsTime) {
  auto doc = BuildPage(
      "<table><tr><td style='padding:3px'>a<td>b<td style='width:40%'>c<td style='width:40px'>d<td>e"
      "<style>td{padding-left:7px}</style><td>f<td style='padding:3px'>g<td>h</table>");
  struct Want {
    int paddingLeft, paddingTop, width;
    bool permille;
  } want[] = {{3, 3, 0, false},  {-1, -1, 0, false}, {-1, -1, 400, true}, {-1, -1, 40, false},
              {-1, -1, 0, false}, {7, -1, 0, false},  {3, 3, 0, false},    {7, -1, 0, false}};
  const std::vector<TCellObj*> cells = RealCells(*Tables(*doc)[0]);
  ASSERT_EQ(cells.size(), std::size(want));
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i]->Box().PaddingLeft, want[i].paddingLeft) << "cell " << i;
    EXPECT_EQ(cells[i]->Box().PaddingTop, want[i].paddingTop) << "cell " << i;
    EXPECT_EQ(cells[i]->Box().GivenWidthValue, want[i].width) << "cell " << i;
    EXPECT_EQ(cells[i]->Box().WidthIsPermille, want[i].permille) << "cell " << i;
  }
}

// A cell without attributes may take over the properties of the cell before
// it in its row; a cell with one always works its own out. Whatever the
// cell before did, a plain cell lays out and paints as one with an
// attribute that changes nothing (VALIGN=MIDDLE, the default).
TEST(TablePages, PlainCellsShowAsCellsThatWorkTheirPropertiesOut) {
  const char* pages[] = {
      "<table><tr><td>a<td>b<td>c</table>",
      // The cell before adds rules, changes its font (and so its em), is closed
      // badly or leaves a link open.
      "<table><tr><td><style>td{color:red;padding-left:9px}</style>a<td>b</table>",
      "<style>td{font-size:30px;padding-left:1em;color:blue}</style><table border=1><tr><td>a<td>b<td>c</table>",
      "<b><table><tr><td>a</b><td>b<td>c</table>",
      "<table><tr><td><a href=x>a<td>b</a><td>c</table>",
      "<table><tr><td><font size=7 color=red>a<td>b<td>c</table>",
      // Cells with attributes, head cells, column specifications, new rows and
      // tables inside cells between plain ones.
      "<style>.c{padding-left:9px;color:red}</style><table><tr><td class=c>a<td>b<td style='color:lime'>c<td>d</table>",
      "<table><tr><td>a<th>b<td>c<th>d</table>",
      "<table><col align=right><col align=center><tr><td>a<td>b<td>c</table>",
      "<table><tr><td>a<td>b<tr style='font-size:30px'><td>c<td>d</table>",
      "<table><tr><td><table><tr><td>i<td>j</table><td>b<td>c</table>",
  };
  for (const std::string page : pages)
    EXPECT_EQ(ShownDifference(page, WithAttribute(page, {"td", "th"}, "valign=middle"), 400, 160), "") << page;
}

TEST(TablePages, ColumnSpecifications) {
  // VALIGN of a column: baseline keeps its own code, which cells paint as bottom.
  auto doc = BuildPage("<table><col valign=top><col valign=baseline><col valign=bottom>"
                       "<tr><td>a<td>b<td valign=top>c</table>");
  auto cells = RealCells(*Tables(*doc)[0]);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0]->VAlignCode(), TAlignCode::Top);
  EXPECT_EQ(cells[1]->VAlignCode(), TAlignCode::Baseline);
  EXPECT_EQ(cells[2]->VAlignCode(), TAlignCode::Bottom);  // the column's value replaces the cell's own

  // COL SPAN=1000 gives 100 specifications; a COLSPAN runs up to the last one.
  EXPECT_EQ(Tables(*BuildPage("<table><col span=1000><tr><td>x</table>"))[0]->ColumnSpecCount(), 100);
  auto cut = BuildPage("<table><col><col><col><tr><td colspan=5>x</table>");
  EXPECT_EQ(RealCells(*Tables(*cut)[0])[0]->ColSpanCount, 3);
  // Specifications after the first cell are read and ignored.
  EXPECT_EQ(Tables(*BuildPage("<table><tr><td>x<col span=4></table>"))[0]->ColumnSpecCount(), 0);
  // COLGROUP gives its values to its COLs.
  auto group =
      BuildPage("<table><colgroup align=right width=40><col><col align=left></colgroup><tr><td>r<td>l</table>");
  EXPECT_EQ(RunWith(*group, "r")->AlignMode, TTextAlign::Right);
  EXPECT_EQ(RunWith(*group, "l")->AlignMode, TTextAlign::Left);

  // Every group read before the first cell counts, not only the first one.
  struct Case {
    const char* page;
    TTextAlign aAlign, xAlign;
  } later[] = {
      {"<table><colgroup><col align=right></colgroup><colgroup><col align=center></colgroup>"
       "<tr><td>a<td>x</table>",
       TTextAlign::Right, TTextAlign::Center},
      {"<table><col align=right><colgroup><col align=center></colgroup><tr><td>a<td>x</table>", TTextAlign::Right,
       TTextAlign::Center},
      {"<table><col align=right><tr><td>a<td>x</table>", TTextAlign::Right, TTextAlign::Left},
      {"<table><col><tr><td>a<colgroup><col align=center></colgroup><td>x</table>", TTextAlign::Left,
       TTextAlign::Left},
  };
  for (const Case& c : later) {
    auto doc = BuildPage(c.page);
    EXPECT_EQ(RunWith(*doc, "a")->AlignMode, c.aAlign) << c.page;
    EXPECT_EQ(RunWith(*doc, "x")->AlignMode, c.xAlign) << c.page;
  }
  auto vAligned = BuildPage("<table><colgroup><col valign=top></colgroup><colgroup><col valign=bottom></colgroup>"
                            "<tr><td>a<td>b</table>");
  auto vCells = RealCells(*Tables(*vAligned)[0]);
  ASSERT_EQ(vCells.size(), 2u);
  EXPECT_EQ(vCells[0]->VAlignCode(), TAlignCode::Top);
  EXPECT_EQ(vCells[1]->VAlignCode(), TAlignCode::Bottom);
}

TEST(TablePages, SpansAreCutBeforeAnythingIsMade) {
  const std::string page = "<table><col><col><tr><td rowspan=2147483647 colspan=2147483647>a<td>b"
                           "<tr><td rowspan=99999 colspan=3>c</table>";
  // As read: the column specifications cut the first span; the rows are not known yet.
  auto built = BuildPage(page);
  auto read = RealCells(*Tables(*built)[0]);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0]->ColSpanCount, 2);
  EXPECT_EQ(read[0]->RowSpanCount, kMaxRowSpan);
  // A cell with every column taken keeps its own span.
  EXPECT_EQ(read[2]->ColSpanCount, 3);
  // Laid out: the row span ends with the rows read.
  auto doc = LaidOut(page);
  auto table = Tables(*doc)[0];
  EXPECT_EQ(table->RowList.Count(), 2u);
  EXPECT_EQ(RealCells(*table)[0]->RowSpanCount, 2);
  // Without column specifications a span is only bounded.
  auto wide = LaidOut("<table><tr><td colspan=99999>a</table>");
  EXPECT_EQ(Tables(*wide)[0]->ColumnCount, kMaxColSpan);
}

TEST(TablePages, CaptionsAboveOrBelow) {
  struct Case {
    const char* page;
    bool captionFirst;
  } cases[] = {{"<table><caption>c</caption><tr><td>x</table>", true},
               {"<table><caption align=BOTTOM>c</caption><tr><td>x</table>", false},
               {"<table><tr><td>x<caption align=top>c</caption></table>", true}};
  for (const Case& c : cases) {
    auto doc = LaidOut(c.page);
    auto wrappers = SectionsOf<TTableAndCaptionBlock>(*doc);
    ASSERT_EQ(wrappers.size(), 1u) << c.page;
    TTableAndCaptionBlock& w = *wrappers[0];
    ASSERT_EQ(w.Content->Count(), 2u);
    EXPECT_EQ(w.Content->Items(c.captionFirst ? 0 : 1), w.Caption) << c.page;
    EXPECT_EQ(w.Content->Items(c.captionFirst ? 1 : 0), w.TableBlock) << c.page;
    EXPECT_TRUE(w.TableBlock->HasCaption);
    const int captionTop = w.Caption->BoxTop, tableTop = w.TableBlock->BoxTop;
    EXPECT_EQ(captionTop < tableTop, c.captionFirst) << c.page;
  }
  // A table without a width keeps its natural width beside a caption.
  auto plain = LaidOut("<table><tr><td>some words<td>more words</table>");
  auto captioned = LaidOut("<table><caption>c</caption><tr><td>some words<td>more words</table>");
  EXPECT_EQ(Tables(*captioned)[0]->TotalWidth, Tables(*plain)[0]->TotalWidth);
  EXPECT_GT(Tables(*plain)[0]->TotalWidth, 100);
}

TEST(TablePages, TableIdNamesTheTableBox) {
  for (const char* page : {"<table id=T1><tr><td>x</table>", "<table id=T1><caption>c</caption><tr><td>x</table>"}) {
    auto doc = BuildPage(page);
    auto boxes = SectionsOf<TTableBlock>(*doc);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(doc->IDs.Lookup("t1"), static_cast<TIDObject*>(boxes[0])) << page;
    EXPECT_EQ(doc->IDs.Count(), 1) << page;
  }
}

TEST(TablePages, NoWrapOnlyWithoutAPixelWidth) {
  struct Case {
    const char* page;
    bool keptTogether;
  } cases[] = {{"<table><tr><td nowrap>a b</table>", true},
               {"<table><tr><td nowrap width=50%>a b</table>", true},
               {"<table><tr><td nowrap width=200>a b</table>", false},
               {"<table><tr><td>a b</table>", false}};
  for (const Case& c : cases) {
    auto doc = BuildPage(c.page);
    TSection* run = RunWith(*doc, "a");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->BreakFlags().AnyKeptTogether(), c.keptTogether) << c.page;
  }
  // The no-break state ends with the table.
  auto doc = BuildPage("<table><tr><td nowrap>a b</table>c d");
  EXPECT_EQ(RunWith(*doc, "c")->TextBuffer, u"c d");
}

TEST(TablePages, AnErrorInsideACellKeepsWhatWasRead) {
  TBuildHost host;
  host.OnScript = [](void*, const std::string&, const std::string&, const std::string&) {
    throw std::runtime_error("script host gone");
  };
  auto doc = BuildPage("<ul><li><table><tr><td>a<td>b<script>x</script>c</table>after", &host);
  auto tables = Tables(*doc);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(RealCells(*tables[0]).size(), 2u);
  EXPECT_EQ(AllText(*doc), "a|b");
  tree_test::LayOutDocument(*doc, 400);
  // A cell left half-way inside a block cannot be appended: it is freed.
  auto inBlock = BuildPage("<table><tr><td>a<td><div>b<script>x</script>c</div></table>", &host);
  EXPECT_EQ(RealCells(*Tables(*inBlock)[0]).size(), 1u);
  EXPECT_EQ(AllText(*inBlock), "a");
  // The builder's state is whole again for the next page.
  auto next = LaidOut("<table><tr><td>one</table>");
  EXPECT_EQ(AllText(*next), "one");
  EXPECT_EQ(Tables(*next).size(), 1u);
}

// --- the acceptance figures of table layout, on pages ------------------------------------

TEST(TablePages, TableFiguresOnPages) {
  struct Figures {
    std::string page;
    std::vector<int> columns;
    int total;
  };
  const std::string longText = Repeat("word ", 200);
  const Figures figures[] = {
      {"<table width=400><tr><td width=25%>a<td width=25%>b</table>", {199, 199}, 400},
      {"<table><tr><td width=100>a<td width=50>b</table>", {104, 54}, 160},
      {"<table><tr><td>" + longText + "</table>", {598}, 600},
  };
  for (const Figures& f : figures) {
    auto doc = LaidOut("<body marginwidth=0>" + f.page, 600);
    ThtmlTable& t = *Tables(*doc)[0];
    EXPECT_EQ(t.ColWidths, f.columns) << f.page;
    EXPECT_EQ(t.TotalWidth, f.total) << f.page;
  }
  auto spans = LaidOut("<table><tr><td colspan=3>x</table>");
  EXPECT_EQ(Tables(*spans)[0]->ColumnCount, 3);
  EXPECT_EQ(Tables(*spans)[0]->RowList[0]->Count(), 3u);
  auto rows = LaidOut("<table><tr><td rowspan=5>a<td>b<tr><td>c<tr><td>d</table>");
  EXPECT_EQ(RealCells(*Tables(*rows)[0])[0]->RowSpanCount, 3);
  auto height = LaidOut("<table><tr><td height=50>x</table>");
  EXPECT_EQ(Tables(*height)[0]->RowHeights, (std::vector<int>{52}));
  EXPECT_EQ(Tables(*height)[0]->BoxHeight, 54);
  // A 50% cell whose minimum is wider than half the room keeps its minimum.
  auto lost = LaidOut("<body marginwidth=0><table><tr><td width=50%><table width=400><tr><td>i</table><td>" + longText +
                          "</table>",
                      600);
  ThtmlTable& outer = *Tables(*lost)[0];
  EXPECT_EQ(outer.ColPermille[0], 0);
  EXPECT_GE(outer.ColWidths[0], 400);

  struct Clamp {
    const char* attrs;
    int border, spacing, padding;
  } clamps[] = {{"cellspacing=100", 0, 40, 1}, {"cellpadding=80", 0, 2, 50}, {"border=500", 100, 2, 1},
                {"border", 1, 2, 1}};
  for (const Clamp& c : clamps) {
    auto doc = BuildPage(std::string("<table ") + c.attrs + "><tr><td>x</table>");
    ThtmlTable& t = *Tables(*doc)[0];
    EXPECT_EQ(t.BorderAttr, c.border) << c.attrs;
    EXPECT_EQ(t.CellGap, c.spacing) << c.attrs;
    EXPECT_EQ(t.CellPad, c.padding) << c.attrs;
  }
}

// A cell of the same text in the same fonts as the cell before it takes that
// one's measure; every other cell measures as it would alone.
TEST(TablePages, CellsMeasureAsAloneAfterOtherCells) {
  const char* const before[] = {"ab", "<b>ab</b>", "<a href=x>ab</a>", "ab<img width=30 height=5>"};
  const char* const cells[] = {"ab",  "<b>ab</b>", "<font size=7>ab</font>", "abc", "a b",
                               "<a href=x>ab</a>", "<nobr>a b</nobr>"};
  for (const char* cell : cells) {
    auto alone = LaidOut(std::string("<table><tr><td>") + cell + "</table>");
    const ThtmlTable& a = *Tables(*alone)[0];
    for (const char* first : before) {
      auto after = LaidOut(std::string("<table><tr><td>") + first + "<td>" + cell + "</table>");
      const ThtmlTable& t = *Tables(*after)[0];
      EXPECT_EQ(t.ColMin[1], a.ColMin[0]) << first << " | " << cell;
      EXPECT_EQ(t.ColMax[1], a.ColMax[0]) << first << " | " << cell;
    }
  }
}

// Row heights in a table with a height: the two scalings are rounded halves to
// even, the share of the rows without a height is a truncating division and
// the last such row takes the rest. A given width's shortfall goes to the
// first column.
TEST(TablePages, RowHeightsAndColumnWidthsToTheGivenSize) {
  struct Case {
    const char* page;
    std::vector<int> columns, rows;
  } cases[] = {
      // Every row has a height: 22 x 98 / 45 = 47.9 gives 48, the last the rest.
      {"<table height=100><tr height=20><td>a<tr height=21><td>b</table>", {12}, {48, 50}},
      // Between the naturals (22 each) and the wanted heights (23 + 2 and
      // 29 + 2 from 46% and 58% of 50): 3 x 10 / 12 = 2.5 gives 2.
      {"<table height=56><tr height=46%><td>a<tr height=58%><td>b</table>", {12}, {24, 30}},
      // 17 pixels for three rows without a height: 5 each, the last 7.
      {"<table height=101><tr height=20><td>a<tr><td>b<tr><td>c<tr><td>d</table>", {12}, {22, 25, 25, 27}},
      {"<table width=100><tr><td>a<td>b<td>c</table>", {33, 33, 32}, {22}},
  };
  for (const Case& c : cases) {
    auto doc = LaidOut(std::string("<body marginwidth=0 marginheight=0>") + c.page, 600);
    ThtmlTable& t = *Tables(*doc)[0];
    EXPECT_EQ(t.ColWidths, c.columns) << c.page;
    EXPECT_EQ(t.RowHeights, c.rows) << c.page;
  }
}

// --- table boxes --------------------------------------------------------------------------

TEST(TablePages, TableBoxPlacement) {
  // ALIGN=CENTER in 600 pixels.
  auto centred = LaidOut("<body marginwidth=0><table width=200 align=center><tr><td>x</table>", 600);
  TTableBlock& box = *SectionsOf<TTableBlock>(*centred)[0];
  EXPECT_EQ(box.Box[StyleProp::MarginLeft], 200);
  EXPECT_EQ(box.ContentWidth, 200);
  // CENTER around the table centres it as well; ALIGN=RIGHT floats.
  auto inCenter = LaidOut("<body marginwidth=0><center><table width=200><tr><td>x</table></center>", 600);
  EXPECT_EQ(SectionsOf<TTableBlock>(*inCenter)[0]->Box[StyleProp::MarginLeft], 200);
  auto right = BuildPage("<table align=right><tr><td>x</table>");
  EXPECT_EQ(SectionsOf<TTableBlock>(*right)[0]->FloatKind, TFloatKind::Right);
  EXPECT_TRUE(Tables(*right)[0]->IsFloat);
  // Beside a 100-pixel left float: starts at X 100 and is 100 pixels narrower.
  auto beside = LaidOut("<body marginwidth=0><div style=\"float:left;width:100px;height:40px\"></div>"
                        "<table width=100% cellspacing=0><tr><td>x</table>",
                        600);
  TTableBlock& b = *SectionsOf<TTableBlock>(*beside)[0];
  EXPECT_EQ(b.FloatShift, 100);
  EXPECT_EQ(b.BoxLeft, 100);
  EXPECT_EQ(Tables(*beside)[0]->TotalWidth, 500);
  // WIDTH=150% is no width: the natural width.
  auto wide = LaidOut("<table width=150%><tr><td>x</table>");
  auto narrow = LaidOut("<table><tr><td>x</table>");
  EXPECT_EQ(Tables(*wide)[0]->TotalWidth, Tables(*narrow)[0]->TotalWidth);
  // A style width beats WIDTH.
  auto styled = LaidOut("<body marginwidth=0><table width=100 style=\"width:300px\"><tr><td>x</table>", 600);
  EXPECT_EQ(Tables(*styled)[0]->TotalWidth, 300);
}

TEST(TablePages, RuleBoxes) {
  struct Case {
    const char* page;
    int width;
    int marginLeft;
  } cases[] = {{"<hr width=50% align=right>", 200, 200},
               {"<hr width=50%>", 200, 100},
               {"<hr width=100 align=left>", 100, 0},
               {"<hr>", 400, 0},
               {"<table cellpadding=0 cellspacing=0><tr><td><div style=\"width:10px\"><hr></div></table>", 15, 0}};
  for (const Case& c : cases) {
    auto doc = LaidOut(std::string("<body marginwidth=10>") + c.page, 420);
    auto rules = SectionsOf<THRBlock>(*doc);
    ASSERT_EQ(rules.size(), 1u) << c.page;
    EXPECT_EQ(rules[0]->ContentWidth, c.width) << c.page;
    EXPECT_EQ(rules[0]->Box[StyleProp::MarginLeft], c.marginLeft) << c.page;
    EXPECT_EQ(rules[0]->Line->RuleWidth, c.width) << c.page;
  }
  auto thick = LaidOut("<hr size=7>");
  EXPECT_EQ(SectionsOf<THorzLine>(*thick)[0]->BoxHeight, 7);
}

// --- list items ------------------------------------------------------------------------------

TEST(TablePages, ListMarkerTexts) {
  using namespace list_style;
  struct Case {
    int number;
    unsigned char style;
    std::u16string text;
  } cases[] = {
      {1, kLowerRoman, u"i."},       {2, kLowerRoman, u"ii."},   {3, kLowerRoman, u"iii."},
      {25, kLowerRoman, u"xx."},     {4, kUpperRoman, u"IV."},   {26, kUpperAlpha, u"Z."},
      {27, kUpperAlpha, u"Z."},      {1, kLowerAlpha, u"a."},    {12, kDecimal, u"12."},
      {0, kLowerRoman, u"0."},       {-3, kUpperAlpha, u"-3."},  {0, kDecimal, u"0."},
      {INT_MAX, kDecimal, u"2147483"}, {INT_MIN, kLowerAlpha, u"-214748"}, {5, kDisc, u""},
      {5, kNone, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(ListMarkerText(c.number, c.style), c.text) << c.number << " " << int(c.style);
}

TEST(TablePages, ListItemKindsAndStyles) {
  using namespace list_style;
  auto doc = BuildPage("<ul><li>a<ul><li>b<ul><li>c<ul><li>d</ul></ul></ul></ul>"
                       "<ol type=A><li>e</ol><ul plain><li>f</ul><dl><dd>g</dl><li>h"
                       "<ol style=\"list-style-type:square\"><li>i</ol>");
  std::vector<int> styles, kinds;
  for (TBlockLI* li : SectionsOf<TBlockLI>(*doc)) {
    styles.push_back(li->ListStyle);
    kinds.push_back(li->ListKind);
  }
  // (DD takes "none" from the default style sheet; DL items draw nothing anyway.)
  EXPECT_EQ(styles, (std::vector<int>{kDisc, kCircle, kSquare, kDisc, kUpperAlpha, kNone, kNone, kDisc, kSquare}));
  EXPECT_EQ(kinds, (std::vector<int>{2, 2, 2, 2, 1, 2, 3, 4, 1}));
  // A picture that cannot be had gives way to the style's marker.
  auto missing = LaidOut("<ul><li style=\"list-style-image:url(missing.gif)\">a</ul>", 300);
  TBlockLI& item = *SectionsOf<TBlockLI>(*missing)[0];
  EXPECT_EQ(item.BulletImage(), nullptr);
  EXPECT_EQ(item.ListStyle, kDisc);
  // An item outside a list gets 16 pixels of left margin.
  auto alone = LaidOut("<body marginwidth=0><li>x", 300);
  EXPECT_EQ(SectionsOf<TBlockLI>(*alone)[0]->Box[StyleProp::MarginLeft], 16);
}

TEST(TablePages, ListNumbersRunAndStopAtTheLimit) {
  auto doc = BuildPage("<ol start=2147483646><li>a<li>b<li>c</ol><ol><li value=-4>d<li>e</ol>");
  std::vector<int> numbers;
  for (TBlockLI* li : SectionsOf<TBlockLI>(*doc)) numbers.push_back(li->ListNumber);
  EXPECT_EQ(numbers, (std::vector<int>{2147483646, 2147483647, 2147483647, -4, -3}));
}

TEST(TablePages, BulletsByLevelArePaintedBesideTheFirstLine) {
  auto doc = LaidOut("<ul><li>a<ul><li>b<ul><li>c<ul><li>d</ul></ul></ul></ul>", 400);
  const Bitmap bitmap = tree_test::PaintDocument(*doc, 400, 200);
  auto items = SectionsOf<TBlockLI>(*doc);
  ASSERT_EQ(items.size(), 4u);
  const Color black = platform::gfx::kBlack, white = platform::gfx::kWhite;
  for (TBlockLI* li : items) {
    const int x = li->BoxLeft, y = li->FirstBaseline;
    ASSERT_GT(y, 0);
    switch (li->ListStyle) {
      case list_style::kDisc:
        EXPECT_EQ(bitmap.Pixel(x - 13, y - 4), black) << "disc";
        EXPECT_EQ(bitmap.Pixel(x - 15, y - 6), white) << "disc corner";
        EXPECT_EQ(bitmap.Pixel(x - 9, y - 4), white) << "disc right";
        break;
      case list_style::kCircle:
        EXPECT_EQ(bitmap.Pixel(x - 16, y - 4), black) << "circle ring";
        EXPECT_EQ(bitmap.Pixel(x - 13, y - 4), white) << "circle inside";
        break;
      case list_style::kSquare:
        EXPECT_EQ(bitmap.Pixel(x - 15, y - 6), black) << "square corner";
        EXPECT_EQ(bitmap.Pixel(x - 11, y - 2), black) << "square corner";
        EXPECT_EQ(bitmap.Pixel(x - 10, y - 1), white) << "square outside";
        break;
      default: ADD_FAILURE() << int(li->ListStyle);
    }
  }
  // Scrolled more than 50 pixels past the first line: no marker.
  auto far = LaidOut("<ul><li>a</ul>", 400);
  TBlockLI* li = SectionsOf<TBlockLI>(*far)[0];
  far->ScrollTo(li->FirstBaseline + 60);
  const Bitmap none = tree_test::PaintDocument(*far, 400, 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(none.Pixel(x, y), white) << x << "," << y;
}

TEST(TablePages, TheMarkerOfARelativelyPlacedItemMovesWithIt) {
  struct Case {
    const char* style;
    int dx;
  } cases[] = {{"left:40px", 40}, {"left:40px;top:10px", 40}, {"left:-5px", -5}, {"top:10px", 0}};
  for (const Case& c : cases) {
    auto doc = LaidOut(std::string("<ul><li style=\"position:relative;") + c.style + "\">a</ul>", 400);
    const Bitmap bitmap = tree_test::PaintDocument(*doc, 400, 100);
    TBlockLI* li = SectionsOf<TBlockLI>(*doc)[0];
    const int x = li->BoxLeft + c.dx, y = li->FirstBaseline;
    EXPECT_EQ(bitmap.Pixel(x - 13, y - 4), platform::gfx::kBlack) << c.style;
    if (c.dx != 0) { EXPECT_EQ(bitmap.Pixel(li->BoxLeft - 13, y - 4), platform::gfx::kWhite) << c.style; }
  }
}

TEST(TablePages, NumbersArePaintedLeftOfTheContent) {
  auto doc = LaidOut("<ol><li>a</ol>", 300);
  TBlockLI* li = SectionsOf<TBlockLI>(*doc)[0];
  const Bitmap bitmap = tree_test::PaintDocument(*doc, 300, 60);
  int left = 1000, right = -1;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < li->BoxLeft; ++x)
      if (bitmap.Pixel(x, y) != platform::gfx::kWhite) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(right, 0);
  EXPECT_LT(right, li->BoxLeft - 9);  // "1." ends 10 pixels left of the content
  EXPECT_GT(left, li->BoxLeft - 40);
}

// --- painting tables ------------------------------------------------------------------------

TEST(TablePages, RaisedBorderOnWhiteAndGreyPages) {
  struct Case {
    const char* page;
    Color light;
  } cases[] = {{"<table border=2><tr><td>x</table>", platform::gfx::kSilver},
               {"<body bgcolor=#c0c0c0><table border=2><tr><td>x</table>", platform::gfx::kWhite}};
  for (const Case& c : cases) {
    auto doc = LaidOut(c.page, 300);
    const Bitmap bitmap = tree_test::PaintDocument(*doc, 300, 100);
    TTableBlock& box = *SectionsOf<TTableBlock>(*doc)[0];
    EXPECT_TRUE(box.Border3D);
    const auto r = box.BorderRect();
    const int midY = (r.Top + r.Bottom) / 2, midX = (r.Left + r.Right) / 2;
    EXPECT_EQ(bitmap.Pixel(r.Left, midY), c.light) << c.page;
    EXPECT_EQ(bitmap.Pixel(midX, r.Top), c.light) << c.page;
    EXPECT_EQ(bitmap.Pixel(r.Right - 1, midY), kGray) << c.page;
    EXPECT_EQ(bitmap.Pixel(midX, r.Bottom - 1), kGray) << c.page;
  }
  // A style border replaces the 3-D frame.
  auto css = LaidOut("<table border=2 style=\"border:3px solid red\"><tr><td>x</table>", 300);
  TTableBlock& box = *SectionsOf<TTableBlock>(*css)[0];
  EXPECT_FALSE(box.Border3D);
  const Bitmap bitmap = tree_test::PaintDocument(*css, 300, 100);
  EXPECT_EQ(bitmap.Pixel(box.BorderRect().Left + 1, (box.BorderRect().Top + box.BorderRect().Bottom) / 2),
            kRed);
}

TEST(TablePages, CellBordersFromStyles) {
  auto doc = LaidOut("<table><tr><td style=\"border:3px solid red;border-left-width:5px\">x<td>y</table>", 300);
  auto cells = RealCells(*Tables(*doc)[0]);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_TRUE(cells[0]->Box().HasCssBorder);
  EXPECT_EQ(cells[0]->Box().BorderTopWidth, 3);
  EXPECT_EQ(cells[0]->Box().BorderRightWidth, 3);
  EXPECT_EQ(cells[0]->Box().BorderBottomWidth, 3);
  EXPECT_EQ(cells[0]->Box().BorderLeftWidth, 5);
  EXPECT_EQ(cells[1]->Box().BorderLeftWidth, 0);
  ThtmlTable& t = *Tables(*doc)[0];
  const Bitmap bitmap = tree_test::PaintDocument(*doc, 300, 100);
  EXPECT_EQ(bitmap.Pixel(t.PaintLeft + t.CellGap, t.RowList[0]->PaintedY + t.CellGap + 8), kRed);
}

TEST(TablePages, BackgroundColoursOfTablesRowsAndCells) {
  auto doc = LaidOut("<table bgcolor=#00ff00 cellspacing=4><tr><td>a<td bgcolor=red>b</tr>"
                     "<tr bgcolor=blue><td>c<td>d</table>",
                     300);
  const Bitmap bitmap = tree_test::PaintDocument(*doc, 300, 200);
  auto cells = RealCells(*Tables(*doc)[0]);
  ASSERT_EQ(cells.size(), 4u);
  ThtmlTable& t = *Tables(*doc)[0];
  const Color expected[] = {kLime, kRed, kBlue, kBlue};
  int y = t.PaintTop;
  std::size_t i = 0;
  for (const auto& row : t.RowList) {
    int x = t.PaintLeft;
    for (std::size_t c = 0; c < row->Count(); ++c) {
      // The top-left inside corner of the cell, clear of its text.
      EXPECT_EQ(bitmap.Pixel(x + t.CellGap + 1, y + t.CellGap + 1), expected[i]) << i;
      x += t.ColWidths[c];
      ++i;
    }
    y += row->PlacedHeight;
  }
  // The spacing between cells shows the table's colour.
  EXPECT_EQ(bitmap.Pixel(t.PaintLeft + 1, t.PaintTop + 1), kLime);
}

TEST(TablePages, CellPictureIsTiledOverThePaintedBandOnly) {
  auto doc = BuildPage("<table cellspacing=0 cellpadding=0><tr><td background=tile.bmp bgcolor=#00ff00 width=1000 "
                       "height=100000>x</table>");
  int requests = 0;
  doc->OnBitmapRequest = [&](void*, const std::string&, std::unique_ptr<Bitmap>& bitmap, int& color) {
    ++requests;
    bitmap = std::make_unique<Bitmap>(10, 10);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) bitmap->SetPixel(x, y, platform::gfx::MakeColor(x * 20, y * 20, 100));
    color = static_cast<int>(platform::gfx::MakeColor(0, 0, 100));  // pixel (0, 0) is transparent
  };
  tree_test::LayOutDocument(*doc, 1200, 800);
  doc->ScrollTo(50000);
  const Bitmap bitmap = tree_test::PaintDocument(*doc, 300, 200);
  TCellObj& cell = *RealCells(*Tables(*doc)[0])[0];
  ASSERT_NE(cell.Picture(), nullptr);
  ASSERT_NE(cell.Picture()->Tiles.Picture, nullptr);
  EXPECT_LE(cell.Picture()->Tiles.Picture->Height(), 210);
  EXPECT_LE(cell.Picture()->Tiles.Picture->Width(), 1010);
  ThtmlTable& t = *Tables(*doc)[0];
  const int x0 = t.PaintLeft;
  // Opaque pixels show the picture, the transparent one the colour.
  bool sawColour = false, sawPicture = false;
  for (int y = 10; y < 30; ++y)
    for (int x = x0; x < x0 + 20; ++x) {
      const Color p = bitmap.Pixel(x, y);
      sawColour = sawColour || p == kLime;
      sawPicture = sawPicture || (p != kLime && p != platform::gfx::kWhite);
    }
  EXPECT_TRUE(sawColour);
  EXPECT_TRUE(sawPicture);
  EXPECT_EQ(requests, 1);
}

TEST(TablePages, ARowBackgroundPictureTilesAsACellOneDoes) {
  // However the picture is named, it covers the cell: far from the corner
  // where the first tile stands too.
  for (const char* page :
       {"<table cellspacing=0 cellpadding=0><tr background=tile.bmp><td width=60 height=40>x</table>",
        "<table cellspacing=0 cellpadding=0><tr style=\"background-image:url(tile.bmp)\"><td width=60 height=40>x"
        "</table>",
        "<table cellspacing=0 cellpadding=0><tr><td background=tile.bmp width=60 height=40>x</table>"}) {
    auto doc = BuildPage(page);
    doc->OnBitmapRequest = [](void*, const std::string&, std::unique_ptr<Bitmap>& bitmap, int&) {
      bitmap = std::make_unique<Bitmap>(10, 10);
      bitmap->Fill(kRed);
    };
    tree_test::LayOutDocument(*doc, 300);
    const Bitmap bitmap = tree_test::PaintDocument(*doc, 300, 100);
    const ThtmlTable& t = *Tables(*doc)[0];
    const int x0 = t.PaintLeft, y0 = t.RowList[0]->PaintedY;
    for (const auto& [x, y] : {std::pair{12, 2}, std::pair{35, 25}, std::pair{55, 35}})
      EXPECT_EQ(bitmap.Pixel(x0 + x, y0 + y), kRed) << page << " at " << x << "," << y;
  }
}

TEST(TablePages, LinksInCellsAreFoundWhereTheyArePainted) {
  for (const char* page : {"<table><tr><td>text<td><a href=x.htm>link</a></table>",
                           "<body marginwidth=0><div style=\"float:left;width:100px;height:40px\"></div>"
                           "<table><tr><td><a href=x.htm>link</a></table>",
                           "<table><caption>a caption</caption><tr><td><a href=x.htm>link</a></table>"}) {
    auto doc = LaidOut(page, 400);
    tree_test::PaintDocument(*doc, 400, 100);
    ThtmlTable& t = *Tables(*doc)[0];
    TCellObj& cell = *RealCells(t).back();
    const int y = t.RowList.Last()->PaintedY + t.RowLines.Span(t.RowList.Count() - 1, cell.RowSpanCount) / 2;
    platform::gfx::Canvas canvas;
    int first = -1, last = -1;
    for (int x = 0; x < 400; ++x) {
      std::unique_ptr<TUrlTarget> url;
      TFormControlObj* control = nullptr;
      std::string title;
      if (doc->LinkAt(canvas, x, y, url, control, title) && url && url->Url == "x.htm") {
        if (first < 0) first = x;
        last = x;
      }
    }
    ASSERT_GE(first, 0) << page;
    EXPECT_GE(first, t.PaintLeft) << page;
    EXPECT_LT(last, t.PaintLeft + t.TotalWidth) << page;
  }
}

TEST(TablePages, ListPictureStandsOnTheBaseline) {
  auto doc = BuildPage("<ul><li style=\"list-style-image:url(b.bmp)\">a</ul>");
  doc->OnBitmapRequest = [](void*, const std::string&, std::unique_ptr<Bitmap>& bitmap, int& color) {
    bitmap = std::make_unique<Bitmap>(8, 8);
    bitmap->Fill(kRed);
    color = -1;
  };
  tree_test::LayOutDocument(*doc, 300);
  const Bitmap bitmap = tree_test::PaintDocument(*doc, 300, 60);
  TBlockLI& li = *SectionsOf<TBlockLI>(*doc)[0];
  ASSERT_NE(li.BulletImage(), nullptr);
  const int x = li.BoxLeft - 16, bottom = li.FirstBaseline;
  EXPECT_EQ(bitmap.Pixel(x, bottom - 8), kRed);
  EXPECT_EQ(bitmap.Pixel(x + 7, bottom - 1), kRed);
  EXPECT_EQ(bitmap.Pixel(x + 8, bottom - 1), platform::gfx::kWhite);
  EXPECT_EQ(bitmap.Pixel(x, bottom), platform::gfx::kWhite);
  EXPECT_EQ(bitmap.Pixel(li.BoxLeft - 8, bottom - 4), platform::gfx::kWhite);
}
