#pragma once
// The boxes around a table: TTableBlock holds one ThtmlTable as its only
// section, turns the TABLE attributes (ALIGN, BGCOLOR, BACKGROUND, WIDTH,
// HEIGHT, HSPACE, VSPACE, the 3-D BORDER) into box values, gives the table
// its width and places the box between the floats beside it.
// TTableAndCaptionBlock holds a table box and its caption block one above
// the other as one unit in the flow.

#include <cstdint>
#include <string>

#include "htmlview/tree/blocks.h"

class ThtmlTable;

// HSPACE and VSPACE of a TABLE are kept within these bounds.
constexpr int kMaxTableHSpace = 40;
constexpr int kMaxTableVSpace = 200;

class TTableBlock : public TBlock {
 public:
  // `table` is not yet in the box; the builder appends it to Content.
  TTableBlock(TSectionList* document, TAttributeList* attributes, ThtmlTable* table, TCellBasic* parentCell,
              const TProperties& props);

  ThtmlTable* Table;  // owned by Content
  int WidthAttr = 0;  // pixels of the outer box, or permille when WidthIsPercent
  bool WidthIsPercent = false;
  std::int32_t BgColorAttr = 0;
  bool HasBgColorAttr = false;
  int HSpace = 0;
  int VSpace = 0;
  bool HasCaption = false;
  bool Border3D = false;
  TJustify Justify = TJustify::Left;
  int FloatShift = 0;

  int LayOut(platform::gfx::Canvas& canvas, int x, int y, int refX, int refY, int availWidth, int availHeight,
             IndentManager& floats, int& maxWidth, int& curPos) override;
  int PaintContent(platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, IndentManager& floats, int x,
                   int refX, int refY) override;
  bool TakePaintPlace(const platform::gfx::Rect& clip, int x, int refX, int refY) override;
  void WidthRange(platform::gfx::Canvas& canvas, int& minWidth, int& maxWidth) override;
  int ResolveContentWidth(platform::gfx::Canvas& canvas, int availWidth, int availHeight, int autoCount) override;
  void PaintBorders(platform::gfx::Canvas& canvas, const platform::gfx::Rect& outer,
                    const platform::gfx::Rect& inner) override;
  void CollectSections() override;
  bool IsTableBox() const override { return true; }
  const char* KindName() const override { return "tablebox"; }
  std::string DumpDetails() const override;

  // Horizontal paddings and borders of both sides.
  int HorizontalPaddingAndBorder() const { return PaddingAndBorder(); }
};

class TTableAndCaptionBlock : public TBlock {
 public:
  TTableAndCaptionBlock(TSectionList* document, TTableBlock* tableBlock, TAttributeList* attributes,
                        TCellBasic* parentCell, const TProperties& props);

  TTableBlock* TableBlock;     // owned by Content once the caption is known
  TBlock* Caption = nullptr;   // owned by Content
  TJustify Justify = TJustify::Left;
  std::string TableID;
  bool CaptionAtTop = true;

  // The table's ID names the table box (also while this box holds it).
  void RegisterID();
  void SetCaption(TBlock* caption);

  int ResolveContentWidth(platform::gfx::Canvas& canvas, int availWidth, int availHeight, int autoCount) override;
  void WidthRange(platform::gfx::Canvas& canvas, int& minWidth, int& maxWidth) override;
  int SourceToDocPos(int sourceIndex, bool previous) override;
  void SourcesToDocPos(TSourcePositions& positions) override;
  bool IsTableBox() const override { return true; }
  const char* KindName() const override { return "captionbox"; }
  std::string TagClass() const override { return "TableAndCaption."; }
};
