/*
 * Decodes primary drawing orders and draws them on the decoder's surface. DecodePrimaryOrder reads
 * the type, field flags and bounds, picks the state object kept for that type, and calls its
 * Decode and then its Execute. Orders are coded as differences from earlier ones: a field whose
 * flag is clear keeps the value it had in the last order of the same type, so the state objects
 * live on in the decoder between orders. Fields must be read in exactly the order shown, since
 * nothing in the data marks where one starts.
 */
#include "player/movie/primary_orders.h"

#include <vector>

#include "player/movie/byte_reader.h"
#include "player/movie/errors.h"
#include "player/movie/order_dispatch.h"
#include "player/movie/render_surface.h"
#include "player/movie/text_orders.h"
#include "player/movie/update_decoder.h"

namespace {

// The supported types in the order of their state slots.
constexpr std::uint8_t kSupportedTypes[CUpdateDecoder::kOrderStateSlots] = {
    ORDER_DSTBLT,    ORDER_PATBLT,     ORDER_SCRBLT,  ORDER_LINETO,           ORDER_OPAQUERECT,
    ORDER_SAVEBITMAP, ORDER_MEMBLT,    ORDER_MEM3BLT, ORDER_MULTI_OPAQUERECT, ORDER_FAST_INDEX,
    ORDER_POLYLINE,  ORDER_FAST_GLYPH, ORDER_GLYPH_INDEX};

bool Has(const CDrawingOrder& order, std::uint32_t bit) { return (order.fieldFlags & bit) != 0; }

// Left, top, width and height, the first four fields of the blit orders.
struct OrderRect {
  std::int16_t left = 0, top = 0, width = 0, height = 0;

  // Uses four consecutive flag bits from firstBit: 0x01 gives 0x01 to 0x08, while the MemBlt
  // orders pass 0x02 because their first bit belongs to the cache id.
  void Read(CByteReader& reader, const CDrawingOrder& order, std::uint32_t firstBit) {
    if (Has(order, firstBit)) ReadCoord(reader, order, left);
    if (Has(order, firstBit << 1)) ReadCoord(reader, order, top);
    if (Has(order, firstBit << 2)) ReadCoord(reader, order, width);
    if (Has(order, firstBit << 3)) ReadCoord(reader, order, height);
  }
  // Right and bottom are exclusive: left 10 and width 5 give 10 to 15. The sums are formed in int,
  // so they cannot overflow 16 bits.
  SurfaceRect Rect() const { return {left, top, left + width, top + height}; }
};

// A delta of a coded list: 7-bit two's complement in one byte, or, with the
// top bit set, 15-bit two's complement in two bytes.
std::int32_t ReadDelta(CByteReader& reader) {
  std::uint8_t first = reader.ReadU8();
  // Bit 0x40 is the sign of the short form: 0x3F is 63, and 0x7F is 127 - 128 = -1.
  if (!(first & 0x80)) return (first & 0x40) ? static_cast<std::int32_t>(first) - 0x80 : first;
  // The high seven bits come first: 0x81 0x00 is 256, and 0xFF 0xFE is 0x7FFE, 32766 - 32768 = -2.
  std::int32_t value = ((first & 0x7F) << 8) | reader.ReadU8();
  return (value & 0x4000) ? value - 0x8000 : value;
}

// ---------------------------------------------------------------------------

class CDstBltOrder : public CDrawingOrder {
 public:
  void Decode(CUpdateDecoder&, CByteReader& reader) override {
    m_rect.Read(reader, *this, 0x01);
    if (Has(*this, 0x10)) m_rop3 = reader.ReadU8();
  }
  void Execute(CUpdateDecoder& decoder) override {
    if (decoder.surface)
      decoder.surface->PatternBlit(nullptr, m_rect.left, m_rect.top, m_rect.width, m_rect.height, m_rop3);
  }

