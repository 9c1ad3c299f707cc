#pragma once
// A TABLE element: a grid of rows (TCellList) of cells (TCellObj). The
// builder makes the table from the TABLE attributes, adds column
// specifications (COL, COLGROUP), rows and cells; the table's box
// (TTableBlock) holds it as its only section, gives it its width and
// background colour and draws the outer border. The table normalises its
// grid for spans once, computes column minimum and maximum widths, shares
// the width out (fixed-width tables, percentage columns, pixel cells), finds
// the row heights, places its cells and routes paint, hit tests, caret,
// search and copy to them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/tables/table_cells.h"
#include "htmlview/tree/section_base.h"
#include "htmlview/util/free_list.h"

class TAttributeList;

// Bounds of the TABLE attributes.
constexpr int kMaxTableBorder = 100;
constexpr int kMaxCellSpacing = 40;
constexpr int kMaxCellPadding = 50;
// At most this many column specifications per COL or COLGROUP.
constexpr int kMaxColSpecSpan = 100;
// Nested tables deeper than this keep the row heights of their first pass.
constexpr int kRowHeightsNestLimit = 4;

class ThtmlTable : public TSectionBase {
 public:
  // TABLE attributes: BORDER, CELLSPACING, CELLPADDING, BORDERCOLOR,
  // BORDERCOLORLIGHT, BORDERCOLORDARK. `attributes` may be none.
  ThtmlTable(TSectionList* document, const TAttributeList* attributes);
  ThtmlTable(TSectionList* target, const ThtmlTable& source);
  ~ThtmlTable() override;

  TFreeList<TCellList> RowList;
  bool Prepared = false;
  int BorderAttr = 0;
  bool IsFloat = false;
  int ColumnCount = 0;
  int TotalWidth = 0;
  int GivenWidth = 0;  // set by the table's box before width queries and layout
  bool HasPixelWidthCell = false;
  int TotalHeight = 0;
  int CellPad = 1;
  int CellGap = 2;
  platform::gfx::Color LightEdgeColor = kDefaultLightEdge;
  platform::gfx::Color DarkEdgeColor = kDefaultDarkEdge;
  int PaintLeft = 0, PaintTop = 0;
  bool HasBgColor = false;
  std::int32_t BgColor = 0;
  std::unique_ptr<std::vector<TColObj>> ColGroupSpecs;
  int WidthStamp = -1;
  std::vector<int> ColWidths;
  std::vector<int> ColMax;
  std::vector<int> ColMin;
  std::vector<int> RowHeights;
  TGridLines RowLines;     // of the last layout
  int MaxRowSpan = 1;      // the most rows a cell spans, in the last layout
  TGridLines ColumnLines;  // of the last measuring of the rows
  // The document's LayoutCount at the last layout (-1: none, or no
  // document): the cells' layouts are forgotten when it changes.
  int CellsLaidOutIn = -1;
  std::vector<int> ColPermille;

  // Appends one column specification (the builder calls it once per
  // column of a COL's SPAN, at most kMaxColSpecSpan times).
  void AddColumnSpec(int width, bool isPercent, TAlignCode vAlign, const std::string& alignText);
  int ColumnSpecCount() const { return ColGroupSpecs ? static_cast<int>(ColGroupSpecs->size()) : 0; }
  // Appends a row (the builder, at the end of each TR).
  void AddRow(std::unique_ptr<TCellList> row);
  // Normalises the grid once: filler cells for spans, column widths from
  // the column specifications.
  void Prepare();

  // --- width distribution and row heights ---------------------------------
  void MinMaxPixel(platform::gfx::Canvas& canvas, int& minWidth, int& maxWidth);
  void MinMaxPercent(platform::gfx::Canvas& canvas, int referenceWidth, int& minWidth, int& maxWidth);
  void FitPixel(platform::gfx::Canvas& canvas, int available);
  void FitGivenWidth(int available);
  void FitPercent(int minWidth, int maxWidth, int available);
  void RowHeightsPass(platform::gfx::Canvas& canvas, int availableHeight);

  // --- section operations ---------------------------------------------------
  std::unique_ptr<TSectionBase> CloneFor(TSectionList* target) const override;
  void WidthRange(platform::gfx::Canvas& canvas, int& minWidth, int& maxWidth) override;
  int LayOut(platform::gfx::Canvas& canvas, int x, int y, int refX, int refY, int availWidth, int availHeight,
             IndentManager& floats, int& maxWidth, int& curPos) override;
  int PaintContent(platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, IndentManager& floats, int x,
                   int refX, int refY) override;
  bool TakePaintPlace(const platform::gfx::Rect& clip, int x, int refX, int refY) override;
  // The table's box and the row below it (MeetsClip): its cells paint
  // only when that meets the clip.
  TBand PaintReach() const override {
    return TBand{BoxTop, std::int64_t{BoxTop} + BoxHeight + 1};
  }
  int LinkAt(platform::gfx::Canvas& canvas, int x, int y, std::unique_ptr<TUrlTarget>& urlTarget,
             TFormControlObj*& formControl, std::string& title) override;
  bool ObjectAt(int x, int y, TFloatingObj*& object, int& xInObject, int& yInObject) override;
  int CaretFromPoint(platform::gfx::Canvas& canvas, int x, int y, int& caretX, int& caretY, int& lineHeight,
                     bool& insideText) override;
  int SearchForward(int start, std::u16string_view text, bool matchCase) override;
  int SearchBackward(int start, std::u16string_view text, bool matchCase) override;
  int DocToSourcePos(int pos) override;
  int SourceToDocPos(int sourceIndex, bool previous) override;
  void SourcesToDocPos(TSourcePositions& positions) override;
  bool CaretToPoint(platform::gfx::Canvas* canvas, int pos, int& x, int& y) override;
  bool CharAtDocPos(int pos, char16_t& ch, TSectionBase*& owner) override;
  void CopySelectionText() override;
  const char* KindName() const override { return "table"; }
  std::string DumpDetails() const override;
  void DumpCells(std::vector<const TCellBasic*>& cells) const override;

 private:
  // The real cell under a point (document coordinates), or none.
  TCellObj* CellAt(int x, int y);
  // Whether the table's rows meet the clip's (a paint passes it by otherwise).
  bool MeetsClip(const platform::gfx::Rect& clip) const;
};
