#include "player/movie/movie.h"
#include "platform/diag/trace.h"

#include <exception>

CMovie::CMovie() = default;

CMovie::~CMovie() { Close(); }

void CMovie::Create() {
  // The previous playback objects go first: their thread must not outlive them.
  m_controller.reset();
  m_reader.reset();
  m_source.SetReadOffset(0);
  CMovieSink* sink = m_sink.load();
  m_decoder = std::make_unique<CUpdateDecoder>(sink, nullptr);
  m_decoder->budget.interrupt = &m_interrupt;
  if (sink) {
    // Every start from the beginning gets a fresh black surface.
    sink->DeleteSurface();
    CRenderSurface* surface = sink->GetSurface();
    if (surface) surface->SetDrawPointer(true);
    m_decoder->surface = surface;
  }
  m_reader = std::make_unique<CRecordReader>(&m_source, m_decoder.get(), sink);
  m_controller = std::make_unique<CThreadPlayback>(this, m_clock);
  m_position.store(0);
}

void CMovie::Destroy() {
  if (m_controller) m_controller->Stop();
  m_controller.reset();
  m_reader.reset();
  m_decoder.reset();
}

void CMovie::Play() {
  if (m_controller && (m_position.load() == m_source.TotalTicks() || m_controller->EndedByItself())) Destroy();
  if (!m_controller) Create();
  m_controller->Play();
}

void CMovie::Stop() {
  if (!m_controller) return;
  m_controller->Stop();
  Destroy();
}

void CMovie::FastForward(std::uint32_t targetTicks) {
  while (m_position.load() < targetTicks) {
    std::uint32_t delay = 0;
    if (!StepRecord(delay)) break;
    AddPosition(delay);
  }
}

void CMovie::Seek(std::uint32_t milliseconds) {
  CMovieSink* sink = m_sink.load();
  if (sink) ++sink->suppressCounter;
  const std::uint32_t target = milliseconds / m_source.TickMilliseconds();
  try {
    PlaybackState previous = PlaybackState::Stopped;
    if (m_controller) {
      previous = m_controller->State();
      // Also joins a thread that ended by itself, before this thread steps.
      // A record cut off part-way leaves the picture and the decoder half
      // done: the movie is then replayed from the beginning.
      m_controller->Stop();
      if (target < m_position.load() || m_controller->Interrupted()) Destroy();
    }
    if (!m_controller) Create();
    FastForward(target);
    if (previous == PlaybackState::Playing)
      m_controller->Play();
    else if (previous == PlaybackState::Paused)
      m_controller->Pause();
  } catch (...) {
    // A failed seek leaves the movie stopped where the failure happened.
    platform::diag::TraceCaught("seek stopped");
  }
  if (sink) {
    if (--sink->suppressCounter == 0) sink->Notify(kNotifyPictureChanged);
    sink->NotifyPictureChanged();
  }
}

void CMovie::Close() {
  if (m_controller) Destroy();
  m_reader.reset();
  m_decoder.reset();
  m_source.Close();
}

std::intptr_t CMovie::OnWindowMessage(std::uint32_t message, std::uintptr_t, std::intptr_t, bool& handled) {
  if (message != kWmLButtonDown) {
    handled = false;
    return 0;
  }
  try {
    if (m_controller && m_controller->State() == PlaybackState::Playing)
      m_controller->Pause();
    else
      Play();
  } catch (const CWin32Exception& e) {
    SetPlaybackError(e.Code(), e.what());
    Notify(kNotifyStateChanged);
  } catch (const std::exception& e) {
    SetPlaybackError(E_FAIL_CODE, e.what());
    Notify(kNotifyStateChanged);
  }
  return 0;
}

void CMovie::SetPlaybackError(HRESULT code, const std::string& text) {
  std::lock_guard<std::mutex> lock(m_errorLock);
  m_hasError = true;
  m_errorCode = code;
  m_errorText = text;
}

bool CMovie::TakePlaybackError(HRESULT& code, std::string& text) {
  std::lock_guard<std::mutex> lock(m_errorLock);
  if (!m_hasError) return false;
  code = m_errorCode;
  text = m_errorText;
  m_hasError = false;
  return true;
}
