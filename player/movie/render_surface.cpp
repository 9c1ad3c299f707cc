/*
 * Keeps a picture of 8-bit palette indices, draws on it with raster operations, and converts it to
 * 32-bit colour with the pointer on top when Blit is called. Methods ending in Locked expect
 * m_lock to be held; the others take it themselves, and as the mutex is not recursive they must
 * not call each other. Drawing is cut to m_clip, which is kept inside the picture, so the row
 * loops index pixels without further checks. Changed areas gather in m_changed until
 * TakeChangedRect collects them, and drawing work is charged to the budget along the way.
 */
#include "player/movie/render_surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "player/movie/errors.h"
#include "player/movie/raster_ops.h"

namespace {

// Saturates instead of wrapping, so an edge beyond the 32-bit range stays on its own side of the
// picture.
std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The sums are made in 64 bits: x 2,000,000,000 with width 1,000,000,000 gives a right edge of
// 2,147,483,647, not a negative one.
SurfaceRect RectOfSize(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  return {x, y, Clamp32(std::int64_t{x} + width), Clamp32(std::int64_t{y} + height)};
}

// The top byte stays 0; Blit sets it to 0xFF when it writes opaque pixels.
std::uint32_t Rgb(const PaletteEntry& e) {
  return (std::uint32_t{e.red} << 16) | (std::uint32_t{e.green} << 8) | e.blue;
}

}  // namespace

// Rectangles that miss each other would give crossed edges, such as left 20 with right 10. The
// default rectangle is returned instead, so callers do not compute with such edges.
SurfaceRect SurfaceRect::Intersect(const SurfaceRect& o) const {
  SurfaceRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  if (r.IsEmpty()) return {};
  return r;
}

// This is the bounding box, so it can cover pixels that lie in neither rectangle. An empty operand
// is skipped because its coordinates would stretch the box.
SurfaceRect SurfaceRect::Union(const SurfaceRect& o) const {
  if (o.IsEmpty()) return *this;
  if (IsEmpty()) return o;
  return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
}

// Rows are padded to a multiple of 4 bytes: a width of 5 gives a stride of 8. The size of m_bits
// is computed from m_stride, so m_stride must stay declared before it.
CRenderSurface::CRenderSurface(std::uint16_t width, std::uint16_t height)
    : m_width(width),
      m_height(height),
      m_clip{0, 0, width, height},
      m_stride(((static_cast<std::int32_t>(width) + 3) / 4) * 4),
      m_bits(static_cast<std::size_t>(m_stride) * height, 0) {}

CRenderSurface::~CRenderSurface() = default;

// Cuts the area to the picture itself, so callers may pass one that reaches outside. One rectangle
// is kept, and two distant changes therefore report everything between them as well.
void CRenderSurface::AddChangedLocked(const SurfaceRect& rect) {
  m_changed = m_changed.Union(rect.Intersect(Picture()));
}

void CRenderSurface::AddChangedRect(const SurfaceRect& rect) {
  std::lock_guard<std::mutex> lock(m_lock);
  AddChangedLocked(rect);
}

// Reading and clearing happen under one lock, so a change drawn by another thread is either in
// this result or kept for the next call.
bool CRenderSurface::TakeChangedRect(SurfaceRect& rect) {
  std::lock_guard<std::mutex> lock(m_lock);
  rect = m_changed;
  m_changed = {};
  return !rect.IsEmpty();
}

// Drawing code derives row and column indices straight from m_clip, so the cut to the picture here
// is what keeps its writes inside m_bits. A rectangle wholly outside leaves an empty clip, and
// nothing draws until it is changed.
void CRenderSurface::SetClip(const SurfaceRect& rect) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_clip = rect.Intersect(Picture());
}

void CRenderSurface::ResetClip() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_clip = Picture();
}

// The surface keeps the pointer, not a copy, so the budget must stay alive until another one is
// set or drawing has ended.
void CRenderSurface::SetBudget(CRecordBudget* budget) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_budget = budget;
}

SurfaceRect CRenderSurface::Clip() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_clip;
}

