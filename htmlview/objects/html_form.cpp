/*
 * Holds what the controls of a form have in common and how the form works on them as a group. A
 * control reads its attributes in TakeAttributes, which also finds or makes its form; AddControl,
 * which needs the name and disabled state to be known by then, hands the control to the form for
 * keeping. Submitting, listing and saving go through CollectParts, while both restoring methods
 * clear a member before giving it values. Radio buttons are grouped by name without regard to
 * case, and firstRadios_, filled as controls are added, decides where Tab stops in a group with
 * nothing checked.
 */
#include "htmlview/objects/html_form.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

#include "htmlview/parse/symbols.h"
#include "htmlview/style/box_values.h"
#include "htmlview/style/properties.h"
#include "htmlview/tree/document.h"
#include "htmlview/util/attributes.h"
#include "platform/ui/control.h"

namespace {

// Doubles as the mark of a parked control: SizeControl takes a left at or below it as out of
// sight. A control of width 100 is parked at -4000, one of width 5000 at -5000, so that its right
// edge ends at 0.
constexpr int kOffscreenLeft = -4000;

// The left of a control of that width out of sight: no part of it in the
// panel, whose widgets then leave it without one.
int OffscreenLeft(int width) { return std::min(kOffscreenLeft, -width); }

}  // namespace

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// casts to unsigned char are needed since tolower is undefined for negative values other than EOF.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Has to fold letters exactly as SameName does: the maps find a group by this key, while
// RadioClicked and ControlKeyDown find it by comparing names.
std::string NameKey(const std::string& name) {
  std::string key = name;
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// --- the control base -------------------------------------------------------------

void TFormControlObj::TakeAttributes(const TAttributeList& attributes, int position, ThtmlForm*& currentForm) {
  PlaceholderIndex = position;
  // The form is passed by reference, so a form made here for a control outside a FORM element
  // becomes the current one, and the controls that follow join it.
  if (!currentForm) currentForm = ThtmlForm::Create(Document, nullptr);
  Form = currentForm;
  if (Document) Document->FormControls.push_back(this);
  for (const auto& a : attributes) {
    switch (a->Which) {
      case NameSy:
        Name = a->Text;
        break;
      case ValueSy:
        Value = a->Text;
        break;
      case OnClickSy:
        OnClickText = a->Text;
        break;
      case IDSy:
        ID = a->Text;
        break;
      case OnFocusSy:
        OnFocusText = a->Text;
        break;
      case OnBlurSy:
        OnBlurText = a->Text;
        break;
      case OnChangeSy:
        OnChangeText = a->Text;
        break;
      case TabIndexSy:
        // Orders below 1 are ignored, and the control then gets no entry from this attribute.
        if (a->Value >= 1 && Document) Document->AddTabOrder(a->Value, this);
        break;
      // The presence of the attribute is enough; its text is not looked at.
      case DisabledSy:
        Disabled = true;
        break;
      default:
        break;
    }
  }
  // The document gets the ID in lower case; the ID member keeps the case of the page.
  std::string id = ID;
  for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!id.empty() && Document) Document->IDs.AddObject(id, this);
  AttributeStrings = attributes.AttributesAsStrings();
  // A starting value that ApplyStyle may replace with another line alignment.
  VertAlign = TAlignCode::Bottom;
}

// False tells the caller that there is no window control and the order was not used.
bool TFormControlObj::TakeTabOrder(int order) {
  platform::ui::TWinControl* control = WinControl();
  if (!control) return false;
  control->SetTabOrder(order);
  return true;
}

int TFormControlObj::ControlWidth() const {
  platform::ui::TWinControl* control = WinControl();
  return control ? control->Width() : 0;
}

int TFormControlObj::ControlHeight() const {
  platform::ui::TWinControl* control = WinControl();
  return control ? control->Height() : 0;
}

void TFormControlObj::SetControlWidth(int width) { SizeControl(width, ControlHeight()); }

// A parked control must stay parked when it grows. One at left -4000 widened to 4500 would reach
// 500 pixels into the panel, so its left is worked out again as -4500.
void TFormControlObj::SizeControl(int width, int height) {
  platform::ui::TWinControl* control = WinControl();
  if (!control) return;
  const int left = control->Left() <= kOffscreenLeft ? OffscreenLeft(width) : control->Left();
  control->SetBounds(left, control->Top(), width, height);
}

