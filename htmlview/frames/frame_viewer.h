#pragma once
// The frame viewer: the control that shows one top-level page, a single
// document or a frame-set document split into frames, each frame holding a
// child HTML viewer or a nested frame set. It owns the current top frame set
// and those kept in its history, one picture cache shared by every child
// viewer, the settings it hands to the child viewers, the busy state, the
// top and frame histories and the visited list.
//
// Ownership: top sets and the sets of frames whose document is a frame-set
// document are shared (see TFrameSetRelease); sets inside one document
// belong to the set that holds them (FList), viewers to their frames.
//
// frame_viewer.cpp: the control, busy state and top-level loads.
// frame_viewer_settings.cpp: the settings and events handed to the child
// viewers.
// frame_sets.cpp: frame sets and frames, sizes, arrangement, border
// dragging and frame names. frame_content.cpp: loading documents into
// frames, the error page and meta refresh. frame_history.cpp: histories and
// visited links. frame_links.cpp: link clicks, targets and names.
//
// Viewers, frames and sets taken away while a handler runs (a click that
// loads a new page into the frame it came from) are first cut off from every
// list and event here, then freed once the handler has returned.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "htmlview/frames/frame_sizes.h"
#include "htmlview/frames/frameset_reader.h"
#include "htmlview/viewer/viewer.h"
#include "platform/ui/control.h"
#include "platform/ui/timer.h"

class TStringBitmapList;
class TFrameViewer;
class TFrameSet;
class TfvFrame;

namespace fv {
// One frame history entry's data (the viewer control has its own class of
// this name).
class PositionObj {
 public:
  TViewPosition Pos = 0;
  std::uint64_t SeqNo = 0;
  std::unique_ptr<TFormData> FormData;  // owned, may be none
};
}  // namespace fv

// What the request events obtained for one document: a file name (with the
// file's text), or the document text itself.
struct EventRec {
  TFrameSourceKind LStyle = TFrameSourceKind::FileName;
  std::string NewName;
  std::string AString;
};

enum fvOptionEnum : unsigned {
  fvMetaRefresh = 1u << 0,
  fvNoBorder = 1u << 1,
  fvNoLinkUnderline = 1u << 2,
  fvOverLinksActive = 1u << 3,
  fvPrintMonochromeBlack = 1u << 4,
  fvPrintTableBackground = 1u << 5,
  fvShowVScroll = 1u << 6,
  fvNoFocusRect = 1u << 7,
};
using TFrameViewerOptions = unsigned;

using THotSpotTargetClickEvent =
    std::function<void(TObject* Sender, const std::string& Target, const std::string& URL, bool& Handled)>;
using THotSpotTargetEvent = std::function<void(TObject* Sender, const std::string& Target, const std::string& URL)>;
// Request events: the host hands a document for a name; what it hands stays
// its own.
using TStringsRequestEvent =
    std::function<void(TObject* Sender, const std::string& SRC, const std::vector<std::string>*& Strings)>;
using TStreamRequestEvent = std::function<void(TObject* Sender, const std::string& SRC, const std::string*& Stream)>;
using TBufferRequestEvent =
    std::function<void(TObject* Sender, const std::string& SRC, const char*& Buffer, std::int64_t& Size)>;
using TFileRequestEvent = std::function<void(TObject* Sender, const std::string& SRC, std::string& NewName)>;

// Name helpers shared by the frame viewer's parts.
// (file name, destination): the destination is the first "#" and at most
// 254 characters after it.
void SplitDestination(const std::string& name, std::string& fileName, std::string& destination);
// The extension, lower-cased and cut to 5 characters, is a picture's or
// ".txt".
bool IsPictureName(const std::string& name);
bool IsTextName(const std::string& name);
// The document the file holds, up to its first zero byte; EfvLoadError when
// it cannot be read, EFileTooLarge (nothing read) when it is too large.
std::string ReadFileToString(const std::string& fileName);

// The most frames a top document holds in all, its own and those of the
// frame-set documents loaded into them, and the most frame sets; frames past
// it are not made, and their cells stay empty.
constexpr int kMaxFramesPerPage = 1000;

