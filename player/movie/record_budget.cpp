#include "player/movie/record_budget.h"

#include "player/movie/errors.h"

void CRecordBudget::Charge(std::uint64_t units) {
  if (interrupt && interrupt->load(std::memory_order_relaxed)) throw CRecordInterrupted();
  m_used += units;
  if (m_used > limit) ThrowHResult(E_BAD_UPDATE_DATA);
}
