#pragma once
// Include comments that ask for today's date: "DateTime" and "Date" give the
// date in the short date format, "Time" gives midnight in the long time
// format (the time of day is never read). Commands compare without regard to
// ASCII case; any other command adds nothing.

#include <string>

// The text to insert (ANSI code page), or an empty text.
std::string IncludeCommandText(const std::string& command);
