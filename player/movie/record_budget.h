#pragma once
// The drawing work one update record may do, and the work the whole movie
// may do for the bytes it has read. Decoding a bitmap and every pixel an order
// touches count against both, so that a few bytes of repeated orders cannot
// keep the playback thread busy for minutes, nor can many small records that
// each use a record's full limit; and the record that is running can be
// interrupted from another thread through it.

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

  // The work a movie may have done by the end of a record: a record's full
  // limit to start with, and kUnitsPerMovieByte for each byte of the movie
  // file read so far. Unused credit carries over to later records.
  //
  // The recorded session shipped with the player (400 x 300, a 27,788-byte
  // file of 566 records unpacking to 459,066 bytes) does 8.3 M units in all,
  // 300 per byte of its file. Its largest record does 240,000 units (the
  // picture filled twice by 205 bytes, 1,171 units per unpacked byte), and
  // the work done by the end of any record never passes 468 units per file
  // byte read by then. An order that fills the picture costs 17 times as much
  // on 1920 x 1080 for the same bytes; 468 x 17 with a margin of 8 gives
  // 64 K units per byte. A movie of N bytes so does at most 64 M + 64 K x N
  // units of work, however its records are cut (in a release build 64 M
  // units of picture fills or of line steps take under 20 ms).
  static constexpr std::uint64_t kStartAllowance = kDefaultLimit;
  static constexpr std::uint64_t kUnitsPerMovieByte = std::uint64_t{64} << 10;

  // Starts counting for a new record.
  void Start() { m_used = 0; }
  // From now on the movie's work may reach the start allowance plus the
  // credit of movieBytes bytes of the movie file. Until this is called the
  // movie's work is not limited.
  void AllowMovieWork(std::uint64_t movieBytes);
  // Counts units of work. Throws CRecordInterrupted once an interrupt is
  // asked for, and CWin32Exception(E_BAD_UPDATE_DATA) when the record goes
  // past its limit or the movie past its allowed work.
  void Charge(std::uint64_t units);
  std::uint64_t Used() const { return m_used; }
  std::uint64_t MovieUsed() const { return m_movieUsed; }

  std::uint64_t limit = kDefaultLimit;
  std::uint64_t unitsPerMovieByte = kUnitsPerMovieByte;
  // Set to true by another thread to stop the record that is running.
  const std::atomic<bool>* interrupt = nullptr;

 private:
  std::uint64_t m_used = 0;
  std::uint64_t m_movieUsed = 0;
  std::uint64_t m_movieLimit = UINT64_MAX;
};
