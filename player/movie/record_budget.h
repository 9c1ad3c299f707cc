#pragma once
// The drawing work one update record may do. Decoding a bitmap and every
// pixel an order touches count against it, so that a few bytes of repeated
// orders cannot keep the playback thread busy for minutes; and the record
// that is running can be interrupted from another thread through it.

#include <atomic>
#include <cstdint>
#include <exception>

// Thrown out of a record whose playback was interrupted (Stop, Close, Seek):
// not a failure of the movie.
class CRecordInterrupted : public std::exception {
 public:
  const char* what() const noexcept override { return "record interrupted"; }
};

class CRecordBudget {
 public:
  // Units (pixels) one record may use.
  static constexpr std::uint64_t kDefaultLimit = std::uint64_t{64} << 20;

  // Starts counting for a new record.
  void Start() { m_used = 0; }
  // Counts units of work. Throws CRecordInterrupted once an interrupt is
  // asked for, and CWin32Exception(E_BAD_UPDATE_DATA) when the record goes
  // past its limit.
  void Charge(std::uint64_t units);
  std::uint64_t Used() const { return m_used; }

  std::uint64_t limit = kDefaultLimit;
  // Set to true by another thread to stop the record that is running.
  const std::atomic<bool>* interrupt = nullptr;

 private:
  std::uint64_t m_used = 0;
};
