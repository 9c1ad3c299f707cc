/*
 * Measures a program's run on a virtual display, from its start to its end by the quit key. A
 * Screen must be set up first, since it provides the X connection and makes this process the
 * reaper of orphaned helpers. RunOnce then polls the window, pairing the ink of a band of pixels
 * with the CPU time of the whole process tree, until that CPU time goes quiet. Paint and settle
 * times are picked from the stored readings afterwards, so they lie earlier than the moment the
 * loop stops. Figures read from /proc are taken before the processes end, because an ended process
 * gives none.
 */
#include "browser/program/tests/programs/program_run.h"

#include <fcntl.h>
#include <net/if.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "browser/program/tests/support/process_figures.h"

// Last: its macros (Bool, Status, None) would break headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace program_run {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kReadEveryMs = 3;
// Quiet means less than 5 ms of CPU time over at least 500 ms, about 1% of one core.
constexpr double kQuietMs = 500, kQuietCpuMs = 5;
constexpr double kLimitMs = 120000;
// Fewer pixels than this far from the background are no page yet (a caret,
// a border).
constexpr long kLeastInk = 200;
// The band read: the top of the page area (the smallest page fills it).
constexpr int kBandRows = 240;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The program and the processes it started, whose list is renewed every
// 50 ms (reading all of /proc takes a while).
class ProcessTree {
 public:
  explicit ProcessTree(pid_t pid) : m_pid(pid) {}
  double CpuMs() {
    // m_listed starts at the clock's epoch, so the first call normally lists the helpers at once.
    // Later a new helper may go uncounted for about 50 ms.
    if (MsSince(m_listed) > 50) {
      m_helpers = Descendants(m_pid);
      m_listed = Clock::now();
    }
    double ms = ProcessCpuMs(m_pid);
    for (pid_t helper : m_helpers) ms += ProcessCpuMs(helper);
    return ms;
  }
  // Renews the list whatever its age. Call it while the program still runs: once it ends, its
  // helpers get another parent and are no longer found under its pid.
  const std::vector<pid_t>& Helpers() {
    m_helpers = Descendants(m_pid);
    return m_helpers;
  }

 private:
  pid_t m_pid;
  std::vector<pid_t> m_helpers;
  Clock::time_point m_listed{};
};

// A reading of the window: when, the CPU time by then, the band's ink.
struct Reading {
  double ms = 0, cpuMs = 0;
  long ink = 0;
};

// The program's own account of its first paint, from its report file: the
// line that holds `line` (or the first).
void ReadOwnReport(const fs::path& file, const std::string& line, Clock::time_point start, Run& run) {
  // Leaves the run's own-paint figures as they were if the line or either of the two keys is
  // missing.
  std::string text = ReadText(file.string());
  if (!line.empty()) {
    const std::size_t at = text.find(line);
    if (at == std::string::npos) return;
    // Without a line break after the match the count is huge, and substr stops at the end of the
    // text.
    text = text.substr(at, text.find('\n', at) - at);
  }
  const std::size_t cpu = text.find("cpu_ns="), wall = text.find("monotonic_ns=");
  if (cpu == std::string::npos || wall == std::string::npos) return;
  // 7 and 13 are the lengths of the two keys, so atof starts at the number and stops after it. For
  // example cpu_ns=25000000 gives 25 ms.
  run.ownPaintCpuMs = std::atof(text.c_str() + cpu + 7) / 1e6;
  // steady_clock is the monotonic clock the program reads.
  const double startNs = std::chrono::duration<double, std::nano>(start.time_since_epoch()).count();
  run.ownPaintMs = (std::atof(text.c_str() + wall + 13) - startNs) / 1e6;
}

// Ends the helpers the program left (this process is their reaper), after
// taking their CPU time; gives it.
double EndHelpers(const std::vector<pid_t>& helpers) {
  double cpu = 0;
  for (pid_t helper : helpers) cpu += ProcessCpuMs(helper);
  // All are signalled before the first wait, so they shut down side by side; each then gets up to
  // 2 s of waiting in its turn.
  for (pid_t helper : helpers) kill(helper, SIGTERM);
  for (pid_t helper : helpers) {
    const auto start = Clock::now();
    while (waitpid(helper, nullptr, WNOHANG) == 0 && MsSince(start) < 2000)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Signal 0 only asks whether the pid still exists. A helper reaped above is gone, so only one
    // that outlasted its wait is killed.
    if (kill(helper, 0) == 0) {
      kill(helper, SIGKILL);
      waitpid(helper, nullptr, 0);
    }
  }
  return cpu;
}

