#pragma once
// Block boxes: every element opened as a block (DIV, P, headings, lists,
// BLOCKQUOTE, CENTER, FORM, ...) becomes a TBlock that holds its content in
// a cell of its own and applies the box model: margins with vertical
// collapsing and the collapsible paragraph space, borders, paddings,
// specified and automatic widths, percentages, heights, floats, clearing,
// relative and absolute positioning with a stacking order, visibility,
// display "none", a background colour and a tiled background picture.
// TBodyBlock is the BODY box.

#include <memory>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "htmlview/images/border_drawing.h"
#include "htmlview/style/box_values.h"
#include "htmlview/tree/background_tiles.h"
#include "htmlview/tree/cells.h"
#include "htmlview/tree/element_starts.h"
#include "htmlview/tree/section_base.h"
#include "htmlview/util/pointer_or_record.h"
#include "platform/gfx/bitmap.h"

class TAttributeList;
class TProperties;
class TImageObj;

// A block's background picture (background-image, or a table's
// BACKGROUND).
struct TBlockPicture {
  std::unique_ptr<TImageObj> BackgroundImage;
  TBgPosition BackgroundPos{};
  // The picture arrived with a layout; its tiles are built at the next paint.
  bool BackgroundPending = false;
  bool TilesReady = false;
  // The picture tiled over the band of the padding box last painted (never
  // the whole box).
  TBackgroundTiles Tiles;

  TBlockPicture();
  ~TBlockPicture();
};

// A block's content cell, held inside the block (a block costs one heap
// block, not two) and reached as through an owning pointer. The cell finds
// its block from where it stands in it (TBlock::OfContent).
class TBlockContent {
 public:
  TBlockContent(TSectionList* document, std::string_view ownerTag) : cell_(document, ownerTag) {}
  TBlockContent(const TBlockContent&) = delete;
  TBlockContent& operator=(const TBlockContent&) = delete;

  TBlockCell* get() const { return &cell_; }
  TBlockCell* operator->() const { return &cell_; }
  TBlockCell& operator*() const { return cell_; }

 private:
  mutable TBlockCell cell_;
};

// The box values of a block in pixels (TBoxArray's indexes). The margins
// change with every layout and with the blocks around; the other values
// are, for most blocks, those of a box without paddings, borders, colours,
// sizes or offsets, and a block keeps a copy of them only when they are not.
class TBlockBox {
 public:
  // One value, read as an int and written through.
  class Ref {
   public:
    Ref(TBlockBox& box, int index) : box_(box), index_(index) {}
    Ref(const Ref&) = default;
    operator int() const { return std::as_const(box_)[index_]; }
    Ref& operator=(int value) {
      box_.Set(index_, value);
      return *this;
    }
    Ref& operator=(const Ref& other) { return *this = static_cast<int>(other); }
    Ref& operator+=(int value) { return *this = static_cast<int>(*this) + value; }

   private:
    TBlockBox& box_;
    int index_;
  };

  int operator[](int index) const {
    if (IsMargin(index)) return margins_[static_cast<std::size_t>(index - StyleProp::MarginTop)];
    return (rest_ ? rest_->Values : Plain())[index];
  }
  Ref operator[](int index) { return Ref(*this, index); }
  void Set(int index, int value) {
    if (IsMargin(index))
      margins_[static_cast<std::size_t>(index - StyleProp::MarginTop)] = value;
    else
      SetRest(index, value);
  }
  // All the values, and all of them at once.
  TBoxArray Values() const;
  void Assign(const TBoxArray& values);
  // All the values but the vertical margins, which stay.
  void AssignKeepingVertical(const TBoxArray& values);
  // The border box of the last paint, kept beside the values of a box that
  // has values of its own (a border, a background, a size...): none for a
  // plain box, and KeepPainted keeps nothing then (false).
  const platform::gfx::Rect* Painted() const { return rest_ ? &rest_->Painted : nullptr; }
  bool KeepPainted(const platform::gfx::Rect& rect) {
    if (rest_) rest_->Painted = rect;
    return rest_ != nullptr;
  }

