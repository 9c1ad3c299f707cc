/*
 * Picks the text for an include command by comparing names, then converts it from UTF-8 to the
 * ANSI code page.
 */
#include "browser/include_commands.h"

#include "platform/sys/clock.h"
#include "platform/text/case.h"
#include "platform/text/codepage.h"

std::string IncludeCommandText(const std::string& command) {
  using platform::sys::DateTextKind;
  using platform::sys::TodayAtMidnight;
  using platform::text::AsciiSameText;
  // The three names differ, so at most one comparison matches and their order does not matter.
  std::string text;
  // Today at midnight: the date-and-time conversion writes no time for it.
  if (AsciiSameText(command, "DateTime")) text = TodayAtMidnight(DateTextKind::ShortDate);
  if (AsciiSameText(command, "Date")) text = TodayAtMidnight(DateTextKind::ShortDate);
  if (AsciiSameText(command, "Time")) text = TodayAtMidnight(DateTextKind::LongTime);
  return platform::text::Utf8ToAnsi(text);
}
