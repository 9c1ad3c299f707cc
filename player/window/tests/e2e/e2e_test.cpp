// The player program in a real window on a virtual display: this test
// program starts its own X server (Xvfb) and the player as its own process.
// The window tests run twice: with no window manager and with openbox,
// which the test starts itself when it is installed.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "player/window/tests/support/window_test_support.h"

extern char** environ;

namespace {

using window_test::Bytes;
using Clock = std::chrono::steady_clock;

// Generous limits: a loaded two-core machine runs the sanitizer build slowly.
constexpr int kStepSeconds = 30;

// The environment for the player: everything but the headless platform
// setting, so that it opens a real window on the virtual display.
// Leak reports leave out the one allocation Qt's X plug-in keeps in D-Bus,
// and the keyboard library of X reads its strings with strndup over
// unterminated buffers, which strict string checks would report.
std::vector<char*> PlayerEnvironment() {
  static std::string leaks = "LSAN_OPTIONS=print_suppressions=0:suppressions=" LSAN_SUPPRESSIONS;
  static std::string asan;
  const char* inherited = std::getenv("ASAN_OPTIONS");
  asan = std::string("ASAN_OPTIONS=") + (inherited ? inherited : "") + ":strict_string_checks=0";
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("LSAN_OPTIONS=", 0) != 0 &&
        entry.rfind("ASAN_OPTIONS=", 0) != 0) {
      env.push_back(*e);
    }
  }
  env.push_back(leaks.data());
  env.push_back(asan.data());
  env.push_back(nullptr);
  return env;
}

pid_t Launch(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> env = PlayerEnvironment();
  pid_t pid = -1;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
  return pid;
}

