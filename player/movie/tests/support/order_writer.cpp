/*
 * Turns plain arguments into the wire bytes of drawing orders and updates. A primary-order builder
 * appends its fields in wire order and passes them to Whole with a literal flag mask;
 * PrimaryOrder::Encode then writes the header. The mask must match the appended fields, because a
 * reader learns from it which fields are present. Cache-order builders assemble a body for
 * SecondaryOrder instead. OrderList joins finished orders behind a count, and the payload builders
 * wrap that list. No state is kept between calls, and counts and sizes are cast to their wire
 * width without a range check.
 */
#include "player/movie/tests/support/order_writer.h"

#include <algorithm>

#include "player/movie/primary_orders.h"
#include "player/movie/tests/support/rle_encoder.h"

namespace movie_test {

void AppendI16(Bytes& out, std::int16_t value) { AppendU16(out, static_cast<std::uint16_t>(value)); }

// Only the first byte carries the palette index; the two zeros fill the remaining bytes of a
// three-byte colour field.
void AppendColour(Bytes& out, std::uint8_t index) {
  out.push_back(index);
  out.push_back(0);
  out.push_back(0);
}

// The short form holds a 7-bit two's complement value with the top bit clear, so -1 becomes 0x7F.
// The long form sets the top bit and holds 15 bits, high byte first: 100 becomes 0x80 0x64 and -65
// becomes 0xFF 0xBF. Values outside -16384 to 16383 lose their upper bits.
Bytes DeltaValue(std::int32_t value) {
  if (value >= -64 && value <= 63) return {static_cast<std::uint8_t>(value & 0x7F)};
  const std::uint32_t v = static_cast<std::uint32_t>(value) & 0x7FFF;
  return {static_cast<std::uint8_t>(0x80 | (v >> 8)), static_cast<std::uint8_t>(v & 0xFF)};
}

// The top bit of the first byte marks a second byte, which leaves 15 bits for the value: 300
// becomes 0x81 0x2C. From 0x8000 on, the highest value bit coincides with the marker and is lost.
Bytes TwoByteUnsigned(std::uint16_t value) {
  if (value < 0x80) return {static_cast<std::uint8_t>(value)};
  return {static_cast<std::uint8_t>(0x80 | (value >> 8)), static_cast<std::uint8_t>(value & 0xFF)};
}

// Sign and magnitude, unlike the two's complement of DeltaValue: bit 0x40 is the sign and 0x80
// marks a second byte. So -5 becomes 0x45 and -100 becomes 0xC0 0x64. The magnitude has 14 bits at
// most; a larger one would run into the sign bit.
Bytes TwoByteSigned(std::int16_t value) {
  // The negation is done in int, so -32768 gives 32768 without overflow.
  const std::uint32_t magnitude = static_cast<std::uint32_t>(value < 0 ? -value : value);
  const std::uint8_t sign = value < 0 ? 0x40 : 0;
  if (magnitude < 0x40) return {static_cast<std::uint8_t>(sign | magnitude)};
  return {static_cast<std::uint8_t>(0x80 | sign | (magnitude >> 8)), static_cast<std::uint8_t>(magnitude & 0xFF)};
}

// The top two bits of the first byte tell how many bytes follow, 0 to 3, and the value goes high
// byte first. 0x1234 needs one more byte and becomes 0x52 0x34. Values need to stay below
// 0x40000000, where the length bits begin.
Bytes FourByteUnsigned(std::uint32_t value) {
  if (value < 0x40) return {static_cast<std::uint8_t>(value)};
  if (value < 0x4000) return {static_cast<std::uint8_t>(0x40 | (value >> 8)), static_cast<std::uint8_t>(value)};
  if (value < 0x400000)
    return {static_cast<std::uint8_t>(0x80 | (value >> 16)), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
  return {static_cast<std::uint8_t>(0xC0 | (value >> 24)), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// The size of the full flag field for an order type, before zero bytes are left out. Encode and
// RepeatedOrderPayload both rely on it, so a new type with more than eight fields needs an entry
// here.
std::uint32_t FieldFlagByteCount(std::uint8_t type) {
  switch (type) {
    case 1: case 9: case 13: case 18: case 19: case 24: return 2;
    case 14: case 27: return 3;
    default: return 1;
  }
}

// Writes control byte, optional type, field flags, optional bounds and then the fields, in that
// order. High flag bytes that are zero are dropped and their number goes into the top two control
// bits. Type 14 with flags 0xFFFF has three flag bytes, of which the highest is zero, so the
// control byte is 0x49 and only 0xFF 0xFF follows the type.
Bytes PrimaryOrder::Encode() const {
  const std::uint32_t flagBytes = FieldFlagByteCount(type);
  std::uint32_t zero = 0;
  // An explicit count is announced as given, even if it drops flag bytes that are not zero, so a
  // test can choose a header that disagrees with fieldFlags.
  if (zeroFieldBytes >= 0) {
    zero = static_cast<std::uint32_t>(zeroFieldBytes);
  } else {
    while (zero < flagBytes && ((fieldFlags >> (8 * (flagBytes - 1 - zero))) & 0xFF) == 0) ++zero;
  }
  std::uint8_t control = 0x01;
  if (typeChange) control |= 0x08;
  // This only sets the header bit. The caller must already have put the coordinates into `fields`
  // in their one-byte delta form.
  if (deltaCoordinates) control |= 0x10;
  // Reused bounds still need the bounded bit 0x04; the extra bit 0x20 says that no description or
  // values follow.
  if (bounds || zeroBoundsDeltas) control |= 0x04;
  if (zeroBoundsDeltas) control |= 0x20;
  control |= static_cast<std::uint8_t>((zero & 3) << 6);
  Bytes out{control};
  if (typeChange) out.push_back(type);
  // A count above the flag size would wrap in the subtraction, so in that case the flags are
  // written in full.
  const std::uint32_t written = zero <= flagBytes ? flagBytes - zero : flagBytes;
  // Flag bytes go lowest first, which is why the omitted ones are at the high end.
  for (std::uint32_t i = 0; i < written; ++i) out.push_back(static_cast<std::uint8_t>(fieldFlags >> (8 * i)));
  if (bounds && !zeroBoundsDeltas) {
    out.push_back(bounds->description);
    // Advances only for sides that are present, so `values` holds no placeholder for an absent
    // side. With too few values, at() throws std::out_of_range.
    std::size_t v = 0;
    for (int side = 0; side < 4; ++side) {
      // The high half of the description marks delta sides and the low half absolute ones; delta
      // wins if both are set. Description 0x21 gives left as two bytes and top as one.
      const bool delta = bounds->description & (0x10 << side);
      const bool absolute = bounds->description & (0x01 << side);
      if (delta) out.push_back(static_cast<std::uint8_t>(bounds->values.at(v++)));
      else if (absolute) AppendI16(out, bounds->values.at(v++));
    }
  }
  Append(out, fields);
  return out;
}

namespace {

// Relies on the PrimaryOrder defaults: the type is written, coordinates are absolute and there are
// no bounds. The order therefore does not depend on the type or bounds of the one before it.
Bytes Whole(std::uint8_t type, std::uint32_t flags, const Bytes& fields) {
  PrimaryOrder order;
  order.type = type;
  order.fieldFlags = flags;
  order.fields = fields;
  return order.Encode();
}

// The meaning of the last two values is up to the caller: width and height for the blits, right
// and bottom for SaveBitmap and the text boxes, the end point for LineTo.
void AppendRect(Bytes& f, std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d) {
  AppendI16(f, a);
  AppendI16(f, b);
  AppendI16(f, c);
  AppendI16(f, d);
}

// Five fields in the flag mask although it writes eleven bytes: the seven extra bytes count as one
// field.
void AppendBrush(Bytes& f, const BrushFields& brush) {
  f.push_back(static_cast<std::uint8_t>(brush.originX));
  f.push_back(static_cast<std::uint8_t>(brush.originY));
  f.push_back(brush.style);
  f.push_back(brush.hatch);
  f.insert(f.end(), brush.extra, brush.extra + 7);
}

// Wire bits of a glyph: the rows as given, padded to 4 bytes overall.
Bytes GlyphWire(const NewGlyph& glyph) {
  Bytes bits = glyph.bits;
  // Rounds the total size up to a multiple of 4, not each row: 5 bytes become 8, and 8 stay 8.
  bits.resize((bits.size() + 3u) & ~std::size_t{3}, 0);
  return bits;
}

// Reverses the row order and leaves each row as it is. `pixels` must hold at least width * height
// bytes, one per pixel.
Bytes Flip(const Bytes& pixels, std::uint32_t width, std::uint32_t height) {
  Bytes out(pixels.size());
  for (std::uint32_t y = 0; y < height; ++y)
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * width), width,
                out.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * width));
  return out;
}

// Four 16-bit words, which is where the 8 added to the data length by the callers comes from. The
// last word is the unpacked size at one byte per pixel, cut to 16 bits; 64 x 48 gives 3072.
Bytes CompressionHeader(std::uint16_t bodySize, std::uint16_t width, std::uint16_t height) {
  Bytes h;
  AppendU16(h, 0);
  AppendU16(h, bodySize);
  AppendU16(h, width);
  AppendU16(h, static_cast<std::uint16_t>(width * height));
  return h;
}

}  // namespace

Bytes DstBltOrder(std::int16_t left, std::int16_t top, std::int16_t width, std::int16_t height, std::uint8_t rop3) {
  Bytes f;
  AppendRect(f, left, top, width, height);
  f.push_back(rop3);
  return Whole(0, 0x1F, f);
}

Bytes PatBltOrder(std::int16_t left, std::int16_t top, std::int16_t width, std::int16_t height, std::uint8_t rop3,
                  std::uint8_t back, std::uint8_t fore, const BrushFields& brush) {
  Bytes f;
  AppendRect(f, left, top, width, height);
  f.push_back(rop3);
  AppendColour(f, back);
  AppendColour(f, fore);
  AppendBrush(f, brush);
  // Twelve fields: four for the rectangle, the raster operation, two colours and five for the
  // brush.
  return Whole(1, 0xFFF, f);
}

Bytes ScrBltOrder(std::int16_t left, std::int16_t top, std::int16_t width, std::int16_t height, std::uint8_t rop3,
                  std::int16_t sourceX, std::int16_t sourceY) {
  Bytes f;
  AppendRect(f, left, top, width, height);
  f.push_back(rop3);
  AppendI16(f, sourceX);
  AppendI16(f, sourceY);
  return Whole(2, 0x7F, f);
}

Bytes LineToOrder(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::uint8_t rop2,
                  std::uint8_t penWidth, std::uint8_t colour) {
  Bytes f;
  AppendU16(f, 1);
  AppendRect(f, x0, y0, x1, y1);
  AppendColour(f, 0);
  f.push_back(rop2);
  f.push_back(0);
  f.push_back(penWidth);
  AppendColour(f, colour);
  // Ten fields. The 16-bit value at the front is one of them, and the two constant zeros are sent
  // as fields too, so that nothing is inherited from an earlier order.
  return Whole(9, 0x3FF, f);
}

Bytes OpaqueRectOrder(std::int16_t left, std::int16_t top, std::int16_t width, std::int16_t height,
                      std::uint8_t colour) {
  Bytes f;
  AppendRect(f, left, top, width, height);
  // One byte rather than AppendColour's three: each colour byte has its own flag in this order,
  // and 0x1F covers the rectangle and the first colour byte only. Two more bytes here would be
  // read as the start of the next order.
  f.push_back(colour);
  return Whole(10, 0x1F, f);
}

Bytes SaveBitmapOrder(std::uint32_t position, std::int16_t left, std::int16_t top, std::int16_t right,
                      std::int16_t bottom, std::uint8_t operation) {
  Bytes f;
  AppendU32(f, position);
  AppendRect(f, left, top, right, bottom);
  f.push_back(operation);
  return Whole(11, 0x3F, f);
}

Bytes MemBltOrder(std::uint8_t cacheId, std::uint16_t cacheIndex, std::int16_t left, std::int16_t top,
                  std::int16_t width, std::int16_t height, std::uint8_t rop3, std::int16_t sourceX,
                  std::int16_t sourceY) {
  // The cache id and the zero after it form one 16-bit field, so the mask counts nine fields and
  // not ten.
  Bytes f{cacheId, 0};
  AppendRect(f, left, top, width, height);
  f.push_back(rop3);
  AppendI16(f, sourceX);
  AppendI16(f, sourceY);
  AppendU16(f, cacheIndex);
  return Whole(13, 0x1FF, f);
}

Bytes Mem3BltOrder(std::uint8_t cacheId, std::uint16_t cacheIndex, std::int16_t left, std::int16_t top,
                   std::int16_t width, std::int16_t height, std::uint8_t rop3, std::int16_t sourceX,
                   std::int16_t sourceY, std::uint8_t back, std::uint8_t fore, const BrushFields& brush) {
  Bytes f{cacheId, 0};
  AppendRect(f, left, top, width, height);
  f.push_back(rop3);
  AppendI16(f, sourceX);
  AppendI16(f, sourceY);
  AppendColour(f, back);
  AppendColour(f, fore);
  AppendBrush(f, brush);
  // The cache index comes after the brush, at the very end, as it does in MemBltOrder after the
  // source position.
  AppendU16(f, cacheIndex);
  // All sixteen fields fit the two lower flag bytes; Encode leaves out the third one, which is
  // zero.
  return Whole(14, 0xFFFF, f);
}

// Codes the rectangles as a block of zero bits followed by the values that were not skipped. Left
// and top are differences from the previous rectangle, while width and height are sent whole when
// they change. For {10,20,30,40} and {10,25,30,50} the zero bits are 0x0A and the values 10, 20,
// 30, 40, 5, 50.
Bytes MultiOpaqueRectOrder(std::uint8_t colour, const std::vector<DeltaRect>& rects) {
  // Four bits per rectangle, so two share a byte and an odd count leaves the last half byte clear.
  Bytes zeroBits((rects.size() + 1) / 2, 0), values;
  // The first rectangle is compared with all zeros, so a left of 0 in it is skipped as well.
  DeltaRect last{0, 0, 0, 0};
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const DeltaRect& r = rects[i];
    const std::int32_t d[4] = {r.left - last.left, r.top - last.top, r.width, r.height};
    const bool same[4] = {d[0] == 0, d[1] == 0, r.width == last.width, r.height == last.height};
    for (int k = 0; k < 4; ++k) {
      // The first rectangle of a pair uses the high half of the byte, the second the low half.
      if (same[k]) zeroBits[i / 2] |= static_cast<std::uint8_t>((0x80 >> k) >> (4 * (i % 2)));
      else Append(values, DeltaValue(d[k]));
    }
    last = r;
  }
  Bytes list = zeroBits;
  Append(list, values);
  Bytes f;
  AppendRect(f, 0, 0, 0, 0);
  f.push_back(colour);
  f.push_back(static_cast<std::uint8_t>(rects.size()));
  AppendU16(f, static_cast<std::uint16_t>(list.size()));
  Append(f, list);
  // Bits 5 and 6 stay clear because the second and third colour bytes are not sent; the rectangle
  // count and the coded list are bits 7 and 8.
  return Whole(18, 0x19F, f);
}

