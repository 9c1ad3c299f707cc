// Fuzz harness: interleaved run-length data decoded into a bitmap.
//
// Input: two bytes giving the bitmap's width and height (1 to 256), then the
// compressed stream.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/movie/interleaved_rle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint32_t width = data[0] + 1u, height = data[1] + 1u;
  std::vector<std::uint8_t> bitmap(std::size_t{width} * height);
  InterleavedRleDecompress(data + 2, static_cast<std::uint32_t>(size - 2), bitmap.data(), width, height);
  return 0;
}
