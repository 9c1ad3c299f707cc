#pragma once
// The surface a viewer draws its document on, and the viewer's vertical
// scroll bar with a 32-bit range.
//
// A paint of the panel draws the clip rectangle into an off-screen bitmap
// (the background colour and picture first, then the document) and copies
// it to the screen at once, so the page never flickers.

#include <cstdint>
#include <memory>

#include "htmlview/style/box_values.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/control.h"
#include "platform/ui/scroll_bar.h"

class THTMLViewer;

class TPaintPanel : public platform::ui::TCustomPanel {
 public:
  TPaintPanel(platform::ui::TComponent* AOwner, THTMLViewer* viewer);

  THTMLViewer* Viewer;  // not owned
  // Exists only while a paint is in progress.
  platform::gfx::Canvas* OffscreenCanvas = nullptr;
  std::function<void(platform::gfx::Canvas& canvas)> OnPaintDocument;

  // Fills the background colour and draws the background picture.
  void PaintBackgroundLayer(platform::gfx::Canvas& canvas, const platform::gfx::Rect& R);
  // Paints the clip rectangle R of the panel onto `target` (panel
  // coordinates) through an off-screen bitmap: the target itself when its
  // surface is an off-screen bitmap of R.
  void PaintInto(platform::gfx::Canvas& target, const platform::gfx::Rect& R);

  void MouseDown(platform::ui::TMouseButton Button, platform::ui::TShiftState Shift, int X, int Y) override;
  void MouseMove(platform::ui::TShiftState Shift, int X, int Y) override;
  void MouseUp(platform::ui::TMouseButton Button, platform::ui::TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  // A drag over the panel goes to the viewer's drag events, when it has
  // them, with the viewer as sender.
  void DragOver(platform::ui::TObject* Source, int X, int Y, platform::ui::TDragState State,
                bool& Accept) override;
  void DragDrop(platform::ui::TObject* Source, int X, int Y) override;

 protected:
  void Paint() override;

 private:
  // The background and the document on an off-screen canvas of R.
  void PaintOffscreen(platform::gfx::Canvas& offscreen, const platform::gfx::Rect& R);
  std::unique_ptr<platform::gfx::Bitmap> offscreenBitmap_;
};

// Where the tiles of a background picture go in the clip rectangle R:
// rows from yStart while y < yEnd, columns from xStart while x < xEnd, in
// steps of the picture's size.
struct TBackgroundTiling {
  int XStart = 0, YStart = 0, XEnd = 0, YEnd = 0;
};
TBackgroundTiling BackgroundGeometry(const TBgPosition& position, const platform::gfx::Rect& R, int xOffset,
                                     int yOffset, int w, int h, int areaWidth, int areaHeight);
// Fills R with the colour and tiles the picture (with its mask: only the
// opaque pixels change the background). A picture without area paints only
// the colour.
void PaintBackground(platform::gfx::Canvas& canvas, const platform::gfx::Rect& R, int xStart,
                     std::int32_t color, int h, int w, const platform::gfx::Bitmap* mask,
                     const platform::gfx::Bitmap* picture, int yEnd, int xEnd, int yStart);

// The vertical bar: position and range are full 32-bit values.
class T32ScrollBar : public platform::ui::TScrollBar {
 public:
  T32ScrollBar(platform::ui::TComponent* AOwner, THTMLViewer* viewer);

  THTMLViewer* Viewer;  // not owned
  int Position32 = 0;
  int Min32 = 0;
  int Max32 = 0;
  int Page32 = 0;

  void SetParams32(int position, int page, int min, int max);
  void SetPosition32(int position);
  void SetMax32(int max);

  // A user action on the bar.
  void DoScroll(platform::ui::TScrollCode code) override;
};
