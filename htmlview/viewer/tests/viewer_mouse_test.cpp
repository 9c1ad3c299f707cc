// The viewer with the mouse, links, selection, search and form submissions,
// on real pages in a shown form (offscreen platform).

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/images/builtin_pictures.h"
#include "htmlview/objects/form_controls.h"
#include "htmlview/text/font_runs.h"
#include "htmlview/viewer/paint_panel.h"
#include "htmlview/viewer/viewer.h"
#include "platform/files/files.h"
#include "platform/text/codepage.h"
#include "platform/ui/menus.h"
#include "platform/ui/tests/cursor_looks.h"
#include "platform/ui/tests/ui_test_support.h"

using namespace platform;
using platform::ui::testing::kHangMs;
using platform::ui::testing::MovePointer;
using platform::ui::testing::UiTest;

namespace {

// The length is checked first: with a tail longer than s the subtraction would wrap around and
// compare would throw.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Each test starts with links.htm loaded in a 400 by 300 viewer at the form's top left corner, and
// with the mouse test data as the catalog root. The form and Pump come from UiTest. Mouse events
// go to the paint panel's widget, not to the viewer's own. Two kinds of mouse input are used:
// QTest events sent straight to the panel, and moves of the screen's pointer, which the scroll
// steps read.
class ViewerMouseTest : public UiTest {
 protected:
  // The base class goes first, since the viewer is created on its form. The catalog root is set
  // before the page is opened.
  void SetUp() override {
    UiTest::SetUp();
    oldRoot_ = files::CatalogRoot();
    files::SetCatalogRoot(std::filesystem::path(TEST_DATA_DIR) / "mouse");
    links = std::string(TEST_DATA_DIR) + "/mouse/links.htm";
    viewer = new THTMLViewer(form);
    viewer->SetParent(form);
    viewer->SetBounds(0, 0, 400, 300);
    viewer->OpenHtmlFile(links);
    Paint();
  }
  // The viewer goes before the base class cleans up its form. A test that has freed the viewer
  // itself must leave the pointer null, which makes this delete do nothing.
  void TearDown() override {
    delete viewer;
    viewer = nullptr;
    UiTest::TearDown();
    files::SetCatalogRoot(oldRoot_);
  }
  void Paint() {
    Pump();
    viewer->PaintPanel()->Repaint();
  }
  QWidget* Panel() const { return viewer->PaintPanel()->Widget(); }
  // A point (paint panel coordinates) on the character `offset` of the
  // first occurrence of `text`.
  QPoint PointOf(std::u16string_view text, int offset) {
    // CaretPoint gives document coordinates, and the carets before and after the character give
    // its width: 9 pixels wide means a point 3 pixels in. That is nearer to the left edge, so a
    // press there puts the caret before the character. The lower limit of 1 keeps the point inside
    // a very narrow one. Taking off YOffset turns the document's y into the panel's, so the point
    // is valid until the page scrolls.
    TSectionList* doc = viewer->Document();
    const int pos = doc->FindTextForward(0, text, true);
    EXPECT_GE(pos, 0);
    int x = 0, y = 0, x1 = 0;
    EXPECT_TRUE(doc->CaretPoint(&viewer->PaintPanel()->MeasureCanvas(), pos + offset, x, y));
    EXPECT_TRUE(doc->CaretPoint(&viewer->PaintPanel()->MeasureCanvas(), pos + offset + 1, x1, y));
    // The left part of the character, a few pixels below its line's top.
    return QPoint(x + std::max(1, (x1 - x) / 3), y - doc->YOffset + 5);
  }
  std::u16string Selection() const {
    TSectionList* doc = viewer->Document();
    std::u16string s;
    // SelEnd is the position after the last selected character, so equal ends give an empty
    // string. Positions that hold no character are skipped.
    for (int p = doc->SelStart; p < doc->SelEnd; ++p) {
      char16_t c = 0;
      TSectionBase* owner = nullptr;
      if (doc->FindCharAtPos(p, c, owner)) s += c;
    }
    return s;
  }
  // Puts the mouse at a point of the viewer (viewer coordinates).
  void MouseAt(int x, int y) { ui::Screen().SetCursorPos(viewer->ClientToScreen(gfx::Point{x, y})); }
  // Moves the pointer without waiting for the panel to get a move, unlike MoveMouse.
  void PanelMouseAt(QPoint p) {
    ui::Screen().SetCursorPos(viewer->PaintPanel()->ClientToScreen(gfx::Point{p.x(), p.y()}));
  }
  // Moves the mouse over the paint panel: the pointer goes there and the
  // test goes on once the panel has had the move.
  void MoveMouse(QPoint p) {
    // A fatal failure leaves this helper alone; the calling test goes on after it.
    ASSERT_TRUE(MovePointer(Panel(), p)) << "no move to " << p.x() << "," << p.y();
    Pump();
  }

  THTMLViewer* viewer = nullptr;
  std::string links;  // the page every test starts on

