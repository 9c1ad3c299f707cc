// The viewer's painting and scrolling: the paint panel, the background, the
// scroll bars, keys and the wheel.

#include <algorithm>
#include <cstdlib>

#include "htmlview/images/picture_drawing.h"
#include "htmlview/viewer/paint_panel.h"
#include "htmlview/viewer/viewer.h"
#include "pictures/display_palette.h"
#include "platform/diag/trace.h"
#include "platform/ui/application.h"

using namespace platform;

namespace {

// Runs `f` when the scope ends, also by an exception.
template <class F>
struct Finally {
  // Being an aggregate, the struct is filled by braces with a callable, which the destructor then
  // runs once. PaintOffscreen uses it to clear OffscreenCanvas however that method is left.
  F f;
  ~Finally() { f(); }
};
// Lets `Finally done{...}` deduce F from the lambda, whose type can't be written out.
template <class F>
Finally(F) -> Finally<F>;

// The first tile edge at or before `edge` of tiles of size `size` through `origin`.
int FirstTile(int origin, int edge, int size) {
  // `size` must be positive; the caller, `span` in BackgroundGeometry, checks that first. With
  // tiles of 10 and an edge at 25, an origin of 0 gives 0 + 10 * 2 = 20.
  if (origin < edge) return origin + size * ((edge - origin) / size);
  // Integer division drops the remainder, so one more tile is subtracted to get before the edge:
  // origin 30, edge 25, size 10 gives 30 - 0 - 10 = 20.
  if (origin > edge) return origin - size * ((origin - edge) / size) - size;
  return origin;
}

}  // namespace

// --- the paint panel ------------------------------------------------------------

TPaintPanel::TPaintPanel(ui::TComponent* AOwner, THTMLViewer* viewer) : ui::TCustomPanel(AOwner), Viewer(viewer) {
  SetBevelOuter(ui::TBevelCut::bvNone);
  FullRepaint = false;
}

void TPaintPanel::MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
  Viewer->PanelMouseDown(this, Button, Shift, X, Y);
}
void TPaintPanel::MouseMove(ui::TShiftState Shift, int X, int Y) { Viewer->PanelMouseMove(this, Shift, X, Y); }
void TPaintPanel::MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) {
  Viewer->PanelMouseUp(this, Button, Shift, X, Y);
}
// The event brings no coordinates, so the cursor's screen position is converted to the panel's
// own.
void TPaintPanel::DblClick() {
  const gfx::Point p = ScreenToClient(ui::Screen().CursorPos());
  Viewer->DoubleClick(ui::ssLeft | ui::ssDouble, p.X, p.Y);
}

// Without a handler nothing may be dropped here. With one, Accept starts out true before the
// handler is called.
void TPaintPanel::DragOver(ui::TObject* Source, int X, int Y, ui::TDragState State, bool& Accept) {
  Accept = false;
  if (!Viewer->OnDragOver) return;
  Accept = true;
  Viewer->OnDragOver(Viewer, Source, X, Y, State, Accept);
}

void TPaintPanel::DragDrop(ui::TObject* Source, int X, int Y) {
  if (Viewer->OnDragDrop) Viewer->OnDragDrop(Viewer, Source, X, Y);
}

void TPaintPanel::Paint() {
  // OffscreenCanvas is set only while PaintOffscreen runs, so this also turns away a paint that
  // arrives in the middle of another. During layout the sections are not ready to be drawn.
  if (Viewer->InLayout || OffscreenCanvas) return;
  Viewer->UpdateFocusBorder();
  gfx::Canvas& canvas = *Canvas();
  const gfx::Rect R = canvas.ClipRect();
  // A paint that fails (no memory for the off-screen bitmap, or anything
  // else) is skipped; the next one tries again.
  try {
    PaintInto(canvas, R);
  } catch (...) {
    platform::diag::TraceCaught("paint skipped");
  }
  // The first page painted marks the end of the program's start-up.
  static bool firstPainted = false;
  // The flag is static, thus shared by the panels of all viewers: the time is traced once in the
  // life of the process.
  if (!firstPainted) {
    firstPainted = true;
    platform::diag::TraceTime("page painted first");
  }
}

