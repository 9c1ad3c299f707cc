/*
 * Walks a packet capture once, front to back, and turns what the server sent into movie records.
 * ConvertCapture reads each packet's time, length and source address and passes the payload of
 * packets not sent by the client to CConverter::Pdu. The first byte then picks Slow or Fast, which
 * strip the network envelopes and append at most one record per PDU to the shared CRecordWriter.
 * Time moves on only when a record is written, so the wait behind a skipped PDU ends up in the
 * next record's delay. Need ends the whole conversion with an exception at the first malformed
 * length.
 */
#include "player/movie/tests/support/capture_converter.h"

#include <stdexcept>

namespace movie_test {
namespace {

constexpr std::size_t kPacketHeaders = 14 + 20 + 20;  // Ethernet, IPv4, TCP
constexpr std::uint16_t kIoChannel = 1003;

// The top byte is widened before its shift, because shifting a promoted int by 24 could reach the
// sign bit. Callers check the range first.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

void Need(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("capture: ") + what);
}

class CConverter {
 public:
  CConverter(std::uint16_t tickMilliseconds, CaptureSummary& summary)
      : m_tick(tickMilliseconds), m_summary(summary) {}

  void Pdu(const std::uint8_t* p, std::size_t n, std::uint64_t micros) {
    ++m_summary.serverPdus;
    m_now = micros;
    if (n > 0 && p[0] == 0x03)
      Slow(p, n);
    else
      Fast(p, n);
  }

  CRecordWriter& Writer() { return m_writer; }

 private:
  // Call this only when a record is certain to be written, since it moves m_last. With 10 ms ticks
  // and records at 0, 25 and 31 ms it returns 0, 2 and 1: the second call sets m_last to 20 ms, so
  // its spare 5 ms count towards the third. The tick must not be 0, and packet times must not run
  // backwards, because the subtraction is unsigned.
  std::uint32_t Delay() {
    if (!m_started) {
      m_started = true;
      m_last = m_now;
      return 0;
    }
    // Whole ticks since the last record; the remainder carries over.
    const std::uint64_t ticks = (m_now - m_last) / (1000u * m_tick);
    m_last += ticks * 1000u * m_tick;
    return static_cast<std::uint32_t>(ticks);
  }

  // TPKT, X.224 data, MCS send-data indication, Share Control, Share Data.
  void Slow(const std::uint8_t* p, std::size_t n) {
    Need(n >= 7 && Be16(p + 2) == n, "TPKT length");
    if ((p[5] & 0xF0) != 0xF0) {  // not X.224 data (the connection confirm)
      ++m_summary.kinds["x224 other"];
      return;
    }
    // The X.224 length byte does not count itself, hence the extra 1; a data header of length 2
    // puts the MCS part at offset 7.
    std::size_t at = 4 + p[4] + 1;
    Need(at < n, "X.224 header");
    if ((p[at] >> 2) != 26) {  // not a send-data indication
      ++m_summary.kinds["mcs other"];
      return;
    }
    Need(at + 7 <= n, "MCS header");
    // The MCS choice byte and a two-byte initiator come before the channel, and a priority byte
    // follows it, which makes six. The length after them takes two bytes when its top bit is set,
    // otherwise one.
    const std::uint16_t channel = Be16(p + at + 3);
    at += 6;
    if (p[at] & 0x80) at += 2; else at += 1;
    if (channel != kIoChannel) {
      ++m_summary.kinds["virtual channel"];
      return;
    }
    Need(at + 6 <= n, "share control header");
    const std::uint16_t total = Le16(p + at);
    const std::uint16_t type = Le16(p + at + 2);
    // A total of 0x8000 marks a flow control PDU rather than a length, so it must be caught before
    // the length check below. Type 7 is a data PDU.
    if (total == 0x8000 || (type & 0x0F) != 7) {
      ++m_summary.kinds["share control " + std::to_string(type & 0x0F)];
      return;
    }
    Need(total >= 18 && at + total <= n, "share data length");
    const std::uint8_t pduType2 = p[at + 14];
    Need(!(p[at + 15] & 0x20), "compressed share data");
    // Only updates (2), pointer changes (27) and sounds (34) become records; the rest are just
    // counted.
    if (pduType2 != 2 && pduType2 != 27 && pduType2 != 34) {
      ++m_summary.kinds["share " + std::to_string(pduType2) + " left out"];
      return;
    }
    ++m_summary.kinds["share " + std::to_string(pduType2)];
    // The 18 header bytes are dropped here, and Share puts its own shorter header before the body.
    m_writer.Share(pduType2, Bytes(p + at + 18, p + at + total), Delay());
    ++m_summary.records;
  }