 private:
  OrderRect m_rect;
  std::uint8_t m_rop3 = 0;
};

class CPatBltOrder : public CDrawingOrder {
 public:
  void Decode(CUpdateDecoder&, CByteReader& reader) override {
    m_rect.Read(reader, *this, 0x01);
    if (Has(*this, 0x10)) m_rop3 = reader.ReadU8();
    if (Has(*this, 0x20)) m_back = ReadColour(reader);
    if (Has(*this, 0x40)) m_fore = ReadColour(reader);
    // The brush takes the five bits 0x80 to 0x800.
    ReadBrushFields(reader, fieldFlags, 0x80, m_brush);
  }
  void Execute(CUpdateDecoder& decoder) override {
    // The brush is built even without a surface, so an invalid style is rejected either way. An
    // empty result, from a brush cache miss, only skips the drawing.
    std::optional<CBrush> brush = CreateBrush(decoder, m_brush, m_fore, m_back);
    if (decoder.surface && brush)
      decoder.surface->PatternBlit(&*brush, m_rect.left, m_rect.top, m_rect.width, m_rect.height, m_rop3);
  }

 private:
  OrderRect m_rect;
  std::uint8_t m_rop3 = 0, m_back = 0, m_fore = 0;
  OrderBrush m_brush;
};

class CScrBltOrder : public CDrawingOrder {
 public:
  void Decode(CUpdateDecoder&, CByteReader& reader) override {
    m_rect.Read(reader, *this, 0x01);
    if (Has(*this, 0x10)) m_rop3 = reader.ReadU8();
    if (Has(*this, 0x20)) ReadCoord(reader, *this, m_sourceX);
    if (Has(*this, 0x40)) ReadCoord(reader, *this, m_sourceY);
  }
  void Execute(CUpdateDecoder& decoder) override {
    if (decoder.surface)
      decoder.surface->ScreenCopy(m_sourceX, m_sourceY, m_rect.left, m_rect.top, m_rect.width, m_rect.height,
                                  m_rop3);
  }

 private:
  OrderRect m_rect;
  std::uint8_t m_rop3 = 0;
  std::int16_t m_sourceX = 0, m_sourceY = 0;
};

class CLineToOrder : public CDrawingOrder {
 public:
  void Decode(CUpdateDecoder&, CByteReader& reader) override {
    if (Has(*this, 0x01)) m_backMode = reader.ReadU16();
    if (Has(*this, 0x02)) ReadCoord(reader, *this, m_startX);
    if (Has(*this, 0x04)) ReadCoord(reader, *this, m_startY);
    if (Has(*this, 0x08)) ReadCoord(reader, *this, m_endX);
    if (Has(*this, 0x10)) ReadCoord(reader, *this, m_endY);
    // The background colour is read and dropped, to bring the reader to the next field.
    if (Has(*this, 0x20)) ReadColour(reader);
    if (Has(*this, 0x40)) m_rop2 = reader.ReadU8();
    if (Has(*this, 0x80)) m_penStyle = reader.ReadU8();
    if (Has(*this, 0x100)) reader.Skip(1);  // pen width: RDP pens are one pixel wide, whatever it says
    if (Has(*this, 0x200)) m_penColour = ReadColour(reader);
    // Background mode transparent (1) or opaque (2); only solid pens.
    if ((m_backMode != 1 && m_backMode != 2) || m_penStyle != 0) ThrowHResult(E_BAD_UPDATE_DATA);
  }
  void Execute(CUpdateDecoder& decoder) override {
    if (decoder.surface)
      decoder.surface->DrawLine(m_startX, m_startY, m_endX, m_endY, m_penColour, m_rop2);
  }

 private:
  // 0 is not an accepted mode, so a first LineTo that leaves this field out is rejected.
  std::uint16_t m_backMode = 0;
  std::int16_t m_startX = 0, m_startY = 0, m_endX = 0, m_endY = 0;
  std::uint8_t m_rop2 = 0, m_penStyle = 0, m_penColour = 0;
};

class COpaqueRectOrder : public CDrawingOrder {
 public:
  void Decode(CUpdateDecoder&, CByteReader& reader) override {
    m_rect.Read(reader, *this, 0x01);
    // One byte per colour bit: the palette index, then green and blue (unused).
    if (Has(*this, 0x10)) m_colour = reader.ReadU8();
    if (Has(*this, 0x20)) reader.Skip(1);
    if (Has(*this, 0x40)) reader.Skip(1);
  }
  void Execute(CUpdateDecoder& decoder) override {
    if (decoder.surface) decoder.surface->FillSolid(m_rect.Rect(), m_colour);
  }

