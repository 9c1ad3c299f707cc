#pragma once
// A text run: one run of inline content (the text of a paragraph, or the
// part of a block between two block-level children) with its font runs,
// links, inline pictures, panels and form controls. The document builder
// feeds it characters, font switches, links and objects, the owning cell
// finishes it, and then it is laid out into lines, painted, searched and
// hit-tested.
//
// Characters with a fixed meaning in the text: 2 a form control, 4 a picture
// or panel, 8 a forced line break, 32 the blank, 160 the no-break space.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "htmlview/objects/object_lists.h"
#include "htmlview/text/break_flags.h"
#include "htmlview/text/font_runs.h"
#include "htmlview/text/line_layout.h"
#include "htmlview/text/run_text.h"
#include "htmlview/tree/section_base.h"
#include "htmlview/util/compact_list.h"

class TProperties;
class TokenObj;
class TAttributeList;
class TCellBasic;
class TPanelObj;
class TImageObj;

namespace text_chars {
constexpr char16_t kFormControl = 2;
constexpr char16_t kObject = 4;
constexpr char16_t kLineBreak = 8;
constexpr char16_t kBlank = 32;
constexpr char16_t kNoBreakSpace = 160;
}  // namespace text_chars

// What a text run reads of the document builder while it takes text: the
// current element's properties, the no-break state, and the "small" element
// that small-caps text opens and closes on the property stack.
class TTextBuildContext {
 public:
  virtual ~TTextBuildContext() = default;
  virtual TProperties& CurrentProps() = 0;
  // Inside NOBR, or inside a table cell with NOWRAP.
  virtual bool NoBreak() const = 0;
  // Opens an element "small" on the property stack; gives its properties.
  virtual TProperties& PushSmall() = 0;
  // Closes the property stack back to (and including) the "small" element;
  // gives the properties that are current then.
  virtual TProperties& PopSmall() = 0;
};

// Character index in the run -> source index, for runs of consecutive
// source characters.
struct IndexObj {
  int CharPos = 0;
  int SourcePos = 0;
};

// The entries of a run's position index in ascending CharPos, the first at
// character 0, as the run keeps them: the first inside the run, the others
// (few runs have any) in its side record.
class TPositionIndex {
 public:
  TPositionIndex(int firstSource, const TCompactList<IndexObj>* more) : firstSource_(firstSource), more_(more) {}
  std::size_t size() const { return firstSource_ == kNone ? 0 : 1 + (more_ ? more_->size() : 0); }
  bool empty() const { return firstSource_ == kNone; }
  IndexObj operator[](std::size_t index) const { return index == 0 ? IndexObj{0, firstSource_} : (*more_)[index - 1]; }
  IndexObj front() const { return (*this)[0]; }
  IndexObj back() const { return (*this)[size() - 1]; }

  // The first source index of a run that has no index.
  static constexpr int kNone = INT32_MIN;

 private:
  int firstSource_;
  const TCompactList<IndexObj>* more_;
};

class TSection : public TSectionBase {
 public:
  // document, first-line flag, owning cell, current link target (none when
  // no link is open), properties of the element, attribute list or none.
  TSection(TSectionList* document, bool firstLine, TCellBasic* cell, const TUrlTarget* urlTarget,
           TProperties& props, const TAttributeList* attributes);
  // A copy for another document: the finished text with its break flags,
  // font runs (link runs join the target's Links, without tab stops),
  // copies of its pictures and panels, the same form controls, alignment,
  // clear side, line height and indents. It has no lines until it is laid
  // out.
  TSection(TSectionList* target, const TSection& source);
  ~TSection() override;
  std::unique_ptr<TSectionBase> CloneFor(TSectionList* target) const override;

  // (The members are ordered so that a run packs without gaps.)
 private:
  // The source index of the first character (TPositionIndex::kNone while
  // the run has no index).
  int firstSource_ = TPositionIndex::kNone;

 public:
  // The line height the style asks for, -1 for none. Lengths are at most
  // MaxLengthPixels, so it fits in 25 bits beside the flags.
  int CssLineHeight : 25 = -1;
  TTextAlign AlignMode : 3 = TTextAlign::Left;
  TClearKind ClearSide : 2 = TClearKind::None;
  // A preformatted run (PRE text) never wraps and keeps its blanks.
  bool Preformatted : 1 = false;
  bool HasAnchor : 1 = false;

 private:
  // The width range in one word, the minimum in the low half, the
  // maximum in the high one: 0 while it is not known, kWidthsInExtras for
  // a range that does not fit (the extras keep it then).
  std::uint32_t widths_ = 0;

 public:
  TRunText TextBuffer;
  TFontList FontRuns;
  TLineList LineList;

