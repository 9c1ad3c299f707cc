// The frame viewer control: construction, settings and their hand-on to
// the child viewers, the busy state and the top-level loads.

#include "htmlview/frames/frame_viewer.h"

#include <algorithm>

#include "htmlview/images/image_cache.h"
#include "htmlview/viewer/file_names.h"
#include "pictures/display_palette.h"
#include "platform/diag/trace.h"
#include "platform/files/files.h"
#include "platform/text/case.h"
#include "platform/ui/application.h"

namespace ui = platform::ui;
namespace text = platform::text;

// --- name helpers ----------------------------------------------------------------------

void SplitDestination(const std::string& name, std::string& fileName, std::string& destination) {
  const std::size_t hash = name.find('#');
  if (hash == std::string::npos) {
    fileName = name;
    destination.clear();
    return;
  }
  fileName = name.substr(0, hash);
  destination = name.substr(hash, 255);
}

namespace {

std::string ShortExtension(const std::string& name) {
  return text::AsciiLowerCase(ExtractFileExt(name)).substr(0, 5);
}

// Names compare as the file system would see them: full, one separator kind,
// without regard to letter case.
bool SameFileName(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  return text::AnsiSameText(FullFileName(a), FullFileName(b));
}

}  // namespace

bool IsPictureName(const std::string& name) {
  const std::string ext = ShortExtension(name);
  return ext == ".gif" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" || ext == ".png";
}

bool IsTextName(const std::string& name) { return ShortExtension(name) == ".txt"; }

std::string ReadFileToString(const std::string& fileName) {
  auto content = platform::files::ReadDocumentFile(fileName, platform::files::TNameKind::Page);
  if (!content) throw EfvLoadError("Cannot open file \"" + fileName + "\"");
  return *content;
}

// --- TFVBase -----------------------------------------------------------------------------

void TFVBase::SetFocus() {
  THTMLViewer* v = CurrentViewer();
  if (v && v->CanFocus()) {
    try {
      v->SetFocus();
      return;
    } catch (const std::exception&) {
      platform::diag::TraceCaught("focus not given to the frame's viewer");
    }
  }
  TFrameViewerBase::SetFocus();
}

// --- TFrameViewer ---------------------------------------------------------------------------

TFrameViewer::TFrameViewer(ui::TComponent* AOwner) : TFVBase(AOwner) {
  SetBounds(0, 0, 150, 150);
  SetTabStop(false);
  FImageCache = std::make_shared<TStringBitmapList>();
  FCurFrameSet = MakeSharedFrameSet<TFrameSet>(this);
  if (!(FOptions & fvNoBorder)) {
    FCurFrameSet->SetBevelOuter(ui::TBevelCut::bvLowered);
    FCurFrameSet->SetBevelWidth(2);
    FCurFrameSet->FInset = 2;
  }
  FCurFrameSet->SetAlign(ui::TAlign::alClient);
  FCurFrameSet->SetParent(this);
  // The viewer's own text cursor.
  SetCursor(2);
}

TFrameViewer::~TFrameViewer() {
  BeginDestroy();
  FProcessList.clear();
  // Going away, the frame viewer frees its sets at once (TFrameSetRelease).
  FHistorySets.clear();
  FHistory.clear();
  FCurFrameSet.reset();
  // Deferred deletions keep the picture cache alive through their own share.
}

void TFrameViewer::DeleteDeferred(ui::TWinControl* control) {
  if (!control) return;
  if (auto* base = dynamic_cast<TFrameBase*>(control)) base->CutOff();
  if (auto* v = dynamic_cast<THTMLViewer*>(control)) DetachChildViewer(v);
  // Hidden where it stands until then: taken out of the window, it would
  // make the window system walk the window's whole focus chain, once for
  // every frame of a page. Its parent may free it first.
  control->Hide();
  ui::Application().DeleteLater([control = ui::TComponentRef<ui::TWinControl>(control), cache = FImageCache] {
    delete control.get();
  });
}

void TFrameViewer::DetachChildViewer(THTMLViewer* v) {
  if (auto* frame = static_cast<TfvFrame*>(v->HostFrame); frame && frame->MasterSet)
    frame->MasterSet->ForgetViewer(v);
  ForgetProcessing(v);
  std::erase_if(FEdgeList, [v](const auto& edge) { return edge.second == v; });
  v->OnProcessing = nullptr;
  v->OnHotSpotClick = nullptr;
  v->OnHotSpotCovered = nullptr;
  v->OnMetaRefresh = nullptr;
  v->OnEnter = nullptr;
  v->OnSoundRequest = nullptr;
  v->HostFrame = nullptr;
}

