// Documents in frames: the top set's document, each frame's source with the
// nesting limit, child viewers, navigation of a frame, closing and reopening
// around history steps, the error page and meta refresh.

#include <algorithm>
#include <cstdint>
#include <functional>

#include "htmlview/frames/frame_viewer.h"
#include "htmlview/parse/charsets.h"
#include "htmlview/util/paths.h"
#include "htmlview/viewer/file_names.h"
#include "platform/diag/trace.h"
#include "platform/files/files.h"
#include "platform/text/case.h"
#include "platform/text/numbers.h"
#include "platform/ui/application.h"

namespace ui = platform::ui;
namespace text = platform::text;

namespace {

// Frames are filled on at most this many levels of documents.
constexpr int kMaxDocumentNesting = 4;
// Longest meta refresh delay, in seconds (a day).
constexpr std::int64_t kMaxRefreshSeconds = 24 * 60 * 60;

bool FileThere(const std::string& name) {
  return platform::files::FileExists(name, platform::files::TNameKind::Page);
}

// Starts a one-shot refresh wait of `seconds` (64-bit, clamped), making the
// timer on first use; the owner frees it.
void ArmRefreshTimer(ui::TTimer*& timer, ui::TComponent* owner, std::int64_t seconds, std::function<void()> tick) {
  // The tick handed in on the first call stays for the life of the timer. Later calls change only
  // the interval, so a caller must pass the same action each time.
  if (!timer) {
    timer = new ui::TTimer(owner);
    timer->SetOnTimer([tick = std::move(tick)](TObject*) { tick(); });
  }
  timer->SetEnabled(false);
  // Clamping comes before the multiplication, so the longest wait is 86400 * 1000 = 86,400,000 ms
  // and fits an unsigned int. A negative delay becomes 0.
  timer->SetInterval(static_cast<unsigned>(std::clamp<std::int64_t>(seconds, 0, kMaxRefreshSeconds) * 1000));
  timer->SetEnabled(true);
}

}  // namespace

// Each character is looked at once, so the ampersand of an added entity is not escaped again:
// "a<b.htm" comes out as "a&lt;b.htm". This keeps markup characters in a name from being read as
// tags of the error page.
std::string ErrorPageText(const std::string& fileName) {
  std::string escaped;
  for (char c : fileName) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return "<p><img src=\"qw%&.bmp\" alt=\"Error\"> Can't load " + escaped;
}

// --- the top set's document ----------------------------------------------------------

