#pragma once
// Shared inside the window layer only: how windows sit on Qt widgets.

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/controls.h"
#include "platform/win/gdi.h"
#include "platform/win/resources.h"
#include "platform/win/types.h"
#include "platform/win/window.h"

namespace platform::win {

class HostWidget;

// Per-control data of the built-in controls.
struct ControlState {
  virtual ~ControlState() = default;
};

struct ScrollBarState {
  SCROLLINFO info;
  bool shown = false;
  QScrollBar* bar = nullptr;
};

enum class WindowKind { Plain, ToolBar, TrackBar, StatusBar, Dialog };

struct Window {
  HWND handle = nullptr;
  WindowKind kind = WindowKind::Plain;
  CMessageMap* map = nullptr;
  DWORD mapId = 0;
  CWindowBase* owner = nullptr;  // the window object, for OnFinalMessage
  HWND parent = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  UINT id = 0;
  int background = COLOR_WINDOW;
  std::u16string text;
  QPointer<HostWidget> host;
  QPointer<QWidget> client;
  HMENU menu = nullptr;
  QPointer<QMenuBar> menuBar;
  ScrollBarState bars[2];
  std::map<std::uintptr_t, std::unique_ptr<QTimer>> timers;
  HDC paintDc = nullptr;
  QSize lastClientSize{-1, -1};
  bool destroying = false;
  std::unique_ptr<ControlState> control;
  QPointer<QDialog> dialog;
  std::intptr_t dialogResult = 0;
};

Window* NewWindow();
Window* FromHandle(HWND hWnd);
Window* FromWidget(const QWidget* widget);
QWidget* ClientOf(HWND hWnd);
// Lays out menu bar, client edge, scroll bars and client area; sends WM_SIZE
// when the client size changed.
void Relayout(Window* w);
// Delivers a message to a window's handlers inside the exception boundary.
LRESULT CallWindow(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Posts input with the modifier state it came with; a timer tick is not
// queued twice.
bool PostInput(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD keyState, DWORD character = 0);
DWORD CurrentKeyState();
// The modifier keys of the message being dispatched (MK_SHIFT, MK_CONTROL, MK_ALT).
DWORD DispatchedKeyState();
void StartMessageQueue();
void DestroyAllWindows();
void FreeIcons();
void StopMessageQueue();
QColor SystemColor(int index);
QString ToQString(std::u16string_view text);
std::u16string FromQString(const QString& text);

// Modal loops (menus, boxes, dialogs) dispatch queued messages while they run.
class ModalScope {
 public:
  ModalScope();
  ~ModalScope();
};

// Control behaviour.
HostWidget* CreateControlWidgets(Window* w, QWidget* parentClient);
bool ControlProc(Window* w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
void DestroyControlState(Window* w);

// Menus on widgets.
const DialogTemplate* FindDialogTemplate(UINT id);
QMenu* BuildQMenu(HMENU menu, HWND owner, QWidget* parent);
void AttachMenuBar(Window* w);

class DeviceContext {
 public:
  DeviceContext(QPainter* painter, const QRegion& clip) : painter(painter), clip(clip) {}
  QPainter* painter;
  QRegion clip;  // device coordinates
  QPoint origin;
  void Apply() {
    painter->resetTransform();
    painter->setClipRegion(clip);
  }
};

struct BitmapData {
  QImage image;
};

struct IconData {
  QIcon icon;
};

class HostWidget : public QWidget {
 public:
  HostWidget(Window* w, QWidget* parent);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;
};

class ClientWidget : public QWidget {
 public:
  ClientWidget(Window* w, QWidget* parent);
  bool eraseDue = true;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  bool focusNextPrevChild(bool) override { return false; }
};

UINT VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers);

}  // namespace platform::win
