/*
 * Adds up drawing work for the record and the movie, and throws once either total passes its
 * limit.
 */
#include "player/movie/record_budget.h"

#include "player/movie/errors.h"

void CRecordBudget::Charge(std::uint64_t units) {
  if (interrupt && interrupt->load(std::memory_order_relaxed)) throw CRecordInterrupted();
  m_used += units;
  m_movieUsed += units;
  if (m_used > limit || m_movieUsed > m_movieLimit) ThrowHResult(E_BAD_UPDATE_DATA);
}

void CRecordBudget::AllowMovieWork(std::uint64_t movieBytes) {
  // The product and the sum both saturate at UINT64_MAX, so a huge credit cannot wrap to a small
  // limit.
  const std::uint64_t credit =
      unitsPerMovieByte != 0 && movieBytes > UINT64_MAX / unitsPerMovieByte ? UINT64_MAX : movieBytes * unitsPerMovieByte;
  m_movieLimit = credit > UINT64_MAX - kStartAllowance ? UINT64_MAX : credit + kStartAllowance;
}
