#pragma once
// An 8x8 brush of palette indices, aligned at the picture origin: the pixel
// at (x, y) is painted with Index(x, y).

#include <array>
#include <cstdint>

class CBrush {
 public:
  // Every pixel in one palette index.
  static CBrush Solid(std::uint8_t index);
  // Hatch style 0 horizontal, 1 vertical, 2 forward diagonal, 3 backward
  // diagonal, 4 cross, 5 diagonal cross; lines in fore, gaps in back.
  // Styles above 5 give a solid brush of fore.
  static CBrush Hatch(std::uint8_t style, std::uint8_t fore, std::uint8_t back);
  // A monochrome pattern of 8 rows, bottom row first (as a bottom-up 1-bit
  // bitmap), most significant bit leftmost; set bits take colour-table entry 1
  // (index1), clear bits entry 0 (index0).
  static CBrush Monochrome(const std::uint8_t rows[8], std::uint8_t index0, std::uint8_t index1);
  // 64 palette indices, top row first.
  static CBrush Indexed(const std::uint8_t pixels[64]);

  std::uint8_t Index(std::int32_t x, std::int32_t y) const { return m_pixels[(y & 7) * 8 + (x & 7)]; }

 private:
  std::array<std::uint8_t, 64> m_pixels{};
};
