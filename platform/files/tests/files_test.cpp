#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "platform/sys/tests/support/scratch.h"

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

// A page name and the path it must resolve to, below a folder.
struct NameCase {
  const char* name;
  fs::path expected;
};

void ExpectPageNames(std::initializer_list<NameCase> cases, const fs::path& folder) {
  for (const NameCase& c : cases) {
    auto path = ResolvePath(c.name, TNameKind::Page);
    ASSERT_TRUE(path) << c.name;
    EXPECT_EQ(fs::weakly_canonical(*path), fs::weakly_canonical(folder / c.expected)) << c.name;
  }
}

TEST_F(Resolver, MatchesWindowsNames) {
  ExpectPageNames({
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
  }, root);
  EXPECT_TRUE(FileExists("PAGES\\Index.HTM", TNameKind::Page));
  EXPECT_TRUE(DirectoryExists("pages\\SUB", TNameKind::User));
  EXPECT_FALSE(FileExists("pages", TNameKind::Page));
  EXPECT_EQ(ReadWholeFile("PAGES\\Index.HTM", TNameKind::Page).value_or(""), "<p>hello");
  EXPECT_FALSE(ReadWholeFile("pages\\none.htm", TNameKind::Page));
}

// Names are matched against a kept listing of a folder that has not changed
// for a while; a change to the folder is seen at the next look-up.
TEST_F(Resolver, CaseBlindMatchFollowsFolderChanges) {
  const fs::path sub = root / "pages" / "sub";
  const auto settle = [&] { fs::last_write_time(sub, fs::file_time_type::clock::now() - std::chrono::hours(1)); };
  settle();
  ExpectPageNames({{"pages\\sub\\a.gif", "pages/sub/A.gif"}, {"pages\\sub\\b.gif", "pages/sub/b.gif"}}, root);
  std::ofstream(sub / "B.GIF") << "GIF";
  fs::rename(sub / "A.gif", sub / "C.gif");
  ExpectPageNames({{"pages\\sub\\a.gif", "pages/sub/a.gif"},
                   {"pages\\sub\\b.gif", "pages/sub/B.GIF"},
                   {"pages\\sub\\c.gif", "pages/sub/C.gif"}}, root);
  settle();
  fs::remove(sub / "B.GIF");
  EXPECT_FALSE(FileExists("pages\\sub\\b.gif", TNameKind::Page));
  EXPECT_TRUE(FileExists("pages\\sub\\c.gif", TNameKind::Page));
}

TEST_F(Resolver, RefusesServerNamesAndNul) {
  for (TNameKind kind : {TNameKind::Page, TNameKind::User}) {
    EXPECT_FALSE(ResolvePath("\\\\server\\share\\a.htm", kind));
    EXPECT_FALSE(ResolvePath("//server/share/a.htm", kind));
    EXPECT_FALSE(ResolvePath(std::string_view("pages\\index.htm\0.gif", 20), kind));
    EXPECT_FALSE(FileExists("\\\\server\\a", kind));
  }
}

// The user may name any file; ".." in the user's names goes where it leads.
TEST_F(Resolver, UserNamesMayLeaveTheCatalog) {
  auto path = ResolvePath((root / "pages" / "index.htm").string(), TNameKind::User);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, root / "pages" / "index.htm");
  std::ofstream(root.parent_path() / (root.filename().string() + ".txt")) << "outside";
  const std::string sibling = "..\\" + root.filename().string() + ".txt";
  EXPECT_EQ(ReadWholeFile(sibling, TNameKind::User).value_or(""), "outside");
  // A page's name cannot reach it: ".." stops at the catalog root.
  EXPECT_FALSE(ReadWholeFile(sibling, TNameKind::Page));
  fs::remove(root.parent_path() / (root.filename().string() + ".txt"));
}

// As on a Windows drive, whose root ".." does not go above, a page's names
// never leave the catalog root; the drive root and "/" stand for it.
TEST_F(Resolver, PageNamesStayInTheCatalog) {
  const fs::path catalog = root / "pages";
  SetCatalogRoot(catalog);
  fs::current_path(catalog / "sub");
  std::ofstream(root / "secret.txt") << "secret";
  ExpectPageNames({
      {"\\..\\..\\..\\etc\\passwd", "etc/passwd"},
      {"/etc/passwd", "etc/passwd"},
      {"C:\\..\\secret.txt", "secret.txt"},
      {"..\\..\\secret.txt", "secret.txt"},
      {"..\\..\\..\\..\\INDEX.htm", "index.htm"},
      {"a.gif", "sub/A.gif"},                      // relative to the current folder
      {"..\\sub\\..\\..\\sub\\a.gif", "sub/A.gif"},
      {"/../../pages/../index.htm", "index.htm"},
  }, catalog);
  EXPECT_FALSE(ReadWholeFile("..\\..\\secret.txt", TNameKind::Page));
  EXPECT_FALSE(ReadWholeFile("/etc/passwd", TNameKind::Page));
  EXPECT_EQ(ReadWholeFile("..\\index.htm", TNameKind::Page).value_or(""), "<p>hello");

  // A current folder outside the catalog: relative page names start at its root.
  fs::current_path(root);
  EXPECT_EQ(ReadWholeFile("index.htm", TNameKind::Page).value_or(""), "<p>hello");
  EXPECT_FALSE(ReadWholeFile("secret.txt", TNameKind::Page));
  EXPECT_EQ(ReadWholeFile("secret.txt", TNameKind::User).value_or(""), "secret");
}

