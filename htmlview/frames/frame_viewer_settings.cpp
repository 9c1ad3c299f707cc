// The settings and events of the frame viewer and how they reach its child
// viewers: each setter stores the value and hands it to every child viewer
// of the page shown; a child viewer made later takes every setting and
// event at once (ConfigureViewer).

#include <algorithm>

#include "htmlview/frames/frame_viewer.h"
#include "htmlview/text/font_runs.h"
#include "pictures/display_palette.h"
#include "platform/text/case.h"
#include "platform/ui/application.h"

namespace ui = platform::ui;
namespace text = platform::text;

// Keeps the frame viewer's display, print and event settings in its own fields and passes changes
// to the child viewers present at that moment. Plain values go mainly through StoreAndHandOn,
// which stops when nothing changed; the macro-made event setters hand their handler on without
// comparing. Both rest on this function, which gathers the viewer pointers first and then runs f
// over that private list. ConfigureViewer is the counterpart for a single new viewer and reads the
// stored fields, so a setting added here needs a line there too if viewers made later are to have
// it.
void TFVBase::ForEachChildViewer(const std::function<void(THTMLViewer*)>& f) {
  // Collected first: a handler may change the list.
  std::vector<THTMLViewer*> viewers;
  // The count is read once, before the first viewer is fetched. The list holds plain pointers and
  // owns nothing, so f must not destroy a viewer that is still to be visited.
  for (int i = 0, n = ChildViewerCount(); i < n; ++i) viewers.push_back(ChildViewerAt(i));
  for (THTMLViewer* v : viewers) f(v);
}

// Takes the handlers as they stand at the time of the call; a handler assigned afterwards reaches
// these four fields only when this runs again.
void TFVBase::FillReaderHandlers() {
  FOnInclude = OnInclude;
  FOnSoundHandler = OnSoundRequest;
  FOnScriptHandler = FOnScript;
  FOnLinkHandler = FOnLink;
}

// Stores a changed value and hands it to every current child viewer.
template <typename T, typename Apply>
void TFVBase::StoreAndHandOn(T& stored, const T& v, Apply apply) {
  // An equal value ends here, so setting the same value twice costs the child viewers nothing.
  if (v == stored) return;
  // Stored before the handing on, so code that runs inside a child's setter and reads the field
  // back already sees the new value.
  stored = v;
  ForEachChildViewer([&](THTMLViewer* c) { apply(c, v); });
}

// A call made while the viewer is busy is dropped, not postponed: neither the field nor a child
// changes, and the caller has to set the value again later. SetImageCacheCount follows the same
// rule.
void TFVBase::SetViewImages(bool v) {
  if (IsBusy()) return;
  StoreAndHandOn(FViewImages, v, [](THTMLViewer* c, bool x) { c->SetViewImages(x); });
}

void TFVBase::SetImageCacheCount(int v) {
  if (IsBusy()) return;
  StoreAndHandOn(FImageCacheCount, v, [](THTMLViewer* c, int x) { c->SetImageCacheCount(x); });
}

void TFVBase::SetNoSelect(bool v) {
  StoreAndHandOn(FNoSelect, v, [](THTMLViewer* c, bool x) { c->SetNoSelect(x); });
}

void TFVBase::SetDefBackground(std::int32_t v) {
  // Has to come before StoreAndHandOn, which overwrites FDefBackground; after it the comparison
  // would find the values equal and the frame viewer's own colour would never follow.
  if (v != FDefBackground) SetColor(static_cast<ui::TColor>(v));
  StoreAndHandOn(FDefBackground, v, [](THTMLViewer* c, std::int32_t x) { c->SetDefBackground(x); });
}

void TFVBase::SetDefFontName(const std::string& v) {
  // Font names are compared without regard to case, so "arial" set over "Arial" keeps the old
  // spelling and touches no child. StoreAndHandOn alone would treat the two as different.
  if (text::AnsiSameText(v, FDefFontName)) return;
  StoreAndHandOn(FDefFontName, v, [](THTMLViewer* c, const std::string& x) { c->DefFontName = x; });
}

void TFVBase::SetDefPreFontName(const std::string& v) {
  if (text::AnsiSameText(v, FDefPreFontName)) return;
  StoreAndHandOn(FDefPreFontName, v, [](THTMLViewer* c, const std::string& x) { c->SetDefPreFontName(x); });
}

void TFVBase::SetDefFontSize(int v) {
  StoreAndHandOn(FDefFontSize, v, [](THTMLViewer* c, int x) { c->DefFontSize = x; });
}

void TFVBase::SetDefFontColor(std::int32_t v) {
  StoreAndHandOn(FDefFontColor, v, [](THTMLViewer* c, std::int32_t x) { c->DefFontColor = x; });
}

