#include "player/movie/movie.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <limits>
#include <random>
#include <thread>

#include "player/movie/tests/support/movie_writer.h"
#include "player/movie/tests/support/order_writer.h"

using namespace movie_test;

namespace {

// A clock whose time moves only by the waits that time out. While held, a
// finite wait lasts until the event is set, so the playback thread parks.
class CFakeClock : public CPlaybackClock {
 public:
  std::atomic<std::uint64_t> now{0};
  std::atomic<bool> hold{false};

  std::uint64_t Counter() override { return now.load(); }
  std::uint64_t Frequency() override { return 1000; }
  bool Wait(CAutoResetEvent& event, std::uint32_t timeout) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_timeouts.push_back(timeout);
    }
    if (timeout == kWaitInfinite || hold.load()) return event.Wait(kWaitInfinite);
    if (event.Wait(0)) return true;
    now += timeout;
    return false;
  }
  std::vector<std::uint32_t> Timeouts() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timeouts;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::uint32_t> m_timeouts;
};

// A sink that lets time pass while a record draws.
class CBusySink : public CRecordingSink {
 public:
  CFakeClock* clock = nullptr;
  std::uint64_t busyPerPicture = 0;
  // The playback thread takes this long to post a state change.
  std::chrono::milliseconds slowThreadStateChange{0};
  std::thread::id interfaceThread = std::this_thread::get_id();

 protected:
  void PostNotification(int code) override {
    if (code == kNotifyPictureChanged && clock) clock->now += busyPerPicture;
    if (code == kNotifyStateChanged && std::this_thread::get_id() != interfaceThread)
      std::this_thread::sleep_for(slowThreadStateChange);
    CRecordingSink::PostNotification(code);
  }
};

bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 10000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

struct Fixture {
  explicit Fixture(const CRecordWriter& writer, std::uint16_t tickMs = 10, std::uint32_t total = 0xFFFFFFFF) {
    MovieHeaderFields fields{32, 16, total == 0xFFFFFFFF ? writer.TotalTicks() : total, tickMs};
    int fd = MemoryFile(MakeMovie(writer.Data(), fields));
    movie.Source().OpenFile(fd);
    ::close(fd);
    movie.SetPlaybackClock(&clock);
    movie.SetSink(&sink);
    sink.SetMovie(&movie);
    sink.clock = &clock;
  }
  ~Fixture() {
    movie.Close();
    sink.DetachMovie();
  }
  PlaybackState State() const { return movie.Controller() ? movie.Controller()->State() : PlaybackState::Stopped; }
  bool WaitStopped() {
    return WaitUntil([this] { return State() == PlaybackState::Stopped; });
  }
  // The playback thread shows the stopped state before it posts its notice:
  // a count of notices waits for that notice to come.
  int StateChangesOnceStopped(int expected) {
    WaitUntil([&] { return sink.Count(kNotifyStateChanged) >= expected; });
    return sink.Count(kNotifyStateChanged);
  }

  CFakeClock clock;
  CBusySink sink;
  CMovie movie;
};

CRecordWriter Steps(int count, std::uint32_t delay) {
  CRecordWriter w;
  for (int i = 0; i < count; ++i) w.Share(31, {}, i == 0 ? 0 : delay);
  return w;
}

}  // namespace

TEST(Playback, PlaysToTheEndInWaitsOfAtMost500Milliseconds) {
  CRecordWriter w;
  w.Share(31, {}).Share(31, {}, 5).Share(31, {}, 130);
  Fixture f(w);
  f.movie.Play();
  ASSERT_TRUE(f.WaitStopped());
  EXPECT_EQ(f.movie.Position(), 135u);
  EXPECT_EQ(f.movie.Position(), f.movie.TotalTicks());
  EXPECT_EQ(f.clock.Timeouts(), (std::vector<std::uint32_t>{50, 500, 500, 300}));
  EXPECT_EQ(f.StateChangesOnceStopped(2), 2);
  EXPECT_EQ(f.sink.Count(kNotifyRecordExecuted), 2);
  EXPECT_EQ(f.sink.Count(kNotifyPictureChanged), 3);
  HRESULT code;
  std::string text;
  EXPECT_FALSE(f.movie.TakePlaybackError(code, text));
}