// --- frames and frame sets -----------------------------------------------------

class TSubFrameSet;

// Top sets and the document sets of frames are shared: the frame viewer
// holds its current top set and one per top history entry, a frame its
// document set and one per frame history entry, and several entries may
// hold one set. The last holder to let go frees the set: after the running
// handler has returned while the frame viewer lives (a set may be let go
// from inside one of its own handlers, a click in one of its viewers or its
// refresh tick), at once when the set was cut off already or the frame
// viewer itself is going away.
struct TFrameSetRelease {
  void operator()(TSubFrameSet* set) const;
};

template <typename Set, typename... Args>
std::shared_ptr<Set> MakeSharedFrameSet(Args&&... args) {
  return std::shared_ptr<Set>(new Set(std::forward<Args>(args)...), TFrameSetRelease{});
}

class TFrameBase : public platform::ui::TCustomPanel {
 public:
  TFrameBase(TFrameSet* master);
  TFrameSet* MasterSet = nullptr;  // none once cut off
  bool FUnloaded = false;
  std::uint8_t FCharSet = 1;
  TSubFrameSet* FOwnerSet = nullptr;  // for a frame: the set that holds it
  // Counted among the frames or sets of the master's page (a set put aside
  // in a frame history is not).
  bool FOnPage = false;

  virtual void CollectFrames() = 0;
  virtual void FrameMouseDown(platform::ui::TWinControl* Sender, TMouseButton Button, TShiftState Shift, int X,
                              int Y) = 0;
  virtual void FrameMouseMove(platform::ui::TWinControl* Sender, TShiftState Shift, int X, int Y) = 0;
  virtual void FrameMouseUp(platform::ui::TWinControl* Sender, TMouseButton Button, TShiftState Shift, int X,
                            int Y) = 0;
  virtual bool QueryNoResize(bool& first, bool& last) = 0;
  virtual void OpenFrameContent(const EventRec* record = nullptr) = 0;
  virtual void ReopenFrameContent(TViewPosition position) = 0;
  virtual void CloseFrameContent() = 0;
  virtual void SetFrameBounds(int x, int y, int width, int height) = 0;
  // Leaves every list of the master (names, viewers, frames, busy list),
  // stops timers and forgets the master, here and below.
  virtual void CutOff() = 0;

  TFrameViewer* Viewer() const;
  // The frame or set this one sits in (none for the top set).
  TFrameBase* ParentBase() const;
  // Joins or leaves the count of the master's page.
  void JoinPage();
  void LeavePage();
};

class TfvFrame : public TFrameBase {
 public:
  TfvFrame(TSubFrameSet* owner, const std::string& baseFolder, TFrameSet* master, const TAttributeList* attributes);
  ~TfvFrame() override;

  std::string FFrameName;
  std::string FSource, FOrigSource, FDestination;
  bool FNoScroll = false;
  bool FNoResize = false;
  int FMarginWidth = 10, FMarginHeight = 5;
  THTMLViewer* FChildViewer = nullptr;    // owned
  std::shared_ptr<TSubFrameSet> FFrameSet;  // shared with the frame history
  TViewPosition FSavedPosition = 0;
  std::unique_ptr<TFormData> FSavedFormData;
  platform::ui::TTimer* FRefreshTimer = nullptr;  // owned
  std::string FRefreshURL;
  // Frame history: names with the nested set shown then (none, or one of
  // this frame's document sets), positions, current index (0 the newest).
  std::vector<std::string> FHistNames;
  std::vector<std::shared_ptr<TSubFrameSet>> FHistSets;
  std::vector<std::unique_ptr<fv::PositionObj>> FHistPositions;
  int FHistIndex = 0;
  // Without a source the frame's mouse events go to the frame viewer's.
  bool FViewerMouse = false;

