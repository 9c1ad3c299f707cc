// Frame sets and frames: construction from the frame-set callbacks, sizes
// and arrangement, border dragging, frame names and the frame list.

#include <algorithm>

#include "htmlview/frames/frame_viewer.h"
#include "htmlview/util/paths.h"
#include "htmlview/viewer/file_names.h"
#include "platform/text/case.h"
#include "platform/ui/application.h"

namespace ui = platform::ui;
namespace text = platform::text;
using platform::gfx::Point;
using platform::gfx::Rect;

namespace {

// Greatest distance, in mouse coordinates, at which the pointer still counts as being on an inner
// border; a distance of exactly 4 is included.
constexpr int kNearBorder = 4;
// Within this distance of a set's own edge the mouse belongs to the parent, whose border runs
// there.
constexpr int kNearOuterEdge = 3;

// Strips every byte up to and including the space at both ends, control characters too. The casts
// keep bytes of 0x80 and above from counting as negative and being stripped. A string of blanks
// gives an empty one.
std::string TrimBlanks(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

// --- TFrameBase -------------------------------------------------------------------

TFrameBase::TFrameBase(TFrameSet* master) : ui::TCustomPanel(nullptr), MasterSet(master) {
  SetBevelOuter(ui::TBevelCut::bvNone);
  SetBevelInner(ui::TBevelCut::bvNone);
  SetBevelWidth(1);
  FullRepaint = false;
}

// Null once CutOff has cleared MasterSet, so code that can run on a part already cut off has to
// test it.
TFrameViewer* TFrameBase::Viewer() const { return MasterSet ? MasterSet->FFrameViewer : nullptr; }

TFrameBase* TFrameBase::ParentBase() const { return dynamic_cast<TFrameBase*>(Parent()); }

// Counts this part in its page's totals, once however often it is called; the page's own top set
// is not counted. The derived constructors call it, since dynamic_cast during the TFrameBase
// constructor could not yet tell a frame from a set.
void TFrameBase::JoinPage() {
  TFrameSet* master = MasterSet;
  if (FOnPage || !master || master == this) return;
  FOnPage = true;
  ++(dynamic_cast<TfvFrame*>(this) ? master->FFrameCount : master->FSetCount);
}

// Takes back what JoinPage counted. FOnPage makes a second call harmless, and MasterSet must still
// be set, so CutOff calls this before clearing it.
void TFrameBase::LeavePage() {
  TFrameSet* master = MasterSet;
  if (!FOnPage || !master) return;
  FOnPage = false;
  --(dynamic_cast<TfvFrame*>(this) ? master->FFrameCount : master->FSetCount);
}

// --- TfvFrame -----------------------------------------------------------------------

TfvFrame::TfvFrame(TSubFrameSet* owner, const std::string& baseFolder, TFrameSet* master,
                   const TAttributeList* attributes)
    : TFrameBase(master) {
  FCharSet = owner->FCharSet;
  FOwnerSet = owner;
  TFrameViewer* viewer = Viewer();
  FMarginWidth = viewer->MarginWidth();
  FMarginHeight = viewer->MarginHeight();
  if (owner->FBorderSize != 0) {
    SetBevelOuter(ui::TBevelCut::bvLowered);
    SetBevelWidth(owner->FBorderSize);
  }
  SetParentColor(true);
  if (attributes) {
    for (const auto& a : *attributes) {
      switch (a->Which) {
        case NameSy: FFrameName = a->Text; break;
        case SrcSy: {
          std::string name;
          SplitDestination(TrimBlanks(a->Text), name, FDestination);
          // With request events the host is asked for documents by name, so the name stays as the
          // page wrote it. Otherwise it is made a full file name here.
          if (!viewer->HasRequestEvents()) {
            name = ExpandDosPath(name, viewer->ServerRoot());
            // A colon marks a drive or a scheme, and such a name is taken as complete. Others are
            // resolved against the page's base if it has one, else against baseFolder, which is
            // joined directly and so must end in a separator.
            if (name.find(':') == std::string::npos) {
              const std::string& base = viewer->FDocumentResults.Base;
              if (!base.empty() && !text::AsciiSameText(base, "DosPath"))
                name = FullFileName(ExtractFilePath(UrlToFilePath(base)) + name);
              else if (!base.empty())
                name = FullFileName(name);
              else
                name = FullFileName(baseFolder + name);
            }
          }
          FSource = FOrigSource = name;
          break;
        }
        case NoResizeSy: FNoResize = true; break;
        case ScrollingSy: FNoScroll = text::AsciiSameText(a->Text, "NO"); break;
        case MarginWidthSy: FMarginWidth = a->Value; break;
        case MarginHeightSy: FMarginHeight = a->Value; break;
        default: break;
      }
    }
  }
  // Registered after the loop, when the name is final. If another frame of the page already has
  // the name, AddFrameName leaves that one in place.
  if (!FFrameName.empty()) master->AddFrameName(FFrameName, this);
  JoinPage();
}

TfvFrame::~TfvFrame() {
  BeginDestroy();
  // This clears MasterSet in the frame's sets as well, so their Viewer() is null and
  // TFrameSetRelease deletes them directly instead of deferring.
  CutOff();
  // Cut off, the frame's sets go at once with it.
  ClearHistory();
  FFrameSet.reset();
  THTMLViewer* v = FChildViewer;
  // The member is cleared before the delete, so nothing that reaches the frame meanwhile finds a
  // viewer that is half destroyed.
  FChildViewer = nullptr;
  delete v;
}

// Takes the frame and all below it out of the page's counts, names and lists without freeing them.
// It may run twice, for instance from EmptyFrameSet and again from the destructor; the second time
// MasterSet is null and the page is not touched.
void TfvFrame::CutOff() {
  StopRefreshTimer();
  if (FFrameSet) FFrameSet->CutOff();
  // Sets kept by history are not on show but still point to the master, so they are cut off too;
  // the shown one was done above.
  for (const auto& s : FHistSets)
    if (s && s != FFrameSet) s->CutOff();
  LeavePage();
  if (TFrameSet* master = MasterSet) {
    master->RemoveFrameName(this);
    std::erase(master->FFrames, this);
    if (FChildViewer) master->FFrameViewer->DetachChildViewer(FChildViewer);
  }
  MasterSet = nullptr;
}

void TfvFrame::ClearHistory() {
  FHistNames.clear();
  FHistSets.clear();
  FHistPositions.clear();
  FHistIndex = 0;
}

// Adds the frame before the frames of its own document, so FFrames lists a holder ahead of what it
// holds.
void TfvFrame::CollectFrames() {
  if (!MasterSet) return;
  ++MasterSet->FrameVisits;
  MasterSet->FFrames.push_back(this);
  if (FFrameSet) FFrameSet->CollectFrames();
}

bool TfvFrame::QueryNoResize(bool& first, bool& last) {
  first = last = FNoResize;
  return FNoResize;
}

// Only a set inside the frame needs this, to share out its sizes; the frame itself is placed by
// its owner's ArrangeFrames through SetBounds.
void TfvFrame::SetFrameBounds(int x, int y, int width, int height) {
  if (FFrameSet) FFrameSet->SetFrameBounds(x, y, width, height);
}

void TfvFrame::SetBounds(int left, int top, int width, int height) {
  TFrameBase::SetBounds(left, top, width, height);
  if (!FFrameSet) return;
  // The document's set fills the frame now, not when the window system
  // reports the frame's new size (it holds that back while the frame is
  // hidden), so that the set is arranged over its real size.
  AlignControls();
  FFrameSet->ArrangeFrames();
}

void TfvFrame::Repaint() {
  if (FChildViewer) FChildViewer->Repaint();
  else if (FFrameSet) FFrameSet->Repaint();
  TFrameBase::Repaint();
}

void TfvFrame::FrameMouseDown(ui::TWinControl* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Mouse positions are turned into the owner's coordinates on the way up: X 5 in a frame whose
  // Left is 200 arrives as 205.
  if (FOwnerSet) FOwnerSet->FrameMouseDown(Sender, Button, Shift, X + Left(), Y + Top());
}

void TfvFrame::FrameMouseMove(ui::TWinControl* Sender, TShiftState Shift, int X, int Y) {
  if (FOwnerSet && !FNoResize) FOwnerSet->FrameMouseMove(Sender, Shift, X + Left(), Y + Top());
}

void TfvFrame::FrameMouseUp(ui::TWinControl* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FOwnerSet) FOwnerSet->FrameMouseUp(Sender, Button, Shift, X + Left(), Y + Top());
}

void TfvFrame::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TFrameViewer* v = Viewer();
  // With FViewerMouse set, the mouse goes to the host's handlers under the frame's own coordinates
  // and takes no part in border dragging.
  if (FViewerMouse) {
    if (v && v->OnMouseDown) v->OnMouseDown(this, Button, Shift, X, Y);
    return;
  }
  FrameMouseDown(this, Button, Shift, X, Y);
}

