/*
 * Fetches, sizes and paints one picture of a page, or a placeholder with its ALT text. The
 * attributes and then ApplyStyle set the wanted size, spacing and alignment; LayOutObject obtains
 * the picture, has SizeDrawing settle the drawn size and HoldScaledCopy get a smaller copy, and
 * PaintImage relies on these results. Image is what is shown, either an animation or a bitmap,
 * with built-in pictures standing for broken and pending ones. Budget entries, the cache reference
 * and the scaled copy are held across paints and given back together by ReleasePicture.
 */
#include "htmlview/objects/image_object.h"

#include <algorithm>

#include "htmlview/images/border_drawing.h"
#include "htmlview/images/builtin_pictures.h"
#include "htmlview/images/image_cache.h"
#include "htmlview/images/picture_drawing.h"
#include "htmlview/parse/symbols.h"
#include "htmlview/style/box_values.h"
#include "htmlview/style/properties.h"
#include "htmlview/text/font_runs.h"
#include "htmlview/util/attributes.h"
#include "pictures/animated_gif.h"
#include "pictures/display_palette.h"
#include "platform/diag/trace.h"
#include "platform/gfx/canvas.h"
#include "platform/text/codepage.h"
#include "platform/text/rounding.h"

using platform::gfx::Bitmap;
using platform::gfx::Canvas;

namespace {

constexpr int kPlaceholderInset = 4;
// Room kept at the left of a placeholder for its small picture; the ALT text starts after it, both
// when measured and when painted.
constexpr int kPlaceholderSide = 24;

// Used by SizeDrawing to measure the ALT text and by PaintImage to write it. The two must agree,
// or the text would not fit the room made for it.
platform::gfx::Font AltTextFont() {
  platform::gfx::Font font;
  font.Name = "Arial";
  font.SetSize(8);
  return font;
}

// a * b / c rounded half away from zero, in 64 bits, kept within 0..kMaxDrawSize.
int ScaleSize(std::int64_t a, std::int64_t b, std::int64_t c) {
  // Keeps a picture side of 0 from becoming a division by zero.
  if (c <= 0) return 0;
  const std::int64_t product = a * b;
  // Half the divisor is added before dividing: 100 * 33 / 200 is (3300 + 100) / 200 = 17, from
  // 16.5.
  const std::int64_t result = (product + c / 2) / c;
  return static_cast<int>(std::clamp<std::int64_t>(result, 0, kMaxDrawSize));
}

int ClampSize(int value) { return std::clamp(value, 0, kMaxDrawSize); }

// The sign is dropped and the result kept to 40: -7 gives 7, 100 gives 40. INT_MIN is handled
// apart because its negation does not fit an int.
int SpacingOf(int value) { return std::min(40, value < 0 ? (value == INT_MIN ? 40 : -value) : value); }

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

// The alignment pictures take from style: a place on the line, or a float.
void ApplyAlignFromStyle(const TProperties& props, TAlignCode& align, bool& floated) {
  TAlignCode code = TAlignCode::None;
  // Written to align only when the style names a line alignment. A float is looked at afterwards
  // and so wins over it.
  if (props.VerticalAlignOf(code) && IsLineAlign(code)) align = code;
  floated = false;
  TFloatKind side = TFloatKind::None;
  if (props.FloatOf(side) && side != TFloatKind::None) {
    align = AlignOfFloat(side);
    floated = true;
  }
}

}  // namespace

