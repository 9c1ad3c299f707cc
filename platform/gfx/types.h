#pragma once
// Plain value types of the drawing layer: colours, points, rectangles and
// the constants that the drawing calls take.

#include <cstdint>

namespace platform::gfx {

// A colour as 0x00BBGGRR. Values with the top bit set name a system colour
// (0x80000000 | index); 0x02000000 marks a palette-relative colour.
using Color = std::uint32_t;

constexpr Color MakeColor(int red, int green, int blue) {
  return static_cast<Color>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int RedOf(Color c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(Color c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(Color c) { return static_cast<int>((c >> 16) & 0xFF); }

constexpr Color kPaletteRelative = 0x02000000;
constexpr Color kSystemColorFlag = 0x80000000;
constexpr Color kBlack = 0x000000;
constexpr Color kWhite = 0xFFFFFF;
constexpr Color kSilver = 0xC0C0C0;

struct Point {
  int X = 0;
  int Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle whose right and bottom edges are not part of it.
struct Rect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// An affine transform in the Windows order: x' = x*M11 + y*M21 + Dx,
// y' = x*M12 + y*M22 + Dy.
struct Transform {
  double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
};

// Raster operations of the block transfers.
enum class RasterOp : std::uint32_t {
  SrcCopy = 0x00CC0020,
  SrcPaint = 0x00EE0086,
  SrcAnd = 0x008800C6,
  SrcInvert = 0x00660046,
  NotSrcCopy = 0x00330008,
  SrcErase = 0x00440328,
  MergePaint = 0x00BB0226,
  DstInvert = 0x00550009,
  Blackness = 0x00000042,
  Whiteness = 0x00FF0062,
};

enum class StretchMode { BlackOnWhite = 1, WhiteOnBlack = 2, ColorOnColor = 3, Halftone = 4 };

enum class BackgroundMode { Transparent = 1, Opaque = 2 };

// Text alignment flags (combinable as in SetTextAlign).
namespace text_align {
constexpr unsigned kNoUpdateCP = 0;
constexpr unsigned kUpdateCP = 1;
constexpr unsigned kLeft = 0;
constexpr unsigned kRight = 2;
constexpr unsigned kCenter = 6;
constexpr unsigned kTop = 0;
constexpr unsigned kBottom = 8;
constexpr unsigned kBaseline = 24;
}  // namespace text_align

}  // namespace platform::gfx
