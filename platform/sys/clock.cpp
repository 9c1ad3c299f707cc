/*
 * Formats today's local date, with the time fields set to zero, through the locale's own format
 * stripped of zone specifiers.
 */
#include "platform/sys/clock.h"

#include <langinfo.h>

#include <ctime>

namespace platform::sys {

std::string TodayAtMidnight(DateTextKind kind) {
  std::time_t now = std::time(nullptr);
  std::tm day {};
  ::localtime_r(&now, &day);
  day.tm_hour = 0;
  day.tm_min = 0;
  day.tm_sec = 0;
  const char* format = ::nl_langinfo(kind == DateTextKind::ShortDate ? D_FMT : T_FMT);
  if (!format || !*format) format = kind == DateTextKind::ShortDate ? "%x" : "%X";
  // A time carries no zone: the date is local and its midnight has none.
  std::string cleaned;
  for (const char* f = format; *f; ++f) {
    if (f[0] == '%' && (f[1] == 'Z' || f[1] == 'z')) {
      // The blanks before the zone go too: "%H:%M %Z" becomes "%H:%M".
      ++f;
      while (!cleaned.empty() && cleaned.back() == ' ') cleaned.pop_back();
      continue;
    }
    cleaned += *f;
    // Copies a specifier as a pair, so in "%%Z" the second '%' cannot start a zone.
    if (f[0] == '%' && f[1]) cleaned += *++f;
  }
  char buffer[256];
  size_t n = std::strftime(buffer, sizeof buffer, cleaned.c_str(), &day);
  return std::string(buffer, n);
}

}  // namespace platform::sys
