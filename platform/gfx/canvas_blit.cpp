// Block transfers of the canvas: raster operations, monochrome expansion
// and the stretch modes.

#include <algorithm>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/canvas_impl.h"
#include "platform/gfx/colors.h"
#include "platform/gfx/pixel_access.h"

namespace platform::gfx {

namespace {

// Copies, stretches and combines pixels onto the surface of a canvas. Except in the CopyRows
// shortcut, the source is first put into a SourcePixels buffer with the colour rules already
// applied, and Transfer then writes that buffer through the clip, sampling and combining as it
// goes. BitBlt and CopyRect lead into StretchBlt, which hands a reader to BlitFrom; PatBlt and
// MaskedStretch fill their buffers themselves and call Transfer directly. After writing, these
// paths call Touched, so that a canvas drawing on a working copy of its bitmap is marked as
// changed.
constexpr std::uint32_t kOutside = 0x01000000u;

// Kept per thread, so it needs no lock. ReadBitmap and CopyRows add to it; ReadImage does not, so
// copies from another canvas's image are not counted.
thread_local std::uint64_t t_bitmapPixelsRead = 0;

// Source pixels of a rectangle after the colour rules, as 0x00RRGGBB-free
// 0x00BBGGRR values; kOutside marks pixels outside the source.
struct SourcePixels {
  // The rectangle is in the source's own coordinates and may reach beyond the source, even to
  // negative positions.
  int x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<std::uint32_t> px;
  // Takes source coordinates, not buffer offsets, and does not check them: callers start from x0
  // and y0 and stay below w and h.
  std::uint32_t At(int x, int y) const {
    return px[static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x - x0)];
  }
};

struct ColorRules {
  Color text = kBlack;      // for 0 bits of a monochrome source
  Color background = kWhite;  // for 1 bits
  // Has no effect on a monochrome source, whose bits take the text and background colours in
  // either case.
  bool toMonochrome = false;  // a colour source going into a monochrome bitmap
  Color sourceBackground = kWhite;
};

// The buffer always has the full size asked for. Positions outside the bitmap keep kOutside, so
// later steps can index it without knowing the bitmap's bounds. sw and sh must be positive.
SourcePixels ReadBitmap(const Bitmap& bitmap, int sx, int sy, int sw, int sh, const ColorRules& rules) {
  t_bitmapPixelsRead += static_cast<std::uint64_t>(sw) * static_cast<std::uint64_t>(sh);
  SourcePixels out{sx, sy, sw, sh, {}};
  out.px.assign(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh), kOutside);
  const bool mono = bitmap.Monochrome();
  const Palette table = bitmap.ColorTable();
  const PixelFormat f = bitmap.Format();
  const Color text = ColorToRGB(rules.text), back = ColorToRGB(rules.background);
  const Color sourceBack = ColorToRGB(rules.sourceBackground);
  // Only the overlap with the bitmap is read. With sx = -2, sw = 5 and a bitmap 10 wide, x runs
  // from 0 to 2 and fills buffer columns 2 to 4; columns 0 and 1 stay kOutside.
  const int x1 = std::max(sx, 0), x2 = std::min(sx + sw, bitmap.Width());
  const int y1 = std::max(sy, 0), y2 = std::min(sy + sh, bitmap.Height());
  for (int y = y1; y < y2; ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    std::uint32_t* dst = out.px.data() + static_cast<std::size_t>(y - sy) * static_cast<std::size_t>(sw);
    // Direct colour needs neither the colour table nor the monochrome rules, so the bytes are
    // taken as they lie in memory: blue, green, red, with a fourth byte skipped in the 4-byte
    // formats.
    if (!rules.toMonochrome && (f == PixelFormat::Bit24 || f == PixelFormat::Bit32 || f == PixelFormat::Device)) {
      const int step = f == PixelFormat::Bit24 ? 3 : 4;
      const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x1) * step;
      for (int x = x1; x < x2; ++x, p += step) dst[x - sx] = MakeColor(p[2], p[1], p[0]);
      continue;
    }
    for (int x = x1; x < x2; ++x) {
      std::uint32_t v = detail::ReadRaw(row, x, f);
      if (mono) {
        v = v ? back : text;
      } else {
        // The index must become a colour before the comparison below, which works on colours and
        // not on table positions.
        if (detail::IsIndexFormat(f)) v = table.ColorAt(static_cast<int>(v));
        if (rules.toMonochrome) v = (v == sourceBack) ? kWhite : kBlack;
      }
      dst[x - sx] = v;
    }
  }
  return out;
}

