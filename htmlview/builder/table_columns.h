#pragma once
// What the table builder keeps beside the table while it reads one: the
// column definitions of COL and COLGROUP as they are read, and the cell
// manager that tracks which columns of each row are taken (by a cell or by
// a row span from above), so that a cell finds the definition of the
// column it lands in.

#include <cstdint>
#include <string>
#include <vector>

#include "htmlview/style/layout_codes.h"

class TAttributeList;
class ThtmlTable;
class TCellObj;

// One COL or COLGROUP: width (pixels, or permille with the percent flag),
// vertical alignment (None, or top, middle, baseline or bottom), span and
// alignment text.
struct TColumnDef {
  int Width = 0;
  bool IsPercent = false;
  TAlignCode VAlign = TAlignCode::None;
  int Span = 1;
  std::string AlignText;
};

// Reads ALIGN, VALIGN, WIDTH and SPAN into `colDef`; absent attributes leave
// their fields as they were.
void ReadColumnDef(const TAttributeList& attributes, TColumnDef& colDef);

// Vertical alignment of a row or cell from VALIGN: top and baseline Top,
// middle Middle, bottom Bottom, anything else (or none) `fallback`.
TAlignCode VAlignOf(const TAttributeList& attributes, TAlignCode fallback);

// Which columns of which rows are taken. Rows are counted from the top of
// the table; each column keeps the first row below the cell or span that
// takes it, so memory grows with the columns, never with the spans.
class TCellManager {
 public:
  explicit TCellManager(ThtmlTable* table);

  ThtmlTable* Table;

  // The first free column of a row, or -1 when every column is taken.
  int FindColNum(int row) const;
  // Takes the columns of a cell that starts in a row: from the first free
  // column as many free ones as the cell spans; a span that runs into a
  // taken column or past the last definition is cut there.
  void AddCell(int row, TCellObj& cell);

 private:
  std::vector<std::int64_t> takenUntil_;  // per column: first row no longer taken
};
