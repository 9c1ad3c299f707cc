// The viewer control: construction, loading, layout passes, positions,
// history, visited links and the setters.

#include "htmlview/viewer/viewer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "htmlview/images/builtin_pictures.h"
#include "htmlview/images/image_cache.h"
#include "htmlview/style/text_util.h"
#include "htmlview/text/font_runs.h"
#include "htmlview/util/paths.h"
#include "htmlview/viewer/file_names.h"
#include "htmlview/viewer/paint_panel.h"
#include "platform/diag/trace.h"
#include "platform/files/files.h"
#include "platform/gfx/colors.h"
#include "platform/text/case.h"
#include "platform/ui/application.h"

using namespace platform;

namespace {

// Viewers whose page is being read now (parse events may run).
int gParsesRunning = 0;

// Counts one running parse for the length of a scope. The destructor also takes the count back
// when the parser or an event handler throws, so a failed page does not block later loads.
struct ParseMark {
  ParseMark() { ++gParsesRunning; }
  ~ParseMark() { --gParsesRunning; }
  // A copy would lower the count a second time on its own destruction.
  ParseMark(const ParseMark&) = delete;
  ParseMark& operator=(const ParseMark&) = delete;
};

// Runs `f` when the scope ends, also by an exception.
template <class F>
struct AtEnd {
  F f;
  ~AtEnd() { f(); }
};
// Lets a caller write AtEnd with a lambda in braces and leave its type to be deduced.
template <class F>
AtEnd(F) -> AtEnd<F>;

// Cuts at the first '#': "a.htm#top" gives the file "a.htm" and the destination "top", and "#top"
// gives an empty file. Without a '#' the destination is cleared, so nothing the caller had in it
// stays.
void SplitDestination(const std::string& name, std::string& file, std::string& dest) {
  const std::size_t hash = name.find('#');
  if (hash == std::string::npos) {
    file = name;
    dest.clear();
  } else {
    file = name.substr(0, hash);
    dest = name.substr(hash + 1);
  }
}

// The picture page: one IMG element naming the file; the characters that
// would end the attribute or start markup are written as references.
std::string PicturePage(const std::string& file) {
  // The result is built in a second string, so the '&' that begins an added reference is not
  // escaped again.
  std::string src;
  for (char c : file) {
    switch (c) {
      case '&': src += "&amp;"; break;
      case '"': src += "&quot;"; break;
      case '<': src += "&lt;"; break;
      default: src += c;
    }
  }
  return "<img src=\"" + src + "\">";
}

// The integer at the start of a text (blanks around it allowed), or -1.
int DelayOf(std::string_view text) {
  text = TrimBlanks(text);
  int value = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole trimmed text: "5" gives 5, while "5s", "1.5", an empty text and
  // a number too large for an int give -1. "-3" comes back as -3, so callers have to test for any
  // negative value.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return -1;
  return value;
}

}  // namespace

// Answers for the whole process, not for one viewer: a parse in any viewer, or one marked in the
// shared parser context, makes it true.
bool ViewerParseRunning() { return gParsesRunning > 0 || SharedParserContext().Parsing; }

// --- construction ------------------------------------------------------------

THTMLViewer::THTMLViewer(ui::TComponent* AOwner) : ui::TWinControl(AOwner) {
  // Once per process, before the first viewer: the picture state for this
  // screen and the viewer's cursors.
  static const bool started = [] {
    InitPictureState(ui::Screen().ColorDepth());
    InstallViewerCursors();
    return true;
  }();
  (void)started;
  // While this is set, SethtOptions does its work even if the options equal the field's present
  // value, so the flags reach the section list at least once.
  InCreation = true;
  WantArrows = true;
  SetBounds(0, 0, 150, 150);
  BorderPanel_ = new ui::TPanel(this);
  BorderPanel_->SetParent(this);
  BorderPanel_->SetBevelOuter(ui::TBevelCut::bvNone);
  BorderPanel_->SetAlign(ui::TAlign::alClient);
  PaintPanel_ = new TPaintPanel(this, this);
  PaintPanel_->SetParent(this);
  PaintPanel_->SetBounds(1, 1, 148, 148);
  PaintPanel_->OnPaintDocument = [this](gfx::Canvas& canvas) { PaintDocument(canvas); };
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
  HScrollBar_->OnScroll = [this](TObject* Sender, ui::TScrollCode code, int& position) {
    HScrollChanged(Sender, code, position);
  };
  FScrollBars = TScrollStyle::ssBoth;
  // Must exist before the setters below run, because they write through SectionList without a null
  // test. It also takes PaintPanel_, which is why the panels come first.
  SectionList = std::make_unique<TSectionList>(this);
  SectionList->PaintPanel = PaintPanel_;
  SectionList->OnBackgroundChange = [this](TSectionList*) { SyncPanelColor(); };
  SectionList->ShowImages = true;
  SectionList->OnControlEnter = [this](TTabStopEntry* entry) { EnsureVisible(entry); };
  // The setters also pass their value on to the section list. The plain fields among them, such as
  // DefFontSize and DefFontName, are handed over by ApplyDefaults when a page is loaded.
  SetDefBackground(static_cast<std::int32_t>(gfx::SystemColor(gfx::kColorBtnFace)));
  DefFontColor = static_cast<std::int32_t>(gfx::SystemColor(gfx::kColorBtnText));
  SetDefHotSpotColor(0x00FF0000);
  SetDefOverLinkColor(0x00FF0000);
  SetDefVisitedLinkColor(0x00800080);
  SetVisitedMaxCount(50);
  DefFontSize = 12;
  DefFontName = "Times New Roman";
  SetDefPreFontName("Courier New");
  // There is no picture cache yet, so this only stores the count. PrepareLoad gives it to the
  // cache it creates.
  SetImageCacheCount(5);
  SethtOptions(htPrintTableBackground | htPrintMonochromeBlack);
  BuildHost.ExpandName = [this](const std::string& name) { return ExpandName(name); };
  // OnhtStreamRequest is looked up at each call, so a handler assigned after construction is used.
  // Without one the answer is false.
  BuildHost.StreamRequest = [this](const std::string& name, std::string& bytes) {
    return OnhtStreamRequest ? OnhtStreamRequest(this, name, bytes) : false;
  };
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
  StopAutoScroll();
  if (HoverTimer) HoverTimer->SetEnabled(false);
  if (OwnsPictureCache) SectionList->ResetContent();
  // The list holds a plain pointer to the picture cache, so it has to go before OwnCache does.
  SectionList.reset();
  OwnCache.reset();
}

