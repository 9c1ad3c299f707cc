#pragma once
// Bitmap, palette and pointer updates, and the bitmap decoding shared with
// the cache-bitmap orders.

#include <cstdint>
#include <vector>

class CUpdateDecoder;

// Largest bitmap accepted, in pixels.
constexpr std::uint64_t kMaxBitmapPixels = 16u * 1024u * 1024u;

// The pixels of a width x height 8-bit bitmap, top row first: compressed data
// is interleaved RLE, uncompressed data rows of width bytes, bottom row first.
// Throws E_BAD_UPDATE_DATA for an empty or oversized bitmap, data shorter than
// the bitmap needs, or a stream the RLE decoder rejects.
// The pixels count against the decoder's budget for the current record.
std::vector<std::uint8_t> DecodeBitmapPixels(CUpdateDecoder& decoder, const std::uint8_t* data, std::uint32_t size,
                                             std::uint32_t width, std::uint32_t height, bool compressed);
// The same into `pixels`, which is grown to the bitmap's size when smaller and
// otherwise reused as it is (its first width x height bytes are the bitmap).
void DecodeBitmapPixels(CUpdateDecoder& decoder, const std::uint8_t* data, std::uint32_t size, std::uint32_t width,
                        std::uint32_t height, bool compressed, std::vector<std::uint8_t>& pixels);
