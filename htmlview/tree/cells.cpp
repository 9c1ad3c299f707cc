/*
 * Lays out, paints and searches a column of sections by passing a request to them in turn and
 * combining the results: heights add up, widths take the largest, and queries end at the first
 * section that answers. Layout comes first, because painting, hit tests and position queries read
 * the boxes, extents and positions it leaves in the sections. Float state travels as an
 * IndentManager: a TCell uses its own or borrows one for a single call, while a block's content is
 * handed one by its caller. Long cells may also have a band index in the document, which has to be
 * dropped before their sections move.
 */
#include "htmlview/tree/cells.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "htmlview/images/border_drawing.h"
#include "htmlview/objects/image_object.h"
#include "htmlview/text/text_section.h"
#include "htmlview/tree/blocks.h"
#include "htmlview/tree/document.h"
#include "htmlview/util/url_target.h"
#include "platform/gfx/canvas.h"
#include "platform/text/rounding.h"

using platform::gfx::Canvas;
using platform::gfx::Rect;

namespace {

// A section that is not a block gives a null AsBlock and so counts as part of the flow.
bool IsAbsoluteBlock(const TSectionBase* s) {
  const TBlock* block = s->AsBlock();
  return block && block->IsAbsolute();
}

}  // namespace

TCellBasic::TCellBasic(TSectionList* document) : Document(document) {}

TCellBasic::~TCellBasic() = default;

// Callers get a reference, so the empty name is a static that outlives the call.
const std::string& TCellBasic::OwnerTag() const {
  static const std::string none;
  return none;
}

namespace {

// The tag names of blocks, each kept once for the whole program, by
// number. Names come from the builder's element table, so they are few;
// should a program ever meet more than a number holds, the last number
// stands for the names after it. Names are never changed or freed.
class TTagNames {
 public:
  // The table is allocated once and never deleted, so references to its names stay good even while
  // other statics are being destroyed.
  static TTagNames& Shared() {
    static TTagNames* names = new TTagNames();
    return *names;
  }
  // Looks in the thread's two remembered names first, comparing the text, and only then takes the
  // lock to search the map or add the name. Equal names therefore get equal numbers on all
  // threads.
  std::uint16_t NumberOf(std::string_view name) {
    for (const TKnown& known : last_)
      if (known.Name && *known.Name == name) return known.Number;
    const std::lock_guard<std::mutex> hold(lock_);
    auto found = numbers_.find(name);
    if (found == numbers_.end()) {
      // Numbers run from 0 to 65535. With 65536 names stored the next new name is given 65535, and
      // NameOf then answers with the name stored there. Nothing is remembered in this case, so
      // last_ keeps holding true pairs.
      if (names_.size() > UINT16_MAX) return UINT16_MAX;
      // The map key is a view of the stored copy, not of the caller's text, which may be gone
      // after the call. Each string has its own heap object, so growth of the vector moves only
      // pointers and the views stay valid.
      names_.push_back(std::make_unique<const std::string>(name));
      found = numbers_.emplace(*names_.back(), static_cast<std::uint16_t>(names_.size() - 1)).first;
    }
    return Remember(names_[found->second].get(), found->second).Number;
  }
  // The number has to come from NumberOf, as it indexes names_ directly. The lock covers the
  // vector, which another thread may be growing; the string itself never changes and can be read
  // after the lock is released.
  const std::string& NameOf(std::uint16_t number) {
    for (const TKnown& known : last_)
      if (known.Name && known.Number == number) return *known.Name;
    const std::lock_guard<std::mutex> hold(lock_);
    return *Remember(names_[number].get(), number).Name;
  }

 private:
  struct TKnown {
    // Null marks a slot not used yet; Number alone could not, since 0 is a real number.
    const std::string* Name = nullptr;
    std::uint16_t Number = 0;
  };
  // Blocks come in runs of one or two kinds (a list's items, lists inside
  // items): the last two names of the thread answer most asks without the
  // lock.
  static thread_local TKnown last_[2];
  // Drops the older entry and puts the new one in front. It runs only after a miss, so the two
  // slots never hold the same name. A hit does not reorder them: with b, a remembered, asking for
  // a and then c leaves c, b.
  static const TKnown& Remember(const std::string* name, std::uint16_t number) {
    last_[1] = last_[0];
    last_[0] = TKnown{name, number};
    return last_[0];
  }

