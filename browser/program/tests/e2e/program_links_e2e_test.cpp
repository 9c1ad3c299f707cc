// The documents page of the sample catalog in the real browser, with and
// without a window manager: its program links show their message windows
// and the browser goes on at once, and the links it hands to the desktop
// reach the desktop's own handler, never a program of the catalog that
// bears its name.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sys/tests/support/scratch.h"
#include "platform/sys/tests/support/x_session_environment.h"

namespace fs = std::filesystem;
using namespace sys_test;

namespace {

[[maybe_unused]] ::testing::Environment* const g_display =
    ::testing::AddGlobalTestEnvironment(new VirtualDisplayEnvironment);

constexpr int kWidth = 800, kHeight = 600;
// The Explore button: Home, Refresh, a gap of 8, Back, Forward, a gap, Explore.
constexpr int kExploreX = 160, kButtonY = 17;

// The message windows shown (xmessage's class), one id a line.
std::vector<std::string> ShownMessages() {
  std::istringstream lines(Capture("xdotool search --onlyvisible --class Xmessage 2>/dev/null"));
  std::vector<std::string> ids;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) ids.push_back(line);
  return ids;
}

class ProgramLinks : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    manager = std::make_unique<WindowManager>(GetParam());
    ASSERT_FALSE(manager->missing) << "openbox is not installed (scripts/setup.sh installs it)";
    ASSERT_TRUE(manager->ready) << "the window manager did not start";
    // A copy of the built catalog with its program, opening on its
    // documents page.
    catalog = scratch.path / "catalog";
    fs::copy(fs::path(BROWSER_PROGRAM).parent_path(), catalog, fs::copy_options::recursive);
    WriteFile(catalog / "Browser.ini", "[Common]\r\nURL=docs.htm\r\nFixed=1\r\nWidth=800\r\nHeight=600\r\n");
    temp = scratch.path / "tmp";
    fs::create_directory(temp);
  }
  void TearDown() override {
    Stop(pid);
    for (const std::string& id : ShownMessages()) Capture("xdotool windowkill " + id + " 2>/dev/null");
    manager.reset();
  }

  // Starts the browser with its traces going to a file; `path` goes first
  // on PATH when given.
  void Start(const fs::path& path = {}) {
    const std::string program = (catalog / fs::path(BROWSER_PROGRAM).filename()).string();
    std::vector<std::string> environment = {"TMPDIR=" + temp.string(), "CATALOG_KIT_TRACE=1"};
    if (!path.empty()) {
      const char* system = std::getenv("PATH");
      environment.push_back("PATH=" + path.string() + ":" + (system ? system : "/usr/bin:/bin"));
    }
    pid = Launch("/bin/sh", {"-c", "exec \"$0\" 2>\"$1\"", program, trace.string()}, ProgramEnvironment(environment));
    ASSERT_GT(pid, 0);
    const bool shown = PollUntil([&] {
      for (const std::string& id : WindowsOf(pid)) {
        const WindowInfo w = Inspect(id);
        if (w.viewable && w.width == kWidth && w.height == kHeight) {
          window = id;
          origin = w;
          return true;
        }
      }
      return false;
    });
    ASSERT_TRUE(shown) << "no browser window; running " << Running(pid);
    ASSERT_TRUE(PollUntil([&] { return WindowName(window) == "Документы"; })) << WindowName(window);
  }

  // Ends the browser with Esc, once it answers keys again; gives its exit code.
  int Exit() {
    PressKeys(window, "Escape");
    const int code = WaitFor(pid, 60);
    pid = -1;
    return code;
  }

  // The trace lines that hold `text`.
  std::string TraceLinesWith(const std::string& text) {
    std::ifstream in(trace);
    std::string found;
    for (std::string line; std::getline(in, line);)
      if (line.find(text) != std::string::npos) found += line + "\n";
    return found;
  }

  std::unique_ptr<WindowManager> manager;
  ScratchFolder scratch;
  fs::path catalog, temp, trace = scratch.path / "trace.txt";
  pid_t pid = -1;
  std::string window;
  WindowInfo origin;
};

std::string ManagerName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Openbox" : "NoWindowManager";
}

}  // namespace

// The memo and the message of the documents page: the catalog's script
// runs xmessage, which names no process on its window, as its child or in
// its place. The wait for each program ends when its window shows, not when
// the wait's five seconds run out (the browser's trace would say so).
TEST_P(ProgramLinks, MessageWindowsEndTheWaitForTheirPrograms) {
  Start();
  // Tab goes from link to link; Enter follows the one that has the focus.
  PressKeys(window, "Tab Return");
  ASSERT_TRUE(PollUntil([] { return ShownMessages().size() == 1; })) << "the memo never showed";
  PressKeys(window, "Tab Tab Tab Return");
  ASSERT_TRUE(PollUntil([] { return ShownMessages().size() == 2; })) << "the message never showed";
  EXPECT_EQ(Exit(), 0);
  EXPECT_EQ(TraceLinesWith("the started program showed no window"), "");
}

// Web links, folders of the catalog and Explore go to the desktop's handler
// as PATH finds it (here one of the test's own, first on PATH); the catalog's
// own program named xdg-open is never started.
TEST_P(ProgramLinks, DesktopHandlerIsTheSystemsNeverTheCatalogs) {
  const fs::path bin = scratch.path / "bin", handed = scratch.path / "handed.txt",
                 planted = scratch.path / "planted.txt";
  fs::create_directories(bin);
  WriteRecorder(bin / "xdg-open", handed);
  WriteRecorder(catalog / "xdg-open", planted);
  Start(bin);
  const struct {
    const char* what;
    std::function<void()> act;
    std::string target;
  } cases[] = {
      {"the folder link", [&] { PressKeys(window, "Tab Tab Tab Return"); }, (catalog / "docs").string()},
      {"the web link", [&] { PressKeys(window, "Tab Tab Tab Return"); }, "http://www.example.ru/"},
      {"Explore", [&] { ClickAt(origin.x + kExploreX, origin.y + kButtonY); }, catalog.string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(handed);
    c.act();
    const std::string got = WaitForFile(handed);
    EXPECT_NE(got.find("\n[" + c.target + "]\n"), std::string::npos) << got;
  }
  EXPECT_EQ(Exit(), 0);
  EXPECT_FALSE(fs::exists(planted)) << ReadFile(planted);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, ProgramLinks, ::testing::Bool(), ManagerName);
