/*
 * Lays out, paints and queries one table of the document. Prepare turns the parsed rows into a
 * grid in which column and row spans are backed by filler cells; the width passes then gather a
 * minimum, a maximum and a share in thousandths for each column. LayOut fits the columns into the
 * room, measures the rows at those columns and places them, leaving the results in ColumnLines and
 * RowLines. Painting and hit testing read those lines, so they need a finished layout, and CellAt
 * also needs the left edge that painting records. Searches and position lookups just ask the cells
 * in order.
 */
#include "htmlview/tables/html_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "htmlview/parse/symbols.h"
#include "htmlview/style/colors.h"
#include "htmlview/tree/document.h"
#include "htmlview/util/attributes.h"
#include "platform/gfx/canvas.h"
#include "platform/text/rounding.h"

using platform::gfx::Canvas;
using platform::gfx::Rect;
using platform::text::RoundHalfEven;
using platform::text::SaturateToInt;

namespace {

// a * b / c rounded half away from zero (the MulDiv rule, -1 for c = 0),
// with each operand and the result saturated to the int range.
int Scale(std::int64_t a, std::int64_t b, std::int64_t c) {
  // The divisor is saturated before it is tested, and the product of two saturated operands fits
  // in 64 bits. The sign is set aside and half the divisor added, so Scale(5, 1, 2) is (5 + 1) / 2
  // = 3 and Scale(-5, 1, 2) is -3.
  const std::int64_t sc = SaturateToInt(c);
  if (sc == 0) return -1;
  const std::int64_t p = std::int64_t{SaturateToInt(a)} * SaturateToInt(b);
  const std::uint64_t pa = p < 0 ? 0 - static_cast<std::uint64_t>(p) : static_cast<std::uint64_t>(p);
  const std::uint64_t ca = sc < 0 ? static_cast<std::uint64_t>(-sc) : static_cast<std::uint64_t>(sc);
  const std::uint64_t q = (pa + ca / 2) / ca;
  const bool negative = (p < 0) != (sc < 0);
  if (q > static_cast<std::uint64_t>(INT32_MAX)) return negative ? INT32_MIN : INT32_MAX;
  return negative ? -static_cast<int>(q) : static_cast<int>(q);
}

// Adds up v[from] to v[to - 1] in 64 bits, so that many wide columns cannot overflow. An end
// beyond the vector is cut back to its size; the default end therefore means the whole vector.
std::int64_t Sum(const std::vector<int>& v, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  to = std::min(to, v.size());
  std::int64_t s = 0;
  for (std::size_t i = from; i < to; ++i) s += v[i];
  return s;
}

// A cell of the grid with its place, for the span-ordered passes.
struct GridCell {
  // Cut to the columns left in the table, so Col + Span does not pass ColumnCount and the span
  // loops can index the column vectors directly.
  int Span;
  int Row;
  int Col;
  TCellObj* Cell;
};

// Keeps the document's table nesting level and placement flag for the
// duration of one table layout and gives them back on every exit. The
// layout changes what the table's width range gives (the shared-out
// columns stay in ColMin and ColMax), so width ranges kept before it, and
// during it, are not used after it.
class NestingScope {
 public:
  explicit NestingScope(TSectionList* document) : document_(document) {
    if (!document_) return;
    // LayOut switches the flag on for a table at level 1 while this scope is alive; the saved
    // value is what ends that again. A null document makes the whole scope do nothing.
    savedFlag_ = document_->TablePlacementPass;
    ++document_->TableNestLevel;
    document_->NewWidthRangeEpoch();
  }
  ~NestingScope() {
    if (!document_) return;
    --document_->TableNestLevel;
    document_->TablePlacementPass = savedFlag_;
    document_->NewWidthRangeEpoch();
  }
  NestingScope(const NestingScope&) = delete;
  NestingScope& operator=(const NestingScope&) = delete;

 private:
  TSectionList* document_;
  bool savedFlag_ = false;
};

}  // namespace

// Attributes are applied in the order they come, so a later one overrides an earlier one: a
// general border color after a light one replaces it again. Negative spacing and padding and
// colors that do not parse leave the field as it was.
ThtmlTable::ThtmlTable(TSectionList* document, const TAttributeList* attributes) : TSectionBase(document) {
  if (!attributes) return;
  for (const auto& owned : *attributes) {
    const TAttribute& a = *owned;
    std::int32_t color = 0;
    switch (a.Which) {
      case BorderSy:
        // A border attribute without a text means a border of 1; with a text its value is held
        // between 0 and kMaxTableBorder.
        BorderAttr = a.Text.empty() ? 1 : std::clamp(a.Value, 0, kMaxTableBorder);
        break;
      case CellSpacingSy:
        if (a.Value >= 0) CellGap = std::min(a.Value, kMaxCellSpacing);
        break;
      case CellPaddingSy:
        if (a.Value >= 0) CellPad = std::min(a.Value, kMaxCellPadding);
        break;
      case BorderColorSy:
        if (ParseColor(a.Text, false, color)) LightEdgeColor = DarkEdgeColor = static_cast<platform::gfx::Color>(color);
        break;
      case BorderColorLightSy:
        if (ParseColor(a.Text, false, color)) LightEdgeColor = static_cast<platform::gfx::Color>(color);
        break;
      case BorderColorDarkSy:
        if (ParseColor(a.Text, false, color)) DarkEdgeColor = static_cast<platform::gfx::Color>(color);
        break;
      default:
        break;
    }
  }
}

// Copies the rows for another document. Prepared goes along with them, so a clone of a prepared
// table skips Prepare; that is why the column vectors get their size here, from ColumnCount. They
// start at zero because the clone's widths are worked out by its own layout.
ThtmlTable::ThtmlTable(TSectionList* target, const ThtmlTable& source)
    : TSectionBase(target, source),
      Prepared(source.Prepared),
      BorderAttr(source.BorderAttr),
      IsFloat(source.IsFloat),
      ColumnCount(source.ColumnCount),
      TotalWidth(source.TotalWidth),
      GivenWidth(source.GivenWidth),
      HasPixelWidthCell(source.HasPixelWidthCell),
      TotalHeight(source.TotalHeight),
      CellPad(source.CellPad),
      CellGap(source.CellGap),
      LightEdgeColor(source.LightEdgeColor),
      DarkEdgeColor(source.DarkEdgeColor),
      RowLines(source.RowLines),
      ColumnLines(source.ColumnLines) {
  for (const auto& row : source.RowList) RowList.Add(std::make_unique<TCellList>(target, *row));
  if (source.ColGroupSpecs) ColGroupSpecs = std::make_unique<std::vector<TColObj>>(*source.ColGroupSpecs);
  const auto n = static_cast<std::size_t>(std::max(0, ColumnCount));
  ColWidths.assign(n, 0);
  ColMax.assign(n, 0);
  ColMin.assign(n, 0);
  ColPermille.assign(n, 0);
  // The background color is carried over only when the target document asks for table backgrounds.
  if (target && target->PrintTableBackground) {
    HasBgColor = source.HasBgColor;
    BgColor = source.BgColor;
  }
}