  // Guards names_ and numbers_. The remembered pairs are per thread and need no lock.
  std::mutex lock_;
  std::vector<std::unique_ptr<const std::string>> names_;
  std::unordered_map<std::string_view, std::uint16_t> numbers_;  // views of names_
};

thread_local TTagNames::TKnown TTagNames::last_[2];

}  // namespace

TBlockCell::TBlockCell(TSectionList* document, std::string_view ownerTag)
    : TCellBasic(document), tagNumber_(TTagNames::Shared().NumberOf(ownerTag)) {}

const std::string& TBlockCell::OwnerTag() const { return TTagNames::Shared().NameOf(tagNumber_); }

void TCellBasic::AddSection(std::unique_ptr<TSectionBase> section) {
  if (!section) return;
  // Text has to be finished before the next test, which decides from the section's final content
  // whether it is kept.
  section->FinishText();
  if (section->DiscardWhenEmpty()) {
    // Done while the section still exists, as returning destroys it.
    section->Unregister();
    return;  // freed here
  }
  section->SetDocument(Document);
  Add(std::move(section));
}

bool TCellBasic::DropLastParaSpace() {
  // The test comes before the decrement, so the unsigned index stops cleanly at 0 and an empty
  // cell makes no pass.
  for (std::size_t i = Count(); i-- > 0;) {
    TSectionBase* item = Items(i);
    TBlock* block = item ? item->AsBlock() : nullptr;
    // Text and absolute blocks are stepped over, so the block found may have such sections after
    // it. Only that one block is asked, even when it has no space to drop.
    if (!block || block->IsAbsolute()) continue;
    return block->DropParaSpace();
  }
  return false;
}

int TCellBasic::LayOut(Canvas& canvas, int y, int width, int height, int& maxWidth, int& curPos) {
  return LayOutWith(KeptFloats(), canvas, y, width, height, maxWidth, curPos);
}

// Stacks the sections: each starts where the heights before it end. From y 100, heights of 20 and
// 30 put the second section at 120 and return 50. The sections advance curPos themselves, so they
// must be laid out in document order.
int TCellBasic::LayOutWith(IndentManager* floats, Canvas& canvas, int y, int width, int height, int& maxWidth,
                           int& curPos) {
  int h = 0;
  maxWidth = 0;
  if (!floats) return 0;  // a block's content before its block was laid out
  // The band index describes the places of the previous layout, so it goes before the first
  // section moves.
  ForgetBands();
  for (TSectionBase* section : Sections()) {
    int sectionMax = 0;
    h += section->LayOut(canvas, 0, y + h, 1000, 1000, width, height, *floats, sectionMax, curPos);
    maxWidth = std::max(maxWidth, sectionMax);
  }
  return h;
}

int TBlockCell::LayOut(Canvas& canvas, int y, int width, int height, int& maxWidth, int& curPos) {
  FirstPos = curPos;
  PosCount = 0;
  return TCellBasic::LayOut(canvas, y, width, height, maxWidth, curPos);
}

// The height h serves only to stack the sections; what is returned are bottoms in the same
// coordinates as y, not heights. They start from 0, so empty content reports 0 for both.
TBlockCell::TBottoms TBlockCell::LayOutBlockContent(IndentManager& floats, Canvas& canvas, int x, int y, int refX,
                                                    int refY, int width, int height, int& maxWidth, int& curPos) {
  FirstPos = curPos;
  int h = 0;
  maxWidth = 0;
  TBottoms bottoms;
  ForgetBands();
  for (TSectionBase* section : Sections()) {
    int sectionMax = 0;
    h += section->LayOut(canvas, x, y + h, refX, refY, width, height, floats, sectionMax, curPos);
    maxWidth = std::max(maxWidth, sectionMax);
    // An absolute block adds to the extent and the reach but not to the flow. If a paragraph ends
    // at 140 and an absolute block at 300, Flow is 140 and Extent 300.
    if (!IsAbsoluteBlock(section)) bottoms.Flow = std::max(bottoms.Flow, section->BoxBottom);
    bottoms.Extent = std::max(bottoms.Extent, section->ExtentBottom);
    bottoms.Reach.Add(section->PaintReach());
  }
  // Sections advanced curPos as they were laid out, so the difference is the content's length:
  // from 50 to 62 gives 12.
  PosCount = curPos - FirstPos;
  return bottoms;
}

