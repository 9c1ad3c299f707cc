#pragma once
// Message boxes, the open-file dialog, modal dialogs from templates, and
// handing a document to the desktop.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"
#include "platform/win/window.h"

namespace platform::win {

// Runs a modal loop; the result is IDOK, IDYES or IDNO.
int MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type);

// Tests replace the box: the hook gets owner, text, caption and type and
// gives the answer. An empty hook restores the real box.
using MessageBoxHook = std::function<int(HWND, const std::u16string&, const std::u16string&, UINT)>;
void SetMessageBoxHook(MessageBoxHook hook);

constexpr UINT OFN_READONLY = 0x00000001;
constexpr UINT OFN_HIDEREADONLY = 0x00000004;
constexpr UINT OFN_ENABLESIZING = 0x00800000;
constexpr UINT OFN_EXPLORER = 0x00080000;

struct OPENFILENAME {
  HWND hwndOwner = nullptr;
  std::u16string filterName;          // "Quillmot movies (*.qmv)"
  std::vector<std::string> patterns;  // "*.qmv", "*.QMV"
  std::string file;                   // in: initial name; out: the chosen path (file-system bytes)
  UINT flags = 0;
};
// Runs the dialog modally; false when it was cancelled.
bool GetOpenFileName(OPENFILENAME* ofn);
using OpenFileHook = std::function<bool(OPENFILENAME*)>;
void SetOpenFileHook(OpenFileHook hook);

// A modal dialog from a dialog template. The dialog's messages go to map:
// WM_INITDIALOG first, then WM_COMMAND (id, 0) for buttons and link texts.
// Returns the value given to EndDialog, or -1 when there is no template.
std::intptr_t DialogBoxParam(UINT templateId, HWND parent, CMessageMap* map);
bool EndDialog(HWND dialog, std::intptr_t result);
using DialogHook = std::function<std::intptr_t(UINT templateId, HWND dialog, CMessageMap* map)>;
void SetDialogHook(DialogHook hook);

// The system's simple beep.
void MessageBeep();

// Asks the desktop to open a file, folder or address ("open" verb).
bool ShellOpen(std::string_view target);

}  // namespace platform::win
