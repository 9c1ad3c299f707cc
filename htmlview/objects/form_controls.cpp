/*
 * Turns the attributes of form tags into controls that pair a document object with a toolkit
 * widget, and lets the form reset, size, submit and restore them. CreateFormControl picks the
 * class from the type word; the constructor takes the attributes first, then makes the widget and
 * hands it to Install, which keeps it out of sight. The finished object passes to its form, which
 * is reached through the Form pointer. SubmitPart is asked by index and returns false where it has
 * no part to give. Change reports compare the state saved on entering a control with the state on
 * leaving it, so the save has to come first.
 */
#include "htmlview/objects/form_controls.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <unordered_set>

#include "htmlview/parse/symbols.h"
#include "htmlview/style/fonts.h"
#include "htmlview/style/properties.h"
#include "htmlview/tables/table_cells.h"
#include "htmlview/tree/blocks.h"
#include "htmlview/tree/cells.h"
#include "htmlview/tree/document.h"
#include "htmlview/util/attributes.h"
#include "platform/diag/trace.h"
#include "platform/gfx/canvas.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"

namespace ui = platform::ui;

namespace {

// Left edge given to a widget that the painter has not placed yet. The sizing methods use it again
// for percentage widths.
constexpr int kOffscreenLeft = -4000;
constexpr int kMinControlNumber = 1;
constexpr int kMaxControlNumber = 1000;

// The cast to unsigned char matters: tolower is undefined for a negative char, which a byte above
// 127 can be.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const TAttribute* Find(const TAttributeList& attributes, THtmlSymbol which) {
  return attributes.FindAttribute(which);
}

}  // namespace

// Clamps before narrowing, so a number too large for int ends at the limit instead of wrapping:
// 5000000000 gives 1000, and 0 or -3 gives 1.
int ClampControlNumber(long long value) {
  return static_cast<int>(std::clamp<long long>(value, kMinControlNumber, kMaxControlNumber));
}

// --- window classes ------------------------------------------------------------------

TFormRadioButton::TFormRadioButton(ui::TComponent* owner) : ui::TRadioButton(owner) {
  // Each click on a radio button is passed to the form through RadioClicked, and TurnOffInGroup is
  // what clears a single button, so the widget must not clear its siblings by itself.
  TurnSiblingsOff = false;
  WantArrows = true;
}

TFormCheckBox::TFormCheckBox(ui::TComponent* owner) : ui::TCheckBox(owner) { WantArrows = true; }

ThtTabcontrol::ThtTabcontrol(ui::TComponent* owner) : ui::TWinControl(owner, nullptr, true) {
  // Never seen: it has a widget only while it holds the focus.
  SetWidgetWhileInView(true);
  SetBounds(-4000, 0, 1, 1);
  WantArrows = true;
  SetTabStop(true);
}

// --- shared parts --------------------------------------------------------------------

template <class TControl>
TWindowedFormControl<TControl>::TWindowedFormControl(TSectionList* document, const TAttributeList& attributes,
                                                     int position, ThtmlForm*& currentForm, TProperties* props)
    : TFormControlObj(document) {
  // This runs in the base constructor so that derived constructors find Name, Value and Disabled
  // already set. It must also set Form, which the functions at the end of the file use without a
  // test.
  TakeAttributes(attributes, position, currentForm);
  // Controls made without properties, such as check boxes and image buttons, keep the default code
  // page, as do those whose properties give 0 or less.
  if (props && props->CodePage > 0) CodePage = static_cast<unsigned>(props->CodePage);
}

// Takes ownership of the widget through Control; the caller's raw pointer is then only a
// convenience for further setup. It reads Disabled, so the attributes must have been taken before.
// Callers pass clickHandler as false when they set an OnClick of their own, which then has to call
// ControlClick itself.
template <class TControl>
void TWindowedFormControl<TControl>::Install(TControl* control, TProperties* props, bool clickHandler) {
  ui::TWinControl* panel = Document ? Document->PaintPanel : nullptr;
  Control.reset(control);
  // Out of sight until the painter places it, and without a widget of the
  // toolkit until then: a page may hold thousands of controls.
  control->SetWidgetWhileInView(true);
  control->SetLeft(kOffscreenLeft);
  if (panel) control->SetParent(panel);
  if (props) {
    if (std::unique_ptr<TMyFont> font = props->NewFont()) control->SetFont(*font);
  }
  control->SetEnabled(!Disabled);
  // The handlers capture this, so the object must stay at the same address for as long as the
  // widget can fire them.
  control->OnEnter = [this](ui::TObject*) { ControlEnter(); };
  control->OnExit = [this](ui::TObject*) { ControlExit(); };
  if (clickHandler) control->OnClick = [this](ui::TObject*) { ControlClick(); };
}

// Wide and Narrow are a pair: names and values are held as bytes in CodePage, while the widgets
// take and return UTF-16. Both must use the same code page, or text that was only displayed would
// compare as changed.
template <class TControl>
std::u16string TWindowedFormControl<TControl>::Wide(const std::string& text) const {
  return platform::text::MultiByteToWide(CodePage, text);
}

template <class TControl>
std::string TWindowedFormControl<TControl>::Narrow(std::u16string_view text) const {
  return platform::text::WideToMultiByte(CodePage, text);
}

// --- hidden --------------------------------------------------------------------------

THiddenFormControlObj::THiddenFormControlObj(TSectionList* document, const TAttributeList& attributes, int position,
                                             ThtmlForm*& currentForm)
    : TFormControlObj(document) {
  TakeAttributes(attributes, position, currentForm);
}

