/*
 * Ties a movie to its window by passing notifications on to the derived class and holding the
 * surface, which is created on first request. An atomic mask of pending codes links Notify with
 * AcknowledgeNotification, so a code must be acknowledged before it can be posted again.
 */
#include "player/movie/movie_sink.h"

#include "player/movie/movie.h"

CMovieSink::CMovieSink() = default;

CMovieSink::~CMovieSink() {
  if (m_movie) DetachMovie();
}

void CMovieSink::Notify(int code) {
  const auto bit = static_cast<std::uint32_t>(code);
  // Only single-bit codes are tracked: 4 & 3 is 0, but 6 & 5 is 4, so a combined code is posted
  // each time.
  if (bit != 0 && (bit & (bit - 1)) == 0) {
    if (m_pending.fetch_or(bit) & bit) return;  // already on its way
  }
  PostNotification(code);
}

void CMovieSink::AcknowledgeNotification(int code) { m_pending.fetch_and(~static_cast<std::uint32_t>(code)); }

void CMovieSink::NotifyPictureChanged() {
  if (suppressCounter.load() <= 0) Notify(kNotifyPictureChanged);
}

CRenderSurface* CMovieSink::GetSurface() {
  if (m_movie && !m_surface) m_surface = std::make_unique<CRenderSurface>(m_movie->Width(), m_movie->Height());
  return m_surface.get();
}

void CMovieSink::DeleteSurface() { m_surface.reset(); }

void CMovieSink::DetachMovie() {
  if (m_movie) m_movie->SetSink(nullptr);
  DeleteSurface();
  m_movie = nullptr;
}

std::intptr_t CMovieSink::ForwardMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                         bool& handled) {
  if (!m_movie) {
    handled = false;
    return 0;
  }
  handled = true;
  return m_movie->OnWindowMessage(message, wParam, lParam, handled);
}
