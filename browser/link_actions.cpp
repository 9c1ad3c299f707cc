#include "browser/link_actions.h"

#include <chrono>

#include "platform/diag/trace.h"
#include "platform/files/files.h"
#include "platform/sys/process.h"
#include "platform/sys/shell.h"
#include "platform/text/case.h"
#include "platform/text/codepage.h"

namespace fs = std::filesystem;

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

// How long a started program may take to get ready before the browser goes on.
constexpr std::chrono::milliseconds kIdleWait(5000);

}  // namespace

TPreparedCommand PrepareCommand(const std::string& rest, const TPathService& paths) {
  std::string command = rest;
  ReplaceAll(command, "%20", " ");
  if (!command.empty() && command.back() == '/') command.pop_back();
  // The words are split before the folders go in, so a blank in a folder
  // name never splits a word.
  std::vector<std::string> words = platform::sys::SplitCommandLine(command);
  const std::pair<const char*, std::string> placeholders[] = {
      {"{win}", paths.GetWindowsPath()},
      {"{sys}", paths.GetSystemPath()},
      {"{tmp}", paths.GetTemporaryPath()},
      {"{doc}", paths.GetDocumentsPath()},
  };
  TPreparedCommand prepared;
  auto asWord = [](std::string word) {
    for (char& c : word)
      if (c == '\\') c = '/';
    return platform::text::AnsiToUtf8(word);
  };
  for (const auto& [name, folder] : placeholders) {
    if (!words.empty() && StartsWith(words[0], name)) prepared.Folder = asWord(folder);
    ReplaceAll(command, name, folder);
    for (std::string& word : words) ReplaceAll(word, name, folder);
  }
  prepared.Text = command;
  for (std::string& word : words) prepared.Words.push_back(asWord(word));
  return prepared;
}

TLinkActions::TLinkActions(TPauseService& pause, const TPathService& paths, fs::path programFolder,
                           std::function<void(const std::string&, const std::string&)> showBox)
    : FPause(pause), FPaths(paths), FProgramFolder(std::move(programFolder)), FShowBox(std::move(showBox)) {}

bool TLinkActions::Handle(const std::string& url) {
  if (StartsWith(url, "exec://")) {
    Execute(url.substr(7));
    return true;
  }
  if (StartsWith(url, "shell://")) {
    ShellOpenText(url.substr(8));
    return true;
  }
  if (StartsWith(url, "http://") || StartsWith(url, "ftp://") || StartsWith(url, "mailto:")) {
    TPauseScope pause(FPause);
    platform::sys::ShellOpen(platform::text::AnsiToUtf8(url));
    return true;
  }
  return false;
}

std::optional<fs::path> TLinkActions::FindCommandProgram(const TPreparedCommand& command) const {
  if (command.Words.empty()) return std::nullopt;
  const std::string& name = command.Words[0];
  std::optional<fs::path> found;
  if (!command.Folder.empty()) {
    const fs::path folder(command.Folder);
    found = platform::files::ResolvePageName(platform::text::Utf8ToAnsi(name.substr(command.Folder.size())), folder,
                                             folder);
  } else {
    found = platform::files::ResolvePageName(platform::text::Utf8ToAnsi(name), FProgramFolder, FProgramFolder);
  }
  if (found && platform::sys::IsProgramFile(*found)) return found;
  // A bare name that is no program of the catalog is the system's, and so
  // is a full path that names none of the catalog's.
  if (command.Folder.empty() && (name.find_first_of("/:") == std::string::npos || name[0] == '/'))
    return platform::sys::FindProgramOnPath(name);
  return std::nullopt;
}

bool TLinkActions::Start(const fs::path& program, const std::vector<std::string>& args) {
  std::optional<pid_t> pid = platform::sys::StartDetached(program, args, FProgramFolder);
  if (!pid) return false;
  TPauseScope pause(FPause);
  // A program that never shows a window (or shows it after the limit) lets
  // the browser go on when the wait runs out; the trace says so.
  if (!platform::sys::WaitForInputIdle(*pid, kIdleWait))
    platform::diag::Trace("the started program showed no window within " + std::to_string(kIdleWait.count()) +
                          " ms: " + program.string());
  return true;
}

void TLinkActions::Execute(const std::string& rest) {
  TPreparedCommand command = PrepareCommand(rest, FPaths);
  std::optional<fs::path> program = FindCommandProgram(command);
  if (program && Start(*program, std::vector<std::string>(command.Words.begin() + 1, command.Words.end()))) return;
  if (FShowBox) {
    using platform::text::Utf8ToAnsi;
    FShowBox(Utf8ToAnsi("Не удается запустить программу \"") + command.Text + "\".",
             Utf8ToAnsi("Ошибка запуска"));
  }
}

namespace {

// True for an address: a scheme of two characters or more (a letter, then
// letters, digits, "+", "-" or ".") and a colon. One letter and a colon is
// a drive; "file:" names a local file, which is no address here.
bool IsAddress(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(text[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return !platform::text::AsciiSameText(std::string_view(text).substr(0, colon), "file");
}

// The name that a "file:" name gives: the path after the scheme and any host,
// a drive's path without the slash in front of it.
std::string FileNameOf(const std::string& text) {
  if (text.size() < 5 || !platform::text::AsciiSameText(std::string_view(text).substr(0, 5), "file:")) return text;
  std::string name = text.substr(5);
  if (name.rfind("//", 0) == 0) {
    const size_t path = name.find('/', 2);
    name = path == std::string::npos ? std::string() : name.substr(path);
  }
  if (name.size() >= 3 && name[0] == '/' && name[2] == ':') name.erase(0, 1);
  return name;
}

}  // namespace

void TLinkActions::ShellOpenText(const std::string& rest) {
  TPreparedCommand command = PrepareCommand(rest, FPaths);
  std::string text;
  for (const std::string& word : command.Words) text += (text.empty() ? "" : " ") + word;
  if (text.empty() || IsAddress(text)) {
    TPauseScope pause(FPause);
    platform::sys::ShellOpen(platform::text::AnsiToUtf8(command.Text), FProgramFolder);
    return;
  }
  // A file or folder of the catalog, found as a page's names are found (a
  // catalog written on Windows may spell its names in another case), from
  // the program folder; one under a placeholder's folder is found there.
  std::optional<fs::path> resolved;
  if (!command.Folder.empty()) {
    const fs::path folder(command.Folder);
    resolved = platform::files::ResolvePageName(platform::text::Utf8ToAnsi(text.substr(command.Folder.size())),
                                                folder, folder);
  } else {
    resolved = platform::files::ResolvePageName(platform::text::Utf8ToAnsi(FileNameOf(text)),
                                                platform::files::CatalogRoot(), FProgramFolder);
  }
  if (!resolved) return;  // a server's name: nothing to open
  // A program file is started as an "exec://" link starts it.
  if (platform::sys::IsProgramFile(*resolved)) {
    Start(*resolved, {});
    return;
  }
  TPauseScope pause(FPause);
  platform::sys::ShellOpen(resolved->string(), FProgramFolder);
}
