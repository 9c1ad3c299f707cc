// The browser program on the sample catalog, in a real window on a virtual
// display: this test program starts its own X server (Xvfb) and the browser
// (as the build puts it, beside its copy of the catalog) as its own process,
// clicks through the catalog and reads the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sys/tests/support/scratch.h"
#include "platform/sys/tests/support/x_session_environment.h"

namespace fs = std::filesystem;
using namespace sys_test;

namespace {

[[maybe_unused]] ::testing::Environment* const g_display =
    ::testing::AddGlobalTestEnvironment(new VirtualDisplayEnvironment);

// The pages' background (the window colour).
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr char kTitle[] = "Каталог продукции «Север-инструмент»";

// The window as Browser.ini makes it, and the page area below the tool bar
// in client coordinates.
constexpr int kWidth = 800, kHeight = 600;
constexpr int kToolBar = 34;
struct Area {
  int left, top, right, bottom;
};
constexpr Area kPage{0, kToolBar, kWidth, kHeight};

class BrowserProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // A copy of the built catalog with its program, so that a test may add
    // files to it; the error log goes to a temporary folder of its own.
    catalog = scratch.path / "catalog";
    fs::copy(fs::path(BROWSER_PROGRAM).parent_path(), catalog, fs::copy_options::recursive);
    temp = scratch.path / "tmp";
    fs::create_directory(temp);
  }
  void TearDown() override { Stop(pid); }

  // Starts the browser and waits for its window.
  void Start() {
    pid = Launch((catalog / fs::path(BROWSER_PROGRAM).filename()).string(), {},
                 ProgramEnvironment({"TMPDIR=" + temp.string()}));
    ASSERT_GT(pid, 0);
    bool shown = PollUntil([&] {
      for (const std::string& id : WindowsOf(pid)) {
        WindowInfo w = Inspect(id);
        if (w.viewable && w.width == kWidth && w.height == kHeight) {
          window = id;
          origin = w;
          return true;
        }
      }
      return false;
    });
    std::string windows;
    if (!shown)
      for (const std::string& id : WindowsOf(pid)) windows += " " + id + ": " + Describe(Inspect(id)) + ";";
    ASSERT_TRUE(shown) << "no 800 x 600 window; running " << Running(pid) << ", windows:" << windows;
  }

  ScreenShot Shot() { return Shoot(scratch.path.string()); }
  long CountIn(const ScreenShot& s, std::uint32_t rgb, const Area& a) const {
    return s.CountIn(rgb, origin.x + a.left, origin.y + a.top, origin.x + a.right, origin.y + a.bottom);
  }

  // Ends the browser with Esc; gives its exit code.
  int Exit() {
    PressKeys(window, "Escape");
    int code = WaitFor(pid, 60);
    pid = -1;
    return code;
  }

  ScratchFolder scratch;
  fs::path catalog, temp;
  pid_t pid = -1;
  std::string window;
  WindowInfo origin;
};

}  // namespace

// The program starts on the sample catalog: its window as Browser.ini makes
// it, captioned with the start page's title, the page painted below the
// tool bar; Esc ends it with 0 and no error log.
TEST_F(BrowserProgram, StartsOnTheSampleCatalogAndEndsWithEsc) {
  Start();
  EXPECT_TRUE(PollUntil([&] { return WindowName(window) == kTitle; })) << WindowName(window);
  EXPECT_TRUE(PollUntil([&] { return CountIn(Shot(), kWhite, kPage) > 100000; })) << "no page shows";
  EXPECT_EQ(Exit(), 0);
  EXPECT_FALSE(fs::exists(temp / (fs::path(BROWSER_PROGRAM).filename().string() + ".errlog")));
}
