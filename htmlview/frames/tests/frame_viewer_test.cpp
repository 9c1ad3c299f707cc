// The frame viewer on real frame pages: loads, settings, busy state, frame
// sets and sizes, border dragging, histories, link targets and frame
// content.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "htmlview/frames/frame_viewer.h"
#include "htmlview/images/image_cache.h"
#include "htmlview/viewer/paint_panel.h"
#include "platform/files/files.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/menus.h"
#include "platform/ui/tests/ui_test_support.h"

namespace ui = platform::ui;
using platform::ui::testing::MovePointer;

namespace {

// "*,*,...": n equal shares.
std::string Shares(int n) {
  std::string s = "*";
  for (int i = 1; i < n; ++i) s += ",*";
  return s;
}

// n FRAME elements of that source ("" for none).
std::string Frames(int n, const std::string& src = "") {
  std::string s;
  for (int i = 0; i < n; ++i) s += src.empty() ? "<frame>" : "<frame src=\"" + src + "\">";
  return s;
}

// A frame-set document of `rows` rows of `cols` frames of that source.
std::string Grid(int rows, int cols, const std::string& src) {
  std::string s = "<frameset rows=\"" + Shares(rows) + "\">";
  for (int r = 0; r < rows; ++r) s += "<frameset cols=\"" + Shares(cols) + "\">" + Frames(cols, src) + "</frameset>";
  return s + "</frameset>";
}

class FrameViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application();
    dir = std::filesystem::temp_directory_path() / ("frame_viewer_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto& entry : std::filesystem::directory_iterator(TEST_DATA_DIR))
      std::filesystem::copy(entry.path(), dir / entry.path().filename());
    oldRoot = platform::files::CatalogRoot();
    platform::files::SetCatalogRoot(dir);
    form = new ui::TCustomForm(nullptr);
    form->SetBounds(10, 10, 604, 404);
    fv = new TFrameViewer(form);
    fv->SetParent(form);
    fv->SetAlign(ui::TAlign::alClient);
    fv->OnProcessing = [this](TObject*, bool on) { processing.push_back(on); };
    form->Show();
    Pump();
  }
  void TearDown() override {
    delete form;
    Pump();
    platform::files::SetCatalogRoot(oldRoot);
    std::filesystem::remove_all(dir);
  }
  static void Pump() {
    for (int i = 0; i < 3; ++i) ui::Application().ProcessMessages();
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
  TFrameSet* Set() const { return fv->FCurFrameSet.get(); }
  TfvFrame* Frame(int i) const { return Set()->FFrames.at(static_cast<std::size_t>(i)); }
  THTMLViewer* ViewerOf(int i) const { return Frame(i)->FChildViewer; }
  std::string FileOf(int i) const {
    THTMLViewer* v = ViewerOf(i);
    return v ? v->PageFile() : std::string("-");
  }
  // A click on a link in a child viewer, as the viewer reports it.
  bool Click(THTMLViewer* v, const std::string& url, const std::string& target = "") {
    // The clicked viewer took the focus with the press.
    Set()->FActiveViewer = v;
    v->OverTarget = target;
    bool handled = false;
    fv->ChildHotSpotClick(v, url, handled);
    Pump();
    return handled;
  }

  // A point of the viewer's paint panel over a link to `url`.
  static bool FindLink(THTMLViewer* v, const std::string& url, QPoint& at) {
    std::string title;
    TFormControlObj* control = nullptr;
    std::unique_ptr<TUrlTarget> link;
    for (int y = 1; y < v->PaintPanel()->Height(); y += 3)
      for (int x = 1; x < v->PaintPanel()->Width(); x += 3)
        if ((v->LinkAtPoint(x, y, title, control, link) & 1) && link->Url == url) {
          at = QPoint(x, y);
          return true;
        }
    return false;
  }
  // A real click with the mouse on the link, once the page shows it: on a
  // real X server a busy machine may hand the frames their sizes, and so
  // their pages' layouts, a few event rounds later.
  void ClickLink(THTMLViewer* v, const std::string& url) {
    QPoint at;
    ASSERT_TRUE(QTest::qWaitFor([&] { return FindLink(v, url, at); }, platform::ui::testing::kHangMs)) << url;
    QWidget* panel = v->PaintPanel()->Widget();
    ASSERT_TRUE(MovePointer(panel, at));
    Pump();
    QTest::mouseClick(panel, Qt::LeftButton, {}, at);
    for (int i = 0; i < 5; ++i) Pump();
  }

  std::filesystem::path dir, oldRoot;
  ui::TCustomForm* form = nullptr;
  TFrameViewer* fv = nullptr;
  std::vector<bool> processing;
};

// --- the control ------------------------------------------------------------------------------

TEST_F(FrameViewerTest, MissingFileIsReportedWithoutItsDestination) {
  try {
    fv->LoadDocument("\\missing.htm#top");
    FAIL() << "no error";
  } catch (const EfvLoadError& e) {
    EXPECT_STREQ(e.what(), "Can't locate file: \\missing.htm");
  }
  EXPECT_EQ(fv->ChildViewerCount(), 0);
}

TEST_F(FrameViewerTest, PlainPageAndFrameSetPageLoad) {
  fv->LoadDocument("\\plain.htm#a");
  ASSERT_EQ(fv->ChildViewerCount(), 1);
  EXPECT_EQ(fv->CurrentTitle(), "Plain page");
  EXPECT_GT(fv->CurrentViewer()->GetViewPosition(), 0) << "scrolled to the anchor";
  fv->LoadDocument("\\two.htm");
  EXPECT_EQ(fv->CurrentTitle(), "Two frames");
  ASSERT_EQ(fv->ChildViewerCount(), 2);
  EXPECT_EQ(Set()->FFrames.size(), 2u);
  EXPECT_EQ(Frame(0)->Width(), 100);
  EXPECT_EQ(Frame(0)->Height(), Frame(1)->Height());
  EXPECT_EQ(processing, (std::vector<bool>{true, false, true, false}));
  auto& edges = fv->ViewerEdges();
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[0].first, "ltb");
  EXPECT_EQ(edges[1].first, "trb");
}

TEST_F(FrameViewerTest, SameFileLoadedAgainKeepsTheSet) {
  fv->SetHistoryMaxCount(10);
  fv->LoadDocument("\\plain.htm");
  TFrameSet* set = Set();
  fv->LoadDocument("\\PLAIN.HTM#a");
  EXPECT_EQ(Set(), set);
  EXPECT_EQ(fv->FHistory.size(), 2u);
  EXPECT_EQ(fv->FHistorySets[0], fv->FHistorySets[1]);
  std::filesystem::create_directories(dir / "sub");
  fv->LoadDocument("\\sub\\..\\Plain.htm");
  EXPECT_EQ(Set(), set) << "names compare expanded and normalised";
  EXPECT_EQ(fv->FHistory.size(), 3u);
  const TViewPosition scrolled = fv->CurrentViewer()->GetViewPosition();
  const int livesBefore = TSubFrameSet::LiveSets;
  fv->HistoryBack();
  EXPECT_EQ(Set(), set) << "no new page";
  EXPECT_EQ(TSubFrameSet::LiveSets, livesBefore);
  EXPECT_NE(fv->CurrentViewer()->GetViewPosition(), scrolled);
}

TEST_F(FrameViewerTest, ReloadSearchAndFocusUseTheCurrentViewer) {
  EXPECT_FALSE(fv->SearchText(u"Anchor", false, false));
  fv->LoadDocument("\\plain.htm#a");
  const TViewPosition pos = fv->CurrentViewer()->GetViewPosition();
  processing.clear();
  fv->ReloadDocuments();
  EXPECT_EQ(fv->CurrentViewer()->GetViewPosition(), pos);
  EXPECT_EQ(processing, (std::vector<bool>{true, false}));
  EXPECT_TRUE(fv->SearchText(u"plain page", false, false));
  EXPECT_FALSE(fv->SearchText(u"no such words", false, false));
  fv->SetFocus();
  Pump();
  EXPECT_TRUE(fv->CurrentViewer()->ContainsControl(ui::Screen().ActiveControl()));
}

// With no active frame, Find searches the frames in document order from the
// first, and the frame that holds the text becomes the active one, where the
// next search goes on; Refresh keeps the active frame.
TEST_F(FrameViewerTest, FindWithoutAnActiveFrameSearchesTheFramesInOrder) {
  fv->LoadDocument("\\two.htm");
  // Frame A holds a frame set whose viewers were made after B's.
  Click(ViewerOf(0), "self_set.htm");
  ASSERT_EQ(fv->ChildViewerCount(), 3);
  ASSERT_EQ(fv->ChildViewerAt(0), Set()->FindFrameName("B")->FChildViewer) << "B's viewer is the oldest";
  THTMLViewer* a1 = ViewerOf(1);
  THTMLViewer* a2 = ViewerOf(2);
  THTMLViewer* b1 = ViewerOf(3);
  struct Case {
    const char16_t* text;
    THTMLViewer* found;  // none: not found
  };
  const Case cases[] = {
      {u"Page b1", b1}, {u"to a2", a1}, {u"Page a2", a2}, {u"no such words", nullptr},
  };
  for (const Case& c : cases) {
    Set()->FActiveViewer = nullptr;
    for (THTMLViewer* v : {a1, a2, b1}) v->SetCaretIndex(0);
    EXPECT_EQ(fv->SearchText(c.text, false, false), c.found != nullptr);
    EXPECT_EQ(fv->CurrentViewer(), c.found);
  }
  Set()->FActiveViewer = nullptr;
  ASSERT_TRUE(fv->SearchText(u"Page a2", false, false));
  EXPECT_FALSE(fv->SearchText(u"Page b1", false, false)) << "the next search stays in the active frame";
  fv->ReloadDocuments();
  EXPECT_EQ(fv->CurrentViewer(), a2) << "Refresh keeps the active frame";
  EXPECT_TRUE(fv->SearchText(u"Page a2", false, false));
}