// --- loading -------------------------------------------------------------------

void THTMLViewer::RefuseNestedLoad() const {
  // Throws rather than returning quietly, so an event handler that starts a load in the middle of
  // a parse learns that nothing was loaded. This holds for a load into another viewer as well.
  if (ViewerParseRunning()) throw EViewerBusy();
}

void THTMLViewer::OpenHtmlFile(const std::string& name) { OpenFile(name, TDocKind::Html); }
void THTMLViewer::OpenTextFile(const std::string& name) { OpenFile(name, TDocKind::Text); }
void THTMLViewer::OpenPictureFile(const std::string& name) { OpenFile(name, TDocKind::Picture); }

// The name, title, position and form data of the page being left are taken first, because the load
// overwrites them. History is written only when the load returns normally and the file or kind has
// changed, so a jump to an anchor in the same file adds no entry.
void THTMLViewer::OpenFile(const std::string& name, TDocKind kind) {
  // Comes before the Busy test because a viewer is also busy while it parses; the other way round,
  // a nested load would be ignored instead of refused.
  RefuseNestedLoad();
  if (Busy || name.empty()) return;
  const std::string prevFile = DocFileName;
  const std::string prevTitle = DocTitle;
  const TViewPosition prevPos = GetViewPosition();
  const TDocKind prevKind = DocKind;
  std::unique_ptr<TFormData> formData = SaveFormData();
  LoadDocumentFile(name, kind);  // on an exception the form data goes with the scope
  if (DocFileName != prevFile || DocKind != prevKind)
    AddHistory(prevFile, prevTitle, prevKind, std::move(formData), prevPos);
}

void THTMLViewer::PrepareLoad() {
  // A cache set by UseSharedImageCache is kept. Otherwise the viewer makes its own at the first
  // load, and later loads find it here and use it again.
  if (!SectionList->ImageCache) {
    OwnCache = std::make_unique<TStringBitmapList>();
    OwnCache->SetMaxAge(FImageCacheCount);
    SectionList->ImageCache = OwnCache.get();
    OwnsPictureCache = true;
  }
  SectionList->ResetContent();
  SectionList->ImageCache->AgeAndPurge();
  ApplyDefaults();
}

// Hands the viewer's present defaults to the build host and the section list. Both callers run it
// after ResetContent and before anything new is built. htNoLinkUnderline is inverted on the way,
// since the list is told whether to underline.
void THTMLViewer::ApplyDefaults() {
  BuildHost.ScaleFontSizes(DefFontSize);
  SectionList->SetDefaults(DefFontName, FPreFontName, DefFontSize, DefFontColor, FHotSpotColor, FVisitedColor,
                           FOverColor, FBackground, (FOptions & htOverLinksActive) != 0,
                           (FOptions & htNoLinkUnderline) == 0, CharSet, MarginHeight, MarginWidth);
}

void THTMLViewer::StopSound() {
  // Stopping is a request to the host through the same event that asks for sounds: an empty name
  // with true as the last argument.
  if (OnSoundRequest) OnSoundRequest(static_cast<TObject*>(this), "", 0, true);
}

// Fills the section list from DocSource, or from a generated page for a picture. `stopSound`
// counts only for HTML; LoadDocumentString passes false because it has already stopped the sound
// for either kind. Title, base and target are not taken over here but in FinishParse.
void THTMLViewer::Parse(TDocKind kind, const std::string& pictureName, bool stopSound) {
  ParseMark mark;
  // Copied before each parse, so margins and a script handler changed since the last page apply to
  // this one.
  BuildHost.MarginWidth = MarginWidth;
  BuildHost.MarginHeight = MarginHeight;
  BuildHost.OnScript = FOnScript;
  if (OnParseBegin) OnParseBegin(this, DocSource);
  void* sender = static_cast<TObject*>(this);
  if (kind == TDocKind::Html) {
    if (stopSound) StopSound();
    TMetaType meta = [this](void* s, const std::string& h, const std::string& n, const std::string& c) {
      MetaHandler(s, h, n, c);
    };
    ParseHtmlDocument(DocSource, *SectionList, OnLink, meta, OnSoundRequest, OnInclude, &BuildHost, sender);
  } else if (kind == TDocKind::Text) {
    ParseTextDocument(DocSource, *SectionList, &BuildHost);
  } else {
    // The generated page has no links, meta data, sounds or includes, so it is parsed without
    // those handlers. DocSource plays no part and stays empty for a picture.
    ParseHtmlDocument(PicturePage(pictureName), *SectionList, nullptr, nullptr, nullptr, nullptr, &BuildHost,
                      sender);
  }
}

