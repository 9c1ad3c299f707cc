#pragma once
// A drawing surface with the rules of the Windows graphics interface:
// rectangles exclude their right and bottom edges, lines exclude their end
// point, polygons fill with the alternate rule, text goes out at a baseline
// or top with a current position that output advances, block transfers
// combine pixels with raster operations.
//
// As in the Windows interface (and unlike the class library's canvas), the
// background mode and colour of text and monochrome copies are set with
// SetBkMode and SetBkColor and do not follow the brush; selecting a font
// makes its colour the text colour.
//
// A canvas draws on a bitmap, on an image of the windowing layer, or on
// nothing (a measuring canvas: text is measured with exactly the metrics
// drawing uses, drawing calls do nothing).

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gfx/font.h"
#include "platform/gfx/palette.h"
#include "platform/gfx/region.h"
#include "platform/gfx/types.h"

class QImage;

namespace platform::gfx {

class Bitmap;
namespace detail {
class ResolvedFont;
}

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Null, InsideFrame };
enum class PenEndCap { Round, Square, Flat };
enum class PenJoin { Round, Bevel, Miter };
enum class PenMode { Copy, Not, Xor, MergePen, MaskPen };

struct Pen {
  gfx::Color Color = kBlack;
  int Width = 1;
  PenStyle Style = PenStyle::Solid;
  PenMode Mode = PenMode::Copy;
  // A geometric pen has the width in logical units, caps and joins.
  bool Geometric = false;
  PenEndCap EndCap = PenEndCap::Round;
  PenJoin Join = PenJoin::Round;
};

enum class BrushStyle { Solid, Clear };

struct Brush {
  gfx::Color Color = kWhite;
  BrushStyle Style = BrushStyle::Solid;
};

// Options of ExtTextOut.
namespace text_out {
constexpr unsigned kOpaque = 2;
constexpr unsigned kClipped = 4;
}  // namespace text_out

class Canvas {
 public:
  Canvas();                           // a measuring canvas
  explicit Canvas(Bitmap& target);    // draws on the bitmap
  // Draws on an image of the windowing layer (platform code only); an image
  // that is not of 32-bit pixels is converted to RGB32 first.
  explicit Canvas(QImage* target);
  ~Canvas();
  // A canvas in its first state on the pixels another one draws on (an
  // image of the windowing layer, or a bitmap of 32-bit pixels), or none
  // when the other draws on nothing or through a working copy.
  static std::unique_ptr<Canvas> OnSameSurface(Canvas& other);
  // The pixels of bitmaps that block transfers on this thread have read so
  // far (what drawing pictures costs).
  static std::uint64_t BitmapPixelsRead();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // --- drawing state --------------------------------------------------
  Pen& GetPen() { return pen_; }
  void SetPen(const Pen& pen) { pen_ = pen; }
  Brush& GetBrush() { return brush_; }
  void SetBrush(const Brush& brush) { brush_ = brush; }
  const Font& GetFont() const { return font_; }
  // Selecting a font also makes its colour the text colour.
  void SetFont(const Font& font);

  Color SetTextColor(Color c);
  Color GetTextColor() const { return textColor_; }
  Color SetBkColor(Color c);
  Color GetBkColor() const { return bkColor_; }
  BackgroundMode SetBkMode(BackgroundMode mode);
  BackgroundMode GetBkMode() const { return bkMode_; }
  unsigned SetTextAlign(unsigned flags);
  unsigned GetTextAlign() const { return textAlign_; }
  StretchMode SetStretchBltMode(StretchMode mode);
  StretchMode GetStretchBltMode() const { return stretchMode_; }
  // The raster operation of Draw, StretchDraw and CopyRect.
  RasterOp CopyMode = RasterOp::SrcCopy;

  // Extra pixels spread over the break characters (blanks) of the texts
  // that are measured and drawn: every break gets extra / count pixels and
  // the first |extra mod count| breaks one more (one less when extra is
  // negative). The odd pixels are a running error term: a line measured or
  // drawn in several pieces hands each of them out once, to the first
  // breaks of the line, so the pieces add up to exactly the justified width.
  // Setting the justification again (or count 0 or extra 0, which switch
  // it off) starts a new line.
  void SetTextJustification(int extra, int breakCount);

  Point MoveTo(int x, int y);  // gives the previous position
  // The alignment of brush patterns (kept; solid brushes do not use it).
  Point SetBrushOrg(int x, int y) { return std::exchange(brushOrg_, Point{x, y}); }
  Point GetBrushOrg() const { return brushOrg_; }
  Point GetCurrentPosition() const { return position_; }

  // Mapping: device = logical - window origin + viewport origin; the
  // extents are always 1:1.
  Point SetWindowOrg(int x, int y);
  Point GetWindowOrg() const { return windowOrg_; }
  Point SetViewportOrg(int x, int y);
  Point GetViewportOrg() const { return viewportOrg_; }
  Size GetWindowExt() const { return Size{1, 1}; }
  // Logical to device coordinates.
  Point LPtoDP(Point p) const {
    return Point{p.X - windowOrg_.X + viewportOrg_.X, p.Y - windowOrg_.Y + viewportOrg_.Y};
  }
  Rect LPtoDP(const Rect& r) const {
    const Point a = LPtoDP(Point{r.Left, r.Top}), b = LPtoDP(Point{r.Right, r.Bottom});
    return Rect{a.X, a.Y, b.X, b.Y};
  }
  Size GetViewportExt() const { return Size{1, 1}; }

  // Device capabilities.
  int BitsPerPixel() const;
  int Planes() const { return 1; }
  int PixelsPerInch() const { return kPixelsPerInch; }
  Size DeviceSize() const;  // 0 x 0 for a measuring canvas

