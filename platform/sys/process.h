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

// Where a program name is found: a name with a folder part is taken relative
// to `programFolder` (case-blind where the exact name is missing); a bare name
// is looked for in `programFolder` and then on PATH. Only regular executable
// files count.
std::optional<std::filesystem::path> FindProgram(const std::string& name,
                                                 const std::filesystem::path& programFolder);

// Starts `program` with `args` (argv[1..], UTF-8) in `workingFolder`. Returns
// the new process's id, or nothing (with errno set) when it could not be
// started.
std::optional<pid_t> StartDetached(const std::filesystem::path& program,
                                   const std::vector<std::string>& args,
                                   const std::filesystem::path& workingFolder);

// Waits until the process has ended or, on an X display, has shown a window,
// but at most `limit`. True when one of them happened in time.
bool WaitForInputIdle(pid_t pid, std::chrono::milliseconds limit);

// True while a process of that id exists.
bool ProcessRunning(pid_t pid);

}  // namespace platform::sys
