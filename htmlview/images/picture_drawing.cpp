/*
 * Puts decoded pictures on a canvas, either whole or through a transparency mask, and makes
 * stretched copies of one-pixel-thin pictures. DrawMaskedImage cuts out the wanted rows, has
 * RegionFromColor turn their mask into a clip region in device coordinates, and passes the pixels
 * on to DrawDibImage. DrawTransparentStretch needs no region: it combines mask and picture with
 * AND and OR on the target itself. Source bitmaps are const, so pixel changes happen on local
 * copies.
 */
#include "htmlview/images/picture_drawing.h"

#include <algorithm>
#include <vector>

#include "pictures/display_palette.h"
#include "platform/diag/trace.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"

using platform::gfx::Bitmap;
using platform::gfx::Canvas;
using platform::gfx::Color;
using platform::gfx::PixelFormat;
using platform::gfx::RasterOp;
using platform::gfx::Rect;
using platform::gfx::Region;
using platform::gfx::StretchMode;
using platform::gfx::Transform;

namespace {

// Upper limit of rectangles turned into a region in one go; a bitmap with more runs than this
// becomes a union of several partial regions.
constexpr std::size_t kRegionBatch = 2000;
constexpr std::size_t kRectangleGrowth = 100;

// Rows first .. first + count of a bitmap as a new bitmap of that height.
Bitmap RowsOf(const Bitmap& source, int first, int count) {
  Bitmap part(source.Width(), count, source.Format());
  // The palette goes in before the blit, so that pixels of a palette format keep their colours in
  // the new bitmap.
  if (const auto* palette = source.GetPalette()) part.SetPalette(*palette);
  Canvas& c = part.GetCanvas();
  c.BitBlt(0, 0, source.Width(), count, source, 0, first, RasterOp::SrcCopy);
  return part;
}

}  // namespace

// The height comes before the width here, while StretchBlt takes the width first; swapped
// arguments would still compile.
void DrawDibImage(Canvas& canvas, int x, int y, const Bitmap& bitmap, int height, int width) {
  if (bitmap.Empty()) return;
  const platform::gfx::Palette* previous = canvas.SelectPalette(SharedPalette(), false);
  canvas.RealizePalette();
  try {
    canvas.StretchBlt(x, y, width, height, bitmap, 0, 0, bitmap.Width(), bitmap.Height(), RasterOp::SrcCopy);
  } catch (const std::exception&) {
    // Drawing failures draw less and report nothing.
    platform::diag::TraceCaught("picture not drawn");
  }
  // This stands after the try block, so the former palette is selected again even when the stretch
  // threw.
  canvas.SelectPalette(previous, false);
}