// Same scheme as the rectangles with two bits per point, four points to a byte. From (10,10)
// through (15,10) and (15,20), the zero bits are 0x60 and the values 5 and 10, so the list is
// three bytes long. Its size goes into a single byte, which limits it to 255.
Bytes PolylineOrder(Point start, const std::vector<Point>& points, std::uint8_t rop2, std::uint8_t colour) {
  Bytes zeroBits((points.size() + 3) / 4, 0), values;
  Point last = start;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::int32_t dx = points[i].x - last.x, dy = points[i].y - last.y;
    const int shift = static_cast<int>(2 * (i % 4));
    if (dx == 0) zeroBits[i / 4] |= static_cast<std::uint8_t>(0x80 >> shift);
    else Append(values, DeltaValue(dx));
    if (dy == 0) zeroBits[i / 4] |= static_cast<std::uint8_t>(0x40 >> shift);
    else Append(values, DeltaValue(dy));
    last = points[i];
  }
  Bytes list = zeroBits;
  Append(list, values);
  Bytes f;
  AppendI16(f, static_cast<std::int16_t>(start.x));
  AppendI16(f, static_cast<std::int16_t>(start.y));
  f.push_back(rop2);
  AppendColour(f, colour);
  f.push_back(static_cast<std::uint8_t>(points.size()));
  f.push_back(static_cast<std::uint8_t>(list.size()));
  Append(f, list);
  // Six fields are sent; bit 3, between the drawing mode and the colour, is left clear.
  return Whole(22, 0x77, f);
}

