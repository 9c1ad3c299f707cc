#include "htmlview/tree/image_object.h"

#include <algorithm>

#include "htmlview/images/border_drawing.h"
#include "htmlview/images/builtin_pictures.h"
#include "htmlview/images/image_cache.h"
#include "htmlview/images/picture_drawing.h"
#include "pictures/animated_gif.h"
#include "pictures/display_palette.h"
#include "platform/gfx/canvas.h"
#include "platform/text/codepage.h"
#include "platform/text/rounding.h"

using platform::gfx::Bitmap;
using platform::gfx::Canvas;

namespace {

constexpr int kPlaceholderInset = 4;
// Room left of the alternative text for the icon, and the least height of a placeholder whose size
// is not fixed.
constexpr int kPlaceholderSide = 24;

platform::gfx::Font AltTextFont() {
  platform::gfx::Font font;
  font.Name = "Arial";
  font.SetSize(8);
  return font;
}

}  // namespace

std::unique_ptr<TImageObj> TImageObj::CreateSimple(TSectionList* document, const std::string& name) {
  auto image = std::make_unique<TImageObj>(document);
  image->Source = name;
  image->Align = kAlignBottom;
  image->NoBorder = true;
  return image;
}

TImageObj::TImageObj(TSectionList* document) : Document(document) {
  IdDocument = document;
  Align = kAlignBottom;
}

// The document is told first, while the animation still exists: Image.Gif may point to what
// sharedGif_ holds, which is let go below. The cache is asked to release Source only when layout
// took the picture from it.
TImageObj::~TImageObj() {
  if (Document) {
    Document->ForgetImage(this);
    if (Image.Gif) Document->ForgetAnimatedImage(Image.Gif);
    if (OrigImage.Gif && OrigImage.Gif != Image.Gif) Document->ForgetAnimatedImage(OrigImage.Gif);
    if (sourceInCache_ && !Source.empty() && Document->ImageCache) Document->ImageCache->ReleaseImage(Source);
  }
  sharedGif_.reset();
  DisplayBitmap.reset();
}

bool TImageObj::IsBrokenPicture() const { return Image.Bitmap == &BrokenImagePicture(); }

bool TImageObj::IsPendingPicture() const { return Image.Bitmap == &PendingImagePicture(); }

