#pragma once
// Links with the browser's own schemes: "exec://" starts a program,
// "shell://" hands a file, folder or address to the desktop, "http://",
// "ftp://" and "mailto:" go to the desktop's handler whole. The prefixes and
// the placeholders {win}, {sys}, {tmp} and {doc} match exactly.
//
// A "shell://" name with a scheme ("http:", "mailto:", two letters or more
// before the colon) is an address and goes to the desktop whole. Any other
// name, "file:" ones included, names a file of the catalog and, like every
// name from a page, never leaves the catalog root; a name that starts with a
// placeholder never leaves that placeholder's folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browser/path_service.h"
#include "browser/pause_service.h"

// A command of an "exec://" or "shell://" link made ready to run: "%20"
// became blanks, one trailing "/" went, the placeholders were replaced.
struct TPreparedCommand {
  std::string Text;                // the command as the failure box shows it (ANSI)
  std::vector<std::string> Words;  // its words by the Windows rules, "\" as "/", UTF-8
  // The folder put in for the placeholder that the first word starts with,
  // as it stands in that word; empty when the word starts with none.
  std::string Folder;
};

TPreparedCommand PrepareCommand(const std::string& rest, const TPathService& paths);

class TLinkActions {
 public:
  // `showBox` shows a message box (text, caption, both ANSI) with the
  // exclamation icon and an OK button.
  TLinkActions(TPauseService& pause, const TPathService& paths, std::filesystem::path programFolder,
               std::function<void(const std::string&, const std::string&)> showBox);

  // True when the address was one of the browser's schemes and was served
  // here; false leaves the link to the frame viewer.
  bool Handle(const std::string& url);

 private:
  void Execute(const std::string& rest);
  void ShellOpenText(const std::string& rest);
  // The program that a command's first word names. A name that starts with
  // a placeholder is looked for in that folder, any other from the program
  // folder, each found as a page's names are found (every folder and file
  // name without regard to case where the exact one is missing, never above
  // the folder it starts from); a bare name that names no program there is
  // looked for on PATH, and a full path ("/usr/bin/x") is taken as it stands.
  std::optional<std::filesystem::path> FindCommandProgram(const TPreparedCommand& command) const;
  // Starts the program in the program folder and waits until it is ready.
  bool Start(const std::filesystem::path& program, const std::vector<std::string>& args);

  TPauseService& FPause;
  const TPathService& FPaths;
  std::filesystem::path FProgramFolder;
  std::function<void(const std::string&, const std::string&)> FShowBox;
};
