// The viewer control: construction, loading, layout passes, positions,
// history, visited links and the setters.

#include "htmlview/viewer/viewer.h"

#include "htmlview/images/image_cache.h"
#include "htmlview/viewer/paint_panel.h"
#include "platform/ui/application.h"

using namespace platform;

THTMLViewer::THTMLViewer(ui::TComponent* AOwner) : ui::TWinControl(AOwner) {
  InCreation = true;
  SetBounds(0, 0, 150, 150);
  BorderPanel_ = new ui::TPanel(this);
  BorderPanel_->SetParent(this);
  BorderPanel_->SetBevelOuter(ui::TBevelCut::bvNone);
  BorderPanel_->SetAlign(ui::TAlign::alClient);
  PaintPanel_ = new TPaintPanel(this, this);
  PaintPanel_->SetParent(this);
  PaintPanel_->SetBounds(1, 1, 148, 148);
  VScrollBar_ = new T32ScrollBar(this, this);
  VScrollBar_->SetParent(this);
  VScrollBar_->SetKind(ui::TScrollBarKind::sbVertical);
  VScrollBar_->SmallChange = 16;
  VScrollBar_->SetVisible(false);
  VScrollBar_->SetTabStop(false);
  VBarWidth = VScrollBar_->Width();
  HScrollBar_ = new ui::TScrollBar(this);
  HScrollBar_->SetParent(this);
  HScrollBar_->SmallChange = 15;
  HScrollBar_->SetVisible(false);
  HScrollBar_->SetTabStop(false);
  SectionList = std::make_unique<TSectionList>(this);
  SectionList->PaintPanel = PaintPanel_;
  HoverTimer = new ui::TTimer(this);
  HoverTimer->SetEnabled(false);
  HoverTimer->SetInterval(200);
  HoverTimer->SetOnTimer([this](TObject*) { HoverTimerTick(); });
  ScrollTimer = new ui::TTimer(this);
  ScrollTimer->SetEnabled(false);
  ScrollTimer->SetInterval(100);
  ScrollTimer->SetOnTimer([this](TObject*) { AutoScrollTick(); });
  InCreation = false;
}

THTMLViewer::~THTMLViewer() {
  BeginDestroy();
  SectionList.reset();
}

void THTMLViewer::OpenHtmlFile(const std::string& name) {}
void THTMLViewer::OpenTextFile(const std::string& name) {}
void THTMLViewer::OpenPictureFile(const std::string& name) {}
void THTMLViewer::ShowHtmlBuffer(const char* buffer, std::size_t size, const std::string& name) {}
void THTMLViewer::ShowHtmlText(const std::string& source, const std::string& name) {}
void THTMLViewer::SetPageBase(const std::string& base) {
  DocBase = base;
  AssignedBase = base;
}
std::string THTMLViewer::ExpandName(const std::string& name) { return name; }
bool THTMLViewer::JumpToAnchor(const std::string& name) { return false; }
TViewPosition THTMLViewer::GetViewPosition() { return 0; }
void THTMLViewer::SetViewPosition(TViewPosition position) {}
int THTMLViewer::DocTop() const { return SectionList->YOffset; }
void THTMLViewer::SetDocTop(int y) {}
int THTMLViewer::DocLeft() const { return HScrollBar_->Position(); }
void THTMLViewer::SetDocLeft(int x) {}
std::unique_ptr<TFormData> THTMLViewer::SaveFormData() { return nullptr; }
void THTMLViewer::RestoreFormData(const TFormData* data) {}
void THTMLViewer::UseSharedImageCache(TStringBitmapList* cache) {}
void THTMLViewer::ClearDocument() {}
void THTMLViewer::Reformat() {}
void THTMLViewer::FormatDocument() {}
void THTMLViewer::AddHistory(const std::string& prevFile, const std::string& prevTitle, std::uint8_t prevKind,
                             std::unique_ptr<TFormData> prevFormData, TViewPosition prevPos) {}