ThtmlTable::~ThtmlTable() = default;

std::unique_ptr<TSectionBase> ThtmlTable::CloneFor(TSectionList* target) const {
  return std::make_unique<ThtmlTable>(target, *this);
}

// Collects one column's spec, in column order, until Prepare applies the list to the cells and
// drops it. A spec added after that has no effect on the grid, as Prepare runs once.
void ThtmlTable::AddColumnSpec(int width, bool isPercent, TAlignCode vAlign, const std::string& alignText) {
  if (!ColGroupSpecs) ColGroupSpecs = std::make_unique<std::vector<TColObj>>();
  ColGroupSpecs->push_back(TColObj{width, isPercent, alignText, vAlign});
}

void ThtmlTable::AddRow(std::unique_ptr<TCellList> row) {
  if (!row) return;
  row->ShrinkToFit();  // a row's cells are all there
  RowList.Add(std::move(row));
}

// --- the grid -------------------------------------------------------------------

void ThtmlTable::Prepare() {
  if (Prepared) return;
  const int rows = static_cast<int>(RowList.Count());
  // The page's budget of filler cells (a table without a document gets one of its own).
  int ownBudget = 0;
  int& fillersMade = Document ? Document->TableFillerCells : ownBudget;
  // With nothing left the table still gets a grid: column spans shrink to 1 and row spans end in
  // the row where they start.
  std::int64_t fillersLeft = std::max(0, kMaxFillerCellsPerPage - fillersMade);
  const std::int64_t budget = fillersLeft;
  bool pixel = false;
  bool spansRows = false;
  ColumnCount = 0;
  // Cells mostly come with the box of the cell prepared before them (held
  // here so that its address stays its own): they take that cell's
  // prepared box then.
  TCellBoxRef lastGiven;
  const TCellObj* lastPrepared = nullptr;
  for (int i = 0; i < rows; ++i) {
    TCellList& row = *RowList[static_cast<std::size_t>(i)];
    row.InheritRowColor();
    auto prepareCell = [&](TCellObj& cell) {
      const TCellBox* given = cell.SharedBox();
      // A row with a picture prepares each of its cells separately, because the picture goes into
      // the cell defaults. Such a cell is not kept as a model for the next one either.
      if (given && given == lastGiven.get() && lastPrepared && !row.Picture) {
        cell.ShareBoxOf(*lastPrepared);
      } else {
        cell.ApplyCellDefaults(CellPad, row.Picture.get(), BorderAttr > 0);
        // Done after the defaults, so that a box which has a color by then keeps it and the
        // table's color fills in only where there is none.
        if (HasBgColor && !cell.Box().HasBgColor) cell.SetBgColor(BgColor);
        lastGiven = TCellBoxRef(given);
        lastPrepared = given && !row.Picture ? &cell : nullptr;
      }
      if (cell.Box().GivenWidthValue > 0 && !cell.Box().WidthIsPermille) pixel = true;
      // A row span stays within the table and is at least 1: in a table of 5 rows, a cell in row
      // index 3 that asks for 9 rows gets 2.
      cell.RowSpanCount = std::max(1, std::min<int>(cell.RowSpanCount, rows - i));
      if (cell.RowSpanCount > 1) spansRows = true;
    };
    // Any count other than 1 takes the slower path below, including 0 or less, which is brought to
    // 1 there.
    const bool spansColumns =
        std::any_of(row.begin(), row.end(), [](const auto& cell) { return cell && cell->ColSpanCount != 1; });
    if (!spansColumns) {
      // No fillers to make: the cells stay where they are.
      for (const auto& cell : row)
        if (cell) prepareCell(*cell);
      ColumnCount = std::max(ColumnCount, static_cast<int>(row.Count()));
      continue;
    }
    // Take the cells out and put them back with the fillers of their
    // column spans right after each (one pass, not an insert per filler).
    std::vector<std::unique_ptr<TCellObj>> cells;
    cells.reserve(row.Count());
    while (!row.Empty()) cells.push_back(row.Extract(row.Count() - 1));
    // The cells were taken from the end of the row, so they are turned round to get their old
    // order back.
    std::reverse(cells.begin(), cells.end());
    for (auto& owned : cells) {
      TCellObj* cell = owned.get();
      // A null cell goes back too, so that the cells after it keep their columns.
      row.Add(std::move(owned));
      if (!cell) continue;
      prepareCell(*cell);
      // The span is cut to what the budget allows, and the cell's count is made to match the
      // fillers really added: a span of 4 with 2 fillers left gives 2 fillers and a span of 3.
      const int fillers = static_cast<int>(std::min<std::int64_t>(cell->ColSpanCount - 1, fillersLeft));
      cell->ColSpanCount = 1 + std::max(0, fillers);
      // The fillers carry the cell's row span, so the row-span pass treats each of their columns
      // like the cell's own and a cell spanning both ways reserves its whole rectangle.
      for (int n = 0; n < fillers; ++n)
        row.Add(TCellObj::Filler(cell->RowSpanCount >= 2 ? cell->RowSpanCount : 1));
      fillersLeft -= std::max(0, fillers);
    }
    ColumnCount = std::max(ColumnCount, static_cast<int>(row.Count()));
  }
  HasPixelWidthCell = pixel;

  // Row spans: the rows below get a filler in the spanned column.
  for (int c = 0; spansRows && c < ColumnCount; ++c) {
    for (int i = 0; i < rows; ++i) {
      TCellList& row = *RowList[static_cast<std::size_t>(i)];
      if (static_cast<std::size_t>(c) >= row.Count()) continue;
      TCellObj* cell = row[static_cast<std::size_t>(c)];
      if (!cell) continue;
      // Fillers made for row spans have a count of 0, so the loop below does nothing for them and
      // they do not spread further.
      cell->RowSpanCount = std::min<int>(cell->RowSpanCount, rows - i);
      for (int k = 1; k < cell->RowSpanCount; ++k) {
        TCellList& below = *RowList[static_cast<std::size_t>(i + k)];
        // A lower row that is too short is first padded up to column c, then gets the filler
        // itself. For c = 3 and a row of 1 cell that is 2 + 1 = 3 fillers, and the budget must
        // cover them all before any is made.
        const std::int64_t needed = std::max<std::int64_t>(0, c - static_cast<std::int64_t>(below.Count())) + 1;
        if (needed > fillersLeft) {
          cell->RowSpanCount = k;  // the span ends where the budget does
          break;
        }
        fillersLeft -= needed;
        while (below.Count() < static_cast<std::size_t>(c)) below.AppendCell(TCellObj::Filler(0));
        below.Insert(static_cast<std::size_t>(c), TCellObj::Filler(0));
      }
    }
  }
  // Charges the fillers made here to the page, so that the tables prepared later share what
  // remains.
  fillersMade += static_cast<int>(budget - fillersLeft);
  // Fillers for row spans can make a row longer than any was before, so the column count is taken
  // again.
  for (const auto& row : RowList) ColumnCount = std::max(ColumnCount, static_cast<int>(row->Count()));

  // A spec with a width of 0 or less leaves its column alone, and specs beyond the end of a row
  // are passed over.
  if (ColGroupSpecs) {
    const auto& colSpecs = *ColGroupSpecs;
    for (const auto& row : RowList) {
      const std::size_t end = std::min(row->Count(), static_cast<std::size_t>(ColumnCount));
      for (std::size_t c = 0; c < end && c < colSpecs.size(); ++c) {
        TCellObj* cell = row->Items(c);
        if (!cell || colSpecs[c].WidthValue <= 0) continue;
        cell->SetGivenWidth(colSpecs[c].WidthValue, colSpecs[c].WidthIsPercent);
      }
    }
    bool anyPixel = false;
    for (const auto& row : RowList)
      for (const auto& cell : *row)
        if (cell && cell->Box().GivenWidthValue > 0 && !cell->Box().WidthIsPermille) anyPixel = true;
    // The specs may have changed the widths of cells, so the flag is worked out afresh instead of
    // being kept from the first pass. It decides between the pixel and the percentage method in
    // WidthRange and LayOut.
    HasPixelWidthCell = anyPixel;
    ColGroupSpecs.reset();
  }

  const auto n = static_cast<std::size_t>(ColumnCount);
  ColWidths.assign(n, 0);
  ColMax.assign(n, 0);
  ColMin.assign(n, 0);
  ColPermille.assign(n, 0);
  Prepared = true;
}