TEST_F(FrameViewerTest, FailedLoadFromAClickLeavesThePageAndIsShown) {
  fv->LoadDocument("\\two.htm");
  std::vector<std::u16string> shown;
  ui::SetMessageBoxHook([&](ui::TWinControl*, const std::u16string& text, const std::u16string&, unsigned) {
    shown.push_back(text);
    return ui::IDOK;
  });
  THTMLViewer* v = ViewerOf(0);
  ui::Application().Guard(v, [&] { Click(v, "gone.htm", "_top"); });
  ui::SetMessageBoxHook(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(fv->CurrentTitle(), "Two frames");
  EXPECT_FALSE(fv->IsBusy());
  EXPECT_EQ(fv->ChildViewerCount(), 2);
}

TEST_F(FrameViewerTest, BusyChildSwallowsLoadsAndClicks) {
  fv->LoadDocument("\\two.htm");
  processing.clear();
  int hostClicks = 0;
  fv->OnHotSpotTargetClick = [&](TObject*, const std::string&, const std::string&, bool&) { ++hostClicks; };
  fv->ChildProcessing(ViewerOf(0), true);
  fv->ChildProcessing(ViewerOf(1), true);
  EXPECT_TRUE(fv->IsBusy());
  fv->LoadDocument("\\plain.htm");
  EXPECT_EQ(fv->CurrentTitle(), "Two frames");
  EXPECT_TRUE(Click(ViewerOf(0), "a2.htm"));
  EXPECT_EQ(hostClicks, 0);
  EXPECT_EQ(FileOf(0), fv->ExpandFrameName("a1.htm"));
  fv->SetViewImages(false);
  EXPECT_TRUE(fv->ViewImages()) << "kept while busy";
  EXPECT_EQ(processing, std::vector<bool>{true});
  // A busy viewer that goes away does not keep the control busy.
  fv->ChildProcessing(ViewerOf(0), false);
  Frame(1)->DropViewer();
  Pump();
  EXPECT_FALSE(fv->IsBusy());
  EXPECT_EQ(processing, (std::vector<bool>{true, false}));
}

TEST_F(FrameViewerTest, OptionsReachEveryChildViewerAlsoLaterOnes) {
  fv->LoadDocument("\\two.htm");
  fv->SetfvOptions(0xFC);
  const ThtmlViewerOptions expected =
      htOverLinksActive | htNoLinkUnderline | htPrintTableBackground | htPrintMonochromeBlack | htShowVScroll;
  for (int i = 0; i < fv->ChildViewerCount(); ++i) {
    EXPECT_EQ(fv->ChildViewerAt(i)->htOptions() & expected, expected);
    EXPECT_EQ(fv->ChildViewerAt(i)->BorderStyle(), THTMLBorderStyle::htNone);
  }
  fv->LoadDocument("\\parent_link.htm");
  ASSERT_GE(fv->ChildViewerCount(), 3);
  for (int i = 0; i < fv->ChildViewerCount(); ++i) {
    EXPECT_EQ(fv->ChildViewerAt(i)->htOptions() & expected, expected);
    EXPECT_EQ(fv->ChildViewerAt(i)->BorderStyle(), THTMLBorderStyle::htNone);
  }
}

TEST_F(FrameViewerTest, NamesAreToldByTheirExtension) {
  struct Case {
    const char* name;
    bool picture, text;
  } cases[] = {
      {"a.gif", true, false},  {"A.JPEG", true, false}, {"a.jpegx", true, false}, {"a.png", true, false},
      {"a.bmp", true, false},  {"a.jpg", true, false},  {"a.txt", false, true},   {"a.TXT", false, true},
      {"a.htm", false, false}, {"a.html", false, false}, {"a", false, false},     {"dir.gif\\a", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPictureName(c.name), c.picture) << c.name;
    EXPECT_EQ(IsTextName(c.name), c.text) << c.name;
  }
  std::string file, dest;
  SplitDestination("a.htm#" + std::string(300, 'x'), file, dest);
  EXPECT_EQ(file, "a.htm");
  EXPECT_EQ(dest.size(), 255u);
}

TEST_F(FrameViewerTest, SettersGuardTheirValues) {
  fv->LoadDocument("\\two.htm");
  fv->SetDefFontName("times new roman");
  EXPECT_EQ(fv->DefFontName(), "Times New Roman");
  fv->SetDefFontName("Arial");
  EXPECT_EQ(ViewerOf(0)->DefFontName, "Arial");
  fv->SetHistoryMaxCount(-1);
  EXPECT_EQ(fv->HistoryMaxCount(), 0);
  fv->SetServerRoot("  c:\\root\\ ");
  EXPECT_EQ(fv->ServerRoot(), "c:\\root");
  fv->SetVisitedMaxCount(-5);
  EXPECT_EQ(fv->VisitedMaxCount(), 0);
  fv->SetDefFontSize(14);
  EXPECT_EQ(ViewerOf(1)->DefFontSize, 14);
  // Palette dithering changes only on an 8-bit display.
  EXPECT_TRUE(fv->PaletteDither());
  fv->SetPaletteDither(false);
  EXPECT_TRUE(fv->PaletteDither());
  {
    platform::gfx::ScopedDisplayDepth palette(8);
    fv->SetPaletteDither(false);
    EXPECT_FALSE(fv->PaletteDither());
    fv->SetPaletteDither(true);
    EXPECT_TRUE(fv->PaletteDither());
  }
  // Event setters reach the current viewers, and later ones copy the handler.
  int clicks = 0;
  fv->SetOnObjectClick([&](TObject*, TFormControlObj*, const std::string&) { ++clicks; });
  ASSERT_TRUE(ViewerOf(0)->OnObjectClick());
  ViewerOf(0)->OnObjectClick()(ViewerOf(0), nullptr, "");
  fv->LoadDocument("\\plain.htm");
  ASSERT_TRUE(ViewerOf(0)->OnObjectClick());
  ViewerOf(0)->OnObjectClick()(ViewerOf(0), nullptr, "");
  EXPECT_EQ(clicks, 2);
}

// The settings live on the frame viewer's base class; the control's own
// cursor is the child viewers' cursor too.
TEST_F(FrameViewerTest, SettingsOfTheBaseAndTheCursorReachChildViewers) {
  fv->LoadDocument("\\two.htm");
  TFVBase& base = *fv;
  EXPECT_EQ(base.Cursor(), 2) << "the viewer's text cursor";
  ui::TWinControl& control = *fv;
  control.SetCursor(1);
  EXPECT_EQ(base.Cursor(), 1);
  for (int i = 0; i < fv->ChildViewerCount(); ++i) EXPECT_EQ(fv->ChildViewerAt(i)->Cursor(), 1);
  base.SetDefFontSize(15);
  base.SetMarginWidth(3);
  base.SetHistoryMaxCount(4);
  base.SetVisitedMaxCount(7);
  fv->LoadDocument("\\plain.htm");
  THTMLViewer* later = fv->ChildViewerAt(0);
  EXPECT_EQ(later->Cursor(), 1);
  EXPECT_EQ(later->DefFontSize, 15);
  EXPECT_EQ(later->MarginWidth, 3);
  EXPECT_EQ(base.HistoryMaxCount(), 4);
  EXPECT_EQ(base.VisitedMaxCount(), 7);
}

// Every event the frame viewer hands on through a setter can be read back;
// it reaches the child viewers of the page shown and those made later, and
// cleared, leaves them all.
TEST_F(FrameViewerTest, EventsWithSettersCanBeReadBack) {
  auto any = [](auto&&...) {};
  struct Case {
    const char* name;
    std::function<void(bool)> set;  // a handler, or none
    std::function<bool()> read;
    std::function<bool(THTMLViewer*)> child;
  };
#define EVENT_CASE(Name, ChildHas)                                \
  Case {                                                          \
    #Name, [&](bool on) {                                         \
      if (on) fv->Set##Name(any);                                 \
      else fv->Set##Name(nullptr);                                \
    },                                                            \
        [&] { return static_cast<bool>(fv->Name()); },            \
        [](THTMLViewer* c) { return static_cast<bool>(ChildHas); } \
  }
  const Case cases[] = {
      EVENT_CASE(OnMeta, c->OnMeta),
      EVENT_CASE(OnLink, c->OnLink),
      EVENT_CASE(OnScript, c->OnScript()),
      EVENT_CASE(OnRightClick, c->OnRightClick),
      EVENT_CASE(OnImageClick, c->OnImageClick),
      EVENT_CASE(OnImageOver, c->OnImageOver),
      EVENT_CASE(OnParseBegin, c->OnParseBegin),
      EVENT_CASE(OnParseEnd, c->OnParseEnd),
      EVENT_CASE(OnObjectClick, c->OnObjectClick()),
      EVENT_CASE(OnObjectFocus, c->OnObjectFocus()),
      EVENT_CASE(OnObjectBlur, c->OnObjectBlur()),
      EVENT_CASE(OnObjectChange, c->OnObjectChange()),
      EVENT_CASE(OnFileBrowse, c->OnFileBrowse()),
      EVENT_CASE(OnMouseDouble, c->OnMouseDouble),
      EVENT_CASE(OnPanelCreate, c->OnPanelCreate()),
      EVENT_CASE(OnPanelDestroy, c->OnPanelDestroy()),
      EVENT_CASE(OnPanelPrint, c->OnPanelPrint()),
      EVENT_CASE(OnPrintHeader, c->OnPrintHeader),
      EVENT_CASE(OnPrintFooter, c->OnPrintFooter),
      EVENT_CASE(OnFormSubmit, c->OnFormSubmit()),
      EVENT_CASE(OnBitmapRequest, c->OnBitmapRequest()),
      EVENT_CASE(OnImageRequest, c->OnImageRequest()),
      EVENT_CASE(OnProgress, c->OnProgress),
  };
#undef EVENT_CASE
  auto children = [&](const Case& c) {
    int with = 0;
    for (int i = 0; i < fv->ChildViewerCount(); ++i) with += c.child(fv->ChildViewerAt(i)) ? 1 : 0;
    return with;
  };
  fv->LoadDocument("\\two.htm");
  for (const Case& c : cases) {
    EXPECT_FALSE(c.read()) << c.name;
    c.set(true);
    EXPECT_TRUE(c.read()) << c.name;
    EXPECT_EQ(children(c), 2) << c.name;
  }
  fv->LoadDocument("\\plain.htm");
  for (const Case& c : cases) {
    EXPECT_EQ(children(c), 1) << c.name << ", a viewer made later";
    c.set(false);
    EXPECT_FALSE(c.read()) << c.name;
    EXPECT_EQ(children(c), 0) << c.name;
  }
}

