#pragma once
// Cells: ordered lists of sections laid out top to bottom in one column (the
// document, table cells, the content of every block box), the walkers
// through which the document root and the viewer ask a cell's sections for
// hits, positions, text and selections, the float helpers, the list of
// pictures drawn at the end of a paint and the painting of one piece of an
// inline element's border.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "htmlview/style/box_values.h"
#include "htmlview/tree/float_manager.h"
#include "htmlview/tree/section_bands.h"
#include "htmlview/tree/section_base.h"
#include "htmlview/util/free_list.h"
#include "htmlview/util/owner_list.h"
#include "platform/gfx/types.h"

class TBlock;
class TCellObj;
class TImageObj;

// Most cells hold one section (a table cell of text, a paragraph's content):
// the list is that section's pointer then, and needs no heap block.
using TSectionOwners = TOwnerList<TSectionBase>;

class TCellBasic : public TFreeList<TSectionBase, TSectionOwners> {
 public:
  explicit TCellBasic(TSectionList* document);
  ~TCellBasic() override;

  TSectionList* Document;  // not owned

  // Tag name of the element whose content the cell holds ("li", "body",
  // "default" for the document); empty for a table cell's content.
  virtual const std::string& OwnerTag() const;
  // The block whose content the cell is (none for others).
  virtual TBlock* OwnerBlock() const { return nullptr; }
  // For the content of a table cell, that cell (not owned): its background
  // colour is the cell's (a radio button standing in it takes it). None for
  // others.
  virtual const TCellObj* TableCell() const { return nullptr; }

  // Adds a section at the end (text still open is finished first; an empty
  // run that nothing needs is unregistered and freed instead). Nothing for
  // none.
  void AddSection(std::unique_ptr<TSectionBase> section);
  // The sections as plain pointers, first to last.
  auto Sections() const { return Pointers(); }
  // Clears a trailing paragraph space of the last block in the flow.
  bool DropLastParaSpace();

  // Layout and paint with the cell's float manager (nothing without one).
  virtual int LayOut(platform::gfx::Canvas& canvas, int y, int width, int height, int& maxWidth, int& curPos);
  virtual void WidthRange(platform::gfx::Canvas& canvas, int& minWidth, int& maxWidth);
  virtual int PaintContent(platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, int clipWidth, int x,
                           int y, int refX, int refY);
  // The float manager the cell keeps (the document's own); none for a
  // table cell, which borrows one for each layout and paint, and for a
  // block's content, which uses the one of the cell the block stands in.
  virtual IndentManager* KeptFloats() const { return nullptr; }
  // Every section takes the place a paint with `clip` at `x` (refX, refY)
  // would give it, without drawing (TSectionBase::TakePaintPlace); false
  // as soon as one cannot, and the cell must be painted.
  bool TakePaintPlace(const platform::gfx::Rect& clip, int x, int refX, int refY);

  // --- the sections a paint or a hit test asks ----------------------------
  // The sections in painting order: for a block's content its stacking
  // order (TBlock::ZOrder), for other cells their own order.
  std::size_t PaintOrderCount() const;
  TSectionBase* PaintOrderItem(std::size_t i) const;
  // The stacking order that is the painting order, or none when that is
  // the cell's own.
  const std::vector<TSectionBase*>* PaintOrder() const;
  // Calls paint(section) for each section, in painting order, whose paint
  // reaches the clip (`clip` in the view, the document's YOffset above it;
  // TSectionBase::PaintReach); every section when the document paints
  // everything (PaintOutsideClip). A long cell finds them through its band
  // index without looking at the others.
  template <class Paint>
  void ForSectionsInClip(const platform::gfx::Rect& clip, Paint paint);
  // Calls ask(section) for each section whose extent holds `y` (ExtentTop
  // <= y < ExtentBottom), in painting order or, topmost first, in its
  // reverse, until it answers true; true when it did.
  template <class Ask>
  bool ForSectionsAt(int y, bool topmostFirst, Ask ask);

