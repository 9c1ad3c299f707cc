#pragma once
// A bounded little-endian reader over a window of bytes. Every read checks
// that it stays inside the window and throws CBufferOverflowException when it
// would not.

#include <cstdint>
#include <cstring>

#include "player/movie/errors.h"

class CByteReader {
 public:
  CByteReader() = default;
  CByteReader(const std::uint8_t* data, std::uint32_t size) : m_data(data), m_size(size) {}

  const std::uint8_t* Data() const { return m_data; }
  std::uint32_t Size() const { return m_size; }
  std::uint32_t Offset() const { return m_offset; }
  std::uint32_t Remaining() const { return m_size - m_offset; }
  bool AtEnd() const { return m_offset == m_size; }
  // The byte at the current offset, without reading it.
  const std::uint8_t* Current() const { return m_data + m_offset; }

  void Require(std::uint32_t n) const {
    if (n > m_size - m_offset) ThrowBufferOverflow();
  }

  std::uint8_t ReadU8() {
    Require(1);
    return m_data[m_offset++];
  }
  std::int8_t ReadI8() { return static_cast<std::int8_t>(ReadU8()); }
  std::uint16_t ReadU16() {
    Require(2);
    std::uint16_t v = static_cast<std::uint16_t>(m_data[m_offset] | (m_data[m_offset + 1] << 8));
    m_offset += 2;
    return v;
  }
  std::int16_t ReadI16() { return static_cast<std::int16_t>(ReadU16()); }
  std::uint16_t ReadU16BE() {
    Require(2);
    std::uint16_t v = static_cast<std::uint16_t>((m_data[m_offset] << 8) | m_data[m_offset + 1]);
    m_offset += 2;
    return v;
  }
  std::uint32_t ReadU32() {
    Require(4);
    std::uint32_t v = static_cast<std::uint32_t>(m_data[m_offset]) |
                      (static_cast<std::uint32_t>(m_data[m_offset + 1]) << 8) |
                      (static_cast<std::uint32_t>(m_data[m_offset + 2]) << 16) |
                      (static_cast<std::uint32_t>(m_data[m_offset + 3]) << 24);
    m_offset += 4;
    return v;
  }
  void ReadBytes(std::uint32_t n, void* destination) {
    Require(n);
    if (n != 0) std::memcpy(destination, m_data + m_offset, n);
    m_offset += n;
  }
  void Skip(std::uint32_t n) {
    Require(n);
    m_offset += n;
  }
  // A reader over exactly the next n bytes; this reader does not advance.
  CByteReader SubReader(std::uint32_t n) const {
    Require(n);
    return CByteReader(m_data + m_offset, n);
  }

 private:
  const std::uint8_t* m_data = nullptr;
  std::uint32_t m_size = 0;
  std::uint32_t m_offset = 0;
};