// Makes no test for a nested load or for Busy; OpenFile does both before it calls. Any failure
// reaches the caller as an exception, after the cursor, the progress display and the Busy state
// have been put back.
void THTMLViewer::LoadDocumentFile(const std::string& name, TDocKind kind) {
  ui::TScreen& screen = ui::Screen();
  const ui::TCursor oldCursor = screen.Cursor();
  screen.SetCursor(ui::crHourGlass);
  std::string file, dest;
  SplitDestination(name, file, dest);
  // 0 means that no refresh is pending. Without this, a refresh recorded by an earlier page would
  // fire again after this one.
  PendingRefreshDelay = 0;
  StopAutoScroll();
  ChangeProcessing(true);
  {
    AtEnd finish{[&] {
      screen.SetCursor(oldCursor);
      ProgressEnd();
      ChangeProcessing(false);
      InLayout = false;
    }};
    // Tested before anything is emptied, so a missing file leaves the old document, its name and
    // its source in place.
    if (!files::FileExists(file, files::TNameKind::User)) throw EInOutError("Can't locate file: " + file);
    SectionList->ProgressBase = 75;
    ProgressStart();
    // From here InLayout means that a layout is still owed. FinishParse, or finishDocument after a
    // failure, lays the page out only while it is set, and then clears it.
    InLayout = true;
    PrepareLoad();
    CaretPos = 0;
    SelAnchor = -1;
    // Kept for FirstScroll, which tells a new page from a reload by comparing the two names.
    const std::string oldName = DocFileName;
    DocFileName = FullFileName(file);
    DocKind = kind;
    bool parsed = false;
    // The emptied or new document is finished also when reading or parsing
    // failed; the failure then goes on to the caller.
    auto finishDocument = [&] {
      // FinishParse has not run in this case, so the title, base and target still belong to the
      // page before and are reset here.
      if (!parsed) {
        DocTitle.clear();
        DocBase = AssignedBase;
        DocBaseTarget.clear();
        if (InLayout) FormatDocument();
      }
      InLayout = false;
      MarkVisitedLinks();
      FirstScroll(dest, oldName, false);
      PaintPanel_->Invalidate();
    };
    try {
      // Emptied first, so that a picture or a failed read does not keep the source of the previous
      // page.
      DocSource.clear();
      if (kind != TDocKind::Picture) {
        std::optional<std::string> text = files::ReadDocumentFile(DocFileName, files::TNameKind::User);
        if (!text) throw EInOutError("Cannot open file \"" + DocFileName + "\"");
        DocSource = std::move(*text);
      }
      // A picture is named by its full name: a name relative to a folder
      // would be taken from the picture's own folder once more.
      diag::TraceTime("page read");
      Parse(kind, DocFileName, true);
      diag::TraceTime("page parsed");
      // Set before FinishParse on purpose: if a handler throws in there, the title and base
      // already taken are kept and finishDocument does not lay the page out a second time.
      parsed = true;
      FinishParse();
    } catch (...) {
      finishDocument();
      throw;
    }
    finishDocument();
  }
  // Raised after the inner block has ended, when Busy is off again. A handler may therefore open
  // the next page at once; inside the block OpenFile would return without loading.
  if (PendingRefreshDelay > 0 && OnMetaRefresh) OnMetaRefresh(this, PendingRefreshDelay, PendingRefreshUrl);
}

void THTMLViewer::ShowHtmlBuffer(const char* buffer, std::size_t size, const std::string& name) {
  // The bytes are copied by length, so the buffer may hold zero bytes, needs no terminator and can
  // be freed after the call.
  LoadDocumentString(std::string(buffer, size), name, TDocKind::Html);
}

void THTMLViewer::ShowHtmlText(const std::string& source, const std::string& name) {
  LoadDocumentString(source, name, TDocKind::Html);
}

// Shows a text from memory. Unlike OpenFile it adds no history entry and does not look for a file:
// `name` only gives the document a name, against which relative names are resolved, and an
// optional destination after '#'.
void THTMLViewer::LoadDocumentString(const std::string& source, const std::string& name, TDocKind kind) {
  RefuseNestedLoad();
  if (Busy) return;
  StopAutoScroll();
  ChangeProcessing(true);
  PendingRefreshDelay = 0;
  std::string file, dest;
  SplitDestination(name, file, dest);
  {
    AtEnd finish{[&] {
      ProgressEnd();
      ChangeProcessing(false);
      InLayout = false;
    }};
    InLayout = true;
    const std::string oldName = DocFileName;
    // ExpandName still works with the previous page's DocBase and DocFileName here, so a relative
    // name is resolved against that page.
    DocFileName = file.empty() ? std::string() : ExpandName(file);
    DocKind = kind;
    SectionList->ProgressBase = 75;
    ProgressStart();
    PrepareLoad();
    CaretPos = 0;
    SelAnchor = -1;
    StopSound();
    DocSource = source;
    // Every kind other than HTML is read as plain text, so the picture branch is not reached from
    // here.
    Parse(kind == TDocKind::Html ? TDocKind::Html : TDocKind::Text, file, false);
    FinishParse();
    MarkVisitedLinks();
    // Two unnamed documents both have an empty name and would look like a reload of the same page;
    // the last argument sends an unnamed one to the top all the same.
    FirstScroll(dest, oldName, file.empty());
    PaintPanel_->Invalidate();
  }
  if (PendingRefreshDelay > 0 && OnMetaRefresh) OnMetaRefresh(this, PendingRefreshDelay, PendingRefreshUrl);
}

