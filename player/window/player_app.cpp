/*
 * Turns the attached movie's trailer and the command line into one set of options, then opens the
 * main window and runs the message loop. PlayerMain fixes the order: the trailer is applied first
 * and the arguments second, so an argument can replace the trailer's title, while flags from both
 * add up. Start reads the result from the shared CPlayerApp and picks the movie to open. The loop
 * object sends its filter and idle hooks to the frame held in that same object.
 */
#include "player/window/player_app.h"

#include <sys/stat.h>

#include <string_view>

#include "platform/text/codepage.h"
#include "platform/win/dialogs.h"
#include "platform/win/resources.h"
#include "player/window/player_resources.h"

namespace player {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool NamesExistingFile(const std::string& arg) {
  struct stat st {};
  return !arg.empty() && stat(arg.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// An argument that starts with "/" is an option only when it is one option
// letter with the tail that letter allows and holds no further "/"; any
// other ("/home/u/demo.qmv", "/tmp/x/missing.qmv") is a file name.
bool IsSlashOption(const std::string& arg) {
  if (arg.size() < 2) return true;  // "/" alone: a syntax error, as "-" alone
  // The search starts at 1 to skip the leading slash. It also covers titles: "/Ta/b" holds a
  // second slash and is taken as a file name.
  if (arg.find('/', 1) != std::string::npos) return false;
  std::string_view tail = std::string_view(arg).substr(2);
  switch (Upper(arg[1])) {
    case '?':
    case 'E':
    case 'F':
    case 'M':
    case 'R':
    case 'X':
      return tail.empty();
    case 'H':
      if (tail.empty() || tail[0] != ':') return false;
      for (char c : tail.substr(1)) {
        char u = Upper(c);
        if (u != 'C' && u != 'M' && u != 'S' && u != 'T') return false;
      }
      return true;
    case 'T':
      return true;  // the rest is the title
    default:
      return false;
  }
}

// Reads one argument as the line's scanner reads one token. Gives false on a
// syntax error.
bool ParseOne(const std::string& arg, CPlayerApp& app, bool& haveFile) {
  std::size_t i = 0;
  const std::size_t n = arg.size();
  bool ok = true;
  // Reading arg[0] needs a non-empty argument, which ParseArguments ensures. An existing file wins
  // over an option, so a file really named "-f" can be opened.
  bool isOption = (arg[0] == '-' || (arg[0] == '/' && IsSlashOption(arg))) && !NamesExistingFile(arg);
  if (isOption) {
    if (n < 2) return false;  // "/" or "-" alone
    char letter = Upper(arg[1]);
    i = 2;
    PlayerOptions& o = app.m_options;
    switch (letter) {
      case '?': break;
      case 'E': o.exitAtEnd = true; break;
      case 'F': o.fullScreen = true; break;
      case 'M': o.maximized = true; break;
      case 'R': o.repeat = true; break;
      case 'X': o.noTiming = true; break;
      case 'H':
        if (i >= n || arg[i] != ':') return false;
        // "-H:CM" hides caption and menu and ends with i at 5, the length. An unknown letter marks
        // an error but the letters after it still count.
        for (++i; i < n && !IsSpace(arg[i]); ++i) {
          switch (Upper(arg[i])) {
            case 'C': o.hideCaption = true; break;
            case 'M': o.hideMenu = true; break;
            case 'S': o.hideStatusBar = true; break;
            case 'T': o.hideToolBar = true; break;
            default: ok = false; break;
          }
        }
        break;
      case 'T': {
        if (i < n && arg[i] == ':') ++i;
        std::string title;
        if (i < n && arg[i] == '"') {
          std::size_t close = arg.find('"', i + 1);
          // A missing closing quote is accepted: the title then runs to the end of the argument.
          title = arg.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
          i = close == std::string::npos ? n : close + 1;
        } else {
          // The argument arrives whole: the rest of it is the title.
          title = arg.substr(i);
          i = n;
        }
        // This replaces a title from the trailer, also when the new one is empty, as with a bare
        // "-T".
        app.m_title = platform::text::Utf8ToWide(title);
        break;
      }
      default:
        return false;
    }
  } else {
    std::string name;
    // Quotes are stripped unless a file exists under the name with its quotes. For "a.qmv" in
    // quotes the closing one is at 6, so 5 characters are taken from position 1.
    if (arg[0] == '"' && !NamesExistingFile(arg)) {
      std::size_t close = arg.find('"', 1);
      name = arg.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      i = close == std::string::npos ? n : close + 1;
    } else {
      name = arg;
      i = n;
    }
    if (haveFile) {
      ok = false;  // the first file name stays
    } else {
      app.m_movieFile = name;
      haveFile = true;
    }
  }
  // "-Fx" sets full screen and stops at i = 2 of 3, so the option takes effect although the
  // argument is reported as an error.
  if (i < n) ok = false;  // something follows the token
  return ok;
}

}  // namespace

// This replaces the base method's walk, so this loop does not ask filters added with
// AddMessageFilter.
bool CPlayerMessageLoop::FilterMessage(MSG* msg) { return m_app->m_frame.PreTranslateMessage(msg); }

bool CPlayerMessageLoop::DoIdle(int) {
  m_app->m_frame.OnIdle();
  return false;
}

// The frame gets the address of m_options, not its values, as parsing happens later. m_options is
// declared before m_frame and so is destroyed after it.
CPlayerApp::CPlayerApp() : m_frame(&m_options), m_loop(this) {}

CPlayerApp::~CPlayerApp() = default;

void ApplyTrailer(const AttachedMovieInfo& info, CPlayerApp& app) {
  // Without both a length and an offset there is no attached movie, and the trailer's flags and
  // title are ignored too.
  if (info.movieLength == 0 || info.movieOffset == 0) return;
  app.m_attachedLength = info.movieLength;
  app.m_attachedOffset = info.movieOffset;
  PlayerOptions& o = app.m_options;
  o.fullScreen |= info.fullScreen;
  o.maximized |= info.maximized;
  o.exitAtEnd |= info.exitAtEnd;
  o.repeat |= info.repeat;
  o.noTiming |= info.noTiming;
  o.hideCaption |= info.hideCaption;
  o.hideMenu |= info.hideMenu;
  o.hideToolBar |= info.hideToolBar;
  o.hideStatusBar |= info.hideStatusBar;
  if (!info.title.empty()) app.m_title = platform::text::MultiByteToWide(platform::text::kCodePageAnsi, info.title);
}

bool ParseArguments(const std::vector<std::string>& args, CPlayerApp& app) {
  bool ok = true;
  bool haveFile = false;
  for (const std::string& arg : args) {
    if (arg.empty()) continue;
    if (!ParseOne(arg, app, haveFile)) ok = false;
  }
  return ok;
}

bool ParseCommandLine(const std::vector<std::string>& args, CPlayerApp& app) {
  AttachedMovieInfo info;
  ReadMovieTrailer(info);
  ApplyTrailer(info, app);
  // A syntax error only shows the box; the program goes on with whatever options were read.
  if (!ParseArguments(args, app)) MessageBox(nullptr, kSyntaxErrorText, kPlayerCaption, MB_ICONERROR);
  return true;
}

HRESULT Start(CPlayerApp& app, int show) {
  HMENU menu = LoadMenu(kMainResourceId);
  if (!app.m_frame.CreateFrame(menu)) {
    // No frame was created to take over the menu, so it is released here.
    DestroyMenu(menu);
    return E_FAIL_CODE;
  }
  if (app.m_options.fullScreen) app.m_frame.ToggleFullScreen();
  // A file named on the command line goes before the attached movie.
  if (!app.m_movieFile.empty()) {
    app.m_frame.OpenMovieFile(app.m_movieFile);
  } else if (app.m_attachedLength != 0) {
    app.m_frame.OpenAttachedMovie(app.m_attachedOffset, app.m_attachedLength);
  }
  // Set after opening, so the given title replaces a caption that opening a movie may have set.
  if (!app.m_title.empty()) app.m_frame.SetCaption(&app.m_title);
  ShowWindow(app.m_frame.m_hWnd, app.m_options.maximized ? SW_SHOWMAXIMIZED : show);
  UpdateWindow(app.m_frame.m_hWnd);
  SetFocus(app.m_frame.m_hWnd);
  return S_OK_CODE;
}

int PlayerMain(CPlayerApp& app, const std::vector<std::string>& args, int show) {
  ParseCommandLine(args, app);
  // The handler holds a reference to app, so it is cleared again below before app can go out of
  // scope in the caller.
  SetDispatchExceptionHandler([&app](HWND, const std::exception* error) { app.m_frame.OnHandlerException(error); });
  HRESULT started = Start(app, show);
  if (started == S_OK_CODE) app.m_loop.Run();
  SetDispatchExceptionHandler(nullptr);
  // Failure codes are negative and are returned as they are. The value Run gives is not passed on.
  return started < 0 ? started : 0;
}

}  // namespace player
