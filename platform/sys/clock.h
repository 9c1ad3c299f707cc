#pragma once
// Today's date and the regional formats of dates and times.

#include <string>

namespace platform::sys {

enum class DateTextKind {
  ShortDate,  // the locale's date format
  LongTime,   // the locale's time format
};

// Today's date at midnight in the locale's format of that kind, as the C
// library formats it under LC_TIME (UTF-8). The time of day is never read:
// a time comes out as midnight.
std::string TodayAtMidnight(DateTextKind kind);

}  // namespace platform::sys