void TfvFrame::MouseMove(TShiftState Shift, int X, int Y) {
  TFrameViewer* v = Viewer();
  if (FViewerMouse) {
    if (v && v->OnMouseMove) v->OnMouseMove(this, Shift, X, Y);
    return;
  }
  FrameMouseMove(this, Shift, X, Y);
}

void TfvFrame::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TFrameViewer* v = Viewer();
  if (FViewerMouse) {
    if (v && v->OnMouseUp) v->OnMouseUp(this, Button, Shift, X, Y);
    return;
  }
  FrameMouseUp(this, Button, Shift, X, Y);
}

// --- TSubFrameSet -----------------------------------------------------------------

void TFrameSetRelease::operator()(TSubFrameSet* set) const {
  // The deleter of the shared sets. A set still tied to a living viewer goes to DeleteDeferred;
  // one that was cut off, or whose viewer is being destroyed, is deleted on the spot.
  TFrameViewer* viewer = set->Viewer();
  if (viewer && !viewer->Destroying()) viewer->DeleteDeferred(set);
  else delete set;
}

int TSubFrameSet::LiveSets = 0;

TSubFrameSet::TSubFrameSet(TFrameBase* owner, TFrameSet* master) : TFrameBase(master) {
  ++LiveSets;
  if (owner) FCharSet = owner->FCharSet;
  FInset = 0;
  // A nested set copies the border size of the page's top set. For the top set itself master is
  // this object, still under construction, and its own constructor sets the size.
  if (master && master != static_cast<TFrameBase*>(this)) FBorderSize = master->FBorderSize;
  SetParentColor(true);
  JoinPage();
}