void TImageObj::LayOutObject(TSectionList* document, Canvas& canvas, TFontObj* fontRun, int availWidth) {
  if (document) Document = document;
  TSectionList* doc = Document;
  const bool show = doc && doc->ShowImages;
  if (show && Image.Empty() && !Source.empty()) {
    if (!doc->OnBitmapRequest && !doc->OnImageRequest && doc->Viewer) Source = doc->Viewer->ExpandName(Source);
    // Names are compared by cache key, so two spellings with one key make a single request. The
    // later image skips GetImage but still joins PendingImages below.
    const std::string key = ImageCacheKey(Source);
    const bool alreadyPending = std::any_of(doc->PendingImages.begin(), doc->PendingImages.end(),
                                            [&](const auto& entry) { return ImageCacheKey(entry.first) == key; });
    TPicture picture;
    bool fromCache = false;
    if (alreadyPending) {
      Pending = true;
    } else {
      picture = doc->GetImage(Source, Transparent, Mask, Pending, fromCache, owned_);
      // Tells the destructor whether to release Source; a picture held in owned_ does not count as
      // the cache's.
      sourceInCache_ = !picture.Empty() && !owned_.Bitmap && !owned_.Gif && doc->ImageCache;
    }
    if (picture.Gif) {
      TGIFImage* gif = picture.Gif;
      if (fromCache) {
        // Playing and frame changes then go to this image's own object, not to the one from the
        // cache.
        sharedGif_ = gif->CreateShared();
        gif = sharedGif_.get();
      }
      Image = OrigImage = TPicture{nullptr, gif};
      // An active picture stands still until SetHover moves it.
      if (Active)
        gif->SetPlaying(false);
      else
        doc->AddAnimatedImage(gif);
    } else if (picture.Bitmap) {
      Image = OrigImage = picture;
    } else if (Pending) {
      Image = TPicture{&PendingImagePicture(), nullptr};
      doc->PendingImages.emplace_back(Source, this);
    } else {
      Image = TPicture{&BrokenImagePicture(), nullptr};
      Mask = &BrokenImageMask();
      Transparent = 1;
    }
  }

  const TPicture measured = show && !Image.Empty() ? Image : TPicture{&PendingImagePicture(), nullptr};
  const int pw = measured.Gif ? measured.Gif->PictureWidth : measured.Bitmap->Width();
  const int ph = measured.Gif ? measured.Gif->PictureHeight : measured.Bitmap->Height();
  const bool placeholder = IsBrokenPicture() || measured.Bitmap == &PendingImagePicture();
  using platform::text::MulDiv;
  if (!SizeFixed) {
    if (placeholder) {
      if (GivenWidth > 0 && SpecHeight > 0) {
        DrawWidth = GivenWidth;
        DrawHeight = SpecHeight;
        SizeFixed = true;
      } else {
        DrawWidth = pw;
        DrawHeight = ph;
      }
    } else if (WidthIsPercent) {
      // SizeFixed stays false here, so the width follows availWidth at each layout. With 600
      // available, 50 percent and a picture of 200 by 100, the result is 300 by 150.
      DrawWidth = MulDiv(availWidth, GivenWidth, 100);
      DrawHeight = SpecHeight > 0 ? SpecHeight : MulDiv(DrawWidth, ph, pw);
    } else {
      if (GivenWidth > 0 && SpecHeight > 0) {
        DrawWidth = GivenWidth;
        DrawHeight = SpecHeight;
      } else if (SpecHeight > 0) {
        DrawHeight = SpecHeight;
        // The missing side keeps the picture's proportions: 200 by 100 with a given height of 50
        // becomes 100 wide.
        DrawWidth = MulDiv(SpecHeight, pw, ph);
      } else if (GivenWidth > 0) {
        DrawWidth = GivenWidth;
        DrawHeight = MulDiv(GivenWidth, ph, pw);
      } else {
        DrawWidth = pw;
        DrawHeight = ph;
      }
      SizeFixed = true;
    }
  }
  if ((!show || IsBrokenPicture() || IsPendingPicture()) && !SizeFixed) {
    int textWidth = 0, textHeight = 0;
    if (!AltText.empty()) {
      const platform::gfx::Font previous = canvas.GetFont();
      canvas.SetFont(AltTextFont());
      const auto extent = canvas.TextExtent(platform::text::MultiByteToWide(1251, AltText));
      textWidth = extent.Width;
      textHeight = extent.Height;
      canvas.SetFont(previous);
    }
    // Text 60 wide and 14 high asks for 60 + 2 + 24 = 86 by 24; a larger box from above is kept.
    DrawWidth = std::max(DrawWidth, textWidth + 2 + kPlaceholderSide);
    DrawHeight = std::max(DrawHeight, std::max(kPlaceholderSide, textHeight));
  }
  ObjHeight = DrawHeight;
  ObjWidth = DrawWidth;
  // A link border needs the font run's link; pictures of pages add it.
  HasLinkBorder = false;
  (void)fontRun;
}

const Bitmap* TImageObj::DisplayImage() {
  if (IsBrokenPicture()) return nullptr;
  if (Image.Gif) return &Image.Gif->CurrentFrameBitmap();
  if (!Image.Bitmap) return nullptr;
  if (DisplayColorDepth() == 8 && SharedPalette()) {
    if (!DisplayBitmap) {
      // The palette is set on a copy, because the original bitmap may be shared with other images.
      DisplayBitmap = std::make_unique<Bitmap>(*Image.Bitmap);
      DisplayBitmap->SetPalette(*SharedPalette());
    }
    return DisplayBitmap.get();
  }
  return Image.Bitmap;
}

const Bitmap* TImageObj::DisplayMask() {
  if (IsBrokenPicture()) return nullptr;
  if (Image.Gif) return Image.Gif->CurrentFrameMask();
  return Mask;
}

