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
  SetCursor(FCursor);
  FImageCache = std::make_shared<TStringBitmapList>();
  FCurFrameSet = MakeSharedFrameSet<TFrameSet>(this);
  if (!(FOptions & fvNoBorder)) {
    FCurFrameSet->SetBevelOuter(ui::TBevelCut::bvLowered);
    FCurFrameSet->SetBevelWidth(2);
    FCurFrameSet->FInset = 2;
  }
  FCurFrameSet->SetAlign(ui::TAlign::alClient);
  FCurFrameSet->SetParent(this);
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
  control->Hide();
  control->SetParent(nullptr);
  ui::Application().DeleteLater([control, cache = FImageCache] { delete control; });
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

void TFrameViewer::NewFrame(TSubFrameSet* set, const TAttributeList& attributes, const std::string& base) {
  auto* frame = new TfvFrame(set, ExtractFilePath(base), set->MasterSet, &attributes);
  set->FList.push_back(frame);
  frame->SetBounds(set->FInset, set->FInset, std::max(0, set->Width() - 2 * set->FInset),
                   std::max(0, set->Height() - 2 * set->FInset));
  frame->SetParent(set);
}

TSubFrameSet* TFrameViewer::NewSubFrameSet(TSubFrameSet* set) {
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

int TFrameViewer::ChildViewerCount() { return static_cast<int>(FCurFrameSet->FViewers.size()); }

THTMLViewer* TFrameViewer::ChildViewerAt(int index) {
  if (index < 0 || index >= ChildViewerCount()) return nullptr;
  return FCurFrameSet->FViewers[static_cast<std::size_t>(index)];
}

THTMLViewer* TFrameViewer::CurrentViewer() { return FCurFrameSet->CurrentViewer(); }

void TFrameViewer::ForEachChildViewer(const std::function<void(THTMLViewer*)>& f) {
  const std::vector<THTMLViewer*> viewers = FCurFrameSet->FViewers;
  for (THTMLViewer* v : viewers) f(v);
}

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

bool TFrameViewer::SearchText(const std::u16string& text, bool matchCase, bool reverse) {
  THTMLViewer* v = CurrentViewer();
  return v ? v->SearchDocument(text, matchCase, reverse) : false;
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

// The busy flag and its events for the life of the guard.
class TProcessingScope {
 public:
  explicit TProcessingScope(TFrameViewer& v) : v_(v), previous_(v.BeginProcessing()) {}
  ~TProcessingScope() { v_.EndProcessing(previous_); }

 private:
  TFrameViewer& v_;
  bool previous_;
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
  FCurFrameSet->CloseFrameContent();
  FCurFrameSet->ReopenFrameContent(-1);
  MarkVisitedInFrames();
}

// --- settings --------------------------------------------------------------------------------

void TFrameViewer::SetViewImages(bool v) {
  if (v == FViewImages || IsBusy()) return;
  FViewImages = v;
  ForEachChildViewer([v](THTMLViewer* c) { c->SetViewImages(v); });
}

void TFrameViewer::SetImageCacheCount(int v) {
  if (v == FImageCacheCount || IsBusy()) return;
  FImageCacheCount = v;
  ForEachChildViewer([v](THTMLViewer* c) { c->SetImageCacheCount(v); });
}

void TFrameViewer::SetNoSelect(bool v) {
  if (v == FNoSelect) return;
  FNoSelect = v;
  ForEachChildViewer([v](THTMLViewer* c) { c->SetNoSelect(v); });
}

void TFrameViewer::SetDefBackground(std::int32_t v) {
  if (v == FDefBackground) return;
  FDefBackground = v;
  SetColor(static_cast<ui::TColor>(v));
  ForEachChildViewer([v](THTMLViewer* c) { c->SetDefBackground(v); });
}

void TFrameViewer::SetDefFontName(const std::string& v) {
  if (text::AnsiSameText(v, FDefFontName)) return;
  FDefFontName = v;
  ForEachChildViewer([&v](THTMLViewer* c) { c->DefFontName = v; });
}

void TFrameViewer::SetDefPreFontName(const std::string& v) {
  if (text::AnsiSameText(v, FDefPreFontName)) return;
  FDefPreFontName = v;
  ForEachChildViewer([&v](THTMLViewer* c) { c->SetDefPreFontName(v); });
}

void TFrameViewer::SetDefFontSize(int v) {
  if (v == FDefFontSize) return;
  FDefFontSize = v;
  ForEachChildViewer([v](THTMLViewer* c) { c->DefFontSize = v; });
}

void TFrameViewer::SetDefFontColor(std::int32_t v) {
  if (v == FDefFontColor) return;
  FDefFontColor = v;
  ForEachChildViewer([v](THTMLViewer* c) { c->DefFontColor = v; });
}

void TFrameViewer::SetDefHotSpotColor(std::int32_t v) {
  if (v == FDefHotSpotColor) return;
  FDefHotSpotColor = v;
  ForEachChildViewer([v](THTMLViewer* c) { c->SetDefHotSpotColor(v); });
}

void TFrameViewer::SetDefVisitedLinkColor(std::int32_t v) {
  if (v == FDefVisitedLinkColor) return;
  FDefVisitedLinkColor = v;
  ForEachChildViewer([v](THTMLViewer* c) { c->SetDefVisitedLinkColor(v); });
}

void TFrameViewer::SetDefOverLinkColor(std::int32_t v) {
  if (v == FDefOverLinkColor) return;
  FDefOverLinkColor = v;
  ForEachChildViewer([v](THTMLViewer* c) { c->SetDefOverLinkColor(v); });
}

void TFrameViewer::SetMarginWidth(int v) {
  if (v == FMarginWidth) return;
  FMarginWidth = v;
  ForEachChildViewer([v](THTMLViewer* c) { c->MarginWidth = v; });
}

void TFrameViewer::SetMarginHeight(int v) {
  if (v == FMarginHeight) return;
  FMarginHeight = v;
  ForEachChildViewer([v](THTMLViewer* c) { c->MarginHeight = v; });
}

void TFrameViewer::SetCharSet(std::uint8_t v) {
  if (v == FCharSet) return;
  FCharSet = v;
  ForEachChildViewer([v](THTMLViewer* c) { c->CharSet = v; });
}

void TFrameViewer::SetViewerCursor(ui::TCursor v) {
  if (v == FCursor) return;
  FCursor = v;
  SetCursor(v);
  ForEachChildViewer([v](THTMLViewer* c) { c->SetCursor(v); });
}

void TFrameViewer::SetHistoryMaxCount(int v) {
  if (v == FHistoryMaxCount || v < 0) return;
  EraseAllHistory();
  FHistoryMaxCount = v;
  ForEachChildViewer([v](THTMLViewer* c) {
    c->EraseHistory();
    c->SetHistoryMaxCount(v);
  });
}

void TFrameViewer::SetPaletteDither(bool v) {
  if (v == FPaletteDither || DisplayColorDepth() != 8) return;
  FPaletteDither = v;
  PaletteDitherHook();
}

void TFrameViewer::SetServerRoot(const std::string& v) {
  std::size_t b = 0, e = v.size();
  while (b < e && static_cast<unsigned char>(v[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(v[e - 1]) <= ' ') --e;
  std::string root = v.substr(b, e - b);
  if (!root.empty() && root.back() == '\\') root.pop_back();
  FServerRoot = root;
}

void TFrameViewer::SetfvOptions(TFrameViewerOptions v) {
  if ((v & fvNoBorder) != (FOptions & fvNoBorder)) {
    if (v & fvNoBorder) {
      FCurFrameSet->SetBevelOuter(ui::TBevelCut::bvNone);
      FCurFrameSet->FInset = 0;
      FCurFrameSet->FBorderSize = 0;
    } else {
      FCurFrameSet->SetBevelOuter(ui::TBevelCut::bvLowered);
      FCurFrameSet->SetBevelWidth(2);
      FCurFrameSet->FInset = 2;
      FCurFrameSet->FBorderSize = 2;
    }
  }
  ForEachChildViewer([v](THTMLViewer* c) {
    ThtmlViewerOptions o = c->htOptions();
    auto put = [&o](unsigned bit, bool on) { o = on ? (o | bit) : (o & ~bit); };
    put(htOverLinksActive, v & fvOverLinksActive);
    put(htNoLinkUnderline, v & fvNoLinkUnderline);
    put(htPrintTableBackground, v & fvPrintTableBackground);
    put(htPrintMonochromeBlack, v & fvPrintMonochromeBlack);
    put(htShowVScroll, v & fvShowVScroll);
    c->SethtOptions(o);
    c->SetBorderStyle((v & (fvNoFocusRect | fvNoBorder)) ? THTMLBorderStyle::htNone : THTMLBorderStyle::htFocused);
  });
  FOptions = v;
}

// One print margin: stored and handed to every current child viewer.
void TFrameViewer::SetPrintMargin(double& stored, double THTMLViewer::*childMargin, double v) {
  if (v == stored) return;
  stored = v;
  ForEachChildViewer([childMargin, v](THTMLViewer* c) { c->*childMargin = v; });
}

void TFrameViewer::SetPrintMarginLeft(double v) { SetPrintMargin(FPrintMarginLeft, &THTMLViewer::PrintMarginLeft, v); }
void TFrameViewer::SetPrintMarginRight(double v) {
  SetPrintMargin(FPrintMarginRight, &THTMLViewer::PrintMarginRight, v);
}
void TFrameViewer::SetPrintMarginTop(double v) { SetPrintMargin(FPrintMarginTop, &THTMLViewer::PrintMarginTop, v); }
void TFrameViewer::SetPrintMarginBottom(double v) {
  SetPrintMargin(FPrintMarginBottom, &THTMLViewer::PrintMarginBottom, v);
}

void TFrameViewer::SetPrintScale(double v) {
  v = ClampPrintScale(v);
  if (v == FPrintScale) return;
  FPrintScale = v;
  ForEachChildViewer([v](THTMLViewer* c) { c->SetPrintScale(v); });
}

#define FV_EVENT_SETTER(Name, Type, Field, Apply)              \
  void TFrameViewer::Name(Type handler) {                      \
    Field = handler;                                           \
    ForEachChildViewer([&handler](THTMLViewer* c) { Apply; }); \
  }

FV_EVENT_SETTER(SetOnFormSubmit, TFormSubmitEvent, FOnFormSubmit, c->SetOnFormSubmit(handler))
FV_EVENT_SETTER(SetOnMeta, TMetaType, FOnMeta, c->OnMeta = handler)
FV_EVENT_SETTER(SetOnLink, TLinkType, FOnLink, c->OnLink = handler)
FV_EVENT_SETTER(SetOnScript, TScriptEvent, FOnScript, c->SetOnScript(handler))
FV_EVENT_SETTER(SetOnRightClick, TRightClickEvent, FOnRightClick, c->OnRightClick = handler)
FV_EVENT_SETTER(SetOnImageClick, TImageClickEvent, FOnImageClick, c->OnImageClick = handler)
FV_EVENT_SETTER(SetOnImageOver, TImageOverEvent, FOnImageOver, c->OnImageOver = handler)
FV_EVENT_SETTER(SetOnBitmapRequest, TGetBitmapEvent, FOnBitmapRequest, c->SetOnBitmapRequest(handler))
FV_EVENT_SETTER(SetOnImageRequest, TGetImageEvent, FOnImageRequest, c->SetOnImageRequest(handler))
FV_EVENT_SETTER(SetOnProgress, ThtProgressEvent, FOnProgress, c->OnProgress = handler)
FV_EVENT_SETTER(SetOnParseBegin, TParseEvent, FOnParseBegin, c->OnParseBegin = handler)
FV_EVENT_SETTER(SetOnParseEnd, ui::TNotifyEvent, FOnParseEnd, c->OnParseEnd = handler)
FV_EVENT_SETTER(SetOnObjectClick, TObjectClickEvent, FOnObjectClick, c->SetOnObjectClick(handler))
FV_EVENT_SETTER(SetOnObjectFocus, TObjectClickEvent, FOnObjectFocus, c->SetOnObjectFocus(handler))
FV_EVENT_SETTER(SetOnObjectBlur, TObjectClickEvent, FOnObjectBlur, c->SetOnObjectBlur(handler))
FV_EVENT_SETTER(SetOnObjectChange, TObjectClickEvent, FOnObjectChange, c->SetOnObjectChange(handler))
FV_EVENT_SETTER(SetOnFileBrowse, TFileBrowseEvent, FOnFileBrowse, c->SetOnFileBrowse(handler))
FV_EVENT_SETTER(SetOnMouseDouble, ui::TMouseEvent, FOnMouseDouble, c->OnMouseDouble = handler)
FV_EVENT_SETTER(SetOnPanelCreate, TPanelCreateEvent, FOnPanelCreate, c->SetOnPanelCreate(handler))
FV_EVENT_SETTER(SetOnPanelDestroy, TPanelDestroyEvent, FOnPanelDestroy, c->SetOnPanelDestroy(handler))
FV_EVENT_SETTER(SetOnPanelPrint, TPanelPrintEvent, FOnPanelPrint, c->SetOnPanelPrint(handler))
FV_EVENT_SETTER(SetOnPrintHeader, TPagePrinted, FOnPrintHeader, c->OnPrintHeader = handler)
FV_EVENT_SETTER(SetOnPrintFooter, TPagePrinted, FOnPrintFooter, c->OnPrintFooter = handler)

#undef FV_EVENT_SETTER

// The settings and events a new child viewer takes from the frame viewer.
void TFrameViewer::ForwardDragEvents(ui::TWinControl* control) {
  control->OnDragOver = [this](TObject*, TObject* source, int x, int y, ui::TDragState state, bool& accept) {
    accept = static_cast<bool>(OnDragOver);
    if (OnDragOver) OnDragOver(this, source, x, y, state, accept);
  };
  control->OnDragDrop = [this](TObject*, TObject* source, int x, int y) {
    if (OnDragDrop) OnDragDrop(this, source, x, y);
  };
}

void TFrameViewer::ConfigureViewer(THTMLViewer* v, TfvFrame* frame) {
  TFrameSet* master = frame->MasterSet;
  ForwardDragEvents(v);
  if (master->FBorderSize == 0 || (FOptions & fvNoFocusRect)) v->SetBorderStyle(THTMLBorderStyle::htNone);
  v->OnHotSpotCovered = [this, v](TObject*, const std::string& src) { ChildHotSpotCovered(v, src); };
  v->OnHotSpotClick = [this, v](TObject*, const std::string& src, bool& handled) {
    ChildHotSpotClick(v, src, handled);
  };
  if (frame->FNoScroll) v->SetScrollBars(TScrollStyle::ssNone);
  v->SetDefBackground(FDefBackground);
  v->SetTabStop(true);
  v->CharSet = frame->FCharSet;
  v->SetViewImages(FViewImages);
  v->UseSharedImageCache(FImageCache.get());
  v->SetImageCacheCount(FImageCacheCount);
  v->SetNoSelect(FNoSelect);
  v->DefFontColor = FDefFontColor;
  v->SetDefHotSpotColor(FDefHotSpotColor);
  v->SetDefVisitedLinkColor(FDefVisitedLinkColor);
  v->SetDefOverLinkColor(FDefOverLinkColor);
  v->DefFontSize = FDefFontSize;
  v->DefFontName = FDefFontName;
  v->SetDefPreFontName(FDefPreFontName);
  v->SetOnBitmapRequest(FOnBitmapRequest);
  ThtmlViewerOptions o = v->htOptions();
  if (FOptions & fvOverLinksActive) o |= htOverLinksActive;
  if (FOptions & fvNoLinkUnderline) o |= htNoLinkUnderline;
  if (!(FOptions & fvPrintTableBackground)) o &= ~static_cast<unsigned>(htPrintTableBackground);
  if (!(FOptions & fvPrintMonochromeBlack)) o &= ~static_cast<unsigned>(htPrintMonochromeBlack);
  if (FOptions & fvShowVScroll) o |= htShowVScroll;
  v->SethtOptions(o);
  v->SetOnImageRequest(FOnImageRequest);
  v->SetOnFormSubmit(FOnFormSubmit);
  v->OnLink = FOnLink;
  v->OnMeta = FOnMeta;
  v->OnMetaRefresh = [frame](TObject*, int delay, const std::string& url) { frame->MetaRefreshHandler(delay, url); };
  v->OnRightClick = FOnRightClick;
  v->OnProcessing = [this, v](TObject*, bool on) { ChildProcessing(v, on); };
  v->OnMouseDown = OnMouseDown;
  v->OnMouseMove = OnMouseMove;
  v->OnMouseUp = OnMouseUp;
  v->OnKeyDown = OnKeyDown;
  v->OnKeyUp = OnKeyUp;
  v->OnKeyPress = OnKeyPress;
  v->SetCursor(FCursor);
  v->SetHistoryMaxCount(FHistoryMaxCount);
  v->SetOnScript(FOnScript);
  v->PrintMarginLeft = FPrintMarginLeft;
  v->PrintMarginRight = FPrintMarginRight;
  v->PrintMarginTop = FPrintMarginTop;
  v->PrintMarginBottom = FPrintMarginBottom;
  v->SetPrintScale(FPrintScale);
  v->OnPrintHeader = FOnPrintHeader;
  v->OnPrintFooter = FOnPrintFooter;
  v->OnInclude = OnInclude;
  v->OnSoundRequest = OnSoundRequest;
  v->OnImageOver = FOnImageOver;
  v->OnImageClick = FOnImageClick;
  v->SetOnFileBrowse(FOnFileBrowse);
  v->SetOnObjectClick(FOnObjectClick);
  v->SetOnObjectFocus(FOnObjectFocus);
  v->SetOnObjectBlur(FOnObjectBlur);
  v->SetOnObjectChange(FOnObjectChange);
  v->SetServerRoot(FServerRoot);
  v->OnMouseDouble = FOnMouseDouble;
  v->SetOnPanelCreate(FOnPanelCreate);
  v->SetOnPanelDestroy(FOnPanelDestroy);
  v->SetOnPanelPrint(FOnPanelPrint);
  v->OnProgress = FOnProgress;
  v->OnParseBegin = FOnParseBegin;
  v->OnParseEnd = FOnParseEnd;
  if (HasRequestEvents())
    v->OnhtStreamRequest = [this](TObject*, const std::string& name, std::string& bytes) {
      return ChildStreamRequest(name, bytes);
    };
  v->MarginWidth = frame->FMarginWidth;
  v->MarginHeight = frame->FMarginHeight;
  v->OnEnter = [master, v](TObject*) {
    if (std::find(master->FViewers.begin(), master->FViewers.end(), v) != master->FViewers.end())
      master->FActiveViewer = v;
  };
}