 private:
  // The catalog root is shared by the whole program, so the one found at the start is kept here
  // for TearDown to put back.
  std::filesystem::path oldRoot_;
};

// --- links ----------------------------------------------------------------------------

TEST_F(ViewerMouseTest, ClickedLinkIsFollowedAfterTheMouseHandler) {
  const QPoint p = PointOf(u"jump x", 1);
  QTest::mouseClick(Panel(), Qt::LeftButton, Qt::NoModifier, p);
  EXPECT_EQ(viewer->OverUrl, "#x");
  EXPECT_TRUE(viewer->LinkJustClicked);
  EXPECT_EQ(viewer->DocTop(), 0);  // posted, not yet run
  Pump();
  // The anchor lies more than 3000 pixels down, so a page that stayed near its top cannot pass.
  EXPECT_GT(viewer->DocTop(), 3000);
  ASSERT_FALSE(viewer->VisitedUrls.empty());
  EXPECT_TRUE(EndsWith(viewer->VisitedUrls.front(), "#x"));
}

TEST_F(ViewerMouseTest, DraggingOverALinkSelectsInsteadOfFollowing) {
  // The press is left of the "j" and the release left of the space at offset 4, so exactly the
  // four characters between them are selected. The drag must also keep the release from counting
  // as a click on the link, although both points lie on it.
  const QPoint from = PointOf(u"jump x", 0);
  const QPoint to = PointOf(u"jump x", 4);
  QTest::mousePress(Panel(), Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(Panel(), to);
  QTest::mouseRelease(Panel(), Qt::LeftButton, Qt::NoModifier, to);
  Pump();
  EXPECT_EQ(Selection(), u"jump");
  EXPECT_EQ(viewer->DocTop(), 0);
  EXPECT_FALSE(viewer->LinkJustClicked);
}

TEST_F(ViewerMouseTest, FollowLinkTable) {
  // Gives the history room for ten entries, since historyGrows compares the size of HistFiles
  // before and after a link is followed.
  viewer->SetHistoryMaxCount(10);
  struct Case {
    const char* url;
    const char* fileAfter;  // end of DocFileName
    TDocKind kind;
    bool scrolled;
    bool historyGrows;
  };
  // Scrolling and history are independent: "b.htm" loads a new page at its top, so it adds to the
  // history without scrolling, while "#nox" changes neither.
  const Case cases[] = {
      {"#x", "links.htm", TDocKind::Html, true, true},
      {"#nox", "links.htm", TDocKind::Html, false, false},
      {"b.htm#x", "b.htm", TDocKind::Html, true, true},
      {"b.htm", "b.htm", TDocKind::Html, false, true},
      {"LINKS.HTM#x", "LINKS.HTM", TDocKind::Html, true, true},  // same file in other case: loaded again
      {"pic.JPEG", "pic.JPEG", TDocKind::Picture, false, true},
      {"a.txt", "links.htm", TDocKind::Html, false, false},  // not followed
      {"", "links.htm", TDocKind::Html, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // An earlier case may have left another file or a scrolled page, so each one begins again at
    // the top of links.htm. The history is counted after this load, so that the load itself does
    // not pass for growth.
    viewer->OpenHtmlFile(links);
    viewer->SetDocTop(0);
    const std::size_t history = viewer->HistFiles.size();
    // FollowLink takes its target from OverUrl, which the mouse normally sets. Called directly it
    // has done its work on return, so no pump is needed before the checks.
    viewer->OverUrl = c.url;
    viewer->FollowLink();
    EXPECT_TRUE(EndsWith(viewer->DocFileName, c.fileAfter)) << viewer->DocFileName;
    EXPECT_EQ(viewer->DocKind, c.kind);
    EXPECT_EQ(viewer->DocTop() > 0, c.scrolled);
    EXPECT_EQ(viewer->HistFiles.size() > history, c.historyGrows);
  }
}

TEST_F(ViewerMouseTest, HotSpotClickHandlerTakesTheLink) {
  std::vector<std::string> asked;
  viewer->OnHotSpotClick = [&](TObject*, const std::string& src, bool& handled) {
    asked.push_back(src);
    // A handled link is the handler's business: the viewer must not load b.htm as well, which the
    // file name below shows.
    handled = true;
  };
  viewer->OverUrl = "b.htm#x";
  viewer->FollowLink();
  EXPECT_EQ(asked, std::vector<std::string>{"b.htm#x"});
  EXPECT_TRUE(EndsWith(viewer->DocFileName, "links.htm"));
}

TEST_F(ViewerMouseTest, ViewerFreedByItsLinkHandlerIsSafe) {
  std::string asked;
  viewer->OnHotSpotClick = [&](TObject*, const std::string& src, bool& handled) {
    asked = src;
    delete viewer;  // a frame viewer replacing the frame that holds it
    viewer = nullptr;
    // Not handled means that the viewer would go on to follow the link itself. This is the case in
    // which it has to notice, after the handler returns, that it no longer exists.
    handled = false;
  };
  QTest::mouseClick(Panel(), Qt::LeftButton, Qt::NoModifier, PointOf(u"other b", 1));
  // The click has only posted the link; the handler, and with it the delete, runs in the pump,
  // outside the panel's mouse handling.
  EXPECT_TRUE(asked.empty());
  Pump();
  EXPECT_EQ(asked, "b.htm#x");
  EXPECT_EQ(viewer, nullptr);
}

TEST_F(ViewerMouseTest, EnterOnALinkTabStopFollowsAfterTheKey) {
  ThtTabcontrol* stop = nullptr;
  // The loop ends at the first tab stop in the order of the panel's controls.
  for (int i = 0; i < viewer->PaintPanel()->ControlCount() && !stop; ++i)
    stop = dynamic_cast<ThtTabcontrol*>(viewer->PaintPanel()->Controls(i));
  ASSERT_NE(stop, nullptr);  // the first link's: "#x"
  // The tab stop is a real control placed far to the left of the panel, where it can take the
  // focus and keys without being seen.
  EXPECT_EQ(stop->Left(), -4000);
  stop->SetFocus();
  Pump();
  QTest::keyClick(stop->Widget(), Qt::Key_Return);
  EXPECT_EQ(viewer->OverUrl, "#x");
  // The key has only posted the jump. The limit is 3000 and not 0 because focusing a link may
  // itself move the page.
  EXPECT_LT(viewer->DocTop(), 3000);
  Pump();
  EXPECT_GT(viewer->DocTop(), 3000);
}

// The run of a link that owns its tab stop.
TFontObj* LinkRun(THTMLViewer* viewer, const std::string& url) {
  // Links that are not text runs fail the cast and are passed over, as are runs without a tab
  // stop. Gives null when nothing fits, so callers check the result.
  for (TLinkRunBase* link : viewer->Document()->Links)
    if (auto* r = dynamic_cast<TFontObj*>(link); r && r->UrlTarget().Url == url && r->TabControl) return r;
  return nullptr;
}

TEST_F(ViewerMouseTest, FocusedLinkComesIntoViewUnlessAClickMovedTheFocus) {
  ThtTabcontrol* last = nullptr;  // the tab stop of the far link at the end of the page
  // Each tab stop found replaces the one before, which leaves the last in the order of the
  // controls.
  for (int i = 0; i < viewer->PaintPanel()->ControlCount(); ++i)
    if (auto* stop = dynamic_cast<ThtTabcontrol*>(viewer->PaintPanel()->Controls(i))) last = stop;
  ASSERT_NE(last, nullptr);
  TFontObj* far = LinkRun(viewer, "b.htm");
  ASSERT_NE(far, nullptr);
  last->SetFocus();
  Pump();
  EXPECT_TRUE(far->Focused);
  // The link's line goes to the middle of the window unless the page ends first. With a page of
  // 5000 pixels, a window and panel 300 high and a link at 4900, the middle would need 4750, but
  // the page stops at 4700.
  EXPECT_EQ(viewer->DocTop(), std::min(far->LinkY - viewer->ClientHeight() / 2,
                                       viewer->DocHeight - viewer->PaintPanel()->Height()));
  // A click on a link whose line is partly above the window gives its tab
  // stop the focus without moving the page.
  TFontObj* nox = LinkRun(viewer, "#nox");
  ASSERT_NE(nox, nullptr);
  // Cuts three pixels off the top of the link's line. PointOf aims 5 pixels below the line's top,
  // so the click falls about 2 pixels below the panel's edge, still on the link. Bringing the link
  // into view would move the page, which the last check would notice.
  viewer->SetDocTop(nox->LinkY + 3);
  const QPoint p = PointOf(u"jump nox", 1);
  ASSERT_GT(p.y(), 0);
  QTest::mouseClick(Panel(), Qt::LeftButton, Qt::NoModifier, p);
  EXPECT_TRUE(nox->Focused);
  EXPECT_FALSE(viewer->FocusingLink);
  EXPECT_EQ(viewer->DocTop(), nox->LinkY + 3);
}

// A link alone in a table cell keeps the Y of the line it shows on, as a
// link in a paragraph does: its tab stop brings that line into view, also
// from the other end of the page.
TEST_F(ViewerMouseTest, LinksInTableCellsHaveTheYOfTheirLines) {
  std::string page = "<table>";
  // Eighty rows make the page much taller than the window, and the numbered addresses let LinkRun
  // find a link by its row.
  for (int i = 0; i < 80; ++i)
    page += "<tr><td><a href=x" + std::to_string(i) + ".htm>link" + std::to_string(i) + "</a></td></tr>";
  viewer->ShowHtmlText(page + "</table>", "table.htm");
  Paint();
  TSectionList* doc = viewer->Document();
  std::vector<ThtTabcontrol*> stops;  // one a link, in the page's order
  for (int k = 0; k < viewer->PaintPanel()->ControlCount(); ++k)
    if (auto* stop = dynamic_cast<ThtTabcontrol*>(viewer->PaintPanel()->Controls(k))) stops.push_back(stop);
  // With exactly one tab stop for a link, stops[i] belongs to link i in the second loop below.
  ASSERT_EQ(stops.size(), 80u);
  // The document Y of link N's line: the first "linkN" of the page is link
  // N's for the numbers asked.
  auto lineY = [&](int i) {
    const int pos = doc->FindTextForward(0, u"link" + platform::text::Utf8ToWide(std::to_string(i)), true);
    int x = 0, y = -1;
    EXPECT_TRUE(doc->CaretPoint(&viewer->PaintPanel()->MeasureCanvas(), pos, x, y));
    return y;
  };
  for (int i : {0, 1, 40, 79}) {
    SCOPED_TRACE(i);
    const TFontObj* run = LinkRun(viewer, "x" + std::to_string(i) + ".htm");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->LinkY, lineY(i));
  }
  for (int i : {60, 20}) {
    SCOPED_TRACE(i);
    // Link 60 is approached from the top and link 20 from the bottom, so neither is in view before
    // it gets the focus. DocHeight is more than the page can scroll; the viewer limits it.
    viewer->SetDocTop(i < 40 ? viewer->DocHeight : 0);  // from the other end
    Paint();
    stops[static_cast<std::size_t>(i)]->SetFocus();
    Paint();
    const int y = lineY(i);
    EXPECT_GT(y, 0);
    // The line's top and the ten pixels below it must be inside the window: with DocTop 500 and a
    // height of 300, y may be 500 to 789.
    EXPECT_LE(viewer->DocTop(), y);
    EXPECT_GT(viewer->DocTop() + viewer->ClientHeight(), y + 10);
  }
}

TEST_F(ViewerMouseTest, ShiftClickSelectsFromTheCaret) {
  // The plain click puts the caret before the "a", and the shift click extends from there to
  // before the "d" at offset 4. The underscore is selected here, although it ends a word for a
  // double click.
  QTest::mouseClick(Panel(), Qt::LeftButton, Qt::NoModifier, PointOf(u"abc_def", 0));
  QTest::mouseClick(Panel(), Qt::LeftButton, Qt::ShiftModifier, PointOf(u"abc_def", 4));
  EXPECT_EQ(Selection(), u"abc_");
}

TEST_F(ViewerMouseTest, PictureUnderTheMouseIsReported) {
  TSectionList* doc = viewer->Document();
  // The search text is four characters long with its space, so the position after it is the
  // picture's.
  const int at = doc->FindTextForward(0, u"pic ", true) + 4;  // the picture's place
  int x = 0, y = 0;
  ASSERT_TRUE(doc->CaretPoint(&viewer->PaintPanel()->MeasureCanvas(), at, x, y));
  std::vector<std::string> seen;
  viewer->OnImageOver = [&](TObject*, TImageObj* image, TShiftState, int ix, int iy) {
    seen.push_back("over " + std::to_string(ix) + " " + std::to_string(image->ObjWidth));
    EXPECT_TRUE(iy >= 0 && iy < 30);
  };
  viewer->OnImageClick = [&](TObject*, TImageObj*, TMouseButton button, TShiftState, int ix, int) {
    seen.push_back("click " + std::to_string(ix) + (button == TMouseButton::mbLeft ? " left" : " other"));
  };
  // Ten pixels right of the picture's left edge and 15 below its top, with the document's y turned
  // into the panel's.
  const QPoint p(x + 10, y - doc->YOffset + 15);
  MoveMouse(p);
  EXPECT_EQ(viewer->PaintPanel()->Cursor(), ui::crArrow);  // a picture outside links
  QTest::mouseClick(Panel(), Qt::LeftButton, Qt::NoModifier, p);
  // The handlers get coordinates within the picture, so x + 10 on the panel arrives as 10; the 40
  // is the picture's width. The click adds no second "over".
  EXPECT_EQ(seen, (std::vector<std::string>{"over 10 40", "click 10 left"}));
}

TEST_F(ViewerMouseTest, ClickOnAPictureButtonSubmitsWithThePoint) {
  viewer->ShowHtmlText("<form action=go.htm><input type=image name=b src=pic.JPEG></form>",
                       std::string(TEST_DATA_DIR) + "/mouse/form.htm");
  Paint();
  std::vector<std::string> got;
  viewer->SetOnFormSubmit([&](TObject*, const std::string& action, const std::string&, const std::string&,
                              const std::string&, std::unique_ptr<std::vector<std::string>>& results) {
    got.push_back(action);
    for (const std::string& r : *results) got.push_back(r);
  });
  // The picture's top-left corner on the panel.
  TSectionList* doc = viewer->Document();
  // An x of -1 means that nothing is found yet, and both loops stop as soon as it changes.
  // Scanning row by row from the top left makes the first hit the corner of the picture.
  QPoint corner(-1, -1);
  for (int y = 0; y < 60 && corner.x() < 0; ++y)
    for (int x = 0; x < 60 && corner.x() < 0; ++x) {
      TFloatingObj* object = nullptr;
      int ix = 0, iy = 0;
      if (doc->FindObjectAt(x, y + doc->YOffset, object, ix, iy)) corner = QPoint(x, y);
    }
  ASSERT_GE(corner.x(), 0);
  MoveMouse(corner + QPoint(3, 2));
  EXPECT_EQ(viewer->PaintPanel()->Cursor(), kLinkCursor);
  QTest::mouseClick(Panel(), Qt::LeftButton, Qt::NoModifier, corner + QPoint(3, 2));
  EXPECT_TRUE(got.empty());  // delivered after the click
  Pump();
  // The point is sent relative to the picture's corner under the input's name: a click at corner +
  // (3, 2) gives b.x=3 and b.y=2.
  EXPECT_EQ(got, (std::vector<std::string>{"go.htm", "b.x=3", "b.y=2"}));
}

// --- drag and drop ------------------------------------------------------------------------

TEST_F(ViewerMouseTest, DragsOverThePaintPanelReachTheViewersEvents) {
  using platform::ui::testing::SendDrag;
  // Stands for the control being dragged; the handlers must receive this same object.
  auto* source = new ui::TCustomPanel(form);
  source->SetParent(form);
  // Without the viewer's events the panel takes no drop.
  EXPECT_FALSE(SendDrag(Panel(), QEvent::DragEnter, QPoint(10, 12), source));
  EXPECT_FALSE(SendDrag(Panel(), QEvent::Drop, QPoint(10, 12), source));
  std::vector<std::string> seen;
  viewer->OnDragOver = [&](TObject* sender, TObject* from, int x, int y, ui::TDragState state, bool& accept) {
    EXPECT_EQ(sender, viewer);
    EXPECT_EQ(from, source);
    seen.push_back((state == ui::TDragState::dsDragEnter ? "enter " : "move ") + std::to_string(x) + "," +
                   std::to_string(y));
    // Accepts the left 100 pixels, so that x = 150 is refused and x = 30 taken.
    accept = x < 100;
  };
  viewer->OnDragDrop = [&](TObject* sender, TObject* from, int x, int y) {
    EXPECT_EQ(sender, viewer);
    EXPECT_EQ(from, source);
    seen.push_back("drop " + std::to_string(x) + "," + std::to_string(y));
  };
  EXPECT_TRUE(SendDrag(Panel(), QEvent::DragEnter, QPoint(10, 12), source));
  // A refused move does not end the drag: the next one is asked about again and can be accepted.
  EXPECT_FALSE(SendDrag(Panel(), QEvent::DragMove, QPoint(150, 20), source));
  EXPECT_TRUE(SendDrag(Panel(), QEvent::DragMove, QPoint(30, 40), source));
  EXPECT_TRUE(SendDrag(Panel(), QEvent::Drop, QPoint(30, 40), source));
  // The events are the viewer's although the drag goes to the panel. The drop calls OnDragDrop
  // without another OnDragOver first.
  EXPECT_EQ(seen, (std::vector<std::string>{"enter 10,12", "move 150,20", "move 30,40", "drop 30,40"}));
}

// --- the control's pop-up menu and anchors ---------------------------------------------------

TEST_F(ViewerMouseTest, RightClickOnThePageShowsTheViewersPopupMenu) {
  auto* menu = new ui::TPopupMenu(form);
  auto* item = new ui::TMenuItem(menu);
  item->Caption = u"Copy";
  int chosen = 0;
  item->OnClick = [&](TObject*) { ++chosen; };
  menu->Add(item);
  viewer->SetPopupMenu(menu);
  // The menu runs its own event loop inside sendEvent below, so the choice has to be scheduled
  // beforehand. The timer fires within that loop; Down marks the first item and Return chooses it.
  QTimer::singleShot(0, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      QTest::keyClick(popup, Qt::Key_Down);
      QTest::keyClick(popup, Qt::Key_Return);
    }
  });
  const QPoint at = PointOf(u"abc_def", 1);
  QContextMenuEvent e(QContextMenuEvent::Mouse, at, Panel()->mapToGlobal(at));
  QApplication::sendEvent(Panel(), &e);
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(menu->PopupComponent(), viewer);
}

