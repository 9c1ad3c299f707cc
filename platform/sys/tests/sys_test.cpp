#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/sys/clock.h"
#include "platform/sys/process.h"
#include "platform/sys/shell.h"
#include "platform/sys/tests/support/scratch.h"

namespace fs = std::filesystem;
using namespace platform::sys;

using namespace sys_test;

TEST(CommandLine, SplitsByTheWindowsRules) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  prog\t a  ", {"prog", "a"}},
      {"prog \"a b\" c", {"prog", "a b", "c"}},
      {"prog C:\\dir\\x.txt", {"prog", "C:\\dir\\x.txt"}},
      {"prog a\\\\\"b c\"", {"prog", "a\\b c"}},
      {"prog a\\\"b", {"prog", "a\"b"}},
      {"prog \"a\"\"b\"", {"prog", "a\"b"}},
      {"prog \"\"", {"prog", ""}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(Processes, ProgramFolderComesBeforeThePath) {
  ScratchFolder folder;
  WriteScript(folder.path / "ls", "exit 0\n");
  EXPECT_EQ(FindProgram("ls", folder.path), folder.path / "ls");
  EXPECT_EQ(FindProgram("sh", folder.path)->filename(), "sh");
  EXPECT_FALSE(FindProgram("no-such-program-here", folder.path));
  // A file that is not executable does not count.
  std::ofstream(folder.path / "plain") << "x";
  EXPECT_FALSE(FindProgram("plain", folder.path));
  EXPECT_FALSE(FindProgram("", folder.path));
}

TEST(Processes, StartedProgramRunsInItsFolderWithNoneOfOurDescriptors) {
  ScratchFolder folder;
  fs::path out = folder.path / "out.txt";
  WriteScript(folder.path / "probe",
              "{ pwd; echo \"$1\"; ls /proc/self/fd | sort -n | tr '\\n' ' '; echo; } > \"$2.tmp\"\n"
              "mv \"$2.tmp\" \"$2\"\n");
  // A descriptor of ours without close-on-exec must not reach the program.
  int opened = ::open("/dev/null", O_RDONLY);
  int leaked = ::dup2(opened, 57);
  ::close(opened);
  ASSERT_EQ(leaked, 57);
  std::optional<pid_t> pid = StartDetached(folder.path / "probe", {"a b", out.string()}, folder.path);
  ::close(leaked);
  ASSERT_TRUE(pid);
  std::string content = WaitForFile(out);
  EXPECT_EQ(content.substr(0, content.find('\n')), folder.path.string());
  EXPECT_NE(content.find("\na b\n"), std::string::npos);
  std::string fds = " " + content.substr(content.rfind("\n", content.size() - 2) + 1);
  EXPECT_EQ(fds.find(" 57 "), std::string::npos) << fds;
  // The program is not our child: once it ended, no zombie stays.
  EXPECT_TRUE(WaitForInputIdle(*pid, std::chrono::seconds(20)));
  EXPECT_FALSE(ProcessRunning(*pid));
}

TEST(Processes, FailureToStartIsReported) {
  ScratchFolder folder;
  std::ofstream(folder.path / "plain") << "x";
  EXPECT_FALSE(StartDetached(folder.path / "plain", {}, folder.path));
  EXPECT_FALSE(StartDetached(folder.path / "missing", {}, folder.path));
  EXPECT_FALSE(StartDetached("/bin/true", {}, folder.path / "no-folder"));
}

TEST(Processes, WaitForInputIdleEndsAtTheLimit) {
  std::optional<pid_t> pid = StartDetached("/bin/sleep", {"30"}, "/");
  ASSERT_TRUE(pid);
  EXPECT_TRUE(ProcessRunning(*pid));
  EXPECT_FALSE(WaitForInputIdle(*pid, std::chrono::milliseconds(100)));
  ::kill(*pid, SIGKILL);
  EXPECT_TRUE(WaitForInputIdle(*pid, std::chrono::seconds(20)));
}

TEST(Shell, OpenHandsTheWholeTargetToTheDesktopHandler) {
  ScratchFolder folder;
  fs::path out = folder.path / "opened.txt";
  WriteRecorder(folder.path / "recorder", out);
  SetShellHandler((folder.path / "recorder").string());
  EXPECT_TRUE(ShellOpen("mailto:a@b", folder.path));
  EXPECT_EQ(WaitForFile(out), folder.path.string() + "\n[mailto:a@b]\n");
  SetShellHandler((folder.path / "missing").string());
  EXPECT_FALSE(ShellOpen("http://x", folder.path));
  SetShellHandler("xdg-open");
}

TEST(Clock, TodayAtMidnightInTheLocaleFormats) {
  // The C locale writes dates as %m/%d/%y and times as %H:%M:%S.
  std::time_t now = std::time(nullptr);
  std::tm day {};
  ::localtime_r(&now, &day);
  char expected[32];
  std::strftime(expected, sizeof expected, "%m/%d/%y", &day);
  EXPECT_EQ(TodayAtMidnight(DateTextKind::ShortDate), expected);
  EXPECT_EQ(TodayAtMidnight(DateTextKind::LongTime), "00:00:00");
}
