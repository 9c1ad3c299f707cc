// Image lists and the flat tool bar.

#include <QWidget>

#include <algorithm>

#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"
#include "platform/ui/internal.h"
#include "platform/ui/tool_bar.h"

namespace platform::ui {

// --- TImageList --------------------------------------------------------------

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}

// Stores copies of the picture and the mask, so the caller keeps its own. The index returned is
// the entry's place in the list, 0 for the first, and stays valid until Clear, as entries are not
// removed singly.
int TImageList::Add(const gfx::Bitmap& image, const gfx::Bitmap* mask) {
  Entry e;
  e.image = image;
  if (mask) {
    e.mask = *mask;
    e.masked = true;
  }
  images_.push_back(std::move(e));
  return Count() - 1;
}

int TImageList::AddMasked(const gfx::Bitmap& image, TColor transparent) {
  // The colour may be a system colour, so it is resolved to RGB before being matched against
  // pixels. Add copies the mask, which lets this local one go on return.
  const gfx::Bitmap mask = image.MakeMask(gfx::ColorToRGB(transparent));
  return Add(image, &mask);
}

void TImageList::Draw(gfx::Canvas& canvas, int x, int y, int index, bool enabled) const {
  // An index outside the list draws nothing; a button without an image relies on this with its
  // ImageIndex of -1.
  if (index < 0 || index >= Count()) return;
  const Entry& e = images_[static_cast<std::size_t>(index)];
  const int w = e.image.Width(), h = e.image.Height();
  // Greying works on a copy, so the stored picture keeps its colours for when the button is
  // enabled again.
  gfx::Bitmap picture = e.image;
  if (!enabled) {
    // Grey: each pixel's brightness, lightened towards the button face.
    picture.SetFormat(gfx::PixelFormat::Bit24);
    for (int yy = 0; yy < h; ++yy) {
      for (int xx = 0; xx < w; ++xx) {
        const TColor p = picture.Pixel(xx, yy);
        const int grey = (gfx::RedOf(p) * 30 + gfx::GreenOf(p) * 59 + gfx::BlueOf(p) * 11) / 100;
        // The weights add up to 100, so grey stays within 0 to 255 and light within 128 to 255.
        // Pure red gives 255 * 30 / 100 = 76 and then 128 + 38 = 166.
        const int light = 128 + grey / 2;
        picture.SetPixel(xx, yy, gfx::MakeColor(light, light, light));
      }
    }
  }
  if (e.masked) {
    canvas.MaskedStretch(gfx::Rect{x, y, x + w, y + h}, picture, e.mask, gfx::Rect{0, 0, w, h});
  } else {
    canvas.Draw(x, y, picture);
  }
}

// --- TToolButton ---------------------------------------------------------------

TToolButton::TToolButton(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(0, 0, 23, 22); }

void TToolButton::SetStyle(TToolButtonStyle s) {
  style_ = s;
  // The style decides whether the bar's button width or the control's own width counts, so a
  // change can shift all buttons after this one.
  if (TToolBar* bar = ToolBar()) bar->ArrangeButtons();
  Invalidate();
}

void TToolButton::SetAction(TAction* a) {
  action_ = a;
  if (a) {
    a->AddClient(this);
    // The image index is copied once, here, and stays when the action is later set to null.
    // Caption and hint are instead read from the action on each call.
    ImageIndex = a->ImageIndex;
  }
  if (QWidget* w = Widget()) w->setToolTip(detail::ToQ(HintText()));
  Invalidate();
}

std::u16string TToolButton::Caption() const {
  if (TAction* a = action_.get()) return a->Caption;
  return TCustomControl::Caption();
}

std::u16string TToolButton::HintText() const {
  if (TAction* a = action_.get()) return a->Hint;
  return Hint;
}

TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

void TToolButton::Click() {
  TComponentRef<TToolButton> self(this);
  // A handler of the button's own takes the place of the action, which is then not executed.
  if (OnClick) {
    OnClick(this);
  } else if (TAction* a = action_.get()) {
    a->Execute();
  }
  (void)self;
}

void TToolButton::SetHot(bool hot) {
  // MouseMove calls this for every movement, so an unchanged state must not cause a repaint.
  if (hot == hot_) return;
  hot_ = hot;
  Invalidate();
}