TEST_F(ViewerMouseTest, AnchoredViewerGrowsWithItsParentAndLaysOutAgain) {
  // The viewer fills the form's 400 by 300 and is held on all four sides, so it takes on the
  // form's growth of 200 by 60. The panel gets the whole 200 in width, while the scroll bar moves
  // right by as much and only becomes taller.
  viewer->SetAnchors(ui::akLeft | ui::akTop | ui::akRight | ui::akBottom);
  const int panelWidth = viewer->PaintPanel()->Width();
  const int barLeft = viewer->VScrollBar()->Left();
  form->SetBounds(form->Left(), form->Top(), 600, 360);
  Pump();
  EXPECT_EQ(viewer->Width(), 600);
  EXPECT_EQ(viewer->Height(), 360);
  EXPECT_EQ(viewer->PaintPanel()->Width(), panelWidth + 200);
  EXPECT_EQ(viewer->VScrollBar()->Left(), barLeft + 200);
  EXPECT_EQ(viewer->VScrollBar()->Height(), viewer->PaintPanel()->Height());
}

// --- hover ------------------------------------------------------------------------------

TEST_F(ViewerMouseTest, HoverEntersOnceAndTheTimerNoticesTheLeave) {
  viewer->SethtOptions(viewer->htOptions() | htOverLinksActive);
  TFontObj* run = nullptr;  // the link's run: its hover font follows the mouse
  for (TLinkRunBase* link : viewer->Document()->Links)
    if (auto* r = dynamic_cast<TFontObj*>(link); r && r->UrlTarget().Url == "b.htm#x") run = r;
  ASSERT_NE(run, nullptr);
  std::vector<std::string> covered;
  viewer->OnHotSpotCovered = [&](TObject*, const std::string& src) { covered.push_back(src); };
  const QPoint p = PointOf(u"other b", 1);
  MoveMouse(p);
  // Two pixels further on is still the same link, so the handler must not be called a second time.
  MoveMouse(p + QPoint(2, 0));
  EXPECT_EQ(covered, std::vector<std::string>{"b.htm#x"});
  EXPECT_TRUE(run->Hover);
  EXPECT_EQ(viewer->PaintPanel()->Cursor(), kLinkCursor);
  EXPECT_TRUE(viewer->HoverTimer->Enabled());
  EXPECT_EQ(viewer->HoverTimer->Interval(), 200u);
  // Off the window: no mouse message comes, the 200 ms timer notices.
  MouseAt(-300, -300);
  // Leaving the link is reported as a call with an empty address, which makes the second entry.
  // The wait ends as soon as that arrives; kHangMs only limits a failing run.
  ASSERT_TRUE(QTest::qWaitFor([&] { return covered.size() == 2; }, kHangMs));
  EXPECT_EQ(covered.back(), "");
  EXPECT_TRUE(viewer->OverUrl.empty());
  EXPECT_FALSE(run->Hover);
  EXPECT_FALSE(viewer->HoverTimer->Enabled());
}

