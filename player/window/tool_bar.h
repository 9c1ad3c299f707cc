#pragma once
// The tool bar built from a tool-bar resource, and the thin wrappers through
// which the frame drives the tool bar, the position slider and the status
// bar. A wrapper without a window (the option hid the control) does nothing.

#include <cstdint>
#include <string>

#include "platform/win/controls.h"
#include "platform/win/window.h"
#include "player/movie/errors.h"

namespace player {

using namespace platform::win;

class CToolBarWrapper {
 public:
  CToolBarWrapper() = default;
  explicit CToolBarWrapper(HWND hWnd) : m_hWnd(hWnd) {}
  void SetButtonSize(int cx, int cy);
  void SetBitmapSize(int cx, int cy);
  void SetButtonStructSize();
  int AddBitmap(int count, UINT bitmapId);
  bool AddButtons(int count, const TBBUTTON* buttons);
  int ButtonCount() const;
  bool GetItemRect(int index, RECT* rect) const;
  bool GetButton(int index, TBBUTTON* button) const;

  HWND m_hWnd = nullptr;
};

class CTrackBarWrapper {
 public:
  HWND Create(HWND parent, const RECT& rect, std::u16string_view name, DWORD style, DWORD exStyle, UINT id);
  void SetPageSize(int size);
  void SetLineSize(int size);
  void SetPos(int pos);
  void SetRangeMin(int min, bool redraw);
  void SetRangeMax(int max, bool redraw);
  int GetPos() const;
  int GetRangeMax() const;
  void Enable(bool enable);

  HWND m_hWnd = nullptr;
};

class CStatusBarWrapper {
 public:
  HWND Create(HWND parent, const RECT& rect, std::u16string_view name, DWORD style, DWORD exStyle, UINT id);
  bool SetParts(int count, const int* rightEdges);
  bool SetText(int part, std::u16string_view text, WPARAM flags = 0);
  std::u16string GetText(int part) const;

  HWND m_hWnd = nullptr;
};

// Fills a tool bar from the tool-bar resource id and the bitmap of the same id.
HRESULT LoadToolBarResource(HWND toolBar, UINT id);

}  // namespace player
