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
  // The figures come from real sessions recorded from an RDP server at 8
  // bits: the one shipped with the player (400 x 300, a 27,788-byte file of
  // 566 records) and two of 40 seconds on 1920 x 1080 with a terminal
  // scrolling text over half and over the whole picture (files of 1.2 MB and
  // 2.0 MB, 14,116 and 17,301 records). Their largest records fill the
  // picture twice (240,000 units from 205 bytes, 4,147,200 from 3,253: up
  // to 1,275 units per unpacked byte); in all they do 300, 434 and 768 units
  // per byte of their files, but up to 14,000 per byte read in their first
  // records. With the limits below each of them could do more than 20 times
  // its work at every record without being cut (226, 23 and 21 times).
  // A movie of N bytes does at most 64 M + 64 K x N units of work, however
  // its records are cut (in a release build 64 M units of picture fills or
  // of line steps take under 20 ms).
  static constexpr std::uint64_t kStartAllowance = kDefaultLimit;
  static constexpr std::uint64_t kUnitsPerMovieByte = std::uint64_t{64} << 10;
  // A move of a pointer track, whether or not it changes anything: the
  // pointer's picture of 32 x 32 pixels drawn where it arrives. A packed
  // byte pays for 64 moves; a hand's moves take a few bytes each, about one
  // packed byte, while moves that change nothing pack thousands to a byte
  // and are cut off.
  static constexpr std::uint64_t kUnitsPerPointerMove = 32 * 32;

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
