// The html5lib tree-construction inputs and a real page: every one builds
// and lays out at 1024 pixels; a few are kept as layout snapshots.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "tools/test_corpora.h"

namespace {


// Reads in binary mode so the bytes arrive without newline translation. A file that cannot be
// opened gives an empty string rather than an error, so callers have to check what they got.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The inputs of a tree-construction file: the lines between "#data" and the
// next line starting with "#errors" (or another section).
std::vector<std::string> DataBlocks(const std::string& file) {
  std::vector<std::string> blocks;
  std::istringstream in(file);
  std::string line;
  bool inData = false;
  std::string current;
  while (std::getline(in, line)) {
    // Any line starting with "#" closes the open block, and only an exact "#data" opens another,
    // so the lines of other sections are skipped. The lines "#data", "<p>", "x", "#errors" give
    // one block, "<p>\nx".
    if (line.starts_with("#")) {
      if (inData) blocks.push_back(current);
      inData = line == "#data";
      current.clear();
      continue;
    }
    if (inData) {
      if (!current.empty()) current += "\n";
      current += line;
    }
  }
  // A block still open at the end of the file has no section line after it to store it.
  if (inData) blocks.push_back(current);
  return blocks;
}

}  // namespace

TEST(Corpus, EveryHtml5libInputBuildsAndLaysOut) {
  int count = 0;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(corpora::Folder(corpora::kHtmlTrees)))
    if (entry.path().extension() == ".dat") files.push_back(entry.path());
  // Directory iteration has no specified order; sorting makes each run take the files in the same
  // sequence.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    for (const std::string& page : DataBlocks(ReadFile(path))) {
      auto doc = build_test::BuildPage(page);
      tree_test::LayOutDocument(*doc, 1024);
      ++count;
    }
  }
  // Without this floor, a folder with no .dat files would pass with nothing built.
  EXPECT_GT(count, 1000);
}

TEST(Corpus, RealPageBuildsAndLaysOut) {
  const std::string page = ReadFile(corpora::File(corpora::kHtmlPage, "go1.html"));
  ASSERT_FALSE(page.empty());
  auto doc = build_test::BuildPage(page);
  const int height = tree_test::LayOutDocument(*doc, 1024);
  EXPECT_GT(height, 1000);
  EXPECT_NE(build_test::AllText(*doc).find("Go 1"), std::string::npos);
}

TEST(Corpus, Snapshots) {
  struct Case {
    const char* file;
    // Zero-based index into the result of DataBlocks.
    int block;
    const char* snapshot;
  } cases[] = {
      {"tests1.dat", 0, "html5lib_tests1_0.txt"},      {"tests1.dat", 20, "html5lib_tests1_20.txt"},
      {"adoption01.dat", 3, "html5lib_adoption01_3.txt"}, {"blocks.dat", 10, "html5lib_blocks_10.txt"},
      {"entities01.dat", 5, "html5lib_entities01_5.txt"},
  };
  for (const Case& c : cases) {
    auto blocks = DataBlocks(ReadFile(corpora::File(corpora::kHtmlTrees, c.file)));
    // Guards the indexing below: block 20 needs at least 21 inputs. A failure ends the whole test,
    // so later cases do not run.
    ASSERT_GT(blocks.size(), static_cast<std::size_t>(c.block)) << c.file;
    auto doc = build_test::BuildPage(blocks[static_cast<std::size_t>(c.block)]);
    tree_test::LayOutDocument(*doc, 1024);
    EXPECT_TRUE(tree_test::MatchesExpected(tree_test::DumpLayout(*doc), c.snapshot)) << c.file << " " << c.block;
  }
}
