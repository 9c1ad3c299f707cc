// Runs a test program against a real X server: a virtual display of its own
// (Xvfb) and Qt's X platform instead of the off-screen one, so that tests
// of the mouse see the pointer as a user's program does, with its events
// arriving after the requests that cause them.
//
//   run_on_x_display program [arguments...]
//
// Gives the program's exit code (1 when the display or the program could
// not be started).

#include <cstdio>
#include <string>
#include <vector>

#include "platform/sys/tests/support/x_session.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: run_on_x_display program [arguments...]\n");
    return 1;
  }
  sys_test::VirtualDisplay display;
  const std::string failure = display.Start(1280, 1024);
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  const std::vector<std::string> args(argv + 2, argv + argc);
  const pid_t pid = sys_test::Launch(argv[1], args, sys_test::ProgramEnvironment({"QT_QPA_PLATFORM=xcb"}));
  if (pid <= 0) {
    std::fprintf(stderr, "%s could not be started\n", argv[1]);
    return 1;
  }
  return sys_test::WaitFor(pid, 280);
}
