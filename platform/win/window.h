#pragma once
// Windows that receive messages: creation, the message queue and loop
// primitives, geometry, styles, focus, timers, scroll bars and painting.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace platform::win {

// Anything that answers window messages. Returns true when it handled the
// message; result is the message's answer then.
class CMessageMap {
 public:
  virtual ~CMessageMap() = default;
  virtual bool ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                    DWORD dwMsgMapID) = 0;
};

// System colour indexes used as class backgrounds.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_BTNFACE = 15;

struct WindowClass {
  const char* name = "";
  int background = COLOR_WINDOW;  // system colour index, -1 for none
};

// A window object of the program: its messages go to its own message map.
class CWindowBase : public CMessageMap {
 public:
  CWindowBase() = default;
  CWindowBase(const CWindowBase&) = delete;
  CWindowBase& operator=(const CWindowBase&) = delete;
  ~CWindowBase() override;

  // Creates the window; WM_CREATE arrives before this returns. A result of -1
  // from WM_CREATE destroys the window again and gives nullptr.
  HWND Create(const WindowClass& cls, HWND parent, const RECT* rect, std::u16string_view name, DWORD style,
              DWORD exStyle, UINT id = 0, HMENU menu = nullptr);
  bool DestroyWindow();

  // Called after the last message (WM_NCDESTROY); m_hWnd is cleared before.
  virtual void OnFinalMessage(HWND) {}

  HWND m_hWnd = nullptr;
};

// Built-in window classes: "ToolbarWindow32", "msctls_trackbar32",
// "msctls_statusbar32"; any other name gives a plain window.
HWND CreateWindowEx(DWORD exStyle, const char* className, std::u16string_view name, DWORD style, int x, int y,
                    int width, int height, HWND parent, UINT id);

// Messages of hWnd go first to map (with the given map id); what it leaves
// unhandled goes to the window's own handling.
bool SubclassWindow(HWND hWnd, CMessageMap* map, DWORD mapId);

LRESULT DefWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool DestroyWindow(HWND hWnd);
bool IsWindow(HWND hWnd);

// Messages. PostMessage may be called from any thread.
LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
bool PostMessage(HWND hWnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Like PostMessage, but nothing is queued when the same message is already
// waiting in the queue (notifications from another thread cannot pile up).
bool PostUniqueMessage(HWND hWnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
void PostQuitMessage(int exitCode);
bool PeekMessage(MSG* msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT remove);
// 1 for a message, 0 for WM_QUIT, -1 when the window filter is not a window.
int GetMessage(MSG* msg, HWND hWnd, UINT filterMin, UINT filterMax);
bool TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);

// Every exception that leaves a message handler is caught where the message
// was delivered and handed here (on the interface thread). Without a handler
// an "Error" box shows the exception's text.
using DispatchExceptionHandler = std::function<void(HWND hWnd, const std::exception* error)>;
void SetDispatchExceptionHandler(DispatchExceptionHandler handler);

// True while a modal loop (message box, dialog, pop-up menu) runs inside the
// main loop, or a menu is open.
bool InModalLoop();

// Geometry, state and styles.
HWND GetParent(HWND hWnd);
HWND GetFocus();
HWND SetFocus(HWND hWnd);
HWND GetActiveWindow();
bool GetClientRect(HWND hWnd, RECT* rect);
bool GetWindowRect(HWND hWnd, RECT* rect);
bool MoveWindow(HWND hWnd, int x, int y, int width, int height, bool repaint = true);
bool SetWindowPos(HWND hWnd, HWND after, int x, int y, int width, int height, UINT flags);
bool ShowWindow(HWND hWnd, int cmd);
bool UpdateWindow(HWND hWnd);
bool IsWindowVisible(HWND hWnd);
bool EnableWindow(HWND hWnd, bool enable);
bool IsWindowEnabled(HWND hWnd);
LONG GetWindowLong(HWND hWnd, int index);
LONG SetWindowLong(HWND hWnd, int index, LONG value);
bool SetWindowText(HWND hWnd, std::u16string_view text);
std::u16string GetWindowText(HWND hWnd);
bool GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* placement);
bool SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* placement);
bool CenterWindow(HWND hWnd, HWND center);
bool ScreenToClient(HWND hWnd, POINT* pt);
bool GetCursorPos(POINT* pt);

// Painting.
bool InvalidateRect(HWND hWnd, const RECT* rect, bool erase);
bool ScrollWindowEx(HWND hWnd, int dx, int dy, UINT flags);
struct PAINTSTRUCT {
  HDC hdc = nullptr;
  bool fErase = false;
  RECT rcPaint;
};
// Valid only while the window handles WM_PAINT.
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* ps);
void EndPaint(HWND hWnd, const PAINTSTRUCT* ps);

// The window's standard scroll bars. A bar whose page covers its whole range
// is hidden and the client area grows.
int SetScrollInfo(HWND hWnd, int bar, const SCROLLINFO* info, bool redraw);
bool GetScrollInfo(HWND hWnd, int bar, SCROLLINFO* info);

// Timers post WM_TIMER (wParam = id) to the window; a pending tick is not queued twice.
std::uintptr_t SetTimer(HWND hWnd, std::uintptr_t id, UINT elapse);
bool KillTimer(HWND hWnd, std::uintptr_t id);

// System settings.
int GetSystemMetrics(int index);
bool SystemParametersInfo(UINT action, UINT param, void* value, UINT winIni);
// Lines scrolled per wheel notch (WHEEL_PAGESCROLL for whole pages).
void SetWheelScrollLines(UINT lines);

// The width and height of a line of text in the font the window draws with.
bool GetWindowTextExtent(HWND hWnd, std::u16string_view text, SIZE* size);

// Copies the client area as it is drawn now, 0x00RRGGBB top-down.
bool CaptureClient(HWND hWnd, std::vector<std::uint32_t>* pixels, int* width, int* height);

// Processes pending events of the windowing system without waiting (tests).
void PumpEvents();

DWORD GetLastError();
void SetLastError(DWORD error);

}  // namespace platform::win
