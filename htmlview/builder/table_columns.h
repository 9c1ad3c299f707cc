#pragma once
// What the table builder keeps beside the table while it reads one: the
// column specifications of COL and COLGROUP as they are read, and the cell
// manager that tracks which columns of each row are taken (by a cell or by
// a row span from above), so that a cell finds the specification of the
// column it lands in.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/style/layout_codes.h"

class TAttributeList;
class ThtmlTable;
class TCellObj;
class TCellList;

// One COL or COLGROUP: width (pixels, or permille with the percent flag),
// vertical alignment (None, or top, middle, baseline or bottom), span and
// alignment text.
struct TColumnSpec {
  int Width = 0;
  bool IsPercent = false;
  TAlignCode VAlign = TAlignCode::None;
  int Span = 1;
  std::string AlignText;
};

// Reads ALIGN, VALIGN, WIDTH and SPAN into `colSpec`; absent attributes leave
// their fields as they were.
void ReadColumnSpec(const TAttributeList& attributes, TColumnSpec& colSpec);

// Vertical alignment of a row or cell from VALIGN: top and baseline Top,
// middle Middle, bottom Bottom, anything else (or none) `fallback`.
TAlignCode VAlignOf(const TAttributeList& attributes, TAlignCode fallback);

// Which columns of which rows are taken. Rows are counted from the top of
// the table; each column keeps the first row below the cell or span that
// takes it, so memory grows with the columns, never with the spans. The
// columns are the table's column specifications as they stand: groups read
// after the manager was made add free columns.
class TCellManager {
 public:
  explicit TCellManager(ThtmlTable* table);

  ThtmlTable* Table;

  // The first free column of a row, or -1 when every column is taken.
  int FindColNum(int row) const;
  // Takes the columns of a cell that starts in a row: from the first free
  // column as many free ones as the cell spans; a span that runs into a
  // taken column or past the last specification is cut there.
  void AddCell(int row, TCellObj& cell);

 private:
  std::size_t ColumnCount() const;
  std::vector<std::int64_t> takenUntil_;  // per column: first row no longer taken
};

// What one TABLE element's reading keeps while its rows and cells come.
struct TTableState {
  TTableState(ThtmlTable& table, int tableDepth) : Table(table), TableDepth(tableDepth) {}
  ~TTableState();

  ThtmlTable& Table;
  std::unique_ptr<TCellManager> Manager;  // only once the table has column specifications
  bool NoCellsYet = true;
  std::unique_ptr<TCellList> Row;  // the open row, if any
  TAlignCode RowVAlign = TAlignCode::Middle;
  std::unique_ptr<TCellObj> Cell;  // the open cell, if any
  // The cell made last while a row holds it: a plain cell after it made
  // from the same properties is made like it.
  const TCellObj* MadeLast = nullptr;
  int RowDepth = 0;    // stack depth of the row's properties
  int TableDepth;      // stack depth of the table's properties
};