// Entries past count keep their colours. Pixels hold indices, so m_bits needs no change when the
// palette does.
void CRenderSurface::SetPalette(std::uint32_t count, const PaletteEntry* entries) {
  std::lock_guard<std::mutex> lock(m_lock);
  count = std::min<std::uint32_t>(count, 256);
  for (std::uint32_t i = 0; i < count; ++i) m_palette[i] = entries[i];
  // Every pixel may show a new colour.
  AddChangedLocked(Picture());
}

PaletteEntry CRenderSurface::PaletteAt(std::uint8_t index) const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_palette[index];
}

std::uint8_t CRenderSurface::PixelAt(std::int32_t x, std::int32_t y) const {
  std::lock_guard<std::mutex> lock(m_lock);
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
  return Row(y)[x];
}

// Compares squared distances, at most 3 * 255 * 255 = 195,075, which fits an int. The strict
// comparison gives the lowest index among equals.
std::uint8_t CRenderSurface::NearestWhiteLocked() const {
  int best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (int i = 0; i < 256; ++i) {
    int r = 255 - m_palette[i].red, g = 255 - m_palette[i].green, b = 255 - m_palette[i].blue;
    int distance = r * r + g * g + b * b;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return static_cast<std::uint8_t>(best);
}

// PatternBlit, ScreenCopy, BlitCachedBitmap and DrawBitmap all end here. A null source means a
// pattern blit; otherwise the source must hold sourceHeight rows of sourceStride bytes, top row
// first. Nothing is stretched: an area larger than the source is cut to it.
void CRenderSurface::RopBlitLocked(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                   const std::uint8_t* source, std::int32_t sourceStride, std::int32_t sourceWidth,
                                   std::int32_t sourceHeight, std::int32_t sourceX, std::int32_t sourceY,
                                   const CBrush* brush, std::uint8_t rop3) {
  if (width <= 0 || height <= 0) return;
  // Work in 64 bits, since negating or adding extreme 32-bit coordinates would overflow.
  std::int64_t dx = x, dy = y, w = width, h = height, sx = sourceX, sy = sourceY;
  if (source) {
    // Clip the source area to the source bitmap, moving the destination along.
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    // With sourceY -3, height 10 and y 5, this gives dy 8, h 7 and sy 0, so each remaining source
    // row still lands where it would have.
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    w = std::min<std::int64_t>(w, sourceWidth - sx);
    h = std::min<std::int64_t>(h, sourceHeight - sy);
    if (w <= 0 || h <= 0) return;
  }
  // Clip the destination to the clip rectangle (which lies inside the picture).
  std::int64_t left = std::max<std::int64_t>(dx, m_clip.left);
  std::int64_t top = std::max<std::int64_t>(dy, m_clip.top);
  std::int64_t right = std::min<std::int64_t>(dx + w, m_clip.right);
  std::int64_t bottom = std::min<std::int64_t>(dy + h, m_clip.bottom);
  if (right <= left || bottom <= top) return;
  // Skip as many source pixels as the clip rectangle cut off at the left and top, or the picture
  // would shift.
  sx += left - dx;
  sy += top - dy;
  const auto L = static_cast<std::int32_t>(left), T = static_cast<std::int32_t>(top);
  const auto R = static_cast<std::int32_t>(right), B = static_cast<std::int32_t>(bottom);
  const std::size_t n = static_cast<std::size_t>(R - L);

  // A pattern blit cannot use an operation that reads a source.
  if (!source && Rop3UsesSource(rop3)) return;
  // The palette is searched for white only when the operation reads a pattern and no brush was
  // given, as the search goes through all 256 entries.
  CBrush fallback = CBrush::Solid(Rop3UsesPattern(rop3) && !brush ? NearestWhiteLocked() : 0);
  const CBrush& pattern = brush ? *brush : fallback;

  // Marked first: an operation stopped part-way still shows what it drew.
  AddChangedLocked({L, T, R, B});
  // 0xAA yields the destination unchanged, so no row needs to be visited or charged.
  if (rop3 != 0xAA) {
    for (std::int32_t py = T; py < B; ++py) {
      // Charging row by row lets an interrupt or a used-up budget end a large blit between two
      // rows.
      ChargeLocked(n);
      std::uint8_t* d = Row(py) + L;
      // Without a source, s points at the destination row just to be valid for the default case;
      // operations that read a source have already returned.
      const std::uint8_t* s =
          source ? source + static_cast<std::size_t>(sy + (py - T)) * sourceStride + static_cast<std::size_t>(sx) : d;
      // The named cases give the same result as ApplyRop3 at less cost per pixel.
      switch (rop3) {
        case 0xCC:
          std::memmove(d, s, n);
          break;
        case 0x00:
          std::memset(d, 0x00, n);
          break;
        case 0xFF:
          std::memset(d, 0xFF, n);
          break;
        // The pattern is looked up by picture position, not by distance from the rectangle's
        // corner, so clipping does not shift it.
        case 0xF0:
          for (std::size_t i = 0; i < n; ++i) d[i] = pattern.Index(L + static_cast<std::int32_t>(i), py);
          break;
        // For example 0x5A combines to pattern XOR destination: 0x0F and 0x3C give 0x33.
        default:
          for (std::size_t i = 0; i < n; ++i)
            d[i] = ApplyRop3(rop3, pattern.Index(L + static_cast<std::int32_t>(i), py), s[i], d[i]);
          break;
      }
    }
  }
}

// An operation that reads a source draws nothing here. A null brush stands for the colour nearest
// to white.
void CRenderSurface::PatternBlit(const CBrush* brush, std::int32_t left, std::int32_t top, std::int32_t width,
                                 std::int32_t height, std::uint8_t rop3) {
  std::lock_guard<std::mutex> lock(m_lock);
  RopBlitLocked(left, top, width, height, nullptr, 0, 0, 0, 0, 0, brush, rop3);
}

void CRenderSurface::ScreenCopy(std::int32_t sourceX, std::int32_t sourceY, std::int32_t x, std::int32_t y,
                                std::int32_t width, std::int32_t height, std::uint8_t rop3) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (width <= 0 || height <= 0) return;
  // Take the source area (clipped to the picture) into a temporary copy first,
  // so overlapping areas copy correctly.
  SurfaceRect area = RectOfSize(sourceX, sourceY, width, height).Intersect(Picture());
  if (area.IsEmpty()) return;
  // Cutting the source moves the destination too: sourceX -4, width 20 and x 10 leave a copy 16
  // wide that lands at x 14. The clip rectangle limits the destination alone; pixels outside it
  // can still be read.
  std::int32_t w = area.right - area.left, h = area.bottom - area.top;
  std::vector<std::uint8_t> copy(static_cast<std::size_t>(w) * h);
  for (std::int32_t row = 0; row < h; ++row) {
    // Reading the area is charged here, and the rows drawn are charged again in RopBlitLocked.
    ChargeLocked(static_cast<std::uint64_t>(w));
    std::memcpy(copy.data() + static_cast<std::size_t>(row) * w, Row(area.top + row) + area.left,
                static_cast<std::size_t>(w));
  }
  // The copy is a bitmap whose origin lies at (sourceX, sourceY).
  RopBlitLocked(Clamp32(std::int64_t{x} + (area.left - sourceX)), Clamp32(std::int64_t{y} + (area.top - sourceY)),
                w, h, copy.data(), w, w, h, 0, 0, nullptr, rop3);
}

