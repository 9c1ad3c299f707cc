#pragma once
// A scrollable content area of a fixed size (the extent) for a child window:
// scroll offset, the window's scroll bars, wheel scrolling, keeping the bars
// right on resizing, and painting through the owner with the origin moved.

#include <cstdint>

#include "platform/win/gdi.h"
#include "platform/win/window.h"

namespace player {

using namespace platform::win;

class CScrollingWindow {
 public:
  CScrollingWindow();
  virtual ~CScrollingWindow() = default;

  void SetScrollExtendedStyle(DWORD style, DWORD mask = 0);
  void SetScrollExtent(int cx, int cy, bool redraw = true);
  void SetLineStep(int x, int y);
  void SetPageStep(int x, int y);

  // The owner passes its messages here after its own handling.
  bool ProcessScrollMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // One scroll request on one bar.
  void ScrollStep(int bar, int code);

  int OffsetX() const { return m_offsetX; }
  int OffsetY() const { return m_offsetY; }
  int ExtentX() const { return m_extentX; }
  int ExtentY() const { return m_extentY; }
  int LineStepX() const { return m_lineX; }
  int LineStepY() const { return m_lineY; }
  int PageStepX() const { return m_pageX; }
  int PageStepY() const { return m_pageY; }
  int WheelLines() const { return m_wheelLines; }

 protected:
  // The window the scrolling applies to.
  virtual HWND ScrollWindowHandle() const = 0;
  // Draws the content; the context's origin is already moved by the offset.
  virtual void DoPaint(HDC hdc) = 0;

 private:
  void ReadWheelLines();
  void OnSize(int cx, int cy);
  // Takes a new client size on one bar; gives how far the content moved back.
  int FitBar(int bar, int size);
  void OnWheel(WPARAM wParam);
  void OnPaint(HWND hWnd, HDC given);

  int m_offsetX = 0;
  int m_offsetY = 0;
  int m_extentX = 0;
  int m_extentY = 0;
  int m_lineX = 0;
  int m_lineY = 0;
  int m_pageX = 0;
  int m_pageY = 0;
  int m_clientX = 0;
  int m_clientY = 0;
  std::int32_t m_wheelAccumulator = 0;
  int m_wheelLines = 3;
  UINT m_scrollFlags = 0;
  DWORD m_extendedStyle = 0;
  // Which bar is being set from a size change, so that the size change it
  // causes leaves that bar alone.
  enum class SizeGuard { None = 0, Horizontal = 1, Vertical = 2 };
  SizeGuard m_sizeGuard = SizeGuard::None;
};

// Begins painting a window and ends it on the way out, also when drawing fails.
class CPaintScope {
 public:
  explicit CPaintScope(HWND hWnd) : m_hWnd(hWnd) { m_hdc = BeginPaint(hWnd, &m_ps); }
  ~CPaintScope() { EndPaint(m_hWnd, &m_ps); }
  CPaintScope(const CPaintScope&) = delete;
  CPaintScope& operator=(const CPaintScope&) = delete;
  HDC Dc() const { return m_hdc; }

 private:
  HWND m_hWnd;
  HDC m_hdc = nullptr;
  PAINTSTRUCT m_ps;
};

}  // namespace player
