// Pop-up menus on QMenu.

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <algorithm>

#include "platform/ui/internal.h"
#include "platform/ui/menus.h"

namespace platform::ui {

// Keeps a list of weak references to items and turns it into a temporary QMenu each time the menu
// is shown. Popup lets OnPopup change the items first, blocks until the user chooses, then passes
// the choice to the item's Click.
void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

void TPopupMenu::Add(TMenuItem* item) {
  if (item) items_.emplace_back(item);
}

int TPopupMenu::Count() const {
  return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const auto& i) { return i.get(); }));
}

TMenuItem* TPopupMenu::Items(int i) const {
  for (const auto& item : items_) {
    // Freed items leave null entries that are not counted: with A, a freed one and C, Items(1) is
    // C.
    if (!item) continue;
    if (i-- == 0) return item.get();
  }
  return nullptr;
}

void TPopupMenu::Popup(int X, int Y) {
  detail::EnsureApplication();
  TComponentRef<TPopupMenu> self(this);
  if (OnPopup) OnPopup(this);
  // The OnPopup handler may have freed this menu.
  if (!self) return;
  QMenu menu;
  std::vector<std::pair<QAction*, TComponentRef<TMenuItem>>> actions;
  for (const auto& ref : items_) {
    TMenuItem* item = ref.get();
    if (!item || !item->Visible) continue;
    if (item->Caption == u"-") {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(detail::ToQ(item->Caption));
    action->setEnabled(item->Enabled);
    action->setCheckable(item->Checked);
    action->setChecked(item->Checked);
    actions.emplace_back(action, ref);
  }
  if (actions.empty()) return;
  QAction* chosen = menu.exec(QPoint(X, Y));
  if (!chosen) return;
  for (auto& [action, ref] : actions) {
    if (action != chosen) continue;
    // The item may have been freed while the menu was open.
    if (TMenuItem* item = ref.get()) Application().Guard(item, [item] { item->Click(); });
    break;
  }
}

}  // namespace platform::ui
