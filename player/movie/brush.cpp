/*
 * Builds 8x8 brushes by expanding a single index, a hatch style, 1-bit rows or ready-made indices
 * into the same 64 palette indices, top row first. Index then looks up a pixel the same way
 * whatever the brush was made from.
 */
#include "player/movie/brush.h"

namespace {

// Hatch rows, top row first, most significant bit leftmost; a clear bit is a
// line pixel.
constexpr std::uint8_t kHatchRows[6][8] = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},  // horizontal
    {0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7},  // vertical
    {0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE},  // forward diagonal
    {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F},  // backward diagonal
    {0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0x00},  // cross
    {0x7E, 0xBD, 0xDB, 0xE7, 0xE7, 0xDB, 0xBD, 0x7E},  // diagonal cross
};

}  // namespace

CBrush CBrush::Solid(std::uint8_t index) {
  CBrush brush;
  brush.m_pixels.fill(index);
  return brush;
}

CBrush CBrush::Hatch(std::uint8_t style, std::uint8_t fore, std::uint8_t back) {
  // Keeps the lookup below inside the six styles of kHatchRows.
  if (style > 5) return Solid(fore);
  CBrush brush;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      brush.m_pixels[y * 8 + x] = ((kHatchRows[style][y] >> (7 - x)) & 1) ? back : fore;
  return brush;
}

CBrush CBrush::Monochrome(const std::uint8_t rows[8], std::uint8_t index0, std::uint8_t index1) {
  CBrush brush;
  for (int y = 0; y < 8; ++y) {
    // Turns bottom-up input over: y = 0, the top row, takes rows[7]. A row of 0x80 gives index1 at
    // x = 0 and index0 elsewhere.
    std::uint8_t row = rows[7 - y];
    for (int x = 0; x < 8; ++x) brush.m_pixels[y * 8 + x] = ((row >> (7 - x)) & 1) ? index1 : index0;
  }
  return brush;
}

CBrush CBrush::Indexed(const std::uint8_t pixels[64]) {
  CBrush brush;
  for (int i = 0; i < 64; ++i) brush.m_pixels[i] = pixels[i];
  return brush;
}
