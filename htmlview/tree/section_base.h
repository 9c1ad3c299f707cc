#pragma once
// The common base of every section of the document tree (text runs, tables,
// block boxes, rules) and of the objects that stand inline in a text run or
// float at its side (pictures, panels).
//
// A laid-out document is a tree of cells, each an ordered list of sections.
// Cells and the document root talk to sections only through the sixteen
// virtual operations of TSectionBase. All coordinates are document pixels:
// X from the left edge of the document, Y from its top. Positions are
// document positions: every character of every text run and every inline
// object placeholder has one, numbered through the whole document in section
// order, counted in UTF-16 code units.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "htmlview/style/layout_codes.h"
#include "htmlview/util/id_names.h"
#include "htmlview/util/url_target.h"
#include "platform/gfx/types.h"

namespace platform::gfx {
class Canvas;
}

class TSectionList;
class TCellBasic;
class IndentManager;
class TFormControlObj;
class TFontObj;

// BoxTop (and anchor Y) of a section that has not been laid out.
constexpr int kNotLaidOutY = 999999999;

// Flags of LinkAt.
constexpr int kLinkFound = 1;
constexpr int kFormControlFound = 2;
constexpr int kTitleFound = 4;

class TBlock;
class TFloatingObj;

// Rows of the document from Top to Bottom (not included), in document Y;
// 64-bit, so that places far down a page add up without overflow. Empty
// (the default) meets nothing; a band of no height meets a band that holds
// its row strictly inside, as a box of no height meets a clip in a paint.
struct TBand {
  std::int64_t Top = INT64_MAX;
  std::int64_t Bottom = INT64_MIN;

  static TBand Everything() { return TBand{INT64_MIN, INT64_MAX}; }
  // The rows from `a` to `b` in either order.
  static TBand Between(std::int64_t a, std::int64_t b) { return TBand{std::min(a, b), std::max(a, b)}; }
  bool Meets(const TBand& other) const { return Top < other.Bottom && Bottom > other.Top; }
  bool Holds(const TBand& other) const { return other.Top >= Top && other.Bottom <= Bottom; }
  bool Empty() const { return Top == INT64_MAX && Bottom == INT64_MIN; }
  void Add(const TBand& other) {
    Top = std::min(Top, other.Top);
    Bottom = std::max(Bottom, other.Bottom);
  }
};

// Source positions turned into document positions in one walk over the
// document: each gets what SourceToDocPos(source, false) of the document
// gives it. The walk asks the sections in the order that one query asks
// them; a section answers, from the lowest still open, every source it
// holds (those of an earlier section it has already passed by).
class TSourcePositions {
 public:
  // `answer` gets the document position of `source` (read now).
  void Add(int source, int* answer) { items_.push_back({source, answer}); }
  // Ready for a walk: the sources in ascending order.
  void Sort();
  bool Done() const { return next_ == items_.size(); }
  // The lowest source still to answer.
  int Source() const { return items_[next_].Source; }
  void Answer(int docPos) { *items_[next_++].Answer = docPos; }
  // Every source still open gets `docPos`.
  void AnswerRest(int docPos);

 private:
  struct TItem {
    int Source;
    int* Answer;
  };
  std::vector<TItem> items_;
  std::size_t next_ = 0;
};

class TSectionBase : public TIDObject {
 public:
  explicit TSectionBase(TSectionList* document);
  // The copy for another document: BoxHeight copied, the rest zero.
  TSectionBase(TSectionList* target, const TSectionBase& source);
  TSectionBase(const TSectionBase&) = delete;
  TSectionBase& operator=(const TSectionBase&) = delete;
  // Leaves the document's registries that can point at a section (IDs,
  // PositionList).
  ~TSectionBase() override;

  TSectionList* Document;  // not owned
  int BoxHeight = 0;
  int FirstPos = 0;
  int PosCount = 0;
  int BoxBottom = 0;
  int ExtentTop = 0;
  int ExtentBottom = 0;
  int BoxTop = kNotLaidOutY;

  // --- the sixteen operations, in slot order -------------------------
  // The section's top (blocks: their content's).
  int AnchorTop() override;
  // No operation of this system copies a document; kept for the contract.
  virtual std::unique_ptr<TSectionBase> CloneFor(TSectionList* target) const;
  // Appends the selected part of the section's text to the document's copy buffer.
  virtual void CopySelectionText();
  // Lays the section out at (x, y); returns the height to advance.
  // `curPos` is the position counter: on return it is FirstPos + PosCount.
  virtual int LayOut(platform::gfx::Canvas& canvas, int x, int y, int refX, int refY, int availWidth,
                     int availHeight, IndentManager& floats, int& maxWidth, int& curPos);
  // Paints the section; returns the Y below it.
  virtual int PaintContent(platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, IndentManager& floats,
                           int x, int refX, int refY);
  // Link, form control and title at a point: flags kLinkFound (urlTarget
  // set, the caller owns it), kFormControlFound, kTitleFound.
  virtual int LinkAt(platform::gfx::Canvas& canvas, int x, int y, std::unique_ptr<TUrlTarget>& urlTarget,
                     TFormControlObj*& formControl, std::string& title);
  // The picture or panel at a point, with the point inside it.
  virtual bool ObjectAt(int x, int y, TFloatingObj*& object, int& xInObject, int& yInObject);
  // Document position of a click; -1 when the point is not in this section.
  virtual int CaretFromPoint(platform::gfx::Canvas& canvas, int x, int y, int& caretX, int& caretY,
                             int& lineHeight, bool& insideText);
  // First match at or after start; -1 when none.
  virtual int SearchForward(int start, std::u16string_view text, bool matchCase);
  // Last match lying wholly before start; -1 when none.
  virtual int SearchBackward(int start, std::u16string_view text, bool matchCase);
  virtual int DocToSourcePos(int pos);
  virtual int SourceToDocPos(int sourceIndex, bool previous);
  // Answers the open sources of `positions` the section holds, in one walk
  // as SourceToDocPos(source, false) answers each (sections that hold
  // others pass it to them).
  virtual void SourcesToDocPos(TSourcePositions& positions);
  // Caret point of a position; the canvas may be absent.
  virtual bool CaretToPoint(platform::gfx::Canvas* canvas, int pos, int& x, int& y);
  virtual bool CharAtDocPos(int pos, char16_t& ch, TSectionBase*& owner);
  virtual void WidthRange(platform::gfx::Canvas& canvas, int& minWidth, int& maxWidth);
  // Appends the section to the document's PositionList; blocks pass the
  // call to their children instead.
  virtual void CollectSections();