TImageObj::TImageObj(TSectionList* document, const TAttributeList& attributes, int position) : TImageObj(document) {
  PlaceholderIndex = position;
  // Below 0 means that no HSPACE was given. The default depends on ALIGN, which may come later in
  // the list, so it is chosen after the loop.
  int hspace = -1;
  for (const auto& a : attributes) {
    switch (a->Which) {
      case NameSy:
        if (Document) Document->IDs.AddObject(a->Text, this);
        break;
      case SrcSy:
        Source = a->Text;
        break;
      case AltSy:
        // ALT serves as the title too, until a TITLE attribute replaces it after the loop,
        // whatever their order.
        AltText = Title = a->Text;
        break;
      case AlignSy: {
        const std::string align = Upper(a->Text);
        if (align == "TOP") Align = TAlignCode::Top;
        else if (align == "MIDDLE" || align == "ABSMIDDLE") Align = TAlignCode::Middle;
        else if (align == "LEFT") Align = TAlignCode::FloatLeft;
        else if (align == "RIGHT") Align = TAlignCode::FloatRight;
        break;
      }
      case BorderSy:
        NoBorder = a->Value == 0;
        break;
      case WidthSy:
        if (a->Text.find('%') != std::string::npos) {
          // A percentage outside 1 to 100 is ignored and leaves the width as it was.
          if (a->Value >= 1 && a->Value <= 100) {
            GivenWidth = a->Value;
            WidthIsPercent = true;
          }
        } else if (a->Value > 0) {
          GivenWidth = ClampSize(a->Value);
          WidthIsPercent = false;
        }
        break;
      case TranspSy:
        Transparent = TTranspKind::Corner;
        break;
      case IsMapSy:
        IsMap = true;
        break;
      case UseMapSy: {
        UseMap = true;
        // Brought to the form in which maps keep their names, since FindMap compares exactly: "
        // #Menu " becomes "MENU".
        std::string name = Upper(Trim(a->Text));
        if (!name.empty() && name[0] == '#') name.erase(0, 1);
        MapName = name;
        break;
      }
      case HeightSy:
        // At least 1; a percentage is taken as its number of pixels.
        SpecHeight = ClampSize(std::max(1, a->Value));
        break;
      case HSpaceSy:
        hspace = SpacingOf(a->Value);
        break;
      case VSpaceSy:
        VSpaceTop = SpacingOf(a->Value);
        break;
      case ActiveSy:
        Active = true;
        break;
      default:
        break;
    }
  }
  if (TAttribute* title = attributes.FindAttribute(TitleSy)) Title = title->Text;
  if (TAttribute* id = attributes.FindAttribute(IDSy); id && Document) Document->IDs.AddObject(id->Text, this);
  // ALIGN=left without HSPACE gives 3 on both sides; an explicit HSPACE=0 stays 0.
  if (hspace < 0) hspace = IsFloatAlign(Align) ? 3 : 0;
  HSpaceLeft = HSpaceRight = hspace;
  VSpaceBottom = VSpaceTop;
}

void TImageObj::ApplyStyle(const TProperties& props) {
  // Only page numbers that fit 16 bits are taken; otherwise the present one stays.
  if (props.CodePage > 0 && props.CodePage <= 0xFFFF) AltCodePage = static_cast<std::uint16_t>(props.CodePage);
  bool floated = false;
  ApplyAlignFromStyle(props, Align, floated);
  // Comes before the margins are read, so that a margin given by the style replaces this default.
  if (floated && HSpaceRight == 0) HSpaceLeft = HSpaceRight = 3;
  if (Title.empty()) Title = props.TitleText;
  TBoxProps values;
  props.BoxValuesOf(values);
  TBoxArray box;
  ImageBoxOf(values, 200, props.EmSize, props.ExSize, box);
  auto spacing = [&](int index, int& target) {
    // An unset margin leaves the spacing from the attributes. Negative margins are kept, within
    // the limit.
    if (box[index] != NotSetMarker) target = std::clamp(box[index], -kMaxDrawSize, kMaxDrawSize);
  };
  spacing(StyleProp::MarginLeft, HSpaceLeft);
  spacing(StyleProp::MarginRight, HSpaceRight);
  spacing(StyleProp::MarginTop, VSpaceTop);
  spacing(StyleProp::MarginBottom, VSpaceBottom);
  if (box[StyleProp::Width] != NotSetMarker) {
    // Auto becomes 0, which SizeDrawing takes as no width given. The flag is cleared because a
    // width from the style replaces a percentage from the attribute.
    GivenWidth = box[StyleProp::Width] == AutoMarker ? 0 : ClampSize(box[StyleProp::Width]);
    WidthIsPercent = false;
  }
  if (box[StyleProp::Height] != NotSetMarker)
    SpecHeight = box[StyleProp::Height] == AutoMarker ? 0 : ClampSize(box[StyleProp::Height]);
  ApplyAlignFromStyle(props, Align, floated);
}