void TPaintPanel::PaintInto(gfx::Canvas& target, const gfx::Rect& R) {
  if (R.IsEmpty()) return;
  // A target whose whole surface is R is itself an off-screen bitmap of the
  // clip rectangle (the window layer paints every control through one and
  // copies it to the window once): the document is drawn on it directly,
  // from a canvas in its first state, as it would be on a bitmap of our own
  // that is then copied there whole.
  const gfx::Size size = target.DeviceSize();
  // All of these must hold: no clip region, an unmoved origin, a clip equal to R and a surface of
  // exactly R's size. Otherwise pixel (0, 0) of the target might not be the corner of R, and the
  // drawing would land in the wrong place.
  if (!target.GetClipRegion() && target.GetViewportOrg() == gfx::Point{} && target.ClipRect() == R &&
      size.Width == R.Width() && size.Height == R.Height()) {
    // A null result is no error: control falls through to the bitmap path below.
    if (std::unique_ptr<gfx::Canvas> direct = gfx::Canvas::OnSameSurface(target)) {
      PaintOffscreen(*direct, R);
      return;
    }
  }
  // The bitmap is kept for the next paint of the same size: a paint while
  // scrolling then costs no new memory.
  if (!offscreenBitmap_ || offscreenBitmap_->Width() != R.Width() || offscreenBitmap_->Height() != R.Height()) {
    // The old bitmap is released before the new one is allocated, so the two never take memory
    // together. If the allocation throws, the pointer stays null and the next paint allocates
    // again.
    offscreenBitmap_.reset();
    offscreenBitmap_ = std::make_unique<gfx::Bitmap>(R.Width(), R.Height());
  }
  gfx::Bitmap& bitmap = *offscreenBitmap_;
  gfx::Canvas offscreen(bitmap);
  PaintOffscreen(offscreen, R);
  // Has to come after the drawing and before BitBlt reads the bitmap below.
  offscreen.FlushWorkingCopy();
  const gfx::Palette* previous = nullptr;
  const gfx::Palette* palette = SharedPalette();
  if (palette) {
    // The palette is selected only for the copy; the one selected before is kept and put back
    // afterwards, so the caller's canvas leaves as it came.
    previous = target.SelectPalette(palette, false);
    target.RealizePalette();
  }
  // The bitmap's (0, 0) is the point (R.Left, R.Top) of the panel, because PaintOffscreen moved
  // the window origin there.
  target.BitBlt(R.Left, R.Top, R.Width(), R.Height(), bitmap, 0, 0, gfx::RasterOp::SrcCopy);
  if (palette) target.SelectPalette(previous, false);
}

// Draws background and document in panel coordinates on a surface that holds only R. With R
// starting at (100, 200), the window origin makes panel point (100, 200) land on pixel (0, 0), so
// the drawing code needs no offsets of its own.
void TPaintPanel::PaintOffscreen(gfx::Canvas& offscreen, const gfx::Rect& R) {
  offscreen.SetFont(Font());
  offscreen.SetWindowOrg(R.Left, R.Top);
  OffscreenCanvas = &offscreen;
  // Must run even when the drawing throws: Paint catches the exception, and a pointer left set
  // would make it return early from then on.
  Finally done{[this] { OffscreenCanvas = nullptr; }};
  // The background fills all of R, so it has to come before the document, which is drawn over it.
  PaintBackgroundLayer(offscreen, R);
  if (OnPaintDocument) OnPaintDocument(offscreen);
}