TSubFrameSet::~TSubFrameSet() {
  BeginDestroy();
  --LiveSets;
  EndDrag();
  CutOff();
  FreeChildren();
}

void TSubFrameSet::FreeChildren() {
  std::vector<TFrameBase*> list;
  // The list is emptied before the children are deleted, so their destructors cannot reach
  // half-destroyed siblings through FList.
  list.swap(FList);
  for (auto it = list.rbegin(); it != list.rend(); ++it) delete *it;
}

// Ends a drag and cuts off the children while MasterSet is still known, since each of these steps
// goes through it. The children stay in FList and are still owned by this set.
void TSubFrameSet::CutOff() {
  EndDrag();
  StopRefreshTimer();
  for (TFrameBase* child : FList) child->CutOff();
  LeavePage();
  MasterSet = nullptr;
  FHostFrame = nullptr;
}

void TSubFrameSet::EndDrag() {
  TFrameSet* master = MasterSet;
  // Does nothing unless this very set is being dragged, so it can be called freely from clean-up
  // code.
  if (!master || master->FDragSet != this) return;
  master->FDragSet = nullptr;
  // Drawing the focus rectangle a second time at the same place erases it, so FDragRect must be
  // exactly what was drawn last.
  ui::Screen().DrawFocusRect(FDragRect);
  ui::Screen().ClipCursor(nullptr);
}

void TSubFrameSet::CollectFrames() {
  for (TFrameBase* child : FList) child->CollectFrames();
}

