#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
#include "platform/sys/sound.h"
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

TEST(Processes, OwnChildIsStoppedAndReapedAndSaysNothingOnOurStreams) {
  ScratchFolder folder;
  // Our standard streams go to a file while the children run.
  const fs::path streams = folder.path / "streams.txt";
  std::fflush(nullptr);
  const int savedOut = ::dup(1), savedErr = ::dup(2);
  const int file = ::open(streams.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, 1);
  ::dup2(file, 2);
  ::close(file);
  const fs::path out = folder.path / "out.txt";
  WriteScript(folder.path / "noisy", "echo out; echo error >&2; pwd > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"\n");
  std::optional<ChildProcess> noisy = ChildProcess::Start(folder.path / "noisy", {out.string()}, folder.path);
  std::optional<ChildProcess> sleeper = ChildProcess::Start("/bin/sleep", {"30"}, "/");
  const std::string written = WaitForFile(out);
  for (int i = 0; i < 400 && noisy && noisy->Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ::dup2(savedOut, 1);
  ::dup2(savedErr, 2);
  ::close(savedOut);
  ::close(savedErr);
  ASSERT_TRUE(noisy);
  ASSERT_TRUE(sleeper);
  EXPECT_EQ(written, folder.path.string() + "\n");
  EXPECT_FALSE(noisy->Running());
  EXPECT_EQ(ReadFile(streams), "");
  EXPECT_TRUE(sleeper->Running());
  sleeper->Stop();
  EXPECT_FALSE(sleeper->Running());
  EXPECT_FALSE(ChildProcess::Start(folder.path / "missing", {}, folder.path));
}

namespace {

// A tenth of a second of silence: 8 kHz, 8 bits, one channel.
std::string SilentWav() {
  auto le = [](std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
  };
  const std::uint32_t samples = 800;
  return "RIFF" + le(36 + samples, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(8000, 4) +
         le(1, 2) + le(8, 2) + "data" + le(samples, 4) + std::string(samples, '\x80');
}

// What the scenario below ends with.
enum Outcome : int {
  kSleepersAlive = 0,
  kSleeperKilled = 1,
  kSoundNotStarted = 2,
  kPlayerStayed = 3,
  kNoProcFileSystem = 4,
  kNoIdControl = 5,
  kNoNamespace = 6,
};

// Runs as the init process of a pid namespace of its own, where process ids
// are handed out in order and nothing else runs: the sound's player ends and
// is reaped, its id goes to another process, and the sound is stopped.
Outcome StopAfterTheIdWasReused(const fs::path& wav) {
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
    return kNoProcFileSystem;
  if (!PlaySoundFile(wav)) return kSoundNotStarted;
  // As init this process reaps whatever ends here, the player included.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (::waitpid(-1, nullptr, WNOHANG) >= 0) {
    if (std::chrono::steady_clock::now() > end) return kPlayerStayed;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The ids from 2 on go to processes that only sleep.
  {
    std::ofstream last("/proc/sys/kernel/ns_last_pid");
    if (!(last << 1 << std::flush)) return kNoIdControl;
  }
  std::vector<pid_t> sleepers;
  for (int i = 0; i < 16; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0)
      for (;;) ::pause();
    if (pid > 0) sleepers.push_back(pid);
  }
  StopSound();
  Outcome outcome = kSleepersAlive;
  for (pid_t pid : sleepers) {
    if (::waitpid(pid, nullptr, WNOHANG) != 0) outcome = kSleeperKilled;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return outcome;
}

}  // namespace

// Once the start sound's player has ended, its process id is free for any
// other process; stopping the sound then must not reach that process.
TEST(Sound, StoppingAfterThePlayerEndedSparesTheProcessThatGotItsId) {
  ScratchFolder folder;
  const fs::path wav = folder.path / "short.wav";
  WriteFile(wav, SilentWav());
  std::fflush(nullptr);
  const pid_t outer = ::fork();
  ASSERT_GE(outer, 0);
  if (outer == 0) {
    // The first child after unshare is the new namespace's init.
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) ::_exit(kNoNamespace);
    const pid_t init = ::fork();
    if (init == 0) ::_exit(StopAfterTheIdWasReused(wav));
    int status = 0;
    ::waitpid(init, &status, 0);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(outer, &status, 0), outer);
  ASSERT_TRUE(WIFEXITED(status));
  const char* meanings[] = {"every sleeper alive",      "a sleeper that got the player's id was killed",
                            "the sound did not start",  "the player did not end",
                            "no /proc of its own",      "ns_last_pid could not be set",
                            "no pid namespace (the test needs root)"};
  const int code = WEXITSTATUS(status);
  EXPECT_EQ(code, kSleepersAlive) << (code < 7 ? meanings[code] : "the scenario crashed");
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

// The desktop's handler is the system's: a program of its name in the
// working folder (a catalog's, written by others) never stands in for it,
// not even through a relative folder on PATH.
TEST(Shell, HandlerIsLookedForOnThePathOnly) {
  ScratchFolder folder;
  const fs::path system = folder.path / "system", catalog = folder.path / "catalog";
  fs::create_directories(system);
  fs::create_directories(catalog);
  WriteRecorder(system / "desktop-open", folder.path / "system.txt");
  WriteRecorder(catalog / "desktop-open", folder.path / "catalog.txt");
  WriteRecorder(folder.path / "desktop-open", folder.path / "catalog.txt");
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  const fs::path current = fs::current_path();
  fs::current_path(folder.path);
  SetShellHandler("desktop-open");
  setenv("PATH", (".::catalog:" + path).c_str(), 1);
  const bool withoutSystemHandler = ShellOpen("mailto:a@b", catalog) || ShellExplore(catalog);
  setenv("PATH", (".:" + system.string() + ":" + path).c_str(), 1);
  const bool withSystemHandler = ShellExplore(catalog);
  setenv("PATH", path.c_str(), 1);
  fs::current_path(current);
  SetShellHandler("xdg-open");
  EXPECT_FALSE(withoutSystemHandler);
  EXPECT_TRUE(withSystemHandler);
  EXPECT_EQ(WaitForFile(folder.path / "system.txt"), catalog.string() + "\n[" + catalog.string() + "]\n");
  EXPECT_FALSE(fs::exists(folder.path / "catalog.txt"));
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