  void CollectFrames() override;
  void FrameMouseDown(platform::ui::TWinControl* Sender, TMouseButton Button, TShiftState Shift, int X,
                      int Y) override;
  void FrameMouseMove(platform::ui::TWinControl* Sender, TShiftState Shift, int X, int Y) override;
  void FrameMouseUp(platform::ui::TWinControl* Sender, TMouseButton Button, TShiftState Shift, int X,
                    int Y) override;
  bool QueryNoResize(bool& first, bool& last) override;
  void OpenFrameContent(const EventRec* record = nullptr) override;
  void ReopenFrameContent(TViewPosition position) override;
  void CloseFrameContent() override;
  void SetFrameBounds(int x, int y, int width, int height) override;
  void CutOff() override;
  void Repaint() override;
  void SetBounds(int left, int top, int width, int height) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

  void CreateViewer();
  // The name is the document of the set that holds this frame or of a set
  // above it: loaded here, the page would hold itself again.
  bool OpensAnAncestor(const std::string& name) const;
  // Takes the viewer away (it is freed after the running handler).
  void DropViewer();
  // Takes the nested set off the frame (it lives on while the frame
  // history holds it).
  void DetachFrameSet();
  // A set taken off this frame leaves the page: its content is closed, its
  // frame names and child viewers leave the page's lists, and it is hidden
  // and released from the frame.
  void SetAsideFrameSet(TSubFrameSet& set);
  void AttachFrameSet(std::shared_ptr<TSubFrameSet> set);
  // The document's set fills the frame and shares out its sizes anew.
  void ShareOutToDocumentSet();
  void ShowErrorPage();
  void MetaRefreshHandler(int delay, const std::string& url);
  void RefreshTimerTick();
  void StopRefreshTimer();
  // A nested set made for this frame's document and read from what the
  // record holds; the frame holds it as FFrameSet.
  void MakeDocumentSet(const EventRec& record, const std::string& source);
  // Opens the frames of the document's set.
  void FillDocumentSet();
  // The frame's lowered bevel of the page's border width; none for a border
  // of 0 or while the frame holds a frame set.
  void FollowBorder();
  void ClearHistory();
};

class TSubFrameSet : public TFrameBase {
 public:
  TSubFrameSet(TFrameBase* owner, TFrameSet* master);
  ~TSubFrameSet() override;

  std::vector<TFrameBase*> FList;  // owned
  bool FRows = false;
  TFrameSizes Sizes;
  std::array<bool, kMaxFrameSizeEntries + 2> FBorderFixed{};
  int FBorderIndex = 0;
  int FBorderSize = 2;
  int FInset = 0;
  std::string FBase, FBaseTarget;
  // The name of the frame-set document this set was read from; empty for a
  // FRAMESET nested in a document and for a top set that shows one page.
  std::string FDocumentName;
  std::string FRefreshURLText;
  int FRefreshDelay = 0;
  platform::ui::TTimer* FRefreshTimer = nullptr;  // owned
  std::string FRefreshURL;
  platform::gfx::Rect FDragRect;
  // The frame that holds this set as its document's set, or none (none
  // once cut off).
  TfvFrame* FHostFrame = nullptr;
  // Sets alive in the process (frees are checked against it).
  static int LiveSets;

  void CollectFrames() override;
  void FrameMouseDown(platform::ui::TWinControl* Sender, TMouseButton Button, TShiftState Shift, int X,
                      int Y) override;
  void FrameMouseMove(platform::ui::TWinControl* Sender, TShiftState Shift, int X, int Y) override;
  void FrameMouseUp(platform::ui::TWinControl* Sender, TMouseButton Button, TShiftState Shift, int X,
                    int Y) override;
  bool QueryNoResize(bool& first, bool& last) override;
  void OpenFrameContent(const EventRec* record = nullptr) override;
  void ReopenFrameContent(TViewPosition position) override;
  void CloseFrameContent() override;
  void SetFrameBounds(int x, int y, int width, int height) override;
  void CutOff() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Resize() override;

