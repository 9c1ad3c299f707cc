/*
 * Checks the wording of trace lines and the switch that turns tracing on. The first three tests
 * hold a TraceCapture, whose sink turns tracing on and collects the lines; its destructor removes
 * the sink, so the later tests depend on the environment alone. Of those, one captures standard
 * error in this process, and the other starts child processes with their own environment.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/diag/trace.h"
#include "platform/diag/tests/support/trace_capture.h"

using platform::diag::testing::TraceCapture;
using platform::diag::Trace;
using platform::diag::TraceCaught;
using platform::diag::TraceEnabled;

namespace {

TEST(Trace, LinesNameWhatAndWhere) {
  TraceCapture capture;
  const std::vector<std::string>& lines = capture.Lines();
  Trace("page skipped");
  // Must stay directly below the call: one less than this line's number is the line that Trace
  // records as its caller.
  const int line = __LINE__ - 1;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("trace: page skipped (", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("trace_test.cpp:" + std::to_string(line) + " "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("TestBody"), std::string::npos) << lines[0];
}

TEST(Trace, ACaughtFailureBringsItsText) {
  TraceCapture capture;
  const std::vector<std::string>& lines = capture.Lines();
  try {
    throw std::runtime_error("no memory for the band");
  } catch (...) {
    TraceCaught("background not painted");
  }
  try {
    // An int has no what(), so this takes the path with the fixed text.
    throw 42;
  } catch (...) {
    TraceCaught("something odd");
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("trace: background not painted: no memory for the band (", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("trace: something odd: unknown exception (", 0), 0u) << lines[1];
}

// A step's end carries the process's CPU time and the monotonic clock, in
// nanoseconds, both as they stand then.
TEST(Trace, TimesOfAStep) {
  TraceCapture capture;
  const std::vector<std::string>& lines = capture.Lines();
  const auto before = std::chrono::steady_clock::now().time_since_epoch();
  platform::diag::TraceTime("page read");
  const auto after = std::chrono::steady_clock::now().time_since_epoch();
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines[0];
  ASSERT_EQ(line.rfind("trace: page read: cpu_ns=", 0), 0u) << line;
  // 7 is the length of "cpu_ns="; atoll stops at the space after the digits.
  const long long cpu = std::atoll(line.c_str() + line.find("cpu_ns=") + 7);
  const std::size_t wall = line.find(" monotonic_ns=");
  ASSERT_NE(wall, std::string::npos) << line;
  // 14 is the length of " monotonic_ns=", its leading space included.
  const long long monotonic = std::atoll(line.c_str() + wall + 14);
  EXPECT_GT(cpu, 0);
  EXPECT_GE(monotonic, std::chrono::duration_cast<std::chrono::nanoseconds>(before).count());
  EXPECT_LE(monotonic, std::chrono::duration_cast<std::chrono::nanoseconds>(after).count());
  EXPECT_NE(line.find("trace_test.cpp:"), std::string::npos) << line;
}

// Normal runs write nothing: the test command does not set the switch.
TEST(Trace, OffUnlessSwitchedOn) {
  ASSERT_EQ(std::getenv("CATALOG_KIT_TRACE"), nullptr);
  // With no sink set, this call reads the environment and fixes the answer for the rest of the
  // process.
  EXPECT_FALSE(TraceEnabled());
  testing::internal::CaptureStderr();
  Trace("not written");
  try {
    throw std::runtime_error("quiet");
  } catch (...) {
    TraceCaught("not written either");
  }
  platform::diag::TraceTime("not timed");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The switch is read once, at the first trace: each case runs in a fresh
// copy of this program.
TEST(Trace, TheEnvironmentSwitchesItOn) {
  // A child that was merely forked would inherit the switch as already read by an earlier test,
  // and setenv would come too late.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("CATALOG_KIT_TRACE", "1", 1);
        Trace("switched on");
        std::exit(TraceEnabled() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "trace: switched on \\(.*trace_test.cpp:");
  // The exit codes are swapped here: the child leaves with 0 when tracing is off.
  EXPECT_EXIT(
      {
        setenv("CATALOG_KIT_TRACE", "0", 1);
        std::exit(TraceEnabled() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
