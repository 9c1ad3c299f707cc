#pragma once
// Inside the control layer only: the Qt widgets under the controls and the
// helpers that turn Qt events into the controls' events.

#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QString>
#include <QWheelEvent>
#include <QWidget>

#include <string>

#include "platform/ui/application.h"
#include "platform/ui/control.h"

class QMimeData;

namespace platform::ui {
namespace detail {

struct ControlImpl {
  TWinControl* control = nullptr;
  QPointer<QWidget> widget;
  WidgetMaker maker = nullptr;
  bool deferred = false;     // the widget is made when needed
  bool whileInView = false;  // ... and given up out of view (SetWidgetWhileInView)
  bool changingWidget = false;  // the widget is being made or given up
  Qt::FocusPolicy focusPolicy = Qt::NoFocus;
  bool native = false;     // a Qt control with its own look and input
  bool clicked = false;    // left button went down on a custom control
  bool inDoubleClick = false;
  // The last press, to tell a second press of a double click.
  bool pressValid = false;
  Qt::MouseButton pressButton = Qt::NoButton;
  quint64 pressTime = 0;
  QPoint pressPos;
  bool swallowDouble = false;
  bool wheelToParent = false;  // a native control that leaves the wheel to its parent
  quint64 swallowTime = 0;
  bool redraw = true;
  bool dragAccepted = false;  // what the last DragOver answered
  TComponentRef<TWinControl> activeControl;  // of a top-level control
  bool aligning = false;
  // The size the control last told of through Resize (none yet: -1).
  int resizedWidth = -1, resizedHeight = -1;

  // Client coordinates from widget coordinates and back.
  int Inset() const { return control->BorderWidthNC(); }
  // A top-level window resized by the user or the window manager: the
  // control takes the size the window has now.
  static void TakeWindowSize(TWinControl* c, int width, int height) {
    c->width_ = width;
    c->height_ = height;
  }
  // The control has its size: its children are aligned to it and, when
  // the size is new, its Resize runs (the window system's WM_SIZE came when
  // the size changed, also for a window not yet shown, and only then).
  static void Sized(TWinControl* c);
};

// The control a widget (or one of its inner widgets) belongs to, or null.
TWinControl* ControlOf(const QWidget* widget);
void Bind(QWidget* widget, TWinControl* control);

QString ToQ(std::u16string_view text);
std::u16string FromQ(const QString& text);
QColor ToQColor(TColor c);
QFont ToQFont(const gfx::Font& font);
QCursor CursorFor(TCursor number);
// Makes sure the Qt application exists.
void EnsureApplication();

TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);
std::uint16_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers mods);
// With the key's place for letters of non-Latin layouts.
std::uint16_t VirtualKeyOf(const QKeyEvent* e);

// Event steps shared by every widget of the layer; each gives true when the
// event was consumed.
bool HandleKeyPress(TWinControl* c, QKeyEvent* e);
bool HandleKeyRelease(TWinControl* c, QKeyEvent* e);
void HandleMousePress(TWinControl* c, QMouseEvent* e, bool dbl);
void HandleMouseMove(TWinControl* c, QMouseEvent* e);
void HandleMouseRelease(TWinControl* c, QMouseEvent* e);
bool HandleWheel(TWinControl* c, QWheelEvent* e);
// A wheel the control left goes to its parents, innermost first.
void BubbleWheel(TWinControl* c, QWheelEvent* e);
void HandleResize(TWinControl* c);
// The class library's drag and drop: a drag begun by a control of this
// program (BeginDrag). A drag from elsewhere is not one: these give false
// and leave it to the widget.
TWinControl* DragSource();
void SetDragSource(TWinControl* c);
QMimeData* MakeDragData();
bool HandleDragMove(TWinControl* c, QDragMoveEvent* e, TDragState state);
void HandleDragLeave(TWinControl* c);
bool HandleDrop(TWinControl* c, QDropEvent* e);
// A right click or the menu key: the control's pop-up menu, if it has one.
bool HandleContextMenu(TWinControl* c, QContextMenuEvent* e);
void HandleHover(TWinControl* c, bool entered);
void PaintCustom(TWinControl* c, QWidget* w, QPaintEvent* e);

// A top-level window not yet shown is painted off the screen, and on a
// window system that allows it that picture becomes the window's own
// background, which the system shows the moment the window appears: true
// when it did. DropFirstPicture lets it go once the window has painted
// itself (later exposures are painted by the window again).
bool GiveFirstPicture(QWidget* window);
void DropFirstPicture(QWidget* window);
void PaintBorder(TWinControl* c, QWidget* w);
// Runs a control's handler in the application's guard.
void Run(TWinControl* c, const std::function<void()>& f);

