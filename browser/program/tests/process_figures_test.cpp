// The whole-program benchmark's figures of processes, read from /proc while
// processes on the machine start and end.

#include "browser/program/tests/support/process_figures.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

using program_run::Descendants;
using program_run::PeakRssKb;
using program_run::ProcessCpuMs;
using program_run::ReadText;

namespace {

// A file that opens and then fails to read, as /proc/<pid>/stat does when
// its process ends between the two, gives what was read: here nothing (a
// folder opens, and reading it fails).
TEST(ProcessFigures, AFileThatFailsWhileItIsReadGivesWhatWasRead) {
  EXPECT_EQ(ReadText("/proc/self/task"), "");
  EXPECT_EQ(ReadText("/proc/self/no such file"), "");
  EXPECT_NE(ReadText("/proc/self/stat").find(") "), std::string::npos);
}

// A process that has ended gives no figures and is no longer among the
// processes its parent started.
TEST(ProcessFigures, AProcessThatHasEndedIsSkipped) {
  const pid_t child = fork();
  if (child == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(child, 0);
  std::vector<pid_t> started = Descendants(getpid());
  EXPECT_NE(std::find(started.begin(), started.end(), child), started.end());
  EXPECT_GT(PeakRssKb(child), 0);
  kill(child, SIGKILL);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  EXPECT_EQ(ProcessCpuMs(child), 0);
  EXPECT_EQ(PeakRssKb(child), 0);
  started = Descendants(getpid());
  EXPECT_EQ(std::find(started.begin(), started.end(), child), started.end());
}

}  // namespace