  // A fast-path output PDU: its updates, fragments joined.
  void Fast(const std::uint8_t* p, std::size_t n) {
    Need(n >= 2 && (p[0] & 0x03) == 0, "fast-path header");
    Need((p[0] >> 6) == 0, "encrypted fast-path data");
    std::size_t at = 2;
    std::size_t length = p[1];
    // A set top bit means a 15-bit length, high byte first: 0x81 0x2C is 300, and the updates then
    // start one byte later.
    if (p[1] & 0x80) {
      length = static_cast<std::size_t>(((p[1] & 0x7F) << 8) | p[2]);
      at = 3;
    }
    Need(length == n, "fast-path length");
    Bytes updates;
    while (at < n) {
      const std::uint8_t header = p[at++];
      const unsigned code = header & 0x0F, fragment = (header >> 4) & 3, compression = header >> 6;
      Need(compression == 0, "compressed fast-path update");
      Need(at + 2 <= n, "fast-path update size");
      const std::uint16_t size = Le16(p + at);
      at += 2;
      Need(at + size <= n, "fast-path update data");
      const Bytes data(p + at, p + at + size);
      at += size;
      // Pieces are kept in a member rather than a local, so an update may begin in one PDU and end
      // in a later one.
      if (fragment == 2) {  // first
        m_fragments = data;
        continue;
      }
      if (fragment == 3) {  // next
        Append(m_fragments, data);
        continue;
      }
      Bytes whole = data;
      if (fragment == 1) {  // last
        Append(m_fragments, data);
        whole.swap(m_fragments);
        m_fragments.clear();
      }
      ++m_summary.kinds["fast " + std::to_string(code)];
      AppendUpdate(updates, static_cast<std::uint8_t>(code), whole);
    }
    // A PDU holding nothing but unfinished pieces leaves before Delay is called, so its time goes
    // to the record that completes the update.
    if (updates.empty()) return;
    m_writer.FastPath(updates, Delay());
    ++m_summary.records;
  }

  // One update; a bitmap update longer than a 16-bit size is split between
  // its rectangles.
  void AppendUpdate(Bytes& updates, std::uint8_t code, const Bytes& data) {
    if (data.size() <= 0xFFFF) {
      Append(updates, MakeFastPathUpdate(code, data));
      return;
    }
    // Only a bitmap update can be split, because its rectangles stand alone. The first four bytes
    // are the update type and the rectangle count.
    Need(code == 1 && data.size() >= 4, "update longer than 64 KB");
    const std::uint16_t count = Le16(data.data() + 2);
    std::size_t at = 4;
    for (std::uint16_t i = 0; i < count; ++i) {
      Need(at + 18 <= data.size(), "bitmap rectangle");
      // The rectangle's data length is the last field of its 18-byte header.
      const std::size_t length = 18u + Le16(data.data() + at + 16);
      Need(at + length <= data.size(), "bitmap data");
      Bytes one;
      AppendU16(one, 1);
      AppendU16(one, 1);
      one.insert(one.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                 data.begin() + static_cast<std::ptrdiff_t>(at + length));
      Append(updates, MakeFastPathUpdate(1, one));
      at += length;
    }
  }

  std::uint16_t m_tick;
  CaptureSummary& m_summary;
  CRecordWriter m_writer;
  Bytes m_fragments;
  bool m_started = false;
  std::uint64_t m_now = 0, m_last = 0;
};

}  // namespace

// The summary must come in with packets at 0, because that count decides which packet names the
// client. The counts are added to as the walk goes on, so they are partly filled if it throws. A
// tail shorter than a 16-byte packet header is ignored.
CRecordWriter ConvertCapture(const Bytes& capture, std::uint16_t tickMilliseconds, CaptureSummary& summary) {
  Need(capture.size() >= 24 && Le32(capture, 0) == 0xA1B2C3D4u, "not a packet capture");
  CConverter converter(tickMilliseconds, summary);
  std::uint32_t clientAddress = 0;
  for (std::size_t at = 24; at + 16 <= capture.size();) {
    const std::uint64_t micros = static_cast<std::uint64_t>(Le32(capture, at)) * 1000000u + Le32(capture, at + 4);
    const std::uint32_t length = Le32(capture, at + 8);
    at += 16;
    Need(at + length <= capture.size() && length >= kPacketHeaders, "packet length");
    // The IPv4 source address lies 12 bytes into its header, after 14 bytes of Ethernet. It is
    // only compared for equality, so its byte order does not matter.
    const std::uint32_t source = Le32(capture, at + 26);
    // The first packet is the client's connection request.
    if (summary.packets++ == 0) clientAddress = source;
    if (source != clientAddress)
      converter.Pdu(capture.data() + at + kPacketHeaders, length - kPacketHeaders, micros);
    at += length;
  }
  return converter.Writer();
}

}  // namespace movie_test