// A frame-set document's include comments, background sound and scripts
// reach the frame viewer's events, at the top and in a frame.
TEST_F(FrameViewerTest, FrameSetDocumentsRaiseTheFrameViewersEvents) {
  Write("events_set.htm",
        "<html><head><title>Set of <!--#Date--></title><bgsound src=tune.wav loop=2>"
        "<script language=x>go()</script></head>"
        "<frameset cols=*,*><frame src=a1.htm><frame src=b1.htm></frameset></html>");
  Write("holder.htm", "<frameset cols=*,*><frame src=events_set.htm><frame src=b1.htm></frameset>");
  std::vector<std::string> seen;
  fv->OnInclude = [&](void* sender, const std::string& command, std::vector<std::string>, std::string& text) {
    EXPECT_EQ(sender, fv);
    seen.push_back("include " + command);
    text = "today";
  };
  fv->OnSoundRequest = [&](void*, const std::string& src, int loop, bool terminate) {
    if (!terminate) seen.push_back("sound " + src + " " + std::to_string(loop));
  };
  fv->SetOnScript([&](void*, const std::string&, const std::string& language, const std::string& script) {
    seen.push_back("script " + language + " " + script);
  });
  fv->LoadDocument("\\events_set.htm");
  EXPECT_EQ(fv->CurrentTitle(), "Set of today");
  const std::vector<std::string> once = {"include Date", "sound tune.wav 2", "script x go()"};
  EXPECT_EQ(seen, once);
  seen.clear();
  fv->LoadDocument("\\holder.htm");
  EXPECT_EQ(seen, once);
}

// Print settings and events reach the viewers of the page shown and every
// viewer made later; the scale is kept within 0.25..4.0.
TEST_F(FrameViewerTest, PrintSettingsAndEventsReachLiveAndLaterChildViewers) {
  fv->LoadDocument("\\two.htm");
  ASSERT_GE(fv->ChildViewerCount(), 2);
  fv->SetPrintMarginLeft(1.5);
  fv->SetPrintMarginRight(2.5);
  fv->SetPrintMarginTop(0.5);
  fv->SetPrintMarginBottom(3.0);
  fv->SetPrintScale(9);
  EXPECT_EQ(fv->PrintScale(), 4.0);
  int headers = 0, footers = 0, panels = 0;
  fv->SetOnPrintHeader([&](TObject*, platform::gfx::Canvas&, int, int, int, bool&) { ++headers; });
  fv->SetOnPrintFooter([&](TObject*, platform::gfx::Canvas&, int, int, int, bool&) { ++footers; });
  fv->SetOnPanelPrint([&](void*, ThvPanel*) { ++panels; });
  auto check = [&](const char* when) {
    for (int i = 0; i < fv->ChildViewerCount(); ++i) {
      THTMLViewer* v = fv->ChildViewerAt(i);
      EXPECT_EQ(v->PrintMarginLeft, 1.5) << when;
      EXPECT_EQ(v->PrintMarginRight, 2.5) << when;
      EXPECT_EQ(v->PrintMarginTop, 0.5) << when;
      EXPECT_EQ(v->PrintMarginBottom, 3.0) << when;
      EXPECT_EQ(v->PrintScale(), 4.0) << when;
      ASSERT_TRUE(v->OnPrintHeader && v->OnPrintFooter && v->Document()->OnPanelPrint) << when;
      platform::gfx::Canvas canvas;
      bool stop = false;
      v->OnPrintHeader(v, canvas, 1, 100, 100, stop);
      v->OnPrintFooter(v, canvas, 1, 100, 100, stop);
      v->Document()->OnPanelPrint(v, nullptr);
    }
  };
  check("live");
  const int live = fv->ChildViewerCount();
  EXPECT_EQ(headers, live);
  EXPECT_EQ(footers, live);
  EXPECT_EQ(panels, live);
  fv->LoadDocument("\\plain.htm");
  check("later");
  fv->SetPrintScale(0.01);
  EXPECT_EQ(fv->PrintScale(), 0.25);
  EXPECT_EQ(ViewerOf(0)->PrintScale(), 0.25);
}

// --- frame sets --------------------------------------------------------------------------------

TEST_F(FrameViewerTest, BordersSizesAndNoResize) {
  form->SetBounds(10, 10, 404, 404);
  Pump();
  fv->LoadDocument("\\sized.htm");
  TFrameSet* set = Set();
  ASSERT_EQ(set->FList.size(), 3u);
  EXPECT_TRUE(set->FRows);
  EXPECT_EQ(set->FBorderSize, 5);
  EXPECT_EQ(set->FInset, 0);
  EXPECT_EQ(set->BevelOuter(), ui::TBevelCut::bvNone);
  EXPECT_EQ(Frame(0)->BevelWidth(), 5);
  const int h = set->ClientHeight();
  EXPECT_EQ(Frame(0)->Height(), 100 * h / (100 + (h - 100) / 3 * 3));
  EXPECT_TRUE(set->FBorderFixed[1]);
  EXPECT_TRUE(set->FBorderFixed[2]);
  EXPECT_FALSE(set->FBorderFixed[0]);
  EXPECT_EQ(Frame(2)->FChildViewer, nullptr) << "a frame without SRC stays empty";
  EXPECT_TRUE(Frame(2)->FViewerMouse);

  fv->LoadDocument("\\two.htm");
  EXPECT_EQ(Set()->FBorderSize, 2) << "no BORDER";
  EXPECT_EQ(Frame(0)->BevelWidth(), 2);
  Write("b0.htm", "<frameset border=0 cols=*,*><frame src=a1.htm><frame src=b1.htm></frameset>");
  fv->LoadDocument("\\b0.htm");
  EXPECT_EQ(Set()->FInset, 2);
  EXPECT_EQ(Set()->BevelOuter(), ui::TBevelCut::bvLowered);
  EXPECT_EQ(Frame(0)->BevelOuter(), ui::TBevelCut::bvNone);

  Write("rc.htm", "<frameset rows=50% cols=*,*,*><frame><frame><frame></frameset>");
  fv->LoadDocument("\\rc.htm");
  EXPECT_FALSE(Set()->FRows);
  EXPECT_EQ(Set()->Sizes.FNum, 3);
  Write("rc2.htm", "<frameset rows=50%,* cols=*,*,*><frame><frame></frameset>");
  fv->LoadDocument("\\rc2.htm");
  EXPECT_TRUE(Set()->FRows);
  EXPECT_EQ(Set()->Sizes.FNum, 2);
}

TEST_F(FrameViewerTest, DraggedBorderLastsUntilTheWindowIsResized) {
  Write("drag.htm", "<frameset cols=*,* border=0><frame src=a1.htm><frame src=b1.htm></frameset>");
  form->SetBounds(10, 10, 404, 304);
  Pump();
  fv->LoadDocument("\\drag.htm");
  TFrameSet* set = Set();
  const int mid = Frame(0)->Width();
  set->FrameMouseMove(Frame(0), 0, mid, 50);
  EXPECT_EQ(Frame(0)->Cursor(), ui::crHSplit);
  set->FrameMouseDown(Frame(0), TMouseButton::mbLeft, ui::ssLeft, mid, 50);
  EXPECT_EQ(set->FDragSet, set);
  ASSERT_NE(ui::Screen().CursorClip(), nullptr);
  set->FrameMouseUp(Frame(0), TMouseButton::mbLeft, 0, 100, 50);
  EXPECT_EQ(set->FDragSet, nullptr);
  EXPECT_EQ(ui::Screen().CursorClip(), nullptr);
  const int inner = set->ClientWidth() - 2 * set->FInset;
  EXPECT_EQ(Frame(0)->Width(), 100);
  EXPECT_EQ(Frame(1)->Width(), inner - 100);
  form->SetBounds(10, 10, 405, 304);
  Pump();
  form->SetBounds(10, 10, 404, 304);
  Pump();
  EXPECT_EQ(Frame(0)->Width(), Frame(1)->Width());

  // A drag ends when its set goes away.
  set->FrameMouseMove(Frame(0), 0, Frame(0)->Width(), 50);
  set->FrameMouseDown(Frame(0), TMouseButton::mbLeft, ui::ssLeft, Frame(0)->Width(), 50);
  fv->LoadDocument("\\plain.htm");
  Pump();
  EXPECT_EQ(ui::Screen().CursorClip(), nullptr);
}

TEST_F(FrameViewerTest, BorderIsDraggedWithTheMouse) {
  Write("drag.htm", "<frameset cols=*,*><frame src=a1.htm><frame src=b1.htm></frameset>");
  fv->LoadDocument("\\drag.htm");
  Pump();
  TFrameSet* set = Set();
  QWidget* left = Frame(0)->Widget();
  const int edge = Frame(0)->Width() - 1;  // the frame's own bevel, at the border
  ASSERT_TRUE(MovePointer(left, QPoint(edge, 60)));
  Pump();
  EXPECT_EQ(Frame(0)->Cursor(), ui::crHSplit);
  QTest::mousePress(left, Qt::LeftButton, {}, QPoint(edge, 60));
  Pump();
  ASSERT_EQ(set->FDragSet, set);
  EXPECT_EQ(ui::Screen().FocusRects().size(), 1u) << "the drag line";
  QTest::mouseRelease(left, Qt::LeftButton, {}, QPoint(120 - Frame(0)->Left(), 60));
  Pump();
  EXPECT_EQ(set->FDragSet, nullptr);
  EXPECT_TRUE(ui::Screen().FocusRects().empty());
  EXPECT_EQ(Frame(0)->Width(), 120);

  // A move without the button, or the focus going elsewhere, ends a drag.
  ASSERT_TRUE(MovePointer(left, QPoint(Frame(0)->Width() - 1, 60)));
  set->FrameMouseDown(Frame(0), TMouseButton::mbLeft, ui::ssLeft, Frame(0)->Width() + Frame(0)->Left() - 1, 60);
  ASSERT_EQ(set->FDragSet, set);
  set->FrameMouseMove(Frame(0), 0, 150, 60);
  EXPECT_EQ(set->FDragSet, nullptr);
  EXPECT_EQ(ui::Screen().CursorClip(), nullptr);
  set->FrameMouseMove(Frame(0), 0, Frame(0)->Width() + Frame(0)->Left() - 1, 60);
  set->FrameMouseDown(Frame(0), TMouseButton::mbLeft, ui::ssLeft, Frame(0)->Width() + Frame(0)->Left() - 1, 60);
  ASSERT_EQ(set->FDragSet, set);
  fv->DoExit();
  EXPECT_EQ(set->FDragSet, nullptr);
  EXPECT_TRUE(ui::Screen().FocusRects().empty());
}