  virtual void RefreshTimerTick();
  virtual void EmptyFrameSet();
  virtual void FinishFrameSet();
  void ApplyAttributes(const TAttributeList& attributes);
  void ArrangeFrames();
  void StartRefreshTimer();
  void StopRefreshTimer();
  void RegisterFrameNames();
  void UnregisterFrameNames();
  // This set and every frame and set below it, at any depth, also those of
  // documents loaded into its frames.
  void ForEachPart(const std::function<void(TFrameBase*)>& f);
  // Every frame below this set, at any depth, in document order; without
  // `intoDocuments` only those of this set's own document (FRAMESETs nested
  // in it), not those of documents loaded into its frames.
  void ForEachFrame(const std::function<void(TfvFrame*)>& f, bool intoDocuments = true);
  // A border drag in progress ends: the line is erased, the mouse freed.
  void EndDrag();

 protected:
  bool NearOuterEdge(int X, int Y) const;
  void TrackBorder(platform::ui::TWinControl* Sender, TShiftState Shift, int X, int Y);
  platform::gfx::Rect DragLineRect(platform::gfx::Point screenPoint) const;
  void FreeChildren();
};

class TFrameSet : public TSubFrameSet {
 public:
  // Made through MakeSharedFrameSet.
  explicit TFrameSet(TFrameViewer* viewer);
  ~TFrameSet() override;

  std::string FTitle, FCurrentFile;
  // Upper-case frame name to frame, sorted; the first of equal names stays.
  std::vector<std::pair<std::string, TfvFrame*>> FFrameNames;
  std::vector<THTMLViewer*> FViewers;
  std::vector<TfvFrame*> FFrames;
  TSubFrameSet* FDragSet = nullptr;
  int FLastWidth = 0, FLastHeight = 0;
  int FNesting = 0;
  // ArrangeFrames calls running on this page (sets below arrange with them).
  int FArranging = 0;
  THTMLViewer* FActiveViewer = nullptr;
  TFrameViewer* FFrameViewer = nullptr;
  // Frames and sets below this one on the page, at any depth (at most
  // kMaxFramesPerPage each).
  int FFrameCount = 0;
  int FSetCount = 0;
  // Work count: the frames that collecting FFrames visited (tests read it).
  std::uint64_t FrameVisits = 0;

  void CollectFrames() override;
  void FrameMouseMove(platform::ui::TWinControl* Sender, TShiftState Shift, int X, int Y) override;
  void RefreshTimerTick() override;
  void EmptyFrameSet() override;
  void FinishFrameSet() override;
  void Repaint() override;
  void Resize() override;
  void FitToClient();
  // The page has room for one more frame, or for one more set (a set
  // without room for frames is not made either).
  bool RoomForFrame() const { return FFrameCount < kMaxFramesPerPage; }
  bool RoomForSet() const { return RoomForFrame() && FSetCount < kMaxFramesPerPage; }
  // The set's document: a frame-set document or one frame.
  void OpenSetDocument(const std::string& name, const std::string& destination);
  THTMLViewer* CurrentViewer() const;
  TfvFrame* FindFrameName(const std::string& name) const;
  void AddFrameName(const std::string& name, TfvFrame* frame);
  void RemoveFrameName(TfvFrame* frame);
  void ForgetViewer(THTMLViewer* viewer);
  void DropForwardFrameHistory();
};

// --- the control -----------------------------------------------------------------

// The settings and events that every child viewer takes from the frame
// viewer (frame_viewer_settings.cpp). A setter stores the value and hands it
// to every child viewer of the page shown; viewers made later copy it.
class TFVBase : public TFrameViewerBase {
 public:
  explicit TFVBase(platform::ui::TComponent* AOwner) : TFrameViewerBase(AOwner) {}

  virtual int ChildViewerCount() = 0;
  virtual THTMLViewer* ChildViewerAt(int index) = 0;
  virtual THTMLViewer* CurrentViewer() = 0;
  virtual std::vector<std::pair<std::string, THTMLViewer*>>& ViewerEdges() = 0;
  virtual void EraseAllHistory() = 0;
  void SetFocus() override;

  // A load of this control or of a child viewer is running.
  bool IsBusy() const { return FProcessing || FChildBusy; }

