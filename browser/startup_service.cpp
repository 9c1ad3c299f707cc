/*
 * Splits the command line into named switches and positional targets. ProgramArguments converts
 * the raw arguments, and TStartupService keeps a copy of them and sorts each into one of its two
 * lists.
 */
#include "browser/startup_service.h"

#include "platform/files/files.h"
#include "platform/text/case.h"
#include "platform/text/codepage.h"

void TParametersList::Clear() {
  FNames.clear();
  FValues.clear();
}

int TParametersList::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < FNames.size(); ++i)
    if (platform::text::AnsiSameText(FNames[i], name)) return static_cast<int>(i);
  return -1;
}

bool TParametersList::Exists(const std::string& name) const { return IndexOf(name) >= 0; }

std::string TParametersList::GetValue(const std::string& name) const {
  int index = IndexOf(name);
  return index >= 0 ? FValues[index] : std::string();
}

void TParametersList::SetValue(const std::string& name, const std::string& value) {
  int index = IndexOf(name);
  // Names and values are parallel lists: both grow together, so one index serves both.
  if (index < 0) {
    FNames.push_back(name);
    FValues.push_back(value);
  } else {
    FValues[index] = value;
  }
}

TStartupService::TStartupService(const std::vector<std::string>& arguments) : FArguments(arguments) {
  FModuleFileName = platform::files::ProgramFile();
  FModulePath = FModuleFileName.parent_path();
  Parse('=');
}

void TStartupService::Parse(char separator) {
  // Emptying both lists first lets Parse run again on the kept arguments with another separator.
  FParameters.Clear();
  FTargets.Clear();
  for (const std::string& argument : FArguments) {
    if (argument.empty()) continue;
    char first = argument[0];
    if (first == '+' || first == '-' || first == '/') {
      // The search starts past the switch character and takes the first separator: "-url=a=b"
      // gives the name "url" and the value "a=b". A switch without a separator is stored with an
      // empty value, so only Exists tells it from an absent one.
      size_t p = argument.find(separator, 1);
      if (p == std::string::npos)
        FParameters.SetValue(argument.substr(1), std::string());
      else
        FParameters.SetValue(argument.substr(1, p - 1), argument.substr(p + 1));
    } else {
      FTargets.Add(argument);
    }
  }
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  // Starts at 1 because argv[0] is the program's name.
  for (int i = 1; i < argc; ++i) arguments.push_back(platform::text::Utf8ToAnsi(argv[i]));
  return arguments;
}