TEST_F(FrameViewerTest, DragsOverChildViewersAndFrameSetsReachTheFrameViewer) {
  using platform::ui::testing::SendDrag;
  fv->LoadDocument("\\sized.htm");
  Pump();
  auto* source = new ui::TCustomPanel(form);
  source->SetParent(form);
  QWidget* panel = ViewerOf(0)->PaintPanel()->Widget();
  // No handler on the frame viewer: nothing takes the drop.
  EXPECT_FALSE(SendDrag(panel, QEvent::DragEnter, QPoint(5, 5), source));
  EXPECT_FALSE(SendDrag(Set()->Widget(), QEvent::DragEnter, QPoint(1, 1), source));
  std::vector<std::string> seen;
  fv->OnDragOver = [&](TObject* sender, TObject* from, int x, int y, ui::TDragState, bool& accept) {
    EXPECT_EQ(sender, fv);
    EXPECT_EQ(from, source);
    EXPECT_TRUE(accept);
    seen.push_back("over " + std::to_string(x) + "," + std::to_string(y));
  };
  fv->OnDragDrop = [&](TObject* sender, TObject*, int x, int y) {
    EXPECT_EQ(sender, fv);
    seen.push_back("drop " + std::to_string(x) + "," + std::to_string(y));
  };
  EXPECT_TRUE(SendDrag(panel, QEvent::DragEnter, QPoint(5, 6), source));
  EXPECT_TRUE(SendDrag(panel, QEvent::Drop, QPoint(7, 8), source));
  // The top frame set of a page loaded later forwards too.
  fv->LoadDocument("\\plain.htm");
  Pump();
  EXPECT_TRUE(SendDrag(Set()->Widget(), QEvent::DragEnter, QPoint(1, 1), source));
  EXPECT_TRUE(SendDrag(Set()->Widget(), QEvent::Drop, QPoint(1, 2), source));
  EXPECT_EQ(seen, (std::vector<std::string>{"over 5,6", "drop 7,8", "over 1,1", "drop 1,2"}));
  // Cleared again: refused.
  fv->OnDragOver = nullptr;
  EXPECT_FALSE(SendDrag(ViewerOf(0)->PaintPanel()->Widget(), QEvent::DragEnter, QPoint(5, 5), source));
}

TEST_F(FrameViewerTest, RightClickInAFrameShowsTheFrameViewersPopupMenu) {
  fv->LoadDocument("\\sized.htm");
  Pump();
  auto* menu = new ui::TPopupMenu(form);
  auto* item = new ui::TMenuItem(menu);
  item->Caption = u"Back";
  int chosen = 0;
  item->OnClick = [&](TObject*) { ++chosen; };
  menu->Add(item);
  fv->SetPopupMenu(menu);
  QTimer::singleShot(0, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      QTest::keyClick(popup, Qt::Key_Down);
      QTest::keyClick(popup, Qt::Key_Return);
    }
  });
  QWidget* panel = ViewerOf(1)->PaintPanel()->Widget();
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(20, 20), panel->mapToGlobal(QPoint(20, 20)));
  QApplication::sendEvent(panel, &e);
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(menu->PopupComponent(), fv);
}

TEST_F(FrameViewerTest, KeysAndMouseOfChildViewersReachTheFrameViewersHandlers) {
  std::vector<std::uint16_t> keys;
  int downs = 0;
  fv->OnKeyDown = [&](TObject*, std::uint16_t& key, ui::TShiftState) { keys.push_back(key); };
  fv->OnMouseDown = [&](TObject*, TMouseButton, ui::TShiftState, int, int) { ++downs; };
  fv->LoadDocument("\\sized.htm");
  Pump();
  THTMLViewer* v = ViewerOf(0);
  v->SetFocus();
  Pump();
  QTest::keyClick(v->Widget()->focusWidget() ? v->Widget()->focusWidget() : v->Widget(), Qt::Key_Down);
  Pump();
  EXPECT_FALSE(keys.empty());
  // The frame without a source hands its mouse to the frame viewer's handlers.
  QTest::mouseClick(Frame(2)->Widget(), Qt::LeftButton, {}, QPoint(20, 10));
  Pump();
  EXPECT_EQ(downs, 1);
}

TEST_F(FrameViewerTest, MouseClicksOnLinksLoadTheirTargets) {
  fv->SetHistoryMaxCount(10);
  std::vector<std::string> seen;
  fv->OnHotSpotTargetClick = [&](TObject*, const std::string& target, const std::string& url, bool&) {
    seen.push_back(target + "|" + url);
  };
  Write("sl.htm", "<p><a href=self_set.htm>set here</a></p>");
  Write("sltop.htm", "<frameset cols=*,*><frame src=sl.htm name=L><frame src=b1.htm name=B></frameset>");
  fv->LoadDocument("\\sltop.htm");
  Pump();
  ClickLink(ViewerOf(1), "b2.htm");
  EXPECT_EQ(FileOf(1), fv->ExpandFrameName("b2.htm"));
  ClickLink(ViewerOf(1), "a2.htm");
  EXPECT_EQ(FileOf(1), fv->ExpandFrameName("a2.htm"));
  // The viewer that was clicked goes away: the frame now holds a frame set.
  ClickLink(ViewerOf(0), "self_set.htm");
  TfvFrame* l = Set()->FindFrameName("L");
  ASSERT_NE(l->FFrameSet, nullptr);
  EXPECT_EQ(l->FChildViewer, nullptr);
  EXPECT_EQ(fv->ChildViewerCount(), 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"B|b2.htm", "|a2.htm", "|self_set.htm"}));
  fv->HistoryBack();
  Pump();
  ASSERT_NE(l->FChildViewer, nullptr);
  EXPECT_EQ(l->FChildViewer->PageFile(), fv->ExpandFrameName("sl.htm"));
}

TEST_F(FrameViewerTest, HostHandsInDocumentsThroughRequestEvents) {
  std::vector<std::string> asked;
  const std::vector<std::string> set = {"<frameset cols=*,*><frame src=virt.htm name=V><frame src=virt.htm>",
                                        "</frameset>"};
  const std::vector<std::string> page = {"<p>Virtual page</p>"};
  fv->OnStringsRequest = [&](TObject*, const std::string& name, const std::vector<std::string>*& strings) {
    asked.push_back(name);
    if (name == "vset.htm") strings = &set;
    else if (name == "virt.htm") strings = &page;
  };
  fv->LoadTopDocument("vset.htm");
  ASSERT_EQ(fv->ChildViewerCount(), 2);
  EXPECT_EQ(asked, (std::vector<std::string>{"vset.htm", "virt.htm", "virt.htm"}));
  for (int i = 0; i < 2; ++i) EXPECT_NE(ViewerOf(i)->DocSource.find("Virtual page"), std::string::npos);
  EXPECT_EQ(Frame(0)->FSource, "virt.htm") << "names stay as the host knows them";
  std::string bytes;
  EXPECT_TRUE(fv->ChildStreamRequest("virt.htm", bytes));
  EXPECT_EQ(bytes, "<p>Virtual page</p>\r\n");
  EXPECT_FALSE(fv->ChildStreamRequest("unknown.css", bytes));
}

TEST_F(FrameViewerTest, DuplicateNamesGoToTheFirstFrame) {
  Write("dup.htm", "<frameset cols=*,*><frame src=a1.htm name=x><frame src=b1.htm name=X></frameset>");
  fv->LoadDocument("\\dup.htm");
  fv->SetHistoryMaxCount(5);
  Click(ViewerOf(1), "a3.htm", "x");
  EXPECT_EQ(FileOf(0), fv->ExpandFrameName("a3.htm"));
  EXPECT_EQ(FileOf(1), fv->ExpandFrameName("b1.htm"));
}

// A set takes the children its sizes have cells for, at most 20: FRAMEs
// past them are not made, and FRAMESETs past them are passed over with all
// they hold. Fewer ROWS or COLS entries than children still give each child
// up to the twentieth a share.
TEST_F(FrameViewerTest, ChildrenPastTheGridsCellsAreNotMade) {
  struct Case {
    std::string page;
    std::size_t children;  // of the top set
    std::size_t frames;    // at every depth
    int viewers;
  };
  const Case cases[] = {
      {"<frameset rows=\"" + Shares(20) + "\">" + Frames(20000) + "</frameset>", 20, 20, 0},
      {"<frameset cols=\"*\">" + Frames(25, "a1.htm") + "</frameset>", 20, 20, 20},
      {"<frameset>" + Frames(30) + "</frameset>", 20, 20, 0},
      {"<frameset rows=\"*,*,*\">" + Frames(5) + "</frameset>", 5, 5, 0},
      {"<frameset cols=\"*,*\">" + Frames(19) + "<frameset>" + Frames(3, "a1.htm") + "</frameset><frameset>" +
           Frames(3, "a1.htm") + "</frameset>" + Frames(2, "a1.htm") + "</frameset>",
       20, 22, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page.substr(0, 60));
    Write("many.htm", c.page);
    fv->LoadDocument("\\many.htm");
    EXPECT_EQ(Set()->FList.size(), c.children);
    EXPECT_EQ(Set()->FFrames.size(), c.frames);
    EXPECT_EQ(Set()->FFrameCount, static_cast<int>(c.frames));
    EXPECT_EQ(fv->ChildViewerCount(), c.viewers);
    for (TFrameBase* child : Set()->FList) EXPECT_GT(child->Width(), 0) << "every child made has its share";
    fv->LoadDocument("\\plain.htm");
  }

  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "<frameset cols=*,*>";
  Write("deep.htm", deep + "<frame src=a1.htm>");
  fv->LoadDocument("\\deep.htm");
  EXPECT_EQ(fv->ChildViewerCount(), 0);
}

// --- histories ---------------------------------------------------------------------------------

TEST_F(FrameViewerTest, BackAndForwardStepFramesInOrderThenThePage) {
  fv->SetHistoryMaxCount(32);
  fv->LoadDocument("\\plain.htm");
  fv->LoadDocument("\\two.htm");
  const std::string a1 = fv->ExpandFrameName("a1.htm"), a2 = fv->ExpandFrameName("a2.htm"),
                    a3 = fv->ExpandFrameName("a3.htm"), b1 = fv->ExpandFrameName("b1.htm"),
                    b2 = fv->ExpandFrameName("b2.htm");
  Click(ViewerOf(0), "a2.htm");
  Click(ViewerOf(1), "b2.htm");
  Click(ViewerOf(0), "a3.htm");
  ASSERT_EQ(FileOf(0), a3);
  ASSERT_EQ(FileOf(1), b2);
  EXPECT_TRUE(fv->BackButtonEnabled());
  EXPECT_FALSE(fv->FwdButtonEnabled());
  fv->HistoryBack();
  EXPECT_EQ(FileOf(0), a2);
  fv->HistoryBack();
  EXPECT_EQ(FileOf(1), b1);
  fv->HistoryBack();
  EXPECT_EQ(FileOf(0), a1);
  EXPECT_EQ(fv->CurrentTitle(), "Two frames");
  fv->HistoryForward();
  EXPECT_EQ(FileOf(0), a2);
  fv->HistoryForward();
  EXPECT_EQ(FileOf(1), b2);
  fv->HistoryForward();
  EXPECT_EQ(FileOf(0), a3);
  EXPECT_FALSE(fv->FwdButtonEnabled());
  for (int i = 0; i < 3; ++i) fv->HistoryBack();
  fv->HistoryBack();
  EXPECT_EQ(fv->CurrentTitle(), "Plain page");
  fv->HistoryBack();  // the first page: nothing happens
  EXPECT_EQ(fv->CurrentTitle(), "Plain page");
  fv->HistoryForward();
  EXPECT_EQ(fv->CurrentTitle(), "Two frames");
  EXPECT_EQ(FileOf(0), a1);
}