// The counterpart of ReadBitmap for a canvas surface. Rows are read as 32-bit QRgb values, so the
// image must have 32-bit pixels; there is no monochrome expansion here, which is why StretchBlt
// sends monochrome canvases to ReadBitmap.
SourcePixels ReadImage(const QImage& image, int sx, int sy, int sw, int sh, const ColorRules& rules) {
  SourcePixels out{sx, sy, sw, sh, {}};
  out.px.assign(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh), kOutside);
  const Color sourceBack = ColorToRGB(rules.sourceBackground);
  const int x1 = std::max(sx, 0), x2 = std::min(sx + sw, image.width());
  const int y1 = std::max(sy, 0), y2 = std::min(sy + sh, image.height());
  for (int y = y1; y < y2; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    std::uint32_t* dst = out.px.data() + static_cast<std::size_t>(y - sy) * static_cast<std::size_t>(sw);
    for (int x = x1; x < x2; ++x) {
      std::uint32_t v = detail::FromRgb32(row[x]);
      if (rules.toMonochrome) v = (v == sourceBack) ? kWhite : kBlack;
      dst[x - sx] = v;
    }
  }
  return out;
}

// The span of source positions that destination position i of n covers
// when m source positions are stretched over n.
inline void Span(int i, int n, int m, int& first, int& last) {
  // Shrinking 10 positions to 4 gives the spans 0-2, 2-5, 5-7 and 7-10, end excluded: each source
  // position is used once, with no gaps. The product is formed in 64 bits because i * m can exceed
  // an int.
  first = static_cast<int>(static_cast<long long>(i) * m / n);
  last = static_cast<int>(static_cast<long long>(i + 1) * m / n);
  // When enlarging, a span can come out empty: for 2 positions over 4, i = 0 gives 0-0. It is
  // widened to one position, which stays below m because first does.
  if (last <= first) last = first + 1;
}

// Takes the source position under the centre of destination position i. For 10 over 4 this picks
// 1, 3, 6 and 8; for 2 over 4 it picks 0, 0, 1 and 1. The result stays below m as long as i is
// below n.
inline int Nearest(int i, int n, int m) { return static_cast<int>((2LL * i + 1) * m / (2LL * n)); }

// Gives the one source value for destination position (dx, dy), or kOutside when there is nothing
// to draw there. Pixels are merged only if at least one axis shrinks and the mode is not
// ColorOnColor; otherwise the nearest pixel is taken.
std::uint32_t Sample(const SourcePixels& src, int dx, int dy, int dw, int dh, StretchMode mode) {
  const bool shrinkX = src.w > dw, shrinkY = src.h > dh;
  if (mode == StretchMode::ColorOnColor || (!shrinkX && !shrinkY)) {
    const int sx = src.w == dw ? dx : Nearest(dx, dw, src.w);
    const int sy = src.h == dh ? dy : Nearest(dy, dh, src.h);
    return src.At(src.x0 + sx, src.y0 + sy);
  }
  int fx, lx, fy, ly;
  Span(dx, dw, src.w, fx, lx);
  Span(dy, dh, src.h, fy, ly);
  // The start value must not affect the result: all ones for the AND of BlackOnWhite, which keeps
  // dark pixels, and zero for the OR of WhiteOnBlack, which keeps bright ones.
  std::uint32_t acc = mode == StretchMode::BlackOnWhite ? 0xFFFFFFu : 0u;
  long long r = 0, g = 0, b = 0, n = 0;
  for (int y = fy; y < ly; ++y) {
    for (int x = fx; x < lx; ++x) {
      const std::uint32_t v = src.At(src.x0 + x, src.y0 + y);
      // Positions outside the source do not count, so at the edge a halftone average is taken over
      // real pixels only and is not darkened.
      if (v & kOutside) continue;
      ++n;
      if (mode == StretchMode::BlackOnWhite) acc &= v;
      else if (mode == StretchMode::WhiteOnBlack) acc |= v;
      else {
        r += RedOf(v);
        g += GreenOf(v);
        b += BlueOf(v);
      }
    }
  }
  if (n == 0) return kOutside;
  if (mode == StretchMode::Halftone) {
    // Adding n / 2 rounds to nearest: a sum of 5 over 2 pixels gives (5 + 1) / 2 = 3, not 2.
    return MakeColor(static_cast<int>((r + n / 2) / n), static_cast<int>((g + n / 2) / n),
                     static_cast<int>((b + n / 2) / n));
  }
  return acc;
}

}  // namespace