  // --- settings ----------------------------------------------------------------------
  bool ViewImages() const { return FViewImages; }
  void SetViewImages(bool v);
  int ImageCacheCount() const { return FImageCacheCount; }
  void SetImageCacheCount(int v);
  bool NoSelect() const { return FNoSelect; }
  void SetNoSelect(bool v);
  std::int32_t DefBackground() const { return FDefBackground; }
  void SetDefBackground(std::int32_t v);
  const std::string& DefFontName() const { return FDefFontName; }
  void SetDefFontName(const std::string& v);
  const std::string& DefPreFontName() const { return FDefPreFontName; }
  void SetDefPreFontName(const std::string& v);
  int DefFontSize() const { return FDefFontSize; }
  void SetDefFontSize(int v);
  std::int32_t DefFontColor() const { return FDefFontColor; }
  void SetDefFontColor(std::int32_t v);
  std::int32_t DefHotSpotColor() const { return FDefHotSpotColor; }
  void SetDefHotSpotColor(std::int32_t v);
  std::int32_t DefVisitedLinkColor() const { return FDefVisitedLinkColor; }
  void SetDefVisitedLinkColor(std::int32_t v);
  std::int32_t DefOverLinkColor() const { return FDefOverLinkColor; }
  void SetDefOverLinkColor(std::int32_t v);
  int MarginWidth() const { return FMarginWidth; }
  void SetMarginWidth(int v);
  int MarginHeight() const { return FMarginHeight; }
  void SetMarginHeight(int v);
  std::uint8_t CharSet() const { return FCharSet; }
  void SetCharSet(std::uint8_t v);
  // The control's cursor (Cursor()) is the child viewers' cursor too.
  void SetCursor(platform::ui::TCursor v) override;
  int HistoryMaxCount() const { return FHistoryMaxCount; }
  void SetHistoryMaxCount(int v);
  int VisitedMaxCount() const { return FVisitedMaxCount; }
  void SetVisitedMaxCount(int v);
  // Print settings: stored and handed to the child viewers (nothing prints).
  double PrintMarginLeft() const { return FPrintMarginLeft; }
  void SetPrintMarginLeft(double v);
  double PrintMarginRight() const { return FPrintMarginRight; }
  void SetPrintMarginRight(double v);
  double PrintMarginTop() const { return FPrintMarginTop; }
  void SetPrintMarginTop(double v);
  double PrintMarginBottom() const { return FPrintMarginBottom; }
  void SetPrintMarginBottom(double v);
  // Kept within 0.25..4.0, as the child viewers keep it.
  double PrintScale() const { return FPrintScale; }
  void SetPrintScale(double v);

  // --- events with setters (passed to every current child viewer) ------------------------
  const TMetaType& OnMeta() const { return FOnMeta; }
  void SetOnMeta(TMetaType handler);
  const TLinkType& OnLink() const { return FOnLink; }
  void SetOnLink(TLinkType handler);
  const TScriptEvent& OnScript() const { return FOnScript; }
  void SetOnScript(TScriptEvent handler);
  const TRightClickEvent& OnRightClick() const { return FOnRightClick; }
  void SetOnRightClick(TRightClickEvent handler);
  const TImageClickEvent& OnImageClick() const { return FOnImageClick; }
  void SetOnImageClick(TImageClickEvent handler);
  const TImageOverEvent& OnImageOver() const { return FOnImageOver; }
  void SetOnImageOver(TImageOverEvent handler);
  const TParseEvent& OnParseBegin() const { return FOnParseBegin; }
  void SetOnParseBegin(TParseEvent handler);
  const platform::ui::TNotifyEvent& OnParseEnd() const { return FOnParseEnd; }
  void SetOnParseEnd(platform::ui::TNotifyEvent handler);
  const TObjectClickEvent& OnObjectClick() const { return FOnObjectClick; }
  void SetOnObjectClick(TObjectClickEvent handler);
  const TObjectClickEvent& OnObjectFocus() const { return FOnObjectFocus; }
  void SetOnObjectFocus(TObjectClickEvent handler);
  const TObjectClickEvent& OnObjectBlur() const { return FOnObjectBlur; }
  void SetOnObjectBlur(TObjectClickEvent handler);
  const TObjectClickEvent& OnObjectChange() const { return FOnObjectChange; }
  void SetOnObjectChange(TObjectClickEvent handler);
  const TFileBrowseEvent& OnFileBrowse() const { return FOnFileBrowse; }
  void SetOnFileBrowse(TFileBrowseEvent handler);
  const platform::ui::TMouseEvent& OnMouseDouble() const { return FOnMouseDouble; }
  void SetOnMouseDouble(platform::ui::TMouseEvent handler);
  const TPanelCreateEvent& OnPanelCreate() const { return FOnPanelCreate; }
  void SetOnPanelCreate(TPanelCreateEvent handler);
  const TPanelDestroyEvent& OnPanelDestroy() const { return FOnPanelDestroy; }
  void SetOnPanelDestroy(TPanelDestroyEvent handler);
  const TPanelPrintEvent& OnPanelPrint() const { return FOnPanelPrint; }
  void SetOnPanelPrint(TPanelPrintEvent handler);
  const TPagePrinted& OnPrintHeader() const { return FOnPrintHeader; }
  void SetOnPrintHeader(TPagePrinted handler);
  const TPagePrinted& OnPrintFooter() const { return FOnPrintFooter; }
  void SetOnPrintFooter(TPagePrinted handler);

