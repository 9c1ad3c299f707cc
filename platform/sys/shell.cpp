#include "platform/sys/shell.h"

#include <mutex>

#include "platform/sys/process.h"

namespace fs = std::filesystem;

namespace platform::sys {
namespace {

std::mutex handlerLock;
std::string handlerProgram = "xdg-open";

std::string Handler() {
  std::lock_guard<std::mutex> guard(handlerLock);
  return handlerProgram;
}

}  // namespace

void SetShellHandler(const std::string& program) {
  std::lock_guard<std::mutex> guard(handlerLock);
  handlerProgram = program;
}

bool ShellOpen(const std::string& target, const fs::path& workingFolder) {
  std::error_code ec;
  fs::path folder = workingFolder.empty() ? fs::current_path(ec) : workingFolder;
  // The desktop's own handler: a catalog is written by others, and a program
  // of that name in the program folder must not stand in for it.
  std::optional<fs::path> program = FindProgramOnPath(Handler());
  if (!program) return false;
  return StartDetached(*program, {target}, folder).has_value();
}

bool ShellExplore(const fs::path& folder) {
  return ShellOpen(folder.string(), folder);
}

}  // namespace platform::sys