void THTMLViewer::FinishParse() {
  // The results are those of the latest parse, so they are copied into the viewer before
  // OnParseEnd runs foreign code.
  const TParseResults& results = LastParseResults();
  DocTitle = results.Title;
  // A base named by the page wins; otherwise the one given through SetPageBase applies.
  DocBase = results.Base.empty() ? AssignedBase : results.Base;
  DocBaseTarget = results.BaseTarget;
  if (OnParseEnd) OnParseEnd(this);
  if (InLayout) {
    SectionList->LoadBackground();
    FormatDocument();
    InLayout = false;
  }
}

// Chooses the first view of a loaded page. A destination that is found settles it; one that is not
// found is ignored. After that a new page starts at the top left, and a reloaded one goes back to
// the position the scroll bar still holds.
void THTMLViewer::FirstScroll(const std::string& dest, const std::string& oldName, bool emptyNameToTop) {
  if (!dest.empty() && JumpToAnchor(dest)) return;
  if (DocFileName != oldName || emptyNameToTop) {
    ScrollToY(0);
    HScrollBar_->SetPosition(0);
  } else {
    ScrollToY(VScrollBar_->Position32);
  }
}

// --- layout ------------------------------------------------------------------------

void THTMLViewer::LayoutPass(int width) {
  // Each pass starts from 0, so the width measured by an earlier, wider pass does not count in the
  // next bar test.
  DocWidth = 0;
  int curPos = 0;
  const int b = FBorderStyle == THTMLBorderStyle::htNone ? 0 : 2;
  DocHeight = SectionList->LayOut(PaintPanel_->MeasureCanvas(), 0, width, ClientHeight() - b, DocWidth, curPos);
  ++LayoutPasses;
  if (diag::TraceEnabled())
    diag::TraceTime("page of " + std::to_string(DocSource.size()) + " bytes laid out at the width " +
                    std::to_string(width));
}

// Finds the layout width and the need for a vertical bar together, since each depends on the
// other: a bar narrows the page, and a narrower page is often taller. Takes one to three passes
// over the parsed sections, without reading the source again.
void THTMLViewer::FormatDocument() {
  const bool wasInLayout = InLayout;
  InLayout = true;
  AtEnd restore{[&] { InLayout = wasInLayout; }};
  LayoutPasses = 0;
  const int b = FBorderStyle == THTMLBorderStyle::htNone ? 0 : 2;
  const int W = Width() - b;
  const bool vertical = FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
  const bool horizontal = FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth;
  // With a height of 400, a border of 2 and a bar of 16, a page of 398 or more needs the bar. One
  // of 382 to 397 needs it only if it is also wider than `spaceLeft`, because the horizontal bar
  // then takes the missing height; VBarWidth stands for that bar's height too.
  auto barNeeded = [&](int spaceLeft) {
    return DocHeight >= Height() - b ||
           (horizontal && DocHeight >= Height() - b - VBarWidth && DocWidth > spaceLeft);
  };
  if (!vertical) {
    LayoutPass(W);
  } else if ((FOptions & htShowVScroll) || DocSource.size() > 9999) {
    // With the bar always shown, or a source of 10000 bytes or more, the bar's width is taken off
    // from the start, which saves the trial passes.
    LayoutPass(W - VBarWidth);
  } else {
    LayoutPass(W);
    if (barNeeded(W - VBarWidth)) {
      LayoutPass(W - VBarWidth);
      // The narrow pass can remove its own reason. With W 798 and a bar of 16, a page 390 high and
      // 790 wide is over 782 and gets the narrow pass; if it then wraps to 780 at the same height,
      // it fits into 798 and goes back to the full width.
      if (!barNeeded(W)) LayoutPass(W);
    }
  }
  ArrangeScrollBars();
  if (Cursor() == ui::crIBeam) SetCursor(kTextCursor);
}

void THTMLViewer::Reformat() {
  if (Busy) return;
  ChangeProcessing(true);
  AtEnd finish{[&] {
    ProgressEnd();
    ChangeProcessing(false);
  }};
  // Taken before the layout as a section and an offset, so the same text stays in view although
  // the sections move.
  const TViewPosition pos = GetViewPosition();
  SectionList->ProgressBase = 0;
  ProgressStart();
  FormatDocument();
  SetViewPosition(pos);
}

// --- names -------------------------------------------------------------------------

void THTMLViewer::SetPageBase(const std::string& base) {
  // DocBase acts at once, while AssignedBase outlives it and serves later pages that name no base
  // of their own.
  DocBase = base;
  AssignedBase = base;
}