// Chooses between plain colour and tiled picture, and records in Viewer->FixedBackground whether
// the picture stays put while the text scrolls. ScrollPanelBy reads that flag later to decide
// whether it may shift the pixels already on screen.
void TPaintPanel::PaintBackgroundLayer(gfx::Canvas& canvas, const gfx::Rect& R) {
  TSectionList* doc = Viewer->Document();
  const gfx::Bitmap* picture = doc->ShowImages ? doc->BackgroundBitmap : nullptr;
  if (!picture || picture->Width() <= 0 || picture->Height() <= 0) {
    Viewer->FixedBackground = false;
    PaintBackground(canvas, R, 0, static_cast<std::int32_t>(Color()), 0, 0, nullptr, nullptr, 0, 0, 0);
    return;
  }
  const gfx::Bitmap* mask = doc->BackgroundMask;
  const int w = picture->Width();
  const int h = picture->Height();
  const TBgPosition& position = doc->BackgroundPosition;
  // One fixed direction is enough to fix the picture in both.
  const bool fixed = position[0].Fixed || position[1].Fixed;
  Viewer->FixedBackground = fixed;
  // A fixed picture is placed against the visible panel with no scroll offset. A scrolling one is
  // placed against the whole document and moved back by the scroll positions; a document shorter
  // than the panel counts as high as the panel, so that bottom and centre refer to the visible
  // area.
  int xOffset = 0, yOffset = 0, areaWidth = ClientWidth(), areaHeight = ClientHeight();
  if (!fixed) {
    xOffset = Viewer->HScrollBar()->Position();
    yOffset = doc->YOffset;
    areaWidth = Viewer->HScrollBar()->Max();
    areaHeight = std::max(Viewer->DocHeight, ClientHeight());
  }
  const TBackgroundTiling t = BackgroundGeometry(position, R, xOffset, yOffset, w, h, areaWidth, areaHeight);
  const std::int32_t color = static_cast<std::int32_t>(Color());
  if (w != 1 && h != 1) {
    // Mind the order of the arguments: height comes before width, and both ends come before
    // yStart.
    PaintBackground(canvas, R, t.XStart, color, h, w, mask, picture, t.YEnd, t.XEnd, t.YStart);
    return;
  }
  // A strip one pixel wide or high is stretched first, so the tiles are few.
  const int sw = w == 1 ? std::clamp(t.XEnd - t.XStart, 1, 100) : w;
  const int sh = h == 1 ? std::clamp(t.YEnd - t.YStart, 1, 100) : h;
  const gfx::Bitmap stretched = ScaledGraphicCopy(*picture, sw, sh);
  std::unique_ptr<gfx::Bitmap> stretchedMask;
  // The mask is stretched to the same size as the picture, since PaintBackground copies both with
  // one width and height.
  if (mask) stretchedMask = std::make_unique<gfx::Bitmap>(ScaledGraphicCopy(*mask, sw, sh));
  PaintBackground(canvas, R, t.XStart, color, stretched.Height(), stretched.Width(), stretchedMask.get(),
                  &stretched, t.YEnd, t.XEnd, t.YStart);
}

// Works in two steps: `origin` finds where the picture's own tile starts in panel coordinates,
// then `span` turns that into a start and an end for the loops of PaintBackground. Sizes and
// offsets are pixels; position[0] is the horizontal entry, position[1] the vertical one.
TBackgroundTiling BackgroundGeometry(const TBgPosition& position, const gfx::Rect& R, int xOffset, int yOffset,
                                     int w, int h, int areaWidth, int areaHeight) {
  auto origin = [&](const TBgPosEntry& e, bool horizontal) -> long long {
    const long long offset = horizontal ? xOffset : yOffset;
    const long long size = horizontal ? w : h;
    const long long area = horizontal ? areaWidth : areaHeight;
    switch (e.Kind) {
      case bpTop: return -yOffset;
      // An area of 800 and a picture of 200 give 400 - 100 = 300, less the scroll offset.
      case bpCenter: return area / 2 - size / 2 - offset;
      case bpBottom: return static_cast<long long>(areaHeight) - h - yOffset;
      case bpLeft: return -xOffset;
      case bpRight: return static_cast<long long>(areaWidth) - w - xOffset;
      // The percentage applies to the free space, not to the area: 50 with an area of 800, a
      // picture of 200 and an offset of 100 gives 50 * 600 / 100 - 100 = 200. At 100 the picture's
      // far edge meets the area's far edge.
      case bpPercent: return static_cast<long long>(e.Value) * (area - size) / 100 - offset;
      case bpDim: return static_cast<long long>(e.Value) - offset;
      default: return -offset;
    }
  };
  // The sums are made in 64 bits and limited here to about half the int range, which leaves room
  // for the int differences taken in FirstTile.
  auto clampInt = [](long long v) { return static_cast<int>(std::clamp<long long>(v, -0x3FFFFFFF, 0x3FFFFFFF)); };
  const int x0 = clampInt(origin(position[0], true));
  const int y0 = clampInt(origin(position[1], false));
  // One direction: the tiles from the last edge at or before the clip's
  // start to its end, or the single tile when it meets the clip.
  auto span = [](bool repeat, int origin, int size, int lo, int hi, int& start, int& end) {
    // The end is exclusive. A single tile is given as a range one pixel long, so the loop runs
    // once whatever the tile's size; a tile that misses the clip gets end == start and the loop
    // doesn't run. Origin 50 with a clip of 0 to 40 gives 50 and 50.
    if (repeat && size > 0) {
      start = FirstTile(origin, lo, size);
      end = hi;
    } else {
      start = origin;
      end = (hi >= origin && static_cast<long long>(origin) + size >= lo) ? origin + 1 : origin;
    }
  };
  TBackgroundTiling t;
  span(position[1].Repeat, y0, h, R.Top, R.Bottom, t.YStart, t.YEnd);
  span(position[0].Repeat, x0, w, R.Left, R.Right, t.XStart, t.XEnd);
  return t;
}