// The fields that FastIndex and GlyphIndex share, from the colours to the data.
static void AppendTextFields(Bytes& f, std::uint8_t back, std::uint8_t fore, TextBox bk, TextBox op, std::int16_t x,
                      std::int16_t y, const Bytes& data) {
  AppendColour(f, back);
  AppendColour(f, fore);
  AppendRect(f, bk.left, bk.top, bk.right, bk.bottom);
  AppendRect(f, op.left, op.top, op.right, op.bottom);
  AppendI16(f, x);
  AppendI16(f, y);
  // A one-byte length, so the text data can be at most 255 bytes.
  f.push_back(static_cast<std::uint8_t>(data.size()));
  Append(f, data);
}

Bytes FastIndexOrder(std::uint8_t cacheId, std::uint8_t charInc, std::uint8_t accel, std::uint8_t back,
                     std::uint8_t fore, TextBox bk, TextBox op, std::int16_t x, std::int16_t y, const Bytes& data) {
  // The increment comes before the flags here, the reverse of GlyphIndexOrder. The two bytes share
  // one field bit, which makes fifteen fields in all.
  Bytes f{cacheId, charInc, accel};
  AppendTextFields(f, back, fore, bk, op, x, y, data);
  return Whole(19, 0x7FFF, f);
}

Bytes GlyphIndexOrder(std::uint8_t cacheId, std::uint8_t accel, std::uint8_t charInc, bool opRedundant,
                      std::uint8_t back, std::uint8_t fore, TextBox bk, TextBox op, std::int16_t x, std::int16_t y,
                      const Bytes& data) {
  Bytes f{cacheId, accel, charInc, static_cast<std::uint8_t>(opRedundant ? 1 : 0)};
  AppendTextFields(f, back, fore, bk, op, x, y, data);
  // Every field but the brush (0x4000-0x40000).
  return Whole(27, 0x383FFF, f);
}