std::string THTMLViewer::ExpandName(const std::string& name) {
  const std::size_t scheme = name.find("://");
  if (scheme != std::string::npos && scheme > 0 &&
      text::AsciiLowerCase(name).find("file://") == std::string::npos)
    return name;
  std::string S = ExpandDosPath(TrimBlanks(name), FServerRoot);
  if (!S.empty() && S[0] == '\\') return FullFileName(S);
  if (S.size() >= 2 && S[1] == ':') return S;
  if (text::AsciiSameText(DocBase, "DosPath")) return S;
  if (!DocBase.empty()) return FullFileName(UrlToFilePath(DocBase) + S);
  return FullFileName(ExtractFilePath(DocFileName) + S);
}

// --- positions ----------------------------------------------------------------------

bool THTMLViewer::JumpToAnchor(const std::string& name) {
  // A leading '#' is optional and the look-up uses the upper-case form. On false nothing has been
  // scrolled, so FirstScroll can still choose another position.
  std::string id = name;
  if (!id.empty() && id[0] == '#') id.erase(0, 1);
  if (id.empty()) return false;
  TIDObject* object = SectionList->IDs.Lookup(text::AnsiUpperCase(id));
  if (!object) return false;
  ScrollToY(object->AnchorTop());
  HScrollBar_->SetPosition(0);
  // Same form as AddVisited and MarkVisitedLinks build for a link that starts with '#', so the two
  // compare equal.
  AddVisited(DocFileName + "#" + id);
  return true;
}

// Packs the section's number plus one into the high 32 bits and the distance from its top into the
// low ones. With the top at 1000 in section 2, which starts at 900, the result holds 3 and 100. A
// high part of 0 marks a plain y, used when no section is found.
TViewPosition THTMLViewer::GetViewPosition() {
  const int top = DocTop();
  int sectionY = 0, index = 0;
  if (!SectionList->SectionAtY(top, sectionY, index)) return top;
  const std::int64_t offset = std::int64_t{top} - sectionY;
  return (static_cast<TViewPosition>(index + 1) << 32) | static_cast<std::uint32_t>(offset);
}

void THTMLViewer::SetViewPosition(TViewPosition position) {
  std::int64_t y = static_cast<std::uint32_t>(position & 0xFFFFFFFF);
  const std::int64_t section = position >> 32;
  if (section != 0) {
    // A position saved from a longer document may name a section that is gone; the view then stays
    // where it is.
    if (section < 1 || section > static_cast<std::int64_t>(SectionList->PositionList.size())) return;
    y += SectionList->PositionList[static_cast<std::size_t>(section - 1)]->AnchorTop();
  }
  // The sum is made in 64 bits and limited before the cast, so a large offset cannot wrap into a
  // negative y.
  ScrollToY(static_cast<int>(std::clamp<std::int64_t>(y, 0, 0x7FFFFFFF)));
}

int THTMLViewer::DocTop() const { return SectionList->YOffset; }

void THTMLViewer::SetDocTop(int y) {
  // The outer max has to come last: a page of 300 in a panel of 400 gives the limit -100, which
  // must become 0. For a page of 1000 the same panel allows at most 600.
  const int top = std::max(0, std::min(y, DocHeight - PaintPanel_->Height()));
  if (top != SectionList->YOffset) ScrollToY(top);
}

int THTMLViewer::DocLeft() const { return HScrollBar_->Position(); }

void THTMLViewer::SetDocLeft(int x) {
  const int left = std::max(0, std::min(x, HScrollBar_->Max() - PaintPanel_->Width()));
  HScrollBar_->SetPosition(left);
  PaintPanel_->Invalidate();
}

// --- form data -----------------------------------------------------------------------

std::unique_ptr<TFormData> THTMLViewer::SaveFormData() { return SectionList->GetFormData(); }

void THTMLViewer::RestoreFormData(const TFormData* data) {
  if (!data) return;
  // Keeps ObjectClick from reporting clicks to the host while saved values are put into the
  // controls. Focus, blur and change events are not held back.
  RestoringForm = true;
  AtEnd done{[&] { RestoringForm = false; }};
  SectionList->SetFormData(*data);
}

void THTMLViewer::UseSharedImageCache(TStringBitmapList* cache) {
  if (OwnCache) {
    // The shown content is dropped and the list's pointer cleared before the viewer's own cache is
    // destroyed, so nothing points into it afterwards.
    SectionList->ResetContent();
    SectionList->ImageCache = nullptr;
    OwnCache.reset();
  }
  // Only the pointer is taken, so the caller has to keep the cache alive while this viewer uses
  // it. With null, the next load makes an own cache again.
  SectionList->ImageCache = cache;
  SectionList->PictureBudget = cache ? cache->Budget : std::make_shared<TPictureBudget>();
  OwnsPictureCache = false;
}

// --- document --------------------------------------------------------------------------

void THTMLViewer::ClearDocument() {
  // Does nothing during a load or layout. DocFileName, the history and the visited links are kept.
  if (Busy) return;
  StopAutoScroll();
  HoverTimer->SetEnabled(false);
  SectionList->ResetContent();
  // A shared cache is left alone, since other viewers may be using it.
  if (OwnsPictureCache && OwnCache) OwnCache->Clear();
  ApplyDefaults();
  DocBase.clear();
  AssignedBase.clear();
  DocBaseTarget.clear();
  DocTitle.clear();
  DocSource.clear();
  DocHeight = 0;
  DocWidth = 0;
  VScrollBar_->SetMax32(0);
  VScrollBar_->SetVisible(false);
  VScrollBar_->SetHeight(PaintPanel_->Height());
  HScrollBar_->SetVisible(false);
  CaretPos = 0;
  SelAnchor = -1;
  StopSound();
  Repaint();
}

