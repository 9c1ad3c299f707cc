/*
 * Gives window tests a prepared window system, message pumping that does not block, a recorder for
 * message boxes and generated movie data. Hooks, wheel setting and message queue are shared
 * between tests, and EnsureWindowSystem puts them back to a known state. It also clears the
 * message box hook, so a CBoxRecorder has to be created after that call.
 */
#include "player/window/tests/support/window_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/win/app.h"
#include "player/movie/render_surface.h"
#include "player/movie/tests/support/order_writer.h"

namespace window_test {

using namespace platform::win;

namespace {

class WindowSystemEnvironment : public ::testing::Environment {
 public:
  // Releases the controls when the test run ends, not during static destruction.
  void TearDown() override { controls.reset(); }
  std::unique_ptr<CCommonControls> controls;
};

WindowSystemEnvironment* g_environment = nullptr;

void Take(player::CMessagePump* pump) {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    // A quit message is dropped, so a test that ends a player can go on pumping.
    if (m.message == WM_QUIT) continue;
    // The filter comes first, since a message it consumes must be neither translated nor
    // dispatched. Without a pump every other message is dispatched.
    if (!pump || !pump->FilterMessage(&m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
}

}  // namespace

void EnsureWindowSystem() {
  if (!g_environment) {
    // googletest takes ownership of a registered environment, so it is not deleted here.
    g_environment = new WindowSystemEnvironment;
    g_environment->controls = std::make_unique<CCommonControls>();
    ::testing::AddGlobalTestEnvironment(g_environment);
  }
  SetDispatchExceptionHandler(nullptr);
  SetMessageBoxHook(nullptr);
  SetOpenFileHook(nullptr);
  SetWheelScrollLines(3);
  MSG m;
  // Removes what an earlier test left behind without dispatching it.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs, player::CMessagePump* pump) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tested before the deadline, so one that already holds succeeds without taking
  // a message, even with a timeout of 0.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Take(pump);
    // Saves the pause when the messages just taken fulfilled the condition.
    if (done()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void PumpPending(player::CMessagePump* pump) { Take(pump); }

CBoxRecorder::CBoxRecorder() {
  // The hook keeps a pointer to this recorder, so the object must stay in place while it is set.
  // Returning IDOK lets the caller go on as if the box had been confirmed.
  SetMessageBoxHook([this](HWND, const std::u16string& text, const std::u16string& caption, UINT type) {
    boxes.push_back(BoxRecord{text, caption, type});
    return IDOK;
  });
}

// Sets no hook instead of the previous one, so recorders cannot be nested.
CBoxRecorder::~CBoxRecorder() { SetMessageBoxHook(nullptr); }

// Fills the picture with palette entry 1, then adds one record for each step that redraws a single
// pixel in the same colour. The picture thus stays the same while time passes: 20 steps of 50
// ticks last 1000 ticks, and 0 steps give a still picture.
Bytes ColourMovie(std::uint16_t width, std::uint16_t height, std::uint32_t rgb, int steps, std::uint32_t delayTicks,
                  std::uint16_t tickMilliseconds) {
  using namespace movie_test;
  std::vector<PaletteEntry> palette(256);
  // The casts keep the low byte of each shift: 0xFF0000 becomes red 255, 0xFF becomes blue 255.
  palette[1] = PaletteEntry{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                            static_cast<std::uint8_t>(rgb)};
  CRecordWriter w;
  w.Share(2, MakeUpdateBody(2, PaletteUpdateData(palette)));
  w.FastPath(FastPathOrders({OpaqueRectOrder(0, 0, static_cast<std::int16_t>(width),
                                             static_cast<std::int16_t>(height), 1)}));
  for (int i = 0; i < steps; ++i) {
    // The remainder keeps the pixel inside the picture when there are more steps than columns.
    w.FastPath(FastPathOrders({OpaqueRectOrder(static_cast<std::int16_t>(i % width), 0, 1, 1, 1)}), delayTicks);
  }
  MovieHeaderFields fields;
  fields.width = width;
  fields.height = height;
  // Read after the last record is written, so the header covers all delays.
  fields.totalTicks = w.TotalTicks();
  fields.tickMilliseconds = tickMilliseconds;
  return MakeMovie(w.Data(), fields);
}

Bytes BrokenMovie() {
  using namespace movie_test;
  CRecordWriter w;
  w.FastPath(Bytes(40, 0));
  Bytes cut = w.Data();
  // Cuts the last 10 bytes, so the data stop before the record is complete, while the header still
  // gives the full running time.
  cut.resize(cut.size() - 10);
  MovieHeaderFields fields;
  fields.totalTicks = w.TotalTicks();
  return MakeMovie(cut, fields);
}

}  // namespace window_test
