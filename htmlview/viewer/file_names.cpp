/*
 * Splits, completes and shortens file names as text. FullFileName picks a prefix and separator
 * from the start of the name, puts the current folder before a relative rest, then rebuilds the
 * name from its parts. The folder comes back as "\" when it cannot be read or lies outside the
 * catalog root, so a full name can be built in either case.
 */
#include "htmlview/viewer/file_names.h"

#include <filesystem>
#include <vector>

#include "platform/files/files.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrive(std::string_view name) { return name.size() >= 2 && name[1] == ':'; }

// The current folder as a name from the catalog root ("\" when it lies
// outside the root).
std::string CurrentFolderName() {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  const std::filesystem::path root = platform::files::CatalogRoot();
  if (ec) return "\\";
  const std::filesystem::path rel = cwd.lexically_relative(root);
  std::string text = rel.generic_string();
  if (rel.empty() || text == "." || text.rfind("..", 0) == 0) return "\\";
  std::string out = "\\";
  for (char c : text) out += c == '/' ? '\\' : c;
  return out + "\\";
}

}  // namespace

std::string ExtractFilePath(std::string_view name) {
  for (std::size_t i = name.size(); i-- > 0;) {
    if (IsSeparator(name[i]) || name[i] == ':') return std::string(name.substr(0, i + 1));
  }
  return {};
}

std::string ExtractFileExt(std::string_view name) {
  for (std::size_t i = name.size(); i-- > 0;) {
    // A dot in a folder name is no extension: "a.b\c" gives "".
    if (IsSeparator(name[i]) || name[i] == ':') break;
    if (name[i] == '.') return std::string(name.substr(i));
  }
  return {};
}

std::string FullFileName(std::string_view name) {
  std::string prefix;
  std::string rest;
  char sep = '\\';
  if (!name.empty() && name[0] == '/') {
    prefix = "/";
    sep = '/';
    rest = std::string(name.substr(1));
  } else if (HasDrive(name)) {
    prefix = std::string(name.substr(0, 2)) + "\\";
    rest = std::string(name.substr(2));
    // The prefix already ends in "\", so the folder's own first one is dropped; its last one joins
    // the name.
    if (rest.empty() || !IsSeparator(rest[0])) rest = CurrentFolderName().substr(1) + rest;
  } else if (!name.empty() && IsSeparator(name[0])) {
    prefix = "\\";
    rest = std::string(name);
  } else {
    prefix = "\\";
    rest = CurrentFolderName().substr(1) + std::string(name);
  }
  std::vector<std::string> parts;
  std::string part;
  // Empty parts from doubled separators vanish, but an empty last part stays and keeps the closing
  // separator: "\a\\b\..\c\" becomes "\a\c\".
  auto flush = [&](bool last) {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (part != "." && (!part.empty() || last)) {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : rest) {
    if (IsSeparator(c)) {
      flush(false);
    } else {
      part += c;
    }
  }
  flush(true);
  std::string out = prefix;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

std::string ShownFileName(std::string_view fullName, std::string_view written) {
  // Two leading "\" mark a network name, which stays whole.
  if (fullName.empty() || fullName[0] != '\\' || fullName.rfind("\\\\", 0) == 0) return std::string(fullName);
  std::string shown(fullName.substr(1));
  if (written.find('/') != std::string_view::npos)
    for (char& c : shown)
      if (c == '\\') c = '/';
  return shown;
}