void TFrameSet::OpenSetDocument(const std::string& name, const std::string& destination) {
  EmptyFrameSet();
  FNesting = 0;
  EventRec record;
  TFrameViewer* viewer = FFrameViewer;
  const bool requests = viewer->HasRequestEvents();
  const bool picture = !requests && IsPictureName(name);
  const bool textFile = !requests && IsTextName(name);
  bool handOn = false;
  // Pictures and text files are recognised by name only when the host has no request events;
  // otherwise the host is asked first, whatever the name. The record is reset after a refusal, so
  // nothing written into it is taken for a document.
  if (picture || textFile || !viewer->RequestDocument(name, record)) {
    record = EventRec{};
    record.NewName = FullFileName(name);
    FCurrentFile = record.NewName;
  } else {
    FCurrentFile = name;
    handOn = true;
  }
  // Cleared before parsing, because FrameSetMetaHandler sets it while the document is read. A
  // positive value further down therefore comes from this document.
  FRefreshDelay = 0;
  if (!picture && !textFile) {
    const bool isSet = record.LStyle == TFrameSourceKind::Text
                           ? IsFrameSetDocument(TFrameSourceKind::Text, "", record.AString, *viewer)
                           : IsFrameSetDocument(TFrameSourceKind::FileName, record.NewName, "", *viewer);
    if (isSet) {
      viewer->ReadFrameSetDocument(this, record, FCurrentFile);
      // The frames are placed before their pages are read, so that each
      // page is laid out once, at the size of its frame; the sets that
      // their documents bring are shared out and placed after.
      FLastWidth = FLastHeight = -1;
      FitToClient();
      // The loop runs over a copy, so a change to FList while a page loads cannot invalidate it.
      const std::vector<TFrameBase*> children = FList;
      for (TFrameBase* child : children) child->OpenFrameContent();
      FLastWidth = FLastHeight = -1;
      FitToClient();
      bool first, last;
      QueryNoResize(first, last);
      CollectFrames();
      if (FRefreshDelay > 0) StartRefreshTimer();
      return;
    }
  }
  viewer->NewFrame(this, TAttributeList(), "");
  // Relies on NewFrame having appended a TfvFrame to FList.
  auto* frame = static_cast<TfvFrame*>(FList.back());
  frame->FSource = handOn ? name : record.NewName;
  // The first source is kept apart from FSource, which navigation changes; LoadFrameSource goes
  // back to it when the enclosing document is loaded again.
  frame->FOrigSource = frame->FSource;
  frame->FDestination = destination;
  FinishFrameSet();
  FLastWidth = FLastHeight = -1;
  FitToClient();
  // A document the host has already delivered is passed along, so the frame does not request it a
  // second time.
  frame->OpenFrameContent(handOn ? &record : nullptr);
  CollectFrames();
  // There is no child viewer when the frame was left empty, for example for an empty source; title
  // and base target then stay as they are.
  if (frame->FChildViewer) {
    FTitle = frame->FChildViewer->PageTitle();
    FBaseTarget = frame->FChildViewer->PageBaseTarget();
  }
}

void TFrameViewer::ReadFrameSetDocument(TSubFrameSet* set, const EventRec& record, const std::string& textName) {
  // OpensAnAncestor compares against this name to find a document that contains itself, so it must
  // be set before any frame of the set is filled.
  set->FDocumentName = textName;
  FillReaderHandlers();
  TMetaType meta = [this](void* sender, const std::string& httpEq, const std::string& n,
                          const std::string& content) {
    FrameSetMetaHandler(static_cast<TSubFrameSet*>(sender), httpEq, n, content);
  };
  if (record.LStyle == TFrameSourceKind::Text)
    ParseFrameSetDocument(*this, set, TFrameSourceKind::Text, meta, record.AString, textName);
  else
    ParseFrameSetDocument(*this, set, TFrameSourceKind::FileName, meta, "", record.NewName);
}

// --- a frame's content ----------------------------------------------------------------

void TfvFrame::MakeDocumentSet(const EventRec& record, const std::string& source) {
  FFrameSet = MakeSharedFrameSet<TSubFrameSet>(this, MasterSet);
  TSubFrameSet* set = FFrameSet.get();
  // Must be set before the document is read: a meta refresh without a URL takes its target from
  // the host frame's FSource.
  set->FHostFrame = this;
  set->SetAlign(ui::TAlign::alClient);
  set->Hide();
  set->SetParent(this);
  set->SendToBack();
  set->Show();
  FViewerMouse = false;
  FollowBorder();
  Viewer()->ReadFrameSetDocument(set, record, source);
}

// Second half of MakeDocumentSet: loads the inner frames, then starts the refresh wait, so the
// time spent loading them does not count against the delay.
void TfvFrame::FillDocumentSet() {
  TSubFrameSet* set = FFrameSet.get();
  if (!set) return;
  const std::vector<TFrameBase*> children = set->FList;
  for (TFrameBase* child : children) child->OpenFrameContent();
  bool first, last;
  set->QueryNoResize(first, last);
  if (set->FRefreshDelay > 0) set->StartRefreshTimer();
}

// A frame that holds a set draws no bevel, leaving the border to the frames inside it. With a
// border size of 2, a frame showing a page gets a lowered bevel 2 wide. Call this again whenever
// the frame changes between page and set.
void TfvFrame::FollowBorder() {
  const int border = MasterSet ? MasterSet->FBorderSize : 0;
  if (FFrameSet || border == 0) {
    SetBevelOuter(ui::TBevelCut::bvNone);
  } else {
    SetBevelOuter(ui::TBevelCut::bvLowered);
    SetBevelWidth(border);
  }
}