// Fills R with the colour first, so that it shows through masked pixels and where no tile falls.
// Tiles start at (xStart, yStart) and may reach beyond R. Text and background colours and the
// palette are put back at the end.
void PaintBackground(gfx::Canvas& canvas, const gfx::Rect& R, int xStart, std::int32_t color, int h, int w,
                     const gfx::Bitmap* mask, const gfx::Bitmap* picture, int yEnd, int xEnd, int yStart) {
  const gfx::Palette* previous = nullptr;
  const gfx::Palette* palette = SharedPalette();
  if (palette) {
    previous = canvas.SelectPalette(palette, false);
    canvas.RealizePalette();
  }
  // In GDI, copying a one-bit bitmap to a colour surface maps its bits to these two colours. White
  // and black turn the mask into all ones and all zeros, which the AND step below depends on.
  const gfx::Color oldBk = canvas.SetBkColor(0x00FFFFFF);
  const gfx::Color oldText = canvas.SetTextColor(0);
  canvas.FillRect(R, static_cast<gfx::Color>(color) | 0x02000000u);
  // A picture without area has no tiles: only the colour is painted.
  if (picture && w > 0 && h > 0) {
    // 64-bit counters, so that adding the tile size after the last tile can't overflow; the values
    // cast to int are below the int ends.
    for (long long y = yStart; y < yEnd; y += h) {
      for (long long x = xStart; x < xEnd; x += w) {
        const int xi = static_cast<int>(x), yi = static_cast<int>(y);
        if (mask) {
          // Three steps draw a picture with holes. Where the mask is black, the AND clears the
          // pixel and the OR puts in the picture's. Where it is white, the result is (D ^ P) | P =
          // D | P, which is the old pixel D wherever the picture P is black. The order can't be
          // changed.
          canvas.BitBlt(xi, yi, w, h, *picture, 0, 0, gfx::RasterOp::SrcInvert);
          canvas.BitBlt(xi, yi, w, h, *mask, 0, 0, gfx::RasterOp::SrcAnd);
          canvas.BitBlt(xi, yi, w, h, *picture, 0, 0, gfx::RasterOp::SrcPaint);
        } else {
          canvas.BitBlt(xi, yi, w, h, *picture, 0, 0, gfx::RasterOp::SrcCopy);
        }
      }
    }
  }
  canvas.SetBkColor(oldBk);
  canvas.SetTextColor(oldText);
  if (palette) {
    canvas.SelectPalette(previous, false);
    canvas.RealizePalette();
  }
}

// --- the vertical bar -------------------------------------------------------------

T32ScrollBar::T32ScrollBar(ui::TComponent* AOwner, THTMLViewer* viewer) : ui::TScrollBar(AOwner), Viewer(viewer) {}

// Sets all values in one call and does nothing when none has changed, so repeated layouts don't
// touch the bar. The position is not limited here; the viewer's methods limit it before they call.
void T32ScrollBar::SetParams32(int position, int page, int min, int max) {
  if (position == Position32 && page == Page32 && min == Min32 && max == Max32) return;
  ui::TScrollInfo info;
  info.fMask = ui::SIF_ALL;
  // Keeps the bar in place, greyed, when there is nothing to scroll; without this flag Windows
  // hides it.
  if (Viewer && (Viewer->htOptions() & htShowVScroll)) info.fMask |= ui::SIF_DISABLENOSCROLL;
  info.nMin = min;
  info.nMax = max;
  info.nPage = static_cast<unsigned>(std::max(0, page));
  info.nPos = position;
  info.nTrackPos = position;
  SetScrollInfo(info, true);
  Position32 = position;
  Page32 = page;
  Min32 = min;
  Max32 = max;
}