TEST_F(FrameViewerTest, TopHistoryCountLimitsAndFrees) {
  const int before = TSubFrameSet::LiveSets;
  fv->LoadDocument("\\plain.htm");
  fv->LoadDocument("\\two.htm");
  EXPECT_TRUE(fv->FHistory.empty()) << "HistoryMaxCount 0 records nothing";
  Pump();
  EXPECT_EQ(TSubFrameSet::LiveSets, before);
  Click(ViewerOf(0), "a2.htm");
  fv->HistoryBack();
  EXPECT_EQ(FileOf(0), fv->ExpandFrameName("a1.htm")) << "frames still step";

  fv->SetHistoryMaxCount(32);
  for (int i = 0; i < 33; ++i) {
    Write("p" + std::to_string(i) + ".htm", "<p>page " + std::to_string(i));
    fv->LoadDocument("\\p" + std::to_string(i) + ".htm");
  }
  EXPECT_EQ(fv->FHistory.size(), 32u);
  Pump();
  EXPECT_EQ(TSubFrameSet::LiveSets, before + 31) << "the set of the dropped page is freed";
  fv->EraseAllHistory();
  Pump();
  EXPECT_EQ(TSubFrameSet::LiveSets, before);
  EXPECT_FALSE(fv->BackButtonEnabled());
}

TEST_F(FrameViewerTest, VisitedListKeepsItsLimit) {
  fv->SetVisitedMaxCount(2);
  fv->LoadDocument("\\plain.htm");
  fv->LoadDocument("\\other.htm");
  fv->LoadDocument("\\two.htm");
  ASSERT_EQ(fv->FVisited.size(), 2u);
  EXPECT_EQ(fv->FVisited[0], Set()->FCurrentFile);
  fv->SetVisitedMaxCount(0);
  EXPECT_TRUE(fv->FVisited.empty());
  fv->LoadDocument("\\plain.htm");
  EXPECT_TRUE(fv->FVisited.empty());
}

TEST_F(FrameViewerTest, NestedSetsKeptByFrameHistoriesAreFreed) {
  fv->SetHistoryMaxCount(10);
  fv->LoadDocument("\\two.htm");
  Pump();
  const int before = TSubFrameSet::LiveSets;
  Click(ViewerOf(0), "self_set.htm");
  fv->HistoryBack();
  Pump();
  EXPECT_EQ(TSubFrameSet::LiveSets, before + 1) << "kept for Forward";
  Click(ViewerOf(0), "a2.htm");  // drops the forward entry
  Pump();
  EXPECT_EQ(TSubFrameSet::LiveSets, before);
  Click(ViewerOf(0), "self_set.htm");
  fv->HistoryBack();
  fv->EraseAllHistory();
  Pump();
  EXPECT_EQ(TSubFrameSet::LiveSets, before);
  EXPECT_FALSE(fv->BackButtonEnabled());
}

// Top history entries may share one set (the same file loaded again): the
// set stays while any entry or the page holds it and goes with the last.
TEST_F(FrameViewerTest, SetSharedByHistoryEntriesGoesWithTheLast) {
  fv->SetHistoryMaxCount(3);
  Pump();
  const int before = TSubFrameSet::LiveSets;  // the empty first page's set
  auto live = [&] {
    Pump();
    return TSubFrameSet::LiveSets - before;
  };
  fv->LoadDocument("\\two.htm");
  fv->LoadDocument("\\TWO.HTM");
  ASSERT_EQ(fv->FHistory.size(), 2u);
  ASSERT_EQ(fv->FHistorySets[0], fv->FHistorySets[1]);
  EXPECT_EQ(live(), 0) << "the first page's set went, the two entries share one";
  // Back on the same page, then a new page: the newer entry is dropped, the
  // set it shared stays for the older one.
  fv->HistoryBack();
  fv->LoadDocument("\\plain.htm");
  ASSERT_EQ(fv->FHistory.size(), 2u);
  EXPECT_EQ(live(), 1);
  fv->HistoryBack();
  EXPECT_EQ(fv->CurrentTitle(), "Two frames");
  EXPECT_EQ(FileOf(1), fv->ExpandFrameName("b1.htm"));
  fv->HistoryForward();
  EXPECT_EQ(fv->CurrentTitle(), "Plain page");
  // The page's set in two entries at the far end: trimming one keeps it.
  fv->LoadDocument("\\plain.htm");
  fv->LoadDocument("\\other.htm");
  EXPECT_EQ(fv->FHistory.size(), 3u);
  EXPECT_EQ(live(), 1) << "the set of two.htm went with its last entry";
  Write("p.htm", "<title>p</title><p>p");
  Write("q.htm", "<title>q</title><p>q");
  fv->LoadDocument("\\p.htm");
  EXPECT_EQ(live(), 2) << "one entry of the plain page is left";
  fv->HistoryBack();
  fv->HistoryBack();
  EXPECT_EQ(fv->CurrentTitle(), "Plain page");
  fv->HistoryForward();
  fv->HistoryForward();
  fv->LoadDocument("\\q.htm");
  EXPECT_EQ(live(), 2) << "the plain page's set went with its last entry";
}

// A page of many frames goes with a few widgets taken out of the window, not
// some for each frame: left by a link, by Back, loaded again, reloaded, and
// closed with the window. Every frame, viewer and set it had is freed.
TEST_F(FrameViewerTest, PagesOfManyFramesGoWithoutAWalkPerFrame) {
  std::string many = "<title>Many</title><frameset rows=\"*,*,*\">";
  for (int row = 0; row < 3; ++row) {
    many += "<frameset cols=\"" + Shares(20) + "\">";
    for (int i = 0; i < 20; ++i) many += i % 2 ? "<frame src=a1.htm>" : "<frame src=self_set.htm>";
    many += "</frameset>";
  }
  Write("many.htm", many + "</frameset>");
  fv->SetHistoryMaxCount(2);
  Pump();
  const int setsBefore = TSubFrameSet::LiveSets;
  fv->LoadDocument("\\many.htm");
  Pump();
  ASSERT_EQ(Set()->FFrames.size(), 120u);
  ASSERT_EQ(fv->ChildViewerCount(), 90);
  ui::testing::WindowLeaves leaves;
  const int kFew = 2;
  fv->LoadDocument("\\plain.htm");
  Pump();
  EXPECT_LE(leaves.Take(), kFew) << "left by a link";
  fv->HistoryBack();
  Pump();
  EXPECT_EQ(fv->CurrentTitle(), "Many");
  EXPECT_LE(leaves.Take(), kFew) << "back";
  fv->ReloadDocuments();
  Pump();
  EXPECT_LE(leaves.Take(), kFew) << "reloaded";
  fv->LoadDocument("\\many.htm");
  Pump();
  EXPECT_EQ(fv->ChildViewerCount(), 90);
  EXPECT_LE(leaves.Take(), kFew) << "loaded again";
  // The older entries go: a page of one frame, then the window.
  fv->LoadDocument("\\plain.htm");
  fv->LoadDocument("\\other.htm");
  fv->LoadDocument("\\plain.htm");
  Pump();
  EXPECT_LE(leaves.Take(), 3 * kFew) << "dropped from the history";
  EXPECT_EQ(TSubFrameSet::LiveSets, setsBefore + 1) << "only the two pages of one frame are kept";
  fv->LoadDocument("\\many.htm");
  Pump();
  leaves.Take();
  delete form;
  form = nullptr;
  Pump();
  EXPECT_LE(leaves.Take(), kFew) << "closed";
  EXPECT_EQ(TSubFrameSet::LiveSets, setsBefore - 1);
}

// A page let go from inside its own handlers (a click in one of its frames,
// its own refresh tick) stays until the handler has returned.
TEST_F(FrameViewerTest, PageLetGoFromInsideItsOwnHandlerGoesAfterIt) {
  Pump();
  const int before = TSubFrameSet::LiveSets;
  int livesWhenIdle = 0;  // as the load ends, still inside the handler
  fv->OnProcessing = [&](TObject*, bool on) {
    if (!on) livesWhenIdle = TSubFrameSet::LiveSets;
  };
  fv->LoadDocument("\\two.htm");
  Pump();
  ClickLink(ViewerOf(1), "plain.htm");  // target _top
  EXPECT_EQ(fv->CurrentTitle(), "Plain page");
  EXPECT_EQ(livesWhenIdle, before + 1);
  Pump();
  EXPECT_EQ(TSubFrameSet::LiveSets, before);

  Write("top_refresh.htm",
        "<html><head><meta http-equiv=refresh content=\"0; url=other.htm\"></head>"
        "<frameset cols=*,*><frame src=a1.htm><frame src=b1.htm></frameset></html>");
  fv->SetfvOptions(fv->fvOptions() | fvMetaRefresh);
  fv->LoadDocument("\\top_refresh.htm");
  ASSERT_NE(Set()->FRefreshTimer, nullptr);
  Pump();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 3000 && fv->CurrentTitle() != "Other") ui::Application().HandleMessage(50);
  EXPECT_EQ(fv->CurrentTitle(), "Other");
  EXPECT_EQ(livesWhenIdle, before + 1);
  Pump();
  EXPECT_EQ(TSubFrameSet::LiveSets, before);
}

// --- links ---------------------------------------------------------------------------------------