// Climbs from the owning set to the top and compares document names without regard to case. Sets
// with an empty document name are passed over. If a.htm holds b.htm, a frame in b.htm that names
// A.HTM is caught here.
bool TfvFrame::OpensAnAncestor(const std::string& name) const {
  for (const TFrameBase* up = FOwnerSet; up; up = up->ParentBase())
    if (auto* set = dynamic_cast<const TSubFrameSet*>(up); set && !set->FDocumentName.empty() &&
                                                            text::AnsiSameText(set->FDocumentName, name))
      return true;
  return false;
}

// Fills the frame for the first time with a page or a nested set. A non-null record is a document
// the caller already has. Load failures end as an error page inside this frame, so its siblings
// still get loaded; only EParseRefused reaches the caller.
void TfvFrame::OpenFrameContent(const EventRec* record) {
  TFrameSet* master = MasterSet;
  TFrameViewer* viewer = Viewer();
  if (!master || !viewer) return;
  // A frame of its own set's document or of one above would hold the page
  // again, and that page the same frame once more: it stays empty.
  if ((FSource.empty() && !record) || master->FNesting >= kMaxDocumentNesting || OpensAnAncestor(FSource)) {
    FViewerMouse = true;
    return;
  }
  const bool requests = viewer->HasRequestEvents();
  const bool picture = !requests && IsPictureName(FSource);
  const bool textFile = !requests && IsTextName(FSource);
  // The frame's source was expanded when the frame was made, unless the
  // host hands in documents by their names as written.
  EventRec rec;
  if (picture || textFile) {
    rec.NewName = FSource;
  } else if (record) {
    rec = *record;
  } else if (!viewer->RequestDocument(FSource, rec)) {
    rec = EventRec{};
    rec.NewName = requests ? viewer->ExpandFrameName(FSource) : FSource;
  }
  ++master->FNesting;
  // The destructor lowers the count on every way out, including the early return and a rethrown
  // exception, so sibling frames start from the same depth.
  struct TNestingDown {
    TFrameSet* M;
    ~TNestingDown() { --M->FNesting; }
  } nestingDown{master};
  bool madeSet = false;
  try {
    const bool isSet = !picture && !textFile &&
                       (rec.LStyle == TFrameSourceKind::Text
                            ? IsFrameSetDocument(TFrameSourceKind::Text, "", rec.AString, *viewer)
                            : IsFrameSetDocument(TFrameSourceKind::FileName, rec.NewName, "", *viewer));
    // A set beyond the page's room leaves the frame empty and does not count as an error.
    if (isSet && !master->RoomForSet()) {
      FViewerMouse = true;
      return;
    }
    if (isSet) {
      madeSet = true;
      MakeDocumentSet(rec, FSource);
      // The frame's own entry is started before its inner frames start theirs. A set has no scroll
      // position, hence 0.
      viewer->StartFrameHistory(this, FSource, 0);
      FillDocumentSet();
    } else {
      CreateViewer();
      FChildViewer->SetPageBase(master->FBase);
      if (picture) FChildViewer->OpenPictureFile(rec.NewName);
      else if (textFile) FChildViewer->OpenTextFile(rec.NewName);
      else if (rec.LStyle == TFrameSourceKind::FileName) FChildViewer->OpenHtmlFile(rec.NewName + FDestination);
      else {
        FChildViewer->ShowHtmlText(rec.AString, FSource);
        FChildViewer->JumpToAnchor(FDestination);
      }
      viewer->StartFrameHistory(this, FSource, FChildViewer->GetViewPosition());
    }
  } catch (const EParseRefused&) {
    throw;
  } catch (const std::exception&) {
    platform::diag::TraceCaught("frame shows the error page");
    // A set that failed part way is dropped before the error page takes its place. A viewer is
    // made only if the failure came before CreateViewer.
    if (madeSet) FFrameSet.reset();
    if (!FChildViewer) CreateViewer();
    const std::string page = ErrorPageText(rec.NewName);
    FChildViewer->ShowHtmlBuffer(page.data(), page.size(), "");
  }
}