// The real cells that span columns, by span width, then row, then column.
static std::vector<GridCell> CellsByColSpan(const TFreeList<TCellList>& rows, int columns) {
  std::vector<GridCell> cells;
  std::size_t slots = 0;
  for (const auto& row : rows) slots += row->Count();
  cells.reserve(slots);
  for (std::size_t i = 0; i < rows.Count(); ++i) {
    const TCellList& row = *rows[i];
    for (std::size_t c = 0; c < row.Count() && c < static_cast<std::size_t>(columns); ++c)
      if (TCellObj* cell = row[c]; cell && cell->ColSpanCount >= 1 && cell->ContentCell())
        cells.push_back(GridCell{std::min<int>(cell->ColSpanCount, columns - static_cast<int>(c)), static_cast<int>(i),
                                 static_cast<int>(c), cell});
  }
  const auto bySpan = [](const GridCell& a, const GridCell& b) { return a.Span < b.Span; };
  // Mostly every cell spans one column: then they are in order already.
  if (!std::is_sorted(cells.begin(), cells.end(), bySpan)) std::stable_sort(cells.begin(), cells.end(), bySpan);
  return cells;
}

// Gathers each column's minimum and maximum from its cells and returns their sums, without the
// closing gap that WidthRange adds. A pixel width raises a cell's maximum and never pushes it
// below the minimum.
void ThtmlTable::MinMaxPixel(Canvas& canvas, int& minWidth, int& maxWidth) {
  const int stamp = Document ? Document->LayoutCount : -2;
  if (WidthStamp != stamp) {
    std::fill(ColMax.begin(), ColMax.end(), 0);
    std::fill(ColMin.begin(), ColMin.end(), 0);
    // Emptied row heights make LayOut measure the rows again, as heights found at other widths no
    // longer hold.
    RowHeights.clear();
    const TCellObj* twin = nullptr;  // the cell measured last
    for (const GridCell& g : CellsByColSpan(RowList, ColumnCount)) {
      TCellObj& cell = *g.Cell;
      int mn = 0, mx = 0;
      // When the cell can take its range from the one measured just before, the measuring is
      // spared; otherwise it is measured in full.
      if (!twin || !cell.ContentCell()->WidthRangeOfTwin(*twin->ContentCell(), mn, mx))
        cell.ContentCell()->WidthRange(canvas, mn, mx);
      twin = &cell;
      // Each column carries one gap along with the cell's horizontal spaces. Two columns with 50
      // of content, no such spaces and a gap of 2 come to 52 each, and the closing gap makes the
      // table 106 wide.
      const int d = cell.HSpaceSum() + CellGap;
      mn = SaturateToInt(std::int64_t{mn} + d);
      mx = SaturateToInt(std::int64_t{mx} + d);
      const bool pixelWidth = cell.Box().GivenWidthValue > 0 && !cell.Box().WidthIsPermille;
      const auto c = static_cast<std::size_t>(g.Col);
      if (g.Span == 1) {
        if (pixelWidth) mx = std::max(mn, SaturateToInt(std::int64_t{cell.Box().GivenWidthValue} + d));
        ColMin[c] = std::max(ColMin[c], mn);
        ColMax[c] = std::max(ColMax[c], mx);
        continue;
      }
      if (pixelWidth) mx = mn = std::max(mn, cell.Box().GivenWidthValue);
      const std::size_t end = c + static_cast<std::size_t>(g.Span);
      for (auto [values, wanted] : {std::pair{&ColMin, mn}, std::pair{&ColMax, mx}}) {
        std::vector<int>& v = *values;
        // Only the shortage is spread, in proportion to what the columns have: 30 and 60 under a
        // cell that wants 120 lack 30 and become 40 and 80. Columns that are all empty give no
        // proportion, so the first takes everything.
        const std::int64_t spanned = Sum(v, c, end);
        if (spanned >= wanted) continue;
        if (spanned <= 0) {
          v[c] = wanted;
        } else {
          for (std::size_t k = c; k < end; ++k) v[k] = SaturateToInt(v[k] + std::int64_t{Scale(v[k], wanted - spanned, spanned)});
        }
      }
    }
  }
  minWidth = SaturateToInt(Sum(ColMin));
  maxWidth = SaturateToInt(Sum(ColMax));
}

