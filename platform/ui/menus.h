#pragma once
// Pop-up menus as the class library has them: a list of items with
// captions, each with its click event, shown at a screen point. A control
// shows its PopupMenu on a right click or the menu key (control.h).

#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace platform::ui {

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}
  // "-" makes the item a separator line.
  std::u16string Caption;
  bool Enabled = true;
  bool Visible = true;
  bool Checked = false;
  TNotifyEvent OnClick;
  // The user chose the item: the default fires OnClick.
  virtual void Click();
};

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}

  // Items in the order they show. Adding does not change ownership (an item
  // made with the menu as its owner goes with it); an item freed elsewhere
  // drops out of the list.
  void Add(TMenuItem* item);
  int Count() const;
  TMenuItem* Items(int i) const;

  // A right click shows the menu by itself.
  bool AutoPopup = true;
  // The control whose menu was shown last.
  TComponent* PopupComponent() const { return popupComponent_.get(); }
  void SetPopupComponent(TComponent* c) { popupComponent_ = c; }
  TNotifyEvent OnPopup;

  // Shows the menu at a screen point and waits for the user's choice; the
  // chosen item's Click runs after the menu has closed.
  void Popup(int X, int Y);

 private:
  std::vector<TComponentRef<TMenuItem>> items_;
  TComponentRef<TComponent> popupComponent_;
};

}  // namespace platform::ui
