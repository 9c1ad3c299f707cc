#pragma once
// The HTML viewer control: one document read from a local file or a string,
// parsed, laid out for the control's width, painted through its paint panel
// and scrolled with its two bars; links, pictures, forms and progress are
// reported through events.
//
// viewer.cpp: construction, loading, layout passes, positions, history,
// visited links and the setters. viewer_paint.cpp: painting, the scroll
// bars, keys and the wheel. viewer_mouse.cpp: the mouse, selection, link
// following, search and form-submit delivery.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/builder/builder.h"
#include "htmlview/objects/panel_object.h"
#include "htmlview/tree/document.h"
#include "htmlview/util/free_list.h"
#include "htmlview/util/url_target.h"
#include "platform/ui/control.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/timer.h"

class TImageObj;
class TFormControlObj;
class TStringBitmapList;
class THTMLViewer;
class TPaintPanel;
class T32ScrollBar;
class ThvPanel;

using platform::ui::TMouseButton;
using platform::ui::TObject;
using platform::ui::TShiftState;

// Saved values of a page's form controls (one entry per form).
using TFormData = std::vector<TSavedForm>;

// A view position that survives a re-layout: (index of a section + 1) in
// the high 32 bits and the pixel offset below that section's top in the low
// 32 bits; a plain pixel offset when the high part is 0.
using TViewPosition = std::int64_t;

enum class THTMLBorderStyle { htFocused, htNone, htSingle };

// What a loaded document was read as.
enum class TDocKind : std::uint8_t { Html = 0, Text = 1, Picture = 2 };

// Options of the viewer, one bit each.
enum htOptionEnum : unsigned {
  htOverLinksActive = 1u << 0,
  htNoLinkUnderline = 1u << 1,
  htPrintTableBackground = 1u << 2,
  htPrintMonochromeBlack = 1u << 3,
  htShowDummyCaret = 1u << 4,
  htShowVScroll = 1u << 5,
};
using ThtmlViewerOptions = unsigned;

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Stages of OnProgress.
enum class ThtProgressStage { psStarting = 0, psRunning = 1, psEnding = 2 };

// What a right click found.
struct TRightClickParameters {
  std::string Url;
  std::string Target;
  TImageObj* PictureObj = nullptr;
  int PictureX = 0;
  int PictureY = 0;
  std::u16string WordText;
};

// --- events -------------------------------------------------------------
using THotSpotEvent = std::function<void(TObject* Sender, const std::string& SRC)>;
using THotSpotClickEvent = std::function<void(TObject* Sender, const std::string& SRC, bool& Handled)>;
// A form was submitted: the results are the "name=value" texts in control
// order. The list is freed after the event unless the handler takes it.
using TFormSubmitEvent =
    std::function<void(TObject* Sender, const std::string& Action, const std::string& Target,
                       const std::string& EncType, const std::string& Method,
                       std::unique_ptr<std::vector<std::string>>& Results)>;
