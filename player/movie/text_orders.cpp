/*
 * Reads the three text orders and draws their glyphs from the decoder's glyph caches. Decode
 * overwrites just the fields whose flag bit is set, so the others keep the values of the order
 * before, and Execute then works from the whole state. FastIndex and GlyphIndex differ in layout
 * and background but share one walk over the run's bytes, which also stores and expands fragments.
 * In all three, the rectangles are filled with m_fore and the glyphs drawn with m_back. Malformed
 * data ends in E_BAD_UPDATE_DATA.
 */
#include "player/movie/text_orders.h"

#include <vector>

#include "player/movie/byte_reader.h"
#include "player/movie/cache_orders.h"
#include "player/movie/errors.h"
#include "player/movie/primary_orders.h"
#include "player/movie/render_surface.h"
#include "player/movie/update_decoder.h"

namespace {

constexpr std::int16_t kSentinel = -32768;
// These two values are taken as codes in a run, so glyphs 0xFE and 0xFF cannot be drawn by one.
constexpr std::uint8_t kAddFragment = 0xFF;
constexpr std::uint8_t kUseFragment = 0xFE;

// flAccel bits.
constexpr std::uint8_t kAccelHorizontal = 0x02;
constexpr std::uint8_t kAccelVertical = 0x04;
constexpr std::uint8_t kAccelCharIncEqualsWidth = 0x20;

struct TextRect {
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;
  SurfaceRect Rect() const { return {left, top, right, bottom}; }
  bool AnyNonZero() const { return left || top || right || bottom; }
};

// Sides come in the order left, top, right, bottom, each with its own bit: firstBit 0x10 means
// 0x10, 0x20, 0x40 and 0x80. A side whose bit is clear keeps its value.
void ReadRectCoords(CByteReader& reader, const CDrawingOrder& order, std::uint32_t firstBit, TextRect& rect) {
  std::int16_t* sides[4] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
  for (int i = 0; i < 4; ++i)
    if (order.fieldFlags & (firstBit << i)) ReadCoord(reader, order, *sides[i]);
}

// The GlyphIndex counterpart of ReadRectCoords: each side present is a plain 16-bit value,
// whatever the order's other flags say.
void ReadRectValues(CByteReader& reader, std::uint32_t fieldFlags, std::uint32_t firstBit, TextRect& rect) {
  std::int16_t* sides[4] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
  for (int i = 0; i < 4; ++i)
    if (fieldFlags & (firstBit << i)) *sides[i] = reader.ReadI16();
}

// The id later indexes glyphCaches without another check, so it must be refused here when it is
// not 0 to 9.
std::uint8_t ReadCacheId(CByteReader& reader) {
  std::uint8_t id = reader.ReadU8();
  if (id >= CUpdateDecoder::kGlyphCaches) ThrowHResult(E_BAD_UPDATE_DATA);
  return id;
}

// The opaque rectangle of FastIndex and FastGlyph: a bottom of -32768 makes
// the low four bits of the top say which sides are the background's; a left
// or right of 0 is the background's.
SurfaceRect FastOpaqueRect(TextRect op, const TextRect& bk) {
  // op is a copy, so the stored rectangle keeps its marker for the next order. With a background
  // of 10, 20, 110, 36, an op of left 0, top 0x0F, right 0, bottom -32768 becomes exactly that
  // background. The side bits are taken out before top is overwritten; a clear bit for top or
  // bottom gives 0.
  if (op.bottom == kSentinel) {
    const std::uint8_t sides = static_cast<std::uint8_t>(op.top & 0x0F);
    op.bottom = (sides & 0x01) ? bk.bottom : 0;
    if (sides & 0x02) op.right = bk.right;
    op.top = (sides & 0x04) ? bk.top : 0;
    if (sides & 0x08) op.left = bk.left;
  }
  if (op.left == 0) op.left = bk.left;
  if (op.right == 0) op.right = bk.right;
  return op.Rect();
}

// Keeps the bytes as the fragment at index, in the entry already there when
// there is one, so that a run that stores its fragments again allocates nothing.
void StoreFragment(CCache<GlyphFragment>& cache, std::uint8_t index, const std::uint8_t* bytes, std::size_t size) {
  // The bytes must not lie inside this same fragment, since assign may not read from its own
  // vector; the run passes its walking buffer.
  GlyphFragment* fragment = cache.Peek(index);
  if (!fragment) {
    auto made = std::make_unique<GlyphFragment>();
    fragment = made.get();
    cache.Store(index, std::move(made));
  }
  fragment->bytes.assign(bytes, bytes + size);
}

// FastIndex (19) and GlyphIndex (27): a run of glyphs from one glyph cache.
class CGlyphRunOrder : public CDrawingOrder {
 public:
  explicit CGlyphRunOrder(bool glyphIndex) : m_glyphIndex(glyphIndex) {}