// A nested set has no document to fetch, so the record is ignored and the call goes straight to
// the children. The nesting count does not rise here.
void TSubFrameSet::OpenFrameContent(const EventRec*) {
  const std::vector<TFrameBase*> children = FList;
  for (TFrameBase* child : children) child->OpenFrameContent();
}

// Expects FChildViewer to be empty or already saved elsewhere, since the pointer is overwritten.
// The viewer has no owner component; DropViewer or a deferred deletion frees it.
void TfvFrame::CreateViewer() {
  TFrameViewer* viewer = Viewer();
  auto* v = new THTMLViewer(nullptr);
  v->HostFrame = this;
  FChildViewer = v;
  v->SetAlign(ui::TAlign::alClient);
  viewer->ConfigureViewer(v, this);
  v->Hide();
  v->SetParent(this);
  v->SendToBack();
  v->Show();
  // The number of entries matters beyond bookkeeping: LoadFrameSource and RefreshTimerTick treat a
  // page with exactly one viewer as a top document.
  MasterSet->FViewers.push_back(v);
  FViewerMouse = false;
}

void TfvFrame::DropViewer() {
  THTMLViewer* v = FChildViewer;
  if (!v) return;
  // The pointer is cleared first, so nothing reaches the viewer through this frame while its
  // deletion is pending.
  FChildViewer = nullptr;
  if (TFrameViewer* viewer = Viewer()) viewer->DeleteDeferred(v);
  else delete v;
}

void TfvFrame::DetachFrameSet() {
  if (!FFrameSet) return;
  // The local pointer keeps the set alive while it is put aside. On return it is destroyed unless
  // another holder, such as the frame history, shares it.
  const std::shared_ptr<TSubFrameSet> set = std::move(FFrameSet);
  SetAsideFrameSet(*set);
}

// Takes a set off the page without destroying it: positions and form data are saved by closing,
// names and viewers are withdrawn from the master set, and the parent is removed. AttachFrameSet
// undoes these steps, so a change to one needs its counterpart in the other.
void TfvFrame::SetAsideFrameSet(TSubFrameSet& set) {
  set.ForEachPart([](TFrameBase* part) { part->LeavePage(); });
  set.CloseFrameContent();
  set.UnregisterFrameNames();
  if (MasterSet) set.ForEachFrame([this](TfvFrame* f) {
      if (f->FChildViewer) MasterSet->ForgetViewer(f->FChildViewer);
    });
  set.Hide();
  set.SetParent(nullptr);
}

void TfvFrame::AttachFrameSet(std::shared_ptr<TSubFrameSet> shared) {
  FFrameSet = std::move(shared);
  TSubFrameSet* set = FFrameSet.get();
  set->SetAlign(ui::TAlign::alClient);
  set->SetParent(this);
  set->Show();
  set->ForEachPart([](TFrameBase* part) { part->JoinPage(); });
  if (MasterSet) set->ForEachFrame([this](TfvFrame* f) {
      if (f->FChildViewer) MasterSet->FViewers.push_back(f->FChildViewer);
    });
  // -1 tells each frame to use the position it saved when it was closed.
  set->ReopenFrameContent(-1);
  set->RegisterFrameNames();
  // The frame may have changed its size while the set was put aside.
  ShareOutToDocumentSet();
}

void TfvFrame::ShareOutToDocumentSet() {
  if (!FFrameSet) return;
  AlignControls();
  const platform::gfx::Rect r = ClientRect();
  FFrameSet->SetFrameBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  FFrameSet->ArrangeFrames();
}

