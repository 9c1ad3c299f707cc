/*
 * Builds movie files from the inside out, as byte vectors. CRecordWriter collects timed records,
 * MakeMovie packs them with bzip2 behind a header, and MakeCarrier puts the result into a program
 * file with a trailer that locates it. Numbers are written low byte first, except in the
 * variable-length codes, which go high byte first. The rest supports the tests that use such
 * movies: in-memory and temporary files, and a sink that logs notifications under a mutex.
 */
#include "player/movie/tests/support/movie_writer.h"

#include <bzlib.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace movie_test {

// The top two bits of the first byte tell how many bytes follow, and the shortest form is chosen:
// 63 is 3F, 64 is 40 40 and 300 is 41 2C. Only 30 bits fit, so anything higher is dropped from the
// longest form.
Bytes EncodeVarUInt(std::uint32_t value) {
  if (value <= 0x3F) return {static_cast<std::uint8_t>(value)};
  if (value <= 0x3FFF) return {static_cast<std::uint8_t>(0x40 | (value >> 8)), static_cast<std::uint8_t>(value)};
  if (value <= 0x3FFFFF)
    return {static_cast<std::uint8_t>(0x80 | (value >> 16)), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
  return {static_cast<std::uint8_t>(0xC0 | ((value >> 24) & 0x3F)), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// A set top bit marks the one-byte form with seven bits of two's complement, so -1 is FF.
// Otherwise 15 bits follow in two bytes: 100 is 00 64 and -100 is 7F 9C. Values must lie within
// -16384 to 16383 to survive.
Bytes EncodeVarInt(std::int32_t value) {
  if (value >= -64 && value <= 63) return {static_cast<std::uint8_t>(0x80 | (value & 0x7F))};
  auto v = static_cast<std::uint32_t>(value) & 0x7FFF;
  return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

void AppendU16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendU32(Bytes& out, std::uint32_t value) {
  AppendU16(out, static_cast<std::uint16_t>(value));
  AppendU16(out, static_cast<std::uint16_t>(value >> 16));
}

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Fields go out as flags, delay, length, payload; the delay is left out when 0 and the length when
// it repeats. Two undelayed 5-byte updates start with 00 05 and then just 20. As m_lastLength
// begins at 0, an empty first record also counts as a repeat.
void CRecordWriter::Record(std::uint8_t flags, std::uint32_t delay, const Bytes& payload) {
  const auto length = static_cast<std::uint32_t>(payload.size());
  if (delay) flags |= 0x40;
  const bool same = reuseLength && length == m_lastLength;
  if (same) flags |= 0x20;
  m_data.push_back(flags);
  if (delay) Append(m_data, EncodeVarUInt(delay));
  if (!same) Append(m_data, EncodeVarUInt(length));
  Append(m_data, payload);
  m_lastLength = length;
  m_ticks += delay;
  ++m_records;
}

// Bits 0x10, 0x20 and 0x40 are masked off because they must match what is really written: Pointer
// sets the first and Record the other two.
CRecordWriter& CRecordWriter::Update(const Bytes& payload, std::uint32_t delay, std::uint8_t extraFlags) {
  Record(static_cast<std::uint8_t>(extraFlags & ~0x70), delay, payload);
  return *this;
}

CRecordWriter& CRecordWriter::Share(std::uint8_t pduType2, const Bytes& body, std::uint32_t delay,
                                    std::uint8_t extraFlags) {
  return Update(MakeSharePdu(pduType2, body), delay, static_cast<std::uint8_t>(extraFlags & ~0x01));
}

CRecordWriter& CRecordWriter::FastPath(const Bytes& updates, std::uint32_t delay, std::uint8_t extraFlags) {
  return Update(updates, delay, static_cast<std::uint8_t>(extraFlags | 0x01));
}

CRecordWriter& CRecordWriter::Pointer(std::uint16_t x, std::uint16_t y, const std::vector<PointerMove>& moves,
                                      std::uint32_t delay) {
  Bytes payload;
  AppendU16(payload, x);
  AppendU16(payload, y);
  for (const auto& m : moves) {
    Append(payload, EncodeVarUInt(m.delay));
    Append(payload, EncodeVarInt(m.dx));
    Append(payload, EncodeVarInt(m.dy));
    // Record adds only the delay of the record itself, so the delays inside the track are added to
    // the total here.
    m_ticks += m.delay;
  }
  Record(0x10, delay, payload);
  return *this;
}

// The tick total, the record count and the last length stay as they were, so a later record may
// still reuse the length of the one before the raw bytes.
CRecordWriter& CRecordWriter::Raw(const Bytes& bytes) {
  Append(m_data, bytes);
  return *this;
}

// The length counts an 18-byte header although only six bytes are written: a 3-byte body gives 21.
// It is a 16-bit field, which limits the body to 65517 bytes.
Bytes MakeSharePdu(std::uint8_t pduType2, const Bytes& body) {
  Bytes out;
  AppendU16(out, static_cast<std::uint16_t>(body.size() + 18));
  out.push_back(pduType2);
  out.insert(out.end(), 3, 0);
  Append(out, body);
  return out;
}

Bytes MakeUpdateBody(std::uint16_t updateType, const Bytes& rest) {
  Bytes out;
  AppendU16(out, updateType);
  Append(out, rest);
  return out;
}

Bytes MakeFastPathUpdate(std::uint8_t code, const Bytes& data, std::uint8_t highBits) {
  Bytes out{static_cast<std::uint8_t>(code | highBits)};
  AppendU16(out, static_cast<std::uint16_t>(data.size()));
  Append(out, data);
  return out;
}

Bytes Bzip2(const Bytes& data, int blockSize100k) {
  bz_stream bz{};
  if (BZ2_bzCompressInit(&bz, blockSize100k, 0, 0) != BZ_OK) throw std::runtime_error("bzip2 init");
  Bytes out;
  std::vector<char> buffer(1 << 16);
  // The bzip2 interface takes a non-const pointer but only reads the input. All of it is offered
  // at once, so the loop asks to finish from the first pass and goes round again only to empty the
  // 64 KB buffer.
  bz.next_in = const_cast<char*>(reinterpret_cast<const char*>(data.data()));
  bz.avail_in = static_cast<unsigned>(data.size());
  int rc;
  do {
    bz.next_out = buffer.data();
    bz.avail_out = static_cast<unsigned>(buffer.size());
    rc = BZ2_bzCompress(&bz, BZ_FINISH);
    if (rc < 0) throw std::runtime_error("bzip2 compress");
    out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - bz.avail_out));
  } while (rc != BZ_STREAM_END);
  BZ2_bzCompressEnd(&bz);
  return out;
}

// The header takes 18 bytes. Its totalTicks is written as given, so a caller who wants it to match
// the records passes CRecordWriter::TotalTicks.
Bytes MakeHeader(const MovieHeaderFields& f) {
  Bytes out{'T', 'S', 'R', f.version};
  AppendU16(out, f.width);
  AppendU16(out, f.height);
  AppendU32(out, f.totalTicks);
  AppendU16(out, f.tickMilliseconds);
  AppendU16(out, 1);
  AppendU16(out, 0);
  return out;
}

Bytes MakeMovie(const Bytes& records, const MovieHeaderFields& fields, int blockSize100k) {
  Bytes out = MakeHeader(fields);
  Append(out, Bzip2(records, blockSize100k));
  return out;
}

Bytes MakeTrailer(std::uint32_t magic, std::uint16_t options, std::uint32_t movieOffset, std::uint32_t movieLength,
                  std::uint32_t titleOffset, std::uint8_t titleLength) {
  Bytes out;
  AppendU32(out, magic);
  AppendU16(out, options);
  AppendU32(out, movieOffset);
  AppendU32(out, movieLength);
  AppendU32(out, titleOffset);
  out.push_back(titleLength);
  return out;
}

// With a 100-byte program, offset 512, a 50-byte movie and the title "abc", the title starts at
// 562, the trailer at 565 and the file ends at 584. The program must not be longer than
// movieOffset, as it is padded but never cut. The title length is one byte, so at most 255. An
// empty title gets offset 0.
Bytes MakeCarrier(const Bytes& program, std::uint32_t movieOffset, const Bytes& movie, const std::string& title,
                  std::uint16_t options) {
  Bytes out = program;
  if (out.size() < movieOffset) out.resize(movieOffset, 0x90);
  Append(out, movie);
  const auto titleOffset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), title.begin(), title.end());
  Append(out, MakeTrailer(0x53766D51, options, movieOffset, static_cast<std::uint32_t>(movie.size()),
                          title.empty() ? 0 : titleOffset, static_cast<std::uint8_t>(title.size())));
  return out;
}