void T32ScrollBar::SetPosition32(int position) {
  const int old = Position32;
  SetParams32(position, Page32, Min32, Max32);
  // Change is raised only for a real move, and after the new values are stored.
  if (Position32 != old) Change();
}

void T32ScrollBar::SetMax32(int max) { SetParams32(Position32, Page32, Min32, max); }

// Passes on only the code; VScrollChanged reads the thumb's position from the bar itself.
void T32ScrollBar::DoScroll(ui::TScrollCode code) {
  if (Viewer) Viewer->VScrollChanged(code);
}

// --- the viewer ---------------------------------------------------------------------

void THTMLViewer::PaintDocument(gfx::Canvas& canvas) {
  if (InLayout) return;
  // The horizontal scroll is applied here as a negative x. The vertical one is not passed, because
  // ScrollTo has already given it to the section list.
  SectionList->PaintContent(canvas, gfx::Rect{0, 1, PaintPanel_->Width(), PaintPanel_->Height()}, 6000,
                            -HScrollBar_->Position(), 0, 0, 0);
}

// Decides which bars show, then sizes the panel, then sets the bars. The order matters: the
// vertical bar's bounds, page step and range are read from the panel's new height.
void THTMLViewer::ArrangeScrollBars() {
  DocWidth = std::min(DocWidth, 6000);
  int b = 1;
  if (FBorderStyle == THTMLBorderStyle::htNone) {
    b = 0;
    PaintPanel_->SetLeft(0);
    PaintPanel_->SetTop(0);
    BorderPanel_->SetVisible(false);
  } else {
    PaintPanel_->SetLeft(1);
    PaintPanel_->SetTop(1);
    BorderPanel_->SetVisible(false);
    BorderPanel_->SetVisible(true);
  }
  // The border takes b pixels on both sides, so B is what it costs in each direction.
  const int B = 2 * b;
  const int W = Width(), H = Height(), S = VBarWidth;
  const bool showV = (FOptions & htShowVScroll) != 0;
  const bool vertAllowed = FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
  bool vNeeded = false, hShown = false, vShown = false;
  // Tested first so that two bars can't appear merely because each takes room from the other: a
  // document that fits without bars gets none.
  if (FScrollBars == TScrollStyle::ssNone || (!showV && DocHeight < H - B && DocWidth <= W - B)) {
    // no bars
  } else if (vertAllowed) {
    // A horizontal bar costs S pixels of height and may itself make the vertical one needed. Take
    // W = 400, H = 300, S = 16, B = 2 and a document of 410 by 290: 290 fits in 298 but not in the
    // 282 left above a horizontal bar, so both show.
    vNeeded = DocHeight >= H - B ||
              (FScrollBars == TScrollStyle::ssBoth && DocHeight >= H - B - S && DocWidth > W - S - B);
    hShown = FScrollBars == TScrollStyle::ssBoth && (DocWidth > W - B || ((vNeeded || showV) && DocWidth > W - S - B));
    vShown = vNeeded || showV;
  } else {
    hShown = DocWidth > W - B;
  }
  const int W2 = (vShown || (showV && vertAllowed)) ? W - S : W;
  PaintPanel_->SetWidth(std::max(0, W2 - B));
  PaintPanel_->SetHeight(std::max(0, hShown ? H - B - S : H - B));

  HScrollBar_->SetVisible(hShown);
  HScrollBar_->LargeChange = std::max(1, W2 - 20);
  HScrollBar_->SetBounds(b, H - S - b, W2 - b, S);
  ui::TScrollInfo h;
  h.fMask = ui::SIF_RANGE | ui::SIF_PAGE;
  h.nMin = 0;
  h.nMax = std::max(0, std::max(DocWidth, W2 - B));
  h.nPage = static_cast<unsigned>(std::max(0, W2));
  HScrollBar_->SetScrollInfo(h, true);

  VScrollBar_->SetBounds(W - S - b, b, S, PaintPanel_->Height());
  VScrollBar_->LargeChange = PaintPanel_->Height() - VScrollBar_->SmallChange;
  // With htShowVScroll the bar keeps its place and is only disabled when not needed, so the text
  // width doesn't change with the document's length.
  if (showV) {
    VScrollBar_->SetVisible(vertAllowed);
    VScrollBar_->SetEnabled(vNeeded);
  } else {
    VScrollBar_->SetVisible(vShown);
    VScrollBar_->SetEnabled(true);
  }
  // Windows lets a bar reach max - page + 1. With a document of 1000 and a panel of 300 that is
  // 1000 - 301 + 1 = 700, the same limit ScrollToY uses; hence the + 1 on the page.
  VScrollBar_->SetParams32(VScrollBar_->Position32, PaintPanel_->Height() + 1, 0, DocHeight);
}