// The handle is a shared cell that points back to this object. The destructor sets it to null, so
// a holder can tell that the picture is gone.
TImageHandle TImageObj::Handle() {
  if (!handle_) handle_ = std::make_shared<TImageObj*>(this);
  return handle_;
}

// Searched anew at each call, so a MAP added to the document after the picture is still found. The
// result is null without USEMAP, without a document or without a map of that name.
TMapItem* TImageObj::FindMap() const {
  if (!UseMap || !Document) return nullptr;
  for (const auto& map : Document->ImageMaps)
    if (map->MapName == MapName) return map.get();
  return nullptr;
}

std::unique_ptr<TImageObj> TImageObj::CreateSimple(TSectionList* document, const std::string& name) {
  auto image = std::make_unique<TImageObj>(document);
  image->Source = name;
  image->Align = TAlignCode::Bottom;
  image->NoBorder = true;
  return image;
}

TImageObj::TImageObj(TSectionList* document) : Document(document) {
  IdDocument = document;
  Align = TAlignCode::Bottom;
}

// Copies what the page said about the picture, but not the picture, its budget entry or its cache
// reference; the copy obtains its own when it is laid out.
TImageObj::TImageObj(TSectionList* target, const TImageObj& source)
    : TFloatingObj(source),
      Active(source.Active),
      SpecHeight(source.SpecHeight),
      Source(source.Source),
      NoBorder(source.NoBorder),
      Document(target),
      Transparent(source.Transparent),
      IsMap(source.IsMap),
      UseMap(source.UseMap),
      MapName(source.MapName),
      FormControl(source.FormControl) {
  IdDocument = target;
  GivenWidth = source.GivenWidth;
  WidthIsPercent = source.WidthIsPercent;
  Title = source.Title;
  AltText = source.AltText;
  AltCodePage = source.AltCodePage;
}

std::unique_ptr<TFloatingObj> TImageObj::CloneFor(TSectionList* target) const {
  return std::make_unique<TImageObj>(target, *this);
}

TImageObj::~TImageObj() {
  // Cleared first, so that holders of the handle no longer reach an object being taken apart.
  if (handle_) *handle_ = nullptr;
  if (Document) {
    Document->ForgetImage(this);
    // The document has to drop its pointers to the animations before these are released below.
    if (Image.Gif) Document->ForgetAnimatedImage(Image.Gif);
    if (OrigImage.Gif && OrigImage.Gif != Image.Gif) Document->ForgetAnimatedImage(OrigImage.Gif);
  }
  ReleasePicture();
  sharedGif_.reset();
  DisplayBitmap.reset();
}

// Charges the picture and its mask to the document's budget. On false no key is kept, so
// ReleasePicture has no entry of the picture to give back.
bool TImageObj::TakeBudget(const TPicture& picture) {
  if (!Document || picture.Empty()) return true;
  // A cached picture is one entry of the budget, whichever object takes it.
  const void* key = picture.Gif ? static_cast<const void*>(picture.Gif) : picture.Bitmap;
  std::size_t bytes = picture.Gif ? PictureBytes(*picture.Gif) : PictureBytes(*picture.Bitmap);
  if (Mask) bytes += PictureBytes(*Mask);
  // The budget is remembered because LayOutObject may change Document; the entry must go back to
  // the budget it was taken from.
  if (!budget_) budget_ = Document->PictureBudget;
  if (!budget_->Take(key, bytes)) return false;
  budgetKey_ = key;
  return true;
}