  // --- walkers ----------------------------------------------------------
  virtual int LinkAt(platform::gfx::Canvas& canvas, int x, int y, std::unique_ptr<TUrlTarget>& urlTarget,
                     TFormControlObj*& formControl, std::string& title);
  bool FindObjectAt(int x, int y, TFloatingObj*& object, int& xInObject, int& yInObject);
  int FindCaretAt(platform::gfx::Canvas& canvas, int x, int y, int& caretX, int& caretY, int& lineHeight,
                  bool& insideText);
  void CollectAllSections();
  int FindTextForward(int start, std::u16string_view text, bool matchCase);
  int FindTextBackward(int start, std::u16string_view text, bool matchCase);
  int MapDocToSource(int pos);
  int MapSourceToDoc(int sourceIndex, bool previous);
  // MapSourceToDoc(source, false) of many sources in one walk (sorted).
  void MapSourcesToDoc(TSourcePositions& positions);
  bool LocateCaretPoint(platform::gfx::Canvas* canvas, int pos, int& x, int& y);
  bool FindCharAtPos(int pos, char16_t& ch, TSectionBase*& owner);
  void CopyCellSelection();

 protected:
  // LayOut and PaintContent with the manager `floats` (none: nothing is
  // laid out or painted).
  int LayOutWith(IndentManager* floats, platform::gfx::Canvas& canvas, int y, int width, int height, int& maxWidth,
                 int& curPos);
  int PaintWith(IndentManager* floats, platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, int x, int y,
                int refX, int refY);
  // Lets go of the band index of the last layout (a long cell being laid
  // out again).
  void ForgetBands();

 private:
  // What the walkers take from the document (none outside one): the band
  // index of the cell (none for fewer than TSectionBands::kMinSections in
  // painting order, `count`), where to count the sections looked at, the
  // scroll offset, and whether to walk every section.
  struct TWalk {
    const TSectionBands* Bands = nullptr;
    std::uint64_t* Visits = nullptr;
    std::int64_t YOffset = 0;
    bool Whole = true;
  };
  TWalk Walk(std::size_t count) const;
  // The first section, in the cell's own order, that may hold `pos` (one
  // ending at it or after): those before it answer no position query.
  // `ordered`: the positions ascend, so none after a section that starts
  // past `pos` holds it either; else the answer is the first section.
  std::size_t FirstHolding(int pos, bool& ordered) const;
  // Calls ask(section) for the sections, in the cell's own order, that may
  // hold `pos`, until it answers true; true when it did.
  template <class Ask>
  bool ForSectionsHolding(int pos, Ask ask);
};

template <class Paint>
void TCellBasic::ForSectionsInClip(const platform::gfx::Rect& clip, Paint paint) {
  const std::vector<TSectionBase*>* order = PaintOrder();
  const std::size_t n = order ? order->size() : Count();
  const TWalk walk = Walk(n);
  const TBand band{clip.Top + walk.YOffset, clip.Bottom + walk.YOffset};
  std::uint64_t visits = 0;
  auto one = [&](std::size_t i) {
    TSectionBase* section = order ? (*order)[i] : Items(i);
    ++visits;
    if (walk.Whole || section->PaintReach().Meets(band)) paint(section);
    return false;
  };
  if (walk.Bands)
    walk.Bands->Visit(TSectionBands::TRows::Paint, band, false, one);
  else
    for (std::size_t i = 0; i < n; ++i) one(i);
  if (walk.Visits) *walk.Visits += visits;
}

template <class Ask>
bool TCellBasic::ForSectionsAt(int y, bool topmostFirst, Ask ask) {
  const std::vector<TSectionBase*>* order = PaintOrder();
  const std::size_t n = order ? order->size() : Count();
  const TWalk walk = Walk(n);
  std::uint64_t visits = 0;
  auto one = [&](std::size_t i) {
    TSectionBase* section = order ? (*order)[i] : Items(i);
    ++visits;
    return section->ExtentTop <= y && y < section->ExtentBottom && ask(section);
  };
  bool answered = false;
  if (walk.Bands) {
    answered = walk.Bands->Visit(TSectionBands::TRows::Extent, TBand{y, std::int64_t{y} + 1}, topmostFirst, one);
  } else {
    for (std::size_t k = 0; k < n && !answered; ++k) answered = one(topmostFirst ? n - 1 - k : k);
  }
  if (walk.Visits) *walk.Visits += visits;
  return answered;
}

// A cell with a float manager of its own: the document and table cells.
// The document keeps its manager for good (KeptFloats).
// A table cell's ranges matter only while its content lays out, and its paint
// needs nothing of them but the cell's place, so it borrows a manager from
// its document for the length of each layout and paint and keeps none
// between them: a page of many cells holds as many managers as its tables
// nest deep, not one per cell.
class TCell : public TCellBasic {
 public:
  explicit TCell(TSectionList* document);
  ~TCell() override;

