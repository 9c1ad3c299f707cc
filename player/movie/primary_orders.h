#pragma once
// Primary drawing orders: the field-flag encoded orders that draw rectangles,
// screen copies, cached bitmaps, lines and text, each decoded against the
// last order of its type that the decoder keeps.

#include <cstdint>
#include <memory>
#include <optional>

#include "player/movie/brush.h"
#include "player/movie/drawing_order.h"

class CByteReader;
class CUpdateDecoder;

enum PrimaryOrderType : std::uint8_t {
  ORDER_DSTBLT = 0,
  ORDER_PATBLT = 1,
  ORDER_SCRBLT = 2,
  ORDER_LINETO = 9,
  ORDER_OPAQUERECT = 10,
  ORDER_SAVEBITMAP = 11,
  ORDER_MEMBLT = 13,
  ORDER_MEM3BLT = 14,
  ORDER_MULTI_OPAQUERECT = 18,
  ORDER_FAST_INDEX = 19,
  ORDER_POLYLINE = 22,
  ORDER_FAST_GLYPH = 24,
  ORDER_GLYPH_INDEX = 27,
};

// Control-flag bits of an order.
enum : std::uint8_t {
  ORDER_STANDARD = 0x01,
  ORDER_SECONDARY = 0x02,
  ORDER_BOUNDS = 0x04,
  ORDER_TYPE_CHANGE = 0x08,
  ORDER_DELTA_COORDINATES = 0x10,
  ORDER_ZERO_BOUNDS_DELTAS = 0x20,
  ORDER_ZERO_FIELD_BYTE_BIT0 = 0x40,
  ORDER_ZERO_FIELD_BYTE_BIT1 = 0x80,
};

// The decoder's order-state slot of a type, or -1 for a type the player does
// not draw.
int PrimaryOrderSlot(std::uint8_t type);
// Number of field-flag bytes of a supported type.
unsigned FieldFlagBytes(std::uint8_t type);
// A fresh state (all fields 0) for a supported type.
std::unique_ptr<CDrawingOrder> CreatePrimaryOrderState(std::uint8_t type);

// A coordinate field: a signed 8-bit delta added to the kept value when the
// order has delta coordinates, otherwise a signed 16-bit value.
void ReadCoord(CByteReader& reader, const CDrawingOrder& order, std::int16_t& value);
// A colour field: three bytes of which the first is the palette index.
std::uint8_t ReadColour(CByteReader& reader);

// The brush fields of PatBlt and Mem3Blt.
struct OrderBrush {
  std::int8_t originX = 0;
  std::int8_t originY = 0;
  std::uint8_t style = 0;
  std::uint8_t hatch = 0;     // hatch style, first pattern row, or brush-cache index
  std::uint8_t extra[7] = {};  // the other pattern rows
};

// Reads the five brush fields whose bits start at firstBit (origin x, origin
// y, style, hatch, extra).
void ReadBrushFields(CByteReader& reader, std::uint32_t fieldFlags, std::uint32_t firstBit, OrderBrush& brush);
// The brush to draw with, or none (an empty brush-cache slot). Throws
// E_BAD_UPDATE_DATA for a style or hatch the player does not know.
std::optional<CBrush> CreateBrush(CUpdateDecoder& decoder, const OrderBrush& brush, std::uint8_t fore,
                                  std::uint8_t back);

// Brush-cache arrays of the decoder used for cached brushes.
constexpr std::size_t kMonochromeBrushCache = 0;
constexpr std::size_t kColourBrushCache = 1;