// Gives back what the object holds and can be called again without effect. Image, OrigImage and
// Mask are not touched and may point to released pictures, so a caller that lives on must replace
// them.
void TImageObj::ReleasePicture() {
  // The copy's address is its budget key, so the entry is released while the copy is still held.
  if (budget_ && scaled_) budget_->Release(scaled_.get());
  scaled_.reset();
  if (budget_ && budgetKey_) budget_->Release(budgetKey_);
  budgetKey_ = nullptr;
  budget_.reset();
  if (Document && sourceInCache_ && !Source.empty() && Document->ImageCache)
    Document->ImageCache->ReleaseImage(Source);
  sourceInCache_ = false;
  owned_ = TOwnedPicture{};
}

void TImageObj::ShowBroken() {
  Image = TPicture{&BrokenImagePicture(), nullptr};
  Mask = &BrokenImageMask();
  Transparent = TTranspKind::Corner;
}

// A cached picture keeps its copies with its cache entry, so objects showing the same source share
// them. Other pictures get a set of their own.
TScaledCopies& TImageObj::ScaledCopiesOfPicture() {
  if (sourceInCache_ && Document && Document->ImageCache) {
    const int index = Document->ImageCache->IndexOf(ImageCacheKey(Source));
    if (index >= 0 && Document->ImageCache->Objects(index)) return Document->ImageCache->Objects(index)->Scaled;
  }
  if (!ownScaled_) ownScaled_ = std::make_unique<TScaledCopies>();
  return *ownScaled_;
}

// True means that the copy is held or that none is wanted; false means only that the budget
// refused it.
bool TImageObj::HoldScaledCopy() {
  // An animation's copy is its strip at the drawn size: every frame scaled
  // once, so that a step draws only the drawn size.
  const TGIFImage* gif = Image.Gif;
  const Bitmap* picture = gif ? gif->FrameStrip.get() : Image.Bitmap;
  const int frames = gif ? std::max(gif->FrameCount, 1) : 1;
  const std::int64_t pictureWidth = gif ? gif->PictureWidth : picture ? picture->Width() : 0;
  const std::int64_t copyWidth = static_cast<std::int64_t>(DrawWidth) * frames;
  // A copy is worth its memory only when fewer pixels are drawn than the picture has: 400 by 300
  // drawn at 200 by 150 is 30000 against 120000. The built-in pictures are left out, as are
  // animations on displays of 8 bits or less.
  const bool wanted = Document && Document->ShowImages && picture && !IsBrokenPicture() && !IsPendingPicture() &&
                      DrawWidth > 0 && DrawHeight > 0 && (!gif || DisplayColorDepth() > 8) &&
                      platform::gfx::BitmapSizeAllowed(copyWidth, DrawHeight) &&
                      static_cast<std::int64_t>(DrawWidth) * DrawHeight < pictureWidth * picture->Height();
  const int width = static_cast<int>(wanted ? copyWidth : 0);
  // A further layout at the same size keeps the copy and is not charged again.
  if (wanted && scaled_ && scaled_->Width == width && scaled_->Height == DrawHeight) return true;
  if (scaled_ && budget_) budget_->Release(scaled_.get());
  scaled_.reset();
  if (!wanted) return true;
  std::shared_ptr<TScaledCopy> copy = ScaledCopiesOfPicture().Acquire(width, DrawHeight);
  const bool withMask = gif ? gif->FrameStrip->UsesMask && gif->FrameStrip->StripMask : Mask != nullptr;
  if (!budget_) budget_ = Document->PictureBudget;
  // Charged before it goes into scaled_, so that a refused copy is not released from the budget
  // later.
  if (!budget_->Take(copy.get(), copy->Bytes(withMask))) return false;
  scaled_ = std::move(copy);
  return true;
}

