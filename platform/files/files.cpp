#include "platform/files/files.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/text/case.h"
#include "platform/text/codepage.h"

namespace fs = std::filesystem;

namespace platform::files {
namespace {

std::mutex rootLock;
std::optional<fs::path> catalogRoot;

// Names of a folder by their lower-case form (the first entry in listing
// order for each), kept while the folder stays unchanged: pages name the
// same pictures and files over and over.
struct FolderListing {
  fs::file_time_type Stamp;
  std::unordered_map<std::u16string, std::string> Names;
};

std::mutex listingLock;
std::unordered_map<std::string, FolderListing> listings;
constexpr std::size_t kMaxListings = 64;
// A listing is kept only for a folder last changed at least this long before
// it was read, so that a change within the same tick of the file system's
// clock (and so with the same time stamp) cannot be missed.
constexpr auto kSettledAge = std::chrono::seconds(2);

// The entry of dir whose name equals component without regard to case.
std::optional<std::string> FindCaseBlind(const fs::path& dir, const std::string& component) {
  std::error_code ec;
  const fs::file_time_type stamp = fs::last_write_time(dir, ec);
  const bool stamped = !ec;
  const std::u16string wanted = text::WideLowerCase(text::Utf8ToWide(component));
  const std::string key = dir.string();
  if (stamped) {
    std::lock_guard<std::mutex> guard(listingLock);
    auto cached = listings.find(key);
    if (cached != listings.end()) {
      if (cached->second.Stamp == stamp) {
        auto match = cached->second.Names.find(wanted);
        if (match == cached->second.Names.end()) return std::nullopt;
        return match->second;
      }
      listings.erase(cached);
    }
  }
  const fs::file_time_type listedAt = fs::file_time_type::clock::now();
  fs::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  FolderListing listing;
  listing.Stamp = stamp;
  bool complete = true;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) {
      complete = false;
      break;
    }
    std::string name = it->path().filename().string();
    listing.Names.emplace(text::WideLowerCase(text::Utf8ToWide(name)), std::move(name));
  }
  std::optional<std::string> result;
  if (auto match = listing.Names.find(wanted); match != listing.Names.end()) result = match->second;
  if (complete && stamped && stamp + kSettledAge < listedAt) {
    std::lock_guard<std::mutex> guard(listingLock);
    if (listings.size() >= kMaxListings) listings.clear();
    listings.emplace(key, std::move(listing));
  }
  return result;
}

// The components of the current folder `cwd` below the catalog root when it
// lies inside it (the root itself: none); nothing when it lies outside. The
// current folder as the system gives it is canonical already (no links, no
// "." or "..").
std::optional<std::vector<std::string>> ComponentsBelow(const fs::path& cwd, const fs::path& root) {
  std::error_code pathError, rootError;
  const fs::path canonicalCwd = cwd.is_absolute() ? cwd : fs::weakly_canonical(cwd, pathError);
  fs::path relative = canonicalCwd.lexically_relative(fs::weakly_canonical(root, rootError));
  if (pathError || rootError || relative.empty()) return std::nullopt;
  std::vector<std::string> components;
  for (const fs::path& part : relative) {
    if (part == "..") return std::nullopt;
    if (part != ".") components.push_back(part.string());
  }
  return components;
}

// The catalog root; `isCurrent` tells whether it is the current folder
// because none was set.
fs::path CatalogRootOf(bool& isCurrent) {
  {
    std::lock_guard<std::mutex> guard(rootLock);
    isCurrent = !catalogRoot;
    if (catalogRoot) return *catalogRoot;
  }
  std::error_code ec;
  return fs::current_path(ec);
}

}  // namespace

void SetCatalogRoot(const fs::path& root) {
  std::lock_guard<std::mutex> guard(rootLock);
  catalogRoot = root;
}

fs::path CatalogRoot() {
  bool isCurrent = false;
  return CatalogRootOf(isCurrent);
}

std::optional<std::string> CatalogNameOf(const fs::path& path) {
  std::error_code pathError, rootError;
  const fs::path canonicalPath = fs::weakly_canonical(path, pathError);
  const fs::path canonicalRoot = fs::weakly_canonical(CatalogRoot(), rootError);
  if (pathError || rootError) return std::nullopt;
  const fs::path relative = canonicalPath.lexically_relative(canonicalRoot);
  if (relative.empty()) return std::nullopt;
  std::string name;
  for (const fs::path& part : relative) {
    if (part == "..") return std::nullopt;
    if (part.empty() || part == ".") continue;
    name += '\\';
    name += PathToAnsi(part);
  }
  return name.empty() ? std::string("\\") : name;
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
    bool rootIsCurrent = false;
    base = CatalogRootOf(rootIsCurrent);
    // Without a catalog root set, the root is the current folder itself and
    // there is nothing below it to go through.
    if (!fromRoot && !rootIsCurrent) {
      const fs::path cwd = fs::current_path(ec);
      if (!ec && !cwd.empty()) {
        if (auto inside = ComponentsBelow(cwd, base)) below = std::move(*inside);
      }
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