TEST(Playback, BusyTimeIsTakenOffTheNextWait) {
  CRecordWriter w;
  w.Share(31, {}).Share(31, {}, 5).Share(31, {}, 130);
  Fixture f(w);
  f.sink.busyPerPicture = 20;
  f.movie.Play();
  ASSERT_TRUE(f.WaitStopped());
  EXPECT_EQ(f.clock.Timeouts(), (std::vector<std::uint32_t>{30, 480, 500, 300}));
  EXPECT_EQ(f.movie.Position(), 135u);
}

TEST(Playback, NoTimingRunsWithoutWaitsAndCountsThePosition) {
  CRecordWriter w = Steps(50, 100);
  Fixture f(w);
  f.movie.SetNoTiming(true);
  f.movie.Play();
  ASSERT_TRUE(f.WaitStopped());
  EXPECT_TRUE(f.clock.Timeouts().empty());
  EXPECT_EQ(f.movie.Position(), 4900u);
}

TEST(Playback, NotificationsAreCoalesced) {
  CRecordWriter w = Steps(300, 1);
  Fixture f(w);
  f.sink.autoAcknowledge = false;
  f.movie.SetNoTiming(true);
  f.movie.Play();
  ASSERT_TRUE(f.WaitStopped());
  EXPECT_EQ(f.sink.Count(kNotifyPictureChanged), 1);
  EXPECT_EQ(f.sink.Count(kNotifyRecordExecuted), 1);
  EXPECT_EQ(f.sink.Count(kNotifyStateChanged), 1);
  f.sink.AcknowledgeNotification(kNotifyStateChanged);
  f.sink.Notify(kNotifyStateChanged);
  EXPECT_EQ(f.sink.Count(kNotifyStateChanged), 2);
}

TEST(Playback, PauseResumeAndStop) {
  CRecordWriter w = Steps(5, 100);
  Fixture f(w);
  f.clock.hold = true;
  f.movie.Play();
  EXPECT_EQ(f.State(), PlaybackState::Playing);
  f.movie.Controller()->Pause();
  EXPECT_EQ(f.State(), PlaybackState::Paused);
  f.movie.Controller()->Pause();  // already paused: nothing
  EXPECT_EQ(f.sink.Count(kNotifyStateChanged), 2);
  ASSERT_TRUE(WaitUntil([&] {
    auto t = f.clock.Timeouts();
    return !t.empty() && t.back() == kWaitInfinite;
  }));
  f.movie.Play();
  EXPECT_EQ(f.State(), PlaybackState::Playing);
  f.movie.Stop();
  EXPECT_EQ(f.State(), PlaybackState::Stopped);
  EXPECT_EQ(f.movie.Controller(), nullptr);
  EXPECT_EQ(f.sink.Count(kNotifyStateChanged), 4);
}

TEST(Playback, PauseOnAStoppedMovieThenPlayStartsTheThread) {
  CRecordWriter w = Steps(3, 10);
  Fixture f(w);
  f.movie.Create();
  f.movie.Controller()->Pause();
  EXPECT_EQ(f.State(), PlaybackState::Paused);
  f.movie.Controller()->Play();
  ASSERT_TRUE(f.WaitStopped());
  EXPECT_EQ(f.movie.Position(), 20u);
}

TEST(Playback, PlayAfterTheEndStartsAgainOnAFreshSurface) {
  CRecordWriter w = Steps(3, 10);
  Fixture f(w);
  f.movie.Play();
  ASSERT_TRUE(f.WaitStopped());
  CRenderSurface* surface = f.sink.GetSurface();
  ASSERT_NE(surface, nullptr);
  surface->FillSolid({0, 0, 32, 16}, 9);
  f.clock.hold = true;
  f.movie.Play();
  EXPECT_EQ(f.State(), PlaybackState::Playing);
  EXPECT_EQ(f.sink.GetSurface()->PixelAt(3, 3), 0);
  EXPECT_EQ(f.movie.Position(), 0u);
}

TEST(Playback, StopThenPlayStartsFromTheBeginning) {
  CRecordWriter w = Steps(6, 10);
  Fixture f(w);
  f.clock.hold = true;
  f.movie.Seek(300);
  f.movie.Play();
  EXPECT_EQ(f.movie.Position(), 40u);
  f.movie.Stop();
  EXPECT_GE(f.movie.Position(), 40u);  // kept for the window until the next play
  f.movie.Play();
  EXPECT_EQ(f.movie.Position(), 0u);
}

