#pragma once
// Raster operations on palette indices: the ternary operations (rop3) of
// blits over pattern, source and destination, and the binary operations
// (rop2) of pens over pen and destination.

#include <cstdint>

// The 32-bit raster-operation code of a one-byte rop3: (rop3 << 16) | table[rop3].
std::uint32_t Rop3ToCode(std::uint8_t rop3);

// Applies rop3 bit by bit to a pattern, source and destination byte.
inline std::uint8_t ApplyRop3(std::uint8_t rop3, std::uint8_t p, std::uint8_t s, std::uint8_t d) {
  unsigned result = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!((rop3 >> i) & 1u)) continue;
    unsigned mask = ((i & 4u) ? p : ~p) & ((i & 2u) ? s : ~s) & ((i & 1u) ? d : ~d);
    result |= mask;
  }
  return static_cast<std::uint8_t>(result);
}

// Whether a rop3 reads the pattern, the source or the destination.
constexpr bool Rop3UsesPattern(std::uint8_t rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }
constexpr bool Rop3UsesSource(std::uint8_t rop3) { return ((rop3 >> 2) & 0x33) != (rop3 & 0x33); }
constexpr bool Rop3UsesDestination(std::uint8_t rop3) { return ((rop3 >> 1) & 0x55) != (rop3 & 0x55); }

// Binary raster operations 1 (black) to 16 (white); any other value copies
// the pen. The result for pen and destination bytes.
constexpr bool Rop2CopiesPen(std::uint8_t rop2) { return rop2 == 13 || rop2 < 1 || rop2 > 16; }
inline std::uint8_t ApplyRop2(std::uint8_t rop2, std::uint8_t pen, std::uint8_t d) {
  if (rop2 < 1 || rop2 > 16) return pen;
  unsigned table = rop2 - 1u;
  unsigned result = 0;
  for (unsigned i = 0; i < 4; ++i) {
    if (!((table >> i) & 1u)) continue;
    result |= ((i & 2u) ? pen : ~pen) & ((i & 1u) ? d : ~d);
  }
  return static_cast<std::uint8_t>(result);
}
