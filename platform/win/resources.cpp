// Resource tables of the program, menus (menu bars and pop-ups on Qt menus)
// and accelerator tables.

#include <QAction>

#include <map>
#include <utility>

#include "platform/win/internal.h"

namespace platform::win {

struct ResourceData {
  UINT type = 0;
  UINT id = 0;
  std::vector<std::uint8_t> bytes;
};

struct MenuItem {
  UINT id = 0;
  std::u16string text;
  UINT state = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED
  bool separator = false;
  HMENU popup = nullptr;  // owned
};

struct MenuData {
  std::vector<MenuItem> items;
};

struct AccelData {
  std::vector<ACCEL> table;
};

namespace {

// Filled by the Register functions and not erased from here. Raw data and accelerator tables sit
// behind unique_ptr, and map nodes stay put on insertion, so the bare pointers handed out by
// FindResource, LoadAccelerators and FindDialogTemplate hold while more entries are added.
struct Store {
  std::map<std::pair<UINT, UINT>, std::unique_ptr<ResourceData>> raw;
  std::map<UINT, std::vector<MenuItemTemplate>> menus;
  std::map<UINT, std::unique_ptr<AccelData>> accelerators;
  std::map<UINT, DialogTemplate> dialogs;
};

// A function-local static is built at the first call, so a registration that runs during static
// initialisation finds it ready.
Store& TheStore() {
  static Store store;
  return store;
}

// Copies the template recursively into a new tree that the caller owns. {0, "Menu", {{7, "Item"}}}
// becomes one item whose popup is a second MenuData holding command 7.
HMENU BuildMenu(const std::vector<MenuItemTemplate>& items) {
  auto* menu = new MenuData;
  for (const MenuItemTemplate& t : items) {
    MenuItem item;
    item.id = t.id;
    item.text = t.text;
    item.separator = t.text.empty() && t.items.empty();
    if (!t.items.empty()) item.popup = BuildMenu(t.items);
    menu->items.push_back(std::move(item));
  }
  return menu;
}

// Searches depth first and returns the first match, so a duplicate id further on is out of reach.
// An item with a pop-up is entered but not compared by its own id, and separators are passed over,
// so id 0 does not find one.
MenuItem* FindItem(HMENU menu, UINT id) {
  if (!menu) return nullptr;
  for (MenuItem& item : menu->items) {
    if (item.popup) {
      if (MenuItem* found = FindItem(item.popup, id)) return found;
    } else if (!item.separator && item.id == id) {
      return &item;
    }
  }
  return nullptr;
}

// Pairs items with actions by position. This relies on BuildQMenu adding exactly one action for
// each item, separators and pop-ups included, which is why i advances before those are skipped.
void SyncActions(QMenu* qmenu, HMENU menu) {
  const QList<QAction*> actions = qmenu->actions();
  qsizetype i = 0;
  for (const MenuItem& item : menu->items) {
    if (i >= actions.size()) break;
    QAction* action = actions[i++];
    if (item.separator || item.popup) continue;
    action->setEnabled(!(item.state & (MF_GRAYED | MF_DISABLED)));
    bool checked = item.state & MF_CHECKED;
    // Clicking a checkable action toggles it in Qt, but item.state changes only through
    // CheckMenuItem, so the mark is set again from there at each showing.
    action->setCheckable(checked);
    action->setChecked(checked);
  }
}

}  // namespace

void RegisterMenuResource(UINT id, std::vector<MenuItemTemplate> items) {
  // emplace keeps the present entry when the id is already registered; the first registration
  // wins.
  TheStore().menus.emplace(id, std::move(items));
}

void RegisterAcceleratorResource(UINT id, std::vector<ACCEL> table) {
  auto data = std::make_unique<AccelData>();
  data->table = std::move(table);
  TheStore().accelerators.emplace(id, std::move(data));
}

void RegisterDialogResource(UINT id, DialogTemplate dialog) { TheStore().dialogs.emplace(id, std::move(dialog)); }

// The bytes are copied, so the caller's buffer may go afterwards. A repeated type and id is
// ignored, and null data registers an entry of size 0 whatever size says.
void RegisterRawResource(UINT type, UINT id, const void* data, std::size_t size) {
  auto key = std::make_pair(type, id);
  if (TheStore().raw.count(key)) return;
  auto res = std::make_unique<ResourceData>();
  res->type = type;
  res->id = id;
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (p) res->bytes.assign(p, p + size);
  TheStore().raw.emplace(key, std::move(res));
}

const DialogTemplate* FindDialogTemplate(UINT id) {
  auto it = TheStore().dialogs.find(id);
  return it == TheStore().dialogs.end() ? nullptr : &it->second;
}

HRSRC FindResource(UINT id, UINT type) {
  auto it = TheStore().raw.find(std::make_pair(type, id));
  if (it == TheStore().raw.end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return it->second.get();
}

const void* LockResource(HRSRC resource) { return resource ? resource->bytes.data() : nullptr; }

DWORD SizeofResource(HRSRC resource) { return resource ? static_cast<DWORD>(resource->bytes.size()) : 0; }

HMENU LoadMenu(UINT id) {
  auto it = TheStore().menus.find(id);
  if (it == TheStore().menus.end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return BuildMenu(it->second);
}

HMENU CreatePopupMenuFrom(const std::vector<MenuItemTemplate>& items) { return BuildMenu(items); }

// Frees the pop-ups below it as well; items without one pass null, which ends the recursion. A
// pop-up got from GetSubMenu belongs to its parent and must not be destroyed by itself, nor a menu
// that a window or QMenu still uses.
bool DestroyMenu(HMENU menu) {
  if (!menu) return false;
  for (MenuItem& item : menu->items) DestroyMenu(item.popup);
  delete menu;
  return true;
}

HMENU GetMenu(HWND hWnd) {
  Window* w = FromHandle(hWnd);
  return w ? w->menu : nullptr;
}

// The window only borrows the menu, and the previous one is not freed. A null menu hides the bar.
bool SetMenu(HWND hWnd, HMENU menu) {
  Window* w = FromHandle(hWnd);
  if (!w || (w->style & WS_CHILD)) return false;
  w->menu = menu;
  AttachMenuBar(w);
  Relayout(w);
  return true;
}

HMENU GetSubMenu(HMENU menu, int position) {
  if (!menu || position < 0 || static_cast<std::size_t>(position) >= menu->items.size()) return nullptr;
  return menu->items[static_cast<std::size_t>(position)].popup;
}

int GetMenuItemCount(HMENU menu) { return menu ? static_cast<int>(menu->items.size()) : -1; }

// Replaces both bits and leaves MF_CHECKED alone: state MF_CHECKED | MF_GRAYED with flags 0
// returns MF_GRAYED and keeps MF_CHECKED. An existing QMenu shows the change when it next opens.
int EnableMenuItem(HMENU menu, UINT id, UINT flags) {
  MenuItem* item = FindItem(menu, id);
  if (!item) return -1;
  int previous = static_cast<int>(item->state & (MF_GRAYED | MF_DISABLED));
  item->state = (item->state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return previous;
}

int CheckMenuItem(HMENU menu, UINT id, UINT flags) {
  MenuItem* item = FindItem(menu, id);
  if (!item) return -1;
  int previous = static_cast<int>(item->state & MF_CHECKED);
  item->state = (item->state & ~MF_CHECKED) | (flags & MF_CHECKED);
  return previous;
}

int GetMenuState(HMENU menu, UINT id, UINT) {
  MenuItem* item = FindItem(menu, id);
  return item ? static_cast<int>(item->state) : -1;
}

bool SetMenuDefaultItem(HMENU menu, UINT, UINT) { return menu != nullptr; }

QMenu* BuildQMenu(HMENU menu, HWND owner, QWidget* parent) {
  auto* qmenu = new QMenu(parent);
  for (std::size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem& item = menu->items[i];
    if (item.separator) {
      qmenu->addSeparator();
    } else if (item.popup) {
      QMenu* sub = BuildQMenu(item.popup, owner, qmenu);
      sub->setTitle(ToQString(item.text));
      qmenu->addMenu(sub);
    } else {
      QAction* action = qmenu->addAction(ToQString(item.text));
      UINT id = item.id;
      // The id is captured by value. The command is posted rather than sent, so the owner handles
      // it after Qt has finished with the click.
      QObject::connect(action, &QAction::triggered, [owner, id]() {
        PostInput(owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(id), 0), 0, CurrentKeyState());
      });
    }
  }
  // The owner is told first, so that it can still call EnableMenuItem or CheckMenuItem;
  // SyncActions then copies the result to the actions. The lambda keeps the bare menu pointer, so
  // menu must outlive qmenu.
  QObject::connect(qmenu, &QMenu::aboutToShow, [qmenu, menu, owner]() {
    SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    SyncActions(qmenu, menu);
  });
  return qmenu;
}

void AttachMenuBar(Window* w) {
  if (!w->host) return;
  if (!w->menuBar) {
    w->menuBar = new QMenuBar(w->host);
    w->menuBar->setNativeMenuBar(false);
  }
  // clear() removes only the actions. The QMenu objects remain children of the bar and would pile
  // up with each call, so they are deleted too, deferred in case one of them is still handling an
  // event.
  w->menuBar->clear();
  for (QObject* child : w->menuBar->children()) {
    if (auto* m = qobject_cast<QMenu*>(child)) m->deleteLater();
  }
  if (!w->menu) {
    w->menuBar->hide();
    return;
  }
  for (std::size_t i = 0; i < w->menu->items.size(); ++i) {
    const MenuItem& item = w->menu->items[i];
    if (item.popup) {
      QMenu* m = BuildQMenu(item.popup, w->handle, w->menuBar);
      m->setTitle(ToQString(item.text));
      w->menuBar->addMenu(m);
    }
  }
  w->menuBar->show();
}

bool TrackPopupMenu(HMENU menu, UINT, int x, int y, HWND owner) {
  if (!menu || !IsWindow(owner)) return false;
  ModalScope modal;
  QMenu* qmenu = BuildQMenu(menu, owner, nullptr);
  qmenu->exec(QPoint(x, y));
  // The menu has no parent to free it. A chosen command is still in the queue here, and the result
  // is true even when nothing was chosen.
  delete qmenu;
  return true;
}

HACCEL LoadAccelerators(UINT id) {
  auto it = TheStore().accelerators.find(id);
  if (it == TheStore().accelerators.end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return it->second.get();
}

bool TranslateAccelerator(HWND hWnd, HACCEL table, const MSG* msg) {
  if (!table || !msg || !IsWindow(hWnd)) return false;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return false;
  bool shift = msg->keyState & MK_SHIFT;
  bool control = msg->keyState & MK_CONTROL;
  // Bit 29 of lParam is the context code of a key message, set while Alt is down.
  bool alt = (msg->keyState & MK_ALT) || (msg->lParam & (1 << 29));
  for (const ACCEL& a : table->table) {
    if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam) continue;
    // Every modifier must agree both ways: an entry with FCONTROL alone matches Ctrl+O but not
    // Ctrl+Shift+O.
    if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != control ||
        ((a.fVirt & FALT) != 0) != alt) {
      continue;
    }
    // Sent, not posted, so the command has run by the time the caller sees true and drops the key.
    SendMessage(hWnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return true;
  }
  return false;
}

}  // namespace platform::win