void CRenderSurface::BlitCachedBitmap(const BitmapCacheEntry& entry, std::int32_t x, std::int32_t y,
                                      std::int32_t width, std::int32_t height, std::uint8_t rop3,
                                      std::int32_t sourceX, std::int32_t sourceY, const CBrush* brush) {
  std::lock_guard<std::mutex> lock(m_lock);
  std::int32_t bw = entry.width, bh = entry.height;
  // RopBlitLocked trusts the stated size, so an entry with fewer pixels than width times height is
  // skipped before it could be read past its end.
  if (entry.pixels.size() < static_cast<std::size_t>(bw) * bh) return;
  RopBlitLocked(x, y, width, height, entry.pixels.data(), bw, bw, bh, sourceX, sourceY, brush, rop3);
}

// The rows are packed without padding, and pixels must hold bitmapWidth * bitmapHeight bytes,
// since no buffer length is passed to check against.
void CRenderSurface::DrawBitmap(const std::uint8_t* pixels, std::int32_t bitmapWidth, std::int32_t bitmapHeight,
                                std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                std::uint8_t rop3) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!pixels || bitmapWidth <= 0 || bitmapHeight <= 0) return;
  RopBlitLocked(x, y, width, height, pixels, bitmapWidth, bitmapWidth, bitmapHeight, 0, 0, nullptr, rop3);
}

