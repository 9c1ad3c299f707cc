/*
 * Exercises the HTML table code from attribute reading through the cell grid, column widths, row
 * heights and document layout to painting and hit tests. Attribute tests build tables, rows and
 * cells directly, while the others mostly go through a small page fixture whose body has no
 * margins, so the layout width passed in is the width a table can use. Tables are filled row by
 * row with stub cells of known size and then prepared, measured or laid out, since spans, padding
 * and column specifications are resolved only at that stage. Expected sizes follow from the
 * defaults of 2 pixels spacing and 1 pixel padding: a column is content plus 4, and the table adds
 * one closing spacing.
 */
#include "htmlview/tables/html_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "htmlview/parse/symbols.h"
#include "htmlview/tree/document.h"
#include "htmlview/tree/tests/support/text_test_support.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "htmlview/util/attributes.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"

namespace {

using platform::gfx::Bitmap;
using platform::gfx::Canvas;
using platform::gfx::Color;
using tree_test::AddTo;
using tree_test::Props;
using tree_test::TFixedSection;
using Attr = std::pair<std::uint8_t, const char*>;

// An attribute list as the tokenizer makes it: the value is the leading
// number of the text (a bare BORDER is 1).
std::unique_ptr<TAttributeList> Attrs(std::initializer_list<Attr> attrs) {
  auto list = std::make_unique<TAttributeList>();
  for (const auto& [which, text] : attrs) {
    // Text that starts with neither a digit nor a minus keeps this default, so "red" or "#102030"
    // gets value 0 and is useful only through its text. An empty BORDER becomes 1, while an empty
    // HEIGHT becomes 0.
    int value = which == BorderSy ? 1 : 0;
    // The cast matters because isdigit is undefined for negative char values. atoi stops at the
    // first non-digit, so "25%" gives 25 and the percent sign survives only in the text passed
    // along below.
    if (text[0] == '-' || std::isdigit(static_cast<unsigned char>(text[0]))) value = std::atoi(text);
    list->Add(std::make_unique<TAttribute>(which, value, "", text));
  }
  return list;
}

// Content with a fixed minimum and maximum width.
class TStubContent : public TFixedSection {
 public:
  // The fixed section gets the minimum as its own width and a length of one document position.
  // Tests that count positions rely on one position per stub.
  TStubContent(TSectionList* doc, std::string name, int minWidth, int maxWidth, int height)
      : TFixedSection(doc, std::move(name), height, minWidth, 1), MinWidth(minWidth), MaxWidth(maxWidth) {}
  // Reports the two numbers unchanged, so a column's range is exactly these plus the cell's
  // padding and the spacing, and expected widths can be worked out by hand.
  void WidthRange(Canvas&, int& mn, int& mx) override {
    mn = MinWidth;
    mx = MaxWidth;
  }
  int MinWidth, MaxWidth;
};

// A page whose body has no margins, holding tables directly.
struct TablePage {
  TSectionList doc{nullptr};
  // A plain pointer into the tree: the block itself was handed over as a unique_ptr, so this must
  // not be deleted and is good only while doc lives.
  TBodyBlock* body;
  TablePage() {
    body = AddTo(doc, std::make_unique<TBodyBlock>(
                          &doc, nullptr, &doc,
                          *Props("body", {{"margin-left", "0"}, {"margin-right", "0"}, {"margin-top", "0"},
                                          {"margin-bottom", "0"}})));
  }
  // A table in a box of its own (auto height), as the table box holds it.
  ThtmlTable* Table(std::initializer_list<Attr> attrs = {}, TCellBasic* parent = nullptr) {
    // Without a parent the table goes straight into the body; passing a cell's content here is how
    // a nested table is made.
    TCellBasic& cell = parent ? *parent : *body->Content;
    TBlock* box = AddTo(cell, std::make_unique<TBlock>(&doc, nullptr, &cell, *Props("div")));
    // The attribute list is a temporary that dies at the end of this statement, so the table has
    // to take what it needs from it while being constructed. Rows and cells below are built the
    // same way.
    return AddTo(*box->Content, std::make_unique<ThtmlTable>(&doc, Attrs(attrs).get()));
  }
  TCellList* Row(ThtmlTable* table, std::initializer_list<Attr> attrs = {}) {
    table->AddRow(std::make_unique<TCellList>(Attrs(attrs).get(), nullptr));
    // The row now belongs to the table, so the pointer is fetched back from the list instead of
    // being kept from before the move.
    return table->RowList.Last();
  }
  // A cell with stub content (minimum, maximum, height); min < 0: no content.
  TCellObj* Cell(TCellList* row, std::initializer_list<Attr> attrs = {}, int minWidth = 10, int maxWidth = 20,
                 int height = 10, const TProperties* props = nullptr) {
    auto cell = std::make_unique<TCellObj>(&doc, props, Attrs(attrs).get(), TAlignCode::Middle);
    // Taken before the move below empties the unique_ptr; the cell object itself stays where it
    // is, so the pointer remains good once the row owns it.
    TCellObj* raw = cell.get();
    if (minWidth >= 0)
      raw->ContentCell()->AddSection(std::make_unique<TStubContent>(&doc, "c", minWidth, maxWidth, height));
    row->AppendCell(std::move(cell));
    return raw;
  }
  // Can be called again on the same page with another width, which some tests use to see how a
  // table reacts to less room.
  int LayOut(int width = 600, int height = 600) { return tree_test::LayOutDocument(doc, width, height); }
};

// --- attributes ---------------------------------------------------------------------

struct ClampCase {
  Attr attr;
  int border, spacing, padding;
};

// Each case sets one attribute and checks all three values, so it also proves that the other two
// keep their defaults of border 0, spacing 2 and padding 1.
class TableAttributes : public ::testing::TestWithParam<ClampCase> {};

// Limits seen in the cases: spacing stops at 40, padding at 50 and border at 100. Negative spacing
// falls back to the default 2, not to 0, whereas a negative border becomes 0 and an explicit
// padding of 0 is kept.
TEST_P(TableAttributes, AreClamped) {
  ThtmlTable table(nullptr, Attrs({GetParam().attr}).get());
  EXPECT_EQ(table.BorderAttr, GetParam().border);
  EXPECT_EQ(table.CellGap, GetParam().spacing);
  EXPECT_EQ(table.CellPad, GetParam().padding);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TableAttributes,
    ::testing::Values(ClampCase{{CellSpacingSy, "100"}, 0, 40, 1}, ClampCase{{CellSpacingSy, "-3"}, 0, 2, 1},
                      ClampCase{{CellPaddingSy, "80"}, 0, 2, 50}, ClampCase{{CellPaddingSy, "0"}, 0, 2, 0},
                      ClampCase{{BorderSy, "500"}, 100, 2, 1}, ClampCase{{BorderSy, ""}, 1, 2, 1},
                      ClampCase{{BorderSy, "-4"}, 0, 2, 1}, ClampCase{{BorderSy, "0"}, 0, 2, 1}));

TEST(Tables, EdgeColoursFromAttributes) {
  ThtmlTable plain(nullptr, nullptr);
  EXPECT_EQ(plain.LightEdgeColor, kDefaultLightEdge);
  EXPECT_EQ(plain.DarkEdgeColor, kDefaultDarkEdge);
  ThtmlTable both(nullptr, Attrs({{BorderColorSy, "#102030"}, {BorderColorDarkSy, "red"}}).get());
  // Colours are held with red in the lowest byte, so "#102030" reads back as 0x302010. The mask
  // drops the top byte, which is not part of the comparison.
  EXPECT_EQ(both.LightEdgeColor & 0xFFFFFF, 0x302010u);
  // The dark colour given on its own wins over the general border colour, while the light edge
  // still takes the general one.
  EXPECT_EQ(both.DarkEdgeColor & 0xFFFFFF, 0x0000FFu);
}

struct CellWidthCase {
  const char* width;
  const char* css;  // style width, or nullptr
  // Tenths of a percent when permille is true, otherwise pixels; 0 means that no usable width was
  // given.
  int value;
  bool permille;
};

// Percentages of 0 or above 100 and negative pixel widths count as no width. A style width
// replaces the attribute, 99% giving 990 over an attribute of 30%, except that a style width of
// 100% leaves the attribute's 300 in force.
class CellWidths : public ::testing::TestWithParam<CellWidthCase> {};

TEST_P(CellWidths, AttributeAndStyle) {
  const CellWidthCase& c = GetParam();
  // Both branches spell out the list type because a bare braced list cannot be an operand of the
  // conditional operator.
  auto props = Props("td", c.css ? std::initializer_list<std::pair<const char*, const char*>>{{"width", c.css}}
                                 : std::initializer_list<std::pair<const char*, const char*>>{});
  TCellObj cell(nullptr, props.get(), Attrs({{WidthSy, c.width}}).get(), TAlignCode::Middle);
  EXPECT_EQ(cell.Box().GivenWidthValue, c.value);
  EXPECT_EQ(cell.Box().WidthIsPermille, c.permille);
}

INSTANTIATE_TEST_SUITE_P(Tables, CellWidths,
                         ::testing::Values(CellWidthCase{"100%", nullptr, 1000, true},
                                           CellWidthCase{"150%", nullptr, 0, false},
                                           CellWidthCase{"0%", nullptr, 0, false},
                                           CellWidthCase{"120", nullptr, 120, false},
                                           CellWidthCase{"-5", nullptr, 0, false},
                                           CellWidthCase{"30%", "100%", 300, true},
                                           CellWidthCase{"30%", "99%", 990, true},
                                           CellWidthCase{"30%", "80px", 80, false}));

struct HeightCase {
  const char* cell;
  const char* row;
  int height, percent;
};

// Pixels and percentages are kept apart and the larger of cell and row wins within each kind: 20%
// in a 40% row gives 40, 60% in the same row stays 60, and 20% in a row of 30 pixels keeps both.
// Percentages stop at 100 and negative heights become 0.
class CellHeights : public ::testing::TestWithParam<HeightCase> {};

TEST_P(CellHeights, FromCellAndRow) {
  const HeightCase& c = GetParam();
  TCellList row(Attrs({{HeightSy, c.row}}).get(), nullptr);
  // The cell is built before it knows its row; the row's height reaches it through AppendCell, so
  // the checks read the cell back from the row.
  row.AppendCell(std::make_unique<TCellObj>(nullptr, nullptr, Attrs({{HeightSy, c.cell}}).get(), TAlignCode::Middle));
  EXPECT_EQ(row[0]->Box().GivenHeight, c.height);
  EXPECT_EQ(row[0]->Box().GivenHeightPercent, c.percent);
}

INSTANTIATE_TEST_SUITE_P(Tables, CellHeights,
                         ::testing::Values(HeightCase{"20%", "40%", 0, 40}, HeightCase{"60%", "40%", 0, 60},
                                           HeightCase{"30", "50", 50, 0}, HeightCase{"-30", "", 0, 0},
                                           HeightCase{"0", "", 0, 0}, HeightCase{"150%", "", 0, 100},
                                           HeightCase{"20%", "30", 30, 20}));

// Limits apply in the constructor, before any grid exists: oversized spans drop to the two maxima,
// and 0 or a negative number becomes 1, so a cell covers at least itself.
TEST(Tables, SpansAreClampedWhenRead) {
  TCellObj cell(nullptr, nullptr, Attrs({{ColSpanSy, "99999"}, {RowSpanSy, "2000000"}}).get(), TAlignCode::Top);
  EXPECT_EQ(cell.ColSpanCount, kMaxColSpan);
  EXPECT_EQ(cell.RowSpanCount, kMaxRowSpan);
  TCellObj small(nullptr, nullptr, Attrs({{ColSpanSy, "0"}, {RowSpanSy, "-1"}}).get(), TAlignCode::Top);
  EXPECT_EQ(small.ColSpanCount, 1);
  EXPECT_EQ(small.RowSpanCount, 1);
}

TEST(Tables, PaddingFromStyleWinsOverCellPadding) {
  TablePage page;
  ThtmlTable* table = page.Table({{CellPaddingSy, "7"}, {BorderSy, "1"}});
  TCellList* row = page.Row(table);
  auto styled = Props("td", {{"padding-left", "3px"}});
  TCellObj* a = page.Cell(row, {}, 10, 20, 10, styled.get());
  TCellObj* b = page.Cell(row);
  // Cell padding and border widths from the table reach the cells here, so the boxes are checked
  // only afterwards.
  table->Prepare();
  EXPECT_EQ(a->Box().PaddingLeft, 3);
  // The style names the left side only, so the other sides still take the table's 7.
  EXPECT_EQ(a->Box().PaddingTop, 7);
  EXPECT_EQ(b->Box().PaddingLeft, 7);
  EXPECT_EQ(b->Box().BorderLeftWidth, 1);  // a bordered table's cells get at least 1
  // Left and right together: 7 padding plus 1 border on each side, 2 * 8 = 16.
  EXPECT_EQ(b->HSpaceSum(), 16);
}

// --- the grid -------------------------------------------------------------------------

TEST(Tables, ColSpanMakesFillers) {
  TablePage page;
  ThtmlTable* table = page.Table();
  TCellObj* cell = page.Cell(page.Row(table), {{ColSpanSy, "3"}});
  table->Prepare();
  EXPECT_EQ(table->ColumnCount, 3);
  ASSERT_EQ(table->RowList[0]->Count(), 3u);
  // The real cell stays at the first column it covers, and fillers stand in for the other two so
  // that an index into the row is also a column number.
  EXPECT_EQ(table->RowList[0]->Items(0), cell);
  EXPECT_TRUE(table->RowList[0]->Items(1)->IsFiller());
  EXPECT_TRUE(table->RowList[0]->Items(2)->IsFiller());
}

TEST(Tables, RowSpanIsCutToTheRowsRead) {
  TablePage page;
  ThtmlTable* table = page.Table();
  TCellObj* tall = page.Cell(page.Row(table), {{RowSpanSy, "5"}});
  page.Cell(page.Row(table));
  page.Cell(page.Row(table));
  table->Prepare();
  // The span of 5 starts in the first of three rows, so only 3 remain. In the two rows below, the
  // filler takes column 0 and pushes their own cell to column 1, which makes two columns.
  EXPECT_EQ(tall->RowSpanCount, 3);
  EXPECT_EQ(table->ColumnCount, 2);
  for (std::size_t r = 1; r < 3; ++r) {
    ASSERT_EQ(table->RowList[r]->Count(), 2u);
    EXPECT_TRUE(table->RowList[r]->Items(0)->IsFiller());
    EXPECT_FALSE(table->RowList[r]->Items(1)->IsFiller());
  }
}

TEST(Tables, ShortRowIsPaddedBeforeTheSpannedColumn) {
  TablePage page;
  ThtmlTable* table = page.Table();
  TCellList* first = page.Row(table);
  page.Cell(first);
  page.Cell(first);
  page.Cell(first, {{RowSpanSy, "2"}});
  page.Row(table);  // empty row below
  table->Prepare();
  // The spanned cell sits in column 2, so the empty row needs two padding fillers before the
  // filler of the span; otherwise that filler would land in column 0.
  EXPECT_EQ(table->RowList[1]->Count(), 3u);
  for (std::size_t c = 0; c < 3; ++c) EXPECT_TRUE(table->RowList[1]->Items(c)->IsFiller());
}

TEST(Tables, ColumnWidthsFromColumnSpecifications) {
  TablePage page;
  ThtmlTable* table = page.Table();
  // The second argument chooses the unit: false is pixels, true is permille, so the next
  // specification means 50 percent.
  table->AddColumnSpec(80, false, TAlignCode::None, "");
  table->AddColumnSpec(500, true, TAlignCode::None, "");
  TCellList* row = page.Row(table);
  TCellObj* a = page.Cell(row, {{WidthSy, "30"}});
  TCellObj* b = page.Cell(row);
  table->Prepare();
  // The column specification beats the cell's own width of 30.
  EXPECT_EQ(a->Box().GivenWidthValue, 80);
  EXPECT_EQ(b->Box().GivenWidthValue, 500);
  EXPECT_TRUE(b->Box().WidthIsPermille);
  EXPECT_TRUE(table->HasPixelWidthCell);
  EXPECT_EQ(table->ColumnSpecCount(), 0);  // dropped once used
}

// Spans that would multiply the grid far beyond the page stop at a budget
// of filler cells; the table still lays out.
TEST(Tables, HugeSpansStayBounded) {
  TablePage page;
  ThtmlTable* table = page.Table();
  for (int r = 0; r < 400; ++r) page.Cell(page.Row(table), {{ColSpanSy, "1000"}, {RowSpanSy, "65534"}}, 1, 1, 1);
  page.LayOut(800);
  std::size_t cells = 0;
  for (const auto& row : table->RowList) cells += row->Count();
  // The 400 added to the budget are the real cells, one per row, which do not count as fillers.
  // Without a bound, the spans asked for would cover 1000 columns in each of the 400 rows.
  EXPECT_LE(cells, static_cast<std::size_t>(kMaxFillerCellsPerPage) + 400u);
  EXPECT_LE(page.doc.TableFillerCells, kMaxFillerCellsPerPage);
  EXPECT_GT(table->BoxHeight, 0);
}

// --- width distribution ---------------------------------------------------------------------

struct WidthCase {
  const char* name;
  std::vector<std::vector<std::vector<Attr>>> rows;  // rows of cells of attributes
  // 0 leaves the table without a width of its own.
  int givenWidth;
  std::vector<int> columns;
  // The sum of the columns plus one spacing, as each column already holds the spacing on one side
  // of its cells.
  int total;
};

// Each stub needs 10 to 20 pixels, so its column ranges from 14 to 24. At 400 wide, two quarters
// share 400 - 2 = 398 in proportion and get 199 each. A pixel width of 100 becomes 100 + 2 + 2 =
// 104. Percentages that add up to 150 are dropped, leaving two equal columns of 299.
class Widths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(Widths, Distribution) {
  const WidthCase& c = GetParam();
  TablePage page;
  ThtmlTable* table = page.Table();
  for (const auto& cells : c.rows) {
    TCellList* row = page.Row(table);
    for (const auto& attrs : cells) {
      auto cell = std::make_unique<TCellObj>(&page.doc, nullptr, nullptr, TAlignCode::Middle);
      auto list = std::make_unique<TAttributeList>();
      for (const auto& [which, text] : attrs) list->Add(std::make_unique<TAttribute>(which, std::atoi(text), "", text));
      cell = std::make_unique<TCellObj>(&page.doc, nullptr, list.get(), TAlignCode::Middle);
      cell->ContentCell()->AddSection(std::make_unique<TStubContent>(&page.doc, "c", 10, 20, 10));
      row->AppendCell(std::move(cell));
    }
  }
  // Set directly on the table, so the case tests the distribution alone and not how a width
  // attribute is read.
  table->GivenWidth = c.givenWidth;
  page.LayOut(600);
  EXPECT_EQ(table->ColWidths, c.columns) << c.name;
  EXPECT_EQ(table->TotalWidth, c.total) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, Widths,
    ::testing::Values(
        WidthCase{"two quarters of 400", {{{{WidthSy, "25%"}}, {{WidthSy, "25%"}}}}, 400, {199, 199}, 400},
        WidthCase{"pixel cells", {{{{WidthSy, "100"}}, {{WidthSy, "50"}}}}, 0, {104, 54}, 160},
        WidthCase{"one cell without widths", {{{}}}, 0, {598}, 600},
        WidthCase{"two cells without widths", {{{}, {}}}, 0, {299, 299}, 600},
        WidthCase{"percentages over 100 are ignored", {{{{WidthSy, "80%"}}, {{WidthSy, "70%"}}}}, 0, {299, 299}, 600},
        // Both columns reach their maximum at half of 48: the table stays that narrow.
        WidthCase{"half and the rest", {{{{WidthSy, "50%"}}, {}}}, 0, {24, 24}, 50},
        WidthCase{"given width without percentages", {{{}, {}}}, 300, {149, 149}, 300},
        WidthCase{"three columns of given width", {{{{WidthSy, "20%"}}, {{WidthSy, "20%"}}, {{WidthSy, "20%"}}}}, 302,
                  {100, 100, 100}, 302}));

TEST(Tables, TableWithoutColumnsIsOnlyItsSpacing) {
  for (int rows : {0, 1}) {
    TablePage page;
    ThtmlTable* table = page.Table();
    if (rows) page.Row(table);
    table->GivenWidth = 300;
    page.LayOut(600);
    EXPECT_EQ(table->ColumnCount, 0);
    EXPECT_TRUE(table->ColWidths.empty());
    // With no columns to fill, the given width of 300 has no effect and the total is the single
    // spacing of 2.
    EXPECT_EQ(table->TotalWidth, table->CellGap);
    EXPECT_EQ(table->BoxHeight, table->CellGap * (1 + rows));  // an empty row is one spacing high
  }
}

TEST(Tables, PercentColumnLosesItsPercentageToItsMinimum) {
  TablePage page;
  ThtmlTable* table = page.Table();
  TCellList* row = page.Row(table);
  page.Cell(row, {{WidthSy, "50%"}}, 400, 400);
  page.Cell(row, {}, 10, 20);
  page.LayOut(600);
  // Half of the 598 to share is 299, less than the 404 this cell needs at minimum (400 + 4), so
  // the column gives up its percentage and is sized by its content.
  EXPECT_EQ(table->ColPermille[0], 0);
  EXPECT_GE(table->ColWidths[0], 404);
  EXPECT_EQ(table->TotalWidth, 600);
}

TEST(Tables, PixelTableIsNeverWiderThanItsMaxima) {
  TablePage page;
  ThtmlTable* table = page.Table();
  TCellList* row = page.Row(table);
  page.Cell(row, {{WidthSy, "30"}}, 10, 20);
  page.Cell(row, {}, 10, 20);
  page.LayOut(600);
  // The pixel width of 30 gives 30 + 4 = 34 and the other column stops at its maximum of 20 + 4 =
  // 24, although 600 are on offer.
  EXPECT_EQ(table->ColWidths, (std::vector<int>{34, 24}));
  // Narrower than the minima: the minima.
  page.LayOut(20);
  // Both minima need 14 + 14 + 2 = 30, more than the 20 available, so the table overflows instead
  // of squeezing its content.
  EXPECT_EQ(table->ColWidths, (std::vector<int>{14, 14}));
}

TEST(Tables, ColSpanSharesItsMinimumOverTheColumns) {
  TablePage page;
  ThtmlTable* table = page.Table();
  TCellList* top = page.Row(table);
  page.Cell(top, {}, 100, 100);
  page.Cell(top, {}, 100, 100);
  page.Cell(page.Row(table), {{ColSpanSy, "2"}}, 500, 500);
  Canvas canvas;
  int mn = 0, mx = 0;
  table->WidthRange(canvas, mn, mx);
  // The spanning cell needs 500 + 4 = 504, more than the 104 + 104 of the cells above it. The
  // shortfall is spread evenly, 252 per column, and the closing spacing is added to the total.
  EXPECT_EQ(mn, 504 + 2);
  EXPECT_EQ(table->ColMin, (std::vector<int>{252, 252}));
}

// --- row heights ---------------------------------------------------------------------------------

TEST(Tables, GivenCellHeightSetsTheRow) {
  TablePage page;
  ThtmlTable* table = page.Table();
  TCellObj* cell = page.Cell(page.Row(table), {{HeightSy, "50"}});
  page.LayOut();
  // The given 50 already includes the padding, so only the spacing of 2 is added; the box adds the
  // closing spacing to reach 54.
  EXPECT_EQ(table->RowHeights, (std::vector<int>{52}));
  EXPECT_EQ(table->BoxHeight, 54);
  EXPECT_EQ(table->RowLines.Span(0, cell->RowSpanCount), 52);
  // Middle alignment: the content sits in the middle of the cell.
  EXPECT_EQ(cell->VOffset(table->CellGap, 52), (52 - 10 - 2 - 2) / 2);
}

// Text measured in a cell is moved into its place rather than laid out
// again unless the cell forgot the measuring (another document layout, or
// other columns). A bottom spoilt after the measuring shows which happened:
// a move keeps it spoilt, a layout gives it again.
TEST(Tables, MeasuredCellTextMovesIntoPlaceUntilForgotten) {
  text_test::TextBuilder b;
  TCellObj cell(&b.Doc, nullptr, nullptr, TAlignCode::Top);
  // Called by hand because no table is there to prepare this cell.
  cell.ApplyCellDefaults(1, nullptr, false);
  auto run = b.NewRun();
  b.Text(*run, u"one two three four");
  cell.ContentCell()->AddSection(std::move(run));
  TSectionBase* text = cell.ContentCell()->Items(0);
  Canvas canvas;
  auto spoiltOncePlaced = [&](const std::function<void()>& between) {
    // Measured at the same width of 200 that Place gets below, so a difference in width is no
    // reason to lay the text out again.
    cell.Measure(canvas, 200, 0, 2);
    // Far enough below zero that a move by the small offsets used here leaves it negative, while a
    // fresh layout would overwrite it.
    text->BoxBottom = -1000;
    between();
    int pos = 0;
    cell.Place(canvas, 50, pos, 2, 200, 100);
    return text->BoxBottom < 0;
  };
  EXPECT_TRUE(spoiltOncePlaced([] {}));
  EXPECT_FALSE(spoiltOncePlaced([&] { cell.ForgetLayout(); }));
}

TEST(Tables, RowSpanSharesItsHeightOverTheRows) {
  TablePage page;
  ThtmlTable* table = page.Table();
  TCellList* first = page.Row(table);
  page.Cell(first, {{RowSpanSy, "2"}}, 10, 20, 100);
  page.Cell(first, {}, 10, 20, 10);
  page.Cell(page.Row(table), {}, 10, 20, 10);
  page.LayOut();
  // 100 + 2 padding + 2 spacing over two rows of 14 naturally: 38 more each.
  EXPECT_EQ(table->RowHeights, (std::vector<int>{52, 52}));
  EXPECT_EQ(table->BoxHeight, 106);
}

TEST(Tables, PercentHeightsWithoutRoomFallToTheNaturals) {
  TablePage page;
  ThtmlTable* table = page.Table({{CellSpacingSy, "0"}, {CellPaddingSy, "0"}});
  page.Cell(page.Row(table), {{HeightSy, "1%"}}, -1);
  table->Prepare();
  Canvas canvas;
  // Set by hand because the row pass is called without a width distribution before it; there has
  // to be one entry per column.
  table->ColWidths = {50};
  table->RowHeightsPass(canvas, 40);
  // The cell is empty and has neither padding nor spacing, so its natural height is 0, and 1% of
  // 40 is less than one pixel.
  EXPECT_EQ(table->RowHeights, (std::vector<int>{0}));
}

TEST(Tables, TallerTableStretchesItsRows) {
  TablePage page;
  ThtmlTable* table = page.Table();
  page.Cell(page.Row(table), {}, 10, 20, 10);
  page.Cell(page.Row(table), {{HeightSy, "30"}}, 10, 20, 10);
  page.Cell(page.Row(table), {}, 10, 20, 10);
  table->Prepare();
  table->ColWidths = {50};
  Canvas canvas;
  // One spacing of 2 goes first, leaving 100. The middle row takes 30 + 2 = 32, and the other 68
  // are split into 34 and 34, well above their natural 14.
  table->RowHeightsPass(canvas, 102);
  // 100 in all: the row with a given height keeps it, the others share the rest.
  EXPECT_EQ(table->RowHeights, (std::vector<int>{34, 32, 34}));
}

// --- layout with the document ----------------------------------------------------------------------

class TThrowingSection : public TFixedSection {
 public:
  using TFixedSection::TFixedSection;
  // Fails in the middle of a layout, so that the caller's cleanup on the exception path can be
  // checked.
  int LayOut(Canvas&, int, int, int, int, int, int, IndentManager&, int&, int&) override {
    throw std::runtime_error("broken");
  }
};

TEST(Tables, NestingLevelAndPlacementFlagComeBackOnEveryExit) {
  TablePage page;
  ThtmlTable* outer = page.Table();
  TCellObj* cell = page.Cell(page.Row(outer), {}, -1);
  // A nested table raises the level twice, so a restore that undid only one step would show up at
  // the end.
  ThtmlTable* inner = page.Table({}, &*cell->ContentCell());
  TCellObj* innerCell = page.Cell(page.Row(inner), {}, -1);
  page.LayOut();
  EXPECT_EQ(page.doc.TableNestLevel, 0);
  EXPECT_FALSE(page.doc.TablePlacementPass);
  // Added after a layout that succeeded, so the same document is tested on both the normal and the
  // exceptional exit, with the throw coming from the innermost level.
  innerCell->ContentCell()->AddSection(std::make_unique<TThrowingSection>(&page.doc, "x", 10));
  EXPECT_THROW(page.LayOut(), std::runtime_error);
  EXPECT_EQ(page.doc.TableNestLevel, 0);
  EXPECT_FALSE(page.doc.TablePlacementPass);
}

TEST(Tables, PositionsAndBaselineOfATableInAListItem) {
  TablePage page;
  auto* before = AddTo(*page.body->Content, std::make_unique<TFixedSection>(&page.doc, "before", 5, 50, 3));
  ThtmlTable* table = page.Table();
  TCellList* row = page.Row(table);
  page.Cell(row);
  page.Cell(row);
  int sink = 0;
  // The document holds a pointer to a local variable here, so it is cleared after the layout,
  // before that variable goes out of scope.
  page.doc.FirstBaselineSink = &sink;
  page.LayOut();
  page.doc.FirstBaselineSink = nullptr;
  EXPECT_EQ(before->FirstPos, 0);
  // The section before the table takes positions 0 to 2, and the table's two stubs take 3 and 4.
  EXPECT_EQ(table->FirstPos, 3);
  EXPECT_EQ(table->PosCount, 2);
  // The baseline handed out is the bottom of the table, not that of any text in its cells.
  EXPECT_EQ(sink, table->BoxTop + table->BoxHeight);
}

// --- painting and hit tests ------------------------------------------------------------------------

struct EdgeCase {
  Color page;
  Color light;
};

// The light edge depends on the page: silver on a white page, but white on a silver one, where
// silver could not be seen.
class CellEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(CellEdges, SunkenOnePixelEdge) {
  TablePage page;
  page.doc.BackgroundColor = static_cast<std::int32_t>(GetParam().page);
  ThtmlTable* table = page.Table({{BorderSy, "1"}});
  TCellList* row = page.Row(table);
  page.Cell(row, {}, 10, 20, 10);
  page.Cell(row, {}, -1);  // no content: no edge
  page.LayOut(200);
  const Bitmap bitmap = tree_test::PaintDocument(page.doc, 200, 60, GetParam().page);
  // Cell box (2, 2) .. (its width, its height): dark above and left, light below and right.
  const int right = table->ColumnLines.Span(0, 1) - 1, bottom = table->RowLines.Span(0, 1) - 1;
  const Color dark = platform::gfx::GetSysColor(platform::gfx::kColorBtnShadow);
  EXPECT_EQ(bitmap.Pixel(2, 5), dark);
  EXPECT_EQ(bitmap.Pixel(5, 2), dark);
  EXPECT_EQ(bitmap.Pixel(right, 5), GetParam().light);
  EXPECT_EQ(bitmap.Pixel(5, bottom), GetParam().light);
  EXPECT_EQ(bitmap.Pixel(3, 3), GetParam().page);  // inside: padding
  // Left edge of the empty cell: the end of the first column plus the spacing. Its right edge is
  // then 3 less than the second span further on, 2 for the spacing and 1 for the last pixel.
  const int x = table->ColumnLines.Span(0, 1) + 2;
  EXPECT_EQ(bitmap.Pixel(x, 5), GetParam().page);
  EXPECT_EQ(bitmap.Pixel(x + table->ColumnLines.Span(1, 1) - 3, 5), GetParam().page);
}

INSTANTIATE_TEST_SUITE_P(Tables, CellEdges,
                         ::testing::Values(EdgeCase{platform::gfx::kWhite, platform::gfx::kSilver},
                                           EdgeCase{platform::gfx::kSilver, platform::gfx::kWhite}));

TEST(Tables, OwnEdgeColoursAndCellBackground) {
  TablePage page;
  ThtmlTable* table = page.Table({{BorderSy, "1"}, {BorderColorLightSy, "#00ff00"}, {BorderColorDarkSy, "#0000ff"},
                                  {CellPaddingSy, "4"}});
  TCellList* row = page.Row(table, {{BGColorSy, "#ff0000"}});
  page.Cell(row, {}, 10, 20, 10);
  page.LayOut(200);
  const Bitmap bitmap = tree_test::PaintDocument(page.doc, 200, 60);
  // Pixels also hold red in the lowest byte, so "#0000ff" is compared as 0xFF0000 and the row's
  // "#ff0000" as 0x0000FF.
  EXPECT_EQ(bitmap.Pixel(2, 8), 0xFF0000u);                                  // left edge: dark
  EXPECT_EQ(bitmap.Pixel(table->ColumnLines.Span(0, 1) - 1, 8), 0x00FF00u);  // right edge: light
  EXPECT_EQ(bitmap.Pixel(4, 4), 0x0000FFu);                      // the row's colour in the padding
  // The cell starts at 2, its edge takes one pixel and the padding covers 3 to 6, so content
  // begins at 7.
  EXPECT_EQ(bitmap.Pixel(7, 7), 0x000000u);                      // the content (black)
  EXPECT_EQ(bitmap.Pixel(1, 1), platform::gfx::kWhite);          // the spacing
}

TEST(Tables, HitTestsFindTheCellUnderThePoint) {
  TablePage page;
  ThtmlTable* table = page.Table();
  TCellList* row = page.Row(table);
  TCellObj* a = page.Cell(row, {{WidthSy, "100"}}, 60, 60, 20);
  // Distinct names let a probe tell which cell it hit; the cast holds because the stub is the
  // cell's only section.
  static_cast<TFixedSection*>(a->ContentCell()->Items(0))->Name = "a";
  TCellObj* b = page.Cell(row, {{WidthSy, "100"}}, 60, 60, 20);
  static_cast<TFixedSection*>(b->ContentCell()->Items(0))->Name = "b";
  page.LayOut(400);
  tree_test::PaintDocument(page.doc, 400, 100);
  Canvas canvas;
  struct Probe {
    int x, y;
    const char* title;
  } probes[] = {{5, 10, "a"}, {107, 10, "b"}, {100, 10, ""}, {5, table->BoxBottom, ""}, {250, 10, ""}};
  // Each column is 104 wide, so the second cell starts at 106 and its content at 107. The point at
  // x 100 lies in the first cell but beyond its 60 pixels of content, x 250 is right of the table,
  // and the fourth probe lies at the table's bottom; these three give no title.
  for (const Probe& p : probes) {
    std::unique_ptr<TUrlTarget> target;
    TFormControlObj* control = nullptr;
    std::string title;
    page.doc.LinkAt(canvas, p.x, p.y, target, control, title);
    EXPECT_EQ(title, p.title) << p.x << "," << p.y;
  }
  int cx = 0, cy = 0, lh = 0;
  bool inside = false;
  EXPECT_EQ(table->CaretFromPoint(canvas, 107, 10, cx, cy, lh, inside), b->ContentCell()->Items(0)->FirstPos);
  // -1 tells the caller that the point belongs to no cell, so the search can go on elsewhere.
  EXPECT_EQ(table->CaretFromPoint(canvas, 300, 10, cx, cy, lh, inside), -1);
}

TEST(Tables, QueriesWalkTheCells) {
  TablePage page;
  ThtmlTable* table = page.Table();
  TCellList* row = page.Row(table);
  page.Cell(row);
  page.Cell(row);
  page.Cell(page.Row(table));
  page.LayOut();
  char16_t ch = 0;
  TSectionBase* owner = nullptr;
  // Three stubs take positions 0 to 2, so 2 is found in the second row and 4 is past the end.
  EXPECT_TRUE(table->CharAtDocPos(2, ch, owner));
  EXPECT_FALSE(table->CharAtDocPos(4, ch, owner));
  int x = 0, y = 0;
  EXPECT_TRUE(table->CaretToPoint(nullptr, 1, x, y));
  page.doc.SelStart = 0;
  // The end is exclusive: 0 to 3 covers the three stubs, and the copied text shows that the walk
  // crosses from one row to the next without adding a separator.
  page.doc.SelEnd = 3;
  table->CopySelectionText();
  EXPECT_EQ(page.doc.CopyBuffer, u"ccc");
}

}  // namespace
