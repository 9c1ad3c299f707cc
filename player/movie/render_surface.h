#pragma once
// The player's picture of the recorded desktop: an 8-bit palettised raster of
// the movie's size that the decoder draws into on the playback thread and the
// window copies to the screen on the interface thread. It keeps the 256-entry
// palette, one clip rectangle, the saved-bits buffer, the recorded pointer and
// the area changed since the window last asked. Every operation takes the
// surface lock for its whole duration.
//
// Rectangles are left, top, right, bottom with right and bottom exclusive,
// in signed 32-bit picture coordinates; everything is clipped to the picture
// (and to the clip rectangle where drawing is concerned).

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "player/movie/brush.h"
#include "player/movie/caches.h"
#include "player/movie/record_budget.h"

struct SurfaceRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  bool IsEmpty() const { return right <= left || bottom <= top; }
  SurfaceRect Intersect(const SurfaceRect& other) const;
  SurfaceRect Union(const SurfaceRect& other) const;  // empty rectangles add nothing
  bool operator==(const SurfaceRect&) const = default;
};

struct SurfacePoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct PaletteEntry {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// A 32-bit picture to copy into: pixels 0xAARRGGBB (alpha written as 0xFF),
// stride in bytes between rows, top row first.
struct PixelBuffer32 {
  std::uint32_t* pixels = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;
};

class CRenderSurface {
 public:
  // A black picture with a black palette; clip = whole picture.
  CRenderSurface(std::uint16_t width, std::uint16_t height);
  virtual ~CRenderSurface();
  CRenderSurface(const CRenderSurface&) = delete;
  CRenderSurface& operator=(const CRenderSurface&) = delete;

  std::uint16_t Width() const { return m_width; }
  std::uint16_t Height() const { return m_height; }
  // Bytes between two rows of the raster (a multiple of 4).
  std::int32_t Stride() const { return m_stride; }

  // Copies width x height pixels from (sourceX, sourceY) of the picture to
  // (x, y) of the target, then draws the recorded pointer over them when the
  // draw-pointer flag is set and the pointer touches the copied part.
  void Blit(const PixelBuffer32& target, std::int32_t x, std::int32_t y, std::int32_t width,
            std::int32_t height, std::int32_t sourceX, std::int32_t sourceY);

  void SetClip(const SurfaceRect& rect);
  void ResetClip();
  SurfaceRect Clip() const;

  // Sets palette entries 0..count-1 (count at most 256); the whole picture
  // counts as changed.
  void SetPalette(std::uint32_t count, const PaletteEntry* entries);
  PaletteEntry PaletteAt(std::uint8_t index) const;

  // Blits over the given area with the pattern of the brush; without a brush
  // the pattern is the palette's nearest colour to white.
  void PatternBlit(const CBrush* brush, std::int32_t left, std::int32_t top, std::int32_t width,
                   std::int32_t height, std::uint8_t rop3);
  // Copies a part of the picture to another place (overlap allowed).
  void ScreenCopy(std::int32_t sourceX, std::int32_t sourceY, std::int32_t x, std::int32_t y,
                  std::int32_t width, std::int32_t height, std::uint8_t rop3);
  // Blits the area at (sourceX, sourceY) of a cached bitmap to x, y.
  void BlitCachedBitmap(const BitmapCacheEntry& entry, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height, std::uint8_t rop3, std::int32_t sourceX, std::int32_t sourceY,
                        const CBrush* brush);
  // Draws width x height pixels of a top-row-first bitmap (rows of
  // bitmapWidth bytes), taken from its top-left corner, at x, y.
  void DrawBitmap(const std::uint8_t* pixels, std::int32_t bitmapWidth, std::int32_t bitmapHeight,
                  std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint8_t rop3);

