/*
 * Runs a movie's records in time on a separate thread. Play executes the first step on the
 * caller's thread and then starts ThreadMain, whose Loop alternates between waiting out a delay
 * counted in ticks and asking the movie for its next step. Callers steer the thread by storing the
 * atomic state first and setting the event second, which cuts a wait short. A thread that ends by
 * itself still has to be joined, by the next Play or by Stop.
 */
#include "player/movie/playback.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>

#include "player/movie/errors.h"
#include "player/movie/movie.h"
#include "player/movie/record_budget.h"

void CAutoResetEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = true;
  }
  m_changed.notify_one();
}

void CAutoResetEvent::Reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_signalled = false;
}

// The predicate covers spurious wake-ups and a Set that came before the wait. The flag is cleared
// under the same lock, so one Set releases one Wait.
bool CAutoResetEvent::Wait(std::uint32_t timeoutMilliseconds) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (timeoutMilliseconds == kWaitInfinite)
    m_changed.wait(lock, [this] { return m_signalled; });
  else if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds), [this] { return m_signalled; }))
    return false;
  m_signalled = false;
  return true;
}

std::uint64_t CPlaybackClock::Counter() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

std::uint64_t CPlaybackClock::Frequency() { return 1000000000ull; }

bool CPlaybackClock::Wait(CAutoResetEvent& event, std::uint32_t timeoutMilliseconds) {
  return event.Wait(timeoutMilliseconds);
}

CPlaybackClock& CPlaybackClock::System() {
  static CPlaybackClock clock;
  return clock;
}

CThreadPlayback::CThreadPlayback(CMovie* movie, CPlaybackClock* clock)
    : m_movie(movie), m_clock(clock ? clock : &CPlaybackClock::System()) {}

// A std::thread destroyed while joinable terminates the program, so the thread is joined here; the
// movie must still exist, because Stop calls it.
CThreadPlayback::~CThreadPlayback() { Stop(); }

void CThreadPlayback::Play() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_state.load() == PlaybackState::Playing) return;
  if (m_thread.joinable() && m_threadEnded.load()) {
    // The thread ended by itself: it no longer takes this lock.
    m_thread.join();
    m_threadEnded.store(false);
  }
  if (m_thread.joinable()) {
    // The state is stored before the event is set, so the woken thread already sees Playing.
    m_state.store(PlaybackState::Playing);
    m_event.Set();
    m_movie->Notify(kNotifyStateChanged);
    return;
  }
  std::uint32_t delay = 0;
  // Without a first step no thread is started and the state stays as it was.
  if (!m_movie->StepRecord(delay)) return;
  // The first delay is added at once, not waited for: Loop starts with nothing pending and runs
  // the next step immediately.
  m_movie->AddPosition(delay);
  m_state.store(PlaybackState::Playing);
  // Clears a signal left over from an earlier Pause or Stop, which would cut the first wait short.
  m_event.Reset();
  m_interrupted.store(false);
  m_thread = std::thread(&CThreadPlayback::ThreadMain, this);
  m_movie->Notify(kNotifyStateChanged);
}

void CThreadPlayback::Pause() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_state.load() == PlaybackState::Paused) return;
  m_state.store(PlaybackState::Paused);
  m_event.Set();
  m_movie->Notify(kNotifyStateChanged);
}

// Works without m_lock, because the ending thread takes that lock and a join made while holding it
// could deadlock. Must not run on the playback thread, which cannot join itself.
void CThreadPlayback::Stop() {
  if (m_state.load() != PlaybackState::Stopped) {
    m_state.store(PlaybackState::Stopped);
    m_event.Set();
    m_movie->Notify(kNotifyStateChanged);
  }
  if (m_thread.joinable()) {
    m_movie->SetInterrupt(true);
    m_thread.join();
    // Lowered only after the join, so the running record sees the interrupt and the next Play does
    // not.
    m_movie->SetInterrupt(false);
    m_threadEnded.store(false);
  }
}

std::uint32_t CThreadPlayback::TicksOfMilliseconds(std::uint64_t milliseconds) const {
  if (m_movie->NoTiming()) return 0xFFFFFFFFu;
  // Rounds down to whole ticks, 250 ms at 100 ms per tick giving 2, and clamps before narrowing to
  // 32 bits.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(milliseconds / m_movie->TickMilliseconds(), 0xFFFFFFFFu));
}

