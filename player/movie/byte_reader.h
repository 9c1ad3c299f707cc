#pragma once
// The movie's reader: the bounded reader of platform/bytes over a window of
// a record's bytes, with the 32-bit offsets and sizes of the movie data.
// Numbers are little-endian (ReadU16BE and ReadU32BE read big-endian ones).
// Every read checks that it stays inside the window and throws
// CBufferOverflowException when it would not; the exception's Where() names
// the read and what was short.

#include <cstdint>

#include "platform/bytes/byte_reader.h"
#include "player/movie/errors.h"

struct CBufferOverflowRaise {
  [[noreturn]] static void Raise(const platform::bytes::ShortRead& shortRead) {
    ThrowBufferOverflow(shortRead.Describe());
  }
};

// A class rather than an alias, so that headers can name it ahead.
class CByteReader : public platform::bytes::BoundedReader<CBufferOverflowRaise, std::uint32_t> {
 public:
  using BoundedReader::BoundedReader;
  // A sub-reader is a CByteReader as well.
  CByteReader(const BoundedReader& reader) : BoundedReader(reader) {}  // NOLINT: implicit on purpose
};