// Waits for the process; -1 when it had to be killed after the time-out.
int WaitFor(pid_t pid, int seconds) {
  auto end = Clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (Clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool Running(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Ends a process this test started and reaps it.
void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  WaitFor(pid, 10);
}

// Calls check every 100 ms until it holds or the time is up; gives check().
bool PollUntil(const std::function<bool()>& check, int seconds = kStepSeconds) {
  auto end = Clock::now() + std::chrono::seconds(seconds);
  while (!check()) {
    if (Clock::now() > end) return check();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a shell command of the test's own making and gives its standard output.
std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The whole virtual screen as 0xRRGGBB pixels (a PPM from ImageMagick).
struct Screen {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  long Count(std::uint32_t rgb) const { return static_cast<long>(std::count(pixels.begin(), pixels.end(), rgb)); }
  long CountIn(std::uint32_t rgb, int left, int top, int right, int bottom) const {
    long n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
      for (int x = std::max(left, 0); x < std::min(right, width); ++x)
        if (pixels[static_cast<std::size_t>(y) * width + x] == rgb) ++n;
    return n;
  }
};

Screen Shoot(const std::string& folder) {
  Screen screen;
  std::string shot = folder + "/screen.ppm";
  std::string command = "import -window root -depth 8 '" + shot + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return screen;
  Bytes data = ReadFile(shot);
  // Header: "P6", width, height, 255, each after white space, then one white space byte.
  std::size_t pos = 0;
  long fields[4] = {0, 0, 0, 0};
  for (long& field : fields) {
    while (pos < data.size() && std::isspace(data[pos])) ++pos;
    if (pos < data.size() && data[pos] == 'P') pos += 2;
    while (pos < data.size() && std::isdigit(data[pos])) field = field * 10 + (data[pos++] - '0');
  }
  ++pos;
  if (fields[1] <= 0 || fields[2] <= 0 || fields[1] > 16384 || fields[2] > 16384) return screen;
  std::size_t count = static_cast<std::size_t>(fields[1]) * static_cast<std::size_t>(fields[2]);
  if (data.size() < pos + count * 3) return screen;
  screen.width = static_cast<int>(fields[1]);
  screen.height = static_cast<int>(fields[2]);
  screen.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i, pos += 3) {
    screen.pixels[i] = (std::uint32_t{data[pos]} << 16) | (std::uint32_t{data[pos + 1]} << 8) | data[pos + 2];
  }
  return screen;
}

// What the X server says about a window.
struct WindowInfo {
  bool exists = false;
  bool viewable = false;
  int x = 0, y = 0, width = 0, height = 0;
};

int FieldAfter(const std::string& text, const std::string& label) {
  std::size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

WindowInfo Inspect(const std::string& id) {
  WindowInfo info;
  if (id.empty()) return info;
  std::string text = Capture("xwininfo -id " + id + " 2>/dev/null");
  if (text.find("Map State:") == std::string::npos) return info;
  info.exists = true;
  info.viewable = text.find("Map State: IsViewable") != std::string::npos;
  info.x = FieldAfter(text, "Absolute upper-left X:");
  info.y = FieldAfter(text, "Absolute upper-left Y:");
  info.width = FieldAfter(text, "Width:");
  info.height = FieldAfter(text, "Height:");
  return info;
}

std::string Describe(const WindowInfo& w) {
  std::ostringstream out;
  out << (w.exists ? (w.viewable ? "viewable" : "not viewable") : "no window") << " at " << w.x << "," << w.y << " "
      << w.width << "x" << w.height;
  return out.str();
}

// The window ids of a process's windows, in the order the server lists them.
std::vector<std::string> WindowsOf(pid_t pid) {
  std::istringstream lines(Capture("xdotool search --pid " + std::to_string(pid) + " 2>/dev/null"));
  std::vector<std::string> ids;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) ids.push_back(line);
  return ids;
}

// The player's main window: the one whose name holds the caption.
std::string MainWindowOf(pid_t pid) {
  std::istringstream lines(
      Capture("xdotool search --pid " + std::to_string(pid) + " --name 'Quillmot Player' 2>/dev/null"));
  std::string line;
  std::getline(lines, line);
  return line;
}

// Gives the window the keyboard and presses keys (xdotool key names).
void PressKeys(const std::string& id, const std::string& keys) {
  std::system(("timeout 10 xdotool windowfocus --sync " + id + " >/dev/null 2>&1").c_str());
  std::system(("xdotool key --clearmodifiers " + keys + " >/dev/null 2>&1").c_str());
}

// A window manager for one test, or none.
class WindowManager {
 public:
  explicit WindowManager(bool wanted) {
    if (!wanted) return;
    if (std::system("command -v openbox >/dev/null 2>&1") != 0) {
      missing = true;
      return;
    }
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(nullptr);
    std::string name = "openbox";
    char* argv[] = {name.data(), nullptr};
    if (posix_spawnp(&m_pid, "openbox", nullptr, nullptr, argv, env.data()) != 0) {
      m_pid = -1;
      ready = false;
      return;
    }
    // Running once it has claimed the screen and announced itself on the root window.
    ready = PollUntil([] {
      return Capture("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos;
    });
  }
  ~WindowManager() { Stop(m_pid); }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool missing = false;
  bool ready = true;

 private:
  pid_t m_pid = -1;
};

// A virtual X display of this test program's own. Xvfb picks a free display
// number itself (-displayfd), so test programs that run at the same time
// never race for one; DISPLAY names it for everything started from here.
class VirtualDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      m_pid = -1;
      FAIL() << "Xvfb could not be started";
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    auto end = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < end && number.find('\n') == std::string::npos) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 500) <= 0) continue;
      char buffer[32];
      ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb gave no display number";
    std::string display = ":" + number.substr(0, number.find('\n'));
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("XAUTHORITY");
  }
  void TearDown() override {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
};

[[maybe_unused]] ::testing::Environment* const g_display = ::testing::AddGlobalTestEnvironment(new VirtualDisplay);

class PlayerProgram : public ::testing::Test {
 protected:
  std::string program = PLAYER_PROGRAM;
  movie_test::CTempFolder folder;
};

