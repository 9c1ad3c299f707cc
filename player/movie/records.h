#pragma once
// The timed records of an unpacked movie: their variable-length numbers,
// pointer tracks, and the streaming record parser.
//
// A record is: flags (1 byte); a delay (VarUInt) when flag 0x40 is set; a
// length (VarUInt) unless flag 0x20 reuses the previous record's length; then
// length bytes of payload.

#include <array>
#include <cstdint>
#include <memory>

class CByteReader;

// Record flag bits.
constexpr std::uint8_t kRecordHasDelay = 0x40;
constexpr std::uint8_t kRecordSameLength = 0x20;
constexpr std::uint8_t kRecordPointerTrack = 0x10;
constexpr std::uint8_t kRecordResetOrders = 0x02;
constexpr std::uint8_t kRecordFastPath = 0x01;

// An unsigned number of 1 to 4 bytes, big-endian; the top two bits of the
// first byte give the number of bytes that follow.
struct VarUInt {
  static std::uint32_t ByteCount(std::uint8_t first) { return 1u + (first >> 6); }
  static std::uint32_t Read(CByteReader& reader);
};

// A signed step of 1 byte (top bit set, 7-bit two's complement) or 2 bytes
// (15-bit two's complement, high bits first).
struct VarInt {
  static std::int32_t Read(CByteReader& reader);
};

// The start of a pointer-track payload: the absolute position; moves
// (VarUInt delay, VarInt dx, VarInt dy) follow.
struct PointerTrack {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};

// One record as parsed; the payload stays valid until the next record is parsed.
struct MovieRecord {
  std::uint8_t flags = 0;
  std::uint32_t length = 0;
  std::uint32_t delay = 0;
  const std::uint8_t* payload = nullptr;
};

class CRecordParser {
 public:
  // The longest record a recording can hold, with a quarter to spare. An
  // update record carries one PDU of the server: a Share Data PDU comes in a
  // packet of at most 65,535 bytes (its length has 16 bits), a fast-path PDU
  // in at most 32,767 (15 bits), and an update the server sent in fragments
  // is recorded joined: at the most a bitmap of the whole picture at one byte
  // a pixel, 64,000,000 bytes for the largest picture a movie may have, with
  // the headers of its rectangles. A pointer track takes a few bytes a move.
  // A longer record is damaged data, refused as soon as its length is read.
  static constexpr std::uint32_t kMaxRecordLength = 80'000'000;

  CRecordParser();
  virtual ~CRecordParser();
  CRecordParser(const CRecordParser&) = delete;
  CRecordParser& operator=(const CRecordParser&) = delete;

  // Consumes bytes of one record (at most size; size becomes the number
  // consumed) and tells whether its payload is complete. When last is true
  // the data is all there is: a record longer than the bytes left is not
  // buffered (and stays incomplete). A length past kMaxRecordLength throws
  // 0x80041002.
  bool Parse(const std::uint8_t* data, std::uint32_t& size, bool last = false);
  // Prepares for the next record; the length stays for flag 0x20.
  void Reset();

  bool PayloadStarted() const { return (m_progress & kPayloadStarted) != 0; }
  bool Complete() const { return PayloadStarted() && m_copied == m_record.length; }
  const MovieRecord& Record() const { return m_record; }

 private:
  static constexpr std::uint8_t kFlagsRead = 0x01;
  static constexpr std::uint8_t kDelayDone = 0x02;
  static constexpr std::uint8_t kLengthDone = 0x04;
  static constexpr std::uint8_t kPayloadStarted = 0x08;
  static constexpr std::uint32_t kInlinePayload = 128;

  // Stages bytes of a VarUInt; true with value set when it is complete.
  bool StageNumber(const std::uint8_t* data, std::uint32_t size, std::uint32_t& consumed, std::uint32_t& value);

  std::uint8_t m_progress = 0;
  std::uint32_t m_copied = 0;
  std::array<std::uint8_t, 4> m_staging{};
  std::uint32_t m_staged = 0;
  MovieRecord m_record;
  std::uint32_t m_capacity = kInlinePayload;
  std::array<std::uint8_t, kInlinePayload> m_inline{};
  std::unique_ptr<std::uint8_t[]> m_heap;
};