// The host hears of every click before the frame viewer is busy with it: a
// click it takes leaves the busy state alone, and a page it loads itself
// from inside the event is loaded.
TEST_F(FrameViewerTest, HostSeesEveryClickWithItsTarget) {
  fv->LoadDocument("\\two.htm");
  std::vector<std::string> seen;
  fv->OnHotSpotTargetClick = [&](TObject*, const std::string& target, const std::string& url, bool& handled) {
    seen.push_back(target + "|" + url);
    EXPECT_FALSE(fv->IsBusy()) << url;
    if (url == "load:other.htm") {
      fv->LoadDocument("\\other.htm");
      handled = true;
    } else {
      handled = url.rfind("exec://", 0) == 0;
    }
  };
  processing.clear();
  EXPECT_TRUE(Click(ViewerOf(0), "exec://notepad.exe", "B"));
  EXPECT_EQ(seen, std::vector<std::string>{"B|exec://notepad.exe"});
  EXPECT_EQ(FileOf(1), fv->ExpandFrameName("b1.htm"));
  EXPECT_TRUE(processing.empty()) << "a click the host takes is no load";
  EXPECT_TRUE(Click(ViewerOf(0), "load:other.htm"));
  EXPECT_EQ(fv->CurrentTitle(), "Other");
  EXPECT_EQ(processing, (std::vector<bool>{true, false}));
  processing.clear();
  fv->LoadDocument("\\two.htm");
  Click(ViewerOf(0), "plain.htm", "_TOP");
  EXPECT_EQ(fv->CurrentTitle(), "Plain page");
  EXPECT_FALSE(fv->IsBusy());
  EXPECT_EQ(processing, (std::vector<bool>{true, false, true, false}));
}

TEST_F(FrameViewerTest, UnknownTargetsGoToTheBlankWindowRequest) {
  fv->LoadDocument("\\plain.htm");
  EXPECT_TRUE(Click(ViewerOf(0), "x.htm", "nowhere"));
  EXPECT_EQ(fv->CurrentTitle(), "Plain page");
  std::string asked;
  fv->OnBlankWindowRequest = [&](TObject*, const std::string& target, const std::string& url) {
    asked = target + "|" + url;
  };
  Click(ViewerOf(0), "x.htm", "nowhere");
  EXPECT_EQ(asked, "nowhere|x.htm");
  EXPECT_EQ(fv->CurrentTitle(), "Plain page");
}

TEST_F(FrameViewerTest, LinkFromASinglePageReplacesItKeepingQueryOnlyInVisited) {
  fv->LoadDocument("\\plain.htm");
  const std::string other = ViewerOf(0)->ExpandName("other.htm");
  Click(ViewerOf(0), "other.htm?x=1#a");
  EXPECT_EQ(fv->CurrentTitle(), "Other");
  EXPECT_GT(ViewerOf(0)->GetViewPosition(), 0);
  EXPECT_EQ(fv->FVisited.front(), other + "?x=1#a");
}

TEST_F(FrameViewerTest, DestinationOnlyJumpsInTheSameDocument) {
  fv->SetHistoryMaxCount(10);
  fv->LoadDocument("\\plain.htm");
  TFrameSet* set = Set();
  THTMLViewer* v = ViewerOf(0);
  Click(v, "#a");
  EXPECT_EQ(Set(), set);
  EXPECT_EQ(ViewerOf(0), v);
  EXPECT_GT(v->GetViewPosition(), 0);
  EXPECT_EQ(fv->FHistory.size(), 1u) << "no top-level load";
}

TEST_F(FrameViewerTest, BaseTargetAndParentChooseTheReceiver) {
  fv->LoadDocument("\\parent_link.htm");
  TfvFrame* outer = Set()->FindFrameName("outer");
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(outer->FFrameSet, nullptr);
  TfvFrame* upper = Set()->FindFrameName("upper");
  ASSERT_NE(upper, nullptr);
  THTMLViewer* v = upper->FChildViewer;
  Set()->FActiveViewer = v;
  EXPECT_EQ(fv->ActiveTarget(), "_parent");
  Click(v, "a2.htm");
  Pump();
  EXPECT_EQ(outer->FFrameSet, nullptr) << "the frame that holds the inner set receives the page";
  ASSERT_NE(outer->FChildViewer, nullptr);
  EXPECT_EQ(outer->FChildViewer->PageFile(), fv->ExpandFrameName("a2.htm"));
  EXPECT_EQ(Set()->FindFrameName("upper"), nullptr);
}

// A link that replaces a frame's nested set keeps the set for the frame
// history; its viewers leave the page's viewer list until Back shows it.
TEST_F(FrameViewerTest, SetReplacedByALinkLeavesThePagesViewers) {
  fv->LoadDocument("\\parent_link.htm");
  auto viewers = [&] {
    std::vector<THTMLViewer*> list;
    for (int i = 0; i < fv->ChildViewerCount(); ++i) list.push_back(fv->ChildViewerAt(i));
    return list;
  };
  TfvFrame* outer = Set()->FindFrameName("outer");
  TfvFrame* right = Set()->FindFrameName("right");
  ASSERT_NE(outer->FFrameSet, nullptr);
  THTMLViewer* upper = Set()->FindFrameName("upper")->FChildViewer;
  EXPECT_EQ(viewers().size(), 3u);
  Click(upper, "a2.htm");  // base target _parent
  ASSERT_NE(outer->FChildViewer, nullptr);
  EXPECT_EQ(viewers(), (std::vector<THTMLViewer*>{right->FChildViewer, outer->FChildViewer}));
  fv->HistoryBack();
  ASSERT_NE(outer->FFrameSet, nullptr);
  EXPECT_EQ(viewers().size(), 3u);
  EXPECT_EQ(Set()->FindFrameName("upper")->FChildViewer, upper);
  fv->HistoryForward();
  EXPECT_EQ(viewers(), (std::vector<THTMLViewer*>{right->FChildViewer, outer->FChildViewer}));
  Pump();
}

// A FRAMESET nested in a frame-set document keeps its pixel entries, and a
// frame whose document is a frame-set document shows that document's frames:
// at every size of the window, on a page opened directly or through a link,
// after a reload and after history steps, at the top and inside a frame.
TEST_F(FrameViewerTest, SetsBelowTheTopShareOutTheirOwnSizes) {
  Write("nested.htm",
        "<frameset rows=\"*,*\"><frameset cols=\"200,*\"><frame src=a1.htm><frame src=b1.htm></frameset>"
        "<frame src=self_set.htm></frameset>");
  // `set` shows nested.htm over `width` x `height` pixels.
  auto expectPlaced = [](TSubFrameSet* set, int width, int height, const std::string& when) {
    SCOPED_TRACE(when);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->FList.size(), 2u);
    auto* columns = dynamic_cast<TSubFrameSet*>(set->FList[0]);
    auto* holder = dynamic_cast<TfvFrame*>(set->FList[1]);
    ASSERT_TRUE(columns && holder);
    EXPECT_EQ(columns->Height() + holder->Height(), height);
    EXPECT_EQ(columns->Width(), width);
    ASSERT_EQ(columns->FList.size(), 2u);
    EXPECT_EQ(columns->FList[0]->Width(), 200) << "the pixel entry";
    EXPECT_EQ(columns->FList[1]->Width(), width - 200);
    EXPECT_EQ(columns->FList[1]->Height(), columns->Height());
    ASSERT_NE(holder->FFrameSet, nullptr);
    TSubFrameSet* inner = holder->FFrameSet.get();
    EXPECT_EQ(inner->Width(), holder->ClientWidth());
    EXPECT_EQ(inner->Height(), holder->ClientHeight());
    ASSERT_EQ(inner->FList.size(), 2u);
    EXPECT_EQ(inner->FList[0]->Width(), inner->Width() / 2);
    EXPECT_EQ(inner->FList[1]->Left() + inner->FList[1]->Width(), inner->Width());
    EXPECT_EQ(inner->FList[1]->Height(), inner->Height());
  };
  auto expectTopPlaced = [&](const std::string& when) {
    expectPlaced(Set(), Set()->ClientWidth() - 2 * Set()->FInset, Set()->ClientHeight() - 2 * Set()->FInset, when);
  };
  fv->SetHistoryMaxCount(10);
  fv->LoadDocument("\\nested.htm");
  Pump();
  expectTopPlaced("loaded");
  for (const auto& [w, h] : {std::pair{804, 604}, std::pair{504, 304}}) {
    form->SetBounds(10, 10, w, h);
    Pump();
    expectTopPlaced("resized to " + std::to_string(w));
  }
  fv->LoadDocument("\\plain.htm");
  Click(ViewerOf(0), "nested.htm");
  expectTopPlaced("through a link");
  fv->ReloadDocuments();
  Pump();
  expectTopPlaced("reloaded");
  fv->HistoryBack();
  EXPECT_EQ(fv->CurrentTitle(), "Plain page");
  fv->HistoryForward();
  Pump();
  expectTopPlaced("forward");

  // Inside a frame: the page goes into the wide frame of two.htm.
  fv->LoadDocument("\\two.htm");
  TfvFrame* b = Set()->FindFrameName("B");
  Click(ViewerOf(0), "nested.htm", "B");
  expectPlaced(b->FFrameSet.get(), b->ClientWidth(), b->ClientHeight(), "in a frame");
  // Put aside by Back while the window changes its size, then shown again.
  fv->HistoryBack();
  ASSERT_EQ(b->FFrameSet, nullptr);
  form->SetBounds(10, 10, 704, 504);
  Pump();
  fv->HistoryForward();
  Pump();
  expectPlaced(b->FFrameSet.get(), b->ClientWidth(), b->ClientHeight(), "in a frame, forward");
}

// A link to the frame-set document a frame shows brings every frame of that
// document back to its first source, those of a FRAMESET nested in it too;
// Back then steps the frames back one by one.
TEST_F(FrameViewerTest, LinkToTheSameFrameSetDocumentResetsAllItsFrames) {
  Write("doc.htm",
        "<frameset rows=\"*,*\"><frameset cols=\"*,*\"><frame src=a1.htm name=x><frame src=a2.htm name=y>"
        "</frameset><frame src=b1.htm name=z></frameset>");
  Write("top_doc.htm", "<frameset cols=\"100,*\"><frame src=plain.htm name=nav><frame src=doc.htm name=main></frameset>");
  fv->LoadDocument("\\top_doc.htm");
  THTMLViewer* nav = Set()->FindFrameName("nav")->FChildViewer;
  auto file = [&](const char* name) { return Set()->FindFrameName(name)->FChildViewer->PageFile(); };
  Click(nav, "a3.htm", "x");
  Click(nav, "b2.htm", "z");
  ASSERT_EQ(file("x"), fv->ExpandFrameName("a3.htm"));
  ASSERT_EQ(file("z"), fv->ExpandFrameName("b2.htm"));
  Click(nav, "doc.htm", "main");
  EXPECT_EQ(file("x"), fv->ExpandFrameName("a1.htm"));
  EXPECT_EQ(file("z"), fv->ExpandFrameName("b1.htm"));
  fv->HistoryBack();
  fv->HistoryBack();
  EXPECT_EQ(file("x"), fv->ExpandFrameName("a3.htm")) << "z first, then x";
  EXPECT_EQ(file("z"), fv->ExpandFrameName("b2.htm"));
}

