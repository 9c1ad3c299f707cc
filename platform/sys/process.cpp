#include "platform/sys/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#ifdef PLATFORM_SYS_HAS_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#endif

extern char** environ;

namespace fs = std::filesystem;

namespace platform::sys {
namespace {

// Writes all of a small message; the pipe never blocks for these sizes.
void WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    size -= static_cast<size_t>(n);
  }
}

// What the helper processes tell the caller through the pipe.
struct StartReport {
  char kind;  // 'P': the program's process id; 'E': an error number
  int value;
};

// The fields of /proc/<pid>/stat after the program's name ("pid (name)
// state parent group session ..."; the name may hold anything); false when
// the process is gone.
bool ReadProcStat(pid_t pid, std::istringstream& fields) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!stat || !std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  fields.str(line.substr(close + 1));
  return true;
}

// The parent and the session of a process, from /proc; false when it is gone.
bool ParentAndSession(pid_t pid, pid_t& parent, pid_t& session) {
  std::istringstream rest;
  if (!ReadProcStat(pid, rest)) return false;
  char state = 0;
  long parentId = 0, group = 0, sessionId = 0;
  if (!(rest >> state >> parentId >> group >> sessionId)) return false;
  parent = static_cast<pid_t>(parentId);
  session = static_cast<pid_t>(sessionId);
  return true;
}

// True for the process itself and for its descendants: every process of
// the session it leads (a started program leads its own, and a session's
// id is not given to another process while it lasts), and every process
// whose line of parents leads to it.
bool OfFamily(pid_t candidate, pid_t pid) {
  for (int step = 0; step < 64 && candidate > 1; ++step) {
    if (candidate == pid) return true;
    pid_t parent = 0, session = 0;
    if (!ParentAndSession(candidate, parent, session)) return false;
    if (session == pid) return true;
    candidate = parent;
  }
  return false;
}

#ifdef PLATFORM_SYS_HAS_X11
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// The top-level windows of a display as they show, and the processes they
// belong to: a window's _NET_WM_PID where the program sets one, and the
// process of the client that made it where the server tells (the X-Resource
// extension), so a program that names no process is found too.
class WindowWatch {
 public:
  WindowWatch() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return;
    display_ = XOpenDisplay(name);
    if (!display_) return;
    previous_ = XSetErrorHandler(IgnoreXErrors);
    pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
    int event = 0, error = 0, major = 0, minor = 0;
    clientIds_ = XResQueryExtension(display_, &event, &error) && XResQueryVersion(display_, &major, &minor) &&
                 (major > 1 || (major == 1 && minor >= 2));
    // Windows made, mapped or reparented on the root wake the wait.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XFlush(display_);
  }
  ~WindowWatch() {
    if (!display_) return;
    XSync(display_, False);
    XSetErrorHandler(previous_);
    XCloseDisplay(display_);
  }
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

  // The connection's descriptor, -1 without a display.
  int Descriptor() const { return display_ ? ConnectionNumber(display_) : -1; }
  // Reads what the server sent; the events only wake the wait.
  void Drain() {
    if (!display_) return;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
    }
  }

  // True when a shown top-level window belongs to the process or to one of
  // its descendants. The windows on the root, and under a window manager
  // the program's windows inside its frames, are looked at.
  bool FamilyWindowShown(pid_t pid) {
    if (!display_) return false;
    const bool found = Search(DefaultRootWindow(display_), pid, 3);
    Drain();
    return found;
  }

 private:
  bool Search(Window parent, pid_t pid, int depth) {
    Window root = 0, parentOf = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, parent, &root, &parentOf, &children, &count)) return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      const pid_t owners[2] = {PropertyProcess(children[i]), ClientProcess(children[i])};
      for (pid_t owner : owners) found = found || (owner > 0 && OfFamily(owner, pid));
      // A frame of the window manager holds the program's window.
      if (!found && depth > 1) found = Search(children[i], pid, depth - 1);
    }
    if (children) XFree(children);
    return found;
  }

  pid_t PropertyProcess(Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t owner = 0;
    if (XGetWindowProperty(display_, window, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success && data) {
      if (format == 32 && count == 1) owner = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
      XFree(data);
    }
    return owner;
  }

  pid_t ClientProcess(Window window) {
    if (!clientIds_) return 0;
    XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    pid_t owner = 0;
    if (XResQueryClientIds(display_, 1, &spec, &count, &values) == Success) {
      for (long i = 0; i < count && owner <= 0; ++i) owner = XResGetClientPid(&values[i]);
      XResClientIdsDestroy(count, values);
    }
    return owner;
  }

  Display* display_ = nullptr;
  int (*previous_)(Display*, XErrorEvent*) = nullptr;
  Atom pidAtom_ = None;
  bool clientIds_ = false;
};
#else
class WindowWatch {
 public:
  int Descriptor() const { return -1; }
  void Drain() {}
  bool FamilyWindowShown(pid_t) { return false; }
};
#endif

// The pidfd calls, straight to the kernel (the C library's header for them
// lacks C++ linkage on this system).
int PidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u)); }
void PidfdSignal(int pidfd, int signal) { ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0u); }