// Visits this set, then all parts below, going into the sets of documents shown in frames. The
// callback must not add or remove children, as FList is being walked.
void TSubFrameSet::ForEachPart(const std::function<void(TFrameBase*)>& f) {
  f(this);
  for (TFrameBase* child : FList) {
    if (auto* set = dynamic_cast<TSubFrameSet*>(child)) {
      set->ForEachPart(f);
    } else {
      f(child);
      // Read after the callback has had the frame, so a set the callback attaches is visited as
      // well.
      if (auto* frame = static_cast<TfvFrame*>(child); frame->FFrameSet) frame->FFrameSet->ForEachPart(f);
    }
  }
}

// Calls f for the frames and not for the sets. With intoDocuments false the walk still enters
// nested sets but not the frame sets of documents loaded into frames.
void TSubFrameSet::ForEachFrame(const std::function<void(TfvFrame*)>& f, bool intoDocuments) {
  for (TFrameBase* child : FList) {
    if (auto* frame = dynamic_cast<TfvFrame*>(child)) {
      f(frame);
      if (frame->FFrameSet && intoDocuments) frame->FFrameSet->ForEachFrame(f);
    } else if (auto* set = dynamic_cast<TSubFrameSet*>(child)) {
      set->ForEachFrame(f, intoDocuments);
    }
  }
}

void TSubFrameSet::ApplyAttributes(const TAttributeList& attributes) {
  if (const TAttribute* rows = attributes.FindAttribute(RowsSy)) {
    FRows = true;
    ParseSizeList(Sizes, rows->Text);
  }
  // A set is divided one way only. COLS counts just when ROWS gave at most one size: two rows win
  // over any columns, while a single row is discarded and the columns are used.
  if (const TAttribute* cols = attributes.FindAttribute(ColsSy); cols && Sizes.FNum <= 1) {
    FRows = false;
    Sizes.FNum = 0;
    ParseSizeList(Sizes, cols->Text);
  }
  TFrameViewer* viewer = Viewer();
  // Border attributes count on the page's top set alone. Nested sets copy FBorderSize as they are
  // built, so it has to be settled before them.
  if (MasterSet == this && viewer && !(viewer->fvOptions() & fvNoBorder)) {
    const TAttribute* border = attributes.FindAttribute(BorderSy);
    if (!border) border = attributes.FindAttribute(FrameBorderSy);
    if (border) {
      FBorderSize = std::clamp(border->Value, 0, 100);
      // A thin border is made up by an inset round the whole set: border 0 gives inset 2, border 1
      // gives 1, and 2 or more gives none.
      FInset = std::max(2 - FBorderSize, 0);
      if (FInset >= 1) {
        SetBevelOuter(ui::TBevelCut::bvLowered);
        SetBevelWidth(FInset);
      } else {
        SetBevelOuter(ui::TBevelCut::bvNone);
      }
    } else {
      FBorderSize = 2;
    }
  }
}

// Brings sizes and children to the same count: extra children get padded sizes, and sizes without
// a child get blank frames while the page has room. Then it takes the base and target from the
// document just parsed.
void TSubFrameSet::FinishFrameSet() {
  const int children = static_cast<int>(FList.size());
  if (children > Sizes.FNum) {
    PadSizeEntries(Sizes, children);
  } else {
    // Cells the page has no room for stay without a frame.
    while (static_cast<int>(FList.size()) < Sizes.FNum && MasterSet && MasterSet->RoomForFrame()) {
      auto* frame = new TfvFrame(this, "", MasterSet, nullptr);
      FList.push_back(frame);
      frame->SetBounds(FInset, FInset, std::max(0, Width() - 2 * FInset), std::max(0, Height() - 2 * FInset));
      frame->SetParent(this);
    }
  }
  const TParseResults results = Viewer() ? Viewer()->FDocumentResults : TParseResults{};
  FBase = results.Base.empty() && Viewer() ? Viewer()->FDefaultBase : results.Base;
  FBaseTarget = results.BaseTarget;
}

