#pragma once
// Documents, folders and addresses handed to the desktop: "open" and
// "explore" go to the desktop's handler (xdg-open), started detached.

#include <filesystem>
#include <string>

namespace platform::sys {

// Opens a file, a folder or an address (UTF-8) with the desktop's handler,
// found on PATH only (FindProgramOnPath), never in the working folder.
// False when the handler could not be started; what the handler then does
// is not waited for.
bool ShellOpen(const std::string& target, const std::filesystem::path& workingFolder = {});
// Shows a folder in the desktop's file manager.
bool ShellExplore(const std::filesystem::path& folder);

// The program that stands for the desktop's handler ("xdg-open" unless set;
// a bare name or an absolute one); tests put a recorder in its place.
void SetShellHandler(const std::string& program);

}  // namespace platform::sys
