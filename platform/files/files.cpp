#include "platform/files/files.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/diag/trace.h"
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

namespace {

// The catalog name of `path` when it lies below `root`, both spelled alike
// (absolute, no "." or ".." parts).
std::optional<std::string> NameBelow(const fs::path& path, fs::path root) {
  if (!root.has_filename()) root = root.parent_path();  // "/opt/cat/" is "/opt/cat"
  const fs::path relative = path.lexically_relative(root);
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

}  // namespace

std::optional<std::string> CatalogNameOf(const fs::path& path) {
  const fs::path root = CatalogRoot();
  // By name first: a path below the root is inside the catalog even where a
  // symbolic link on it leads elsewhere, as a page's own names are.
  std::error_code pathError, rootError;
  const fs::path absolutePath = fs::absolute(path, pathError).lexically_normal();
  const fs::path absoluteRoot = fs::absolute(root, rootError).lexically_normal();
  if (!pathError && !rootError) {
    if (std::optional<std::string> name = NameBelow(absolutePath, absoluteRoot)) return name;
  }
  // Then with the links resolved: a root or a path reached through a link.
  const fs::path canonicalPath = fs::weakly_canonical(path, pathError);
  const fs::path canonicalRoot = fs::weakly_canonical(root, rootError);
  if (pathError || rootError) return std::nullopt;
  return NameBelow(canonicalPath, canonicalRoot);
}

namespace {

// A name resolved as `kind` says. A page's name is taken inside `pageRoot`,
// a relative one from the folder `pageStart` when that lies inside it; the
// start is asked for only when the name is relative.
std::optional<fs::path> Resolve(std::string_view name, TNameKind kind, const fs::path& pageRoot,
                                const std::function<std::optional<fs::path>()>& pageStart) {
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
    base = pageRoot;
    if (!fromRoot) {
      if (std::optional<fs::path> start = pageStart()) {
        if (auto inside = ComponentsBelow(*start, base)) below = std::move(*inside);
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

}  // namespace

std::optional<fs::path> ResolvePath(std::string_view name, TNameKind kind) {
  bool rootIsCurrent = false;
  const fs::path root = kind == TNameKind::Page ? CatalogRootOf(rootIsCurrent) : fs::path();
  return Resolve(name, kind, root, [rootIsCurrent]() -> std::optional<fs::path> {
    // Without a catalog root set, the root is the current folder itself and
    // there is nothing below it to go through.
    if (rootIsCurrent) return std::nullopt;
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec || cwd.empty()) return std::nullopt;
    return cwd;
  });
}

std::optional<fs::path> ResolvePageName(std::string_view name, const fs::path& root, const fs::path& start) {
  return Resolve(name, TNameKind::Page, root, [&start]() -> std::optional<fs::path> {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(start, ec);
    if (ec) return std::nullopt;
    return canonical;
  });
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

namespace {

// What a read took in: the bytes, and whether the file held more.
struct TBytesRead {
  std::string Bytes;
  bool More = false;
};

// Reads a regular file in blocks up to `limit` bytes; with `stopAtZero`
// the text ends before its first byte 0 and nothing after it is read.
std::optional<TBytesRead> ReadBytes(const fs::path& path, std::uint64_t limit, bool stopAtZero) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  TBytesRead read;
  // Room for the whole file at once where its size is known: a long page
  // is not copied again each time its text outgrows the room it had.
  if (const std::uintmax_t size = fs::file_size(path, ec); !ec && size < limit)
    read.Bytes.reserve(static_cast<std::size_t>(size) + 1);
  constexpr std::size_t kBlock = 65536;
  char buffer[kBlock + 1];
  while (true) {
    const std::uint64_t room = limit - read.Bytes.size();
    // One byte past the limit tells whether the file holds more.
    const std::size_t want = room >= kBlock ? kBlock : static_cast<std::size_t>(room) + 1;
    in.read(buffer, static_cast<std::streamsize>(want));
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    std::size_t take = got;
    bool end = false;
    if (stopAtZero) {
      if (const void* zero = std::memchr(buffer, 0, got)) {
        take = static_cast<std::size_t>(static_cast<const char*>(zero) - buffer);
        end = true;
      }
    }
    if (take > room) {
      read.Bytes.append(buffer, static_cast<std::size_t>(room));
      read.More = true;
      break;
    }
    read.Bytes.append(buffer, take);
    if (end) break;
  }
  if (in.bad()) return std::nullopt;
  return read;
}

}  // namespace

std::optional<std::string> ReadPathHead(const fs::path& path, std::size_t limit, bool* cut) {
  std::optional<TBytesRead> read = ReadBytes(path, limit, false);
  if (!read) return std::nullopt;
  if (cut) *cut = read->More;
  return std::move(read->Bytes);
}

std::optional<std::string> ReadWholeFile(std::string_view name, TNameKind kind) {
  auto path = ResolvePath(name, kind);
  if (!path) return std::nullopt;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(*path, ec);
  std::optional<TBytesRead> read;
  if (ec || size <= kMaxFileSize) read = ReadBytes(*path, kMaxFileSize, false);
  // Too large, before the reading or (a file that grew, or whose size the
  // system does not know in advance) during it.
  if ((!ec && size > kMaxFileSize) || (read && read->More)) {
    diag::Trace("file of more than " + std::to_string(kMaxFileSize >> 20) + " MB not read: " + std::string(name));
    return std::nullopt;
  }
  if (!read) return std::nullopt;
  return std::move(read->Bytes);
}

namespace {

std::string TooLargeMessage(std::string_view name, std::uint64_t size, std::uint64_t limit) {
  constexpr std::uint64_t kMB = std::uint64_t{1} << 20;
  const std::string most = limit % kMB == 0 ? std::to_string(limit / kMB) + " MB" : std::to_string(limit) + " bytes";
  return "Can't read file: " + std::string(name) + " (" + std::to_string(size) + " bytes, more than " + most + ")";
}

}  // namespace

EFileTooLarge::EFileTooLarge(std::string_view name, std::uint64_t size, std::uint64_t limit)
    : std::runtime_error(TooLargeMessage(name, size, limit)), FSize(size), FLimit(limit) {}

std::optional<std::string> ReadDocumentFile(std::string_view name, TNameKind kind) {
  auto path = ResolvePath(name, kind);
  if (!path) return std::nullopt;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(*path, ec);
  if (!ec && size > kMaxDocumentSize) throw EFileTooLarge(name, size, kMaxDocumentSize);
  std::optional<TBytesRead> read = ReadBytes(*path, kMaxDocumentSize, true);
  if (!read) return std::nullopt;
  // A file that grew while it was read, or one whose size the system does
  // not know in advance.
  if (read->More) throw EFileTooLarge(name, std::max<std::uint64_t>(size, kMaxDocumentSize + 1), kMaxDocumentSize);
  return std::move(read->Bytes);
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