Bytes FastGlyphOrder(std::uint8_t cacheId, std::uint8_t cacheIndex, std::uint8_t back, std::uint8_t fore,
                     TextBox bk, TextBox op, std::int16_t x, std::int16_t y, const std::optional<NewGlyph>& glyph) {
  Bytes f{cacheId};
  AppendColour(f, back);
  AppendColour(f, fore);
  AppendRect(f, bk.left, bk.top, bk.right, bk.bottom);
  AppendRect(f, op.left, op.top, op.right, op.bottom);
  AppendI16(f, x);
  AppendI16(f, y);
  // Index alone means a glyph that is already cached. With a glyph, its metrics and bits follow in
  // the same data block, and the whole block must fit the one-byte length.
  Bytes data{cacheIndex};
  if (glyph) {
    Append(data, TwoByteSigned(glyph->originX));
    Append(data, TwoByteSigned(glyph->originY));
    Append(data, TwoByteUnsigned(glyph->width));
    Append(data, TwoByteUnsigned(glyph->height));
    Append(data, GlyphWire(*glyph));
    data.insert(data.end(), {0, 0});  // the character (none)
  }
  f.push_back(static_cast<std::uint8_t>(data.size()));
  Append(f, data);
  // Bit 1 is clear because no increment and flags field is written, unlike in FastIndexOrder.
  return Whole(24, 0x7FFD, f);
}

