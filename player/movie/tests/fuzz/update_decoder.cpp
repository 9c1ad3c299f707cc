// Fuzz harness: update payloads decoded onto a render surface, one after the
// other with the decoder's state and caches kept between them, as the
// records of a movie are.
//
// Input: two bytes giving the picture's width and height (8 to 2048 in steps
// of 8), then payloads, each a flags byte (0x01 fast-path update list, else a
// Share Data PDU; 0x02 resets the order state first), a 16-bit little-endian
// length and that many bytes (fewer at the end of the input).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>

#include "player/movie/byte_reader.h"
#include "player/movie/errors.h"
#include "player/movie/records.h"
#include "player/movie/render_surface.h"
#include "player/movie/update_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  CRenderSurface surface(static_cast<std::uint16_t>((data[0] % 256 + 1) * 8),
                         static_cast<std::uint16_t>((data[1] % 256 + 1) * 8));
  surface.SetDrawPointer(true);
  CUpdateDecoder decoder(nullptr, &surface);
  std::size_t pos = 2;
  while (pos + 3 <= size) {
    const std::uint8_t flags = data[pos];
    const std::size_t length = std::min<std::size_t>(data[pos + 1] | (data[pos + 2] << 8), size - pos - 3);
    pos += 3;
    CByteReader reader(data + pos, static_cast<std::uint32_t>(length));
    pos += length;
    try {
      if (flags & kRecordResetOrders) decoder.ResetOrderState();
      if (flags & kRecordFastPath)
        DecodeFastPath(decoder, reader);
      else
        DecodeSharePdu(reader, decoder);
    } catch (const std::exception&) {
      // A broken payload stops playback; here the next one is tried.
    }
  }
  return 0;
}
