#pragma once
// A Windows initialisation file read the way the system's private-profile
// functions read it: "[section]" lines, "key=value" lines, names compared
// without regard to case, the first of repeated keys wins, blanks around
// names and values dropped, one pair of matching quotes around a value
// removed. The program never writes it.
//
// Only the first 1 MB of the file is read (a line cut there is left out).
// A file behind a UTF-8 signature, or whose bytes above 127 all form valid
// UTF-8, is read as UTF-8, any other in code page 1251; names and values
// are given in code page 1251.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class TIniFile {
 public:
  // An unreadable or missing file reads as empty: every key gives its default.
  explicit TIniFile(const std::filesystem::path& file);

  bool Loaded() const { return FLoaded; }
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& fallback) const;
  // Decimal, or hexadecimal after "0x"; anything else gives the default.
  int ReadInteger(const std::string& section, const std::string& key, int fallback) const;
  // Read as an integer: 0 is false, any other number true.
  bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;

 private:
  struct Entry {
    std::string Section;
    std::string Key;
    std::string Value;
  };
  std::optional<std::string> Find(const std::string& section, const std::string& key) const;

  bool FLoaded = false;
  std::vector<Entry> FEntries;
};

// A settings path without a drive, a "\\server\share" or a leading "/" is
// relative: the program folder (with its separator) is put in front.
std::string MakeSettingsPathAbsolute(const std::string& value, const std::string& programFolder);
