// Device contexts on QPainter, device bitmaps from DIB data, and icons.

#include <cstring>
#include <limits>

#include "platform/win/internal.h"

namespace platform::win {

namespace {

// Draws on device contexts and turns DIB data into images held by bitmap and icon handles. Drawing
// calls add the context's origin to logical coordinates and call Apply() first, so the painter
// always has the current clip region. Bitmaps travel from BMP file to DIB to a 32-bit QImage, with
// sizes checked before pixel data is read; the caller frees them with DeleteBitmap. Icons go
// through the same path but stay in a shared store until FreeIcons empties it.
template <typename T>
T ReadAt(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::vector<std::unique_ptr<IconData>>& IconStore() {
  static std::vector<std::unique_ptr<IconData>> icons;
  return icons;
}

}  // namespace

bool SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous) {
  if (!hdc) return false;
  if (previous) *previous = POINT{hdc->origin.x(), hdc->origin.y()};
  hdc->origin = QPoint(x, y);
  return true;
}

// The clip is kept in device coordinates, so the origin is added now and moving it later does not
// move the hole. With origin (10, 0), excluding 0..50 removes device columns 10 to 59. Returns 1
// when nothing is left to draw on, 2 otherwise, and 0 without a context.
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  if (!hdc) return 0;
  if (right > left && bottom > top) {
    hdc->clip -= QRect(left + hdc->origin.x(), top + hdc->origin.y(), right - left, bottom - top);
  }
  return hdc->clip.isEmpty() ? 1 : 2;
}

bool FillRect(HDC hdc, const RECT* rect, COLORREF color) {
  if (!hdc || !rect || rect->IsEmpty()) return false;
  hdc->Apply();
  // Red is in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
  QColor c(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF), static_cast<int>((color >> 16) & 0xFF));
  hdc->painter->fillRect(QRect(rect->left + hdc->origin.x(), rect->top + hdc->origin.y(), rect->Width(), rect->Height()), c);
  return true;
}

bool SetDIBitsToDevice(HDC hdc, int x, int y, int width, int height, const std::uint32_t* pixels,
                       std::size_t strideBytes) {
  if (!hdc || !pixels || width <= 0 || height <= 0 || strideBytes < static_cast<std::size_t>(width) * 4 ||
      strideBytes > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return false;
  }
  // The QImage only wraps the caller's memory, so the pixels must stay valid until drawImage
  // returns. The stride may exceed width * 4 when rows are padded.
  QImage image(reinterpret_cast<const uchar*>(pixels), width, height, static_cast<qsizetype>(strideBytes),
               QImage::Format_RGB32);
  hdc->Apply();
  hdc->painter->drawImage(QPoint(x + hdc->origin.x(), y + hdc->origin.y()), image);
  return true;
}

bool DrawBitmap(HDC hdc, int x, int y, int width, int height, HBITMAP bitmap, int srcX, int srcY) {
  if (!hdc || !bitmap || width <= 0 || height <= 0) return false;
  hdc->Apply();
  hdc->painter->drawImage(QPoint(x + hdc->origin.x(), y + hdc->origin.y()), bitmap->image,
                          QRect(srcX, srcY, width, height));
  return true;
}

