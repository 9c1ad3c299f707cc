#pragma once
// One form of a page: the FORM element's method, action, target and
// encoding type, and the controls that belong to it. It collects their
// values for the host when submitted, resets them, keeps radio buttons of
// one name exclusive, moves among them with the arrow keys, and saves and
// restores the values when the page is left and shown again.
//
// Submission texts are "name=value" as the controls give them, unescaped;
// the host decides what to do with them.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TAttributeList;
class TFormControlObj;
class TSectionList;
namespace platform::gfx {
class Canvas;
}

// What a form keeps of one control while its page is not shown: the
// control's name and its values (each submission text after "name=").
struct TSavedControl {
  std::string Name;
  std::vector<std::string> Values;
};
using TSavedForm = std::vector<TSavedControl>;

class ThtmlForm {
 public:
  // Made by Create, which hands it to the document's Forms.
  explicit ThtmlForm(TSectionList* document = nullptr, const TAttributeList* attributes = nullptr);
  virtual ~ThtmlForm();
  ThtmlForm(const ThtmlForm&) = delete;
  ThtmlForm& operator=(const ThtmlForm&) = delete;

  // A new form of the document (attributes may be none); the document owns it.
  static ThtmlForm* Create(TSectionList* document, const TAttributeList* attributes);

  TSectionList* Document;  // not owned
  std::string Method = "Get";  // at most 4 characters
  std::string Action;
  std::string Target;
  std::string EncType;
  std::vector<std::unique_ptr<TFormControlObj>> Members;

  // Takes the control; a radio button that is the first of its group to
  // take the focus, with none of the group checked, becomes a tab stop.
  TFormControlObj* AddControl(std::unique_ptr<TFormControlObj> control);
  // Hands the values of the enabled members, then `extraPart` when not
  // empty, to the viewer; nothing when the viewer takes no submissions.
  void Submit(const std::string& extraPart);
  // Every member back to its first value; the radio groups' tab stops follow.
  void ResetAll();
  // The submission texts of every member, disabled ones too.
  std::vector<std::string> GetFormValues();
  // Lines "name=value": the k-th line of a name goes to that name's
  // controls as their k-th value.
  void SetFormValues(const std::vector<std::string>& values);
  void SizeControls(platform::gfx::Canvas& canvas);

  // Handlers of the window controls.
  void EditKeyPress(TFormControlObj* sender, char16_t& key);
  void RadioClicked(TFormControlObj* radio);
  void ControlKeyDown(TFormControlObj* sender, std::uint16_t& key);

  // What the document saves and restores across visits: the values of
  // every member, disabled ones too. Each member gets back the values of the
  // control they came from: the k-th member of a name those of the k-th
  // saved control of that name (so an edit and a check box of one name keep
  // their own values). Every member is cleared for the restore first.
  virtual TSavedForm SavedValues();
  virtual void RestoreValues(const TSavedForm& saved);

 private:
  // Tab reaches every radio group: a group's checked buttons are its tab
  // stops (checking one unchecks the others); with none checked, its first
  // enabled button is.
  void SetRadioTabStops();
  // The first enabled radio button of each group, by NameKey.
  std::unordered_map<std::string, TFormControlObj*> firstRadios_;
};

// Case-blind comparison of names.
bool SameName(const std::string& a, const std::string& b);
// The name as SameName compares it (letters in lower case).
std::string NameKey(const std::string& name);
