/*
 * Implements pixel regions on top of QRegion, hidden behind a pointer so that users of the header
 * need no Qt. Factories build a region from shapes, Combine and Translated return new regions, and
 * the queries convert Qt's rectangles back to ones with exclusive right and bottom edges. Each
 * constructor allocates an Impl and moves swap it, so even a moved-from region has one and the
 * methods use impl_ without a null test.
 */
#include "platform/gfx/region.h"

#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "platform/gfx/qt_bridge.h"

namespace platform::gfx {

using detail::FromQRect;
using detail::ToQRect;

Region::Region() : impl_(std::make_unique<Impl>()) {}
Region::Region(const Region& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
Region& Region::operator=(const Region& other) {
  if (this != &other) *impl_ = *other.impl_;
  return *this;
}
// The source receives the new, empty Impl and stays usable as an empty region.
Region::Region(Region&& other) noexcept : impl_(std::make_unique<Impl>()) { std::swap(impl_, other.impl_); }
Region& Region::operator=(Region&& other) noexcept {
  // The source ends up with this region's former contents, not empty.
  std::swap(impl_, other.impl_);
  return *this;
}
Region::~Region() = default;

Region Region::FromRect(const Rect& r) {
  Region result;
  if (!r.IsEmpty()) result.impl_->region = QRegion(ToQRect(r));
  return result;
}

Region Region::FromRects(const std::vector<Rect>& rects, const Transform* transform) {
  QList<QRect> parts;
  parts.reserve(static_cast<qsizetype>(rects.size()));
  for (const Rect& r0 : rects) {
    Rect r = r0;
    if (transform) {
      const Transform& t = *transform;
      const double xs[2] = {static_cast<double>(r0.Left), static_cast<double>(r0.Right)};
      const double ys[2] = {static_cast<double>(r0.Top), static_cast<double>(r0.Bottom)};
      double minX = 0, maxX = 0, minY = 0, maxY = 0;
      bool first = true;
      // All four corners are mapped, because a rotation or shear can make any of them the extreme
      // one. With M11 = 0, M12 = 1, M21 = -1 and M22 = 0, the rectangle 0, 0, 10, 20 becomes -20,
      // 0, 0, 10.
      for (double x : xs) {
        for (double y : ys) {
          const double tx = x * t.M11 + y * t.M21 + t.Dx;
          const double ty = x * t.M12 + y * t.M22 + t.Dy;
          // The first corner sets the limits; starting from the zeros would stretch a box at
          // 50..60 back to 0.
          if (first) {
            minX = maxX = tx;
            minY = maxY = ty;
            first = false;
          } else {
            minX = std::min(minX, tx);
            maxX = std::max(maxX, tx);
            minY = std::min(minY, ty);
            maxY = std::max(maxY, ty);
          }
        }
      }
      // Halves round away from zero, and values that are not finite become 0. The bound of 1e8
      // keeps the cast within int, and also the width and height that ToQRect works out, which
      // reach 2e8 at most.
      auto clampRound = [](double v) {
        if (!std::isfinite(v)) return 0;
        v = std::round(v);
        return static_cast<int>(std::clamp(v, -1e8, 1e8));
      };
      r = Rect{clampRound(minX), clampRound(minY), clampRound(maxX), clampRound(maxY)};
    }
    // Tested after the mapping, since scaling can flatten a rectangle: 0..1 at a scale of 0.25
    // rounds to 0..0.
    if (!r.IsEmpty()) parts.push_back(ToQRect(r));
  }
  Region result;
  if (!parts.isEmpty()) result.impl_->region.setRects(parts.constData(), static_cast<int>(parts.size()));
  return result;
}

Region Region::FromPolygon(const std::vector<Point>& points, bool alternate) {
  QPolygon polygon;
  for (const Point& p : points) polygon << QPoint(p.X, p.Y);
  Region result;
  // The two rules differ where the outline crosses itself: the centre of a five-pointed star is
  // left out by odd-even and filled by winding.
  result.impl_->region = QRegion(polygon, alternate ? Qt::OddEvenFill : Qt::WindingFill);
  return result;
}

Region Region::FromEllipse(const Rect& bounds) {
  Region result;
  if (!bounds.IsEmpty()) result.impl_->region = QRegion(ToQRect(bounds), QRegion::Ellipse);
  return result;
}

bool Region::Empty() const { return impl_->region.isEmpty(); }

Rect Region::Bounds() const {
  if (Empty()) return Rect{};
  // QRect's own right() is one less than left plus width, so FromQRect adds the width to get the
  // exclusive edge.
  return FromQRect(impl_->region.boundingRect());
}

std::vector<Rect> Region::Rects() const {
  std::vector<Rect> result;
  for (const QRect& r : impl_->region) result.push_back(FromQRect(r));
  return result;
}

bool Region::Contains(int x, int y) const { return impl_->region.contains(QPoint(x, y)); }

bool Region::Intersects(const Rect& r) const { return !r.IsEmpty() && impl_->region.intersects(ToQRect(r)); }

Region Region::Combine(const Region& a, const Region& b, RegionCombine mode) {
  // The result is a separate region, so a and b may be the same object. Order matters only for
  // Diff, which takes b out of a, and for Copy, which ignores b.
  Region result;
  switch (mode) {
    case RegionCombine::And: result.impl_->region = a.impl_->region.intersected(b.impl_->region); break;
    case RegionCombine::Or: result.impl_->region = a.impl_->region.united(b.impl_->region); break;
    case RegionCombine::Xor: result.impl_->region = a.impl_->region.xored(b.impl_->region); break;
    case RegionCombine::Diff: result.impl_->region = a.impl_->region.subtracted(b.impl_->region); break;
    case RegionCombine::Copy: result.impl_->region = a.impl_->region; break;
  }
  return result;
}

Region Region::Translated(int dx, int dy) const {
  Region result;
  result.impl_->region = impl_->region.translated(dx, dy);
  return result;
}

bool operator==(const Region& a, const Region& b) { return a.impl_->region == b.impl_->region; }

}  // namespace platform::gfx