// Shares out the sizes of this set and of every set below it; placing the
// children is ArrangeFrames'.
void TSubFrameSet::SetFrameBounds(int x, int y, int width, int height) {
  DistributeSizes(Sizes, FRows ? height : width);
  int offset = 0;
  for (std::size_t i = 0; i < FList.size(); ++i) {
    // A child without a size of its own gets 0 rather than a read past the used entries.
    const int size = i < static_cast<std::size_t>(Sizes.FNum) ? Sizes.FSize[i] : 0;
    if (FRows) FList[i]->SetFrameBounds(x, y + offset, width, size);
    else FList[i]->SetFrameBounds(x + offset, y, size, height);
    offset += size;
  }
}

// Places the children in a row or column inside the inset, scaling the stored sizes to the present
// client area, and notes where the borders between them fall for the mouse code.
void TSubFrameSet::ArrangeFrames() {
  if (FList.empty()) return;
  Rect r = ClientRect();
  r.Left += FInset;
  r.Top += FInset;
  r.Right -= FInset;
  r.Bottom -= FInset;
  const int w = std::max(0, r.Right - r.Left);
  const int h = std::max(0, r.Bottom - r.Top);
  const int extent = FRows ? h : w;
  // Sets below are arranged here, each once, whether or not the window
  // system reports their new sizes now.
  TFrameSet* master = MasterSet;
  // While this is above 0, Resize leaves the arranging to the loop below, which would otherwise be
  // repeated for nested sets. It is a counter because nested calls raise it again.
  if (master) ++master->FArranging;
  int offset = 0;
  for (std::size_t i = 0; i < FList.size(); ++i) {
    const int s = ScaledChildSize(Sizes, static_cast<int>(i), extent);
    if (FRows) FList[i]->SetBounds(r.Left, r.Top + offset, w, s);
    else FList[i]->SetBounds(r.Left + offset, r.Top, s, h);
    // Must follow SetBounds, since the nested set reads its new client area.
    if (auto* set = dynamic_cast<TSubFrameSet*>(FList[i])) set->ArrangeFrames();
    offset += s;
    // Entry i + 1 is the border after child i, measured from the inner edge. Children of 100 and
    // 200 give 100 at entry 1 and 300 at entry 2.
    if (i + 1 < Sizes.FLinePos.size()) Sizes.FLinePos[i + 1] = offset;
  }
  if (master) --master->FArranging;
}

void TSubFrameSet::Resize() {
  TFrameBase::Resize();
  if (!MasterSet || MasterSet->FArranging == 0) ArrangeFrames();
}

// Collects which borders may not be dragged. Child i lies between borders i and i + 1, so a fixed
// child 1 locks borders 1 and 2. A nested set with any fixed child counts as fixed here, and first
// and last report whether the outermost children are fixed at the outer edges.
bool TSubFrameSet::QueryNoResize(bool& first, bool& last) {
  first = last = false;
  bool result = false;
  for (std::size_t i = 0; i < FList.size(); ++i) {
    bool childFirst = false, childLast = false;
    if (!FList[i]->QueryNoResize(childFirst, childLast)) continue;
    result = true;
    if (i + 1 < FBorderFixed.size()) {
      FBorderFixed[i] = true;
      FBorderFixed[i + 1] = true;
    }
    if (i == 0 && childFirst) first = true;
    if (i + 1 == FList.size() && childLast) last = true;
  }
  return result;
}

bool TSubFrameSet::NearOuterEdge(int X, int Y) const {
  return X <= kNearOuterEdge || Y <= kNearOuterEdge || X >= Width() - kNearOuterEdge ||
         Y >= Height() - kNearOuterEdge;
}

// Gives a band two pixels thick across the whole set, in screen coordinates: a pointer at Y 300 in
// a set of rows gives 299 to 301.
Rect TSubFrameSet::DragLineRect(Point screenPoint) const {
  const Point origin = ClientOrigin();
  if (FRows) return Rect{origin.X, screenPoint.Y - 1, origin.X + ClientWidth(), screenPoint.Y + 1};
  return Rect{screenPoint.X - 1, origin.Y, screenPoint.X + 1, origin.Y + ClientHeight()};
}

