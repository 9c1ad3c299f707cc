#include "player/movie/interleaved_rle.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/bytes/byte_reader.h"

namespace {

constexpr std::uint8_t kWhite = 0xFF;
constexpr std::uint8_t kBlack = 0x00;

// Order codes; the regular and lite ones are the header byte shifted right,
// the mega-mega and single-byte ones are the whole header byte.
enum : unsigned {
  REGULAR_BG_RUN = 0x0,
  REGULAR_FG_RUN = 0x1,
  REGULAR_FGBG_IMAGE = 0x2,
  REGULAR_COLOR_RUN = 0x3,
  REGULAR_COLOR_IMAGE = 0x4,
  LITE_SET_FG_FG_RUN = 0xC,
  LITE_SET_FG_FGBG_IMAGE = 0xD,
  LITE_DITHERED_RUN = 0xE,
  MEGA_MEGA_BG_RUN = 0xF0,
  MEGA_MEGA_FG_RUN = 0xF1,
  MEGA_MEGA_FGBG_IMAGE = 0xF2,
  MEGA_MEGA_COLOR_RUN = 0xF3,
  MEGA_MEGA_COLOR_IMAGE = 0xF4,
  MEGA_MEGA_SET_FG_RUN = 0xF6,
  MEGA_MEGA_SET_FGBG_IMAGE = 0xF7,
  MEGA_MEGA_DITHERED_RUN = 0xF8,
  SPECIAL_FGBG_1 = 0xF9,
  SPECIAL_FGBG_2 = 0xFA,
  SPECIAL_WHITE = 0xFD,
  SPECIAL_BLACK = 0xFE,
};

unsigned CodeOf(std::uint8_t header) {
  if ((header & 0xC0) != 0xC0) return header >> 5;
  if ((header & 0xF0) == 0xF0) return header;
  return header >> 4;
}

// The input is read through a bounded reader: a code whose data lies past
// the end of the input throws EShortRead, which the decompression turns into
// its failure. Writing past the last line is checked by Room().
class CRleStream {
 public:
  CRleStream(const std::uint8_t* input, std::uint32_t length, std::uint8_t* out, std::uint32_t width,
             std::uint64_t total)
      : m_in(input, length), m_out(out), m_width(width), m_total(total) {}

  bool Run();
  std::uint64_t Written() const { return m_pos; }

 private:
  bool Room(std::uint64_t count) const { return count <= m_total - m_pos; }
  std::uint32_t ShortLength(std::uint8_t header, unsigned mask, std::uint32_t multiplier, std::uint32_t extra);
  std::uint32_t RunLength(unsigned code, std::uint8_t header);

  void BackgroundRun(std::uint32_t count, bool firstLine);
  void ForegroundRun(std::uint32_t count, bool firstLine);
  void FgBgBits(std::uint8_t mask, unsigned count, bool firstLine);
  void FgBgImage(std::uint32_t count, bool firstLine);

