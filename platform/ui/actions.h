#pragma once
// Actions with captions, hints, images and shortcuts, kept in action
// lists. A form takes the shortcuts of the action lists it owns before the
// focused control sees the key.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace platform::ui {

class TImageList;

// A shortcut as the class library stores it: the virtual-key code in the
// low byte, plus scShift, scCtrl and scAlt (Alt+Home is 0x8024).
using TShortCut = std::uint16_t;
constexpr TShortCut scNone = 0;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
TShortCut ShortCut(std::uint16_t key, TShiftState shift);

class TActionList;

class TAction : public TComponent {
 public:
  explicit TAction(TComponent* AOwner);
  ~TAction() override;

  TActionList* ActionList() const { return list_; }
  void SetActionList(TActionList* list);

  std::u16string Caption;
  std::u16string Hint;
  std::string Category;
  int ImageIndex = -1;
  TShortCut ShortCut = scNone;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Visible = true;
  TNotifyEvent OnExecute;

  // Runs OnExecute when the action is enabled and has one; true when run.
  virtual bool Execute();
  // Controls that show the action (tool buttons) repaint on a change.
  void Changed();
  void AddClient(TWinControl* control);

 private:
  friend class TActionList;
  std::vector<TComponentRef<TWinControl>> clients_;
  TActionList* list_ = nullptr;
  bool enabled_ = true;
};

class TActionList : public TComponent {
 public:
  explicit TActionList(TComponent* AOwner);
  ~TActionList() override;
  int ActionCount() const { return static_cast<int>(actions_.size()); }
  TAction* Actions(int i) const { return actions_.at(static_cast<std::size_t>(i)); }
  TImageList* Images = nullptr;
  // Executes the action whose shortcut this is; true when one was run.
  bool IsShortCut(std::uint16_t key, TShiftState shift);

 private:
  friend class TAction;
  std::vector<TAction*> actions_;
};

}  // namespace platform::ui