// Sections stand below one another, so the cell needs the largest of each value, and the two may
// come from different sections: ranges 40 to 200 and 90 to 120 give 90 to 200.
void TCellBasic::WidthRange(Canvas& canvas, int& minWidth, int& maxWidth) {
  minWidth = 0;
  maxWidth = 0;
  for (TSectionBase* section : Sections()) {
    int mn = 0, mx = 0;
    section->WidthRange(canvas, mn, mx);
    minWidth = std::max(minWidth, mn);
    maxWidth = std::max(maxWidth, mx);
  }
}

// The clip width is ignored here; the kept manager already carries the cell's width.
int TCellBasic::PaintContent(Canvas& canvas, const Rect& clip, int, int x, int y, int refX, int refY) {
  return PaintWith(KeptFloats(), canvas, clip, x, y, refX, refY);
}

int TCellBasic::PaintWith(IndentManager* floats, Canvas& canvas, const Rect& clip, int x, int y, int refX,
                          int refY) {
  if (!floats || Empty()) return y;
  // The Y below the last section, painted or passed by.
  const TSectionBase* last = Last();
  // This value stands when the clip makes the walk pass over the last section. Otherwise the
  // section's own answer replaces it.
  int result = last->BoxTop + last->BoxHeight;
  ForSectionsInClip(clip, [&](TSectionBase* section) {
    const int below = section->PaintContent(canvas, clip, *floats, x, refX, refY);
    // Compared by pointer, because in a block's stacking order the last section of the flow need
    // not be the last one painted.
    if (section == last) result = below;
  });
  return result;
}

// An empty stacking order also gives null, which makes callers fall back to the cell's own order.
const std::vector<TSectionBase*>* TCellBasic::PaintOrder() const {
  const TBlock* block = OwnerBlock();
  return block && !block->ZOrder().empty() ? &block->ZOrder() : nullptr;
}

// Counts the same list that PaintOrderItem indexes; a loop over painting order must use this and
// not Count.
std::size_t TCellBasic::PaintOrderCount() const {
  const std::vector<TSectionBase*>* order = PaintOrder();
  return order ? order->size() : Count();
}

TSectionBase* TCellBasic::PaintOrderItem(std::size_t i) const {
  const std::vector<TSectionBase*>* order = PaintOrder();
  return order ? (*order)[i] : Items(i);
}

void TCellBasic::ForgetBands() {
  if (Document && Count() >= TSectionBands::kMinSections) Document->ForgetBands(*this);
}

