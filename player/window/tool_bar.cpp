/*
 * Turns wrapper calls into control messages and builds a tool bar from a binary resource. The
 * wrappers hold a plain window handle and never destroy the window behind it. LoadToolBarResource
 * reads and checks the whole table before it sends its first message, so a malformed one leaves
 * the bar as it was.
 */
#include "player/window/tool_bar.h"

#include <cstring>
#include <vector>

#include "platform/win/resources.h"

namespace player {

void CToolBarWrapper::SetButtonSize(int cx, int cy) { SendMessage(m_hWnd, TB_SETBUTTONSIZE, 0, MAKELPARAM(cx, cy)); }

void CToolBarWrapper::SetBitmapSize(int cx, int cy) { SendMessage(m_hWnd, TB_SETBITMAPSIZE, 0, MAKELPARAM(cx, cy)); }

// Tells the control which TBBUTTON layout the caller uses, so it has to be sent before buttons are
// added.
void CToolBarWrapper::SetButtonStructSize() { SendMessage(m_hWnd, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0); }

int CToolBarWrapper::AddBitmap(int count, UINT bitmapId) {
  TBADDBITMAP add;
  add.hInst = 0;
  add.nID = bitmapId;
  return static_cast<int>(SendMessage(m_hWnd, TB_ADDBITMAP, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(&add)));
}

bool CToolBarWrapper::AddButtons(int count, const TBBUTTON* buttons) {
  return SendMessage(m_hWnd, TB_ADDBUTTONS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buttons)) != 0;
}

int CToolBarWrapper::ButtonCount() const { return static_cast<int>(SendMessage(m_hWnd, TB_BUTTONCOUNT)); }

bool CToolBarWrapper::GetItemRect(int index, RECT* rect) const {
  return SendMessage(m_hWnd, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)) != 0;
}

bool CToolBarWrapper::GetButton(int index, TBBUTTON* button) const {
  return SendMessage(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(button)) != 0;
}

// A failed creation leaves m_hWnd null, and a second call replaces the handle without destroying
// the earlier window.
HWND CTrackBarWrapper::Create(HWND parent, const RECT& rect, std::u16string_view name, DWORD style, DWORD exStyle,
                              UINT id) {
  m_hWnd = CreateWindowEx(exStyle, TRACKBAR_CLASS, name, style, rect.left, rect.top, rect.Width(), rect.Height(),
                          parent, id);
  return m_hWnd;
}

void CTrackBarWrapper::SetPageSize(int size) { SendMessage(m_hWnd, TBM_SETPAGESIZE, 0, size); }
void CTrackBarWrapper::SetLineSize(int size) { SendMessage(m_hWnd, TBM_SETLINESIZE, 0, size); }
// The 1 asks the control to redraw the slider at its new position.
void CTrackBarWrapper::SetPos(int pos) { SendMessage(m_hWnd, TBM_SETPOS, 1, pos); }
void CTrackBarWrapper::SetRangeMin(int min, bool redraw) { SendMessage(m_hWnd, TBM_SETRANGEMIN, redraw, min); }
void CTrackBarWrapper::SetRangeMax(int max, bool redraw) { SendMessage(m_hWnd, TBM_SETRANGEMAX, redraw, max); }
int CTrackBarWrapper::GetPos() const { return static_cast<int>(SendMessage(m_hWnd, TBM_GETPOS)); }
int CTrackBarWrapper::GetRangeMax() const { return static_cast<int>(SendMessage(m_hWnd, TBM_GETRANGEMAX)); }
void CTrackBarWrapper::Enable(bool enable) {
  // EnableWindow is a direct call rather than a message to the control, so the null handle is
  // tested here.
  if (m_hWnd) EnableWindow(m_hWnd, enable);
}

HWND CStatusBarWrapper::Create(HWND parent, const RECT& rect, std::u16string_view name, DWORD style, DWORD exStyle,
                               UINT id) {
  m_hWnd = CreateWindowEx(exStyle, STATUSCLASSNAME, name, style, rect.left, rect.top, rect.Width(), rect.Height(),
                          parent, id);
  return m_hWnd;
}

bool CStatusBarWrapper::SetParts(int count, const int* rightEdges) {
  return SendMessage(m_hWnd, SB_SETPARTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rightEdges)) != 0;
}

bool CStatusBarWrapper::SetText(int part, std::u16string_view text, WPARAM flags) {
  // A string_view need not end in a null, but the message passes a bare pointer, so a terminated
  // copy is made.
  std::u16string copy(text);
  // Part and flags share one WPARAM, so the flags must keep clear of the bits that hold the part
  // index.
  return SendMessage(m_hWnd, SB_SETTEXTW, static_cast<WPARAM>(part) | flags, reinterpret_cast<LPARAM>(copy.c_str())) != 0;
}

std::u16string CStatusBarWrapper::GetText(int part) const {
  std::u16string text;
  // The message carries the address of a std::u16string to fill, not of a character buffer; if
  // nothing fills it, the result is empty.
  SendMessage(m_hWnd, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&text));
  return text;
}

HRESULT LoadToolBarResource(HWND toolBar, UINT id) {
  HRSRC resource = FindResource(id, RT_TOOLBAR);
  if (!resource) return LastErrorToHResult(GetLastError());
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(resource));
  std::size_t size = SizeofResource(resource);
  // The header is four 16-bit words, which word(0) to word(3) read without a check of their own.
  if (!bytes || size < 8) return E_FAIL_CODE;
  auto word = [bytes](std::size_t i) {
    std::uint16_t v;
    // Copying avoids an unaligned read, as the resource bytes may start at any address.
    std::memcpy(&v, bytes + 2 * i, 2);
    return v;
  };
  const int width = word(1);
  const int height = word(2);
  const std::size_t count = word(3);
  // One command word per entry follows the header: 4 entries need 8 + 8 = 16 bytes. The count is
  // at most 65535, so the sum cannot overflow.
  if (size < 8 + 2 * count) return E_FAIL_CODE;

  std::vector<TBBUTTON> buttons;
  int images = 0;
  for (std::size_t i = 0; i < count; ++i) {
    TBBUTTON b;
    std::uint16_t command = word(4 + i);
    if (command != 0) {
      // Only real buttons advance the image number: commands 0, A, 0, B give A image 0 and B image
      // 1.
      b.iBitmap = images++;
      b.idCommand = command;
      b.fsState = TBSTATE_ENABLED;
      b.fsStyle = TBSTYLE_BUTTON;
    } else {
      b.iBitmap = 8;  // the separator's width
      b.idCommand = 0;
      b.fsState = 0;
      b.fsStyle = TBSTYLE_SEP;
    }
    buttons.push_back(b);
  }
  CToolBarWrapper bar(toolBar);
  bar.SetBitmapSize(width, height);
  bar.SetButtonSize(width + 7, height + 7);
  bar.SetButtonStructSize();
  // After the loop, images equals the number of real buttons, which is how many pictures the
  // bitmap has to supply.
  bar.AddBitmap(images, id);
  bar.AddButtons(static_cast<int>(buttons.size()), buttons.data());
  return S_OK_CODE;
}

}  // namespace player
