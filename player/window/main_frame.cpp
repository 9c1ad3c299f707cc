/*
 * Builds the frame with its bars, slider and view, and turns window messages into calls on the one
 * opened movie. Commands, slider scrolling and posted notifications act on the movie; UpdateStatus
 * and OnIdle then read the controller's state back and show it, so no second copy of the playback
 * state is kept. A drag on the slider is the exception: m_dragging and m_wasPlaying remember what
 * it interrupted, so the display and the later resume can use it. Closing goes through CloseMovie,
 * which can run more than once and without a movie.
 */
#include "player/window/main_frame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <system_error>

#include "platform/diag/trace.h"
#include "platform/text/codepage.h"
#include "platform/win/app.h"
#include "platform/win/dialogs.h"
#include "platform/win/resources.h"
#include "player/window/player_resources.h"

namespace player {

namespace {

constexpr DWORD kToolBarStyle = 0x5600080C;
constexpr DWORD kSliderStyle = 0x58000000;
constexpr DWORD kStatusBarStyle = 0x56000000;

std::u16string Wide(std::string_view ascii) { return platform::text::MultiByteToWide(platform::text::kCodePageAnsi, ascii); }

// The slider works in int milliseconds, so times beyond INT_MAX, about 24.8 days, are capped. The
// minimum is taken before the cast, which keeps the result from turning negative.
int ClampToInt(std::uint64_t value) { return static_cast<int>(std::min<std::uint64_t>(value, INT_MAX)); }

// Closes a file descriptor on the way out.
class CFileHandle {
 public:
  // Takes over the descriptor; copying is deleted so that it is closed only once.
  explicit CFileHandle(int fd) : m_fd(fd) {}
  ~CFileHandle() {
    if (m_fd >= 0) close(m_fd);
  }
  CFileHandle(const CFileHandle&) = delete;
  CFileHandle& operator=(const CFileHandle&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

// The caller owns the returned descriptor and must close it.
int OpenForReading(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowHResult(LastErrorToHResult(Win32ErrorFromErrno(errno)));
  // A folder opens for reading here but is no movie: say what it is.
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    // No CFileHandle holds the descriptor yet, so it has to be closed by hand before the throw.
    close(fd);
    throw std::system_error(EISDIR, std::generic_category());
  }
  return fd;
}

// The time part of the status bar is never narrower than this; wider when its
// text needs it, with room for the part's border and inner margin.
constexpr int kTimePartMinWidth = 100;
constexpr int kStatusTextMargin = 10;

}  // namespace

const WindowClass CMainFrame::kClass{"QmFrame", COLOR_BTNFACE};

// Fractions of a second are dropped, so 59999 gives "00:59". For 93784000 the hours come to 26 and
// the days to 1; the first branch then reduces the hours to 2 and prints "1.02:03:04".
std::string FormatPlayTime(std::uint64_t ms) {
  std::uint64_t seconds = (ms / 1000) % 60;
  std::uint64_t minutes = (ms / 60000) % 60;
  std::uint64_t hours = ms / 3600000;
  std::uint64_t days = hours / 24;
  // Even the largest 64-bit value has only 12 digits of days, 21 characters in all, so the text
  // fits.
  char text[64];
  if (days != 0) {
    std::snprintf(text, sizeof text, "%llu.%02llu:%02llu:%02llu", static_cast<unsigned long long>(days),
                  static_cast<unsigned long long>(hours % 24), static_cast<unsigned long long>(minutes),
                  static_cast<unsigned long long>(seconds));
  } else if (hours != 0) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(hours),
                  static_cast<unsigned long long>(minutes), static_cast<unsigned long long>(seconds));
  } else {
    std::snprintf(text, sizeof text, "%02llu:%02llu", static_cast<unsigned long long>(minutes),
                  static_cast<unsigned long long>(seconds));
  }
  return text;
}

// The options are kept by pointer and read throughout the frame's life, so they must outlive it.
CMainFrame::CMainFrame(const PlayerOptions* options) : m_options(options) {
  EnsurePlayerResources();
  m_hAccel = LoadAccelerators(kMainResourceId);
}

CMainFrame::~CMainFrame() {
  // The window goes while the whole object still answers its messages.
  if (m_hWnd) DestroyWindow();
  // WM_DESTROY has normally closed the movie by now; this covers a movie held without a window.
  if (m_movie) {
    m_movie->Close();
    DetachMovie();
    m_movie.reset();
  }
  m_view.SetSink(nullptr);
}

