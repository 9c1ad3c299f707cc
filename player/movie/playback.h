#pragma once
// The playback controller: runs a movie's records in time on a playback
// thread of its own, with play, pause and stop.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CMovie;

// The controller's state, a signed 32-bit value read without a lock.
enum class PlaybackState : std::int32_t { Stopped = 0, Paused = 1, Playing = 2 };

constexpr std::uint32_t kWaitInfinite = 0xFFFFFFFFu;
// The longest wait while playing: the position moves on at least this often.
constexpr std::uint32_t kMaxWaitMilliseconds = 500;

// An auto-reset event: Set wakes one waiter and clears itself then.
class CAutoResetEvent {
 public:
  void Set();
  void Reset();
  // True when the event was set (and is now clear), false after the time-out.
  bool Wait(std::uint32_t timeoutMilliseconds);

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_signalled = false;
};

// Time for the playback thread: a high-resolution counter and waiting for
// the controller's event.
class CPlaybackClock {
 public:
  virtual ~CPlaybackClock() = default;
  virtual std::uint64_t Counter();
  virtual std::uint64_t Frequency();  // counts per second
  virtual bool Wait(CAutoResetEvent& event, std::uint32_t timeoutMilliseconds);

  static CPlaybackClock& System();
};

class CPlaybackControl {
 public:
  virtual ~CPlaybackControl() = default;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void Pause() = 0;

  // Read from any thread.
  PlaybackState State() const { return m_state.load(); }

 protected:
  std::atomic<PlaybackState> m_state{PlaybackState::Stopped};
};

class CThreadPlayback : public CPlaybackControl {
 public:
  explicit CThreadPlayback(CMovie* movie, CPlaybackClock* clock = nullptr);
  ~CThreadPlayback() override;

  // From stopped: runs the first step here and starts the playback thread;
  // from paused: wakes the thread. A thread that ended by itself is joined
  // first and playback starts anew.
  void Play() override;
  // Stops and waits for the playback thread to end; a record that is running
  // is interrupted.
  void Stop() override;
  void Pause() override;

  // True once the playback thread has ended by itself (end of the movie or
  // a failure) and has not been joined yet.
  bool EndedByItself() const { return m_threadEnded.load(); }
  // True when the last Stop cut off a record part-way.
  bool Interrupted() const { return m_interrupted.load(); }

 private:
  void ThreadMain();
  void Loop();
  std::uint32_t TicksOfMilliseconds(std::uint64_t milliseconds) const;
  std::uint32_t MillisecondsOfTicks(std::uint32_t ticks) const;

  CMovie* m_movie;
  CPlaybackClock* m_clock;
  std::thread m_thread;
  CAutoResetEvent m_event;
  std::mutex m_lock;
  std::atomic<bool> m_threadEnded{false};
  std::atomic<bool> m_interrupted{false};
};