// A hidden field has exactly one part, at index 0. For any other index the method returns false
// and leaves text alone.
bool THiddenFormControlObj::SubmitPart(int index, std::string& text) {
  if (index != 0) return false;
  text = Name + "=" + Value;
  return true;
}

void THiddenFormControlObj::RestoreValue(int, const std::string& text) { Value = text; }

// --- edit line -----------------------------------------------------------------------

TEditFormControlObj::TEditFormControlObj(TSectionList* document, TProperties& props, const TAttributeList& attributes,
                                         int position, ThtmlForm*& currentForm, bool password)
    : TWindowedFormControl(document, attributes, position, currentForm, &props) {
  // A SIZE that reads as 1 or more is clamped and used. Otherwise the raw text is tried; with no
  // comma or blank in it, or with one as its first character, EditSize keeps its initial value.
  if (const TAttribute* size = Find(attributes, SizeSy)) {
    if (size->Value >= 1) {
      EditSize = ClampControlNumber(size->Value);
    } else {
      // "20,5": the number before the first comma or blank.
      const std::string& text = size->Text;
      const std::size_t cut = text.find_first_of(", ");
      if (cut != std::string::npos && cut > 0) {
        long long number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + cut, number);
        // The digits must fill everything up to the cut. "20,5" is cut at 2 and gives 20; "2x,5"
        // stops early at the x, and a number too big for long long reports an error, so both give
        // 20 as the default. "0,5" parses as 0 and is clamped to 1.
        EditSize = error == std::errc() && end == text.data() + cut ? ClampControlNumber(number) : 20;
      }
    }
  }
  auto* edit = new ui::TEdit(Document ? Document->PaintPanel : nullptr);
  Install(edit, &props);
  // A MAXLENGTH of 0, or none that reads as a number, sets no limit; a
  // larger one holds up to the control's own limit.
  if (const TAttribute* max = Find(attributes, MaxLengthSy); max && max->Value > 0) edit->SetMaxLength(max->Value);
  if (password) edit->SetPasswordChar(u'*');
  edit->SetText(Wide(Value));
  edit->OnKeyPress = [this](ui::TObject*, char16_t& key) {
    if (Form) Form->EditKeyPress(this, key);
  };
}

// Without a widget the value from the attributes stands in, so submitting and comparing work in
// either case.
std::string TEditFormControlObj::Text() const { return Control ? Narrow(Control->Text()) : Value; }

// Compares with the text SaveValueOnEnter stored, so a change is reported once, when the control
// is left, and not for each key. Text typed and then put back counts as unchanged.
void TEditFormControlObj::CheckChangedOnExit() {
  if (Text() != SavedText && Document && Document->Viewer) Document->Viewer->ObjectChange(this, OnChangeText);
}

void TEditFormControlObj::SaveValueOnEnter() { SavedText = Text(); }

void TEditFormControlObj::ResetValue() {
  if (Control) Control->SetText(Wide(Value));
}

bool TEditFormControlObj::SubmitPart(int index, std::string& text) {
  if (index != 0) return false;
  text = Name + "=" + Text();
  return true;
}

void TEditFormControlObj::RestoreValue(int, const std::string& text) {
  if (Control) Control->SetText(Wide(text));
}

// The control's own font is selected into the canvas first, because the width is counted in digits
// of that font. The height is never less than the widget's present height, even if a smaller one
// was given.
void TEditFormControlObj::SizeFromFont(platform::gfx::Canvas& canvas) {
  if (!Control) return;
  canvas.SetFont(Control->Font());
  const int height = std::max(Control->Height(), GivenHeight);
  // A percentage has nothing here to be taken of, so the control gets a width of 10 and stays off
  // screen.
  if (WidthIsPercent) {
    Control->SetBounds(kOffscreenLeft, Control->Top(), 10, height);
  } else if (GivenWidth >= 10) {
    SizeControl(GivenWidth, height);
  } else {
    // With a digit 8 pixels wide and a size of 20 this gives 8 * 20 + 20 = 180. Size 1000 with
    // 40-pixel digits would give 40020 and is cut to 32767.
    const long long width = static_cast<long long>(canvas.TextWidth(u"0")) * EditSize + 20;
    SizeControl(static_cast<int>(std::min<long long>(width, 32767)), height);
  }
}

// --- buttons -------------------------------------------------------------------------

TButtonFormControlObj::TButtonFormControlObj(TSectionList* document, TProperties& props,
                                             const TAttributeList& attributes, int position, ThtmlForm*& currentForm,
                                             const std::string& type)
    : TWindowedFormControl(document, attributes, position, currentForm, &props) {
  // The default captions depend on whether a VALUE attribute is present, not on whether it is
  // empty: VALUE="" leaves the button without a caption.
  const std::string kind = Lower(type);
  std::string caption;
  if (kind == "submit") {
    ButtonKind = TKind::Submit;
    if (!Find(attributes, ValueSy)) Value = "Submit";
  } else if (kind == "reset") {
    ButtonKind = TKind::Reset;
    if (!Find(attributes, ValueSy)) Value = "Reset";
  } else if (kind == "file") {
    ButtonKind = TKind::Browse;
    // The base constructor has already taken name, value and ID from the attributes, so they are
    // wiped again here. The caption therefore has to come from the local variable, not from Value.
    Value.clear();
    Name.clear();
    ID.clear();
    caption = "Browse...";
  } else {
    ButtonKind = TKind::Plain;
    if (!Find(attributes, ValueSy)) Value = "Button";
  }
  if (ButtonKind != TKind::Browse) caption = Value;
  auto* button = new ui::TButton(Document ? Document->PaintPanel : nullptr);
  // No click handler from Install: ButtonClick is set below and calls ControlClick itself, so a
  // click is reported once.
  Install(button, &props, false);
  button->SetCaption(Wide(caption));
  button->OnClick = [this](ui::TObject*) { ButtonClick(); };
}