void TfvFrame::ShowErrorPage() {
  if (!FChildViewer) return;
  const std::string page = ErrorPageText(FSource);
  FChildViewer->ShowHtmlBuffer(page.data(), page.size(), "");
}

// --- navigation of a frame -------------------------------------------------------------

void TFrameViewer::LoadFrameSource(TfvFrame* frame, const std::string& name, const std::string& destination,
                                   bool reload, bool recordHistory) {
  frame->StopRefreshTimer();
  const std::string old = frame->FSource;
  const std::string source = name.empty() ? old : name;
  // Set before loading, because meta refresh handlers read FSource while the document is parsed.
  // The outer catch puts the old name back.
  frame->FSource = source;
  try {
    const bool same = text::AnsiSameText(source, old);
    const bool requests = HasRequestEvents();
    const bool picture = !requests && IsPictureName(source);
    const bool textFile = !requests && IsTextName(source);
    TFrameSet* master = frame->MasterSet;
    // A document above the frame, or a frame set the page has no room for,
    // is not loaded: the frame shows an empty page.
    bool empty = !same && !picture && !textFile && frame->OpensAnAncestor(source);
    EventRec rec;
    rec.NewName = source;
    // NewName already holds the source, so the result of the request need not be tested: without
    // an answer the source is opened as a file.
    if (!picture && !textFile && !same && !empty) RequestDocument(source, rec);
    if (rec.NewName.empty()) rec.NewName = source;
    bool isSet = false;
    if (!same && !picture && !textFile && !empty) {
      // The kind of document is found out before the old content is touched. If that fails, the
      // frame goes on showing what it had, and the caller gets an error naming the source.
      try {
        isSet = rec.LStyle == TFrameSourceKind::Text
                    ? IsFrameSetDocument(TFrameSourceKind::Text, "", rec.AString, *this)
                    : IsFrameSetDocument(TFrameSourceKind::FileName, rec.NewName, "", *this);
      } catch (const EParseRefused&) {
        throw;
      } catch (const std::exception&) {
        throw EfvLoadError("Can't load: " + source);
      }
    }
    // The frame's set leaves the page for what comes, and makes room for it.
    if (!same && frame->FFrameSet) frame->FFrameSet->ForEachPart([](TFrameBase* part) { part->LeavePage(); });
    if (isSet && !master->RoomForSet()) {
      isSet = false;
      empty = true;
    }
    auto loadInto = [&](THTMLViewer* v) {
      if (empty) v->ShowHtmlText("", "");
      else if (picture) v->OpenPictureFile(source);
      else if (textFile) v->OpenTextFile(source);
      else {
        v->SetPageBase(master->FBase);
        if (rec.LStyle == TFrameSourceKind::FileName) v->OpenHtmlFile(rec.NewName + destination);
        else {
          v->ShowHtmlText(rec.AString, source);
          v->JumpToAnchor(destination);
        }
      }
    };
    if (!same && (!frame->FChildViewer || isSet)) {
      THTMLViewer* oldViewer = frame->FChildViewer;
      // Moving the old set out frees FFrameSet for the new one and keeps the old set alive to the
      // end of this block.
      const std::shared_ptr<TSubFrameSet> oldSet = std::move(frame->FFrameSet);
      std::unique_ptr<TFormData> oldForm;
      TViewPosition oldPos = 0;
      if (oldViewer) {
        // Form data and position are read while the old viewer still shows its page, for the
        // history entry written below.
        oldForm = oldViewer->SaveFormData();
        oldPos = oldViewer->GetViewPosition();
        frame->FChildViewer = nullptr;
      }
      // Done before the new document is read, which may use the same frame names.
      if (oldSet) oldSet->UnregisterFrameNames();
      if (!isSet) {
        frame->CreateViewer();
        loadInto(frame->FChildViewer);
        AddVisitedTop(source + destination);
        // This branch is reached only when the frame had no viewer, so there is no form data or
        // position to record.
        AddFrameHistory(frame, source, frame->FChildViewer->GetViewPosition(), nullptr, 0);
      } else {
        frame->MakeDocumentSet(rec, source);
        AddVisitedTop(source);
        frame->FillDocumentSet();
        AddFrameHistory(frame, source, 0, std::move(oldForm), oldPos);
      }
      frame->FollowBorder();
      if (frame->FFrameSet) {
        frame->ShareOutToDocumentSet();
      } else if (frame->FChildViewer) {
        if (!destination.empty()) frame->FChildViewer->JumpToAnchor(destination);
      }
      if (oldViewer) DeleteDeferred(oldViewer);
      // The old set lives on while the frame history holds it.
      if (oldSet) frame->SetAsideFrameSet(*oldSet);
      frame->Invalidate();
    } else if (!same) {
      THTMLViewer* v = frame->FChildViewer;
      // Position, title and form data belong to the page being left and are lost once loadInto
      // runs.
      const TViewPosition pos = v->GetViewPosition();
      const std::string oldTitle = v->PageTitle();
      std::unique_ptr<TFormData> form = v->SaveFormData();
      loadInto(v);
      AddVisitedTop(source + destination);
      // With two or more viewers the step belongs to this frame's history. With a single viewer
      // the page counts as the top document, so the set's file, title and bases follow it and the
      // old page goes into the top history. Without recordHistory neither is touched.
      if (master->FViewers.size() >= 2 && recordHistory)
        AddFrameHistory(frame, source, v->GetViewPosition(), std::move(form), pos);
      if (master->FViewers.size() == 1 && recordHistory) {
        master->FCurrentFile = v->PageFile();
        master->FTitle = v->PageTitle();
        master->FBase = v->PageBase();
        master->FBaseTarget = v->PageBaseTarget();
        AddTopHistoryEntry(old, oldTitle, pos);
      }
    } else if (frame->FChildViewer) {
      THTMLViewer* v = frame->FChildViewer;
      const TViewPosition pos = v->GetViewPosition();
      if (reload) {
        v->OpenHtmlFile(source + destination);
        // A reload keeps the reader's place, even when a destination is given.
        v->SetViewPosition(pos);
      } else {
        v->JumpToAnchor(destination);
        // A jump that does not move the page adds no history entry.
        if (recordHistory && v->GetViewPosition() != pos)
          AddFrameHistory(frame, source, v->GetViewPosition(), nullptr, pos);
      }
      AddVisitedTop(source + destination);
    } else if (frame->FFrameSet) {
      // Every frame the document wrote, also those of FRAMESETs nested in
      // it, goes back to its first source.
      std::vector<TfvFrame*> children;
      frame->FFrameSet->ForEachFrame([&children](TfvFrame* f) { children.push_back(f); }, false);
      for (TfvFrame* f : children)
        if (!text::AnsiSameText(f->FSource, f->FOrigSource)) LoadFrameSource(f, f->FOrigSource, "", false, true);
    }
  } catch (...) {
    frame->FSource = old;
    throw;
  }
}

