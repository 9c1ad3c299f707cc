#pragma once
// Regions: sets of pixels made from rectangles, polygons and ellipses,
// combined like the Windows region calls.

#include <memory>
#include <vector>

#include "platform/gfx/types.h"

namespace platform::gfx {

enum class RegionCombine { And, Or, Xor, Diff, Copy };

class Region {
 public:
  Region();  // empty
  Region(const Region& other);
  Region& operator=(const Region& other);
  Region(Region&& other) noexcept;
  Region& operator=(Region&& other) noexcept;
  ~Region();

  static Region FromRect(const Rect& r);
  // The union of rectangles, each first mapped through the transform when
  // one is given (the region-data call): corners are transformed and the
  // bounding box of the result is taken, rounded to whole pixels.
  static Region FromRects(const std::vector<Rect>& rects, const Transform* transform = nullptr);
  // A polygon filled with the alternate (even-odd) rule, or winding.
  static Region FromPolygon(const std::vector<Point>& points, bool alternate = true);
  static Region FromEllipse(const Rect& bounds);

  bool Empty() const;
  Rect Bounds() const;
  // Disjoint rectangles that make up the region, top to bottom.
  std::vector<Rect> Rects() const;
  bool Contains(int x, int y) const;
  bool Intersects(const Rect& r) const;

  static Region Combine(const Region& a, const Region& b, RegionCombine mode);
  Region United(const Region& other) const { return Combine(*this, other, RegionCombine::Or); }
  Region Intersected(const Region& other) const { return Combine(*this, other, RegionCombine::And); }
  Region Subtracted(const Region& other) const { return Combine(*this, other, RegionCombine::Diff); }
  Region Translated(int dx, int dy) const;

  friend bool operator==(const Region& a, const Region& b);

  struct Impl;
  Impl& impl() { return *impl_; }
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::gfx
