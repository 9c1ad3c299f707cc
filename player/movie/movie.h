#pragma once
// The document of one opened movie: its source, and while it is playable the
// update decoder, the record reader and the playback controller. It talks
// back to the window only through its CMovieSink.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "player/movie/container.h"
#include "player/movie/movie_sink.h"
#include "player/movie/playback.h"
#include "player/movie/record_reader.h"
#include "player/movie/update_decoder.h"

constexpr std::uint32_t kWmLButtonDown = 0x0201;

class CMovie {
 public:
  CMovie();
  virtual ~CMovie();
  CMovie(const CMovie&) = delete;
  CMovie& operator=(const CMovie&) = delete;

  virtual std::uint16_t Width() const { return m_source.Width(); }
  virtual std::uint16_t Height() const { return m_source.Height(); }
  virtual void SetSink(CMovieSink* sink) { m_sink.store(sink); }
  // A left click in the picture toggles play and pause; other messages are
  // not handled. Never throws: a failure to start is kept as the playback error.
  virtual std::intptr_t OnWindowMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                        bool& handled);

  CMovieSource& Source() { return m_source; }
  const CMovieSource& Source() const { return m_source; }
  CMovieSink* Sink() const { return m_sink.load(); }

  // Plays; at the end (or after the thread ended by itself) from the beginning.
  void Play();
  // Stops; the next Play starts from the beginning.
  void Stop();
  // Moves to the given time, keeping play or pause; swallows failures (the
  // movie then stays stopped where the failure happened).
  void Seek(std::uint32_t milliseconds);
  void Close();

  // Making the movie playable and undoing it.
  void Create();
  void Destroy();
  // Runs steps on the calling thread until the position reaches target.
  void FastForward(std::uint32_t targetTicks);

  CPlaybackControl* Controller() const { return m_controller.get(); }
  CUpdateDecoder* Decoder() const { return m_decoder.get(); }
  CRecordReader* Reader() const { return m_reader.get(); }

  // Ticks: the due time of the record the reader holds next.
  std::uint32_t Position() const { return m_position.load(); }
  void AddPosition(std::uint32_t ticks) { m_position.fetch_add(ticks); }
  std::uint32_t TotalTicks() const { return m_source.TotalTicks(); }
  std::uint16_t TickMilliseconds() const { return m_source.TickMilliseconds(); }

  bool NoTiming() const { return m_noTiming.load(); }
  void SetNoTiming(bool noTiming) { m_noTiming.store(noTiming); }

  // The clock of the playback thread (tests use their own).
  void SetPlaybackClock(CPlaybackClock* clock) { m_clock = clock; }

  // One step of the reader (the playback thread's and the seek's).
  bool StepRecord(std::uint32_t& delay) { return m_reader->StepRecord(delay); }
  void Notify(int code) {
    if (CMovieSink* sink = m_sink.load()) sink->Notify(code);
  }

  // While set, the record that is running stops at its next piece of work
  // (CRecordInterrupted); the controller sets it while it waits for its
  // thread to end.
  void SetInterrupt(bool interrupt) { m_interrupt.store(interrupt); }

  // The failure that stopped playback, if any; taking it clears it.
  void SetPlaybackError(HRESULT code, const std::string& text);
  bool TakePlaybackError(HRESULT& code, std::string& text);

 private:
  std::atomic<CMovieSink*> m_sink{nullptr};
  CMovieSource m_source;
  std::unique_ptr<CUpdateDecoder> m_decoder;
  std::unique_ptr<CRecordReader> m_reader;
  std::unique_ptr<CThreadPlayback> m_controller;
  std::atomic<std::uint32_t> m_position{0};
  std::atomic<bool> m_noTiming{false};
  CPlaybackClock* m_clock = nullptr;
  std::atomic<bool> m_interrupt{false};

  std::mutex m_errorLock;
  bool m_hasError = false;
  HRESULT m_errorCode = 0;
  std::string m_errorText;
};