void TSubFrameSet::TrackBorder(ui::TWinControl* Sender, TShiftState Shift, int X, int Y) {
  TFrameSet* master = MasterSet;
  TFrameViewer* viewer = Viewer();
  if (!master || !viewer) return;
  // A drag may belong to another set than the one receiving the move. The line is therefore moved
  // from the screen position of the cursor, not from X and Y, which are relative to this set.
  if (TSubFrameSet* drag = master->FDragSet) {
    // The button went up where this control did not see it: the drag ends.
    if (!(Shift & ui::ssLeft)) {
      drag->EndDrag();
      return;
    }
    const Point mouse = ui::Screen().CursorPos();
    ui::Screen().DrawFocusRect(drag->FDragRect);
    drag->FDragRect = drag->DragLineRect(mouse);
    ui::Screen().DrawFocusRect(drag->FDragRect);
    return;
  }
  const int p = FRows ? Y : X;
  int best = 0, bestDistance = 0;
  // Just the inner borders are candidates; 0 and FNum are the outer edges.
  for (int border = 1; border < Sizes.FNum && border < static_cast<int>(Sizes.FLinePos.size()); ++border) {
    const int d = std::abs(p - Sizes.FLinePos[static_cast<std::size_t>(border)]);
    // On equal distance the later border wins if the pointer is at or past it. With two borders
    // both at 100, round a cell of size 0, a pointer at 102 takes the second and one at 98 the
    // first, so the cell can be opened from either side.
    if (best == 0 || d < bestDistance || (d == bestDistance && p >= Sizes.FLinePos[static_cast<std::size_t>(border)])) {
      best = border;
      bestDistance = d;
    }
  }
  // FrameMouseDown relies on this index and on the cursor set below, so a press acts on what the
  // last move found.
  FBorderIndex = best;
  if (best == 0 || bestDistance > kNearBorder || FBorderFixed[static_cast<std::size_t>(best)])
    Sender->SetCursor(viewer->Cursor());
  else
    Sender->SetCursor(FRows ? ui::crVSplit : ui::crHSplit);
}

void TSubFrameSet::FrameMouseMove(ui::TWinControl* Sender, TShiftState Shift, int X, int Y) {
  // A border along this set's edge is the parent's, so the move goes up in the parent's
  // coordinates. During a drag it stays here, where TrackBorder moves the line.
  if (MasterSet && !MasterSet->FDragSet && NearOuterEdge(X, Y)) {
    if (TFrameBase* up = ParentBase()) {
      up->FrameMouseMove(Sender, Shift, X + Left(), Y + Top());
      return;
    }
  }
  TrackBorder(Sender, Shift, X, Y);
}

void TSubFrameSet::FrameMouseDown(ui::TWinControl* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button != TMouseButton::mbLeft || !MasterSet) return;
  if (NearOuterEdge(X, Y)) {
    if (TFrameBase* up = ParentBase()) up->FrameMouseDown(Sender, Button, Shift, X + Left(), Y + Top());
    return;
  }
  const ui::TCursor cursor = Sender->Cursor();
  // The split cursor shows that the last move found a border that may be dragged. The index check
  // keeps the neighbours b - 1 and b + 1 below within the set's lines.
  if ((cursor != ui::crVSplit && cursor != ui::crHSplit) || FBorderIndex < 1 || FBorderIndex >= Sizes.FNum) return;
  MasterSet->FDragSet = this;
  const Point origin = ClientOrigin();
  const auto b = static_cast<std::size_t>(FBorderIndex);
  Rect strip;
  if (FRows)
    strip = Rect{origin.X, origin.Y + Sizes.FLinePos[b - 1] + 1, origin.X + ClientWidth(),
                 origin.Y + Sizes.FLinePos[b + 1] - 1};
  else
    strip = Rect{origin.X + Sizes.FLinePos[b - 1] + 1, origin.Y, origin.X + Sizes.FLinePos[b + 1] - 1,
                 origin.Y + ClientHeight()};
  ui::Screen().ClipCursor(&strip);
  FDragRect = DragLineRect(ClientToScreen(Point{X, Y}));
  ui::Screen().DrawFocusRect(FDragRect);
}

