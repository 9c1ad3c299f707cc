#pragma once
// Builds movies for the tests and benchmarks: timed records with delays,
// length reuse and pointer tracks; Share Data and fast-path envelopes; the
// bzip2-packed container with its header; and program files that carry a
// movie behind a trailer.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "player/movie/movie_sink.h"

namespace movie_test {

using Bytes = std::vector<std::uint8_t>;

Bytes EncodeVarUInt(std::uint32_t value);
Bytes EncodeVarInt(std::int32_t value);
void AppendU16(Bytes& out, std::uint16_t value);
void AppendU32(Bytes& out, std::uint32_t value);
void Append(Bytes& out, const Bytes& more);

struct PointerMove {
  std::uint32_t delay = 0;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
};

class CRecordWriter {
 public:
  // An update record; extraFlags may hold 0x01 (fast path), 0x02 (reset the
  // order state) and unused bits.
  CRecordWriter& Update(const Bytes& payload, std::uint32_t delay = 0, std::uint8_t extraFlags = 0);
  // A Share Data PDU record.
  CRecordWriter& Share(std::uint8_t pduType2, const Bytes& body, std::uint32_t delay = 0,
                       std::uint8_t extraFlags = 0);
  // A fast-path update-list record.
  CRecordWriter& FastPath(const Bytes& updates, std::uint32_t delay = 0, std::uint8_t extraFlags = 0);
  // A pointer track: the absolute position, then the moves.
  CRecordWriter& Pointer(std::uint16_t x, std::uint16_t y, const std::vector<PointerMove>& moves = {},
                         std::uint32_t delay = 0);
  // Bytes appended as they are.
  CRecordWriter& Raw(const Bytes& bytes);

  // Whether a record as long as the one before is written with flag 0x20.
  bool reuseLength = true;

  const Bytes& Data() const { return m_data; }
  // The sum of all delays written.
  std::uint32_t TotalTicks() const { return m_ticks; }
  std::size_t Records() const { return m_records; }

 private:
  void Record(std::uint8_t flags, std::uint32_t delay, const Bytes& payload);

  Bytes m_data;
  std::uint32_t m_ticks = 0;
  std::uint32_t m_lastLength = 0;
  std::size_t m_records = 0;
};

// A Share Data payload: the 6-byte header (total length incl. the 18-byte
// PDU header, pduType2, 3 unread bytes) and the body.
Bytes MakeSharePdu(std::uint8_t pduType2, const Bytes& body);
// A Share Data update PDU body: updateType and the rest.
Bytes MakeUpdateBody(std::uint16_t updateType, const Bytes& rest);
// One fast-path update: header byte (code | highBits), 16-bit size, data.
Bytes MakeFastPathUpdate(std::uint8_t code, const Bytes& data, std::uint8_t highBits = 0);

Bytes Bzip2(const Bytes& data, int blockSize100k = 9);

struct MovieHeaderFields {
  std::uint16_t width = 64;
  std::uint16_t height = 48;
  std::uint32_t totalTicks = 0;
  std::uint16_t tickMilliseconds = 10;
  std::uint8_t version = 0x10;
};
Bytes MakeHeader(const MovieHeaderFields& fields);
// Header and the bzip2 stream of the records.
Bytes MakeMovie(const Bytes& records, const MovieHeaderFields& fields, int blockSize100k = 9);

// A program file carrying a movie: the program bytes padded to movieOffset,
// the movie, the title, then the 19-byte trailer.
Bytes MakeCarrier(const Bytes& program, std::uint32_t movieOffset, const Bytes& movie, const std::string& title,
                  std::uint16_t options);
Bytes MakeTrailer(std::uint32_t magic, std::uint16_t options, std::uint32_t movieOffset, std::uint32_t movieLength,
                  std::uint32_t titleOffset, std::uint8_t titleLength);

// An anonymous in-memory file holding the bytes (closed by the caller).
int MemoryFile(const Bytes& bytes);

// A fresh folder for a test's files, removed with everything in it.
class CTempFolder {
 public:
  CTempFolder();
  ~CTempFolder();
  CTempFolder(const CTempFolder&) = delete;
  CTempFolder& operator=(const CTempFolder&) = delete;
  const std::string& Path() const { return m_path; }
  std::string Write(const std::string& name, const Bytes& bytes) const;
  std::size_t EntryCount() const;

 private:
  std::string m_path;
};

// A sink that records its notifications; with autoAcknowledge every post is
// taken at once, so none is coalesced.
class CRecordingSink : public CMovieSink {
 public:
  bool autoAcknowledge = true;
  std::vector<int> Codes();
  int Count(int code);
  void Clear();

 protected:
  void PostNotification(int code) override;

 private:
  std::mutex m_mutex;
  std::vector<int> m_codes;
};

}  // namespace movie_test
