#pragma once
// Thin wrappers over FreeRDP, the reference peer the tests and benchmarks
// compare the player's decoding and drawing with.

#include <cstdint>
#include <vector>

struct rdp_context;
struct rdp_freerdp;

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

// FreeRDP's GDI drawing into a 32-bit picture at 8 bits per pixel. With the
// grey palette (index i = i, i, i) bitwise raster operations on its pixels
// equal the player's on palette indices, so one channel reads back as an index.
class CFreeRdpGdi {
 public:
  CFreeRdpGdi(std::uint32_t width, std::uint32_t height);
  ~CFreeRdpGdi();
  CFreeRdpGdi(const CFreeRdpGdi&) = delete;
  CFreeRdpGdi& operator=(const CFreeRdpGdi&) = delete;

  rdp_context* Context() const;
  // The blue channel of a pixel.
  std::uint8_t IndexAt(std::uint32_t x, std::uint32_t y) const;

 private:
  rdp_freerdp* m_instance;
};

// FreeRDP's 32-bit rop code of a rop3.
std::uint32_t FreeRdpRop3Code(std::uint8_t rop3);