// A widget of the layer takes the focus; `withWindow`: only because its
// window became active. The next focus change reported by the window system
// takes the note (FocusMoved).
void NoteFocusIn(bool withWindow);
// While one lives, the focus moves at the program's request (SetFocus).
class TProgramFocus {
 public:
  TProgramFocus();
  ~TProgramFocus();
  TProgramFocus(const TProgramFocus&) = delete;
  TProgramFocus& operator=(const TProgramFocus&) = delete;

 private:
  bool outer_;
};

// The link from a widget of the layer to its control; cleared when the
// control goes first.
struct HostLink {
  virtual ~HostLink() = default;
  TWinControl* control_ = nullptr;
};

// A Qt widget that passes its events to its control first.
template <typename Base>
class Host : public Base, public HostLink {
 public:
  template <typename... A>
  explicit Host(TWinControl* c, A&&... args) : Base(std::forward<A>(args)...) {
    control_ = c;
    Bind(this, c);
    this->setMouseTracking(true);
    this->setAcceptDrops(true);
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::FocusIn) NoteFocusIn(static_cast<QFocusEvent*>(e)->reason() == Qt::ActiveWindowFocusReason);
    const bool key = e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
    if (control_ && key) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (e->type() == QEvent::KeyPress ? HandleKeyPress(control_, k) : HandleKeyRelease(control_, k)) return true;
    }
    const bool result = Base::event(e);
    if (key && control_) {
      // A key the control leaves is not handed to its parent: keys go to
      // the focused control only.
      e->accept();
      return true;
    }
    return result;
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (control_ && !control_->Impl()->inDoubleClick) {
      QPointer<QWidget> self(this);
      HandleMousePress(control_, e, false);
      if (!self) return;
    }
    Base::mousePressEvent(e);
    e->accept();  // never on to the parent
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (!control_) return Base::mouseDoubleClickEvent(e);
    QPointer<QWidget> self(this);
    HandleMousePress(control_, e, true);
    if (!self || !control_) return;
    control_->Impl()->inDoubleClick = true;
    Base::mouseDoubleClickEvent(e);
    if (self && control_) control_->Impl()->inDoubleClick = false;
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (control_) {
      QPointer<QWidget> self(this);
      HandleMouseMove(control_, e);
      if (!self) return;
    }
    Base::mouseMoveEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (control_) {
      QPointer<QWidget> self(this);
      HandleMouseRelease(control_, e);
      if (!self) return;
    }
    Base::mouseReleaseEvent(e);
    e->accept();
  }
  void wheelEvent(QWheelEvent* e) override {
    if (!control_) return Base::wheelEvent(e);
    if (HandleWheel(control_, e)) return;
    if (control_->Impl()->native && !control_->Impl()->wheelToParent) return Base::wheelEvent(e);
    BubbleWheel(control_, e);
  }
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (control_ && HandleDragMove(control_, e, TDragState::dsDragEnter)) return;
    Base::dragEnterEvent(e);
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (control_ && HandleDragMove(control_, e, TDragState::dsDragMove)) return;
    Base::dragMoveEvent(e);
  }
  void dragLeaveEvent(QDragLeaveEvent* e) override {
    if (control_) HandleDragLeave(control_);
    Base::dragLeaveEvent(e);
  }
  void dropEvent(QDropEvent* e) override {
    if (control_ && HandleDrop(control_, e)) return;
    Base::dropEvent(e);
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    if (control_ && HandleContextMenu(control_, e)) return;
    // A window system control shows its own menu; the layer's controls
    // leave the click to their parents.
    if (control_ && control_->Impl()->native) return Base::contextMenuEvent(e);
    e->ignore();
  }
  void resizeEvent(QResizeEvent* e) override {
    Base::resizeEvent(e);
    if (control_) HandleResize(control_);
  }
  void paintEvent(QPaintEvent* e) override {
    if (control_ && !control_->Impl()->native) {
      PaintCustom(control_, this, e);
      return;
    }
    Base::paintEvent(e);
  }
  void enterEvent(QEnterEvent* e) override {
    Base::enterEvent(e);
    if (control_) HandleHover(control_, true);
  }
  void leaveEvent(QEvent* e) override {
    Base::leaveEvent(e);
    if (control_) HandleHover(control_, false);
  }
  bool focusNextPrevChild(bool) override { return false; }
};

// The focus went from one control to another (either may be null): the
// controls left get their exit events, innermost first, then the controls
// entered get their enter events, outermost first. `withWindow`: it came
// because the window became active (TScreen::FocusCameWithWindow).
void FocusMoved(TWinControl* from, TWinControl* to, bool withWindow = false);
bool FocusEnteringWithWindow();

// Detaches the widget of a control from it (the control is going).
void DetachWidget(QWidget* widget);

}  // namespace detail
}  // namespace platform::ui
