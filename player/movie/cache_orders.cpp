/*
 * Decodes the orders that fill the bitmap, glyph and brush caches of a CUpdateDecoder.
 * DecodeSecondaryOrder cuts one order's body out of the stream and hands it to the decoder for its
 * type, which reads the fields in wire order, checks them and stores an owned entry in a cache.
 * Bitmaps are also charged to a byte budget shared by the bitmap caches, while colour tables are
 * checked and dropped. Malformed input ends in an exception, and entries stored before it stay in
 * their caches.
 */
#include "player/movie/cache_orders.h"

#include <algorithm>
#include <vector>

#include "player/movie/bitmap_updates.h"
#include "player/movie/byte_reader.h"
#include "player/movie/errors.h"
#include "player/movie/order_dispatch.h"
#include "player/movie/primary_orders.h"
#include "player/movie/update_decoder.h"

namespace {

// Type values as they stand in the order header. Value 6 has no decoder here, so
// DecodeSecondaryOrder rejects it like other unlisted values.
enum SecondaryOrderType : std::uint8_t {
  CACHE_BITMAP = 0,
  CACHE_COLOR_TABLE = 1,
  CACHE_BITMAP_COMPRESSED = 2,
  CACHE_GLYPH = 3,
  CACHE_BITMAP_REV2 = 4,
  CACHE_BITMAP_COMPRESSED_REV2 = 5,
  CACHE_BRUSH = 7,
};

// Extra-flag bits.
constexpr std::uint16_t kNoCompressionHeader = 0x0400;
constexpr std::uint16_t kHeightSameAsWidth = 0x0080;
constexpr std::uint16_t kPersistentKeyPresent = 0x0100;
constexpr std::uint16_t kDoNotCache = 0x0800;
// The glyph bits share the flags word with the revision 2 cache id (low four bits) and glyph count
// (high byte), without overlapping either.
constexpr std::uint16_t kGlyphUnicodePresent = 0x0010;
constexpr std::uint16_t kGlyphRevision2 = 0x0020;
// Also the largest index ReadTwoByteUnsigned can return, so an ordinary revision 2 order can name
// this slot too.
constexpr std::uint16_t kDoNotCacheIndex = 32767;

// The 8-byte compression header: its second value is the size of the data.
std::uint32_t ReadCompressionHeader(CByteReader& reader) {
  reader.Skip(2);
  std::uint16_t size = reader.ReadU16();
  reader.Skip(4);
  return size;
}

// Expects the reader at the first data byte, past any compression header. The caches and the byte
// count change after decoding has succeeded, so a rejected bitmap leaves the old entry and the
// total as they were.
void StoreCacheBitmap(CUpdateDecoder& decoder, std::uint8_t cacheId, std::uint32_t cacheIndex, std::uint32_t width,
                      std::uint32_t height, bool compressed, CByteReader& reader, std::uint32_t dataSize) {
  if (cacheId >= CUpdateDecoder::kBitmapCaches || dataSize == 0) ThrowHResult(E_BAD_UPDATE_DATA);
  auto entry = std::make_unique<BitmapCacheEntry>();
  entry->width = static_cast<std::uint16_t>(width);
  entry->height = static_cast<std::uint16_t>(height);
  CByteReader data = reader.SubReader(dataSize);
  reader.Skip(dataSize);
  // Peek rather than Lookup, because an index past the end of the array is normal for a slot not
  // used before.
  const BitmapCacheEntry* replaced = decoder.bitmapCaches[cacheId].Peek(cacheIndex);
  const std::size_t freed = replaced ? replaced->pixels.size() : 0;
  const std::size_t needed = static_cast<std::size_t>(width) * height;
  // The budget is tested before decoding, so an oversized bitmap costs no pixel memory. The
  // replaced entry's bytes are taken off first: with 1000 bytes held, 200 of them in this slot, a
  // 300-byte bitmap is judged as 1100.
  if (decoder.bitmapCacheBytes - freed + needed > decoder.bitmapCacheBudget) ThrowHResult(E_BAD_UPDATE_DATA);
  entry->pixels = DecodeBitmapPixels(decoder, data.Current(), dataSize, width, height, compressed);
  decoder.bitmapCacheBytes = decoder.bitmapCacheBytes - freed + entry->pixels.size();
  decoder.bitmapCaches[cacheId].Store(cacheIndex, std::move(entry));
}

void DecodeCacheBitmap(CUpdateDecoder& decoder, CByteReader& reader, std::uint16_t extraFlags, bool compressed) {
  const std::uint8_t cacheId = reader.ReadU8();
  reader.Skip(1);
  const std::uint8_t width = reader.ReadU8();
  const std::uint8_t height = reader.ReadU8();
  reader.Skip(1);  // bits per pixel
  const std::uint16_t bitmapLength = reader.ReadU16();
  const std::uint16_t cacheIndex = reader.ReadU16();
  std::uint32_t size = static_cast<std::uint32_t>(width) * height;
  // Uncompressed data has one byte per pixel, so its size comes from the sides and bitmapLength is
  // ignored. Reading the compression header also moves the reader on to the data itself.
  if (compressed) size = (extraFlags & kNoCompressionHeader) ? bitmapLength : ReadCompressionHeader(reader);
  StoreCacheBitmap(decoder, cacheId, cacheIndex, width, height, compressed, reader, size);
}

// Here the cache id comes from the flags and the sizes have variable length, so each field must be
// read, or skipped, in this order for the next one to be found.
void DecodeCacheBitmapRev2(CUpdateDecoder& decoder, CByteReader& reader, std::uint16_t extraFlags,
                           bool compressed) {
  const std::uint8_t cacheId = static_cast<std::uint8_t>(extraFlags & 0x03);
  if (extraFlags & kPersistentKeyPresent) reader.Skip(8);
  const std::uint16_t width = ReadTwoByteUnsigned(reader);
  const std::uint16_t height = (extraFlags & kHeightSameAsWidth) ? width : ReadTwoByteUnsigned(reader);
  const std::uint32_t bitmapLength = ReadFourByteUnsigned(reader);
  std::uint32_t cacheIndex = ReadTwoByteUnsigned(reader);
  // The index is read from the stream even when it is replaced, to keep the reader in step. Such
  // bitmaps are still stored, each overwriting the last in the one reserved slot.
  if (extraFlags & kDoNotCache) cacheIndex = kDoNotCacheIndex;
  std::uint32_t size = static_cast<std::uint32_t>(width) * height;
  if (compressed) size = (extraFlags & kNoCompressionHeader) ? bitmapLength : ReadCompressionHeader(reader);
  StoreCacheBitmap(decoder, cacheId, cacheIndex, width, height, compressed, reader, size);
}

// Stores nothing; it checks that the count is at most 256 and that the body holds that many
// four-byte entries.
void DecodeCacheColorTable(CByteReader& reader) {
  reader.Skip(1);  // cache index
  const std::uint16_t count = reader.ReadU16();
  if (count > 256) ThrowHResult(E_BAD_UPDATE_DATA);
  reader.Skip(4u * count);  // blue, green, red, pad: not used at 8 bits per pixel
}

void StoreGlyph(CUpdateDecoder& decoder, std::uint8_t cacheId, std::uint16_t cacheIndex, std::int16_t x,
                std::int16_t y, std::uint16_t width, std::uint16_t height, CByteReader& reader) {
  // MakeGlyphEntry checks the sides and the bytes left before anything is copied, so the size
  // skipped on the next line is computed from bounded sides.
  auto glyph = MakeGlyphEntry(x, y, width, height, reader.Current(), reader.Remaining());
  reader.Skip(GlyphWireBytes(width, height));
  decoder.glyphCaches[cacheId].Store(cacheIndex, std::move(glyph));
}

void DecodeCacheGlyph(CUpdateDecoder& decoder, CByteReader& reader, std::uint16_t extraFlags) {
  std::uint8_t cacheId = 0;
  std::uint32_t count = 0;
  const bool revision2 = (extraFlags & kGlyphRevision2) != 0;
  if (revision2) {
    // Flags of 0x0523, for example, mean revision 2, cache 3 and five glyphs.
    cacheId = static_cast<std::uint8_t>(extraFlags & 0x0F);
    count = extraFlags >> 8;
  } else {
    cacheId = reader.ReadU8();
    count = reader.ReadU8();
  }
  if (cacheId >= CUpdateDecoder::kGlyphCaches) ThrowHResult(E_BAD_UPDATE_DATA);
  // Both revisions carry the same five fields followed by the glyph's bits. Revision 2 has a
  // one-byte index and variable-length numbers, the older form fixed 16-bit ones.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (revision2) {
      const std::uint8_t index = reader.ReadU8();
      const std::int16_t x = ReadTwoByteSigned(reader);
      const std::int16_t y = ReadTwoByteSigned(reader);
      const std::uint16_t width = ReadTwoByteUnsigned(reader);
      const std::uint16_t height = ReadTwoByteUnsigned(reader);
      StoreGlyph(decoder, cacheId, index, x, y, width, height, reader);
    } else {
      const std::uint16_t index = reader.ReadU16();
      const std::int16_t x = reader.ReadI16();
      const std::int16_t y = reader.ReadI16();
      const std::uint16_t width = reader.ReadU16();
      const std::uint16_t height = reader.ReadU16();
      StoreGlyph(decoder, cacheId, index, x, y, width, height, reader);
    }
  }
  // One 16-bit character per glyph follows the last glyph; the characters are not kept.
  if (extraFlags & kGlyphUnicodePresent) reader.Skip(2 * count);
}

