/*
 * Compresses 8-bit pixels into interleaved RLE in one greedy pass. The constructor puts the
 * picture into stream order; Encode then walks it from m_pos, measures how far each kind of run
 * would reach and writes the longest, falling back to masks or literal pixels where no run pays
 * off. It mirrors state that a decoder keeps: first row or not, the current foreground value, and
 * whether the last order was a background run. A branch that writes an order must keep these in
 * step, because the same bytes decode differently under other state.
 */
#include "player/movie/tests/support/rle_encoder.h"

#include <algorithm>

namespace {

// The largest length that the 16-bit field of the mega-mega forms can hold.
constexpr std::uint32_t kMaxRun = 65535;

// Good for one picture and one Encode call, since that call uses up m_pos and moves the output
// away.
class CRleEncoder {
 public:
  CRleEncoder(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height)
      : m_width(width), m_total(static_cast<std::size_t>(width) * height) {
    // Stream order: bottom row first.
    m_s.resize(m_total);
    for (std::uint32_t y = 0; y < height; ++y) {
      // From here on, the pixel m_width places back is in the row sent before, which is the one
      // below it in the picture.
      std::copy_n(pixels + static_cast<std::size_t>(height - 1 - y) * width, width,
                  m_s.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * width));
    }
  }

  std::vector<std::uint8_t> Encode();

 private:
  // Values the decoder writes for background and foreground pixels at p in the
  // mode chosen at the start of the current order.
  std::uint8_t Bg(std::size_t p) const { return m_first ? 0 : m_s[p - m_width]; }
  // After the first row a foreground pixel is the previous row's pixel XORed with the foreground
  // value: 0x0F with 0xFF gives 0xF0. m_first may be cleared only once p has reached m_width, or
  // the index would fall below zero.
  std::uint8_t Fg(std::size_t p, std::uint8_t fg) const { return m_first ? fg : m_s[p - m_width] ^ fg; }

  // Counted from m_pos even when a scan starts later, so a run that includes an earlier pixel
  // still fits the length field.
  std::size_t Limit() const { return std::min<std::size_t>(m_total, m_pos + kMaxRun); }
  std::size_t CountBg(std::size_t from) const {
    std::size_t p = from;
    while (p < Limit() && m_s[p] == Bg(p)) ++p;
    return p - from;
  }
  std::size_t CountFg(std::size_t from, std::uint8_t fg) const {
    std::size_t p = from;
    while (p < Limit() && m_s[p] == Fg(p, fg)) ++p;
    return p - from;
  }
  std::size_t CountColor() const {
    std::size_t p = m_pos;
    while (p < Limit() && m_s[p] == m_s[m_pos]) ++p;
    return p - m_pos;
  }
  // Returns pairs, not pixels, so Encode doubles it for comparison. Two equal pixels give 0, as
  // that is a plain colour run.
  std::size_t CountDitherPairs() const {
    std::size_t n = 0;
    if (m_pos + 1 >= m_total || m_s[m_pos] == m_s[m_pos + 1]) return 0;
    while (n < kMaxRun && m_pos + 2 * n + 1 < m_total && m_s[m_pos + 2 * n] == m_s[m_pos] &&
           m_s[m_pos + 2 * n + 1] == m_s[m_pos + 1])
      ++n;
    return n;
  }
  std::size_t CountFgBg(std::uint8_t fg) const {
    std::size_t p = m_pos;
    while (p < Limit() && (m_s[p] == Bg(p) || m_s[p] == Fg(p, fg))) ++p;
    return p - m_pos;
  }
  // The foreground value that would make the pixel at p a foreground pixel, found by inverting Fg.
  std::uint8_t SetFgFor(std::size_t p) const { return m_first ? m_s[p] : m_s[p] ^ m_s[p - m_width]; }

