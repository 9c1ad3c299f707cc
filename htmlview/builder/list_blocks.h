#pragma once
// The block of a list item: a block box that draws its marker left of its
// content on the baseline of its first text line: a disc, circle or square,
// a number, letter or roman numeral with a full stop, or a picture.

#include <memory>
#include <string>

#include "htmlview/parse/symbols.h"
#include "htmlview/tree/blocks.h"
#include "htmlview/util/pointer_or_record.h"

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

// The font and picture of an item's marker in one pointer: the font alone,
// kept by the document's font pool for the document's life (most items), or
// a record of the item's own holding the font and the picture (an item with
// a list-style-image, or outside a document).
class TListMarker {
 public:
  const TMyFont* Font() const;
  TImageObj* Image() const;
  // `pooled`: the document's pool keeps `font`.
  void Set(std::shared_ptr<const TMyFont> font, bool pooled, std::unique_ptr<TImageObj> image);
  // A font the document's pool keeps, without a picture.
  void SetPooled(const TMyFont* font);
  void DropImage();

 private:
  struct TOwn {
    std::shared_ptr<const TMyFont> Font;
    std::unique_ptr<TImageObj> Image;
  };
  TPointerOrRecord<const TMyFont, TOwn> held_;
};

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
  const TMyFont* BulletFont() const { return marker_.Font(); }
  // The list-style-image; none without one, or when it cannot be had.
  TImageObj* BulletImage() const { return marker_.Image(); }

  int LayOut(platform::gfx::Canvas& canvas, int x, int y, int refX, int refY, int availWidth, int availHeight,
             IndentManager& floats, int& maxWidth, int& curPos) override;
  int PaintContent(platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, IndentManager& floats, int x,
                   int refX, int refY) override;
  // The block's, and the marker's rows around the first baseline.
  TBand PaintReach() const override;
  // A trailing paragraph space inside the item goes as well.
  bool DropParaSpace() override;
  std::string DumpDetails() const override;

 private:
  TListMarker marker_;
};
