#pragma once
// The player's only top-level window: menu, tool bar with Play, Pause, Stop
// and the position slider, status bar, the movie view, full screen. It owns
// the opened movie and is its sink: notifications from the playback thread
// arrive as posted WM_USER+1 messages.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/window.h"
#include "player/movie/movie.h"
#include "player/movie/movie_sink.h"
#include "player/window/message_loop.h"
#include "player/window/player_view.h"
#include "player/window/tool_bar.h"

namespace player {

using namespace platform::win;

constexpr UINT WM_MOVIE_NOTIFY = WM_USER + 1;
constexpr UINT kToolBarMapId = 0xE800;
constexpr UINT kStatusBarId = 0xE801;
constexpr std::uintptr_t kStatusTimerId = 1;
constexpr const char16_t* kPlayerCaption = u"Quillmot Player";

// The nine options of the application, in the order the trailer and the
// command line know them.
struct PlayerOptions {
  bool fullScreen = false;     // F
  bool maximized = false;      // M
  bool exitAtEnd = false;      // E
  bool repeat = false;         // R
  bool noTiming = false;       // X
  bool hideCaption = false;    // H:C
  bool hideMenu = false;       // H:M
  bool hideToolBar = false;    // H:T
  bool hideStatusBar = false;  // H:S
};

// Times in milliseconds as the status bar shows them: mm:ss, h:mm:ss,
// hh:mm:ss, and d.hh:mm:ss from one day on.
std::string FormatPlayTime(std::uint64_t milliseconds);

class CMainFrame : public CFrameBase, public CMovieSink, public CMessageFilter, public CIdleHandler {
 public:
  static const WindowClass kClass;
  static constexpr DWORD kStyle = 0x06CF0000;
  static constexpr DWORD kExStyle = 0x00040100;

  explicit CMainFrame(const PlayerOptions* options);
  ~CMainFrame() override;

  // Creates the window with the given menu (owned by the window from then on).
  HWND CreateFrame(HMENU menu);

  bool PreTranslateMessage(MSG* msg) override;
  bool OnIdle() override;

  void OpenMovieFile(const std::string& path);
  void OpenAttachedMovie(std::uint32_t offset, std::uint32_t length);
  // Takes the movie and starts it; a movie that cannot play is closed again
  // and the failure is thrown.
  void AttachMovie(std::unique_ptr<CMovie> movie);
  void CloseMovie();
  void SetCaption(const std::u16string* title);
  void UpdateStatus();
  void UpdateLayout();
  void ToggleFullScreen();
  // Shows a failure in the frame's "Error" box.
  void ShowError(const std::string& text);
  // A failure thrown out of a handler: the box shows it and the movie stops.
  void OnHandlerException(const std::exception* error);

  bool ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD mapId) override;

  CMovie* OpenedMovie() const { return m_movie.get(); }
  CPlayerView& View() { return m_view; }
  HWND ToolBar() const { return m_toolBar.m_hWnd; }
  HWND Slider() const { return m_slider.m_hWnd; }
  HWND StatusBar() const { return m_statusBar.m_hWnd; }
  bool IsFullScreen() const { return m_fullScreen; }
  bool IsDragging() const { return m_dragging; }
  bool WasPlaying() const { return m_wasPlaying; }
  bool StatusTimerRuns() const { return m_statusTimer; }
  std::u16string StatusText(int part) const { return m_statusBar.GetText(part); }

 protected:
  void PostNotification(int code) override;

 private:
  LRESULT OnCreate();
  void OnSize();
  void OnNotify(int code);
  void OnCommand(UINT id);
  void OnSliderScroll(int code);
  bool OnContextMenu(HWND source, LPARAM lParam);
  void OpenFromFile(const std::string& path, bool attached, std::uint32_t offset, std::uint32_t length);
  PlaybackState ControllerState() const;
  bool IsStopped() const;
  int ToolBarHeight() const;
  void SetStatusParts();

  const PlayerOptions* m_options;
  CToolBarWrapper m_toolBar;
  CTrackBarWrapper m_slider;
  CStatusBarWrapper m_statusBar;
  CPlayerView m_view;
  bool m_dragging = false;
  bool m_wasPlaying = false;
  bool m_fullScreen = false;
  bool m_keepStopped = false;  // a failure stopped the movie: no repeat, no exit for it
  bool m_statusTimer = false;  // the status timer runs (only while the movie plays)
  bool m_statusStateShown = false;
  int m_timePartWidth = 100;
  HMENU m_savedMenu = nullptr;
  WINDOWPLACEMENT m_savedPlacement;
  std::unique_ptr<CMovie> m_movie;
  std::atomic<HWND> m_notifyTarget{nullptr};
};

class CAboutDlg : public CMessageMap {
 public:
  std::intptr_t DoModal(HWND parent);
  bool ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD mapId) override;

 private:
  HWND m_parent = nullptr;
};

}  // namespace player
