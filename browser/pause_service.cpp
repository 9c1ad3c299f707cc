/*
 * Counts nested pauses under a lock and switches the cursor only at the outermost begin and end.
 */
#include "browser/pause_service.h"

void TPauseService::BeginPause() {
  std::lock_guard<std::mutex> guard(FLock);
  // Runs with FLock held, so neither an override nor SetScreenCursor may call back into this
  // service.
  if (FCount == 0) DoBeginPause();
  ++FCount;
}

void TPauseService::EndPause() {
  std::lock_guard<std::mutex> guard(FLock);
  if (FCount == 1) DoEndPause();
  if (FCount > 0) --FCount;
}

int TPauseService::Count() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FCount;
}

void TPauseService::DoBeginPause() {
  if (SetScreenCursor) SetScreenCursor(crHourGlass);
}

void TPauseService::DoEndPause() {
  if (SetScreenCursor) SetScreenCursor(crDefault);
}