void CRenderSurface::FillSolid(const SurfaceRect& rect, std::uint8_t index) {
  std::lock_guard<std::mutex> lock(m_lock);
  // The changed area is taken after clipping, so a fill outside the clip rectangle marks and
  // charges nothing.
  SurfaceRect r = rect.Intersect(m_clip);
  if (r.IsEmpty()) return;
  AddChangedLocked(r);
  const auto n = static_cast<std::size_t>(r.right - r.left);
  for (std::int32_t y = r.top; y < r.bottom; ++y) {
    ChargeLocked(n);
    std::memset(Row(y) + r.left, index, n);
  }
}

void CRenderSurface::SaveBits(const SurfaceRect& rect, std::uint32_t position) {
  std::lock_guard<std::mutex> lock(m_lock);
  SurfaceRect r = rect.Intersect(m_clip);
  if (r.IsEmpty()) return;
  // Rows are stored one after another without padding, from byte offset position on. An area of 10
  // x 5 at position 100 needs 150 bytes; the sum is made in 64 bits so that it cannot wrap below
  // the limit.
  const std::uint64_t rowBytes = static_cast<std::uint64_t>(r.right - r.left);
  const std::uint64_t needed = std::uint64_t{position} + rowBytes * static_cast<std::uint64_t>(r.bottom - r.top);
  if (needed > kMaxSaveBuffer) ThrowHResult(E_BAD_UPDATE_DATA);
  // The buffer grows but does not shrink here, so areas saved earlier at other positions survive.
  if (m_saveBuffer.size() < needed) m_saveBuffer.resize(static_cast<std::size_t>(needed));
  std::uint8_t* out = m_saveBuffer.data() + position;
  for (std::int32_t y = r.top; y < r.bottom; ++y, out += rowBytes) {
    ChargeLocked(rowBytes);
    std::memcpy(out, Row(y) + r.left, rowBytes);
  }
}

// The layout follows the clipped rectangle, so the pixels come back in place when the rectangle
// and the clip match those of SaveBits.
void CRenderSurface::RestoreBits(const SurfaceRect& rect, std::uint32_t position) {
  std::lock_guard<std::mutex> lock(m_lock);
  SurfaceRect r = rect.Intersect(m_clip);
  if (r.IsEmpty()) return;
  const std::uint64_t rowBytes = static_cast<std::uint64_t>(r.right - r.left);
  const std::uint64_t needed = std::uint64_t{position} + rowBytes * static_cast<std::uint64_t>(r.bottom - r.top);
  // An area that reaches past what was saved leaves the picture as it is and is not marked as
  // changed.
  if (m_saveBuffer.size() < needed) return;
  AddChangedLocked(r);
  const std::uint8_t* in = m_saveBuffer.data() + position;
  for (std::int32_t y = r.top; y < r.bottom; ++y, in += rowBytes) {
    ChargeLocked(rowBytes);
    std::memcpy(Row(y) + r.left, in, rowBytes);
  }
}

void CRenderSurface::GlyphBlit(const GlyphCacheEntry& glyph, const SurfaceRect& clip, std::int32_t x,
                               std::int32_t y, std::uint8_t index) {
  std::lock_guard<std::mutex> lock(m_lock);
  // The glyph's origin is an offset from the text position; adding it in 64 bits keeps gx and gy
  // exact for the bit positions computed below.
  const std::int64_t gx = std::int64_t{x} + glyph.originX;
  const std::int64_t gy = std::int64_t{y} + glyph.originY;
  SurfaceRect box{Clamp32(gx), Clamp32(gy), Clamp32(gx + glyph.width), Clamp32(gy + glyph.height)};
  SurfaceRect r = clip.Intersect(m_clip).Intersect(box);
  if (r.IsEmpty()) return;
  AddChangedLocked(r);
  const std::size_t rowBytes = GlyphCacheEntry::RowBytes(glyph.width);
  for (std::int32_t py = r.top; py < r.bottom; ++py) {
    ChargeLocked(static_cast<std::uint64_t>(r.right - r.left));
    const std::size_t row = static_cast<std::size_t>(py - gy);
    // Glyph data that ends early stops the drawing at the first incomplete row.
    if ((row + 1) * rowBytes > glyph.bits.size()) break;
    const std::uint8_t* bits = glyph.bits.data() + row * rowBytes;
    std::uint8_t* d = Row(py);
    for (std::int32_t px = r.left; px < r.right; ++px) {
      const std::size_t bit = static_cast<std::size_t>(px - gx);
      // The leftmost pixel is the lowest bit of a byte: pixel 10 of a row is bit 2 of byte 1.
      // Clear bits leave the picture showing through.
      if ((bits[bit >> 3] >> (bit & 7)) & 1) d[px] = index;
    }
  }
}

