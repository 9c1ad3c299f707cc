// Windows on Qt widgets: the handle registry, creation and destruction,
// message delivery with its exception boundary, default handling, geometry,
// styles, scroll bars, timers and painting.

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <unordered_map>

#include "platform/diag/trace.h"
#include "platform/win/dialogs.h"
#include "platform/win/internal.h"

namespace platform::win {

namespace {

// Window objects of the program may outlive static data (a global
// application object is destroyed at exit), so the registry is never torn down.
std::unordered_map<std::uintptr_t, std::unique_ptr<Window>>& Registry() {
  // Maps handle values to the windows they own. Holding each Window by pointer keeps its address
  // fixed when the table grows.
  static auto* registry = new std::unordered_map<std::uintptr_t, std::unique_ptr<Window>>;
  return *registry;
}

// Grows by 4 for each window and is not handed back: the first handle is 0x10000, the next
// 0x10004. It starts above zero, so no early handle looks like null.
std::uintptr_t g_nextHandle = 0x10000;
DispatchExceptionHandler g_exceptionHandler;
// Set while an error is being shown. The report may run messages of its own, and a failure in one
// of them must not open another report.
bool g_reportingException = false;
UINT g_wheelLines = 3;
// Kept per thread, so an error set on one thread is not seen on another.
thread_local DWORD t_lastError = 0;

std::uintptr_t Key(HWND h) { return reinterpret_cast<std::uintptr_t>(h); }

// Called from the catch blocks of CallWindow. A null error stands for an exception that does not
// derive from std::exception.
void ReportException(HWND hWnd, const std::exception* error) {
  if (g_reportingException) return;
  g_reportingException = true;
  try {
    if (g_exceptionHandler) {
      g_exceptionHandler(hWnd, error);
    } else {
      std::u16string text = error ? FromQString(QString::fromUtf8(error->what())) : u"Unknown error";
      MessageBox(nullptr, text, u"Error", MB_ICONERROR);
    }
  } catch (...) {
    // Nothing may escape from here, because the callers include Qt event handlers, which
    // exceptions must not cross.
    platform::diag::TraceCaught("exception report failed");
  }
  g_reportingException = false;
}

// Compares names exactly, including case; a null or unknown name gives a plain window.
WindowKind KindOfClass(const char* className) {
  std::string name = className ? className : "";
  if (name == TOOLBARCLASSNAME) return WindowKind::ToolBar;
  if (name == TRACKBAR_CLASS) return WindowKind::TrackBar;
  if (name == STATUSCLASSNAME) return WindowKind::StatusBar;
  return WindowKind::Plain;
}

}  // namespace

// Registers the window before it has widgets, since widget constructors and messages find it by
// handle. The registry owns the object; the returned pointer is valid until DestroyWindow erases
// it.
Window* NewWindow() {
  auto w = std::make_unique<Window>();
  w->handle = reinterpret_cast<HWND>(g_nextHandle);
  g_nextHandle += 4;
  Window* raw = w.get();
  Registry().emplace(Key(raw->handle), std::move(w));
  return raw;
}

namespace {

// Makes the widgets of a new window and sets its first geometry.
void MakeWidgets(Window* w, int x, int y, int width, int height) {
  Window* parent = FromHandle(w->parent);
  // Only a true child sits inside its parent's client widget. A popup with a parent stays a
  // top-level Qt widget and keeps the link in its parent field.
  QWidget* parentClient = (w->style & WS_CHILD) && parent ? parent->client.data() : nullptr;
  if (w->kind == WindowKind::Plain) {
    w->host = new HostWidget(w, parentClient);
    auto* client = new ClientWidget(w, w->host);
    w->client = client;
  } else {
    w->host = CreateControlWidgets(w, parentClient);
  }
  if (w->style & WS_DISABLED) w->host->setEnabled(false);
  if (!parentClient) {
    w->host->setWindowTitle(ToQString(w->text));
    // A top-level window without a usable size gets 800 by 600; zero and negative sizes count as
    // unset here, while a child keeps a zero size.
    if (width == CW_USEDEFAULT || width <= 0) width = 800;
    if (height == CW_USEDEFAULT || height <= 0) height = 600;
    if (x == CW_USEDEFAULT) x = 40;
    if (y == CW_USEDEFAULT) y = 40;
    // Applies when both caption bits are clear.
    if (!(w->style & WS_CAPTION)) w->host->setWindowFlag(Qt::FramelessWindowHint, true);
  }
  w->host->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
  for (int bar = 0; bar < 2; ++bar) {
    DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    if (w->style & bit) {
      // A bar asked for by style starts with the range 0 to 100 and is marked as shown; Relayout
      // creates the widget when it first needs it.
      w->bars[bar].info.nMax = 100;
      w->bars[bar].shown = true;
    }
  }
  if (w->menu) AttachMenuBar(w);
}

void ShowHost(Window* w, bool show) {
  if (!w->host) return;
  if (show) {
    w->host->show();
  } else {
    w->host->hide();
  }
}

// Needs the style bit and a parent handle: a child style without a parent is treated as top-level
// throughout.
bool IsChild(const Window* w) { return (w->style & WS_CHILD) != 0 && w->parent != nullptr; }

// Whether the window or one of its children has the keyboard focus (or will
// have it when its top-level window is active again).
bool HoldsFocus(const Window* w) {
  if (!w->host) return false;
  QWidget* focus = QApplication::focusWidget();
  // When another window is active, the application's focus widget says nothing about this one, so
  // the focus its own top-level window remembers is used.
  if (!focus || focus->window() != w->host->window()) focus = w->host->window()->focusWidget();
  return focus && (focus == w->host || w->host->isAncestorOf(focus));
}

// A child window that held the focus was disabled or hidden: the focus goes
// to its top-level window, which hears WM_SETFOCUS (a frame passes it on to
// its view) and takes the keys, so that its accelerators work.
void GiveFocusToTopLevel(HWND hWnd) {
  const Window* w = FromHandle(hWnd);
  HWND top = hWnd;
  for (; w && IsChild(w); w = FromHandle(w->parent)) top = w->parent;
  // A top-level window that lost the focus itself has nowhere higher to send it, and nothing
  // happens.
  if (top != hWnd) SetFocus(top);
}

// Appends a parent before its own children, an order DestroyWindow relies on in both directions.
// Windows already being destroyed are skipped with everything below them.
void CollectDescendants(HWND h, std::vector<HWND>& out) {
  for (auto& [key, w] : Registry()) {
    if (w->parent == h && IsChild(w.get()) && !w->destroying) {
      out.push_back(w->handle);
      CollectDescendants(w->handle, out);
    }
  }
}

// Creates the scroll bar on first use and returns the same one afterwards; null when the window
// has no host.
QScrollBar* EnsureBar(Window* w, int bar) {
  ScrollBarState& s = w->bars[bar];
  if (s.bar || !w->host) return s.bar;
  s.bar = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, w->host);
  // A click on the bar must leave the keyboard focus with the client.
  s.bar->setFocusPolicy(Qt::NoFocus);
  HWND h = w->handle;
  UINT msg = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
  // Captures the handle instead of the Window pointer, which may be gone when the signal arrives.
  // With the bar as context object, the connection ends with it.
  QObject::connect(s.bar, &QAbstractSlider::actionTriggered, s.bar, [h, msg, bar](int action) {
    Window* win = FromHandle(h);
    if (!win) return;
    int code = -1;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
      case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
      case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
      case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
      case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
      case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
      default: break;
    }
    if (code < 0) return;
    // Qt emits this signal after moving the slider position but before changing the value, so the
    // slider position is the new one.
    int pos = win->bars[bar].bar ? win->bars[bar].bar->sliderPosition() : 0;
    // Only 16 bits of the position fit: 70000 arrives as 4464. GetScrollInfo with SIF_TRACKPOS
    // returns the full number.
    PostInput(h, msg, MAKEWPARAM(code, pos), 0, CurrentKeyState());
  });
  QObject::connect(s.bar, &QAbstractSlider::sliderReleased, s.bar, [h, msg, bar]() {
    Window* win = FromHandle(h);
    if (!win || !win->bars[bar].bar) return;
    int pos = win->bars[bar].bar->sliderPosition();
    // Letting go of the thumb sends the final position first and then the end of scrolling.
    PostInput(h, msg, MAKEWPARAM(SB_THUMBPOSITION, pos), 0, CurrentKeyState());
    PostInput(h, msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0, CurrentKeyState());
  });
  return s.bar;
}

}  // namespace

