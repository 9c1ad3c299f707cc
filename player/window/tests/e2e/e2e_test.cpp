// The player program in a real window on a virtual display: this test
// program starts its own X server (Xvfb) and the player as its own process.
// The window tests run twice: with no window manager and with openbox,
// which the test starts itself when it is installed.

#include <gtest/gtest.h>

#include <sys/stat.h>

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

#include "platform/sys/tests/support/x_session_environment.h"
#include "player/window/tests/support/window_test_support.h"

namespace {

using window_test::Bytes;
using sys_test::ClickAt;
using sys_test::MoveTo;
using sys_test::Describe;
using sys_test::Inspect;
using sys_test::PollUntil;
using sys_test::PressKeys;
using sys_test::Running;
using sys_test::Shoot;
using sys_test::Stop;
using sys_test::WaitFor;
using sys_test::WindowInfo;
using sys_test::WindowManager;
using sys_test::WindowsOf;

pid_t Launch(const std::string& program, const std::vector<std::string>& args) {
  return sys_test::Launch(program, args, sys_test::ProgramEnvironment());
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The player's main window on the screen: the shown one whose name holds
// the caption (empty while there is none).
std::string MainWindowOf(pid_t pid) { return sys_test::ShownWindowMatching(pid, "Quillmot Player"); }

[[maybe_unused]] ::testing::Environment* const g_display =
    ::testing::AddGlobalTestEnvironment(new sys_test::VirtualDisplayEnvironment);

class PlayerProgram : public ::testing::Test {
 protected:
  std::string program = PLAYER_PROGRAM;
  movie_test::CTempFolder folder;
};

constexpr std::uint32_t kBlack = 0x000000;
constexpr long kPicture = 320L * 200L;
// Room for a pointer drawn over the picture.
constexpr long kSlack = 400;

// The window tests, with and without a window manager.
class PlayerWindow : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    wm = std::make_unique<WindowManager>(GetParam());
    ASSERT_FALSE(wm->missing) << "openbox is not installed (scripts/setup.sh installs it)";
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
    bool shown = PollUntil([&] { return !(window = MainWindowOf(pid)).empty(); });
    if (!shown) {
      std::string windows;
      for (const std::string& id : WindowsOf(pid)) windows += " " + id + ": " + Describe(Inspect(id)) + ";";
      FAIL() << "the window never showed; running " << Running(pid) << ", windows:" << windows;
    }
  }

  // Starts the player on a movie of one colour and waits until its picture shows.
  void StartShowing(std::uint32_t colour) {
    Start({Movie(colour)});
    ASSERT_TRUE(PollUntil([&] { return Shoot(folder.Path()).Count(colour) >= kPicture - kSlack; }))
        << "the picture never showed";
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
  EXPECT_EQ(WaitFor(pid), 0);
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
  EXPECT_EQ(WaitFor(pid), 0);
}

TEST_F(PlayerProgram, AttachedTitleEndsAtItsFirstZeroByte) {
  Bytes self = ReadFile(program);
  ASSERT_GT(self.size(), 1000u);
  std::uint32_t offset = static_cast<std::uint32_t>(self.size() / 65536 + 1) * 65536;
  Bytes movie = window_test::ColourMovie(96, 64, 0x20A040, 600, 100);
  std::string copy = folder.Write("player-copy", movie_test::MakeCarrier(self, offset, movie, std::string("Ab\0cd", 5), 0));
  ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
  pid_t pid = Launch(copy, {});
  ASSERT_GT(pid, 0);
  std::string window;
  EXPECT_TRUE(PollUntil([&] { return !(window = MainWindowOf(pid)).empty(); }));
  EXPECT_EQ(sys_test::WindowName(window), "Ab - Quillmot Player");
  Stop(pid);
}

TEST_F(PlayerProgram, ScreenShowsTheMovieWhilePlaying) {
  const std::uint32_t colour = 0xE01830;
  // Ten minutes of one colour: the picture stays until the test has seen it.
  std::string movie = folder.Write("red.qmv", window_test::ColourMovie(320, 200, colour, 600, 100));
  pid_t pid = Launch(program, {movie});
  ASSERT_GT(pid, 0);
  long best = 0;
  EXPECT_TRUE(PollUntil([&] {
    best = std::max(best, Shoot(folder.Path()).Count(colour));
    return best >= 320 * 200 - 400 || !Running(pid);
  }));
  EXPECT_GE(best, 320 * 200 - 400) << "the picture never showed";
  EXPECT_TRUE(Running(pid));
  Stop(pid);
}

namespace {

// The highest resident memory of a process so far, in bytes (0 when gone).
long PeakResidentBytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
  return 0;
}

// A window of the process with exactly that name that is on the screen.
bool ShowsWindowNamed(pid_t pid, const std::string& name) {
  for (const std::string& id : WindowsOf(pid))
    if (sys_test::WindowName(id) == name && Inspect(id).viewable) return true;
  return false;
}

}  // namespace

