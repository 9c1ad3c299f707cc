// The Qt widgets under a window: the host (the window's whole rectangle, with
// menu bar, client edge and scroll bars) and the client area, which turns Qt
// events into window messages.

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>

#include <algorithm>

#include "platform/win/internal.h"

namespace platform::win {

namespace {

// Builds the wParam key bits of mouse messages. Alt is left out here and travels in the queued
// modifier state from ModState. Ctrl with the left button held gives 0x0008 | 0x0001 = 0x0009.
WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  WPARAM k = 0;
  if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
  if (buttons & Qt::RightButton) k |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) k |= MK_SHIFT;
  if (mods & Qt::ControlModifier) k |= MK_CONTROL;
  return k;
}

DWORD ModState(Qt::KeyboardModifiers mods) {
  DWORD s = 0;
  if (mods & Qt::ShiftModifier) s |= MK_SHIFT;
  if (mods & Qt::ControlModifier) s |= MK_CONTROL;
  if (mods & Qt::AltModifier) s |= MK_ALT;
  return s;
}

// Fractions are cut off towards zero, and each coordinate keeps 16 bits, which the signed readers
// restore.
LPARAM PointParam(const QPointF& p) {
  return MAKELPARAM(static_cast<int>(p.x()), static_cast<int>(p.y()));
}

// Shared by press, double click and release. Qt's set of held buttons already includes the button
// on a press and no longer has it on a release, so Ctrl and left give 0x0009 going down and 0x0008
// coming up.
void PostButton(QWidget* widget, QMouseEvent* e, bool down) {
  Window* w = FromWidget(widget);
  if (!w) return;
  UINT msg = 0;
  switch (e->button()) {
    case Qt::LeftButton: msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case Qt::RightButton: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case Qt::MiddleButton: msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    // Side buttons have no message here and are dropped.
    default: return;
  }
  PostInput(w->handle, msg, MouseKeys(e->buttons(), e->modifiers()), PointParam(e->position()),
            ModState(e->modifiers()));
}

}  // namespace

// Maps a Qt key to a virtual key, or to 0 when there is none, which sends the event back to Qt.
// The keypad flag splits keys that Qt gives one code: 5 becomes VK_NUMPAD0 + 5 = 0x65 on the
// keypad and '5' = 0x35 on the main row.
UINT VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers) {
  bool keypad = modifiers & Qt::KeypadModifier;
  // Letters give the capital's code whether or not Shift is down; the typed character travels
  // separately.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    return keypad ? VK_NUMPAD0 + static_cast<UINT>(key - Qt::Key_0) : static_cast<UINT>('0' + (key - Qt::Key_0));
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; here it is Tab again, with Shift in the modifier
    // state.
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : 0;
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : 0;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause: return VK_MEDIA_PLAY_PAUSE;
    case Qt::Key_MediaStop: return VK_MEDIA_STOP;
    case Qt::Key_MediaNext: return VK_MEDIA_NEXT_TRACK;
    case Qt::Key_MediaPrevious: return VK_MEDIA_PREV_TRACK;
    default: return 0;
  }
}

HostWidget::HostWidget(Window* w, QWidget* parent) : QWidget(parent) {
  // The widget stores the handle, not the Window pointer, so FromWidget gets null once the window
  // has left the registry.
  setProperty("platformWindow", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(w->handle)));
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void HostWidget::resizeEvent(QResizeEvent*) { Relayout(FromWidget(this)); }

// Maximizing or restoring can change the size kind that WM_SIZE reports, so the layout is run
// again after Qt has taken in the new state.
void HostWidget::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange) Relayout(FromWidget(this));
}

void HostWidget::closeEvent(QCloseEvent* e) {
  // Qt must not close the widget by itself: the window's WM_CLOSE handler decides, and default
  // handling destroys the window.
  e->ignore();
  if (Window* w = FromWidget(this)) PostInput(w->handle, WM_CLOSE, 0, 0, 0);
}

void HostWidget::paintEvent(QPaintEvent*) {
  Window* w = FromWidget(this);
  if (!w) return;
  QPainter p(this);
  p.fillRect(rect(), SystemColor(COLOR_BTNFACE));
  // The lines stay inside the two-pixel band that Relayout keeps free around the content.
  if (w->exStyle & WS_EX_CLIENTEDGE) {
    QRect r = rect().adjusted(0, 0, -1, -1);
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(QColor(0xFF, 0xFF, 0xFF));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(QColor(0x69, 0x69, 0x69));
    p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
    p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
  }
}

ClientWidget::ClientWidget(Window* w, QWidget* parent) : QWidget(parent) {
  setProperty("platformWindow", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(w->handle)));
  // Tells Qt not to clear the background first, so the erase and paint steps below must cover the
  // area between them.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  // Without tracking, Qt would report moves only while a button is held.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
}