 private:
  OrderRect m_rect;
  std::uint8_t m_colour = 0;
};

class CSaveBitmapOrder : public CDrawingOrder {
 public:
  void Decode(CUpdateDecoder&, CByteReader& reader) override {
    if (Has(*this, 0x01)) m_position = reader.ReadU32();
    if (Has(*this, 0x02)) ReadCoord(reader, *this, m_left);
    if (Has(*this, 0x04)) ReadCoord(reader, *this, m_top);
    if (Has(*this, 0x08)) ReadCoord(reader, *this, m_right);
    if (Has(*this, 0x10)) ReadCoord(reader, *this, m_bottom);
    if (Has(*this, 0x20)) m_operation = reader.ReadU8();
  }
  void Execute(CUpdateDecoder& decoder) override {
    if (!decoder.surface) return;
    // The order's right and bottom are inclusive, the surface's exclusive: left 0 and right 9
    // become 0 to 10, ten columns.
    SurfaceRect rect{m_left, m_top, m_right + 1, m_bottom + 1};
    if (m_operation != 0)
      decoder.surface->RestoreBits(rect, m_position);
    else
      decoder.surface->SaveBits(rect, m_position);
  }

 private:
  std::uint32_t m_position = 0;
  std::int16_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
  std::uint8_t m_operation = 0;
};

// MemBlt and Mem3Blt: a blit from a cached bitmap; Mem3Blt adds colours and
// a brush.
class CMemBltOrder : public CDrawingOrder {
 public:
  explicit CMemBltOrder(bool withBrush) : m_withBrush(withBrush) {}

  void Decode(CUpdateDecoder&, CByteReader& reader) override {
    if (Has(*this, 0x01)) {
      m_cacheId = reader.ReadU8();
      reader.Skip(1);  // colour-table index
    }
    // Checked even when the id is absent from this order, because an id kept from a rejected order
    // may still be in the state, and Execute indexes the caches with it.
    if (m_cacheId >= CUpdateDecoder::kBitmapCaches) ThrowHResult(E_BAD_UPDATE_DATA);
    m_rect.Read(reader, *this, 0x02);
    if (Has(*this, 0x20)) m_rop3 = reader.ReadU8();
    if (Has(*this, 0x40)) ReadCoord(reader, *this, m_sourceX);
    if (Has(*this, 0x80)) ReadCoord(reader, *this, m_sourceY);
    // The cache index comes last in both orders but under different bits: 0x100 here, 0x8000 for
    // Mem3Blt, whose colours and brush take up 0x100 to 0x4000.
    if (!m_withBrush) {
      if (Has(*this, 0x100)) m_cacheIndex = reader.ReadU16();
      return;
    }
    if (Has(*this, 0x100)) m_back = ReadColour(reader);
    if (Has(*this, 0x200)) m_fore = ReadColour(reader);
    ReadBrushFields(reader, fieldFlags, 0x400, m_brush);
    if (Has(*this, 0x8000)) m_cacheIndex = reader.ReadU16();
  }
  void Execute(CUpdateDecoder& decoder) override {
    const BitmapCacheEntry* entry = decoder.bitmapCaches[m_cacheId].Lookup(m_cacheIndex);
    // A bitmap missing from the cache is passed over in silence for MemBlt, whereas Mem3Blt
    // rejects the order below.
    if (!m_withBrush) {
      if (entry && decoder.surface)
        decoder.surface->BlitCachedBitmap(*entry, m_rect.left, m_rect.top, m_rect.width, m_rect.height, m_rop3,
                                          m_sourceX, m_sourceY, nullptr);
      return;
    }
    if (!entry) ThrowHResult(E_BAD_UPDATE_DATA);
    std::optional<CBrush> brush = CreateBrush(decoder, m_brush, m_fore, m_back);
    if (decoder.surface && brush)
      decoder.surface->BlitCachedBitmap(*entry, m_rect.left, m_rect.top, m_rect.width, m_rect.height, m_rop3,
                                        m_sourceX, m_sourceY, &*brush);
  }