void TFVBase::SetDefHotSpotColor(std::int32_t v) {
  StoreAndHandOn(FDefHotSpotColor, v, [](THTMLViewer* c, std::int32_t x) { c->SetDefHotSpotColor(x); });
}

void TFVBase::SetDefVisitedLinkColor(std::int32_t v) {
  StoreAndHandOn(FDefVisitedLinkColor, v, [](THTMLViewer* c, std::int32_t x) { c->SetDefVisitedLinkColor(x); });
}

void TFVBase::SetDefOverLinkColor(std::int32_t v) {
  StoreAndHandOn(FDefOverLinkColor, v, [](THTMLViewer* c, std::int32_t x) { c->SetDefOverLinkColor(x); });
}

// Reaches the viewers that exist now. A viewer made later gets its margins from its own frame in
// ConfigureViewer, not from this field; the same goes for the height.
void TFVBase::SetMarginWidth(int v) {
  StoreAndHandOn(FMarginWidth, v, [](THTMLViewer* c, int x) { c->MarginWidth = x; });
}

void TFVBase::SetMarginHeight(int v) {
  StoreAndHandOn(FMarginHeight, v, [](THTMLViewer* c, int x) { c->MarginHeight = x; });
}

// As with the margins, ConfigureViewer gives a new viewer the character set of its frame rather
// than this stored value.
void TFVBase::SetCharSet(std::uint8_t v) {
  StoreAndHandOn(FCharSet, v, [](THTMLViewer* c, std::uint8_t x) { c->CharSet = x; });
}

void TFVBase::SetCursor(ui::TCursor v) {
  // The current cursor is read and set through the base class rather than through a field of this
  // class, so StoreAndHandOn does not fit and its steps are written out.
  if (v == Cursor()) return;
  TFrameViewerBase::SetCursor(v);
  ForEachChildViewer([v](THTMLViewer* c) { c->SetCursor(v); });
}

void TFVBase::SetHistoryMaxCount(int v) {
  // A negative limit is ignored and the old one stays, unlike SetVisitedMaxCount, which turns a
  // negative value into 0.
  if (v == FHistoryMaxCount || v < 0) return;
  // Changing the limit discards the history instead of trimming it, even when the limit grows:
  // going from 10 to 20 also starts from nothing, here and in each child viewer.
  EraseAllHistory();
  FHistoryMaxCount = v;
  ForEachChildViewer([v](THTMLViewer* c) {
    c->EraseHistory();
    c->SetHistoryMaxCount(v);
  });
}

void TFrameViewer::SetPaletteDither(bool v) {
  // Takes effect only on a display with 8 bits per pixel. At another depth the value is not even
  // stored, so the field keeps its former state.
  if (v == FPaletteDither || DisplayColorDepth() != 8) return;
  FPaletteDither = v;
  PaletteDitherHook();
}

void TFrameViewer::SetServerRoot(const std::string& v) {
  std::size_t b = 0, e = v.size();
  while (b < e && static_cast<unsigned char>(v[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(v[e - 1]) <= ' ') --e;
  // When everything was stripped, b equals e and substr gives an empty string, which is why back()
  // is guarded by the empty test below.
  std::string root = v.substr(b, e - b);
  if (!root.empty() && root.back() == '\\') root.pop_back();
  FServerRoot = root;
}

void TFrameViewer::SetfvOptions(TFrameViewerOptions v) {
  // The frame set's border is touched only when the no-border bit differs from the stored options,
  // so changing another option leaves bevel, inset and border size alone.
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
    // Starts from the child's own options, so bits that have no counterpart among the frame
    // viewer's options survive.
    ThtmlViewerOptions o = c->htOptions();
    // Sets or clears one bit to match the flag. With fvShowVScroll in v, htShowVScroll is switched
    // on; without it the bit is cleared, even if the child had it before.
    auto put = [&o](unsigned bit, bool on) { o = on ? (o | bit) : (o & ~bit); };
    put(htOverLinksActive, v & fvOverLinksActive);
    put(htNoLinkUnderline, v & fvNoLinkUnderline);
    put(htPrintTableBackground, v & fvPrintTableBackground);
    put(htPrintMonochromeBlack, v & fvPrintMonochromeBlack);
    put(htShowVScroll, v & fvShowVScroll);
    c->SethtOptions(o);
    // Either flag removes the child's border; the focus border appears only when both are off.
    c->SetBorderStyle((v & (fvNoFocusRect | fvNoBorder)) ? THTMLBorderStyle::htNone : THTMLBorderStyle::htFocused);
  });
  // Stored last because the border test at the top needs the old options to notice a change.
  FOptions = v;
}

