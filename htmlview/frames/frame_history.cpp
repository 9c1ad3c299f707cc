// Histories of the frame viewer: each frame's own history, the top history
// of whole pages, Back and Forward between them, and the visited list.

#include <algorithm>
#include <limits>

#include "htmlview/frames/frame_viewer.h"
#include "htmlview/text/font_runs.h"
#include "platform/text/case.h"

namespace text = platform::text;

namespace {

// Stamps every frame history entry; never reused in a run of the program.
std::uint64_t gSequence = 10;

// Gives the entry the next number of the one counter that serves the frames' entries, so entries
// of different frames can be compared by age: a higher SeqNo was made later. HistoryBack and
// HistoryForward choose their frame by it.
std::unique_ptr<fv::PositionObj> NewPosition(TViewPosition pos) {
  auto p = std::make_unique<fv::PositionObj>();
  p->Pos = pos;
  p->SeqNo = gSequence++;
  return p;
}

}  // namespace

void TFrameViewer::HistoryChanged() {
  if (OnHistoryChange) OnHistoryChange(this);
}

// --- frame history -------------------------------------------------------------------------

void TFrameViewer::StartFrameHistory(TfvFrame* frame, const std::string& name, TViewPosition position) {
  // The three lists run in parallel with the newest entry first, and FHistIndex is the entry now
  // shown. A higher index is therefore older, and the index is also the count of entries that lie
  // forward.
  frame->FHistIndex = 0;
  frame->FHistNames.insert(frame->FHistNames.begin(), name);
  frame->FHistSets.insert(frame->FHistSets.begin(), frame->FFrameSet);
  frame->FHistPositions.insert(frame->FHistPositions.begin(), NewPosition(position));
  // Frames start their histories as a page or a frame's frame set opens, and
  // whoever opens it collects the page's frames once at its end.
  HistoryChanged();
}

// Closes the shown entry with the position being left, drops what lies forward of it, then puts
// the new entry in front. With names C, B, A and FHistIndex 1 (B shown), adding D drops C and
// leaves D, B, A at index 0.
void TFrameViewer::AddFrameHistory(TfvFrame* frame, const std::string& name, TViewPosition newPos,
                                   std::unique_ptr<TFormData> formData, TViewPosition oldPos) {
  if (!frame->FHistNames.empty()) {
    const auto i = static_cast<std::size_t>(frame->FHistIndex);
    frame->FHistPositions[i]->Pos = oldPos;
    // Form data is kept just when the new entry has another name. StepFrameHistory restores it
    // after a reload, and it reloads only when the names differ.
    if (frame->FHistNames[i] != name) frame->FHistPositions[i]->FormData = std::move(formData);
  }
  // Forward entries go in the page's other collected frames too, not just in this one, because the
  // new step starts a new branch for the page as a whole.
  if (frame->MasterSet) frame->MasterSet->DropForwardFrameHistory();
  frame->FHistIndex = 0;
  frame->FHistNames.insert(frame->FHistNames.begin(), name);
  frame->FHistSets.insert(frame->FHistSets.begin(), frame->FFrameSet);
  frame->FHistPositions.insert(frame->FHistPositions.begin(), NewPosition(newPos));
  if (frame->MasterSet) frame->MasterSet->CollectFrames();
  HistoryChanged();
}

// Cuts each collected frame's lists down to the shown entry and the older ones. The page's set
// stays as it is; only what Forward could have reached is lost.
void TFrameSet::DropForwardFrameHistory() {
  // The walk uses a copy because TfvFrame::CutOff erases frames from FFrames, and releasing a
  // dropped set can lead there.
  const std::vector<TfvFrame*> frames = FFrames;
  for (TfvFrame* f : frames) {
    if (f->FHistIndex <= 0) continue;
    // The index equals the number of newer entries. With five entries and FHistIndex 2, entries 0
    // and 1 go, three stay, and the shown one moves to index 0.
    const auto n = static_cast<std::ptrdiff_t>(f->FHistIndex);
    // The dropped entries' sets go once the lists are whole again, unless
    // the frame or a remaining entry still holds them.
    const std::vector<std::shared_ptr<TSubFrameSet>> dropped(std::make_move_iterator(f->FHistSets.begin()),
                                                             std::make_move_iterator(f->FHistSets.begin() + n));
    f->FHistNames.erase(f->FHistNames.begin(), f->FHistNames.begin() + n);
    f->FHistSets.erase(f->FHistSets.begin(), f->FHistSets.begin() + n);
    f->FHistPositions.erase(f->FHistPositions.begin(), f->FHistPositions.begin() + n);
    f->FHistIndex = 0;
  }
}

