#pragma once
// Components and windowed controls shaped like the class library's:
// owner and parent, bounds, show and hide, colours, fonts, cursors, focus
// with enter and exit events that include descendants, tab order among
// siblings, keys with Windows virtual-key codes, the mouse with capture,
// messages posted to oneself, and alignment in the parent's client area.
//
// Ownership: an owner frees the components it owns when it is freed, and a
// parent frees its child controls, as the class library does. Code that
// keeps a control in a std::unique_ptr of its own holds it through
// TControlPtr, which lets go when the control was freed elsewhere first.
//
// Widgets: a control draws and takes input through a widget of the
// toolkit. Most controls make theirs at once; the standard controls keep
// their own state (text, check state, items, selection) and make their
// widget only when it is needed, and a control told to keep a widget only
// while in view (SetWidgetWhileInView) gives it up again when it leaves its
// parent's client area without the focus. A page with thousands of form
// controls so pays for the widgets of the few on screen.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/ui/types.h"

class QWidget;

namespace platform::ui {

class TWinControl;
class TPopupMenu;

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int i) const { return components_.at(static_cast<std::size_t>(i)); }

  // The component name: empty, or an identifier unique among the owner's
  // components; anything else throws EComponentError.
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);

  std::intptr_t Tag = 0;
  bool Destroying() const { return destroying_; }

  // A token that lives as long as the component (for weak references).
  const std::shared_ptr<TComponent*>& Alive() const { return alive_; }

 protected:
  void BeginDestroy();  // first thing of every destructor down the line
  void DestroyComponents();

 private:
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::string name_;
  bool destroying_ = false;
  std::shared_ptr<TComponent*> alive_;
};

class EComponentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A weak reference to a component: null once the component is freed.
template <typename T>
class TComponentRef {
 public:
  TComponentRef() = default;
  TComponentRef(T* c) : token_(c ? c->Alive() : nullptr) {}  // NOLINT: implicit like a pointer
  T* get() const { return token_ && *token_ ? static_cast<T*>(*token_) : nullptr; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  std::shared_ptr<TComponent*> token_;
};

// An owning pointer to a component that may also be freed by its parent or
// owner first: then it simply lets go.
template <typename T>
class TControlPtr {
 public:
  TControlPtr() = default;
  explicit TControlPtr(T* c) : ref_(c) {}
  TControlPtr(TControlPtr&& o) noexcept : ref_(std::move(o.ref_)) { o.ref_ = {}; }
  TControlPtr& operator=(TControlPtr&& o) noexcept {
    if (this != &o) {
      reset();
      ref_ = std::move(o.ref_);
      o.ref_ = {};
    }
    return *this;
  }
  ~TControlPtr() { reset(); }
  void reset(T* c = nullptr) {
    T* old = ref_.get();
    ref_ = TComponentRef<T>(c);
    delete old;
  }
  T* release() {
    T* c = ref_.get();
    ref_ = {};
    return c;
  }
  T* get() const { return ref_.get(); }
  T* operator->() const { return ref_.get(); }
  T& operator*() const { return *ref_.get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  TComponentRef<T> ref_;
};

namespace detail {
struct ControlImpl;
// Makes the Qt widget of a control (platform code only).
using WidgetMaker = QWidget* (*)(TWinControl* control);
}  // namespace detail

// A message posted or sent to a control.
struct TMessage {
  unsigned Msg = 0;
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

class TWinControl : public TComponent {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // --- parent and children -------------------------------------------
  TWinControl* Parent() const { return parent_; }
  void SetParent(TWinControl* parent);
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TWinControl* Controls(int i) const { return controls_.at(static_cast<std::size_t>(i)); }
  bool ContainsControl(const TWinControl* control) const;  // self or a descendant
  // The top-level control (form) this one sits in, or null.
  TWinControl* ParentForm() const;

  // --- geometry (Left and Top in the parent's client coordinates) ----
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);
  Rect BoundsRect() const { return Rect{left_, top_, left_ + width_, top_ + height_}; }
  // The client area: the size less the border (BorderWidthNC on each side).
  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientWidth(int w) { SetWidth(w + 2 * BorderWidthNC()); }
  void SetClientHeight(int h) { SetHeight(h + 2 * BorderWidthNC()); }
  Rect ClientRect() const { return Rect{0, 0, ClientWidth(), ClientHeight()}; }
  Point ClientToScreen(Point p) const;
  Point ScreenToClient(Point p) const;
  Point ClientOrigin() const { return ClientToScreen(Point{}); }

  TAlign Align() const { return align_; }
  void SetAlign(TAlign a);
  // Anchors of a control that is not aligned (akLeft | akTop by default):
  // the distances to those edges of the parent's client area, as they were
  // when the control was last placed, stay when the parent changes size.
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors anchors);
  // Places the aligned child controls in the client area (less
  // AdjustClientRect), in the order top, bottom, left, right, client.
  void AlignControls();
  virtual Rect AdjustClientRect() const { return ClientRect(); }

