#pragma once
// Programs started on behalf of a page: without a shell, detached from the
// browser (reaped by the system, never a zombie of ours), with none of our
// descriptors, and a wait until they are ready for input.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::sys {

// Splits a command line by the Windows rules: blanks and tabs separate
// arguments, double quotes group, 2n backslashes before a quote give n
// backslashes and an open or closed quote, 2n+1 give n backslashes and a
// literal quote, other backslashes stand as they are.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// True for a regular file that may be run.
bool IsProgramFile(const std::filesystem::path& path);

// A program the system provides: an absolute name as it stands, a bare name
// in the absolute folders of PATH (a relative one would name a folder of
// wherever the program runs); nothing for any other name. Only regular
// executable files count.
std::optional<std::filesystem::path> FindProgramOnPath(const std::string& name);

// Where a program name is found: a name with a folder part is taken relative
// to `programFolder`; a bare name is looked for in `programFolder` and then
// on PATH. Only regular executable files count.
std::optional<std::filesystem::path> FindProgram(const std::string& name,
                                                 const std::filesystem::path& programFolder);

// Starts `program` with `args` (argv[1..], UTF-8) in `workingFolder`. Returns
// the new process's id, or nothing (with errno set) when it could not be
// started.
std::optional<pid_t> StartDetached(const std::filesystem::path& program,
                                   const std::vector<std::string>& args,
                                   const std::filesystem::path& workingFolder);

// Waits until the process has ended or, on an X display, a top-level window
// of the process or of one of its descendants shows (a window whose
// _NET_WM_PID or whose client's process, as the server tells it, is one of
// them), but at most `limit`. True when one of them happened in time.
bool WaitForInputIdle(pid_t pid, std::chrono::milliseconds limit);

// True while a process of that id exists.
bool ProcessRunning(pid_t pid);

// A program started as our own child, for programs that we stop ourselves
// (the start sound's player). A process id alone is no handle: once the
// program has ended and been reaped, the id can belong to any other process.
// The child is named by a pidfd taken right after its start, while it cannot
// have been reaped yet, so a signal or a wait through it reaches that child or
// nothing. The child runs in its own session with none of our descriptors,
// its standard streams on /dev/null. One that ends by itself stays unreaped
// until it is stopped or the handle goes.
class ChildProcess {
 public:
  // Starts `program` with `args` in `workingFolder`; nothing (with errno set)
  // when it could not be started.
  static std::optional<ChildProcess> Start(const std::filesystem::path& program,
                                           const std::vector<std::string>& args,
                                           const std::filesystem::path& workingFolder);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Stops the child.
  ~ChildProcess();

  bool Running() const;
  // Ends the child (SIGTERM, SIGKILL when it has not gone within a second)
  // and reaps it; a child that already ended is only reaped.
  void Stop();

 private:
  ChildProcess(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  pid_t pid_ = -1;
  int pidfd_ = -1;
};

}  // namespace platform::sys
