#pragma once
// The picture object the page viewer keeps for a GIF: every frame composed
// once into a strip bitmap with a mask, the frames' delays and the animation
// state. Uses of the same picture share the strip through sharing copies.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "pictures/gif_decoder.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/types.h"

namespace platform::gfx {
class Canvas;
}

// A bitmap with an optional monochrome mask (white = transparent); drawn
// stretched as a whole the way a strip part is drawn.
class ThtBitmap : public platform::gfx::Bitmap {
 public:
  ThtBitmap() = default;
  explicit ThtBitmap(platform::gfx::Bitmap bitmap) : platform::gfx::Bitmap(std::move(bitmap)) {}

  void Draw(platform::gfx::Canvas& canvas, const platform::gfx::Rect& dest) const;

  std::unique_ptr<platform::gfx::Bitmap> StripMask;
  bool UsesMask = false;
};

// A frame's place and timing, kept for each frame of an animation (which
// may have millions of them): 16 bytes. Places are the file's 16-bit values.
struct TgfFrame {
  std::uint16_t Left = 0, Top = 0, Width = 0, Height = 0;
  std::int32_t Delay = 0;  // milliseconds
  TDisposal Disposal = TDisposal::Unspecified;
};
static_assert(sizeof(TgfFrame) <= 16);

// The millisecond clock the animation steps by (wraps around at 2^32).
using AnimationClock = std::uint32_t (*)();
void SetAnimationClock(AnimationClock clock);  // nullptr restores the system clock
std::uint32_t AnimationNow();

class TGIFImage {
 public:
  TGIFImage() = default;
  TGIFImage(const TGIFImage&) = delete;
  TGIFImage& operator=(const TGIFImage&) = delete;

  // A new image sharing this one's strip (kept alive by reference count).
  std::unique_ptr<TGIFImage> CreateShared() const;

  // Draws the current frame stretched into (x, y, x + width, y + height).
  void DrawCurrentFrame(platform::gfx::Canvas& canvas, int x, int y, int width, int height);
  // The same from a copy of the strip made at the drawn size (every frame
  // side by side, the copy's height high) and its mask, if any: only the
  // drawn pixels are read.
  void DrawCurrentFrameFromCopy(platform::gfx::Canvas& canvas, int x, int y, const platform::gfx::Bitmap& copy,
                                const platform::gfx::Bitmap* mask);
  // Advances the frame when its time is up; `invalidate` gets the drawn
  // rectangle to repaint (with erasing).
  void AdvanceAnimation(const std::function<void(const platform::gfx::Rect&)>& invalidate);
  void SetPlaying(bool on);
  void SelectFrame(int number);

  // The first frame as a bitmap, and its mask (none without transparency).
  const platform::gfx::Bitmap& FirstFrameBitmap();
  const platform::gfx::Bitmap* FirstFrameMask();
  // Hands the first frame over as a bitmap of the caller's, with its mask
  // (none without transparency). A picture of one frame whose strip no
  // sharing copy holds gives its strip itself, without a copy, and is left
  // without pixels; any other gives copies and keeps its own.
  void TakeFirstFrame(std::unique_ptr<platform::gfx::Bitmap>& bitmap, std::unique_ptr<platform::gfx::Bitmap>& mask);
  // The current frame as a bitmap, and its mask (none without transparency).
  const platform::gfx::Bitmap& CurrentFrameBitmap();
  const platform::gfx::Bitmap* CurrentFrameMask();

  static void StretchStripPart(const ThtBitmap& strip, platform::gfx::Canvas& canvas, const platform::gfx::Rect& dest,
                               const platform::gfx::Rect& source);

  bool IsAnimated = false;
  int CurrentFrame = 1;
  int PictureWidth = 0;
  int PictureHeight = 0;
  int FrameCount = 0;
  int PlayCount = 0;
  bool HasTransparency = false;
  bool IsVisible = true;
  bool IsPlaying = false;
  // Set by the page when the image was drawn in its last paint; only such
  // images are stepped by the animation timer.
  bool DrawnInLastPaint = false;
  platform::gfx::Rect DrawnRect;
  std::vector<TgfFrame> FrameList;
  int PlaysDone = 1;
  std::uint32_t LastStepTime = 0;
  std::uint32_t StepDelay = 1;
  bool SharesStrip = false;
  std::shared_ptr<const ThtBitmap> FrameStrip;

 private:
  void MakeFrameCopy(int frame, std::unique_ptr<platform::gfx::Bitmap>& bitmap,
                     std::unique_ptr<platform::gfx::Bitmap>& mask) const;
  std::unique_ptr<platform::gfx::Bitmap> FirstFrameCopy;
  std::unique_ptr<platform::gfx::Bitmap> FirstFrameMaskCopy;
  int currentCopyFrame_ = 0;
  std::unique_ptr<platform::gfx::Bitmap> currentCopy_;
  std::unique_ptr<platform::gfx::Bitmap> currentMaskCopy_;
};

// The decoded pixels a GIF takes as a picture, its strip of every frame and
// the strip's mask, counted by a pass over its blocks before any frame is
// decoded; 0 when that pass fails (the decoding then fails too).
std::size_t GifPictureBytes(std::span<const std::uint8_t> data);

// A GIF picture from data in memory; nothing when it cannot be read. `still`
// is true when the picture has fewer than 2 frames (and also on failure).
// Its frames are counted first and composed into the strip one by one as
// they are decoded: none is kept whole on the way.
std::unique_ptr<TGIFImage> GifImageFromStream(std::span<const std::uint8_t> data, bool& still);
// The same from a file named as a page names it; nothing also when `admit`,
// given the file's bytes, turns it away before it is decoded.
std::unique_ptr<TGIFImage> GifImageFromFile(std::string_view name, bool& still,
                                            const std::function<bool(std::span<const std::uint8_t>)>& admit = nullptr);

// A new bitmap of the drawing layer of that size.
std::unique_ptr<platform::gfx::Bitmap> NewBitmap(int width, int height);