// A given width below 10, or one in percent, is ignored in favour of the caption's width. A
// caption 40 wide in a font 16 high gives 60 by 24; a given height of 10 is less than the text and
// also becomes 24, while 30 is kept.
void TButtonFormControlObj::SizeFromFont(platform::gfx::Canvas& canvas) {
  if (!Control) return;
  canvas.SetFont(Control->Font());
  const int textHeight = canvas.TextHeight(u"A");
  SizeControl(GivenWidth < 10 || WidthIsPercent ? canvas.TextWidth(Control->Caption()) + 20 : GivenWidth,
              GivenHeight < textHeight ? textHeight + 8 : GivenHeight);
}

// The click is reported before the button acts, so whatever it sets off still finds the form's
// values as the user left them, before a reset or submit.
void TButtonFormControlObj::ButtonClick() {
  ControlClick();
  switch (ButtonKind) {
    case TKind::Reset:
      if (Form) Form->ResetAll();
      break;
    case TKind::Submit:
      // A button without a name passes an empty string instead of "=Submit", so it brings no pair
      // of its own.
      if (Form) Form->Submit(Name.empty() ? std::string() : Name + "=" + Value);
      break;
    case TKind::Browse:
      if (LinkedEdit && LinkedEdit->Control && Document && Document->Viewer) {
        std::string name = LinkedEdit->Text();
        // The edit's present text goes in as the starting name, and the edit is written only when
        // FileBrowse returns true, so a refused choice leaves it as it was.
        if (Document->Viewer->FileBrowse(LinkedEdit, name)) LinkedEdit->RestoreValue(0, name);
      }
      break;
    case TKind::Plain:
      break;
  }
}

// --- image button --------------------------------------------------------------------

TImageFormControlObj::TImageFormControlObj(TSectionList* document, const TAttributeList& attributes, int position,
                                           ThtmlForm*& currentForm)
    : TWindowedFormControl(document, attributes, position, currentForm, nullptr) {
  // The picture belongs to the image object. This widget is a single pixel off screen that gives
  // the picture a place in the focus order and an OnClick.
  auto* button = new ui::TButton(Document ? Document->PaintPanel : nullptr);
  Install(button, nullptr, false);
  button->SetBounds(kOffscreenLeft, 0, 1, 1);
  button->OnClick = [this](ui::TObject*) { ImageButtonClick(); };
  // These two handlers replace the ones Install set, so they must call ControlEnter and
  // ControlExit themselves. The image is looked up at each event and may be null; the focus is
  // then still recorded for the control.
  button->OnEnter = [this](ui::TObject*) {
    if (TImageObj* image = Image()) image->ControlFocused = true;
    ControlEnter();
  };
  button->OnExit = [this](ui::TObject*) {
    if (TImageObj* image = Image()) image->ControlFocused = false;
    ControlExit();
  };
}

// Links the two objects in both directions: this one keeps a handle, and the image points back
// through FormControl. Later uses go through Image() and test its result.
void TImageFormControlObj::SetImage(TImageObj* image) {
  imageHandle_ = image ? image->Handle() : nullptr;
  if (image) image->FormControl = this;
}

void TImageFormControlObj::ApplyStyle(const TProperties& props) {
  // The base call goes first, since the sizes and the alignment copied below are members it may
  // set. Sizes of 0 or less are not passed on, so the image keeps its own.
  TFormControlObj::ApplyStyle(props);
  if (TImageObj* image = Image()) {
    if (GivenHeight > 0) image->SpecHeight = GivenHeight;
    if (GivenWidth > 0) {
      image->GivenWidth = GivenWidth;
      image->WidthIsPercent = WidthIsPercent;
    }
    image->Align = VertAlign;
  }
}

// Gives the clicked point as two parts, which must be asked for in order, because part 1 also
// forgets the point. A click at 12, 7 on a button named "go" gives "go.x=12" and then "go.y=7";
// without a name they are "x=12" and "y=7". A negative SubmitX means there is no point to send.
bool TImageFormControlObj::SubmitPart(int index, std::string& text) {
  if (SubmitX < 0 || index > 1) return false;
  const std::string prefix = Name.empty() ? std::string() : Name + ".";
  if (index == 0) {
    text = prefix + "x=" + std::to_string(SubmitX);
  } else {
    text = prefix + "y=" + std::to_string(SubmitY);
    SubmitX = -1;  // the point goes once
  }
  return true;
}

void TImageFormControlObj::ImageButtonClick() {
  if (Control && Control->CanFocus()) {
    try {
      Control->SetFocus();
    } catch (...) {
      // A control that cannot take the focus still submits.
      platform::diag::TraceCaught("focus not given to the image button");
    }
  }
  ControlClick();
  // The point must be stored before Submit, because it reaches the form through SubmitPart; the
  // string passed to Submit is empty for that reason.
  SubmitX = ClickX;
  SubmitY = ClickY;
  if (!Disabled && Form) Form->Submit("");
}

// --- check box and radio button ------------------------------------------------------