// The one way from handle to window. Sending a message can destroy the window, so look it up again
// afterwards instead of keeping the pointer.
Window* FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  auto it = Registry().find(Key(hWnd));
  return it == Registry().end() ? nullptr : it->second.get();
}

QWidget* ClientOf(HWND hWnd) {
  Window* w = FromHandle(hWnd);
  return w ? w->client.data() : nullptr;
}

// Climbs to the nearest widget that carries a handle, so an inner part of a control resolves to
// the control's window.
Window* FromWidget(const QWidget* widget) {
  for (; widget; widget = widget->parentWidget()) {
    QVariant v = widget->property("platformWindow");
    // The search ends at the first handle found: if its window is gone, the answer is null and not
    // an outer window.
    if (v.isValid()) return FromHandle(reinterpret_cast<HWND>(v.value<quintptr>()));
  }
  return nullptr;
}

// Passes the length along, so the view needs no terminating zero.
QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

QColor SystemColor(int index) {
  switch (index) {
    case COLOR_BTNFACE: return QColor(0xF0, 0xF0, 0xF0);
    case COLOR_WINDOW:
    default: return QColor(0xFF, 0xFF, 0xFF);
  }
}

// An empty handler brings back the built-in message box.
void SetDispatchExceptionHandler(DispatchExceptionHandler handler) { g_exceptionHandler = std::move(handler); }

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

// Synchronous delivery in three stages: the window's message map, then the built-in control
// behaviour, then DefWindowProc. The first stage that handles the message supplies the result. An
// exception ends here and is reported, and the sender gets 0.
LRESULT CallWindow(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FromHandle(hWnd);
  if (!w) return 0;
  try {
    LRESULT result = 0;
    if (w->map && w->map->ProcessWindowMessage(hWnd, msg, wParam, lParam, result, w->mapId)) return result;
    // A map may decline a message and still have destroyed the window, so the pointer is fetched
    // anew.
    w = FromHandle(hWnd);
    if (!w) return result;
    if (w->kind != WindowKind::Plain && w->kind != WindowKind::Dialog &&
        ControlProc(w, msg, wParam, lParam, &result)) {
      return result;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
  } catch (const std::exception& e) {
    ReportException(hWnd, &e);
  } catch (...) {
    ReportException(hWnd, nullptr);
  }
  return 0;
}

LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallWindow(hWnd, msg, wParam, lParam);
}