// --- frame-set callbacks ---------------------------------------------------------------

// A set takes as many children as its sizes have cells for, and the page as
// many frames and sets as it holds; FRAMEs and FRAMESETs past them are not
// made.
void TFrameViewer::NewFrame(TSubFrameSet* set, const TAttributeList& attributes, const std::string& base) {
  if (set->FList.size() >= kMaxFrameSizeEntries || !set->MasterSet || !set->MasterSet->RoomForFrame()) return;
  auto* frame = new TfvFrame(set, ExtractFilePath(base), set->MasterSet, &attributes);
  set->FList.push_back(frame);
  frame->SetBounds(set->FInset, set->FInset, std::max(0, set->Width() - 2 * set->FInset),
                   std::max(0, set->Height() - 2 * set->FInset));
  frame->SetParent(set);
}

TSubFrameSet* TFrameViewer::NewSubFrameSet(TSubFrameSet* set) {
  if (set->FList.size() >= kMaxFrameSizeEntries || !set->MasterSet || !set->MasterSet->RoomForSet()) return nullptr;
  auto* sub = new TSubFrameSet(set, set->MasterSet);
  set->FList.push_back(sub);
  sub->SetParent(set);
  return sub;
}

void TFrameViewer::FrameSetAttributes(TSubFrameSet* set, const TAttributeList& attributes) {
  set->ApplyAttributes(attributes);
}

void TFrameViewer::FrameSetDone(TSubFrameSet* set) { set->FinishFrameSet(); }

// --- child viewers ------------------------------------------------------------------------

int TFrameViewer::ChildViewerCount() { return FCurFrameSet ? static_cast<int>(FCurFrameSet->FViewers.size()) : 0; }

THTMLViewer* TFrameViewer::ChildViewerAt(int index) {
  if (index < 0 || index >= ChildViewerCount()) return nullptr;
  return FCurFrameSet->FViewers[static_cast<std::size_t>(index)];
}

THTMLViewer* TFrameViewer::CurrentViewer() { return FCurFrameSet->CurrentViewer(); }

std::vector<std::pair<std::string, THTMLViewer*>>& TFrameViewer::ViewerEdges() {
  FEdgeList.clear();
  const platform::gfx::Point setOrigin = FCurFrameSet->ClientOrigin();
  const int setW = FCurFrameSet->ClientWidth(), setH = FCurFrameSet->ClientHeight();
  for (THTMLViewer* v : FCurFrameSet->FViewers) {
    if (!v->Document() || v->Document()->Count() == 0) continue;
    auto* frame = dynamic_cast<TfvFrame*>(v->Parent());
    if (!frame) continue;
    const platform::gfx::Point o = frame->ClientToScreen(platform::gfx::Point{0, 0});
    const int left = o.X - setOrigin.X - frame->BorderWidthNC();
    const int top = o.Y - setOrigin.Y - frame->BorderWidthNC();
    std::string sides;
    if (left <= 2 + FCurFrameSet->FInset) sides += 'l';
    if (top <= 2 + FCurFrameSet->FInset) sides += 't';
    if (left + frame->Width() >= setW - 2 - FCurFrameSet->FInset) sides += 'r';
    if (top + frame->Height() >= setH - 2 - FCurFrameSet->FInset) sides += 'b';
    FEdgeList.emplace_back(sides, v);
  }
  return FEdgeList;
}

void TFrameViewer::Repaint() {
  FCurFrameSet->Repaint();
  TFVBase::Repaint();
}

void TFrameViewer::DoExit() {
  if (FCurFrameSet->FDragSet) FCurFrameSet->FDragSet->EndDrag();
  TFVBase::DoExit();
}

std::string TFrameViewer::CurrentTitle() const { return FCurFrameSet->FTitle; }

// Without a current viewer (no frame chosen yet: the focus that the window
// hands its first frame as it opens chooses none) the frames are searched in
// document order, and the one that holds the text becomes the active frame,
// where the next search goes on.
bool TFrameViewer::SearchText(const std::u16string& text, bool matchCase, bool reverse) {
  if (THTMLViewer* v = CurrentViewer()) return v->SearchDocument(text, matchCase, reverse);
  for (TfvFrame* frame : std::vector<TfvFrame*>(FCurFrameSet->FFrames)) {
    THTMLViewer* v = frame->FChildViewer;
    if (!v || !v->SearchDocument(text, matchCase, reverse)) continue;
    FCurFrameSet->FActiveViewer = v;
    return true;
  }
  return false;
}