void TSubFrameSet::FrameMouseUp(ui::TWinControl* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button != TMouseButton::mbLeft || !MasterSet) return;
  // The release may arrive at a set below the one being dragged; it is passed up, with coordinates
  // converted at each level, until that set gets it.
  if (MasterSet->FDragSet != this) {
    if (TFrameBase* up = ParentBase()) up->FrameMouseUp(Sender, Button, Shift, X + Left(), Y + Top());
    return;
  }
  EndDrag();
  const auto b = static_cast<std::size_t>(FBorderIndex);
  const int p = FRows ? Y : X;
  // The inner max keeps the upper limit from falling below the lower one, which std::clamp
  // requires. With neighbours at 100 and 101 both limits are 101; with 0 and 300, a release at 350
  // gives 299.
  Sizes.FLinePos[b] = std::clamp(p, Sizes.FLinePos[b - 1] + 1, std::max(Sizes.FLinePos[b - 1] + 1, Sizes.FLinePos[b + 1] - 1));
  // The stored sizes have to follow the new line before ArrangeFrames, which works from the sizes
  // and writes the lines anew.
  SizesFromLinePositions(Sizes);
  ArrangeFrames();
  Invalidate();
}

void TSubFrameSet::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FrameMouseDown(this, Button, Shift, X, Y);
}
void TSubFrameSet::MouseMove(TShiftState Shift, int X, int Y) { FrameMouseMove(this, Shift, X, Y); }
void TSubFrameSet::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FrameMouseUp(this, Button, Shift, X, Y);
}

void TSubFrameSet::EmptyFrameSet() {
  EndDrag();
  // Children are cut off at once, so the page's lists stop naming them even though the objects may
  // live on until the deferred deletion.
  for (TFrameBase* child : FList) child->CutOff();
  std::vector<TFrameBase*> list;
  list.swap(FList);
  TFrameViewer* viewer = Viewer();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (viewer) viewer->DeleteDeferred(*it);
    else delete *it;
  }
  Sizes = TFrameSizes{};
  FRows = false;
  FBorderFixed.fill(false);
  FBase.clear();
  FBaseTarget.clear();
  FDocumentName.clear();
}

// Enters the names of all frames below, those in loaded documents included. A name already taken
// on the page keeps its present frame.
void TSubFrameSet::RegisterFrameNames() {
  if (!MasterSet) return;
  ForEachFrame([this](TfvFrame* f) {
    if (!f->FFrameName.empty()) MasterSet->AddFrameName(f->FFrameName, f);
  });
}

void TSubFrameSet::UnregisterFrameNames() {
  if (!MasterSet) return;
  // Removal goes by frame, not by name, so another frame that holds the same name keeps it.
  ForEachFrame([this](TfvFrame* f) { MasterSet->RemoveFrameName(f); });
}

// --- TFrameSet ----------------------------------------------------------------------

TFrameSet::TFrameSet(TFrameViewer* viewer) : TSubFrameSet(nullptr, this) {
  MasterSet = this;
  FFrameViewer = viewer;
  FCharSet = viewer->CharSet();
  FBorderSize = (viewer->fvOptions() & fvNoBorder) ? 0 : 2;
  viewer->ForwardDragEvents(this);
}

TFrameSet::~TFrameSet() {
  BeginDestroy();
  if (FDragSet) FDragSet->EndDrag();
  // Children leave the lists while this set still knows them.
  for (TFrameBase* child : FList) child->CutOff();
  // Children are deleted while the lists are still intact members of this object.
  FreeChildren();
  FFrameNames.clear();
  FViewers.clear();
  FFrames.clear();
  // The base destructor runs next and calls EndDrag and CutOff. With no master they do not touch
  // this class's members, which are gone by then.
  MasterSet = nullptr;
}