// Brush bitmap formats.
constexpr std::uint8_t kBrushFormat1Bpp = 0x01;
constexpr std::uint8_t kBrushFormat8Bpp = 0x03;

// One-bit brushes keep their wire order, bottom row first, as CBrush::Monochrome takes them.
// Eight-bit brushes are turned over to the top-first order of CBrush::Indexed. The two depths go
// to separate caches, so the same index can be in use in both.
void DecodeCacheBrush(CUpdateDecoder& decoder, CByteReader& reader) {
  const std::uint8_t index = reader.ReadU8();
  const std::uint8_t format = reader.ReadU8();
  const std::uint8_t width = reader.ReadU8();
  const std::uint8_t height = reader.ReadU8();
  reader.Skip(1);  // style
  const std::uint8_t byteCount = reader.ReadU8();
  if (width != 8 || height != 8) ThrowHResult(E_BAD_UPDATE_DATA);
  auto entry = std::make_unique<BrushCacheEntry>();
  std::size_t cache = kColourBrushCache;
  if (format == kBrushFormat1Bpp) {
    // Eight rows, bottom row first, leftmost pixel in the top bit.
    if (byteCount != 8) ThrowHResult(E_BAD_UPDATE_DATA);
    entry->depth = 1;
    entry->data.resize(8);
    reader.ReadBytes(8, entry->data.data());
    cache = kMonochromeBrushCache;
  } else if (format == kBrushFormat8Bpp && (byteCount == 20 || byteCount == 64)) {
    // 64 palette indices, bottom row first on the wire, kept top row first.
    // The compressed form has 2-bit indices (first pixel in the top bits, two
    // bytes a row) into the four palette indices that follow them.
    std::uint8_t wire[64];
    reader.ReadBytes(byteCount, wire);
    entry->depth = 8;
    entry->data.resize(64);
    for (int row = 0; row < 8; ++row) {
      std::uint8_t* out = entry->data.data() + (7 - row) * 8;
      for (int x = 0; x < 8; ++x) {
        if (byteCount == 64) {
          out[x] = wire[row * 8 + x];
        } else {
          // Each byte covers four pixels. A byte of 0x1B (00 01 10 11) picks wire[16], wire[17],
          // wire[18] and wire[19] from left to right.
          const std::uint8_t bits = wire[row * 2 + x / 4];
          out[x] = wire[16 + ((bits >> (6 - 2 * (x % 4))) & 3)];
        }
      }
    }
  } else {
    ThrowHResult(E_BAD_UPDATE_DATA);
  }
  decoder.brushCaches[cache].Store(index, std::move(entry));
}