  // --- visibility and state ------------------------------------------
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible with every parent up to a shown top-level window.
  bool Showing() const;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  void BringToFront();
  void SendToBack();
  // Redraw off and on (WM_SETREDRAW): nothing is painted while off.
  void SetRedraw(bool on);

  // --- look ------------------------------------------------------------
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool v);
  const gfx::Font& Font() const { return font_; }
  void SetFont(const gfx::Font& f);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool v);
  TCursor Cursor() const { return cursor_; }
  virtual void SetCursor(TCursor c);
  // Text of the control (caption of a panel or button, text of an edit),
  // UTF-16.
  virtual std::u16string Caption() const { return caption_; }
  virtual void SetCaption(std::u16string_view text);
  // A thin border drawn outside the client area (bsSingle: 1 pixel).
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle s);
  virtual int BorderWidthNC() const { return borderStyle_ == TBorderStyle::bsSingle ? 1 : 0; }
  std::u16string Hint;
  bool ShowHint = false;

  // A canvas with the control's font for measuring text outside painting;
  // its metrics are those of painting.
  gfx::Canvas& MeasureCanvas();

  // --- painting --------------------------------------------------------
  void Invalidate();
  void InvalidateRect(const Rect& clientRect);
  void Update();   // paints what is invalid now
  virtual void Repaint();  // invalidate and update
  void Refresh() { Repaint(); }
  // Moves the client pixels by (dx, dy); the uncovered strip is invalidated.
  void ScrollBy(int dx, int dy);

  // --- the widget --------------------------------------------------------
  // With `on`, the control has a widget only while it is visible and at
  // least partly inside its parent's client area, or holds the focus;
  // the rest of the time it keeps its state without one. Setting the
  // focus makes the widget first.
  void SetWidgetWhileInView(bool on);
  bool WidgetWhileInView() const;
  bool HandleAllocated() const { return Widget() != nullptr; }
  // Makes the widget now when the control has none.
  void HandleNeeded();
  // Makes or gives up the widget as the rules above say (platform code:
  // after the focus moved).
  void UpdateWidgetPresence();

  // --- focus -----------------------------------------------------------
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool v);
  int TabOrder() const;
  void SetTabOrder(int order);
  bool CanFocus() const;
  bool Focused() const;
  virtual void SetFocus();
  // The next control in tab order after current among the descendants of
  // this control (wrapping), or null. With checkTabStop only tab stops.
  TWinControl* FindNextControl(TWinControl* current, bool forward, bool checkTabStop) const;
  // Moves the focus like the Tab key (or an arrow key without checkTabStop).
  void SelectNext(TWinControl* current, bool forward, bool checkTabStop);
  // The control wants the arrow keys (otherwise they move the focus among
  // its siblings), and the Tab key.
  bool WantArrows = false;
  bool WantTabs = false;

  // --- mouse -------------------------------------------------------------
  bool MouseCapture() const;
  void SetMouseCapture(bool on);
  // The menu a right click (or the menu key) on the control shows; a control
  // without one leaves the click to its parent, a window system control
  // shows its own. Not owned.
  TPopupMenu* PopupMenu() const;
  void SetPopupMenu(TPopupMenu* menu);

  // --- dragging ----------------------------------------------------------
  // Drags this control with the mouse until the button is released: the
  // window system's drag runs its own loop, the controls under the mouse
  // get DragOver, and the one that accepted last gets DragDrop. Does
  // nothing while a drag runs.
  void BeginDrag();
  bool Dragging() const;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  // Accept starts false; with OnDragOver assigned it starts true and the
  // handler decides.
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, int X, int Y);

  // --- messages ----------------------------------------------------------
  // Posts a message to this control; it is dropped when the control is
  // freed before it is delivered.
  void PostMessage(unsigned msg, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
  // Delivers a message now; gives its result.
  std::intptr_t Perform(unsigned msg, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
  // Handles a message; the default calls OnMessage.
  virtual void WndProc(TMessage& message);
  std::function<void(TObject* Sender, TMessage& Message)> OnMessage;

  // --- events ----------------------------------------------------------
  TNotifyEvent OnEnter, OnExit, OnClick, OnDblClick, OnResize;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;

  // The overridable steps behind the events (each default fires its event).
  virtual void DoEnter();
  virtual void DoExit();
  virtual void KeyDown(std::uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(std::uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char16_t& Key);
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  // Gives true when the wheel was handled; the default fires OnMouseWheel.
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, Point MousePos);
  virtual void Click();
  virtual void DblClick();
  virtual void Resize();
  // The mouse came over the control or left it.
  virtual void MouseEnter() {}
  virtual void MouseLeave() {}

  // A key with its shift state is a shortcut of this (top-level) control:
  // it is taken before the focused control sees the key.
  virtual bool IsShortCut(std::uint16_t Key, TShiftState Shift) { return false; }

  // Platform code only.
  detail::ControlImpl* Impl() const { return impl_.get(); }
  QWidget* Widget() const;
  // Paints a custom-drawn control; canvas in client coordinates.
  virtual void PaintControl(gfx::Canvas& canvas);
  // The palette the control draws with, for a palette display to realise
  // when its window comes to the front; none by default. (Qt paints on no
  // palette display, so the window system never asks here; the controls'
  // users may.)
  virtual const gfx::Palette* GetPalette() { return nullptr; }

 protected:
  // Subclasses of the layer make their own Qt widget; with deferWidget it
  // is made when first needed (the subclass keeps its state meanwhile).
  TWinControl(TComponent* AOwner, detail::WidgetMaker maker, bool deferWidget = false);
  // The widget was just made: the subclass gives it its state (the layer
  // has set geometry, visibility, enabled, look and focus policy).
  virtual void WidgetMade() {}
  // The widget is about to go: the subclass keeps what the user changed.
  virtual void WidgetGoing() {}
  // Applies font and colour to the native widget (also each time a widget
  // is made).
  virtual void ApplyLook();
  // The font changed, set or taken from the parent: a control whose size
  // follows its font sizes itself here (not in ApplyLook, so a size given
  // since stays when a widget is made).
  virtual void FontChanged() {}
  // A top-level window (a form): shown without a parent.
  virtual bool IsTopLevelWindow() const { return false; }
  // A child control was added or taken away.
  virtual void ControlsChanged() {}
  friend struct detail::ControlImpl;

 private:
  void Init(detail::WidgetMaker maker, bool deferWidget);
  void MakeWidget();
  void ReleaseWidget();
  bool WantsWidget() const;
  bool HoldsFocus() const;
  void ApplyCursor();
  // Leaves the parent's controls; the widget is hidden and, when asked,
  // taken out of the parent's window (a control being freed keeps it there
  // and frees it in place).
  void LeaveParent(bool takeWidgetOut);
  void PlaceWidget();
  void UpdateWidgetVisibility();
  void InheritFromParent();
  std::vector<TWinControl*> TabList() const;
  // Keeps the distances the anchors hold, or places the control by them.
  void RecordAnchorRules();
  void ApplyAnchorRules();

  std::unique_ptr<detail::ControlImpl> impl_;
  TWinControl* parent_ = nullptr;
  std::vector<TWinControl*> controls_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = TAlign::alNone;
  TAnchors anchors_ = akLeft | akTop;
  // The bounds and the parent's client size the anchors count from.
  Rect anchorBounds_;
  int anchorParentWidth_ = 0, anchorParentHeight_ = 0;
  bool anchorRulesSet_ = false;
  bool applyingAnchors_ = false;
  TComponentRef<TPopupMenu> popupMenu_;
  bool visible_ = true;
  bool enabled_ = true;
  bool tabStop_ = false;
  TColor color_ = 0x8000000F;  // button face
  bool parentColor_ = false;
  gfx::Font font_;
  bool parentFont_ = true;
  TCursor cursor_ = crDefault;
  std::u16string caption_;
  TBorderStyle borderStyle_ = TBorderStyle::bsNone;
  std::unique_ptr<gfx::Canvas> measure_;
};

// A control that paints itself: Paint draws on Canvas (valid only while
// painting), OnPaint is called with the canvas.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner);
  // The canvas of the paint in progress, or null.
  gfx::Canvas* Canvas() const { return paintCanvas_; }
  std::function<void(TObject* Sender, gfx::Canvas& Canvas)> OnPaint;

  void PaintControl(gfx::Canvas& canvas) override;

 protected:
  virtual void Paint();

 private:
  gfx::Canvas* paintCanvas_ = nullptr;
};

// A panel: an outer bevel, a border, an inner bevel, then its colour and a
// centred caption; aligned children keep inside the bevels and border.
class TCustomPanel : public TCustomControl {
 public:
  explicit TCustomPanel(TComponent* AOwner);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut b);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut b);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int w);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int w);
  // Bevels draw with the 3-D colours; without, a single border is black.
  bool Ctl3D = true;
  bool FullRepaint = true;
  int BorderWidthNC() const override;
  Rect AdjustClientRect() const override;

 protected:
  void Paint() override;

 private:
  TBevelCut bevelOuter_ = TBevelCut::bvRaised;
  TBevelCut bevelInner_ = TBevelCut::bvNone;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
};

using TPanel = TCustomPanel;

// Draws a 3-D frame of the given width with top-left and bottom-right
// colours and shrinks the rectangle inside it (the class library's Frame3D).
void Frame3D(gfx::Canvas& canvas, Rect& rect, TColor topColor, TColor bottomColor, int width);

}  // namespace platform::ui
