/*
 * Turns column attributes into TColumnSpec fields and tracks which table columns are still
 * occupied as cells arrive. AddCell asks FindColNum for the starting column, then records in
 * takenUntil_ where the cell ends. Each column holds just one row number, so rows have to be
 * handled from the top down.
 */
#include "htmlview/builder/table_columns.h"

#include <algorithm>

#include "htmlview/parse/symbols.h"
#include "htmlview/tables/html_table.h"
#include "htmlview/tables/table_cells.h"
#include "htmlview/util/attributes.h"
#include "platform/text/case.h"

void ReadColumnSpec(const TAttributeList& attributes, TColumnSpec& colSpec) {
  for (const auto& a : attributes) {
    switch (a->Which) {
      case AlignSy: {
        const std::string v = platform::text::AsciiLowerCase(a->Text);
        if (v == "center" || v == "middle" || v == "absmiddle" || v == "left" || v == "right" || v == "justify")
          colSpec.AlignText = v;
        break;
      }
      case VAlignSy: {
        const std::string v = platform::text::AsciiLowerCase(a->Text);
        if (v == "top") colSpec.VAlign = TAlignCode::Top;
        else if (v == "middle" || v == "absmiddle" || v == "center") colSpec.VAlign = TAlignCode::Middle;
        else if (v == "baseline") colSpec.VAlign = TAlignCode::Baseline;
        else if (v == "bottom") colSpec.VAlign = TAlignCode::Bottom;
        break;
      }
      case WidthSy:
        if (a->Text.find('%') == std::string::npos) {
          colSpec.Width = a->Value;
        } else if (a->Value >= 1 && a->Value <= 100) {
          // Percentages are kept in permille: "25%" gives 250. One outside 1 to 100 leaves both
          // Width and IsPercent as they were.
          colSpec.Width = a->Value * 10;
          colSpec.IsPercent = true;
        }
        break;
      case SpanSy: colSpec.Span = std::max(1, a->Value); break;
      default: break;
    }
  }
}

TAlignCode VAlignOf(const TAttributeList& attributes, TAlignCode fallback) {
  const TAttribute* a = attributes.FindAttribute(VAlignSy);
  if (!a) return fallback;
  const std::string v = platform::text::AsciiLowerCase(a->Text);
  if (v == "top" || v == "baseline") return TAlignCode::Top;
  if (v == "middle") return TAlignCode::Middle;
  if (v == "bottom") return TAlignCode::Bottom;
  return fallback;
}

TCellManager::TCellManager(ThtmlTable* table) : Table(table) {}

std::size_t TCellManager::ColumnCount() const {
  // A negative count would become huge as size_t, so it is clamped first; without a table there
  // are no columns.
  return static_cast<std::size_t>(Table ? std::max(0, Table->ColumnSpecCount()) : 0);
}

int TCellManager::FindColNum(int row) const {
  const std::size_t columns = ColumnCount();
  // Columns beyond the end of takenUntil_ have had no cell yet and count as free.
  for (std::size_t c = 0; c < columns; ++c)
    if (c >= takenUntil_.size() || takenUntil_[c] <= row) return static_cast<int>(c);
  return -1;
}

void TCellManager::AddCell(int row, TCellObj& cell) {
  const int first = FindColNum(row);
  // In a full row the cell keeps its spans and nothing is recorded.
  if (first < 0) return;
  const std::size_t columns = ColumnCount();
  if (takenUntil_.size() < columns) takenUntil_.resize(columns, 0);
  // Cells and spans only ever take whole runs of rows from their first row
  // down, so a column free in the cell's first row is free in the rows
  // below it as well: the first row decides how many columns it gets.
  const auto start = static_cast<std::size_t>(first);
  std::size_t taken = 0;
  const auto wanted = static_cast<std::size_t>(std::max<int>(1, cell.ColSpanCount));
  while (taken < wanted && start + taken < columns && takenUntil_[start + taken] <= row) ++taken;
  // With a span of 3 and two free columns, ColSpanCount becomes 2; it can't reach 0, because the
  // first column is known to be free.
  if (taken < wanted) cell.ColSpanCount = static_cast<std::uint16_t>(taken);
  // Row 2 with a row span of 3 gives 5, so rows 2 to 4 are taken. The 64-bit sum can't overflow.
  const std::int64_t until = std::int64_t{row} + std::max<int>(1, cell.RowSpanCount);
  for (std::size_t c = start; c < start + taken; ++c) takenUntil_[c] = until;
}

// Defined here because deleting the unique_ptr members needs their complete types, which the
// header only forward-declares.
TTableState::~TTableState() = default;