TEST_F(ViewerMouseTest, CursorFollowsWhatIsUnderTheMouse) {
  MoveMouse(PointOf(u"abc_def", 1));
  // Over text outside links the panel shows the viewer's own cursor, and no hover timer is needed
  // because no link has to be left.
  EXPECT_EQ(viewer->PaintPanel()->Cursor(), viewer->Cursor());
  EXPECT_FALSE(viewer->HoverTimer->Enabled());
  MoveMouse(PointOf(u"plain text", 1));
  EXPECT_EQ(viewer->PaintPanel()->Cursor(), kLinkCursor);
  // The hand shows for a.txt too, although FollowLinkTable expects that link not to be followed.
  EXPECT_EQ(viewer->OverUrl, "a.txt");
  MoveMouse(QPoint(3, 2));  // the empty margin
  EXPECT_EQ(viewer->PaintPanel()->Cursor(), ui::crArrow);
  EXPECT_EQ(viewer->OverUrl, "");
}

TEST_F(ViewerMouseTest, RightClickReportsLinkAndWord) {
  std::vector<TRightClickParameters> got;
  viewer->OnRightClick = [&](TObject*, TRightClickParameters& p) {
    // The hover timer must already be off when the handler runs; a handler that opens a menu would
    // otherwise have hover changes going on behind it.
    EXPECT_FALSE(viewer->HoverTimer->Enabled());
    got.push_back(p);
  };
  QTest::mouseClick(Panel(), Qt::RightButton, Qt::NoModifier, PointOf(u"other b", 1));
  QTest::mouseClick(Panel(), Qt::RightButton, Qt::NoModifier, QPoint(3, 2));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Url, "b.htm#x");
  // The link's address and the word are found separately: offset 1 of "other b" lies in "other",
  // so the word stops at the space while the address is that of the whole link. The second click
  // is in the empty margin and has neither.
  EXPECT_EQ(got[0].WordText, u"other");
  EXPECT_EQ(got[1].Url, "");
  EXPECT_EQ(got[1].WordText, u"");
}