void TImageObj::PaintImage(Canvas& canvas, int x, int topY, int baselineY, TFontObj*) {
  const bool show = Document && Document->ShowImages;
  const bool placeholder = !show || IsBrokenPicture() || IsPendingPicture();
  const int inset = placeholder ? kPlaceholderInset : 0;
  int top = 0;
  // With a baseline at 100, a height of 40, and spaces of 2 above and 6 below, middle gives 100 -
  // 44 / 2 = 78 and the default 100 - 40 - 6 = 54.
  switch (Align) {
    case kAlignTop:
    case kAlignFloatLeft:
    case kAlignFloatRight:
      top = topY + VSpaceTop;
      break;
    case kAlignMiddle:
      top = baselineY - (ObjHeight + VSpaceBottom - VSpaceTop) / 2;
      break;
    default:
      top = baselineY - ObjHeight - VSpaceBottom;
      break;
  }
  PaintedX = x;
  // Kept in page coordinates; YOffset is taken off only for drawing.
  PaintedY = top;
  const int yOffset = Document ? Document->YOffset : 0;
  // A placeholder box of 23 or less either way shows only the frame and any text, without the
  // icon.
  if (!placeholder || (DrawWidth > 23 && DrawHeight > 23)) DrawImage(canvas, PaintedX + inset, PaintedY - yOffset + inset);
  if (placeholder) {
    const int panelTop = top - yOffset;
    if (!AltText.empty()) {
      const platform::gfx::Font previous = canvas.GetFont();
      canvas.SetFont(AltTextFont());
      DrawWrappedText(canvas, x + kPlaceholderSide, panelTop + inset, x + DrawWidth - 2, panelTop + DrawHeight - 1,
                      platform::text::MultiByteToWide(1251, AltText));
      canvas.SetFont(previous);
    }
    PaintTableBorder3D(Document ? static_cast<platform::gfx::Color>(Document->BackgroundColor) : platform::gfx::kWhite,
                       canvas, x, panelTop, x + DrawWidth - 1, panelTop + DrawHeight - 1, 1, false);
  }
}

void TImageObj::DrawImage(Canvas& canvas, int x, int y) {
  try {
    const bool show = Document && Document->ShowImages;
    if (show && Image.Gif) {
      Image.Gif->DrawnInLastPaint = true;
      Image.Gif->IsVisible = true;
      Image.Gif->DrawCurrentFrame(canvas, x, y, DrawWidth, DrawHeight);
      return;
    }
    const Bitmap* picture = show && Image.Bitmap ? Image.Bitmap : &PendingImagePicture();
    const bool broken = picture == &BrokenImagePicture();
    // With images off the pending picture is drawn in place of Image.Bitmap, and a mask that goes
    // with the other bitmap must not be applied to it.
    const Bitmap* mask = picture == Image.Bitmap ? Mask : nullptr;
    if (mask && (Transparent != 0 || broken)) {
      if (broken)
        DrawTransparentStretch(canvas, *picture, *mask, picture->Height(), picture->Width(), y, x);
      else
        DrawTransparentStretch(canvas, *picture, *mask, DrawHeight, DrawWidth, y, x);
    } else if (broken || picture == &PendingImagePicture()) {
      canvas.BitBlt(x, y, picture->Width(), picture->Height(), *picture, 0, 0, platform::gfx::RasterOp::SrcCopy);
    } else {
      const auto previous = canvas.SetStretchBltMode(platform::gfx::StretchMode::ColorOnColor);
      canvas.StretchBlt(x, y, DrawWidth, DrawHeight, *picture, 0, 0, picture->Width(), picture->Height(),
                        platform::gfx::RasterOp::SrcCopy);
      canvas.SetStretchBltMode(previous);
    }
  } catch (...) {
    // The rest of the line is still painted.
  }
}

// Without an active animation nothing happens, and HoverState keeps its old value. Frames count
// from 1: with three, state 1 shows frame 2 and state 2 frame 3; with two, both show frame 2;
// other counts play.
void TImageObj::SetHover(int state) {
  if (state == HoverState || !Active || !Image.Gif) return;
  TGIFImage* gif = Image.Gif;
  if (state == 1 || state == 2) {
    if (gif->FrameCount == 2) {
      gif->SelectFrame(2);
    } else if (gif->FrameCount == 3) {
      gif->SelectFrame(state == 2 ? 3 : 2);
    } else {
      gif->SetPlaying(true);
      if (Document) Document->AddAnimatedImage(gif);
    }
  } else {
    gif->SetPlaying(false);
    // Up to three frames serve as still states, so the first comes back; a longer animation is not
    // rewound.
    if (gif->FrameCount <= 3) gif->SelectFrame(1);
    if (Document) Document->ForgetAnimatedImage(gif);
  }
  HoverState = static_cast<unsigned char>(state);
  if (Document && Document->Viewer) Document->Viewer->InvalidatePanel();
}