// Handles what a window's map left over. A message without a case here returns 0.
LRESULT DefWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FromHandle(hWnd);
  if (!w) return 0;
  switch (msg) {
    case WM_CLOSE:
      // The window may be gone after this, so nothing below touches it.
      DestroyWindow(hWnd);
      return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
      // Climbs one parent at a time, each with its own chance to handle the message, until a
      // top-level window ends it. The parameters stay as they are, so a context menu request still
      // names the window where it began.
      if (IsChild(w)) return SendMessage(w->parent, msg, wParam, lParam);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Shift+F10 asks for the context menu from the keyboard, as the Menu key does.
      if (wParam == VK_F10 && (DispatchedKeyState() & (MK_SHIFT | MK_CONTROL | MK_ALT)) == MK_SHIFT) {
        // Goes through the window's own map again, so a context menu handler works for the
        // keyboard too. Another modifier beside Shift rules this out. Both halves being -1 says
        // that there is no mouse position.
        return SendMessage(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(-1, -1));
      }
      return 0;
    case WM_ERASEBKGND: {
      HDC hdc = reinterpret_cast<HDC>(wParam);
      // A negative background means that the window has no class colour; returning 0 tells the
      // paint code that nothing was erased.
      if (!hdc || w->background < 0 || !w->client) return 0;
      QColor c = SystemColor(w->background);
      RECT r{0, 0, w->client->width(), w->client->height()};
      POINT old;
      // The fill has to start at the client's corner whatever origin the caller set; the old
      // origin is put back afterwards.
      SetViewportOrgEx(hdc, 0, 0, &old);
      FillRect(hdc, &r, RGB(c.red(), c.green(), c.blue()));
      SetViewportOrgEx(hdc, old.x, old.y, nullptr);
      return 1;
    }
    case WM_SETICON: {
      auto* icon = reinterpret_cast<HICON>(lParam);
      if (w->host && icon && !IsChild(w)) {
        QIcon merged = w->host->windowIcon();
        // Small and big icons come as separate messages, so their sizes are merged into one QIcon;
        // replacing it would lose the earlier ones.
        for (const QSize& s : icon->icon.availableSizes()) merged.addPixmap(icon->icon.pixmap(s));
        w->host->setWindowIcon(merged);
      }
      return 0;
    }
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<const char16_t*>(lParam);
      // Null text clears the title. The text is copied, so the sender's buffer need only last for
      // the call.
      w->text = text ? std::u16string(text) : std::u16string();
      if (w->host && !IsChild(w)) w->host->setWindowTitle(ToQString(w->text));
      return 1;
    }
    default:
      return 0;
  }
}

// Detaches the object from every window first and destroys its own window after that. In the other
// order, WM_DESTROY would reach an object whose derived part no longer exists. With the owner
// cleared, OnFinalMessage is not called either.
CWindowBase::~CWindowBase() {
  // The derived part is gone: no more messages to this object, also from
  // windows it subclassed.
  for (auto& [key, w] : Registry()) {
    if (w->map == this) w->map = nullptr;
    if (w->owner == this) w->owner = nullptr;
  }
  if (FromHandle(m_hWnd)) platform::win::DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
}