// --- selection ------------------------------------------------------------------------------

TEST_F(ViewerMouseTest, DoubleClickSelectsAWord) {
  struct Case {
    std::u16string_view text;
    int offset;
    std::u16string word;
  };
  const Case cases[] = {
      {u"abc_def", 1, u"abc"},  // the underscore ends a word
      {u"abc_def", 5, u"def"},
      {u" end", 1, u"end"},  // the next paragraph is another section
      {u"\u0441\u043b\u043e\u0432\u043e", 2, u"\u0441\u043b\u043e\u0432\u043e"},  // letters above 191 count
  };
  for (const Case& c : cases) {
    const QPoint p = PointOf(c.text, c.offset);
    PanelMouseAt(p);  // where the window system finds the mouse for the double click
    QTest::mouseDClick(Panel(), Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(Selection(), c.word);
    // The caret ends up at the start of the word, not at its end as after a forward search.
    EXPECT_EQ(viewer->CaretPos, viewer->Document()->SelStart);
    QTest::qWait(QApplication::doubleClickInterval() + 50);  // the next press is a new click
  }
}

TEST_F(ViewerMouseTest, DoubleClickRightAfterFollowingALinkSelectsNothing) {
  int doubles = 0;
  viewer->OnMouseDouble = [&](TObject*, TMouseButton, TShiftState, int, int) { ++doubles; };
  const QPoint p = PointOf(u"jump nox", 1);
  // The link's target is not found in the page, so following it moves nothing and the points stay
  // valid.
  QTest::mouseClick(Panel(), Qt::LeftButton, Qt::NoModifier, p);
  // Called directly with the point of the click, as the second half of a double click. That click
  // was on a link, so neither a word is selected nor the handler called.
  viewer->DoubleClick(0, p.x(), p.y());
  EXPECT_EQ(Selection(), u"");
  EXPECT_EQ(doubles, 0);
  const QPoint word = PointOf(u"abc_def", 5);
  // A click outside links ends that state, and the next double click selects and reports again.
  QTest::mouseClick(Panel(), Qt::LeftButton, Qt::NoModifier, word);  // not a link
  viewer->DoubleClick(0, word.x(), word.y());
  EXPECT_EQ(Selection(), u"def");
  EXPECT_EQ(doubles, 1);
}

TEST_F(ViewerMouseTest, NoSelectKeepsTheSelectionEmpty) {
  viewer->SetNoSelect(true);
  // Both ways of selecting with the mouse are tried: first the double click on a word, then a drag
  // across six characters.
  PanelMouseAt(PointOf(u"abc_def", 1));
  QTest::mouseDClick(Panel(), Qt::LeftButton, Qt::NoModifier, PointOf(u"abc_def", 1));
  const QPoint from = PointOf(u"abc_def", 0), to = PointOf(u"abc_def", 6);
  QTest::mousePress(Panel(), Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(Panel(), to);
  QTest::mouseRelease(Panel(), Qt::LeftButton, Qt::NoModifier, to);
  EXPECT_EQ(Selection(), u"");
}

// --- automatic scrolling and panning --------------------------------------------------------

TEST_F(ViewerMouseTest, SelectionDragStepsByDistanceFromTheWindow) {
  // Room on the screen above and below the window: a real pointer stays on
  // the screen.
  form->SetBounds(100, 100, 400, 300);
  Pump();
  const int h = viewer->Height();
  struct Case {
    int y;
    int step;
  };
  // Steps grow with the distance from the window. With h = 300, y = 301 and 310 give 16, while 316
  // and 320 give 128; above it, 0 and -15 give -16 and -20 gives -128. The row y = 0 already
  // counts as being at the edge and scrolls.
  const Case cases[] = {{h + 20, 128}, {h + 16, 128}, {h + 10, 16}, {h + 1, 16}, {0, -16}, {-15, -16}, {-20, -128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    // Leaves room for a step of 128 in both directions, so that neither end of the page shortens
    // it.
    viewer->SetDocTop(1000);
    // Sets the state of a selection drag by hand and runs one tick directly, which keeps the
    // timer's pace out of the results.
    viewer->LeftDown = viewer->Selecting = viewer->AutoScrolling = true;
    viewer->SelAnchor = 0;
    MouseAt(50, c.y);
    viewer->AutoScrollTick();
    EXPECT_EQ(viewer->DocTop(), 1000 + c.step);
    EXPECT_TRUE(viewer->AutoScrolling);
  }
  // Back inside the window: the steps end.
  viewer->ScrollTimer->SetEnabled(true);
  MouseAt(50, h / 2);
  viewer->AutoScrollTick();
  EXPECT_FALSE(viewer->AutoScrolling);
  EXPECT_FALSE(viewer->ScrollTimer->Enabled());
  // Never past either end.
  viewer->AutoScrolling = true;
  viewer->SetDocTop(0);
  MouseAt(50, -40);
  viewer->AutoScrollTick();
  EXPECT_EQ(viewer->DocTop(), 0);
  viewer->SetDocTop(viewer->DocHeight);
  // Reads back where the viewer limited the request, which is the lowest position the page can
  // take.
  const int end = viewer->DocTop();
  MouseAt(50, h + 40);
  viewer->AutoScrollTick();
  EXPECT_EQ(viewer->DocTop(), end);
}

TEST_F(ViewerMouseTest, PanningStepsByDistanceWithItsCursors) {
  struct Case {
    int distance;
    int step;
    int cursor;
  };
  // Distances count from PanStartY in both directions: 21 to 60 pixels step by 8, and more than 60
  // by 32. So 60 still gives 8 while -61 gives -32, and the cursor shows the direction, not the
  // speed.
  const Case cases[] = {{30, 8, kPanDownCursor},  {60, 8, kPanDownCursor},  {70, 32, kPanDownCursor},
                        {-30, -8, kPanUpCursor}, {-61, -32, kPanUpCursor}, {21, 8, kPanDownCursor}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    viewer->SetDocTop(1000);
    viewer->Panning = viewer->AutoScrolling = true;
    viewer->PanStartY = 120;
    // The tick reads the pointer's place on the screen, so moving it is enough; no mouse event is
    // sent.
    MouseAt(50, 120 + c.distance);
    viewer->AutoScrollTick();
    EXPECT_EQ(viewer->DocTop(), 1000 + c.step);
    EXPECT_EQ(viewer->PaintPanel()->Cursor(), c.cursor);
  }
  // Within 20 pixels of the start the steps end; panning stays on, at rest.
  MouseAt(50, 120 + 20);
  viewer->AutoScrollTick();
  // The page stays where the last case, a distance of 21 with its step of 8, has left it.
  EXPECT_EQ(viewer->DocTop(), 1000 + 8);
  EXPECT_FALSE(viewer->AutoScrolling);
  EXPECT_TRUE(viewer->Panning);
  EXPECT_EQ(viewer->PaintPanel()->Cursor(), kPanCursor);
}

// The link and panning cursors show as they are drawn, pixel for pixel:
// the hand's outline black and its inside white, the ring's dot black, the
// screen around them.
TEST_F(ViewerMouseTest, LinkAndPanCursorsShowTheirPixels) {
  using platform::ui::testing::CursorLook;
  using platform::ui::testing::LookOf;
  for (int number : {kLinkCursor, kPanCursor, kPanUpCursor, kPanDownCursor}) {
    SCOPED_TRACE(number);
    viewer->PaintPanel()->SetCursor(number);
    // Takes the cursor from the panel's widget, so the whole way from the number to the shown
    // cursor is tested against the masks it is drawn from.
    const QCursor shown = Panel()->cursor();
    const ViewerCursor drawn = MakeViewerCursor(number);
    EXPECT_EQ(shown.hotSpot(), QPoint(drawn.HotX, drawn.HotY));
    // Counting gives one failure with a number instead of up to 1024 of them for a cursor that is
    // off by a pixel.
    int differing = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) differing += LookOf(shown, x, y) != LookOf(drawn.AndMask, drawn.XorMask, x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(LookOf(shown, 0, 0), CursorLook::Screen);
  }
  viewer->PaintPanel()->SetCursor(kLinkCursor);
  EXPECT_EQ(LookOf(Panel()->cursor(), 13, 9), CursorLook::White);  // the hot spot, in the finger
  EXPECT_EQ(LookOf(Panel()->cursor(), 12, 9), CursorLook::Black);  // the finger's outline
  viewer->PaintPanel()->SetCursor(kPanCursor);
  EXPECT_EQ(LookOf(Panel()->cursor(), 15, 15), CursorLook::Black);  // the dot at the hot spot
}

TEST_F(ViewerMouseTest, MiddleClickPansFromTheTimerUntilTheNextClick) {
  const QPoint start(100, 100);
  QTest::mouseClick(Panel(), Qt::MiddleButton, Qt::NoModifier, start);
  EXPECT_TRUE(viewer->Panning);  // a click without moving leaves it on
  EXPECT_EQ(viewer->PaintPanel()->Cursor(), kPanCursor);
  // Ten pixels is within the 20 around the start where the page rests; the next move goes to 70,
  // where steps are 32.
  MoveMouse(start + QPoint(0, 10));
  MoveMouse(start + QPoint(0, 70));
  EXPECT_TRUE(viewer->ScrollTimer->Enabled());
  EXPECT_EQ(viewer->ScrollTimer->Interval(), 100u);
  EXPECT_GE(viewer->DocTop(), 32);  // the first step at once
  const int first = viewer->DocTop();
  // Two more steps of 32 beyond the first can come only from the timer, since the mouse no longer
  // moves.
  EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->DocTop() >= first + 64; }, kHangMs));  // then every 100 ms
  // Steps of 32 from the top of the page always leave a multiple of 32; a step of another size
  // would show here.
  EXPECT_EQ(viewer->DocTop() % 32, 0);
  EXPECT_EQ(viewer->PaintPanel()->Cursor(), kPanDownCursor);
  // The click ends the panning at the place where the pointer already is, so it does not bring
  // another move.
  QTest::mouseClick(Panel(), Qt::LeftButton, Qt::NoModifier, QPoint(100, start.y() + 70));
  EXPECT_FALSE(viewer->Panning);
  EXPECT_FALSE(viewer->AutoScrolling);
  EXPECT_FALSE(viewer->ScrollTimer->Enabled());
  EXPECT_EQ(viewer->PaintPanel()->Cursor(), viewer->Cursor());
  const int stopped = viewer->DocTop();
  // More than two intervals of 100 ms, so a timer still running would have moved the page by now.
  QTest::qWait(250);
  EXPECT_EQ(viewer->DocTop(), stopped);
}