// A page's name taken from another root and start folder stays inside
// that root, as the catalog's names stay inside the catalog.
TEST_F(Resolver, PageNamesFromAFolderOfTheirOwn) {
  const fs::path pages = root / "pages";
  struct Case {
    const char* name;
    fs::path start;
    fs::path expected;
  } cases[] = {
      {"index.htm", pages, pages / "index.htm"},
      {"a.gif", pages / "sub", pages / "sub/A.gif"},
      {"..\\..\\..\\..\\etc\\passwd", pages / "sub", pages / "etc/passwd"},
      {"/etc/passwd", pages / "sub", pages / "etc/passwd"},
      {"C:\\..\\index.htm", pages / "sub", pages / "index.htm"},
      // A start folder outside the root: relative names start at the root.
      {"INDEX.htm", root, pages / "index.htm"},
  };
  for (const Case& c : cases) {
    auto path = ResolvePageName(c.name, pages, c.start);
    ASSERT_TRUE(path) << c.name;
    EXPECT_EQ(fs::weakly_canonical(*path), fs::weakly_canonical(c.expected)) << c.name;
  }
  EXPECT_FALSE(ResolvePageName("\\\\server\\a", pages, pages));
}

// A symbolic link inside the catalog is followed wherever it points: the
// catalog keeps its names inside, not the files they lead to.
TEST_F(Resolver, SymbolicLinksInsideTheCatalogAreFollowed) {
  const fs::path catalog = root / "pages";
  SetCatalogRoot(catalog);
  std::ofstream(root / "outside.txt") << "outside";
  fs::create_symlink(root / "outside.txt", catalog / "link.txt");
  EXPECT_EQ(ReadWholeFile("\\link.txt", TNameKind::Page).value_or(""), "outside");
  // Its path keeps the name it has inside the catalog, also through a
  // linked folder; a name that leaves the root by ".." stays outside.
  fs::create_directory_symlink(root, catalog / "up");
  EXPECT_EQ(CatalogNameOf(catalog / "link.txt").value_or("?"), "\\link.txt");
  EXPECT_EQ(CatalogNameOf(catalog / "up" / "outside.txt").value_or("?"), "\\up\\outside.txt");
  EXPECT_FALSE(CatalogNameOf(catalog / ".." / "outside.txt"));
  EXPECT_FALSE(CatalogNameOf(root / "outside.txt"));
}

// A document is read up to its first byte 0, and one larger than the limit
// is not read at all; the bytes the process reads count the work.
TEST_F(Resolver, DocumentsStopAtTheirEndAndHugeOnesAreNotRead) {
  const std::string head = "<HTML><BODY>48 bytes of a page, then zeros</BODY>";
  sys_test::WriteSparseFile(root / "zeros.htm", head + '\0' + "after", kMaxDocumentSize);
  sys_test::WriteSparseFile(root / "huge.htm", head, kMaxDocumentSize + 1);
  sys_test::WriteSparseFile(root / "sparse.htm", "", std::uint64_t{2} << 30);

  std::uint64_t before = sys_test::BytesReadSoFar();
  EXPECT_EQ(ReadDocumentFile("ZEROS.htm", TNameKind::Page).value_or("?"), head);
  EXPECT_LT(sys_test::BytesReadSoFar() - before, 256u * 1024);

  for (const auto& [name, size] : {std::pair{"huge.htm", kMaxDocumentSize + 1}, std::pair{"sparse.htm", std::uint64_t{2} << 30}}) {
    SCOPED_TRACE(name);
    before = sys_test::BytesReadSoFar();
    try {
      ReadDocumentFile(name, TNameKind::Page);
      ADD_FAILURE() << "read";
    } catch (const EFileTooLarge& e) {
      EXPECT_EQ(e.Size(), size);
      EXPECT_EQ(e.Limit(), kMaxDocumentSize);
      EXPECT_NE(std::string(e.what()).find(std::to_string(size)), std::string::npos) << e.what();
    }
    EXPECT_LT(sys_test::BytesReadSoFar() - before, 64u * 1024);
  }
  EXPECT_EQ(ReadDocumentFile("pages\\index.htm", TNameKind::Page).value_or(""), "<p>hello");
  EXPECT_FALSE(ReadDocumentFile("pages\\none.htm", TNameKind::Page));
  EXPECT_FALSE(ReadDocumentFile("pages", TNameKind::Page));
}