  int LayOut(platform::gfx::Canvas& canvas, int y, int width, int height, int& maxWidth, int& curPos) override;
  // A borrowed manager is as wide as `clipWidth`, which for a table cell is
  // the width its content was laid out at.
  int PaintContent(platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, int clipWidth, int x, int y,
                   int refX, int refY) override;
  // Moves what the last LayOut placed so that it starts at `y` and at
  // position `curPos` (then advanced past the content), instead of laying
  // it out again, when that gives the same result: the content is plain
  // text alone (no pictures, controls, floats, blocks or clearing), whose
  // lines do not depend on where they stand. The caller knows that the last
  // layout was of this document layout and at the width it wants. Returns
  // false, changing nothing, otherwise.
  bool MoveLaidOut(int y, int& curPos);
  // The width range of a cell of one text run measured like that of
  // `twin`, one such cell measured already, taken from it instead (false
  // when the content differs, nothing measured then).
  bool WidthRangeOfTwin(const TCell& twin, int& minWidth, int& maxWidth);

 private:
  // The content is text runs alone, without pictures, controls or
  // clearing: it places no floats.
  bool PlainTextOnly() const;
};

// The content of a block box; uses the float manager of the cell the block
// stands in. Only a block makes one, as its member Content, and the cell
// finds its block from its own address.
class TBlockCell : public TCellBasic {
  friend class TBlockContent;
  // `ownerTag`: the tag name of the block's element.
  TBlockCell(TSectionList* document, std::string_view ownerTag);

 public:
  const std::string& OwnerTag() const override;
  TBlock* OwnerBlock() const override;

  // The positions of the last layout: the first, and how many.
  int FirstPos = 0;
  int PosCount = 0;

  // Before its block was laid out (no float manager): no positions, at
  // `curPos`.
  int LayOut(platform::gfx::Canvas& canvas, int y, int width, int height, int& maxWidth, int& curPos) override;

  // How far the content reaches down once laid out.
  struct TBottoms {
    int Flow = 0;    // largest BoxBottom of the sections in the flow
    int Extent = 0;  // largest ExtentBottom of all sections
    TBand Reach;     // what the sections' paints reach (TSectionBase::PaintReach)
  };
  // The content layout of a block box at its X, reference point and width,
  // with `floats`, the manager of the cell the block stands in.
  TBottoms LayOutBlockContent(IndentManager& floats, platform::gfx::Canvas& canvas, int x, int y, int refX, int refY,
                              int width, int height, int& maxWidth, int& curPos);

 private:
  // Tag names are few (the elements the builder opens as blocks): each is
  // kept once for the whole program, and blocks keep its number, which
  // takes the room the cell's members leave.
  std::uint16_t tagNumber_;
};

// Registers a floating picture or panel (a float Align) that stands at Y
// with the manager: there, or below the floats there when it does not fit
// beside them. Gives the top it took (its FloatY).
int PlaceFloatingObject(IndentManager& floats, int y, TFloatingObj* object);
// Registers a floating block covering [y, y + height).
void RegisterBlockFloat(IndentManager& floats, int y, int x, int height, TFloatKind kind);

// A picture whose drawing waits until the text of the paint is done.
struct TImageRec {
  TImageObj* Image = nullptr;
  platform::gfx::Canvas* Canvas = nullptr;
  int X = 0;
  int TopY = 0;
  int BaselineY = 0;
  TFontObj* FontRun = nullptr;
};

class TDrawList : public TFreeList<TImageRec> {
 public:
  void AddImage(TImageObj* image, platform::gfx::Canvas& canvas, int x, int topY, int baselineY, TFontObj* fontRun);
  void DrawAll();
};

// One piece of an inline element's box on one line (owned by the line's
// InlineBorders list).
struct BorderRec {
  int FirstIndex = 0;
  int EndIndex = 0;
  bool OpenStart = false;
  bool OpenEnd = false;
  platform::gfx::Rect Rect;  // padding box in document coordinates
  TBoxArray Box;             // the element's box values
};

// Paints one piece of an inline element's border and background.
void PaintInlineBorder(const BorderRec& border, platform::gfx::Canvas& canvas, int yOffset);
