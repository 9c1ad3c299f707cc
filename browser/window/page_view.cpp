/*
 * Names a file from the catalog root: the part before the first "#" is resolved and mapped, and
 * the destination is put back untouched.
 */
#include "browser/window/page_view.h"

#include <optional>

#include "platform/files/files.h"

std::string CatalogName(const std::string& userName) {
  size_t hash = userName.find('#');
  std::string file = userName.substr(0, hash);
  std::string destination = hash == std::string::npos ? std::string() : userName.substr(hash);
  // Relative names and bare destinations such as "#top" are not looked up.
  if (file.empty() || file[0] != '/') return userName;
  std::optional<std::filesystem::path> path = platform::files::ResolvePath(file, platform::files::TNameKind::User);
  std::optional<std::string> name = path ? platform::files::CatalogNameOf(*path) : std::nullopt;
  if (!name) return userName;
  // A folder keeps its closing separator.
  if (file.back() == '/' && name->back() != '\\') *name += '\\';
  return *name + destination;
}
