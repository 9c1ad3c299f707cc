// Fuzz harness: the settings file reader (sections, keys, blanks, quotes,
// numbers, UTF-8 or code page 1251, the head it reads) and the relative-path
// rule of the paths it gives.
//
// Input: the bytes of a settings file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "browser/settings_file.h"
#include "platform/files/files.h"

namespace {

namespace fs = std::filesystem;

// The file the input is written to, removed when the program ends.
class TSettingsFile {
 public:
  TSettingsFile() {
    std::string pattern = (platform::files::TempFolder() / "settings_fuzz.XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    Folder = pattern;
    File = Folder / "Browser.ini";
  }
  ~TSettingsFile() {
    std::error_code error;
    fs::remove_all(Folder, error);
  }
  fs::path Folder, File;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TSettingsFile settings;
  std::ofstream(settings.File, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const TIniFile ini(settings.File);
  if (!ini.Loaded()) std::abort();
  for (const char* key : {"URL", "Sound"}) {
    const std::string value = ini.ReadString("Common", key, "");
    // Values are cut as the system's reader cuts them.
    if (value.size() > 2047) std::abort();
    MakeSettingsPathAbsolute(value, "/opt/catalog/");
  }
  for (const char* key : {"Width", "Height"}) ini.ReadInteger("Common", key, 648);
  for (const char* key : {"Fixed", "TopMost"}) ini.ReadBool("Common", key, true);
  return 0;
}