// --- history ------------------------------------------------------------------------------

void THTMLViewer::AddHistory(const std::string& prevFile, const std::string& prevTitle, TDocKind prevKind,
                             std::unique_ptr<TFormData> prevFormData, TViewPosition prevPos) {
  // Form data that is not stored is freed with prevFormData on return.
  if (FHistoryMaxCount < 1 || DocFileName.empty()) return;
  if (prevFile == DocFileName && prevKind == DocKind && GetViewPosition() == prevPos) return;
  // The entry at HistIndex is the page being left; it receives the position that page had at that
  // moment. Lower indexes are newer pages, reached by going forward, and are dropped. With five
  // entries and HistIndex 2, two go, three stay and the new page makes four. The three lists must
  // keep equal length and order.
  if (!HistFiles.empty() && !prevFile.empty()) {
    const std::size_t at = static_cast<std::size_t>(HistIndex);
    HistFiles[at] = prevFile;
    HistTitles[at] = prevTitle;
    PositionObj* entry = HistEntries[at];
    entry->Pos = prevPos;
    entry->FileKind = prevKind;
    if (prevFile != DocFileName) entry->FormData = std::move(prevFormData);  // frees the list replaced
    for (int i = 0; i < HistIndex; ++i) {
      HistFiles.erase(HistFiles.begin());
      HistTitles.erase(HistTitles.begin());
      HistEntries.Extract(0);
    }
  }
  HistIndex = 0;
  auto entry = std::make_unique<PositionObj>();
  entry->Pos = GetViewPosition();
  entry->FileKind = DocKind;
  HistFiles.insert(HistFiles.begin(), DocFileName);
  HistEntries.Insert(0, std::move(entry));
  HistTitles.insert(HistTitles.begin(), DocTitle);
  // One removal is enough, because each call inserts one entry and SetHistoryMaxCount empties the
  // lists when the limit is lowered.
  if (static_cast<int>(HistFiles.size()) > FHistoryMaxCount) {
    const std::size_t at = static_cast<std::size_t>(FHistoryMaxCount);
    HistFiles.erase(HistFiles.begin() + static_cast<std::ptrdiff_t>(at));
    HistTitles.erase(HistTitles.begin() + static_cast<std::ptrdiff_t>(at));
    HistEntries.Extract(at);
  }
  if (OnHistoryChange) OnHistoryChange(this);
}

void THTMLViewer::EraseHistory() {
  const bool had = !HistFiles.empty();
  HistFiles.clear();
  HistTitles.clear();
  HistEntries.FreeAll();
  HistIndex = 0;
  if (had && OnHistoryChange) OnHistoryChange(this);
}

void THTMLViewer::SetHistoryMaxCount(int value) {
  if (value < 0 || value == FHistoryMaxCount) return;
  // A lower limit discards the whole history rather than its oldest part; a higher one keeps it.
  // At 0 AddHistory stores nothing.
  if (value < FHistoryMaxCount) EraseHistory();
  FHistoryMaxCount = value;
}

// --- visited links --------------------------------------------------------------------------

void THTMLViewer::AddVisited(const std::string& url) {
  // The list is ordered with the latest visit first. A known address only moves to the front; a
  // new one also marks the matching links of the current page. When the list is too long, the
  // oldest falls off the end.
  if (HostFrame || FVisitedMaxCount == 0) return;
  if (!VisitedUrls.empty() && text::AnsiSameText(VisitedUrls[0], url)) return;
  auto found = std::find_if(VisitedUrls.begin(), VisitedUrls.end(),
                            [&](const std::string& u) { return text::AnsiSameText(u, url); });
  if (found != VisitedUrls.end()) {
    VisitedUrls.erase(found);
  } else {
    for (TLinkRunBase* link : SectionList->Links) {
      auto* run = dynamic_cast<TFontObj*>(link);
      if (!run) continue;
      const std::string u = run->LinkUrl();
      const std::string expanded = !u.empty() && u[0] == '#' ? DocFileName + u : ExpandName(u);
      if (text::AnsiSameText(expanded, url)) run->MarkVisited(true);
    }
  }
  VisitedUrls.insert(VisitedUrls.begin(), url);
  if (static_cast<int>(VisitedUrls.size()) > FVisitedMaxCount)
    VisitedUrls.resize(static_cast<std::size_t>(FVisitedMaxCount));
}

// Needed after each load, because the links of the new page are new objects that know nothing of
// earlier visits.
void THTMLViewer::MarkVisitedLinks() {
  if (FVisitedMaxCount == 0 || VisitedUrls.empty()) return;
  for (TLinkRunBase* link : SectionList->Links) {
    auto* run = dynamic_cast<TFontObj*>(link);
    if (!run) continue;
    const std::string u = run->LinkUrl();
    const std::string expanded = !u.empty() && u[0] == '#' ? DocFileName + u : ExpandName(u);
    for (const std::string& visited : VisitedUrls) {
      if (text::AnsiSameText(expanded, visited)) {
        run->MarkVisited(true);
        break;
      }
    }
  }
}