// The built-in pictures are recognised by their address, so Image must point to the shared one and
// not to a copy of it.
bool TImageObj::IsBrokenPicture() const { return Image.Bitmap == &BrokenImagePicture(); }

bool TImageObj::IsPendingPicture() const { return Image.Bitmap == &PendingImagePicture(); }

void TImageObj::LayOutObject(TSectionList* document, Canvas& canvas, TFontObj* fontRun, int availWidth) {
  if (document) Document = document;
  TSectionList* doc = Document;
  const bool show = doc && doc->ShowImages;
  // The picture is fetched once; later layouts find Image filled and go straight to the sizing.
  if (show && Image.Empty() && !Source.empty()) {
    // The name is expanded only when the host has no request handler of its own; a handler gets
    // the name as the page wrote it.
    if (!doc->OnBitmapRequest && !doc->OnImageRequest && doc->Viewer) Source = doc->Viewer->ExpandName(Source);
    const std::string key = ImageCacheKey(Source);
    // If another object already waits for the same picture, this one joins the waiting list
    // without a second request.
    const bool alreadyPending = std::any_of(doc->PendingImages.begin(), doc->PendingImages.end(),
                                            [&](const auto& entry) { return ImageCacheKey(entry.first) == key; });
    TPicture picture;
    bool fromCache = false;
    if (alreadyPending) {
      Pending = true;
    } else {
      picture = doc->GetImage(Source, Transparent, Mask, Pending, fromCache, owned_);
      // A picture that is not owned here belongs to the cache, and a reference to it has to be
      // given back later.
      sourceInCache_ = !picture.Empty() && !owned_.Bitmap && !owned_.Gif && doc->ImageCache;
      if (!TakeBudget(picture)) {
        // Past the document's budget: shown as broken, with its ALT text.
        ReleasePicture();
        picture = TPicture{};
        Mask = nullptr;
      }
    }
    // A picture without pixels counts as broken.
    const bool empty = picture.Gif ? picture.Gif->PictureWidth <= 0 || picture.Gif->PictureHeight <= 0
                                   : picture.Bitmap && (picture.Bitmap->Width() <= 0 || picture.Bitmap->Height() <= 0);
    if (empty) {
      OrigImage = picture;
      picture = TPicture{};
      // Without this an empty picture could be entered as pending instead of shown as broken.
      Pending = false;
    }
    if (picture.Gif) {
      TGIFImage* gif = picture.Gif;
      if (fromCache) {
        // The object works on its own animation made from the cached one and keeps it in
        // sharedGif_. The budget was charged before this, under the cached picture's address.
        sharedGif_ = gif->CreateShared();
        gif = sharedGif_.get();
      }
      Image = OrigImage = TPicture{nullptr, gif};
      // An active picture stands still until SetHover chooses its frame or sets it playing.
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
      ShowBroken();
    }
  }

  // Must come before HoldScaledCopy, which makes its decision from the drawn size.
  SizeDrawing(canvas, availWidth);
  if (!HoldScaledCopy()) {
    ReleasePicture();
    OrigImage = TPicture{};
    ShowBroken();
    // The size was settled for the real picture; it has to be open again for the placeholder to be
    // measured.
    SizeFixed = false;
    SizeDrawing(canvas, availWidth);
  }
  ObjHeight = DrawHeight;
  ObjWidth = DrawWidth;
  HasLinkBorder = !NoBorder && fontRun && !fontRun->UrlTarget().Url.empty();
  if (HasLinkBorder) {
    // One pixel for the border on each side: a picture of 100 by 50 takes up 102 by 52.
    ObjHeight += 2;
    ObjWidth += 2;
  }
}

