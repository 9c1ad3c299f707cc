// The bundled sample catalog stays whole: its settings name the start page,
// and every local file a page refers to is there.

#include <gtest/gtest.h>

#include <filesystem>
#include <cctype>
#include <string>
#include <vector>

#include "browser/settings_file.h"
#include "platform/sys/tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

const fs::path kCatalog = fs::path(PROJECT_ROOT_DIR) / "catalog";

// The quoted values of the HREF= and SRC= attributes of a page.
std::vector<std::string> References(const std::string& page) {
  std::vector<std::string> found;
  std::string upper = page;
  // Upper-casing byte by byte keeps the length, so positions found in `upper` hold in `page`, from
  // which the value is cut in its own spelling. The cast matters because toupper is undefined for
  // negative values.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* name : {"HREF=\"", "SRC=\""}) {
    for (size_t pos = upper.find(name); pos != std::string::npos; pos = upper.find(name, pos + 1)) {
      size_t start = pos + std::char_traits<char>::length(name);
      size_t end = page.find('"', start);
      // A value whose closing quote is missing is left out.
      if (end != std::string::npos) found.push_back(page.substr(start, end - start));
    }
  }
  return found;
}

}  // namespace

TEST(SampleCatalog, SettingsNameTheStartPage) {
  TIniFile ini(kCatalog / "Browser.ini");
  ASSERT_TRUE(ini.Loaded());
  std::string url = ini.ReadString("Common", "URL", "");
  // An empty URL fails too, since the path is then the catalog folder and not a regular file. The
  // sound below may be left empty.
  EXPECT_TRUE(fs::is_regular_file(kCatalog / url)) << url;
  std::string sound = ini.ReadString("Common", "Sound", "");
  EXPECT_TRUE(sound.empty() || fs::is_regular_file(kCatalog / sound)) << sound;
}

TEST(SampleCatalog, EveryLocalReferenceExists) {
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(kCatalog)) {
    std::string ext = entry.path().extension().string();
    if (ext != ".htm" && ext != ".css") continue;
    std::string page = sys_test::ReadFile(entry.path());
    for (std::string target : References(page)) {
      // Links within the page, web addresses and mail links name no file of the catalog.
      if (target.empty() || target[0] == '#' || target.find("://") != std::string::npos ||
          target.rfind("mailto:", 0) == 0)
        continue;
      // Drops the anchor: "a.htm#top" is checked as "a.htm".
      target = target.substr(0, target.find('#'));
      // Backslashes do not separate folders on Linux, so they are turned before the lookup.
      for (char& c : target)
        if (c == '\\') c = '/';
      EXPECT_TRUE(fs::exists(kCatalog / target)) << entry.path().filename() << ": " << target;
      ++checked;
    }
  }
  // Guards against passing with next to nothing checked: at least 21 references must have been
  // looked up.
  EXPECT_GT(checked, 20);
}
