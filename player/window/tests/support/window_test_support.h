#pragma once
// Shared by the window tests: the window system for the whole test program,
// pumping the queue until something happens, recording message boxes, and
// small movies made with the movie writer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/dialogs.h"
#include "platform/win/window.h"
#include "player/movie/tests/support/movie_writer.h"
#include "player/window/message_loop.h"

namespace window_test {

using movie_test::Bytes;

// Makes the window system once for the test program (torn down at the end)
// and empties the queue of anything an earlier test left.
void EnsureWindowSystem();

// Takes queued messages, offering each to the pump's filter first when there
// is one, until done() holds or the time is up. Gives done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000, player::CMessagePump* pump = nullptr);
// Takes what is queued now.
void PumpPending(player::CMessagePump* pump = nullptr);

struct BoxRecord {
  std::u16string text;
  std::u16string caption;
  platform::win::UINT type = 0;
};

// Answers message boxes with OK and keeps them while it lives.
class CBoxRecorder {
 public:
  CBoxRecorder();
  ~CBoxRecorder();
  std::vector<BoxRecord> boxes;
};

// A movie of width x height: palette entry 1 is the colour, the first record
// fills the whole picture with it, then `steps` records follow every
// `delayTicks` ticks.
Bytes ColourMovie(std::uint16_t width, std::uint16_t height, std::uint32_t rgb, int steps, std::uint32_t delayTicks,
                  std::uint16_t tickMilliseconds = 10);
// A movie whose first record is cut short, so it cannot even start.
Bytes BrokenMovie();

}  // namespace window_test