template <class TBox>
TCheckFormControl<TBox>::TCheckFormControl(TSectionList* document, const TAttributeList& attributes, int position,
                                           ThtmlForm*& currentForm)
    : TWindowedFormControl<TBox>(document, attributes, position, currentForm, nullptr) {
  // A box without a VALUE submits "on". The members are reached through this-> here and below
  // because the base class depends on TBox, and a plain name would not be looked up in it.
  if (!attributes.FindAttribute(ValueSy)) this->Value = "on";
  this->VertAlign = TAlignCode::Baseline;
  InitialChecked = attributes.FindAttribute(CheckedSy) != nullptr;
}

template <class TBox>
bool TCheckFormControl<TBox>::Checked() const {
  return this->Control && this->Control->Checked();
}

template <class TBox>
void TCheckFormControl<TBox>::SetChecked(bool value) {
  if (this->Control) this->Control->SetChecked(value);
}

// Reports only a state that differs from the one on entry; a box switched on and off again during
// one visit is not a change. TurnOffInGroup also calls this directly, without the focus leaving.
template <class TBox>
void TCheckFormControl<TBox>::CheckChangedOnExit() {
  if (Checked() != SavedChecked && this->Document && this->Document->Viewer)
    this->Document->Viewer->ObjectChange(this, this->OnChangeText);
}

template <class TBox>
void TCheckFormControl<TBox>::SaveValueOnEnter() {
  SavedChecked = Checked();
}

template <class TBox>
void TCheckFormControl<TBox>::ResetValue() {
  SetChecked(InitialChecked);
}

// An unchecked box has no part at all, so neither its name nor its value is submitted.
template <class TBox>
bool TCheckFormControl<TBox>::SubmitPart(int index, std::string& text) {
  if (index != 0 || !Checked()) return false;
  text = this->Name + "=" + this->Value;
  return true;
}

// Can only switch a box on, never off. Boxes that should end up unchecked have to be cleared
// beforehand, for which the check box has ClearForRestore.
template <class TBox>
void TCheckFormControl<TBox>::RestoreValue(int, const std::string& text) {
  if (SameName(text, this->Value)) SetChecked(true);
}

// Draws nothing but the focus frame, and only while the control is active. The text colour is put
// back afterwards; the brush is left solid white.
template <class TBox>
void TCheckFormControl<TBox>::PaintPlaced(platform::gfx::Canvas& canvas, int left, int top) {
  if (!this->Active) return;
  const platform::gfx::Color text = canvas.SetTextColor(platform::gfx::kBlack);
  canvas.GetBrush() = platform::gfx::Brush{platform::gfx::kWhite, platform::gfx::BrushStyle::Solid};
  canvas.DrawFocusRect(FocusFrame(left, top));
  canvas.SetTextColor(text);
}

TCheckBoxFormControlObj::TCheckBoxFormControlObj(TSectionList* document, const TAttributeList& attributes,
                                                 int position, ThtmlForm*& currentForm)
    : TCheckFormControl(document, attributes, position, currentForm) {
  auto* box = new TFormCheckBox(Document ? Document->PaintPanel : nullptr);
  Install(box, nullptr);
  box->SetBounds(kOffscreenLeft, 0, 13, 13);
  // Install has already connected OnClick, so clicks are held off while the initial state is set;
  // otherwise it could be reported as a click by the user.
  box->ClicksDisabled = true;
  box->SetChecked(InitialChecked);
  box->ClicksDisabled = false;
  box->OnKeyDown = [this](ui::TObject*, std::uint16_t& key, ui::TShiftState) {
    if (Form) Form->ControlKeyDown(this, key);
  };
}

void TCheckBoxFormControlObj::ClearForRestore() { SetChecked(false); }

// The box is 13 by 13, and the frame lies 3 pixels outside it on each side: a box at 100, 50 gets
// 97, 47 to 116, 66. A change to the bounds set in the constructor must be made here too.
platform::gfx::Rect TCheckBoxFormControlObj::FocusFrame(int left, int top) const {
  return platform::gfx::Rect{left - 3, top - 3, left + 16, top + 16};
}

TRadioButtonFormControlObj::TRadioButtonFormControlObj(TSectionList* document, const TAttributeList& attributes,
                                                       int position, ThtmlForm*& currentForm, TCellBasic* ownerCell)
    : TCheckFormControl(document, attributes, position, currentForm), OwnerCell(ownerCell) {
  auto* radio = new TFormRadioButton(Document ? Document->PaintPanel : nullptr);
  Install(radio, nullptr, false);
  // Above 100 pixels per inch the button is 16 by 16, otherwise 13 by 14. FocusFrame repeats the
  // same test with margins worked out from these sizes, so the two must change together.
  const int side = ui::Screen().PixelsPerInch() > 100 ? 16 : 13;
  radio->SetBounds(kOffscreenLeft, 0, side, ui::Screen().PixelsPerInch() > 100 ? 16 : 14);
  radio->GroupName = Name;
  // The form hears of the click before it is reported as a control click, so it can settle the
  // group first.
  radio->OnClick = [this](ui::TObject*) {
    if (Form) Form->RadioClicked(this);
    ControlClick();
  };
  radio->OnKeyDown = [this](ui::TObject*, std::uint16_t& key, ui::TShiftState) {
    if (Form) Form->ControlKeyDown(this, key);
  };
  // Only a button checked from the start begins as a tab stop, and TurnOffInGroup takes the stop
  // away again, so Tab does not halt at every button of a group.
  radio->SetTabStop(InitialChecked);
  if (InitialChecked) radio->SetChecked(true);
}