// The window tests, with and without a window manager.
class PlayerWindow : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    wm = std::make_unique<WindowManager>(GetParam());
    if (wm->missing) GTEST_SKIP() << "openbox is not installed";
    ASSERT_TRUE(wm->ready) << "the window manager did not start";
  }
  void TearDown() override {
    Stop(pid);
    wm.reset();
  }

  // Starts the player and waits until its main window shows.
  void Start(const std::vector<std::string>& args) {
    pid = Launch(PLAYER_PROGRAM, args);
    ASSERT_GT(pid, 0);
    bool shown = PollUntil([&] {
      window = MainWindowOf(pid);
      return Inspect(window).viewable;
    });
    if (!shown) {
      std::string windows;
      for (const std::string& id : WindowsOf(pid)) windows += " " + id + ": " + Describe(Inspect(id)) + ";";
      FAIL() << "the window never showed; running " << Running(pid) << ", windows:" << windows;
    }
  }

  std::string Movie(std::uint32_t rgb) {
    // Ten minutes of one colour: the picture stays as it is while the test runs.
    return folder.Write("movie.qmv", window_test::ColourMovie(kPictureWidth, kPictureHeight, rgb, 600, 100));
  }

  static constexpr int kPictureWidth = 320;
  static constexpr int kPictureHeight = 200;
  std::unique_ptr<WindowManager> wm;
  movie_test::CTempFolder folder;
  pid_t pid = -1;
  std::string window;
};

std::string WmName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Openbox" : "NoWindowManager";
}

}  // namespace

TEST_F(PlayerProgram, PlaysTheMovieToTheEndAndExitsWithZero) {
  std::string movie = folder.Write("demo.qmv", window_test::ColourMovie(160, 120, 0x3060C0, 30, 20));
  pid_t pid = Launch(program, {"-x", "-e", movie});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitFor(pid, 60), 0);
}

TEST_F(PlayerProgram, CopyWithAnAttachedMovieStartsItByItself) {
  Bytes self = ReadFile(program);
  ASSERT_GT(self.size(), 1000u);
  // Options R, E, H:T and X; exit at the end wins over repeat.
  const std::uint16_t options = 0x0008 | 0x0004 | 0x0040 | 0x1000;
  std::uint32_t offset = static_cast<std::uint32_t>(self.size() / 65536 + 1) * 65536 + 70;
  Bytes movie = window_test::ColourMovie(96, 64, 0x20A040, 20, 10);
  std::string copy = folder.Write("player-copy", movie_test::MakeCarrier(self, offset, movie, "Attached demo", options));
  ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
  pid_t pid = Launch(copy, {});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitFor(pid, 60), 0);
}

TEST_F(PlayerProgram, ScreenShowsTheMovieWhilePlaying) {
  const std::uint32_t colour = 0xE01830;
  // About eight seconds of playing, so a slow, loaded machine still catches it.
  std::string movie = folder.Write("red.qmv", window_test::ColourMovie(320, 200, colour, 80, 10));
  pid_t pid = Launch(program, {"-e", movie});
  ASSERT_GT(pid, 0);
  long best = 0;
  while (Running(pid) && best < 320 * 200) {
    best = std::max(best, Shoot(folder.Path()).Count(colour));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_GE(best, 320 * 200 - 400) << "the picture never showed";
  EXPECT_EQ(WaitFor(pid, 60), 0);
}

namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr long kPicture = 320L * 200L;
// Room for a pointer drawn over the picture.
constexpr long kSlack = 400;

// Context switches of a process's main thread so far: each one is a wake-up.
long ContextSwitches(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
  long total = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
      total += std::atol(line.c_str() + line.find(':') + 1);
    }
  }
  return total;
}

}  // namespace