  // Events without setters: they reach child viewers made after they were
  // assigned.
  THotSpotTargetEvent OnHotSpotTargetCovered;
  THotSpotTargetClickEvent OnHotSpotTargetClick;
  platform::ui::TNotifyEvent OnHistoryChange;
  THotSpotTargetEvent OnBlankWindowRequest;
  TIncludeType OnInclude;
  TSoundType OnSoundRequest;
  TProcessingEvent OnProcessing;

  // Busy flags (frame_viewer.cpp) and the visited list (frame_history.cpp).
  bool FProcessing = false;
  bool FChildBusy = false;
  std::vector<std::string> FVisited;

 protected:
  // f for each child viewer of the page shown, in creation order.
  void ForEachChildViewer(const std::function<void(THTMLViewer*)>& f);
  // The frame-set reader's handlers from the events, before a document is read.
  void FillReaderHandlers();

  bool FViewImages = true;
  int FImageCacheCount = 5;
  bool FNoSelect = false;
  std::int32_t FDefBackground = static_cast<std::int32_t>(0x8000000F);
  std::string FDefFontName = "Times New Roman";
  std::string FDefPreFontName = "Courier New";
  int FDefFontSize = 12;
  std::int32_t FDefFontColor = static_cast<std::int32_t>(0x80000012);
  std::int32_t FDefHotSpotColor = 0x00FF0000;
  std::int32_t FDefVisitedLinkColor = 0x00800080;
  std::int32_t FDefOverLinkColor = 0x00FF0000;
  int FMarginWidth = 10;
  int FMarginHeight = 5;
  std::uint8_t FCharSet = 1;
  int FHistoryMaxCount = 0;
  int FVisitedMaxCount = 50;
  double FPrintMarginLeft = 2.0, FPrintMarginRight = 2.0, FPrintMarginTop = 2.0, FPrintMarginBottom = 2.0;
  double FPrintScale = 1.0;

  TMetaType FOnMeta;
  TLinkType FOnLink;
  TScriptEvent FOnScript;
  TRightClickEvent FOnRightClick;
  TImageClickEvent FOnImageClick;
  TImageOverEvent FOnImageOver;
  TParseEvent FOnParseBegin;
  platform::ui::TNotifyEvent FOnParseEnd;
  TObjectClickEvent FOnObjectClick, FOnObjectFocus, FOnObjectBlur, FOnObjectChange;
  TFileBrowseEvent FOnFileBrowse;
  platform::ui::TMouseEvent FOnMouseDouble;
  TPanelCreateEvent FOnPanelCreate;
  TPanelDestroyEvent FOnPanelDestroy;
  TPanelPrintEvent FOnPanelPrint;
  TPagePrinted FOnPrintHeader;
  TPagePrinted FOnPrintFooter;

