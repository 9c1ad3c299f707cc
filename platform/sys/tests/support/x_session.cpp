#include "platform/sys/tests/support/x_session.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace sys_test {

namespace {

using Clock = std::chrono::steady_clock;

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

int FieldAfter(const std::string& text, const std::string& label) {
  std::size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

std::string Failed(const std::string& what) { return what + ": " + std::strerror(errno); }

// Moves this thread, and so every process it starts afterwards, into a
// network and a mount namespace of its own. An X server's names are its
// abstract socket (in the network namespace), its socket file in
// /tmp/.X11-unix and the compiled keymap it writes to /var/lib/xkb under its
// display number; each gets a private copy here. No other X server, and no
// client started by hand on a display number, can meet the display then.
// Empty when done; "unavailable: ..." when the system does not let this
// process make namespaces (it runs unprivileged), which leaves everything
// as it was; any other text is a failure.
std::string EnterPrivateNamespaces() {
  if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) return Failed("unavailable: unshare");
  // Mounts made from here on stay in this namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Failed("making the mounts private");
  for (const char* dir : {"/tmp/.X11-unix", "/var/lib/xkb"}) {
    if (mkdir(dir, 01777) != 0 && errno != EEXIST) return Failed(std::string("creating ") + dir);
    if (mount("tmpfs", dir, "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777,size=4m") != 0)
      return Failed(std::string("a private ") + dir);
  }
  return "";
}

}  // namespace

std::string VirtualDisplay::Start(int width, int height) {
  static const std::string isolation = EnterPrivateNamespaces();
  if (isolation.rfind("unavailable:", 0) == 0) {
    std::fprintf(stderr, "The virtual display shares the machine's X display numbers (%s).\n", isolation.c_str());
  } else if (!isolation.empty()) {
    return "no private namespaces for Xvfb: " + isolation;
  }
  int fds[2];
  if (pipe(fds) != 0) return "no pipe for Xvfb";
  // -noreset: by default the server resets when its last client leaves and
  // drops every connection still in its set-up, such as a program starting
  // while a short-lived xdotool or xwininfo of the test disconnects.
  std::vector<std::string> args{"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
                                "-nolisten", "tcp",        "-noreset"};
  std::vector<char*> argv = Pointers(args);
  // The server goes with the thread that started it, also when a signal or
  // a test's time-out ends the test program: no X server outlives its test.
  const pid_t parent = getpid();
  m_pid = fork();
  if (m_pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    close(fds[0]);
    execvp("Xvfb", argv.data());
    _exit(127);
  }
  close(fds[1]);
  if (m_pid < 0) {
    close(fds[0]);
    m_pid = -1;
    return "Xvfb could not be started";
  }
  // The server writes its display number once it accepts connections.
  std::string number;
  auto end = Clock::now() + std::chrono::seconds(kHangSeconds);
  while (Clock::now() < end && number.find('\n') == std::string::npos) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 500) <= 0) continue;
    char buffer[32];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) return "Xvfb gave no display number";
  std::string display = ":";
  display += number.substr(0, number.find('\n'));
  setenv("DISPLAY", display.c_str(), 1);
  unsetenv("XAUTHORITY");
  // A Latin and a Cyrillic group, before any program connects: xdotool then
  // types letters of either by switching the group. For a letter missing
  // from the map it would bind it to a spare key for that one key press and
  // unbind it, and a busy program reads the map again only after the
  // unbinding, taking the press for another letter or for none.
  if (std::system("setxkbmap -layout us,ru >/dev/null 2>&1") != 0) return "setxkbmap could not set the keyboard map";
  return "";
}

std::string VirtualDisplay::Ended() const {
  if (m_pid <= 0) return "not started";
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) return "";
  if (info.si_code == CLD_EXITED) return "Xvfb exited with code " + std::to_string(info.si_status);
  return "Xvfb was ended by signal " + std::to_string(info.si_status);
}

void VirtualDisplay::Stop() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  int status = 0;
  waitpid(m_pid, &status, 0);
  m_pid = -1;
}

