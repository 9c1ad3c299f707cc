#include "platform/files/files.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/text/case.h"
#include "platform/text/codepage.h"

namespace fs = std::filesystem;

namespace platform::files {
namespace {

std::mutex rootLock;
std::optional<fs::path> catalogRoot;

// The entry of dir whose name equals component without regard to case.
std::optional<std::string> FindCaseBlind(const fs::path& dir, const std::string& component) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  std::u16string wanted = text::WideLowerCase(text::Utf8ToWide(component));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (text::WideLowerCase(text::Utf8ToWide(name)) == wanted) return name;
  }
  return std::nullopt;
}

// The components of `path` below `root` when it lies inside it (the root
// itself: none); nothing when it lies outside.
std::optional<std::vector<std::string>> ComponentsBelow(const fs::path& path, const fs::path& root) {
  std::error_code pathError, rootError;
  fs::path relative = fs::weakly_canonical(path, pathError).lexically_relative(fs::weakly_canonical(root, rootError));
  if (pathError || rootError || relative.empty()) return std::nullopt;
  std::vector<std::string> components;
  for (const fs::path& part : relative) {
    if (part == "..") return std::nullopt;
    if (part != ".") components.push_back(part.string());
  }
  return components;
}

}  // namespace

void SetCatalogRoot(const fs::path& root) {
  std::lock_guard<std::mutex> guard(rootLock);
  catalogRoot = root;
}

fs::path CatalogRoot() {
  std::lock_guard<std::mutex> guard(rootLock);
  if (catalogRoot) return *catalogRoot;
  std::error_code ec;
  return fs::current_path(ec);
}

std::optional<fs::path> ResolvePath(std::string_view name, TNameKind kind) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  std::string text(name);
  bool leadingBackslash = !text.empty() && text[0] == '\\';
  bool leadingSlash = !text.empty() && text[0] == '/';
  for (char& c : text)
    if (c == '\\') c = '/';
  if (text.size() >= 2 && text[0] == '/' && text[1] == '/') return std::nullopt;  // \\server or //server

  bool hasDrive = text.size() >= 2 && text[1] == ':' &&
                  ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
  std::string rest = hasDrive ? text.substr(2) : text;
  std::error_code ec;
  const bool fromRoot = hasDrive || leadingBackslash || (leadingSlash && kind == TNameKind::Page);

  // The folder the name starts in; for a page name it is also the floor that
  // ".." does not go below.
  fs::path base;
  std::vector<std::string> below;  // page names: the folders below the catalog root
  if (kind == TNameKind::Page) {
    base = CatalogRoot();
    if (!fromRoot) {
      if (auto inside = ComponentsBelow(fs::current_path(ec), base)) below = std::move(*inside);
    }
  } else if (fromRoot) {
    base = CatalogRoot();
  } else if (leadingSlash) {
    base = "/";
  } else {
    base = fs::current_path(ec);
  }

  fs::path result = base;
  for (const std::string& folder : below) result /= folder;
  std::string utf8 = text::AnsiToUtf8(rest);
  bool exists = true;
  std::size_t pos = 0;
  while (pos <= utf8.size()) {
    std::size_t slash = utf8.find('/', pos);
    std::string component = utf8.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    pos = slash == std::string::npos ? utf8.size() + 1 : slash + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (kind == TNameKind::Page) {
        if (below.empty()) continue;  // stays at the catalog root
        below.pop_back();
      }
      result = result.parent_path();
      continue;
    }
    if (exists) {
      if (!fs::exists(result / component, ec)) {
        if (auto match = FindCaseBlind(result, component)) component = *match;
        else exists = false;
      }
    }
    result /= component;
    if (kind == TNameKind::Page) below.push_back(component);
  }
  return result;
}

bool FileExists(std::string_view name, TNameKind kind) {
  auto path = ResolvePath(name, kind);
  std::error_code ec;
  return path && fs::is_regular_file(*path, ec);
}

bool DirectoryExists(std::string_view name, TNameKind kind) {
  auto path = ResolvePath(name, kind);
  std::error_code ec;
  return path && fs::is_directory(*path, ec);
}

std::optional<std::string> ReadPathContent(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) content.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return std::nullopt;
  return content;
}

std::optional<std::string> ReadWholeFile(std::string_view name, TNameKind kind) {
  auto path = ResolvePath(name, kind);
  if (!path) return std::nullopt;
  return ReadPathContent(*path);
}

std::string PathToAnsi(const fs::path& path) { return text::Utf8ToAnsi(path.string()); }

fs::path TempFolder() {
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : temp;
}

fs::path ProgramFile() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

}  // namespace platform::files