TEST_F(ViewerMouseTest, PanningEndsOnKeyLoadClearAndDestruction) {
  // Starts panning the way a user does: a middle click, a move within the resting distance and one
  // 70 pixels away, which starts the timer. The assertions leave only this lambda when they fail.
  auto startPanning = [&] {
    QTest::mouseClick(Panel(), Qt::MiddleButton, Qt::NoModifier, QPoint(100, 100));
    MoveMouse(QPoint(100, 110));
    MoveMouse(QPoint(100, 170));
    ASSERT_TRUE(viewer->Panning);
    ASSERT_TRUE(viewer->ScrollTimer->Enabled());
  };
  auto ended = [&] {
    EXPECT_FALSE(viewer->Panning);
    EXPECT_FALSE(viewer->AutoScrolling);
    EXPECT_FALSE(viewer->ScrollTimer->Enabled());
  };
  startPanning();
  // Taken after the first step, so the position is no longer the top of the page, and a Down key
  // that also scrolled would change it.
  const int top = viewer->DocTop();
  QTest::keyClick(viewer->Widget(), Qt::Key_Down);
  ended();
  EXPECT_EQ(viewer->DocTop(), top);  // the key only ends the panning
  startPanning();
  viewer->OpenHtmlFile(std::string(TEST_DATA_DIR) + "/mouse/b.htm");
  ended();
  startPanning();
  viewer->ClearDocument();
  ended();
  // The cleared viewer needs a page again before it can be panned for the last part.
  viewer->OpenHtmlFile(links);
  startPanning();
  delete viewer;
  viewer = nullptr;
  QTest::qWait(250);  // no step reaches a freed viewer
}