TEST(Playback, SeekWhilePausedStaysPausedAndNotifiesTwiceAtTheEnd) {
  CRecordWriter w = Steps(10, 10);
  Fixture f(w);
  f.clock.hold = true;
  f.movie.Play();
  f.movie.Controller()->Pause();
  f.movie.Seek(650);  // forward
  EXPECT_EQ(f.State(), PlaybackState::Paused);
  EXPECT_EQ(f.movie.Position(), 70u);
  f.sink.Clear();
  f.movie.Seek(250);  // backward: replayed from the first record
  EXPECT_EQ(f.State(), PlaybackState::Paused);
  EXPECT_EQ(f.movie.Position(), 30u);
  EXPECT_EQ(f.sink.Count(kNotifyPictureChanged), 2);
  EXPECT_EQ(f.sink.suppressCounter.load(), 0);
}

TEST(Playback, SeekWhilePlayingGoesOnPlaying) {
  CRecordWriter w = Steps(10, 10);
  Fixture f(w);
  f.clock.hold = true;
  f.movie.Play();
  f.movie.Seek(500);
  EXPECT_EQ(f.State(), PlaybackState::Playing);
  EXPECT_EQ(f.movie.Position(), 60u);  // the step of Play counts the next delay
  f.movie.Seek(100);
  EXPECT_EQ(f.State(), PlaybackState::Playing);
  EXPECT_EQ(f.movie.Position(), 20u);
  f.clock.hold = false;
  f.movie.Controller()->Pause();
  f.movie.Controller()->Play();
  ASSERT_TRUE(f.WaitStopped());
  EXPECT_EQ(f.movie.Position(), 90u);
}

TEST(Playback, MovieThatFailsHalfWayStopsAndKeepsTheError) {
  CRecordWriter w = Steps(4, 10);
  w.Share(99, {}, 10);  // not accepted
  w.Share(31, {}, 10);
  Fixture f(w);
  f.movie.Play();
  ASSERT_TRUE(f.WaitStopped());
  EXPECT_EQ(f.movie.Position(), 40u);
  HRESULT code = 0;
  std::string text;
  ASSERT_TRUE(f.movie.TakePlaybackError(code, text));
  EXPECT_EQ(static_cast<std::uint32_t>(code), 0x80042001u);
  EXPECT_EQ(text, "Unknown error 0x80042001");
  EXPECT_EQ(f.StateChangesOnceStopped(2), 2);
  // Playing again starts from the beginning and stops at the same place.
  f.movie.Play();
  ASSERT_TRUE(f.WaitStopped());
  EXPECT_EQ(f.movie.Position(), 40u);
  // A seek past the damage fails quietly and stays stopped.
  f.movie.Seek(10000);
  EXPECT_EQ(f.State(), PlaybackState::Stopped);
}

TEST(Playback, ClickTogglesPlayAndPause) {
  CRecordWriter w = Steps(3, 100);
  Fixture f(w);
  f.clock.hold = true;
  bool handled = true;
  f.sink.ForwardMessage(kWmLButtonDown, 0, 0, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(f.State(), PlaybackState::Playing);
  f.sink.ForwardMessage(kWmLButtonDown, 0, 0, handled);
  EXPECT_EQ(f.State(), PlaybackState::Paused);
  f.sink.ForwardMessage(0x0200, 0, 0, handled);
  EXPECT_FALSE(handled);
}

TEST(Playback, PointerTracksMoveTheRecordedPointer) {
  CRecordWriter w;
  w.Pointer(5, 6, {{2, 3, 4}}).Share(31, {}, 1);
  Fixture f(w);
  f.movie.SetNoTiming(true);
  f.movie.Play();
  ASSERT_TRUE(f.WaitStopped());
  EXPECT_EQ(f.movie.Reader()->PointerX(), 8);
  EXPECT_EQ(f.movie.Reader()->PointerY(), 10);
  EXPECT_EQ(f.movie.Position(), 3u);
}

// The stopped state at the end (or after a failure) shows while the thread is
// still posting it; a Play at that moment must start anew, not wake the
// ending thread.
TEST(Playback, PlayWhileTheEndingThreadStillPostsStartsAnew) {
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "failure" : "end");
    CRecordWriter w = Steps(3, 10);
    if (failing) w.Share(99, {}, 10);  // not accepted
    Fixture f(w, 10, 1000);  // the header claims more ticks than the records hold
    f.sink.slowThreadStateChange = std::chrono::milliseconds(100);
    f.movie.Play();
    ASSERT_TRUE(f.WaitStopped());
    f.clock.hold = true;
    f.movie.Play();
    EXPECT_EQ(f.State(), PlaybackState::Playing);
    EXPECT_EQ(f.movie.Position(), 0u);
    f.movie.Stop();
  }
}