 private:
  bool m_withBrush;
  std::uint8_t m_cacheId = 0;
  OrderRect m_rect;
  std::uint8_t m_rop3 = 0;
  std::int16_t m_sourceX = 0, m_sourceY = 0;
  std::uint8_t m_back = 0, m_fore = 0;
  OrderBrush m_brush;
  std::uint16_t m_cacheIndex = 0;
};

// Most rectangles of a MultiOpaqueRect, and the bytes of their coded list:
// the zero bits, then four deltas of at most two bytes each.
constexpr std::uint32_t kMaxMultiRectangles = 45;
// 46 / 2 = 23 bytes of zero bits plus 45 * 8 = 360 bytes of deltas, 383 in all.
constexpr std::uint32_t kMaxRectList = (kMaxMultiRectangles + 1) / 2 + kMaxMultiRectangles * 8;

// Keeps a coded delta list of `length` bytes in the order state; a longer
// list than `limit` rejects the order.
void ReadCodedList(CByteReader& reader, std::uint32_t length, std::uint32_t limit, std::vector<std::uint8_t>& list) {
  // Tested before the resize, so the length in the data cannot force a larger allocation than the
  // limit.
  if (length > limit) ThrowHResult(E_BAD_UPDATE_DATA);
  list.resize(length);
  reader.ReadBytes(length, list.data());
}

// A stored coded list split into its zero-bit bytes and its delta values,
// each read through a reader bounded by the list.
struct CodedList {
  CodedList(const std::vector<std::uint8_t>& list, std::uint32_t zeroBytes)
      : values(list.data(), static_cast<std::uint32_t>(list.size())) {
    zeroBits = values.SubReader(zeroBytes);
    // The deltas follow the zero-bit bytes directly, so the value reader has to start behind them.
    values.Skip(zeroBytes);
  }
  CByteReader zeroBits;
  CByteReader values;
};

class CMultiOpaqueRectOrder : public CDrawingOrder {
 public:
  void Decode(CUpdateDecoder&, CByteReader& reader) override {
    m_rect.Read(reader, *this, 0x01);
    if (Has(*this, 0x10)) m_colour = reader.ReadU8();
    if (Has(*this, 0x20)) reader.Skip(1);
    if (Has(*this, 0x40)) reader.Skip(1);
    if (Has(*this, 0x80)) {
      // Held in a local until it passes the test, so a rejected count never reaches the state that
      // later orders build on.
      const std::uint8_t count = reader.ReadU8();
      if (count > kMaxMultiRectangles) ThrowHResult(E_BAD_UPDATE_DATA);
      m_count = count;
    }
    // The two-byte length is read as an argument, before the function takes the list's own bytes.
    // Without this flag the previous list stays and is drawn again.
    if (Has(*this, 0x100)) ReadCodedList(reader, reader.ReadU16(), kMaxRectList, m_list);
  }
  void Execute(CUpdateDecoder& decoder) override {
    // One zero-bit byte serves two rectangles, rounded up: 5 rectangles need 3 bytes.
    CodedList coded(m_list, (m_count + 1u) / 2u);
    CByteReader& zeroBits = coded.zeroBits;
    CByteReader& list = coded.values;
    // The list counts from 0, not from m_rect, so the first left and top deltas are absolute
    // positions.
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    std::uint8_t bits = 0;
    for (unsigned i = 0; i < m_count; ++i) {
      // Even rectangles use the high four bits and odd ones the low four, shifted up so that the
      // same masks fit. For 0x3A the first rectangle reads left and top, and the second, now 0xA0,
      // reads top and height.
      if (i % 2 == 0) bits = zeroBits.ReadU8();
      else bits = static_cast<std::uint8_t>(bits << 4);
      // Left and top add up from one rectangle to the next, while width and height are replaced. A
      // set bit therefore repeats the previous value in all four cases: a left of 10 with a delta
      // of 5 gives 15, and without one it stays 10.
      if (!(bits & 0x80)) left += ReadDelta(list);
      if (!(bits & 0x40)) top += ReadDelta(list);
      if (!(bits & 0x20)) width = ReadDelta(list);
      if (!(bits & 0x10)) height = ReadDelta(list);
      if (decoder.surface) decoder.surface->FillSolid({left, top, left + width, top + height}, m_colour);
    }
  }