// The file position is left at the end of the data, so a reader that does not give its own offsets
// has to seek back first.
int MemoryFile(const Bytes& bytes) {
  int fd = ::memfd_create("movie", MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error("memfd_create");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w <= 0) throw std::runtime_error("write");
    done += static_cast<std::size_t>(w);
  }
  return fd;
}

CTempFolder::CTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "movie-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable copy with a closing zero.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp");
  m_path = name.data();
}

CTempFolder::~CTempFolder() {
  std::error_code ec;
  // The error_code form is used because a destructor must not throw; a folder that cannot be
  // removed is left behind.
  std::filesystem::remove_all(m_path, ec);
}

// An existing file of that name is emptied first. A write may take only part of the bytes, hence
// the loop.
std::string CTempFolder::Write(const std::string& name, const Bytes& bytes) const {
  std::string path = m_path + "/" + name;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("open " + path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w <= 0) {
      ::close(fd);
      throw std::runtime_error("write " + path);
    }
    done += static_cast<std::size_t>(w);
  }
  ::close(fd);
  return path;
}

std::size_t CTempFolder::EntryCount() const {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_path)) ++n;
  return n;
}

void CRecordingSink::PostNotification(int code) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_codes.push_back(code);
  }
  // The lock is released first, as the mutex is not recursive and an acknowledgement that led to
  // another post would otherwise block on it.
  if (autoAcknowledge) AcknowledgeNotification(code);
}

// Returns a copy, so the caller can go through it while other threads keep posting.
std::vector<int> CRecordingSink::Codes() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_codes;
}

int CRecordingSink::Count(int code) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(std::count(m_codes.begin(), m_codes.end(), code));
}

void CRecordingSink::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_codes.clear();
}

}  // namespace movie_test
