#pragma once
// A bounded reader over a window of bytes: the one way the decoders of both
// programs read their input (PNG chunks, GIF blocks and LZW data, BMP files,
// the movie's header, records, updates and orders, interleaved RLE). Every
// read first checks that it stays inside the window; a read that would pass
// the end reads nothing and fails.
//
// It is a module of platform/ because both programs use it and it stands in
// for the class libraries' stream reads; it is one of its own, on the
// standard library alone, so that the picture decoders and the movie side
// need neither Qt nor any other platform module to read their bytes.
//
// Numbers are little-endian unless the read's name ends in BE. Offsets and
// sizes are of type SizeT (the player keeps the 32-bit ones of its movie
// data). The reader does not own the bytes; they must outlive it.
//
// Failure: the read builds a ShortRead that names where it happened (the
// file, line and function of the call, through platform::diag::SourceLocation, and the
// offset, the bytes wanted and the bytes left), hands it to the trace
// (platform/diag/trace.h), and then to Failure::Raise, which throws what the
// decoder throws for data cut short: each decoder keeps its own exception at
// its public edge (the player's CBufferOverflowException, the GIF decoder's
// "Unexpected end of file"), and ThrowShortRead, the default, throws
// EShortRead. Reads are inline and the failure is out of line: a read in a
// decoder's inner loop costs one comparison.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "platform/diag/source_location.h"

namespace platform::bytes {

// A read that would have passed the end of its window.
struct ShortRead {
  platform::diag::SourceLocation where;  // the call that read
  std::uint64_t offset = 0;    // where in the window the read began
  std::uint64_t wanted = 0;    // bytes it needed
  std::uint64_t left = 0;      // bytes the window still held

  // "<wanted> bytes wanted at offset <offset>, <left> left"
  std::string What() const;
  // What() followed by " at <file>:<line> (<function>)".
  std::string Describe() const;
};

// Reports a short read to the diagnostic trace.
void TraceShortRead(const ShortRead& shortRead);

// What ThrowShortRead throws; its text is "short read: " and the ShortRead's
// Describe().
class EShortRead : public std::runtime_error {
 public:
  explicit EShortRead(const ShortRead& shortRead);
  const ShortRead& Detail() const { return detail_; }

 private:
  ShortRead detail_;
};

// The default failure of a reader: throws EShortRead.
struct ThrowShortRead {
  [[noreturn]] static void Raise(const ShortRead& shortRead);
};

template <class Failure = ThrowShortRead, class SizeT = std::size_t>
class BoundedReader {
  static_assert(std::is_unsigned_v<SizeT>);

 public:
  using Location = platform::diag::SourceLocation;

  BoundedReader() = default;
  BoundedReader(const std::uint8_t* data, SizeT size) : m_begin(data), m_at(data), m_end(data + size) {}
  // A reader over a whole span (only where SizeT can hold every span size).
  explicit BoundedReader(std::span<const std::uint8_t> bytes)
    requires(sizeof(SizeT) >= sizeof(std::size_t))
      : BoundedReader(bytes.data(), bytes.size()) {}

  const std::uint8_t* Data() const { return m_begin; }
  SizeT Size() const { return static_cast<SizeT>(m_end - m_begin); }
  SizeT Offset() const { return static_cast<SizeT>(m_at - m_begin); }
  SizeT Remaining() const { return static_cast<SizeT>(m_end - m_at); }
  bool AtEnd() const { return m_at == m_end; }
  // The byte at the current offset, without reading it.
  const std::uint8_t* Current() const { return m_at; }

  // Fails unless n more bytes can be read.
  void Require(SizeT n, Location where = Location::current()) const {
    if (n > Remaining()) [[unlikely]]
      Fail(Offset(), n, Size(), where);
  }

  std::uint8_t ReadU8(Location where = Location::current()) {
    Require(1, where);
    return *m_at++;
  }
  std::int8_t ReadI8(Location where = Location::current()) { return static_cast<std::int8_t>(ReadU8(where)); }
  std::uint16_t ReadU16(Location where = Location::current()) {
    const std::uint8_t* p = Take(2, where);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }
  std::int16_t ReadI16(Location where = Location::current()) { return static_cast<std::int16_t>(ReadU16(where)); }
  std::uint32_t ReadU32(Location where = Location::current()) {
    const std::uint8_t* p = Take(4, where);
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
  std::uint16_t ReadU16BE(Location where = Location::current()) {
    const std::uint8_t* p = Take(2, where);
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
  }
  std::uint32_t ReadU32BE(Location where = Location::current()) {
    const std::uint8_t* p = Take(4, where);
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
  }

  // Copies the next n bytes to `destination`.
  void ReadBytes(SizeT n, void* destination, Location where = Location::current()) {
    const std::uint8_t* p = Take(n, where);
    if (n != 0) std::memcpy(destination, p, n);
  }
  // The next n bytes where they lie.
  std::span<const std::uint8_t> ReadSpan(SizeT n, Location where = Location::current()) {
    return {Take(n, where), static_cast<std::size_t>(n)};
  }
  void Skip(SizeT n, Location where = Location::current()) { Take(n, where); }
  // Moves to an offset from the start of the window; its end is a place too.
  // Past the end, it fails as a read of `offset` bytes from the start would.
  void Seek(SizeT offset, Location where = Location::current()) {
    if (offset > Size()) [[unlikely]]
      Fail(0, offset, Size(), where);
    m_at = m_begin + offset;
  }
  // A reader over exactly the next n bytes; this reader does not advance.
  BoundedReader SubReader(SizeT n, Location where = Location::current()) const {
    Require(n, where);
    return BoundedReader(m_at, n);
  }

 private:
  // The next n bytes, read.
  const std::uint8_t* Take(SizeT n, const Location& where) {
    Require(n, where);
    const std::uint8_t* p = m_at;
    m_at += n;
    return p;
  }

  // Static, so that a reader's own address is never taken: one that lives in
  // a decoder's local variables can stay in registers.
  [[noreturn]] [[gnu::cold]] [[gnu::noinline]] static void Fail(SizeT at, SizeT wanted, SizeT size,
                                                                 const Location& where) {
    const ShortRead shortRead{where, at, wanted, size - at};
    TraceShortRead(shortRead);
    Failure::Raise(shortRead);
  }

  // The window and the next byte to read: m_begin <= m_at <= m_end.
  const std::uint8_t* m_begin = nullptr;
  const std::uint8_t* m_at = nullptr;
  const std::uint8_t* m_end = nullptr;
};

// The reader of decoders whose failure is EShortRead.
using ByteReader = BoundedReader<>;

}  // namespace platform::bytes