// True when the process behind the pidfd ends within `milliseconds` (-1:
// however long it takes).
bool WaitUntilEnded(int pidfd, int milliseconds) {
  pollfd p{pidfd, POLLIN, 0};
  int ready;
  while ((ready = ::poll(&p, 1, milliseconds)) < 0 && errno == EINTR) {
  }
  return ready != 0;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> args;
  size_t i = 0, n = commandLine.size();
  while (true) {
    while (i < n && (commandLine[i] == ' ' || commandLine[i] == '\t')) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n) {
      char c = commandLine[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        size_t slashes = 0;
        while (i < n && commandLine[i] == '\\') {
          ++slashes;
          ++i;
        }
        if (i < n && commandLine[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
        continue;
      }
      if (c == '"') {
        if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
          arg += '"';  // "" inside quotes is one literal quote
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += c;
      ++i;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

bool IsProgramFile(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::access(path.c_str(), X_OK) == 0;
}

std::optional<fs::path> FindProgramOnPath(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
  if (name[0] == '/') return IsProgramFile(name) ? std::optional<fs::path>(name) : std::nullopt;
  if (name.find('/') != std::string::npos) return std::nullopt;
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const fs::path dir = dirs.substr(start, end - start);
    if (dir.is_absolute() && IsProgramFile(dir / name)) return dir / name;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<fs::path> FindProgram(const std::string& name, const fs::path& programFolder) {
  if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    fs::path candidate = name[0] == '/' ? fs::path(name) : programFolder / name;
    if (IsProgramFile(candidate)) return candidate;
    return std::nullopt;
  }
  if (IsProgramFile(programFolder / name)) return programFolder / name;
  return FindProgramOnPath(name);
}

std::optional<pid_t> StartDetached(const fs::path& program, const std::vector<std::string>& args,
                                   const fs::path& workingFolder) {
  // Everything the child needs is prepared before fork: after it only
  // async-signal-safe calls are made.
  std::string programText = program.string();
  std::string folderText = workingFolder.string();
  std::vector<char*> argv;
  argv.push_back(programText.data());
  std::vector<std::string> argCopies = args;
  for (std::string& a : argCopies) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;

  pid_t middle = ::fork();
  if (middle < 0) {
    int saved = errno;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    errno = saved;
    return std::nullopt;
  }
  if (middle == 0) {
    // The middle process starts the program and leaves at once, so the
    // program belongs to the system, which reaps it.
    ::close(pipeFds[0]);
    pid_t child = ::fork();
    if (child < 0) {
      StartReport report{'E', errno};
      WriteAll(pipeFds[1], &report, sizeof report);
      ::_exit(1);
    }
    if (child == 0) {
      ::setsid();
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::signal(SIGPIPE, SIG_DFL);
      if (!folderText.empty() && ::chdir(folderText.c_str()) != 0) {
        StartReport report{'E', errno};
        WriteAll(pipeFds[1], &report, sizeof report);
        ::_exit(127);
      }
      // None of the browser's descriptors reach the program.
      ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
      ::execve(programText.c_str(), argv.data(), environ);
      StartReport report{'E', errno};
      WriteAll(pipeFds[1], &report, sizeof report);
      ::_exit(127);
    }
    StartReport report{'P', static_cast<int>(child)};
    WriteAll(pipeFds[1], &report, sizeof report);
    ::_exit(0);
  }

  ::close(pipeFds[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  std::optional<pid_t> started;
  int error = 0;
  StartReport report{};
  while (true) {
    ssize_t got = ::read(pipeFds[0], &report, sizeof report);
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(sizeof report)) break;  // end: the program runs
    if (report.kind == 'P') started = report.value;
    if (report.kind == 'E') error = report.value;
  }
  ::close(pipeFds[0]);
  if (error != 0 || !started) {
    errno = error != 0 ? error : ECHILD;
    return std::nullopt;
  }
  return started;
}

bool ProcessRunning(pid_t pid) {
  if (pid <= 0) return false;
  std::istringstream fields;
  if (!ReadProcStat(pid, fields)) return ::kill(pid, 0) == 0 || errno == EPERM;
  char state = 0;
  if (!(fields >> state)) return true;
  return state != 'Z' && state != 'X';
}

bool WaitForInputIdle(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The program ending wakes the wait through its pidfd, windows made or
  // shown on the root through the display's connection; what neither tells
  // (a window shown inside a window manager's frame, a process id set on a
  // window after it showed) is looked for every 20 ms.
  const int pidfd = PidfdOpen(pid);
  WindowWatch windows;
  bool ready = false;
  while (!(ready = !ProcessRunning(pid) || windows.FamilyWindowShown(pid))) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wakers[2] = {{pidfd, POLLIN, 0}, {windows.Descriptor(), POLLIN, 0}};
    ::poll(wakers, 2, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 20)));
  }
  if (pidfd >= 0) ::close(pidfd);
  return ready;
}

std::optional<ChildProcess> ChildProcess::Start(const fs::path& program, const std::vector<std::string>& args,
                                                const fs::path& workingFolder) {
  std::string programText = program.string();
  std::vector<std::string> texts{programText};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, programText.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    errno = failed;
    return std::nullopt;
  }
  // Our child cannot have been reaped yet: the pidfd names it and no other.
  const int pidfd = PidfdOpen(pid);
  if (pidfd < 0) {
    const int saved = errno;
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    errno = saved;
    return std::nullopt;
  }
  return ChildProcess(pid, pidfd);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), pidfd_(std::exchange(other.pidfd_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Stop();
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::exchange(other.pidfd_, -1);
  }
  return *this;
}

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Running() const { return pidfd_ >= 0 && !WaitUntilEnded(pidfd_, 0); }

void ChildProcess::Stop() {
  if (pidfd_ < 0) return;
  if (Running()) {
    PidfdSignal(pidfd_, SIGTERM);
    if (!WaitUntilEnded(pidfd_, 1000)) {
      PidfdSignal(pidfd_, SIGKILL);
      WaitUntilEnded(pidfd_, -1);
    }
  }
  // Reaped through the pidfd too: a child that someone else reaped gives
  // ECHILD here, never another process's status.
  siginfo_t info{};
  while (::waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED) < 0 && errno == EINTR) {
  }
  ::close(pidfd_);
  pidfd_ = -1;
  pid_ = -1;
}

}  // namespace platform::sys
