// Actions and action lists.

#include <algorithm>

#include "platform/ui/actions.h"
#include "platform/ui/form.h"

namespace platform::ui {

// Ctrl+S gives 0x53 | 0x4000 = 0x4053. A key above 0xFF would run into the modifier bits, so it
// gives scNone.
TShortCut ShortCut(std::uint16_t key, TShiftState shift) {
  if (key == 0 || key > 0xFF) return scNone;
  TShortCut s = key;
  if (shift & ssShift) s |= scShift;
  if (shift & ssCtrl) s |= scCtrl;
  if (shift & ssAlt) s |= scAlt;
  return s;
}

TAction::TAction(TComponent* AOwner) : TComponent(AOwner) {}

TAction::~TAction() {
  BeginDestroy();
  SetActionList(nullptr);
}

// The list holds plain pointers, so the action leaves the old list before it joins the new one and
// is in one list at most.
void TAction::SetActionList(TActionList* list) {
  if (list == list_) return;
  if (list_) {
    auto& a = list_->actions_;
    a.erase(std::remove(a.begin(), a.end(), this), a.end());
  }
  list_ = list;
  if (list_) list_->actions_.push_back(this);
}

void TAction::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Changed();
}

bool TAction::Execute() {
  if (!enabled_ || !OnExecute) return false;
  // The copy keeps the handler alive if it replaces OnExecute or frees the action while it runs.
  TNotifyEvent handler = OnExecute;
  handler(this);
  return true;
}

void TAction::Changed() {
  // Tool buttons read the action when they paint.
  for (auto& ref : clients_) {
    if (TWinControl* c = ref.get()) c->Invalidate();
  }
}

void TAction::AddClient(TWinControl* control) {
  std::erase_if(clients_, [](const TComponentRef<TWinControl>& r) { return !r; });
  clients_.emplace_back(control);
}

TActionList::TActionList(TComponent* AOwner) : TComponent(AOwner) {}

TActionList::~TActionList() {
  BeginDestroy();
  // The actions may outlive the list; with list_ cleared, their destructors do not reach into it.
  for (TAction* a : actions_) a->list_ = nullptr;
  actions_.clear();
}

bool TActionList::IsShortCut(std::uint16_t key, TShiftState shift) {
  const TShortCut s = ShortCut(key, shift);
  if (s == scNone) return false;
  for (TAction* a : actions_) {
    // The first match decides: when it is disabled or has no handler, later actions with the same
    // shortcut are not tried.
    if (a->ShortCut == s) return a->Execute();
  }
  return false;
}

}  // namespace platform::ui
