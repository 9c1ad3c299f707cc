// The virtual display the end-to-end tests run on: it keeps its state when
// its last client leaves (a reset drops clients still connecting), and, where
// the system allows it, it lives in namespaces of this test program's own.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/sys/tests/support/x_session_environment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const g_display =
    ::testing::AddGlobalTestEnvironment(new sys_test::VirtualDisplayEnvironment(320, 240));

std::string Namespace(const std::string& process, const char* kind) {
  char target[PATH_MAX] = {};
  const ssize_t n = readlink(("/proc/" + process + "/ns/" + kind).c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// Whether the system lets a process of ours make network and mount
// namespaces (root, or a container that grants it), tried in a child.
bool NamespacesAllowed() {
  const pid_t child = fork();
  if (child == 0) _exit(unshare(CLONE_NEWNS | CLONE_NEWNET) == 0 ? 0 : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// One client sets a property on the root window and leaves; the next one
// still finds it. A server that resets when its last client leaves would
// have dropped it, and every connection under way at that moment.
TEST(VirtualDisplay, KeepsItsStateWhenTheLastClientLeaves) {
  ASSERT_EQ(std::system("xprop -root -f QUILL_TEST_MARK 8s -set QUILL_TEST_MARK kept >/dev/null 2>&1"), 0);
  EXPECT_NE(sys_test::Capture("xprop -root QUILL_TEST_MARK 2>&1").find("\"kept\""), std::string::npos);
}

// Where the system allows it, the server and every program the test starts
// are in a network and a mount namespace of the test program's own: no
// other X server can take the display's sockets, and a client on the
// machine that names the display's number reaches another server or none.
TEST(VirtualDisplay, LivesInNamespacesOfItsOwnWhenTheSystemAllows) {
  if (!NamespacesAllowed()) return;  // the display shares the machine's numbers, as the note on standard error says
  const std::string parent = std::to_string(getppid());
  for (const char* kind : {"net", "mnt"}) {
    SCOPED_TRACE(kind);
    ASSERT_FALSE(Namespace("self", kind).empty());
    EXPECT_NE(Namespace("self", kind), Namespace(parent, kind));
  }
  // The X tools the tests use reach the display from here.
  EXPECT_NE(sys_test::Capture("xdpyinfo 2>&1").find("dimensions:    320x240"), std::string::npos);
}
