#pragma once
// The browser's command line: switches written "+name=value", "-name=value"
// or "/name=value" (the value after the first separator), and positional
// targets. Names compare without regard to case; a repeated switch keeps the
// spelling of its first occurrence and the value of its last.

#include <filesystem>
#include <string>
#include <vector>

class TTargetsList {
 public:
  void Clear() { FItems.clear(); }
  void Add(const std::string& item) { FItems.push_back(item); }
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& Get(int index) const { return FItems.at(index); }

 private:
  std::vector<std::string> FItems;
};

class TParametersList {
 public:
  void Clear();
  bool Exists(const std::string& name) const;
  // The value, or an empty text when the name is absent.
  std::string GetValue(const std::string& name) const;
  const std::string& GetValueAt(int index) const { return FValues.at(index); }
  const std::string& GetNameAt(int index) const { return FNames.at(index); }
  void SetValue(const std::string& name, const std::string& value);
  int Count() const { return static_cast<int>(FNames.size()); }

 private:
  int IndexOf(const std::string& name) const;
  std::vector<std::string> FNames;
  std::vector<std::string> FValues;
};

class TStartupService {
 public:
  // `arguments` are the program's arguments after its name, in the ANSI code
  // page; they are parsed at once.
  explicit TStartupService(const std::vector<std::string>& arguments);

  void Parse(char separator);
  const TParametersList& Parameters() const { return FParameters; }
  const TTargetsList& Targets() const { return FTargets; }
  const std::filesystem::path& ModuleFileName() const { return FModuleFileName; }
  const std::filesystem::path& ModulePath() const { return FModulePath; }

 private:
  std::vector<std::string> FArguments;
  TParametersList FParameters;
  TTargetsList FTargets;
  std::filesystem::path FModuleFileName;
  std::filesystem::path FModulePath;
};

// Converts the program's own arguments (UTF-8) to the ANSI code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);
