/*
 * Shows the movie's render surface, or the logo when there is none, and passes input to the movie
 * sink. Three coordinate systems meet here: client, content (client plus scroll offset) and
 * picture (content minus m_origin). Painting works in content coordinates, because the scrolling
 * base has already moved the context's origin, while change rectangles and mouse positions are
 * converted by hand. After the surface's size changes, ResetScroll must run so that extent and
 * origin match it.
 */
#include "player/window/player_view.h"

#include <bzlib.h>

#include <algorithm>
#include <vector>

#include "platform/win/resources.h"
#include "player/movie/render_surface.h"

namespace player {

const WindowClass CPlayerView::kClass{"QmRenderer", COLOR_WINDOW};

CPlayerView::~CPlayerView() {
  // The window goes first, while this object is still a complete CPlayerView and can answer the
  // messages that destruction sends.
  if (m_hWnd) DestroyWindow();
  DeleteBitmap(m_logo);
}

HWND CPlayerView::CreateView(HWND parent) {
  RECT rect{0, 0, 100, 100};
  return Create(kClass, parent, &rect, u"", kStyle, kExStyle);
}

void CPlayerView::SetLogo(HBITMAP logo) {
  // The view owns its logo. Without this test, setting the same handle again would delete the
  // bitmap that is to be kept.
  if (logo == m_logo) return;
  DeleteBitmap(m_logo);
  m_logo = logo;
}

HBITMAP CPlayerView::LoadLogoBitmap(unsigned resourceId) {
  HRSRC resource = FindResource(resourceId, RT_RCDATA);
  if (!resource) return nullptr;
  const void* data = LockResource(resource);
  DWORD size = SizeofResource(resource);
  if (!data || size == 0) return nullptr;
  bz_stream stream{};
  if (BZ2_bzDecompressInit(&stream, 0, 1) != BZ_OK) return nullptr;
  std::vector<char> out(32768);
  stream.next_in = const_cast<char*>(static_cast<const char*>(data));
  stream.avail_in = size;
  stream.next_out = out.data();
  stream.avail_out = static_cast<unsigned>(out.size());
  // One call must unpack everything: if the image needs more than the 32768 bytes of out, the
  // result is not BZ_STREAM_END and no bitmap is made.
  int result = BZ2_bzDecompress(&stream);
  std::size_t produced = out.size() - stream.avail_out;
  BZ2_bzDecompressEnd(&stream);
  if (result != BZ_STREAM_END) return nullptr;
  return CreateBitmapFromBmpFile(out.data(), produced);
}

void CPlayerView::ResetScroll() {
  CRenderSurface* surface = Surface();
  if (surface) {
    SetScrollExtent(surface->Width(), surface->Height());
  } else {
    // An extent of one pixel leaves nothing to scroll while the logo is shown.
    SetScrollExtent(1, 1);
  }
  m_originX = 0;
  m_originY = 0;
  CenterPicture();
}

void CPlayerView::CenterPicture() {
  RECT client;
  GetClientRect(m_hWnd, &client);
  CRenderSurface* surface = Surface();
  int width = surface ? surface->Width() : ExtentX();
  int height = surface ? surface->Height() : ExtentY();
  // A picture 640 wide in a client area of 800 starts at 80. One 1000 wide starts at 0 and is
  // reached by scrolling.
  m_originX = client.Width() >= width ? (client.Width() - width) / 2 : 0;
  m_originY = client.Height() >= height ? (client.Height() - height) / 2 : 0;
  InvalidateRect(m_hWnd, nullptr, false);
}

void CPlayerView::OnPictureChanged() {
  CRenderSurface* surface = Surface();
  SurfaceRect changed;
  if (!surface || !surface->TakeChangedRect(changed)) return;
  // This leads from picture to client coordinates: with origin 0 and offset 50, a change at x =
  // 120 is invalidated at 70.
  int dx = m_originX - OffsetX();
  int dy = m_originY - OffsetY();
  RECT rect{changed.left + dx, changed.top + dy, changed.right + dx, changed.bottom + dy};
  InvalidateRect(m_hWnd, &rect, false);
}

void CPlayerView::DoPaint(HDC hdc) {
  RECT client;
  GetClientRect(m_hWnd, &client);
  RECT visible{OffsetX(), OffsetY(), OffsetX() + client.Width(), OffsetY() + client.Height()};
  if (CRenderSurface* surface = Surface()) {
    int width = surface->Width();
    int height = surface->Height();
    // Only the part of the picture that can be seen is copied.
    int left = std::max(visible.left - m_originX, 0);
    int top = std::max(visible.top - m_originY, 0);
    // With offset 50, client width 800, origin 0 and a picture 1000 wide, left is 50 and right is
    // 850, so 800 columns are copied.
    int right = std::min(visible.right - m_originX, width);
    int bottom = std::min(visible.bottom - m_originY, height);
    if (right > left && bottom > top) {
      std::vector<std::uint32_t> pixels(static_cast<std::size_t>(right - left) * static_cast<std::size_t>(bottom - top));
      PixelBuffer32 target;
      target.pixels = pixels.data();
      target.width = right - left;
      target.height = bottom - top;
      target.stride = (right - left) * 4;
      surface->Blit(target, 0, 0, right - left, bottom - top, left, top);
      SetDIBitsToDevice(hdc, m_originX + left, m_originY + top, right - left, bottom - top, pixels.data(),
                        static_cast<std::size_t>(target.stride));
    }
    // Taking the picture out of the clip region lets the black fill below touch only the border,
    // which avoids flicker.
    ExcludeClipRect(hdc, m_originX, m_originY, m_originX + width, m_originY + height);
  } else if (m_logo) {
    SIZE size;
    GetBitmapSize(m_logo, &size);
    int left = (visible.right - size.cx - visible.left) / 2 + visible.left;
    int top = (visible.bottom - size.cy - visible.top) / 2 + visible.top;
    DrawBitmap(hdc, left, top, size.cx, size.cy, m_logo, 0, 0);
    ExcludeClipRect(hdc, left, top, left + size.cx, top + size.cy);
  }
  FillRect(hdc, &visible, RGB(0, 0, 0));
}

bool CPlayerView::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                       DWORD) {
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && m_sink) {
    // With the picture's origin at 80 and no scrolling, a click at client x = 100 reaches the
    // movie as 20. Positions left of or above the picture become negative.
    int x = GET_X_LPARAM(lParam) + OffsetX() - m_originX;
    int y = GET_Y_LPARAM(lParam) + OffsetY() - m_originY;
    bool handled = false;
    result = m_sink->ForwardMessage(msg, wParam, MAKELPARAM(x, y), handled);
    if (handled) return true;
  } else if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST && m_sink) {
    bool handled = false;
    result = m_sink->ForwardMessage(msg, wParam, lParam, handled);
    if (handled) return true;
  }
  // Input the movie did not handle goes on to scrolling with its original lParam.
  if (ProcessScrollMessage(hWnd, msg, wParam, lParam, result)) return true;
  // Reporting the background as erased is enough, since DoPaint covers the whole visible area.
  if (msg == WM_ERASEBKGND) {
    result = 1;
    return true;
  }
  // Centring comes after the scroll code has handled the size, as its bars can change the client
  // area.
  if (msg == WM_SIZE) CenterPicture();
  return false;
}

}  // namespace player