// --- frame content -------------------------------------------------------------------------------

TEST_F(FrameViewerTest, FourLevelsOfDocumentsAreFilled) {
  fv->LoadDocument("\\nest1.htm");
  int filled = 0;
  TfvFrame* f = Set()->FindFrameName("n1");
  while (f && f->FFrameSet) {
    ++filled;
    f = static_cast<TfvFrame*>(f->FFrameSet->FList[0]);
  }
  EXPECT_EQ(filled, 4);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->FChildViewer, nullptr) << "the fifth level stays empty, no error page";
  EXPECT_TRUE(f->FViewerMouse);
}

// A frame whose source is the document of its own frame set or of a set
// above it stays empty, however the name is spelled: pages that frame
// themselves or each other end at once. A link that would load such a
// document into a frame leaves the frame with an empty page.
TEST_F(FrameViewerTest, FramesOfTheirOwnOrAnAncestorsDocumentStayEmpty) {
  std::filesystem::create_directories(dir / "sub");
  Write("self.htm", Grid(20, 20, "self.htm"));
  Write("a.htm", Grid(3, 3, "b.htm"));
  Write("b.htm", Grid(3, 3, "a.htm"));
  Write("spelled.htm",
        "<frameset cols=*,*,*><frame src=SPELLED.HTM><frame src=\"sub\\..\\spelled.htm\"><frame src=a1.htm>"
        "</frameset>");
  Write("top.htm", "<frameset cols=*,*><frame src=mid.htm name=m><frame src=b1.htm name=b></frameset>");
  Write("mid.htm", "<frameset rows=*,*,*><frame src=top.htm><frame src=mid.htm><frame src=a2.htm></frameset>");
  struct Case {
    const char* page;
    std::size_t frames;
    int viewers;
    int documentSets;
  };
  const Case cases[] = {
      {"\\self.htm", 400, 0, 0},
      {"\\a.htm", 9 + 81, 0, 9},
      {"\\spelled.htm", 3, 1, 0},
      {"\\top.htm", 2 + 3, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    fv->LoadDocument(c.page);
    EXPECT_EQ(Set()->FFrames.size(), c.frames);
    EXPECT_EQ(fv->ChildViewerCount(), c.viewers);
    int documentSets = 0;
    for (TfvFrame* f : Set()->FFrames) {
      documentSets += f->FFrameSet != nullptr;
      if (!f->FFrameSet && !f->FChildViewer) {
        EXPECT_TRUE(f->FViewerMouse) << "an empty frame";
      }
    }
    EXPECT_EQ(documentSets, c.documentSets);
  }
  // top.htm: the middle frame's set holds a2 in its third frame.
  TfvFrame* third = static_cast<TfvFrame*>(Set()->FindFrameName("m")->FFrameSet->FList.at(2));
  ASSERT_NE(third->FChildViewer, nullptr);
  Click(third->FChildViewer, "top.htm");
  ASSERT_NE(third->FChildViewer, nullptr);
  EXPECT_EQ(third->FFrameSet, nullptr);
  EXPECT_TRUE(third->FChildViewer->DocSource.empty()) << "the page above is not loaded into the frame";
  EXPECT_EQ(fv->ChildViewerCount(), 2);
  Click(third->FChildViewer, "self_set.htm");
  EXPECT_NE(third->FFrameSet, nullptr) << "another frame set loads";
  fv->HistoryBack();
  EXPECT_TRUE(third->FChildViewer->DocSource.empty());
}

// A page holds at most 1,000 frames in all, its own and those of the
// documents loaded into them; frames past them are not made, and a frame
// set the page has no room for is not loaded (its frame shows an empty
// page). The page's count follows frames as they load other frame sets and
// step through their histories (a step back may bring more than 1,000:
// those frames were made already).
TEST_F(FrameViewerTest, APageHoldsAtMostAThousandFrames) {
  Write("mid.htm", Grid(10, 20, ""));  // 200 frames
  Write("mid2.htm", Grid(10, 20, ""));
  Write("big.htm", "<frameset cols=\"" + Shares(10) + "\">" + Frames(10, "mid.htm") + "</frameset>");
  Write("small.htm", "<frameset cols=*,*><frame><frame></frameset>");
  fv->LoadDocument("\\big.htm");
  ASSERT_EQ(Set()->FFrames.size(), static_cast<std::size_t>(kMaxFramesPerPage));
  EXPECT_EQ(Set()->FFrameCount, kMaxFramesPerPage);
  std::vector<TfvFrame*> top;
  for (TFrameBase* child : Set()->FList) top.push_back(static_cast<TfvFrame*>(child));
  ASSERT_EQ(top.size(), 10u);
  auto framesIn = [](TfvFrame* f) {
    int n = 0;
    if (f->FFrameSet) f->FFrameSet->ForEachFrame([&n](TfvFrame*) { ++n; });
    return n;
  };
  EXPECT_EQ(framesIn(top[0]), 200);
  EXPECT_EQ(framesIn(top[4]), 190) << "the fifth set holds what was left";
  EXPECT_EQ(framesIn(top[5]), 0);
  EXPECT_EQ(top[5]->FChildViewer, nullptr);
  enum Kind { Load, Back, Forward };
  struct Step {
    Kind kind;
    int frame;  // of the top set
    const char* page;
    int count;  // frames on the page after the step
    int inFrame;
  };
  const Step steps[] = {
      {Load, 6, "small.htm", 1000, 0}, {Load, 0, "small.htm", 802, 2}, {Load, 7, "mid2.htm", 1000, 198},
      {Back, 0, "", 1198, 200},        {Forward, 0, "", 1000, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.frame) + step.page);
    TfvFrame* f = top[static_cast<std::size_t>(step.frame)];
    if (step.kind == Load) fv->LoadFrameSource(f, fv->ExpandFrameName(step.page), "", false, true);
    else if (step.kind == Back) fv->HistoryBack();
    else fv->HistoryForward();
    EXPECT_EQ(framesIn(f), step.inFrame);
    EXPECT_EQ(Set()->FFrameCount, step.count);
    EXPECT_EQ(Set()->FFrames.size(), static_cast<std::size_t>(step.count));
  }
  ASSERT_NE(top[6]->FChildViewer, nullptr);
  EXPECT_TRUE(top[6]->FChildViewer->DocSource.empty());
  fv->LoadDocument("\\plain.htm");
  EXPECT_EQ(Set()->FFrameCount, 1);
  EXPECT_EQ(Set()->FSetCount, 0);
}

// Opening a page of frames, or a frame set in a frame, walks the page's
// frames a few times, not once for each frame that opens.
TEST_F(FrameViewerTest, OpeningFramesWalksThePageAFewTimes) {
  Write("p.htm", "<p>x");
  Write("grid.htm", Grid(10, 10, "p.htm"));
  Write("two_grids.htm", "<frameset cols=*,*><frame src=grid.htm name=g><frame src=p.htm></frameset>");
  fv->LoadDocument("\\two_grids.htm");
  ASSERT_EQ(Set()->FFrames.size(), 102u);
  EXPECT_LE(Set()->FrameVisits, 2u * 102u);
  const std::uint64_t before = Set()->FrameVisits;
  fv->LoadFrameSource(Set()->FindFrameName("g"), fv->ExpandFrameName("self_set.htm"), "", false, true);
  fv->LoadFrameSource(Set()->FindFrameName("g"), fv->ExpandFrameName("grid.htm"), "", false, true);
  ASSERT_EQ(Set()->FFrames.size(), 102u);
  EXPECT_LE(Set()->FrameVisits - before, 2u * (4u + 102u));
}

TEST_F(FrameViewerTest, MissingSourceShowsTheErrorPage) {
  fv->LoadDocument("\\missing_src.htm");
  THTMLViewer* v = ViewerOf(0);
  ASSERT_NE(v, nullptr);
  EXPECT_NE(v->DocSource.find("Can't load "), std::string::npos);
  EXPECT_NE(v->DocSource.find("no&amp;such&lt;file&gt;.htm"), std::string::npos);
  EXPECT_NE(v->DocSource.find("qw%&.bmp"), std::string::npos);
  EXPECT_EQ(ErrorPageText("a\"b"), "<p><img src=\"qw%&.bmp\" alt=\"Error\"> Can't load a&quot;b");
}

TEST_F(FrameViewerTest, TextAndPictureFramesOpenByName) {
  Write("mixed.htm", "<frameset cols=*,*><frame src=notes.txt#x><frame src=none.gif></frameset>");
  fv->LoadDocument("\\mixed.htm");
  ASSERT_NE(ViewerOf(0), nullptr);
  EXPECT_EQ(ViewerOf(0)->DocKind, TDocKind::Text);
  ASSERT_NE(ViewerOf(1), nullptr);
}