void TImageObj::SizeDrawing(Canvas& canvas, int availWidth) {
  const bool show = Document && Document->ShowImages;
  // The pending picture stands in when images are off or none is there, so there is always
  // something to measure.
  const TPicture measured = show && !Image.Empty() ? Image : TPicture{&PendingImagePicture(), nullptr};
  const int pw = measured.Gif ? measured.Gif->PictureWidth : measured.Bitmap->Width();
  const int ph = measured.Gif ? measured.Gif->PictureHeight : measured.Bitmap->Height();
  const bool placeholder = IsBrokenPicture() || measured.Bitmap == &PendingImagePicture();
  // Once fixed, a size survives later layouts. A percentage is never fixed, since it follows the
  // available width, and a placeholder is fixed only when both sides were given, so the real
  // picture can still set its own size.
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
      // A picture of 300 by 150 at 50% of 400 is drawn 200 wide, and its height follows as 200 *
      // 150 / 300 = 100.
      DrawWidth = ScaleSize(std::max(availWidth, 0), GivenWidth, 100);
      DrawHeight = SpecHeight > 0 ? SpecHeight : ScaleSize(DrawWidth, ph, pw);
    } else {
      if (GivenWidth > 0 && SpecHeight > 0) {
        DrawWidth = GivenWidth;
        DrawHeight = SpecHeight;
      } else if (SpecHeight > 0) {
        DrawHeight = SpecHeight;
        // The missing side keeps the proportions: height 50 for a picture of 300 by 150 gives
        // width 100.
        DrawWidth = ScaleSize(SpecHeight, pw, ph);
      } else if (GivenWidth > 0) {
        DrawWidth = GivenWidth;
        DrawHeight = ScaleSize(GivenWidth, ph, pw);
      } else {
        DrawWidth = pw;
        DrawHeight = ph;
      }
      SizeFixed = true;
    }
    DrawWidth = ClampSize(DrawWidth);
    DrawHeight = ClampSize(DrawHeight);
  }
  // A placeholder whose size is still open grows to hold its ALT text on one line. A text 60 wide
  // needs 60 + 2 + 24 = 86; with both sides given the text has to wrap in the box instead.
  if ((!show || IsBrokenPicture() || IsPendingPicture()) && !SizeFixed) {
    int textWidth = 0, textHeight = 0;
    if (!AltText.empty()) {
      const platform::gfx::Font previous = canvas.GetFont();
      canvas.SetFont(AltTextFont());
      const auto extent = canvas.TextExtent(platform::text::MultiByteToWide(AltCodePage, AltText));
      textWidth = extent.Width;
      textHeight = extent.Height;
      canvas.SetFont(previous);
    }
    DrawWidth = ClampSize(std::max(DrawWidth, textWidth + 2 + kPlaceholderSide));
    DrawHeight = ClampSize(std::max(DrawHeight, std::max(kPlaceholderSide, textHeight)));
  }
}

