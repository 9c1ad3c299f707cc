// The player program in a real window on a virtual display: this test
// program runs under xvfb-run and starts the player as its own process.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "player/window/tests/support/window_test_support.h"

extern char** environ;

namespace {

using window_test::Bytes;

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
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
  return pid;
}

// Waits for the process; -1 when it had to be killed after the time-out.
int WaitFor(pid_t pid, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() > end) {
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

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pixels of the whole virtual screen that are exactly the colour (a PPM from ImageMagick).
long CountScreenPixels(const std::string& folder, std::uint32_t rgb) {
  std::string shot = folder + "/screen.ppm";
  std::string command = "import -window root -depth 8 '" + shot + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return -1;
  Bytes data = ReadFile(shot);
  // Header: "P6", width, height, 255, one whitespace byte.
  std::size_t pos = 0;
  int fields = 0;
  while (pos < data.size() && fields < 4) {
    while (pos < data.size() && std::isspace(data[pos])) ++pos;
    while (pos < data.size() && !std::isspace(data[pos])) ++pos;
    ++fields;
  }
  ++pos;
  long count = 0;
  for (; pos + 2 < data.size(); pos += 3) {
    std::uint32_t p = (std::uint32_t{data[pos]} << 16) | (std::uint32_t{data[pos + 1]} << 8) | data[pos + 2];
    if (p == rgb) ++count;
  }
  return count;
}

class PlayerProgram : public ::testing::Test {
 protected:
  std::string program = PLAYER_PROGRAM;
  movie_test::CTempFolder folder;
};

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
    best = std::max(best, CountScreenPixels(folder.Path(), colour));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_GE(best, 320 * 200 - 400) << "the picture never showed";
  EXPECT_EQ(WaitFor(pid, 60), 0);
}