// Runs erase and paint as two synchronous messages over one device context. Either handler may
// destroy the window, so it is looked up by handle again after each; this widget itself survives,
// since its removal is deferred.
void ClientWidget::paintEvent(QPaintEvent* e) {
  Window* w = FromWidget(this);
  if (!w) return;
  HWND h = w->handle;
  QPainter painter(this);
  DeviceContext dc(&painter, e->region());
  // BeginPaint hands out this pointer, so it has to be set before the handlers run.
  w->paintDc = &dc;
  // Cleared before the handlers, so that an erase request made while painting is kept for the next
  // round.
  eraseDue = false;
  if (CallWindow(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc), 0) == 0) {
    // Nothing erased: what the handler does not paint stays the class colour.
    if (Window* x = FromHandle(h); x && x->background >= 0) painter.fillRect(rect(), SystemColor(x->background));
  }
  // An erase handler may have moved the origin; painting starts at the client's corner again.
  dc.origin = QPoint(0, 0);
  if (FromHandle(h)) CallWindow(h, WM_PAINT, 0, 0);
  // The context lives on this stack frame; a pointer left behind would dangle for a later
  // BeginPaint.
  if (Window* x = FromHandle(h)) x->paintDc = nullptr;
}

void ClientWidget::mousePressEvent(QMouseEvent* e) { PostButton(this, e, true); }

// The player's windows do not ask for double clicks: the second click is a press.
void ClientWidget::mouseDoubleClickEvent(QMouseEvent* e) { PostButton(this, e, true); }

void ClientWidget::mouseReleaseEvent(QMouseEvent* e) { PostButton(this, e, false); }

void ClientWidget::mouseMoveEvent(QMouseEvent* e) {
  Window* w = FromWidget(this);
  if (!w) return;
  PostInput(w->handle, WM_MOUSEMOVE, MouseKeys(e->buttons(), e->modifiers()), PointParam(e->position()),
            ModState(e->modifiers()));
}

void ClientWidget::wheelEvent(QWheelEvent* e) {
  Window* w = FromWidget(this);
  if (!w) return;
  // A vertical wheel is the wheel; a horizontal one (a tilted wheel, a
  // sideways swipe) is a message of its own, never taken for the other.
  const bool vertical = e->angleDelta().y() != 0;
  // The distance has to fit a signed 16-bit half: an unclamped 40000 would be read back as -25536.
  // A diagonal movement counts as vertical.
  const int delta = std::clamp(vertical ? e->angleDelta().y() : e->angleDelta().x(), -32768, 32767);
  if (delta != 0) {
    // Wheel positions are in screen coordinates, unlike those of moves and clicks, so a parent can
    // use them unchanged when the message is passed up.
    PostInput(w->handle, vertical ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL,
              MAKEWPARAM(static_cast<int>(MouseKeys(e->buttons(), e->modifiers())), delta),
              PointParam(e->globalPosition()), ModState(e->modifiers()));
  }
  // Accepted even without a message, so Qt does not offer the event to the parent widget as well;
  // passing it up is the job of DefWindowProc.
  e->accept();
}

void ClientWidget::keyPressEvent(QKeyEvent* e) {
  Window* w = FromWidget(this);
  UINT vk = VirtualKeyFromQt(e->key(), e->modifiers());
  if (!w || vk == 0) {
    QWidget::keyPressEvent(e);
    return;
  }
  bool alt = e->modifiers() & Qt::AltModifier;
  // Repeat count 1, bit 29 for Alt and bit 30 for a key that was already down. Alt with an
  // auto-repeated key gives 0x60000001.
  LPARAM l = 1 | (alt ? (1 << 29) : 0) | (e->isAutoRepeat() ? (1 << 30) : 0);
  DWORD ch = 0;
  QString text = e->text();
  // Control codes are not taken as characters: Ctrl+C yields the text 0x03, so the message carries
  // character 0.
  if (!text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7F) ch = text.at(0).unicode();
  // VK_F1 + 9 is F10, which counts as a system key even without Alt.
  PostInput(w->handle, alt || vk == VK_F1 + 9 ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, l, ModState(e->modifiers()), ch);
  e->accept();
}

void ClientWidget::keyReleaseEvent(QKeyEvent* e) {
  Window* w = FromWidget(this);
  UINT vk = VirtualKeyFromQt(e->key(), e->modifiers());
  if (!w || vk == 0) {
    QWidget::keyReleaseEvent(e);
    return;
  }
  bool alt = e->modifiers() & Qt::AltModifier;
  // Bits 30 and 31 mark a key that was down and is now going up, so a plain release is 0xC0000001.
  // Unsigned constants keep the shift into bit 31 well defined.
  LPARAM l = static_cast<LPARAM>(1u | (alt ? (1u << 29) : 0u) | (1u << 30) | (1u << 31));
  PostInput(w->handle, alt ? WM_SYSKEYUP : WM_KEYUP, vk, l, ModState(e->modifiers()));
  e->accept();
}

void ClientWidget::contextMenuEvent(QContextMenuEvent* e) {
  Window* w = FromWidget(this);
  if (!w) return;
  // A request from the keyboard has no mouse position; both halves are -1, and the handler has to
  // choose a place itself.
  LPARAM l = e->reason() == QContextMenuEvent::Keyboard ? MAKELPARAM(-1, -1)
                                                          : MAKELPARAM(e->globalPos().x(), e->globalPos().y());
  PostInput(w->handle, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w->handle), l, ModState(e->modifiers()));
  e->accept();
}

void ClientWidget::focusInEvent(QFocusEvent*) {
  // Sent directly rather than posted, so the window has reacted by the time Qt's focus change
  // returns.
  if (Window* w = FromWidget(this)) CallWindow(w->handle, WM_SETFOCUS, 0, 0);
}

}  // namespace platform::win