TEST_F(ViewerMouseTest, DragBelowTheWindowScrollsUntilRelease) {
  // Starts a selection on text and not on a link, with the button held until the release below.
  QTest::mousePress(Panel(), Qt::LeftButton, Qt::NoModifier, PointOf(u"abc_def", 0));
  const int h = viewer->Height();
  // The pointer is moved as well as the event sent, because the scroll steps read the screen's
  // pointer. Twenty pixels below the window is in the range of 128 a step.
  MouseAt(60, h + 20);
  QTest::mouseMove(Panel(), QPoint(60, h + 20));  // the button is held: the panel has the mouse
  Pump();
  EXPECT_TRUE(viewer->AutoScrolling);
  // At least three steps with no further mouse event, which shows that the timer keeps the page
  // moving.
  EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->DocTop() >= 3 * 128; }, kHangMs));
  QTest::mouseRelease(Panel(), Qt::LeftButton, Qt::NoModifier, QPoint(60, h + 20));
  EXPECT_FALSE(viewer->AutoScrolling);
  EXPECT_FALSE(viewer->ScrollTimer->Enabled());
  const int stopped = viewer->DocTop();
  QTest::qWait(250);
  EXPECT_EQ(viewer->DocTop(), stopped);
}

// --- search -----------------------------------------------------------------------------------

