/*
 * Decodes a GIF into one wide bitmap, the strip, with all frames side by side and an optional mask
 * strip of the same layout, and plays it. GifImageFromStream builds strip and frame list; drawing
 * then just selects the columns of CurrentFrame, which counts from 1. AdvanceAnimation has to be
 * called repeatedly: it compares a replaceable millisecond clock with the current delay and moves
 * CurrentFrame on. Images made by CreateShared use the same strip but keep their own place in the
 * animation. Bitmaps of single frames are cut from the strip on demand and kept.
 */
#include "pictures/animated_gif.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "pictures/bitmap_convert.h"
#include "pictures/display_palette.h"
#include "pictures/gif_decoder.h"
#include "platform/diag/trace.h"
#include "platform/files/files.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"

namespace gfx = platform::gfx;

namespace {

// The steady clock is not moved by changes of the system time. The 32-bit value wraps after about
// 49 days, which the unsigned subtraction in AdvanceAnimation allows for.
std::uint32_t SystemMilliseconds() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

AnimationClock g_clock = &SystemMilliseconds;

// Columns [left, left + width) of a bitmap as a new bitmap.
std::unique_ptr<gfx::Bitmap> CutColumns(const gfx::Bitmap& source, int left, int width) {
  // Same format and palette as the source, so pixels can be copied as raw bytes or colour indexes.
  // The columns asked for must lie inside the source.
  auto out = std::make_unique<gfx::Bitmap>(width, source.Height(), source.Format());
  if (const gfx::Palette* p = source.GetPalette()) out->SetPalette(*p);
  const int bits = source.BitsPerPixel();
  for (int y = 0; y < source.Height(); ++y) {
    const std::uint8_t* src = source.ScanLine(y);
    std::uint8_t* dst = out->ScanLine(y);
    if (bits >= 8) {
      const std::size_t bytes = static_cast<std::size_t>(bits / 8);
      std::copy_n(src + static_cast<std::size_t>(left) * bytes, static_cast<std::size_t>(width) * bytes, dst);
    } else {
      // 1 or 4 bits: the colour indexes move as they are, leftmost pixel in
      // the high bits of a byte; a byte at a time, each made of the two
      // source bytes it straddles.
      const std::size_t from = static_cast<std::size_t>(left) * static_cast<std::size_t>(bits);
      const std::size_t bytes = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 7) / 8;
      // With 1 bit per pixel, left 10 and width 5, the bits start at 10: byte 1, shift 2. The one
      // target byte is made of s[0] << 2 and s[1] >> 6.
      const std::uint8_t* s = src + from / 8;
      const unsigned shift = static_cast<unsigned>(from % 8);
      if (shift == 0) {
        std::copy_n(s, bytes, dst);
      } else {
        // The last byte's second half may lie past the source row.
        const std::size_t sourceBytes = (static_cast<std::size_t>(source.Width()) * bits + 7) / 8 - from / 8;
        for (std::size_t i = 0; i < bytes; ++i) {
          const unsigned next = i + 1 < sourceBytes ? s[i + 1] : 0u;
          dst[i] = static_cast<std::uint8_t>((s[i] << shift) | (next >> (8 - shift)));
        }
      }
      // Bits past the width stay clear.
      const unsigned used = static_cast<unsigned>(static_cast<std::size_t>(width) * bits % 8);
      // For 5 used bits, 0xFF00 >> 5 ends in 0xF8, which keeps the five leftmost bits of the last
      // byte.
      if (used != 0) dst[bytes - 1] = static_cast<std::uint8_t>(dst[bytes - 1] & (0xFF00u >> used));
    }
  }
  return out;
}

}  // namespace

// Null brings back the system clock, so g_clock can be called without a check.
void SetAnimationClock(AnimationClock clock) { g_clock = clock ? clock : &SystemMilliseconds; }

std::uint32_t AnimationNow() { return g_clock(); }

std::unique_ptr<gfx::Bitmap> NewBitmap(int width, int height) { return std::make_unique<gfx::Bitmap>(width, height); }

// Goes through StretchStripPart so that mask and palette are handled as for a single frame.
void ThtBitmap::Draw(gfx::Canvas& canvas, const gfx::Rect& dest) const {
  TGIFImage::StretchStripPart(*this, canvas, dest, gfx::Rect{0, 0, Width(), Height()});
}