// The stored length is the size of the whole order less 13. With six header bytes that comes to
// the body size less 7, so a 20-byte body stores 13. A body needs at least 7 bytes, or the
// subtraction wraps.
Bytes SecondaryOrder(std::uint8_t type, std::uint16_t extraFlags, const Bytes& body) {
  Bytes out{0x03};
  AppendU16(out, static_cast<std::uint16_t>(body.size() - 7));
  AppendU16(out, extraFlags);
  out.push_back(type);
  Append(out, body);
  return out;
}

Bytes CacheBitmapOrder(std::uint8_t cacheId, std::uint16_t cacheIndex, std::uint8_t width, std::uint8_t height,
                       const Bytes& pixelsTopFirst, bool compressed, bool compressionHeader) {
  // Both paths take the rows top first and produce them bottom first; the RLE encoder does its own
  // flipping, so the input must not be flipped beforehand.
  Bytes data = compressed ? InterleavedRleCompress(pixelsTopFirst.data(), width, height)
                          : Flip(pixelsTopFirst, width, height);
  Bytes body{cacheId, 0, width, height, 8};
  const bool header = compressed && compressionHeader;
  // This length includes the compression header, while the size inside that header covers the
  // packed data alone.
  AppendU16(body, static_cast<std::uint16_t>(data.size() + (header ? 8 : 0)));
  AppendU16(body, cacheIndex);
  if (header) Append(body, CompressionHeader(static_cast<std::uint16_t>(data.size()), width, height));
  Append(body, data);
  // 0x0400 announces that the compression header is absent, which matters only for compressed
  // data.
  return SecondaryOrder(compressed ? 2 : 0, header || !compressed ? 0 : 0x0400, body);
}

