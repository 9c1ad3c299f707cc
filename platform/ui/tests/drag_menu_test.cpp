// Dragging controls onto others, pop-up menus and anchors.

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/ui/internal.h"
#include "platform/ui/menus.h"
#include "platform/ui/tests/ui_test_support.h"

namespace platform::ui {
namespace {

using testing::UiTest;

class DragTest : public UiTest {
 protected:
  TCustomPanel* Make(TWinControl* parent, int left, int top, int width, int height) {
    auto* c = new TCustomPanel(form);
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    return c;
  }
  // What a target saw: the state's letter (e enter, m move, l leave, d drop),
  // the point and whether the source was the one dragged.
  std::string Watch(TWinControl* target, bool accept) {
    target->OnDragOver = [this, accept, target](TObject* sender, TObject* source, int x, int y, TDragState state,
                                                bool& a) {
      EXPECT_EQ(sender, target);
      EXPECT_TRUE(a);  // starts true with a handler
      const char* name = state == TDragState::dsDragEnter ? "e" : state == TDragState::dsDragMove ? "m" : "l";
      seen += name + std::to_string(x) + "," + std::to_string(y) + (source == dragged ? " " : "? ");
      a = accept;
    };
    target->OnDragDrop = [this](TObject*, TObject* source, int x, int y) {
      seen += "d" + std::to_string(x) + "," + std::to_string(y) + (source == dragged ? " " : "? ");
    };
    return {};
  }
  TWinControl* dragged = nullptr;
  std::string seen;
};

TEST_F(DragTest, TheControlUnderTheMouseIsAskedAndTakesTheDropItAccepted) {
  auto* source = Make(form, 0, 0, 50, 50);
  auto* taker = Make(form, 100, 0, 100, 100);
  auto* refuser = Make(form, 0, 100, 100, 100);
  auto* plain = Make(form, 200, 100, 100, 100);
  Watch(taker, true);
  Watch(refuser, false);
  dragged = source;
  using testing::SendDrag;

  EXPECT_TRUE(SendDrag(taker->Widget(), QEvent::DragEnter, QPoint(5, 6), source));
  EXPECT_TRUE(SendDrag(taker->Widget(), QEvent::DragMove, QPoint(7, 8), source));
  EXPECT_TRUE(SendDrag(taker->Widget(), QEvent::Drop, QPoint(9, 10), source));
  EXPECT_EQ(seen, "e5,6 m7,8 d9,10 ");

  // A refusal keeps the drop away.
  seen.clear();
  EXPECT_FALSE(SendDrag(refuser->Widget(), QEvent::DragEnter, QPoint(1, 1), source));
  EXPECT_FALSE(SendDrag(refuser->Widget(), QEvent::DragMove, QPoint(2, 2), source));
  EXPECT_FALSE(SendDrag(refuser->Widget(), QEvent::Drop, QPoint(2, 2), source));
  EXPECT_EQ(seen, "e1,1 m2,2 ");
  // Leaving tells the control.
  SendDrag(refuser->Widget(), QEvent::DragEnter, QPoint(1, 1), source);
  SendDrag(refuser->Widget(), QEvent::DragLeave, QPoint(), source);
  EXPECT_EQ(seen.substr(10, 6), "e1,1 l");
  // Without a handler a control takes nothing.
  EXPECT_FALSE(SendDrag(plain->Widget(), QEvent::DragEnter, QPoint(1, 1), source));
  EXPECT_FALSE(SendDrag(plain->Widget(), QEvent::Drop, QPoint(1, 1), source));

  // A drag from another program (or another kind of drag) is none of these.
  seen.clear();
  EXPECT_FALSE(SendDrag(taker->Widget(), QEvent::DragEnter, QPoint(1, 1), nullptr));
  EXPECT_FALSE(SendDrag(taker->Widget(), QEvent::Drop, QPoint(1, 1), nullptr));
  EXPECT_EQ(seen, "");
}

// A real drag on an X server: the mouse goes down on the source, whose
// mouse-down handler begins the drag, moves over the target and comes up
// there. (The off-screen platform has no drag and drop.)
TEST_F(DragTest, ARealDragOnTheXServerDropsOnTheTarget) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  auto* source = Make(form, 10, 10, 60, 60);
  auto* target = Make(form, 200, 100, 120, 120);
  Watch(target, true);
  // The hand below goes on when the program has seen what it did: the drag
  // running (its loop handles a message posted as it began) and the target
  // told of the point where the button comes up.
  std::atomic<bool> started = false, overTheEnd = false;
  auto watched = target->OnDragOver;
  target->OnDragOver = [&, watched](TObject* sender, TObject* source, int x, int y, TDragState state, bool& a) {
    watched(sender, source, x, y, state, a);
    if (state != TDragState::dsDragLeave && x == 50 && y == 40) overTheEnd = true;
  };
  dragged = source;
  source->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
    QTimer::singleShot(0, [&] { started = true; });
    source->BeginDrag();
    EXPECT_FALSE(source->Dragging());
  };
  ASSERT_TRUE(testing::MovePointer(source->Widget(), QPoint(30, 30)));
  const QPoint from = source->Widget()->mapToGlobal(QPoint(30, 30));
  const QPoint to = target->Widget()->mapToGlobal(QPoint(50, 40));
  std::atomic<bool> done = false;
  auto xdotool = [](const std::string& args) { std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()); };
  auto waitFor = [](const std::atomic<bool>& state) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testing::kHangMs);
    while (!state && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  std::thread hand([&] {
    auto at = [](QPoint p) { return std::to_string(p.x()) + " " + std::to_string(p.y()); };
    xdotool("mousedown 1");
    waitFor(started);
    for (int i = 1; i <= 10; ++i) xdotool("mousemove " + at(from + (to - from) * i / 10));
    waitFor(overTheEnd);
    xdotool("mouseup 1");
    done = true;
  });
  const bool dropped = QTest::qWaitFor([&] { return seen.find('d') != std::string::npos; }, testing::kHangMs);
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, testing::kHangMs));
  hand.join();
  EXPECT_TRUE(dropped) << seen;
  EXPECT_EQ(seen.substr(0, 1), "e");
  EXPECT_NE(seen.find("d50,40 "), std::string::npos) << seen;
}