  void FillSolid(const SurfaceRect& rect, std::uint8_t index);
  // Saves the rectangle (clipped) at byte position of the save buffer, rows
  // top first. A buffer beyond kMaxSaveBuffer bytes throws 0x80042001.
  void SaveBits(const SurfaceRect& rect, std::uint32_t position);
  // Restores what SaveBits stored; nothing happens when the buffer is too small.
  void RestoreBits(const SurfaceRect& rect, std::uint32_t position);
  // Sets the pixels of the glyph's set bits, inside clip and the clip
  // rectangle, to the palette index. The glyph box starts at x + originX,
  // y + originY.
  void GlyphBlit(const GlyphCacheEntry& glyph, const SurfaceRect& clip, std::int32_t x, std::int32_t y,
                 std::uint8_t index);
  // Draws a line one pixel wide in the palette index and rop2, the end point
  // excluded.
  void DrawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint8_t index,
                std::uint8_t rop2);
  // Draws connected lines through the points (fewer than two draw nothing).
  void DrawPolyline(const SurfacePoint* points, std::size_t count, std::uint8_t index, std::uint8_t rop2);

  // The recorded pointer.
  void MovePointer(std::uint16_t x, std::uint16_t y);
  void SetPointerShape(const PointerCacheEntry* entry);
  void SetDrawPointer(bool draw);
  bool HasPointerShape() const;
  // The pointer's area in the picture (empty without a shape).
  SurfaceRect PointerRect() const;

  // Reads and resets the changed area; true when it was not empty.
  bool TakeChangedRect(SurfaceRect& rect);
  void AddChangedRect(const SurfaceRect& rect);

  std::uint8_t PixelAt(std::int32_t x, std::int32_t y) const;

  // While set, every drawing operation charges the pixels it touches (and a
  // line the steps it walks) to the budget, row by row, so that the budget
  // can refuse or interrupt it part-way; null stops the charging.
  void SetBudget(CRecordBudget* budget);

  static constexpr std::uint32_t kMaxSaveBuffer = 16u * 1024u * 1024u;

 private:
  struct PointerIcon {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t hotX = 0;
    std::int32_t hotY = 0;
    std::vector<std::uint8_t> keep;     // 1 = AND mask bit set
    std::vector<std::uint32_t> colour;  // XOR colour, 0x00RRGGBB
  };

  std::uint8_t* Row(std::int32_t y) { return m_bits.data() + static_cast<std::size_t>(m_height - 1 - y) * m_stride; }
  const std::uint8_t* Row(std::int32_t y) const {
    return m_bits.data() + static_cast<std::size_t>(m_height - 1 - y) * m_stride;
  }
  SurfaceRect Picture() const { return {0, 0, m_width, m_height}; }
  void AddChangedLocked(const SurfaceRect& rect);
  std::uint8_t NearestWhiteLocked() const;
  // The general blit: destination area x, y, width, height; an optional
  // source of sourceWidth x sourceHeight, top row first with rows of
  // sourceStride bytes, read from (sourceX, sourceY); the pattern of brush
  // (or the default); the operation rop3.
  void RopBlitLocked(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     const std::uint8_t* source, std::int32_t sourceStride, std::int32_t sourceWidth,
                     std::int32_t sourceHeight, std::int32_t sourceX, std::int32_t sourceY, const CBrush* brush,
                     std::uint8_t rop3);
  void LineLocked(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint8_t index,
                  std::uint8_t rop2);
  void ChargeLocked(std::uint64_t units) {
    if (m_budget) m_budget->Charge(units);
  }
  SurfaceRect PointerRectLocked() const;

  mutable std::mutex m_lock;
  std::uint16_t m_width;
  std::uint16_t m_height;
  SurfaceRect m_clip;
  std::int32_t m_stride;
  std::vector<std::uint8_t> m_bits;  // bottom-up rows
  std::array<PaletteEntry, 256> m_palette{};
  std::vector<std::uint8_t> m_saveBuffer;
  bool m_hasPointer = false;
  PointerIcon m_pointer;
  std::uint16_t m_pointerX = 0;
  std::uint16_t m_pointerY = 0;
  bool m_drawPointer = false;
  SurfaceRect m_changed;
  CRecordBudget* m_budget = nullptr;
};
