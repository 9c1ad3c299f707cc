#pragma once
// Turns the payload of one update record into drawing on the render surface:
// Share Data PDUs and fast-path update lists, their order lists, and the
// state that lives from record to record (primary-order states, bounds, the
// last order type and the caches).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "player/movie/byte_reader.h"
#include "player/movie/caches.h"
#include "player/movie/drawing_order.h"
#include "player/movie/record_budget.h"
#include "player/movie/render_surface.h"

class CMovieSink;

class CUpdateDecoder {
 public:
  static constexpr std::size_t kOrderStateSlots = 13;
  static constexpr std::size_t kBitmapCaches = 3;
  static constexpr std::size_t kGlyphCaches = 10;
  static constexpr std::size_t kBrushCaches = 4;

  // Without a surface orders are decoded (and cached) but not drawn.
  CUpdateDecoder(CMovieSink* sink, CRenderSurface* surface);
  virtual ~CUpdateDecoder();
  CUpdateDecoder(const CUpdateDecoder&) = delete;
  CUpdateDecoder& operator=(const CUpdateDecoder&) = delete;

  // Record flag 0x02: forgets the primary-order states, bounds and last order
  // type; the caches stay.
  void ResetOrderState();

  // Tells the sink that the picture changed (unless notifications are suppressed).
  void NotifyPictureChanged();

  CMovieSink* sink = nullptr;
  CRenderSurface* surface = nullptr;
  std::array<std::unique_ptr<CDrawingOrder>, kOrderStateSlots> orderStates;
  std::int16_t boundsLeft = 0;
  std::int16_t boundsTop = 0;
  std::int16_t boundsRight = 0;
  std::int16_t boundsBottom = 0;
  std::uint8_t lastOrderType = 0;
  std::uint8_t fastPath = 0;  // 1 while a fast-path payload is decoded

  CCache<GlyphFragment> fragmentCache;
  std::array<CCache<BitmapCacheEntry>, kBitmapCaches> bitmapCaches;
  // Pixel bytes held by all bitmap caches together; a movie that would go past
  // the budget is refused instead of filling the memory.
  std::size_t bitmapCacheBytes = 0;
  std::size_t bitmapCacheBudget = std::size_t{256} << 20;
  // The work of the current record: bitmap pixels decoded, pixels drawn,
  // line steps walked and orders decoded. A record past the limit is refused
  // with E_BAD_UPDATE_DATA; the surface charges its drawing here while a
  // record is decoded.
  CRecordBudget budget;
  // The pixels of the bitmap update being drawn, kept from one to the next
  // so that each bitmap is neither allocated nor cleared afresh.
  std::vector<std::uint8_t> bitmapPixels;
  // Room of the orders, made as large as they can ask for with the decoder
  // and kept, so that no order allocates: the points of a polyline (its
  // start and at most 255 more), and the bytes a glyph run walks (its data,
  // or a fragment's bytes followed by the rest of its data).
  static constexpr std::size_t kMaxPolylinePoints = 256;
  static constexpr std::size_t kMaxGlyphRunBytes = 255 + 255;
  std::vector<SurfacePoint> polylinePoints;
  std::vector<std::uint8_t> glyphRunBytes;
  std::array<CCache<GlyphCacheEntry>, kGlyphCaches> glyphCaches;
  CCache<PointerCacheEntry> pointerCache;
  std::array<CCache<BrushCacheEntry>, kBrushCaches> brushCaches;
};

// The payload of a record without flag 0x01: a Share Data PDU.
void DecodeSharePdu(CByteReader& reader, CUpdateDecoder& decoder);
// The payload of a record with flag 0x01: a list of fast-path updates.
void DecodeFastPath(CUpdateDecoder& decoder, CByteReader& reader);
// An order list (the count first; padding in a Share Data PDU).
void DecodeOrders(CUpdateDecoder& decoder, CByteReader& reader);
// Free-standing form of CUpdateDecoder::ResetOrderState.
inline void ResetOrderState(CUpdateDecoder& decoder) { decoder.ResetOrderState(); }