TEST(Playback, PlayAfterAnEndAwayFromTheHeaderTotalStartsAnew) {
  CRecordWriter w = Steps(3, 10);
  Fixture f(w, 10, 1000);  // the header claims more ticks than the records hold
  f.movie.Play();
  ASSERT_TRUE(f.WaitStopped());
  EXPECT_EQ(f.movie.Position(), 20u);
  f.clock.hold = true;
  f.movie.Play();
  EXPECT_EQ(f.State(), PlaybackState::Playing);
  EXPECT_EQ(f.movie.Position(), 0u);
}

// Stop, Seek and Close cut off a record that is still drawing instead of
// waiting for it: here 1.3 million lines of 65535 steps each, with the
// record's and the movie's budgets lifted so that only the interruption can
// end it.
TEST(Playback, StopSeekAndCloseInterruptARunningRecord) {
  for (const char* action : {"Stop", "Seek", "Close"}) {
    SCOPED_TRACE(action);
    CRecordWriter w;
    // Bytes that do not pack come first: the few bytes that stand for hours
    // of work then stay within what a packed byte may unpack to.
    std::mt19937 random(9);
    Bytes noise(2048);
    for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(random());
    w.Share(31, noise);
    w.FastPath(RepeatedOrderPayload(LineToOrder(-32768, -32768, 32767, 32767, 13, 1, 0x2A), 9, 65000, 20));
    w.Share(31, {}, 10);
    Fixture f(w);
    f.movie.Create();
    f.movie.Decoder()->budget.limit = std::numeric_limits<std::uint64_t>::max();
    f.movie.Decoder()->budget.unitsPerMovieByte = std::numeric_limits<std::uint64_t>::max();
    f.movie.Play();
    CRenderSurface* surface = f.sink.GetSurface();
    ASSERT_TRUE(WaitUntil([&] { return surface->PixelAt(5, 5) == 0x2A; }));
    // Pausing lets the record run on; the seek then leaves the movie paused.
    if (action == std::string("Seek")) f.movie.Controller()->Pause();
    // Left to run, the record does 65000 x 20 lines of 65535 steps (hours):
    // an action that waited for it would not come back within the test's
    // time limit.
    if (action == std::string("Stop"))
      f.movie.Stop();
    else if (action == std::string("Seek"))
      f.movie.Seek(0);
    else
      f.movie.Close();
    HRESULT code = 0;
    std::string text;
    EXPECT_FALSE(f.movie.TakePlaybackError(code, text)) << text;
    if (action == std::string("Seek")) {
      // The half-drawn record is not picked up again part-way: the movie
      // starts again from its first record on a fresh surface.
      EXPECT_EQ(f.movie.Position(), 0u);
      EXPECT_EQ(f.State(), PlaybackState::Paused);
      EXPECT_NE(f.sink.GetSurface()->PixelAt(5, 5), 0x2A);
    }
  }
}

// The tiny movie of hours of wide lines plays to its end: pens are one
// pixel wide and each line's steps count against the record's budget.
TEST(Playback, WideLineMoviePlaysToItsEnd) {
  const Bytes file = WideLineMovie();
  EXPECT_LT(file.size(), 100u);
  int fd = MemoryFile(file);
  CMovie movie;
  movie.Source().OpenFile(fd);
  ::close(fd);
  CRecordingSink sink;
  movie.SetSink(&sink);
  sink.SetMovie(&movie);
  movie.SetNoTiming(true);
  movie.Play();
  ASSERT_TRUE(WaitUntil([&] { return movie.Controller()->State() == PlaybackState::Stopped; }));
  HRESULT code = 0;
  std::string text;
  EXPECT_FALSE(movie.TakePlaybackError(code, text)) << text;
  EXPECT_EQ(movie.Position(), movie.TotalTicks());
  CRenderSurface* surface = sink.GetSurface();
  EXPECT_EQ(surface->PixelAt(400, 256), 0x2A);
  EXPECT_EQ(surface->PixelAt(400, 255), 0);
  EXPECT_EQ(surface->PixelAt(400, 257), 0);
  movie.Close();
  sink.DetachMovie();
}
