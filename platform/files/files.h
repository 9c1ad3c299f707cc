#pragma once
// Windows-style names from pages, settings and links turned into real files.
//
// A name is byte text in the ANSI code page (1251). "\" separates folders; a
// drive prefix "X:" or a leading "\" is taken from the catalog root; each
// folder or file name matches without regard to case when the exact name is
// missing. "\\server" names and names holding NUL are refused.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::files {

// The folder that drive prefixes and leading backslashes stand for; the
// current directory until set.
void SetCatalogRoot(const std::filesystem::path& root);
std::filesystem::path CatalogRoot();

// The real path of a Windows-style name, or nothing when the name is refused.
// Folders or files that do not exist keep the name's spelling.
std::optional<std::filesystem::path> ResolvePath(std::string_view name);

bool FileExists(std::string_view name);
bool DirectoryExists(std::string_view name);

// The whole content of a file; nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(std::string_view name);
std::optional<std::string> ReadPathContent(const std::filesystem::path& path);

// A real path as byte text in the ANSI code page, for names shown to a page.
std::string PathToAnsi(const std::filesystem::path& path);
// The system's temporary folder.
std::filesystem::path TempFolder();
// The running program's own file.
std::filesystem::path ProgramFile();

}  // namespace platform::files