  void Decode(CUpdateDecoder&, CByteReader& reader) override {
    if (m_glyphIndex)
      DecodeGlyphIndex(reader);
    else
      DecodeFastIndex(reader);
  }

  // The walk runs even without a surface, because it stores fragments that later orders may use
  // and checks the data.
  void Execute(CUpdateDecoder& decoder) override {
    CRenderSurface* surface = decoder.surface;
    if (surface) {
      if (m_glyphIndex) {
        if (m_opRedundant) surface->FillSolid(m_bk.Rect(), m_fore);
        surface->FillSolid(m_op.Rect(), m_fore);
      } else {
        surface->FillSolid(FastOpaqueRect(m_op, m_bk), m_fore);
      }
    }
    // The pen is a 32-bit copy: it can move past the 16-bit range, and m_x and m_y stay as
    // received for an order that leaves them out.
    std::int32_t x = m_x, y = m_y;
    if (!m_glyphIndex) {
      if (x == kSentinel) x = m_bk.left;
      if (y == kSentinel) y = m_bk.top;
    }
    WalkGlyphs(decoder, x, y);
  }

 private:
  void DecodeFastIndex(CByteReader& reader) {
    if (fieldFlags & 0x01) m_cacheId = ReadCacheId(reader);
    if (fieldFlags & 0x02) {
      // One bit covers both bytes here, while GlyphIndex has a bit for each and puts the flags
      // first.
      m_charInc = reader.ReadU8();
      m_accel = reader.ReadU8();
    }
    if (fieldFlags & 0x04) m_back = ReadColour(reader);
    if (fieldFlags & 0x08) m_fore = ReadColour(reader);
    ReadRectCoords(reader, *this, 0x10, m_bk);
    ReadRectCoords(reader, *this, 0x100, m_op);
    if (fieldFlags & 0x1000) ReadCoord(reader, *this, m_x);
    if (fieldFlags & 0x2000) ReadCoord(reader, *this, m_y);
    if (fieldFlags & 0x4000) ReadData(reader);
  }

  void DecodeGlyphIndex(CByteReader& reader) {
    if (fieldFlags & 0x01) m_cacheId = ReadCacheId(reader);
    if (fieldFlags & 0x02) m_accel = reader.ReadU8();
    if (fieldFlags & 0x04) m_charInc = reader.ReadU8();
    if (fieldFlags & 0x08) m_opRedundant = reader.ReadU8() != 0;
    if (fieldFlags & 0x10) m_back = ReadColour(reader);
    if (fieldFlags & 0x20) m_fore = ReadColour(reader);
    ReadRectValues(reader, fieldFlags, 0x40, m_bk);
    ReadRectValues(reader, fieldFlags, 0x400, m_op);
    // Unused fields must still be stepped over, or all fields after them would be read from the
    // wrong place.
    for (std::uint32_t bit = 0x4000; bit <= 0x20000; bit <<= 1)
      if (fieldFlags & bit) reader.Skip(1);  // brush origin, style and hatch: text is solid
    if (fieldFlags & 0x40000) reader.Skip(7);
    if (fieldFlags & 0x80000) m_x = reader.ReadI16();
    if (fieldFlags & 0x100000) m_y = reader.ReadI16();
    if (fieldFlags & 0x200000) ReadData(reader);
  }

  // The length is one byte, so a run holds at most 255 bytes. m_data stays as it is, so an order
  // without this field repeats the run.
  void ReadData(CByteReader& reader) {
    std::uint8_t length = reader.ReadU8();
    m_data.resize(length);
    reader.ReadBytes(length, m_data.data());
  }

  // The horizontal bit wins when both are set.
  bool Vertical() const { return (m_accel & kAccelVertical) && !(m_accel & kAccelHorizontal); }
  // With a fixed advance the run holds no deltas at all, so this decides how its bytes are parsed
  // as well as how the pen moves.
  bool FixedAdvance() const { return m_charInc != 0 || (m_accel & kAccelCharIncEqualsWidth); }