void TRadioButtonFormControlObj::ChosenByArrowKey() { SetChecked(true); }

// Looks for a colour from the inside out: the table cell around the button, then the block that
// owns the cell's content, then the document. The first one set wins, and NoColor comes back if
// there is none.
std::int32_t TRadioButtonFormControlObj::BackgroundColor() const {
  if (OwnerCell) {
    if (const TCellObj* cell = OwnerCell->TableCell(); cell && cell->Box().HasBgColor) return cell->Box().BgColor;
    if (const TBlock* block = OwnerCell->OwnerBlock(); block && block->Box[StyleProp::BackgroundColor] != NoColor)
      return block->Box[StyleProp::BackgroundColor];
  }
  return Document ? Document->BackgroundColor : NoColor;
}

void TRadioButtonFormControlObj::PaintPlaced(platform::gfx::Canvas& canvas, int left, int top) {
  if (Control) {
    const std::int32_t color = BackgroundColor();
    // The colour is looked up at each paint; with NoColor the widget keeps the colour it has.
    if (color != NoColor) Control->SetColor(static_cast<ui::TColor>(color));
  }
  TCheckFormControl::PaintPlaced(canvas, left, top);
}

platform::gfx::Rect TRadioButtonFormControlObj::FocusFrame(int left, int top) const {
  if (ui::Screen().PixelsPerInch() > 100) return platform::gfx::Rect{left - 2, top - 2, left + 18, top + 18};
  return platform::gfx::Rect{left - 3, top - 2, left + 16, top + 17};
}

// Clicks are held off so that clearing this button does not run its click handler and call
// RadioClicked again. The change check is called directly because the button being cleared need
// not be the one that has the focus and so may get no exit event.
void TRadioButtonFormControlObj::TurnOffInGroup() {
  if (!Control) return;
  Control->ClicksDisabled = true;
  Control->SetChecked(false);
  Control->ClicksDisabled = false;
  Control->SetTabStop(false);
  CheckChangedOnExit();
}

// --- list box ------------------------------------------------------------------------

std::string ThtOptionStringList::OptionValue(int i) const {
  // Indexes come from the widget and may be -1 when nothing is chosen; one outside the options
  // gives an empty value, not an error.
  return i >= 0 && static_cast<std::size_t>(i) < Items.size() ? Items[static_cast<std::size_t>(i)].Value
                                                               : std::string();
}

bool ThtOptionStringList::OptionSelected(int i) const {
  return i >= 0 && static_cast<std::size_t>(i) < Items.size() && Items[static_cast<std::size_t>(i)].Selected;
}

TListBoxFormControlObj::TListBoxFormControlObj(TSectionList* document, TProperties& props,
                                               const TAttributeList& attributes, int position,
                                               ThtmlForm*& currentForm)
    : TListBoxFormControlObj(document, props, attributes, position, currentForm, false) {}

// Shared with the drop-down list, which passes dropDown as true. Rows is set only by a SIZE of at
// least 1; otherwise SizeFromFont works it out from the options.
TListBoxFormControlObj::TListBoxFormControlObj(TSectionList* document, TProperties& props,
                                               const TAttributeList& attributes, int position,
                                               ThtmlForm*& currentForm, bool dropDown)
    : TWindowedFormControl(document, attributes, position, currentForm, &props) {
  if (const TAttribute* size = attributes.FindAttribute(SizeSy); size && size->Value >= 1)
    Rows = ClampControlNumber(size->Value);
  ui::TWinControl* panel = Document ? Document->PaintPanel : nullptr;
  if (dropDown) {
    Install(new ui::TComboBox(panel), &props);
    return;
  }
  auto* list = new ui::TListBox(panel);
  Install(list, &props);
  if (attributes.FindAttribute(MultipleSy)) {
    list->SetMultiSelect(true);
    list->SetExtendedSelect(true);
  }
}

// Null when the widget is a combo box. The methods here that need a real list box return early on
// null, and the drop-down class overrides those it needs in its own form.
ui::TListBox* TListBoxFormControlObj::ListBox() const { return dynamic_cast<ui::TListBox*>(Control.get()); }

bool TListBoxFormControlObj::MultiSelect() const {
  const ui::TListBox* list = ListBox();
  return list && list->MultiSelect();
}

// Stores an option and its measured width but does not fill the widget; ResetValue does that.
// Options must be added before SizeFromFont runs, which needs the widest one. The text is encoded
// in the code page passed in but measured through the control's own.
void TListBoxFormControlObj::AddOption(std::u16string_view text, bool selected, unsigned codePage,
                                       const std::vector<std::string>* attributes) {
  TOptionObj option;
  option.Text = platform::text::WideToMultiByte(codePage, text);
  // An option without text becomes a single blank. Since Value is copied after this, its value is
  // a blank too unless an attribute gives another.
  if (option.Text.empty()) option.Text = " ";
  option.Value = option.Text;
  option.Selected = selected;
  if (attributes) {
    option.Attributes = *attributes;
    for (const std::string& line : *attributes) {
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos || !SameName(line.substr(0, equals), "Value")) continue;
      // Only something after the equals sign replaces the text as the value: for the text
      // "Germany", "value=de" gives "de", while "value=" leaves "Germany". The first value
      // attribute ends the search either way.
      if (equals + 1 < line.size()) option.Value = line.substr(equals + 1);
      break;
    }
  }
  if (Control) {
    const int width = Control->MeasureCanvas().TextWidth(Wide(option.Text));
    MaxOptionWidth = std::max(MaxOptionWidth, width);
  }
  Options.Items.push_back(std::move(option));
}

