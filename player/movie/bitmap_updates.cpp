/*
 * Decodes bitmap, palette and pointer updates from a byte reader and applies them to the decoder's
 * surface. Bitmap rectangles are unpacked to one byte per pixel in a buffer that the decoder
 * reuses, then drawn. New pointer shapes go through one attribute decoder into the pointer cache,
 * and from there to the surface, so that a later message can select them again by index. The
 * fast-path and slow-path entry points share these helpers and differ in the header words they
 * consume first. Without a surface the input is still parsed and pointer shapes are still cached,
 * but nothing is drawn. Malformed data ends in ThrowHResult with E_BAD_UPDATE_DATA.
 */
#include "player/movie/bitmap_updates.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "player/movie/byte_reader.h"
#include "player/movie/errors.h"
#include "player/movie/interleaved_rle.h"
#include "player/movie/order_dispatch.h"
#include "player/movie/render_surface.h"
#include "player/movie/update_decoder.h"

namespace {

// The second flag matters only together with the first: it says that no extra header stands before
// the compressed data.
constexpr std::uint16_t kBitmapCompressed = 0x0001;
constexpr std::uint16_t kNoCompressionHeader = 0x0400;

// Largest pointer side accepted (the large-pointer limit).
constexpr std::uint16_t kMaxPointerSide = 384;

// Rows of pointer masks are padded to 2 bytes.
std::uint32_t PointerStride(std::uint32_t width, std::uint32_t depth) { return (width * depth + 15) / 16 * 2; }

// Applies a pointer shape to the surface and tells the window.
void ApplyPointer(CUpdateDecoder& decoder, const PointerCacheEntry* entry) {
  // A null entry hides the pointer. With no surface the shape is dropped here, but the caller has
  // already cached it, so a later cached-pointer message can still find it.
  if (!decoder.surface) return;
  decoder.surface->SetPointerShape(entry);
  decoder.NotifyPictureChanged();
}

// A colour pointer attribute: cache index, hot spot, size, mask lengths (16
// or 32 bits), XOR data, AND data. Depth 32 is kept as 24 (the alpha byte is
// dropped; the AND mask decides transparency).
void DecodePointerAttribute(CUpdateDecoder& decoder, CByteReader& reader, std::uint32_t depth, bool longLengths) {
  if (depth != 1 && depth != 8 && depth != 24 && depth != 32) ThrowHResult(E_BAD_UPDATE_DATA);
  auto entry = std::make_unique<PointerCacheEntry>();
  const std::uint16_t cacheIndex = reader.ReadU16();
  entry->hotX = reader.ReadU16();
  entry->hotY = reader.ReadU16();
  entry->width = reader.ReadU16();
  entry->height = reader.ReadU16();
  // The AND length comes before the XOR length, although the data follows in the opposite order.
  // Large shapes need the 32-bit form: 384 x 384 at 24 bits takes 1152 * 384 = 442368 bytes, more
  // than 16 bits can express.
  const std::uint32_t andLength = longLengths ? reader.ReadU32() : reader.ReadU16();
  const std::uint32_t xorLength = longLengths ? reader.ReadU32() : reader.ReadU16();
  const std::uint32_t width = entry->width, height = entry->height;
  // Checked before the stride products below, so they cannot overflow 32 bits and the buffers stay
  // small: at most 1536 * 384 bytes of colour.
  if (width == 0 || height == 0 || width > kMaxPointerSide || height > kMaxPointerSide)
    ThrowHResult(E_BAD_UPDATE_DATA);
  // The mask lengths must match the size exactly (rows padded to 2 bytes); an
  // absent AND mask means every pixel shows its colour.
  const std::uint32_t andStride = PointerStride(width, 1);
  if (xorLength != PointerStride(width, depth) * height) ThrowHResult(E_BAD_UPDATE_DATA);
  if (andLength != andStride * height && andLength != 0) ThrowHResult(E_BAD_UPDATE_DATA);
  entry->xorData.resize(xorLength);
  reader.ReadBytes(xorLength, entry->xorData.data());
  entry->andData.assign(static_cast<std::size_t>(andStride) * height, 0);
  reader.ReadBytes(andLength, entry->andData.data());
  // One pad byte may follow.
  if (reader.Remaining() == 1) reader.Skip(1);

  entry->depth = static_cast<std::uint16_t>(depth);
  if (depth == 32) {
    // Both layouts pad their rows separately, so the strides are not in the ratio 3 to 4. For
    // width 3 they are 10 and 12 bytes, with 9 bytes of each 24-bit row in use.
    const std::uint32_t stride24 = PointerStride(width, 24), stride32 = PointerStride(width, 32);
    std::vector<std::uint8_t> colour(static_cast<std::size_t>(stride24) * height, 0);
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x)
        std::memcpy(&colour[y * stride24 + x * 3], &entry->xorData[y * stride32 + x * 4], 3);
    entry->xorData = std::move(colour);
    entry->depth = 24;
  }
  // Taken before the move, which leaves entry null. The cache owns the shape from then on. Since
  // parsing is finished here, a malformed message cannot replace a cached shape.
  PointerCacheEntry* stored = entry.get();
  decoder.pointerCache.Store(cacheIndex, std::move(entry));
  ApplyPointer(decoder, stored);
}