  void Byte(std::uint32_t v) { m_out.push_back(static_cast<std::uint8_t>(v)); }
  void Word(std::uint32_t v) {
    Byte(v & 0xFF);
    Byte(v >> 8);
  }
  // A regular order (5-bit length) or its mega-mega form.
  void Regular(unsigned code, std::uint32_t length) {
    // The length bits of the header are zero when another length byte follows, so length must not
    // be 0. For code 0, a run of 40 is written as 0x00 0x08, and 288 is the first that takes the
    // 16-bit form.
    if (length <= 31) {
      Byte((code << 5) | length);
    } else if (length <= 287) {
      Byte(code << 5);
      Byte(length - 32);
    } else {
      Byte(0xF0 | code);
      Word(length);
    }
  }
  // A lite order (4-bit length) or its mega-mega form.
  void Lite(unsigned code, std::uint32_t length, unsigned mega) {
    // Same idea with four length bits, so the extra byte starts at 16: a run of 20 with code 0xC
    // becomes 0xC0 0x04.
    if (length <= 15) {
      Byte((code << 4) | length);
    } else if (length <= 271) {
      Byte(code << 4);
      Byte(length - 16);
    } else {
      Byte(mega);
      Word(length);
    }
  }
  void FgBgLength(unsigned header, unsigned shift, unsigned mask, unsigned mega, std::uint32_t length) {
    // The short form counts whole groups of eight. For header 0x2, 24 pixels become 0x43, while 20
    // become 0x40 0x13, where the extra byte is the length less one.
    if (length % 8 == 0 && length / 8 <= mask) {
      Byte((header << shift) | (length / 8));
    } else if (length <= 256) {
      Byte(header << shift);
      Byte(length - 1);
    } else {
      Byte(mega);
      Word(length);
    }
  }
  void Masks(std::size_t length);
  void ColorImage();

  std::uint32_t m_width;
  std::size_t m_total;
  std::vector<std::uint8_t> m_s;
  std::vector<std::uint8_t> m_out;
  std::size_t m_pos = 0;
  // Stays fixed while an order is measured, so a run that starts in the first row keeps the
  // first-row rules even where it crosses into the second.
  bool m_first = true;
  bool m_insert = false;
  std::uint8_t m_fg = 0xFF;
};

// One byte per eight pixels, the earliest in the lowest bit; a set bit means foreground. A last
// group of fewer than eight leaves its upper bits clear. Reads from m_pos, so it must run before
// m_pos moves on.
void CRleEncoder::Masks(std::size_t length) {
  for (std::size_t done = 0; done < length; done += 8) {
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < 8 && done + i < length; ++i) {
      std::size_t p = m_pos + done + i;
      if (m_s[p] != Bg(p)) mask |= 1u << i;
    }
    Byte(mask);
  }
}

// Literal pixels up to the next place where a run pays off.
void CRleEncoder::ColorImage() {
  // At least one pixel is taken, which guarantees that Encode moves forward.
  std::size_t end = m_pos + 1;
  while (end < Limit()) {
    // Three matching pixels are the length from which Encode prefers a run, so the literals stop
    // there.
    if (end + 2 < m_total && m_s[end] == m_s[end + 1] && m_s[end] == m_s[end + 2]) break;
    if (!m_first && end + 2 < m_total && m_s[end] == m_s[end - m_width] &&
        m_s[end + 1] == m_s[end + 1 - m_width] && m_s[end + 2] == m_s[end + 2 - m_width])
      break;
    ++end;
  }
  std::uint32_t length = static_cast<std::uint32_t>(end - m_pos);
  Regular(4, length);
  m_out.insert(m_out.end(), m_s.begin() + static_cast<std::ptrdiff_t>(m_pos),
               m_s.begin() + static_cast<std::ptrdiff_t>(end));
  m_pos = end;
}

