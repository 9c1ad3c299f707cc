#include "browser/window/page_view.h"

#include <filesystem>

#include "platform/files/files.h"
#include "platform/text/codepage.h"

namespace fs = std::filesystem;

std::string CatalogName(const std::string& userName) {
  size_t hash = userName.find('#');
  std::string file = userName.substr(0, hash);
  std::string destination = hash == std::string::npos ? std::string() : userName.substr(hash);
  if (file.empty() || file[0] != '/') return userName;
  fs::path path = fs::path(platform::text::AnsiToUtf8(file)).lexically_normal();
  fs::path root = platform::files::CatalogRoot().lexically_normal();
  fs::path relative = path.lexically_relative(root);
  if (relative.empty() || *relative.begin() == "..") return userName;
  std::string name;
  for (const fs::path& part : relative) {
    if (part.empty() || part == ".") continue;
    name += "\\" + platform::files::PathToAnsi(part);
  }
  if (name.empty()) name = "\\";
  // A folder keeps its closing separator.
  if (file.back() == '/' && name.back() != '\\') name += '\\';
  return name + destination;
}