// F12, Alt+Enter and Escape, ten times in one process: after each step the
// window is on screen, full screen covers the whole screen with the picture
// on black (no caption, menu, tool bar or status bar), and leaving it brings
// back the earlier place and size.
TEST_P(PlayerWindow, FullScreenTogglesReliablyBothWays) {
  const std::uint32_t colour = 0x30A0E0;
  Start({Movie(colour)});
  ASSERT_TRUE(PollUntil([&] { return Shoot(folder.Path()).Count(colour) >= kPicture - kSlack; }))
      << "the picture never showed";
  const WindowInfo normal = Inspect(window);
  // Every change of the window's structure while it toggles, as the X server reports it.
  const std::string events = folder.Path() + "/events.txt";
  pid_t watcher = Launch("sh", {"-c", "exec stdbuf -oL xev -id " + window + " -event structure > '" + events + "'"});
  ASSERT_GT(watcher, 0);
  const char* enter[] = {"F12", "alt+Return"};
  const char* leave[] = {"Escape", "F12", "alt+Return"};
  for (int step = 0; step < 10; ++step) {
    const bool entering = step % 2 == 0;
    const std::string key = entering ? enter[(step / 2) % 2] : leave[(step / 2) % 3];
    PressKeys(window, key);
    std::string seen;
    bool ok = PollUntil([&] {
      window = MainWindowOf(pid);
      WindowInfo now = Inspect(window);
      Screen screen = Shoot(folder.Path());
      seen = Describe(now);
      if (!now.viewable || screen.pixels.empty()) return false;
      if (entering) {
        long black = screen.Count(kBlack);
        seen += ", picture " + std::to_string(screen.Count(colour)) + ", black " + std::to_string(black);
        return now.x == 0 && now.y == 0 && now.width == screen.width && now.height == screen.height &&
               screen.Count(colour) >= kPicture - kSlack &&
               black >= static_cast<long>(screen.pixels.size()) - kPicture - kSlack;
      }
      long inside = screen.CountIn(colour, now.x, now.y, now.x + now.width, now.y + now.height);
      seen += ", picture " + std::to_string(inside);
      return now.x == normal.x && now.y == normal.y && now.width == normal.width && now.height == normal.height &&
             inside >= kPicture - kSlack;
    });
    if (!ok) Stop(watcher);
    ASSERT_TRUE(ok) << "step " << step + 1 << " (" << key << (entering ? ", entering" : ", leaving")
                    << "): " << seen << "; before full screen: " << Describe(normal);
  }
  // The window was never taken off the screen on the way: hiding and showing
  // it again races the window manager.
  Stop(watcher);
  std::string log;
  for (std::uint8_t c : ReadFile(events)) log.push_back(static_cast<char>(c));
  auto count = [&](const std::string& word) {
    long n = 0;
    for (std::size_t at = log.find(word); at != std::string::npos; at = log.find(word, at + 1)) ++n;
    return n;
  };
  EXPECT_GT(count("ConfigureNotify event"), 0) << "the watcher saw nothing";
  EXPECT_EQ(count("UnmapNotify event"), 0);
}

// Hiding the caption or the menu at start gives the same layout as the one
// the window has after it is resized: the view fills the space between the
// tool bar and the status bar, and the picture shows whole.
TEST_P(PlayerWindow, HiddenPartsGiveTheFullFirstLayout) {
  const std::uint32_t colour = 0xC0E020;
  std::string movie = Movie(colour);
  for (const char* option : {"-H:C", "-H:M", "-h:cs"}) {
    SCOPED_TRACE(option);
    Start({option, movie});
    long firstBlack = 0;
    WindowInfo first;
    bool shown = PollUntil([&] {
      first = Inspect(window);
      Screen screen = Shoot(folder.Path());
      firstBlack = screen.CountIn(kBlack, first.x, first.y, first.x + first.width, first.y + first.height);
      return screen.CountIn(colour, first.x, first.y, first.x + first.width, first.y + first.height) >=
             kPicture - kSlack;
    });
    EXPECT_TRUE(shown) << "the first picture is not whole: " << Describe(first);
    // Smaller, then back to the first size.
    std::system(("xdotool windowsize " + window + " " + std::to_string(first.width - 120) + " " +
                 std::to_string(first.height - 90) + " >/dev/null 2>&1")
                    .c_str());
    EXPECT_TRUE(PollUntil([&] { return Inspect(window).width == first.width - 120; }));
    std::system(("xdotool windowsize " + window + " " + std::to_string(first.width) + " " +
                 std::to_string(first.height) + " >/dev/null 2>&1")
                    .c_str());
    long black = 0;
    bool same = PollUntil([&] {
      WindowInfo now = Inspect(window);
      Screen screen = Shoot(folder.Path());
      black = screen.CountIn(kBlack, now.x, now.y, now.x + now.width, now.y + now.height);
      return now.width == first.width && now.height == first.height &&
             screen.CountIn(colour, now.x, now.y, now.x + now.width, now.y + now.height) >= kPicture - kSlack &&
             std::labs(black - firstBlack) <= kSlack;
    });
    EXPECT_TRUE(same) << "black around the picture at first: " << firstBlack << ", after a resize: " << black;
    Stop(pid);
    pid = -1;
  }
}