using ThtProgressEvent = std::function<void(TObject* Sender, ThtProgressStage Stage, int PercentDone)>;
using TProcessingEvent = std::function<void(TObject* Sender, bool ProcessingOn)>;
using TMetaRefreshType = std::function<void(TObject* Sender, int Delay, const std::string& URL)>;
using TImageClickEvent =
    std::function<void(TObject* Sender, TImageObj* Obj, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TImageOverEvent = std::function<void(TObject* Sender, TImageObj* Obj, TShiftState Shift, int X, int Y)>;
using TRightClickEvent = std::function<void(TObject* Sender, TRightClickParameters& Parameters)>;
// Before parsing: the handler may change the source text.
using TParseEvent = std::function<void(TObject* Sender, std::string& Source)>;
// Form control events: the control and the text of its ONCLICK, ONFOCUS,
// ONBLUR or ONCHANGE attribute.
using TObjectClickEvent = std::function<void(TObject* Sender, TFormControlObj* Obj, const std::string& OnClick)>;
using TFileBrowseEvent = std::function<void(TObject* Sender, TFormControlObj* Obj, std::string& Filename)>;
// A linked style sheet or other named file: the handler gives its bytes and
// true, or false to have the file read.
using TGetStreamEvent = std::function<bool(TObject* Sender, const std::string& Name, std::string& Bytes)>;
// A printed page's header or footer: the handler draws onto the page's
// canvas (page number, width and height in pixels) and may stop the
// printing. Nothing in this system prints, so both events are only held.
using TPagePrinted = std::function<void(TObject* Sender, platform::gfx::Canvas& Canvas, int NumPage, int W, int H,
                                        bool& StopPrinting)>;
// The print scale is kept within 0.25..4.0.
double ClampPrintScale(double scale);
// The panel events (TPanelCreateEvent, TPanelDestroyEvent, TPanelPrintEvent)
// are those of the document's panels.

// One history entry's extra data.
class PositionObj {
 public:
  TViewPosition Pos = 0;
  TDocKind FileKind = TDocKind::Html;
  std::unique_ptr<TFormData> FormData;  // owned
};

// A form submission waiting to be delivered.
struct TPendingSubmit {
  std::string Action, Target, EncType, Method;
  std::unique_ptr<std::vector<std::string>> Results;
};

// Messages the viewer posts to itself.
constexpr unsigned WM_FORMSUBMIT = platform::ui::WM_USER + 100;
constexpr unsigned WM_MOUSESCROLL = platform::ui::WM_USER + 102;
constexpr unsigned WM_LINKFOLLOW = platform::ui::WM_USER + 103;

// Raised for a load started while a page is being read (from a parse event
// handler of any viewer): the load is refused, nothing changes.
class EViewerBusy : public std::runtime_error {
 public:
  EViewerBusy() : std::runtime_error("A page is being read: another page cannot be loaded from inside its events") {}
};

// The missing-file error ("Can't locate file: " and the name).
class EInOutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class THTMLViewer : public platform::ui::TWinControl, public TDocumentHost {
 public:
  explicit THTMLViewer(platform::ui::TComponent* AOwner);
  ~THTMLViewer() override;

  // --- loading --------------------------------------------------------------
  void OpenHtmlFile(const std::string& name);
  void OpenTextFile(const std::string& name);
  void OpenPictureFile(const std::string& name);
  void ShowHtmlBuffer(const char* buffer, std::size_t size, const std::string& name);
  void ShowHtmlText(const std::string& source, const std::string& name);

  // --- page facts -----------------------------------------------------------
  const std::string& PageTitle() const { return DocTitle; }
  const std::string& PageBase() const { return DocBase; }
  const std::string& PageBaseTarget() const { return DocBaseTarget; }
  const std::string& PageFile() const { return DocFileName; }
  void SetPageBase(const std::string& base);
  // A link name as a file name (web addresses stay as they are).
  std::string ExpandName(const std::string& name) override;

  // --- positions --------------------------------------------------------------
  bool JumpToAnchor(const std::string& name);
  TViewPosition GetViewPosition();
  void SetViewPosition(TViewPosition position);
  int DocTop() const;
  void SetDocTop(int y);
  int DocLeft() const;
  void SetDocLeft(int x);

  // --- form data ----------------------------------------------------------------
  std::unique_ptr<TFormData> SaveFormData();
  void RestoreFormData(const TFormData* data);

  // --- picture cache -------------------------------------------------------------
  void UseSharedImageCache(TStringBitmapList* cache);

  // --- document --------------------------------------------------------------------
  virtual void ClearDocument();
  void Reformat();
  void FormatDocument();
  TSectionList* Document() const { return SectionList.get(); }
  TPaintPanel* PaintPanel() const { return PaintPanel_; }
  T32ScrollBar* VScrollBar() const { return VScrollBar_; }
  platform::ui::TScrollBar* HScrollBar() const { return HScrollBar_; }
  platform::ui::TPanel* BorderPanel() const { return BorderPanel_; }

  // --- history -----------------------------------------------------------------------
  void AddHistory(const std::string& prevFile, const std::string& prevTitle, TDocKind prevKind,
                  std::unique_ptr<TFormData> prevFormData, TViewPosition prevPos);
  void EraseHistory();
  std::vector<std::string> HistFiles;
  TFreeList<PositionObj> HistEntries;
  std::vector<std::string> HistTitles;
  int HistIndex = 0;

  // --- visited links ----------------------------------------------------------------
  void AddVisited(const std::string& url);
  void MarkVisitedLinks();
  std::vector<std::string> VisitedUrls;

  // --- properties ---------------------------------------------------------------------
  bool ViewImages() const;
  void SetViewImages(bool value);
  std::int32_t DefBackground() const { return FBackground; }
  void SetDefBackground(std::int32_t color);
  THTMLBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(THTMLBorderStyle style);
  int HistoryMaxCount() const { return FHistoryMaxCount; }
  void SetHistoryMaxCount(int value);
  std::string DefFontName = "Times New Roman";
  const std::string& DefPreFontName() const { return FPreFontName; }
  void SetDefPreFontName(const std::string& name);
  double DefFontSize = 12;
  std::int32_t DefFontColor = 0;
  std::int32_t DefHotSpotColor() const { return FHotSpotColor; }
  void SetDefHotSpotColor(std::int32_t color);
  std::int32_t DefVisitedLinkColor() const { return FVisitedColor; }
  void SetDefVisitedLinkColor(std::int32_t color);
  std::int32_t DefOverLinkColor() const { return FOverColor; }
  void SetDefOverLinkColor(std::int32_t color);
  int VisitedMaxCount() const { return FVisitedMaxCount; }
  void SetVisitedMaxCount(int value);
  int ImageCacheCount() const { return FImageCacheCount; }
  void SetImageCacheCount(int value);
  bool NoSelect() const { return FNoSelect; }
  void SetNoSelect(bool value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle value);
  std::uint8_t CharSet = 1;
  int MarginHeight = 5;
  int MarginWidth = 10;
  const std::string& ServerRoot() const { return FServerRoot; }
  void SetServerRoot(const std::string& root);
  double PrintMarginLeft = 2.0, PrintMarginRight = 2.0, PrintMarginTop = 2.0, PrintMarginBottom = 2.0;
  double PrintScale() const { return FPrintScale; }
  void SetPrintScale(double value);
  ThtmlViewerOptions htOptions() const { return FOptions; }
  void SethtOptions(ThtmlViewerOptions options);

  // --- events ---------------------------------------------------------------------------
  THotSpotEvent OnHotSpotCovered;
  THotSpotClickEvent OnHotSpotClick;
  ThtProgressEvent OnProgress;
  TProcessingEvent OnProcessing;
  platform::ui::TNotifyEvent OnHistoryChange;
  TIncludeType OnInclude;
  TSoundType OnSoundRequest;
  TMetaType OnMeta;
  TLinkType OnLink;
  TMetaRefreshType OnMetaRefresh;
  TImageClickEvent OnImageClick;
  TImageOverEvent OnImageOver;
  TRightClickEvent OnRightClick;
  platform::ui::TMouseEvent OnMouseDouble;
  TGetStreamEvent OnhtStreamRequest;
  TParseEvent OnParseBegin;
  platform::ui::TNotifyEvent OnParseEnd;
  // Held for printed pages (the frame viewer hands its own on).
  TPagePrinted OnPrintHeader;
  TPagePrinted OnPrintFooter;
  // OnDragOver and OnDragDrop (the control's own) also fire for drags over
  // the paint panel, with the viewer as sender.
  // These setters also hand the handler to the document.
  void SetOnBitmapRequest(TGetBitmapEvent handler);
  void SetOnImageRequest(TGetImageEvent handler);
  void SetOnScript(TScriptEvent handler);
  void SetOnFileBrowse(TFileBrowseEvent handler);
  void SetOnObjectClick(TObjectClickEvent handler);
  void SetOnObjectFocus(TObjectClickEvent handler);
  void SetOnObjectBlur(TObjectClickEvent handler);
  void SetOnObjectChange(TObjectClickEvent handler);
  void SetOnPanelCreate(TPanelCreateEvent handler);
  void SetOnPanelDestroy(TPanelDestroyEvent handler);
  void SetOnPanelPrint(TPanelPrintEvent handler);
  void SetOnFormSubmit(TFormSubmitEvent handler);
  const TGetBitmapEvent& OnBitmapRequest() const { return FOnBitmapRequest; }
  const TGetImageEvent& OnImageRequest() const { return FOnImageRequest; }
  const TScriptEvent& OnScript() const { return FOnScript; }
  const TFileBrowseEvent& OnFileBrowse() const { return FOnFileBrowse; }
  const TObjectClickEvent& OnObjectClick() const { return FOnObjectClick; }
  const TObjectClickEvent& OnObjectFocus() const { return FOnObjectFocus; }
  const TObjectClickEvent& OnObjectBlur() const { return FOnObjectBlur; }
  const TObjectClickEvent& OnObjectChange() const { return FOnObjectChange; }
  const TPanelCreateEvent& OnPanelCreate() const { return FOnPanelCreate; }
  const TPanelDestroyEvent& OnPanelDestroy() const { return FOnPanelDestroy; }
  const TPanelPrintEvent& OnPanelPrint() const { return FOnPanelPrint; }
  const TFormSubmitEvent& OnFormSubmit() const { return FOnFormSubmit; }

  // --- painting and scrolling (viewer_paint.cpp) -------------------------------------------
  virtual void PaintDocument(platform::gfx::Canvas& canvas);
  void ArrangeScrollBars();
  void ScrollToY(int y);
  void HScrollChanged(TObject* Sender, platform::ui::TScrollCode code, int& position);
  void WheelScroll(int delta);
  void UpdateFocusBorder();
  void Repaint() override;
  // The shared palette on an 8-bit display, none otherwise; the viewer is
  // repainted either way.
  const platform::gfx::Palette* GetPalette() override;
  // Repaints the paint panel, the border panel and both scroll bars.
  void PaintWindow();
  void KeyDown(std::uint16_t& Key, TShiftState Shift) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, platform::gfx::Point MousePos) override;
  void DoEnter() override;
  void DoExit() override;
  void Resize() override;
  void WndProc(platform::ui::TMessage& message) override;
  // The vertical bar moved by the user (the scroll code's new position).
  void VScrollChanged(platform::ui::TScrollCode code);

  // --- mouse, selection, links and search (viewer_mouse.cpp) -------------------------------
  virtual void ExtendSelection(int X, int Y);
  virtual void PanelMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void PanelMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  virtual void PanelMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // The second press of a left-button double click on the paint panel.
  void DoubleClick(TShiftState Shift, int X, int Y);
  // Bit 0: a link (given in `link`), bit 1: a picture button of a form.
  int LinkAtPoint(int X, int Y, std::string& title, TFormControlObj*& formControl,
                  std::unique_ptr<TUrlTarget>& link);
  bool WordAtPoint(int X, int Y, std::u16string& word, int& after, int& before);
  virtual bool AskLinkHandled();
  void FollowLink();
  void PostLinkFollow();
  void LinkFollowMessage();
  bool SearchDocument(const std::u16string& text, bool matchCase, bool backwards);
  void EnsureVisible(TTabStopEntry* object);
  void SetCaretIndex(int position);
  void QueueFormSubmit(const std::string& action, const std::string& target, const std::string& encType,
                       const std::string& method, std::unique_ptr<std::vector<std::string>> results);
  void DeliverFormSubmit();
  void HoverTimerTick();
  // The 100 ms step of automatic scrolling and panning.
  void AutoScrollStart();
  void AutoScrollTick();
  void StopAutoScroll();
  static bool IsWordChar(char16_t c);

  // --- the document's host ----------------------------------------------------------------
  void* EventSender() override { return static_cast<TObject*>(this); }
  void InvalidatePanel() override;
  void InvalidatePanelRect(const platform::gfx::Rect& rect) override;
  void LayoutProgress(int percent) override { ProgressStep(percent); }
  std::unique_ptr<TDocumentTimer> CreateTimer() override;
  bool LeftButtonDown() const override { return LeftDown; }
  std::unique_ptr<TLinkTabStop> CreateLinkTabStop() override;
  void FollowLink(const std::string& url, const std::string& target) override;
  void PassKey(int key) override;
  bool TakesFormSubmit() const override { return static_cast<bool>(FOnFormSubmit); }
  void FormSubmit(const std::string& action, const std::string& target, const std::string& encType,
                  const std::string& method, std::vector<std::string> results) override;
  void ObjectClick(TFormControlObj* control, const std::string& text) override;
  void ObjectFocus(TFormControlObj* control, const std::string& text) override;
  void ObjectBlur(TFormControlObj* control, const std::string& text) override;
  void ObjectChange(TFormControlObj* control, const std::string& text) override;
  bool FileBrowse(TFormControlObj* edit, std::string& name) override;

  // --- callbacks given to others ------------------------------------------------------------
  void MetaHandler(void* Sender, const std::string& HttpEq, const std::string& Name, const std::string& Content);
  void SyncPanelColor();
  void ProgressStart();
  void ProgressStep(int percent);
  void ProgressEnd();
  void ChangeProcessing(bool on);

  // --- state (read by the frame viewer and the tests) --------------------------------------
  std::string DocFileName;
  TDocKind DocKind = TDocKind::Html;
  std::string DocTitle, DocBase, DocBaseTarget;
  std::string AssignedBase;
  std::string DocSource;
  int PendingRefreshDelay = 0;
  std::string PendingRefreshUrl;
  bool Busy = false;
  bool InLayout = false;
  bool InCreation = false;
  bool OwnsPictureCache = false;
  int DocHeight = 0;
  int DocWidth = 0;
  int VBarWidth = 0;
  int CaretPos = 0;
  int SelAnchor = -1;
  std::string OverUrl, OverTarget, OverTitle;
  bool FixedBackground = false;
  // The frame that holds this viewer (set by the frame viewer), or none.
  void* HostFrame = nullptr;
  // How many layout passes the last FormatDocument made.
  int LayoutPasses = 0;

  // Mouse state (viewer_mouse.cpp).
  bool LeftDown = false;
  bool Selecting = false;
  bool AutoScrolling = false;
  bool Panning = false;
  int PanStartY = 0;
  bool LinkJustClicked = false;
  bool FocusingLink = false;
  platform::ui::TTimer* HoverTimer = nullptr;    // 200 ms, owned
  platform::ui::TTimer* ScrollTimer = nullptr;   // 100 ms, owned
  std::deque<TPendingSubmit> PendingSubmits;
  // The link a click or Enter asked to follow, until the posted message runs.
  std::string PendingLinkUrl, PendingLinkTarget;
  bool LinkFollowPosted = false;

 protected:
  // Layout of the document at a width (one pass); gives DocHeight.
  void LayoutPass(int width);
  void PrepareLoad();
  void LoadDocumentFile(const std::string& name, TDocKind kind);
  void LoadDocumentString(const std::string& source, const std::string& name, TDocKind kind);
  void OpenFile(const std::string& name, TDocKind kind);
  void FinishParse();
  // Runs OnParseBegin and the parse; a file's HTML stops any sound first.
  void Parse(TDocKind kind, const std::string& pictureName, bool stopSound);
  void FirstScroll(const std::string& dest, const std::string& oldName, bool emptyNameToTop);
  void RefuseNestedLoad() const;
  void ApplyDefaults();
  void StopSound();
  void ScrollPanelBy(int oldTop, int newTop, bool oneLine);

  // Restoring form data: control clicks are not reported.
  bool RestoringForm = false;
  std::unique_ptr<TStringBitmapList> OwnCache;
  std::unique_ptr<TSectionList> SectionList;
  platform::ui::TPanel* BorderPanel_ = nullptr;
  TPaintPanel* PaintPanel_ = nullptr;
  T32ScrollBar* VScrollBar_ = nullptr;
  platform::ui::TScrollBar* HScrollBar_ = nullptr;
  TBuildHost BuildHost;

  std::int32_t FBackground = 0;
  THTMLBorderStyle FBorderStyle = THTMLBorderStyle::htFocused;
  int FHistoryMaxCount = 0;
  std::string FPreFontName = "Courier New";
  std::int32_t FHotSpotColor = 0x00FF0000;
  std::int32_t FVisitedColor = 0x00800080;
  std::int32_t FOverColor = 0x00FF0000;
  int FVisitedMaxCount = 50;
  int FImageCacheCount = 5;
  bool FNoSelect = false;
  TScrollStyle FScrollBars = TScrollStyle::ssBoth;
  std::string FServerRoot;
  double FPrintScale = 1.0;
  ThtmlViewerOptions FOptions = htPrintTableBackground | htPrintMonochromeBlack;

  TGetBitmapEvent FOnBitmapRequest;
  TGetImageEvent FOnImageRequest;
  TScriptEvent FOnScript;
  TFileBrowseEvent FOnFileBrowse;
  TObjectClickEvent FOnObjectClick, FOnObjectFocus, FOnObjectBlur, FOnObjectChange;
  TPanelCreateEvent FOnPanelCreate;
  TPanelDestroyEvent FOnPanelDestroy;
  TPanelPrintEvent FOnPanelPrint;
  TFormSubmitEvent FOnFormSubmit;
};

// Puts the viewer's cursors (link hand, text, panning) into the screen's
// cursor table; once per process, before the first viewer shows a cursor.
void InstallViewerCursors();

// One process-wide flag: a page is being read by some viewer.
bool ViewerParseRunning();
