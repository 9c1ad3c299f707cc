/*
 * Reads process figures out of /proc as text, afresh on each call, with no state kept in between.
 * ReadText fetches a file whole and StatFields splits the stat line; the CPU time and the process
 * tree are built on both. A process that ends midway yields empty text, which turns into zeros or
 * missing entries.
 */
#include "browser/program/tests/support/process_figures.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>

namespace program_run {

namespace {

// The fields of /proc/<pid>/stat after the command's name: the first is the
// state (field 3). None for a process that has ended.
std::vector<std::string> StatFields(pid_t pid) {
  const std::string text = ReadText("/proc/" + std::to_string(pid) + "/stat");
  // The command's name may itself hold blanks and parentheses, so the last ')' ends it, not the
  // first.
  const std::size_t close = text.rfind(')');
  std::vector<std::string> fields;
  // Without this length check substr would throw on a text cut right after the name.
  if (close == std::string::npos || close + 2 > text.size()) return fields;
  std::istringstream in(text.substr(close + 2));
  for (std::string f; in >> f;) fields.push_back(f);
  return fields;
}

double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace

std::string ReadText(const std::string& file) {
  // Read by the system's calls: a stream of the standard library throws when
  // a read fails after the file opened (ESRCH from a process that ended).
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(fd);
  return text;
}

double ProcessCpuMs(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  double ns = 0;
  if (DIR* dir = opendir(tasks.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      // Number stops at the first blank, so only the first figure of schedstat counts: the
      // thread's time on the CPU.
      ns += Number(ReadText(tasks + "/" + entry->d_name + "/schedstat"));
    }
    closedir(dir);
  }
  const std::vector<std::string> f = StatFields(pid);
  // Fields start at 3, so f[11] and f[12] are fields 14 and 15, user and system ticks: 7 + 5 ticks
  // at 100 a second give 120 ms.
  const double ticksMs =
      f.size() < 13 ? 0 : (Number(f[11]) + Number(f[12])) * 1000 / static_cast<double>(sysconf(_SC_CLK_TCK));
  return std::max(ns / 1e6, ticksMs);
}

std::vector<pid_t> Descendants(pid_t pid) {
  std::multimap<pid_t, pid_t> children;
  if (DIR* dir = opendir("/proc")) {
    while (dirent* entry = readdir(dir)) {
      const pid_t child = static_cast<pid_t>(std::atoi(entry->d_name));
      // Entries that are not processes, such as "self", convert to 0 and are passed over.
      if (child <= 0) continue;
      const std::vector<std::string> f = StatFields(child);
      if (f.size() > 1) children.emplace(static_cast<pid_t>(std::atoi(f[1].c_str())), child);
    }
    closedir(dir);
  }
  std::vector<pid_t> found{pid};
  // The list doubles as the queue: it grows while it is walked, hence an index, which stays good
  // when the vector reallocates. The starting pid leads it and is dropped at the end.
  for (std::size_t i = 0; i < found.size(); ++i) {
    const auto range = children.equal_range(found[i]);
    for (auto it = range.first; it != range.second; ++it) found.push_back(it->second);
  }
  found.erase(found.begin());
  return found;
}

double PeakRssKb(pid_t pid) {
  const std::string status = ReadText("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("VmHWM:");
  return at == std::string::npos ? 0 : std::atof(status.c_str() + at + 6);
}

}  // namespace program_run