void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Separators and dividers never go down, so MouseUp has nothing to undo for them.
  if (Button == TMouseButton::mbLeft && style_ == TToolButtonStyle::tbsButton) {
    down_ = true;
    Invalidate();
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TToolButton::MouseMove(TShiftState Shift, int X, int Y) {
  // The position is tested because a move can be reported from outside the button while the mouse
  // is held; the button then stops being hot but stays down.
  const bool inside = ClientRect().Contains(X, Y);
  SetHot(inside && style_ == TToolButtonStyle::tbsButton);
  TCustomControl::MouseMove(Shift, X, Y);
}

void TToolButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == TMouseButton::mbLeft && down_) {
    // Cleared before the base class handles the release, so code run from there already sees
    // Down() as false.
    down_ = false;
    Invalidate();
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TToolButton::MouseLeave() { SetHot(false); }

void TToolButton::Paint() {
  gfx::Canvas& canvas = *Canvas();
  Rect r = ClientRect();
  TToolBar* bar = ToolBar();
  canvas.FillRect(r, gfx::ColorToRGB(bar ? bar->Color() : Color()));
  const TColor highlight = gfx::GetSysColor(gfx::kColorBtnHighlight);
  const TColor shadow = gfx::GetSysColor(gfx::kColorBtnShadow);
  if (style_ != TToolButtonStyle::tbsButton) {
    // An etched line in the middle of a separator of a flat bar.
    const int x = r.Width() / 2 - 1;
    // For a separator 23 pixels wide, x is 23 / 2 - 1 = 10: the shadow fills column 10 and the
    // highlight column 11.
    canvas.FillRect(Rect{x, r.Top, x + 1, r.Bottom}, shadow);
    canvas.FillRect(Rect{x + 1, r.Top, x + 2, r.Bottom}, highlight);
    return;
  }
  // Both the button and its action, if it has one, must be enabled; otherwise the picture is grey
  // and no edge appears.
  const bool enabled = Enabled() && (!action_ || action_->Enabled());
  // Flat buttons show an edge only under the mouse: raised, sunken when down.
  if (enabled && (hot_ || down_)) {
    Rect edge = r;
    Frame3D(canvas, edge, down_ ? shadow : highlight, down_ ? highlight : shadow, 1);
  }
  TImageList* images = bar ? bar->Images : nullptr;
  if (hot_ && enabled && bar && bar->HotImages) images = bar->HotImages;
  if (images) {
    const int offset = down_ ? 1 : 0;
    // Centres by the list's nominal size, not the picture's. A 16 pixel image in a 23 pixel button
    // starts at (23 - 16) / 2 = 3, or at 4 while pressed.
    const int x = (r.Width() - images->Width) / 2 + offset;
    const int y = (r.Height() - images->Height) / 2 + offset;
    images->Draw(canvas, x, y, ImageIndex, enabled);
  }
}

// --- TToolBar --------------------------------------------------------------------

TToolBar::TToolBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetAlign(TAlign::alTop);
  SetBounds(0, 0, 150, 29);
}

void TToolBar::SetButtonSize(int width, int height) {
  buttonWidth_ = std::max(0, width);
  buttonHeight_ = std::max(0, height);
  ArrangeButtons();
}

void TToolBar::SetEdgeBottom(bool v) {
  edgeBottom_ = v;
  // The edge adds to the height when AutoSize is on, so the bar is measured again as well as
  // repainted.
  ArrangeButtons();
  Invalidate();
}

int TToolBar::ButtonCount() const {
  int n = 0;
  // Counts hidden buttons and separators too, and skips other kinds of control, matching the
  // numbering of Buttons.
  for (int i = 0; i < ControlCount(); ++i) n += dynamic_cast<TToolButton*>(Controls(i)) ? 1 : 0;
  return n;
}

TToolButton* TToolBar::Buttons(int index) const {
  for (int i = 0; i < ControlCount(); ++i) {
    if (auto* b = dynamic_cast<TToolButton*>(Controls(i))) {
      // The index counts down only on tool buttons; a negative or too large one never meets 0 at a
      // button and gives null.
      if (index-- == 0) return b;
    }
  }
  return nullptr;
}

void TToolBar::ArrangeButtons() {
  int x = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    auto* b = dynamic_cast<TToolButton*>(Controls(i));
    if (!b || !b->Visible()) continue;
    // Hidden buttons were skipped and leave no gap. Separators keep their own width: a button of
    // 23, a separator of 8 and another button start at 0, 23 and 31.
    const int w = b->Style() == TToolButtonStyle::tbsButton ? buttonWidth_ : b->Width();
    b->SetBounds(x, 0, w, buttonHeight_);
    x += w;
  }
  if (AutoSize) SetHeight(buttonHeight_ + (edgeBottom_ ? 2 : 0));
}

void TToolBar::Paint() {
  gfx::Canvas& canvas = *Canvas();
  Rect r = ClientRect();
  canvas.FillRect(r, gfx::ColorToRGB(Color()));
  // The edge needs two rows, shadow above highlight; a lower bar is left plain.
  if (edgeBottom_ && r.Height() >= 2) {
    canvas.FillRect(Rect{r.Left, r.Bottom - 2, r.Right, r.Bottom - 1}, gfx::GetSysColor(gfx::kColorBtnShadow));
    canvas.FillRect(Rect{r.Left, r.Bottom - 1, r.Right, r.Bottom}, gfx::GetSysColor(gfx::kColorBtnHighlight));
  }
}

}  // namespace platform::ui