std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("LSAN_OPTIONS=", 0) != 0 &&
        entry.rfind("ASAN_OPTIONS=", 0) != 0)
      env.push_back(entry);
  }
  env.push_back(std::string("LSAN_OPTIONS=print_suppressions=0:suppressions=") + X_SESSION_LSAN_SUPPRESSIONS);
  const char* inherited = std::getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=") + (inherited ? inherited : "") + ":strict_string_checks=0");
  for (const std::string& e : extra) {
    std::string name = e.substr(0, e.find('=') + 1);
    env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& x) { return x.rfind(name, 0) == 0; }),
              env.end());
    env.push_back(e);
  }
  return env;
}

pid_t Launch(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& environment) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv = Pointers(all);
  std::vector<std::string> envTexts = environment;
  std::vector<char*> env = Pointers(envTexts);
  pid_t pid = -1;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
  return pid;
}

namespace {

// Waits for the process to end, at most that long, then kills it.
int WaitForExit(pid_t pid, int seconds) {
  auto end = Clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (Clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

int WaitFor(pid_t pid, int seconds) { return WaitForExit(pid, std::max(seconds, kHangSeconds)); }

bool Running(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  // Only a child of ours that nobody has reaped: once reaped, its id may
  // already belong to any other process (another test's X server).
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return;
  kill(pid, SIGTERM);
  // Nothing is judged by how it ends: one that takes long goes by force.
  WaitForExit(pid, 10);
}

bool PollUntil(const std::function<bool()>& check, int seconds) {
  auto end = Clock::now() + std::chrono::seconds(std::max(seconds, kHangSeconds));
  while (!check()) {
    if (Clock::now() > end) return check();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::uint32_t ScreenShot::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return pixels[static_cast<std::size_t>(y) * width + x];
}

long ScreenShot::Count(std::uint32_t rgb) const {
  return static_cast<long>(std::count(pixels.begin(), pixels.end(), rgb));
}

long ScreenShot::CountIn(std::uint32_t rgb, int left, int top, int right, int bottom) const {
  long n = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, width); ++x)
      if (pixels[static_cast<std::size_t>(y) * width + x] == rgb) ++n;
  return n;
}

ScreenShot Shoot(const std::string& folder) {
  ScreenShot screen;
  std::string shot = folder + "/screen.ppm";
  std::string command = "import -window root -depth 8 '" + shot + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return screen;
  std::ifstream in(shot, std::ios::binary);
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A PPM: "P6", width, height, 255, each after white space, then one white space byte.
  std::size_t pos = 0;
  long fields[4] = {0, 0, 0, 0};
  for (long& field : fields) {
    while (pos < data.size() && std::isspace(data[pos])) ++pos;
    if (pos < data.size() && data[pos] == 'P') pos += 2;
    while (pos < data.size() && std::isdigit(data[pos])) field = field * 10 + (data[pos++] - '0');
  }
  ++pos;
  if (fields[1] <= 0 || fields[2] <= 0 || fields[1] > 16384 || fields[2] > 16384) return screen;
  std::size_t count = static_cast<std::size_t>(fields[1]) * static_cast<std::size_t>(fields[2]);
  if (data.size() < pos + count * 3) return screen;
  screen.width = static_cast<int>(fields[1]);
  screen.height = static_cast<int>(fields[2]);
  screen.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i, pos += 3)
    screen.pixels[i] = (std::uint32_t{data[pos]} << 16) | (std::uint32_t{data[pos + 1]} << 8) | data[pos + 2];
  return screen;
}

WindowInfo Inspect(const std::string& id) {
  WindowInfo info;
  if (id.empty()) return info;
  std::string text = Capture("xwininfo -id " + id + " 2>/dev/null");
  if (text.find("Map State:") == std::string::npos) return info;
  info.exists = true;
  info.viewable = text.find("Map State: IsViewable") != std::string::npos;
  info.x = FieldAfter(text, "Absolute upper-left X:");
  info.y = FieldAfter(text, "Absolute upper-left Y:");
  info.width = FieldAfter(text, "Width:");
  info.height = FieldAfter(text, "Height:");
  return info;
}

std::string Describe(const WindowInfo& w) {
  std::ostringstream out;
  out << (w.exists ? (w.viewable ? "viewable" : "not viewable") : "no window") << " at " << w.x << "," << w.y << " "
      << w.width << "x" << w.height;
  return out.str();
}

std::vector<std::string> WindowsOf(pid_t pid) {
  std::istringstream lines(Capture("xdotool search --pid " + std::to_string(pid) + " 2>/dev/null"));
  std::vector<std::string> ids;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) ids.push_back(line);
  return ids;
}

