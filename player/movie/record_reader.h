#pragma once
// Executes a movie step by step: each step runs one update record or one
// position of a pointer track and reads ahead to the next step's delay.

#include <cstdint>

class CMovieSource;
class CUpdateDecoder;
class CMovieSink;
struct MovieRecord;

class CRecordReader {
 public:
  CRecordReader(CMovieSource* source, CUpdateDecoder* decoder, CMovieSink* sink);
  virtual ~CRecordReader() = default;

  // Executes the next step. False when the movie has no further record;
  // otherwise delay is the number of ticks before the following step. The
  // first call on a new reader executes nothing: it reads the first record.
  // Failures throw and leave the reader where it was.
  bool StepRecord(std::uint32_t& delay);

  // The recorded pointer's last position.
  std::uint16_t PointerX() const { return m_pointerX; }
  std::uint16_t PointerY() const { return m_pointerY; }

 private:
  CMovieSource* m_source;
  CUpdateDecoder* m_decoder;
  const MovieRecord* m_current = nullptr;
  std::uint32_t m_offset = 0;
  std::uint16_t m_pointerX = 0;
  std::uint16_t m_pointerY = 0;
  CMovieSink* m_sink;
};