 private:
  template <typename T, typename Apply>
  void StoreAndHandOn(T& stored, const T& v, Apply apply);
};

class TFrameViewer : public TFVBase {
 public:
  explicit TFrameViewer(platform::ui::TComponent* AOwner);
  ~TFrameViewer() override;

  // Frame-set callbacks of the reader.
  void NewFrame(TSubFrameSet* set, const TAttributeList& attributes, const std::string& base) override;
  TSubFrameSet* NewSubFrameSet(TSubFrameSet* set) override;
  void FrameSetAttributes(TSubFrameSet* set, const TAttributeList& attributes) override;
  void FrameSetDone(TSubFrameSet* set) override;

  int ChildViewerCount() override;
  THTMLViewer* ChildViewerAt(int index) override;
  THTMLViewer* CurrentViewer() override;
  std::vector<std::pair<std::string, THTMLViewer*>>& ViewerEdges() override;
  void EraseAllHistory() override;
  virtual std::string ExpandFrameName(const std::string& name);
  void Repaint() override;
  // Losing the focus ends a border drag.
  void DoExit() override;

  // --- loading ----------------------------------------------------------------------
  // Opens a file (with an optional "#" destination); EfvLoadError "Can't
  // locate file: " when it does not exist. Does nothing while busy.
  void LoadDocument(const std::string& name);
  void LoadTopDocument(const std::string& name);
  void ReloadDocuments();
  std::string CurrentTitle() const;
  bool SearchText(const std::u16string& text, bool matchCase, bool reverse);

  // --- history -----------------------------------------------------------------------
  void HistoryBack();
  void HistoryForward();
  bool FwdButtonEnabled() const;
  bool BackButtonEnabled() const;

  // --- settings of its own (frame_viewer_settings.cpp) -------------------------------------
  const std::string& ServerRoot() const { return FServerRoot; }
  void SetServerRoot(const std::string& v);
  TFrameViewerOptions fvOptions() const { return FOptions; }
  void SetfvOptions(TFrameViewerOptions v);
  // Dithering to the shared palette (true as made): changed only on an
  // 8-bit display, where the change goes to PaletteDitherHook; nothing else
  // reads it.
  bool PaletteDither() const { return FPaletteDither; }
  void SetPaletteDither(bool v);
  std::string FDefaultBase;

  // Events with setters (passed to every current child viewer).
  const TFormSubmitEvent& OnFormSubmit() const { return FOnFormSubmit; }
  void SetOnFormSubmit(TFormSubmitEvent handler);
  const TGetBitmapEvent& OnBitmapRequest() const { return FOnBitmapRequest; }
  void SetOnBitmapRequest(TGetBitmapEvent handler);
  const TGetImageEvent& OnImageRequest() const { return FOnImageRequest; }
  void SetOnImageRequest(TGetImageEvent handler);
  const ThtProgressEvent& OnProgress() const { return FOnProgress; }
  void SetOnProgress(ThtProgressEvent handler);

  // Request events (plain fields).
  TStringsRequestEvent OnStringsRequest;
  TStreamRequestEvent OnStreamRequest;
  TBufferRequestEvent OnBufferRequest;
  TFileRequestEvent OnFileRequest;

  // --- state read by the frames and the tests ---------------------------------------------
  std::shared_ptr<TFrameSet> FCurFrameSet;
  std::shared_ptr<TStringBitmapList> FImageCache;
  std::vector<THTMLViewer*> FProcessList;
  std::string ClickURL, ClickTarget;
  // Top history: file names with the sets (one set may stand in several
  // entries), titles and positions.
  std::vector<std::string> FHistory;
  std::vector<std::shared_ptr<TFrameSet>> FHistorySets;
  std::vector<std::string> FTitleHistory;
  std::vector<TViewPosition> FPosHistory;
  int FHistoryIndex = 0;