// The control is moved before it is shown, so it does not appear at its parked place first.
void TFormControlObj::ShowAt(int x, int y) {
  platform::ui::TWinControl* control = WinControl();
  if (!control) return;
  control->SetBounds(x, y, control->Width(), control->Height());
  control->Show();
}

void TFormControlObj::ParkOffscreen() {
  if (platform::ui::TWinControl* control = WinControl()) control->SetLeft(OffscreenLeft(control->Width()));
}

void TFormControlObj::ApplyStyle(const TProperties& props) {
  TBoxProps values;
  props.BoxValuesOf(values);
  TBoxArray box;
  ImageBoxOf(values, 100, props.EmSize, props.ExSize, box);
  const TPropValue& width = values[StyleProp::Width];
  // Read from the style's text because the box array holds plain numbers, in which 50% and 50
  // pixels look alike.
  WidthIsPercent = IsText(width) && TextOf(width).find('%') != std::string::npos;
  if (box[StyleProp::MarginLeft] != NotSetMarker) HSpaceLeft = box[StyleProp::MarginLeft];
  if (box[StyleProp::MarginRight] != NotSetMarker) HSpaceRight = box[StyleProp::MarginRight];
  const int w = box[StyleProp::Width];
  if (w > 0) {
    // A percentage above 100 is dropped: 150% clears the flag and leaves GivenWidth as it was.
    if (WidthIsPercent && w > 100) {
      WidthIsPercent = false;
    } else {
      GivenWidth = w;
    }
  }
  PercentWidth = WidthIsPercent ? GivenWidth : 0;
  if (box[StyleProp::Height] > 0) GivenHeight = box[StyleProp::Height];
  TAlignCode code = TAlignCode::None;
  // Controls take the line alignments only (top, middle, baseline, bottom).
  if (props.VerticalAlignOf(code) && IsLineAlign(code)) VertAlign = code;
}

void TFormControlObj::RestoreValues(const std::vector<std::string>& values) {
  for (std::size_t k = 0; k < values.size(); ++k) RestoreValue(static_cast<int>(k), values[k]);
}

// Active is set even without a document. SaveValueOnEnter and its counterpart in ControlExit run
// just for controls with an OnChange text.
void TFormControlObj::ControlEnter() {
  Active = true;
  if (!Document) return;
  if (Document->Viewer) Document->Viewer->InvalidatePanel();
  if (Document->OnControlEnter) Document->OnControlEnter(this);
  if (Document->Viewer && !OnFocusText.empty()) Document->Viewer->ObjectFocus(this, OnFocusText);
  if (!OnChangeText.empty()) SaveValueOnEnter();
}

// The change check comes before the blur text is handed to the viewer, and it does not need a
// viewer.
void TFormControlObj::ControlExit() {
  Active = false;
  if (!OnChangeText.empty()) CheckChangedOnExit();
  if (Document && Document->Viewer) {
    if (!OnBlurText.empty()) Document->Viewer->ObjectBlur(this, OnBlurText);
    Document->Viewer->InvalidatePanel();
  }
}

// Unlike focus and blur, a click reaches the viewer even when OnClickText is empty.
void TFormControlObj::ControlClick() {
  if (Document && Document->Viewer) Document->Viewer->ObjectClick(this, OnClickText);
}

// --- the form ------------------------------------------------------------------------

ThtmlForm::ThtmlForm(TSectionList* document, const TAttributeList* attributes) : Document(document) {
  // Without attributes the members keep their defaults, so Method stays "Get".
  if (!attributes) return;
  for (const auto& a : *attributes) {
    switch (a->Which) {
      case MethodSy:
        Method = a->Text.substr(0, 4);
        break;
      case ActionSy:
        Action = a->Text;
        break;
      case TargetSy:
        Target = a->Text;
        break;
      case EncTypeSy:
        EncType = a->Text;
        break;
      default:
        break;
    }
  }
}

// The order in which a vector destroys its elements is not specified, hence the popping from the
// back by hand.
ThtmlForm::~ThtmlForm() {
  // Later members may refer to earlier ones (a browse button to its edit).
  while (!Members.empty()) Members.pop_back();
}

