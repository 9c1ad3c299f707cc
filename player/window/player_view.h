#pragma once
// The movie view: the child window between tool bar and status bar that
// copies the render surface to the screen (centred on black, scrollable when
// larger than the window), shows the logo without a movie, and hands mouse
// and keyboard input to the movie in picture coordinates.

#include "platform/win/gdi.h"
#include "platform/win/window.h"
#include "player/movie/movie_sink.h"
#include "player/window/scrolling_window.h"

namespace player {

using namespace platform::win;

class CPlayerView : public CWindowBase, public CScrollingWindow {
 public:
  static const WindowClass kClass;
  static constexpr DWORD kStyle = 0x56000000;
  static constexpr DWORD kExStyle = WS_EX_CLIENTEDGE;

  CPlayerView() = default;
  ~CPlayerView() override;

  HWND CreateView(HWND parent);

  void ResetScroll();
  void CenterPicture();
  void OnPictureChanged();
  void SetLogo(HBITMAP logo);
  static HBITMAP LoadLogoBitmap(unsigned resourceId);

  void SetSink(CMovieSink* sink) { m_sink = sink; }
  CMovieSink* Sink() const { return m_sink; }
  HBITMAP Logo() const { return m_logo; }
  int OriginX() const { return m_originX; }
  int OriginY() const { return m_originY; }

  bool ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD mapId) override;

 protected:
  HWND ScrollWindowHandle() const override { return m_hWnd; }
  void DoPaint(HDC hdc) override;

 private:
  CRenderSurface* Surface() const { return m_sink ? m_sink->GetSurface() : nullptr; }

  int m_originX = 0;
  int m_originY = 0;
  CMovieSink* m_sink = nullptr;
  HBITMAP m_logo = nullptr;
};

}  // namespace player
