/*
 * Builds the visible part of a box's background as one bitmap and copies it to the canvas.
 * PaintBand picks the picture to tile, works out where tiling starts on each axis, cuts the box
 * down to the band inside the clip, fills that band tile by tile and blits it. The band is kept
 * between calls and used again while the box size and the band stay the same, so a caller that
 * changes the picture or its position must call Reset first.
 */
#include "htmlview/tree/background_tiles.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "htmlview/images/picture_drawing.h"
#include "platform/diag/trace.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

using platform::gfx::Bitmap;
using platform::gfx::Canvas;
using platform::gfx::Rect;

TBackgroundTiles::TBackgroundTiles() = default;
// Defined here because the header only forward declares Bitmap, and unique_ptr needs the complete
// type to delete it.
TBackgroundTiles::~TBackgroundTiles() = default;

void TBackgroundTiles::Reset() {
  stretchedPicture_.reset();
  stretchedMask_.reset();
  Picture.reset();
  Mask.reset();
  boxWidth_ = boxHeight_ = -1;
  band_ = Rect{};
}

bool TBackgroundTiles::PaintBand(Canvas& canvas, const Bitmap& source, const Bitmap* mask, bool animated,
                                 const TBgPosition& position, const Rect& box, const Rect& clip) {
  const Bitmap* picture = &source;
  if (picture->Empty()) return true;
  const int boxW = box.Width(), boxH = box.Height();
  if (boxW <= 0 || boxH <= 0) return true;
  const TBgPosEntry& px = position[0];
  const TBgPosEntry& py = position[1];

  try {
    // A picture one pixel wide or high is stretched first and then tiled by
    // its stretched size, so wide boxes get a whole strip. A copy too big to
    // make leaves the box with its colour alone.
    if (picture->Width() == 1 || picture->Height() == 1) {
      // Only a repeating axis is stretched: a 1 by 20 picture repeating across a 300 pixel box
      // becomes 300 by 20, so one blit covers a row that would have taken 300.
      const int spanX = px.Repeat ? boxW : picture->Width();
      const int spanY = py.Repeat ? boxH : picture->Height();
      if (!stretchedPicture_ || stretchedPicture_->Width() != spanX || stretchedPicture_->Height() != spanY) {
        stretchedPicture_ = std::make_unique<Bitmap>(ScaledGraphicCopy(*picture, spanX, spanY));
        stretchedMask_.reset();
        if (mask) stretchedMask_ = std::make_unique<Bitmap>(ScaledGraphicCopy(*mask, spanX, spanY));
      }
      picture = stretchedPicture_.get();
      mask = stretchedMask_.get();
    }
  } catch (const std::bad_alloc&) {
    platform::diag::TraceCaught("background picture not stretched");
    return false;
  } catch (const platform::gfx::GraphicError&) {
    platform::diag::TraceCaught("background picture not stretched");
    return false;
  }
  const int pw = picture->Width(), ph = picture->Height();
  Opaque = !mask && px.Repeat && py.Repeat;

  // Offset of the first tile from the box edge, in 64 bits so that the percentage product cannot
  // overflow. For a 100 pixel box and a 30 pixel picture, center gives 50 - 15 = 35; when the axis
  // repeats, (35 + 29) / 30 = 2 tiles are taken off and tiling starts at -25.
  auto start = [](const TBgPosEntry& e, int boxSize, int size, bool horizontal) {
    std::int64_t s = 0;
    switch (e.Kind) {
      case bpCenter: s = boxSize / 2 - size / 2; break;
      case bpRight: s = horizontal ? boxSize - size : 0; break;
      case bpBottom: s = horizontal ? 0 : boxSize - size; break;
      case bpPercent: s = (std::int64_t{boxSize} - size) * e.Value / 100; break;
      case bpDim: s = e.Value; break;
      default: s = 0; break;
    }
    s = std::clamp<std::int64_t>(s, -size, boxSize);
    if (e.Repeat && s > 0) s -= (s + size - 1) / size * size;  // back up by whole tiles to <= 0
    return static_cast<int>(s);
  };
  const int x0 = start(px, boxW, pw, true);
  const int y0 = start(py, boxH, ph, false);

  // The band: the part of the box inside the clip, in box coordinates.
  const Rect band{std::max(0, clip.Left - box.Left), std::max(0, clip.Top - box.Top - 2),
                  std::min(boxW, clip.Right - box.Left), std::min(boxH, clip.Bottom - box.Top)};
  if (band.IsEmpty()) return true;

  // An animated picture is tiled anew at each paint, as its frame may have changed. The old
  // bitmaps go before new ones are made, and a failure leaves Picture null, so the next call
  // builds again.
  if (!Picture || animated || band != band_ || boxW != boxWidth_ || boxH != boxHeight_) {
    Picture.reset();
    Mask.reset();
    try {
      auto tiled = std::make_unique<Bitmap>(band.Width(), band.Height());
      std::unique_ptr<Bitmap> tiledMask;
      if (!Opaque) {
        tiledMask = std::make_unique<Bitmap>(band.Width(), band.Height(), platform::gfx::PixelFormat::Bit1);
        // White is transparent: the tiles then mark their own area, and the gaps beside a picture
        // that does not repeat let the canvas show.
        tiledMask->Fill(platform::gfx::kWhite);
      }
      Canvas& pc = tiled->GetCanvas();
      Canvas* mc = tiledMask ? &tiledMask->GetCanvas() : nullptr;
      // Tiles that touch the band only.
      auto firstTile = [](int origin, bool repeat, int size, int from) {
        if (!repeat || from <= origin) return origin;
        // With origin -25, size 30 and a band from 100, 125 / 30 = 4 tiles are skipped and the
        // first one drawn stands at 95, the tile that holds pixel 100.
        return origin + (from - origin) / size * size;
      };
      const int xEnd = px.Repeat ? std::min(boxW, band.Right) : std::min(x0 + pw, band.Right);
      const int yEnd = py.Repeat ? std::min(boxH, band.Bottom) : std::min(y0 + ph, band.Bottom);
      for (int ty = firstTile(y0, py.Repeat, ph, band.Top); ty < yEnd; ty += ph) {
        for (int tx = firstTile(x0, px.Repeat, pw, band.Left); tx < xEnd; tx += pw) {
          const int dx = tx - band.Left, dy = ty - band.Top;
          pc.BitBlt(dx, dy, pw, ph, *picture, 0, 0, platform::gfx::RasterOp::SrcCopy);
          if (mc) {
            if (mask)
              mc->BitBlt(dx, dy, pw, ph, *mask, 0, 0, platform::gfx::RasterOp::SrcCopy);
            else
              mc->FillRect(Rect{dx, dy, dx + pw, dy + ph}, platform::gfx::kBlack);
          }
          if (!px.Repeat) break;
        }
        if (!py.Repeat) break;
      }
      Picture = std::move(tiled);
      Mask = std::move(tiledMask);
      band_ = band;
      boxWidth_ = boxW;
      boxHeight_ = boxH;
    } catch (const std::bad_alloc&) {
      platform::diag::TraceCaught("background band not tiled");
      return false;
    } catch (const platform::gfx::GraphicError&) {
      platform::diag::TraceCaught("background band not tiled");
      return false;
    }
  }
  const Rect dest{box.Left + band.Left, box.Top + band.Top, box.Left + band.Right, box.Top + band.Bottom};
  if (Opaque)
    canvas.BitBlt(dest.Left, dest.Top, dest.Width(), dest.Height(), *Picture, 0, 0, platform::gfx::RasterOp::SrcCopy);
  else
    canvas.MaskedStretch(dest, *Picture, *Mask, Rect{0, 0, band.Width(), band.Height()});
  return true;
}
