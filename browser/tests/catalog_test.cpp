// The bundled sample catalog stays whole: its settings name the start page,
// and every local file a page refers to is there.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "browser/settings_file.h"
#include "platform/sys/tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {
const fs::path kCatalog = fs::path(PROJECT_ROOT_DIR) / "catalog";
}

TEST(SampleCatalog, SettingsNameTheStartPage) {
  TIniFile ini(kCatalog / "Browser.ini");
  ASSERT_TRUE(ini.Loaded());
  std::string url = ini.ReadString("Common", "URL", "");
  EXPECT_TRUE(fs::is_regular_file(kCatalog / url)) << url;
  std::string sound = ini.ReadString("Common", "Sound", "");
  EXPECT_TRUE(sound.empty() || fs::is_regular_file(kCatalog / sound)) << sound;
}

TEST(SampleCatalog, EveryLocalReferenceExists) {
  std::regex reference(R"((?:HREF|SRC)\s*=\s*"([^"]*)\")", std::regex::icase);
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(kCatalog)) {
    std::string ext = entry.path().extension().string();
    if (ext != ".htm" && ext != ".css") continue;
    std::string page = sys_test::ReadFile(entry.path());
    for (std::sregex_iterator it(page.begin(), page.end(), reference), end; it != end; ++it) {
      std::string target = (*it)[1];
      if (target.empty() || target[0] == '#' || target.find("://") != std::string::npos ||
          target.rfind("mailto:", 0) == 0)
        continue;
      target = target.substr(0, target.find('#'));
      for (char& c : target)
        if (c == '\\') c = '/';
      EXPECT_TRUE(fs::exists(kCatalog / target)) << entry.path().filename() << ": " << target;
      ++checked;
    }
  }
  EXPECT_GT(checked, 20);
}
