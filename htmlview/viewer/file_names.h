#pragma once
// File names as the viewer handles them: Windows-style names ("\" between
// folders, an optional drive "X:") whose root is the catalog, and absolute
// POSIX names ("/" at the start) that the user gave. Everything here works
// on the text alone; the file system is asked only by FullFileName for the
// current folder.

#include <string>
#include <string_view>

// The folder part of a name with its trailing separator ("\" or "/"), or
// empty.
std::string ExtractFilePath(std::string_view name);
// The extension with its dot ("" when none).
std::string ExtractFileExt(std::string_view name);
// A name made full: a relative name starts at the current folder (as a
// name from the catalog root), "." and ".." are resolved (".." stops at the
// root) and separators become "\" ("/" for a POSIX name).
std::string FullFileName(std::string_view name);
// A full name as the user knows it, for messages: a name from the catalog
// root loses its leading "\", and its folders are separated by "/" when the
// name as written (a link, say) used "/". Other names stay as they are.
std::string ShownFileName(std::string_view fullName, std::string_view written);