// Like MinMaxPixel, but also gathers each column's share in thousandths. The columns are measured
// again only when the layout count differs from the stamp; otherwise the sums are those of the
// vectors as they stand, including what FitPercent may have changed in them.
void ThtmlTable::MinMaxPercent(Canvas& canvas, int referenceWidth, int& minWidth, int& maxWidth) {
  const int stamp = Document ? Document->LayoutCount : -2;
  if (WidthStamp != stamp) {
    WidthStamp = stamp;
    std::fill(ColMax.begin(), ColMax.end(), 0);
    std::fill(ColMin.begin(), ColMin.end(), 0);
    std::fill(ColPermille.begin(), ColPermille.end(), 0);
    RowHeights.clear();
    const TCellObj* twin = nullptr;  // the cell measured last
    for (const GridCell& g : CellsByColSpan(RowList, ColumnCount)) {
      TCellObj& cell = *g.Cell;
      // The share the cell asks for. A pixel width is turned into a share of the reference width,
      // at most the whole: 200 of 800 gives 250.
      int p = 0;
      if (cell.Box().WidthIsPermille)
        p = cell.Box().GivenWidthValue;
      else if (cell.Box().GivenWidthValue > 0 && referenceWidth > 0)
        p = std::min(1000, Scale(cell.Box().GivenWidthValue, 1000, referenceWidth));
      int mn = 0, mx = 0;
      if (!twin || !cell.ContentCell()->WidthRangeOfTwin(*twin->ContentCell(), mn, mx))
        cell.ContentCell()->WidthRange(canvas, mn, mx);
      twin = &cell;
      const int d = cell.HSpaceSum() + CellGap;
      mn = SaturateToInt(std::int64_t{mn} + d);
      mx = SaturateToInt(std::int64_t{mx} + d);
      const auto c = static_cast<std::size_t>(g.Col);
      if (g.Span == 1) {
        ColMax[c] = std::max(ColMax[c], mx);
        ColMin[c] = std::max(ColMin[c], mn);
        ColPermille[c] = std::max(ColPermille[c], p);
        continue;
      }
      const std::size_t end = c + static_cast<std::size_t>(g.Span);
      // Sums and shortages are taken before any column changes, because the shares below are
      // worked out against these old totals.
      const std::int64_t sMax = Sum(ColMax, c, end), sMin = Sum(ColMin, c, end);
      std::int64_t permilles = 0;
      int z = 0;
      for (std::size_t k = c; k < end; ++k) {
        if (ColPermille[k] > 0)
          permilles += ColPermille[k];
        else
          ++z;
      }
      const std::int64_t dMin = mn - sMin, dMax = mx - sMax;
      if (p > 0 || permilles > 0) {
        // Where every column has a share but they add up to less than the cell's, all are scaled
        // up: 200 and 300 under a cell of 1000 become 400 and 600.
        if (z == 0 && permilles < p) {
          for (std::size_t k = c; k < end; ++k) ColPermille[k] = Scale(ColPermille[k], p, permilles);
        } else if (z > 0) {
          // Columns without a share split what the cell asks for beyond the others equally: a cell
          // of 500 over one column of 200 and two without gives those two 150 each.
          const std::int64_t a = std::max<std::int64_t>(0, (p - permilles) / z);
          if (a > 0)
            for (std::size_t k = c; k < end; ++k)
              if (ColPermille[k] <= 0) ColPermille[k] = static_cast<int>(std::min<std::int64_t>(a, 1000));
        }
        const std::int64_t b = std::max<std::int64_t>(permilles, p);
        // The minima grow before the maxima, since their shares may read ColMax, which must still
        // match sMax here. Shares in thousandths are used when every column has one, or when the
        // maxima are all zero and give no proportion.
        if (dMin > 0)
          for (std::size_t k = c; k < end; ++k)
            ColMin[k] = SaturateToInt(ColMin[k] + std::int64_t{z <= 0 || sMax <= 0 ? Scale(dMin, ColPermille[k], b)
                                                                                    : Scale(dMin, ColMax[k], sMax)});
        if (dMax > 0)
          for (std::size_t k = c; k < end; ++k) ColMax[k] = SaturateToInt(ColMax[k] + std::int64_t{Scale(dMax, ColPermille[k], b)});
      } else {
        // No shares at all: the columns are scaled to the wanted sum, or split evenly when they
        // are all zero. The first column takes the rounding remainder, so 100 over three empty
        // columns gives 34, 33 and 33.
        for (auto [values, wanted, spanned, grow] :
             {std::tuple{&ColMin, mn, sMin, dMin}, std::tuple{&ColMax, mx, sMax, dMax}}) {
          if (grow <= 0) continue;
          std::vector<int>& v = *values;
          for (std::size_t k = c; k < end; ++k) v[k] = spanned == 0 ? wanted / g.Span : Scale(wanted, v[k], spanned);
          v[c] = SaturateToInt(v[c] + (wanted - Sum(v, c, end)));
        }
      }
    }
  }
  minWidth = SaturateToInt(Sum(ColMin));
  maxWidth = SaturateToInt(Sum(ColMax));
}

// Gives the width range of the whole table. The closing gap is added once here, and a given width
// is a lower limit for both ends. The reference of 0 passed for a table without a given width
// converts nothing, as no cell has a pixel width on that path.
void ThtmlTable::WidthRange(Canvas& canvas, int& minWidth, int& maxWidth) {
  Prepare();
  if (!HasPixelWidthCell || GivenWidth > 0)
    MinMaxPercent(canvas, GivenWidth, minWidth, maxWidth);
  else
    MinMaxPixel(canvas, minWidth, maxWidth);
  minWidth = std::max(SaturateToInt(std::int64_t{minWidth} + CellGap), GivenWidth);
  maxWidth = std::max(SaturateToInt(std::int64_t{maxWidth} + CellGap), GivenWidth);
}

// --- width distribution ---------------------------------------------------------

void ThtmlTable::FitPixel(Canvas& canvas, int available) {
  int mn = 0, mx = 0;
  MinMaxPixel(canvas, mn, mx);
  if (available < mn) {
    ColWidths = ColMin;
    return;
  }
  if (available >= mx) {
    ColWidths = ColMax;
    return;
  }
  // Each column goes the same part of the way from minimum to maximum. Minima of 50 and 50, maxima
  // of 100 and 200 and a room of 160 use 60 of the 200 between the sums, giving 65 and 95. The two
  // returns above ensure that the divisor is not 0.
  for (std::size_t c = 0; c < ColWidths.size(); ++c)
    ColWidths[c] = ColMin[c] + Scale(std::int64_t{ColMax[c]} - ColMin[c], std::int64_t{available} - mn,
                                     std::int64_t{mx} - mn);
  // Rounding can leave the sum a few pixels off. One pixel per column is handed out or taken back
  // from the left, and a column whose minimum equals its maximum gives none back.
  std::int64_t diff = available - Sum(ColWidths);
  for (std::size_t c = 0; c < ColWidths.size() && diff != 0; ++c) {
    if (diff > 0) {
      ++ColWidths[c];
      --diff;
    } else if (ColMin[c] < ColMax[c]) {
      --ColWidths[c];
      ++diff;
    }
  }
}