std::string WindowNamed(pid_t pid, const std::string& pattern) {
  std::istringstream lines(
      Capture("xdotool search --all --pid " + std::to_string(pid) + " --name '" + pattern + "' 2>/dev/null"));
  std::string line;
  std::getline(lines, line);
  return line;
}

std::string ShownWindowMatching(pid_t pid, const std::string& pattern) {
  std::istringstream lines(
      Capture("xdotool search --all --pid " + std::to_string(pid) + " --name '" + pattern + "' 2>/dev/null"));
  for (std::string id; std::getline(lines, id);)
    if (!id.empty() && Inspect(id).viewable) return id;
  return "";
}

std::string ShownWindowNamed(pid_t pid, const std::string& name, const std::string& except) {
  for (const std::string& id : WindowsOf(pid))
    if (id != except && WindowName(id) == name && Inspect(id).viewable) return id;
  return "";
}

std::string FocusedWindow() {
  std::string id = Capture("xdotool getwindowfocus 2>/dev/null");
  while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
  return id;
}

std::string WindowName(const std::string& id) {
  if (id.empty()) return "";
  // _NET_WM_NAME(UTF8_STRING) = "text"; xprop writes bytes it will not print
  // as octal escapes.
  std::string text = Capture("xprop -id " + id + " _NET_WM_NAME 2>/dev/null");
  std::size_t open = text.find('"'), close = text.rfind('"');
  if (open == std::string::npos || close <= open) return "";
  std::string name;
  for (std::size_t i = open + 1; i < close; ++i) {
    if (text[i] == '\\' && i + 3 < close && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      name.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 3), nullptr, 8)));
      i += 3;
    } else if (text[i] == '\\' && i + 1 < close) {
      name.push_back(text[++i]);
    } else {
      name.push_back(text[i]);
    }
  }
  return name;
}

WindowManager::WindowManager(bool wanted) {
  if (!wanted) return;
  if (std::system("command -v openbox >/dev/null 2>&1") != 0) {
    missing = true;
    return;
  }
  std::string name = "openbox";
  char* argv[] = {name.data(), nullptr};
  if (posix_spawnp(&m_pid, "openbox", nullptr, nullptr, argv, environ) != 0) {
    m_pid = -1;
    ready = false;
    return;
  }
  // Running once it has taken the windows already there and listed them on
  // the root window (an empty list too): it announces itself earlier, but a
  // window mapped between that and its list may be lost.
  ready = PollUntil([] {
    return Capture("xprop -root _NET_CLIENT_LIST 2>/dev/null").find("window id") != std::string::npos;
  });
}

WindowManager::~WindowManager() { Stop(m_pid); }

namespace {

// Gives the window the keyboard focus and waits until the X server reports
// it there: keys sent before that go to whichever window had it. A window
// manager may take a moment to let a new window have it, so the request is
// made again while the wait lasts.
void Focus(const std::string& id) {
  PollUntil([&] {
    std::system(("xdotool windowfocus " + id + " >/dev/null 2>&1").c_str());
    return FocusedWindow() == id;
  });
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

void PressKeys(const std::string& id, const std::string& keys) {
  Focus(id);
  std::system(("xdotool key --clearmodifiers " + keys + " >/dev/null 2>&1").c_str());
}

void TypeText(const std::string& id, const std::string& text) {
  Focus(id);
  std::system(("xdotool type --delay 50 " + Quoted(text) + " >/dev/null 2>&1").c_str());
}

bool PointerAt(int x, int y) {
  return Capture("xdotool getmouselocation --shell 2>/dev/null")
             .find("X=" + std::to_string(x) + "\nY=" + std::to_string(y) + "\n") != std::string::npos;
}

bool MoveTo(int x, int y) {
  // The wait is for the server to have the pointer there: none at all when
  // it is there already (xdotool's own wait for a move would wait out its
  // time then). The move is asked again while the wait lasts.
  const std::string move = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " >/dev/null 2>&1";
  return PollUntil([&] { return PointerAt(x, y) || (std::system(move.c_str()), PointerAt(x, y)); });
}

bool ClickAt(int x, int y) {
  const bool there = MoveTo(x, y);
  std::system("xdotool click 1 >/dev/null 2>&1");
  return there;
}

}  // namespace sys_test
