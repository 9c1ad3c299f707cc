#pragma once
// Shared by the tests of the control layer: a shown form, message boxes
// answered by a recorder, and event pumping.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/internal.h"

namespace platform::ui::testing {

// The outer limit of every wait for a state, against hangs only: a busy
// machine takes its time on the way to the state and never reaches it.
constexpr int kHangMs = 120000;

// Handles the program's messages until done() holds or the outer limit is
// up; gives done().
inline bool HandleMessagesUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangMs);
  while (!done() && std::chrono::steady_clock::now() < end) Application().HandleMessage(10);
  return done();
}

// Puts the mouse pointer on a point of a widget (widget coordinates) and
// waits until the widget has had the move there. On a real X server the
// pointer moves by a request and its move events come later, so nothing
// that follows may assume the move has arrived; off screen it comes at once.
// False when no move arrived (the wait is for the move itself).
inline bool MovePointer(QWidget* widget, QPoint point) {
  struct Watch : QObject {
    QPoint want;
    bool seen = false;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(e)->position().toPoint() == want) seen = true;
      return false;
    }
  } watch;
  watch.want = point;
  const QPoint global = widget->mapToGlobal(point);
  // A pointer already there makes no move: it steps aside first.
  if (QCursor::pos() == global) QCursor::setPos(global + QPoint(1, 0));
  widget->installEventFilter(&watch);
  QCursor::setPos(global);
  const bool arrived = QTest::qWaitFor([&] { return watch.seen; }, kHangMs);
  widget->removeEventFilter(&watch);
  return arrived;
}

// Delivers one event of a drag that `source` began (null: a drag from
// another program) to a widget, as the window system does (DragLeave and
// Drop end the drag); true when the widget takes it (for an enter or move:
// would take a drop there).
inline bool SendDrag(QWidget* widget, QEvent::Type type, QPoint at, TWinControl* source) {
  QMimeData foreign;
  foreign.setText("dragged words");
  std::unique_ptr<QMimeData> ours(detail::MakeDragData());
  const QMimeData* data = source ? ours.get() : &foreign;
  detail::SetDragSource(source);
  bool taken = false;
  if (type == QEvent::DragLeave) {
    QDragLeaveEvent e;
    QApplication::sendEvent(widget, &e);
  } else if (type == QEvent::Drop) {
    QDropEvent e(at, Qt::MoveAction, data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
    taken = e.isAccepted();
  } else if (type == QEvent::DragEnter) {
    QDragEnterEvent e(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
    taken = e.isAccepted() && e.dropAction() != Qt::IgnoreAction;
  } else {
    QDragMoveEvent e(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
    taken = e.isAccepted();
  }
  if (type == QEvent::DragLeave || type == QEvent::Drop) detail::SetDragSource(nullptr);
  return taken;
}

// Counts widgets taken out of their window while it lives: each such move
// makes Qt walk the window's whole focus chain.
class WindowLeaves : public QObject {
 public:
  WindowLeaves() { qApp->installEventFilter(this); }
  ~WindowLeaves() override { qApp->removeEventFilter(this); }
  // The count so far, and a new count from zero.
  int Take() { return std::exchange(count_, 0); }

 private:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::ParentChange && o->isWidgetType() && !static_cast<QWidget*>(o)->parentWidget()) ++count_;
    return false;
  }
  int count_ = 0;
};

struct Box {
  std::u16string text;
  std::u16string caption;
  unsigned flags = 0;
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    SetMessageBoxHook([this](TWinControl*, const std::u16string& text, const std::u16string& caption, unsigned flags) {
      boxes.push_back(Box{text, caption, flags});
      return answer;
    });
    form = new TCustomForm(nullptr);
    form->SetBounds(10, 10, 400, 300);
    form->Show();
    QWidget* w = form->Widget();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kHangMs));
    Pump();
  }
  void TearDown() override {
    delete form;
    Pump();
    SetMessageBoxHook(nullptr);
  }
  static void Pump() {
    for (int i = 0; i < 3; ++i) Application().ProcessMessages();
  }
  std::vector<Box> boxes;
  int answer = IDOK;
  TCustomForm* form = nullptr;
};

}  // namespace platform::ui::testing