// Fills exactly the given width. Columns with a share start at that share of the room, or at their
// minimum if that is not smaller, in which case they count as fixed; the others start at their
// minimum. What is then missing or too much is spread in the steps below.
void ThtmlTable::FitGivenWidth(int available) {
  const std::size_t n = ColWidths.size();
  std::vector<bool> fixed(n, false);
  int withoutPercent = 0;
  std::int64_t slack = 0, q = 0;
  for (std::size_t c = 0; c < n; ++c) {
    const int p = ColPermille[c];
    if (p <= 0) {
      ColWidths[c] = ColMin[c];
      ++withoutPercent;
      slack += std::max(0, ColMax[c] - ColMin[c]);
      continue;
    }
    // With 600 available, a share of 250 asks for 150.
    const int w = Scale(available, p, 1000);
    if (ColMin[c] < w) {
      ColWidths[c] = w;
      q += p;
    } else {
      ColWidths[c] = ColMin[c];
      fixed[c] = true;
    }
  }
  auto isOpenPercent = [&](std::size_t c) { return ColPermille[c] > 0 && !fixed[c]; };
  std::int64_t diff = Sum(ColWidths) - available;
  if (diff < 0) {
    const std::int64_t room = -diff;
    // Missing width goes to the columns with a share only when there are no others, so that
    // percentages otherwise stay exact.
    if (withoutPercent == 0) {
      if (q > 0)
        for (std::size_t c = 0; c < n; ++c)
          if (isOpenPercent(c)) ColWidths[c] = SaturateToInt(ColWidths[c] + std::int64_t{Scale(room, ColPermille[c], q)});
    } else if (slack > 0 && slack >= room / 4) {
      // The columns without a share grow by how far each is from its maximum, provided that this
      // slack is at least a quarter of the room: 100 of slack is enough for a room of 400. With
      // less, a few nearly full columns would take it all, so the other branch splits evenly.
      for (std::size_t c = 0; c < n; ++c)
        if (ColPermille[c] <= 0)
          ColWidths[c] = SaturateToInt(ColWidths[c] + std::int64_t{Scale(room, std::max(0, ColMax[c] - ColMin[c]), slack)});
    } else {
      for (std::size_t c = 0; c < n; ++c)
        if (ColPermille[c] <= 0) ColWidths[c] = SaturateToInt(ColWidths[c] + room / withoutPercent);
    }
  } else if (diff > 0) {
    // Before anything is taken off, columns that their part of the excess would push below the
    // minimum are set to it and fixed. What such a column gives up leaves diff and its share
    // leaves q, which raises the load on the others, so the test is repeated, at most 4 times.
    for (int pass = 0; pass < 4; ++pass) {
      bool fixedOne = false;
      for (std::size_t c = 0; c < n && q > 0; ++c) {
        if (!isOpenPercent(c)) continue;
        if (ColWidths[c] - std::int64_t{Scale(diff, ColPermille[c], q)} < ColMin[c]) {
          fixed[c] = true;
          q -= ColPermille[c];
          diff += std::int64_t{ColMin[c]} - ColWidths[c];
          ColWidths[c] = ColMin[c];
          fixedOne = true;
        }
      }
      if (!fixedOne) break;
    }
    if (q > 0)
      for (std::size_t c = 0; c < n; ++c)
        if (isOpenPercent(c)) ColWidths[c] = SaturateToInt(ColWidths[c] - std::int64_t{Scale(diff, ColPermille[c], q)});
  }
  // Final repair: an excess from the first column that is not fixed, a
  // shortfall to the first column.
  const std::int64_t rest = Sum(ColWidths) - available;
  if (rest > 0) {
    for (std::size_t c = 0; c < n; ++c)
      if (!fixed[c]) {
        ColWidths[c] = SaturateToInt(ColWidths[c] - rest);
        break;
      }
  } else if (rest < 0 && n > 0) {
    ColWidths[0] = SaturateToInt(ColWidths[0] - rest);
  }
}

// Shares out the room for a table without a given width. Shares that add up to 1 to 1000 are
// honored as far as the minima allow; with none, or with more than 1000 in all, the columns are
// just interpolated between minimum and maximum. LayOut calls this only when the minima fit.
void ThtmlTable::FitPercent(int minWidth, int maxWidth, int available) {
  const std::size_t n = ColWidths.size();
  if (n == 0) return;
  std::int64_t mn = minWidth, mx = maxWidth;
  const std::int64_t total = Sum(ColPermille);
  if (total > 0 && total <= 1000) {
    std::int64_t a = 0, r = 0;
    for (std::size_t c = 0; c < n; ++c) {
      // The table width at which this column reaches its maximum: a maximum of 100 at a share of
      // 250 needs 400. The largest such width counts.
      if (ColPermille[c] > 0)
        a = std::max<std::int64_t>(a, Scale(ColMax[c], 1000, ColPermille[c]));
      else
        r += ColMax[c];
    }
    // The other columns must fit into the share that is left: maxima of 300 in all beside a share
    // of 250 need 300 * 1000 / 750 = 400. When no share is left the formula would divide by 0, so
    // a fixed width stands in if those columns have content.
    const std::int64_t b = total < 1000 ? Scale(r, 1000, 1000 - total) : (r > 0 ? 30000 : 0);
    const std::int64_t natural = std::max(a, b);
    if (available >= natural) {
      // Every column reaches its maximum at its percentage: the table is
      // that wide, narrower than the room.
      const int others = Scale(natural, 1000 - total, 1000);
      for (std::size_t c = 0; c < n; ++c)
        ColWidths[c] = ColPermille[c] > 0 ? Scale(natural, ColPermille[c], 1000)
                                          : (r > 0 ? Scale(others, ColMax[c], r) : 0);
      return;
    }
    std::int64_t previous = 0x0FFFFFFF;
    // Shrinks the shares until they fit beside the minima of the other columns. Each round aims at
    // least one lower than the round before, so rounding cannot hold the loop at one value.
    for (;;) {
      std::int64_t fixedSum = 0, percentSum = 0;
      int percentColumns = 0;
      for (std::size_t c = 0; c < n; ++c) {
        // A share that gives less than the column's minimum is dropped, and the column is treated
        // as one without a share from then on.
        if (ColPermille[c] > 0 && Scale(available, ColPermille[c], 1000) < ColMin[c]) ColPermille[c] = 0;
        if (ColPermille[c] > 0) {
          percentSum += Scale(available, ColPermille[c], 1000);
          ++percentColumns;
        } else {
          fixedSum += ColMin[c];
        }
      }
      if (percentColumns <= 0 || percentSum <= 0) break;
      if (available < fixedSum + percentSum) {
        const std::int64_t next = std::min(available - fixedSum, previous - 1);
        previous = next;
        for (std::size_t c = 0; c < n; ++c)
          if (ColPermille[c] > 0) ColPermille[c] = Scale(ColPermille[c], next, percentSum);
        continue;
      }
      // Equal minimum and maximum pin the columns with a share, so the interpolation below moves
      // only the others. The sums must be taken again to match.
      for (std::size_t c = 0; c < n; ++c)
        if (ColPermille[c] > 0) ColMin[c] = ColMax[c] = Scale(available, ColPermille[c], 1000);
      mn = Sum(ColMin);
      mx = Sum(ColMax);
      break;
    }
  }
  // Interpolation between the minima and maxima.
  for (std::size_t c = 0; c < n; ++c)
    ColWidths[c] = mx == mn ? SaturateToInt(ColMin[c] + (available - mn) / static_cast<std::int64_t>(n))
                            : SaturateToInt(ColMin[c] + std::int64_t{Scale(std::int64_t{ColMax[c]} - ColMin[c],
                                                                           available - mn, mx - mn)});
  // What rounding leaves goes to the column with the widest range between minimum and maximum, the
  // first one on a tie, so that the sum meets the room exactly.
  const std::int64_t diff = available - Sum(ColWidths);
  if (diff != 0) {
    std::size_t widest = 0;
    for (std::size_t c = 1; c < n; ++c)
      if (ColMax[c] - ColMin[c] > ColMax[widest] - ColMin[widest]) widest = c;
    if (mx == mn) widest = 0;
    ColWidths[widest] = SaturateToInt(ColWidths[widest] + diff);
  }
}