// The frames of a frame viewer hold their pictures within one budget, as
// they share one picture cache: three frames of one 100 x 100 picture each
// (30,000 bytes of 24-bit rows) under a budget of 70,000 bytes decode two of
// them; a fourth frame showing one of those again takes nothing more.
TEST_F(FrameViewerTest, FramesHoldTheirPicturesWithinOneBudget) {
  auto bmp = [](std::uint8_t shade) {
    constexpr int kSide = 100, kRow = kSide * 3;
    std::string b = "BM";
    auto put = [&b](std::uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(54 + kRow * kSide, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(kSide, 4);
    put(kSide, 4);
    put(1, 2);
    put(24, 2);
    for (int i = 0; i < 6; ++i) put(0, 4);
    b.append(static_cast<std::size_t>(kRow * kSide), static_cast<char>(shade));
    return b;
  };
  for (int i = 1; i <= 3; ++i) {
    Write("p" + std::to_string(i) + ".bmp", bmp(static_cast<std::uint8_t>(40 * i)));
    Write("f" + std::to_string(i) + ".htm", "<img src=p" + std::to_string(i) + ".bmp alt=P>");
  }
  Write("f4.htm", "<img src=p1.bmp>");
  Write("pictures.htm",
        "<frameset cols=*,*,*,*><frame src=f1.htm><frame src=f2.htm><frame src=f3.htm><frame src=f4.htm>"
        "</frameset>");
  *fv->FImageCache->Budget = TPictureBudget(70'000);
  fv->LoadDocument("\\pictures.htm");
  Pump();
  ASSERT_EQ(fv->ChildViewerCount(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(ViewerOf(i)->Document()->PictureBudget.get(), fv->FImageCache->Budget.get()) << "frame " << i;
  EXPECT_EQ(fv->FImageCache->Budget->Used(), 60'000u);
  EXPECT_EQ(fv->FImageCache->Count(), 2);
}

TEST_F(FrameViewerTest, MetaRefreshInAFrameRunsOnItsTimer) {
  fv->SetfvOptions(fv->fvOptions() | fvMetaRefresh);
  fv->LoadDocument("\\refresh_set.htm");
  TfvFrame* r = Set()->FindFrameName("R");
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->FRefreshTimer, nullptr);
  EXPECT_TRUE(r->FRefreshTimer->Enabled());
  EXPECT_EQ(r->FRefreshTimer->Interval(), 1000u);
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 3000 && r->FChildViewer->PageFile() != fv->ExpandFrameName("b2.htm")) {
    ui::Application().HandleMessage(50);
    ui::Application().FlushDeferredDeletes();
  }
  EXPECT_EQ(r->FChildViewer->PageFile(), fv->ExpandFrameName("b2.htm"));
}

TEST_F(FrameViewerTest, RefreshDelaysAreReadIn64BitsAndClamped) {
  fv->LoadDocument("\\two.htm");
  struct Case {
    const char* content;
    int delay;
    const char* url;
  } cases[] = {
      {"5; URL=b2.htm", 5, "b2.htm"},
      {"0", 1, ""},
      {"99999999999999999999999;url=x.htm", 24 * 60 * 60, "x.htm"},
      {"soon;url=x.htm", 0, ""},
  };
  for (const Case& c : cases) {
    Set()->FRefreshDelay = 0;
    Set()->FRefreshURLText.clear();
    fv->FrameSetMetaHandler(Set(), "Refresh", "", c.content);
    EXPECT_EQ(Set()->FRefreshDelay, c.delay) << c.content;
    EXPECT_EQ(Set()->FRefreshURLText, c.url) << c.content;
  }
}

// --- names in subfolders -------------------------------------------------------------------------

// A catalog two folders deep: links down, up, from the root and into
// pictures and text files each name their file once, whether they are
// followed at the top level or in a frame, and whether the page came as a
// start page or through a link.
TEST_F(FrameViewerTest, SubfolderNamesResolveOnceAtTheTopAndInFrames) {
  std::filesystem::create_directories(dir / "sub" / "deeper");
  std::filesystem::create_directories(dir / "img");
  Write("sub/page.htm", "<title>Sub</title><p>sub page");
  Write("sub/deeper/deep.htm", "<title>Deep</title><p>deep page");
  Write("sub/note.txt", "a note");
  Write("sub/set.htm", "<frameset cols=*,*><frame src=page.htm name=L><frame src=deeper/deep.htm name=R></frameset>");
  Write("img/pic.bmp", std::string(30, 'x'));  // named, not drawn
  Write("top.htm", "<frameset cols=*,*><frame src=sub/page.htm name=nav><frame src=plain.htm name=main></frameset>");

  fv->SetHistoryMaxCount(10);
  struct Start {
    const char* name;
    const char* shown;
  };
  const Start starts[] = {
      {"\\sub\\page.htm", "\\sub\\page.htm"},
      {"\\sub\\deeper\\deep.htm", "\\sub\\deeper\\deep.htm"},
      {"\\sub\\note.txt", "\\sub\\note.txt"},
      {"\\img\\pic.bmp", "\\img\\pic.bmp"},
  };
  for (const Start& s : starts) {
    fv->LoadDocument(s.name);
    EXPECT_EQ(FileOf(0), s.shown) << s.name;
  }
  // A frame set in a subfolder names its frames from there.
  fv->LoadDocument("\\sub\\set.htm");
  EXPECT_EQ(FileOf(0), "\\sub\\page.htm");
  EXPECT_EQ(FileOf(1), "\\sub\\deeper\\deep.htm");

  struct Step {
    const char* link;
    const char* file;
  };
  const Step steps[] = {
      {"sub/deeper/deep.htm", "\\sub\\deeper\\deep.htm"},
      {"../page.htm", "\\sub\\page.htm"},
      {"deeper/deep.htm", "\\sub\\deeper\\deep.htm"},
      {"..\\..\\img\\pic.bmp", "\\img\\pic.bmp"},
      {"\\sub\\note.txt", "\\sub\\note.txt"},
      {"\\plain.htm", "\\plain.htm"},
  };
  // At the top level each link replaces the single page.
  fv->LoadDocument("\\plain.htm");
  for (const Step& s : steps) {
    Click(ViewerOf(0), s.link);
    EXPECT_EQ(FileOf(0), s.file) << s.link;
  }
  // Back steps over the same names.
  fv->HistoryBack();
  EXPECT_EQ(FileOf(0), "\\sub\\note.txt");
  // In frames, the links of a navigation page in the subfolder go to the
  // main frame.
  fv->LoadDocument("\\top.htm");
  EXPECT_EQ(FileOf(0), "\\sub\\page.htm");
  EXPECT_EQ(FileOf(1), "\\plain.htm");
  const Step frameSteps[] = {
      {"deeper/deep.htm", "\\sub\\deeper\\deep.htm"}, {"../plain.htm", "\\plain.htm"},
      {"page.htm", "\\sub\\page.htm"},                {"../img/pic.bmp", "\\img\\pic.bmp"},
      {"note.txt", "\\sub\\note.txt"},                {"\\sub\\deeper\\deep.htm", "\\sub\\deeper\\deep.htm"},
  };
  for (const Step& s : frameSteps) {
    Click(ViewerOf(0), s.link, "main");
    EXPECT_EQ(FileOf(1), s.file) << s.link;
  }
  EXPECT_EQ(FileOf(0), "\\sub\\page.htm");
}

// A name is decoded once, when it is read from the page: a file whose name
// holds "%" and two hex digits opens as the start page, as a frame's SRC and
// into a named frame, and again on Refresh.
TEST_F(FrameViewerTest, NamesWithPercentEscapesAreDecodedOnce) {
  Write("%41BC.htm", "<title>Percent</title><p>percent page");
  Write("pct.htm", "<frameset cols=*,*><frame src=\"%41BC.htm\" name=L><frame src=plain.htm name=R></frameset>");
  fv->LoadDocument("\\%41BC.htm");
  EXPECT_EQ(FileOf(0), "\\%41BC.htm");
  EXPECT_EQ(fv->CurrentTitle(), "Percent");
  fv->LoadDocument("\\pct.htm");
  EXPECT_EQ(FileOf(0), "\\%41BC.htm");
  EXPECT_EQ(ViewerOf(0)->PageTitle(), "Percent");
  Click(ViewerOf(0), "%41BC.htm", "R");
  EXPECT_EQ(FileOf(1), "\\%41BC.htm");
  fv->ReloadDocuments();
  EXPECT_EQ(ViewerOf(0)->PageTitle(), "Percent");
  EXPECT_EQ(ViewerOf(1)->PageTitle(), "Percent");
}

// A link to a page that is not there leaves the page and names the file
// from the catalog root, with the separators the link used.
TEST_F(FrameViewerTest, MissingLinkTargetIsNamedAsWritten) {
  std::filesystem::create_directories(dir / "sub");
  Write("sub/page.htm", "<p>sub page");
  Write("top.htm", "<frameset cols=*,*><frame src=sub/page.htm name=nav><frame src=plain.htm name=main></frameset>");
  std::vector<std::u16string> shown;
  ui::SetMessageBoxHook([&](ui::TWinControl*, const std::u16string& text, const std::u16string&, unsigned) {
    shown.push_back(text);
    return ui::IDOK;
  });
  struct Case {
    const char* page;
    const char* link;
    const char* target;
    std::u16string text;
  };
  const Case cases[] = {
      {"\\plain.htm", "gone.htm", "", u"Can't locate file: gone.htm."},
      {"\\plain.htm", "sub/gone.htm#a", "", u"Can't locate file: sub/gone.htm."},
      {"\\sub\\page.htm", "../gone.htm", "", u"Can't locate file: gone.htm."},
      {"\\sub\\page.htm", "gone.htm", "", u"Can't locate file: sub\\gone.htm."},
      {"\\sub\\page.htm", "\\x\\gone.png", "", u"Can't locate file: x\\gone.png."},
      {"\\top.htm", "more/gone.htm", "main", u"Can't locate file: sub/more/gone.htm."},
      {"\\top.htm", "gone.txt", "", u"Can't locate file: sub\\gone.txt."},
  };
  for (const Case& c : cases) {
    fv->LoadDocument(c.page);
    const std::string before = FileOf(0);
    THTMLViewer* v = ViewerOf(0);
    shown.clear();
    ui::Application().Guard(v, [&] { Click(v, c.link, c.target); });
    ASSERT_EQ(shown.size(), 1u) << c.link;
    EXPECT_EQ(shown[0], c.text) << c.link;
    EXPECT_EQ(FileOf(0), before) << c.link;
    EXPECT_FALSE(fv->IsBusy());
  }
  ui::SetMessageBoxHook(nullptr);
}

TEST_F(FrameViewerTest, FrameSetDocumentLoadedIntoItsOwnFrame) {
  fv->SetHistoryMaxCount(10);
  fv->LoadDocument("\\two.htm");
  THTMLViewer* v = ViewerOf(0);
  Set()->FActiveViewer = v;
  TfvFrame* a = Set()->FindFrameName("A");
  EXPECT_EQ(a->BevelOuter(), ui::TBevelCut::bvLowered);
  Click(v, "self_set.htm");
  ASSERT_NE(a->FFrameSet, nullptr);
  EXPECT_EQ(fv->ChildViewerCount(), 3);
  EXPECT_EQ(a->BevelOuter(), ui::TBevelCut::bvNone) << "a frame holding a set has no bevel";
  fv->HistoryBack();
  EXPECT_EQ(a->FFrameSet, nullptr);
  EXPECT_EQ(fv->ChildViewerCount(), 2);
  EXPECT_EQ(a->BevelOuter(), ui::TBevelCut::bvLowered) << "its page back, the frame has its bevel again";
  EXPECT_EQ(a->BevelWidth(), 2);
  fv->HistoryForward();
  EXPECT_NE(a->FFrameSet, nullptr);
  EXPECT_EQ(a->BevelOuter(), ui::TBevelCut::bvNone);
  Pump();
}

}  // namespace