 private:
  void SetRest(int index, int value);
  static bool IsMargin(int index) { return index >= StyleProp::MarginTop && index <= StyleProp::MarginLeft; }
  // The values of a plain box (its margins aside).
  static const TBoxArray& Plain() { return kPlain; }
  static const TBoxArray kPlain;
  // The values other than margins equal those of a plain box.
  static bool PlainApartFromMargins(const TBoxArray& values);

  struct TOwn {
    TBoxArray Values;
    platform::gfx::Rect Painted;
  };
  std::array<int, 4> margins_{};
  std::unique_ptr<TOwn> rest_;  // none: Plain()'s
};

class TBlock : public TSectionBase {
 public:
  TBlock(TSectionList* document, TAttributeList* attributes, TCellBasic* parentCell,
         const TProperties& props);
  ~TBlock() override;
  int AnchorTop() override { return AnchorY; }

  // The members are ordered so that a block packs without gaps (a list
  // level or a paragraph costs a smaller heap block).
  // The em and ex of the element's font (a font is at most 4096 pixels
  // high, so they fit in 16 bits, in the room the section leaves).
  std::int16_t EmSize = 0;
  std::int16_t ExSize = 0;
  // Document Y of the content's top, once laid out.
  int AnchorY = kNotLaidOutY;
  // Document X of the content's left edge, once laid out.
  int BoxLeft = 0;
  // See ZLayerOf.
  int ZLayer = 0;
  TBlockContent Content;
  TBlockBox Box;
  int ContentWidth = 0;

 private:
  // The slot of the content's width range in the document's list of them
  // for the layout pass (ContentWidthRange).
  std::uint32_t rangeSlot_ = UINT32_MAX;
  struct TRare;
  // The box properties the document keeps for every block of the same
  // values, or the record of a block that has more (TRare), which points
  // to them.
  TPointerOrRecord<const TBoxProps, TRare> held_;

 public:
  BorderStyleCode BorderStyle = bssNone;
  TFloatKind FloatKind = TFloatKind::None;
  TClearKind ClearKind = TClearKind::None;
  TPositioning Positioning = TPositioning::Static;
  TVisibility Visibility = TVisibility::Visible;
  bool ListIndent : 1 = false;
  bool BottomIsParaSpace : 1 = false;
  bool DisplayNone : 1 = false;

 private:
  bool zOrderBuilt_ : 1 = false;
  // What the content's paints reach, as the last layout left it (see
  // PaintReach): not known yet (before a layout: anywhere), within the
  // block's own rows (BoxRows), or kept in the rare record.
  enum class TContentReach : unsigned char { Unknown, InBox, Kept };
  TContentReach contentReach_ : 2 = TContentReach::Unknown;

 public:
  // The element's values of the box properties, shared with every block of
  // the page that has the same values; SetBoxProp changes this block's.
  const TBoxProps& BoxProps() const;
  // Not shown: not displayed, or hidden (it keeps its room but paints
  // nothing, takes no clicks and holds nothing a search finds).
  bool Unseen() const { return DisplayNone || Visibility == TVisibility::Hidden; }
  // The offsets of a positioned block (top and left, as its right and
  // bottom offsets make them when it has no top or left), 0 for others.
  int TopOffset() const;
  int LeftOffset() const;
  // How far the last layout moved the block down to clear floats (most
  // blocks: 0, kept only when not).
  int ClearOffset() const;
  // X of the content from the X the block was laid out at: its left margin,
  // padding and border, and for a floating block or a list kept clear of a
  // float what moved it more (kept only when there is some).
  int ContentIndent() const;
  // The border box of the last paint that reached the block, in the view
  // (Y less the document's YOffset), kept for a block with a title (whose
  // hit test uses it) or with box values of its own; empty for others. The
  // box is kept in document Y, so that a paint that passes the block by
  // leaves it right.
  platform::gfx::Rect BorderRect() const;
  // The block whose member Content `cell` is.
  static TBlock* OfContent(const TBlockCell* cell);
  // Document Y of the content's bottom (padding top to it: the content's
  // height or the height asked for), once laid out.
  int ContentBottomY() const;