void DrawMaskedImage(Canvas& canvas, int x, int y, int partHeight, int sourceY, const Bitmap& mask,
                     const Bitmap& picture, int height, int width) {
  // The height of the part and the width of the picture are divisors in the transform below, so
  // zero has to be turned away here.
  if (picture.Empty() || partHeight <= 0 || picture.Width() <= 0) return;
  // The part lies within the picture.
  if (sourceY < 0 || sourceY >= picture.Height()) return;
  // With 100 rows, sourceY 80 and partHeight 50, only 20 rows remain. Those 20 are then stretched
  // over the full target height, and M22 below uses the reduced count to match.
  partHeight = std::min(partHeight, picture.Height() - sourceY);
  try {
    // The picture is combined with its mask on a copy: the cached picture
    // keeps its black transparent pixels for the other drawing paths.
    Bitmap part = partHeight != picture.Height() ? RowsOf(picture, sourceY, partHeight) : picture;
    // The mask is cut at the same rows, so both bitmaps stay aligned. When partHeight equals the
    // picture's height, the clamp above implies sourceY is 0 and plain copies will do.
    Bitmap partMask = partHeight != picture.Height() ? RowsOf(mask, sourceY, partHeight) : mask;
    part.SetTransparent(false);
    // The OR below must work on colour values; in a palette format it would combine indices and
    // give unrelated colours.
    if (part.Format() != PixelFormat::Device && part.Format() != PixelFormat::Bit32 &&
        part.Format() != PixelFormat::Bit24) {
      part.SetFormat(PixelFormat::Bit24);
    }
    Canvas& pc = part.GetCanvas();
    pc.SetBkColor(platform::gfx::kWhite);
    pc.SetTextColor(platform::gfx::kBlack);
    // SrcPaint is OR: black mask pixels leave the picture as it is, and white ones turn it white.
    // The clip region later keeps those white pixels off the target.
    pc.BitBlt(0, 0, part.Width(), partHeight, partMask, 0, 0, RasterOp::SrcPaint);

    // The mask region in device coordinates.
    const platform::gfx::Size viewport = canvas.GetViewportExt(), window = canvas.GetWindowExt();
    // Clip regions are in device units while x, y, width and height are logical, so the mapping of
    // the canvas is applied by hand. With a viewport of 200 over a window of 100 the scale is 2,
    // and a 50-pixel picture drawn 100 wide gets M11 = 100 / 50 * 2 = 4.
    const double scaleX = static_cast<double>(viewport.Width) / window.Width;
    const double scaleY = static_cast<double>(viewport.Height) / window.Height;
    Transform t;
    t.M11 = static_cast<double>(width) / picture.Width() * scaleX;
    t.M22 = static_cast<double>(height) / partHeight * scaleY;
    const platform::gfx::Point wo = canvas.GetWindowOrg(), vo = canvas.GetViewportOrg();
    t.Dx = (x - wo.X) * scaleX + vo.X;
    t.Dy = (y - wo.Y) * scaleY + vo.Y;
    std::optional<Region> region = RegionFromColor(partMask, &t, platform::gfx::kWhite);
    // No region means that the mask is white throughout, so there is nothing opaque to draw.
    if (!region) return;
    const std::optional<Region> previous = canvas.GetClipRegion();
    // Selecting a region replaces the current clip, so the caller's clip is intersected first;
    // otherwise the picture could paint outside it.
    if (previous) *region = region->Intersected(*previous);
    canvas.SelectClipRegion(&*region);
    DrawDibImage(canvas, x, y, part, height, width);
    canvas.SelectClipRegion(previous ? &*previous : nullptr);
  } catch (const std::exception&) {
    // Failures draw nothing more.
    platform::diag::TraceCaught("picture not drawn through its mask");
  }
}

// The target is given as height, width, y, x, the reverse of the order StretchBlt takes.
void DrawTransparentStretch(Canvas& canvas, const Bitmap& picture, const Bitmap& mask, int height, int width, int y,
                            int x) {
  if (picture.Empty()) return;
  if (canvas.Planes() == 1 && canvas.BitsPerPixel() == 1) return;
  try {
    Bitmap copy = picture;
    copy.SetTransparent(false);
    Bitmap inverted(picture.Width(), picture.Height(), PixelFormat::Bit1);
    // In the inverted mask opaque pixels are white and transparent ones black, which is what the
    // AND on the copy needs.
    inverted.GetCanvas().BitBlt(0, 0, picture.Width(), picture.Height(), mask, 0, 0, RasterOp::NotSrcCopy);

    // Each setter returns the value it replaces; the three are kept to be set again after the last
    // blit.
    const Color savedBk = canvas.SetBkColor(platform::gfx::kWhite);
    const Color savedText = canvas.SetTextColor(platform::gfx::kBlack);
    const StretchMode savedMode = canvas.SetStretchBltMode(StretchMode::WhiteOnBlack);
    // Opaque pixels of the target become black.
    canvas.StretchBlt(x, y, width, height, mask, 0, 0, picture.Width(), picture.Height(), RasterOp::SrcAnd);
    // Transparent pixels of the copy become black.
    Canvas& cc = copy.GetCanvas();
    cc.SetBkColor(platform::gfx::kWhite);
    cc.SetTextColor(platform::gfx::kBlack);
    cc.BitBlt(0, 0, picture.Width(), picture.Height(), inverted, 0, 0, RasterOp::SrcAnd);
    canvas.SetStretchBltMode(StretchMode::ColorOnColor);
    // Where the mask is white, the target survived the AND and is ORed with black, so it stays.
    // Where the mask is black, the target became black and the OR puts in the picture's pixel.
    canvas.StretchBlt(x, y, width, height, copy, 0, 0, picture.Width(), picture.Height(), RasterOp::SrcPaint);
    canvas.SetStretchBltMode(savedMode);
    canvas.SetTextColor(savedText);
    canvas.SetBkColor(savedBk);
  } catch (const std::exception&) {
    // Drawing failures draw less and report nothing.
    platform::diag::TraceCaught("transparent picture not drawn");
  }
}