// Draws from the first point up to but not including the end point, so a line whose points
// coincide draws nothing.
void CRenderSurface::LineLocked(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                std::uint8_t index, std::uint8_t rop2) {
  // Nothing can draw when the line's box misses the clip rectangle.
  const SurfaceRect bounds =
      SurfaceRect{std::min(x0, x1), std::min(y0, y1), Clamp32(std::int64_t{std::max(x0, x1)} + 1),
                  Clamp32(std::int64_t{std::max(y0, y1)} + 1)}
          .Intersect(m_clip);
  if (bounds.IsEmpty()) return;
  // Every step is work, drawn or not.
  const std::int64_t dx = std::abs(std::int64_t{x1} - x0), dy = -std::abs(std::int64_t{y1} - y0);
  // dy is held as a negative number, so -dy is the height. One pixel is visited per step along the
  // longer axis.
  const std::int64_t steps = std::max(dx, -dy);
  // The whole line is charged before its first pixel, unlike the blits, which charge by row.
  ChargeLocked(static_cast<std::uint64_t>(steps));
  AddChangedLocked(bounds);
  const SurfaceRect clip = m_clip;
  std::uint8_t* const top = Row(0);  // row y starts at top - y * stride
  const std::int64_t stride = m_stride;
  auto plot = [&](std::uint8_t& d) { d = ApplyRop2(rop2, index, d); };
  if (dy == 0) {
    // A horizontal line: only its pixels inside the clip rectangle, the end
    // point excluded.
    const std::int64_t from = std::max<std::int64_t>(x0 < x1 ? x0 : std::int64_t{x1} + 1, clip.left);
    // Both directions leave out the end point: 3 to 8 covers pixels 3 to 7, while 8 to 3 covers 4
    // to 8.
    const std::int64_t to = std::min<std::int64_t>(x0 < x1 ? x1 : std::int64_t{x0} + 1, clip.right);
    if (from >= to) return;
    // The row needs no check of its own: bounds was not empty, so y0 lies inside the clip
    // rectangle.
    std::uint8_t* d = top - y0 * stride;
    if (Rop2CopiesPen(rop2))
      std::memset(d + from, index, static_cast<std::size_t>(to - from));
    else
      for (std::int64_t x = from; x < to; ++x) plot(d[x]);
    return;
  }
  // Bresenham.
  const int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
  // For (0, 0) to (4, 2), dx is 4, dy is -2 and err starts at 2. The loop visits (0, 0), (1, 1),
  // (2, 1) and (3, 2), then stops before (4, 2).
  std::int64_t err = dx + dy;
  std::int64_t x = x0, y = y0;
  for (std::int64_t i = 0; i < steps; ++i) {
    // Testing each pixel, rather than shortening the line to the clip rectangle, makes a clipped
    // line hit exactly the pixels of the unclipped one.
    if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) plot(top[x - y * stride]);
    // Taken once before both tests, so that the change to err in the first does not affect the
    // second; when both hold, the step is diagonal.
    const std::int64_t e2 = 2 * err;
    if (e2 >= dy) { err += dy; x += stepX; }
    if (e2 <= dx) { err += dx; y += stepY; }
  }
}

void CRenderSurface::DrawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                              std::uint8_t index, std::uint8_t rop2) {
  std::lock_guard<std::mutex> lock(m_lock);
  LineLocked(x0, y0, x1, y1, index, rop2);
}

void CRenderSurface::DrawPolyline(const SurfacePoint* points, std::size_t count, std::uint8_t index,
                                  std::uint8_t rop2) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Each segment omits its end point and the next one starts with it, so an inner corner is not
  // drawn twice, which would undo itself under an inverting operation. Fewer than two points draw
  // nothing.
  for (std::size_t i = 1; i < count; ++i)
    LineLocked(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, index, rop2);
}

