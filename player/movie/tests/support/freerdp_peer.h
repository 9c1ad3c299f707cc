#pragma once
// Thin wrappers over FreeRDP, the reference peer the tests and benchmarks
// compare the player's decoding and drawing with.

#include <cstdint>
#include <vector>

// FreeRDP's interleaved decoder at 8 bits per pixel with a fresh context:
// false when it rejects the stream; otherwise the picture, top row first.
bool FreeRdpInterleavedDecompress(const std::vector<std::uint8_t>& stream, std::uint32_t width,
                                  std::uint32_t height, std::vector<std::uint8_t>& pixels);

// A reusable FreeRDP decoder (for benchmarks, where one context serves many
// bitmaps as it does in a client).
class CFreeRdpInterleaved {
 public:
  CFreeRdpInterleaved();
  ~CFreeRdpInterleaved();
  CFreeRdpInterleaved(const CFreeRdpInterleaved&) = delete;
  CFreeRdpInterleaved& operator=(const CFreeRdpInterleaved&) = delete;
  bool Decompress(const std::uint8_t* data, std::uint32_t size, std::uint32_t width, std::uint32_t height,
                  std::uint8_t* pixels);

 private:
  void* m_context;
};