// --- closing and reopening ----------------------------------------------------------------

void TfvFrame::CloseFrameContent() {
  StopRefreshTimer();
  if (FFrameSet) {
    FFrameSet->CloseFrameContent();
  } else if (FChildViewer) {
    FSavedPosition = FChildViewer->GetViewPosition();
    FSavedFormData = FChildViewer->SaveFormData();
    FChildViewer->ClearDocument();
    // Keeps the master set from treating an emptied viewer as the active one.
    if (MasterSet && MasterSet->FActiveViewer == FChildViewer) MasterSet->FActiveViewer = nullptr;
    FChildViewer->OnSoundRequest = nullptr;
  }
  // Refresh ticks check this flag, so content that was put aside does not navigate.
  FUnloaded = true;
}

void TSubFrameSet::CloseFrameContent() {
  StopRefreshTimer();
  for (TFrameBase* child : FList) child->CloseFrameContent();
  // Only the top set stops the sound; putting a nested set aside leaves it alone.
  if (MasterSet == this && Viewer()) Viewer()->StopSound();
  FUnloaded = true;
}

// Loads the source again after CloseFrameContent. A negative position means the saved one; zero or
// more is used as given. Pictures and text files are reopened without restoring a position, and a
// failure there is only traced.
void TfvFrame::ReopenFrameContent(TViewPosition position) {
  TFrameViewer* viewer = Viewer();
  if (FSource.empty() || !viewer) {
    FUnloaded = false;
    return;
  }
  if (FFrameSet) {
    for (TFrameBase* child : FFrameSet->FList) child->ReopenFrameContent(position);
    bool first, last;
    FFrameSet->QueryNoResize(first, last);
  } else if (FChildViewer) {
    FChildViewer->OnSoundRequest = viewer->OnSoundRequest;
    FChildViewer->SetPageBase(MasterSet->FBase);
    const bool requests = viewer->HasRequestEvents();
    if (!requests && IsPictureName(FSource)) {
      try {
        FChildViewer->OpenPictureFile(FSource);
      } catch (const std::exception&) {
        platform::diag::TraceCaught("picture of the frame not shown");
      }
    } else if (!requests && IsTextName(FSource)) {
      try {
        FChildViewer->OpenTextFile(FSource);
      } catch (const std::exception&) {
        platform::diag::TraceCaught("text file of the frame not shown");
      }
    } else {
      try {
        EventRec rec;
        if (viewer->RequestDocument(FSource, rec)) {
          if (rec.LStyle == TFrameSourceKind::FileName) FChildViewer->OpenHtmlFile(rec.NewName);
          else FChildViewer->ShowHtmlText(rec.AString, FSource);
        } else {
          FChildViewer->OpenHtmlFile(FSource);
        }
        // Position and form data can be applied only once the document is loaded. The saved form
        // data is used once and then freed.
        FChildViewer->SetViewPosition(position < 0 ? FSavedPosition : position);
        FChildViewer->RestoreFormData(FSavedFormData.get());
        FSavedFormData.reset();
      } catch (const EParseRefused&) {
        throw;
      } catch (const std::exception&) {
        platform::diag::TraceCaught("frame shows the error page");
        ShowErrorPage();
      }
    }
  }
  FUnloaded = false;
}