void TFVBase::SetPrintMarginLeft(double v) {
  StoreAndHandOn(FPrintMarginLeft, v, [](THTMLViewer* c, double x) { c->PrintMarginLeft = x; });
}
void TFVBase::SetPrintMarginRight(double v) {
  StoreAndHandOn(FPrintMarginRight, v, [](THTMLViewer* c, double x) { c->PrintMarginRight = x; });
}
void TFVBase::SetPrintMarginTop(double v) {
  StoreAndHandOn(FPrintMarginTop, v, [](THTMLViewer* c, double x) { c->PrintMarginTop = x; });
}
void TFVBase::SetPrintMarginBottom(double v) {
  StoreAndHandOn(FPrintMarginBottom, v, [](THTMLViewer* c, double x) { c->PrintMarginBottom = x; });
}

void TFVBase::SetPrintScale(double v) {
  // Clamped before the comparison, so an out-of-range scale that clamps to the stored one counts
  // as no change, and children only receive clamped values.
  StoreAndHandOn(FPrintScale, ClampPrintScale(v), [](THTMLViewer* c, double x) { c->SetPrintScale(x); });
}

// Apply is pasted into the lambda's body, so it has to refer to the child as c and to the new
// value as handler. It is a whole expression because some child events are plain members and
// others have a setter.
#define FV_EVENT_SETTER(Class, Name, Type, Field, Apply)       \
  void Class::Name(Type handler) {                             \
    Field = handler;                                           \
    ForEachChildViewer([&handler](THTMLViewer* c) { Apply; }); \
  }

FV_EVENT_SETTER(TFrameViewer, SetOnFormSubmit, TFormSubmitEvent, FOnFormSubmit, c->SetOnFormSubmit(handler))
FV_EVENT_SETTER(TFVBase, SetOnMeta, TMetaType, FOnMeta, c->OnMeta = handler)
FV_EVENT_SETTER(TFVBase, SetOnLink, TLinkType, FOnLink, c->OnLink = handler)
FV_EVENT_SETTER(TFVBase, SetOnScript, TScriptEvent, FOnScript, c->SetOnScript(handler))
FV_EVENT_SETTER(TFVBase, SetOnRightClick, TRightClickEvent, FOnRightClick, c->OnRightClick = handler)
FV_EVENT_SETTER(TFVBase, SetOnImageClick, TImageClickEvent, FOnImageClick, c->OnImageClick = handler)
FV_EVENT_SETTER(TFVBase, SetOnImageOver, TImageOverEvent, FOnImageOver, c->OnImageOver = handler)
FV_EVENT_SETTER(TFrameViewer, SetOnBitmapRequest, TGetBitmapEvent, FOnBitmapRequest, c->SetOnBitmapRequest(handler))
FV_EVENT_SETTER(TFrameViewer, SetOnImageRequest, TGetImageEvent, FOnImageRequest, c->SetOnImageRequest(handler))
FV_EVENT_SETTER(TFrameViewer, SetOnProgress, ThtProgressEvent, FOnProgress, c->OnProgress = handler)
FV_EVENT_SETTER(TFVBase, SetOnParseBegin, TParseEvent, FOnParseBegin, c->OnParseBegin = handler)
FV_EVENT_SETTER(TFVBase, SetOnParseEnd, ui::TNotifyEvent, FOnParseEnd, c->OnParseEnd = handler)
FV_EVENT_SETTER(TFVBase, SetOnObjectClick, TObjectClickEvent, FOnObjectClick, c->SetOnObjectClick(handler))
FV_EVENT_SETTER(TFVBase, SetOnObjectFocus, TObjectClickEvent, FOnObjectFocus, c->SetOnObjectFocus(handler))
FV_EVENT_SETTER(TFVBase, SetOnObjectBlur, TObjectClickEvent, FOnObjectBlur, c->SetOnObjectBlur(handler))
FV_EVENT_SETTER(TFVBase, SetOnObjectChange, TObjectClickEvent, FOnObjectChange, c->SetOnObjectChange(handler))
FV_EVENT_SETTER(TFVBase, SetOnFileBrowse, TFileBrowseEvent, FOnFileBrowse, c->SetOnFileBrowse(handler))
FV_EVENT_SETTER(TFVBase, SetOnMouseDouble, ui::TMouseEvent, FOnMouseDouble, c->OnMouseDouble = handler)
FV_EVENT_SETTER(TFVBase, SetOnPanelCreate, TPanelCreateEvent, FOnPanelCreate, c->SetOnPanelCreate(handler))
FV_EVENT_SETTER(TFVBase, SetOnPanelDestroy, TPanelDestroyEvent, FOnPanelDestroy, c->SetOnPanelDestroy(handler))
FV_EVENT_SETTER(TFVBase, SetOnPanelPrint, TPanelPrintEvent, FOnPanelPrint, c->SetOnPanelPrint(handler))
FV_EVENT_SETTER(TFVBase, SetOnPrintHeader, TPagePrinted, FOnPrintHeader, c->OnPrintHeader = handler)
FV_EVENT_SETTER(TFVBase, SetOnPrintFooter, TPagePrinted, FOnPrintFooter, c->OnPrintFooter = handler)