// Xlib's default handler ends the process on an X error. With this one the failed call just
// returns, and the callers check its result.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

// Gives the pid, or -1 if the spawn fails. The environment passed in is the child's whole
// environment; nothing is inherited from this process.
pid_t StartQuietly(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment, const std::string& errors) {
  std::vector<std::string> texts{program};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv, env;
  // Pointers are taken only once the vector is full, since growing it could move the strings they
  // point into.
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);
  std::vector<std::string> envTexts = environment;
  for (std::string& e : envTexts) env.push_back(e.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // File actions run in the order added, so descriptor 1 is already /dev/null when it is copied to
  // 2.
  if (errors.empty())
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

Screen::Screen() {
  m_failure = m_display.Start(1280, 1024);
  if (!m_failure.empty()) return;
  m_x = XOpenDisplay(nullptr);
  if (!m_x) {
    m_failure = "no connection to the virtual display";
    return;
  }
  // A window may go between finding it and reading it.
  XSetErrorHandler(IgnoreXErrors);
  // Helpers orphaned when their program ends become children of this process, which lets
  // EndHelpers wait for them.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  // The display's network namespace starts with its loopback down.
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  // The socket is only a handle for the ioctl calls. The flags are read first so that the others
  // are kept, and a failure here is not reported in m_failure.
  if (s >= 0) {
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    if (ioctl(s, SIOCGIFFLAGS, &request) == 0 && !(request.ifr_flags & IFF_UP)) {
      request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
      ioctl(s, SIOCSIFFLAGS, &request);
    }
    close(s);
  }
}

Screen::~Screen() {
  if (m_x) XCloseDisplay(m_x);
}

// Gives 0 while there is no match. Only direct children of the root that are viewable and exactly
// kWidth by kHeight count, so a window of another size is passed over even if it has the right
// pid.
unsigned long Screen::WindowOf(pid_t pid) const {
  const Atom pidAtom = XInternAtom(m_x, "_NET_WM_PID", True);
  if (pidAtom == 0) return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(m_x, DefaultRootWindow(m_x), &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(m_x, children[i], &a) || a.map_state != IsViewable || a.width != kWidth ||
        a.height != kHeight)
      continue;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_x, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
      // Xlib hands out format 32 items as unsigned long, 8 bytes each on 64-bit Linux, hence the
      // cast to that type and not to a 32-bit one.
      if (format == 32 && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
        found = children[i];
      XFree(data);
    }
  }
  if (children) XFree(children);
  return found;
}

// Rows run from top up to but not including bottom; 8 columns at the left and 40 at the right are
// left out. If the image can't be read the band stays empty, which Ink counts as 0.
Band Screen::Read(unsigned long window, int top, int bottom) const {
  Band band;
  const int left = 8, width = kWidth - 48, height = bottom - top;
  XImage* image = XGetImage(m_x, window, left, top, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (!image) return band;
  band.width = width;
  band.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Pixels of 32 bits are read straight from memory, which spares a call for each one. The mask
  // drops the top byte, so equal colours compare equal.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      band.pixels[static_cast<std::size_t>(y * width + x)] =
          image->bits_per_pixel == 32
              ? *reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line + x * 4) & 0xFFFFFF
              : static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
  XDestroyImage(image);
  return band;
}

long Ink(const Band& band) {
  if (band.pixels.empty()) return 0;
  // The background: the most common colour of every 7th pixel.
  std::unordered_map<std::uint32_t, int> counts;
  for (std::size_t i = 0; i < band.pixels.size(); i += 7) ++counts[band.pixels[i]];
  std::uint32_t background = 0;
  int most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) {
      most = n;
      background = colour;
    }
  auto channel = [](std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); };
  long ink = 0;
  for (std::uint32_t p : band.pixels) {
    int distance = 0;
    for (int shift : {0, 8, 16}) distance += std::abs(channel(p, shift) - channel(background, shift));
    // The three channel differences are summed. On white, 0xDFDFDF is 3 * 32 = 96 away and not
    // ink, while 0xDEDEDE is 99 away and counts.
    if (distance > 96) ++ink;
  }
  return ink;
}