// Swaps the nibbles, then the bit pairs, then neighbouring bits: 0xC1 becomes 0x1C, then 0x43,
// then 0x83.
std::uint8_t ReverseBits(std::uint8_t b) {
  b = static_cast<std::uint8_t>(((b & 0xF0) >> 4) | ((b & 0x0F) << 4));
  b = static_cast<std::uint8_t>(((b & 0xCC) >> 2) | ((b & 0x33) << 2));
  return static_cast<std::uint8_t>(((b & 0xAA) >> 1) | ((b & 0x55) << 1));
}

}  // namespace

// Padding applies to the whole bitmap, not to each row: 9 x 3 pixels take 2 * 3 = 6 bytes, rounded
// up to 8.
std::uint32_t GlyphWireBytes(std::uint32_t width, std::uint32_t height) {
  return ((width + 7) / 8 * height + 3) & ~3u;
}

std::unique_ptr<GlyphCacheEntry> MakeGlyphEntry(std::int16_t originX, std::int16_t originY, std::uint32_t width,
                                                std::uint32_t height, const std::uint8_t* bits,
                                                std::uint32_t available) {
  // Has to come before the size is computed: with bounded sides the 32-bit product in
  // GlyphWireBytes cannot wrap.
  if (width == 0 || height == 0 || width > kMaxGlyphSide || height > kMaxGlyphSide) ThrowHResult(E_BAD_UPDATE_DATA);
  if (available < GlyphWireBytes(width, height)) ThrowHResult(E_BAD_UPDATE_DATA);
  auto glyph = std::make_unique<GlyphCacheEntry>();
  glyph->originX = originX;
  glyph->originY = originY;
  glyph->width = static_cast<std::uint16_t>(width);
  glyph->height = static_cast<std::uint16_t>(height);
  const std::uint32_t wireRow = (width + 7) / 8;
  const std::uint32_t row = GlyphCacheEntry::RowBytes(glyph->width);
  // Stored rows are at least as long as wire rows, and the zero fill supplies the difference. At
  // width 9 a row has 2 wire bytes and 4 stored ones, the last two staying 0.
  glyph->bits.assign(static_cast<std::size_t>(row) * height, 0);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t i = 0; i < wireRow; ++i)
      glyph->bits[static_cast<std::size_t>(y) * row + i] = ReverseBits(bits[y * wireRow + i]);
  return glyph;
}