namespace {

struct BlitTarget {
  QImage* surface;
  const std::optional<Region>* clip;
};

// Writes src over dest, both in device terms. dest is the whole, uncut rectangle, because sampling
// positions are counted from its corner; cutting a stretched dest beforehand would change which
// source pixels are picked. mask may be null.
void Transfer(const BlitTarget& target, const QRect& dest, const SourcePixels& src, StretchMode mode, RasterOp op,
              const SourcePixels* mask) {
  const QRect bounded = dest.intersected(target.surface->rect());
  if (bounded.isEmpty()) return;
  std::vector<QRect> pieces;
  if (*target.clip) {
    // The rectangles of a region do not overlap, so an operation such as SrcInvert, which would
    // undo itself when applied twice, meets each pixel once.
    for (const QRect& r : (*target.clip)->impl().region) {
      const QRect p = r.intersected(bounded);
      if (!p.isEmpty()) pieces.push_back(p);
    }
  } else {
    pieces.push_back(bounded);
  }
  const int dw = dest.width(), dh = dest.height();
  if (!mask && src.w == dw && src.h == dh) {
    // Same size: pixel for pixel.
    for (const QRect& p : pieces) {
      // The bottom and right of a QRect are the last row and column inside it, hence <= here and
      // in the loops below.
      for (int y = p.top(); y <= p.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(target.surface->scanLine(y));
        const std::uint32_t* from = src.px.data() + static_cast<std::size_t>(y - dest.top()) * static_cast<std::size_t>(src.w) +
                                    static_cast<std::size_t>(p.left() - dest.left());
        for (int x = p.left(); x <= p.right(); ++x, ++from) {
          const std::uint32_t s = *from;
          // Skipped before the operation is looked at, so even one that ignores the source, such
          // as Blackness or DstInvert, leaves the target alone where there is no source pixel.
          if (s & kOutside) continue;
          // The inverting operations also set bits above the colour, for example NotSrcCopy turns
          // 0 into 0xFFFFFFFF, so the result is cut back to 24 bits.
          row[x] = op == RasterOp::SrcCopy ? detail::Rgb32(s)
                                           : detail::Rgb32(detail::ApplyRop(op, detail::FromRgb32(row[x]), s) & 0xFFFFFFu);
        }
      }
    }
    return;
  }
  for (const QRect& p : pieces) {
    for (int y = p.top(); y <= p.bottom(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(target.surface->scanLine(y));
      for (int x = p.left(); x <= p.right(); ++x) {
        const int ix = x - dest.left(), iy = y - dest.top();
        if (mask) {
          // The mask is sampled by its own size with Nearest, whatever the stretch mode.
          // MaskedStretch reads mask and source from the same rectangle and passes ColorOnColor,
          // so both pick the same position.
          const std::uint32_t m = mask->At(mask->x0 + (mask->w == dw ? ix : Nearest(ix, dw, mask->w)),
                                           mask->y0 + (mask->h == dh ? iy : Nearest(iy, dh, mask->h)));
          if ((m & kOutside) || (m & 0xFFFFFFu) == 0xFFFFFFu) continue;
        }
        const std::uint32_t s = Sample(src, ix, iy, dw, dh, mode);
        if (s & kOutside) continue;
        const std::uint32_t d = detail::FromRgb32(row[x]);
        row[x] = detail::Rgb32(detail::ApplyRop(op, d, s) & 0xFFFFFFu);
      }
    }
  }
}

}  // namespace

namespace {

// For a copy at the same size only the visible part of the source is read:
// the destination is cut to the surface and the clip, the source with it.
// false when nothing is visible.
bool CutToVisible(const QImage& surface, const std::optional<Region>& clip, QRect& dest, int& sx, int& sy, int& sw,
                  int& sh) {
  // When stretching, nothing is cut, since the share of each destination pixel depends on the full
  // sizes; Transfer does the clipping then.
  if (sw != dest.width() || sh != dest.height()) return true;
  QRect visible = dest.intersected(surface.rect());
  // Only the bounding box of the clip is used, which keeps the source one rectangle; Transfer and
  // CopyRows still go through the exact pieces.
  if (clip) visible = visible.intersected(clip->impl().region.boundingRect());
  if (visible.isEmpty()) return false;
  // For dest starting at -5 with sx = 0, the visible part starts at 0 and sx becomes 5, so the
  // same source pixel still lands on the same target pixel. sw and sh follow dest, and the copy
  // stays same-size.
  sx += visible.left() - dest.left();
  sy += visible.top() - dest.top();
  sw = visible.width();
  sh = visible.height();
  dest = visible;
  return true;
}

}  // namespace

void Canvas::StretchBlt(int x, int y, int width, int height, const Bitmap& source, int sx, int sy, int sw, int sh,
                        RasterOp op) {
  // The shortcut is limited to copies that need no colour rule, raster operation or sampling. The
  // canvas's own bitmap is left out because source and target may overlap: the general path
  // buffers the source before writing.
  if (op == RasterOp::SrcCopy && sw == width && sh == height && &source != impl_->bitmap &&
      (source.Format() == PixelFormat::Device || source.Format() == PixelFormat::Bit32) &&
      !(impl_->bitmap && impl_->bitmap->Monochrome())) {
    CopyRows(x, y, width, height, source, sx, sy);
    return;
  }
  ColorRules rules{textColor_, bkColor_, impl_->bitmap && impl_->bitmap->Monochrome(), kWhite};
  // A canvas copying from its own bitmap follows the rule for a canvas source, so its own
  // background colour is the one that turns white.
  if (&source == impl_->bitmap) rules.sourceBackground = bkColor_;
  BlitFrom(x, y, width, height, sx, sy, sw, sh, op,
           [&](int rx, int ry, int rw, int rh) { return ReadBitmap(source, rx, ry, rw, rh, rules); });
}

void Canvas::StretchBlt(int x, int y, int width, int height, Canvas& source, int sx, int sy, int sw, int sh,
                        RasterOp op) {
  const ColorRules rules{textColor_, bkColor_, impl_->bitmap && impl_->bitmap->Monochrome(), source.bkColor_};
  // sx and sy are logical coordinates of the source canvas. This shift turns them into pixel
  // positions and is added in the reader, after BlitFrom may have cut them.
  const int sdx = source.viewportOrg_.X - source.windowOrg_.X, sdy = source.viewportOrg_.Y - source.windowOrg_.Y;
  BlitFrom(x, y, width, height, sx, sy, sw, sh, op, [&](int rx, int ry, int rw, int rh) {
    if (source.impl_->bitmap && source.impl_->bitmap->Monochrome()) {
      // Reading goes to the bitmap itself here, so drawing still held in the working copy has to
      // be written back first.
      source.FlushWorkingCopy();
      return ReadBitmap(*source.impl_->bitmap, rx + sdx, ry + sdy, rw, rh, rules);
    }
    QImage* image = source.impl_->Surface();
    // A measuring canvas has no pixels. A buffer full of kOutside makes Transfer leave the target
    // as it is.
    if (!image) return SourcePixels{rx, ry, rw, rh, std::vector<std::uint32_t>(static_cast<std::size_t>(rw) * static_cast<std::size_t>(rh), kOutside)};
    return ReadImage(*image, rx + sdx, ry + sdy, rw, rh, rules);
  });
}

// Shared frame of both StretchBlt forms. read receives the source rectangle after cutting and
// gives back a buffer of exactly that size. Zero or negative sizes draw nothing; they do not
// mirror the picture.
template <typename Reader>
void Canvas::BlitFrom(int x, int y, int width, int height, int sx, int sy, int sw, int sh, RasterOp op,
                      const Reader& read) {
  QImage* s = impl_->Surface();
  if (!s || width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return;
  const int dx = viewportOrg_.X - windowOrg_.X, dy = viewportOrg_.Y - windowOrg_.Y;
  QRect dest = detail::DeviceRect(x, y, width, height, dx, dy);
  if (!CutToVisible(*s, clip_, dest, sx, sy, sw, sh)) return;
  // Tested after the cut, so a same-size copy is limited by what is visible, while a stretch is
  // limited by its whole source.
  if (static_cast<long long>(sw) * sh > kMaxPicturePixels) return;
  const SourcePixels src = read(sx, sy, sw, sh);
  s = impl_->Surface();  // reading may have synchronised this canvas's own bitmap
  Transfer(BlitTarget{s, &clip_}, dest, src, stretchMode_, op, nullptr);
  impl_->Touched();
}

// A plain copy from a 32-bit bitmap at the same size: whole rows, as the
// general path would give them pixel by pixel (pixels outside the source
// leave the target as it is).
std::uint64_t Canvas::BitmapPixelsRead() { return t_bitmapPixelsRead; }

void Canvas::CopyRows(int x, int y, int width, int height, const Bitmap& source, int sx, int sy) {
  QImage* s = impl_->Surface();
  if (!s || width <= 0 || height <= 0) return;
  t_bitmapPixelsRead += static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  const int dx = viewportOrg_.X - windowOrg_.X, dy = viewportOrg_.Y - windowOrg_.Y;
  QRect dest = detail::DeviceRect(x, y, width, height, dx, dy);
  int sw = width, sh = height;
  if (!CutToVisible(*s, clip_, dest, sx, sy, sw, sh)) return;
  // The source's own bounds, moved onto the target.
  const QRect sourceArea = QRect(dest.left() - sx, dest.top() - sy, source.Width(), source.Height()).intersected(dest);
  std::vector<QRect> pieces;
  if (clip_) {
    for (const QRect& r : clip_->impl().region) {
      const QRect p = r.intersected(sourceArea);
      if (!p.isEmpty()) pieces.push_back(p);
    }
  } else if (!sourceArea.isEmpty()) {
    pieces.push_back(sourceArea);
  }
  for (const QRect& p : pieces) {
    for (int ty = p.top(); ty <= p.bottom(); ++ty) {
      // With dest.left() = 10, sx = 3 and a source 5 wide, the source lies on columns 7 to 11 and
      // the piece on 10 to 11, which reads source columns 3 and 4.
      const auto* from = reinterpret_cast<const std::uint32_t*>(source.ScanLine(ty - dest.top() + sy)) +
                         (p.left() - dest.left() + sx);
      auto* row = reinterpret_cast<QRgb*>(s->scanLine(ty)) + p.left();
      // The top byte of the source is not taken over: it is forced to 0xFF, as Rgb32 does for
      // pixels on the general path.
      for (int i = 0, n = p.width(); i < n; ++i) row[i] = from[i] | 0xFF000000u;
    }
  }
  impl_->Touched();
}

void Canvas::BitBlt(int x, int y, int width, int height, const Bitmap& source, int sx, int sy, RasterOp op) {
  StretchBlt(x, y, width, height, source, sx, sy, width, height, op);
}

void Canvas::BitBlt(int x, int y, int width, int height, Canvas& source, int sx, int sy, RasterOp op) {
  StretchBlt(x, y, width, height, source, sx, sy, width, height, op);
}

void Canvas::PatBlt(const Rect& r, RasterOp op) {
  QImage* s = impl_->Surface();
  if (!s || r.IsEmpty()) return;
  // The brush is a source of one pixel that Transfer stretches over the rectangle: Nearest gives 0
  // at each position when m is 1. A clear brush becomes kOutside, so nothing changes, whatever the
  // operation.
  SourcePixels src{0, 0, 1, 1, {brush_.Style == BrushStyle::Clear ? kOutside : ColorToRGB(brush_.Color)}};
  const int dx = viewportOrg_.X - windowOrg_.X, dy = viewportOrg_.Y - windowOrg_.Y;
  Transfer(BlitTarget{s, &clip_}, detail::DeviceRect(r.Left, r.Top, static_cast<long long>(r.Right) - r.Left, static_cast<long long>(r.Bottom) - r.Top, dx, dy), src,
           StretchMode::ColorOnColor, op, nullptr);
  impl_->Touched();
}

void Canvas::Draw(int x, int y, const Bitmap& bitmap) {
  StretchDraw(Rect{x, y, x + bitmap.Width(), y + bitmap.Height()}, bitmap);
}

void Canvas::StretchDraw(const Rect& r, const Bitmap& bitmap) {
  if (bitmap.Empty()) return;
  const Rect all{0, 0, bitmap.Width(), bitmap.Height()};
  if (bitmap.Transparent()) {
    // CopyMode plays no part for a transparent bitmap: MaskedStretch copies with SrcCopy.
    MaskedStretch(r, bitmap, bitmap.Mask(), all);
    return;
  }
  StretchBlt(r.Left, r.Top, r.Width(), r.Height(), bitmap, 0, 0, bitmap.Width(), bitmap.Height(), CopyMode);
}

void Canvas::CopyRect(const Rect& dest, Canvas& source, const Rect& sourceRect) {
  // sourceRect is in the logical coordinates of the source canvas; rectangles of different sizes
  // stretch by this canvas's stretch mode.
  StretchBlt(dest.Left, dest.Top, dest.Width(), dest.Height(), source, sourceRect.Left, sourceRect.Top,
             sourceRect.Width(), sourceRect.Height(), CopyMode);
}

void Canvas::MaskedStretch(const Rect& dest, const Bitmap& source, const Bitmap& mask, const Rect& sourceRect) {
  QImage* s = impl_->Surface();
  if (!s || dest.IsEmpty() || sourceRect.IsEmpty()) return;
  if (static_cast<long long>(sourceRect.Width()) * sourceRect.Height() > kMaxPicturePixels) return;
  // Black and white are fixed here, so a monochrome source does not take on the canvas's text and
  // background colours.
  const ColorRules rules{kBlack, kWhite, impl_->bitmap && impl_->bitmap->Monochrome(), kWhite};
  const SourcePixels src = ReadBitmap(source, sourceRect.Left, sourceRect.Top, sourceRect.Width(),
                                      sourceRect.Height(), rules);
  // The 1 bits of a monochrome mask must come out white, the value Transfer takes as keeping the
  // destination; the canvas's own colours could break that.
  const ColorRules maskRules{kBlack, kWhite, false, kWhite};
  const SourcePixels maskPixels = ReadBitmap(mask, sourceRect.Left, sourceRect.Top, sourceRect.Width(),
                                             sourceRect.Height(), maskRules);
  // The surface is asked for again because source or mask may be this canvas's own bitmap, and
  // reading it may have synchronised the working copy.
  s = impl_->Surface();
  const int dx = viewportOrg_.X - windowOrg_.X, dy = viewportOrg_.Y - windowOrg_.Y;
  Transfer(BlitTarget{s, &clip_}, detail::DeviceRect(dest.Left, dest.Top, static_cast<long long>(dest.Right) - dest.Left, static_cast<long long>(dest.Bottom) - dest.Top, dx, dy), src,
           StretchMode::ColorOnColor, RasterOp::SrcCopy, &maskPixels);
  impl_->Touched();
}

}  // namespace platform::gfx
