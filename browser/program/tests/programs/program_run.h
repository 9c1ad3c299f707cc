#pragma once
// One run of a whole browser program as a user meets it, watched from
// outside on a virtual display of the benchmark's own, the same way for our
// browser and for its peers (tests/bench_browser_process.cpp):
//
// - the program starts on a page in a window of 1024 x 768 pixels; every
//   3 ms the benchmark reads a band of the window, the top 240 rows of the
//   page area (below the program's tool bars), and counts its "ink": the
//   pixels far from the band's most common colour (the page's background);
// - right after each reading it takes the CPU time of the program and of
//   every process it started (dillo reads files through helper processes):
//   the scheduler's account of their threads in nanoseconds (or the
//   kernel's clock ticks of the process when more: they keep the time of
//   threads that have ended);
// - the page is settled when the CPU time has grown less than 5 ms in
//   half a second after the page showed; the band's ink then is the
//   page's. The first paint is the first reading whose ink reached half of
//   that: the time and the CPU time then are the first paint's. The band is
//   read right before the CPU time, so a first paint's CPU time is at most
//   one reading late (what a program does in those few milliseconds after
//   its paint counts against it, alike for every program);
// - then the benchmark presses the program's quit key and waits for its
//   end: the time from the key (xdotool's own start included) to the end,
//   the CPU time of its whole life, and its peak memory (the peak resident
//   size of the program, plus that of each process it started).
//
// A program that reports its own first paint (it writes "cpu_ns=...
// monotonic_ns=..." to a file, on a line of its own or on the line that
// holds a given text) has that account read too, to show how late the
// screen's reading comes.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/sys/tests/support/x_session.h"

struct _XDisplay;

namespace program_run {

constexpr int kWidth = 1024, kHeight = 768;

// A program the benchmark starts on a page.
struct Program {
  std::string name;
  // Starts it on the page `file` in `folder`: its process id, or -1.
  std::function<pid_t(const std::filesystem::path& folder, const std::string& file)> start;
  // The rows of its window that show the page, below its tool bars and
  // above a status bar.
  int pageTop = 0, pageBottom = kHeight;
  std::string quitKeys;  // xdotool key names
  // The file in the page's folder where it reports its own first paint, or
  // none, and the text of the report's line (none: its first line).
  std::string ownReport;
  std::string ownReportLine;
};

// The figures of one run; times in milliseconds from the program's start.
struct Run {
  std::string failure;  // empty when the run went through
  double paintMs = 0, paintCpuMs = 0;
  double settledMs = 0, settledCpuMs = 0;
  double quitMs = 0;  // from the quit key to the program's end
  double totalCpuMs = 0;
  double peakRssMb = 0;
  // The program's own account of its first paint, when it gives one (else
  // negative).
  double ownPaintMs = -1, ownPaintCpuMs = -1;
};

// Pixels read from a window, 0xRRGGBB, row by row.
struct Band {
  int width = 0;
  std::vector<std::uint32_t> pixels;
};

// The pixels of the band far from its most common colour (its background):
// the page's text, rules and pictures.
long Ink(const Band& band);

// The virtual display the programs run on, with a connection that reads
// their windows. It also makes this process the reaper of the helper
// processes that a program leaves behind (so that they can be ended and
// counted), and brings the loopback network up in the display's private
// network namespace (dillo talks to its helpers through it).
class Screen {
 public:
  Screen();
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Empty when the display runs, else what went wrong.
  const std::string& Failure() const { return m_failure; }
  // The program's shown top-level window of 1024 x 768, or 0.
  unsigned long WindowOf(pid_t pid) const;
  // Rows [top, bottom) of the window, columns 8 to 40 before its right
  // edge (leaving out a scroll bar); none when they cannot be read.
  Band Read(unsigned long window, int top, int bottom) const;

 private:
  sys_test::VirtualDisplay m_display;
  _XDisplay* m_x = nullptr;
  std::string m_failure;
};

// Starts a program (looked up on PATH when the name has no folder) with its
// output going nowhere, and its errors too unless a file is named for them;
// -1 when it could not be started.
pid_t StartQuietly(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment, const std::string& errors = {});

// Starts the program on the page and watches it to its end.
Run RunOnce(const Screen& screen, const Program& program, const std::filesystem::path& folder, const std::string& file);

// The median of the values (0 for none).
double Median(std::vector<double> values);

}  // namespace program_run