// Makes the window, sends WM_CREATE, lays it out, which sends WM_SIZE, and shows it last. Returns
// null without an application object, when WM_CREATE answers -1, or when a handler destroys the
// window on the way.
HWND CWindowBase::Create(const WindowClass& cls, HWND parent, const RECT* rect, std::u16string_view name,
                         DWORD style, DWORD exStyle, UINT id, HMENU menu) {
  if (!QApplication::instance()) return nullptr;
  Window* w = NewWindow();
  w->map = this;
  w->owner = this;
  w->parent = parent;
  w->style = style;
  w->exStyle = exStyle;
  w->id = id;
  w->background = cls.background;
  w->text = std::u16string(name);
  // A child window has no menu bar, so the handle is not taken over and stays the caller's.
  w->menu = (style & WS_CHILD) ? nullptr : menu;
  // Set before the first message, because handlers use the object's own handle.
  m_hWnd = w->handle;
  HWND h = w->handle;
  if (rect) {
    MakeWidgets(w, rect->left, rect->top, rect->Width(), rect->Height());
  } else {
    MakeWidgets(w, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
  }
  // No real size is negative, so a layout during WM_CREATE counts as a change and sends WM_SIZE.
  w->lastClientSize = QSize(-1, -1);
  // An exception in the handler comes back from CallWindow as 0, so creation goes on after the
  // report.
  if (SendMessage(h, WM_CREATE, 0, 0) == -1) {
    // A window that was never made does not take the caller's menu with it.
    if (Window* failed = FromHandle(h)) failed->menu = nullptr;
    platform::win::DestroyWindow(h);
    return nullptr;
  }
  w = FromHandle(h);
  if (!w) return nullptr;
  // WM_SIZE follows WM_CREATE whatever the creation handler did to the size
  // (a removed menu or caption already sent one before the parts existed).
  w->lastClientSize = QSize(-1, -1);
  Relayout(w);
  w = FromHandle(h);
  // Shown after the first WM_SIZE, so the parts have their places before anything is painted.
  if (w && (style & WS_VISIBLE)) ShowHost(w, true);
  return FromHandle(h) ? h : nullptr;
}

bool CWindowBase::DestroyWindow() { return platform::win::DestroyWindow(m_hWnd); }

// Creates a window by class name, without a CWindowBase object behind it. A control gets its
// widgets from CreateControlWidgets and no WM_CREATE; a plain window gets both WM_CREATE and a
// layout.
HWND CreateWindowEx(DWORD exStyle, const char* className, std::u16string_view name, DWORD style, int x, int y,
                    int width, int height, HWND parent, UINT id) {
  if (!QApplication::instance()) return nullptr;
  Window* w = NewWindow();
  w->kind = KindOfClass(className);
  w->parent = parent;
  w->style = style;
  w->exStyle = exStyle;
  w->id = id;
  w->background = w->kind == WindowKind::Plain ? COLOR_WINDOW : COLOR_BTNFACE;
  w->text = std::u16string(name);
  HWND h = w->handle;
  MakeWidgets(w, x, y, width, height);
  if (w->kind == WindowKind::Plain) SendMessage(h, WM_CREATE, 0, 0);
  if ((w = FromHandle(h)) != nullptr) Relayout(w);
  if ((w = FromHandle(h)) != nullptr && (style & WS_VISIBLE)) ShowHost(w, true);
  return FromHandle(h) ? h : nullptr;
}

// Puts another message map in front of the window in place of the current one. The map is not
// owned, and the owner stays the same, so the final message still goes to the object that created
// the window.
bool SubclassWindow(HWND hWnd, CMessageMap* map, DWORD mapId) {
  Window* w = FromHandle(hWnd);
  if (!w) return false;
  w->map = map;
  w->mapId = mapId;
  return true;
}

bool IsWindow(HWND hWnd) { return FromHandle(hWnd) != nullptr; }

// Takes the window and its descendants down in two passes: WM_DESTROY from the parent downwards
// while all of them still exist, then WM_NCDESTROY and removal from the deepest upwards. Returns
// false for an unknown window or one already on its way out.
bool DestroyWindow(HWND hWnd) {
  Window* w = FromHandle(hWnd);
  if (!w || w->destroying) return false;
  std::vector<HWND> all{hWnd};
  CollectDescendants(hWnd, all);
  for (HWND h : all) {
    // Marked before any message goes out, so a handler that calls DestroyWindow on one of them
    // gets false instead of starting a second teardown.
    if (Window* x = FromHandle(h)) x->destroying = true;
  }
  if (Window* x = FromHandle(hWnd); x && x->host) x->host->hide();
  // Parent first, then its children, as the system does.
  for (HWND h : all) CallWindow(h, WM_DESTROY, 0, 0);
  // The reverse order removes children while their parent can still be looked up.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    HWND h = *it;
    Window* x = FromHandle(h);
    if (!x) continue;
    CallWindow(h, WM_NCDESTROY, 0, 0);
    x = FromHandle(h);
    if (!x) continue;
    x->timers.clear();
    DestroyControlState(x);
    if (x->menu && !IsChild(x)) {
      HMENU menu = x->menu;
      // Cleared first, so the window no longer refers to a menu that is about to be destroyed.
      x->menu = nullptr;
      if (x->menuBar) x->menuBar->clear();
      DestroyMenu(menu);
    }
    // Copied out along with the host, because erasing the entry deletes the Window.
    CWindowBase* owner = x->owner;
    bool top = (h == hWnd);
    QPointer<HostWidget> host = x->host;
    Registry().erase(Key(h));
    if (owner) {
      // The object may have been given another window in the meantime; that handle must not be
      // cleared.
      if (owner->m_hWnd == h) owner->m_hWnd = nullptr;
      // Comes last for this window, after the registry entry is gone, and the owner is not touched
      // again, so it may delete itself here.
      owner->OnFinalMessage(h);
    }
    if (top && host) {
      host->hide();
      // Deferred, since this call may come from an event of this very widget. Hosts of child
      // windows are Qt children and go with it.
      host->deleteLater();
    }
  }
  return true;
}

void DestroyAllWindows() {
  // Handles are collected first, because DestroyWindow erases entries and would upset a loop over
  // the registry.
  std::vector<HWND> tops;
  for (auto& [key, w] : Registry()) {
    if (!IsChild(w.get())) tops.push_back(w->handle);
  }
  for (HWND h : tops) DestroyWindow(h);
  // Picks up what no top-level window led to, such as a child whose parent is already gone.
  std::vector<HWND> rest;
  for (auto& [key, w] : Registry()) rest.push_back(w->handle);
  for (HWND h : rest) DestroyWindow(h);
}