// Works out the memory the decoded strip and mask would take from a scan alone, before any strip
// is made. Four frames of 100 by 50 count as one bitmap of 400 by 50. The result is 0 both for
// data that can't be read and for a strip too wide for an int.
std::size_t GifPictureBytes(std::span<const std::uint8_t> data) {
  try {
    TGif gif;
    const TGifOutline outline = gif.ScanGif(data);
    // Multiplied in 64 bits, so that the check against INT_MAX sees the true width.
    const auto width = static_cast<std::int64_t>(outline.screenWidth) * outline.frames;
    if (width <= 0 || width > INT_MAX) return 0;
    const auto rows = static_cast<std::size_t>(outline.screenHeight);
    std::size_t bytes = gfx::RowSize(static_cast<int>(width), 24) * rows;
    if (outline.anyTransparency) bytes += gfx::RowSize(static_cast<int>(width), 1) * rows;
    return bytes;
  } catch (const std::exception&) {
    return 0;
  }
}

// Reads the data twice: ScanGif finds the number of frames and whether any is transparent, which
// the composer needs up front, then ReadGif delivers the frames one by one. `still` becomes false
// only for two or more frames; a failure returns null with `still` true.
std::unique_ptr<TGIFImage> GifImageFromStream(std::span<const std::uint8_t> data, bool& still) {
  still = true;
  try {
    TGif gif;
    const TGifOutline outline = gif.ScanGif(data);
    const TGifScreen screen = gif.Screen();
    auto image = std::make_unique<TGIFImage>();
    image->FrameList.reserve(static_cast<std::size_t>(outline.frames));
    pictures::PixelImage strip, mask;
    TGifStripComposer composer(screen, outline.frames, outline.anyTransparency, strip, mask);
    gif.ReadGif(data, [&](const TGif& read, const TGifImageRecord& frame) {
      // The composer was set up for the scanned number of frames, so further ones are ignored.
      if (composer.Frames() >= outline.frames) return;
      composer.AddFrame(frame, read.ColorTable(frame.colorTable));
      TgfFrame kept;
      kept.Disposal = FrameDisposalOf(frame);
      kept.Left = static_cast<std::uint16_t>(frame.left);
      kept.Top = static_cast<std::uint16_t>(frame.top);
      kept.Width = static_cast<std::uint16_t>(frame.width);
      kept.Height = static_cast<std::uint16_t>(frame.height);
      // GIF delays are in hundredths of a second. 5 becomes 50 ms, while 0 to 2 are raised to 30
      // ms so that the animation can't run without pause.
      kept.Delay = std::max(30, FrameDelayOf(frame) * 10);
      image->FrameList.push_back(kept);
    });
    image->FrameCount = composer.Frames();
    image->IsAnimated = image->FrameCount > 1;
    still = image->FrameCount < 2;
    image->PictureWidth = screen.width;
    image->PictureHeight = screen.height;
    const int loops = gif.LoopCount();
    // The file gives repeats, PlayCount the total of passes: a negative count plays once, 3 plays
    // 4 times, and 0 stays 0, which AdvanceAnimation takes as no limit.
    image->PlayCount = loops < 0 ? 1 : loops == 0 ? 0 : loops + 1;
    image->HasTransparency = outline.anyTransparency;

    auto bitmap = std::make_shared<ThtBitmap>(pictures::ToBitmap(std::move(strip)));
    if (!mask.Empty()) {
      bitmap->StripMask = std::make_unique<gfx::Bitmap>(pictures::ToBitmap(std::move(mask)));
      bitmap->UsesMask = true;
    }
    bitmap->ReleasePalette();
    // The bitmap's own palette gives way to a copy of the shared display palette, if there is one;
    // StretchStripPart selects it when drawing.
    if (auto shared = DuplicatePalette(SharedPalette())) bitmap->SetPalette(*shared);
    image->FrameStrip = std::move(bitmap);
    return image;
  } catch (const std::exception&) {
    platform::diag::TraceCaught("GIF picture not decoded");
    return nullptr;
  }
}

std::unique_ptr<TGIFImage> GifImageFromFile(std::string_view name, bool& still,
                                            const std::function<bool(std::span<const std::uint8_t>)>& admit) {
  still = true;
  const std::optional<std::string> content = platform::files::ReadWholeFile(name, platform::files::TNameKind::Page);
  if (!content) return nullptr;
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(content->data()), content->size());
  // `admit` sees the raw bytes before any decoding and can refuse them; an empty function admits
  // all.
  if (admit && !admit(data)) return nullptr;
  return GifImageFromStream(data, still);
}

std::unique_ptr<TGIFImage> TGIFImage::CreateShared() const {
  auto copy = std::make_unique<TGIFImage>();
  copy->IsAnimated = IsAnimated;
  copy->CurrentFrame = CurrentFrame;
  copy->PictureWidth = PictureWidth;
  copy->PictureHeight = PictureHeight;
  copy->FrameCount = FrameCount;
  copy->PlayCount = PlayCount;
  copy->HasTransparency = HasTransparency;
  copy->IsVisible = IsVisible;
  copy->FrameStrip = FrameStrip;
  // Only the pointer to the strip is copied, so a further image on a page costs little memory. The
  // pixels live until the last owner lets go.
  copy->SharesStrip = true;
  copy->FrameList = FrameList;
  copy->CurrentFrame = 1;
  // PlaysDone counts the pass in progress, so it begins at 1, not 0.
  copy->PlaysDone = 1;
  return copy;
}

