#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace platform::files;

class Resolver : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/resolverXXXXXX";
    root = mkdtemp(pattern);
    fs::create_directories(root / "pages" / "sub");
    std::ofstream(root / "pages" / "index.htm") << "<p>hello";
    std::ofstream(root / "pages" / "sub" / "A.gif") << "GIF";
    // "Каталог.htm" in UTF-8 on disk.
    std::ofstream(root / "\xD0\x9A\xD0\xB0\xD1\x82\xD0\xB0\xD0\xBB\xD0\xBE\xD0\xB3.htm") << "x";
    previous = fs::current_path();
    fs::current_path(root);
    SetCatalogRoot(root);
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(root);
  }
  fs::path root, previous;
};

TEST_F(Resolver, MatchesWindowsNames) {
  struct Case {
    const char* name;
    fs::path expected;
  } cases[] = {
      {"PAGES\\Index.HTM", "pages/index.htm"},
      {"pages/sub/a.GIF", "pages/sub/A.gif"},
      {"C:\\pages\\index.htm", "pages/index.htm"},
      {"\\Pages\\index.htm", "pages/index.htm"},
      {"d:pages\\index.htm", "pages/index.htm"},
      {"pages\\.\\sub\\..\\index.htm", "pages/index.htm"},
      // Code page 1251 "каталог.htm" matches the UTF-8 name on disk.
      {"\xEA\xE0\xF2\xE0\xEB\xEE\xE3.htm", "\xD0\x9A\xD0\xB0\xD1\x82\xD0\xB0\xD0\xBB\xD0\xBE\xD0\xB3.htm"},
      // Missing parts keep the name's spelling.
      {"pages\\New\\x.htm", "pages/New/x.htm"},
  };
  for (const auto& c : cases) {
    auto path = ResolvePath(c.name);
    ASSERT_TRUE(path) << c.name;
    EXPECT_EQ(fs::weakly_canonical(*path), fs::weakly_canonical(root / c.expected)) << c.name;
  }
  EXPECT_TRUE(FileExists("PAGES\\Index.HTM"));
  EXPECT_TRUE(DirectoryExists("pages\\SUB"));
  EXPECT_FALSE(FileExists("pages"));
  EXPECT_EQ(ReadWholeFile("PAGES\\Index.HTM").value_or(""), "<p>hello");
  EXPECT_FALSE(ReadWholeFile("pages\\none.htm"));
}

TEST_F(Resolver, RefusesServerNamesAndNul) {
  EXPECT_FALSE(ResolvePath("\\\\server\\share\\a.htm"));
  EXPECT_FALSE(ResolvePath("//server/share/a.htm"));
  EXPECT_FALSE(ResolvePath(std::string_view("pages\\index.htm\0.gif", 20)));
  EXPECT_FALSE(FileExists("\\\\server\\a"));
}

TEST_F(Resolver, AbsolutePosixPathsStay) {
  auto path = ResolvePath((root / "pages" / "index.htm").string());
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, root / "pages" / "index.htm");
}

TEST(Files, ProgramAndTempFolder) {
  EXPECT_TRUE(fs::exists(ProgramFile()));
  EXPECT_TRUE(fs::is_directory(TempFolder()));
}
