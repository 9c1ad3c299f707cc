#pragma once
// The special folders that catalog links name by placeholders, as byte text
// in the ANSI code page without a trailing folder separator.

#include <string>

class TPathService {
 public:
  std::string GetDocumentsPath() const;
  std::string GetWindowsPath() const;
  std::string GetSystemPath() const;
  std::string GetTemporaryPath() const;
};