  // What few runs have: characters kept together, pictures and panels,
  // form controls, a first-line indent, position index entries after the
  // first.
  struct TExtras {
    TBreakFlags BreakFlags;
    TImageObjList Objects;
    TFormControlList Controls;
    TCompactList<IndexObj> MoreIndex;
    int FirstIndent = 0;
    int FirstIndentPercent = 0;
    // The run's number (see SectionNumber) when it is a multiple of 50.
    int SectionNumber = 0;
    // The width range of a run too wide for the run's own word.
    int MinWidth = 0;
    int MaxWidth = 0;
  };
  // The number of the run among the document's runs that hold text, from
  // 1 on, when it is a multiple of 50 (the layout reports its progress at
  // those); 0 for a run without text or document, -1 for the others.
  int SectionNumber() const {
    if (side_ & kUnstamped) return -1;
    const TExtras* extras = ExtrasOrNone();
    return extras ? extras->SectionNumber : 0;
  }
  TPositionIndex PositionIndex() const {
    return TPositionIndex(firstSource_, ExtrasOrNone() ? &ExtrasOrNone()->MoreIndex : nullptr);
  }
  const TBreakFlags& BreakFlags() const { return Extras().BreakFlags; }
  // In placeholder order.
  const TImageObjList& Objects() const { return Extras().Objects; }
  const TFormControlList& Controls() const { return Extras().Controls; }
  int FirstIndent() const { return Extras().FirstIndent; }
  int FirstIndentPercent() const { return Extras().FirstIndentPercent; }

  int Length() const { return static_cast<int>(TextBuffer.size()); }
  // Still taking text (not yet finished).
  bool Building() const { return (side_ & kBuilding) != 0; }

  // --- building -------------------------------------------------------
  void AppendChar(char16_t ch, int sourceIndex, TTextBuildContext& builder);
  void AddTokenText(const TokenObj& token, TTextBuildContext& builder);
  void FinishText() override;
  void SwitchFont(TProperties& props);
  void StartLink(bool start, TProperties& props, const TUrlTarget& target);
  // Adds an object (picture or panel) made for this run at the current
  // length: its PlaceholderIndex is set and a character 4 appended.
  TFloatingObj* PlaceObject(std::unique_ptr<TFloatingObj> object, int sourceIndex, bool noBreak = false);
  // An IMG at the current length: its picture object stands for a
  // character 4; given back so that it can take its style.
  TImageObj* PlaceImage(const TAttributeList& attributes, TCellBasic* cell, int sourceIndex, bool noBreak = false);
  // A PANEL at the current length: the panel is made from the element's
  // attributes (the document's OnPanelCreate fires) and stands for a
  // character 4.
  TPanelObj* PlacePanel(TSectionList* document, const TAttributeList& attributes, int sourceIndex,
                        TCellBasic* cell, bool noBreak = false);
  // Adds a form control at the current length with a character 2; a
  // control that must not be parted from the one before it gets the break
  // flag "n".
  void PlaceControl(TFormControlObj* control, int sourceIndex, bool noBreak);
  bool DiscardWhenEmpty() const override;
  const char* KindName() const override { return "text"; }
  // The lines: "lines=N" and, per line, first character + count, X offset
  // and height ("0+12@4h18").
  std::string DumpDetails() const override;
  void Unregister() override;

  // --- layout (line_layout.cpp) ------------------------------------------
  int LayOut(platform::gfx::Canvas& canvas, int x, int y, int refX, int refY, int availWidth, int availHeight,
             IndentManager& floats, int& maxWidth, int& curPos) override;
  // LayOut at x 0 in a cell of `width` that holds nothing that floats, for
  // a short text that surely fits on one line (false, with nothing laid
  // out, for other texts): the float manager is not needed.
  bool LayOutInEmptyCell(platform::gfx::Canvas& canvas, int y, int width, int& height, int& maxWidth, int& curPos);
  void WidthRange(platform::gfx::Canvas& canvas, int& minWidth, int& maxWidth) override;
  // The width range the last WidthRange found; false before it is known
  // (or while the text has no part wider than nothing).
  bool KnownWidthRange(int& minWidth, int& maxWidth) const;
  int TextWidth(platform::gfx::Canvas& canvas, int start, bool stripTrailing, int count);
  int CharWidth(platform::gfx::Canvas& canvas, int start, int count);
  // Width of characters [start, start + count) with objects and controls;
  // each text piece adds overhangSign x its run's italic allowance (the
  // caret and hit tests use 0: the text as painted).
  int RangeWidth(platform::gfx::Canvas& canvas, int start, int count, int overhangSign);
  int IndentedWidth(platform::gfx::Canvas& canvas, int start, int count, bool strip);
  // Takes the width range `twin` measured, when this run has none yet and
  // its own would come out the same: the same characters alone in the same
  // fonts, outside links. False, changing nothing, otherwise.
  bool TakeWidthRangeOf(const TSection& twin);
  int ClearDistance(IndentManager& floats, int y, TClearKind side) const;

