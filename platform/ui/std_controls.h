#pragma once
// The standard controls: edit line (also for passwords), multi-line edit,
// push button, check box, radio button, list box and drop-down list. Texts
// are UTF-16; the events are the class library's (OnChange, OnClick and
// the focus, key and mouse events of every control).
//
// Each control keeps its state itself and makes its widget when it gets a
// shown parent (or the focus): while it has one, what the user changes is
// read from the widget, and it is kept when the widget goes (see
// SetWidgetWhileInView). Changes made by the program raise no events
// without a widget, as they raise none with one (except an edit's
// OnChange, which follows every change of its text).

#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace platform::ui {

// A control that the window system draws, with a sunken client edge.
class TNativeControl : public TWinControl {
 public:
  int BorderWidthNC() const override { return clientEdge_ ? 2 : 0; }
  TNotifyEvent OnChange;

 protected:
  // The widget is made when first needed.
  TNativeControl(TComponent* AOwner, detail::WidgetMaker maker, bool clientEdge);
  virtual void Change();
  void ApplyLook() override;
  // The height of a line of text in the control's font.
  int TextHeight();
  friend struct detail::ControlImpl;

 private:
  bool clientEdge_;
};

class TEdit : public TNativeControl {
 public:
  explicit TEdit(TComponent* AOwner);
  std::u16string Text() const;
  void SetText(std::u16string_view text);
  std::u16string Caption() const override { return Text(); }
  void SetCaption(std::u16string_view text) override { SetText(text); }
  // The most characters an edit line holds, whatever its maximum length.
  static constexpr int kLengthLimit = 32767;
  int MaxLength() const { return maxLength_; }
  // 0 (or less): no limit but the control's own; more than that limit is
  // taken as the limit.
  void SetMaxLength(int n);
  // A character shown for every character typed (0: the text itself).
  char16_t PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char16_t ch);
  bool ReadOnly() const;
  void SetReadOnly(bool v);
  int SelStart() const;
  void SetSelStart(int pos);
  int SelLength() const;
  void SelectAll();
  // The height follows the font (text height + 8), as the class library's
  // automatic size does: when the edit is made and when its font changes.
  bool AutoSize = true;

 protected:
  void FontChanged() override;
  void WidgetMade() override;
  void WidgetGoing() override;

 private:
  std::u16string text_;
  int maxLength_ = 0;
  char16_t passwordChar_ = 0;
  bool readOnly_ = false;
  int selStart_ = 0;
  int selLength_ = 0;
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TNativeControl {
 public:
  explicit TMemo(TComponent* AOwner);
  // The text with CR LF between lines.
  std::u16string Text() const;
  void SetText(std::u16string_view text);  // CR LF, LF or CR end lines
  // The lines as stored (paragraphs) and as shown after word wrapping.
  std::vector<std::u16string> Lines() const;
  std::vector<std::u16string> DisplayLines() const;
  void AppendLine(std::u16string_view line);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle s);
  bool ReadOnly() const;
  void SetReadOnly(bool v);
  int SelStart() const;
  void SetSelStart(int pos);
  // Scrolls so that the caret is visible.
  void ScrollCaret();

 protected:
  void WidgetMade() override;
  void WidgetGoing() override;

 private:
  std::u16string text_;  // lines end with LF
  bool wordWrap_ = true;
  TScrollStyle scrollBars_ = TScrollStyle::ssNone;
  bool readOnly_ = false;
  int selStart_ = 0;  // in the CR LF text
};

class TButton : public TNativeControl {
 public:
  explicit TButton(TComponent* AOwner);
  void SetCaption(std::u16string_view text) override;

 protected:
  void WidgetMade() override;
};

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TNativeControl {
 public:
  explicit TCheckBox(TComponent* AOwner);
  void SetCaption(std::u16string_view text) override;
  bool Checked() const { return checked_; }
  // Setting a new state clicks the control (OnClick) unless ClicksDisabled.
  virtual void SetChecked(bool v);
  bool ClicksDisabled = false;

 protected:
  TCheckBox(TComponent* AOwner, detail::WidgetMaker maker);
  void WidgetMade() override;
  void ApplyLook() override;
  void UserClicked();
  void ShowState();
  bool checked_ = false;
};

class TRadioButton : public TCheckBox {
 public:
  explicit TRadioButton(TComponent* AOwner);
  // Checking a radio button makes it a tab stop and, unless TurnSiblingsOff
  // is false, unchecks the radio buttons beside it in the same parent.
  void SetChecked(bool v) override;
  bool TurnSiblingsOff = true;
  // A name kept with the button (the page's group name).
  std::string GroupName;
};

// Items shared by the list box and the drop-down list.
class TListControl : public TNativeControl {
 public:
  ~TListControl() override;
  int Count() const;
  std::u16string Item(int i) const;
  void Add(std::u16string_view text);
  void Clear();
  void SetItems(const std::vector<std::u16string>& items);
  // The current item, -1 for none.
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int i) = 0;

 protected:
  using TNativeControl::TNativeControl;
  // Changes made by the program raise no events.
  int quiet_ = 0;
  std::vector<std::u16string> items_;

 private:
  // Items were added or cleared (the list is empty then): what a kind
  // keeps of its items follows.
  virtual void ItemsChanged() {}
};

class TListBox : public TListControl {
 public:
  explicit TListBox(TComponent* AOwner);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool v);
  bool ExtendedSelect() const { return extendedSelect_; }
  void SetExtendedSelect(bool v);
  bool Selected(int i) const;
  void SetSelected(int i, bool v);
  // The selection flag of every item at once (items past the list's end:
  // not selected), in one update; with single selection the last item
  // flagged becomes the item index. Changes the item index of a multiple
  // selection list no further.
  void SetSelection(const std::vector<char>& selected);
  int SelCount() const;
  int ItemIndex() const override;
  void SetItemIndex(int i) override;
  int TopIndex() const;
  void SetTopIndex(int i);
  // The height of one item (the text height of the font).
  int ItemHeight();

 protected:
  void ApplyLook() override;
  void WidgetMade() override;
  void WidgetGoing() override;

 private:
  void ApplySelectionMode();
  void UserSelected();
  void ShowSelection();
  void ItemsChanged() override;
  // The selection flag of each item (none past the flags' end): kept here
  // while there is no widget; with one, read from the widget's selection,
  // whole, the first time it is asked for after a change. (The widget
  // answers for one item by looking through every run of selected items.)
  const std::vector<char>& SelectionFlags() const;
  friend class ListBoxWidget;
  bool multiSelect_ = false;
  bool extendedSelect_ = true;
  mutable std::vector<char> selected_;
  mutable bool flagsRead_ = false;  // with a widget: selected_ holds its selection
  // Without a widget: the current item and the top item.
  int current_ = -1;
  int top_ = 0;
};

// A drop-down list without editing.
class TComboBox : public TListControl {
 public:
  explicit TComboBox(TComponent* AOwner);
  int ItemIndex() const override;
  void SetItemIndex(int i) override;
  int DropDownCount = 8;
  bool DroppedDown() const;

 protected:
  // The height follows the font (text height + 8) when the list is made
  // and when its font changes.
  void FontChanged() override;
  void ApplyLook() override;
  void WidgetMade() override;
  void WidgetGoing() override;

 private:
  int current_ = -1;  // without a widget
};

}  // namespace platform::ui
