// The movies the fuzzer saved for running too long, played through the
// harness's own body against what their size allows rather than against a
// clock: their records, unpacked into the temporary file, stay within the
// unpacking ratio of their bytes. A fix undone shows here in every build,
// where a time limit sees it only on a slow machine.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/movie/container.h"
#include "player/movie/tests/fuzz/play_movie.h"

namespace fs = std::filesystem;

namespace {

// The bytes this process has written to files so far (wchar of
// /proc/self/io): the difference across a call counts the writing it did.
std::uint64_t BytesWrittenSoFar() {
  std::ifstream io("/proc/self/io");
  for (std::string line; std::getline(io, line);)
    if (line.rfind("wchar:", 0) == 0) return std::stoull(line.substr(6));
  return 0;
}

TEST(SavedSlowInputs, MovieRecordsStayWithinTheUnpackingRatio) {
  const fs::path folder = PROJECT_ROOT_DIR "/player/movie/tests/fuzz/movie/crashers";
  int replayed = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("timeout-", 0) != 0) continue;
    SCOPED_TRACE(name);
    ++replayed;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(data.empty());
    const std::uint64_t before = BytesWrittenSoFar();
    movie_fuzz::PlayMovieFile(data.data(), data.size());
    // The movie itself goes into a file in memory first; then the records,
    // up to the ratio of the packed bytes and the last piece unpacked.
    EXPECT_LE(BytesWrittenSoFar() - before, data.size() * (kMaxUnpackRatio + 1) + 64 * 1024);
  }
  EXPECT_GE(replayed, 2);
}

}  // namespace
