/*
 * Gives tests scratch folders, small files and shell scripts, and pairs a recorder script with a
 * wait for the file it leaves.
 */
#include "platform/sys/tests/support/scratch.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "platform/sys/tests/support/x_session.h"

namespace fs = std::filesystem;

namespace sys_test {

ScratchFolder::ScratchFolder() {
  char pattern[] = "/tmp/sys_test_XXXXXX";
  path = ::mkdtemp(pattern);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  fs::remove_all(path, ec);
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& file, const std::string& content) {
  std::ofstream(file, std::ios::binary) << content;
}

void WriteScript(const fs::path& file, const std::string& body) {
  WriteFile(file, "#!/bin/sh\n" + body);
  fs::permissions(file, fs::perms::owner_all);
}

// The script writes its working folder, then one bracketed line per argument, so "a b" gives [a
// b]. The finished text is renamed into place, so WaitForFile never reads half a record.
void WriteRecorder(const fs::path& program, const fs::path& out) {
  WriteScript(program, "{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > \"" + out.string() +
                           ".tmp\"\nmv \"" + out.string() + ".tmp\" \"" + out.string() + "\"\n");
}

std::string WaitForFile(const fs::path& file) {
  PollUntil([&] { return fs::exists(file); });
  return ReadFile(file);
}

std::uint64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  for (std::string line; std::getline(io, line);) {
    // rchar counts bytes returned by read calls, cached or not; substr(6) skips the label.
    if (line.rfind("rchar:", 0) == 0) return std::stoull(line.substr(6));
  }
  return 0;
}

void WriteSparseFile(const fs::path& file, const std::string& head, std::uint64_t size) {
  WriteFile(file, head);
  // Growing adds zeros without writing them; a size below the head's length cuts the head.
  fs::resize_file(file, size);
}

}  // namespace sys_test