  void SetDocument(TSectionList* document) { Document = document; }

  // --- what a cell asks of a section it adopts ------------------------
  // Finishes text that is still being built (text runs); nothing otherwise
  // or when the text is already finished.
  virtual void FinishText() {}
  // A finished text run that is not preformatted, holds no positions, is
  // not the target of a NAME anchor and carries no CLEAR value: the cell
  // drops it. False for every other section.
  virtual bool DiscardWhenEmpty() const { return false; }
  // Takes the section's link runs out of Links and the section out of IDs
  // (called before a discarded section is freed).
  virtual void Unregister() {}
  // The painting layer among the sections of a block (a block's z-index
  // x 10, or 1 for floats and absolute boxes); 0 for the flow.
  virtual int ZLayerOf() const { return 0; }
  // The section as a block box, or none (asked often: cheaper than a cast).
  virtual TBlock* AsBlock() { return nullptr; }
  const TBlock* AsBlock() const { return const_cast<TSectionBase*>(this)->AsBlock(); }

  // --- a paint that passes the section by -------------------------------
  // The rows a paint's clip must meet (in document Y, the document's
  // YOffset added to the clip) for PaintContent to draw anything of the
  // section or its content, or to keep anything of the paint: a paint whose
  // clip lies beside it may pass it by. Valid after a layout, for the
  // places of that layout. Everything for a section that does not tell.
  virtual TBand PaintReach() const { return TBand::Everything(); }
  // What the section's paint reaches and the extent hit tests ask
  // (ExtentTop to ExtentBottom) together: what a cell's band index
  // (TSectionBands) keeps of it.
  TBand Reach() const {
    TBand band = PaintReach();
    if (ExtentTop < ExtentBottom) band.Add(TBand{ExtentTop, ExtentBottom});
    return band;
  }
  // A paint whose clip the section's cell lies wholly beside draws nothing
  // of it, but the section still takes the places a PaintContent with the
  // same arguments would give it and its content (where hit tests and the
  // caret look for lines, tables and blocks), without drawing. False when
  // the section cannot do without the paint (pictures, panels and form
  // controls are placed by it): the cell is painted then.
  virtual bool TakePaintPlace(const platform::gfx::Rect& /*clip*/, int /*x*/, int /*refX*/, int /*refY*/) {
    return false;
  }

  // --- layout dump (tests and diagnostics) ------------------------------
  // Kind of the section in the dump ("block", "body", "text", ...).
  virtual const char* KindName() const { return "section"; }
  // What the dump line shows after the box (text runs: their lines).
  virtual std::string DumpDetails() const { return {}; }
  // The cells whose sections the dump lists below this one.
  virtual void DumpCells(std::vector<const TCellBasic*>& cells) const {}
};

// A picture or panel inline in a text run or floating at its side.
class TFloatingObj : public TIDObject {
 public:
  TFloatingObj() = default;
  // Copies PlaceholderIndex, the sizes, Align, FloatX, FloatY and the four spacings.
  TFloatingObj(const TFloatingObj& source);
  TFloatingObj& operator=(const TFloatingObj&) = delete;
  ~TFloatingObj() override;

  int PlaceholderIndex = 0;
  int ObjHeight = 0;
  int ObjWidth = 0;
  TAlignCode Align = TAlignCode::None;
  int FloatX = 0;
  // For floats: document Y of the top of the range the float was given,
  // where it is drawn (set when the float is placed).
  int FloatY = 0;
  int HSpaceLeft = 0;
  int HSpaceRight = 0;
  int VSpaceTop = 0;
  int VSpaceBottom = 0;
  int GivenWidth = 0;
  bool WidthIsPercent = false;
  std::string Title;
  std::string AltText;
  int PaintedY = 0;
  int PaintedX = 0;
  // The document whose ID list may name the object (set by the creator);
  // the object leaves that list when it is freed.
  TSectionList* IdDocument = nullptr;

  int AnchorTop() override { return PaintedY; }
  // Fixes ObjWidth and ObjHeight for the available width.
  virtual void LayOutObject(TSectionList* document, platform::gfx::Canvas& canvas, TFontObj* fontRun,
                            int availWidth) = 0;
  // A copy of the object for a copy of its text run in `target`.
  virtual std::unique_ptr<TFloatingObj> CloneFor(TSectionList* target) const = 0;
};