ThtmlForm* ThtmlForm::Create(TSectionList* document, const TAttributeList* attributes) {
  auto form = std::make_unique<ThtmlForm>(document, attributes);
  // Without a document the caller becomes the owner of the raw pointer.
  return document ? document->Forms.Add(std::move(form)) : form.release();
}

TFormControlObj* ThtmlForm::AddControl(std::unique_ptr<TFormControlObj> control) {
  control->Form = this;
  Members.push_back(std::move(control));
  TFormControlObj* added = Members.back().get();
  // Disabled buttons and those without a window control are passed over, so they are never
  // recorded as the first of a group. The recorded pointers stay valid when Members grows, because
  // only the unique_ptrs move, not the controls.
  if (added->IsRadioButton() && !added->Disabled && added->WinControl()) {
    // The first of its group: a checked button made later takes the tab
    // stop from it when it unchecks it.
    if (firstRadios_.emplace(NameKey(added->Name), added).second && !added->IsChecked())
      added->WinControl()->SetTabStop(true);
  }
  return added;
}

// Two passes are needed, since the checked button may come after the first one. Of buttons a1, a2
// and a3 with a2 checked, only a2 is a tab stop; with none checked, a1 is, provided it was
// recorded in firstRadios_.
void ThtmlForm::SetRadioTabStops() {
  std::unordered_set<std::string> checkedGroups;
  for (const auto& member : Members)
    if (member->IsRadioButton() && member->IsChecked()) checkedGroups.insert(NameKey(member->Name));
  for (const auto& member : Members) {
    if (!member->IsRadioButton() || !member->WinControl()) continue;
    const std::string key = NameKey(member->Name);
    const auto found = firstRadios_.find(key);
    const bool first = !checkedGroups.count(key) && found != firstRadios_.end() && found->second == member.get();
    member->WinControl()->SetTabStop(member->IsChecked() || first);
  }
}

namespace {

// The index rises until SubmitPart returns false, so an implementation must refuse at some index
// or the loop does not end. The text is cleared before each call; an empty part is skipped without
// ending the collection.
void CollectParts(TFormControlObj& member, std::vector<std::string>& results) {
  std::string text;
  for (int index = 0;; ++index) {
    text.clear();
    if (!member.SubmitPart(index, text)) break;
    if (!text.empty()) results.push_back(text);
  }
}

}  // namespace

void ThtmlForm::Submit(const std::string& extraPart) {
  // Asked before collecting, so that no values are gathered for a viewer that does not want them.
  if (!Document || !Document->Viewer || !Document->Viewer->TakesFormSubmit()) return;
  std::vector<std::string> results;
  for (const auto& member : Members)
    if (!member->Disabled) CollectParts(*member, results);
  if (!extraPart.empty()) results.push_back(extraPart);
  Document->Viewer->FormSubmit(Action, Target, EncType, Method, std::move(results));
}

void ThtmlForm::ResetAll() {
  for (const auto& member : Members) member->ResetValue();
  // Has to follow the loop: the tab stops depend on which buttons are checked once all members are
  // reset.
  SetRadioTabStops();
}

std::vector<std::string> ThtmlForm::GetFormValues() {
  std::vector<std::string> results;
  for (const auto& member : Members) CollectParts(*member, results);
  return results;
}

void ThtmlForm::SetFormValues(const std::vector<std::string>& values) {
  for (std::size_t m = 0; m < Members.size(); ++m) {
    TFormControlObj& member = *Members[m];
    // Done even if no line matches, so a member without a line ends up cleared rather than keeping
    // its old value.
    member.ClearForRestore();
    // Which control of its name this one is, among those with one value.
    int ordinal = 0;
    if (member.TakesSingleValue())
      for (std::size_t e = 0; e < m; ++e)
        if (Members[e]->TakesSingleValue() && SameName(Members[e]->Name, member.Name)) ++ordinal;
    int k = 0;
    for (const std::string& line : values) {
      // Split at the first equals sign, so the value may contain more of them: "a=b=c" gives name
      // "a" and value "b=c".
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos || !SameName(line.substr(0, equals), member.Name)) continue;
      // With lines "a=1" and "a=2" and two edits named "a", the first has ordinal 0 and takes "1",
      // the second has ordinal 1 and takes "2". A member that does not take a single value is
      // given both lines, with k telling them apart.
      if (!member.TakesSingleValue() || k == ordinal) member.RestoreValue(k, line.substr(equals + 1));
      ++k;
    }
  }
}