  // The element's tag name and class with a full stop between ("p.",
  // "div.note"): the dump's name of the block and what the margin and
  // copy rules look at.
  virtual std::string TagClass() const;
  // The element's TITLE text (empty: none), kept beside the block only
  // when it has one.
  const std::string& Title() const;
  void SetTitle(std::string title);
  // The content's sections in painting order (not owned), built after the
  // first layout; left empty when that order is the content's own (no
  // section has a stacking value), which the walkers then follow.
  const std::vector<TSectionBase*>& ZOrder() const;

  TImageObj* BackgroundImage() const;
  // The background picture with its placement and tiles; none for a block
  // without one (most blocks), which keeps no room for it.
  TBlockPicture* Picture() const;

  // Collapses the top margin with the bottom margin of the block before in
  // `parentCell`, the cell the block is made for (may be none).
  void CollapseMargins(TCellBasic* parentCell);
  void SetBoxProp(int index, TPropValue value);
  // Works out the box values (the vertical margins kept) for an available
  // width and height; `autoCount` is the number of auto horizontal values.
  void ResolveBox(int width, int height, int& autoCount);
  void ReplaceBoxProps(const TBoxProps& values);

  // --- section operations ---------------------------------------------------
  int LayOut(platform::gfx::Canvas& canvas, int x, int y, int refX, int refY, int availWidth, int availHeight,
             IndentManager& floats, int& maxWidth, int& curPos) override;
  int PaintContent(platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, IndentManager& floats, int x,
                   int refX, int refY) override;
  bool TakePaintPlace(const platform::gfx::Rect& clip, int x, int refX, int refY) override;
  // The border box and the content's reach; nothing for a hidden block or
  // one not displayed; anywhere for an absolutely positioned block, whose
  // paint places it from the reference point it is given.
  TBand PaintReach() const override;
  void WidthRange(platform::gfx::Canvas& canvas, int& minWidth, int& maxWidth) override;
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
  void CollectSections() override;
  const char* KindName() const override { return "block"; }
  std::string DumpDetails() const override;
  void DumpCells(std::vector<const TCellBasic*>& cells) const override;

  // --- block operations -----------------------------------------------------
  virtual void PaintBorders(platform::gfx::Canvas& canvas, const platform::gfx::Rect& outer,
                            const platform::gfx::Rect& inner);
  virtual int ResolveContentWidth(platform::gfx::Canvas& canvas, int availWidth, int availHeight, int autoCount);
  // Clears a paragraph-space bottom margin; list items look inside their
  // content as well. True when one was cleared.
  virtual bool DropParaSpace();
  // Table boxes (a table's box and the box of a table with its caption).
  virtual bool IsTableBox() const { return false; }
  TBlock* AsBlock() override { return this; }
  int ZLayerOf() const override { return ZLayer; }

  bool IsAbsolute() const { return Positioning == TPositioning::Absolute; }