TEST_F(ViewerMouseTest, SearchTable) {
  TSectionList* doc = viewer->Document();
  // An empty text is never found; it must not count as a match at the caret.
  EXPECT_FALSE(viewer->SearchDocument(u"", false, false));
  // Forwards, without case: the caret goes to the end of the match and the
  // match far down comes to the middle of the window.
  ASSERT_TRUE(viewer->SearchDocument(u"TARGET X", false, false));
  EXPECT_EQ(Selection(), u"Target x");
  EXPECT_EQ(viewer->CaretPos, doc->SelEnd);
  int x = 0, y = 0;
  ASSERT_TRUE(doc->CaretPoint(&viewer->PaintPanel()->MeasureCanvas(), doc->SelStart, x, y));
  EXPECT_EQ(viewer->DocTop(), y - viewer->ClientHeight() / 2);
  // With case it is not there: selection and caret stay.
  const int caret = viewer->CaretPos, start = doc->SelStart;
  EXPECT_FALSE(viewer->SearchDocument(u"TARGET X", true, false));
  EXPECT_EQ(viewer->CaretPos, caret);
  EXPECT_EQ(doc->SelStart, start);
  // Backwards: the caret goes to the start of each match.
  ASSERT_TRUE(viewer->SearchDocument(u"jump", true, true));
  EXPECT_EQ(doc->SelStart, doc->FindTextForward(0, u"jump nox", true));
  EXPECT_EQ(viewer->CaretPos, doc->SelStart);
  EXPECT_EQ(viewer->DocTop(), 0);
  ASSERT_TRUE(viewer->SearchDocument(u"jump", true, true));
  EXPECT_EQ(doc->SelStart, doc->FindTextForward(0, u"jump x", true));
  EXPECT_FALSE(viewer->SearchDocument(u"jump", true, true));
  EXPECT_FALSE(viewer->SearchDocument(u"nowhere at all", false, false));
}

// --- form submissions -----------------------------------------------------------------------------

TEST_F(ViewerMouseTest, FormSubmissionsAreQueuedAndDeliveredAfterTheHandler) {
  viewer->ShowHtmlText(
      "<form action=\"go.htm\" method=get><input type=text name=q value=one><input type=submit></form>",
      "form.htm");
  // The page's HTML form; within this test the name hides the fixture's window of the same name.
  ThtmlForm* form = viewer->Document()->Forms.Count() ? viewer->Document()->Forms.Items(0) : nullptr;
  ASSERT_NE(form, nullptr);
  // Without a handler nothing is posted.
  form->Submit("");
  EXPECT_TRUE(viewer->PendingSubmits.empty());

  std::vector<std::string> actions;
  std::vector<std::unique_ptr<std::vector<std::string>>> kept;
  viewer->SetOnFormSubmit([&](TObject*, const std::string& action, const std::string&, const std::string&,
                              const std::string& method, std::unique_ptr<std::vector<std::string>>& results) {
    // Records the first field along with action and method, and allows for a missing or empty list
    // so that a wrong delivery fails the comparison below instead of crashing.
    actions.push_back(action + " " + method + " " + (results && !results->empty() ? results->front() : ""));
    if (kept.empty()) kept.push_back(std::move(results));  // the first list is kept, the second freed
  });
  form->Submit("");
  form->Submit("");
  EXPECT_TRUE(actions.empty());  // not inside the click
  // Two submissions of the same form are kept as two entries; the second does not replace the
  // first.
  EXPECT_EQ(viewer->PendingSubmits.size(), 2u);
  Pump();
  EXPECT_EQ(actions, (std::vector<std::string>{"go.htm get q=one", "go.htm get q=one"}));
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_TRUE(kept[0]);
  // The list is passed by reference to its unique_ptr, so moving from it gives the handler
  // ownership. The kept list must still hold its contents after the delivery is over and the queue
  // is empty.
  EXPECT_EQ(*kept[0], std::vector<std::string>{"q=one"});
  EXPECT_TRUE(viewer->PendingSubmits.empty());
}

}  // namespace