// Any other file (a picture, a style sheet) is read whole, zero bytes and
// all, up to 64 MB; a larger one is not read at all and counts as missing.
// The limit stands here as a number, so that a change of it shows.
TEST_F(Resolver, WholeFilesPastTheLimitAreNotRead) {
  constexpr std::uint64_t k64MB = 67'108'864;
  const std::string head = std::string("GIF89a\0\x01", 8) + "picture";
  struct Case {
    const char* name;
    std::uint64_t size;
    bool read;
  };
  const Case cases[] = {
      {"small.gif", head.size(), true},
      {"exact.gif", k64MB, true},
      {"over.gif", k64MB + 1, false},
      {"sparse.css", std::uint64_t{2} << 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys_test::WriteSparseFile(root / c.name, head, c.size);
    const std::uint64_t before = sys_test::BytesReadSoFar();
    const std::optional<std::string> content = ReadWholeFile(c.name, TNameKind::Page);
    ASSERT_EQ(content.has_value(), c.read);
    if (!c.read) {
      EXPECT_LT(sys_test::BytesReadSoFar() - before, 64u * 1024);
      continue;
    }
    EXPECT_EQ(content->size(), c.size);
    EXPECT_EQ(content->substr(0, head.size()), head);
  }
}

// A document of exactly 8 MB is read whole; one byte more is too large,
// and the message names its size. The limit stands here as a number, not as
// the constant, so that a change of it shows.
TEST_F(Resolver, DocumentsOfExactly8MegabytesAreReadAndOneByteMoreIsNot) {
  constexpr std::uint64_t k8MB = 8'388'608;
  const std::string page(k8MB, 'x');
  sys_test::WriteFile(root / "exact.htm", page);
  sys_test::WriteFile(root / "over.htm", page + 'x');
  const std::optional<std::string> exact = ReadDocumentFile("exact.htm", TNameKind::Page);
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->size(), k8MB);
  EXPECT_EQ(exact->back(), 'x');
  try {
    ReadDocumentFile("over.htm", TNameKind::Page);
    ADD_FAILURE() << "read";
  } catch (const EFileTooLarge& e) {
    EXPECT_EQ(e.Size(), k8MB + 1);
    EXPECT_EQ(std::string(e.what()), "Can't read file: over.htm (8388609 bytes, more than 8 MB)");
  }
}

// The head of a file: at most as many bytes as asked for, and whether
// there was more.
TEST_F(Resolver, FileHeadsAreCut) {
  sys_test::WriteSparseFile(root / "long.ini", "[Common]\n", 3 << 20);
  bool cut = false;
  const std::uint64_t before = sys_test::BytesReadSoFar();
  std::optional<std::string> head = ReadPathHead(root / "long.ini", 1 << 20, &cut);
  EXPECT_LT(sys_test::BytesReadSoFar() - before, (1u << 20) + 128u * 1024);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->size(), 1u << 20);
  EXPECT_EQ(head->substr(0, 9), "[Common]\n");
  EXPECT_TRUE(cut);
  EXPECT_EQ(ReadPathHead(root / "pages" / "index.htm", 1 << 20, &cut).value_or(""), "<p>hello");
  EXPECT_FALSE(cut);
  EXPECT_EQ(ReadPathHead(root / "pages" / "index.htm", 3, &cut).value_or(""), "<p>");
  EXPECT_TRUE(cut);
  // Exactly as many bytes as asked for, across read blocks, and one more.
  for (const std::uint64_t size : {std::uint64_t{1} << 20, (std::uint64_t{1} << 20) + 1}) {
    SCOPED_TRACE(size);
    sys_test::WriteFile(root / "exact.ini", std::string(size, 'k'));
    EXPECT_EQ(ReadPathHead(root / "exact.ini", 1 << 20, &cut).value_or("").size(), 1u << 20);
    EXPECT_EQ(cut, size > (1u << 20));
  }
  EXPECT_FALSE(ReadPathHead(root / "none.ini", 10));
}

TEST(Files, ProgramAndTempFolder) {
  EXPECT_TRUE(fs::exists(ProgramFile()));
  EXPECT_TRUE(fs::is_directory(TempFolder()));
}
