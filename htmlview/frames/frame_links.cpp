// Link clicks in child viewers, their targets, and the frame viewer's names:
// file names from link names, the active base and target, and documents
// handed in by the host through the request events.

#include "htmlview/frames/frame_viewer.h"
#include "htmlview/util/paths.h"
#include "htmlview/viewer/file_names.h"
#include "platform/files/files.h"
#include "platform/text/case.h"

namespace text = platform::text;

namespace {

// The frame that holds a child viewer.
TfvFrame* FrameOf(THTMLViewer* v) { return v ? static_cast<TfvFrame*>(v->HostFrame) : nullptr; }

}  // namespace

void TFrameViewer::ChildHotSpotCovered(THTMLViewer* viewer, const std::string& SRC) {
  if (OnHotSpotTargetCovered) OnHotSpotTargetCovered(viewer, viewer->OverTarget, SRC);
}

void TFrameViewer::ChildHotSpotClick(THTMLViewer* viewer, const std::string& SRC, bool& Handled) {
  if (IsBusy()) {
    Handled = true;
    return;
  }
  ClickURL = SRC;
  ClickTarget = ActiveTarget();
  Handled = false;
  // Not busy yet: the host may take the click and load a page itself.
  if (OnHotSpotTargetClick) OnHotSpotTargetClick(this, ClickTarget, ClickURL, Handled);
  if (Handled) return;
  Handled = true;
  std::string S = SRC, dest, query;
  if (const std::size_t hash = S.find('#'); hash != std::string::npos) {
    dest = S.substr(hash);
    S.resize(hash);
  }
  if (const std::size_t q = S.find('?'); q != std::string::npos) {
    query = S.substr(q);
    S.resize(q);
  }
  if (!S.empty() && !HasRequestEvents()) S = viewer->ExpandName(S);

  TFrameBase* receiver = nullptr;
  TfvFrame* own = FrameOf(viewer);
  if (ClickTarget.empty() || text::AsciiSameText(ClickTarget, "_self")) {
    receiver = own;
  } else if (TfvFrame* named = FCurFrameSet->FindFrameName(ClickTarget)) {
    receiver = named;
  } else if (text::AsciiSameText(ClickTarget, "_top")) {
    receiver = FCurFrameSet.get();
  } else if (text::AsciiSameText(ClickTarget, "_parent")) {
    for (TFrameBase* up = own ? own->ParentBase() : nullptr; up; up = up->ParentBase()) {
      if (dynamic_cast<TfvFrame*>(up) || dynamic_cast<TFrameSet*>(up)) {
        receiver = up;
        break;
      }
    }
  } else {
    if (OnBlankWindowRequest) {
      AddVisitedTop(S + query + dest);
      MarkVisitedInFrames();
      OnBlankWindowRequest(this, ClickTarget, SRC);
    }
    return;
  }
  if (!receiver) return;
  // A link to a file that is not there changes nothing; the message names
  // the file as the page's reader knows it.
  if (!S.empty() && !HasRequestEvents() && !platform::files::FileExists(S, platform::files::TNameKind::Page))
    throw EfvLoadError("Can't locate file: " + ShownFileName(S, SRC.substr(0, SRC.find_first_of("#?"))));
  TProcessingScope processing(*this);
  if (dynamic_cast<TfvFrame*>(receiver) && FCurFrameSet->FViewers.size() == 1 && !S.empty() &&
      !text::AnsiSameText(S, FCurFrameSet->FCurrentFile))
    receiver = FCurFrameSet.get();
  if (auto* frame = dynamic_cast<TfvFrame*>(receiver)) LoadFrameSource(frame, S, dest, false, true);
  else LoadTopDocument(S + dest);
  if (!query.empty()) AddVisitedTop(S + query + dest);
  MarkVisitedInFrames();
}

std::string TFrameViewer::ActiveTarget() {
  THTMLViewer* v = CurrentViewer();
  if (!v) return {};
  if (!v->OverTarget.empty()) return v->OverTarget;
  if (!v->PageBaseTarget().empty()) return v->PageBaseTarget();
  TfvFrame* frame = FrameOf(v);
  return frame && frame->FOwnerSet ? frame->FOwnerSet->FBaseTarget : std::string();
}

std::string TFrameViewer::ActiveBase() {
  THTMLViewer* v = CurrentViewer();
  if (!v) return {};
  if (!v->PageBase().empty()) return v->PageBase();
  TfvFrame* frame = FrameOf(v);
  return frame && frame->FOwnerSet ? frame->FOwnerSet->FBase : std::string();
}

std::string TFrameViewer::ExpandFrameName(const std::string& name) {
  std::string n = ExpandDosPath(name, FServerRoot);
  if ((n.size() >= 2 && n[1] == ':') || n.rfind("\\\\", 0) == 0) return n;
  // A name from the catalog root ("\" at its start, the root of the drive
  // the catalog stands for) is full already: no base or folder goes before
  // it.
  if (!n.empty() && n[0] == '\\') return FullFileName(n);
  const std::string base = ActiveBase();
  if (text::AsciiSameText(base, "DosPath")) return n;
  if (!base.empty()) return UrlToFilePath(base) + n;
  if (THTMLViewer* v = CurrentViewer()) return v->ExpandName(n);
  return FullFileName(ExtractFilePath(FCurFrameSet->FCurrentFile) + n);
}

bool TFrameViewer::HasRequestEvents() const {
  return OnStringsRequest || OnStreamRequest || OnBufferRequest || OnFileRequest;
}

bool TFrameViewer::RequestDocument(const std::string& name, EventRec& record) {
  record.LStyle = TFrameSourceKind::FileName;
  record.AString.clear();
  if (OnStringsRequest) {
    const std::vector<std::string>* strings = nullptr;
    OnStringsRequest(FCurFrameSet.get(), name, strings);
    if (!strings) return false;
    record.LStyle = TFrameSourceKind::Text;
    for (const std::string& line : *strings) record.AString += line + "\r\n";
    return true;
  }
  if (OnStreamRequest) {
    const std::string* stream = nullptr;
    OnStreamRequest(FCurFrameSet.get(), name, stream);
    if (!stream) return false;
    record.LStyle = TFrameSourceKind::Text;
    record.AString = *stream;
    return true;
  }
  if (OnBufferRequest) {
    const char* buffer = nullptr;
    std::int64_t size = 0;
    OnBufferRequest(FCurFrameSet.get(), name, buffer, size);
    if (!buffer || size < 1) return false;
    record.LStyle = TFrameSourceKind::Text;
    record.AString.assign(buffer, static_cast<std::size_t>(size));
    return true;
  }
  if (OnFileRequest) {
    std::string newName;
    OnFileRequest(FCurFrameSet.get(), name, newName);
    if (newName.empty()) return false;
    record.LStyle = TFrameSourceKind::FileName;
    record.NewName = newName;
    record.AString = ReadFileToString(newName);
    return true;
  }
  return false;
}

bool TFrameViewer::ChildStreamRequest(const std::string& SRC, std::string& bytes) {
  EventRec record;
  if (!RequestDocument(SRC, record)) return false;
  // Each request gets its own copy of the document.
  bytes = record.LStyle == TFrameSourceKind::FileName ? ReadFileToString(record.NewName) : record.AString;
  return true;
}
