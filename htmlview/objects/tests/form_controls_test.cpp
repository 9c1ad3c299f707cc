/*
 * Builds form controls from attribute lists and checks what reaches a recording host: submits with
 * their parts, and click, focus, blur and change events. The fixture holds one document whose
 * paint panel is the test window, a style stack, and a current form that new controls join. A test
 * adds controls, acts on them through the control layer or by calling the handlers directly, then
 * compares the recorded strings or the control sizes. Controls that gain options or text after
 * creation need another ResetValue before their submitted state is compared, and sizes are read
 * only after SizeControls or SizeFromFont has run.
 */
#include "htmlview/objects/form_controls.h"
#include "htmlview/objects/tests/support/form_test_host.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "htmlview/parse/symbols.h"
#include "htmlview/style/tests/support/style_fixture.h"
#include "htmlview/tree/document.h"
#include "htmlview/util/attributes.h"
#include "platform/gfx/canvas.h"
#include "platform/text/codepage.h"
#include "platform/ui/tests/ui_test_support.h"

namespace {

// The control layer's application comes first: measuring fonts would
// otherwise make a plain GUI application, which cannot hold widgets.
const bool kApplicationMade = (platform::ui::Application(), true);

using TAttr = std::pair<THtmlSymbol, std::string>;

// An attribute list as the tokenizer makes it: the number is the value of
// a text that is a whole number (a percentage too), else 0.
std::unique_ptr<TAttributeList> Attrs(std::initializer_list<TAttr> attributes) {
  // The text is stored beside the number, so a control can still read what the number lost. For
  // "20,5" the number is 0, yet the edit made from it gets a size of 20.
  auto list = std::make_unique<TAttributeList>();
  for (const auto& [which, text] : attributes) {
    int value = 0;
    std::size_t used = 0;
    try {
      // Throws when the text has no leading number or one too large for int. The assignment then
      // does not happen and value stays 0, as for the empty texts many tests pass.
      value = std::stoi(text, &used);
    } catch (...) {
    }
    // Anything but a lone percent sign after the digits makes the number 0: "150%" stops at 3 and
    // keeps 150, "20,5" stops at 2 with ",5" left over and becomes 0.
    if (used != text.size() && text.substr(used) != "%") value = 0;
    list->Add(std::make_unique<TAttribute>(which, value, "", text));
  }
  return list;
}

using form_test::Host;

// The document is given the address of host, so host is declared first and outlives it. The
// control and form pointers the helpers return are plain observers: tests do not delete them, and
// they are good only until TearDown drops the document.
class Forms : public platform::ui::testing::UiTest {
 protected:
  // The base class sets up first because form, which becomes the paint panel, is inherited from
  // it.
  void SetUp() override {
    UiTest::SetUp();
    document = std::make_unique<TSectionList>(&host);
    document->PaintPanel = form;
  }
  // Reverse order of SetUp: the document refers to the base class's form as its paint panel, so it
  // goes before the base is torn down.
  void TearDown() override {
    document.reset();
    UiTest::TearDown();
  }
  // A control of the current form (made when there is none).
  template <class T = TFormControlObj>
  T* Add(const std::string& type, std::initializer_list<TAttr> attributes) {
    // Input types such as "text", "radio" or "submit" share the INPUT element's style; only select
    // and textarea are elements of their own. The pushed properties are needed just while the
    // control is created, so they are popped at once to keep the stack level between calls.
    TProperties& props = style.Push(type == "select" || type == "textarea" ? type : "input");
    // A null current is allowed and makes the control join the document's implicit form. Each
    // control takes the next position, so no two made by the fixture share one.
    auto* control = CreateFormControl(document.get(), props, *Attrs(attributes), position++, current, type);
    style.Pop();
    // Puts the starting value into the control, as a freshly loaded page would show it. For a
    // select this runs before any option exists, so tests that add options call ResetValue again
    // afterwards.
    control->ResetValue();
    // Gives null when the factory made another class than T. Some tests check for that to prove
    // which class a type leads to; the others would fail on first use.
    return dynamic_cast<T*>(control);
  }
  // Later calls of Add go to this form until the next NewForm or until a test sets current to
  // null. The attribute list is a temporary that is gone when the call ends.
  ThtmlForm* NewForm(std::initializer_list<TAttr> attributes) {
    current = ThtmlForm::Create(document.get(), Attrs(attributes).get());
    return current;
  }
  Host host;
  std::unique_ptr<TSectionList> document;  // made once the application is there
  TStyleFixture style;
  ThtmlForm* current = nullptr;
  int position = 0;
};

TEST_F(Forms, FormAttributesAndTheImplicitForm) {
  // "PostData" is no exact method name but still counts as Post, and the stored spelling is the
  // normalized one.
  ThtmlForm* post = NewForm({{MethodSy, "PostData"}, {ActionSy, "order.htm"}, {TargetSy, "main"}});
  EXPECT_EQ(post->Method, "Post");
  EXPECT_EQ(post->Action, "order.htm");
  EXPECT_EQ(post->Target, "main");
  current = nullptr;  // after </FORM>
  // With no current form the control creates one itself, with method Get and an empty action. The
  // document then counts two forms, and the next control outside a form joins the second instead
  // of making a third.
  auto* outside = Add("hidden", {{NameSy, "h"}, {ValueSy, "1"}});
  ASSERT_NE(outside->Form, nullptr);
  EXPECT_NE(outside->Form, post);
  EXPECT_EQ(outside->Form->Method, "Get");
  EXPECT_TRUE(outside->Form->Action.empty());
  EXPECT_EQ(document->Forms.Count(), 2u);
  EXPECT_EQ(Add("hidden", {{NameSy, "g"}})->Form, outside->Form);  // the implicit form goes on
}

// Two forms stand in one document, so the result shows that "a=1" of the first form stays out of
// the second form's submit.
TEST_F(Forms, AButtonSubmitsOnlyItsFormWithItsOwnPartLast) {
  NewForm({{ActionSy, "first.htm"}});
  Add("text", {{NameSy, "a"}, {ValueSy, "1"}});
  NewForm({{ActionSy, "second.htm"}});
  Add("text", {{NameSy, "b"}, {ValueSy, "2"}});
  Add("text", {{NameSy, "off"}, {ValueSy, "3"}, {DisabledSy, ""}});
  auto* go = Add<TButtonFormControlObj>("submit", {{NameSy, "go"}, {ValueSy, "Order"}, {OnClickSy, ""}});
  auto* plain = Add<TButtonFormControlObj>("submit", {});
  ASSERT_NE(go, nullptr);
  // The parts come in the order of the controls, with the clicked button's own part appended: b
  // gives "b=2", the disabled control gives nothing, then "go=Order" follows.
  go->Control->Click();
  EXPECT_EQ(host.Submits, 1);
  EXPECT_EQ(host.Action, "second.htm");
  EXPECT_EQ(host.Method, "Get");
  EXPECT_EQ(host.Results, (std::vector<std::string>{"b=2", "go=Order"}));
  EXPECT_EQ(host.Clicks, (std::vector<std::string>{""}));  // a click event without ONCLICK too
  // A disabled control is kept in the saved values.
  EXPECT_EQ(current->GetFormValues(), (std::vector<std::string>{"b=2", "off=3"}));
  // Without a VALUE the caption falls back to "Submit". As this button has no NAME either, its
  // click adds no part, and go stays out because it was not the button clicked.
  EXPECT_EQ(plain->Value, "Submit");
  plain->Control->Click();
  EXPECT_EQ(host.Results, (std::vector<std::string>{"b=2"}));
}

// Calls the key handler directly. The key is passed by reference, and setting it to 0 tells the
// control that the key is used up.
TEST_F(Forms, EnterInAnEditSubmitsAndInATextAreaMakesALine) {
  NewForm({});
  auto* edit = Add<TEditFormControlObj>("text", {{NameSy, "q"}});
  auto* area = Add<TTextAreaFormControlObj>("textarea", {{NameSy, "t"}});
  // One variable serves both calls: the text area must leave it at 13, which is checked before the
  // edit gets it. The edit then submits the form and clears it.
  char16_t key = 13;
  current->EditKeyPress(area, key);
  EXPECT_EQ(key, 13);
  EXPECT_EQ(host.Submits, 0);
  current->EditKeyPress(edit, key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(host.Submits, 1);
  // Empty controls are still sent, as a name with nothing after the equals sign.
  EXPECT_EQ(host.Results, (std::vector<std::string>{"q=", "t="}));
}

// The third button spells the group name "SIZE", so each check on the group also checks that names
// match in any case. The colour group must stay as it is throughout.
TEST_F(Forms, RadioGroupsByNameInAnyCaseAndArrowKeys) {
  NewForm({});
  auto* small = Add<TRadioButtonFormControlObj>("radio", {{NameSy, "size"}, {ValueSy, "S"}, {CheckedSy, ""}});
  auto* medium = Add<TRadioButtonFormControlObj>("radio", {{NameSy, "size"}, {ValueSy, "M"}});
  auto* large = Add<TRadioButtonFormControlObj>("radio", {{NameSy, "SIZE"}, {ValueSy, "L"}});
  auto* other = Add<TRadioButtonFormControlObj>("radio", {{NameSy, "colour"}, {ValueSy, "red"}, {CheckedSy, ""}});
  EXPECT_TRUE(small->Checked());
  large->Control->SetChecked(true);  // clicks: the form unchecks the others of the name
  EXPECT_FALSE(small->Checked());
  EXPECT_FALSE(medium->Checked());
  EXPECT_TRUE(other->Checked());
  // A checked button is sent under its own spelling of the name, hence "SIZE=L" although the other
  // buttons of the group say "size".
  EXPECT_EQ(current->GetFormValues(), (std::vector<std::string>{"SIZE=L", "colour=red"}));
  // Reset checks the first again through its click.
  current->ResetAll();
  EXPECT_TRUE(small->Checked());
  EXPECT_FALSE(large->Checked());

  // The buttons are put on screen before the focus is tested, as a hidden control cannot take it.
  for (auto* r : {small, medium, large}) {
    r->ShowAt(10, 10 + 20 * r->PlaceholderIndex);
  }
  Pump();
  small->Control->SetFocus();
  Pump();
  std::uint16_t key = 40;  // down: the focus and the choice move on
  // The handler is called with the button the key belongs to. The move both focuses and checks the
  // next button, which in turn unchecks the one left.
  current->ControlKeyDown(small, key);
  Pump();
  EXPECT_TRUE(medium->Control->Focused());
  EXPECT_TRUE(medium->Checked());
  EXPECT_FALSE(small->Checked());
  key = 39;  // right, past the last stays on it
  current->ControlKeyDown(large, key);
  Pump();
  EXPECT_TRUE(large->Control->Focused());
  key = 38;  // up
  // The focus is on large here, but the move starts from the button passed in: up from small, the
  // first of its group, stays on small and brings the focus there. Starting from the focused
  // button would have led to medium.
  current->ControlKeyDown(small, key);
  Pump();
  EXPECT_TRUE(small->Control->Focused());
}

// Tab reaches every radio group: in a group with a checked button that
// button is the group's tab stop; in one with none checked, its first
// button that is enabled.
TEST_F(Forms, EveryRadioGroupHasATabStop) {
  // At most one of the two flags is set per button in the table; when the attributes are picked
  // below, checked would win over disabled.
  struct Button {
    const char* name;
    bool checked, disabled;
  };
  // In "two groups" the buttons are a, b, a and a checked b. Group a has none checked, so its
  // first button is the stop; group b has its second checked, so that one is. Together this gives
  // true, false, false, true. In the first case "R" and "r" form one group, so only a single stop
  // is expected.
  const struct {
    const char* title;
    std::vector<Button> buttons;
    std::vector<bool> stops;
  } cases[] = {
      {"none checked", {{"r", false, false}, {"R", false, false}, {"r", false, false}}, {true, false, false}},
      {"the second checked", {{"r", false, false}, {"r", true, false}, {"r", false, false}}, {false, true, false}},
      {"the first disabled", {{"r", false, true}, {"r", false, false}}, {false, true}},
      {"two groups", {{"a", false, false}, {"b", false, false}, {"a", false, false}, {"b", true, false}},
       {true, false, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // A form of its own per case keeps the groups apart, since several cases use the name "r".
    NewForm({});
    std::vector<TRadioButtonFormControlObj*> radios;
    for (const Button& b : c.buttons) {
      // Braced lists cannot stand in a conditional expression, so all three get a name. An
      // initializer_list does not own its elements; the named ones last until the end of this loop
      // pass, so the list picked below is still alive inside Add.
      std::initializer_list<TAttr> plain = {{NameSy, b.name}, {ValueSy, "v"}};
      std::initializer_list<TAttr> checked = {{NameSy, b.name}, {ValueSy, "v"}, {CheckedSy, ""}};
      std::initializer_list<TAttr> disabled = {{NameSy, b.name}, {ValueSy, "v"}, {DisabledSy, ""}};
      radios.push_back(Add<TRadioButtonFormControlObj>("radio", b.checked ? checked : b.disabled ? disabled : plain));
    }
    // Reads the controls anew on each call, so the same lambda serves before the click and after
    // the reset.
    auto stops = [&] {
      std::vector<bool> out;
      for (auto* r : radios) out.push_back(r->Control->TabStop());
      return out;
    };
    EXPECT_EQ(stops(), c.stops);
    // A click moves the group's tab stop to the clicked button; Reset puts
    // the first state back.
    TRadioButtonFormControlObj* last = radios.back();
    // In "two groups" the last button is the checked b, so this click changes nothing there; in
    // the other cases it moves the choice to a button not checked before.
    last->Control->SetChecked(true);
    for (auto* r : radios) {
      // Buttons of other groups are skipped, since a click must not be judged by their stops.
      if (SameName(r->Name, last->Name)) {
        EXPECT_EQ(r->Control->TabStop(), r == last);
      }
    }
    // Reset has to move the stops too: in "none checked" the click left the stop on the third
    // button, and with nothing checked again it must return to the first.
    current->ResetAll();
    EXPECT_EQ(stops(), c.stops);
  }
}

TEST_F(Forms, SavedValuesGoBackByNameAndOrder) {
  NewForm({});
  auto* first = Add<TEditFormControlObj>("text", {{NameSy, "q"}, {ValueSy, "one"}});
  auto* second = Add<TEditFormControlObj>("text", {{NameSy, "q"}, {ValueSy, "two"}});
  auto* list = Add<TListBoxFormControlObj>("select", {{NameSy, "colors"}, {MultipleSy, ""}});
  for (const char16_t* c : {u"red", u"green", u"blue"}) list->AddOption(c, false, 1251, nullptr);
  list->ResetValue();
  auto* box = Add<TCheckBoxFormControlObj>("checkbox", {{NameSy, "gift"}, {ValueSy, "yes"}, {CheckedSy, ""}});
  // The two q entries go to the two edits in turn, although the second is spelled "Q". Both colors
  // entries select in the one list, and "nobody" matches no control and is passed over.
  current->SetFormValues({"q=first", "colors=red", "Q=second", "colors=blue", "nobody=x", "gift=no"});
  EXPECT_EQ(first->Text(), "first");
  EXPECT_EQ(second->Text(), "second");
  EXPECT_FALSE(box->Checked());  // cleared, and "no" is not its value
  EXPECT_EQ(current->GetFormValues(),
            (std::vector<std::string>{"q=first", "q=second", "colors=red", "colors=blue"}));
  // A check box is ticked when the saved value matches its own in any case, so "YES" fits "yes".
  current->SetFormValues({"gift=YES"});
  EXPECT_TRUE(box->Checked());
}

// Values saved while the page is left go back to the controls they came
// from, also where controls of other kinds share their name; a list takes
// all its own values back.
TEST_F(Forms, SavedValuesGoBackToTheControlsTheyCameFrom) {
  // Four controls share the name x, two check boxes and two edits, so the name alone cannot tell
  // which control a value belongs to.
  NewForm({});
  auto* box = Add<TCheckBoxFormControlObj>("checkbox", {{NameSy, "x"}, {CheckedSy, ""}});
  auto* edit = Add<TEditFormControlObj>("text", {{NameSy, "x"}});
  auto* other = Add<TCheckBoxFormControlObj>("checkbox", {{NameSy, "X"}, {ValueSy, "two"}});
  auto* second = Add<TEditFormControlObj>("text", {{NameSy, "x"}, {ValueSy, "b"}});
  auto* list = Add<TListBoxFormControlObj>("select", {{NameSy, "colors"}, {MultipleSy, ""}});
  for (const char16_t* c : {u"red", u"green", u"blue"}) list->AddOption(c, false, 1251, nullptr);
  list->ResetValue();
  auto* listBox = dynamic_cast<platform::ui::TListBox*>(list->Control.get());
  ASSERT_NE(listBox, nullptr);
  edit->Control->SetText(u"abc");
  listBox->SetSelected(0, true);
  listBox->SetSelected(2, true);
  const std::vector<std::string> shown = current->GetFormValues();
  // The first box has no VALUE and sends "on"; the second box is unchecked and sends nothing. That
  // leaves three x parts for four controls, the gap that a restore by plain order would get wrong.
  EXPECT_EQ(shown, (std::vector<std::string>{"x=on", "x=abc", "x=b", "colors=red", "colors=blue"}));
  // Taken before the changes below and kept in its own variable, so nothing done to the controls
  // afterwards reaches it.
  const TSavedForm saved = current->SavedValues();

  // Everything changed, then restored.
  edit->Control->SetText(u"zzz");
  second->Control->SetText(u"q");
  // Swaps the two check boxes, so a restore that mixed them up would be seen.
  box->Control->SetChecked(false);
  other->Control->SetChecked(true);
  listBox->SetSelected(0, false);
  listBox->SetSelected(1, true);
  current->RestoreValues(saved);
  EXPECT_EQ(edit->Text(), "abc");
  EXPECT_EQ(second->Text(), "b");
  EXPECT_TRUE(box->Checked());
  EXPECT_FALSE(other->Checked());
  EXPECT_EQ(current->GetFormValues(), shown);

  // Saved from a page that had fewer controls of a name: the ones past them
  // are only cleared.
  current->RestoreValues({{"x", {"on"}}, {"colors", {"GREEN"}}});
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(edit->Text(), "abc");  // an edit keeps its text when cleared for a restore
  EXPECT_FALSE(other->Checked());
  EXPECT_EQ(current->GetFormValues(), (std::vector<std::string>{"x=on", "x=abc", "x=b", "colors=green"}));
}

// MAXLENGTH 0, empty or no number sets no limit; a number above the edit
// line's own limit holds up to that limit.
TEST_F(Forms, MaxLengthZeroOrNoNumberSetsNoLimit) {
  NewForm({});
  // A limit of 0 stands for no limit, both here and in the control's MaxLength.
  const struct {
    const char* text;
    int limit;
  } cases[] = {{"0", 0},        {"", 0},       {"abc", 0},        {"-5", 0},
               {"5", 5},        {"1", 1},      {"2000", 2000},    {"100000", platform::ui::TEdit::kLengthLimit}};
  for (const auto& c : cases) {
    auto* edit = Add<TEditFormControlObj>("text", {{NameSy, "e"}, {MaxLengthSy, c.text}});
    EXPECT_EQ(edit->Control->MaxLength(), c.limit) << c.text;
    edit->Control->SetText(u"hello");
    // Only the limit 1 really cuts the text, to "h". For no limit the expected length is written
    // as 5, the whole word, because substr with a count of 0 would give an empty string; larger
    // limits simply end with the text.
    EXPECT_EQ(edit->Text(), std::string("hello").substr(0, c.limit ? c.limit : 5)) << c.text;
  }
}

TEST_F(Forms, ListsSubmitTheirSelectedOptions) {
  NewForm({});
  auto* multi = Add<TListBoxFormControlObj>("select", {{NameSy, "m"}, {MultipleSy, ""}});
  // An option with a Value attribute sends that instead of its text, so "two" arrives as "v2".
  std::vector<std::string> valued{"Value=v2"};
  multi->AddOption(u"one", true, 1251, nullptr);
  multi->AddOption(u"two", true, 1251, &valued);
  multi->AddOption(u"", true, 1251, nullptr);
  multi->ResetValue();
  // SIZE 3 gives a list box even without MULTIPLE, while the selects below with neither attribute
  // become combo boxes.
  auto* single = Add<TListBoxFormControlObj>("select", {{NameSy, "s"}, {SizeSy, "3"}});
  single->AddOption(u"a", true, 1251, nullptr);
  // Both options are marked selected, but a single-choice list holds one: the later wins and "s=b"
  // is sent.
  single->AddOption(u"b", true, 1251, nullptr);
  single->ResetValue();
  auto* empty = Add<TComboFormControlObj>("select", {{NameSy, "e"}});
  ASSERT_NE(empty, nullptr);
  auto* combo = Add<TComboFormControlObj>("select", {{NameSy, "c"}});
  combo->AddOption(u"x", false, 1251, nullptr);
  combo->AddOption(u"y", true, 1251, nullptr);
  combo->ResetValue();
  // The option with empty text is sent as one space, "m= ". The combo without options has nothing
  // chosen and so leaves no part at all, not even "e=".
  EXPECT_EQ(current->GetFormValues(), (std::vector<std::string>{"m=one", "m=v2", "m= ", "s=b", "c=y"}));
  // Sizes: rows from the options (1..8), width from the widest option.
  platform::gfx::Canvas canvas;
  // No SIZE was given, so the row count comes from the three options.
  multi->SizeFromFont(canvas);
  EXPECT_EQ(multi->Rows, 3);
  EXPECT_EQ(multi->Control->Width(), platform::ui::GetSystemMetrics(platform::ui::SM_CXVSCROLL) +
                                         multi->MaxOptionWidth + 10);
}

TEST_F(Forms, ControlKindsAndTheirSizes) {
  NewForm({});
  auto* box = Add<TCheckBoxFormControlObj>("checkbox", {{NameSy, "agree"}, {CheckedSy, ""}});
  EXPECT_EQ(current->GetFormValues(), (std::vector<std::string>{"agree=on"}));
  EXPECT_EQ(box->VertAlign, TAlignCode::Baseline);

  // The size is read from the leading digits, so "20,5" gives 20. Zero and a missing SIZE both
  // give 15, and the huge one is held at 1000, which keeps the width in pixels well inside an int.
  auto* sized = Add<TEditFormControlObj>("text", {{NameSy, "a"}, {SizeSy, "20,5"}});
  auto* zero = Add<TEditFormControlObj>("text", {{NameSy, "b"}, {SizeSy, "0"}});
  auto* none = Add<TEditFormControlObj>("text", {{NameSy, "c"}});
  auto* huge = Add<TEditFormControlObj>("text", {{NameSy, "d"}, {SizeSy, "2000000000"}, {MaxLengthSy, "-5"}});
  EXPECT_EQ(sized->EditSize, 20);
  EXPECT_EQ(zero->EditSize, 15);
  EXPECT_EQ(none->EditSize, 15);
  EXPECT_EQ(huge->EditSize, 1000);
  EXPECT_EQ(huge->Control->MaxLength(), 0);  // no limit
  platform::gfx::Canvas sizing;
  current->SizeControls(sizing);
  // Widths are checked with the control's own measuring canvas, since its font decides them. With
  // a zero 8 pixels wide, size 20 would give 20 * 8 + 20 = 180.
  platform::gfx::Canvas& canvas = sized->Control->MeasureCanvas();
  EXPECT_EQ(sized->Control->Width(), canvas.TextWidth(u"0") * 20 + 20);
  EXPECT_EQ(none->Control->Width(), canvas.TextWidth(u"0") * 15 + 20);

  auto* button = Add<TButtonFormControlObj>("reset", {});
  EXPECT_EQ(button->Value, "Reset");
  // Sizing covers the controls the form has at that moment, so it runs again for the button added
  // since.
  current->SizeControls(sizing);
  platform::gfx::Canvas& bc = button->Control->MeasureCanvas();
  EXPECT_EQ(button->Control->Width(), bc.TextWidth(u"Reset") + 20);
  EXPECT_EQ(button->Control->Height(), bc.TextHeight(u"A") + 8);
  auto* file = Add<TEditFormControlObj>("file", {{NameSy, "f"}, {ValueSy, "x"}});
  ASSERT_NE(file, nullptr);
  // The browse button is handed the same NAME as the file edit but must drop it, otherwise the
  // file would stand twice in the submitted parts. It keeps only the link to its edit.
  auto* browse = CreateBrowseButton(document.get(), *style.Stack.Top(), *Attrs({{NameSy, "f"}, {ValueSy, "x"}}),
                                    position++, current, file);
  EXPECT_EQ(browse->LinkedEdit, file);
  EXPECT_EQ(browse->ButtonKind, TButtonFormControlObj::TKind::Browse);
  EXPECT_TRUE(browse->Name.empty());
  EXPECT_EQ(browse->Control->Caption(), u"Browse...");

  // COLS 0 is raised to 1, so the area cannot shrink to nothing.
  auto* area = Add<TTextAreaFormControlObj>("textarea", {{NameSy, "t"}, {ColsSy, "0"}, {RowsSy, "3"}});
  EXPECT_EQ(area->Cols, 1);
  current->SizeControls(sizing);
  platform::gfx::Canvas& ac = area->Control->MeasureCanvas();
  EXPECT_EQ(area->Control->ClientHeight(), ac.TextHeight(u"A") * 3 + 5);
}

TEST_F(Forms, ImageButtonSendsItsPointOnce) {
  NewForm({});
  auto* pic = Add<TImageFormControlObj>("image", {{NameSy, "pic"}});
  // A local picture, so it is destroyed when the test body ends, before TearDown drops the
  // document that holds the button.
  TImageObj image(document.get(), *Attrs({{SrcSy, "go.gif"}}), 1);
  // Ties both ways: the button knows its picture and the picture its button.
  pic->SetImage(&image);
  EXPECT_EQ(image.FormControl, pic);
  // The click point is set by hand here, as no mouse is involved; the button's name is put before
  // ".x" and ".y" in the parts.
  pic->ClickX = 12;
  pic->ClickY = 34;
  pic->ImageButtonClick();
  EXPECT_EQ(host.Results, (std::vector<std::string>{"pic.x=12", "pic.y=34"}));
  pic->ImageButtonClick();
  EXPECT_EQ(host.Results, (std::vector<std::string>{"pic.x=12", "pic.y=34"}));  // each click sends it
  EXPECT_TRUE(current->GetFormValues().empty());  // and only once
  // A submit through another button must not carry the earlier point along. This one has no name
  // and adds nothing, so the results are empty.
  auto* other = Add<TButtonFormControlObj>("submit", {});
  other->ButtonClick();
  EXPECT_TRUE(host.Results.empty());
}

TEST_F(Forms, ImageButtonOutlivesItsPicture) {
  NewForm({});
  auto* pic = Add<TImageFormControlObj>("image", {{NameSy, "pic"}});
  {
    // The inner block ends the picture's life while the button lives on. The picture has to take
    // itself out of the button, or Image would point to a destroyed object.
    TImageObj image(document.get(), *Attrs({{SrcSy, "go.gif"}}), 1);
    pic->SetImage(&image);
    EXPECT_EQ(pic->Image(), &image);
  }
  EXPECT_EQ(pic->Image(), nullptr);
  pic->ApplyStyle(*style.Stack.Top());  // no picture to size: nothing happens
  // Focus events must also cope with the missing picture; Pump lets them run.
  pic->Control->SetFocus();
  Pump();
}

TEST_F(Forms, HardWrapJoinsTheWrappedLines) {
  NewForm({});
  auto* area = Add<TTextAreaFormControlObj>("textarea", {{NameSy, "t"}, {WrapSy, "HARD"}, {ColsSy, "10"}});
  // Narrow enough to break the text into several lines, which the assertion below makes sure of:
  // with one line there would be nothing to join.
  area->Control->SetBounds(0, 0, 80, 100);
  area->Control->Show();
  area->RestoreValue(0, "one two three four five six");
  Pump();
  const auto lines = area->Control->DisplayLines();
  ASSERT_GT(lines.size(), 1u);
  std::string text;
  // Returns whether the control has a part with this index and writes the part, name included,
  // into text.
  ASSERT_TRUE(area->SubmitPart(0, text));
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  std::string joined;
  // Builds the expected text from the lines as displayed, so the test does not depend on where the
  // font makes them break.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) joined += "\r\n";
    joined += platform::text::WideToMultiByte(1251, lines[i]);
  }
  EXPECT_EQ(text, "t=" + joined);
  auto* soft = Add<TTextAreaFormControlObj>("textarea", {{NameSy, "s"}});
  // Appended text is gathered as the content of the element and reaches the control with
  // ResetValue. Only the line break that was in the text is sent.
  soft->AppendText("a\r\n");
  soft->AppendText("b");
  soft->ResetValue();
  ASSERT_TRUE(soft->SubmitPart(0, text));
  EXPECT_EQ(text, "s=a\r\nb");
}

TEST_F(Forms, TypingIntoRealControls) {
  NewForm({});
  // The attribute texts come back as the recorded strings, which shows whose event fired:
  // "changed" for the change and "in" for the focus.
  auto* edit = Add<TEditFormControlObj>("text", {{NameSy, "who"}, {OnChangeSy, "changed"}, {OnFocusSy, "in"}});
  auto* box = Add<TCheckBoxFormControlObj>("checkbox", {{NameSy, "news"}, {ValueSy, "yes"}});
  edit->ShowAt(10, 10);
  box->ShowAt(10, 50);
  Pump();
  edit->Control->SetFocus();
  Pump();
  EXPECT_TRUE(edit->Active);
  EXPECT_EQ(host.Focus, (std::vector<std::string>{"in"}));
  QTest::keyClicks(edit->Control->Widget(), "Ivan");
  Pump();
  // The click does two things: it ticks the box and takes the focus from the edit. The change
  // event comes on that exit, once for all four letters typed.
  QTest::mouseClick(box->Control->Widget(), Qt::LeftButton);
  Pump();
  EXPECT_FALSE(edit->Active);
  EXPECT_EQ(host.Changes, (std::vector<std::string>{"changed"}));
  EXPECT_EQ(current->GetFormValues(), (std::vector<std::string>{"who=Ivan", "news=yes"}));
  // Enter in the edit submits the form.
  edit->Control->SetFocus();
  Pump();
  // Goes in as a real key press on the widget, unlike the direct handler call in the earlier Enter
  // test.
  QTest::keyClick(edit->Control->Widget(), Qt::Key_Return);
  Pump();
  EXPECT_EQ(host.Submits, 1);
  EXPECT_EQ(host.Results, (std::vector<std::string>{"who=Ivan", "news=yes"}));
}

TEST_F(Forms, StyleSizesAndAlignment) {
  NewForm({});
  // The 150% is there to be refused, while the margin in the same rule must still be taken.
  style.AddSheet("input.w { width: 150%; margin-left: 7px; vertical-align: sub } "
                 "input.p { width: 50%; height: 30px; vertical-align: middle }");
  auto* wide = Add<TEditFormControlObj>("text", {{NameSy, "a"}});
  // Add created the edit under a plain input style, so the class rules take effect only with this
  // call. The pushed properties stay valid until the Pop.
  wide->ApplyStyle(style.Push("input", "w"));
  style.Pop();
  EXPECT_FALSE(wide->WidthIsPercent);  // above 100 percent: ignored
  EXPECT_EQ(wide->GivenWidth, 0);
  EXPECT_EQ(wide->HSpaceLeft, 7);
  EXPECT_EQ(wide->VertAlign, TAlignCode::Bottom);  // sub is no control alignment
  auto* half = Add<TEditFormControlObj>("text", {{NameSy, "b"}});
  half->ApplyStyle(style.Push("input", "p"));
  style.Pop();
  EXPECT_TRUE(half->WidthIsPercent);
  EXPECT_EQ(half->PercentWidth, 50);
  EXPECT_EQ(half->GivenHeight, 30);
  EXPECT_EQ(half->VertAlign, TAlignCode::Middle);
  platform::gfx::Canvas canvas;
  // Height is checked with "at least", since the font may need more than the given 30 pixels.
  half->SizeFromFont(canvas);
  EXPECT_EQ(half->Control->Width(), 10);  // the line layout gives the real width
  EXPECT_GE(half->Control->Height(), 30);
}

}  // namespace

namespace {

TEST_F(Forms, SizeRulesOfButtonsListsAndTextAreas) {
  NewForm({});
  style.AddSheet("input.big { width: 80px; height: 40px } input.low { width: 5px; height: 3px } "
                 "select.set { width: 90px; height: 30px } "
                 "textarea.half { width: 50% } textarea.set { width: 120px; height: 60px }");
  // The properties are used only during ApplyStyle, so the stack is level again before the next
  // control is made.
  auto styled = [&](TFormControlObj* control, const char* tag, const char* cls) {
    control->ApplyStyle(style.Push(tag, cls));
    style.Pop();
  };
  auto* big = Add<TButtonFormControlObj>("submit", {});
  // Gets 5 by 3 pixels from its class, too small to hold the caption, so both are passed over and
  // the size is measured from "Go on".
  auto* low = Add<TButtonFormControlObj>("button", {{ValueSy, "Go on"}});
  styled(big, "input", "big");
  styled(low, "input", "low");
  auto* combo = Add<TComboFormControlObj>("select", {{NameSy, "c"}});
  combo->AddOption(u"a much longer option", false, 1251, nullptr);
  combo->AddOption(u"b", false, 1251, nullptr);
  auto* fixedCombo = Add<TComboFormControlObj>("select", {{NameSy, "d"}});
  styled(fixedCombo, "select", "set");
  auto* area = Add<TTextAreaFormControlObj>("textarea", {{NameSy, "t"}});
  auto* half = Add<TTextAreaFormControlObj>("textarea", {{NameSy, "h"}, {ColsSy, "5000"}, {RowsSy, "5000"}});
  auto* set = Add<TTextAreaFormControlObj>("textarea", {{NameSy, "s"}});
  styled(half, "textarea", "half");
  styled(set, "textarea", "set");
  platform::gfx::Canvas canvas;
  // Sizes all controls of the form in one call, after their styles and options are set; an option
  // added later would not be counted in the width.
  current->SizeControls(canvas);

  EXPECT_EQ(big->Control->Width(), 80);
  EXPECT_EQ(big->Control->Height(), 40);
  platform::gfx::Canvas& bc = low->Control->MeasureCanvas();
  EXPECT_EQ(low->Control->Width(), bc.TextWidth(u"Go on") + 20);  // below 10: from the caption
  EXPECT_EQ(low->Control->Height(), bc.TextHeight(u"A") + 8);      // below the text height

  EXPECT_EQ(combo->Control->ClientWidth(),
            platform::ui::GetSystemMetrics(platform::ui::SM_CXVSCROLL) + combo->MaxOptionWidth + 10);
  // Confirms that the long first option set the width and not the short one added last.
  EXPECT_GT(combo->MaxOptionWidth, combo->Control->MeasureCanvas().TextWidth(u"b"));
  EXPECT_EQ(fixedCombo->Control->Width(), 90);
  EXPECT_EQ(fixedCombo->Control->Height(), 30);

  platform::gfx::Canvas& ac = area->Control->MeasureCanvas();
  // Without COLS and ROWS the area takes 30 columns and 5 rows. Columns are measured by the letter
  // "s", not by the "0" used for edits.
  EXPECT_EQ(area->Control->ClientWidth(), ac.TextWidth(u"s") * 30 + 5);
  EXPECT_EQ(area->Control->ClientHeight(), ac.TextHeight(u"A") * 5 + 5);
  EXPECT_EQ(half->Control->Width(), 50);  // the line layout gives the real width
  EXPECT_EQ(half->Cols, 1000);
  // ROWS 5000 is held at 1000, as COLS is. The line height is measured on the other area.
  EXPECT_EQ(half->Control->ClientHeight(), ac.TextHeight(u"A") * 1000 + 5);
  EXPECT_EQ(set->Control->Width(), 120);
  EXPECT_EQ(set->Control->Height(), 60);
}

TEST_F(Forms, ListChangesAreSeenInTheItemsThatExist) {
  NewForm({});
  auto* few = Add<TListBoxFormControlObj>("select", {{NameSy, "f"}, {MultipleSy, ""}, {OnChangeSy, "few"}});
  few->AddOption(u"a", false, 1251, nullptr);
  few->AddOption(u"b", false, 1251, nullptr);
  few->ResetValue();
  auto* many = Add<TListBoxFormControlObj>("select", {{NameSy, "m"}, {MultipleSy, ""}, {OnChangeSy, "many"}});
  for (int i = 0; i < 60; ++i) many->AddOption(u"o", false, 1251, nullptr);
  many->ResetValue();
  // The selection calls belong to the list box class, while Control is held as a more general
  // type.
  auto list = [](TListBoxFormControlObj* c) { return dynamic_cast<platform::ui::TListBox*>(c->Control.get()); };

  // Takes a snapshot of the selected flags on entry, which the exit check compares with the
  // current ones. Leaving without a change must fire nothing.
  few->SaveValueOnEnter();
  EXPECT_EQ(few->SavedCount, 2);
  few->CheckChangedOnExit();
  EXPECT_TRUE(host.Changes.empty());
  list(few)->SetSelected(1, true);
  few->CheckChangedOnExit();
  EXPECT_EQ(host.Changes, (std::vector<std::string>{"few"}));

  // The first 51 flags are kept.
  many->SaveValueOnEnter();
  // Index 55 lies past the kept flags, 0 to 50, so this change goes unseen. Index 50 is the last
  // one kept, and changing it fires the event.
  list(many)->SetSelected(55, true);
  many->CheckChangedOnExit();
  EXPECT_EQ(host.Changes.size(), 1u);
  list(many)->SetSelected(50, true);
  many->CheckChangedOnExit();
  EXPECT_EQ(host.Changes, (std::vector<std::string>{"few", "many"}));
}

}  // namespace

namespace {

TEST_F(Forms, BrowseButtonFillsItsEdit) {
  NewForm({});
  auto* file = Add<TEditFormControlObj>("file", {{NameSy, "f"}, {ValueSy, "old.txt"}});
  auto* browse = CreateBrowseButton(document.get(), *style.Stack.Top(), *Attrs({{NameSy, "f"}}), position++, current,
                                    file);
  // What the host's file chooser will answer. The host also records the name it was opened with,
  // which is the edit's current text.
  host.BrowsedName = "C:\\catalog\\new.txt";
  browse->Control->Click();
  EXPECT_EQ(host.Browsed, (std::vector<std::string>{"old.txt"}));
  EXPECT_EQ(host.Clicks.size(), 1u);
  // One part only: the browse button has no name of its own in the form.
  EXPECT_EQ(current->GetFormValues(), (std::vector<std::string>{"f=C:\\catalog\\new.txt"}));
  host.BrowsedName.clear();  // the chooser was closed: the edit keeps its text
  browse->ButtonClick();
  EXPECT_EQ(current->GetFormValues(), (std::vector<std::string>{"f=C:\\catalog\\new.txt"}));
}

TEST_F(Forms, ArrowKeysOnARadioButtonAndEventsOnlyWhereAsked) {
  NewForm({});
  auto* first = Add<TRadioButtonFormControlObj>("radio", {{NameSy, "r"}, {ValueSy, "1"}, {OnBlurSy, "left"}});
  // Named "R" against "r", so the arrow keys must find it across the difference in case.
  auto* second = Add<TRadioButtonFormControlObj>("radio", {{NameSy, "R"}, {ValueSy, "2"}});
  first->ShowAt(10, 10);
  second->ShowAt(10, 40);
  Pump();
  first->Control->SetFocus();
  Pump();
  // Sent to the widget itself, so the whole way from key press to form is covered, not just the
  // handler.
  QTest::keyClick(first->Control->Widget(), Qt::Key_Down);  // the key reaches the form
  Pump();
  EXPECT_TRUE(second->Control->Focused());
  EXPECT_EQ(host.Blurs, (std::vector<std::string>{"left"}));
  QTest::keyClick(second->Control->Widget(), Qt::Key_Up);
  Pump();
  EXPECT_TRUE(first->Control->Focused());
  EXPECT_EQ(host.Blurs.size(), 1u);  // the second has no ONBLUR
  EXPECT_TRUE(host.Focus.empty());
  // A restored radio button performs its click: the other goes off and
  // the click event fires.
  first->SetChecked(true);
  // Forgets the clicks recorded so far, so the count below covers the restore alone. It must be 1:
  // the button that goes off fires no click of its own.
  host.Clicks.clear();
  current->SetFormValues({"r=2"});
  EXPECT_TRUE(second->Checked());
  EXPECT_FALSE(first->Checked());
  EXPECT_EQ(host.Clicks.size(), 1u);
}

}  // namespace
