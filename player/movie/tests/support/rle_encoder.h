#pragma once
// An 8-bit interleaved RLE encoder for test movies: it makes streams that the
// player's decoder and other decoders of the format read back to the picture.

#include <cstdint>
#include <vector>

// `pixels` is width x height bytes, top row first. The stream starts with the
// bottom row. It uses every kind of order where the picture allows one.
std::vector<std::uint8_t> InterleavedRleCompress(const std::uint8_t* pixels, std::uint32_t width,
                                                 std::uint32_t height);
