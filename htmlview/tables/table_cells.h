#pragma once
// Table rows and cells: a table (ThtmlTable) is a list of rows, each a
// TCellList of TCellObj. A cell wraps a TCell with the cell's sections and
// adds its grid spans, its box (paddings, borders, background colour and
// picture) and its place in the table. Rows and cells are made from the TR
// and TD/TH attributes and styles, take their defaults from the table, are
// measured and placed during table layout and paint themselves.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "htmlview/style/box_values.h"
#include "htmlview/tree/background_tiles.h"
#include "htmlview/tree/cells.h"
#include "htmlview/util/free_list.h"
#include "platform/gfx/types.h"

class TAttributeList;
class TProperties;
class TImageObj;
class TSectionList;

namespace platform::gfx {
class Bitmap;
class Canvas;
}  // namespace platform::gfx

// Spans are kept within these bounds whatever a page asks.
constexpr int kMaxColSpan = 1000;
constexpr int kMaxRowSpan = 65534;
// Filler cells the tables of one page may make for spans: each costs memory
// the page text does not pay for, so spans are cut where the budget ends.
constexpr int kMaxFillerCellsPerPage = 100000;
// Edge colours of the 3-D borders: the system button highlight and shadow.
constexpr platform::gfx::Color kDefaultLightEdge = 0x80000014;
constexpr platform::gfx::Color kDefaultDarkEdge = 0x80000010;

// One column definition of a COL or COLGROUP (repeated for its SPAN).
struct TColObj {
  int WidthValue = 0;  // 0: none; permille when WidthIsPercent
  bool WidthIsPercent = false;
  std::string AlignText;
  TAlignCode VAlignCode = TAlignCode::None;
};

// A table cell's background picture (BACKGROUND, a background-image, or
// the row's picture).
struct TCellPicture {
  std::unique_ptr<TImageObj> BackImage;
  TBgPosition BgPosition{};
  // The picture is loaded and its tiles still have to be built.
  bool NeedsTiling = false;
  TBackgroundTiles Tiles;  // the picture tiled over the band last painted

  TCellPicture();
  ~TCellPicture();
};

// The content of a table cell, held in the cell object and read like an
// optional TCell: a filler cell has none. The flag that says so sits in
// the room a TCell leaves at its end, so it takes no space of its own.
class TCellContent : public TCell {
 public:
  TCellContent(TSectionList* document, bool present) : TCell(document), present_(present) {}

  explicit operator bool() const { return present_; }
  TCell* operator->() { return this; }
  const TCell* operator->() const { return this; }
  TCell& operator*() { return *this; }
  const TCell& operator*() const { return *this; }

 private:
  bool present_;
};

class TCellObj {
 public:
  // A TD or TH: `props` and `attributes` may be none; `vAlign` is the
  // default vertical alignment (top, middle or bottom).
  TCellObj(TSectionList* document, const TProperties* props, const TAttributeList* attributes, TAlignCode vAlign);
  // A filler cell standing for a span: no content cell, no box.
  static std::unique_ptr<TCellObj> Filler(int rowSpan);
  // The copy for another document (backgrounds only with PrintTableBackground).
  TCellObj(TSectionList* target, const TCellObj& source);
  TCellObj(const TCellObj&) = delete;
  TCellObj& operator=(const TCellObj&) = delete;
  ~TCellObj();