  // Used by the frames.
  void ChildProcessing(THTMLViewer* viewer, bool on);
  void ForgetProcessing(THTMLViewer* viewer);
  void ChildHotSpotClick(THTMLViewer* viewer, const std::string& SRC, bool& Handled);
  void ChildHotSpotCovered(THTMLViewer* viewer, const std::string& SRC);
  bool HasRequestEvents() const;
  bool RequestDocument(const std::string& name, EventRec& record);
  bool ChildStreamRequest(const std::string& SRC, std::string& bytes);
  std::string ActiveTarget();
  std::string ActiveBase();
  void ConfigureViewer(THTMLViewer* viewer, TfvFrame* frame);
  void FrameSetMetaHandler(TSubFrameSet* set, const std::string& httpEq, const std::string& name,
                           const std::string& content);
  // Reads the frame-set document a record holds into `set` with the frame
  // viewer's handlers; a text is read as coming from `textName`.
  void ReadFrameSetDocument(TSubFrameSet* set, const EventRec& record, const std::string& textName);
  // Gives a top frame set or a child viewer the frame viewer's drag
  // handlers: a drag over it reaches OnDragOver and OnDragDrop with the
  // frame viewer as sender, and is refused while the frame viewer has no
  // OnDragOver.
  void ForwardDragEvents(platform::ui::TWinControl* control);
  // Frees a viewer, frame or set once the running handler has returned.
  void DeleteDeferred(platform::ui::TWinControl* control);
  // A child viewer leaves the frame viewer for good: it leaves the page's
  // viewer list, the busy list and the edge list, and its events reach
  // neither the frame viewer nor its frame any more.
  void DetachChildViewer(THTMLViewer* viewer);
  // A load of this control runs until the matching EndProcessing (they
  // nest); OnProcessing reports each change of the busy state once.
  bool BeginProcessing();
  void EndProcessing(bool previous);
  void UpdateBusy();
  void StopSound();

  // History (frame_history.cpp).
  void StartFrameHistory(TfvFrame* frame, const std::string& name, TViewPosition position);
  void AddFrameHistory(TfvFrame* frame, const std::string& name, TViewPosition newPos,
                       std::unique_ptr<TFormData> formData, TViewPosition oldPos);
  void StepFrameHistory(TfvFrame* frame, int index);
  void AddTopHistory(std::shared_ptr<TFrameSet> oldSet, TViewPosition oldPos);
  void UpdateTopHistory(TViewPosition oldPos);
  void AddTopHistoryEntry(const std::string& oldName, const std::string& oldTitle, TViewPosition oldPos);
  void SetTopHistoryIndex(int index);
  void AddVisitedTop(const std::string& address);
  void MarkVisitedInFrames();
  void HistoryChanged();

  // Frame loads (frame_content.cpp).
  void LoadFrameSource(TfvFrame* frame, const std::string& name, const std::string& destination, bool reload,
                       bool recordHistory);

 private:
  void TopHistoryCommonSteps();
  void RemoveTopEntry(int index);

  std::string FServerRoot;
  TFrameViewerOptions FOptions = fvPrintMonochromeBlack | fvPrintTableBackground;
  bool FReportedBusy = false;
  bool FPaletteDither = true;
  std::vector<std::pair<std::string, THTMLViewer*>> FEdgeList;
  std::string FRequestStream;

  TFormSubmitEvent FOnFormSubmit;
  TGetBitmapEvent FOnBitmapRequest;
  TGetImageEvent FOnImageRequest;
  ThtProgressEvent FOnProgress;
};

// The busy flag and its events for the life of the guard.
class TProcessingScope {
 public:
  explicit TProcessingScope(TFrameViewer& v) : v_(v), previous_(v.BeginProcessing()) {}
  ~TProcessingScope() { v_.EndProcessing(previous_); }
  TProcessingScope(const TProcessingScope&) = delete;
  TProcessingScope& operator=(const TProcessingScope&) = delete;

 private:
  TFrameViewer& v_;
  bool previous_;
};

// The text of the error page of a file that cannot be shown: the broken
// picture, then "Can't load " and the name (escaped).
std::string ErrorPageText(const std::string& fileName);