// Divides the host's rectangle from the outside in: edge, menu bar, scroll bars, and the rest for
// the client. Sends WM_SIZE when the client size differs from the last one reported. The handler
// may destroy the window, so callers must look it up again before using it.
void Relayout(Window* w) {
  if (!w || !w->host || !w->client) return;
  HWND h = w->handle;
  QRect r = w->host->rect();
  // With the edge, a host of 300 by 200 leaves 296 by 196.
  if (w->exStyle & WS_EX_CLIENTEDGE) r.adjust(2, 2, -2, -2);
  if (w->menuBar) {
    if (w->menu && !w->menuBar->isHidden()) {
      int mh = w->menuBar->sizeHint().height();
      w->menuBar->setGeometry(r.left(), r.top(), r.width(), mh);
      r.setTop(r.top() + mh);
    }
  }
  int sbw = GetSystemMetrics(SM_CXVSCROLL);
  int sbh = GetSystemMetrics(SM_CYHSCROLL);
  bool vShown = w->bars[SB_VERT].shown;
  bool hShown = w->bars[SB_HORZ].shown;
  if (vShown) {
    QScrollBar* bar = EnsureBar(w, SB_VERT);
    // Qt's right edge is the last column inside, hence the + 1: with right at 799 and a bar of 16,
    // the bar covers 784 to 799 and the client ends at 783. When both bars show, this one stops
    // short to leave the corner free.
    bar->setGeometry(r.right() - sbw + 1, r.top(), sbw, std::max(0, r.height() - (hShown ? sbh : 0)));
    bar->show();
    r.setRight(r.right() - sbw);
  } else if (w->bars[SB_VERT].bar) {
    w->bars[SB_VERT].bar->hide();
  }
  if (hShown) {
    QScrollBar* bar = EnsureBar(w, SB_HORZ);
    bar->setGeometry(r.left(), r.bottom() - sbh + 1, std::max(0, r.width()), sbh);
    bar->show();
    // The horizontal bar was placed after the right edge moved in, so it stops before the corner
    // as well.
    r.setBottom(r.bottom() - sbh);
  } else if (w->bars[SB_HORZ].bar) {
    w->bars[SB_HORZ].bar->hide();
  }
  // A host smaller than its bars would leave a negative size; the client shrinks to zero instead.
  if (r.width() < 0) r.setWidth(0);
  if (r.height() < 0) r.setHeight(0);
  w->client->setGeometry(r);
  QSize size = r.size();
  if (size != w->lastClientSize) {
    // Stored before sending, so a handler that triggers another layout of the same size does not
    // get WM_SIZE again without end.
    w->lastClientSize = size;
    WPARAM kind = (!IsChild(w) && w->host->isMaximized()) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    CallWindow(h, WM_SIZE, kind, MAKELPARAM(size.width(), size.height()));
  }
}

HWND GetParent(HWND hWnd) {
  Window* w = FromHandle(hWnd);
  return w ? w->parent : nullptr;
}

HWND GetFocus() {
  QWidget* f = QApplication::instance() ? QApplication::focusWidget() : nullptr;
  Window* w = FromWidget(f);
  return w ? w->handle : nullptr;
}

// Returns the window that had the focus before, also when the new handle is unknown or has no
// client. Normally WM_SETFOCUS comes from the client's focus event.
HWND SetFocus(HWND hWnd) {
  HWND previous = GetFocus();
  Window* w = FromHandle(hWnd);
  if (!w || !w->client) return previous;
  // The window's top-level window becomes the active one, as it does on
  // the window system whose calls these are.
  if (QWidget* top = w->client->window(); top && !top->isActiveWindow()) {
    top->activateWindow();
    QApplication::setActiveWindow(top);
  }
  if (QApplication::focusWidget() != w->client) {
    w->client->setFocus(Qt::OtherFocusReason);
    // Without an active window Qt only remembers the focus; the window hears of it now.
    if (QApplication::focusWidget() != w->client) CallWindow(hWnd, WM_SETFOCUS, 0, 0);
  }
  return previous;
}

HWND GetActiveWindow() {
  QWidget* a = QApplication::instance() ? QApplication::activeWindow() : nullptr;
  Window* w = FromWidget(a);
  return w ? w->handle : nullptr;
}

// The origin is zero by definition. A window without a client widget reports its host's size, and
// one without either reports an empty rectangle.
bool GetClientRect(HWND hWnd, RECT* rect) {
  Window* w = FromHandle(hWnd);
  if (!w || !rect) return false;
  QWidget* c = w->client ? w->client.data() : w->host.data();
  *rect = RECT{0, 0, c ? c->width() : 0, c ? c->height() : 0};
  return true;
}

// In screen coordinates and measured at the host, so decorations drawn by the window manager are
// not included.
bool GetWindowRect(HWND hWnd, RECT* rect) {
  Window* w = FromHandle(hWnd);
  if (!w || !w->host || !rect) return false;
  QPoint tl = w->host->mapToGlobal(QPoint(0, 0));
  *rect = RECT{tl.x(), tl.y(), tl.x() + w->host->width(), tl.y() + w->host->height()};
  return true;
}

// The position is relative to the parent's client for a child and to the screen for a top-level
// window.
bool MoveWindow(HWND hWnd, int x, int y, int width, int height, bool repaint) {
  Window* w = FromHandle(hWnd);
  if (!w || !w->host) return false;
  w->host->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
  // Qt holds back the resize event of a hidden widget, so the layout is run here to deliver
  // WM_SIZE before the call returns. If the event did come, the unchanged size keeps it from being
  // sent twice.
  Relayout(w);
  if (repaint && (w = FromHandle(hWnd)) && w->client) w->client->update();
  return true;
}

// Looks at the two flags that keep position or size; the stacking order is left alone. The layout
// runs in any case, which also covers a changed frame.
bool SetWindowPos(HWND hWnd, HWND, int x, int y, int width, int height, UINT flags) {
  Window* w = FromHandle(hWnd);
  if (!w || !w->host) return false;
  QRect g = w->host->geometry();
  if (!(flags & SWP_NOMOVE)) g.moveTo(x, y);
  if (!(flags & SWP_NOSIZE)) g.setSize(QSize(std::max(width, 0), std::max(height, 0)));
  w->host->setGeometry(g);
  Relayout(w);
  return true;
}