Bytes CacheBitmapRev2Order(std::uint8_t cacheId, std::uint16_t cacheIndex, std::uint16_t width,
                           std::uint16_t height, const Bytes& pixelsTopFirst, bool compressed) {
  Bytes data = compressed ? InterleavedRleCompress(pixelsTopFirst.data(), width, height)
                          : Flip(pixelsTopFirst, width, height);
  // Packs the cache id into the low bits, the code for 8-bit pixels above it and the no-header
  // flag. Cache 1 with a 32 x 32 bitmap ends up as 0x0499 once the square flag is added.
  std::uint16_t extra = static_cast<std::uint16_t>(cacheId | (3 << 3) | 0x0400);
  // The square flag replaces the height, so the same test must decide below whether the height is
  // written.
  if (width == height) extra |= 0x0080;
  Bytes body = TwoByteUnsigned(width);
  if (width != height) Append(body, TwoByteUnsigned(height));
  Append(body, FourByteUnsigned(static_cast<std::uint32_t>(data.size())));
  Append(body, TwoByteUnsigned(cacheIndex));
  Append(body, data);
  return SecondaryOrder(compressed ? 5 : 4, extra, body);
}

Bytes CacheColorTableOrder(std::uint8_t cacheIndex, std::uint16_t count) {
  Bytes body{cacheIndex};
  AppendU16(body, count);
  // Four bytes per entry, the first holding the low byte of its position and the rest zero, so
  // entries repeat after 256.
  for (std::uint32_t i = 0; i < count; ++i) body.insert(body.end(), {static_cast<std::uint8_t>(i), 0, 0, 0});
  return SecondaryOrder(1, 0, body);
}

Bytes CacheGlyphOrder(std::uint8_t cacheId, const std::vector<CachedGlyph>& glyphs, bool unicode) {
  Bytes body{cacheId, static_cast<std::uint8_t>(glyphs.size())};
  for (const CachedGlyph& g : glyphs) {
    AppendU16(body, g.cacheIndex);
    AppendI16(body, g.glyph.originX);
    AppendI16(body, g.glyph.originY);
    AppendU16(body, g.glyph.width);
    AppendU16(body, g.glyph.height);
    Append(body, GlyphWire(g.glyph));
  }
  // The characters follow after all glyphs, not after each one, and flag 0x0010 announces them.
  // They are just consecutive codes from 'A'.
  if (unicode)
    for (std::size_t i = 0; i < glyphs.size(); ++i) AppendU16(body, static_cast<std::uint16_t>('A' + i));
  return SecondaryOrder(3, unicode ? 0x0010 : 0, body);
}