void THTMLViewer::EraseHistory() {}
void THTMLViewer::AddVisited(const std::string& url) {}
void THTMLViewer::MarkVisitedLinks() {}
bool THTMLViewer::ViewImages() const { return SectionList->ShowImages; }
void THTMLViewer::SetViewImages(bool value) {}
void THTMLViewer::SetDefBackground(std::int32_t color) {}
void THTMLViewer::SetBorderStyle(THTMLBorderStyle style) {}
void THTMLViewer::SetHistoryMaxCount(int value) {}
void THTMLViewer::SetDefPreFontName(const std::string& name) {}
void THTMLViewer::SetDefHotSpotColor(std::int32_t color) {}
void THTMLViewer::SetDefVisitedLinkColor(std::int32_t color) {}
void THTMLViewer::SetDefOverLinkColor(std::int32_t color) {}
void THTMLViewer::SetVisitedMaxCount(int value) {}
void THTMLViewer::SetImageCacheCount(int value) {}
void THTMLViewer::SetNoSelect(bool value) {}
void THTMLViewer::SetScrollBars(TScrollStyle value) {}
void THTMLViewer::SetServerRoot(const std::string& root) {}
void THTMLViewer::SetPrintScale(double value) {}
void THTMLViewer::SethtOptions(ThtmlViewerOptions options) {}
void THTMLViewer::SetOnBitmapRequest(TGetBitmapEvent handler) {}
void THTMLViewer::SetOnImageRequest(TGetImageEvent handler) {}
void THTMLViewer::SetOnScript(TScriptEvent handler) {}
void THTMLViewer::SetOnFileBrowse(TFileBrowseEvent handler) {}
void THTMLViewer::SetOnObjectClick(TObjectClickEvent handler) {}
void THTMLViewer::SetOnObjectFocus(TObjectClickEvent handler) {}
void THTMLViewer::SetOnObjectBlur(TObjectClickEvent handler) {}
void THTMLViewer::SetOnObjectChange(TObjectClickEvent handler) {}
void THTMLViewer::SetOnPanelCreate(TPanelCreateEvent handler) {}
void THTMLViewer::SetOnPanelDestroy(TPanelDestroyEvent handler) {}
void THTMLViewer::SetOnPanelPrint(std::function<void(void*, ThvPanel*)> handler) {}
void THTMLViewer::SetOnFormSubmit(TFormSubmitEvent handler) {}
void THTMLViewer::InvalidatePanel() {}
void THTMLViewer::InvalidatePanelRect(const gfx::Rect& rect) {}
std::unique_ptr<TDocumentTimer> THTMLViewer::CreateTimer() { return MakeControlTimer(this); }
void THTMLViewer::PassKey(int key) {}
void THTMLViewer::ObjectClick(TFormControlObj* control, const std::string& text) {}
void THTMLViewer::ObjectFocus(TFormControlObj* control, const std::string& text) {}
void THTMLViewer::ObjectBlur(TFormControlObj* control, const std::string& text) {}
void THTMLViewer::ObjectChange(TFormControlObj* control, const std::string& text) {}
bool THTMLViewer::FileBrowse(TFormControlObj* edit, std::string& name) { return false; }
void THTMLViewer::MetaHandler(void* Sender, const std::string& HttpEq, const std::string& Name,
                              const std::string& Content) {}
void THTMLViewer::SyncPanelColor() {}
void THTMLViewer::ProgressStart() {}
void THTMLViewer::ProgressStep(int percent) {}
void THTMLViewer::ProgressEnd() {}
void THTMLViewer::ChangeProcessing(bool on) {}
void THTMLViewer::LayoutPass(int width) {}
void THTMLViewer::PrepareLoad() {}
void THTMLViewer::LoadDocumentFile(const std::string& name, std::uint8_t kind) {}
void THTMLViewer::LoadDocumentString(const std::string& source, const std::string& name, std::uint8_t kind) {}
void THTMLViewer::OpenFile(const std::string& name, std::uint8_t kind) {}
void THTMLViewer::FinishParse() {}
void THTMLViewer::Parse(std::uint8_t kind, const std::string& pictureName) {}
void THTMLViewer::FirstScroll(const std::string& dest, const std::string& oldName, bool emptyNameToTop) {}
void THTMLViewer::ApplyDefaults() {}
void THTMLViewer::StopSound() {}
bool ViewerParseRunning() { return false; }