// Shows another entry of one frame, older for a higher index and newer for a lower one. The entry
// being left is saved first, and FHistIndex and FSource change last, since the steps before still
// need their old values. The shown index, or one out of range, does nothing.
void TFrameViewer::StepFrameHistory(TfvFrame* frame, int index) {
  if (index == frame->FHistIndex || index < 0 || index >= static_cast<int>(frame->FHistNames.size())) return;
  TFrameSet* master = frame->MasterSet;
  if (!master) return;
  frame->StopRefreshTimer();
  const auto cur = static_cast<std::size_t>(frame->FHistIndex);
  if (frame->FChildViewer) {
    frame->FHistPositions[cur]->Pos = frame->FChildViewer->GetViewPosition();
    frame->FHistPositions[cur]->FormData = frame->FChildViewer->SaveFormData();
  } else if (frame->FFrameSet) {
    // Detaching loses nothing needed later: the history entry holds its own share of the set.
    frame->DetachFrameSet();
  }
  const auto next = static_cast<std::size_t>(index);
  // An entry with a set shows a document that is itself a frame set; one without shows a plain
  // document in a child viewer. The frame has to change between the two kinds here.
  if (std::shared_ptr<TSubFrameSet> set = frame->FHistSets[next]) {
    frame->AttachFrameSet(std::move(set));
    if (frame->FChildViewer) frame->DropViewer();
  } else {
    if (!frame->FChildViewer) frame->CreateViewer();
    // Entries for the document already loaded differ in position alone, so they skip the reload
    // and go straight to SetViewPosition.
    if (frame->FHistNames[next] != frame->FSource) {
      LoadFrameSource(frame, frame->FHistNames[next], "", false, false);
      if (frame->FChildViewer) frame->FChildViewer->RestoreFormData(frame->FHistPositions[next]->FormData.get());
      // The saved form data is used up here; leaving the entry again stores a fresh copy.
      frame->FHistPositions[next]->FormData.reset();
    }
    if (frame->FChildViewer) frame->FChildViewer->SetViewPosition(frame->FHistPositions[next]->Pos);
  }
  frame->FollowBorder();
  frame->FSource = frame->FHistNames[next];
  frame->FHistIndex = index;
  if (frame->MasterSet) frame->MasterSet->CollectFrames();
  HistoryChanged();
  MarkVisitedInFrames();
}

// Undoes the latest step on the page. Among frames that have an older entry, it takes the one
// whose shown entry has the highest SeqNo: with frames showing 14 and 17, the second steps back.
// When no frame can go back, the top history moves to the older page instead.
void TFrameViewer::HistoryBack() {
  if (IsBusy()) return;
  TfvFrame* best = nullptr;
  std::uint64_t bestSeq = 0;
  for (TfvFrame* f : FCurFrameSet->FFrames) {
    // The size is cast before the subtraction, so an empty history gives -2 and the frame is
    // skipped; unsigned arithmetic would wrap to a huge number.
    if (f->FHistIndex > static_cast<int>(f->FHistNames.size()) - 2) continue;
    const std::uint64_t seq = f->FHistPositions[static_cast<std::size_t>(f->FHistIndex)]->SeqNo;
    if (!best || seq > bestSeq) {
      best = f;
      bestSeq = seq;
    }
  }
  if (best) StepFrameHistory(best, best->FHistIndex + 1);
  else SetTopHistoryIndex(FHistoryIndex + 1);
  StopSound();
}

// Mirrors HistoryBack: it compares the entries just forward of the shown ones and takes the lowest
// SeqNo. After going back over 17 and then 14, Forward brings 14 first and then 17.
void TFrameViewer::HistoryForward() {
  if (IsBusy()) return;
  TfvFrame* best = nullptr;
  std::uint64_t bestSeq = 0;
  for (TfvFrame* f : FCurFrameSet->FFrames) {
    if (f->FHistIndex <= 0) continue;
    const std::uint64_t seq = f->FHistPositions[static_cast<std::size_t>(f->FHistIndex - 1)]->SeqNo;
    if (!best || seq < bestSeq) {
      best = f;
      bestSeq = seq;
    }
  }
  if (best) StepFrameHistory(best, best->FHistIndex - 1);
  else SetTopHistoryIndex(FHistoryIndex - 1);
  StopSound();
}

bool TFrameViewer::FwdButtonEnabled() const {
  if (FHistoryIndex > 0) return true;
  for (TfvFrame* f : FCurFrameSet->FFrames)
    if (f->FHistIndex > 0) return true;
  return false;
}

