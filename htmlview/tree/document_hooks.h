#pragma once
// What the document root needs of the objects that other parts of the viewer
// make: link font runs, form controls, forms, image maps, and of the viewer
// that shows the document. The classes that make these objects derive from
// (or complete) the bases declared here; each one leaves the document's
// registries before it is freed.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/objects/image_map.h"
#include "htmlview/style/layout_codes.h"
#include "htmlview/util/id_names.h"
#include "platform/gfx/types.h"

namespace platform::gfx {
class Canvas;
}

class TSectionList;

namespace platform::ui {
class TComponent;
}

// Anything that can stand in the document's tab order: link font runs and
// form controls.
class TTabStopEntry {
 public:
  virtual ~TTabStopEntry() = default;
  // Gives the object's window control the tab order; false (nothing done)
  // when it has no control.
  virtual bool TakeTabOrder(int order) = 0;
};

// The part of a font run (TFontObj) that the document's link list, hover
// tracking and tab order work with. TFontObj derives from it and calls
// TSectionList::ForgetLink before it is freed.
class TLinkRunBase : public TTabStopEntry {
 public:
  // The link id of the run's target (0 outside links).
  virtual int LinkIdOf() const = 0;
  // Applies the hover font when the value changes.
  virtual void MarkHover(bool value) = 0;
};

// The invisible 1x1 control of a link (owned and parented by the paint
// panel, left -4000, tab stop on); the control layer makes it.
class TLinkTabStop {
 public:
  virtual ~TLinkTabStop() = default;
  virtual void SetTabOrder(int order) = 0;
  TLinkRunBase* Run = nullptr;  // focus and key events go to this run
};

// Hover state over the document's link list: MarkHover on `run`, then on the
// following runs while they have its link id, then on the preceding ones.
void SetLinkHoverState(std::vector<TLinkRunBase*>& links, TLinkRunBase* run, bool value);

class TAttributeList;
class TProperties;
class ThtmlForm;
namespace platform::ui {
class TWinControl;
}

// A form control of the page: the document's view of it (layout, painting,
// tab order) and the operations its form uses to submit, reset, save and
// restore it. The kinds (edit line, button, check box, ...) derive from it.
// The destructor takes it out of the document's FormControls, TabOrder and
// ID list.
class TFormControlObj : public TTabStopEntry, public TIDObject {
 public:
  explicit TFormControlObj(TSectionList* document);
  ~TFormControlObj() override;
  TFormControlObj(const TFormControlObj&) = delete;
  TFormControlObj& operator=(const TFormControlObj&) = delete;

  // The common start of every kind: joins the current form (made without
  // attributes when there is none), the document's FormControls and tab
  // order, and reads NAME, VALUE, ID, TABINDEX, DISABLED and the event texts.
  void TakeAttributes(const TAttributeList& attributes, int position, ThtmlForm*& currentForm);

  TSectionList* Document;  // not owned
  // Drawn in the last paint (cleared by ResetShowFlags, set by the line painter).
  bool ShownInPaint = false;
  int PaintedY = 0;
  bool Active = false;  // between ControlEnter and ControlExit
  std::vector<std::string> AttributeStrings;
  int PlaceholderIndex = 0;
  ThtmlForm* Form = nullptr;  // owns this object
  std::string Value;
  std::string Name;
  std::string ID;
  int GivenHeight = 0;
  int GivenWidth = 0;
  bool WidthIsPercent = false;
  bool Disabled = false;
  std::string OnClickText, OnFocusText, OnBlurText, OnChangeText;

  int AnchorTop() override { return PaintedY; }
  bool TakeTabOrder(int order) override;
  virtual bool HasControl() const { return WinControl() != nullptr; }
  virtual platform::ui::TWinControl* WinControl() const { return nullptr; }
  int HSpaceLeft = 0;
  int HSpaceRight = 0;
  TAlignCode VertAlign = TAlignCode::Baseline;  // a place on the line
  int PercentWidth = 0;  // width in percent of the available width, 0: none
  int LayoutY = 0;       // the Y line layout recorded for the control
  virtual int ControlWidth() const;
  virtual int ControlHeight() const;
  virtual void SetControlWidth(int width);
  // Sizes the window control; one out of sight stays out of sight.
  void SizeControl(int width, int height);
  // Shows the window control with its left and top at (x, y) on the paint panel.
  virtual void ShowAt(int x, int y);
  // What the line painter adds once it has placed the control at (left,
  // top) of the panel, whose canvas it passes: a radio button takes the
  // background colour of its cell or the document, a focused check box or
  // radio button gets a focus rectangle.
  virtual void PaintPlaced(platform::gfx::Canvas& canvas, int left, int top) {}
  // Sizes the window control from its font before each layout.
  virtual void SizeFromFont(platform::gfx::Canvas& canvas) {}
  // Shows the window control out of sight, wholly left of the panel (at
  // left -4000, or further left when it is wider than that), so the
  // keyboard can still reach it.
  virtual void ParkOffscreen();