  // --- painting and queries (text_paint.cpp) -------------------------------
  int PaintContent(platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, IndentManager& floats, int x,
                   int refX, int refY) override;
  bool TakePaintPlace(const platform::gfx::Rect& clip, int x, int refX, int refY) override;
  // From the run's top to the row below its extent (RowsMeetClip).
  TBand PaintReach() const override;
  int LinkAt(platform::gfx::Canvas& canvas, int x, int y, std::unique_ptr<TUrlTarget>& urlTarget,
             TFormControlObj*& formControl, std::string& title) override;
  bool ObjectAt(int x, int y, TFloatingObj*& object, int& xInObject, int& yInObject) override;
  int CaretFromPoint(platform::gfx::Canvas& canvas, int x, int y, int& caretX, int& caretY, int& lineHeight,
                     bool& insideText) override;
  int SearchForward(int start, std::u16string_view text, bool matchCase) override;
  int SearchBackward(int start, std::u16string_view text, bool matchCase) override;
  int DocToSourcePos(int pos) override;
  int SourceToDocPos(int sourceIndex, bool previous) override;
  bool CaretToPoint(platform::gfx::Canvas* canvas, int pos, int& x, int& y) override;
  bool CharAtDocPos(int pos, char16_t& ch, TSectionBase*& owner) override;
  void CopySelectionText() override;
  // Characters of a line from `start` whose cumulative width stays within
  // `width`; at most `limit`.
  int CharsBeforeX(platform::gfx::Canvas& canvas, int width, int limit, int start);
  // Document Y of the top of line `index`'s text as the last paint put it
  // (0 before the line is painted).
  int LinePaintedY(std::size_t index) const;
  // Whether the character at `index` is selected, and how many characters
  // from it keep that state.
  bool SelectionRun(int index, int& count) const;


  // What only a run that is still taking text keeps (text_section.cpp);
  // it holds the run's extras meanwhile.
  struct TBuildHead {
    std::unique_ptr<TExtras> Extras;
  };
  struct TBuildState;

 private:
  friend class TLineBuilder;
  // One word for the building state and the extras: while the run takes
  // text, the building state's address with kBuilding set; then the
  // extras' address, none while the run has none of them, with kUnstamped
  // set for a run whose number is no multiple of 50.
  static constexpr std::uintptr_t kBuilding = 1;
  static constexpr std::uintptr_t kUnstamped = 2;
  static constexpr std::uintptr_t kSideFlags = kBuilding | kUnstamped;
  std::uintptr_t side_ = 0;
  static constexpr std::uint32_t kWidthsInExtras = UINT32_MAX;
  void KeepWidthRange(int minWidth, int maxWidth);
  static_assert(alignof(TExtras) > kSideFlags && alignof(TBuildHead) > kSideFlags,
                "the side word's addresses leave the flag bits free");

  TBuildState* Build() const;
  TExtras* ExtrasOrNone() const {
    if (Building()) return reinterpret_cast<TBuildHead*>(side_ & ~kSideFlags)->Extras.get();
    return reinterpret_cast<TExtras*>(side_ & ~kSideFlags);
  }
  static const TExtras kNoExtras;
  const TExtras& Extras() const {
    const TExtras* extras = ExtrasOrNone();
    return extras ? *extras : kNoExtras;
  }
  TExtras& TakeExtras();
  // Takes the side word apart: the building state goes back to the
  // spares, the extras are given to the caller.
  std::unique_ptr<TExtras> ReleaseSide();

  // The font run that the end of a link began at the end of the text, made
  // only when something follows it there: a run that ends its cell or
  // paragraph with a link's end (every cell of a table does) would make
  // one for nothing.
  void MakePendingRun();
  void SetRunLinkState(TFontObj& run, TProperties& props, bool joinLinks);
  TFontObj* RunForSwitch(TProperties& props);
  void AppendText(std::u16string_view text, const int* sourceIndexes, bool noBreak);
  void PaintLine(platform::gfx::Canvas& canvas, LineRec& line, std::size_t lineIndex, int firstIndex, int paintX, int y,
                 IndentManager& floats, bool measureOnly);
  // Whether the run's rows meet the clip's (no line is painted otherwise).
  bool RowsMeetClip(const platform::gfx::Rect& clip) const;
  // Calls work(line, index, y) for every line with text whose rows meet
  // the clip's, top to bottom, y the document Y of the bottom of its text.
  template <class LineWork>
  void ForLinesInClip(const platform::gfx::Rect& clip, LineWork&& work);
  void ComputeInlineBorders(std::size_t lineIndex, int firstIndex);
  void SetLineJustification(platform::gfx::Canvas& canvas, std::size_t lineIndex) const;
  // The width of a short text that surely fits on one line between the
  // float edges `left` and `right` (-1 for other texts), and LayOut's one
  // line for it at `y`.
  int OneLineWidth(int left, int right) const;
  void LayOutOneLine(int whole, int left, int right, int x, int y);
  // Tells the viewer how far the layout got, every 50 runs.
  void ReportLayoutProgress();
};