// --- busy state -------------------------------------------------------------------------------

void TFrameViewer::UpdateBusy() {
  FChildBusy = !FProcessList.empty();
  if (IsBusy() == FReportedBusy) return;
  FReportedBusy = IsBusy();
  if (OnProcessing) OnProcessing(this, FReportedBusy);
}

bool TFrameViewer::BeginProcessing() {
  const bool previous = FProcessing;
  FProcessing = true;
  UpdateBusy();
  return previous;
}

void TFrameViewer::EndProcessing(bool previous) {
  FProcessing = previous;
  UpdateBusy();
}

void TFrameViewer::ChildProcessing(THTMLViewer* viewer, bool on) {
  auto it = std::find(FProcessList.begin(), FProcessList.end(), viewer);
  if (on && it == FProcessList.end()) FProcessList.push_back(viewer);
  else if (!on && it != FProcessList.end()) FProcessList.erase(it);
  UpdateBusy();
}

void TFrameViewer::ForgetProcessing(THTMLViewer* viewer) {
  if (std::find(FProcessList.begin(), FProcessList.end(), viewer) != FProcessList.end())
    ChildProcessing(viewer, false);
}

void TFrameViewer::StopSound() {
  if (OnSoundRequest) OnSoundRequest(this, "", 0, true);
}

// --- top-level loads -------------------------------------------------------------------------

void TFrameViewer::LoadDocument(const std::string& name) {
  if (IsBusy()) return;
  std::string fileName, dest;
  SplitDestination(name, fileName, dest);
  if (!platform::files::FileExists(fileName, platform::files::TNameKind::Page))
    throw EfvLoadError("Can't locate file: " + fileName);
  LoadTopDocument(name);
}

namespace {

// Redrawing of a control is off for the life of the guard.
class TRedrawOff {
 public:
  explicit TRedrawOff(ui::TWinControl* control) : control_(control) { control_->SetRedraw(false); }
  ~TRedrawOff() { control_->SetRedraw(true); }

 private:
  ui::TWinControl* control_;
};

TViewPosition OnlyViewerPosition(const TFrameSet* set) {
  return set->FViewers.size() == 1 ? set->FViewers.front()->GetViewPosition() : 0;
}

}  // namespace

void TFrameViewer::LoadTopDocument(const std::string& name) {
  TProcessingScope processing(*this);
  std::string fileName, dest;
  SplitDestination(name, fileName, dest);
  FProcessList.clear();
  UpdateBusy();
  StopSound();
  if (!SameFileName(fileName, FCurFrameSet->FCurrentFile)) {
    std::shared_ptr<TFrameSet> oldSet = FCurFrameSet;
    auto newSet = MakeSharedFrameSet<TFrameSet>(this);
    newSet->SetAlign(ui::TAlign::alClient);
    newSet->Hide();
    newSet->SetParent(this);
    newSet->SendToBack();
    newSet->Show();
    FCurFrameSet = newSet;
    try {
      newSet->OpenSetDocument(fileName, dest);
    } catch (...) {
      // The new set goes with its last holder.
      FCurFrameSet = oldSet;
      throw;
    }
    const TViewPosition oldPos = OnlyViewerPosition(oldSet.get());
    oldSet->CloseFrameContent();
    newSet->Show();
    if (Showing()) {
      TRedrawOff redraw(this);
      newSet->BringToFront();
    } else {
      newSet->BringToFront();
    }
    Invalidate();
    oldSet->Hide();
    oldSet->SetParent(nullptr);
    AddTopHistory(std::move(oldSet), oldPos);
  } else {
    const TViewPosition oldPos = OnlyViewerPosition(FCurFrameSet.get());
    {
      TRedrawOff redraw(this);
      FCurFrameSet->OpenSetDocument(fileName, dest);
    }
    Invalidate();
    UpdateTopHistory(oldPos);
  }
  AddVisitedTop(FCurFrameSet->FCurrentFile + dest);
  MarkVisitedInFrames();
}

void TFrameViewer::ReloadDocuments() {
  TProcessingScope processing(*this);
  FProcessList.clear();
  UpdateBusy();
  // The frame that was active stays so: Find and the focus go on there.
  THTMLViewer* active = FCurFrameSet->FActiveViewer;
  FCurFrameSet->CloseFrameContent();
  FCurFrameSet->ReopenFrameContent(-1);
  if (std::find(FCurFrameSet->FViewers.begin(), FCurFrameSet->FViewers.end(), active) != FCurFrameSet->FViewers.end())
    FCurFrameSet->FActiveViewer = active;
  MarkVisitedInFrames();
}