HBITMAP CreateDIBitmap(const void* info, std::size_t infoSize, const void* bits, std::size_t bitsSize) {
  if (!info || !bits || infoSize < sizeof(BITMAPINFOHEADER)) return nullptr;
  const auto* p = static_cast<const std::uint8_t*>(info);
  BITMAPINFOHEADER h;
  std::memcpy(&h, p, sizeof h);
  // The height is bounded on both sides before it is negated below, and the limits keep the stride
  // and size products small. Headers longer than the basic one are accepted; the colour table then
  // starts at biSize.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > infoSize || h.biCompression != 0 || h.biWidth <= 0 ||
      h.biHeight == 0 || h.biWidth > 16384 || h.biHeight > 16384 || h.biHeight < -16384) {
    return nullptr;
  }
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
  int width = h.biWidth;
  bool topDown = h.biHeight < 0;
  int height = topDown ? -h.biHeight : h.biHeight;
  std::size_t colors = 0;
  // Zero biClrUsed means a full table, 256 entries at 8 bits; a larger count is cut to what the
  // depth can index. Above 8 bits no table is read.
  if (bpp <= 8) colors = h.biClrUsed ? std::min<std::size_t>(h.biClrUsed, 1u << bpp) : (1u << bpp);
  if (h.biSize + colors * 4 > infoSize) return nullptr;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4 gives 16
  // bytes.
  std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
  if (stride * static_cast<std::size_t>(height) > bitsSize) return nullptr;
  QVector<QRgb> table;
  for (std::size_t i = 0; i < colors; ++i) {
    const std::uint8_t* c = p + h.biSize + i * 4;
    table.push_back(qRgb(c[2], c[1], c[0]));
  }
  QImage image(width, height, QImage::Format_RGB32);
  const auto* src = static_cast<const std::uint8_t*>(bits);
  for (int row = 0; row < height; ++row) {
    // A positive height means the bottom row is stored first: with 3 rows, output row 0 reads
    // stored row 2.
    const std::uint8_t* line = src + stride * static_cast<std::size_t>(topDown ? row : height - 1 - row);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
    for (int x = 0; x < width; ++x) {
      std::size_t index = 0;
      switch (bpp) {
        // The leftmost pixel sits in the highest bit, and at 4 bits in the high half of the byte.
        // The 24 and 32-bit cases continue with the next pixel and so skip the table lookup.
        case 1: index = (line[x / 8] >> (7 - x % 8)) & 1; break;
        case 4: index = (line[x / 2] >> (x % 2 ? 0 : 4)) & 0xF; break;
        case 8: index = line[x]; break;
        case 24: out[x] = qRgb(line[x * 3 + 2], line[x * 3 + 1], line[x * 3]); continue;
        case 32: out[x] = qRgb(line[x * 4 + 2], line[x * 4 + 1], line[x * 4]); continue;
      }
      // A table shorter than the depth allows can leave indexes without a colour; they become
      // black.
      out[x] = index < static_cast<std::size_t>(table.size()) ? table[static_cast<qsizetype>(index)] : qRgb(0, 0, 0);
    }
  }
  auto* bitmap = new BitmapData;
  bitmap->image = std::move(image);
  return bitmap;
}

HBITMAP CreateBitmapFromBmpFile(const void* data, std::size_t size) {
  if (!data || size < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return nullptr;
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (p[0] != 'B' || p[1] != 'M') return nullptr;
  std::uint32_t offBits = ReadAt<std::uint32_t>(p + 10);
  if (offBits < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) || offBits > size) return nullptr;
  // The info block ends where the pixels begin, so the colour table cannot run into them. An 8-bit
  // file with 256 colours has offBits 14 + 40 + 1024 = 1078 and passes 1064 bytes of info.
  return CreateDIBitmap(p + sizeof(BITMAPFILEHEADER), offBits - sizeof(BITMAPFILEHEADER), p + offBits, size - offBits);
}

bool GetBitmapSize(HBITMAP bitmap, SIZE* size) {
  if (!bitmap || !size) return false;
  size->cx = bitmap->image.width();
  size->cy = bitmap->image.height();
  return true;
}

void DeleteBitmap(HBITMAP bitmap) { delete bitmap; }

bool GetBitmapPixels(HBITMAP bitmap, std::vector<std::uint32_t>* pixels) {
  if (!bitmap || !pixels) return false;
  const QImage& image = bitmap->image;
  pixels->clear();
  for (int y = 0; y < image.height(); ++y) {
    // The mask drops the alpha byte, which qRgb sets to 0xFF.
    for (int x = 0; x < image.width(); ++x) pixels->push_back(image.pixel(x, y) & 0x00FFFFFF);
  }
  return true;
}

HICON LoadIconResource(UINT id, int size) {
  HRSRC res = FindResource(id, RT_ICON);
  if (!res || size <= 0) return nullptr;
  HBITMAP bitmap = CreateBitmapFromBmpFile(LockResource(res), SizeofResource(res));
  if (!bitmap) return nullptr;
  auto icon = std::make_unique<IconData>();
  icon->icon.addPixmap(QPixmap::fromImage(
      bitmap->image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  DeleteBitmap(bitmap);
  IconStore().push_back(std::move(icon));
  // The store holds unique_ptrs, so this pointer stays valid as the vector grows. Each call adds a
  // new icon, even for an id and size already loaded.
  return IconStore().back().get();
}

void FreeIcons() { IconStore().clear(); }

}  // namespace platform::win