// Refills the widget from the stored options, so it is also the step that first makes them
// visible. Items and options keep the same order, and the other methods rely on one index serving
// both.
void TListBoxFormControlObj::ResetValue() {
  ui::TListBox* list = ListBox();
  if (!list) return;
  std::vector<std::u16string> items;
  for (const TOptionObj& option : Options.Items) items.push_back(Wide(option.Text));
  list->SetItems(items);
  // Multiple selection: each item as its option says; single selection:
  // the last selected option is the item index.
  std::vector<char> selected(Options.Count());
  for (std::size_t i = 0; i < selected.size(); ++i) selected[i] = Options.OptionSelected(static_cast<int>(i));
  list->SetSelection(selected);
  // If no option is marked selected, the first item becomes the current one, and the list is then
  // scrolled back to its top.
  if (list->ItemIndex() < 0 && list->Count() > 0) list->SetItemIndex(0);
  list->SetTopIndex(0);
}

void TListBoxFormControlObj::SizeFromFont(platform::gfx::Canvas&) {
  if (!Control) return;
  platform::gfx::Canvas& canvas = Control->MeasureCanvas();
  // Without a SIZE the list shows all its options, but at least 1 and at most 8 rows. The result
  // is stored, so options added after the first sizing no longer change it.
  if (Rows == -1) Rows = std::clamp(static_cast<int>(Options.Count()), 1, 8);
  // Three rows of 16 pixels with a border of 2 give 48 + 4 = 52. The cap of 32767 applies to the
  // rows alone, before the border is added. A given height counts only from 10 up.
  const long long rowsHeight = static_cast<long long>(canvas.TextHeight(u"A")) * Rows;
  const int height = GivenHeight >= 10 ? GivenHeight
                                       : static_cast<int>(std::min<long long>(rowsHeight, 32767)) +
                                             2 * Control->BorderWidthNC();
  if (WidthIsPercent)
    Control->SetBounds(kOffscreenLeft, Control->Top(), 10, height);
  else
    SizeControl(GivenWidth >= 10 ? GivenWidth : ui::GetSystemMetrics(ui::SM_CXVSCROLL) + MaxOptionWidth + 10, height);
}

// Has one part per item, chosen or not. For an item that is not chosen it returns true and leaves
// text untouched, so the caller can go on to the next index and must clear text itself to tell the
// two cases apart. False means the items are used up.
bool TListBoxFormControlObj::SubmitPart(int index, std::string& text) {
  ui::TListBox* list = ListBox();
  if (!list || index >= list->Count()) return false;
  const bool chosen = list->MultiSelect() ? list->Selected(index) : list->ItemIndex() == index;
  if (chosen) text = Name + "=" + Options.OptionValue(index);
  return true;
}

// Remembers as many items as SavedSelection has room for; its size is not changed here. Slots past
// the end of the list are set to false without asking the widget.
void TListBoxFormControlObj::SaveValueOnEnter() {
  ui::TListBox* list = ListBox();
  if (!list) return;
  SavedCount = list->Count();
  for (int i = 0; i < static_cast<int>(SavedSelection.size()); ++i)
    SavedSelection[static_cast<std::size_t>(i)] = i < SavedCount && list->Selected(i);
}

// A different number of items counts as a change by itself. Selections are compared only as far as
// both the list and SavedSelection reach.
void TListBoxFormControlObj::CheckChangedOnExit() {
  ui::TListBox* list = ListBox();
  if (!list) return;
  bool changed = list->Count() != SavedCount;
  // Only the items that exist are read.
  const int count = std::min(list->Count(), static_cast<int>(SavedSelection.size()));
  for (int i = 0; !changed && i < count; ++i) changed = list->Selected(i) != SavedSelection[static_cast<std::size_t>(i)];
  if (changed && Document && Document->Viewer) Document->Viewer->ObjectChange(this, OnChangeText);
}

// Index 0 starts the restore by clearing the old selection, and later indexes add to it, so the
// values must come in order from 0. In a single-selection list the last matching option wins, and
// with no match item 0 stays current.
void TListBoxFormControlObj::RestoreValue(int index, const std::string& text) {
  ui::TListBox* list = ListBox();
  if (!list) return;
  const bool multi = list->MultiSelect();
  if (index == 0) {
    if (list->Count() > 0) list->SetItemIndex(0);
    if (multi)
      for (int i = 0; i < list->Count(); ++i) list->SetSelected(i, false);
  }
  for (int i = 0; i < static_cast<int>(Options.Count()) && i < list->Count(); ++i) {
    if (!SameName(Options.OptionValue(i), text)) continue;
    if (multi)
      list->SetSelected(i, true);
    else
      list->SetItemIndex(i);
  }
  list->SetTopIndex(0);
}

