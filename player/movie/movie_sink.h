#pragma once
// The window side of a movie: owns the render surface and receives the
// movie's notifications. The main frame derives from it and turns
// notifications into posted window messages.

#include <atomic>
#include <cstdint>
#include <memory>

#include "player/movie/render_surface.h"

class CMovie;

// Notification codes.
constexpr int kNotifyStateChanged = 1;    // playback state changed (play, pause, stop, end)
constexpr int kNotifyPictureChanged = 2;  // the surface's changed area should be repainted
constexpr int kNotifyRecordExecuted = 4;  // a record ran; the next follows after a delay
constexpr int kNotifyBeep = 8;            // the recording played the system's simple beep

class CMovieSink {
 public:
  CMovieSink();
  virtual ~CMovieSink();
  CMovieSink(const CMovieSink&) = delete;
  CMovieSink& operator=(const CMovieSink&) = delete;

  // Sends a notification. At most one notification per code is pending at a
  // time: a code already posted and not yet acknowledged is not posted again.
  // Never blocks; safe from any thread.
  void Notify(int code);
  // Called by the interface thread when it takes a posted notification,
  // before acting on it, so that later changes post again.
  void AcknowledgeNotification(int code);
  // Notify(2) unless the suppress counter is above 0.
  void NotifyPictureChanged();

  // With a movie and no surface yet, creates one of the movie's size.
  CRenderSurface* GetSurface();
  void DeleteSurface();
  // The movie forgets this sink, the surface goes, the movie is forgotten.
  void DetachMovie();
  // Hands a window message to the movie; without one, handled = false, result 0.
  std::intptr_t ForwardMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, bool& handled);

  CMovie* Movie() const { return m_movie; }
  void SetMovie(CMovie* movie) { m_movie = movie; }

  // While above 0, picture-changed notifications are not sent.
  std::atomic<std::int32_t> suppressCounter{0};

 protected:
  // Delivers a notification to the interface thread (posts WM_USER+1 with the
  // code). Must not block.
  virtual void PostNotification(int code) = 0;

 private:
  std::unique_ptr<CRenderSurface> m_surface;
  CMovie* m_movie = nullptr;
  std::atomic<std::uint32_t> m_pending{0};
};