std::vector<std::uint8_t> CRleEncoder::Encode() {
  while (m_pos < m_total) {
    // Leaving the first row also drops the pending inserted pixel, so a background run that starts
    // here has none.
    if (m_first && m_pos >= m_width) {
      m_first = false;
      m_insert = false;
    }
    const std::uint8_t pixel = m_s[m_pos];

    // Background run; after another one it starts with a foreground pixel.
    std::size_t bg = 0;
    if (!m_insert) {
      bg = CountBg(m_pos);
    } else if (pixel == Fg(m_pos, m_fg)) {
      // The first pixel of this run is drawn as foreground but counts towards the length.
      bg = 1 + (m_pos + 1 < Limit() ? CountBg(m_pos + 1) : 0);
      bg = std::min<std::size_t>(bg, kMaxRun);
    }
    const std::size_t fg = CountFg(m_pos, m_fg);
    const std::uint8_t newFg = SetFgFor(m_pos);
    // Skipped when the value is unchanged, as it would only repeat the plain foreground count.
    const std::size_t setFg = newFg != m_fg ? CountFg(m_pos, newFg) : 0;
    const std::size_t color = CountColor();
    const std::size_t dither = CountDitherPairs();
    const std::size_t best = std::max({bg, fg, setFg, color, 2 * dither});

    m_insert = false;
    // Background runs are worth writing even at one or two pixels; other runs must cover three.
    if (best >= 3 || (best == bg && bg > 0)) {
      // On a tie the earlier branch wins: background and foreground need no colour byte, and a
      // colour run leaves m_fg alone.
      if (best == bg) {
        Regular(0, static_cast<std::uint32_t>(bg));
        m_pos += bg;
        // Tells the next round that a further background run would begin with a foreground pixel.
        m_insert = true;
      } else if (best == fg) {
        Regular(1, static_cast<std::uint32_t>(fg));
        m_pos += fg;
      } else if (best == color) {
        Regular(3, static_cast<std::uint32_t>(color));
        Byte(pixel);
        m_pos += color;
      } else if (best == setFg) {
        m_fg = newFg;
        Lite(0xC, static_cast<std::uint32_t>(setFg), 0xF6);
        Byte(newFg);
        m_pos += setFg;
      } else {
        Lite(0xE, static_cast<std::uint32_t>(dither), 0xF8);
        Byte(m_s[m_pos]);
        Byte(m_s[m_pos + 1]);
        m_pos += 2 * dither;
      }
      continue;
    }

    // Foreground/background images with the current or a new foreground colour.
    std::size_t image = CountFgBg(m_fg);
    // If the pixel equals the background, newFg would be 0 in either mode and could not mark it as
    // foreground.
    std::size_t newImage = pixel != Bg(m_pos) ? CountFgBg(newFg) : 0;
    if (image >= 8 || newImage >= 8) {
      const bool set = newImage > image;
      const std::size_t length = set ? newImage : image;
      std::uint32_t mask = 0;
      for (unsigned i = 0; i < 8; ++i) {
        if (m_s[m_pos + i] != Bg(m_pos + i)) mask |= 1u << i;
      }
      // These two masks have one-byte orders that cover exactly eight pixels with the current
      // foreground; the rest of the image is measured again in the next round.
      if (!set && (mask == 0x03 || mask == 0x05)) {
        Byte(mask == 0x03 ? 0xF9 : 0xFA);
        m_pos += 8;
        continue;
      }
      if (set) {
        FgBgLength(0xD, 4, 15, 0xF7, static_cast<std::uint32_t>(length));
        Byte(newFg);
        m_fg = newFg;
      } else {
        FgBgLength(0x2, 5, 31, 0xF2, static_cast<std::uint32_t>(length));
      }
      Masks(length);
      m_pos += length;
      continue;
    }

    // These two values have one-byte orders of their own, against two bytes for a single literal
    // pixel.
    if (pixel == 0xFF || pixel == 0x00) {
      Byte(pixel == 0xFF ? 0xFD : 0xFE);
      ++m_pos;
      continue;
    }
    ColorImage();
  }
  return std::move(m_out);
}

}  // namespace

// `pixels` holds width * height bytes, top row first. An empty picture gives an empty result.
std::vector<std::uint8_t> InterleavedRleCompress(const std::uint8_t* pixels, std::uint32_t width,
                                                 std::uint32_t height) {
  return CRleEncoder(pixels, width, height).Encode();
}