void THTMLViewer::ScrollToY(int y) {
  // The lower limit is applied last: for a document shorter than the panel the upper limit is
  // negative, and the result must be 0.
  y = std::max(0, std::min(y, DocHeight - PaintPanel_->Height()));
  VScrollBar_->SetPosition32(y);
  SectionList->ScrollTo(y);
  PaintPanel_->Invalidate();
}

void THTMLViewer::HScrollChanged(TObject* Sender, ui::TScrollCode code, int& position) {
  // `position` is a reference, so the limited value goes back to the caller.
  position = std::max(0, std::min(position, HScrollBar_->Max() - PaintPanel_->Width()));
  PaintPanel_->Invalidate();
}

// Shifting the existing pixels is cheaper than a full paint, but would drag a fixed background
// along with the text. Scrolling from 100 to 116 moves the content by -16, that is upwards, and
// Update paints the uncovered strip at once.
void THTMLViewer::ScrollPanelBy(int oldTop, int newTop, bool oneLine) {
  if (FixedBackground || !oneLine) {
    PaintPanel_->Invalidate();
  } else {
    PaintPanel_->ScrollBy(0, oldTop - newTop);
    PaintPanel_->Update();
  }
}

// Turns a scroll code into a new top. The sum is 64-bit so a step can't overflow before it is
// limited. Bar and section list get the new top before the panel is shifted, as ScrollPanelBy
// paints immediately.
void THTMLViewer::VScrollChanged(ui::TScrollCode code) {
  const ui::TScrollInfo info = VScrollBar_->GetScrollInfo();
  const int old = VScrollBar_->Position32;
  long long pos = old;
  switch (code) {
    case ui::TScrollCode::scTrack: pos = info.nTrackPos; break;
    case ui::TScrollCode::scLineUp: pos -= VScrollBar_->SmallChange; break;
    case ui::TScrollCode::scLineDown: pos += VScrollBar_->SmallChange; break;
    case ui::TScrollCode::scPageUp: pos -= VScrollBar_->LargeChange; break;
    case ui::TScrollCode::scPageDown: pos += VScrollBar_->LargeChange; break;
    case ui::TScrollCode::scTop: pos = 0; break;
    case ui::TScrollCode::scBottom: pos = DocHeight - PaintPanel_->Height(); break;
    default: break;
  }
  const int y = static_cast<int>(std::max<long long>(0, std::min<long long>(pos, DocHeight - PaintPanel_->Height())));
  // Already at the limit: nothing to move or paint.
  if (y == old) return;
  VScrollBar_->SetPosition32(y);
  SectionList->ScrollTo(y);
  ScrollPanelBy(old, y, true);
}

void THTMLViewer::WheelScroll(int delta) {
  // With no positive line count the distance follows the wheel, 120 giving 60 pixels. Otherwise
  // only the sign of delta counts: 3 lines make 48 pixels, upwards for a positive delta.
  const int lines = ui::WheelScrollLines();
  if (lines <= 0) {
    SetDocTop(DocTop() - delta / 2);
  } else {
    SetDocTop(DocTop() + (delta <= 0 ? 16 : -16) * lines);
  }
}

