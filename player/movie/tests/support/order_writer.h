#pragma once
// Writes drawing orders, cache orders and bitmap, palette and pointer updates
// for test movies: the wire forms that the player's decoder reads.

#include <cstdint>
#include <optional>
#include <vector>

#include "player/movie/render_surface.h"
#include "player/movie/tests/support/movie_writer.h"

namespace movie_test {

// --- field helpers ---------------------------------------------------------
void AppendI16(Bytes& out, std::int16_t value);
void AppendColour(Bytes& out, std::uint8_t index);  // three bytes, the index first
Bytes DeltaValue(std::int32_t value);                // coded-list delta (1 or 2 bytes)
Bytes TwoByteUnsigned(std::uint16_t value);
Bytes TwoByteSigned(std::int16_t value);
Bytes FourByteUnsigned(std::uint32_t value);

// --- primary orders --------------------------------------------------------
struct OrderBounds {
  std::uint8_t description = 0x0F;  // which sides follow and how
  std::vector<std::int16_t> values;  // in order left, top, right, bottom; 1 byte each for delta sides
};

// A primary order with explicit header choices. `fields` are the field bytes
// as they go on the wire (after the field flags and bounds).
struct PrimaryOrder {
  std::uint8_t type = 0;
  std::uint32_t fieldFlags = 0;
  Bytes fields;
  bool typeChange = true;
  bool deltaCoordinates = false;
  std::optional<OrderBounds> bounds;
  bool zeroBoundsDeltas = false;  // bounded, reusing the last bounds
  // Zero field-flag bytes to announce; -1 = as many high bytes as are 0.
  int zeroFieldBytes = -1;

