#pragma once
// Internal to the drawing layer: the surface behind a canvas.

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font_engine.h"
#include "platform/gfx/qt_bridge.h"

namespace platform::gfx {

struct Canvas::Impl {
  Bitmap* bitmap = nullptr;
  QImage* external = nullptr;
  QImage working;
  bool valid = false;
  bool dirty = false;
  bool wraps = false;
  QPainterPath path;
  bool pathOpen = false;
  bool pathReady = false;
  std::shared_ptr<const detail::ResolvedFont> resolved;
  Font resolvedFor;

  // The RGB32 pixels drawn on, or null for a measuring canvas.
  QImage* Surface();
  void Touched() {
    if (bitmap && !wraps) dirty = true;
  }
};

namespace detail {

inline std::uint32_t ApplyRop(RasterOp op, std::uint32_t d, std::uint32_t s) {
  switch (op) {
    case RasterOp::SrcCopy: return s;
    case RasterOp::SrcPaint: return d | s;
    case RasterOp::SrcAnd: return d & s;
    case RasterOp::SrcInvert: return d ^ s;
    case RasterOp::NotSrcCopy: return ~s;
    case RasterOp::SrcErase: return s & ~d;
    case RasterOp::MergePaint: return ~s | d;
    case RasterOp::DstInvert: return ~d;
    case RasterOp::Blackness: return 0;
    case RasterOp::Whiteness: return 0xFFFFFF;
  }
  return s;
}

// A device rectangle from logical values and the origin shift, computed in
// 64 bits and held within +-2^29 so that no later sum overflows.
inline QRect DeviceRect(long long x, long long y, long long width, long long height, long long dx, long long dy) {
  constexpr long long kLimit = 1LL << 29;
  auto clamp = [](long long v) { return v < -kLimit ? -kLimit : v > kLimit ? kLimit : v; };
  const long long left = clamp(x + dx), top = clamp(y + dy);
  const long long right = clamp(x + dx + width), bottom = clamp(y + dy + height);
  return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
               static_cast<int>(bottom - top));
}

// Pixel value of a colour in an RGB32 surface.
inline QRgb Rgb32(Color c) { return 0xFF000000u | (static_cast<QRgb>(RedOf(c)) << 16) | (static_cast<QRgb>(GreenOf(c)) << 8) | static_cast<QRgb>(BlueOf(c)); }
inline Color FromRgb32(QRgb v) { return MakeColor(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF)); }

}  // namespace detail
}  // namespace platform::gfx
