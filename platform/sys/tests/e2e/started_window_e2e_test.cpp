// The wait for a started program's window, on a virtual display of this
// test program's own, with and without a window manager.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/sys/process.h"
#include "platform/sys/tests/support/scratch.h"
#include "platform/sys/tests/support/x_session_environment.h"

namespace fs = std::filesystem;
using namespace sys_test;

namespace {

[[maybe_unused]] ::testing::Environment* const g_display =
    ::testing::AddGlobalTestEnvironment(new VirtualDisplayEnvironment(640, 480));

// Far more than any program here needs to show its window: the wait ends
// when the window shows, and only a wait that misses it runs this long.
constexpr std::chrono::seconds kGenerousLimit(60);

// The shown windows of xmessage (its class), as xdotool lists them.
std::string ShownMessages() { return Capture("xdotool search --onlyvisible --class Xmessage 2>/dev/null"); }

class StartedWindow : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    manager = std::make_unique<WindowManager>(GetParam());
    ASSERT_FALSE(manager->missing) << "openbox is not installed (scripts/setup.sh installs it)";
    ASSERT_TRUE(manager->ready) << "the window manager did not start";
  }
  std::unique_ptr<WindowManager> manager;
  ScratchFolder folder;
};

std::string ManagerName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Openbox" : "NoWindowManager";
}

}  // namespace

// xmessage names no process on its window: the server tells whose it is.
// The wait ends when it shows, whether the started program is xmessage
// itself, a script that runs it, the last command of a script's pipeline,
// or a process the script left behind in the background; the program
// still runs then, so its window, not its end, ended the wait.
TEST_P(StartedWindow, EndsTheWaitWhenAWindowOfTheProgramOrItsDescendantsShows) {
  const struct {
    const char* what;
    const char* script;
  } cases[] = {
      {"the program itself", "exec xmessage started\n"},
      {"a child", "xmessage started\nexit 0\n"},
      {"a pipeline", "echo started | xmessage -file -\nexit 0\n"},
      {"a child whose parent has gone", "(xmessage started &)\nexec sleep 600\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path program = folder.path / "program";
    WriteScript(program, c.script);
    const std::optional<pid_t> pid = platform::sys::StartDetached(program, {}, folder.path);
    ASSERT_TRUE(pid);
    EXPECT_TRUE(platform::sys::WaitForInputIdle(*pid, kGenerousLimit));
    EXPECT_TRUE(platform::sys::ProcessRunning(*pid));
    EXPECT_NE(ShownMessages(), "");
    // The program leads a session and a process group of its own.
    ::kill(-*pid, SIGKILL);
    EXPECT_TRUE(PollUntil([] { return ShownMessages().empty(); })) << "the message stayed";
  }
}

// A window of another program does not end the wait.
TEST_P(StartedWindow, WindowsOfOtherProgramsDoNotCount) {
  const pid_t other = Launch("xmessage", {"other"}, ProgramEnvironment());
  ASSERT_GT(other, 0);
  ASSERT_TRUE(PollUntil([] { return !ShownMessages().empty(); })) << "the other program's window never showed";
  const std::optional<pid_t> pid = platform::sys::StartDetached("/bin/sleep", {"600"}, folder.path);
  ASSERT_TRUE(pid);
  EXPECT_FALSE(platform::sys::WaitForInputIdle(*pid, std::chrono::milliseconds(300)));
  ::kill(*pid, SIGKILL);
  Stop(other);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, StartedWindow, ::testing::Bool(), ManagerName);
