#include "browser/link_actions.h"

#include <chrono>

#include "platform/files/files.h"
#include "platform/sys/process.h"
#include "platform/sys/shell.h"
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
  for (const auto& [name, folder] : placeholders) {
    ReplaceAll(command, name, folder);
    for (std::string& word : words) ReplaceAll(word, name, folder);
  }
  TPreparedCommand prepared;
  prepared.Text = command;
  for (std::string& word : words) {
    for (char& c : word)
      if (c == '\\') c = '/';
    prepared.Words.push_back(platform::text::AnsiToUtf8(word));
  }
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

bool TLinkActions::Start(const std::vector<std::string>& words) {
  if (words.empty()) return false;
  std::optional<fs::path> program = platform::sys::FindProgram(words[0], FProgramFolder);
  if (!program) return false;
  std::vector<std::string> args(words.begin() + 1, words.end());
  std::optional<pid_t> pid = platform::sys::StartDetached(*program, args, FProgramFolder);
  if (!pid) return false;
  TPauseScope pause(FPause);
  platform::sys::WaitForInputIdle(*pid, kIdleWait);
  return true;
}

void TLinkActions::Execute(const std::string& rest) {
  TPreparedCommand command = PrepareCommand(rest, FPaths);
  if (!Start(command.Words) && FShowBox) {
    using platform::text::Utf8ToAnsi;
    FShowBox(Utf8ToAnsi("Не удается запустить программу \"") + command.Text + "\".",
             Utf8ToAnsi("Ошибка запуска"));
  }
}

void TLinkActions::ShellOpenText(const std::string& rest) {
  TPreparedCommand command = PrepareCommand(rest, FPaths);
  std::string text;
  for (const std::string& word : command.Words) text += (text.empty() ? "" : " ") + word;
  // A file or folder of the catalog is opened by its real name; a program
  // file is started as an "exec://" link starts it; anything else (an
  // address, say) goes to the desktop as written.
  fs::path candidate = fs::path(text).is_absolute() ? fs::path(text) : FProgramFolder / text;
  std::error_code ec;
  if (!text.empty() && !fs::exists(candidate, ec)) {
    // A catalog written on Windows may spell its names in another case. The
    // name is already a whole path (opening what a shell link names is its
    // job), so it is resolved as a name the user gives.
    if (std::optional<fs::path> resolved = platform::files::ResolvePath(
            platform::files::PathToAnsi(candidate), platform::files::TNameKind::User))
      candidate = *resolved;
  }
  std::string target = platform::text::AnsiToUtf8(command.Text);
  if (!text.empty() && fs::exists(candidate, ec)) {
    if (fs::is_regular_file(candidate, ec) && platform::sys::FindProgram(candidate.string(), FProgramFolder)) {
      Start({candidate.string()});
      return;
    }
    target = candidate.string();
  }
  TPauseScope pause(FPause);
  platform::sys::ShellOpen(target, FProgramFolder);
}