// Scans row by row and makes each horizontal run of differing pixels a rectangle one row high. An
// empty bitmap and one wholly of the given colour both give nothing.
std::optional<Region> RegionFromColor(const Bitmap& bitmap, const Transform* transform, Color color) {
  if (bitmap.Empty()) return std::nullopt;
  Bitmap deep = bitmap;
  // At 32 bits a pixel is four bytes with blue first, which the indexing in differs relies on.
  deep.SetFormat(PixelFormat::Bit32);
  // The comparison is with results of MakeColor, so the wanted colour has to be in plain RGB form
  // as well.
  color = platform::gfx::ColorToRGB(color);
  std::optional<Region> result;
  std::vector<Rect> rects;
  rects.reserve(kRectangleGrowth);
  // Adds the collected rectangles to the result and empties the list, whose capacity stays for the
  // next batch. With nothing collected it does nothing, so the last call after the loop needs no
  // check.
  auto join = [&]() {
    if (rects.empty()) return;
    Region part = Region::FromRects(rects, transform);
    result = result ? result->United(part) : std::move(part);
    rects.clear();
  };
  for (int yy = 0; yy < deep.Height(); ++yy) {
    const std::uint8_t* row = deep.ScanLine(yy);
    int xx = 0;
    while (xx < deep.Width()) {
      auto differs = [&](int px) {
        const std::uint8_t* p = row + 4 * px;
        return platform::gfx::MakeColor(p[2], p[1], p[0]) != color;
      };
      if (!differs(xx)) {
        ++xx;
        continue;
      }
      const int start = xx;
      while (xx < deep.Width() && differs(xx)) ++xx;
      if (rects.size() == rects.capacity()) rects.reserve(rects.capacity() + kRectangleGrowth);
      // Right and bottom are exclusive: in row 3, differing pixels 2 to 4 give the rectangle 2, 3,
      // 5, 4.
      rects.push_back(Rect{start, yy, xx, yy + 1});
      if (rects.size() >= kRegionBatch) join();
    }
  }
  join();
  // An empty region is reported as none, which leaves callers a single case to test.
  if (result && result->Empty()) return std::nullopt;
  return result;
}

Bitmap ScaledGraphicCopy(const Bitmap& picture, int width, int height) {
  // A picture 1 pixel wide becomes 100 wide when 250 is asked for, 40 when 40 is asked for, and
  // stays 1 for zero or less. Any other width is kept, whatever was asked for.
  const int w = picture.Width() == 1 ? std::max(1, std::min(100, width)) : picture.Width();
  const int h = picture.Height() == 1 ? std::max(1, std::min(100, height)) : picture.Height();
  Bitmap copy(w, h, picture.Format());
  if (const auto* palette = picture.GetPalette()) copy.SetPalette(*palette);
  if (picture.Empty()) return copy;
  Canvas& c = copy.GetCanvas();
  c.StretchBlt(0, 0, w, h, picture, 0, 0, picture.Width(), picture.Height(), RasterOp::SrcCopy);
  return copy;
}
