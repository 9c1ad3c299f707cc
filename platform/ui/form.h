#pragma once
// A form: a top-level window with a caption whose client area holds the
// program's controls.

#include "platform/ui/control.h"

namespace platform::ui {

enum class TFormBorderStyle { bsSizeable, bsDialog, bsSingle, bsNone };
enum class TFormStyle { fsNormal, fsStayOnTop };
enum class TPosition { poDesigned, poScreenCenter };

class TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  void SetCaption(std::u16string_view text) override;
  void SetBounds(int left, int top, int width, int height) override;
  TFormBorderStyle FormBorderStyle() const { return formBorderStyle_; }
  void SetFormBorderStyle(TFormBorderStyle s);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle s);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition p);
  // Shows the form. On a window system that lets a window bring its own
  // picture, the window appears with its first paint in place: the form is
  // painted off the screen first, and that picture is the window's until
  // its first paint on the screen is done (never a moment of black).
  void Show();

  // The control that has (or last had) the focus in this form.
  TWinControl* ActiveControl() const;

  // Shortcuts of the action lists the form owns (taken before the focused
  // control's own keys).
  bool IsShortCut(std::uint16_t Key, TShiftState Shift) override;

  // Closes the form (hides it); a main form ends the application's loop.
  void Close();
  bool MainForm = false;
  TNotifyEvent OnClose;
  TNotifyEvent OnShow;

 protected:
  bool IsTopLevelWindow() const override { return true; }

 private:
  void ApplyWindowFlags();
  void Center();
  TFormBorderStyle formBorderStyle_ = TFormBorderStyle::bsSizeable;
  TFormStyle formStyle_ = TFormStyle::fsNormal;
  TPosition position_ = TPosition::poDesigned;
};

}  // namespace platform::ui