HWND CMainFrame::CreateFrame(HMENU menu) {
  DWORD style = kStyle;
  if (m_options->hideCaption) style &= ~WS_CAPTION;
  return Create(kClass, nullptr, nullptr, kPlayerCaption, style, kExStyle, 0, menu);
}

// Having no movie or no controller counts as Stopped here. IsStopped also asks for a movie, so an
// empty player does not show its Stop button as checked.
PlaybackState CMainFrame::ControllerState() const {
  CPlaybackControl* controller = m_movie ? m_movie->Controller() : nullptr;
  return controller ? controller->State() : PlaybackState::Stopped;
}

bool CMainFrame::IsStopped() const { return m_movie && ControllerState() == PlaybackState::Stopped; }

// The target is loaded once, so the test and the post use the same handle even if WM_DESTROY
// clears it in between.
void CMainFrame::PostNotification(int code) {
  HWND target = m_notifyTarget.load();
  if (target) PostMessage(target, WM_MOVIE_NOTIFY, static_cast<WPARAM>(code), 0);
}

bool CMainFrame::PreTranslateMessage(MSG* msg) {
  if (TranslateFrameAccelerator(msg)) return true;
  // Escape is taken only in full screen; otherwise it goes on to the window that has the focus.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && m_fullScreen) {
    ToggleFullScreen();
    return true;
  }
  return false;
}

// Works out every command's state afresh; the command states pass on only real changes, so
// repeated idle calls send nothing to the tool bar. While a drag holds a playing movie paused,
// Play stays checked and Pause unchecked, so the buttons don't flicker.
bool CMainFrame::OnIdle() {
  bool movie = m_movie != nullptr;
  PlaybackState state = ControllerState();
  bool stopped = IsStopped();
  CCommandStates& s = m_commandStates;
  s.EnableCommand(ID_FILE_CLOSE, movie);
  s.EnableCommand(ID_PLAY_PAUSE, movie);
  s.EnableCommand(ID_STOP, movie && !stopped);
  s.EnableCommand(ID_PLAY, movie);
  s.CheckCommand(ID_PLAY, CheckStateOf(m_dragging ? m_wasPlaying : state == PlaybackState::Playing));
  s.EnableCommand(ID_TOOL_PAUSE, movie && !stopped);
  s.CheckCommand(ID_TOOL_PAUSE, CheckStateOf(m_dragging ? !m_wasPlaying : state == PlaybackState::Paused));
  s.EnableCommand(ID_TOOL_STOP, movie);
  s.CheckCommand(ID_TOOL_STOP, CheckStateOf(stopped));
  s.CheckCommand(ID_FULL_SCREEN, CheckStateOf(m_fullScreen));
  s.RefreshToolBarButtons();
  return false;
}