// The bitmap returned still belongs to this object or its picture. A broken picture gives null.
const Bitmap* TImageObj::DisplayImage() {
  if (IsBrokenPicture()) return nullptr;
  if (Image.Gif) return &Image.Gif->CurrentFrameBitmap();
  if (!Image.Bitmap) return nullptr;
  if (DisplayColorDepth() == 8 && SharedPalette()) {
    if (!DisplayBitmap) {
      // The shared palette is set on a copy, which is kept for later calls, so the picture itself,
      // perhaps shared through the cache, stays unchanged.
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

void TImageObj::PaintImage(Canvas& canvas, int x, int topY, int baselineY, TFontObj* fontRun) {
  const bool show = Document && Document->ShowImages;
  const bool placeholder = !show || IsBrokenPicture() || IsPendingPicture();
  const int inset = placeholder ? kPlaceholderInset : 0;
  canvas.GetBrush().Style = platform::gfx::BrushStyle::Clear;
  const platform::gfx::Font previousFont = canvas.GetFont();
  canvas.SetFont(AltTextFont());
  int top = 0;
  switch (Align) {
    case TAlignCode::Top:
    case TAlignCode::FloatLeft:
    case TAlignCode::FloatRight:
      top = topY + VSpaceTop;
      break;
    case TAlignCode::Middle: {
      const int descent = fontRun ? fontRun->Descent() : 0;
      const int textHeight = fontRun ? fontRun->TextHeight() : 0;
      // Puts the middle of the picture at the middle of the text. With baseline 100, descent 4,
      // text height 20 and a picture 40 high without spacing, the text runs from 84 to 104 and the
      // top is 100 + 4 - 10 - 20 = 74, so both centres are at 94.
      top = baselineY + descent - textHeight / 2 - (ObjHeight + VSpaceBottom - VSpaceTop) / 2;
      break;
    }
    default:
      // The picture stands on the baseline, raised by its bottom spacing: baseline 100, height 40
      // and spacing 2 give top 58.
      top = baselineY - ObjHeight - VSpaceBottom;
      break;
  }
  // The arguments are panel coordinates; PaintedY is kept in the document's.
  const int yOffset = Document ? Document->YOffset : 0;
  const int border = HasLinkBorder ? 1 : 0;
  PaintedX = x + border;
  PaintedY = top + yOffset + border;
  // In a placeholder less than 24 pixels wide or high the small picture is left out; the frame is
  // still drawn.
  if (!placeholder || (DrawWidth > 23 && DrawHeight > 23)) DrawImage(canvas, PaintedX + inset, top + border + inset);
  const platform::gfx::Color runColor = fontRun && fontRun->Font ? fontRun->Font->Color : platform::gfx::kBlack;
  auto writeAltText = [&](int left, int boxTop) {
    if (AltText.empty()) return;
    DrawWrappedText(canvas, left + kPlaceholderSide, boxTop + inset, left + DrawWidth - 2, boxTop + DrawHeight - 1,
                    platform::text::MultiByteToWide(AltCodePage, AltText));
  };
  // The two frames exclude each other: a placeholder in a link gets the link border below in place
  // of the sunken box.
  if (placeholder && !HasLinkBorder) {
    canvas.SetTextColor(runColor);
    writeAltText(x, top);
    PaintTableBorder3D(Document ? static_cast<platform::gfx::Color>(Document->BackgroundColor) : platform::gfx::kWhite,
                       canvas, x, top, x + DrawWidth - 1, top + DrawHeight - 1, 1, false);
  }
  if (HasLinkBorder) {
    canvas.GetPen().Color = runColor;
    canvas.SetTextColor(runColor);
    if (placeholder) writeAltText(x + 1, top + 1);
    // With a clear brush Rectangle draws just the outline; a solid one would cover the picture
    // already painted.
    canvas.GetBrush().Style = platform::gfx::BrushStyle::Clear;
    canvas.Rectangle(x, top, x + ObjWidth, top + ObjHeight);
  }
  // The focus rectangle uses the outer size, so it takes in the link border.
  if (ControlFocused || (fontRun && fontRun->Focused)) {
    const platform::gfx::Color savedText = canvas.SetTextColor(platform::gfx::kBlack);
    canvas.GetBrush() = platform::gfx::Brush{platform::gfx::kWhite, platform::gfx::BrushStyle::Solid};
    canvas.DrawFocusRect(platform::gfx::Rect{x, top, x + ObjWidth, top + ObjHeight});
    canvas.SetTextColor(savedText);
  }
  canvas.SetFont(previousFont);
}

void TImageObj::DrawImage(Canvas& canvas, int x, int y) {
  try {
    const bool show = Document && Document->ShowImages;
    if (show && Image.Gif) {
      TGIFImage* gif = Image.Gif;
      gif->DrawnInLastPaint = true;
      gif->IsVisible = true;
      if (scaled_ && gif->FrameStrip) {
        // Drawn smaller than it is: the frame from the strip's copy at
        // this size, made once.
        const ThtBitmap& strip = *gif->FrameStrip;
        const Bitmap& copy = scaled_->Picture(strip);
        const Bitmap* mask = strip.UsesMask && strip.StripMask ? &scaled_->Mask(*strip.StripMask) : nullptr;
        gif->DrawCurrentFrameFromCopy(canvas, x, y, copy, mask);
        return;
      }
      gif->DrawCurrentFrame(canvas, x, y, DrawWidth, DrawHeight);
      return;
    }
    const Bitmap* picture = show && Image.Bitmap ? Image.Bitmap : &PendingImagePicture();
    const bool broken = picture == &BrokenImagePicture();
    // The mask belongs to Image.Bitmap and must not be applied to the pending picture shown in its
    // place.
    const Bitmap* mask = picture == Image.Bitmap ? Mask : nullptr;
    if (scaled_ && picture == Image.Bitmap) {
      // Drawn smaller than it is: its copy at this size, made once.
      const Bitmap& copy = scaled_->Picture(*picture);
      if (mask && Transparent != TTranspKind::None)
        DrawTransparentStretch(canvas, copy, scaled_->Mask(*mask), DrawHeight, DrawWidth, y, x);
      else
        canvas.BitBlt(x, y, DrawWidth, DrawHeight, copy, 0, 0, platform::gfx::RasterOp::SrcCopy);
      return;
    }
    if (mask && (Transparent != TTranspKind::None || broken)) {
      // The broken picture keeps its own size; DrawWidth and DrawHeight describe the whole
      // placeholder, including the room for text.
      if (broken)
        DrawTransparentStretch(canvas, *picture, *mask, picture->Height(), picture->Width(), y, x);
      else
        DrawTransparentStretch(canvas, *picture, *mask, DrawHeight, DrawWidth, y, x);
    } else if (broken || picture == &PendingImagePicture()) {
      canvas.BitBlt(x, y, picture->Width(), picture->Height(), *picture, 0, 0, platform::gfx::RasterOp::SrcCopy);
    } else {
      // This mode drops surplus pixels instead of combining them. The canvas is shared with the
      // rest of the page, so the former mode is put back.
      const auto previous = canvas.SetStretchBltMode(platform::gfx::StretchMode::ColorOnColor);
      canvas.StretchBlt(x, y, DrawWidth, DrawHeight, *picture, 0, 0, picture->Width(), picture->Height(),
                        platform::gfx::RasterOp::SrcCopy);
      canvas.SetStretchBltMode(previous);
    }
  } catch (...) {
    // The rest of the line is still painted.
    platform::diag::TraceCaught("picture not painted");
  }
}

void TImageObj::SetHover(THoverState state) {
  // Only active animations react, and only to a real change of state, so repeated calls do not
  // repaint the panel.
  if (state == HoverState || !Active || !Image.Gif) return;
  TGIFImage* gif = Image.Gif;
  if (state != THoverState::Normal) {
    // Frames count from 1, and frame 1 is the normal look. With two frames the second serves for
    // both hovering and pressing; with three, frame 2 is for hovering and 3 for pressed. An
    // animation with another number of frames plays instead.
    if (gif->FrameCount == 2) {
      gif->SelectFrame(2);
    } else if (gif->FrameCount == 3) {
      gif->SelectFrame(state == THoverState::Pressed ? 3 : 2);
    } else {
      gif->SetPlaying(true);
      if (Document) Document->AddAnimatedImage(gif);
    }
  } else {
    gif->SetPlaying(false);
    // A longer animation stops at the frame it has reached; a short one goes back to its normal
    // look.
    if (gif->FrameCount <= 3) gif->SelectFrame(1);
    if (Document) Document->ForgetAnimatedImage(gif);
  }
  HoverState = state;
  if (Document && Document->Viewer) Document->Viewer->InvalidatePanel();
}
