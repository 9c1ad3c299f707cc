#pragma once
// Whole-file reads for tests and benchmarks.

#include <cstdint>
#include <string>
#include <vector>

namespace pictures::testing {

// The file's bytes; empty when it cannot be read.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
// File names (not paths) in a folder that end with `suffix`, sorted.
std::vector<std::string> ListFiles(const std::string& folder, const std::string& suffix);

}  // namespace pictures::testing
