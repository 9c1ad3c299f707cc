#pragma once
// Figures of running processes read from /proc, for the whole-program
// benchmark: CPU time, peak memory and the processes a program started.
// Processes on the machine start and end all the while: one that has ended
// by the time its files are read gives no figures (zero, nothing), never an
// error.

#include <sys/types.h>

#include <string>
#include <vector>

namespace program_run {

// The whole text of a file of /proc (or any file); what could be read of it
// when reading fails part-way (the process it describes has ended), and an
// empty text when it cannot be opened.
std::string ReadText(const std::string& file);

// The CPU time of the process in milliseconds: the scheduler's nanoseconds
// summed over its threads, or the clock ticks of /proc/<pid>/stat when those
// are more (they keep the time of threads that have ended too, in steps of
// 10 ms). 0 for a process that has ended.
double ProcessCpuMs(pid_t pid);

// Every process that `pid` started, and those they started, parents first.
std::vector<pid_t> Descendants(pid_t pid);

// The peak resident size of a running process, in kB (0 when it has ended).
double PeakRssKb(pid_t pid);

}  // namespace program_run
