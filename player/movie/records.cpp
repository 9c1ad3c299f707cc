/*
 * Decodes the variable-length numbers of a movie and assembles records from input that may arrive
 * in pieces of any size. Parse resumes from its progress bits and goes through flags, delay,
 * length and payload in that order, while StageNumber keeps the bytes of a number cut between two
 * calls. Reset has to come between records; it leaves the length and the payload buffer for the
 * next one.
 */
#include "player/movie/records.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "player/movie/byte_reader.h"
#include "player/movie/errors.h"

namespace {

// All bytes that the first one announces must be present. For example 0x41 0x02 has a count of 2
// and gives (1 << 8) | 2 = 258.
std::uint32_t DecodeVarUInt(const std::uint8_t* bytes) {
  std::uint32_t count = VarUInt::ByteCount(bytes[0]);
  std::uint32_t value = bytes[0] & 0x3Fu;
  for (std::uint32_t i = 1; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

std::uint32_t VarUInt::Read(CByteReader& reader) {
  std::uint8_t bytes[4];
  bytes[0] = reader.ReadU8();
  std::uint32_t count = ByteCount(bytes[0]);
  for (std::uint32_t i = 1; i < count; ++i) bytes[i] = reader.ReadU8();
  return DecodeVarUInt(bytes);
}

std::int32_t VarInt::Read(CByteReader& reader) {
  std::uint8_t first = reader.ReadU8();
  // Subtracting the full range restores the sign: 0xFF holds 127 and becomes -1, and 0x7F 0xFE
  // holds 32766 and becomes -2.
  if (first & 0x80) {
    std::int32_t v = first & 0x7F;
    return (v & 0x40) ? v - 0x80 : v;
  }
  std::int32_t v = ((first & 0x7F) << 8) | reader.ReadU8();
  return (v & 0x4000) ? v - 0x8000 : v;
}

CRecordParser::CRecordParser() { m_record.payload = m_inline.data(); }

CRecordParser::~CRecordParser() = default;

void CRecordParser::Reset() {
  m_progress = 0;
  m_staged = 0;
  m_copied = 0;
  m_record.flags = 0;
}

bool CRecordParser::StageNumber(const std::uint8_t* data, std::uint32_t size, std::uint32_t& consumed,
                                std::uint32_t& value) {
  // Up to 4 bytes are copied before the count is known, so at least one byte must be staged or
  // left in data.
  std::uint32_t take = std::min(4u - m_staged, size - consumed);
  std::memcpy(m_staging.data() + m_staged, data + consumed, take);
  std::uint32_t available = m_staged + take;
  std::uint32_t needed = VarUInt::ByteCount(m_staging[0]);
  if (available < needed) {
    m_staged = available;
    consumed += take;
    return false;
  }
  // Only bytes that belong to the number are consumed; the surplus copied above is read again as
  // the next field.
  consumed += needed - m_staged;
  m_staged = 0;
  value = DecodeVarUInt(m_staging.data());
  return true;
}

bool CRecordParser::Parse(const std::uint8_t* data, std::uint32_t& size, bool last) {
  std::uint32_t consumed = 0;
  if (!(m_progress & kFlagsRead) && size > 0) {
    m_record.flags = data[0];
    m_progress |= kFlagsRead;
    consumed = 1;
  }
  if ((m_progress & kFlagsRead) && !(m_progress & kDelayDone) && consumed < size) {
    if (m_record.flags & kRecordHasDelay) {
      if (StageNumber(data, size, consumed, m_record.delay)) m_progress |= kDelayDone;
    } else {
      m_record.delay = 0;
      m_progress |= kDelayDone;
    }
  }
  if ((m_progress & kDelayDone) && !(m_progress & kLengthDone)) {
    if (m_record.flags & kRecordSameLength) {
      m_progress |= kLengthDone;
    } else if (consumed < size) {
      std::uint32_t length = 0;
      if (StageNumber(data, size, consumed, length)) {
        // Refused before it is kept: a later record that reuses the length
        // still finds the last sound one.
        if (length > kMaxRecordLength) ThrowHResult(E_TRUNCATED_RECORD);
        m_record.length = length;
        m_progress |= kLengthDone;
      }
    }
  }
  // A record of length 0 completes here without waiting for another byte.
  if ((m_progress & kLengthDone) && (consumed < size || m_record.length == 0 || (m_progress & kPayloadStarted))) {
    if (!(m_progress & kPayloadStarted)) {
      // A length beyond the data that is left is never buffered.
      if (last && m_record.length > size - consumed) {
        size = consumed;
        return false;
      }
      if (m_record.length > m_capacity) {
        std::unique_ptr<std::uint8_t[]> grown(new (std::nothrow) std::uint8_t[m_record.length]);
        if (!grown) ThrowOutOfMemory();
        m_heap = std::move(grown);
        m_capacity = m_record.length;
        m_record.payload = m_heap.get();
      }
      m_progress |= kPayloadStarted;
      m_copied = 0;
    }
    std::uint32_t take = std::min(size - consumed, m_record.length - m_copied);
    // The payload points at m_inline or m_heap, both owned and writable, so the cast is valid.
    if (take) std::memcpy(const_cast<std::uint8_t*>(m_record.payload) + m_copied, data + consumed, take);
    m_copied += take;
    consumed += take;
  }
  size = consumed;
  return Complete();
}