bool TFrameViewer::BackButtonEnabled() const {
  // Some older entry exists when the index is at most the size less 2. An empty history gives 0 <=
  // -2, which is false.
  if (FHistoryIndex <= static_cast<int>(FHistory.size()) - 2) return true;
  for (TfvFrame* f : FCurFrameSet->FFrames)
    if (f->FHistIndex <= static_cast<int>(f->FHistNames.size()) - 2) return true;
  return false;
}

// --- top history ------------------------------------------------------------------------------

void TFrameViewer::RemoveTopEntry(int index) {
  const auto i = static_cast<std::ptrdiff_t>(index);
  // The entry's set goes once the lists are whole again, unless the page or
  // another entry still holds it.
  const std::shared_ptr<TFrameSet> set = std::move(FHistorySets[static_cast<std::size_t>(index)]);
  FHistory.erase(FHistory.begin() + i);
  FHistorySets.erase(FHistorySets.begin() + i);
  FTitleHistory.erase(FTitleHistory.begin() + i);
  FPosHistory.erase(FPosHistory.begin() + i);
}

// Adds the current page as the newest entry, for callers that have already brought the entry being
// left up to date. Pages forward of the shown one go first: with D, C, B and index 1, D is removed
// before the new page goes in front of C.
void TFrameViewer::TopHistoryCommonSteps() {
  while (FHistoryIndex > 0) {
    RemoveTopEntry(0);
    --FHistoryIndex;
  }
  FHistoryIndex = 0;
  FHistory.insert(FHistory.begin(), FCurFrameSet->FCurrentFile);
  FHistorySets.insert(FHistorySets.begin(), FCurFrameSet);
  FTitleHistory.insert(FTitleHistory.begin(), FCurFrameSet->FTitle);
  // The position is a placeholder; the real one is written when the page is left.
  FPosHistory.insert(FPosHistory.begin(), 0);
  // One entry was added, so one beyond the limit is removed. With a limit of 3, the fourth entry
  // is the oldest and sits at index 3.
  if (static_cast<int>(FHistory.size()) > FHistoryMaxCount) RemoveTopEntry(FHistoryMaxCount);
  HistoryChanged();
}

// The old set stays while an entry holds it; unrecorded, it goes with this
// call's share.
void TFrameViewer::AddTopHistory(std::shared_ptr<TFrameSet> oldSet, TViewPosition oldPos) {
  if (FHistoryMaxCount <= 0 || FCurFrameSet->FCurrentFile.empty()) return;
  if (!FHistory.empty()) {
    const auto i = static_cast<std::size_t>(FHistoryIndex);
    FHistory[i] = oldSet->FCurrentFile;
    FTitleHistory[i] = oldSet->FTitle;
    FPosHistory[i] = oldPos;
    // HistoryForward prefers frame entries to the top history. Were the old page to keep its
    // forward frame entries, Forward after a return to it would step through those before reaching
    // the newer page. This must come before the move below, which empties oldSet.
    oldSet->DropForwardFrameHistory();
    FHistorySets[i] = std::move(oldSet);
  }
  TopHistoryCommonSteps();
}

// For a step within the same set and file: both the entry being left and the new one name
// FCurFrameSet, and just their positions differ.
void TFrameViewer::UpdateTopHistory(TViewPosition oldPos) {
  if (FHistoryMaxCount <= 0 || FCurFrameSet->FCurrentFile.empty()) return;
  if (!FHistory.empty()) {
    const auto i = static_cast<std::size_t>(FHistoryIndex);
    FHistory[i] = FCurFrameSet->FCurrentFile;
    FHistorySets[i] = FCurFrameSet;
    FTitleHistory[i] = FCurFrameSet->FTitle;
    FPosHistory[i] = oldPos;
  }
  TopHistoryCommonSteps();
}

// For a set that has taken another file: the old name and title come from the caller, because
// TopHistoryCommonSteps reads the new ones from FCurFrameSet.
void TFrameViewer::AddTopHistoryEntry(const std::string& oldName, const std::string& oldTitle,
                                      TViewPosition oldPos) {
  if (FHistoryMaxCount <= 0 || oldName.empty()) return;
  if (!FHistory.empty()) {
    const auto i = static_cast<std::size_t>(FHistoryIndex);
    FHistory[i] = oldName;
    FHistorySets[i] = FCurFrameSet;
    FTitleHistory[i] = oldTitle;
    FPosHistory[i] = oldPos;
  }
  TopHistoryCommonSteps();
}