// The system's default pointer: the arrow, 1 bit deep, hot spot at its tip.
const PointerCacheEntry& DefaultArrow() {
  // Built on the first call and kept until the program ends, so its address can be handed to the
  // surface like that of a cached entry.
  static const PointerCacheEntry arrow = [] {
    // B black, W white, . transparent.
    static const char* const kRows[] = {
        "B...........", "BB..........", "BWB.........", "BWWB........", "BWWWB.......",
        "BWWWWB......", "BWWWWWB.....", "BWWWWWWB....", "BWWWWWWWB...", "BWWWWWWWWB..",
        "BWWWWWWWWWB.", "BWWWWWWBBBBB", "BWWWBWWB....", "BWWBBWWB....", "BWB..BWWB...",
        "BB...BWWB...", "B.....BWWB..", "......BWWB..", ".......BB...",
    };
    PointerCacheEntry entry;
    entry.width = 12;
    entry.height = static_cast<std::uint16_t>(std::size(kRows));
    entry.depth = 1;
    const std::uint32_t stride = PointerStride(entry.width, 1);
    entry.andData.assign(stride * entry.height, 0);
    entry.xorData.assign(stride * entry.height, 0);
    for (std::uint32_t y = 0; y < entry.height; ++y)
      for (std::uint32_t x = 0; x < entry.width; ++x) {
        // The leftmost pixel is the highest bit. Column 9 lies in byte 1 with mask 0x40.
        const auto bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
        // A transparent pixel sets only its AND bit and a white one only its XOR bit; black leaves
        // both clear.
        if (kRows[y][x] == '.') entry.andData[y * stride + x / 8] |= bit;
        if (kRows[y][x] == 'W') entry.xorData[y * stride + x / 8] |= bit;
      }
    return entry;
  }();
  return arrow;
}

void DecodePosition(CUpdateDecoder& decoder, CByteReader& reader) {
  const std::uint16_t x = reader.ReadU16();
  const std::uint16_t y = reader.ReadU16();
  if (decoder.surface) decoder.surface->MovePointer(x, y);
}

void DecodeCached(CUpdateDecoder& decoder, CByteReader& reader) {
  const PointerCacheEntry* entry = decoder.pointerCache.Lookup(reader.ReadU16());
  // An index with no stored shape is an error in the data, not a request to hide the pointer.
  if (!entry) ThrowHResult(E_BAD_UPDATE_DATA);
  ApplyPointer(decoder, entry);
}

// Slow-path pointer message types.
enum : std::uint16_t {
  PTRMSG_SYSTEM = 1,
  PTRMSG_MONO = 2,
  PTRMSG_POSITION = 3,
  PTRMSG_COLOR = 6,
  PTRMSG_CACHED = 7,
  PTRMSG_POINTER = 8,
};

}  // namespace

// Leaves the picture in the first width * height bytes of pixels. A reused buffer can be larger,
// so its size() says nothing about the picture.
void DecodeBitmapPixels(CUpdateDecoder& decoder, const std::uint8_t* data, std::uint32_t size, std::uint32_t width,
                        std::uint32_t height, bool compressed, std::vector<std::uint8_t>& pixels) {
  // Multiplied in 64 bits, since two 32-bit sizes could wrap around and slip under the limit.
  const std::uint64_t total = static_cast<std::uint64_t>(width) * height;
  if (total == 0 || total > kMaxBitmapPixels) ThrowHResult(E_BAD_UPDATE_DATA);
  // Raw data has one byte per pixel and no row padding; surplus bytes are ignored.
  if (!compressed && size < total) ThrowHResult(E_BAD_UPDATE_DATA);
  // Charged before the buffer grows or any pixel is decoded.
  decoder.budget.Charge(total);
  // Every byte is written below: the buffer is only grown, never cleared.
  if (pixels.size() < total) pixels.resize(total);
  if (compressed) {
    if (!InterleavedRleDecompress(data, size, pixels.data(), width, height)) ThrowHResult(E_BAD_UPDATE_DATA);
    return;
  }
  // Raw rows arrive bottom-up and are turned over: with height 3, source row 0 goes to row 2.
  for (std::uint32_t y = 0; y < height; ++y)
    std::memcpy(&pixels[static_cast<std::size_t>(height - 1 - y) * width], data + static_cast<std::size_t>(y) * width,
                width);
}

// For callers that want to own the pixels: the fresh vector holds exactly width * height bytes.
std::vector<std::uint8_t> DecodeBitmapPixels(CUpdateDecoder& decoder, const std::uint8_t* data, std::uint32_t size,
                                             std::uint32_t width, std::uint32_t height, bool compressed) {
  std::vector<std::uint8_t> pixels;
  DecodeBitmapPixels(decoder, data, size, width, height, compressed, pixels);
  return pixels;
}

