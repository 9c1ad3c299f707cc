#include "browser/settings_file.h"

#include "platform/files/files.h"
#include "platform/text/case.h"
#include "platform/text/codepage.h"
#include "platform/text/numbers.h"

namespace {

// Values longer than this are cut, as the system's reader cuts them.
constexpr size_t kMaxValueLength = 2047;

std::string Trim(const std::string& text) {
  size_t start = 0, end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(start, end - start);
}

// Settings are a few lines: only this much of a file is read.
constexpr size_t kMaxSettingsSize = size_t{1} << 20;

// The text of a settings file in the ANSI code page. Linux editors save
// UTF-8: a file behind a UTF-8 signature, or whose bytes above 127 all form
// valid UTF-8 (which a text in code page 1251 practically never does), is
// read as UTF-8; any other as code page 1251.
std::string SettingsText(std::string bytes) {
  constexpr std::string_view kSignature = "\xEF\xBB\xBF";
  if (bytes.compare(0, kSignature.size(), kSignature) == 0)
    return platform::text::Utf8ToAnsi(std::string_view(bytes).substr(kSignature.size()));
  if (platform::text::IsValidUtf8(bytes)) return platform::text::Utf8ToAnsi(bytes);
  return bytes;
}

}  // namespace

TIniFile::TIniFile(const std::filesystem::path& file) {
  bool cut = false;
  std::optional<std::string> content = platform::files::ReadPathHead(file, kMaxSettingsSize, &cut);
  if (!content) return;
  FLoaded = true;
  // The line the limit cut through is left out.
  if (cut) {
    const size_t lastLineEnd = content->rfind('\n');
    content->resize(lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1);
  }
  content = SettingsText(std::move(*content));
  std::string section;
  bool inSection = false;
  size_t pos = 0;
  while (pos < content->size()) {
    size_t end = content->find('\n', pos);
    if (end == std::string::npos) end = content->size();
    std::string line = content->substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      section = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      inSection = true;
      continue;
    }
    size_t equals = line.find('=');
    if (!inSection || equals == std::string::npos) continue;
    std::string key = Trim(line.substr(0, equals));
    std::string value = Trim(line.substr(equals + 1));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
    FEntries.push_back({section, key, value});
  }
}

std::optional<std::string> TIniFile::Find(const std::string& section, const std::string& key) const {
  for (const Entry& e : FEntries)
    if (platform::text::AnsiSameText(e.Section, section) && platform::text::AnsiSameText(e.Key, key))
      return e.Value;
  return std::nullopt;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
  std::optional<std::string> value = Find(section, key);
  return value ? *value : fallback;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int fallback) const {
  std::optional<std::string> value = Find(section, key);
  if (!value) return fallback;
  return platform::text::StrToIntDef(*value, fallback);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

std::string MakeSettingsPathAbsolute(const std::string& value, const std::string& programFolder) {
  bool hasDrive = value.size() >= 2 && value[1] == ':' &&
                  ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'));
  bool network = value.size() >= 2 && value[0] == '\\' && value[1] == '\\';
  bool posixAbsolute = !value.empty() && value[0] == '/';
  if (hasDrive || network || posixAbsolute) return value;
  std::string folder = programFolder;
  if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
  return folder + value;
}