// Returns whether the window was visible before, not whether the call worked.
bool ShowWindow(HWND hWnd, int cmd) {
  Window* w = FromHandle(hWnd);
  if (!w || !w->host) return false;
  bool wasVisible = w->host->isVisible();
  // Asked before hiding, because Qt moves the focus away from a hidden widget by itself.
  const bool focusGoes = cmd == SW_HIDE && HoldsFocus(w);
  switch (cmd) {
    case SW_HIDE: w->host->hide(); break;
    case SW_SHOWMAXIMIZED: w->host->showMaximized(); break;
    default: w->host->show(); break;
  }
  if (cmd == SW_HIDE) {
    w->style &= ~WS_VISIBLE;
  } else {
    w->style |= WS_VISIBLE;
    // Only a top-level window is raised and activated; the offscreen platform has no desktop to
    // raise it on.
    if (!IsChild(w) && QGuiApplication::platformName() != QLatin1String("offscreen")) {
      w->host->raise();
      w->host->activateWindow();
    }
  }
  if ((w = FromHandle(hWnd)) != nullptr) Relayout(w);
  if (focusGoes) GiveFocusToTopLevel(hWnd);
  return wasVisible;
}

bool UpdateWindow(HWND hWnd) {
  Window* w = FromHandle(hWnd);
  if (!w || !w->client) return false;
  // Paints before returning, unlike update, which waits for the event loop. A hidden client is
  // skipped, and the call still succeeds.
  if (w->client->isVisible()) w->client->repaint();
  return true;
}

bool IsWindowVisible(HWND hWnd) {
  Window* w = FromHandle(hWnd);
  // A child counts as visible only if its parents are too, so the question climbs to the top-level
  // window.
  return w && w->host && !w->host->isHidden() && (!IsChild(w) || IsWindowVisible(w->parent));
}

bool EnableWindow(HWND hWnd, bool enable) {
  Window* w = FromHandle(hWnd);
  if (!w || !w->host) return false;
  bool wasDisabled = !w->host->isEnabled();
  // Asked before disabling, for the same reason as in ShowWindow: afterwards the focus may already
  // be elsewhere.
  const bool focusGoes = !enable && HoldsFocus(w);
  w->host->setEnabled(enable);
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
  }
  if (focusGoes) GiveFocusToTopLevel(hWnd);
  return wasDisabled;
}

bool IsWindowEnabled(HWND hWnd) {
  Window* w = FromHandle(hWnd);
  return w && w->host && w->host->isEnabled();
}

// The visible and scroll bar bits are worked out from the present state, because hiding or a
// change of range does not go through the stored style.
LONG GetWindowLong(HWND hWnd, int index) {
  Window* w = FromHandle(hWnd);
  if (!w) return 0;
  if (index == GWL_STYLE) {
    DWORD style = w->style & ~(WS_VISIBLE | WS_HSCROLL | WS_VSCROLL);
    if (w->host && !w->host->isHidden()) style |= WS_VISIBLE;
    if (w->bars[SB_HORZ].shown) style |= WS_HSCROLL;
    if (w->bars[SB_VERT].shown) style |= WS_VSCROLL;
    return static_cast<LONG>(style);
  }
  if (index == GWL_EXSTYLE) return static_cast<LONG>(w->exStyle);
  return 0;
}

// Returns the previous value as GetWindowLong reports it, or 0 for an unknown window or index.
LONG SetWindowLong(HWND hWnd, int index, LONG value) {
  Window* w = FromHandle(hWnd);
  if (!w) return 0;
  LONG old = GetWindowLong(hWnd, index);
  if (index == GWL_STYLE) {
    DWORD style = static_cast<DWORD>(value);
    // The caller cannot show a window or its bars through the style. Setting WS_POPUP on a visible
    // window stores 0x80000000 | 0x10000000 = 0x90000000.
    w->style = (style & ~(WS_HSCROLL | WS_VSCROLL | WS_VISIBLE)) | (w->style & WS_VISIBLE);
    if (w->host && !IsChild(w)) {
      bool frameless = !(style & WS_CAPTION);
      if (w->host->windowFlags().testFlag(Qt::FramelessWindowHint) != frameless) {
        Qt::WindowFlags flags = w->host->windowFlags();
        flags.setFlag(Qt::FramelessWindowHint, frameless);
        if (QWindow* native = w->host->windowHandle()) {
          // The native window keeps its place and stays mapped: the window
          // manager only hears of the new decoration hints. Re-creating it
          // (hide, new flags, show) races the window manager.
          w->host->overrideWindowFlags(flags);
          native->setFlags(flags);
        } else {
          // Without a native window there is nothing on screen to disturb, so Qt's ordinary call
          // will do.
          w->host->setWindowFlags(flags);
        }
      }
    }
  } else if (index == GWL_EXSTYLE) {
    w->exStyle = static_cast<DWORD>(value);
    if (w->host) w->host->update();
  }
  Relayout(w);
  return old;
}

bool SetWindowText(HWND hWnd, std::u16string_view text) {
  // The message carries a zero-terminated pointer, which a view does not promise. Sending is
  // synchronous, so the copy lives long enough.
  std::u16string copy(text);
  return SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str())) != 0;
}

std::u16string GetWindowText(HWND hWnd) {
  Window* w = FromHandle(hWnd);
  return w ? w->text : std::u16string();
}

bool GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* placement) {
  Window* w = FromHandle(hWnd);
  if (!w || !w->host || !placement) return false;
  // A maximized window reports the place it would return to, so saving and restoring keeps both
  // the state and the normal size.
  QRect g = w->host->isMaximized() ? w->host->normalGeometry() : w->host->geometry();
  placement->showCmd = w->host->isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  placement->rcNormalPosition = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  return true;
}

