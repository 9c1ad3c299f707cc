#pragma once
// Internal to the drawing layer: the Qt objects behind its types.

#include <QImage>
#include <QRegion>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/region.h"

namespace platform::gfx {

struct Region::Impl {
  QRegion region;
};

namespace detail {

inline QRect ToQRect(const Rect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
inline Rect FromQRect(const QRect& r) { return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
inline QRgb ToQRgb(Color c) { return qRgb(RedOf(c), GreenOf(c), BlueOf(c)); }
inline Color FromQRgb(QRgb v) { return MakeColor(qRed(v), qGreen(v), qBlue(v)); }

// The pixels of a bitmap as an RGB32 image (a copy).
QImage ToImage(const Bitmap& bitmap);
// Replaces the pixels of a bitmap (of the image's size) with the image's,
// mapped into the bitmap's format.
void StoreImage(Bitmap& bitmap, const QImage& image);
// A bitmap of the given format made from an image.
Bitmap FromImage(const QImage& image, PixelFormat format);

}  // namespace detail
}  // namespace platform::gfx
