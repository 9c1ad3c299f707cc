#include "player/movie/tests/support/freerdp_peer.h"

#include <freerdp/codec/color.h>
#include <freerdp/codec/interleaved.h>

#include <cstdlib>
#include <cstring>

namespace {
// FreeRDP logs every stream it rejects; the tests feed it many on purpose.
const bool kQuietLog = setenv("WLOG_LEVEL", "OFF", 0) == 0;
}  // namespace

CFreeRdpInterleaved::CFreeRdpInterleaved() : m_context(bitmap_interleaved_context_new(FALSE)) {
  (void)kQuietLog;
}

CFreeRdpInterleaved::~CFreeRdpInterleaved() {
  bitmap_interleaved_context_free(static_cast<BITMAP_INTERLEAVED_CONTEXT*>(m_context));
}

bool CFreeRdpInterleaved::Decompress(const std::uint8_t* data, std::uint32_t size, std::uint32_t width,
                                     std::uint32_t height, std::uint8_t* pixels) {
  gdiPalette palette;
  std::memset(&palette, 0, sizeof palette);
  palette.format = PIXEL_FORMAT_RGB8;
  return interleaved_decompress(static_cast<BITMAP_INTERLEAVED_CONTEXT*>(m_context), data, size, width,
                                height, 8, pixels, PIXEL_FORMAT_RGB8, width, 0, 0, width, height,
                                &palette) == TRUE;
}

bool FreeRdpInterleavedDecompress(const std::vector<std::uint8_t>& stream, std::uint32_t width,
                                  std::uint32_t height, std::vector<std::uint8_t>& pixels) {
  pixels.assign(static_cast<std::size_t>(width) * height, 0);
  CFreeRdpInterleaved peer;
  // FreeRDP decodes into a work buffer that it neither clears nor frees between
  // bitmaps of one size; filling it with black first makes the rows a short
  // stream does not reach 0, as the player leaves them.
  std::vector<std::uint8_t> black;
  for (std::size_t left = pixels.size(); left > 0;) {
    std::size_t run = left < 65535 ? left : 65535;
    black.insert(black.end(), {0xF3, static_cast<std::uint8_t>(run & 0xFF), static_cast<std::uint8_t>(run >> 8), 0});
    left -= run;
  }
  if (!peer.Decompress(black.data(), static_cast<std::uint32_t>(black.size()), width, height, pixels.data()))
    return false;
  return peer.Decompress(stream.data(), static_cast<std::uint32_t>(stream.size()), width, height,
                         pixels.data());
}
