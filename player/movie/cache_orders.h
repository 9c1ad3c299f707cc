#pragma once
// Secondary (cache) orders: they fill the decoder's bitmap, glyph and brush
// caches that later primary orders draw from.

#include <cstdint>
#include <memory>

#include "player/movie/caches.h"

class CByteReader;

// Largest glyph side accepted, in pixels.
constexpr std::uint32_t kMaxGlyphSide = 2048;

// Bytes of a glyph bitmap on the wire: rows of ceil(width / 8) bytes, the
// whole rounded up to a multiple of 4.
std::uint32_t GlyphWireBytes(std::uint32_t width, std::uint32_t height);

// A glyph entry from wire bits (rows of ceil(width / 8) bytes, leftmost pixel
// in the most significant bit): rows re-laid to 32-bit boundaries, each byte
// bit-reversed. Throws E_BAD_UPDATE_DATA for a side of 0 or above
// kMaxGlyphSide, or fewer than GlyphWireBytes bytes.
std::unique_ptr<GlyphCacheEntry> MakeGlyphEntry(std::int16_t originX, std::int16_t originY, std::uint32_t width,
                                                std::uint32_t height, const std::uint8_t* bits,
                                                std::uint32_t available);

// Variable-length integers of the cache orders.
std::uint16_t ReadTwoByteUnsigned(CByteReader& reader);
std::int16_t ReadTwoByteSigned(CByteReader& reader);
std::uint32_t ReadFourByteUnsigned(CByteReader& reader);