// Moves to another page of the top history, saving the title and first viewer's position of the
// page being left. An index that is current or out of range, or a busy viewer, leaves all as it
// was, so HistoryBack and HistoryForward need no range check of their own.
void TFrameViewer::SetTopHistoryIndex(int index) {
  if (index == FHistoryIndex || index < 0 || index >= static_cast<int>(FHistory.size()) || IsBusy()) return;
  const auto cur = static_cast<std::size_t>(FHistoryIndex);
  if (!FCurFrameSet->FCurrentFile.empty()) {
    FTitleHistory[cur] = FCurFrameSet->FTitle;
    FPosHistory[cur] = FCurFrameSet->FViewers.empty() ? 0 : FCurFrameSet->FViewers.front()->GetViewPosition();
  }
  const auto next = static_cast<std::size_t>(index);
  const std::shared_ptr<TFrameSet> set = FHistorySets[next];
  if (set != FCurFrameSet) {
    // This share keeps the old set alive until it has been closed and taken off its parent below.
    const std::shared_ptr<TFrameSet> oldSet = FCurFrameSet;
    FCurFrameSet = set;
    // A width of 0 differs from the real client width, so FitToClient below arranges the frames
    // even if the viewer's size is the same as when this set was last shown.
    set->FLastWidth = 0;
    set->Hide();
    set->SetAlign(platform::ui::TAlign::alClient);
    set->SetParent(this);
    set->ReopenFrameContent(set->FViewers.size() == 1 ? FPosHistory[next] : -1);
    SetRedraw(false);
    set->Show();
    set->BringToFront();
    SetRedraw(true);
    set->FitToClient();
    set->Invalidate();
    // The old page is closed and hidden after the new one is in front, so it covers the area until
    // then.
    oldSet->CloseFrameContent();
    oldSet->Hide();
    oldSet->SetParent(nullptr);
  } else if (!set->FViewers.empty()) {
    set->FViewers.front()->SetViewPosition(FPosHistory[next]);
  }
  FHistoryIndex = index;
  HistoryChanged();
  MarkVisitedInFrames();
}

void TFrameViewer::EraseAllHistory() {
  const bool had = !FHistory.empty();
  FHistory.clear();
  FHistorySets.clear();  // their sets go, all but the current one
  FTitleHistory.clear();
  FPosHistory.clear();
  FHistoryIndex = 0;
  // ClearHistory releases sets whose frames may erase themselves from FFrames, hence the copy.
  for (TfvFrame* f : std::vector<TfvFrame*>(FCurFrameSet->FFrames)) f->ClearHistory();
  FCurFrameSet->CollectFrames();
  if (had) HistoryChanged();
}

// --- visited links -------------------------------------------------------------------------

void TFrameViewer::AddVisitedTop(const std::string& address) {
  if (FVisitedMaxCount <= 0) return;
  if (!FVisited.empty() && text::AnsiSameText(FVisited.front(), address)) return;
  // An address has one entry, compared without regard to case, and a repeated visit moves it to
  // the front. With b, a in the list, visiting A gives A, b.
  std::erase_if(FVisited, [&](const std::string& v) { return text::AnsiSameText(v, address); });
  FVisited.insert(FVisited.begin(), address);
  if (static_cast<int>(FVisited.size()) > FVisitedMaxCount) FVisited.resize(static_cast<std::size_t>(FVisitedMaxCount));
}

// Marks links in the current page's viewers that match the visited list. Marks are set here but
// not taken away, so a link whose address has dropped off the list stays marked.
void TFrameViewer::MarkVisitedInFrames() {
  if (FVisitedMaxCount <= 0) return;
  const bool requests = HasRequestEvents();
  for (THTMLViewer* v : FCurFrameSet->FViewers) {
    TSectionList* doc = v->Document();
    if (!doc) continue;
    auto* frame = dynamic_cast<TfvFrame*>(v->Parent());
    for (TLinkRunBase* link : doc->Links) {
      auto* run = dynamic_cast<TFontObj*>(link);
      if (!run) continue;
      const std::string url = run->LinkUrl();
      std::string expanded;
      // Links must be spelled as AddVisitedTop received them. A link within the page gets the
      // page's own name in front, so "#top" in a.htm becomes a.htm#top. With request events, other
      // names stay as written, just as ChildHotSpotClick leaves them.
      if (!url.empty() && url[0] == '#') expanded = (requests && frame ? frame->FSource : v->PageFile()) + url;
      else expanded = requests ? url : v->ExpandName(url);
      for (const std::string& u : FVisited)
        if (text::AnsiSameText(u, expanded)) {
          run->MarkVisited(true);
          break;
        }
    }
    v->Invalidate();
  }
}
