#pragma once
// A picture that stands in a text run (IMG, INPUT TYPE=image) or serves a
// block as its background or a list item as its bullet. It obtains its
// picture through the document when it is laid out, shows placeholders while
// a picture is switched off, still to come or broken, and draws itself.

#include <cstdint>
#include <memory>
#include <string>

#include "htmlview/images/picture_kinds.h"
#include "htmlview/images/scaled_copies.h"
#include "htmlview/tree/document.h"
#include "htmlview/tree/section_base.h"

class TAttributeList;
class TProperties;
class TImageObj;

// A reference to a picture object that reads as none once the object is
// freed (a page's BODY replacement frees pictures under their controls).
using TImageHandle = std::shared_ptr<TImageObj*>;

// Drawing sizes are kept within this many pixels.
constexpr int kMaxDrawSize = 32767;

class TImageObj : public TFloatingObj {
 public:
  // A picture of a name with Align Bottom and no border.
  static std::unique_ptr<TImageObj> CreateSimple(TSectionList* document, const std::string& name);
  explicit TImageObj(TSectionList* document);
  // An IMG or INPUT TYPE=image: reads the attributes; `position` is the
  // placeholder index in the text run.
  TImageObj(TSectionList* document, const TAttributeList& attributes, int position);
  // A copy for another document: the settings from the page, no picture
  // yet (the copy asks its own document for it when it is laid out).
  TImageObj(TSectionList* target, const TImageObj& source);
  // Gives the cache entry back, frees an owned picture, leaves the
  // document's registries.
  ~TImageObj() override;

  // Style over attributes: vertical-align, float, title, margins, width and height.
  void ApplyStyle(const TProperties& props);
  // A handle that the image button keeps; cleared when this object is freed.
  TImageHandle Handle();
  // The document's map that USEMAP names, or none.
  TMapItem* FindMap() const;

  void LayOutObject(TSectionList* document, platform::gfx::Canvas& canvas, TFontObj* fontRun,
                    int availWidth) override;
  std::unique_ptr<TFloatingObj> CloneFor(TSectionList* target) const override;
  // The bitmap to draw: none for the broken placeholder; the current frame
  // of an animated picture; a bitmap picture as it is.
  const platform::gfx::Bitmap* DisplayImage();
  // The mask that goes with DisplayImage (none without transparency).
  const platform::gfx::Bitmap* DisplayMask();
  void PaintImage(platform::gfx::Canvas& canvas, int x, int topY, int baselineY, TFontObj* fontRun);
  void DrawImage(platform::gfx::Canvas& canvas, int x, int y);
  // How an active picture shows the mouse over it.
  enum class THoverState : std::uint8_t { Normal = 0, Over = 1, Pressed = 2 };
  void SetHover(THoverState state);

  bool IsBrokenPicture() const;
  bool IsPendingPicture() const;

  std::unique_ptr<platform::gfx::Bitmap> DisplayBitmap;
  THoverState HoverState = THoverState::Normal;
  bool Active = false;
  int SpecHeight = 0;
  int DrawHeight = 0;
  int DrawWidth = 0;
  bool SizeFixed = false;
  std::string Source;
  bool NoBorder = false;
  TPicture Image;
  TPicture OrigImage;
  const platform::gfx::Bitmap* Mask = nullptr;
  TSectionList* Document;
  TTranspKind Transparent = TTranspKind::None;
  bool IsMap = false;
  bool UseMap = false;
  bool HasLinkBorder = false;
  std::string MapName;
  // The INPUT TYPE=image control that shows this picture (not owned).
  TFormControlObj* FormControl = nullptr;
  // Set by that control while it has the keyboard focus.
  bool ControlFocused = false;
  bool Pending = false;
  // The code page AltText is written in: the element's (ApplyStyle).
  std::uint16_t AltCodePage = 1251;

 private:
  // The picture's share of the document's budget; false (the picture then
  // shows as broken) when it does not fit.
  bool TakeBudget(const TPicture& picture);
  // Gives back the picture obtained at layout: its budget, its cache user,
  // an owned picture, a scaled copy.
  void ReleasePicture();
  void ShowBroken();
  // The drawing size from the picture's size and the given sizes.
  void SizeDrawing(platform::gfx::Canvas& canvas, int availWidth);
  // A bitmap drawn smaller than it is gets its scaled copy at the drawing
  // size; false when the copy does not fit the document's budget.
  bool HoldScaledCopy();
  TScaledCopies& ScaledCopiesOfPicture();

  bool sourceInCache_ = false;           // OrigImage counts as a user of the cache entry
  std::unique_ptr<TGIFImage> sharedGif_;  // the shared copy of a cached animated picture
  TOwnedPicture owned_;                   // a picture the cache could not take
  TImageHandle handle_;
  const void* budgetKey_ = nullptr;        // what the picture holds of the document's budget
  // The budget the picture and its copy were charged to (the document's at
  // the time), given back to it whatever became of the document's since.
  std::shared_ptr<TPictureBudget> budget_;
  std::shared_ptr<TScaledCopy> scaled_;    // the picture at its drawing size
  std::unique_ptr<TScaledCopies> ownScaled_;  // copies of an owned picture
};
