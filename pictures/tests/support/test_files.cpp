/*
 * Reads whole files and lists folders for tests; what cannot be opened gives an empty result
 * instead of an exception.
 */
#include "pictures/tests/support/test_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace pictures::testing {

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ListFiles(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // The size check comes first, since the subtraction would wrap for a name shorter than the
    // suffix. An empty suffix accepts every name.
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      names.push_back(name);
  }
  // Directory order is unspecified; sorting makes runs repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace pictures::testing
