/*
 * Draws lines, rectangles, ellipses, polygons and paths onto the 32-bit pixels of a Bitmap or of a
 * QImage owned by the caller. Drawing code asks Impl::Surface for the pixels, moves logical
 * coordinates by the viewport origin minus the window origin, and keeps to the clip region, which
 * is held in device coordinates. For a bitmap in another format the surface is a converted copy,
 * and what is drawn reaches the bitmap through FlushWorkingCopy. Paths are recorded in logical
 * coordinates between BeginPath and EndPath and drawn by StrokePath, whose single path slot LineTo
 * and Rectangle also borrow for wide pens.
 */
#include "platform/gfx/canvas.h"

#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas_impl.h"
#include "platform/gfx/colors.h"
#include "platform/gfx/font_engine.h"

namespace platform::gfx {

using detail::Rgb32;
using detail::FromRgb32;

// One level of the SaveDC stack. The surface and the path are not part of it, so restoring a level
// neither undoes drawing nor brings back a path.
struct Canvas::SavedState {
  Pen pen;
  Brush brush;
  Font font;
  Color textColor;
  Color bkColor;
  BackgroundMode bkMode;
  unsigned textAlign;
  StretchMode stretchMode;
  RasterOp copyMode;
  int justifyExtra;
  int justifyCount;
  int justifyOdd;
  Point position;
  Point windowOrg;
  Point viewportOrg;
  // An empty optional means no clipping, which differs from an empty region, where nothing is
  // drawn.
  std::optional<Region> clip;
  // Only the pointer is saved, so the palette must still exist when the level is restored.
  const Palette* palette;
};

// Gives the image to draw on, or null when there is none, which callers must check. The image for
// a bitmap is made at first use and reused until DropWorkingCopy clears valid.
QImage* Canvas::Impl::Surface() {
  if (external) return external->isNull() ? nullptr : external;
  if (!bitmap || bitmap->Empty()) return nullptr;
  if (!valid) {
    const PixelFormat f = bitmap->Format();
    if (f == PixelFormat::Device || f == PixelFormat::Bit32) {
      // This image lies directly over the bitmap's memory, so drawing needs no copying back. It
      // must be dropped before that memory is freed or moved.
      working = QImage(bitmap->RawBits(), bitmap->Width(), bitmap->Height(),
                       static_cast<qsizetype>(bitmap->Stride()), QImage::Format_RGB32);
      wraps = true;
    } else {
      working = detail::ToImage(*bitmap);
      wraps = false;
    }
    valid = true;
    dirty = false;
  }
  return &working;
}

Canvas::Canvas() : impl_(std::make_unique<Impl>()) {}

// The canvas keeps a plain pointer, so the bitmap has to outlive its use here.
Canvas::Canvas(Bitmap& target) : impl_(std::make_unique<Impl>()) { impl_->bitmap = &target; }

Canvas::Canvas(QImage* target) : impl_(std::make_unique<Impl>()) {
  // Drawing works on 32-bit pixels; another format is converted once.
  if (target && !target->isNull() && target->format() != QImage::Format_RGB32 &&
      target->format() != QImage::Format_ARGB32 && target->format() != QImage::Format_ARGB32_Premultiplied) {
    *target = target->convertToFormat(QImage::Format_RGB32);
  }
  // The caller keeps ownership. Any conversion above was assigned to the caller's own image, so
  // drawing shows up there.
  impl_->external = target;
}

Canvas::~Canvas() = default;

// Makes a second canvas on the same pixels, with its own pen, clip and origins rather than those
// of the other canvas.
std::unique_ptr<Canvas> Canvas::OnSameSurface(Canvas& other) {
  if (other.impl_->external) return std::make_unique<Canvas>(other.impl_->external);
  Bitmap* bitmap = other.impl_->bitmap;
  if (bitmap && !bitmap->Empty() &&
      (bitmap->Format() == PixelFormat::Device || bitmap->Format() == PixelFormat::Bit32)) {
    // Both draw on the bitmap's own pixels (see Impl::Surface): what one
    // draws the other sees, with no copy to flush.
    return std::make_unique<Canvas>(*bitmap);
  }
  // In other formats each canvas would have a separate converted copy, and the one flushed last
  // would overwrite the other's drawing.
  return nullptr;
}

// Writes back only a converted copy that has been drawn on; a wrapping image has already changed
// the bitmap. The copy stays valid for further drawing.
void Canvas::FlushWorkingCopy() {
  if (impl_->bitmap && impl_->valid && impl_->dirty && !impl_->wraps) {
    detail::StoreImage(*impl_->bitmap, impl_->working);
  }
  impl_->dirty = false;
}

// Drawing not yet flushed is lost here, so call FlushWorkingCopy first if it matters. The next
// Surface call builds the image again from the bitmap.
void Canvas::DropWorkingCopy() {
  impl_->working = QImage();
  impl_->valid = false;
  impl_->dirty = false;
  impl_->wraps = false;
}

void Canvas::SetFont(const Font& font) {
  font_ = font;
  // The font brings its own text colour, so a SetTextColor made before SetFont is overridden.
  textColor_ = font.Color;
}

// These setters return the previous value, so a caller can put it back later.
Color Canvas::SetTextColor(Color c) { return std::exchange(textColor_, c); }
Color Canvas::SetBkColor(Color c) { return std::exchange(bkColor_, c); }
BackgroundMode Canvas::SetBkMode(BackgroundMode mode) { return std::exchange(bkMode_, mode); }
unsigned Canvas::SetTextAlign(unsigned flags) { return std::exchange(textAlign_, flags); }
StretchMode Canvas::SetStretchBltMode(StretchMode mode) { return std::exchange(stretchMode_, mode); }

void Canvas::SetTextJustification(int extra, int breakCount) {
  // A break count of 0 must be caught here, before it is used as a divisor below.
  if (breakCount <= 0 || extra == 0) {
    justifyExtra_ = 0;
    justifyCount_ = 0;
    justifyOdd_ = 0;
  } else {
    justifyExtra_ = extra;
    justifyCount_ = breakCount;
    // The part that does not divide evenly among the breaks: 10 extra pixels over 4 breaks leave
    // 2.
    justifyOdd_ = extra % breakCount;
  }
}

Point Canvas::MoveTo(int x, int y) {
  const Point old = position_;
  position_ = Point{x, y};
  // While a path is being recorded, a move also starts a new figure in it.
  if (impl_->pathOpen) impl_->path.moveTo(x, y);
  return old;
}

Point Canvas::SetWindowOrg(int x, int y) { return std::exchange(windowOrg_, Point{x, y}); }
Point Canvas::SetViewportOrg(int x, int y) { return std::exchange(viewportOrg_, Point{x, y}); }

int Canvas::BitsPerPixel() const {
  // A bitmap reports its own format, not the 32 bits of a working copy. Without a bitmap the
  // display's depth is given.
  if (impl_->bitmap) return impl_->bitmap->BitsPerPixel();
  return DisplayDepth();
}

Size Canvas::DeviceSize() const {
  if (impl_->bitmap) return Size{impl_->bitmap->Width(), impl_->bitmap->Height()};
  if (impl_->external) return Size{impl_->external->width(), impl_->external->height()};
  return Size{};
}

// ---------------------------------------------------------------- clipping

void Canvas::SelectClipRegion(const Region* region) {
  // The region is copied and taken as device coordinates, with no origin shift, unlike the two
  // rectangle methods below. Null removes the clipping.
  if (region) clip_ = *region;
  else clip_.reset();
}

void Canvas::IntersectClipRect(const Rect& logical) {
  // The shift from logical to device coordinates: with a window origin of 10 and a viewport origin
  // of 3, logical 12 becomes device 5.
  const int dx = viewportOrg_.X - windowOrg_.X, dy = viewportOrg_.Y - windowOrg_.Y;
  const Region r = Region::FromRect(Rect{logical.Left + dx, logical.Top + dy, logical.Right + dx, logical.Bottom + dy});
  if (clip_) clip_ = clip_->Intersected(r);
  else {
    // Having no clip means the whole surface, so that is what the rectangle is cut against.
    const Size s = DeviceSize();
    clip_ = Region::FromRect(Rect{0, 0, s.Width, s.Height}).Intersected(r);
  }
}

void Canvas::ExcludeClipRect(const Rect& logical) {
  const int dx = viewportOrg_.X - windowOrg_.X, dy = viewportOrg_.Y - windowOrg_.Y;
  const Region r = Region::FromRect(Rect{logical.Left + dx, logical.Top + dy, logical.Right + dx, logical.Bottom + dy});
  // Subtracting needs a region to start from, so a missing clip first becomes the full surface.
  if (!clip_) {
    const Size s = DeviceSize();
    clip_ = Region::FromRect(Rect{0, 0, s.Width, s.Height});
  }
  clip_ = clip_->Subtracted(r);
}

// Cuts the clip to the surface in device coordinates, then takes the origin shift off again, so
// the result can be compared with logical coordinates.
Rect Canvas::ClipRect() const {
  const Size s = DeviceSize();
  Rect device{0, 0, s.Width, s.Height};
  if (clip_) {
    const Rect b = clip_->Intersected(Region::FromRect(device)).Bounds();
    device = b;
  }
  const int dx = viewportOrg_.X - windowOrg_.X, dy = viewportOrg_.Y - windowOrg_.Y;
  return Rect{device.Left - dx, device.Top - dy, device.Right - dx, device.Bottom - dy};
}

Canvas::SavedState Canvas::CaptureState() const {
  // The values are matched to the fields of SavedState by position. Keep both lists in the same
  // order, since neighbouring fields of one type could be swapped without a compile error.
  return SavedState{pen_,         brush_,        font_,        textColor_, bkColor_,  bkMode_,
                    textAlign_,   stretchMode_,  CopyMode,     justifyExtra_, justifyCount_, justifyOdd_, position_,
                    windowOrg_,   viewportOrg_,  clip_,        palette_};
}

void Canvas::ApplyState(const SavedState& s) {
  pen_ = s.pen;
  brush_ = s.brush;
  font_ = s.font;
  textColor_ = s.textColor;
  bkColor_ = s.bkColor;
  bkMode_ = s.bkMode;
  textAlign_ = s.textAlign;
  stretchMode_ = s.stretchMode;
  CopyMode = s.copyMode;
  justifyExtra_ = s.justifyExtra;
  justifyCount_ = s.justifyCount;
  justifyOdd_ = s.justifyOdd;
  position_ = s.position;
  windowOrg_ = s.windowOrg;
  viewportOrg_ = s.viewportOrg;
  clip_ = s.clip;
  palette_ = s.palette;
}

// The returned number is the new stack depth, counted from 1, and RestoreDC accepts it as a
// positive argument.
int Canvas::SaveDC() {
  saved_.push_back(CaptureState());
  return static_cast<int>(saved_.size());
}

// A negative argument counts back from the newest level, a positive one names a level from SaveDC.
// With three levels saved, -1 picks index 2 and 2 picks index 1. Zero or a level out of range
// fails and changes nothing.
bool Canvas::RestoreDC(int saved) {
  if (saved_.empty()) return false;
  std::size_t index;
  if (saved < 0) {
    // Widening before the negation keeps it defined for the lowest int.
    const std::size_t back = static_cast<std::size_t>(-static_cast<long long>(saved));
    if (back > saved_.size()) return false;
    index = saved_.size() - back;
  } else {
    if (saved == 0 || static_cast<std::size_t>(saved) > saved_.size()) return false;
    index = static_cast<std::size_t>(saved) - 1;
  }
  ApplyState(saved_[index]);
  // The restored level and those saved after it are removed, so their numbers no longer refer to
  // them.
  saved_.resize(index);
  return true;
}

// The palette is borrowed, not copied, and must live for as long as it is selected.
const Palette* Canvas::SelectPalette(const Palette* palette, bool /*background*/) {
  return std::exchange(palette_, palette);
}

int Canvas::RealizePalette() { return palette_ ? palette_->Count() : 0; }

// ---------------------------------------------------------------- pixels

namespace {

// Device rectangles to draw in: the area cut to the surface and the clip.
std::vector<QRect> Pieces(const QImage& surface, const std::optional<Region>& clip, const QRect& area) {
  std::vector<QRect> out;
  // This cut is what allows callers to write to scan lines without checking bounds themselves.
  const QRect bounded = area.intersected(surface.rect());
  if (bounded.isEmpty()) return out;
  if (!clip) {
    out.push_back(bounded);
    return out;
  }
  // The rectangles of a QRegion do not overlap, so a pixel appears in at most one piece.
  for (const QRect& r : clip->impl().region) {
    const QRect piece = r.intersected(bounded);
    if (!piece.isEmpty()) out.push_back(piece);
  }
  return out;
}

// The combining modes work on the 24 colour bits and set the top byte to 0xFF, which keeps the
// pixel opaque. Applying Xor twice with the same pen restores the colour.
QRgb ApplyPenMode(PenMode mode, QRgb dest, QRgb pen) {
  switch (mode) {
    case PenMode::Copy: return pen;
    case PenMode::Not: return 0xFF000000u | (~dest & 0xFFFFFFu);
    case PenMode::Xor: return 0xFF000000u | ((dest ^ pen) & 0xFFFFFFu);
    case PenMode::MergePen: return 0xFF000000u | ((dest | pen) & 0xFFFFFFu);
    case PenMode::MaskPen: return 0xFF000000u | (dest & pen & 0xFFFFFFu);
  }
  return pen;
}

// On/off pattern of a cosmetic styled pen, in pixels.
std::vector<int> CosmeticPattern(PenStyle style) {
  // Lengths alternate between on and off, starting with on, and the lists have an even length
  // because LinePlotter decides by the parity of the index. An empty list means a solid line.
  switch (style) {
    case PenStyle::Dash: return {18, 6};
    case PenStyle::Dot: return {3, 3};
    case PenStyle::DashDot: return {9, 6, 3, 6};
    case PenStyle::DashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

}  // namespace

void Canvas::FillRect(const Rect& r) {
  if (brush_.Style == BrushStyle::Clear) return;
  FillRect(r, brush_.Color);
}

void Canvas::FillRect(const Rect& r, Color c) {
  QImage* s = impl_->Surface();
  if (!s || r.IsEmpty()) return;
  const int dx = viewportOrg_.X - windowOrg_.X, dy = viewportOrg_.Y - windowOrg_.Y;
  const QRgb v = Rgb32(ColorToRGB(c));
  // The size is computed in 64 bits because Right - Left can exceed an int when the edges lie far
  // apart.
  for (const QRect& p : Pieces(*s, clip_, detail::DeviceRect(r.Left, r.Top, static_cast<long long>(r.Right) - r.Left, static_cast<long long>(r.Bottom) - r.Top, dx, dy))) {
    for (int y = p.top(); y <= p.bottom(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(s->scanLine(y));
      // QRect's right edge is inclusive, hence the + 1 for the end of the range.
      std::fill(row + p.left(), row + p.right() + 1, v);
    }
  }
  impl_->Touched();
}

// Four strips one pixel thick, lying inside the rectangle. Corners are filled twice, which does
// not matter for a plain colour.
void Canvas::FrameRect(const Rect& r, Color c) {
  if (r.IsEmpty()) return;
  FillRect(Rect{r.Left, r.Top, r.Right, r.Top + 1}, c);
  FillRect(Rect{r.Left, r.Bottom - 1, r.Right, r.Bottom}, c);
  FillRect(Rect{r.Left, r.Top, r.Left + 1, r.Bottom}, c);
  FillRect(Rect{r.Right - 1, r.Top, r.Right, r.Bottom}, c);
}

Color Canvas::GetPixel(int x, int y) const {
  QImage* s = impl_->Surface();
  // Here dx and dy are the device position itself, not a shift. The clip is not consulted, and
  // positions outside the surface give 0xFFFFFFFF.
  const int dx = x + viewportOrg_.X - windowOrg_.X, dy = y + viewportOrg_.Y - windowOrg_.Y;
  if (!s || !s->rect().contains(dx, dy)) return 0xFFFFFFFF;
  return FromRgb32(reinterpret_cast<const QRgb*>(s->constScanLine(dy))[dx]);
}

// Going through a one-pixel FillRect applies the origins and the clip.
void Canvas::SetPixel(int x, int y, Color c) { FillRect(Rect{x, y, x + 1, y + 1}, c); }

// Drawing the same frame again with unchanged colours, origins and clip removes it, because
// exclusive or is its own inverse. That requires touching a pixel no more than once per call.
void Canvas::DrawFocusRect(const Rect& r) {
  QImage* s = impl_->Surface();
  if (!s || r.IsEmpty()) return;
  const int dx = viewportOrg_.X - windowOrg_.X, dy = viewportOrg_.Y - windowOrg_.Y;
  const QRgb on = Rgb32(ColorToRGB(bkColor_)) & 0xFFFFFFu, off = Rgb32(ColorToRGB(textColor_)) & 0xFFFFFFu;
  // Every other pixel of the frame, by the pattern of the device: the
  // pattern colour (background for set bits, text colour for clear ones)
  // is combined by exclusive or.
  auto touch = [&](int x, int y) {
    const int px = x + dx, py = y + dy;
    if (!s->rect().contains(px, py)) return;
    if (clip_ && !clip_->Contains(px, py)) return;
    auto* row = reinterpret_cast<QRgb*>(s->scanLine(py));
    // The parity comes from device coordinates, so the dots keep their phase wherever the frame
    // begins.
    const QRgb pattern = ((px + py) & 1) == 0 ? on : off;
    row[px] = 0xFF000000u | ((row[px] ^ pattern) & 0xFFFFFFu);
  };
  for (int x = r.Left; x < r.Right; ++x) {
    touch(x, r.Top);
    // In a frame one pixel high both edges are the same row, and a second touch would cancel the
    // first. The column check below does the same for the width.
    if (r.Bottom - 1 > r.Top) touch(x, r.Bottom - 1);
  }
  // The corners were done with the rows, so the columns leave them out.
  for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
    touch(r.Left, y);
    if (r.Right - 1 > r.Left) touch(r.Right - 1, y);
  }
  impl_->Touched();
}

// ---------------------------------------------------------------- lines

namespace {

// Draws lines one pixel wide in device coordinates. The pattern position lives in the object, so a
// dash pattern continues over several Line calls on one plotter and restarts with a new one.
struct LinePlotter {
  QImage* surface;
  const std::optional<Region>* clip;
  QRgb color;
  QRgb gapColor;
  bool fillGaps;
  PenMode mode;
  std::vector<int> pattern;
  int patternPos = 0;
  int patternIndex = 0;

  // Pixels outside the surface or the clip are skipped. Gaps take the background colour directly,
  // without the pen mode, or stay untouched when fillGaps is off.
  void Plot(int x, int y, bool on) {
    if (!surface->rect().contains(x, y)) return;
    if (*clip && !(*clip)->Contains(x, y)) return;
    auto* row = reinterpret_cast<QRgb*>(surface->scanLine(y));
    if (on) row[x] = ApplyPenMode(mode, row[x], color);
    else if (fillGaps) row[x] = gapColor;
  }

  // Liang-Barsky against the surface grown by 2 pixels; false when the
  // line misses it. The cut end keeps its end point excluded only when it
  // is the original end.
  bool CutToSurface(int& x0, int& y0, int& x1, int& y1) {
    // The line is treated as start + t * delta, and t0 and t1 close in on the part inside the box.
    // Doubles are used because the differences may not fit an int.
    const double left = -2, top = -2, right = surface->width() + 2.0, bottom = surface->height() + 2.0;
    const double fx = x0, fy = y0, ddx = static_cast<double>(x1) - x0, ddy = static_cast<double>(y1) - y0;
    double t0 = 0, t1 = 1;
    const double p[4] = {-ddx, ddx, -ddy, ddy};
    const double q[4] = {fx - left, right - fx, fy - top, bottom - fy};
    for (int i = 0; i < 4; ++i) {
      // The line runs parallel to this edge, so it is either wholly outside it or not limited by
      // it.
      if (p[i] == 0) {
        if (q[i] < 0) return false;
        continue;
      }
      // A negative p means the line enters across this edge and raises t0; a positive one means it
      // leaves and lowers t1. Once t0 passes t1 no part is left inside.
      const double r = q[i] / p[i];
      if (p[i] < 0) t0 = std::max(t0, r);
      else t1 = std::min(t1, r);
      if (t0 > t1) return false;
    }
    const int nx0 = static_cast<int>(std::lround(fx + t0 * ddx)), ny0 = static_cast<int>(std::lround(fy + t0 * ddy));
    int nx1 = static_cast<int>(std::lround(fx + t1 * ddx)), ny1 = static_cast<int>(std::lround(fy + t1 * ddy));
    if (t1 < 1) {
      // Step one pixel past the cut so that its last pixel is drawn.
      nx1 += ddx > 0 ? 1 : ddx < 0 ? -1 : 0;
      ny1 += ddy > 0 ? 1 : ddy < 0 ? -1 : 0;
    }
    x0 = nx0;
    y0 = ny0;
    x1 = nx1;
    y1 = ny1;
    return true;
  }

  // Gives the state for the current pixel and then advances by one. A pattern of 3, 3 yields three
  // on and three off, then repeats. Line calls it for skipped pixels too, so clipping does not
  // shift the dashes.
  bool NextOn() {
    if (pattern.empty()) return true;
    const bool on = (patternIndex % 2) == 0;
    if (++patternPos >= pattern[static_cast<std::size_t>(patternIndex)]) {
      patternPos = 0;
      patternIndex = (patternIndex + 1) % static_cast<int>(pattern.size());
    }
    return on;
  }

  // Bresenham from (x0, y0) towards (x1, y1); the end point is not drawn.
  // A line much longer than the surface is first cut to the surface (with
  // a margin), so that huge coordinates cost no more than the pixels shown.
  void Line(int x0, int y0, int x1, int y1) {
    const long long span = std::max(std::llabs(static_cast<long long>(x1) - x0), std::llabs(static_cast<long long>(y1) - y0));
    // On an 800 by 600 surface, lines spanning more than 5616 pixels are cut. This also keeps the
    // int differences below from overflowing.
    if (span > 4LL * (surface->width() + surface->height()) + 16) {
      if (!CutToSurface(x0, y0, x1, y1)) return;
    }
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // err tracks which axis is behind. From (0, 0) to (4, 2) it starts at 2 and the pixels are (0,
    // 0), (1, 0), (2, 1) and (3, 1). A line of zero length draws nothing.
    int err = dx - dy;
    int x = x0, y = y0;
    while (x != x1 || y != y1) {
      Plot(x, y, NextOn());
      const int e2 = 2 * err;
      if (e2 > -dy) {
        err -= dy;
        x += sx;
      }
      if (e2 < dx) {
        err += dx;
        y += sy;
      }
    }
  }
};

Qt::PenCapStyle ToQtCap(PenEndCap c) {
  switch (c) {
    case PenEndCap::Square: return Qt::SquareCap;
    case PenEndCap::Flat: return Qt::FlatCap;
    default: return Qt::RoundCap;
  }
}

Qt::PenJoinStyle ToQtJoin(PenJoin j) {
  switch (j) {
    case PenJoin::Miter: return Qt::MiterJoin;
    case PenJoin::Bevel: return Qt::BevelJoin;
    default: return Qt::RoundJoin;
  }
}

}  // namespace

namespace {

// Widths of 0 and 1 both count as one pixel. These pens go through LinePlotter in LineTo; others
// are stroked as paths.
bool IsCosmeticLine(const Pen& pen) { return !pen.Geometric && pen.Width <= 1; }

QPen MakeQPen(const Pen& pen) {
  QPen qpen(QColor(detail::ToQRgb(ColorToRGB(pen.Color))));
  qpen.setWidth(std::max(1, pen.Width));
  if (pen.Geometric) {
    qpen.setCapStyle(ToQtCap(pen.EndCap));
    qpen.setJoinStyle(ToQtJoin(pen.Join));
    qpen.setMiterLimit(10);
    // Dash lengths in pen widths as they show after the caps: dashes of
    // three widths and gaps of one; dots and gaps of one width.
    const bool square = pen.EndCap != PenEndCap::Flat;
    // A round or square cap adds half a pen width at both ends, so a dash of 2 shows as 3 and the
    // gap of 2 after it as 1. The 0.001 dot shows as its caps alone, one width.
    switch (pen.Style) {
      case PenStyle::Dash: qpen.setDashPattern(square ? QList<qreal>{2, 2} : QList<qreal>{3, 1}); break;
      case PenStyle::Dot: qpen.setDashPattern(square ? QList<qreal>{0.001, 2} : QList<qreal>{1, 1}); break;
      case PenStyle::DashDot:
        qpen.setDashPattern(square ? QList<qreal>{2, 2, 0.001, 2} : QList<qreal>{3, 1, 1, 1});
        break;
      case PenStyle::DashDotDot:
        qpen.setDashPattern(square ? QList<qreal>{2, 2, 0.001, 2, 0.001, 2} : QList<qreal>{3, 1, 1, 1, 1, 1});
        break;
      default: break;
    }
  } else {
    qpen.setCapStyle(Qt::RoundCap);
    qpen.setJoinStyle(Qt::RoundJoin);
  }
  return qpen;
}

}  // namespace

void Canvas::LineTo(int x, int y) {
  const Point from = position_;
  // The position moves even when nothing is drawn, so later segments start at the right place with
  // a null pen or no surface.
  position_ = Point{x, y};
  if (impl_->pathOpen) {
    impl_->path.lineTo(x, y);
    return;
  }
  if (pen_.Style == PenStyle::Null) return;
  QImage* s = impl_->Surface();
  if (!s) return;
  const int dx = viewportOrg_.X - windowOrg_.X, dy = viewportOrg_.Y - windowOrg_.Y;
  if (IsCosmeticLine(pen_)) {
    LinePlotter plot{s, &clip_, Rgb32(ColorToRGB(pen_.Color)), Rgb32(ColorToRGB(bkColor_)),
                     bkMode_ == BackgroundMode::Opaque, pen_.Mode, CosmeticPattern(pen_.Style)};
    // The end pixel is left for the next segment to draw, so joined segments do not hit a shared
    // pixel twice, which would cancel it in Xor mode.
    plot.Line(from.X + dx, from.Y + dy, x + dx, y + dy);
  } else {
    QPainterPath path;
    path.moveTo(from.X, from.Y);
    path.lineTo(x, y);
    // StrokePath draws from impl_->path and empties it, so a finished path waiting there is set
    // aside and put back afterwards.
    QPainterPath saved = std::move(impl_->path);
    const bool savedReady = impl_->pathReady;
    impl_->path = path;
    // StrokePath returns at once unless a path is marked ready.
    impl_->pathReady = true;
    StrokePath();
    impl_->path = std::move(saved);
    impl_->pathReady = savedReady;
  }
  impl_->Touched();
}

void Canvas::Polyline(const std::vector<Point>& points) {
  if (points.empty()) return;
  const Point saved = position_;
  MoveTo(points[0].X, points[0].Y);
  for (std::size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
  // Outside a path the current position is left as it was. While recording, it must stay at the
  // end of the path, where the next segment joins.
  if (!impl_->pathOpen) position_ = saved;
}

void Canvas::Polygon(const std::vector<Point>& points) {
  if (points.size() < 2) return;
  QImage* s = impl_->Surface();
  if (!s) return;
  // Two points enclose no area and get just the outline. The painter is confined to this block
  // because a wide outline opens another painter on the same image.
  if (brush_.Style != BrushStyle::Clear && points.size() >= 3) {
    QPolygon polygon;
    for (const Point& p : points) polygon << QPoint(p.X, p.Y);
    QPainter painter(s);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (clip_) painter.setClipRegion(clip_->impl().region);
    painter.translate(viewportOrg_.X - windowOrg_.X, viewportOrg_.Y - windowOrg_.Y);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(detail::ToQRgb(ColorToRGB(brush_.Color))));
    QPainterPath path;
    // Areas enclosed an even number of times stay empty, such as the middle of a five-pointed star
    // drawn in one stroke.
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(QPolygonF(polygon));
    path.closeSubpath();
    painter.drawPath(path);
  }
  if (pen_.Style != PenStyle::Null) {
    const Point saved = position_;
    MoveTo(points[0].X, points[0].Y);
    for (std::size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
    LineTo(points[0].X, points[0].Y);
    position_ = saved;
  }
  impl_->Touched();
}

void Canvas::Rectangle(int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (pen_.Style == PenStyle::Null) {
    // Without a pen the fill stops one pixel earlier at the right and bottom: from 0 to 10 it
    // covers pixels 0 to 8.
    FillRect(Rect{left, top, right - 1, bottom - 1});
    return;
  }
  FillRect(Rect{left, top, right, bottom});
  const int w = std::max(1, pen_.Width);
  if (IsCosmeticLine(pen_) || pen_.Style == PenStyle::InsideFrame) {
    // The frame lies inside the rectangle.
    const Color c = pen_.Color;
    // Frames are nested inwards, one per pixel of width, until the rectangle is used up. A width
    // of 3 gives insets 0, 1 and 2.
    for (int i = 0; i < w && left + i < right - i && top + i < bottom - i; ++i) {
      if (pen_.Style == PenStyle::Solid || pen_.Style == PenStyle::InsideFrame) {
        FrameRect(Rect{left + i, top + i, right - i, bottom - i}, c);
      } else {
        // Only one-pixel pens with a dash style get here, so the loop runs once and needs no
        // inset. The dashes restart on each side because LineTo makes a new plotter.
        const Point saved = position_;
        MoveTo(left, top);
        LineTo(right - 1, top);
        LineTo(right - 1, bottom - 1);
        LineTo(left, bottom - 1);
        LineTo(left, top);
        position_ = saved;
      }
    }
  } else {
    const Point saved = position_;
    QPainterPath path;
    // The right and bottom edges are exclusive, so the path runs along the last pixels inside and
    // the wide stroke is centred on them.
    path.addRect(QRectF(left, top, right - 1 - left, bottom - 1 - top));
    QPainterPath keep = std::move(impl_->path);
    const bool keepReady = impl_->pathReady;
    impl_->path = path;
    impl_->pathReady = true;
    StrokePath();
    impl_->path = std::move(keep);
    impl_->pathReady = keepReady;
    position_ = saved;
  }
}

void Canvas::Ellipse(int left, int top, int right, int bottom) {
  QImage* s = impl_->Surface();
  if (!s) return;
  QPainter painter(s);
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (clip_) painter.setClipRegion(clip_->impl().region);
  painter.translate(viewportOrg_.X - windowOrg_.X, viewportOrg_.Y - windowOrg_.Y);
  if (pen_.Style == PenStyle::Null) painter.setPen(Qt::NoPen);
  else painter.setPen(MakeQPen(pen_));
  if (brush_.Style == BrushStyle::Clear) painter.setBrush(Qt::NoBrush);
  else painter.setBrush(QColor(detail::ToQRgb(ColorToRGB(brush_.Color))));
  // The outline adds one pixel to the size passed to Qt: for 0 to 10 a size of 9 covers 10 pixels
  // with a one-pixel pen.
  painter.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
  impl_->Touched();
}

void Canvas::FillRegion(const Region& logical, Color c) {
  const int dx = viewportOrg_.X - windowOrg_.X, dy = viewportOrg_.Y - windowOrg_.Y;
  const Point savedW = windowOrg_, savedV = viewportOrg_;
  // The region is translated to device coordinates below, so the origins are zeroed for the loop;
  // otherwise FillRect would shift the rectangles a second time. The clip still applies.
  windowOrg_ = Point{};
  viewportOrg_ = Point{};
  for (const Rect& r : logical.Translated(dx, dy).Rects()) FillRect(r, c);
  windowOrg_ = savedW;
  viewportOrg_ = savedV;
}

// ---------------------------------------------------------------- paths

void Canvas::BeginPath() {
  impl_->path = QPainterPath();
  // The path begins at the current position, so a LineTo without a prior MoveTo starts where the
  // last drawing ended.
  impl_->path.moveTo(position_.X, position_.Y);
  impl_->pathOpen = true;
  impl_->pathReady = false;
}

void Canvas::CloseFigure() {
  if (impl_->pathOpen) impl_->path.closeSubpath();
}

void Canvas::EndPath() {
  // A call with no open path does nothing and keeps a path that was finished earlier.
  if (!impl_->pathOpen) return;
  impl_->pathOpen = false;
  impl_->pathReady = true;
}

// Discards the path whether it is still being recorded or already finished.
void Canvas::AbortPath() {
  impl_->pathOpen = false;
  impl_->pathReady = false;
  impl_->path = QPainterPath();
}

void Canvas::StrokePath() {
  if (!impl_->pathReady) return;
  // A path can be stroked once: the mark is cleared here and the path is emptied on both ways out,
  // even if there was nothing to draw on.
  impl_->pathReady = false;
  QImage* s = impl_->Surface();
  if (!s || pen_.Style == PenStyle::Null) {
    impl_->path = QPainterPath();
    return;
  }
  QPainter painter(s);
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (clip_) painter.setClipRegion(clip_->impl().region);
  // A pixel's centre is at +0.5 in the painter's coordinates: strokes of
  // odd width are centred on the pixels of the path, even ones on the line
  // between two pixels.
  const double offset = (std::max(1, pen_.Width) % 2) ? 0.5 : 0.0;
  // The half pixel is added to the device shift, so a pen of width 3 moves by 0.5 and one of width
  // 2 by 0.
  painter.translate(viewportOrg_.X - windowOrg_.X + offset, viewportOrg_.Y - windowOrg_.Y + offset);
  if (pen_.Mode == PenMode::Xor) painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  else if (pen_.Mode == PenMode::Not) painter.setCompositionMode(QPainter::RasterOp_NotDestination);
  painter.setPen(MakeQPen(pen_));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(impl_->path);
  impl_->path = QPainterPath();
  impl_->Touched();
}

}  // namespace platform::gfx