// Reads the stored style to recognise full screen, so a caller has to remove the caption and frame
// with SetWindowLong before calling this.
bool SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* placement) {
  Window* w = FromHandle(hWnd);
  if (!w || !w->host || !placement) return false;
  const RECT& r = placement->rcNormalPosition;
  QRect target(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
  Qt::WindowStates normal = w->host->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
  if (!IsChild(w) && !(w->style & (WS_CAPTION | WS_THICKFRAME)) &&
      target == QRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN))) {
    // A window without caption and frame that covers the screen is in full
    // screen: the window manager is told so (it keeps it above everything
    // and undecorated) and, without one, the geometry alone covers the screen.
    // The window stays mapped all along.
    w->host->setGeometry(target);
    w->host->setWindowState(normal | Qt::WindowFullScreen);
  } else {
    // Back to the normal state first, so the geometry that follows applies to the ordinary window.
    if (w->host->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) w->host->setWindowState(normal);
    w->host->setGeometry(target);
    // Maximized after the geometry is set, which leaves the target as the place to return to.
    if (placement->showCmd == SW_SHOWMAXIMIZED) w->host->showMaximized();
  }
  if ((w = FromHandle(hWnd)) != nullptr) Relayout(w);
  return true;
}

// Centres on the given window, or on the free area of the primary screen when that window is
// unknown or has no host.
bool CenterWindow(HWND hWnd, HWND center) {
  Window* w = FromHandle(hWnd);
  if (!w || (!w->host && !w->dialog)) return false;
  QRect area;
  Window* c = FromHandle(center);
  if (c && c->host) {
    area = QRect(c->host->mapToGlobal(QPoint(0, 0)), c->host->size());
  } else if (QScreen* s = QGuiApplication::primaryScreen()) {
    area = s->availableGeometry();
  }
  QWidget* top = w->dialog ? static_cast<QWidget*>(w->dialog.data()) : w->host.data();
  // The frame is part of the measure, so the decorated window is centred and not just its content.
  QRect g = top->frameGeometry();
  g.moveCenter(area.center());
  top->move(g.topLeft());
  return true;
}

bool ScreenToClient(HWND hWnd, POINT* pt) {
  Window* w = FromHandle(hWnd);
  if (!w || !w->client || !pt) return false;
  QPoint p = w->client->mapFromGlobal(QPoint(pt->x, pt->y));
  pt->x = p.x();
  pt->y = p.y();
  return true;
}

bool GetCursorPos(POINT* pt) {
  if (!pt) return false;
  QPoint p = QCursor::pos();
  pt->x = p.x();
  pt->y = p.y();
  return true;
}

// Asks for a later repaint; Qt gathers several requests into one paint event. A null rectangle
// means the whole client.
bool InvalidateRect(HWND hWnd, const RECT* rect, bool erase) {
  Window* w = FromHandle(hWnd);
  if (!w || !w->client) return false;
  // The client of a control may be another kind of widget, which has no erase mark; the cast then
  // gives null.
  auto* client = dynamic_cast<ClientWidget*>(w->client.data());
  if (client && erase) client->eraseDue = true;
  if (rect) {
    w->client->update(QRect(rect->left, rect->top, rect->Width(), rect->Height()));
  } else {
    w->client->update();
  }
  return true;
}

bool ScrollWindowEx(HWND hWnd, int dx, int dy, UINT flags) {
  Window* w = FromHandle(hWnd);
  if (!w || !w->client) return false;
  if (auto* client = dynamic_cast<ClientWidget*>(w->client.data()); client && (flags & SW_ERASE)) {
    client->eraseDue = true;
  }
  // Qt moves the painted pixels and the child widgets together and repaints the strip that is
  // uncovered; positive values move right and down.
  if (dx != 0 || dy != 0) w->client->scroll(dx, dy);
  if (flags & SW_INVALIDATE) w->client->update();
  return true;
}

// Gives out the context of the paint event in progress, so outside WM_PAINT and WM_ERASEBKGND it
// returns null and leaves the paint rectangle as it was.
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* ps) {
  Window* w = FromHandle(hWnd);
  if (!w || !ps) return nullptr;
  ps->hdc = w->paintDc;
  // The background has been dealt with before WM_PAINT, so the handler is not asked to erase
  // again.
  ps->fErase = false;
  if (w->paintDc) {
    QRect b = w->paintDc->clip.boundingRect();
    ps->rcPaint = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  }
  return w->paintDc;
}

// Nothing to release: the context belongs to ClientWidget::paintEvent.
void EndPaint(HWND, const PAINTSTRUCT*) {}

