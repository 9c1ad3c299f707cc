/*
 * Turns a pixel's position in a row into its stored bits and back. Palette formats deal in indexes
 * and the others in 0x00BBGGRR colours, so a colour goes through ColorEncoder before WriteRaw, and
 * an index from ReadRaw still needs the palette to become a colour. Neither function knows the
 * row's width: the caller must keep x inside it.
 */
#pragma once
// Reading and writing single pixels of a row in any bitmap format (used by
// the bitmap and canvas code of this layer).

#include <cstdint>
#include <unordered_map>

#include "platform/gfx/bitmap.h"

namespace platform::gfx::detail {

inline bool IsIndexFormat(PixelFormat f) {
  return f == PixelFormat::Bit1 || f == PixelFormat::Bit4 || f == PixelFormat::Bit8;
}

// The stored value of pixel x: an index for palette formats, else 0x00BBGGRR.
inline std::uint32_t ReadRaw(const std::uint8_t* row, int x, PixelFormat f) {
  switch (f) {
    case PixelFormat::Bit1:
      // The leftmost pixel is the highest bit: x = 9 looks in byte 1 and shifts it right by 6.
      return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case PixelFormat::Bit4:
      // The even pixel of a pair sits in the high half of the byte, the odd one in the low half.
      return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
    case PixelFormat::Bit8:
      return row[x];
    case PixelFormat::Bit15: {
      // The word is put together byte by byte, low byte first, so neither the row's alignment nor
      // the host's byte order matters.
      const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
      const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
      // The top bits are repeated in the low ones so that full intensity stays full: 31 gives 248
      // | 7 = 255, and 0 stays 0.
      return MakeColor(static_cast<int>((r << 3) | (r >> 2)), static_cast<int>((g << 3) | (g >> 2)),
                       static_cast<int>((b << 3) | (b >> 2)));
    }
    case PixelFormat::Bit16: {
      const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
      // Green has six bits here, hence its own shifts: 63 gives 252 | 3 = 255.
      const unsigned r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
      return MakeColor(static_cast<int>((r << 3) | (r >> 2)), static_cast<int>((g << 2) | (g >> 4)),
                       static_cast<int>((b << 3) | (b >> 2)));
    }
    case PixelFormat::Bit24:
      return MakeColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case PixelFormat::Bit32:
    case PixelFormat::Device:
      return MakeColor(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
  }
  return 0;
}

inline void WriteRaw(std::uint8_t* row, int x, PixelFormat f, std::uint32_t v) {
  switch (f) {
    case PixelFormat::Bit1: {
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (x & 7));
      // Only this pixel's bit changes; the other seven pixels in the byte keep theirs. Just the
      // lowest bit of v counts.
      if (v & 1) row[x >> 3] |= bit; else row[x >> 3] &= static_cast<std::uint8_t>(~bit);
      return;
    }
    case PixelFormat::Bit4: {
      std::uint8_t& b = row[x >> 1];
      if (x & 1) b = static_cast<std::uint8_t>((b & 0xF0) | (v & 0x0F));
      else b = static_cast<std::uint8_t>((b & 0x0F) | ((v & 0x0F) << 4));
      return;
    }
    case PixelFormat::Bit8:
      row[x] = static_cast<std::uint8_t>(v);
      return;
    case PixelFormat::Bit15: {
      // The low bits are cut off, not rounded: 200 is stored as 25 and ReadRaw gives back 200 | 6
      // = 206.
      const unsigned w = ((static_cast<unsigned>(RedOf(v)) >> 3) << 10) |
                         ((static_cast<unsigned>(GreenOf(v)) >> 3) << 5) | (static_cast<unsigned>(BlueOf(v)) >> 3);
      row[2 * x] = static_cast<std::uint8_t>(w);
      row[2 * x + 1] = static_cast<std::uint8_t>(w >> 8);
      return;
    }
    case PixelFormat::Bit16: {
      const unsigned w = ((static_cast<unsigned>(RedOf(v)) >> 3) << 11) |
                         ((static_cast<unsigned>(GreenOf(v)) >> 2) << 5) | (static_cast<unsigned>(BlueOf(v)) >> 3);
      row[2 * x] = static_cast<std::uint8_t>(w);
      row[2 * x + 1] = static_cast<std::uint8_t>(w >> 8);
      return;
    }
    case PixelFormat::Bit24:
      row[3 * x] = static_cast<std::uint8_t>(BlueOf(v));
      row[3 * x + 1] = static_cast<std::uint8_t>(GreenOf(v));
      row[3 * x + 2] = static_cast<std::uint8_t>(RedOf(v));
      return;
    case PixelFormat::Bit32:
    case PixelFormat::Device:
      row[4 * x] = static_cast<std::uint8_t>(BlueOf(v));
      row[4 * x + 1] = static_cast<std::uint8_t>(GreenOf(v));
      row[4 * x + 2] = static_cast<std::uint8_t>(RedOf(v));
      // The fourth byte is cleared on each write; ReadRaw ignores it.
      row[4 * x + 3] = 0;
      return;
  }
}

// Maps colours to the stored value of a format, remembering palette lookups.
class ColorEncoder {
 public:
  // The table is held by reference, so it must outlive the encoder, and it must not change
  // meanwhile or the remembered indexes go stale.
  ColorEncoder(PixelFormat f, const Palette& table) : format_(f), table_(table) {}
  std::uint32_t Encode(Color c) {
    // Dropping the top byte first lets colours that differ only there share one cache entry.
    c &= 0x00FFFFFF;
    if (!IsIndexFormat(format_)) return c;
    auto it = cache_.find(c);
    if (it != cache_.end()) return it->second;
    // This search can visit all 256 entries, so it runs once for each distinct colour.
    const auto index = static_cast<std::uint32_t>(table_.NearestIndex(c));
    cache_.emplace(c, index);
    return index;
  }

 private:
  PixelFormat format_;
  const Palette& table_;
  std::unordered_map<Color, std::uint32_t> cache_;
};

}  // namespace platform::gfx::detail