// Handles a multiple-selection list in one pass; other lists, and an empty set of values, take the
// base class's way. Calling RestoreValue per value would scan the options each time: 1000 values
// and 1000 options mean a million comparisons, against 1000 lookups here.
void TListBoxFormControlObj::RestoreValues(const std::vector<std::string>& values) {
  ui::TListBox* list = ListBox();
  if (!list || !list->MultiSelect() || values.empty()) {
    TFormControlObj::RestoreValues(values);
    return;
  }
  // What RestoreValue does with each value in turn: item 0 current, every
  // item unselected, then each option whose value is one of them selected.
  std::unordered_set<std::string> wanted;
  // The keys must treat as equal exactly those values that SameName does, or this path would
  // select different options from RestoreValue.
  for (const std::string& value : values) wanted.insert(NameKey(value));
  if (list->Count() > 0) list->SetItemIndex(0);
  std::vector<char> selected(static_cast<std::size_t>(list->Count()), 0);
  for (int i = 0; i < static_cast<int>(Options.Count()) && i < list->Count(); ++i)
    selected[static_cast<std::size_t>(i)] = wanted.count(NameKey(Options.OptionValue(i))) ? 1 : 0;
  list->SetSelection(selected);
  list->SetTopIndex(0);
}

// --- drop-down list ------------------------------------------------------------------

TComboFormControlObj::TComboFormControlObj(TSectionList* document, TProperties& props,
                                           const TAttributeList& attributes, int position, ThtmlForm*& currentForm)
    : TListBoxFormControlObj(document, props, attributes, position, currentForm, true) {}

// A drop-down has one current item, so each selected option overrides the one before: with options
// 1 and 3 selected, 3 is shown. If none is selected, the first item is taken.
void TComboFormControlObj::ResetValue() {
  if (!Control) return;
  std::vector<std::u16string> items;
  for (const TOptionObj& option : Options.Items) items.push_back(Wide(option.Text));
  Control->SetItems(items);
  for (int i = 0; i < static_cast<int>(Options.Count()); ++i)
    if (Options.OptionSelected(i)) Control->SetItemIndex(i);
  if (Control->ItemIndex() < 0 && Control->Count() > 0) Control->SetItemIndex(0);
}

void TComboFormControlObj::SizeFromFont(platform::gfx::Canvas&) {
  if (!Control) return;
  // Unlike the list box, this keeps the widget's own height unless one above 9 is given; the
  // number of rows plays no part.
  const int height = GivenHeight > 9 ? GivenHeight : Control->Height();
  if (WidthIsPercent)
    Control->SetBounds(kOffscreenLeft, Control->Top(), 10, height);
  else if (GivenWidth >= 10)
    SizeControl(GivenWidth, height);
  else
    SizeControl(ui::GetSystemMetrics(ui::SM_CXVSCROLL) + MaxOptionWidth + 10 + 2 * Control->BorderWidthNC(), height);
}

// Has a single part, and returns true even when no item is current; text is then left as it was
// passed in.
bool TComboFormControlObj::SubmitPart(int index, std::string& text) {
  if (index != 0 || !Control) return false;
  const int current = Control->ItemIndex();
  if (current >= 0) text = Name + "=" + Options.OptionValue(current);
  return true;
}

void TComboFormControlObj::SaveValueOnEnter() { SavedIndex = Control ? Control->ItemIndex() : -1; }

void TComboFormControlObj::CheckChangedOnExit() {
  if (Control && Control->ItemIndex() != SavedIndex && Document && Document->Viewer)
    Document->Viewer->ObjectChange(this, OnChangeText);
}

// The last option whose value matches becomes current. If none matches, the present choice stays.
void TComboFormControlObj::RestoreValue(int, const std::string& text) {
  if (!Control) return;
  for (int i = 0; i < static_cast<int>(Options.Count()) && i < Control->Count(); ++i)
    if (SameName(Options.OptionValue(i), text)) Control->SetItemIndex(i);
}

// --- text area -----------------------------------------------------------------------

TTextAreaFormControlObj::TTextAreaFormControlObj(TSectionList* document, TProperties& props,
                                                 const TAttributeList& attributes, int position,
                                                 ThtmlForm*& currentForm)
    : TWindowedFormControl(document, attributes, position, currentForm, &props) {
  if (const TAttribute* cols = attributes.FindAttribute(ColsSy)) Cols = ClampControlNumber(cols->Value);
  if (const TAttribute* rows = attributes.FindAttribute(RowsSy)) Rows = ClampControlNumber(rows->Value);
  auto* memo = new ui::TMemo(Document ? Document->PaintPanel : nullptr);
  Install(memo, &props);
  // Only "off" and "hard" are told apart; a missing WRAP or any other word means soft. Soft and
  // hard look the same in the widget and differ only in what SubmitPart sends.
  const TAttribute* wrap = attributes.FindAttribute(WrapSy);
  const std::string mode = wrap ? Lower(wrap->Text) : std::string();
  if (mode == "off") {
    WrapMode = TWrapMode::Off;
    memo->SetScrollBars(ui::TScrollStyle::ssBoth);
  } else {
    WrapMode = mode == "hard" ? TWrapMode::Hard : TWrapMode::Soft;
    memo->SetScrollBars(ui::TScrollStyle::ssVertical);
  }
  memo->SetWordWrap(WrapMode != TWrapMode::Off);
  memo->OnKeyPress = [this](ui::TObject*, char16_t& key) {
    if (Form) Form->EditKeyPress(this, key);
  };
}

void TTextAreaFormControlObj::AppendText(const std::string& line) {
  // The tokenizer hands each line with its CR LF; the last one without.
  InitialText += line;
}

// Puts back the text gathered by AppendText, which does not reach the widget before this runs. The
// caret goes to the start.
void TTextAreaFormControlObj::ResetValue() {
  if (!Control) return;
  Control->SetText(Wide(InitialText));
  Control->SetSelStart(0);
}