// Movies the fuzzer saved, each a few bytes that unpack to gigabytes or hold
// a record longer than any recording: the "Error" box, with the player's
// memory small all along.
TEST_F(PlayerProgram, HostileMoviesGetTheErrorBoxWithLittleMemory) {
  for (const char* name : {"oom-one-pointer-track-of-1-gib", "timeout-2-gib-of-zero-bytes",
                           "timeout-3-gib-of-zero-bytes", "pointer-track-longer-than-a-recording-holds"}) {
    SCOPED_TRACE(name);
    pid_t pid = Launch(program, {std::string(PROJECT_ROOT_DIR "/player/movie/tests/fuzz/movie/crashers/") + name});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(PollUntil([&] { return ShowsWindowNamed(pid, "Error"); }));
    EXPECT_LT(PeakResidentBytes(pid), 512L << 20);
    Stop(pid);
  }
}

namespace {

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
  StartShowing(colour);
  const WindowInfo normal = Inspect(window);
  // Every change of the window's structure while it toggles, as the X server reports it.
  const std::string events = folder.Path() + "/events.txt";
  pid_t watcher = Launch(
      "sh", {"-c", "exec stdbuf -oL xev -id " + window + " -event structure -event property > '" + events + "'"});
  ASSERT_GT(watcher, 0);
  // It watches once it reports a property the test sets on the window.
  auto logged = [&] {
    std::string log;
    for (std::uint8_t c : ReadFile(events)) log.push_back(static_cast<char>(c));
    return log;
  };
  ASSERT_TRUE(PollUntil([&] {
    sys_test::Capture("xprop -id " + window + " -f QUILL_TEST_MARK 8s -set QUILL_TEST_MARK watched 2>&1");
    return logged().find("PropertyNotify event") != std::string::npos;
  })) << "the watcher never started";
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
      sys_test::ScreenShot screen = Shoot(folder.Path());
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
  const std::string log = logged();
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
      sys_test::ScreenShot screen = Shoot(folder.Path());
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
      sys_test::ScreenShot screen = Shoot(folder.Path());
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
    });
    EXPECT_TRUE(quiet) << wakes << " wake-ups in three seconds";
    Stop(pid);
    pid = -1;
  }
}

// A click on the position slider gives it the keyboard; File > Close then
// disables it, and the keys still work: F12 brings full screen, Escape
// leaves it.
TEST_P(PlayerWindow, KeysWorkAfterTheMovieClosesUnderTheSlider) {
  const std::uint32_t colour = 0x40C0A0;
  StartShowing(colour);
  const WindowInfo normal = Inspect(window);
  // The slider fills the tool bar right of its buttons, below the menu bar.
  const int sliderX = normal.x + normal.width / 2, sliderY = normal.y + 32;
  ASSERT_TRUE(ClickAt(sliderX, sliderY));
  PressKeys(window, "alt+f c");
  ASSERT_TRUE(PollUntil([&] { return Shoot(folder.Path()).Count(colour) == 0; })) << "the movie did not close";
  PressKeys(window, "F12");
  WindowInfo now;
  EXPECT_TRUE(PollUntil([&] {
    now = Inspect(MainWindowOf(pid));
    const sys_test::ScreenShot screen = Shoot(folder.Path());
    return now.viewable && now.x == 0 && now.y == 0 && now.width == screen.width && now.height == screen.height;
  })) << "F12 did not bring full screen: " << Describe(now);
  PressKeys(window, "Escape");
  EXPECT_TRUE(PollUntil([&] {
    now = Inspect(MainWindowOf(pid));
    return now.viewable && now.width == normal.width && now.height == normal.height;
  })) << "Escape did not leave full screen: " << Describe(now) << "; before: " << Describe(normal);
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
    // The key must not come before the pointer is there.
    ASSERT_TRUE(MoveTo(px, py));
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