void TGIFImage::DrawCurrentFrame(gfx::Canvas& canvas, int x, int y, int width, int height) {
  // Recorded before the visibility test, because AdvanceAnimation passes this rectangle to
  // `invalidate` even if nothing was drawn.
  DrawnRect = gfx::Rect{x, y, x + width, y + height};
  canvas.SetStretchBltMode(gfx::StretchMode::ColorOnColor);
  if (!IsVisible || FrameCount == 0 || !FrameStrip) return;
  // Frame 3 of a picture 100 wide is columns 200 to 300 of the strip.
  const gfx::Rect source{(CurrentFrame - 1) * PictureWidth, 0, CurrentFrame * PictureWidth, PictureHeight};
  // StretchStripPart draws an unmasked strip with the canvas's CopyMode, so it is set first.
  canvas.CopyMode = gfx::RasterOp::SrcCopy;
  StretchStripPart(*FrameStrip, canvas, DrawnRect, source);
}

void TGIFImage::DrawCurrentFrameFromCopy(gfx::Canvas& canvas, int x, int y, const gfx::Bitmap& copy,
                                         const gfx::Bitmap* mask) {
  // `copy` is a strip of another size with the same number of frames: 600 pixels and 4 frames make
  // 150 each. It is drawn unscaled.
  const int width = FrameCount > 0 ? copy.Width() / FrameCount : 0, height = copy.Height();
  DrawnRect = gfx::Rect{x, y, x + width, y + height};
  canvas.SetStretchBltMode(gfx::StretchMode::ColorOnColor);
  if (!IsVisible || FrameCount == 0 || width <= 0) return;
  const gfx::Rect source{(CurrentFrame - 1) * width, 0, CurrentFrame * width, height};
  if (mask)
    canvas.MaskedStretch(DrawnRect, copy, *mask, source);
  else
    canvas.StretchBlt(x, y, width, height, copy, source.Left, 0, width, height, gfx::RasterOp::SrcCopy);
}

void TGIFImage::StretchStripPart(const ThtBitmap& strip, gfx::Canvas& canvas, const gfx::Rect& dest,
                                 const gfx::Rect& source) {
  const gfx::Palette* previous = nullptr;
  const gfx::Palette* palette = strip.GetPalette();
  if (palette) {
    previous = canvas.SelectPalette(palette, true);
    canvas.RealizePalette();
  }
  // Puts the earlier palette back when the function ends, also by an exception. `active` is needed
  // because a null `previous` alone doesn't tell whether a palette was selected.
  struct Restore {
    gfx::Canvas& canvas;
    const gfx::Palette* palette;
    bool active;
    ~Restore() {
      if (active) canvas.SelectPalette(palette, true);
    }
  } restore{canvas, previous, palette != nullptr};

  const int bits = strip.BitsPerPixel();
  // On a display of 256 colours or fewer, halftone mixes the few colours to come closer to the
  // picture's.
  if (gfx::DisplayDepth() <= 8 && (bits == 15 || bits == 16 || bits == 24)) {
    canvas.SetStretchBltMode(gfx::StretchMode::Halftone);
  } else if (!strip.Monochrome()) {
    canvas.SetStretchBltMode(gfx::StretchMode::ColorOnColor);
  }
  if (strip.UsesMask && strip.StripMask) {
    canvas.MaskedStretch(dest, strip, *strip.StripMask, source);
  } else {
    canvas.StretchBlt(dest.Left, dest.Top, dest.Width(), dest.Height(), strip, source.Left, source.Top,
                      source.Width(), source.Height(), canvas.CopyMode);
  }
}

void TGIFImage::AdvanceAnimation(const std::function<void(const gfx::Rect&)>& invalidate) {
  if (!IsPlaying) return;
  const std::uint32_t now = AnimationNow();
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  if (static_cast<std::uint32_t>(now - LastStepTime) < StepDelay) return;
  // Set to the present and not to the time the step was due, so a late call moves one frame and
  // doesn't race to catch up.
  LastStepTime = now;
  if (CurrentFrame == FrameCount) {
    // The test is made on leaving the last frame. With PlayCount 2 and PlaysDone 1, the first pass
    // ends by raising PlaysDone to 2, and the second stops with the last frame still showing.
    if (PlayCount > 0 && PlaysDone >= PlayCount) {
      SetPlaying(false);
      return;
    }
    ++PlaysDone;
  }
  CurrentFrame = CurrentFrame >= FrameCount ? 1 : CurrentFrame + 1;
  if (invalidate) invalidate(DrawnRect);
  const int delay = FrameList.empty() ? 1 : FrameList[static_cast<std::size_t>(CurrentFrame - 1)].Delay;
  StepDelay = static_cast<std::uint32_t>(std::max(delay, 1));
}