// The top bit of the first byte announces a second one, which leaves 7 or 15 bits of value: 0x05
// is 5, and 0x81 0x02 is 258. The result is at most 32767.
std::uint16_t ReadTwoByteUnsigned(CByteReader& reader) {
  const std::uint8_t first = reader.ReadU8();
  if (!(first & 0x80)) return first;
  return static_cast<std::uint16_t>(((first & 0x7F) << 8) | reader.ReadU8());
}

// Bit 7 announces a second byte and bit 6 is the sign of a separate magnitude, not two's
// complement: 0x45 is -5, and 0xC1 0x05 is -261. The range is -16383 to 16383.
std::int16_t ReadTwoByteSigned(CByteReader& reader) {
  const std::uint8_t first = reader.ReadU8();
  std::int32_t magnitude = first & 0x3F;
  if (first & 0x80) magnitude = (magnitude << 8) | reader.ReadU8();
  return static_cast<std::int16_t>((first & 0x40) ? -magnitude : magnitude);
}

// The top two bits count the bytes that follow, 0 to 3, and the value is built high byte first:
// 0x41 0x02 is 258. The result has at most 30 bits.
std::uint32_t ReadFourByteUnsigned(CByteReader& reader) {
  const std::uint8_t first = reader.ReadU8();
  std::uint32_t value = first & 0x3F;
  for (unsigned extra = first >> 6; extra > 0; --extra) value = (value << 8) | reader.ReadU8();
  return value;
}

void DecodeSecondaryOrder(CUpdateDecoder& decoder, CByteReader& reader, std::uint8_t) {
  const std::uint16_t orderLength = reader.ReadU16();
  const std::uint16_t extraFlags = reader.ReadU16();
  const std::uint8_t type = reader.ReadU8();
  // The order's body is orderLength + 7 bytes after its 6-byte header; what
  // the decoder does not read of it is skipped.
  const std::uint32_t bodyLength = static_cast<std::uint32_t>(static_cast<std::int16_t>(orderLength)) + 7u;
  // The length is signed: 0xFFFC is -4 and gives a body of 3 bytes. Below -7 the unsigned sum
  // above would wrap to a huge size, so this test must precede its use.
  if (static_cast<std::int16_t>(orderLength) < -7) ThrowHResult(E_BAD_UPDATE_DATA);
  CByteReader body = reader.SubReader(bodyLength);
  // The outer reader moves past the body before decoding, so the next order is found however much
  // of this one is read, and a body decoder cannot run into that next order.
  reader.Skip(bodyLength);
  switch (type) {
    case CACHE_BITMAP:
    case CACHE_BITMAP_COMPRESSED:
      DecodeCacheBitmap(decoder, body, extraFlags, type == CACHE_BITMAP_COMPRESSED);
      break;
    case CACHE_COLOR_TABLE:
      DecodeCacheColorTable(body);
      break;
    case CACHE_GLYPH:
      DecodeCacheGlyph(decoder, body, extraFlags);
      break;
    case CACHE_BITMAP_REV2:
    case CACHE_BITMAP_COMPRESSED_REV2:
      DecodeCacheBitmapRev2(decoder, body, extraFlags, type == CACHE_BITMAP_COMPRESSED_REV2);
      break;
    case CACHE_BRUSH:
      DecodeCacheBrush(decoder, body);
      break;
    default:
      ThrowHResult(E_BAD_UPDATE_DATA);
  }
}