 private:
  OrderRect m_rect;
  std::uint8_t m_colour = 0;
  std::uint8_t m_count = 0;
  std::vector<std::uint8_t> m_list;
};

class CPolylineOrder : public CDrawingOrder {
 public:
  void Decode(CUpdateDecoder&, CByteReader& reader) override {
    if (Has(*this, 0x01)) ReadCoord(reader, *this, m_startX);
    if (Has(*this, 0x02)) ReadCoord(reader, *this, m_startY);
    if (Has(*this, 0x04)) m_rop2 = reader.ReadU8();
    if (Has(*this, 0x08)) reader.Skip(2);  // brush cache entry, unused
    if (Has(*this, 0x10)) m_penColour = ReadColour(reader);
    if (Has(*this, 0x20)) m_count = reader.ReadU8();
    // A one-byte length cannot exceed 255, so this limit never rejects a list.
    if (Has(*this, 0x40)) ReadCodedList(reader, reader.ReadU8(), 255, m_list);
  }
  void Execute(CUpdateDecoder& decoder) override {
    // One zero-bit byte serves four points, rounded up: 5 points need 2 bytes.
    CodedList coded(m_list, (m_count + 3u) / 4u);
    CByteReader& zeroBits = coded.zeroBits;
    CByteReader& list = coded.values;
    // The vector belongs to the decoder and is reused, which saves an allocation for each
    // polyline. Its old contents do not matter, as all m_count + 1 points are written below.
    std::vector<SurfacePoint>& points = decoder.polylinePoints;
    points.resize(m_count + 1u);
    points[0] = {m_startX, m_startY};
    std::uint8_t bits = 0;
    // Point 0 is the start, so the bits are counted from i - 1. Each point uses the top two bits
    // and the shift brings up the next pair: 0x60 means x only for the first point, then 0x80, y
    // only, for the second.
    for (unsigned i = 1; i <= m_count; ++i) {
      if ((i - 1) % 4 == 0) bits = zeroBits.ReadU8();
      else bits = static_cast<std::uint8_t>(bits << 2);
      points[i] = points[i - 1];
      // A set bit means that delta is 0 and absent.
      if (!(bits & 0x80)) points[i].x += ReadDelta(list);
      if (!(bits & 0x40)) points[i].y += ReadDelta(list);
    }
    if (decoder.surface) decoder.surface->DrawPolyline(points.data(), points.size(), m_penColour, m_rop2);
  }

 private:
  std::int16_t m_startX = 0, m_startY = 0;
  std::uint8_t m_rop2 = 0, m_penColour = 0, m_count = 0;
  std::vector<std::uint8_t> m_list;
};

// Resets the surface clip when a bounded order ends, however it ends.
class CClipScope {
 public:
  // With a null surface the guard does nothing, which is how unbounded orders use it.
  explicit CClipScope(CRenderSurface* surface) : m_surface(surface) {}
  ~CClipScope() {
    if (m_surface) m_surface->ResetClip();
  }
  CClipScope(const CClipScope&) = delete;
  CClipScope& operator=(const CClipScope&) = delete;

 private:
  CRenderSurface* m_surface;
};

// The delta bit wins when both bits are set, and with neither the side keeps its last value. The
// delta is one signed byte, the absolute value two bytes.
void ReadBoundsSide(CByteReader& reader, std::uint8_t description, std::uint8_t absoluteBit,
                    std::uint8_t deltaBit, std::int16_t& value) {
  if (description & deltaBit)
    value = static_cast<std::int16_t>(value + reader.ReadI8());
  else if (description & absoluteBit)
    value = reader.ReadI16();
}

}  // namespace

// The position in kSupportedTypes is also the index into the decoder's orderStates, so the two
// must keep the same length and order. Returns -1 for a type that is not supported.
int PrimaryOrderSlot(std::uint8_t type) {
  for (int i = 0; i < static_cast<int>(CUpdateDecoder::kOrderStateSlots); ++i)
    if (kSupportedTypes[i] == type) return i;
  return -1;
}