SurfaceRect CRenderSurface::PointerRectLocked() const {
  if (!m_hasPointer) return {};
  // The hot spot, not the corner, sits at the pointer position. Position 5 with hotX 8 and width
  // 32 spans -3 to 29 before the cut to the picture.
  const std::int32_t left = std::int32_t{m_pointerX} - m_pointer.hotX;
  const std::int32_t top = std::int32_t{m_pointerY} - m_pointer.hotY;
  return SurfaceRect{left, top, left + m_pointer.width, top + m_pointer.height}.Intersect(Picture());
}

SurfaceRect CRenderSurface::PointerRect() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return PointerRectLocked();
}

bool CRenderSurface::HasPointerShape() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_hasPointer;
}

void CRenderSurface::SetDrawPointer(bool draw) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_drawPointer = draw;
}

void CRenderSurface::MovePointer(std::uint16_t x, std::uint16_t y) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Mark the old place before the position changes and the new place after it, because
  // PointerRectLocked works from the current position. Without the first mark, the old image of
  // the pointer would stay on show.
  if (m_drawPointer) AddChangedLocked(PointerRectLocked());
  m_pointerX = x;
  m_pointerY = y;
  if (m_drawPointer) AddChangedLocked(PointerRectLocked());
}

void CRenderSurface::SetPointerShape(const PointerCacheEntry* entry) {
  std::lock_guard<std::mutex> lock(m_lock);
  // The old area is marked while the old shape still gives its size. A null entry, an empty one or
  // one of another depth then leaves the surface with no pointer.
  if (m_hasPointer) {
    AddChangedLocked(PointerRectLocked());
    m_hasPointer = false;
    m_pointer = {};
  }
  if (!entry || entry->width == 0 || entry->height == 0) return;
  if (entry->depth != 1 && entry->depth != 8 && entry->depth != 24) return;
  PointerIcon icon;
  icon.width = entry->width;
  icon.height = entry->height;
  icon.hotX = entry->hotX;
  icon.hotY = entry->hotY;
  const std::size_t count = static_cast<std::size_t>(icon.width) * icon.height;
  // Keep 1 with colour 0 leaves the pixel below unchanged in Blit, which is how missing data
  // becomes transparent.
  icon.keep.assign(count, 1);
  icon.colour.assign(count, 0);
  // Rows as sent: padded to 2 bytes. 1-bit shapes are stored top row first,
  // deeper ones bottom row first. Missing data counts as a transparent pixel.
  const std::size_t andStride = ((static_cast<std::size_t>(icon.width) + 15) / 16) * 2;
  // A row of 5 pixels at depth 24 has 120 bits, and (120 + 15) / 16 * 2 gives 16 bytes.
  const std::size_t xorStride = ((static_cast<std::size_t>(icon.width) * entry->depth + 15) / 16) * 2;
  const bool topDown = entry->depth == 1;
  for (std::int32_t y = 0; y < icon.height; ++y) {
    const std::size_t srcRow = static_cast<std::size_t>(topDown ? y : icon.height - 1 - y);
    for (std::int32_t x = 0; x < icon.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * icon.width + x;
      const std::size_t andByte = srcRow * andStride + static_cast<std::size_t>(x) / 8;
      if (andByte < entry->andData.size())
        icon.keep[i] = (entry->andData[andByte] >> (7 - (x & 7))) & 1;
      const std::size_t xorRow = srcRow * xorStride;
      std::uint32_t colour = 0;
      switch (entry->depth) {
        case 1: {
          const std::size_t b = xorRow + static_cast<std::size_t>(x) / 8;
          if (b < entry->xorData.size() && ((entry->xorData[b] >> (7 - (x & 7))) & 1)) colour = 0xFFFFFF;
          break;
        }
        // The palette is applied now, so a later SetPalette does not recolour this shape.
        case 8: {
          const std::size_t b = xorRow + static_cast<std::size_t>(x);
          if (b < entry->xorData.size()) colour = Rgb(m_palette[entry->xorData[b]]);
          break;
        }
        // The bytes are in the order blue, green, red. A pixel whose third byte is missing counts
        // as missing altogether.
        default: {
          const std::size_t b = xorRow + static_cast<std::size_t>(x) * 3;
          if (b + 2 < entry->xorData.size())
            colour = (std::uint32_t{entry->xorData[b + 2]} << 16) | (std::uint32_t{entry->xorData[b + 1]} << 8) |
                     entry->xorData[b];
          break;
        }
      }
      icon.colour[i] = colour;
    }
  }
  // The shape is built aside and moved in when finished, so a failed allocation leaves no
  // half-built pointer behind.
  m_pointer = std::move(icon);
  m_hasPointer = true;
  AddChangedLocked(PointerRectLocked());
}

