#pragma once
// Test helpers for programs started by the tests: a scratch folder, small
// shell scripts, and waiting for a file that a started program writes.

#include <filesystem>
#include <string>

namespace sys_test {

// A fresh folder under /tmp, removed with everything in it at the end.
struct ScratchFolder {
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::filesystem::path path;
};

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& content);
// An executable shell script with that body.
void WriteScript(const std::filesystem::path& file, const std::string& body);
// A script that writes its working folder and then each argument in
// brackets, one a line, to `out` (whole, through a rename).
void WriteRecorder(const std::filesystem::path& program, const std::filesystem::path& out);
// Waits (up to 10 s) for a file that another process writes whole.
std::string WaitForFile(const std::filesystem::path& file);

}  // namespace sys_test