std::uint32_t CThreadPlayback::MillisecondsOfTicks(std::uint32_t ticks) const {
  if (m_movie->NoTiming()) return 0;
  return ticks * m_movie->TickMilliseconds();
}

void CThreadPlayback::ThreadMain() {
  // Below normal priority: one step nicer than the interface thread.
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  // getpriority can return -1 as a valid nice value, so only errno tells a failure apart.
  errno = 0;
  int nice = ::getpriority(PRIO_PROCESS, tid);
  if (errno == 0) ::setpriority(PRIO_PROCESS, tid, std::min(nice + 1, 19));

  bool failed = false;
  try {
    Loop();
  } catch (const CRecordInterrupted&) {
    // Stopped from outside while a record ran: not a failure.
    m_interrupted.store(true);
  } catch (const CWin32Exception& e) {
    m_movie->SetPlaybackError(e.Code(), e.what());
    failed = true;
  } catch (const std::exception& e) {
    m_movie->SetPlaybackError(E_FAIL_CODE, e.what());
    failed = true;
  } catch (...) {
    m_movie->SetPlaybackError(E_FAIL_CODE, ResultCodeText(E_FAIL_CODE));
    failed = true;
  }
  if (failed && !m_threadEnded.load()) {
    // Stopped by a failure: stop as at the end of the movie. The thread is
    // marked as ended before the stopped state shows, so that a Play that
    // follows joins it instead of waking a thread that is gone.
    std::lock_guard<std::mutex> lock(m_lock);
    m_threadEnded.store(true);
    if (m_state.load() != PlaybackState::Stopped) {
      m_state.store(PlaybackState::Stopped);
      m_movie->Notify(kNotifyStateChanged);
    }
  }
  // No lock from here on: Play may hold it while it joins this thread.
  m_threadEnded.store(true);
}

void CThreadPlayback::Loop() {
  const std::uint64_t countsPerMillisecond = std::max<std::uint64_t>(m_clock->Frequency() / 1000, 1);
  std::uint32_t pending = 0;
  std::uint32_t wait = 0;
  std::uint64_t busy = 0;
  while (m_state.load() != PlaybackState::Stopped) {
    const PlaybackState s = m_state.load();
    std::uint32_t advance;
    if (wait > 0 || s == PlaybackState::Paused) {
      const std::uint64_t t0 = m_clock->Counter();
      // With 10 ticks of 100 ms pending, wait drops from 1000 to 500. If the last step took 30 ms
      // the time-out is 470, yet a full 500 ms, 5 ticks, is credited, which keeps execution time
      // from delaying the movie.
      wait = std::min(wait, kMaxWaitMilliseconds);
      std::uint32_t timeout;
      if (s == PlaybackState::Paused)
        timeout = kWaitInfinite;
      else
        timeout = busy < wait ? static_cast<std::uint32_t>(wait - busy) : 0;
      const bool signalled = m_clock->Wait(m_event, timeout);
      busy = 0;
      const std::uint64_t elapsed = signalled ? (m_clock->Counter() - t0) / countsPerMillisecond : wait;
      advance = std::min(TicksOfMilliseconds(elapsed), pending);
    } else {
      advance = pending;
    }
    // Time spent paused does not count: the pending ticks stay and are waited for after Play.
    if (s != PlaybackState::Paused) {
      m_movie->AddPosition(advance);
      pending -= advance;
    }
    bool ended = false;
    if (pending == 0 && m_state.load() == PlaybackState::Playing) {
      const std::uint64_t t2 = m_clock->Counter();
      std::uint32_t delay = 0;
      if (!m_movie->StepRecord(delay)) {
        ended = true;
      } else {
        pending = delay;
        if (pending != 0) m_movie->Notify(kNotifyRecordExecuted);
      }
      busy += (m_clock->Counter() - t2) / countsPerMillisecond;
    }
    wait = MillisecondsOfTicks(pending);
    if (ended) {
      // The thread ends here whatever happens to the state afterwards; it is
      // marked as ended before the stopped state shows.
      std::lock_guard<std::mutex> lock(m_lock);
      m_threadEnded.store(true);
      m_state.store(PlaybackState::Stopped);
      m_movie->Notify(kNotifyStateChanged);
      break;
    }
  }
  // A Stop in the middle of a delay leaves ticks pending; adding them moves the position to where
  // the next step is due. After the end of the movie this adds 0.
  m_movie->AddPosition(pending);
}