// The size belongs to the type and does not follow from the highest bit tested: Mem3Blt tests
// nothing above 0x8000 but still has three bytes. An unknown type also gets 1, so the slot has to
// be checked first.
unsigned FieldFlagBytes(std::uint8_t type) {
  switch (type) {
    case ORDER_PATBLT:
    case ORDER_LINETO:
    case ORDER_MEMBLT:
    case ORDER_MULTI_OPAQUERECT:
    case ORDER_FAST_INDEX:
    case ORDER_FAST_GLYPH:
      return 2;
    case ORDER_MEM3BLT:
    case ORDER_GLYPH_INDEX:
      return 3;
    default:
      return 1;
  }
}

// The glyph and fast-index types have no case here and fall through to the text orders.
std::unique_ptr<CDrawingOrder> CreatePrimaryOrderState(std::uint8_t type) {
  switch (type) {
    case ORDER_DSTBLT: return std::make_unique<CDstBltOrder>();
    case ORDER_PATBLT: return std::make_unique<CPatBltOrder>();
    case ORDER_SCRBLT: return std::make_unique<CScrBltOrder>();
    case ORDER_LINETO: return std::make_unique<CLineToOrder>();
    case ORDER_OPAQUERECT: return std::make_unique<COpaqueRectOrder>();
    case ORDER_SAVEBITMAP: return std::make_unique<CSaveBitmapOrder>();
    case ORDER_MEMBLT: return std::make_unique<CMemBltOrder>(false);
    case ORDER_MEM3BLT: return std::make_unique<CMemBltOrder>(true);
    case ORDER_MULTI_OPAQUERECT: return std::make_unique<CMultiOpaqueRectOrder>();
    case ORDER_POLYLINE: return std::make_unique<CPolylineOrder>();
    default: return CreateTextOrderState(type);
  }
}

// A delta is one signed byte added to the kept value, 100 with -3 giving 97; otherwise two bytes
// replace it. The caller's value must therefore be the one from the previous order of this type.
void ReadCoord(CByteReader& reader, const CDrawingOrder& order, std::int16_t& value) {
  if (order.deltaCoordinates)
    value = static_cast<std::int16_t>(value + reader.ReadI8());
  else
    value = reader.ReadI16();
}

// A colour takes three bytes, of which only the first, the palette index, is used; the other two
// must still be consumed.
std::uint8_t ReadColour(CByteReader& reader) {
  std::uint8_t index = reader.ReadU8();
  reader.Skip(2);
  return index;
}

// Five consecutive bits from firstBit. The seven extra bytes share the last one, so they are
// replaced together or not at all.
void ReadBrushFields(CByteReader& reader, std::uint32_t fieldFlags, std::uint32_t firstBit, OrderBrush& brush) {
  if (fieldFlags & firstBit) brush.originX = reader.ReadI8();
  if (fieldFlags & (firstBit << 1)) brush.originY = reader.ReadI8();
  if (fieldFlags & (firstBit << 2)) brush.style = reader.ReadU8();
  if (fieldFlags & (firstBit << 3)) brush.hatch = reader.ReadU8();
  if (fieldFlags & (firstBit << 4)) reader.ReadBytes(7, brush.extra);
}

// Returns no brush only for a cache miss, which callers treat as nothing to draw; an unusable
// style, hatch or cache entry throws.
std::optional<CBrush> CreateBrush(CUpdateDecoder& decoder, const OrderBrush& brush, std::uint8_t fore,
                                  std::uint8_t back) {
  if (brush.style & 0x80) {
    // A cached brush: the low bits give the bitmap format, 1 bit or 8 bits.
    const bool mono = (brush.style & 0x0F) == 1;
    const BrushCacheEntry* entry =
        decoder.brushCaches[mono ? kMonochromeBrushCache : kColourBrushCache].Lookup(brush.hatch);
    if (!entry) return std::nullopt;
    // The stored depth decides the kind of brush, and the size must match it: 8 rows of one byte,
    // or 8 * 8 pixels of one byte.
    if (entry->depth == 1 && entry->data.size() == 8) return CBrush::Monochrome(entry->data.data(), back, fore);
    if (entry->depth == 8 && entry->data.size() == 64) return CBrush::Indexed(entry->data.data());
    ThrowHResult(E_BAD_UPDATE_DATA);
  }
  switch (brush.style) {
    case 0:
      return CBrush::Solid(fore);
    case 2:
      if (brush.hatch >= 6) ThrowHResult(E_BAD_UPDATE_DATA);
      return CBrush::Hatch(brush.hatch, fore, back);
    case 3: {
      // Rows bottom first: the hatch byte, then the seven extra bytes.
      std::uint8_t rows[8] = {brush.hatch};
      for (int i = 0; i < 7; ++i) rows[i + 1] = brush.extra[i];
      return CBrush::Monochrome(rows, back, fore);
    }
    default:
      ThrowHResult(E_BAD_UPDATE_DATA);
  }
}