  // --- clipping (regions are in device coordinates) -------------------
  std::optional<Region> GetClipRegion() const { return clip_; }
  // Null removes the clip region; the region is copied.
  void SelectClipRegion(const Region* region);
  void IntersectClipRect(const Rect& logical);
  void ExcludeClipRect(const Rect& logical);
  // The visible part of the surface in logical coordinates.
  Rect ClipRect() const;
  // Saves the whole state (pens, colours, clip, origins); RestoreDC(-1)
  // restores the last one, n > 0 the n-th saved.
  int SaveDC();
  bool RestoreDC(int saved);

  // Palettes: drawing is true colour; the selected palette is kept so that
  // it can be restored.
  const Palette* SelectPalette(const Palette* palette, bool background);
  const Palette* GetSelectedPalette() const { return palette_; }
  int RealizePalette();

  // --- shapes ---------------------------------------------------------
  void FillRect(const Rect& r);                 // with the brush
  void FillRect(const Rect& r, Color c);        // with a solid colour
  void FrameRect(const Rect& r, Color c);       // 1-pixel frame
  void Rectangle(int left, int top, int right, int bottom);
  void LineTo(int x, int y);
  void Polyline(const std::vector<Point>& points);
  void Polygon(const std::vector<Point>& points);  // alternate fill
  void Ellipse(int left, int top, int right, int bottom);
  void DrawFocusRect(const Rect& r);
  void FillRegion(const Region& logical, Color c);
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);

  // Paths: between BeginPath and EndPath, MoveTo, LineTo, Polyline and
  // CloseFigure record the path instead of drawing.
  void BeginPath();
  void CloseFigure();
  void EndPath();
  void AbortPath();
  void StrokePath();  // strokes with the current pen, then forgets the path

  // --- text -----------------------------------------------------------
  void TextOut(int x, int y, std::u16string_view text);
  // options: text_out::kOpaque fills rect with the background colour,
  // text_out::kClipped clips the text to rect.
  void ExtTextOut(int x, int y, unsigned options, const Rect* rect, std::u16string_view text);
  // The class library's TextRect: the text at (x, y) clipped to the
  // rectangle, on the background colour when the brush is solid.
  void TextRect(const Rect& r, int x, int y, std::u16string_view text);
  Size TextExtent(std::u16string_view text) const;
  int TextWidth(std::u16string_view text) const { return TextExtent(text).Width; }
  int TextHeight(std::u16string_view text) const { return TextExtent(text).Height; }
  // Characters whose cumulative width stays within maxExtent (fit), and
  // the cumulative width at each character (when asked for); the result is
  // the extent of the whole text.
  Size GetTextExtentExPoint(std::u16string_view text, int maxExtent, int* fit, std::vector<int>* extents) const;
  TextMetrics GetTextMetrics() const;

  // --- block transfers ------------------------------------------------
  // A monochrome source is expanded with the text colour for 0 and the
  // background colour for 1. A colour source into a monochrome bitmap
  // gives white where it equals the source's background colour (white for
  // a bitmap source, the source canvas's background colour for a canvas).
  void BitBlt(int x, int y, int width, int height, const Bitmap& source, int sx, int sy, RasterOp op);
  void BitBlt(int x, int y, int width, int height, Canvas& source, int sx, int sy, RasterOp op);
  void StretchBlt(int x, int y, int width, int height, const Bitmap& source, int sx, int sy, int sw, int sh,
                  RasterOp op);
  void StretchBlt(int x, int y, int width, int height, Canvas& source, int sx, int sy, int sw, int sh,
                  RasterOp op);
  // Fills with the brush combined by a raster operation (PATCOPY-style ops
  // are expressed with the source operations: the brush is the source).
  void PatBlt(const Rect& r, RasterOp op);
  // The class library's drawing of a bitmap: at its size, or stretched;
  // a bitmap marked transparent leaves its transparent colour out.
  void Draw(int x, int y, const Bitmap& bitmap);
  void StretchDraw(const Rect& r, const Bitmap& bitmap);
  void CopyRect(const Rect& dest, Canvas& source, const Rect& sourceRect);
  // Stretches a source rectangle into a destination rectangle through a
  // mask of the source's size: where the mask is white the destination
  // stays, elsewhere the source's pixels replace it.
  void MaskedStretch(const Rect& dest, const Bitmap& source, const Bitmap& mask, const Rect& sourceRect);

  // Used by the bitmap that owns this canvas.
  void FlushWorkingCopy();
  void DropWorkingCopy();

  struct Impl;

 private:
  struct SavedState;
  SavedState CaptureState() const;
  const std::shared_ptr<const detail::ResolvedFont>& ResolvedFont() const;
  template <typename Reader>
  void BlitFrom(int x, int y, int width, int height, int sx, int sy, int sw, int sh, RasterOp op, const Reader& read);
  void CopyRows(int x, int y, int width, int height, const Bitmap& source, int sx, int sy);
  void ApplyState(const SavedState& s);

  std::unique_ptr<Impl> impl_;
  Pen pen_;
  Brush brush_;
  Font font_;
  Color textColor_ = kBlack;
  Color bkColor_ = kWhite;
  BackgroundMode bkMode_ = BackgroundMode::Opaque;
  unsigned textAlign_ = 0;
  StretchMode stretchMode_ = StretchMode::BlackOnWhite;
  int justifyExtra_ = 0;
  int justifyCount_ = 0;
  mutable int justifyOdd_ = 0;  // odd pixels not yet given to a break, signed
  Point position_;
  Point brushOrg_;
  Point windowOrg_;
  Point viewportOrg_;
  std::optional<Region> clip_;
  const Palette* palette_ = nullptr;
  std::vector<SavedState> saved_;
};

}  // namespace platform::gfx