// Compared with CacheGlyphOrder, the metrics use the variable-length forms, the index is one byte,
// and the id and count move from the body into the flags. Two glyphs for cache 7 give 0x0227.
Bytes CacheGlyphRev2Order(std::uint8_t cacheId, const std::vector<CachedGlyph>& glyphs) {
  Bytes body;
  for (const CachedGlyph& g : glyphs) {
    body.push_back(static_cast<std::uint8_t>(g.cacheIndex));
    Append(body, TwoByteSigned(g.glyph.originX));
    Append(body, TwoByteSigned(g.glyph.originY));
    Append(body, TwoByteUnsigned(g.glyph.width));
    Append(body, TwoByteUnsigned(g.glyph.height));
    Append(body, GlyphWire(g.glyph));
  }
  const std::uint16_t extra = static_cast<std::uint16_t>(cacheId | 0x0020 | (glyphs.size() << 8));
  return SecondaryOrder(3, extra, body);
}

Bytes CacheBrushMonoOrder(std::uint8_t index, const std::uint8_t rowsBottomFirst[8]) {
  // The last byte of this header is the number of data bytes that follow.
  Bytes body{index, 0x01, 8, 8, 0, 8};
  for (int i = 0; i < 8; ++i) body.push_back(rowsBottomFirst[i]);
  return SecondaryOrder(7, 0, body);
}

Bytes CacheBrushColourOrder(std::uint8_t index, const std::uint8_t pixelsTopFirst[64]) {
  // Collects distinct values in order of first appearance, top row first. A colour's position here
  // is the 2-bit index used below.
  std::vector<std::uint8_t> colours;
  for (int i = 0; i < 64; ++i) {
    bool known = false;
    for (auto c : colours) known = known || c == pixelsTopFirst[i];
    if (!known) colours.push_back(pixelsTopFirst[i]);
  }
  Bytes body{index, 0x03, 8, 8, 0};
  if (colours.size() <= 4) {
    // Padding goes behind the real colours, so the lookup, which takes the first match, still
    // finds the right index and the table has its fixed four entries.
    colours.resize(4, 0);
    // 64 pixels at 2 bits make 16 bytes, plus 4 for the colour table.
    body.push_back(20);
    for (int row = 0; row < 8; ++row) {  // bottom row first
      const std::uint8_t* px = pixelsTopFirst + (7 - row) * 8;
      for (int half = 0; half < 2; ++half) {
        std::uint8_t b = 0;
        for (int k = 0; k < 4; ++k) {
          std::uint8_t idx = 0;
          while (colours[idx] != px[half * 4 + k]) ++idx;
          // The leftmost pixel takes the top two bits: indices 0, 1, 2, 3 pack into 0x1B.
          b = static_cast<std::uint8_t>(b | (idx << (6 - 2 * k)));
        }
        body.push_back(b);
      }
    }
    body.insert(body.end(), colours.begin(), colours.end());
  } else {
    body.push_back(64);
    for (int row = 0; row < 8; ++row)  // bottom row first
      body.insert(body.end(), pixelsTopFirst + (7 - row) * 8, pixelsTopFirst + (8 - row) * 8);
  }
  return SecondaryOrder(7, 0, body);
}

Bytes OrderList(const std::vector<Bytes>& orders, bool fastPath) {
  Bytes out;
  AppendU16(out, static_cast<std::uint16_t>(orders.size()));
  if (!fastPath) AppendU16(out, 0);
  for (const Bytes& o : orders) Append(out, o);
  return out;
}

Bytes FastPathOrders(const std::vector<Bytes>& orders) { return MakeFastPathUpdate(0, OrderList(orders, true)); }

Bytes ShareOrders(const std::vector<Bytes>& orders) {
  Bytes rest;
  // Two bytes in front of the count; OrderList adds the other two after it.
  AppendU16(rest, 0);
  Append(rest, OrderList(orders, false));
  return MakeSharePdu(2, MakeUpdateBody(0, rest));
}

// The repeat has no type and no fields, so it relies on the decoder remembering both from `order`.
// For type 9 both flag bytes are announced as zero and the repeat is the single byte 0x81. Each
// update begins with the full order again.
Bytes RepeatedOrderPayload(const Bytes& order, std::uint8_t type, std::uint32_t repeats, std::uint32_t updates) {
  PrimaryOrder again;
  again.type = type;
  again.typeChange = false;
  again.zeroFieldBytes = static_cast<int>(FieldFlagByteCount(type));
  const Bytes repeat = again.Encode();
  Bytes list;
  // The count includes the full order, so `repeats` may be at most 65534.
  AppendU16(list, static_cast<std::uint16_t>(repeats + 1));
  Append(list, order);
  for (std::uint32_t i = 0; i < repeats; ++i) Append(list, repeat);
  Bytes payload;
  for (std::uint32_t i = 0; i < updates; ++i) Append(payload, MakeFastPathUpdate(0, list));
  return payload;
}