void DecodePrimaryOrder(CUpdateDecoder& decoder, CByteReader& reader, std::uint8_t controlFlags) {
  // Without a type change the order has the type of the one before, which the decoder remembers.
  if (controlFlags & ORDER_TYPE_CHANGE) decoder.lastOrderType = reader.ReadU8();
  const std::uint8_t type = decoder.lastOrderType;
  const int slot = PrimaryOrderSlot(type);
  if (slot < 0) ThrowHResult(E_BAD_UPDATE_DATA);

  const unsigned flagBytes = FieldFlagBytes(type);
  // The top two control bits count the flag bytes left out: 0x40 on a MemBlt means one of its two
  // bytes is absent.
  unsigned zeroBytes = (controlFlags >> 6) & 3u;
  if (zeroBytes > flagBytes) zeroBytes = 0;
  std::uint32_t fieldFlags = 0;
  // The low byte comes first, so the bytes left out are the high ones and their flags stay 0.
  // Bytes 0x12 and 0x80 of a Mem3Blt give 0x8012.
  for (unsigned i = 0; i < flagBytes - zeroBytes; ++i)
    fieldFlags |= static_cast<std::uint32_t>(reader.ReadU8()) << (8 * i);

  const bool bounded = (controlFlags & ORDER_BOUNDS) != 0;
  // With the zero-deltas flag no bounds are in the data and the decoder's last bounds apply again.
  // They are shared by the orders of all types, unlike the fields.
  if (bounded && !(controlFlags & ORDER_ZERO_BOUNDS_DELTAS)) {
    const std::uint8_t description = reader.ReadU8();
    ReadBoundsSide(reader, description, 0x01, 0x10, decoder.boundsLeft);
    ReadBoundsSide(reader, description, 0x02, 0x20, decoder.boundsTop);
    ReadBoundsSide(reader, description, 0x04, 0x40, decoder.boundsRight);
    ReadBoundsSide(reader, description, 0x08, 0x80, decoder.boundsBottom);
  }

  // Created at the first order of its type and then kept, since later orders leave out the fields
  // that have not changed.
  std::unique_ptr<CDrawingOrder>& state = decoder.orderStates[static_cast<std::size_t>(slot)];
  if (!state) state = CreatePrimaryOrderState(type);
  CDrawingOrder& order = *state;
  // Both values must be set before Decode, which uses them to tell which fields are present and
  // how wide the coordinates are.
  order.fieldFlags = fieldFlags;
  order.deltaCoordinates = (controlFlags & ORDER_DELTA_COORDINATES) ? 1 : 0;

  CRenderSurface* clipped = bounded ? decoder.surface : nullptr;
  // Declared before the clip is set, so an exception from Decode or Execute cannot leave the clip
  // on for later orders.
  CClipScope clipScope(clipped);
  if (bounded) {
    order.boundsLeft = decoder.boundsLeft;
    order.boundsTop = decoder.boundsTop;
    order.boundsRight = decoder.boundsRight;
    order.boundsBottom = decoder.boundsBottom;
    // The bounds are inclusive and the clip is exclusive: a right bound of 99 becomes 100.
    if (clipped)
      clipped->SetClip({decoder.boundsLeft, decoder.boundsTop, decoder.boundsRight + 1, decoder.boundsBottom + 1});
  } else {
    order.boundsLeft = order.boundsTop = order.boundsRight = order.boundsBottom = 0;
  }
  // The fields are all read before anything is drawn, so data that ends too early in Decode draws
  // nothing. Fields read up to that point stay changed in the state.
  order.Decode(decoder, reader);
  order.Execute(decoder);
}
