#pragma once
// Drawing for the player's windows: a device context with a viewport origin
// and a clip area, device bitmaps made from DIB data, and icons.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win/types.h"

namespace platform::win {

using COLORREF = std::uint32_t;  // 0x00BBGGRR
constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

#pragma pack(push, 1)
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
#pragma pack(pop)

// Viewport origin: logical (0, 0) lands at device (x, y).
bool SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous);
// Rectangles in logical coordinates; the right and bottom edges are excluded.
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
bool FillRect(HDC hdc, const RECT* rect, COLORREF color);
// Copies 32-bit pixels (0x00RRGGBB, top-down rows of stride bytes) to x, y.
bool SetDIBitsToDevice(HDC hdc, int x, int y, int width, int height, const std::uint32_t* pixels,
                       std::size_t strideBytes);
// Copies width x height pixels of a bitmap from (srcX, srcY) to (x, y).
bool DrawBitmap(HDC hdc, int x, int y, int width, int height, HBITMAP bitmap, int srcX, int srcY);

// A device bitmap from an uncompressed DIB of 1, 4, 8, 24 or 32 bits: info is
// the info header followed by its colour table, bits the pixel rows. The sizes
// of both are checked; bad data gives nullptr.
HBITMAP CreateDIBitmap(const void* info, std::size_t infoSize, const void* bits, std::size_t bitsSize);
// The same from a whole BMP file in memory.
HBITMAP CreateBitmapFromBmpFile(const void* data, std::size_t size);
bool GetBitmapSize(HBITMAP bitmap, SIZE* size);
void DeleteBitmap(HBITMAP bitmap);
// The bitmap's pixels, 0x00RRGGBB top-down.
bool GetBitmapPixels(HBITMAP bitmap, std::vector<std::uint32_t>* pixels);

// An icon of the given size from an icon resource (a BMP file); the layer
// owns the icon and keeps it for the life of the program.
HICON LoadIconResource(UINT id, int size);

}  // namespace platform::win
