#pragma once
// Image lists and the tool bar: flat buttons that show an image of the
// list, the hot image under the mouse, and run their action when clicked.

#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/ui/actions.h"
#include "platform/ui/control.h"

namespace platform::ui {

class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* AOwner);
  int Width = 16;
  int Height = 16;
  int Count() const { return static_cast<int>(images_.size()); }
  // Adds a picture (with a mask: white = transparent, or none); gives its
  // index.
  int Add(const gfx::Bitmap& image, const gfx::Bitmap* mask);
  // Adds a picture whose pixels of the given colour are transparent.
  int AddMasked(const gfx::Bitmap& image, TColor transparent);
  void Clear() { images_.clear(); }
  // Draws image index at (x, y); a disabled image is drawn grey.
  void Draw(gfx::Canvas& canvas, int x, int y, int index, bool enabled = true) const;

 private:
  struct Entry {
    gfx::Bitmap image;
    gfx::Bitmap mask;
    bool masked = false;
  };
  std::vector<Entry> images_;
};

enum class TToolButtonStyle { tbsButton, tbsSeparator, tbsDivider };

class TToolBar;

class TToolButton : public TCustomControl {
 public:
  explicit TToolButton(TComponent* AOwner);
  TToolButtonStyle Style() const { return style_; }
  void SetStyle(TToolButtonStyle s);
  TAction* Action() const { return action_.get(); }
  void SetAction(TAction* a);
  int ImageIndex = -1;
  bool Hot() const { return hot_; }
  bool Down() const { return down_; }
  // The action's caption and hint when it has an action.
  std::u16string Caption() const override;
  std::u16string HintText() const;
  TToolBar* ToolBar() const;
  void Click() override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseLeave() override;

 private:
  void SetHot(bool hot);
  TToolButtonStyle style_ = TToolButtonStyle::tbsButton;
  TComponentRef<TAction> action_;
  bool hot_ = false;
  bool down_ = false;
};

// A tool bar aligned to the top of its parent; its buttons stand left to
// right in the order they were given the bar as parent.
class TToolBar : public TCustomControl {
 public:
  explicit TToolBar(TComponent* AOwner);
  TImageList* Images = nullptr;
  TImageList* HotImages = nullptr;
  bool Flat = true;
  int ButtonWidth() const { return buttonWidth_; }
  int ButtonHeight() const { return buttonHeight_; }
  void SetButtonSize(int width, int height);
  // An etched line along the bottom edge (2 pixels).
  bool EdgeBottom() const { return edgeBottom_; }
  void SetEdgeBottom(bool v);
  // Height from the buttons and the edge.
  bool AutoSize = true;
  // Places the buttons (called when buttons are added or change).
  void ArrangeButtons();
  int ButtonCount() const;
  TToolButton* Buttons(int i) const;

 protected:
  void Paint() override;
  void ControlsChanged() override { ArrangeButtons(); }

 private:
  int buttonWidth_ = 23;
  int buttonHeight_ = 22;
  bool edgeBottom_ = false;
};

}  // namespace platform::ui