// Takes over the fields named in the mask, brings the position into range and shows or hides the
// bar to suit. Returns the position actually set, which may differ from the one asked for.
int SetScrollInfo(HWND hWnd, int bar, const SCROLLINFO* info, bool redraw) {
  Window* w = FromHandle(hWnd);
  if (!w || !info || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  ScrollBarState& s = w->bars[bar];
  if (info->fMask & SIF_RANGE) {
    s.info.nMin = info->nMin;
    s.info.nMax = info->nMax;
  }
  if (info->fMask & SIF_PAGE) s.info.nPage = info->nPage;
  if (info->fMask & SIF_POS) s.info.nPos = info->nPos;
  long long range = static_cast<long long>(s.info.nMax) - s.info.nMin;
  // The last page has to fit: with 0 to 99 and a page of 20, the highest position is 99 - 19 = 80,
  // so 95 becomes 80. A page of 0 counts as 1. The 64-bit sums cannot overflow at the ends of the
  // int range.
  long long maxPos = static_cast<long long>(s.info.nMax) - std::max<long long>(static_cast<long long>(s.info.nPage) - 1, 0);
  if (s.info.nPos > maxPos) s.info.nPos = static_cast<int>(std::max<long long>(maxPos, s.info.nMin));
  if (s.info.nPos < s.info.nMin) s.info.nPos = s.info.nMin;
  // The bar disappears when one page holds everything: for 0 to 99, a page of 99 still shows it
  // and a page of 100 does not.
  bool shown = range > 0 && static_cast<long long>(s.info.nPage) <= range;
  if (QScrollBar* qbar = shown || s.bar ? EnsureBar(w, bar) : nullptr) {
    // A change made by the program must not come back as if the user had scrolled.
    QSignalBlocker block(qbar);
    long long top = std::max<long long>(maxPos, s.info.nMin);
    qbar->setRange(s.info.nMin, static_cast<int>(std::min<long long>(top, INT32_MAX)));
    qbar->setPageStep(static_cast<int>(std::min<long long>(std::max<UINT>(s.info.nPage, 1), INT32_MAX)));
    qbar->setValue(s.info.nPos);
    if (redraw) qbar->update();
  }
  // Kept aside, because the layout sends WM_SIZE, whose handler may destroy the window and the
  // state with it.
  int pos = s.info.nPos;
  if (shown != s.shown) {
    // Updated before the layout, which reads it; a nested call from the WM_SIZE handler then sees
    // the current state.
    s.shown = shown;
    Relayout(w);
  }
  return pos;
}

bool GetScrollInfo(HWND hWnd, int bar, SCROLLINFO* info) {
  Window* w = FromHandle(hWnd);
  if (!w || !info || (bar != SB_HORZ && bar != SB_VERT)) return false;
  const ScrollBarState& s = w->bars[bar];
  UINT mask = info->fMask;
  if (mask & SIF_RANGE) {
    info->nMin = s.info.nMin;
    info->nMax = s.info.nMax;
  }
  if (mask & SIF_PAGE) info->nPage = s.info.nPage;
  if (mask & SIF_POS) info->nPos = s.info.nPos;
  // The position under the thumb while it is dragged, in full width; without a bar widget it is
  // the stored position.
  if (mask & SIF_TRACKPOS) info->nTrackPos = s.bar ? s.bar->sliderPosition() : s.info.nPos;
  return true;
}

// Starts a repeating timer that posts WM_TIMER with the id. Using an id again replaces the running
// timer, and the timers go when the window does.
std::uintptr_t SetTimer(HWND hWnd, std::uintptr_t id, UINT elapse) {
  Window* w = FromHandle(hWnd);
  if (!w) return 0;
  auto timer = std::make_unique<QTimer>();
  // At least 10 milliseconds, so an interval of 0 does not flood the queue; the upper limit keeps
  // the value within an int.
  timer->setInterval(static_cast<int>(std::min<UINT>(std::max<UINT>(elapse, 10), INT32_MAX)));
  QObject::connect(timer.get(), &QTimer::timeout, [hWnd, id]() {
    // Posted instead of called, so a handler that kills the timer does not delete it in the middle
    // of its own signal.
    if (IsWindow(hWnd)) PostInput(hWnd, WM_TIMER, id, 0, 0);
  });
  timer->start();
  w->timers[id] = std::move(timer);
  return id;
}

bool KillTimer(HWND hWnd, std::uintptr_t id) {
  Window* w = FromHandle(hWnd);
  if (!w) return false;
  return w->timers.erase(id) > 0;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      QScreen* s = QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
      // Without an application or a screen, a fixed size stands in, so callers do not have to deal
      // with zero.
      if (!s) return index == SM_CXSCREEN ? 1024 : 768;
      return index == SM_CXSCREEN ? s->geometry().width() : s->geometry().height();
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      if (QApplication::instance()) return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
      return 16;
    default:
      return 0;
  }
}

bool SystemParametersInfo(UINT action, UINT, void* value, UINT) {
  if (action == SPI_GETWHEELSCROLLLINES && value) {
    *static_cast<UINT*>(value) = g_wheelLines;
    return true;
  }
  return false;
}

void SetWheelScrollLines(UINT lines) { g_wheelLines = lines; }

// Measures one line in the font of the client, or of the host when there is no client; the height
// is that of the font and does not depend on the text.
bool GetWindowTextExtent(HWND hWnd, std::u16string_view text, SIZE* size) {
  Window* w = FromHandle(hWnd);
  QWidget* widget = w ? (w->client ? w->client.data() : w->host.data()) : nullptr;
  if (!widget || !size) return false;
  QFontMetrics metrics(widget->font());
  size->cx = metrics.horizontalAdvance(ToQString(text));
  size->cy = metrics.height();
  return true;
}

// Renders the client into a row-by-row array from the top, without padding: the pixel at x, y has
// the index y * width + x. Width and height may be null.
bool CaptureClient(HWND hWnd, std::vector<std::uint32_t>* pixels, int* width, int* height) {
  Window* w = FromHandle(hWnd);
  if (!w || !w->client || !pixels) return false;
  // Grabbing paints the widget afresh, so the window's erase and paint handlers run during this
  // call.
  QImage image = w->client->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (width) *width = image.width();
  if (height) *height = image.height();
  pixels->assign(static_cast<std::size_t>(image.width()) * image.height(), 0);
  for (int y = 0; y < image.height(); ++y) {
    // Rows are fetched one at a time, because an image may pad them; the mask below clears the
    // unused top byte and leaves 0x00RRGGBB.
    const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      (*pixels)[static_cast<std::size_t>(y) * image.width() + x] = line[x] & 0x00FFFFFF;
    }
  }
  return true;
}

}  // namespace platform::win
