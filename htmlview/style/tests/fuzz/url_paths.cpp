// Fuzz harness: the URL helpers (folder, combining, scheme, parts, n-th
// position), link URLs turned into file names, and the file resolver on a
// small catalog with mixed-case names.
//
// Input: a base, then optionally a line feed and a relative URL or name
// (without one the whole input is both).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "htmlview/style/url_helpers.h"
#include "htmlview/util/paths.h"
#include "platform/files/files.h"

namespace {

namespace fs = std::filesystem;

// A catalog root with a few folders and files, removed when the program ends.
class TCatalog {
 public:
  TCatalog() {
    std::string pattern = (platform::files::TempFolder() / "url_paths_fuzz.XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    Root = pattern;
    fs::create_directories(Root / "Pages" / "Sub");
    fs::create_directories(Root / "PICS");
    for (const char* name : {"index.htm", "Pages/Page.HTM", "Pages/Sub/style.css", "PICS/logo.gif"})
      std::ofstream(Root / name) << "x";
    platform::files::SetCatalogRoot(Root);
    fs::current_path(Root / "Pages");
  }
  ~TCatalog() {
    std::error_code error;
    fs::current_path(Root.parent_path(), error);
    fs::remove_all(Root, error);
  }
  fs::path Root;
};

// Resolves a name as a page's and as the user's; a page's name must stay
// inside the catalog root.
void Resolve(std::string_view name, const fs::path& root) {
  if (auto path = platform::files::ResolvePath(name, platform::files::TNameKind::Page)) {
    const fs::path below = path->lexically_normal().lexically_relative(root);
    if (below.empty() || *below.begin() == "..") std::abort();
    std::error_code error;
    [[maybe_unused]] const bool exists = fs::is_regular_file(*path, error);
  }
  if (auto path = platform::files::ResolvePath(name, platform::files::TNameKind::User)) {
    std::error_code error;
    [[maybe_unused]] const bool exists = fs::is_regular_file(*path, error);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TCatalog catalog;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t lf = input.find('\n');
  const std::string_view base = input.substr(0, lf);
  const std::string_view relative = lf == std::string_view::npos ? input : input.substr(lf + 1);

  UrlBase(input);
  const std::string combined = CombineUrl(UrlBase(base), relative);
  HasScheme(relative);
  UrlScheme(combined);
  SplitUrl(base);
  SplitUrl(combined);
  const int n = static_cast<int>(size % 7) - 3;
  NthPosition(base.substr(0, 2), relative, n);

  const std::string fileName = UrlToFilePath(relative);
  Resolve(fileName, catalog.Root);
  Resolve(ExpandDosPath(combined, "c:\\catalog"), catalog.Root);
  Resolve(base, catalog.Root);
  return 0;
}