// Three rows of 16 pixels give 3 * 16 + 5 = 53 and 20 columns of 7 pixels give 145, each plus both
// borders. The products are formed in long long and capped before the border is added.
void TTextAreaFormControlObj::SizeFromFont(platform::gfx::Canvas&) {
  if (!Control) return;
  platform::gfx::Canvas& canvas = Control->MeasureCanvas();
  const int border = 2 * Control->BorderWidthNC();
  const long long rowsHeight = static_cast<long long>(canvas.TextHeight(u"A")) * Rows + 5;
  const int height =
      GivenHeight >= 10 ? GivenHeight : static_cast<int>(std::min<long long>(rowsHeight, 32767)) + border;
  if (WidthIsPercent) {
    Control->SetBounds(kOffscreenLeft, Control->Top(), 50, height);
  } else if (GivenWidth >= 10) {
    SizeControl(GivenWidth, height);
  } else {
    const long long width = static_cast<long long>(canvas.TextWidth(u"s")) * Cols + 5;
    SizeControl(static_cast<int>(std::min<long long>(width, 32767)) + border, height);
  }
}

bool TTextAreaFormControlObj::SubmitPart(int index, std::string& text) {
  if (index != 0 || !Control) return false;
  std::u16string value;
  // With hard wrapping the lines are sent as displayed, so each point where the widget broke a
  // line becomes a CR LF in the value. Otherwise the text goes without the breaks made by
  // wrapping.
  if (WrapMode == TWrapMode::Hard) {
    const std::vector<std::u16string> lines = Control->DisplayLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) value += u"\r\n";
      value += lines[i];
    }
  } else {
    value = Control->Text();
  }
  text = Name + "=" + Narrow(value);
  return true;
}

void TTextAreaFormControlObj::SaveValueOnEnter() {
  if (Control) SavedText = Narrow(Control->Text());
}

void TTextAreaFormControlObj::CheckChangedOnExit() {
  if (Control && Narrow(Control->Text()) != SavedText && Document && Document->Viewer)
    Document->Viewer->ObjectChange(this, OnChangeText);
}

void TTextAreaFormControlObj::RestoreValue(int, const std::string& text) {
  if (Control) Control->SetText(Wide(text));
}

// --- making controls -----------------------------------------------------------------

TFormControlObj* CreateFormControl(TSectionList* document, TProperties& props, const TAttributeList& attributes,
                                   int position, ThtmlForm*& currentForm, const std::string& type,
                                   TCellBasic* ownerCell) {
  // Any type not named below, including an empty one, ends as an edit line, so an unknown word
  // still gives a usable field. That includes "file", whose button CreateBrowseButton makes
  // separately. A "select" becomes a list box with MULTIPLE or a SIZE above 1, and a drop-down
  // otherwise.
  const std::string kind = Lower(type);
  std::unique_ptr<TFormControlObj> control;
  if (kind == "hidden")
    control = std::make_unique<THiddenFormControlObj>(document, attributes, position, currentForm);
  else if (kind == "submit" || kind == "reset" || kind == "button")
    control = std::make_unique<TButtonFormControlObj>(document, props, attributes, position, currentForm, kind);
  else if (kind == "image")
    control = std::make_unique<TImageFormControlObj>(document, attributes, position, currentForm);
  else if (kind == "checkbox")
    control = std::make_unique<TCheckBoxFormControlObj>(document, attributes, position, currentForm);
  else if (kind == "radio")
    control = std::make_unique<TRadioButtonFormControlObj>(document, attributes, position, currentForm, ownerCell);
  else if (kind == "select")
    control = attributes.FindAttribute(MultipleSy) ||
                      (attributes.FindAttribute(SizeSy) && attributes.FindAttribute(SizeSy)->Value > 1)
                  ? std::unique_ptr<TFormControlObj>(std::make_unique<TListBoxFormControlObj>(
                        document, props, attributes, position, currentForm))
                  : std::make_unique<TComboFormControlObj>(document, props, attributes, position, currentForm);
  else if (kind == "textarea")
    control = std::make_unique<TTextAreaFormControlObj>(document, props, attributes, position, currentForm);
  else
    control = std::make_unique<TEditFormControlObj>(document, props, attributes, position, currentForm,
                                                    kind == "password");
  // Form is read while the pointer still holds the object, then the form takes ownership. The
  // pointer returned does not own the control.
  ThtmlForm* form = control->Form;
  return form->AddControl(std::move(control));
}

TButtonFormControlObj* CreateBrowseButton(TSectionList* document, TProperties& props, const TAttributeList& attributes,
                                          int position, ThtmlForm*& currentForm, TEditFormControlObj* edit) {
  auto button = std::make_unique<TButtonFormControlObj>(document, props, attributes, position, currentForm, "file");
  // A plain pointer: the edit must stay alive for as long as the button can be clicked.
  button->LinkedEdit = edit;
  ThtmlForm* form = button->Form;
  // The cast relies on AddControl returning the very object it was given.
  return static_cast<TButtonFormControlObj*>(form->AddControl(std::move(button)));
}

// The member functions of these templates are defined in this file, so code elsewhere can link
// only against the types instantiated here. TListControl serves both the list box and the
// drop-down.
template class TWindowedFormControl<platform::ui::TEdit>;
template class TWindowedFormControl<platform::ui::TButton>;
template class TWindowedFormControl<platform::ui::TListControl>;
template class TWindowedFormControl<platform::ui::TMemo>;
template class TCheckFormControl<TFormCheckBox>;
template class TCheckFormControl<TFormRadioButton>;
