#pragma once
// The block of a list item: a block box that draws its marker left of its
// content on the baseline of its first text line: a disc, circle or square,
// a number, letter or roman numeral with a full stop, or a picture.

#include <memory>
#include <string>

#include "htmlview/parse/symbols.h"
#include "htmlview/tree/blocks.h"

class TMyFont;
class TImageObj;

// What the builder knows of an item when it makes the block.
struct TListItemInfo {
  THtmlSymbol ListKind = LiAloneSy;  // OL, UL, DIR, MENU, DL, or LiAloneSy outside a list
  int Level = 0;
  int Number = 1;
  char TypeChar = '1';
  bool Plain = false;
};

// Marker kinds (the list-style-type codes).
namespace list_style {
constexpr unsigned char kBlank = 0, kCircle = 1, kDecimal = 2, kDisc = 3, kLowerAlpha = 4, kLowerRoman = 5,
                        kNone = 6, kSquare = 7, kUpperAlpha = 8, kUpperRoman = 9;
}

// The kinds of list an item stands in.
constexpr unsigned char kListOrdered = 1, kListUnordered = 2, kListDefinition = 3, kListOther = 4;

// The marker text of a number in a style, with its full stop ("iv.", "Z.",
// "12."); empty for the drawn markers. Numbers below 1 are written in decimal.
std::u16string ListMarkerText(int number, unsigned char style);

class TBlockLI : public TBlock {
 public:
  TBlockLI(TSectionList* document, TAttributeList* attributes, TCellBasic* parentCell, TProperties& props,
           const TListItemInfo& info);
  ~TBlockLI() override;

  // The two codes first: they fill the room the block leaves at its end.
  unsigned char ListKind = kListOther;
  unsigned char ListStyle = list_style::kDisc;
  int ListNumber = 1;
  int FirstBaseline = 0;  // document Y of the first text line's baseline, 0 until laid out
  // A copy of the item's font, shared with the page's other items of that font.
  std::shared_ptr<const TMyFont> BulletFont;
  std::unique_ptr<TImageObj> BulletImage;

  int LayOut(platform::gfx::Canvas& canvas, int x, int y, int refX, int refY, int availWidth, int availHeight,
             IndentManager& floats, int& maxWidth, int& curPos) override;
  int PaintContent(platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, IndentManager& floats, int x,
                   int refX, int refY) override;
  // A trailing paragraph space inside the item goes as well.
  bool DropParaSpace() override;
  std::string DumpDetails() const override;
};