void TSubFrameSet::ReopenFrameContent(TViewPosition position) {
  for (TFrameBase* child : FList) child->ReopenFrameContent(position);
  // The timer exists only if StartRefreshTimer passed its checks before, so a set that never
  // waited does not begin now.
  if (FRefreshDelay > 0 && FRefreshTimer) StartRefreshTimer();
  FUnloaded = false;
}

// --- meta refresh -------------------------------------------------------------------------------

void TFrameViewer::FrameSetMetaHandler(TSubFrameSet* set, const std::string& httpEq, const std::string& name,
                                       const std::string& content) {
  if (text::AsciiSameText(httpEq, "content-type")) {
    int charset = 0;
    bool eucJp = false;
    if (CharsetFromName(content, charset, eucJp)) set->FCharSet = static_cast<std::uint8_t>(charset);
  }
  // The host's handler sees every meta entry, refresh included, before the refresh is worked out.
  if (FOnMeta) FOnMeta(set, httpEq, name, content);
  if (text::AsciiLowerCase(httpEq) != "refresh") return;
  // For "5; URL=next.htm" the delay text is "5" and the target "next.htm". Without a semicolon the
  // whole content is the delay text.
  const std::size_t semi = content.find(';');
  const std::string delayText = content.substr(0, semi);
  std::int64_t delay = -1;
  {
    std::size_t b = 0, e = delayText.size();
    while (b < e && delayText[b] == ' ') ++b;
    while (e > b && delayText[e - 1] == ' ') --e;
    std::int64_t n = 0;
    bool ok = b < e;
    for (std::size_t i = b; i < e && ok; ++i) {
      // Capping at each digit keeps n from overflowing however long the number is: "999999" ends
      // at 86400. Anything but digits, as in "1.5", leaves the delay at -1 and the entry is
      // ignored.
      if (delayText[i] < '0' || delayText[i] > '9') ok = false;
      else n = std::min<std::int64_t>(n * 10 + (delayText[i] - '0'), kMaxRefreshSeconds);
    }
    if (ok) delay = n;
  }
  if (delay < 0) return;
  // The search runs on a lower-case copy, while the target is cut from the original and keeps its
  // case. The 4 skips "url=".
  const std::size_t url = text::AsciiLowerCase(content).find("url=");
  if (url != std::string::npos) set->FRefreshURLText = content.substr(url + 4);
  else set->FRefreshURLText = set->FHostFrame ? set->FHostFrame->FSource : std::string();
  // Zero means no refresh to the code that starts the timer, so an immediate refresh is stored as
  // one second.
  set->FRefreshDelay = delay == 0 ? 1 : static_cast<int>(delay);
}