  // A glyph or fragment delta: one byte, or after a byte with the top bit
  // set an unsigned 16-bit value in the next two bytes.
  static std::int32_t ReadGlyphDelta(const std::vector<std::uint8_t>& data, std::size_t& i) {
    // The byte 05 gives 5; the bytes 80 2C 01 give 0x012C = 300 and move i by three. The low seven
    // bits of a marker byte are ignored.
    if (i >= data.size()) ThrowHResult(E_BAD_UPDATE_DATA);
    std::uint8_t first = data[i++];
    if (!(first & 0x80)) return first;
    if (i + 2 > data.size()) ThrowHResult(E_BAD_UPDATE_DATA);
    const std::int32_t value = data[i] | (data[i + 1] << 8);
    i += 2;
    return value;
  }

  void WalkGlyphs(CUpdateDecoder& decoder, std::int32_t x, std::int32_t y) {
    CCache<GlyphCacheEntry>& glyphs = decoder.glyphCaches[m_cacheId];
    const bool vertical = Vertical();
    const bool fixed = FixedAdvance();
    // A reference to the coordinate that advances, so the steps below serve both directions.
    std::int32_t& along = vertical ? y : x;
    std::int32_t lastDelta = 0;
    // The walked bytes, in the decoder's room; those before `plainFrom` came
    // from a fragment and hold only glyph indexes and deltas.
    std::vector<std::uint8_t>& data = decoder.glyphRunBytes;
    // A copy is walked because using a fragment rewrites the buffer, while m_data must survive for
    // a repeated order.
    data.assign(m_data.begin(), m_data.end());
    std::size_t plainFrom = 0;
    std::size_t i = 0;
    while (i < data.size()) {
      const std::uint8_t code = data[i];
      if (code == kAddFragment && i >= plainFrom) {
        if (i + 2 >= data.size()) ThrowHResult(E_BAD_UPDATE_DATA);
        const std::uint8_t index = data[i + 1];
        const std::uint8_t size = data[i + 2];
        // The fragment is the `size` bytes just before this code, so it cannot be longer than what
        // precedes it. At i = 6 a size of 6 stores bytes 0 to 5, which have already been drawn.
        if (size > i) ThrowHResult(E_BAD_UPDATE_DATA);
        StoreFragment(decoder.fragmentCache, index, data.data() + (i - size), size);
        i += 3;
        continue;
      }
      if (code == kUseFragment && i >= plainFrom) {
        if (i + 1 >= data.size()) ThrowHResult(E_BAD_UPDATE_DATA);
        const GlyphFragment* fragment = decoder.fragmentCache.Lookup(data[i + 1]);
        if (!fragment) ThrowHResult(E_BAD_UPDATE_DATA);
        std::size_t rest = i + 2;
        // The delta is left out when the code ends the data. It counts from where the pen stood
        // before the last delta: if a delta of 5 moved it from 100 to 105, a 12 here puts it at
        // 112.
        if (rest < data.size() && !fixed) along += ReadGlyphDelta(data, rest) - lastDelta;
        // The fragment's bytes take the place of what was walked up to here.
        data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(rest));
        // A fragment has at most 255 bytes and the rest comes from the order's own data, so the
        // buffer stays within kMaxGlyphRunBytes. Each use also takes its own code out of that data
        // and fragments cannot nest, so the walk ends.
        data.insert(data.begin(), fragment->bytes.begin(), fragment->bytes.end());
        plainFrom = fragment->bytes.size();
        i = 0;
        continue;
      }
      if (code == kAddFragment || code == kUseFragment) ThrowHResult(E_BAD_UPDATE_DATA);  // nested fragment
      const GlyphCacheEntry* glyph = glyphs.Lookup(code);
      if (!glyph) ThrowHResult(E_BAD_UPDATE_DATA);
      ++i;
      if (!fixed) {
        // A delta moves the pen before its glyph is drawn; a fixed advance moves it afterwards.
        lastDelta = ReadGlyphDelta(data, i);
        along += lastDelta;
      }
      // Glyphs starting at or beyond the right edge are not drawn, but the walk goes on for the
      // codes after them.
      if (decoder.surface && x < m_bk.right) decoder.surface->GlyphBlit(*glyph, m_bk.Rect(), x, y, m_back);
      // A non-zero increment wins over the glyph's own size.
      if (fixed) along += m_charInc ? m_charInc : (vertical ? glyph->height : glyph->width);
    }
  }