  int ColSpanCount = 1;  // 0 for filler cells
  int RowSpanCount = 1;
  int CellWidth = 0;     // grid slot width including the cell spacing
  int CellHeight = 0;    // height of the spanned rows
  int ContentHeight = 0;
  int GivenHeight = 0;         // HEIGHT in pixels, 0 = none
  int VOffset = 0;
  int PaintedY = 0;  // document Y of the row at the last paint (hit tests)
  int GivenWidthValue = 0;       // pixels, or permille when WidthIsPermille
  int PaddingTop = 0, PaddingRight = 0, PaddingBottom = 0, PaddingLeft = 0;
  int BorderTopWidth = 0, BorderRightWidth = 0, BorderBottomWidth = 0, BorderLeftWidth = 0;
  // The content's background colour (none: NoColor).
  std::int32_t BgColor = 0;
  // The em and ex of the cell's font (a font is at most 4096 pixels high,
  // so they fit in 16 bits; kept small with the other small members so
  // that a cell fits a smaller heap block).
  std::int16_t EmSize = 0;
  std::int16_t ExSize = 0;
  // 0..100
  std::int8_t GivenHeightPercent = 0;
  TAlignCode VAlignCode = TAlignCode::Top;  // Baseline counts as Bottom
  bool WidthIsPermille : 1 = false;
  bool HasCssBorder : 1 = false;
  bool HasBgColor : 1 = false;
  bool PageBreakBefore : 1 = false, PageBreakAfter : 1 = false, AvoidBreakInside : 1 = false;
  // The sections of the cell, held in the cell object itself (one
  // allocation less per cell of a wide table); none for filler cells.
  TCellContent ContentCell;
  // The background picture with its placement and tiles; none for a cell
  // without one (most cells), so that they do not carry its room.
  std::unique_ptr<TCellPicture> Picture;
  // The box values in pixels, kept only for a cell with a CSS border, whose
  // paint reads their colours and styles (none otherwise).
  std::unique_ptr<const TBoxArray> BoxValues;

  // Left padding + left border + right border + right padding, and the
  // same from top to bottom (the borders and paddings are final once the
  // table's defaults are applied).
  int HSpaceSum() const { return PaddingLeft + BorderLeftWidth + BorderRightWidth + PaddingRight; }
  int VSpaceSum() const { return PaddingTop + BorderTopWidth + BorderBottomWidth + PaddingBottom; }

  TImageObj* BackImage() const { return Picture ? Picture->BackImage.get() : nullptr; }

  // Padding defaults from the table, borders of a bordered table, the
  // row's background picture.
  void ApplyCellDefaults(int tablePadding, const std::string& rowPictureName, bool tableHasBorder,
                         const TBgPosition& rowBgPosition);
  void SetBgColor(std::int32_t color);
  bool IsFiller() const { return !ContentCell; }

  // Lays the content out and loads the background picture (table layout).
  void Place(platform::gfx::Canvas& canvas, int y, int& curPos, int spacing);
  // Paints the cell at (x, y) in document coordinates.
  void Paint(platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, platform::gfx::Color dark,
             platform::gfx::Color light, bool tableHasBorder, int spacing, int y, int x);

 private:
  TCellObj() : ContentCell(nullptr, false) {}
  // Gives the cell a background picture for `name` placed at `position`.
  void SetBackPicture(TSectionList* document, const std::string& name, const TBgPosition& position);
};

// What MeasureRow reports for the cells starting in a row.
struct TRowMeasure {
  int Natural = 0;
  int Wanted = 0;
  bool HasHeight = false;
  bool MoreRows = false;
};

// One table row. Items may be empty (none).
class TCellList : public TFreeList<TCellObj> {
 public:
  // A TR: both may be none.
  TCellList(const TAttributeList* attributes, const TProperties* props);
  // The copy for another document.
  TCellList(TSectionList* target, const TCellList& source);

  int PlacedHeight = 0;
  int GivenHeight = 0;
  int GivenHeightPercent = 0;
  int SpanHeight = 0;
  bool HasBgColor = false;
  std::int32_t BgColor = 0;
  std::string BackImageName;
  TBgPosition BgPosition{};
  bool PageBreakBefore = false, PageBreakAfter = false, AvoidBreakInside = false;

  // Appends a cell (or none); the row's height and page breaks pass to it.
  void AppendCell(std::unique_ptr<TCellObj> cell);
  // The row's background colour goes to every cell without one.
  void InheritRowColor();

  // Lays out the cells spanning `spanRows` rows that start in this row.
  TRowMeasure MeasureRow(platform::gfx::Canvas& canvas, const std::vector<int>& colWidths, int spanRows,
                         int percentBase, int spacing);
  void PlaceRow(platform::gfx::Canvas& canvas, int y, int& curPos, int spacing);
  // Returns y + PlacedHeight.
  int PaintRow(platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, int y, int x,
               const std::vector<int>& colWidths, platform::gfx::Color dark, platform::gfx::Color light,
               bool tableHasBorder, int spacing);
};