void TSubFrameSet::StartRefreshTimer() {
  TFrameViewer* viewer = Viewer();
  if (!viewer || !(viewer->fvOptions() & fvMetaRefresh)) return;
  FRefreshURL = UrlToFilePath(FRefreshURLText);
  // No wait is started for a target that is not an existing file.
  if (!FileThere(FRefreshURL)) return;
  ArmRefreshTimer(FRefreshTimer, this, FRefreshDelay, [this] { RefreshTimerTick(); });
}

void TSubFrameSet::StopRefreshTimer() {
  if (FRefreshTimer) FRefreshTimer->SetEnabled(false);
}

void TSubFrameSet::RefreshTimerTick() {
  StopRefreshTimer();
  TFrameViewer* viewer = Viewer();
  // A set put aside for the history is marked unloaded, so a late tick does nothing.
  if (FUnloaded || !FHostFrame || !viewer) return;
  std::string file, dest;
  SplitDestination(FRefreshURL, file, dest);
  viewer->LoadFrameSource(FHostFrame, file, dest, true, true);
}

void TFrameSet::RefreshTimerTick() {
  StopRefreshTimer();
  // Only the set currently shown may replace the top document; one kept for the history may not.
  if (FFrameViewer && FFrameViewer->FCurFrameSet.get() == this) FFrameViewer->LoadTopDocument(FRefreshURL);
}

void TfvFrame::MetaRefreshHandler(int delay, const std::string& url) {
  TFrameViewer* viewer = Viewer();
  if (!viewer || !(viewer->fvOptions() & fvMetaRefresh)) return;
  // Without a URL the frame refreshes its own source. A target missing on disk is still accepted
  // when the host has request events, since it may supply the document itself.
  FRefreshURL = url.empty() ? FSource : viewer->ExpandFrameName(url);
  if (!FileThere(FRefreshURL) && !viewer->HasRequestEvents()) return;
  ArmRefreshTimer(FRefreshTimer, this, delay, [this] { RefreshTimerTick(); });
}

void TfvFrame::StopRefreshTimer() {
  if (FRefreshTimer) FRefreshTimer->SetEnabled(false);
}

void TfvFrame::RefreshTimerTick() {
  StopRefreshTimer();
  TFrameViewer* viewer = Viewer();
  if (FUnloaded || !viewer || !MasterSet) return;
  // Among several viewers only this frame is loaded. A lone viewer stands for the whole page, so
  // the top document is replaced, or reloaded when the target is the file already shown.
  if (MasterSet->FViewers.size() != 1) {
    viewer->LoadFrameSource(this, FRefreshURL, "", true, true);
  } else if (!text::AnsiSameText(FRefreshURL, MasterSet->FCurrentFile)) {
    viewer->LoadTopDocument(FRefreshURL);
  } else {
    viewer->ReloadDocuments();
  }
}