#undef FV_EVENT_SETTER

// The settings and events a new child viewer takes from the frame viewer.
void TFrameViewer::ForwardDragEvents(ui::TWinControl* control) {
  // The lambda looks up OnDragOver when the event fires, so a handler assigned later still works,
  // and it reports the frame viewer as the sender instead of the child. It holds this, so the
  // frame viewer must outlive the control's events.
  control->OnDragOver = [this](TObject*, TObject* source, int x, int y, ui::TDragState state, bool& accept) {
    // Without a handler the drag is refused; with one, accept starts out true and the handler may
    // change it through the reference.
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
  // A frame set without a border gives its viewers none either, which is how fvNoBorder, having
  // set FBorderSize to 0, carries over to viewers made later in that set.
  if (master->FBorderSize == 0 || (FOptions & fvNoFocusRect)) v->SetBorderStyle(THTMLBorderStyle::htNone);
  // v is captured so that the shared handler knows which child the link belongs to.
  v->OnHotSpotCovered = [this, v](TObject*, const std::string& src) { ChildHotSpotCovered(v, src); };
  v->OnHotSpotClick = [this, v](TObject*, const std::string& src, bool& handled) {
    ChildHotSpotClick(v, src, handled);
  };
  if (frame->FNoScroll) v->SetScrollBars(TScrollStyle::ssNone);
  v->SetDefBackground(FDefBackground);
  v->SetTabStop(true);
  v->CharSet = frame->FCharSet;
  v->SetViewImages(FViewImages);
  // The children work on one cache that FImageCache goes on owning; they get only the raw pointer.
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
  // Link and scroll bar bits are only added here and print bits only removed; where a condition
  // does not hold, the viewer's own setting stays. SetfvOptions, in contrast, forces all five bits
  // both ways.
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
  // Mouse and key handlers are assigned as they are now, unlike the drag events, so one set on the
  // frame viewer later does not reach this child by itself.
  v->OnMouseDown = OnMouseDown;
  v->OnMouseMove = OnMouseMove;
  v->OnMouseUp = OnMouseUp;
  v->OnKeyDown = OnKeyDown;
  v->OnKeyUp = OnKeyUp;
  v->OnKeyPress = OnKeyPress;
  v->SetCursor(Cursor());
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
  // The stream handler is attached only if request events exist at this moment; otherwise the
  // child's OnhtStreamRequest is left as it was.
  if (HasRequestEvents())
    v->OnhtStreamRequest = [this](TObject*, const std::string& name, std::string& bytes) {
      return ChildStreamRequest(name, bytes);
    };
  v->MarginWidth = frame->FMarginWidth;
  v->MarginHeight = frame->FMarginHeight;
  // A frame the window hands the focus to as it becomes active (the first
  // one, when the page has just opened) is not made the active frame by
  // that: the user or the program chooses it, or Find where it finds text.
  v->OnEnter = [master, v](TObject*) {
    if (ui::Screen().FocusCameWithWindow()) return;
    // The viewer becomes active only while its frame set still lists it, so FActiveViewer is not
    // pointed at one that has been taken out of the list.
    if (std::find(master->FViewers.begin(), master->FViewers.end(), v) != master->FViewers.end())
      master->FActiveViewer = v;
  };
}

void TFVBase::SetVisitedMaxCount(int v) {
  v = std::max(0, v);
  if (v == FVisitedMaxCount) return;
  FVisitedMaxCount = v;
  if (v > 0) {
    // Shrinking keeps the front of the list: with 50 entries and a limit of 20, the first 20 stay
    // and the rest go. A larger limit leaves the entries untouched.
    if (static_cast<int>(FVisited.size()) > v) FVisited.resize(static_cast<std::size_t>(v));
    return;
  }
  // A limit of 0 forgets every visited link, so links already drawn as visited must be reset in
  // the open documents and repainted as well.
  FVisited.clear();
  ForEachChildViewer([](THTMLViewer* viewer) {
    // A viewer may have no document, and only links that are TFontObj carry the mark reset here;
    // the cast skips the others.
    if (TSectionList* doc = viewer->Document())
      for (TLinkRunBase* link : doc->Links)
        if (auto* run = dynamic_cast<TFontObj*>(link)) run->MarkVisited(false);
    viewer->Invalidate();
  });
}