LRESULT CMainFrame::OnCreate() {
  // From here on notifications can be posted; before this they are dropped.
  m_notifyTarget = m_hWnd;
  if (HICON big = LoadIconResource(kMainResourceId, 32)) SendMessage(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (HICON small = LoadIconResource(kMainResourceId, 16)) SendMessage(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  if (m_options->hideCaption) {
    SetWindowLong(m_hWnd, GWL_STYLE, GetWindowLong(m_hWnd, GWL_STYLE) & ~static_cast<LONG>(WS_CAPTION));
  }
  if (m_options->hideMenu) {
    HMENU menu = GetMenu(m_hWnd);
    SetMenu(m_hWnd, nullptr);
    // A window destroys only the menu assigned to it, so the detached one must be destroyed here.
    DestroyMenu(menu);
  }
  if (!m_options->hideToolBar) {
    m_toolBar.m_hWnd = CreateWindowEx(0, TOOLBARCLASSNAME, u"", kToolBarStyle, 0, 0, 100, 30, m_hWnd, kToolBarMapId);
    // The slider is a child of the tool bar and sends its scrolling there. Subclassing under
    // kToolBarMapId brings those messages to ProcessWindowMessage.
    SubclassWindow(m_toolBar.m_hWnd, this, kToolBarMapId);
    LoadToolBarResource(m_toolBar.m_hWnd, kMainResourceId);
    TBBUTTON separators[2];
    for (TBBUTTON& b : separators) {
      // For a separator this field is its width in pixels, not an image index.
      b.iBitmap = 8;
      b.fsStyle = TBSTYLE_SEP;
    }
    // The separators come last on the bar, and OnSize uses the last one's position as the left
    // edge of the slider.
    m_toolBar.AddButtons(2, separators);
    RECT rect{0, 0, 100, 22};
    m_slider.Create(m_toolBar.m_hWnd, rect, u"", kSliderStyle, 0, 0);
    m_slider.SetRangeMin(0, false);
    m_commandStates.AddToolBarElement(m_toolBar.m_hWnd);
  }
  if (!m_options->hideStatusBar) {
    RECT rect{0, 0, 0, 0};
    m_statusBar.Create(m_hWnd, rect, u"", kStatusBarStyle, 0, kStatusBarId);
  }
  m_view.CreateView(m_hWnd);
  m_view.SetLogo(CPlayerView::LoadLogoBitmap(kLogoResourceId));
  m_view.SetSink(this);
  m_view.ResetScroll();
  UpdateStatus();
  return 0;
}

namespace {

// Reads the control's own style bit, so a bar counts even while the frame around it is still
// hidden.
bool HasVisibleStyle(HWND hWnd) {
  return hWnd && (GetWindowLong(hWnd, GWL_STYLE) & static_cast<LONG>(WS_VISIBLE)) != 0;
}

}  // namespace

int CMainFrame::ToolBarHeight() const {
  if (!HasVisibleStyle(m_toolBar.m_hWnd)) return 0;
  RECT r;
  GetWindowRect(m_toolBar.m_hWnd, &r);
  return r.Height();
}

// The order matters: the bars are sized first, because SetStatusParts measures the new status bar
// and UpdateLayout gives the view what the bars leave over.
void CMainFrame::OnSize() {
  RECT client;
  GetClientRect(m_hWnd, &client);
  if (m_toolBar.m_hWnd) {
    RECT item;
    int count = m_toolBar.ButtonCount();
    if (count > 0 && m_toolBar.GetItemRect(count - 1, &item)) {
      MoveWindow(m_toolBar.m_hWnd, 0, 0, client.Width(), item.bottom + 4, true);
      // The slider takes the rest of the row: with a client width of 640 and the last item at 120
      // it is 520 wide. A narrower window gives 0, not a negative width.
      MoveWindow(m_slider.m_hWnd, item.left, item.top, std::max(0, client.Width() - item.left), item.bottom, true);
    }
  }
  if (m_statusBar.m_hWnd) {
    // A status bar places itself along the bottom of its parent when it gets WM_SIZE, so the zero
    // sizes do no harm.
    SendMessage(m_statusBar.m_hWnd, WM_SIZE, 0, 0);
    SetStatusParts();
  }
  UpdateLayout();
}

void CMainFrame::SetStatusParts() {
  if (!m_statusBar.m_hWnd) return;
  RECT r;
  GetWindowRect(m_statusBar.m_hWnd, &r);
  // These are right edges, not widths. A bar 640 wide and 20 high with a time part of 100 gives
  // 520 and 620, leaving a strip at the right as wide as the bar is high.
  int edges[2] = {r.Width() - r.Height() - m_timePartWidth, r.Width() - r.Height()};
  m_statusBar.SetParts(2, edges);
}

void CMainFrame::UpdateLayout() {
  if (!m_view.m_hWnd) return;
  RECT client;
  GetClientRect(m_hWnd, &client);
  if (!m_fullScreen) {
    client.top += ToolBarHeight();
    if (HasVisibleStyle(m_statusBar.m_hWnd)) {
      RECT r;
      GetWindowRect(m_statusBar.m_hWnd, &r);
      client.bottom -= r.Height();
    }
  }
  // The sizes are held at zero or more for a window too small for its bars.
  SetWindowPos(m_view.m_hWnd, nullptr, client.left, client.top, std::max(0, client.Width()),
               std::max(0, client.Height()), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Brings the timer, slider and status bar in line with the movie. It runs after commands,
// notifications and timer ticks, and can be called at any time because it changes only what
// differs. Without a movie the texts are empty, which clears the bar.
void CMainFrame::UpdateStatus() {
  std::u16string state;
  std::u16string time;
  PlaybackState s = ControllerState();
  // Only a playing movie moves on by itself: the timer that follows it runs
  // while it plays, and a paused or stopped player sleeps until something happens.
  bool follow = m_movie && s == PlaybackState::Playing;
  // The timer is touched only when playing starts or ends; setting it on each call would restart
  // its 500 ms interval.
  if (follow != m_statusTimer) {
    m_statusTimer = follow;
    if (follow) {
      SetTimer(m_hWnd, kStatusTimerId, 500);
    } else {
      KillTimer(m_hWnd, kStatusTimerId);
    }
  }
  if (m_movie) {
    // A drag pauses a playing movie only for a while, so the text stays "Playing".
    if (s == PlaybackState::Playing || (m_dragging && m_wasPlaying)) {
      state = u"Playing";
    } else if (s == PlaybackState::Paused) {
      state = u"Paused";
    } else {
      state = u"Stopped";
    }
    std::uint64_t tick = m_movie->TickMilliseconds();
    // Positions count ticks: at 40 ms a tick, position 250 is 10000 ms, shown as "00:10".
    std::uint64_t position = tick * m_movie->Position();
    time = Wide(FormatPlayTime(position) + " / " + FormatPlayTime(tick * m_movie->TotalTicks()));
    if (m_slider.m_hWnd && m_slider.GetPos() != ClampToInt(position)) m_slider.SetPos(ClampToInt(position));
  }
  // The timer and the slider are already updated, so they work without a status bar too.
  if (!m_statusBar.m_hWnd) return;
  // The time part is as wide as its text in the status bar's font.
  int width = kTimePartMinWidth;
  SIZE extent;
  if (!time.empty() && GetWindowTextExtent(m_statusBar.m_hWnd, time, &extent)) {
    width = std::max(width, static_cast<int>(extent.cx) + kStatusTextMargin);
  }
  if (width != m_timePartWidth) {
    m_timePartWidth = width;
    SetStatusParts();
  }
  // Unchanged texts are not set again, so nothing is redrawn for them.
  if (m_statusBar.GetText(0) != state || !m_statusStateShown) {
    m_statusBar.SetText(0, state, SBT_NOBORDERS);
    m_statusStateShown = true;
  }
  if (m_statusBar.GetText(1) != time) m_statusBar.SetText(1, time);
}

void CMainFrame::SetCaption(const std::u16string* title) {
  if (title) {
    SetWindowText(m_hWnd, *title + u" - " + kPlayerCaption);
  } else {
    SetWindowText(m_hWnd, kPlayerCaption);
  }
}

void CMainFrame::ShowError(const std::string& text) {
  MessageBox(m_hWnd, platform::text::MultiByteToWide(platform::text::kCodePageAnsi, text), u"Error", MB_ICONERROR);
}

// Stops the movie before the box opens, as the box runs its own message loop. m_keepStopped is
// raised only if the movie was not stopped yet: otherwise the flag could linger and swallow a
// later, real end. A null error stands for an exception of unknown type.
void CMainFrame::OnHandlerException(const std::exception* error) {
  // The movie is left stopped, whatever the failure interrupted.
  if (m_movie) {
    // The stop's own notification must not start the movie again (repeat)
    // or end the program (exit at the end).
    m_keepStopped = ControllerState() != PlaybackState::Stopped;
    // A second failure while stopping is only traced, so the first one still reaches the user.
    try {
      m_movie->Stop();
    } catch (...) {
      platform::diag::TraceCaught("movie not stopped after a failure");
    }
  }
  m_dragging = false;
  m_wasPlaying = false;
  ShowError(error ? error->what() : "Unknown error");
  UpdateStatus();
}

// Replaces the current movie. The sink and the timing option are set before Play, so that the
// first notifications find the frame and the option applies from the start.
void CMainFrame::AttachMovie(std::unique_ptr<CMovie> movie) {
  if (m_movie) CloseMovie();
  m_movie = std::move(movie);
  SetMovie(m_movie.get());
  m_movie->SetSink(this);
  m_view.ResetScroll();
  m_movie->SetNoTiming(m_options->noTiming);
  try {
    m_movie->Play();
  } catch (...) {
    // The window stays consistent: no half-attached movie behind the box.
    CloseMovie();
    throw;
  }
  // Widened before the multiplication: 100 ms times 50000000 ticks is 5000000000, too large for 32
  // bits. The slider range is then capped at INT_MAX.
  std::uint64_t length = static_cast<std::uint64_t>(m_movie->TickMilliseconds()) * m_movie->TotalTicks();
  int max = ClampToInt(length);
  m_slider.SetRangeMax(max, false);
  m_slider.SetLineSize(1000);
  // A page is a twentieth of the movie, 3000 ms for one minute, while a line step is one second.
  m_slider.SetPageSize(max / 20);
  m_slider.Enable(true);
  UpdateStatus();
}

// Also runs without a movie, as when WM_DESTROY follows WM_CLOSE. The movie is closed and detached
// before it is freed, so no pointer to it is left in the sink. UpdateStatus comes last, when the
// movie is gone, and so stops the timer and empties the texts.
void CMainFrame::CloseMovie() {
  m_slider.Enable(false);
  m_slider.SetPos(0);
  if (m_movie) m_movie->Close();
  DetachMovie();
  m_view.ResetScroll();
  m_movie.reset();
  m_dragging = false;
  m_keepStopped = false;
  SetCaption(nullptr);
  UpdateStatus();
}

// The new source is opened before AttachMovie closes the old movie, so a file that cannot be
// opened leaves the current one in place. Standard exceptions end in the error box and do not
// reach the caller. The descriptor is closed when the try block ends, though the movie stays open.
void CMainFrame::OpenFromFile(const std::string& path, bool attached, std::uint32_t offset, std::uint32_t length) {
  try {
    CFileHandle file(OpenForReading(path));
    auto movie = std::make_unique<CMovie>();
    if (attached) {
      // The length comes before the offset here, the reverse of this method's own parameters.
      movie->Source().OpenRegion(length, offset, file.Get());
    } else {
      movie->Source().OpenFile(file.Get());
    }
    AttachMovie(std::move(movie));
    if (!attached) {
      // Set only after AttachMovie, since closing the old movie resets the caption.
      // "/movies/intro.qmv" gives "intro.qmv"; an attached movie keeps the plain caption.
      std::size_t cut = path.find_last_of("\\/:");
      std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
      std::u16string title = platform::text::Utf8ToWide(name);
      SetCaption(&title);
    }
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

void CMainFrame::OpenMovieFile(const std::string& path) { OpenFromFile(path, false, 0, 0); }

void CMainFrame::OpenAttachedMovie(std::uint32_t offset, std::uint32_t length) {
  OpenFromFile(ProgramFilePath(), true, offset, length);
}

void CMainFrame::ToggleFullScreen() {
  if (!m_fullScreen) {
    if (m_statusBar.m_hWnd) ShowWindow(m_statusBar.m_hWnd, SW_HIDE);
    if (m_toolBar.m_hWnd) ShowWindow(m_toolBar.m_hWnd, SW_HIDE);
    // SetMenu detaches the menu without destroying it, so the frame has to keep it until full
    // screen ends or the window is destroyed.
    m_savedMenu = GetMenu(m_hWnd);
    SetMenu(m_hWnd, nullptr);
    SetWindowLong(m_hWnd, GWL_STYLE, GetWindowLong(m_hWnd, GWL_STYLE) & ~static_cast<LONG>(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME));
    SetWindowLong(m_view.m_hWnd, GWL_EXSTYLE,
                  GetWindowLong(m_view.m_hWnd, GWL_EXSTYLE) & ~static_cast<LONG>(WS_EX_CLIENTEDGE));
    // Saved before the window is enlarged, so that leaving full screen can restore its position
    // and size.
    GetWindowPlacement(m_hWnd, &m_savedPlacement);
    WINDOWPLACEMENT full;
    full.showCmd = SW_SHOWNORMAL;
    full.rcNormalPosition = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Set before the placement changes, because the resize calls UpdateLayout, which must already
    // ignore the bars.
    m_fullScreen = true;
    SetWindowPlacement(m_hWnd, &full);
  } else {
    SetWindowLong(m_view.m_hWnd, GWL_EXSTYLE,
                  GetWindowLong(m_view.m_hWnd, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_CLIENTEDGE));
    DWORD style = kStyle;
    if (m_options->hideCaption) style &= ~WS_CAPTION;
    SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(style));
    m_fullScreen = false;
    SetWindowPlacement(m_hWnd, &m_savedPlacement);
    SetMenu(m_hWnd, m_savedMenu);
    // The window owns the menu again; a handle left here would make WM_DESTROY destroy it as well.
    m_savedMenu = nullptr;
    if (m_toolBar.m_hWnd) ShowWindow(m_toolBar.m_hWnd, SW_SHOW);
    if (m_statusBar.m_hWnd) ShowWindow(m_statusBar.m_hWnd, SW_SHOW);
  }
  // Showing the bars does not resize the frame, so the view is fitted again here.
  UpdateLayout();
}

void CMainFrame::OnNotify(int code) {
  AcknowledgeNotification(code);
  switch (code) {
    case kNotifyStateChanged: {
      bool failed = false;
      if (m_movie) {
        HRESULT error = 0;
        std::string text;
        if (m_movie->TakePlaybackError(error, text)) {
          failed = true;
          ShowError(text);
        }
      }
      // The movie is tested again because the error box runs a message loop in which it may have
      // been closed. The flag absorbs one stop notification, and a later stop acts normally.
      if (m_movie && IsStopped() && m_keepStopped) {
        m_keepStopped = false;
      } else if (m_movie && IsStopped()) {
        if (m_options->exitAtEnd) {
          // The window's WM_DESTROY handling closes the movie within this call, so nothing more
          // may be done with either.
          DestroyWindow();
          return;
        }
        // A movie that failed is not started again and again.
        if (m_options->repeat && !failed) m_movie->Play();
      }
      UpdateStatus();
      break;
    }
    case kNotifyPictureChanged:
      m_view.OnPictureChanged();
      break;
    case kNotifyBeep:
      MessageBeep();
      break;
    default:
      break;
  }
}

void CMainFrame::OnCommand(UINT id) {
  CPlaybackControl* controller = m_movie ? m_movie->Controller() : nullptr;
  switch (id) {
    case ID_PLAY:
      if (m_movie) m_movie->Play();
      break;
    case ID_STOP:
    case ID_TOOL_STOP:
      if (m_movie) m_movie->Stop();
      break;
    case ID_PLAY_PAUSE:
      // Only a playing movie is paused; in any other state, or without a controller, the command
      // plays.
      if (controller && controller->State() == PlaybackState::Playing) {
        controller->Pause();
      } else if (m_movie) {
        m_movie->Play();
      }
      break;
    case ID_TOOL_PAUSE:
      if (controller) controller->Pause();
      break;
    case ID_FULL_SCREEN:
      ToggleFullScreen();
      break;
    case ID_FILE_OPEN: {
      OPENFILENAME ofn;
      ofn.hwndOwner = m_hWnd;
      ofn.filterName = u"Quillmot movies (*.qmv)";
      ofn.patterns = {"*.qmv", "*.QMV"};
      ofn.flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY;
      if (GetOpenFileName(&ofn)) OpenMovieFile(ofn.file);
      break;
    }
    case ID_FILE_CLOSE:
      if (m_movie) CloseMovie();
      break;
    case ID_APP_ABOUT: {
      CAboutDlg about;
      about.DoModal(GetActiveWindow() ? GetActiveWindow() : m_hWnd);
      break;
    }
    case ID_APP_EXIT:
      // Exit takes the same path as closing the window. Posting lets this handler finish while the
      // window still exists.
      PostMessage(m_hWnd, WM_CLOSE);
      break;
    default:
      break;
  }
  UpdateStatus();
}

// The first scroll code starts a drag: a playing movie is paused and remembered, and each further
// code seeks. TB_ENDTRACK then resumes it, while a movie that was paused or stopped before the
// drag is not started.
void CMainFrame::OnSliderScroll(int code) {
  if (!m_movie) return;
  if (code == TB_ENDTRACK) {
    // Only a drag that paused the movie resumes it: an end of tracking that
    // follows no scrolling (a key at the end of the range, a right click)
    // must not restart a movie paused since the last drag.
    bool resume = m_dragging && m_wasPlaying;
    m_dragging = false;
    m_wasPlaying = false;
    if (resume) m_movie->Play();
    return;
  }
  if (!m_dragging) {
    m_dragging = true;
    CPlaybackControl* controller = m_movie->Controller();
    if (controller && controller->State() == PlaybackState::Playing) {
      m_wasPlaying = true;
      controller->Pause();
    } else {
      m_wasPlaying = false;
    }
  }
  std::int64_t position = m_slider.GetPos();
  std::uint64_t length = static_cast<std::uint64_t>(m_movie->TickMilliseconds()) * m_movie->TotalTicks();
  // The range may have been capped and the position is signed, so it is checked against the
  // movie's real length before the cast.
  if (position >= 0 && static_cast<std::uint64_t>(position) <= length) {
    m_movie->Seek(static_cast<std::uint32_t>(position));
  }
  UpdateStatus();
}

// A menu opened from the keyboard carries -1, -1 in place of a position, so the mouse position is
// used. Clicks outside the view are left to default handling.
bool CMainFrame::OnContextMenu(HWND source, LPARAM lParam) {
  bool keyboard = lParam == MAKELPARAM(-1, -1);
  if (source != m_view.m_hWnd && !keyboard) return false;
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (keyboard) GetCursorPos(&pt);
  HMENU menu = LoadMenu(kContextMenuId);
  if (!menu) return true;
  // Only a pop-up can be tracked, so the first submenu of the loaded menu is shown. Its commands
  // arrive as WM_COMMAND at the frame.
  TrackPopupMenu(GetSubMenu(menu, 0), TPM_LEFTALIGN | TPM_LEFTBUTTON, pt.x, pt.y, m_hWnd);
  DestroyMenu(menu);
  return true;
}

bool CMainFrame::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                      DWORD mapId) {
  if (mapId == kToolBarMapId) {
    // The tool bar's own messages: the slider's scrolling reaches the frame here.
    if (msg == WM_HSCROLL && reinterpret_cast<HWND>(lParam) == m_slider.m_hWnd && m_slider.m_hWnd) {
      OnSliderScroll(LOWORD(wParam));
      result = 0;
      return true;
    }
    return false;
  }
  // Looks at the frame's messages first to refresh opening menus; it returns false, so the switch
  // below still runs.
  if (m_commandStates.ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId)) return true;
  switch (msg) {
    case WM_CREATE:
      result = OnCreate();
      return true;
    case WM_SIZE:
      OnSize();
      result = 0;
      return true;
    case WM_TIMER:
      UpdateStatus();
      result = 0;
      return true;
    case WM_MOVIE_NOTIFY:
      OnNotify(static_cast<int>(wParam));
      result = 0;
      return true;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      result = 0;
      return true;
    case WM_CONTEXTMENU:
      if (!OnContextMenu(reinterpret_cast<HWND>(wParam), lParam)) return false;
      result = 0;
      return true;
    case WM_SETFOCUS:
      if (m_view.m_hWnd) SetFocus(m_view.m_hWnd);
      result = 0;
      return true;
    case WM_CLOSE:
      CloseMovie();
      DestroyWindow();
      result = 0;
      return true;
    // Reached without WM_CLOSE when the movie's end or the destructor destroys the window, so the
    // movie is closed here too. The child windows still exist at this point, so CloseMovie can
    // reset the slider and the status bar.
    case WM_DESTROY:
      CloseMovie();
      // Notifications raised after this are dropped instead of being posted to a dead window.
      m_notifyTarget = nullptr;
      m_view.SetSink(nullptr);
      // The menu put aside for full screen is not the window's: it goes here.
      DestroyMenu(m_savedMenu);
      m_savedMenu = nullptr;
      PostQuitMessage(1);
      return false;
    default:
      return false;
  }
}

std::intptr_t CAboutDlg::DoModal(HWND parent) {
  // Stored first, because WM_INITDIALOG arrives inside the next call and centers the dialog on
  // this window.
  m_parent = parent;
  return DialogBoxParam(kAboutDialogId, parent, this);
}

bool CAboutDlg::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM, LRESULT& result, DWORD) {
  if (msg == WM_INITDIALOG) {
    CenterWindow(hWnd, m_parent);
    result = 1;
    return true;
  }
  if (msg == WM_COMMAND) {
    switch (LOWORD(wParam)) {
      // The standard OK and Cancel ids; the one pressed becomes the dialog's result.
      case 1:
      case 2:
        EndDialog(hWnd, LOWORD(wParam));
        result = 0;
        return true;
      case kAboutLinkId: {
        std::string program = GetModuleFileName();
        std::size_t cut = program.find_last_of('/');
        // Opens the folder that holds the program and leaves the dialog open: "/opt/player/app"
        // gives "/opt/player", and a name without a slash gives the current folder.
        ShellOpen(cut == std::string::npos ? std::string(".") : program.substr(0, cut));
        result = 0;
        return true;
      }
      default:
        break;
    }
  }
  return false;
}

}  // namespace player