// A paused or stopped player waits for input: its interface thread does not
// wake on its own.
TEST_P(PlayerWindow, PausedOrStoppedPlayerDoesNotWake) {
  const std::uint32_t colour = 0x8040C0;
  struct Case {
    const char* name;
    Bytes movie;
    const char* key;
  };
  const Case cases[] = {
      {"paused", window_test::ColourMovie(kPictureWidth, kPictureHeight, colour, 600, 100), "space"},
      {"stopped at the end", window_test::ColourMovie(kPictureWidth, kPictureHeight, colour, 2, 5), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start({folder.Write("sleep.qmv", c.movie)});
    ASSERT_TRUE(PollUntil([&] { return Shoot(folder.Path()).Count(colour) >= kPicture - kSlack; }));
    if (c.key) PressKeys(window, c.key);
    // Three quiet seconds in a row; the status updates woke it at least six times.
    long wakes = 0;
    bool quiet = PollUntil([&] {
      long before = ContextSwitches(pid);
      std::this_thread::sleep_for(std::chrono::seconds(3));
      wakes = ContextSwitches(pid) - before;
      return wakes <= 2;
    }, 40);
    EXPECT_TRUE(quiet) << wakes << " wake-ups in three seconds";
    Stop(pid);
    pid = -1;
  }
}

// Shift+F10, like the Menu key, opens the context menu at the pointer.
TEST_P(PlayerWindow, ShiftF10AndTheMenuKeyOpenTheContextMenu) {
  const std::uint32_t colour = 0x20C080;
  Start({Movie(colour)});
  WindowInfo main = Inspect(window);
  const int px = main.x + main.width / 2;
  const int py = main.y + main.height / 2;
  for (const char* key : {"shift+F10", "Menu"}) {
    SCOPED_TRACE(key);
    std::system(("xdotool mousemove " + std::to_string(px) + " " + std::to_string(py) + " >/dev/null 2>&1").c_str());
    PressKeys(window, key);
    WindowInfo menu;
    bool open = PollUntil([&] {
      for (const std::string& id : WindowsOf(pid)) {
        if (id == window) continue;
        WindowInfo w = Inspect(id);
        if (w.viewable && w.width > 20 && w.height > 20) {
          menu = w;
          return true;
        }
      }
      return false;
    });
    ASSERT_TRUE(open) << "no menu opened";
    EXPECT_LE(std::abs(menu.x - px), 8) << Describe(menu);
    EXPECT_LE(std::abs(menu.y - py), 8) << Describe(menu);
    std::system("xdotool key Escape >/dev/null 2>&1");
    EXPECT_TRUE(PollUntil([&] {
      for (const std::string& id : WindowsOf(pid))
        if (id != window && Inspect(id).viewable) return false;
      return true;
    })) << "the menu did not close";
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, PlayerWindow, ::testing::Values(false, true), WmName);