// --- row heights ------------------------------------------------------------------

void ThtmlTable::RowHeightsPass(Canvas& canvas, int availableHeight) {
  const std::size_t rows = RowList.Count();
  if (rows == 0) return;
  // The cells are measured at these columns: a cell laid out at others
  // is laid out again rather than moved into place.
  TGridLines columns;
  columns.Assign(ColWidths, ColWidths.size());
  if (!(columns == ColumnLines)) {
    for (const auto& row : RowList) row->ForgetLayouts();
    ColumnLines = std::move(columns);
  }
  const std::int64_t avail = std::int64_t{availableHeight} - CellGap;
  RowHeights.assign(rows, 0);
  std::vector<std::int64_t> natural(rows, 0), wanted(rows, 0);
  std::vector<bool> hasHeight(rows, false);
  const int percentBase =
      SaturateToInt(std::max<std::int64_t>(0, avail - static_cast<std::int64_t>(rows) * CellGap));

  // Rows with cells that start there, by the number of rows they span:
  // every row for one row, the others only where such a cell starts.
  std::vector<std::pair<int, std::size_t>> spans;
  for (std::size_t i = 0; i < rows; ++i) {
    spans.emplace_back(1, i);
    std::vector<int> seen;
    for (const auto& cell : *RowList[i])
      if (cell && cell->ContentCell() && cell->ColSpanCount >= 1 && cell->RowSpanCount > 1 &&
          std::find(seen.begin(), seen.end(), static_cast<int>(cell->RowSpanCount)) == seen.end()) {
        seen.push_back(cell->RowSpanCount);
        spans.emplace_back(static_cast<int>(cell->RowSpanCount), i);
      }
  }
  // Single rows come first and wider spans later, so a spanning cell is compared with rows that
  // already hold their own cells.
  std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  for (const auto& [j, i] : spans) {
    if (i + static_cast<std::size_t>(j) > rows) continue;
    const TRowMeasure m = RowList[i]->MeasureRow(canvas, ColumnLines, j, percentBase, CellGap);
    const std::int64_t h = std::int64_t{m.Natural} + CellGap, w = std::int64_t{m.Wanted} + CellGap;
    if (j == 1) {
      natural[i] = h;
      wanted[i] = w;
      hasHeight[i] = m.HasHeight;
      continue;
    }
    if (h <= CellGap) continue;
    const std::size_t end = i + static_cast<std::size_t>(j);
    // A height given on a spanning cell counts for all the rows it covers, so they get no part of
    // the extra height shared out at the end.
    for (std::size_t k = i; k < end; ++k) hasHeight[k] = hasHeight[k] || m.HasHeight;
    for (auto [values, target] : {std::pair{&natural, h}, std::pair{&wanted, w}}) {
      std::vector<std::int64_t>& v = *values;
      std::int64_t sum = 0;
      for (std::size_t k = i; k < end; ++k) sum += v[k];
      if (sum >= target) continue;
      // The shortage is split evenly and the last row takes the remainder: rows of 20, 30 and 30
      // under a cell of 100 lack 20, get 6 each and end as 26, 36 and 38.
      const std::int64_t each = (target - sum) / j;
      for (std::size_t k = i; k < end; ++k) v[k] += each;
      v[end - 1] += target - sum - each * j;
    }
  }

  std::int64_t nSum = 0, wSum = 0;
  std::size_t withoutHeight = 0;
  for (std::size_t i = 0; i < rows; ++i) {
    nSum += natural[i];
    wSum += wanted[i];
    if (!hasHeight[i]) ++withoutHeight;
  }
  std::vector<std::int64_t> heights = natural;
  // Natural heights that already fill the room stay as they are; this also covers an available
  // height of 0, so a table without a height is not stretched.
  if (nSum >= avail || wSum <= 0) {
    // The naturals.
  } else if (wSum >= avail) {
    // This scaling and the next are done in floating point and rounded
    // halves to even; the share of rows without a height below is a
    // truncating division.
    std::int64_t used = 0;
    // Each row goes part of the way from natural to wanted: naturals of 20 and 20, wanted 60 and
    // 100 and a room of 100 give 40 and 60. The divisor is above 0, since nSum is below avail and
    // wSum is not. The last row takes what is left, which absorbs the rounding.
    for (std::size_t i = 0; i + 1 < rows; ++i) {
      heights[i] = natural[i] + RoundHalfEven(static_cast<double>(wanted[i] - natural[i]) *
                                              static_cast<double>(avail - nSum) / static_cast<double>(wSum - nSum));
      used += heights[i];
    }
    heights[rows - 1] = avail - used;
  } else if (withoutHeight == 0) {
    std::int64_t used = 0;
    // Every row has a height and together they fall short, so all are stretched in proportion,
    // again with the last row closing the sum.
    for (std::size_t i = 0; i + 1 < rows; ++i) {
      heights[i] = RoundHalfEven(static_cast<double>(wanted[i]) * static_cast<double>(avail) / static_cast<double>(wSum));
      used += heights[i];
    }
    heights[rows - 1] = avail - used;
  } else {
    heights = wanted;
    // Rows with a height keep it and the others share the rest evenly. Wanted heights of 50, 50
    // and 50 in a room of 300 with two rows without a height give each of those 75 more; the last
    // of them also takes the remainder of the division.
    const std::int64_t extra = (avail - wSum) / static_cast<std::int64_t>(withoutHeight);
    std::int64_t given = 0;
    std::size_t last = 0;
    for (std::size_t i = 0; i < rows; ++i)
      if (!hasHeight[i]) {
        heights[i] += extra;
        given += extra;
        last = i;
      }
    heights[last] += (avail - wSum) - given;
  }
  for (std::size_t i = 0; i < rows; ++i) RowHeights[i] = SaturateToInt(heights[i]);
}

// --- layout --------------------------------------------------------------------------

