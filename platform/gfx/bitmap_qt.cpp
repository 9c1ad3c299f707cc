/*
 * Converts between bitmaps and Qt images. ToImage builds an opaque 32-bit image through the const
 * ScanLine, which flushes the canvas first. StoreImage goes the other way, encoding colours into
 * the bitmap's format and writing through RawBits, which neither flushes nor drops the canvas
 * copy, so that is left to its caller. FromImage makes a new bitmap and has StoreImage fill it.
 */
#include <cstring>

#include "platform/gfx/pixel_access.h"
#include "platform/gfx/qt_bridge.h"

namespace platform::gfx::detail {

QImage ToImage(const Bitmap& bitmap) {
  if (bitmap.Empty()) return QImage();
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  if (image.isNull()) throw GraphicError("Out of memory");
  const PixelFormat f = bitmap.Format();
  const Palette table = bitmap.ColorTable();
  std::vector<QRgb> lookup;
  if (IsIndexFormat(f)) {
    // Values past the end of the table become opaque black, so all 256 entries exist for the
    // masked index below.
    for (int i = 0; i < 256; ++i) lookup.push_back(0xFF000000u | (i < table.Count() ? ToQRgb(table.ColorAt(i)) : 0));
  }
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* src = bitmap.ScanLine(y);
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    if (f == PixelFormat::Device || f == PixelFormat::Bit32) {
      std::memcpy(dst, src, static_cast<std::size_t>(bitmap.Width()) * 4);
      // The bitmap's fourth byte is unused, while the image gets full alpha there.
      for (int x = 0; x < bitmap.Width(); ++x) dst[x] |= 0xFF000000u;
    } else if (IsIndexFormat(f)) {
      for (int x = 0; x < bitmap.Width(); ++x) dst[x] = lookup[ReadRaw(src, x, f) & 0xFF];
    } else {
      for (int x = 0; x < bitmap.Width(); ++x) dst[x] = 0xFF000000u | ToQRgb(ReadRaw(src, x, f));
    }
  }
  return image;
}

void StoreImage(Bitmap& bitmap, const QImage& source) {
  if (bitmap.Empty() || source.isNull()) return;
  const QImage image = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                           ? source
                           : source.convertToFormat(QImage::Format_RGB32);
  const PixelFormat f = bitmap.Format();
  const Palette table = bitmap.ColorTable();
  ColorEncoder encoder(f, table);
  // Only the overlap is written; pixels of the bitmap beyond a smaller image stay as they were.
  const int w = std::min(bitmap.Width(), image.width()), h = std::min(bitmap.Height(), image.height());
  std::uint8_t* base = bitmap.RawBits();
  for (int y = 0; y < h; ++y) {
    std::uint8_t* dst = base + static_cast<std::size_t>(y) * bitmap.Stride();
    const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    if (f == PixelFormat::Device || f == PixelFormat::Bit32) {
      for (int x = 0; x < w; ++x) {
        const QRgb v = src[x];
        dst[4 * x] = static_cast<std::uint8_t>(qBlue(v));
        dst[4 * x + 1] = static_cast<std::uint8_t>(qGreen(v));
        dst[4 * x + 2] = static_cast<std::uint8_t>(qRed(v));
        dst[4 * x + 3] = 0;
      }
    } else {
      // A run of one colour is encoded once, which spares repeated colour look-ups. haveLast is
      // needed because 0 is also a real colour, black.
      QRgb last = 0;
      std::uint32_t lastValue = 0;
      bool haveLast = false;
      for (int x = 0; x < w; ++x) {
        const QRgb v = src[x] & 0xFFFFFFu;
        if (!haveLast || v != last) {
          last = v;
          lastValue = encoder.Encode(FromQRgb(v));
          haveLast = true;
        }
        WriteRaw(dst, x, f, lastValue);
      }
    }
  }
}

Bitmap FromImage(const QImage& image, PixelFormat format) {
  // A null image has width and height 0, which gives an empty bitmap.
  Bitmap bitmap(image.width(), image.height(), format);
  StoreImage(bitmap, image);
  return bitmap;
}

}  // namespace platform::gfx::detail