void THTMLViewer::SetVisitedMaxCount(int value) {
  value = std::max(0, value);
  if (value == FVisitedMaxCount) return;
  FVisitedMaxCount = value;
  if (value > 0) {
    // Lowering the limit shortens the list but leaves marks already on the page. Only 0 also
    // clears those, as the code below does.
    if (static_cast<int>(VisitedUrls.size()) > value) VisitedUrls.resize(static_cast<std::size_t>(value));
    return;
  }
  VisitedUrls.clear();
  for (TLinkRunBase* link : SectionList->Links) {
    if (auto* run = dynamic_cast<TFontObj*>(link)) run->MarkVisited(false);
  }
  Repaint();
}

// --- setters ------------------------------------------------------------------------------------

bool THTMLViewer::ViewImages() const { return SectionList->ShowImages; }

// Ignored while busy. The page is not parsed again: its sections are laid out anew and the view
// returns to the same section and offset.
void THTMLViewer::SetViewImages(bool value) {
  if (value == SectionList->ShowImages || Busy) return;
  ui::TScreen& screen = ui::Screen();
  const ui::TCursor oldCursor = screen.Cursor();
  screen.SetCursor(ui::crHourGlass);
  ChangeProcessing(true);
  AtEnd finish{[&] {
    ChangeProcessing(false);
    screen.SetCursor(oldCursor);
  }};
  SectionList->ShowImages = value;
  if (!SectionList->Empty()) {
    SectionList->LoadBackground();
    const TViewPosition pos = GetViewPosition();
    FormatDocument();
    SetViewPosition(pos);
  }
  Repaint();
}

void THTMLViewer::SetDefBackground(std::int32_t color) {
  if (Busy) return;
  FBackground = color;
  SectionList->SetBackgroundColor(color);
  PaintPanel_->SetColor(static_cast<ui::TColor>(color));
  Repaint();
}

void THTMLViewer::SetBorderStyle(THTMLBorderStyle style) {
  if (style == FBorderStyle) return;
  FBorderStyle = style;
  UpdateFocusBorder();
}

void THTMLViewer::SetDefPreFontName(const std::string& name) {
  if (text::AnsiSameText(name, SectionList->PreFontName)) return;
  FPreFontName = name;
  SectionList->PreFontName = name.substr(0, 32);
}

// Stored twice: the list's field changes at once, and the viewer's copy is what ApplyDefaults
// hands over at the next load. The two link colour setters below work the same way.
void THTMLViewer::SetDefHotSpotColor(std::int32_t color) {
  FHotSpotColor = color;
  SectionList->HotSpotColor = color;
}

void THTMLViewer::SetDefVisitedLinkColor(std::int32_t color) {
  FVisitedColor = color;
  SectionList->VisitedLinkColor = color;
}

void THTMLViewer::SetDefOverLinkColor(std::int32_t color) {
  FOverColor = color;
  SectionList->OverLinkColor = color;
}

void THTMLViewer::SetImageCacheCount(int value) {
  // 30 becomes 20 and -1 becomes 0. The cache may not exist yet, hence the test below.
  value = std::clamp(value, 0, 20);
  if (value == FImageCacheCount) return;
  FImageCacheCount = value;
  if (SectionList->ImageCache) SectionList->ImageCache->SetMaxAge(value);
}

void THTMLViewer::SetNoSelect(bool value) {
  if (value == FNoSelect) return;
  FNoSelect = value;
  if (value) {
    SectionList->SelStart = -1;
    SectionList->SelEnd = -1;
    Repaint();
  }
}

void THTMLViewer::SetScrollBars(TScrollStyle value) {
  if (value == FScrollBars) return;
  FScrollBars = value;
  // A change of bars alters the width left for the page and so needs a new layout, but not during
  // construction.
  if (InCreation) return;
  ChangeProcessing(true);
  AtEnd finish{[&] { ChangeProcessing(false); }};
  FormatDocument();
  Repaint();
}

void THTMLViewer::SetServerRoot(const std::string& root) {
  std::string s(TrimBlanks(root));
  // One trailing backslash is removed, so a root given with or without it is stored alike.
  if (!s.empty() && s.back() == '\\') s.pop_back();
  FServerRoot = s;
}

// 0.1 becomes 0.25 and 9 becomes 4. NaN needs its own test because std::clamp would return it
// unchanged, every comparison with it being false.
double ClampPrintScale(double scale) {
  // A value that is not a number keeps the default scale.
  return std::isnan(scale) ? 1.0 : std::clamp(scale, 0.25, 4.0);
}

void THTMLViewer::SetPrintScale(double value) { FPrintScale = ClampPrintScale(value); }

// Passes on the flags that the section list keeps for itself. Others, such as htShowVScroll, are
// read from FOptions when needed and act from the next layout.
void THTMLViewer::SethtOptions(ThtmlViewerOptions options) {
  if (options == FOptions && !InCreation) return;
  FOptions = options;
  SectionList->LinksActive = (options & htOverLinksActive) != 0;
  SectionList->PrintTableBackground = (options & htPrintTableBackground) != 0;
  SectionList->PrintMonochromeBlack = (options & htPrintMonochromeBlack) != 0;
  SectionList->ShowDummyCaret = (options & htShowDummyCaret) != 0;
}

