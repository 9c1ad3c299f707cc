#pragma once
// The program's resources: menus, accelerator tables, dialog templates and raw
// data (tool-bar tables, bitmaps, icons, compressed data), registered by the
// program from its own tables and found by type and id.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace platform::win {

constexpr UINT RT_BITMAP = 2;
constexpr UINT RT_ICON = 3;
constexpr UINT RT_RCDATA = 10;
constexpr UINT RT_TOOLBAR = 241;

constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

struct MenuItemTemplate {
  UINT id = 0;                  // command id; 0 for a separator or a pop-up
  std::u16string text;          // empty for a separator
  std::vector<MenuItemTemplate> items;  // a pop-up when not empty
};

struct ACCEL {
  BYTE fVirt = 0;  // FVIRTKEY with FSHIFT, FCONTROL, FALT
  WORD key = 0;
  WORD cmd = 0;
};

enum class DialogItemKind { Text, Link, Button, DefaultButton };
struct DialogItemTemplate {
  DialogItemKind kind = DialogItemKind::Text;
  UINT id = 0;
  std::u16string text;
  RECT rect;  // pixels in the dialog's client area
};
struct DialogTemplate {
  std::u16string caption;
  int width = 0;
  int height = 0;
  std::vector<DialogItemTemplate> items;
};

void RegisterMenuResource(UINT id, std::vector<MenuItemTemplate> items);
void RegisterAcceleratorResource(UINT id, std::vector<ACCEL> table);
void RegisterDialogResource(UINT id, DialogTemplate dialog);
void RegisterRawResource(UINT type, UINT id, const void* data, std::size_t size);

// Raw resources: nullptr and ERROR_RESOURCE_NAME_NOT_FOUND as the last error
// when there is none. The data stays valid for the life of the program.
struct ResourceData;
using HRSRC = const ResourceData*;
HRSRC FindResource(UINT id, UINT type);
const void* LockResource(HRSRC resource);
DWORD SizeofResource(HRSRC resource);

// Menus.
HMENU LoadMenu(UINT id);
HMENU CreatePopupMenuFrom(const std::vector<MenuItemTemplate>& items);
bool DestroyMenu(HMENU menu);
HMENU GetMenu(HWND hWnd);
bool SetMenu(HWND hWnd, HMENU menu);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// By command id through all pop-ups; the previous state, or -1 when the menu
// holds no such item.
int EnableMenuItem(HMENU menu, UINT id, UINT flags);
int CheckMenuItem(HMENU menu, UINT id, UINT flags);
// MF_GRAYED, MF_DISABLED and MF_CHECKED of the item, -1 when missing.
int GetMenuState(HMENU menu, UINT id, UINT flags);
bool SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
// Shows a pop-up menu at a screen position; the chosen command is posted to
// the owner as WM_COMMAND. Runs a modal loop until the menu closes.
bool TrackPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner);

// Accelerators.
HACCEL LoadAccelerators(UINT id);
// Sends WM_COMMAND (id, 1) to hWnd and returns true when msg is a key-down
// that matches an entry with exactly its modifier keys.
bool TranslateAccelerator(HWND hWnd, HACCEL table, const MSG* msg);

}  // namespace platform::win