  platform::bytes::BoundedReader<platform::bytes::ThrowShortRead, std::uint32_t> m_in;
  std::uint8_t* m_out;
  std::uint32_t m_width;
  std::uint64_t m_total;
  std::uint64_t m_pos = 0;
  std::uint8_t m_fg = kWhite;
};

// A length in the header's low bits (times `multiplier`); 0 there means the
// next byte plus `extra`.
std::uint32_t CRleStream::ShortLength(std::uint8_t header, unsigned mask, std::uint32_t multiplier,
                                      std::uint32_t extra) {
  const std::uint32_t length = header & mask;
  if (length != 0) return length * multiplier;
  return m_in.ReadU8() + extra;
}

std::uint32_t CRleStream::RunLength(unsigned code, std::uint8_t header) {
  switch (code) {
    case REGULAR_FGBG_IMAGE:
      return ShortLength(header, 0x1F, 8, 1);
    case LITE_SET_FG_FGBG_IMAGE:
      return ShortLength(header, 0x0F, 8, 1);
    case REGULAR_BG_RUN:
    case REGULAR_FG_RUN:
    case REGULAR_COLOR_RUN:
    case REGULAR_COLOR_IMAGE:
      return ShortLength(header, 0x1F, 1, 32);
    case LITE_SET_FG_FG_RUN:
    case LITE_DITHERED_RUN:
      return ShortLength(header, 0x0F, 1, 16);
    default:  // mega-mega: a 16-bit length follows
      return m_in.ReadU16();
  }
}

// Copies of the pixel above (or black on the first line), in pieces no longer
// than a line so that source and destination never overlap.
void CRleStream::BackgroundRun(std::uint32_t count, bool firstLine) {
  std::uint8_t* dst = m_out + m_pos;
  m_pos += count;
  if (firstLine) {
    std::memset(dst, kBlack, count);
    return;
  }
  while (count > 0) {
    std::uint32_t piece = std::min(count, m_width);
    std::memcpy(dst, dst - m_width, piece);
    dst += piece;
    count -= piece;
  }
}

void CRleStream::ForegroundRun(std::uint32_t count, bool firstLine) {
  std::uint8_t* dst = m_out + m_pos;
  m_pos += count;
  if (firstLine) {
    std::memset(dst, m_fg, count);
    return;
  }
  const std::uint8_t fg = m_fg;
  while (count > 0) {
    std::uint32_t piece = std::min(count, m_width);
    const std::uint8_t* above = dst - m_width;
    for (std::uint32_t i = 0; i < piece; ++i) dst[i] = above[i] ^ fg;
    dst += piece;
    count -= piece;
  }
}

// Each bit of a mask byte widened to a byte of 0xFF (bit 0 in the lowest byte).
struct CMaskTable {
  std::uint64_t entries[256];
  constexpr CMaskTable() : entries() {
    for (unsigned m = 0; m < 256; ++m)
      for (unsigned i = 0; i < 8; ++i)
        if (m & (1u << i)) entries[m] |= std::uint64_t{0xFF} << (8 * i);
  }
};
constexpr CMaskTable kMaskTable;

// One mask byte, least significant bit first: a set bit is a foreground pixel,
// a clear bit a background pixel.
void CRleStream::FgBgBits(std::uint8_t mask, unsigned count, bool firstLine) {
  std::uint8_t* dst = m_out + m_pos;
  m_pos += count;
  const std::uint64_t fg = (kMaskTable.entries[mask] & (std::uint64_t{0x0101010101010101} * m_fg));
  static_assert(std::endian::native == std::endian::little);
  if (count == 8 && (firstLine || m_width >= 8)) {
    // Eight pixels at once, unless the row above overlaps them.
    std::uint64_t value = fg;
    if (!firstLine) {
      std::uint64_t above;
      std::memcpy(&above, dst - m_width, 8);
      value ^= above;
    }
    std::memcpy(dst, &value, 8);
    return;
  }
  const std::uint8_t* above = firstLine ? nullptr : dst - m_width;
  for (unsigned i = 0; i < count; ++i) {
    const auto bits = static_cast<std::uint8_t>(fg >> (8 * i));
    dst[i] = firstLine ? bits : static_cast<std::uint8_t>(above[i] ^ bits);
  }
}

void CRleStream::FgBgImage(std::uint32_t count, bool firstLine) {
  while (count > 0) {
    const std::uint8_t mask = m_in.ReadU8();
    unsigned piece = count > 8 ? 8u : count;
    FgBgBits(mask, piece, firstLine);
    count -= piece;
  }
}

bool CRleStream::Run() {
  bool firstLine = true;
  bool insertFgPel = false;
  while (!m_in.AtEnd()) {
    // The first-line mode is chosen at the start of each order and kept to its end.
    if (firstLine && m_pos >= m_width) {
      firstLine = false;
      insertFgPel = false;
    }
    const std::uint8_t header = m_in.ReadU8();
    const unsigned code = CodeOf(header);

    if (code == REGULAR_BG_RUN || code == MEGA_MEGA_BG_RUN) {
      std::uint32_t length = RunLength(code, header);
      if (insertFgPel) {
        // A background run right after another starts with one foreground pixel.
        if (length == 0 || !Room(length)) return false;
        ForegroundRun(1, firstLine);
        --length;
      }
      if (!Room(length)) return false;
      BackgroundRun(length, firstLine);
      insertFgPel = true;
      continue;
    }
    insertFgPel = false;

    switch (code) {
      case REGULAR_FG_RUN:
      case MEGA_MEGA_FG_RUN:
      case LITE_SET_FG_FG_RUN:
      case MEGA_MEGA_SET_FG_RUN: {
        const std::uint32_t length = RunLength(code, header);
        if (code == LITE_SET_FG_FG_RUN || code == MEGA_MEGA_SET_FG_RUN) m_fg = m_in.ReadU8();
        if (!Room(length)) return false;
        ForegroundRun(length, firstLine);
        break;
      }
      case LITE_DITHERED_RUN:
      case MEGA_MEGA_DITHERED_RUN: {
        const std::uint32_t length = RunLength(code, header);
        const std::uint8_t pixel = m_in.ReadU8();
        const std::uint8_t second = m_in.ReadU8();
        if (!Room(2ull * length)) return false;
        std::uint8_t* dst = m_out + m_pos;
        for (std::uint32_t i = 0; i < length; ++i) {
          dst[2 * i] = pixel;
          dst[2 * i + 1] = second;
        }
        m_pos += 2ull * length;
        break;
      }
      case REGULAR_COLOR_RUN:
      case MEGA_MEGA_COLOR_RUN: {
        const std::uint32_t length = RunLength(code, header);
        const std::uint8_t pixel = m_in.ReadU8();
        if (!Room(length)) return false;
        std::memset(m_out + m_pos, pixel, length);
        m_pos += length;
        break;
      }
      case REGULAR_FGBG_IMAGE:
      case MEGA_MEGA_FGBG_IMAGE:
      case LITE_SET_FG_FGBG_IMAGE:
      case MEGA_MEGA_SET_FGBG_IMAGE: {
        const std::uint32_t length = RunLength(code, header);
        if (code == LITE_SET_FG_FGBG_IMAGE || code == MEGA_MEGA_SET_FGBG_IMAGE) m_fg = m_in.ReadU8();
        if (!Room(length)) return false;
        FgBgImage(length, firstLine);
        break;
      }
      case REGULAR_COLOR_IMAGE:
      case MEGA_MEGA_COLOR_IMAGE: {
        const std::uint32_t length = RunLength(code, header);
        if (!Room(length)) return false;
        const std::span<const std::uint8_t> pixels = m_in.ReadSpan(length);
        std::memcpy(m_out + m_pos, pixels.data(), length);
        m_pos += length;
        break;
      }
      case SPECIAL_FGBG_1:
      case SPECIAL_FGBG_2:
        if (!Room(8)) return false;
        FgBgBits(code == SPECIAL_FGBG_1 ? 0x03 : 0x05, 8, firstLine);
        break;
      case SPECIAL_WHITE:
      case SPECIAL_BLACK:
        if (!Room(1)) return false;
        m_out[m_pos++] = code == SPECIAL_WHITE ? kWhite : kBlack;
        break;
      default:  // 0xA0-0xBF, 0xF5, 0xFB, 0xFC, 0xFF
        return false;
    }
  }
  return true;
}

}  // namespace

bool InterleavedRleDecompress(const std::uint8_t* input, std::uint32_t inputLength,
                              std::uint8_t* output, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t total = static_cast<std::uint64_t>(width) * height;
  if (total == 0) return inputLength == 0;
  // Decode in stream order (bottom row first), then turn the rows over.
  CRleStream stream(input, inputLength, output, width, total);
  bool ok = false;
  try {
    ok = stream.Run();
  } catch (const platform::bytes::EShortRead&) {
    // A code whose data lies past the end of the input.
  }
  std::memset(output + stream.Written(), 0, total - stream.Written());
  if (!ok) return false;
  std::vector<std::uint8_t> row(width);
  for (std::uint32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::uint8_t* a = output + static_cast<std::uint64_t>(top) * width;
    std::uint8_t* b = output + static_cast<std::uint64_t>(bottom) * width;
    std::memcpy(row.data(), a, width);
    std::memcpy(a, b, width);
    std::memcpy(b, row.data(), width);
  }
  return true;
}
