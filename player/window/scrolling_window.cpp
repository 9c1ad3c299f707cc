/*
 * Keeps a scroll offset within a content extent and holds the window's scroll bars in step with
 * it. Bar messages go to ScrollStep directly, and wheel turns are first converted into such steps;
 * OnSize lets FitBar pull the offset back when the client area grows. Painting moves the context's
 * origin by the offset, so DoPaint can draw in content coordinates. SetScrollExtent starts afresh:
 * it clears the offset and resets the steps.
 */
#include "player/window/scrolling_window.h"

#include <algorithm>
#include <cstdlib>

namespace player {

namespace {

// Zero asks for the default: an extent of 640 with divisor 100 gives 6, and a tiny extent still
// gives 1. Other requests are capped at the extent.
int DefaultStep(int requested, int extent, int divisor) {
  if (requested != 0) return std::min(requested, extent);
  return std::max(extent / divisor, 1);
}

}  // namespace

CScrollingWindow::CScrollingWindow() { SetScrollExtendedStyle(3); }

void CScrollingWindow::SetScrollExtendedStyle(DWORD style, DWORD mask) {
  // A mask of 0 replaces the whole style; otherwise only the masked bits change. Style 3 with the
  // call (4, 4) becomes 7.
  m_extendedStyle = mask == 0 ? style : ((style & mask) | (m_extendedStyle & ~mask));
  m_scrollFlags = SW_INVALIDATE;
  if (m_extendedStyle & 1) m_scrollFlags |= SW_SCROLLCHILDREN;
  if (m_extendedStyle & 2) m_scrollFlags |= SW_ERASE;
}

void CScrollingWindow::SetLineStep(int x, int y) {
  m_lineX = DefaultStep(x, m_extentX, 100);
  m_lineY = DefaultStep(y, m_extentY, 100);
}

void CScrollingWindow::SetPageStep(int x, int y) {
  m_pageX = DefaultStep(x, m_extentX, 10);
  m_pageY = DefaultStep(y, m_extentY, 10);
}

void CScrollingWindow::SetScrollExtent(int cx, int cy, bool redraw) {
  HWND hWnd = ScrollWindowHandle();
  m_extentX = std::max(cx, 0);
  m_extentY = std::max(cy, 0);
  m_offsetX = 0;
  m_offsetY = 0;
  SCROLLINFO info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  // The range is inclusive, so an extent of 640 ends at 639. With a page of 480 the bar then stops
  // at 639 - 480 + 1 = 160, which is extent minus client size.
  info.nMax = m_extentX - 1;
  info.nPage = static_cast<UINT>(std::max(m_clientX, 0));
  info.nPos = 0;
  SetScrollInfo(hWnd, SB_HORZ, &info, redraw);
  info.nMax = m_extentY - 1;
  info.nPage = static_cast<UINT>(std::max(m_clientY, 0));
  SetScrollInfo(hWnd, SB_VERT, &info, redraw);
  // Steps depend on the extent, so custom ones must be set after this method.
  SetLineStep(0, 0);
  SetPageStep(0, 0);
  if (redraw) InvalidateRect(hWnd, nullptr, true);
}

void CScrollingWindow::ReadWheelLines() {
  UINT lines = 3;
  if (SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) {
    // -1 stands for scrolling by pages. The cap keeps a large line count from turning negative in
    // the cast. If the query fails, the earlier value stays.
    m_wheelLines = lines == WHEEL_PAGESCROLL ? -1 : static_cast<int>(std::min<UINT>(lines, 0x7FFFFFFF));
  }
}

void CScrollingWindow::ScrollStep(int bar, int code) {
  HWND hWnd = ScrollWindowHandle();
  RECT client;
  GetClientRect(hWnd, &client);
  bool horizontal = bar == SB_HORZ;
  int extent = horizontal ? m_extentX : m_extentY;
  int page = horizontal ? m_pageX : m_pageY;
  int line = horizontal ? m_lineX : m_lineY;
  int& offset = horizontal ? m_offsetX : m_offsetY;
  int max = extent - (horizontal ? client.Width() : client.Height());
  // The client area is larger than the content on this axis, so there is nowhere to scroll.
  if (max < 0) return;
  int old = offset;
  int now = old;
  switch (code) {
    case SB_LINEUP: now = std::max(0, old - line); break;
    case SB_PAGEUP: now = std::max(0, old - page); break;
    // The sum is formed in 64 bits, as offset plus step could overflow an int with a very large
    // extent.
    case SB_LINEDOWN: now = static_cast<int>(std::min<long long>(static_cast<long long>(old) + line, max)); break;
    case SB_PAGEDOWN: now = static_cast<int>(std::min<long long>(static_cast<long long>(old) + page, max)); break;
    case SB_THUMBTRACK:
      // Style bit 4 turns off scrolling during the drag; the content then moves only when the
      // thumb is released.
      if (m_extendedStyle & 4) return;
      [[fallthrough]];
    case SB_THUMBPOSITION: {
      SCROLLINFO info;
      // The position is asked from the bar because the scroll message carries only 16 bits of it.
      info.fMask = SIF_TRACKPOS;
      if (!GetScrollInfo(hWnd, bar, &info)) return;
      now = info.nTrackPos;
      break;
    }
    case SB_TOP: now = 0; break;
    case SB_BOTTOM: now = max; break;
    default: return;
  }
  offset = now;
  if (now != old) {
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = now;
    SetScrollInfo(hWnd, bar, &info, true);
    // Content moves against the offset: going from 100 to 130 shifts the pixels by -30.
    int delta = old - now;
    ScrollWindowEx(hWnd, horizontal ? delta : 0, horizontal ? 0 : delta, m_scrollFlags);
  }
}

void CScrollingWindow::OnWheel(WPARAM wParam) {
  HWND hWnd = ScrollWindowHandle();
  int delta = GET_WHEEL_DELTA_WPARAM(wParam);
  bool pages = m_wheelLines == -1;
  int code = delta > 0 ? (pages ? SB_PAGEUP : SB_LINEUP) : (pages ? SB_PAGEDOWN : SB_LINEDOWN);
  m_wheelAccumulator += delta;
  long long total = std::llabs(static_cast<long long>(m_wheelAccumulator));
  if (!pages) total *= m_wheelLines;
  int bar = (GetWindowLong(hWnd, GWL_STYLE) & static_cast<LONG>(WS_VSCROLL)) ? SB_VERT : SB_HORZ;
  // One notch of 120 with 3 lines gives a total of 360 and so three steps; in page mode the total
  // stays 120 and gives one. Zero wheel lines give none.
  for (long long steps = 0; steps * WHEEL_DELTA < total; ++steps) {
    ScrollStep(bar, code);
    UpdateWindow(hWnd);
  }
  m_wheelAccumulator %= WHEEL_DELTA;
}

int CScrollingWindow::FitBar(int bar, int size) {
  bool horizontal = bar == SB_HORZ;
  (horizontal ? m_clientX : m_clientY) = size;
  int& offset = horizontal ? m_offsetX : m_offsetY;
  int max = std::max((horizontal ? m_extentX : m_extentY) - size, 0);
  int moved = 0;
  // With extent 1000 and offset 400, growing to a size of 700 lowers the limit to 300. The offset
  // becomes 300 and 100 is returned, the distance the pixels must move right or down.
  if (offset > max) {
    moved = offset - max;
    offset = max;
  }
  // SetScrollInfo can show or hide the bar and so send WM_SIZE from within this call. The guard
  // makes that nested OnSize skip this axis.
  m_sizeGuard = horizontal ? SizeGuard::Horizontal : SizeGuard::Vertical;
  SCROLLINFO info;
  info.fMask = SIF_PAGE | SIF_POS;
  info.nPage = static_cast<UINT>(std::max(size, 0));
  info.nPos = offset;
  SetScrollInfo(ScrollWindowHandle(), bar, &info, true);
  m_sizeGuard = SizeGuard::None;
  return moved;
}

void CScrollingWindow::OnSize(int cx, int cy) {
  HWND hWnd = ScrollWindowHandle();
  LONG style = GetWindowLong(hWnd, GWL_STYLE);
  // With both bars shown, each may be needed only because the other takes up space. If the content
  // fits once both are gone, the full size is used so that both can disappear.
  if ((style & static_cast<LONG>(WS_HSCROLL)) && (style & static_cast<LONG>(WS_VSCROLL))) {
    int fullX = cx + GetSystemMetrics(SM_CXVSCROLL);
    int fullY = cy + GetSystemMetrics(SM_CYHSCROLL);
    if (fullX >= m_extentX && fullY >= m_extentY) {
      cx = fullX;
      cy = fullY;
    }
  }
  int dx = 0;
  int dy = 0;
  if (m_sizeGuard != SizeGuard::Horizontal && cx != m_clientX) {
    dx = FitBar(SB_HORZ, cx);
    // The horizontal bar may have appeared or gone.
    RECT client;
    // The height passed in may be out of date after the horizontal bar changed, so it is read
    // again before the vertical bar is fitted.
    GetClientRect(hWnd, &client);
    cy = client.Height();
  }
  if (m_sizeGuard != SizeGuard::Vertical && cy != m_clientY) dy = FitBar(SB_VERT, cy);
  if (dx != 0 || dy != 0) ScrollWindowEx(hWnd, dx, dy, m_scrollFlags | SW_INVALIDATE);
}

void CScrollingWindow::OnPaint(HWND hWnd, HDC given) {
  // A context passed in wParam is drawn on directly, without BeginPaint and EndPaint.
  if (given) {
    SetViewportOrgEx(given, -m_offsetX, -m_offsetY, nullptr);
    DoPaint(given);
    return;
  }
  CPaintScope paint(hWnd);
  if (!paint.Dc()) return;
  SetViewportOrgEx(paint.Dc(), -m_offsetX, -m_offsetY, nullptr);
  DoPaint(paint.Dc());
}

bool CScrollingWindow::ProcessScrollMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_CREATE:
      ReadWheelLines();
      // WM_CREATE and WM_SIZE are only observed: false lets the owner go on handling them, as
      // CPlayerView does to centre its picture.
      return false;
    case WM_SETTINGCHANGE:
      ReadWheelLines();
      result = 0;
      return true;
    case WM_HSCROLL:
    case WM_VSCROLL:
      ScrollStep(msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam));
      result = 0;
      return true;
    case WM_MOUSEWHEEL:
      OnWheel(wParam);
      result = 0;
      return true;
    case WM_SIZE:
      OnSize(LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam)));
      return false;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      OnPaint(hWnd, reinterpret_cast<HDC>(wParam));
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace player
