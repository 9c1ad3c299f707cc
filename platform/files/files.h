#pragma once
// Windows-style names from pages, settings and links turned into real files.
//
// A name is byte text in the ANSI code page (1251). "\" separates folders; a
// drive prefix "X:" or a leading "\" is taken from the catalog root; each
// folder or file name matches without regard to case when the exact name is
// missing. "\\server" names and names holding NUL are refused.
//
// Who gave the name decides how far it reaches (TNameKind): a page's names
// stay inside the catalog root, the user's may name any file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::files {

// Where a name comes from.
enum class TNameKind {
  // From a page, a frame, a style sheet or a link: a Windows name whose drive
  // is the catalog. "X:\", "\" and "/" at its start stand for the catalog
  // root, a relative name starts at the current folder (at the catalog root
  // when the current folder lies outside it), and "..", as at the root of a
  // Windows drive, stops at the catalog root: the name never leaves it.
  Page,
  // Given by the user (command line, settings file, open dialog): as a page
  // name, but a leading "/" is an absolute POSIX path and ".." goes where it
  // leads.
  User,
};

// The folder that drive prefixes and leading backslashes stand for: the
// browser sets it to the folder of its settings file; the current directory
// until set.
void SetCatalogRoot(const std::filesystem::path& root);
std::filesystem::path CatalogRoot();

// The name from the catalog root ("\folder\file.htm", "\" for the root
// itself) of a real path that lies inside the catalog root, or nothing for
// one that lies outside it. A path is inside by its name, or else with the
// links on both sides followed (the name then keeps the real spelling of
// each folder and file): a link inside the catalog that leads out of it
// keeps the name it has inside.
std::optional<std::string> CatalogNameOf(const std::filesystem::path& path);

// The real path of a Windows-style name, or nothing when the name is refused.
// Folders or files that do not exist keep the name's spelling.
std::optional<std::filesystem::path> ResolvePath(std::string_view name, TNameKind kind);
// A page's name (TNameKind::Page) with `root` for the catalog root: a
// relative name starts at the folder `start` when that lies inside `root`,
// else at `root`; the name never leaves `root`.
std::optional<std::filesystem::path> ResolvePageName(std::string_view name, const std::filesystem::path& root,
                                                     const std::filesystem::path& start);

bool FileExists(std::string_view name, TNameKind kind);
bool DirectoryExists(std::string_view name, TNameKind kind);

// The most a document (a page, a frame's page or a text file) may hold; a
// larger file is not read. Laid out, a page of the costliest shape (a tiny
// element every few bytes: "<p>x", "<hr>", "<img>") takes about 100 bytes of
// memory and 1 to 1.5 us of CPU time per byte of page: at 8 MB, under 1 GB
// and 20 s whatever the page holds.
constexpr std::uint64_t kMaxDocumentSize = std::uint64_t{8} << 20;

// The most any other file the browser reads may hold (a picture, a style
// sheet); a larger file is not read.
constexpr std::uint64_t kMaxFileSize = std::uint64_t{64} << 20;

// The whole content of a file (a picture, a style sheet: zero bytes are
// kept); nothing when it cannot be read or holds more than kMaxFileSize
// bytes, which is then not read at all, as if it were missing.
std::optional<std::string> ReadWholeFile(std::string_view name, TNameKind kind);

// A file larger than its reader takes; the message names the file and its size.
class EFileTooLarge : public std::runtime_error {
 public:
  EFileTooLarge(std::string_view name, std::uint64_t size, std::uint64_t limit);
  std::uint64_t Size() const { return FSize; }
  std::uint64_t Limit() const { return FLimit; }

 private:
  std::uint64_t FSize;
  std::uint64_t FLimit;
};

// A document's file up to its first byte 0, where every document ends (the
// rest is not read); nothing when it cannot be read. A file larger than
// kMaxDocumentSize raises EFileTooLarge without being read.
std::optional<std::string> ReadDocumentFile(std::string_view name, TNameKind kind);

// At most the first `limit` bytes of a file; `cut` (when given) tells whether
// the file holds more. Nothing when it cannot be read.
std::optional<std::string> ReadPathHead(const std::filesystem::path& path, std::size_t limit, bool* cut = nullptr);

// A real path as byte text in the ANSI code page, for names shown to a page.
std::string PathToAnsi(const std::filesystem::path& path);
// The system's temporary folder.
std::filesystem::path TempFolder();
// The running program's own file.
std::filesystem::path ProgramFile();

}  // namespace platform::files