int ThtmlTable::LayOut(Canvas& canvas, int, int y, int, int, int, int availHeight, IndentManager& floats,
                       int& maxWidth, int& curPos) {
  NestingScope nesting(Document);
  BoxTop = ExtentTop = y;
  FirstPos = curPos;
  // The sink is open only while it holds 0. That is checked before the cells are laid out and the
  // value written at the very end, so the table's bottom edge stands there whatever its cells may
  // have put in meanwhile.
  int* baselineSink = Document && Document->FirstBaselineSink && *Document->FirstBaselineSink == 0
                          ? Document->FirstBaselineSink
                          : nullptr;
  Prepare();
  // Cell layouts kept from another layout run are dropped once per run; a second call within the
  // same run can still use them.
  if (const int stamp = Document ? Document->LayoutCount : -1; stamp != CellsLaidOutIn) {
    for (const auto& row : RowList) row->ForgetLayouts();
    CellsLaidOutIn = stamp;
  }
  // One gap is taken off because the columns carry only one each, and TotalWidth adds the closing
  // one back.
  const int available = SaturateToInt(
      (GivenWidth > 0 ? std::int64_t{GivenWidth} : std::int64_t{floats.RightEdgeAt(y)} - floats.LeftEdgeAt(y)) -
      CellGap);

  // Widths; a table without columns has none to share out.
  if (ColumnCount > 0) {
    if (HasPixelWidthCell && GivenWidth <= 0) {
      FitPixel(canvas, available);
    } else {
      int mn = 0, mx = 0;
      MinMaxPercent(canvas, available, mn, mx);
      // Minima that do not fit are used unchanged, and the table becomes wider than its room.
      if (mn >= available)
        ColWidths = ColMin;
      else if (GivenWidth <= 0)
        FitPercent(mn, mx, available);
      else
        FitGivenWidth(available);
    }
  }
  TotalWidth = SaturateToInt(CellGap + Sum(ColWidths));

  // Row heights: deeper nested tables keep those of their first pass.
  const int level = Document ? Document->TableNestLevel : 1;
  const bool placing = Document && Document->TablePlacementPass;
  // Rows are measured when there are no heights, which is also the state the width passes leave
  // after measuring, and again during placement for tables that are not nested too deep. The limit
  // keeps the repeated measuring from multiplying with each level.
  if (RowHeights.empty() || (placing && level <= kRowHeightsNestLimit)) RowHeightsPass(canvas, availHeight);

  const std::size_t rows = RowList.Count();
  RowLines.Assign(RowHeights, rows);
  std::int64_t boxHeight = 0;
  int rowY = y;
  // The largest row span is taken anew here; PaintContent and CellAt use it to know how many rows
  // above a position may still reach down to it.
  MaxRowSpan = 1;
  for (std::size_t i = 0; i < rows; ++i) {
    TCellList& row = *RowList[i];
    const int height = i < RowHeights.size() ? RowHeights[i] : 0;
    row.PlacedHeight = height;
    int span = 0;
    for (const auto& cell : row)
      if (cell) {
        span = std::max(span, RowLines.Span(i, cell->RowSpanCount));
        MaxRowSpan = std::max<int>(MaxRowSpan, cell->RowSpanCount);
      }
    row.SpanHeight = span;
    boxHeight += height;
    // The outermost table starts the placement pass only now, after its rows are measured. A
    // nested table laid out during that measuring finds the flag off and just works out its size;
    // laid out again from PlaceRow, it finds the flag on and places its rows.
    if (Document && level == 1) Document->TablePlacementPass = true;
    if (!Document || Document->TablePlacementPass) row.PlaceRow(canvas, rowY, curPos, CellGap, RowLines, ColumnLines, i);
    rowY = SaturateToInt(std::int64_t{rowY} + height);
  }

  BoxHeight = SaturateToInt(boxHeight + CellGap);
  TotalHeight = BoxHeight;
  // The document positions passed while placing the rows belong to this table; CaretToPoint and
  // CharAtDocPos use the range to turn away others quickly.
  PosCount = curPos - FirstPos;
  maxWidth = TotalWidth;
  BoxBottom = ExtentBottom = SaturateToInt(std::int64_t{y} + BoxHeight);
  if (baselineSink) *baselineSink = SaturateToInt(std::int64_t{BoxTop} + BoxHeight);
  return BoxHeight;
}

// --- painting and the routed queries ---------------------------------------------------

bool ThtmlTable::MeetsClip(const Rect& clip) const {
  const int s = BoxTop - (Document ? Document->YOffset : 0);
  return std::int64_t{s} + BoxHeight >= clip.Top && s < clip.Bottom;
}

int ThtmlTable::PaintContent(Canvas& canvas, const Rect& clip, IndentManager&, int x, int, int) {
  if (!MeetsClip(clip)) return BoxTop + BoxHeight;
  PaintLeft = x;
  PaintTop = BoxTop;
  // The rows stand one below the other (RowLines): those whose spans end
  // above the clip, all before the last MaxRowSpan rows that start above
  // it, and those that start below it paint nothing and are passed by
  // (unless the document paints everything).
  const std::size_t rows = RowList.Count();
  const std::int64_t yOffset = Document ? Document->YOffset : 0;
  const bool whole = Document && Document->PaintOutsideClip;
  std::size_t first = 0;
  if (!whole && RowLines.Count() == rows) {
    // If the first row starting at or below the clip's top is 10 and the largest span is 3,
    // painting starts at row 7: a cell there reaches through row 9, which can stick into the clip,
    // while one in row 6 ends before row 9.
    first = RowLines.FirstStartingFrom(clip.Top + yOffset - BoxTop);
    const std::size_t span = static_cast<std::size_t>(std::max(1, MaxRowSpan));
    first = first > span ? first - span : 0;
  }
  // Skipped rows still take up their height, so y begins at the first painted row's own start.
  int y = SaturateToInt(BoxTop + RowLines.Start(first));
  std::uint64_t* visits = Document ? &Document->SectionVisits : nullptr;
  for (std::size_t i = first; i < rows && (whole || y - yOffset < clip.Bottom); ++i) {
    if (visits) ++*visits;
    y = RowList[i]->PaintRow(canvas, clip, y, x, ColWidths, DarkEdgeColor, LightEdgeColor, BorderAttr > 0, CellGap,
                             RowLines, ColumnLines, i);
  }
  return BoxTop + BoxHeight;
}

// Records where the table would be painted without painting it, row by row, so that CellAt has a
// left edge to work with. Stops with false at the first row that answers false; a table outside
// the clip has nothing to do and answers true.
bool ThtmlTable::TakePaintPlace(const Rect& clip, int x, int, int) {
  if (!MeetsClip(clip)) return true;
  int y = BoxTop;
  PaintLeft = x;
  PaintTop = y;
  for (std::size_t i = 0; i < RowList.Count(); ++i) {
    if (!RowList[i]->TakePaintPlace(clip, y, x, ColWidths, CellGap, RowLines, ColumnLines, i)) return false;
    y += RowList[i]->PlacedHeight;
  }
  return true;
}