TSavedForm ThtmlForm::SavedValues() {
  TSavedForm saved;
  saved.reserve(Members.size());
  std::vector<std::string> parts;
  for (const auto& member : Members) {
    parts.clear();
    CollectParts(*member, parts);
    // The entry is made even for a member without parts. Leaving it out would shift the later
    // controls of that name when RestoreValues counts them.
    TSavedControl& control = saved.emplace_back();
    control.Name = member->Name;
    // For the name "city" the prefix is 5: "city=Rome" has its equals sign at index 4 and is kept
    // as "Rome", while "city.x=3" has a dot there and is left out.
    const std::size_t prefix = member->Name.size() + 1;
    for (const std::string& part : parts)
      if (part.size() >= prefix && part[prefix - 1] == '=' && part.compare(0, prefix - 1, member->Name) == 0)
        control.Values.push_back(part.substr(prefix));
  }
  return saved;
}

void ThtmlForm::RestoreValues(const TSavedForm& saved) {
  // The saved controls of each name in order, and how many of them the
  // members of that name have taken so far.
  std::unordered_map<std::string, std::vector<const TSavedControl*>> byName;
  // The pointers lead into saved, which outlives this map.
  for (const TSavedControl& control : saved) byName[NameKey(control.Name)].push_back(&control);
  std::unordered_map<std::string, std::size_t> taken;
  for (const auto& member : Members) {
    member->ClearForRestore();
    const std::string key = NameKey(member->Name);
    const auto found = byName.find(key);
    if (found == byName.end()) continue;
    std::size_t& next = taken[key];
    // More members of a name than were saved: the surplus ones stay cleared.
    if (next >= found->second.size()) continue;
    member->RestoreValues(found->second[next++]->Values);
  }
}

void ThtmlForm::SizeControls(platform::gfx::Canvas& canvas) {
  for (const auto& member : Members) member->SizeFromFont(canvas);
}

void ThtmlForm::EditKeyPress(TFormControlObj* sender, char16_t& key) {
  if (sender && sender->IsEditLine() && key == 13) {
    // The key is taken back before submitting, so the caller finds 0 in it.
    key = 0;
    Submit("");
  }
}

void ThtmlForm::RadioClicked(TFormControlObj* radio) {
  // Radio buttons without a name do not switch each other off.
  if (!radio || radio->Name.empty()) return;
  for (const auto& member : Members)
    if (member.get() != radio && member->IsRadioButton() && SameName(member->Name, radio->Name))
      member->TurnOffInGroup();
}

void ThtmlForm::ControlKeyDown(TFormControlObj* sender, std::uint16_t& key) {
  constexpr std::uint16_t kLeft = 37, kUp = 38, kDown = 40;
  // The range 37 to 40 also takes in 39, the right arrow, which like the down arrow moves forward.
  if (sender && sender->IsRadioButton() && key >= kLeft && key <= kDown) {
    std::vector<TFormControlObj*> group;
    int at = -1;
    for (const auto& member : Members) {
      if (!member->IsRadioButton() || !SameName(member->Name, sender->Name) || !member->WinControl()) continue;
      if (member.get() == sender) at = static_cast<int>(group.size());
      group.push_back(member.get());
    }
    if (at < 0) return;
    // The ends do not wrap: with three buttons, moving forward from index 2 gives min(2, 3) = 2.
    const int next = key == kLeft || key == kUp ? std::max(0, at - 1)
                                                : std::min(static_cast<int>(group.size()) - 1, at + 1);
    TFormControlObj* target = group[static_cast<std::size_t>(next)];
    // A neighbour that cannot take the focus stops the move; the search does not go on past it.
    if (!target->WinControl()->CanFocus()) return;
    // The control lives as long as its object: a focus handler may free both.
    const platform::ui::TComponentRef<platform::ui::TWinControl> alive(target->WinControl());
    target->WinControl()->SetFocus();
    if (alive) target->ChosenByArrowKey();
    return;
  }
  if (Document && Document->Viewer) Document->Viewer->PassKey(key);
}