void THTMLViewer::SetOnBitmapRequest(TGetBitmapEvent handler) {
  // The viewer's copy is made first, since the move below leaves `handler` without its target. The
  // other setters that fill two places keep the same order.
  FOnBitmapRequest = handler;
  SectionList->OnBitmapRequest = std::move(handler);
}
void THTMLViewer::SetOnImageRequest(TGetImageEvent handler) {
  FOnImageRequest = handler;
  SectionList->OnImageRequest = std::move(handler);
}
// Reaches the build host at the start of a parse, so a handler set now serves the next page.
void THTMLViewer::SetOnScript(TScriptEvent handler) { FOnScript = std::move(handler); }
void THTMLViewer::SetOnFileBrowse(TFileBrowseEvent handler) { FOnFileBrowse = std::move(handler); }
void THTMLViewer::SetOnObjectClick(TObjectClickEvent handler) { FOnObjectClick = std::move(handler); }
void THTMLViewer::SetOnObjectFocus(TObjectClickEvent handler) { FOnObjectFocus = std::move(handler); }
void THTMLViewer::SetOnObjectBlur(TObjectClickEvent handler) { FOnObjectBlur = std::move(handler); }
void THTMLViewer::SetOnObjectChange(TObjectClickEvent handler) { FOnObjectChange = std::move(handler); }
void THTMLViewer::SetOnPanelCreate(TPanelCreateEvent handler) {
  FOnPanelCreate = handler;
  SectionList->OnPanelCreate = std::move(handler);
}
void THTMLViewer::SetOnPanelDestroy(TPanelDestroyEvent handler) {
  FOnPanelDestroy = handler;
  SectionList->OnPanelDestroy = std::move(handler);
}
void THTMLViewer::SetOnPanelPrint(TPanelPrintEvent handler) {
  FOnPanelPrint = handler;
  SectionList->OnPanelPrint = std::move(handler);
}
void THTMLViewer::SetOnFormSubmit(TFormSubmitEvent handler) { FOnFormSubmit = std::move(handler); }

// --- the document's host ------------------------------------------------------------------------

void THTMLViewer::InvalidatePanel() { PaintPanel_->Invalidate(); }
void THTMLViewer::InvalidatePanelRect(const gfx::Rect& rect) { PaintPanel_->InvalidateRect(rect); }
std::unique_ptr<TDocumentTimer> THTMLViewer::CreateTimer() { return MakeControlTimer(this); }

void THTMLViewer::PassKey(int key) {
  std::uint16_t k = static_cast<std::uint16_t>(key);
  KeyDown(k, 0);
}

void THTMLViewer::ObjectClick(TFormControlObj* control, const std::string& text) {
  if (!RestoringForm && FOnObjectClick) FOnObjectClick(this, control, text);
}
void THTMLViewer::ObjectFocus(TFormControlObj* control, const std::string& text) {
  if (FOnObjectFocus) FOnObjectFocus(this, control, text);
}
void THTMLViewer::ObjectBlur(TFormControlObj* control, const std::string& text) {
  if (FOnObjectBlur) FOnObjectBlur(this, control, text);
}
void THTMLViewer::ObjectChange(TFormControlObj* control, const std::string& text) {
  if (FOnObjectChange) FOnObjectChange(this, control, text);
}
bool THTMLViewer::FileBrowse(TFormControlObj* edit, std::string& name) {
  if (!FOnFileBrowse) return false;
  FOnFileBrowse(this, edit, name);
  // True says that a handler was asked, not that it changed `name`.
  return true;
}

// --- callbacks -----------------------------------------------------------------------------------

void THTMLViewer::MetaHandler(void* Sender, const std::string& HttpEq, const std::string& Name,
                              const std::string& Content) {
  // OnMeta sees every entry, refreshes included. A refresh is only recorded here, and the load
  // raises it once it has finished; with several in a page, the last valid one counts.
  if (OnMeta) OnMeta(static_cast<TObject*>(this), HttpEq, Name, Content);
  if (!OnMetaRefresh || !text::AsciiSameText(HttpEq, "refresh")) return;
  const std::size_t semi = Content.find(';');
  // "5; url=next.htm" gives the delay 5 and the address "next.htm". Without a semicolon the whole
  // text must be the number.
  int delay = DelayOf(semi == std::string::npos ? std::string_view(Content) : std::string_view(Content).substr(0, semi));
  if (delay < 0) return;
  // 0 already stands for no refresh, so an immediate one is stored as 1.
  if (delay == 0) delay = 1;
  // Searched in a lower-case copy of equal length, so the position also fits the original, from
  // which the address is cut with its case kept.
  const std::size_t url = text::AsciiLowerCase(Content).find("url=");
  PendingRefreshUrl = url == std::string::npos ? std::string() : Content.substr(url + 4);
  PendingRefreshDelay = delay;
}

void THTMLViewer::SyncPanelColor() {
  PaintPanel_->SetColor(static_cast<ui::TColor>(SectionList->BackgroundColor) | 0x02000000u);
}

void THTMLViewer::ProgressStart() {
  if (OnProgress) OnProgress(this, ThtProgressStage::psStarting, 0);
}
void THTMLViewer::ProgressStep(int percent) {
  if (OnProgress) OnProgress(this, ThtProgressStage::psRunning, percent);
}
void THTMLViewer::ProgressEnd() {
  if (OnProgress) OnProgress(this, ThtProgressStage::psEnding, 100);
}

void THTMLViewer::ChangeProcessing(bool on) {
  // A switch, not a counter: a second "on" is ignored and the first "off" ends the state. Busy
  // changes before the event, so the handler sees the new value, and OnProcessing is raised only
  // on a real change.
  if (Busy == on) return;
  Busy = on;
  if (OnProcessing) OnProcessing(this, on);
}
