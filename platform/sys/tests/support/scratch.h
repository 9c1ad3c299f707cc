#pragma once
// Test helpers for programs started by the tests: a scratch folder, small
// shell scripts, and waiting for a file that a started program writes.

#include <cstdint>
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
// Waits for a file that another process writes whole (with the outer limit
// of every wait, sys_test::kHangSeconds).
std::string WaitForFile(const std::filesystem::path& file);

// The bytes this process has read from files and pipes so far (rchar of
// /proc/self/io): the difference across a call counts the reading it did.
std::uint64_t BytesReadSoFar();
// A file of `size` bytes that starts with `head` and holds zero bytes after
// it, made sparse (truncate), so that it takes no room on the disk.
void WriteSparseFile(const std::filesystem::path& file, const std::string& head, std::uint64_t size);

}  // namespace sys_test