 protected:
  // Construction for subclasses: `collapse` runs CollapseMargins (not for
  // table boxes), `backgroundPicture` makes the background picture object
  // (not for the body, which hands its background to the document, nor for
  // the box of a table with its caption).
  TBlock(TSectionList* document, TAttributeList* attributes, TCellBasic* parentCell, const TProperties& props,
         bool collapse, bool backgroundPicture);
  void BuildZOrder();
  // The document's entry for the values the block was made from (none
  // outside a document).
  TElementStart* StartOf(const TProperties& props) const;
  // ZOrder is (re)built at a layout until it holds the sections.
  bool ZOrderPending() const { return !zOrderBuilt_ || ZOrder().empty(); }
  void PaintZOrder(platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, IndentManager& floats, int x,
                   int refX, int refY);
  // Where a paint at `x` (refX, refY: the reference point of an absolute
  // block) puts the block: its border box on the screen, and the X and
  // reference point its content is painted with.
  struct TPaintPlace {
    platform::gfx::Rect BorderBox;
    int ContentX = 0;
    int ContentRefX = 0, ContentRefY = 0;
  };
  TPaintPlace PaintPlace(int x, int refX, int refY) const;
  // Keeps the border box of the last paint (in the view) for the hit tests
  // that ask for it.
  void KeepBorderRect(const platform::gfx::Rect& borderBox);
  // Keeps what the content's paints reach, once the content is laid out.
  void KeepContentReach(const TBand& reach);
  // The rows of the block's own box in the last layout: the border box as
  // its paint places it (relative offset, clearance and margins applied)
  // and the extent hit tests ask, with kReachMargin rows above and below,
  // where what most content paints outside the box stays (a list item's
  // marker, the row below a text run's extent).
  TBand BoxRows() const;
  static constexpr int kReachMargin = 52;
  // Prepares the background picture for tiling; false when it cannot be used.
  bool PrepareTiles();
  // Gives a background picture for `name` placed at `position`.
  void SetBackgroundPicture(const std::string& name, const TBgPosition& position);
  // Calls `visit` with the content's sections in painting order, or in the
  // reverse of it, until it answers true; true when it did.
  template <class Visit>
  bool VisitZOrder(bool topmostFirst, Visit visit) const;
  // The content's width range, kept for the rest of the document's width
  // range epoch (in the document's list for the layout pass, which the
  // block knows its place in): a block's range is asked for by every block
  // around it and by its own layout, and nesting must not cost more than
  // the content.
  void ContentWidthRange(platform::gfx::Canvas& canvas, int& minWidth, int& maxWidth);
  // A right offset places the block: it has one and no left offset.
  bool PlacedFromRight() const { return Box[StyleProp::Left] == AutoMarker && Box[StyleProp::Right] != AutoMarker; }
  // Horizontal frame: margins, paddings and borders of both sides.
  int HorizontalFrame() const;
  int PaddingAndBorder() const;

 private:
  // What few blocks have: a title, a class, a painting order of their
  // own, a background picture with its placement and tiles, box properties
  // of their own (a block outside a document)...
  struct TRare {
    const TBoxProps* Props = nullptr;  // the document's, or OwnProps
    std::unique_ptr<const TBoxProps> OwnProps;
    std::string Title;
    std::string ClassName;
    std::vector<TSectionBase*> ZOrder;
    std::unique_ptr<TBlockPicture> Background;
    int TopOffset = 0;
    int LeftOffset = 0;
    int ClearOffset = 0;
    int IndentShift = 0;  // ContentIndent beyond the left margin, padding and border
    platform::gfx::Rect BorderRect;  // of a block with a title, in document Y
    TBand ContentReach;              // when it reaches beyond BoxRows
  };
  void TakeStart(const TElementStart& start);
  // CollapseMargins with the vertical margins of the values worked out.
  void CollapseMarginsWith(TCellBasic* parentCell, int marginTop, int marginBottom, bool topIsPara,
                           bool bottomIsPara);
  TRare* rare() const { return held_.GetRecord(); }
  void DropPicture() {
    if (rare()) rare()->Background.reset();
  }
  TRare& Rare();
  // Points to a set of box properties the document keeps.
  void KeepBoxProps(const TBoxProps* kept);
  void SetClearOffset(int offset);
  void SetContentIndent(int indent);
};

class TBodyBlock : public TBlock {
 public:
  TBodyBlock(TSectionList* document, TAttributeList* attributes, TCellBasic* parentCell,
             const TProperties& props);

  int LayOut(platform::gfx::Canvas& canvas, int x, int y, int refX, int refY, int availWidth, int availHeight,
             IndentManager& floats, int& maxWidth, int& curPos) override;
  int PaintContent(platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, IndentManager& floats, int x,
                   int refX, int refY) override;
  int LinkAt(platform::gfx::Canvas& canvas, int x, int y, std::unique_ptr<TUrlTarget>& urlTarget,
             TFormControlObj*& formControl, std::string& title) override;
  const char* KindName() const override { return "body"; }
};