void TFrameSet::CollectFrames() {
  // The list is rebuilt from nothing, so it is right after frames come, go or swap their sets,
  // provided this is called afterwards.
  FFrames.clear();
  for (TFrameBase* child : FList) child->CollectFrames();
}

void TFrameSet::FrameMouseMove(ui::TWinControl* Sender, TShiftState Shift, int X, int Y) {
  TrackBorder(Sender, Shift, X, Y);
  if (FBorderIndex == 0 || FBorderIndex == Sizes.FNum) {
    Sender->SetCursor(FFrameViewer->Cursor());
    SetCursor(FFrameViewer->Cursor());
  }
}

void TFrameSet::EmptyFrameSet() {
  // Goes first, as cutting off the children still works on the lists cleared below.
  TSubFrameSet::EmptyFrameSet();
  FFrameNames.clear();
  FViewers.clear();
  FFrames.clear();
  FDragSet = nullptr;
  FTitle.clear();
  FCurrentFile.clear();
  FLastWidth = FLastHeight = 0;
  FActiveViewer = nullptr;
}

void TFrameSet::FinishFrameSet() {
  TSubFrameSet::FinishFrameSet();
  FTitle = Viewer() ? Viewer()->FDocumentResults.Title : std::string();
  const Rect r = ClientRect();
  // Shares out the sizes through the whole tree; the frames are put in place later by
  // ArrangeFrames.
  SetFrameBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

void TFrameSet::Repaint() {
  for (TfvFrame* f : FFrames) f->Repaint();
  TSubFrameSet::Repaint();
}

void TFrameSet::Resize() {
  // Skips TSubFrameSet::Resize on purpose of order: arranging is left to FitToClient, which first
  // shares out the sizes and does so only if the area changed.
  ui::TCustomPanel::Resize();
  FitToClient();
}

void TFrameSet::FitToClient() {
  Rect r = ClientRect();
  r.Left += FInset;
  r.Top += FInset;
  r.Right -= FInset;
  r.Bottom -= FInset;
  const int w = r.Right - r.Left, h = r.Bottom - r.Top;
  // An unchanged area is left alone. Setting FLastWidth to 0, as SetTopHistoryIndex does, forces a
  // new arrangement.
  if (w != FLastWidth || h != FLastHeight) {
    SetFrameBounds(r.Left, r.Top, w, h);
    ArrangeFrames();
  }
  FLastWidth = w;
  FLastHeight = h;
}

THTMLViewer* TFrameSet::CurrentViewer() const {
  // A sole viewer is current even if it was never made active. With several, the result may be
  // null, and callers test for that.
  if (FViewers.size() == 1) return FViewers.front();
  return FActiveViewer;
}

// Binary search over keys in upper case, so case does not matter; null when no frame has the name.
// It depends on AddFrameName keeping the list sorted.
TfvFrame* TFrameSet::FindFrameName(const std::string& name) const {
  const std::string key = text::AnsiUpperCase(name);
  auto it = std::lower_bound(FFrameNames.begin(), FFrameNames.end(), key,
                             [](const auto& entry, const std::string& k) { return entry.first < k; });
  return it != FFrameNames.end() && it->first == key ? it->second : nullptr;
}

void TFrameSet::AddFrameName(const std::string& name, TfvFrame* frame) {
  const std::string key = text::AnsiUpperCase(name);
  auto it = std::lower_bound(FFrameNames.begin(), FFrameNames.end(), key,
                             [](const auto& entry, const std::string& k) { return entry.first < k; });
  // The first frame to take a name keeps it: after Main, adding MAIN for another frame changes
  // nothing.
  if (it != FFrameNames.end() && it->first == key) return;
  FFrameNames.insert(it, {key, frame});
}

void TFrameSet::RemoveFrameName(TfvFrame* frame) {
  std::erase_if(FFrameNames, [frame](const auto& entry) { return entry.second == frame; });
}

void TFrameSet::ForgetViewer(THTMLViewer* viewer) {
  std::erase(FViewers, viewer);
  // Otherwise CurrentViewer could go on returning a viewer that has left the page.
  if (FActiveViewer == viewer) FActiveViewer = nullptr;
}
