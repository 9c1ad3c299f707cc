#pragma once
// Interleaved run-length decompression of 8-bit bitmaps, as the recorded
// server sends them in bitmap updates and cache-bitmap orders.

#include <cstdint>

// Decodes `inputLength` bytes of an 8-bit interleaved RLE stream into `output`,
// a buffer of width x height bytes, top row first. The first line of the
// stream is the bottom row of the picture. Rows the stream does not reach are
// set to 0. Returns false for an undefined code, a code whose data lies past the
// end of the input, or a run that would write past the last line.
bool InterleavedRleDecompress(const std::uint8_t* input, std::uint32_t inputLength,
                              std::uint8_t* output, std::uint32_t width, std::uint32_t height);