  bool m_glyphIndex;
  std::uint8_t m_cacheId = 0;
  std::uint8_t m_accel = 0;
  std::uint8_t m_charInc = 0;
  bool m_opRedundant = false;
  std::uint8_t m_fore = 0, m_back = 0;
  TextRect m_bk, m_op;
  std::int16_t m_x = 0, m_y = 0;
  std::vector<std::uint8_t> m_data;
};

// FastGlyph (24): one glyph, cached or new.
class CFastGlyphOrder : public CDrawingOrder {
 public:
  void Decode(CUpdateDecoder&, CByteReader& reader) override {
    if (fieldFlags & 0x01) m_cacheId = ReadCacheId(reader);
    if (fieldFlags & 0x02) reader.Skip(2);  // char increment and accel flags: one glyph only
    if (fieldFlags & 0x04) m_back = ReadColour(reader);
    if (fieldFlags & 0x08) m_fore = ReadColour(reader);
    ReadRectCoords(reader, *this, 0x10, m_bk);
    ReadRectCoords(reader, *this, 0x100, m_op);
    if (fieldFlags & 0x1000) ReadCoord(reader, *this, m_x);
    if (fieldFlags & 0x2000) ReadCoord(reader, *this, m_y);
    if (fieldFlags & 0x4000) ReadGlyphData(reader);
  }

  void Execute(CUpdateDecoder& decoder) override {
    CCache<GlyphCacheEntry>& cache = decoder.glyphCaches[m_cacheId];
    // Storing comes before the surface test, so later orders find the glyph even when nothing is
    // drawn.
    if (m_newGlyph) cache.Store(m_cacheIndex, std::move(m_newGlyph));
    const GlyphCacheEntry* glyph = cache.Lookup(m_cacheIndex);
    if (!glyph) ThrowHResult(E_BAD_UPDATE_DATA);
    CRenderSurface* surface = decoder.surface;
    if (!surface) return;
    surface->FillSolid(FastOpaqueRect(m_op, m_bk), m_fore);
    std::int32_t x = m_x == kSentinel ? m_bk.left : m_x;
    std::int32_t y = m_y == kSentinel ? m_bk.top : m_y;
    surface->GlyphBlit(*glyph, m_bk.Rect(), x, y, m_back);
  }

 private:
  // One byte: the index of a cached glyph. More: a new glyph (index, origin,
  // size, bitmap), then padding or its character.
  void ReadGlyphData(CByteReader& reader) {
    const std::uint8_t length = reader.ReadU8();
    if (length == 0 || length > reader.Remaining()) ThrowHResult(E_BAD_UPDATE_DATA);
    // The sub-reader keeps the glyph's fields within `length`, and the outer reader moves past all
    // of it, padding included.
    CByteReader data = reader.SubReader(length);
    reader.Skip(length);
    // Drops a glyph left from an earlier order, so a one-byte form draws the cached one instead of
    // storing again.
    m_newGlyph.reset();
    m_cacheIndex = data.ReadU8();
    if (length == 1) return;
    // Running out of bytes inside the glyph data is reported as bad update data, like the other
    // faults here.
    try {
      std::int16_t originX = ReadTwoByteSigned(data);
      std::int16_t originY = ReadTwoByteSigned(data);
      std::uint16_t width = ReadTwoByteUnsigned(data);
      std::uint16_t height = ReadTwoByteUnsigned(data);
      m_newGlyph = MakeGlyphEntry(originX, originY, width, height, data.Current(), data.Remaining());
    } catch (const CBufferOverflowException&) {
      ThrowHResult(E_BAD_UPDATE_DATA);
    }
  }

  std::uint8_t m_cacheId = 0;
  std::uint8_t m_fore = 0, m_back = 0;
  TextRect m_bk, m_op;
  std::int16_t m_x = 0, m_y = 0;
  std::uint8_t m_cacheIndex = 0;
  std::unique_ptr<GlyphCacheEntry> m_newGlyph;
};

}  // namespace

std::unique_ptr<CDrawingOrder> CreateTextOrderState(std::uint8_t type) {
  switch (type) {
    case ORDER_FAST_INDEX: return std::make_unique<CGlyphRunOrder>(false);
    case ORDER_GLYPH_INDEX: return std::make_unique<CGlyphRunOrder>(true);
    case ORDER_FAST_GLYPH: return std::make_unique<CFastGlyphOrder>();
    default: return nullptr;
  }
}
