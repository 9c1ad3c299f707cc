// The whole browser program as a user meets it, on a virtual display of its
// own: from its start to the first paint of the page, and from Esc to its
// exit, on the catalog page (about 700 KB, one big table) and on the mixed
// page of 1 MB (headings, paragraphs, tables, link lists), each the start
// page of a folder of its own (page_shapes.h makes them).
//
// Counters, per run:
// - to_paint_ms: wall time from the start to the first screen that shows
//   the page's text (the screen is read every few milliseconds once the
//   window is up); to_paint_cpu_ms: the program's CPU time by then;
// - esc_to_exit_ms: wall time from the Esc key (sent by xdotool, whose own
//   start is counted) to the end of the process; total_cpu_ms: the
//   program's CPU time over its whole life; peak_rss_mb: its peak memory.
// Wall times depend on the machine's load; CPU times much less.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "htmlview/builder/tests/support/bench_pages.h"
#include "htmlview/builder/tests/support/page_shapes.h"
#include "platform/sys/tests/support/scratch.h"
#include "platform/sys/tests/support/x_session.h"

// Last: its macros (Bool, Status, None) would break the Qt headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1024, kHeight = 768;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process's CPU time so far, from /proc.
double CpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stod(field);
  return ticks * 1000 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The display the program runs on, and a connection to read its screen.
struct Screen {
  Screen() {
    const std::string failure = display.Start(1280, 1024);
    if (!failure.empty()) return;
    x = XOpenDisplay(nullptr);
  }
  ~Screen() {
    if (x) XCloseDisplay(x);
  }
  // Whether the band below the tool bar of a window at (left, top) shows a
  // page with text: mostly white, with dark pixels of letters.
  bool ShowsText(int left, int top) const {
    XImage* image =
        XGetImage(x, DefaultRootWindow(x), left + 8, top + 48, kWidth - 40, 200, AllPlanes, ZPixmap);
    if (!image) return false;
    long white = 0, dark = 0;
    for (int row = 0; row < image->height; ++row)
      for (int col = 0; col < image->width; ++col) {
        const unsigned long p = XGetPixel(image, col, row);
        const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (r > 240 && g > 240 && b > 240) ++white;
        else if (r < 80 && g < 80 && b < 80) ++dark;
      }
    const long all = static_cast<long>(image->width) * image->height;
    XDestroyImage(image);
    return white > all / 2 && dark > 50;
  }
  sys_test::VirtualDisplay display;
  Display* x = nullptr;
};

// The program in a folder of its own with the page as its start page.
struct Catalog {
  explicit Catalog(const std::string& page) {
    program = folder.path / fs::path(BROWSER_PROGRAM).filename();
    fs::copy_file(BROWSER_PROGRAM, program);
    sys_test::WriteFile(folder.path / "page.htm", page);
    sys_test::WriteFile(folder.path / "Browser.ini",
                        "[Common]\r\nURL=page.htm\r\nFixed=1\r\nWidth=" + std::to_string(kWidth) +
                            "\r\nHeight=" + std::to_string(kHeight) + "\r\nTopMost=0\r\n");
  }
  sys_test::ScratchFolder folder;
  fs::path program;
};

void BM_BrowserProcess(benchmark::State& state) {
  static Screen screen;
  if (!screen.x) {
    state.SkipWithError("no virtual display (Xvfb)");
    return;
  }
  const page_shapes::Shape shape = page_shapes::MakeShape(static_cast<int>(state.range(0)));
  Catalog catalog(shape.page);
  double toPaint = 0, toPaintCpu = 0, escToExit = 0, totalCpu = 0, peakRss = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const pid_t pid = sys_test::Launch(catalog.program.string(), {}, sys_test::ProgramEnvironment());
    if (pid <= 0) {
      state.SkipWithError("the browser did not start");
      return;
    }
    std::string window;
    sys_test::WindowInfo where;
    bool painted = false;
    while (MsSince(start) < 60000) {
      if (window.empty()) {
        for (const std::string& id : sys_test::WindowsOf(pid)) {
          const sys_test::WindowInfo w = sys_test::Inspect(id);
          if (w.viewable && w.width == kWidth && w.height == kHeight) {
            window = id;
            where = w;
          }
        }
      }
      if (!window.empty() && screen.ShowsText(where.x, where.y)) {
        toPaint += MsSince(start);
        toPaintCpu += CpuMs(pid);
        painted = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(window.empty() ? 5 : 2));
    }
    if (!painted) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      state.SkipWithError("the page never showed");
      return;
    }
    std::system(("timeout 10 xdotool windowfocus --sync " + window + " >/dev/null 2>&1").c_str());
    const auto esc = Clock::now();
    std::system("xdotool key Escape >/dev/null 2>&1");
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, WNOHANG, &usage) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    escToExit += MsSince(esc);
    totalCpu += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    peakRss = std::max(peakRss, usage.ru_maxrss / 1024.0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["page_kb"] = static_cast<double>(shape.page.size()) / 1024;
  state.counters["to_paint_ms"] = toPaint / n;
  state.counters["to_paint_cpu_ms"] = toPaintCpu / n;
  state.counters["esc_to_exit_ms"] = escToExit / n;
  state.counters["total_cpu_ms"] = totalCpu / n;
  state.counters["peak_rss_mb"] = peakRss;
}

const bool kRegistered =
    bench_pages::RegisterPerShape("BM_BrowserProcess", BM_BrowserProcess, 5, {"catalog", "mixed_1MB"});

}  // namespace