Bytes WideLineMovie() {
  CRecordWriter w;
  // The full order takes 23 bytes, so the list is 2 + 23 + 65500 = 65525 bytes, which still fits a
  // 16-bit size; more repeats soon would not.
  w.FastPath(RepeatedOrderPayload(LineToOrder(0, 256, 768, 256, 13, 255, 0x2A), 9, 65500));
  return MakeMovie(w.Data(), {800, 600, 0, 10});
}

Bytes FullPictureFillsMovie(std::uint32_t records) {
  constexpr std::int16_t kSide = 2048;
  CRecordWriter w;
  // One full order and 14 repeats make 15 fills of 4194304 pixels each.
  const Bytes fills = RepeatedOrderPayload(OpaqueRectOrder(0, 0, kSide, kSide, 0x2A), ORDER_OPAQUERECT, 14);
  for (std::uint32_t i = 0; i < records; ++i) w.FastPath(fills, 1);
  // TotalTicks is read after the loop so that it is taken with all records added.
  return MakeMovie(w.Data(), {kSide, kSide, w.TotalTicks(), 10});
}

Bytes BitmapUpdateData(const std::vector<BitmapRect>& rects) {
  Bytes out;
  AppendU16(out, static_cast<std::uint16_t>(rects.size()));
  for (const BitmapRect& r : rects) {
    Bytes data = r.compressed ? InterleavedRleCompress(r.pixelsTopFirst.data(), r.width, r.height)
                              : Flip(r.pixelsTopFirst, r.width, r.height);
    const bool header = r.compressed && r.compressionHeader;
    AppendU16(out, r.left);
    AppendU16(out, r.top);
    AppendU16(out, r.right);
    AppendU16(out, r.bottom);
    AppendU16(out, r.width);
    AppendU16(out, r.height);
    AppendU16(out, 8);
    // Uncompressed data gets neither bit. The no-header bit is set only along with the compressed
    // bit.
    AppendU16(out, static_cast<std::uint16_t>((r.compressed ? 0x0001 : 0) | (r.compressed && !header ? 0x0400 : 0)));
    AppendU16(out, static_cast<std::uint16_t>(data.size() + (header ? 8 : 0)));
    if (header) Append(out, CompressionHeader(static_cast<std::uint16_t>(data.size()), r.width, r.height));
    Append(out, data);
  }
  return out;
}

Bytes PaletteUpdateData(const std::vector<PaletteEntry>& colours) {
  Bytes out;
  // Two padding bytes, then a 32-bit count, unlike the 16-bit counts of the other updates.
  AppendU16(out, 0);
  AppendU32(out, static_cast<std::uint32_t>(colours.size()));
  for (const PaletteEntry& c : colours) out.insert(out.end(), {c.red, c.green, c.blue});
  return out;
}

Bytes GreyPalette() {
  std::vector<PaletteEntry> colours(256);
  for (int i = 0; i < 256; ++i) {
    auto v = static_cast<std::uint8_t>(i);
    colours[i] = {v, v, v};
  }
  return PaletteUpdateData(colours);
}

Bytes PointerAttribute(std::uint16_t cacheIndex, std::uint16_t hotX, std::uint16_t hotY, std::uint16_t width,
                       std::uint16_t height, const Bytes& xorData, const Bytes& andData) {
  Bytes out;
  AppendU16(out, cacheIndex);
  AppendU16(out, hotX);
  AppendU16(out, hotY);
  AppendU16(out, width);
  AppendU16(out, height);
  // The AND length is written first although the XOR data comes first below; the two orders differ
  // on the wire.
  AppendU16(out, static_cast<std::uint16_t>(andData.size()));
  AppendU16(out, static_cast<std::uint16_t>(xorData.size()));
  Append(out, xorData);
  Append(out, andData);
  return out;
}

}  // namespace movie_test