// Finds the cell with content at a document position, or null. A filler never matches, so a point
// in a spanned area leads to the cell that owns it. Callers may therefore use the content of the
// result without testing it.
TCellObj* ThtmlTable::CellAt(int x, int y) {
  if (y < BoxTop || y >= BoxBottom || x < PaintLeft || x > PaintLeft + TotalWidth) return nullptr;
  // The rows stand one below the other from the table's top, where the
  // paint puts them (PaintedY): a cell holding y starts in the last row
  // that starts at y or above it, or in one of the rows above that its
  // span reaches down from.
  const std::size_t rows = RowList.Count();
  const std::size_t last = std::min(RowLines.LastStartingBy(std::int64_t{y} - BoxTop), rows);
  const std::size_t span = static_cast<std::size_t>(std::max(1, MaxRowSpan));
  const std::size_t end = std::min(rows, last + 1);
  std::uint64_t* visits = Document ? &Document->SectionVisits : nullptr;
  // With y in row 6 and a largest span of 3, rows 4, 5 and 6 are tried, as no cell further up can
  // reach down to y.
  for (std::size_t i = last >= span ? last + 1 - span : 0; i < end; ++i) {
    if (visits) ++*visits;
    const TCellList* row = RowList[i];
    std::int64_t left = PaintLeft;
    for (std::size_t c = 0; c < row->Count(); ++c) {
      TCellObj* cell = row->Items(c);
      if (cell && cell->ContentCell() && left <= x && x < left + ColumnLines.Span(c, cell->ColSpanCount) &&
          row->PaintedY <= y && y < std::int64_t{row->PaintedY} + RowLines.Span(i, cell->RowSpanCount))
        return cell;
      // The left edge moves on for null cells and fillers too, which keeps it in step with the
      // column index.
      if (c < ColWidths.size()) left += ColWidths[c];
    }
  }
  return nullptr;
}

int ThtmlTable::LinkAt(Canvas& canvas, int x, int y, std::unique_ptr<TUrlTarget>& urlTarget,
                       TFormControlObj*& formControl, std::string& title) {
  TCellObj* cell = CellAt(x, y);
  return cell ? cell->ContentCell()->LinkAt(canvas, x, y, urlTarget, formControl, title) : 0;
}

bool ThtmlTable::ObjectAt(int x, int y, TFloatingObj*& object, int& xInObject, int& yInObject) {
  TCellObj* cell = CellAt(x, y);
  return cell && cell->ContentCell()->FindObjectAt(x, y, object, xInObject, yInObject);
}

int ThtmlTable::CaretFromPoint(Canvas& canvas, int x, int y, int& caretX, int& caretY, int& lineHeight,
                               bool& insideText) {
  TCellObj* cell = CellAt(x, y);
  return cell ? cell->ContentCell()->FindCaretAt(canvas, x, y, caretX, caretY, lineHeight, insideText) : -1;
}

namespace {

// The first answer of 0 or more over the cells, forward or backward.
template <class F>
int FirstAnswer(const TFreeList<TCellList>& rows, bool backward, F ask) {
  const std::size_t n = rows.Count();
  for (std::size_t r = 0; r < n; ++r) {
    const TCellList& row = *rows[backward ? n - 1 - r : r];
    const std::size_t m = row.Count();
    for (std::size_t c = 0; c < m; ++c)
      if (TCellObj* cell = row[backward ? m - 1 - c : c]; cell && cell->ContentCell()) {
        const int answer = ask(*cell->ContentCell());
        if (answer >= 0) return answer;
      }
  }
  return -1;
}

}  // namespace

int ThtmlTable::SearchForward(int start, std::u16string_view text, bool matchCase) {
  return FirstAnswer(RowList, false, [&](TCell& c) { return c.FindTextForward(start, text, matchCase); });
}

// Rows and cells are both taken from the end, so the first match reported is from the last cell
// that has one.
int ThtmlTable::SearchBackward(int start, std::u16string_view text, bool matchCase) {
  return FirstAnswer(RowList, true, [&](TCell& c) { return c.FindTextBackward(start, text, matchCase); });
}

int ThtmlTable::DocToSourcePos(int pos) {
  return FirstAnswer(RowList, false, [&](TCell& c) { return c.MapDocToSource(pos); });
}

int ThtmlTable::SourceToDocPos(int sourceIndex, bool previous) {
  return FirstAnswer(RowList, previous, [&](TCell& c) { return c.MapSourceToDoc(sourceIndex, previous); });
}

// Fills in many positions in one walk. The answer only steers the walk: 0 stops it once all
// positions are done, -1 goes on to the next cell.
void ThtmlTable::SourcesToDocPos(TSourcePositions& positions) {
  FirstAnswer(RowList, false, [&](TCell& c) {
    c.MapSourcesToDoc(positions);
    return positions.Done() ? 0 : -1;
  });
}

// The position just after the table's last one is still accepted, as a caret can stand there. The
// cell's yes or no becomes 1 or -1 to suit FirstAnswer.
bool ThtmlTable::CaretToPoint(Canvas* canvas, int pos, int& x, int& y) {
  if (PosCount == 0 || pos > FirstPos + PosCount) return false;
  return FirstAnswer(RowList, false, [&](TCell& c) { return c.LocateCaretPoint(canvas, pos, x, y) ? 1 : -1; }) >= 0;
}

bool ThtmlTable::CharAtDocPos(int pos, char16_t& ch, TSectionBase*& owner) {
  if (PosCount == 0 || pos < FirstPos || pos > FirstPos + PosCount) return false;
  return FirstAnswer(RowList, false, [&](TCell& c) { return c.FindCharAtPos(pos, ch, owner) ? 1 : -1; }) >= 0;
}

void ThtmlTable::CopySelectionText() {
  for (const auto& row : RowList)
    for (const auto& cell : *row)
      if (cell && cell->ContentCell()) cell->ContentCell()->CopyCellSelection();
}

// --- layout dump -------------------------------------------------------------------------

std::string ThtmlTable::DumpDetails() const {
  auto list = [](const std::vector<int>& v) {
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) s += ',';
      s += std::to_string(v[i]);
    }
    return s;
  };
  std::string s = "width=" + std::to_string(TotalWidth) + " cols=" + list(ColWidths) + " rows=" + list(RowHeights);
  for (std::size_t i = 0; i < RowList.Count(); ++i)
    for (std::size_t c = 0; c < RowList[i]->Count(); ++c)
      if (const TCellObj* cell = RowList[i]->Items(c); cell && !cell->IsFiller())
        s += " [" + std::to_string(ColumnLines.Span(c, cell->ColSpanCount)) + "x" +
             std::to_string(RowLines.Span(i, cell->RowSpanCount)) + "]";
  return s;
}

// Adds the content of the real cells, row by row, in the order DumpDetails lists their sizes. The
// pointers are borrowed: the cells stay with the table.
void ThtmlTable::DumpCells(std::vector<const TCellBasic*>& cells) const {
  for (const auto& row : RowList)
    for (const auto& cell : *row)
      if (cell && !cell->IsFiller()) cells.push_back(&*cell->ContentCell());
}
