#pragma once
// The special folders of the catalog's placeholders and settings.

#include <filesystem>

namespace platform::sys {

std::filesystem::path WindowsFolder();    // "/usr"
std::filesystem::path SystemFolder();     // "/usr/bin"
std::filesystem::path TemporaryFolder();  // the system's temporary folder
std::filesystem::path DocumentsFolder();  // the user's documents folder (XDG)

}  // namespace platform::sys
