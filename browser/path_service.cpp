/*
 * Converts the platform's special folders to ANSI text and trims the end, so that a link can add
 * its own separator.
 */
#include "browser/path_service.h"

#include "platform/files/files.h"
#include "platform/sys/folders.h"

namespace {

std::string WithoutTrailingSeparator(const std::filesystem::path& path) {
  std::string text = platform::files::PathToAnsi(path);
  // The size check keeps the root "/" whole. Only one separator goes: "/tmp/" gives "/tmp".
  if (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return text;
}

}  // namespace

std::string TPathService::GetDocumentsPath() const {
  return WithoutTrailingSeparator(platform::sys::DocumentsFolder());
}
std::string TPathService::GetWindowsPath() const {
  return WithoutTrailingSeparator(platform::sys::WindowsFolder());
}
std::string TPathService::GetSystemPath() const {
  return WithoutTrailingSeparator(platform::sys::SystemFolder());
}
std::string TPathService::GetTemporaryPath() const {
  return WithoutTrailingSeparator(platform::sys::TemporaryFolder());
}
