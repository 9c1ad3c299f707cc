#pragma once
// The form controls of a page: each kind owns a real window control on the
// viewer's paint panel (none for hidden fields) and answers its form's
// submit, reset, save and restore requests. Also the three small window
// classes the document uses: the page's radio button and check box (both
// take the arrow keys) and the invisible tab stop of a link.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/objects/image_object.h"
#include "htmlview/tree/document_hooks.h"
#include "platform/ui/std_controls.h"

class TAttributeList;
class TProperties;
class TCellBasic;

// A radio button that unchecks no other: the form does that by name.
class TFormRadioButton : public platform::ui::TRadioButton {
 public:
  explicit TFormRadioButton(platform::ui::TComponent* owner);
};

class TFormCheckBox : public platform::ui::TCheckBox {
 public:
  explicit TFormCheckBox(platform::ui::TComponent* owner);
};

// The invisible 1 x 1 tab stop of a link; it takes the arrow keys.
class ThtTabcontrol : public platform::ui::TWinControl {
 public:
  explicit ThtTabcontrol(platform::ui::TComponent* owner);
};

// Numeric attributes of controls (SIZE, COLS, ROWS) are kept within this
// range.
int ClampControlNumber(long long value);

class THiddenFormControlObj : public TFormControlObj {
 public:
  THiddenFormControlObj(TSectionList* document, const TAttributeList& attributes, int position,
                        ThtmlForm*& currentForm);
  bool SubmitPart(int index, std::string& text) override;
  void RestoreValue(int index, const std::string& text) override;
  bool TakesSingleValue() const override { return true; }
};

// What the kinds with a window control share: the control, its text code
// page and the handlers every control gets.
template <class TControl>
class TWindowedFormControl : public TFormControlObj {
 public:
  platform::ui::TWinControl* WinControl() const override { return Control.get(); }
  platform::ui::TControlPtr<TControl> Control;
  unsigned CodePage = 1251;

 protected:
  TWindowedFormControl(TSectionList* document, const TAttributeList& attributes, int position,
                       ThtmlForm*& currentForm, TProperties* props);
  // Parents the control on the paint panel at left -4000 with the font of
  // the properties, enabled unless DISABLED, with Enter/Exit/Click handlers.
  void Install(TControl* control, TProperties* props, bool clickHandler = true);
  std::u16string Wide(const std::string& text) const;
  std::string Narrow(std::u16string_view text) const;
};

class TEditFormControlObj : public TWindowedFormControl<platform::ui::TEdit> {
 public:
  TEditFormControlObj(TSectionList* document, TProperties& props, const TAttributeList& attributes, int position,
                      ThtmlForm*& currentForm, bool password);
  bool IsEditLine() const override { return true; }
  void CheckChangedOnExit() override;
  void SaveValueOnEnter() override;
  void ResetValue() override;
  bool SubmitPart(int index, std::string& text) override;
  void RestoreValue(int index, const std::string& text) override;
  void SizeFromFont(platform::gfx::Canvas& canvas) override;
  std::string Text() const;
  bool TakesSingleValue() const override { return true; }

  int EditSize = 15;
  std::string SavedText;
};

class TButtonFormControlObj : public TWindowedFormControl<platform::ui::TButton> {
 public:
  // Browse is the button of a file field.
  enum class TKind : std::uint8_t { Submit = 0, Reset = 1, Plain = 2, Browse = 3 };
  TButtonFormControlObj(TSectionList* document, TProperties& props, const TAttributeList& attributes, int position,
                        ThtmlForm*& currentForm, const std::string& type);
  void SizeFromFont(platform::gfx::Canvas& canvas) override;
  void ButtonClick();

  TKind ButtonKind = TKind::Plain;
  TEditFormControlObj* LinkedEdit = nullptr;  // the edit of a file field (same form)
};

// INPUT TYPE=image: a 1 x 1 hidden button for the keyboard; the picture is
// the TImageObj of the text run.
class TImageFormControlObj : public TWindowedFormControl<platform::ui::TButton> {
 public:
  TImageFormControlObj(TSectionList* document, const TAttributeList& attributes, int position,
                       ThtmlForm*& currentForm);
  // The picture that shows the button (it refers back to this object).
  void SetImage(TImageObj* image);
  TImageObj* Image() const { return imageHandle_ ? *imageHandle_ : nullptr; }
  void ApplyStyle(const TProperties& props) override;
  bool SubmitPart(int index, std::string& text) override;
  // The picture was clicked at (ClickX, ClickY).
  void ImageButtonClick();
  void SetClickPoint(int x, int y) override {
    ClickX = x;
    ClickY = y;
  }

  int SubmitX = -1, SubmitY = 0;
  int ClickX = 0, ClickY = 0;

 private:
  TImageHandle imageHandle_;
};

template <class TBox>
class TCheckFormControl : public TWindowedFormControl<TBox> {
 public:
  void CheckChangedOnExit() override;
  void SaveValueOnEnter() override;
  void ResetValue() override;
  bool SubmitPart(int index, std::string& text) override;
  void RestoreValue(int index, const std::string& text) override;
  bool Checked() const;
  bool IsChecked() const override { return Checked(); }
  void SetChecked(bool value);
  // A focus rectangle around the box while it has the focus.
  void PaintPlaced(platform::gfx::Canvas& canvas, int left, int top) override;

  bool SavedChecked = false;
  bool InitialChecked = false;

 protected:
  TCheckFormControl(TSectionList* document, const TAttributeList& attributes, int position, ThtmlForm*& currentForm);
  // The focus rectangle around the box at (left, top).
  virtual platform::gfx::Rect FocusFrame(int left, int top) const = 0;
};