// A binary search over the cell's own order, possible only when the band index says the positions
// ascend. Without an index, or with mixed positions, the answer is 0 and the caller has to ask
// from the start.
std::size_t TCellBasic::FirstHolding(int pos, bool& ordered) const {
  const TWalk walk = Walk(PaintOrderCount());
  ordered = walk.Bands && walk.Bands->PositionsAscend;
  if (!ordered) return 0;
  // Ends ascend: halve to the first that ends at pos or after.
  std::size_t lo = 0, hi = Count();
  // When each section ends before pos, the search finishes at Count, and the caller's loop makes
  // no pass.
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const TSectionBase* section = Items(mid);
    // The test is strict because a section also answers for the position just past its last. With
    // sections at 0 and 10, both of length 10, pos 10 gives the first section and pos 11 the
    // second. The sum is 64-bit, so positions near the int limit do not wrap.
    if (std::int64_t{section->FirstPos} + section->PosCount < pos)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Sections before the one that fails have already taken their new places, which is why the caller
// must then paint.
bool TCellBasic::TakePaintPlace(const Rect& clip, int x, int refX, int refY) {
  for (TSectionBase* section : Sections())
    if (!section->TakePaintPlace(clip, x, refX, refY)) return false;
  return true;
}

// The link and control are cleared first, so a miss does not leave those of an earlier call. A
// section that returns 0 does not end the walk: the next one whose extent holds y is asked.
int TCellBasic::LinkAt(Canvas& canvas, int x, int y, std::unique_ptr<TUrlTarget>& urlTarget,
                       TFormControlObj*& formControl, std::string& title) {
  urlTarget.reset();
  formControl = nullptr;
  int flags = 0;
  ForSectionsAt(y, false, [&](TSectionBase* section) {
    flags = section->LinkAt(canvas, x, y, urlTarget, formControl, title);
    return flags != 0;
  });
  return flags;
}

// The offsets within the object are never set here, so read them only after a true result.
bool TCellBasic::FindObjectAt(int x, int y, TFloatingObj*& object, int& xInObject, int& yInObject) {
  object = nullptr;
  return ForSectionsAt(y, false,
                       [&](TSectionBase* section) { return section->ObjectAt(x, y, object, xInObject, yInObject); });
}

// Position 0 is a real answer, so only a negative one means that no caret was found.
int TCellBasic::FindCaretAt(Canvas& canvas, int x, int y, int& caretX, int& caretY, int& lineHeight,
                            bool& insideText) {
  int pos = -1;
  ForSectionsAt(y, false, [&](TSectionBase* section) {
    pos = section->CaretFromPoint(canvas, x, y, caretX, caretY, lineHeight, insideText);
    return pos >= 0;
  });
  return pos;
}

void TCellBasic::CollectAllSections() {
  for (TSectionBase* section : Sections()) section->CollectSections();
}

namespace {

// The first answer of 0 or more that `ask` gives for the cell's sections,
// asked first to last or last to first; -1 when none answers.
template <class Ask>
int FirstAnswer(const TCellBasic& cell, bool backwards, Ask ask) {
  // Going backwards over three sections asks 2, 1, 0. An answer of 0 ends the walk too, as it is a
  // valid position.
  const std::size_t n = cell.Count();
  for (std::size_t k = 0; k < n; ++k)
    if (const int answer = ask(*cell.Items(backwards ? n - 1 - k : k)); answer >= 0) return answer;
  return -1;
}

}  // namespace

int TCellBasic::FindTextForward(int start, std::u16string_view text, bool matchCase) {
  return FirstAnswer(*this, false,
                     [&](TSectionBase& section) { return section.SearchForward(start, text, matchCase); });
}

// The walk runs from the end, so a match in a later section wins over one in an earlier section.
int TCellBasic::FindTextBackward(int start, std::u16string_view text, bool matchCase) {
  return FirstAnswer(*this, true,
                     [&](TSectionBase& section) { return section.SearchBackward(start, text, matchCase); });
}

int TCellBasic::MapDocToSource(int pos) {
  return FirstAnswer(*this, false, [&](TSectionBase& section) { return section.DocToSourcePos(pos); });
}

// The flag sets both the direction of the walk and the rule each section applies within itself.
int TCellBasic::MapSourceToDoc(int sourceIndex, bool previous) {
  return FirstAnswer(*this, previous,
                     [&](TSectionBase& section) { return section.SourceToDocPos(sourceIndex, previous); });
}

// Done is tested before each section, so the walk ends as soon as no source is left to answer.
void TCellBasic::MapSourcesToDoc(TSourcePositions& positions) {
  for (std::size_t i = 0, n = Count(); i < n && !positions.Done(); ++i) Items(i)->SourcesToDocPos(positions);
}

// A section answers a position query only for a position from its first to
// just past its last: the walk starts at the first that may hold the
// position and ends when the sections start after it.
template <class Ask>
bool TCellBasic::ForSectionsHolding(int pos, Ask ask) {
  const std::size_t n = Count();
  bool ordered = false;
  std::uint64_t* visits = Document ? &Document->SectionVisits : nullptr;
  for (std::size_t i = FirstHolding(pos, ordered); i < n; ++i) {
    TSectionBase* section = Items(i);
    if (visits) ++*visits;
    // Safe to stop only when positions ascend. In a mixed cell a later section may still hold pos,
    // so the walk goes on to the end.
    if (ordered && section->FirstPos > pos) break;
    if (ask(section)) return true;
  }
  return false;
}

bool TCellBasic::LocateCaretPoint(Canvas* canvas, int pos, int& x, int& y) {
  return ForSectionsHolding(pos, [&](TSectionBase* section) { return section->CaretToPoint(canvas, pos, x, y); });
}

bool TCellBasic::FindCharAtPos(int pos, char16_t& ch, TSectionBase*& owner) {
  return ForSectionsHolding(pos, [&](TSectionBase* section) {
    // An unordered walk also offers sections that do not hold pos, so the range is tested before
    // asking. The end is included, to allow the position just past the last.
    return pos >= section->FirstPos && pos <= section->FirstPos + section->PosCount &&
           section->CharAtDocPos(pos, ch, owner);
  });
}

// The selection runs from SelStart up to but not including SelEnd. With 10 to 20, a section
// covering 0 to 10 is skipped, one starting at 15 is copied, and one starting at 20 ends the walk.
// That early end relies on the sections standing in position order.
void TCellBasic::CopyCellSelection() {
  if (!Document || Document->SelStart >= Document->SelEnd) return;
  for (TSectionBase* section : Sections()) {
    if (section->FirstPos >= Document->SelEnd) break;
    if (section->FirstPos + section->PosCount > Document->SelStart) section->CopySelectionText();
  }
}

namespace {

// The float manager a cell works with for one layout or paint: its own when
// it keeps one (the document), else one its document lends (or, for a cell
// outside any document, one made for the call).
class FloatsLoan {
 public:
  // Tries the kept manager first, so a document never borrows. A lent manager comes with whatever
  // values its last user left; the caller must set what it relies on.
  explicit FloatsLoan(TCellBasic& cell) : cell_(cell), manager_(cell.KeptFloats()) {
    if (manager_) return;
    if (cell.Document) {
      manager_ = &cell.Document->LendFloats();
      lent_ = true;
    } else {
      made_ = std::make_unique<IndentManager>();
      manager_ = made_.get();
    }
  }
  // A copy would return the same lent manager twice.
  FloatsLoan(const FloatsLoan&) = delete;
  FloatsLoan& operator=(const FloatsLoan&) = delete;
  // The return happens on each way out of the borrowing call. The cell must outlive the loan and
  // keep the same Document meanwhile.
  ~FloatsLoan() {
    if (lent_) cell_.Document->ReturnFloats();
  }
  IndentManager& Manager() const { return *manager_; }
  // The manager is not the cell's own: it holds another cell's values.
  bool Borrowed() const { return lent_ || made_; }

 private:
  TCellBasic& cell_;
  IndentManager* manager_;
  bool lent_ = false;
  std::unique_ptr<IndentManager> made_;
};

}  // namespace

TCell::TCell(TSectionList* document) : TCellBasic(document) {}

TCell::~TCell() {
  // Sections go before the manager they were laid out with.
  FreeAll();
}

// The type has to be exactly TSection; a derived one is refused, as it may lay out differently. An
// empty cell passes. LayOut skips the edge floats and MoveLaidOut shifts lines on the strength of
// this test, so content that places floats or depends on its Y must be refused here.
bool TCell::PlainTextOnly() const {
  for (TSectionBase* section : Sections()) {
    if (typeid(*section) != typeid(TSection)) return false;
    const auto& text = static_cast<const TSection&>(*section);
    if (!text.Objects().empty() || !text.Controls().empty() || text.ClearSide != TClearKind::None) return false;
  }
  return true;
}

int TCell::LayOut(Canvas& canvas, int y, int width, int height, int& maxWidth, int& curPos) {
  // A cell that keeps its manager is excluded, because the full path must refresh that manager's
  // state for later paints.
  if (Count() == 1 && !KeptFloats() && width >= 0) {
    // One text run that fits on a line needs no float manager.
    TSectionBase* section = Items(0);
    if (section && typeid(*section) == typeid(TSection)) {
      int h = 0, sectionMax = 0;
      // When this returns false the full layout follows with the same curPos, so the attempt must
      // not have advanced it.
      if (static_cast<TSection&>(*section).LayOutInEmptyCell(canvas, y, width, h, sectionMax, curPos)) {
        maxWidth = std::max(0, sectionMax);
        // The same form as the result of the full path, with a lowest float bottom of 0: y of -30
        // and a height of 20 give 30.
        return std::max(h, -y);
      }
    }
  }
  const FloatsLoan loan(*this);
  IndentManager& m = loan.Manager();
  // Floats left by an earlier layout or another cell would otherwise narrow these lines.
  m.ResetFloats();
  m.InitBounds(0, width);
  m.Width = width;
  m.ReferenceWidth = width;
  // Kept so that the manager goes back with the owner it had before this layout.
  const void* previousOwner = m.CurrentOwner;
  m.CurrentOwner = this;
  int h = 0;
  if (PlainTextOnly()) {
    // Text alone places no floats: the cell's edges are the bounds.
    h = LayOutWith(&m, canvas, y, width, height, maxWidth, curPos);
  } else {
    // Both edges stand as floats from y down while the sections are laid out, and are removed by
    // the indexes returned here before the lowest bottom is asked for.
    const int left = m.AddLeftFloat(0, y);
    const int right = m.AddRightFloat(width, y);
    h = LayOutWith(&m, canvas, y, width, height, maxWidth, curPos);
    m.DeleteLeftFloat(left);
    m.DeleteRightFloat(right);
  }
  const int lowest = m.LowestFloatBottom();
  m.CurrentOwner = previousOwner;
  // A float may hang below the last section, and the cell grows to hold it: y 100, height 40 and a
  // float ending at 180 give 80.
  return std::max(h, lowest - y);
}

// The exact type tests make the casts valid. TakeWidthRangeOf then decides whether the two runs
// really match.
bool TCell::WidthRangeOfTwin(const TCell& twin, int& minWidth, int& maxWidth) {
  if (Count() != 1 || twin.Count() != 1) return false;
  TSectionBase* section = Items(0);
  const TSectionBase* other = twin.Items(0);
  if (!section || !other || typeid(*section) != typeid(TSection) || typeid(*other) != typeid(TSection)) return false;
  auto& text = static_cast<TSection&>(*section);
  if (!text.TakeWidthRangeOf(static_cast<const TSection&>(*other))) return false;
  return text.KnownWidthRange(minWidth, maxWidth);
}

bool TCell::MoveLaidOut(int y, int& curPos) {
  if (!PlainTextOnly()) return false;
  if (Empty()) return true;
  // Only after the tests, so a refused move leaves the index in place.
  ForgetBands();
  // A run laid out at Y starts there, and the runs take their positions
  // one after another from the first.
  const std::int64_t dy = std::int64_t{y} - Items(0)->BoxTop;
  // With a first run at position 40 and curPos 90, each run moves by 50. Differences are taken in
  // 64 bits, as two ints can lie further apart than an int holds.
  const std::int64_t dpos = std::int64_t{curPos} - Items(0)->FirstPos;
  auto moved = [](int value, std::int64_t by) { return platform::text::SaturateToInt(value + by); };
  for (TSectionBase* section : Sections()) {
    // Top and bottom move by the same amount, so BoxHeight stays true without a change.
    for (int* top : {&section->BoxTop, &section->ExtentTop, &section->BoxBottom, &section->ExtentBottom})
      *top = moved(*top, dy);
    section->FirstPos = moved(section->FirstPos, dpos);
    // The lines of the links move with them: a link's tab stop scrolls to
    // its line.
    auto& runs = static_cast<TSection*>(section)->FontRuns;
    for (std::size_t r = 0; r < runs.Count(); ++r)
      if (TFontObj* run = runs[r]; run->TabControl) run->LinkY = moved(run->LinkY, dy);
  }
  // The last run already has its new position, so only its length is added: 95 and 7 give 102.
  curPos = moved(Last()->FirstPos, Last()->PosCount);
  return true;
}

int TCell::PaintContent(Canvas& canvas, const Rect& clip, int clipWidth, int x, int y, int refX, int refY) {
  const FloatsLoan loan(*this);
  IndentManager& m = loan.Manager();
  // A borrowed manager still has another cell's width. It must be replaced before InitBounds,
  // which derives the right bound from it.
  if (loan.Borrowed()) m.Width = clipWidth;
  m.InitBounds(x, x + m.Width);
  m.ClipWidth = clipWidth;
  return PaintWith(&m, canvas, clip, x, y, refX, refY);
}

// Registers the object's whole footprint, spacing included, while FloatX is where the object
// itself starts. X values are stored relative to BaseX. An object that does not float is not
// registered and gets y back.
int PlaceFloatingObject(IndentManager& floats, int y, TFloatingObj* object) {
  if (!object || !IsFloatAlign(object->Align)) return y;
  const int w = object->ObjWidth + object->HSpaceLeft + object->HSpaceRight;
  // Below the floats already there when it does not fit beside them.
  const int top = floats.FloatTopFor(y, w, INT_MIN, INT_MAX);
  const int bottom = platform::text::SaturateToInt(std::int64_t{top} + object->ObjHeight + object->VSpaceTop +
                                                   object->VSpaceBottom);
  object->FloatY = top;
  if (object->Align == TAlignCode::FloatLeft) {
    const int e = floats.LeftEdgeAt(top);
    // With the left edge at 10, spacing of 5 on both sides, width 100 and BaseX 0, the object
    // starts at 15 and the new left edge is 120.
    object->FloatX = e + object->HSpaceLeft - floats.BaseX;
    floats.AddFloatRange(TFloatSide::Left, IndentRec{e + w - floats.BaseX, top, bottom, false, nullptr});
  } else {
    // Read before the range is added, which moves this edge. With the edge at 500 and a footprint
    // of 110, the range starts at 390 and the object, with a left space of 5, at 395.
    const int e = floats.RightEdgeAt(top);
    floats.AddFloatRange(TFloatSide::Right, IndentRec{e - w - floats.BaseX, top, bottom, false, nullptr});
    object->FloatX = e + object->HSpaceLeft - w - floats.BaseX;
  }
  return top;
}

// A kind other than left or right registers nothing.
void RegisterBlockFloat(IndentManager& floats, int y, int x, int height, TFloatKind kind) {
  if (kind == TFloatKind::Left)
    floats.AddFloatRange(TFloatSide::Left, IndentRec{x - floats.BaseX, y, y + height, true, nullptr});
  else if (kind == TFloatKind::Right)
    floats.AddFloatRange(TFloatSide::Right, IndentRec{floats.RightEdgeAt(y) - x, y, y + height, true, nullptr});
}

// The record keeps plain pointers, so the picture, canvas and font run must live until DrawAll.
void TDrawList::AddImage(TImageObj* image, Canvas& canvas, int x, int topY, int baselineY, TFontObj* fontRun) {
  Add(std::make_unique<TImageRec>(TImageRec{image, &canvas, x, topY, baselineY, fontRun}));
}

// Draws in the order added, so a later picture covers an earlier one where they overlap. The list
// is not emptied: a second call draws again.
void TDrawList::DrawAll() {
  for (std::size_t i = 0; i < Count(); ++i) if (TImageRec* rec = Items(i))
    if (rec->Image && rec->Canvas) rec->Image->PaintImage(*rec->Canvas, rec->X, rec->TopY, rec->BaselineY, rec->FontRun);
}

void PaintInlineBorder(const BorderRec& border, Canvas& canvas, int yOffset) {
  using namespace StyleProp;
  // A copy, because the widths at open ends are set to 0 below and the record must stay as it is
  // for the next paint.
  TBoxArray box = border.Box;
  // Positions of far-off content are saturated: the frame is too.
  auto sat = [](std::int64_t v) { return platform::text::SaturateToInt(v); };
  Rect inner = border.Rect;
  // From document to view: a top of 1200 with an offset of 1000 is painted at 200. Only Y scrolls
  // here.
  inner.Top = sat(std::int64_t{inner.Top} - yOffset);
  inner.Bottom = sat(std::int64_t{inner.Bottom} - yOffset);
  // An open end gets no border on that side, and the outer rectangle built below then meets the
  // inner one there.
  if (border.OpenStart) box[BorderLeftWidth] = 0;
  if (border.OpenEnd) box[BorderRightWidth] = 0;
  const std::int32_t background = box[BackgroundColor];
  if (background != NoColor)
    canvas.FillRect(inner, static_cast<platform::gfx::Color>(background) | platform::gfx::kPaletteRelative);
  // The padding box grown by the border widths: a left of 50 with a border of 3 starts at 47. The
  // background above filled the inner box alone.
  const Rect outer{sat(std::int64_t{inner.Left} - box[BorderLeftWidth]),
                   sat(std::int64_t{inner.Top} - box[BorderTopWidth]),
                   sat(std::int64_t{inner.Right} + box[BorderRightWidth]),
                   sat(std::int64_t{inner.Bottom} + box[BorderBottomWidth])};
  PaintCssBorders(canvas, outer, inner, static_cast<platform::gfx::Color>(background),
                  PackStyles(box[BorderLeftStyle], box[BorderTopStyle], box[BorderRightStyle], box[BorderBottomStyle]),
                  {static_cast<platform::gfx::Color>(box[BorderLeftColor]),
                   static_cast<platform::gfx::Color>(box[BorderTopColor]),
                   static_cast<platform::gfx::Color>(box[BorderRightColor]),
                   static_cast<platform::gfx::Color>(box[BorderBottomColor])});
}
