#pragma once
// Fatal-error reports of the main window's handlers. Every handler runs its
// body in a guard; an exception that escapes the body is described, appended
// with the handler's site identifier to the error log in the temporary folder
// (named after the program file, extension ".errlog"), and the user is asked
// whether to close the program: Yes ends the process at once with exit code
// 1, No abandons the handler and the program goes on.

#include <exception>
#include <filesystem>
#include <functional>
#include <string>

// Site identifiers of the guarded handlers.
namespace sites {
inline constexpr const char* OnDialogCreate = "{32824F49-F31B-46ED-AA14-145473554B9B}";
inline constexpr const char* OnDialogDestroy = "{CF81C64D-36EC-4F9A-BB2C-D9497671C31C}";
inline constexpr const char* Navigate = "{DE73578C-1A0A-420F-9164-5DE877753484}";
inline constexpr const char* OnViewerHotSpotClick = "{73C801D3-757A-4A5D-8D33-DEF04BEE43B3}";
inline constexpr const char* OnViewerInclude = "{297DC1EF-DD6C-4873-B476-75023C80C0A5}";
inline constexpr const char* OnNavigateHome = "{BBF731A7-F564-4580-9DB8-8E706CCBB28D}";
inline constexpr const char* OnNavigateBack = "{781FB28C-4BA3-4C5A-9FE1-797DA1E1709E}";
inline constexpr const char* OnNavigateForward = "{4B9BAC6A-E5DD-4559-AD85-83F7FC1C41C2}";
inline constexpr const char* OnNavigateExplore = "{C4F89C01-8AB3-41CD-8250-EB65F2DBD51D}";
inline constexpr const char* OnNavigateRefresh = "{6ADBCBB6-84F9-41D2-8095-23880A4136D8}";
inline constexpr const char* OnSystemExit = "{C3FEEA51-2688-4A97-87B9-F1FA93F240CF}";
inline constexpr const char* OnFindDialog = "{3EE2BD52-7554-4FBF-B916-1D4FAA1186D0}";
inline constexpr const char* OnFindNext = "{72753329-7F0D-4D8A-AC29-4E29C4A00022}";
}  // namespace sites

// The fatal-error box: shows the text (ANSI) and answers true for Yes. The
// program sets it to the control layer's message box; without it the answer
// is No.
void SetFatalErrorBox(std::function<bool(const std::string& text)> box);

// The log file of this program: the temporary folder, the program file's
// name with the extension ".errlog".
std::filesystem::path ErrorLogPath();
std::filesystem::path ErrorLogPathFor(const std::filesystem::path& programFile);

// Describes an exception: its class, the code address it was thrown from
// (eight upper-case hexadecimal digits) and its message. An exception that is
// not a standard one reads "unknown" at FFFFFFFF.
std::string DescribeException(std::exception_ptr error);

// Appends the entry to the log and asks the user. Throws std::system_error
// when the log cannot be written (then no box is shown). Returns when the
// user chose No.
void ReportError(const std::string& text, const char* site);
// Describes the exception being handled and reports it.
void ReportException(const char* site);

// Runs body in the guard of the given site.
template <typename Body>
void Guarded(const char* site, Body&& body) {
  try {
    body();
  } catch (...) {
    ReportException(site);
  }
}