class TCheckBoxFormControlObj : public TCheckFormControl<TFormCheckBox> {
 public:
  TCheckBoxFormControlObj(TSectionList* document, const TAttributeList& attributes, int position,
                          ThtmlForm*& currentForm);
  void ClearForRestore() override;

 protected:
  platform::gfx::Rect FocusFrame(int left, int top) const override;
};

class TRadioButtonFormControlObj : public TCheckFormControl<TFormRadioButton> {
 public:
  TRadioButtonFormControlObj(TSectionList* document, const TAttributeList& attributes, int position,
                             ThtmlForm*& currentForm, TCellBasic* ownerCell);
  bool IsRadioButton() const override { return true; }
  void TurnOffInGroup() override;
  void ChosenByArrowKey() override;
  // Takes the background colour of its cell (a table cell's or a block's,
  // when it has one) or else the document's, and the focus rectangle.
  void PaintPlaced(platform::gfx::Canvas& canvas, int left, int top) override;
  // The colour the button takes where it is drawn.
  std::int32_t BackgroundColor() const;

  TCellBasic* OwnerCell = nullptr;

 protected:
  platform::gfx::Rect FocusFrame(int left, int top) const override;
};

// An OPTION of a list: its value, selected flag and attribute lines.
struct TOptionObj {
  std::string Text;
  std::string Value;
  bool Selected = false;
  std::vector<std::string> Attributes;
};

class ThtOptionStringList {
 public:
  std::vector<TOptionObj> Items;
  std::size_t Count() const { return Items.size(); }
  std::string OptionValue(int i) const;
  bool OptionSelected(int i) const;
};

class TListBoxFormControlObj : public TWindowedFormControl<platform::ui::TListControl> {
 public:
  TListBoxFormControlObj(TSectionList* document, TProperties& props, const TAttributeList& attributes, int position,
                         ThtmlForm*& currentForm);
  // Text in UTF-16 as read, its code page, the OPTION's attributes.
  void AddOption(std::u16string_view text, bool selected, unsigned codePage,
                 const std::vector<std::string>* attributes);
  void CheckChangedOnExit() override;
  void SaveValueOnEnter() override;
  void ResetValue() override;
  bool SubmitPart(int index, std::string& text) override;
  void RestoreValue(int index, const std::string& text) override;
  // A multiple-selection list takes all its values in one pass over its
  // options and one update of its selection.
  void RestoreValues(const std::vector<std::string>& values) override;
  void SizeFromFont(platform::gfx::Canvas& canvas) override;

  int Rows = -1;
  int MaxOptionWidth = 3;
  int SavedCount = 0;
  std::array<bool, 51> SavedSelection{};
  ThtOptionStringList Options;

 protected:
  // For the drop-down list: the control is made by the subclass.
  TListBoxFormControlObj(TSectionList* document, TProperties& props, const TAttributeList& attributes, int position,
                         ThtmlForm*& currentForm, bool dropDown);
  platform::ui::TListBox* ListBox() const;
  bool MultiSelect() const;
};

class TComboFormControlObj : public TListBoxFormControlObj {
 public:
  TComboFormControlObj(TSectionList* document, TProperties& props, const TAttributeList& attributes, int position,
                       ThtmlForm*& currentForm);
  void CheckChangedOnExit() override;
  void SaveValueOnEnter() override;
  void ResetValue() override;
  bool SubmitPart(int index, std::string& text) override;
  void RestoreValue(int index, const std::string& text) override;
  void SizeFromFont(platform::gfx::Canvas& canvas) override;

  bool TakesSingleValue() const override { return true; }

  int SavedIndex = -1;
};

class TTextAreaFormControlObj : public TWindowedFormControl<platform::ui::TMemo> {
 public:
  TTextAreaFormControlObj(TSectionList* document, TProperties& props, const TAttributeList& attributes, int position,
                          ThtmlForm*& currentForm);
  // Content of the element, line by line as the tokenizer reads it (each
  // line but an unfinished last one ends with CR LF).
  void AppendText(const std::string& line);
  void CheckChangedOnExit() override;
  void SaveValueOnEnter() override;
  void ResetValue() override;
  bool SubmitPart(int index, std::string& text) override;
  void RestoreValue(int index, const std::string& text) override;
  void SizeFromFont(platform::gfx::Canvas& canvas) override;

  bool TakesSingleValue() const override { return true; }

  std::string SavedText;
  // Off scrolls sideways; Soft wraps on screen only; Hard also sends the
  // lines as shown.
  enum class TWrapMode : std::uint8_t { Off = 0, Soft = 1, Hard = 2 };
  TWrapMode WrapMode = TWrapMode::Soft;
  int Rows = 5;
  int Cols = 30;
  std::string InitialText;
};

// Makes the control of an INPUT, SELECT or TEXTAREA element, adds it to its
// form (the current one, made when there is none) and gives it back; the
// form owns it. `type` is INPUT's TYPE, lower-cased ("text" when absent);
// SELECT and TEXTAREA pass "select" and "textarea".
TFormControlObj* CreateFormControl(TSectionList* document, TProperties& props, const TAttributeList& attributes,
                                   int position, ThtmlForm*& currentForm, const std::string& type,
                                   TCellBasic* ownerCell = nullptr);

// The browse button of a file field (TYPE=file), linked to its edit; the
// form owns it.
TButtonFormControlObj* CreateBrowseButton(TSectionList* document, TProperties& props, const TAttributeList& attributes,
                                          int position, ThtmlForm*& currentForm, TEditFormControlObj* edit);