bool THTMLViewer::DoMouseWheel(TShiftState Shift, int WheelDelta, gfx::Point MousePos) {
  // The base class goes first; the viewer scrolls only if the event was not handled there.
  if (ui::TWinControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  WheelScroll(WheelDelta);
  return true;
}

void THTMLViewer::UpdateFocusBorder() {
  const bool single = (FBorderStyle == THTMLBorderStyle::htFocused && ContainsControl(ui::Screen().ActiveControl())) ||
                      FBorderStyle == THTMLBorderStyle::htSingle;
  const ui::TBorderStyle style = single ? ui::TBorderStyle::bsSingle : ui::TBorderStyle::bsNone;
  // Runs from Paint as well as on focus changes, so the border is set only when its style really
  // differs.
  if (BorderPanel_->BorderStyle() != style) BorderPanel_->SetBorderStyle(style);
}

void THTMLViewer::Repaint() {
  SectionList->ResetShowFlags();
  ui::TWinControl::Repaint();
}

const gfx::Palette* THTMLViewer::GetPalette() {
  Repaint();
  return SharedPalette();
}

void THTMLViewer::PaintWindow() {
  PaintPanel_->Repaint();
  BorderPanel_->Repaint();
  VScrollBar_->Repaint();
  HScrollBar_->Repaint();
}

void THTMLViewer::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  ui::TWinControl::KeyDown(Key, Shift);
  // While auto-scrolling, a key only ends it and does not scroll as well.
  if (Panning) {
    StopAutoScroll();
    return;
  }
  const int old = VScrollBar_->Position32;
  long long pos = old;
  switch (Key) {
    case ui::vk::VK_PRIOR: pos -= VScrollBar_->LargeChange; break;
    case ui::vk::VK_NEXT: pos += VScrollBar_->LargeChange; break;
    // Beyond the last valid top on purpose; the limit below brings it back to DocHeight less the
    // panel's height.
    case ui::vk::VK_END: pos = DocHeight; break;
    case ui::vk::VK_HOME: pos = 0; break;
    case ui::vk::VK_UP: pos -= VScrollBar_->SmallChange; break;
    case ui::vk::VK_DOWN: pos += VScrollBar_->SmallChange; break;
    case ui::vk::VK_LEFT:
    case ui::vk::VK_RIGHT: {
      const int step = Key == ui::vk::VK_LEFT ? -HScrollBar_->SmallChange : HScrollBar_->SmallChange;
      const int x = std::max(0, std::min(HScrollBar_->Position() + step, HScrollBar_->Max() - PaintPanel_->Width()));
      HScrollBar_->SetPosition(x);
      PaintPanel_->Invalidate();
      // Horizontal moves are finished here and skip the vertical part.
      return;
    }
    default: return;
  }
  const int y = static_cast<int>(std::max<long long>(0, std::min<long long>(pos, DocHeight - PaintPanel_->Height())));
  VScrollBar_->SetPosition32(y);
  SectionList->ScrollTo(y);
  // Only a full line step shifts pixels. A page, or a line cut short at the end of the document (5
  // pixels left of a step of 16), repaints the panel.
  if (y != old) ScrollPanelBy(old, y, std::abs(y - old) == VScrollBar_->SmallChange);
}

void THTMLViewer::DoEnter() {
  ui::TWinControl::DoEnter();
  UpdateFocusBorder();
}

void THTMLViewer::DoExit() {
  ui::TWinControl::DoExit();
  UpdateFocusBorder();
}

void THTMLViewer::Resize() {
  ui::TWinControl::Resize();
  // Resizing also happens while the control is being built, before there is a document to lay out.
  if (InCreation || !SectionList) return;
  // While busy the document isn't laid out again; only the bars and the panel follow the new size.
  if (Busy) {
    ArrangeScrollBars();
  } else {
    Reformat();
  }
  // ArrangeScrollBars keeps the old position, so it is limited again here against the new heights.
  if (DocHeight < PaintPanel_->Height()) {
    ScrollToY(0);
  } else {
    ScrollToY(VScrollBar_->Position32);
  }
  // A wider panel shortens the horizontal range, and the old position may now lie past its end.
  const int x = std::max(0, std::min(HScrollBar_->Position(), HScrollBar_->Max() - PaintPanel_->Width()));
  if (x != HScrollBar_->Position()) HScrollBar_->SetPosition(x);
}

// The three messages handled here don't reach the base class.
void THTMLViewer::WndProc(ui::TMessage& message) {
  switch (message.Msg) {
    case WM_FORMSUBMIT: DeliverFormSubmit(); break;
    case WM_MOUSESCROLL: AutoScrollStart(); break;
    case WM_LINKFOLLOW: LinkFollowMessage(); break;
    default: ui::TWinControl::WndProc(message);
  }
}