void CRenderSurface::Blit(const PixelBuffer32& target, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, std::int32_t sourceX, std::int32_t sourceY) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!target.pixels || width <= 0 || height <= 0) return;
  // The part of the picture that is copied, and where it lands.
  std::int64_t sx = sourceX, sy = sourceY, tx = x, ty = y, w = width, h = height;
  // Applied to each axis in turn. Source -2, target 0 and length 10 become 0, 2 and 8. The second
  // correction can only raise s, so it does not undo the first.
  auto clipAxis = [](std::int64_t& s, std::int64_t& t, std::int64_t& n, std::int64_t sLimit, std::int64_t tLimit) {
    if (s < 0) { t -= s; n += s; s = 0; }
    if (t < 0) { s -= t; n += t; t = 0; }
    n = std::min({n, sLimit - s, tLimit - t});
  };
  clipAxis(sx, tx, w, m_width, target.width);
  clipAxis(sy, ty, h, m_height, target.height);
  if (w <= 0 || h <= 0) return;

  std::array<std::uint32_t, 256> lookup;
  // Built once per call, so the inner loop is one table lookup per pixel and palette changes take
  // effect at the next Blit.
  for (int i = 0; i < 256; ++i) lookup[i] = 0xFF000000u | Rgb(m_palette[i]);
  auto targetRow = [&](std::int64_t row) {
    // The target's stride counts bytes, not pixels, hence the step through a byte pointer.
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(target.pixels) + row * target.stride);
  };
  for (std::int64_t row = 0; row < h; ++row) {
    const std::uint8_t* s = Row(static_cast<std::int32_t>(sy + row)) + sx;
    std::uint32_t* d = targetRow(ty + row) + tx;
    for (std::int64_t i = 0; i < w; ++i) d[i] = lookup[s[i]];
  }

  // The pointer is drawn into the target and not into m_bits, so nothing has to be restored when
  // it moves.
  if (!m_drawPointer || !m_hasPointer) return;
  const SurfaceRect pointer = PointerRectLocked();
  // Rectangles that merely touch pass this test, but the loops below then have nothing to draw.
  if (pointer.IsEmpty() || pointer.left > sx + w || pointer.right < sx || pointer.top > sy + h || pointer.bottom < sy)
    return;
  // The icon sits at position - hot spot; only what falls in the copied part is drawn.
  const std::int64_t iconLeft = std::int64_t{m_pointerX} - m_pointer.hotX;
  const std::int64_t iconTop = std::int64_t{m_pointerY} - m_pointer.hotY;
  const std::int64_t left = std::max(iconLeft, sx), right = std::min(iconLeft + m_pointer.width, sx + w);
  const std::int64_t top = std::max(iconTop, sy), bottom = std::min(iconTop + m_pointer.height, sy + h);
  for (std::int64_t py = top; py < bottom; ++py) {
    std::uint32_t* d = targetRow(ty + (py - sy));
    for (std::int64_t px = left; px < right; ++px) {
      const std::size_t i = static_cast<std::size_t>((py - iconTop) * m_pointer.width + (px - iconLeft));
      std::uint32_t& pixel = d[tx + (px - sx)];
      // Keep 0 replaces the pixel with the icon's colour. Keep 1 combines the two by XOR, so
      // colour 0xFFFFFF inverts: 0xFF102030 becomes 0xFFEFDFCF. The final OR keeps the result
      // opaque.
      std::uint32_t value = m_pointer.keep[i] ? pixel : 0xFF000000u;
      pixel = (value ^ m_pointer.colour[i]) | 0xFF000000u;
    }
  }
}