void DecodeBitmapUpdate(CUpdateDecoder& decoder, CByteReader& reader) {
  if (decoder.fastPath) reader.Skip(2);  // update type
  const std::uint16_t count = reader.ReadU16();
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int32_t left = reader.ReadU16();
    const std::int32_t top = reader.ReadU16();
    const std::int32_t right = reader.ReadU16();
    const std::int32_t bottom = reader.ReadU16();
    const std::uint16_t width = reader.ReadU16();
    const std::uint16_t height = reader.ReadU16();
    reader.Skip(2);  // bits per pixel
    const std::uint16_t flags = reader.ReadU16();
    std::uint32_t size = reader.ReadU16();
    const bool compressed = (flags & kBitmapCompressed) != 0;
    // The header is 8 bytes long, and its second word replaces the size read above.
    if (compressed && !(flags & kNoCompressionHeader)) {
      reader.Skip(2);
      size = reader.ReadU16();
      reader.Skip(4);
    }
    if (size == 0) ThrowHResult(E_BAD_UPDATE_DATA);
    // The outer reader moves past the data before anything is decoded, so the next rectangle
    // starts at the right place even when this one is skipped for lack of a surface.
    CByteReader data = reader.SubReader(size);
    reader.Skip(size);
    if (!decoder.surface) continue;
    // Shared by the rectangles, so each one overwrites the pixels of the one before.
    std::vector<std::uint8_t>& pixels = decoder.bitmapPixels;
    DecodeBitmapPixels(decoder, data.Current(), size, width, height, compressed, pixels);
    // The destination is inclusive; only as much of it as the bitmap covers is drawn.
    const std::int32_t drawWidth = std::min<std::int32_t>(right - left + 1, width);
    const std::int32_t drawHeight = std::min<std::int32_t>(bottom - top + 1, height);
    // With left 0, right 60 and width 64, 61 columns are drawn and the last 3 are left out.
    // Reversed edges give zero or less and draw nothing, which is why the coordinates are held as
    // signed values.
    if (drawWidth > 0 && drawHeight > 0)
      decoder.surface->DrawBitmap(pixels.data(), width, height, left, top, drawWidth, drawHeight, 0xCC);
  }
}

void DecodePaletteUpdate(CUpdateDecoder& decoder, CByteReader& reader) {
  reader.Skip(2);
  const std::uint16_t count = reader.ReadU16();
  reader.Skip(2);
  // Must come before the loop, because the array has room for 256 colours.
  if (count > 256) ThrowHResult(E_BAD_UPDATE_DATA);
  PaletteEntry entries[256];
  for (std::uint32_t i = 0; i < count; ++i) {
    entries[i].red = reader.ReadU8();
    entries[i].green = reader.ReadU8();
    entries[i].blue = reader.ReadU8();
  }
  if (decoder.surface) decoder.surface->SetPalette(count, entries);
}

// The slow-path cases skip the two bytes after the type, so that the shared helpers start at the
// same field as on the fast path.
void DecodePointerPdu(CUpdateDecoder& decoder, CByteReader& reader) {
  const std::uint16_t type = reader.ReadU16();
  if (decoder.fastPath) {
    // Fast-path pointer update: the colour depth, then the attribute.
    DecodePointerAttribute(decoder, reader, type, false);
    return;
  }
  switch (type) {
    case PTRMSG_SYSTEM:
      reader.Skip(6);
      break;
    case PTRMSG_MONO:
      reader.Skip(reader.Remaining());
      break;
    case PTRMSG_POSITION:
      reader.Skip(2);
      DecodePosition(decoder, reader);
      break;
    case PTRMSG_COLOR:
      reader.Skip(2);
      DecodePointerAttribute(decoder, reader, 24, false);
      break;
    case PTRMSG_CACHED:
      reader.Skip(2);
      DecodeCached(decoder, reader);
      break;
    case PTRMSG_POINTER: {
      reader.Skip(2);
      const std::uint16_t depth = reader.ReadU16();
      DecodePointerAttribute(decoder, reader, depth, false);
      break;
    }
    default:
      ThrowHResult(E_BAD_UPDATE_DATA);
  }
}

void DecodePointerPosition(CUpdateDecoder& decoder, CByteReader& reader) { DecodePosition(decoder, reader); }

void DecodeCachedPointer(CUpdateDecoder& decoder, CByteReader& reader) { DecodeCached(decoder, reader); }

void DecodeColorPointer(CUpdateDecoder& decoder, CByteReader& reader) {
  DecodePointerAttribute(decoder, reader, 24, false);
}

// The only caller that reads 32-bit mask lengths.
void DecodeLargePointer(CUpdateDecoder& decoder, CByteReader& reader) {
  const std::uint16_t depth = reader.ReadU16();
  DecodePointerAttribute(decoder, reader, depth, true);
}

void DecodeHiddenPointer(CUpdateDecoder& decoder, CByteReader&) { ApplyPointer(decoder, nullptr); }

// The arrow bypasses the pointer cache, so showing it overwrites no stored shape.
void DecodeDefaultPointer(CUpdateDecoder& decoder, CByteReader&) { ApplyPointer(decoder, &DefaultArrow()); }