class PopupMenuTest : public UiTest {};

TEST_F(PopupMenuTest, RightClickShowsTheMenuOfTheControlOrOfItsParent) {
  auto* outer = new TCustomPanel(form);
  outer->SetParent(form);
  outer->SetBounds(0, 0, 200, 200);
  auto* inner = new TCustomPanel(form);
  inner->SetParent(outer);
  inner->SetBounds(20, 20, 100, 100);
  auto* menu = new TPopupMenu(form);
  std::vector<std::string> clicked;
  for (const char16_t* caption : {u"First", u"-", u"Second"}) {
    auto* item = new TMenuItem(menu);
    item->Caption = caption;
    item->OnClick = [&clicked, item](TObject*) { clicked.push_back(std::string(item->Caption.begin(), item->Caption.end())); };
    menu->Add(item);
  }
  int popups = 0;
  menu->OnPopup = [&](TObject*) { ++popups; };
  outer->SetPopupMenu(menu);
  EXPECT_EQ(menu->Count(), 3);

  // The menu opens over the inner control, which has none of its own; the
  // second item is chosen with the keys.
  QPoint shownAt;
  QTimer::singleShot(0, [&] {
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    shownAt = popup->pos();
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
  });
  const QPoint global = inner->Widget()->mapToGlobal(QPoint(30, 40));
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(30, 40), global);
  QApplication::sendEvent(inner->Widget(), &e);
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(clicked, std::vector<std::string>{"Second"});
  EXPECT_EQ(menu->PopupComponent(), outer);
  EXPECT_EQ(shownAt, global);

  // Without a menu anywhere up the line nothing opens; a freed menu is gone.
  delete menu;
  EXPECT_EQ(outer->PopupMenu(), nullptr);
  QContextMenuEvent again(QContextMenuEvent::Mouse, QPoint(30, 40), global);
  QApplication::sendEvent(inner->Widget(), &again);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

class AnchorsTest : public UiTest {};

TEST_F(AnchorsTest, AnchoredControlsKeepTheirDistancesWhenTheParentGrows) {
  auto* parent = new TCustomPanel(form);
  parent->SetParent(form);
  parent->SetBevelOuter(TBevelCut::bvNone);
  parent->SetBounds(0, 0, 200, 100);
  struct Case {
    TAnchors anchors;
    Rect after;  // once the parent is 300 x 160
  };
  const Case cases[] = {
      {akLeft | akTop, {10, 10, 60, 30}},
      {akRight | akBottom, {110, 70, 160, 90}},
      {akLeft | akRight | akTop, {10, 10, 160, 30}},
      {akLeft | akTop | akBottom, {10, 10, 60, 90}},
      {0, {60, 40, 110, 60}},  // neither edge: the same place in the middle
  };
  std::vector<TCustomPanel*> children;
  for (const Case& c : cases) {
    auto* child = new TCustomPanel(form);
    child->SetParent(parent);
    child->SetBounds(10, 10, 50, 20);
    child->SetAnchors(c.anchors);
    children.push_back(child);
  }
  parent->SetBounds(0, 0, 300, 160);
  Pump();
  for (std::size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(children[i]->BoundsRect(), cases[i].after);
  }
  // Back to the first size: back to the first places.
  parent->SetBounds(0, 0, 200, 100);
  Pump();
  for (TCustomPanel* child : children) EXPECT_EQ(child->BoundsRect(), (Rect{10, 10, 60, 30}));
}

}  // namespace
}  // namespace platform::ui