Run RunOnce(const Screen& screen, const Program& program, const fs::path& folder, const std::string& file) {
  Run run;
  // A report left by an earlier run would otherwise be taken for this one's.
  if (!program.ownReport.empty()) fs::remove(folder / program.ownReport);
  const auto start = Clock::now();
  const pid_t pid = program.start(folder, file);
  if (pid <= 0) {
    run.failure = "it did not start";
    return run;
  }
  ProcessTree tree(pid);
  std::vector<Reading> readings;  // from the first shown page on
  unsigned long window = 0;
  long maxInk = 0;
  bool settled = false;
  while (!settled && run.failure.empty()) {
    if (MsSince(start) > kLimitMs) {
      run.failure = "its page did not settle in " + std::to_string(static_cast<int>(kLimitMs / 1000)) + " s";
    } else if (!sys_test::Running(pid)) {
      run.failure = "it ended before its page settled";
    } else {
      if (!window) window = screen.WindowOf(pid);
      // The CPU time right after the band is read, its ink after that.
      Band band;
      if (window)
        band = screen.Read(window, program.pageTop, std::min(program.pageBottom, program.pageTop + kBandRows));
      const double ms = MsSince(start), cpuMs = tree.CpuMs();
      const Reading now{ms, cpuMs, Ink(band)};
      maxInk = std::max(maxInk, now.ink);
      // Once the ink has reached kLeastInk every later reading is kept, even one with less ink, so
      // the list has no gaps and stays sorted by time for the search below.
      if (maxInk >= kLeastInk) readings.push_back(now);
      // Settled: under kQuietCpuMs more CPU time since the reading
      // kQuietMs ago, whose time and CPU time are the settled page's.
      const auto quietFrom = std::upper_bound(readings.begin(), readings.end(), now.ms - kQuietMs,
                                              [](double ms, const Reading& r) { return ms < r.ms; });
      // Compares with the last reading at least kQuietMs old. At 650 ms that is the last one taken
      // by 150 ms; if the page first showed at 200 ms there is none yet, and the loop goes on.
      if (quietFrom != readings.begin() && now.cpuMs - std::prev(quietFrom)->cpuMs < kQuietCpuMs) {
        settled = true;
        run.settledMs = std::prev(quietFrom)->ms;
        run.settledCpuMs = std::prev(quietFrom)->cpuMs;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kReadEveryMs));
    }
  }
  if (settled) {
    // The paint time is that of the first reading with at least half the settled page's ink: with
    // 5000 at the end, the first with 2500 or more.
    const long pageInk = readings.back().ink;
    for (const Reading& r : readings)
      if (2 * r.ink >= pageInk) {
        run.paintMs = r.ms;
        run.paintCpuMs = r.cpuMs;
        break;
      }
    if (!program.ownReport.empty()) ReadOwnReport(folder / program.ownReport, program.ownReportLine, start, run);
  }

  // The quit key, and the end.
  const std::vector<pid_t> helpers = tree.Helpers();
  double helpersPeakKb = 0;
  // Each peak may fall at a different moment, so the sum can exceed what was in use at any one
  // time.
  for (pid_t helper : helpers) helpersPeakKb += PeakRssKb(helper);
  Clock::time_point quit = Clock::now();
  if (run.failure.empty()) {
    const std::string id = std::to_string(window);
    std::system(("timeout 10 xdotool windowfocus --sync " + id + " >/dev/null 2>&1").c_str());
    // Taken again so that the wait for focus, up to 10 s, is not counted as quitting time. After a
    // failure no key is sent, and the program is killed if it outlasts the 10 s below.
    quit = Clock::now();
    std::system(("xdotool key " + program.quitKeys + " >/dev/null 2>&1").c_str());
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (MsSince(quit) > 10000) {
      // An earlier failure is kept, as it is the first cause.
      if (run.failure.empty()) run.failure = "it did not end by its quit key";
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  run.quitMs = MsSince(quit);
  // The usage from wait4 covers the program and the children it waited for itself; EndHelpers adds
  // those still left. 1 s and 250000 us make 1250 ms.
  run.totalCpuMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0 + EndHelpers(helpers);
  run.peakRssMb = (static_cast<double>(usage.ru_maxrss) + helpersPeakKb) / 1024;
  return run;
}

// Takes a copy because it sorts. {3, 1, 2} gives 2, {4, 1, 3, 2} gives 2.5, and an empty list
// gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace program_run