  Bytes Encode() const;
};

std::uint32_t FieldFlagByteCount(std::uint8_t type);

// Whole orders with every field present (type change, absolute coordinates).
Bytes DstBltOrder(std::int16_t left, std::int16_t top, std::int16_t width, std::int16_t height, std::uint8_t rop3);
struct BrushFields {
  std::int8_t originX = 0, originY = 0;
  std::uint8_t style = 0, hatch = 0;
  std::uint8_t extra[7] = {};
};
Bytes PatBltOrder(std::int16_t left, std::int16_t top, std::int16_t width, std::int16_t height, std::uint8_t rop3,
                  std::uint8_t back, std::uint8_t fore, const BrushFields& brush);
Bytes ScrBltOrder(std::int16_t left, std::int16_t top, std::int16_t width, std::int16_t height, std::uint8_t rop3,
                  std::int16_t sourceX, std::int16_t sourceY);
Bytes LineToOrder(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::uint8_t rop2,
                  std::uint8_t penWidth, std::uint8_t colour);
Bytes OpaqueRectOrder(std::int16_t left, std::int16_t top, std::int16_t width, std::int16_t height,
                      std::uint8_t colour);
Bytes SaveBitmapOrder(std::uint32_t position, std::int16_t left, std::int16_t top, std::int16_t right,
                      std::int16_t bottom, std::uint8_t operation);
Bytes MemBltOrder(std::uint8_t cacheId, std::uint16_t cacheIndex, std::int16_t left, std::int16_t top,
                  std::int16_t width, std::int16_t height, std::uint8_t rop3, std::int16_t sourceX,
                  std::int16_t sourceY);
Bytes Mem3BltOrder(std::uint8_t cacheId, std::uint16_t cacheIndex, std::int16_t left, std::int16_t top,
                   std::int16_t width, std::int16_t height, std::uint8_t rop3, std::int16_t sourceX,
                   std::int16_t sourceY, std::uint8_t back, std::uint8_t fore, const BrushFields& brush);
struct DeltaRect {
  std::int32_t left, top, width, height;  // absolute
};
Bytes MultiOpaqueRectOrder(std::uint8_t colour, const std::vector<DeltaRect>& rects);
struct Point {
  std::int32_t x, y;
};
Bytes PolylineOrder(Point start, const std::vector<Point>& points, std::uint8_t rop2, std::uint8_t colour);

// Text orders. Rectangles are left, top, right, bottom.
struct TextBox {
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;
};
Bytes FastIndexOrder(std::uint8_t cacheId, std::uint8_t charInc, std::uint8_t accel, std::uint8_t back,
                     std::uint8_t fore, TextBox bk, TextBox op, std::int16_t x, std::int16_t y, const Bytes& data);
Bytes GlyphIndexOrder(std::uint8_t cacheId, std::uint8_t accel, std::uint8_t charInc, bool opRedundant,
                      std::uint8_t back, std::uint8_t fore, TextBox bk, TextBox op, std::int16_t x, std::int16_t y,
                      const Bytes& data);
struct NewGlyph {
  std::int16_t originX = 0, originY = 0;
  std::uint16_t width = 0, height = 0;
  Bytes bits;  // rows of ceil(width / 8) bytes, leftmost pixel in the top bit
};
Bytes FastGlyphOrder(std::uint8_t cacheId, std::uint8_t cacheIndex, std::uint8_t back, std::uint8_t fore,
                     TextBox bk, TextBox op, std::int16_t x, std::int16_t y, const std::optional<NewGlyph>& glyph);

// --- secondary orders ------------------------------------------------------
Bytes SecondaryOrder(std::uint8_t type, std::uint16_t extraFlags, const Bytes& body);
// Revision 1; compressed with our RLE encoder (with or without the 8-byte
// header) or uncompressed (rows bottom first).
Bytes CacheBitmapOrder(std::uint8_t cacheId, std::uint16_t cacheIndex, std::uint8_t width, std::uint8_t height,
                       const Bytes& pixelsTopFirst, bool compressed, bool compressionHeader = true);
Bytes CacheBitmapRev2Order(std::uint8_t cacheId, std::uint16_t cacheIndex, std::uint16_t width,
                           std::uint16_t height, const Bytes& pixelsTopFirst, bool compressed);
Bytes CacheColorTableOrder(std::uint8_t cacheIndex, std::uint16_t count);
struct CachedGlyph {
  std::uint16_t cacheIndex = 0;
  NewGlyph glyph;
};
Bytes CacheGlyphOrder(std::uint8_t cacheId, const std::vector<CachedGlyph>& glyphs, bool unicode = false);
Bytes CacheGlyphRev2Order(std::uint8_t cacheId, const std::vector<CachedGlyph>& glyphs);
// Brush of 8 rows, bottom row first (1 bit) or 64 indices, top row first
// (8 bits; compressed when it has at most four colours).
Bytes CacheBrushMonoOrder(std::uint8_t index, const std::uint8_t rowsBottomFirst[8]);
Bytes CacheBrushColourOrder(std::uint8_t index, const std::uint8_t pixelsTopFirst[64]);

// An order list as the body of a fast-path orders update or (with the 2
// padding bytes after the count) of a Share Data orders update.
Bytes OrderList(const std::vector<Bytes>& orders, bool fastPath);
// Whole payloads: a fast-path orders update and a Share Data orders update.
Bytes FastPathOrders(const std::vector<Bytes>& orders);
Bytes ShareOrders(const std::vector<Bytes>& orders);

// A fast-path payload of `updates` order updates, each holding the order
// followed by `repeats` one-byte copies of it (no field flags: every field
// as before). The order must carry its type.
Bytes RepeatedOrderPayload(const Bytes& order, std::uint8_t type, std::uint32_t repeats, std::uint32_t updates = 1);

// A movie of under 100 bytes that asks for hours of drawing when pens are as
// wide as the order says: on an 800 x 600 picture, a LineTo 255 pixels wide
// across the picture, repeated 65500 times in one record.
Bytes WideLineMovie();

// A movie of `records` identical records of about 50 bytes, each filling a
// 2048 x 2048 picture 15 times: every record asks for almost all the work one
// record may do, and the file stays a few hundred bytes long.
Bytes FullPictureFillsMovie(std::uint32_t records);

// --- updates ---------------------------------------------------------------
struct BitmapRect {
  std::uint16_t left = 0, top = 0, right = 0, bottom = 0;  // inclusive
  std::uint16_t width = 0, height = 0;
  Bytes pixelsTopFirst;
  bool compressed = true;
  bool compressionHeader = true;
};
// The bitmap data (count and rectangles) without the update type.
Bytes BitmapUpdateData(const std::vector<BitmapRect>& rects);
Bytes PaletteUpdateData(const std::vector<PaletteEntry>& colours);  // without the update type
Bytes GreyPalette();  // palette update data of 256 greys (index i = i, i, i)

// A pointer attribute (cache index, hot spot, size, lengths, XOR data, AND
// data); rows given already padded to 2 bytes.
Bytes PointerAttribute(std::uint16_t cacheIndex, std::uint16_t hotX, std::uint16_t hotY, std::uint16_t width,
                       std::uint16_t height, const Bytes& xorData, const Bytes& andData);

}  // namespace movie_test
