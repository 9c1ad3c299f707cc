#pragma once
// The modeless find dialog: the text to find, match case, whole word and
// the direction, as the system's find dialog offers them. Find Next raises
// OnFind; the dialog stays open until it is cancelled or closed.

#include <memory>
#include <string>

#include "platform/ui/control.h"

namespace platform::ui {

namespace detail {
struct FindDialogImpl;
}

using TFindOptions = unsigned;
constexpr TFindOptions frDown = 0x1;
constexpr TFindOptions frFindNext = 0x8;
constexpr TFindOptions frHideMatchCase = 0x8000;
constexpr TFindOptions frHideWholeWord = 0x10000;
constexpr TFindOptions frHideUpDown = 0x4000;
constexpr TFindOptions frMatchCase = 0x4;
constexpr TFindOptions frWholeWord = 0x2;

class TFindDialog : public TComponent {
 public:
  explicit TFindDialog(TComponent* AOwner);
  ~TFindDialog() override;

  std::u16string FindText() const;
  void SetFindText(std::u16string_view text);
  TFindOptions Options() const;
  void SetOptions(TFindOptions options);
  // Shows the dialog (modeless) above the owner's window, or brings it to
  // the front when it is open; gives true.
  bool Execute();
  void CloseDialog();
  bool Visible() const;
  TNotifyEvent OnFind;
  TNotifyEvent OnClose;

  // What the Find Next button does (tests press it through this).
  void FindNext();

 private:
  std::unique_ptr<detail::FindDialogImpl> impl_;
};

}  // namespace platform::ui
