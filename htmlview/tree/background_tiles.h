#pragma once
// A background picture tiled into a box (block boxes and table cells). Only
// the band of the box that a paint shows is ever built, never the whole box,
// so a tall box with a small picture costs the size of the screen at most.

#include <memory>

#include "htmlview/style/box_values.h"
#include "platform/gfx/types.h"

namespace platform::gfx {
class Bitmap;
class Canvas;
}  // namespace platform::gfx

class TBackgroundTiles {
 public:
  TBackgroundTiles();
  ~TBackgroundTiles();
  TBackgroundTiles(const TBackgroundTiles&) = delete;
  TBackgroundTiles& operator=(const TBackgroundTiles&) = delete;

  // Forgets everything built (a new picture).
  void Reset();
  // Paints the tiles that fall inside `clip` into `box` (canvas
  // coordinates), the picture placed by `position`; rows from 2 above the
  // clip top, as the colour fills. A masked picture shows what is already
  // on the canvas through its transparent pixels. False when the band could
  // not be built (no memory): nothing is painted then.
  bool PaintBand(platform::gfx::Canvas& canvas, const platform::gfx::Bitmap& picture,
                 const platform::gfx::Bitmap* mask, bool animated, const TBgPosition& position,
                 const platform::gfx::Rect& box, const platform::gfx::Rect& clip);

  // The band last built and its mask (white = transparent; none when opaque).
  std::unique_ptr<platform::gfx::Bitmap> Picture;
  std::unique_ptr<platform::gfx::Bitmap> Mask;
  // The picture covers the box without transparent parts.
  bool Opaque = false;

 private:
  // A one-pixel-wide or -high picture stretched for tiling, and its mask.
  std::unique_ptr<platform::gfx::Bitmap> stretchedPicture_;
  std::unique_ptr<platform::gfx::Bitmap> stretchedMask_;
  // Box size and band (box coordinates) Picture was built for.
  int boxWidth_ = -1;
  int boxHeight_ = -1;
  platform::gfx::Rect band_;
};
