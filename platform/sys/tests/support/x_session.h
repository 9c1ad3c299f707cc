#pragma once
// End-to-end test helpers: a virtual X display of the test program's own,
// programs started on it as separate processes, and what the X server says
// about their windows and the screen (xdotool, xwininfo, xprop and
// ImageMagick's import, installed by scripts/setup.sh).
//
// Every wait here waits for the state it names: a process's end, a file, a
// window's keyboard focus, or whatever a check looks at. Its time is an
// outer limit against a hang only, so long that a busy machine does not
// reach it on its way to the state: a wait given a shorter one still waits
// that long. A test that something does not happen has no place in a wait:
// it waits for the state that shows the work done and then looks.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sys_test {

// The outer limit of every wait, against hangs.
constexpr int kHangSeconds = 120;

// Xvfb on a display of the test program's own; DISPLAY names it for
// everything started afterwards. The server goes with the object.
//
// Where the system allows it (as root), the first Start moves the calling
// thread, and so the whole program when that is its main thread, into
// network and mount namespaces of its own: the server's sockets and keymap
// files are private, so no other X server on the machine, nor a client
// started by hand on a display number, can meet it. Without that right the
// server shares the machine's display numbers and picks a free one itself
// (-displayfd); a note on standard error says so. Programs and X tools the
// test runs must be started from the same thread.
class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  ~VirtualDisplay() { Stop(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Starts the server with one screen of that size; an empty text when it
  // runs, else what went wrong.
  std::string Start(int width = 1024, int height = 768);
  // Empty while the server runs; else how it ended (nothing may end it
  // before Stop: a display lost while tests run is a fault to find).
  std::string Ended() const;
  void Stop();

 private:
  pid_t m_pid = -1;
};

// The environment for a program under test: this one without the headless
// platform setting, so that the program opens a real window on the display.
// Leak reports leave out what x_session_lsan.supp names (Qt's X plug-in
// keeps a D-Bus buffer to the end), and the keyboard library of X reads its
// strings with strndup over unterminated buffers, which strict string checks
// would report. `extra` entries ("NAME=value") replace or add to the rest.
std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& extra = {});

// Starts a program (looked up on PATH when the name has no folder); -1 when
// it could not be started.
pid_t Launch(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& environment);
// Waits for the process to end and gives its exit code (128 + signal when a
// signal ended it); -1 when it had to be killed after the outer limit
// (`seconds`, at least kHangSeconds).
int WaitFor(pid_t pid, int seconds = kHangSeconds);
bool Running(pid_t pid);
// Ends a process the test started and reaps it; nothing when it has been
// reaped already.
void Stop(pid_t pid);

// Calls check every 100 ms until it holds or the outer limit (`seconds`, at
// least kHangSeconds) is up; gives check().
bool PollUntil(const std::function<bool()>& check, int seconds = kHangSeconds);

// Runs a shell command of the test's own making and gives its standard output.
std::string Capture(const std::string& command);

// The whole screen as 0xRRGGBB pixels.
struct ScreenShot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const;
  long Count(std::uint32_t rgb) const;
  long CountIn(std::uint32_t rgb, int left, int top, int right, int bottom) const;
};
// Takes a screenshot through a file in `folder`; empty when it failed.
ScreenShot Shoot(const std::string& folder);

// What the X server says about a window.
struct WindowInfo {
  bool exists = false;
  bool viewable = false;
  int x = 0, y = 0, width = 0, height = 0;
};
WindowInfo Inspect(const std::string& id);
std::string Describe(const WindowInfo& w);

// The ids of a process's windows, in the order the server lists them.
std::vector<std::string> WindowsOf(pid_t pid);
// The first window of the process whose name matches the pattern (a regular
// expression, as xdotool takes it), or an empty text.
std::string WindowNamed(pid_t pid, const std::string& pattern);
// A shown window of the process whose name matches the pattern, or an
// empty text (the process may have windows of that name that are not shown).
std::string ShownWindowMatching(pid_t pid, const std::string& pattern);
// The window's name (_NET_WM_NAME, UTF-8), or an empty text.
std::string WindowName(const std::string& id);
// A shown window of the process, other than `except`, with exactly that
// name (UTF-8), or an empty text.
std::string ShownWindowNamed(pid_t pid, const std::string& name, const std::string& except = "");
// The window that has the keyboard focus.
std::string FocusedWindow();

// A window manager (openbox) on the display for as long as the object
// lives, or none when not wanted.
class WindowManager {
 public:
  explicit WindowManager(bool wanted);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool missing = false;  // openbox is not installed
  bool ready = true;     // it runs (or none was wanted)

 private:
  pid_t m_pid = -1;
};

// Gives the window the keyboard, waits until the X server says it has it,
// and presses keys (xdotool key names).
void PressKeys(const std::string& id, const std::string& keys);
// Gives the window the keyboard, waits until it has it, and types the text
// (UTF-8, Latin or Cyrillic letters).
void TypeText(const std::string& id, const std::string& text);
// Whether the X server has the pointer at that screen point.
bool PointerAt(int x, int y);
// Moves the mouse to a screen point and waits until the X server has it
// there: every event the move makes is then on its way to the programs
// before whatever the test sends next. False when it never got there.
bool MoveTo(int x, int y);
// Moves the mouse to a screen point, waits until the X server has it there
// and clicks the left button; false when the pointer never got there (the
// click is made all the same).
bool ClickAt(int x, int y);

}  // namespace sys_test