  // --- what the form asks -------------------------------------------------
  virtual void CheckChangedOnExit() {}
  virtual void SaveValueOnEnter() {}
  // Margins, width, height and vertical-align of the element's style.
  virtual void ApplyStyle(const TProperties& props);
  // A picture of the control for a printed copy of the page, at (x, y) of
  // the canvas; nothing by default.
  virtual void PaintForPrint(platform::gfx::Canvas& canvas, int x, int y) {}
  virtual void ResetValue() {}
  // The index-th submission text ("name=value"); false when there is none.
  virtual bool SubmitPart(int index, std::string& text) { return false; }
  virtual void RestoreValue(int index, const std::string& text) {}
  // Every value saved from this control, in order, after ClearForRestore:
  // RestoreValue with each by default.
  virtual void RestoreValues(const std::vector<std::string>& values);
  virtual void ClearForRestore() {}
  // Radio buttons: the group is their Name.
  virtual bool IsRadioButton() const { return false; }
  // A check box or radio button that is checked.
  virtual bool IsChecked() const { return false; }
  // Another radio button of the group was clicked: uncheck, leave the tab order.
  virtual void TurnOffInGroup() {}
  // An arrow key moved the focus of a radio group to this button: the
  // choice moves with it, as the platform's radio groups do.
  virtual void ChosenByArrowKey() {}
  // One value per control (edit, hidden, text area, drop-down list): the
  // k-th control of a name takes the k-th saved line of that name.
  virtual bool TakesSingleValue() const { return false; }
  // A single-line edit (Enter submits its form).
  virtual bool IsEditLine() const { return false; }
  // An image button: the point inside its picture where the hit test found it.
  virtual void SetClickPoint(int x, int y) {}

  // --- events of the window control -----------------------------------------
  void ControlEnter();
  void ControlExit();
  void ControlClick();
};

// The animation timer of a document.
class TDocumentTimer {
 public:
  virtual ~TDocumentTimer() = default;
  // A change of interval restarts the count.
  virtual void SetInterval(int milliseconds) = 0;
  virtual int Interval() const = 0;
  virtual void SetEnabled(bool on) = 0;
  virtual bool Enabled() const = 0;
  std::function<void()> OnTimer;
};

// A timer that only counts what it is told: used when no viewer is there
// (tests, measuring), and by tests to step animations by hand.
class TManualTimer : public TDocumentTimer {
 public:
  void SetInterval(int milliseconds) override {
    interval_ = milliseconds;
    ++Restarts;
  }
  int Interval() const override { return interval_; }
  void SetEnabled(bool on) override { enabled_ = on; }
  bool Enabled() const override { return enabled_; }
  // Runs the tick handler as the event loop would when the interval is up.
  void Fire() {
    if (enabled_ && OnTimer) OnTimer();
  }
  int Restarts = 0;

 private:
  int interval_ = 1000;
  bool enabled_ = true;
};

// The animation timer on the control layer's timer, owned by `owner` (the
// viewer control) or by nobody.
std::unique_ptr<TDocumentTimer> MakeControlTimer(platform::ui::TComponent* owner);

// What the document asks of the viewer that shows it.
class TDocumentHost {
 public:
  virtual ~TDocumentHost() = default;
  // The Sender of the document's events (panel events): the viewer control
  // that shows the document.
  virtual void* EventSender() { return this; }
  // Repaint the whole paint panel, or a rectangle of it (panel coordinates).
  virtual void InvalidatePanel() {}
  virtual void InvalidatePanelRect(const platform::gfx::Rect& rect) { InvalidatePanel(); }
  // A picture or background name from the page as a file name.
  virtual std::string ExpandName(const std::string& name) { return name; }
  // Layout progress in percent.
  virtual void LayoutProgress(int percent) {}
  // The document's animation timer, owned by the caller.
  virtual std::unique_ptr<TDocumentTimer> CreateTimer() { return MakeControlTimer(nullptr); }
  // Whether the left mouse button is down (hover state of pictures).
  virtual bool LeftButtonDown() const { return false; }
  // A link's tab stop; none until the control layer provides one.
  virtual std::unique_ptr<TLinkTabStop> CreateLinkTabStop() { return nullptr; }
  // Enter on a link's tab stop: the viewer follows the link after the key handler.
  virtual void FollowLink(const std::string& url, const std::string& target) {}
  // Other keys on a link's tab stop go to the viewer's own key handling.
  virtual void PassKey(int key) {}
  // Form submission: forms submit only while the viewer takes submissions.
  virtual bool TakesFormSubmit() const { return false; }
  virtual void FormSubmit(const std::string& action, const std::string& target, const std::string& encType,
                          const std::string& method, std::vector<std::string> results) {}
  // Events of form controls with the texts of ONCLICK, ONFOCUS, ONBLUR, ONCHANGE.
  virtual void ObjectClick(TFormControlObj* control, const std::string& text) {}
  virtual void ObjectFocus(TFormControlObj* control, const std::string& text) {}
  virtual void ObjectBlur(TFormControlObj* control, const std::string& text) {}
  virtual void ObjectChange(TFormControlObj* control, const std::string& text) {}
  // The browse button of a file field: the user picks a file name; false
  // when the viewer offers no choice.
  virtual bool FileBrowse(TFormControlObj* edit, std::string& name) { return false; }
};

#include "htmlview/objects/html_form.h"
