/*
 * Sets up just enough of FreeRDP to decode bitmaps and draw orders without a connection. The
 * interleaved wrapper owns one decoder context, and the free function builds a fresh one for each
 * picture so that no earlier bitmap shows through. The GDI wrapper owns a whole instance, whose
 * context callers use to issue drawing orders before reading pixels back as palette indices. Setup
 * failures in the GDI wrapper throw, while a rejected stream just returns false.
 */
#include "player/movie/tests/support/freerdp_peer.h"

#include <freerdp/codec/color.h>
#include <freerdp/codec/interleaved.h>
#include <freerdp/codecs.h>
#include <freerdp/freerdp.h>
#include <freerdp/gdi/gdi.h>
#include <freerdp/settings.h>

#include <stdexcept>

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

// Output is one byte per pixel with rows exactly width bytes apart, so pixels must have room for
// width * height bytes.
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
  // Each order is 0xF3, a colour run with a 16-bit length, low byte first, then colour 0. A 64 x
  // 48 picture needs one run of 3072, written F3 00 0C 00; 65536 pixels need two, of 65535 and 1.
  for (std::size_t left = pixels.size(); left > 0;) {
    std::size_t run = left < 65535 ? left : 65535;
    black.insert(black.end(), {0xF3, static_cast<std::uint8_t>(run & 0xFF), static_cast<std::uint8_t>(run >> 8), 0});
    left -= run;
  }
  if (!peer.Decompress(black.data(), static_cast<std::uint32_t>(black.size()), width, height, pixels.data()))
    return false;
  // This has to use the same peer as the black fill, since the cleared work buffer belongs to its
  // context.
  return peer.Decompress(stream.data(), static_cast<std::uint32_t>(stream.size()), width, height,
                         pixels.data());
}

// The order matters: ContextSize is read when the context is allocated, and gdi_init takes the
// picture size from the settings.
CFreeRdpGdi::CFreeRdpGdi(std::uint32_t width, std::uint32_t height) : m_instance(freerdp_new()) {
  (void)kQuietLog;
  m_instance->ContextSize = sizeof(rdpContext);
  if (!freerdp_context_new(m_instance)) throw std::runtime_error("freerdp_context_new");
  rdpSettings* settings = m_instance->context->settings;
  freerdp_settings_set_uint32(settings, FreeRDP_DesktopWidth, width);
  freerdp_settings_set_uint32(settings, FreeRDP_DesktopHeight, height);
  freerdp_settings_set_uint32(settings, FreeRDP_ColorDepth, 8);
  freerdp_settings_set_uint32(settings, FreeRDP_GlyphSupportLevel, GLYPH_SUPPORT_FULL);
  if (!gdi_init(m_instance, PIXEL_FORMAT_BGRA32)) throw std::runtime_error("gdi_init");
  // Bitmap updates need the interleaved codec, which a connection would prepare.
  if (!m_instance->context->codecs) m_instance->context->codecs = codecs_new(m_instance->context);
  if (!freerdp_client_codecs_prepare(m_instance->context->codecs, FREERDP_CODEC_INTERLEAVED, width, height))
    throw std::runtime_error("freerdp_client_codecs_prepare");
  PALETTE_UPDATE palette;
  std::memset(&palette, 0, sizeof palette);
  palette.number = 256;
  for (std::uint32_t i = 0; i < 256; ++i) {
    palette.entries[i].red = static_cast<BYTE>(i);
    palette.entries[i].green = static_cast<BYTE>(i);
    palette.entries[i].blue = static_cast<BYTE>(i);
  }
  // Sent through the update callback that gdi_init installed, so it cannot come earlier. Entry i
  // is grey i, which lets IndexAt read an index from one channel.
  m_instance->context->update->Palette(m_instance->context, &palette);
}

// Taken down from the inside out, as the GDI and the codecs hang from the context and the context
// from the instance. Clearing the codecs pointer keeps freerdp_context_free from seeing freed
// memory.
CFreeRdpGdi::~CFreeRdpGdi() {
  gdi_free(m_instance);
  if (m_instance->context->codecs) {
    codecs_free(m_instance->context->codecs);
    m_instance->context->codecs = nullptr;
  }
  freerdp_context_free(m_instance);
  freerdp_free(m_instance);
}

rdp_context* CFreeRdpGdi::Context() const { return m_instance->context; }

std::uint8_t CFreeRdpGdi::IndexAt(std::uint32_t x, std::uint32_t y) const {
  const rdpGdi* gdi = m_instance->context->gdi;
  // The stride counts bytes and a BGRA pixel takes four with blue first, so no channel offset is
  // added.
  return gdi->primary_buffer[static_cast<std::size_t>(y) * gdi->stride + x * 4];
}

std::uint32_t FreeRdpRop3Code(std::uint8_t rop3) { return gdi_rop3_code(rop3); }