void TGIFImage::SetPlaying(bool on) {
  if (on == IsPlaying) return;
  IsPlaying = on;
  if (on && FrameCount > 1) {
    // Starting gives the current frame its full delay again; time spent stopped doesn't count.
    const int delay = FrameList[static_cast<std::size_t>(CurrentFrame - 1)].Delay;
    StepDelay = static_cast<std::uint32_t>(std::max(delay, 1));
    LastStepTime = AnimationNow();
  }
}

// Numbers outside the range wrap: past the end goes to frame 1, below 1 to the last frame.
void TGIFImage::SelectFrame(int number) {
  if (number == CurrentFrame) return;
  if (number > FrameCount)
    CurrentFrame = 1;
  else if (number < 1)
    CurrentFrame = FrameCount;
  else
    CurrentFrame = number;
}

void TGIFImage::MakeFrameCopy(int frame, std::unique_ptr<gfx::Bitmap>& bitmap,
                              std::unique_ptr<gfx::Bitmap>& mask) const {
  mask.reset();
  if (!FrameStrip || PictureWidth <= 0) {
    // An empty bitmap instead of null, because the callers dereference the result.
    bitmap = std::make_unique<gfx::Bitmap>();
    return;
  }
  const int left = (frame - 1) * PictureWidth;
  bitmap = CutColumns(*FrameStrip, left, PictureWidth);
  bitmap->SetTransparent(false);
  if (FrameStrip->UsesMask && FrameStrip->StripMask) mask = CutColumns(*FrameStrip->StripMask, left, PictureWidth);
}

const gfx::Bitmap& TGIFImage::FirstFrameBitmap() {
  // Cut once and kept with its mask; the reference stays good only as long as this image holds the
  // copy.
  if (!FirstFrameCopy) MakeFrameCopy(1, FirstFrameCopy, FirstFrameMaskCopy);
  return *FirstFrameCopy;
}

// Hands over bitmaps the caller then owns. A still picture whose strip nobody shares is moved out
// without copying, after which this image has no strip and DrawCurrentFrame draws nothing. In all
// other cases the caller gets copies and the image stays usable.
void TGIFImage::TakeFirstFrame(std::unique_ptr<gfx::Bitmap>& bitmap, std::unique_ptr<gfx::Bitmap>& mask) {
  mask.reset();
  // The strip was made by GifImageFromStream and only this image holds it.
  if (FrameCount == 1 && FrameStrip && FrameStrip.use_count() == 1 && FrameStrip->Width() == PictureWidth &&
      !FirstFrameCopy) {
    const std::shared_ptr<ThtBitmap> strip = std::const_pointer_cast<ThtBitmap>(std::move(FrameStrip));
    bitmap = std::make_unique<gfx::Bitmap>(std::move(static_cast<gfx::Bitmap&>(*strip)));
    bitmap->SetTransparent(false);
    if (HasTransparency && strip->UsesMask) mask = std::move(strip->StripMask);
    currentCopy_.reset();
    currentMaskCopy_.reset();
    return;
  }
  bitmap = std::make_unique<gfx::Bitmap>(FirstFrameBitmap());
  if (const gfx::Bitmap* own = FirstFrameMask()) mask = std::make_unique<gfx::Bitmap>(*own);
}

const gfx::Bitmap* TGIFImage::FirstFrameMask() {
  if (!HasTransparency) return nullptr;
  // The call is made for its side effect: bitmap and mask are cut together.
  if (!FirstFrameCopy) FirstFrameBitmap();
  return FirstFrameMaskCopy.get();
}

const gfx::Bitmap& TGIFImage::CurrentFrameBitmap() {
  // The copy is kept for one frame at a time and cut anew once CurrentFrame has moved on.
  if (!currentCopy_ || currentCopyFrame_ != CurrentFrame) {
    MakeFrameCopy(CurrentFrame, currentCopy_, currentMaskCopy_);
    currentCopyFrame_ = CurrentFrame;
  }
  return *currentCopy_;
}

const gfx::Bitmap* TGIFImage::CurrentFrameMask() {
  if (!HasTransparency) return nullptr;
  // Brings the kept mask up to the current frame before it is returned.
  CurrentFrameBitmap();
  return currentMaskCopy_.get();
}
