// Components and windowed controls on Qt widgets.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <cctype>

#include "platform/gfx/colors.h"
#include "platform/ui/internal.h"
#include "platform/ui/menus.h"

namespace platform::ui {

namespace {

// Takes one entry out of a list. Owners and parents free their components
// and children last first, and so do pages with thousands of controls: the
// entry is looked for from the end.
template <typename T>
void EraseFromBack(std::vector<T*>& list, T* item) {
  const auto it = std::find(list.rbegin(), list.rend(), item);
  // A reverse iterator's base() is the element after the one it refers to, so the step by one is
  // needed to erase the found entry itself.
  if (it != list.rend()) list.erase(std::next(it).base());
}

}  // namespace

// --- TComponent ---------------------------------------------------------

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner), alive_(std::make_shared<TComponent*>(this)) {
  if (owner_) owner_->components_.push_back(this);
}

// A component deleted directly takes itself off its owner's list here. One deleted by its owner
// has owner_ cleared already and skips the search.
TComponent::~TComponent() {
  BeginDestroy();
  DestroyComponents();
  if (owner_) {
    EraseFromBack(owner_->components_, static_cast<TComponent*>(this));
    owner_ = nullptr;
  }
}

// Destructors of derived classes call this first, so weak references read null before the derived
// members go. The base destructors call it again, which changes nothing.
void TComponent::BeginDestroy() {
  destroying_ = true;
  *alive_ = nullptr;  // weak references let go from here on
}

void TComponent::DestroyComponents() {
  // The entry is unlisted and its owner cleared before the delete, so the destructor does not
  // touch this list for itself. The list is read afresh on each round because a destructor may
  // take other components with it.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    components_.pop_back();
    c->owner_ = nullptr;
    delete c;
  }
}

namespace {
bool IsIdentifier(const std::string& s) {
  if (s.empty()) return false;
  auto first = static_cast<unsigned char>(s[0]);
  // Names are ASCII. The test against 0x80 is needed because isalpha follows the locale and may
  // accept higher bytes.
  if (!(std::isalpha(first) || first == '_') || first >= 0x80) return false;
  return std::all_of(s.begin(), s.end(), [](char ch) {
    auto u = static_cast<unsigned char>(ch);
    return u < 0x80 && (std::isalnum(u) || u == '_');
  });
}
// Case does not count: "Button1" and "button1" are the same name. The casts matter, as tolower is
// undefined for negative char values.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

// The checks come before the assignment, so a throw leaves the old name in place. An empty name is
// allowed and may repeat; other names must be unique among the components of one owner. The
// component skips itself, so a change of case alone passes.
void TComponent::SetName(const std::string& name) {
  if (name == name_) return;
  if (!name.empty()) {
    if (!IsIdentifier(name)) throw EComponentError("'" + name + "' is not a valid component name");
    if (owner_) {
      for (TComponent* c : owner_->components_) {
        if (c != this && SameName(c->name_, name)) {
          throw EComponentError("A component named " + name + " already exists");
        }
      }
    }
  }
  name_ = name;
}

// --- TWinControl --------------------------------------------------------

namespace {

QWidget* MakePlainWidget(TWinControl* c) { return new detail::Host<QWidget>(c); }

}  // namespace

TWinControl::TWinControl(TComponent* AOwner) : TComponent(AOwner) { Init(&MakePlainWidget, false); }

TWinControl::TWinControl(TComponent* AOwner, detail::WidgetMaker maker, bool deferWidget) : TComponent(AOwner) {
  Init(maker ? maker : &MakePlainWidget, deferWidget);
}

// A control is complete without a widget. With deferWidget set, the widget comes later through
// UpdateWidgetPresence or HandleNeeded, and until then the setters just store their values for
// MakeWidget to apply.
void TWinControl::Init(detail::WidgetMaker maker, bool deferWidget) {
  detail::EnsureApplication();
  impl_ = std::make_unique<detail::ControlImpl>();
  impl_->control = this;
  impl_->maker = maker;
  impl_->deferred = deferWidget;
  font_ = gfx::Font{};
  font_.Name = "MS Sans Serif";
  font_.Height = -11;
  if (!deferWidget) MakeWidget();
}

// Builds the widget and brings it to the state the control has stored: parent, look, cursor,
// enabled state, redraw and place. Whatever a setter stores while there is no widget has to be
// applied here too, or it is lost.
void TWinControl::MakeWidget() {
  // Setting the widget up moves and sizes the control: no second thoughts
  // about its widget meanwhile.
  const bool outer = !impl_->changingWidget;
  // UpdateWidgetPresence does nothing while this is set. Just the outermost change clears it, so a
  // nested one cannot open the way too early.
  impl_->changingWidget = true;
  QWidget* w = impl_->maker(this);
  impl_->widget = w;
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  w->hide();
  w->setFocusPolicy(impl_->focusPolicy);
  if (parent_ && parent_->Widget()) w->setParent(parent_->Widget());
  for (TWinControl* child : controls_)
    if (QWidget* cw = child->Widget()) cw->setParent(w);
  ApplyLook();
  ApplyCursor();
  w->setEnabled(enabled_);
  if (!impl_->redraw) w->setUpdatesEnabled(false);
  PlaceWidget();
  WidgetMade();
  UpdateWidgetVisibility();
  if (outer) impl_->changingWidget = false;
  // Comes last because a deferred child wants a widget only once its parent has one.
  for (TWinControl* child : controls_) child->UpdateWidgetPresence();
}

// Gives up the widget but keeps the control and its stored state, so MakeWidget can build an equal
// one later. Children go first, since Qt would destroy their widgets together with this one.
void TWinControl::ReleaseWidget() {
  QWidget* w = Widget();
  if (!w) return;
  for (TWinControl* child : controls_) child->ReleaseWidget();
  const bool outer = !impl_->changingWidget;
  impl_->changingWidget = true;
  WidgetGoing();
  if (outer) impl_->changingWidget = false;
  // From here Widget() is null, so code that runs while the old widget is hidden cannot reach it
  // through the control.
  impl_->widget = nullptr;
  detail::DetachWidget(w);
  w->hide();
  // The widget may be inside one of its own event handlers.
  w->deleteLater();
}

// Has an effect only on a control created with a deferred widget; for others the flag stays false.
void TWinControl::SetWidgetWhileInView(bool on) {
  impl_->whileInView = on && impl_->deferred;
  UpdateWidgetPresence();
}

bool TWinControl::WidgetWhileInView() const { return impl_->whileInView; }

void TWinControl::HandleNeeded() {
  if (!Widget()) MakeWidget();
}

// The form's remembered active control counts as well, even when Qt's focus is elsewhere, so its
// widget is not released when it scrolls out of view.
bool TWinControl::HoldsFocus() const {
  QWidget* w = Widget();
  if (!w) return false;
  if (w->hasFocus() || QApplication::focusWidget() == w) return true;
  const TWinControl* form = ParentForm();
  return form->impl_->activeControl.get() == this;
}

// Touching an edge is not being in view: with a parent 200 wide, a control at left 200, or one 50
// wide at left -50, wants no widget.
bool TWinControl::WantsWidget() const {
  if (!parent_ || !parent_->Widget() || !visible_) return false;
  if (!impl_->whileInView) return true;
  const Rect inside{0, 0, parent_->ClientWidth(), parent_->ClientHeight()};
  return left_ < inside.Right && top_ < inside.Bottom && left_ + width_ > inside.Left && top_ + height_ > inside.Top;
}

// Making and releasing are not symmetric. A wanted widget is made at once, but it is released only
// for controls kept while in view, and not while they hold the focus; other deferred controls keep
// a widget once they have it.
void TWinControl::UpdateWidgetPresence() {
  if (!impl_->deferred || Destroying() || impl_->changingWidget) return;
  const bool wanted = WantsWidget();
  if (wanted && !Widget()) {
    MakeWidget();
  } else if (!wanted && impl_->whileInView && Widget() && !HoldsFocus()) {
    ReleaseWidget();
  }
}

TWinControl::~TWinControl() {
  BeginDestroy();
  QWidget* w = impl_->widget;
  if (w) detail::DetachWidget(w);
  // Children first, as the class library frees them with their parent. The
  // widgets go where they stand: one taken out of its window would make Qt
  // walk the window's whole focus chain, once for every control freed.
  while (!controls_.empty()) {
    TWinControl* child = controls_.back();
    // Once it has left, the child's destructor finds no parent and does not do this again.
    // BeginDestroy has already run for this control, so LeaveParent skips realigning the remaining
    // siblings for each child.
    child->LeaveParent(false);
    delete child;
  }
  DestroyComponents();
  if (parent_) LeaveParent(false);
  // Deleted after the children, whose destructors delete their own widgets; otherwise Qt would
  // delete those while their controls still stand.
  delete w;
}

QWidget* TWinControl::Widget() const { return impl_ ? impl_->widget.data() : nullptr; }

// Needs a parent. With takeWidgetOut the widget leaves the parent's widget as well, for a control
// that lives on; without it the widget stays in place because its control is being destroyed.
void TWinControl::LeaveParent(bool takeWidgetOut) {
  EraseFromBack(parent_->controls_, this);
  TWinControl* old = parent_;
  parent_ = nullptr;
  if (QWidget* w = Widget()) {
    if (takeWidgetOut || !old->Destroying()) w->hide();
    if (takeWidgetOut) w->setParent(nullptr);
  }
  // A parent that is being destroyed is neither laid out again nor told of the change.
  if (!old->Destroying()) {
    if (align_ != TAlign::alNone) old->AlignControls();
    old->ControlsChanged();
  }
}

void TWinControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  // Tested before anything changes, so a refused parent leaves the control where it was. A cycle
  // would make the walks up the parent chain endless.
  if (parent && (parent == this || ContainsControl(parent))) throw EComponentError("Control cannot be its own parent");
  if (parent_) LeaveParent(true);
  parent_ = parent;
  if (parent_) {
    parent_->controls_.push_back(this);
    // Qt hides a widget when its parent changes; UpdateWidgetVisibility below shows it again.
    if (QWidget* w = Widget()) w->setParent(parent_->Widget());
    InheritFromParent();
    PlaceWidget();
    UpdateWidgetVisibility();
    // Anchors count from the size the new parent has now, so the distances kept for the old one
    // are replaced.
    RecordAnchorRules();
    if (align_ != TAlign::alNone) parent_->AlignControls();
    parent_->ControlsChanged();
    UpdateWidgetPresence();
  } else {
    UpdateWidgetVisibility();
  }
}

// A control contains itself, and null is contained in nothing.
bool TWinControl::ContainsControl(const TWinControl* control) const {
  for (const TWinControl* c = control; c; c = c->parent_) {
    if (c == this) return true;
  }
  return false;
}

// The topmost parent, whether or not it is a form. A control without a parent gives itself, so the
// result is not null.
TWinControl* TWinControl::ParentForm() const {
  const TWinControl* c = this;
  while (c->parent_) c = c->parent_;
  return const_cast<TWinControl*>(c);
}

// Stores the bounds, then brings the widget, the parent's layout and the children in line with
// them. Negative sizes become 0.
void TWinControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (left == left_ && top == top_ && width == width_ && height == height_) {
    // Even with equal bounds the parent may have changed size or gained a widget, so the need for
    // a widget is looked at again.
    UpdateWidgetPresence();
    return;
  }
  const bool sized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  // A move made by the anchors must not become their new starting point. A centred control shifts
  // by half the growth, and a parent growing one pixel at a time would give 1 / 2 = 0 at each step
  // and never move it.
  if (!applyingAnchors_) RecordAnchorRules();
  UpdateWidgetPresence();
  PlaceWidget();
  if (parent_ && align_ != TAlign::alNone && !parent_->impl_->aligning) parent_->AlignControls();
  if (sized) {
    // Children kept only while in view may have come into view or left it.
    for (TWinControl* child : controls_)
      if (child->impl_->whileInView) child->UpdateWidgetPresence();
    // At once, as the window system does: a window not yet shown (whose
    // toolkit widget hears of its size only when it is shown) has its
    // children in place, and its page laid out, at the size it will show.
    detail::ControlImpl::Sized(this);
  }
}

void TWinControl::PlaceWidget() {
  QWidget* w = Widget();
  if (!w) return;
  // Child positions count from the parent's client area, while Qt counts from the widget's corner:
  // with a border of 2, left 10 becomes x 12.
  const int inset = parent_ ? parent_->BorderWidthNC() : 0;
  if (parent_ || !w->isWindow()) {
    w->setGeometry(left_ + inset, top_ + inset, width_, height_);
  } else {
    w->resize(width_, height_);
    // A window not yet shown and still at 0, 0 is not moved, which leaves its first position to
    // the window system.
    if (w->isVisible() || left_ != 0 || top_ != 0) w->move(left_, top_);
  }
}

// The border is inside the control's size: a width of 185 with a border of 2 leaves 181. A border
// wider than the control gives 0, not a negative size.
int TWinControl::ClientWidth() const { return std::max(0, width_ - 2 * BorderWidthNC()); }
int TWinControl::ClientHeight() const { return std::max(0, height_ - 2 * BorderWidthNC()); }

// Without a widget there is no screen position, and the point comes back unchanged; ScreenToClient
// does the same.
Point TWinControl::ClientToScreen(Point p) const {
  QWidget* w = Widget();
  const int inset = BorderWidthNC();
  if (!w) return p;
  QPoint g = w->mapToGlobal(QPoint(p.X + inset, p.Y + inset));
  return Point{g.x(), g.y()};
}

Point TWinControl::ScreenToClient(Point p) const {
  QWidget* w = Widget();
  const int inset = BorderWidthNC();
  if (!w) return p;
  QPoint l = w->mapFromGlobal(QPoint(p.X, p.Y));
  return Point{l.x() - inset, l.y() - inset};
}

void TWinControl::SetAlign(TAlign a) {
  if (a == align_) return;
  align_ = a;
  if (parent_) parent_->AlignControls();
}

void TWinControl::AlignControls() {
  // SetBounds on an aligned child asks its parent to align again; the flag stops that from
  // starting a second pass inside this one.
  if (impl_->aligning) return;
  impl_->aligning = true;
  Rect r = AdjustClientRect();
  auto place = [&](TAlign which) {
    // A separate list is sorted because the order of controls_ is the tab order and must stay. The
    // sort is stable, so controls at equal positions keep their tab order.
    std::vector<TWinControl*> list;
    for (TWinControl* c : controls_) {
      if (c->align_ == which && c->visible_) list.push_back(c);
    }
    // Top and left stack in their current order of position, bottom and
    // right from the edge inwards.
    std::stable_sort(list.begin(), list.end(), [which](TWinControl* a, TWinControl* b) {
      switch (which) {
        case TAlign::alTop: return a->top_ < b->top_;
        case TAlign::alBottom: return a->top_ + a->height_ > b->top_ + b->height_;
        case TAlign::alLeft: return a->left_ < b->left_;
        case TAlign::alRight: return a->left_ + a->width_ > b->left_ + b->width_;
        default: return false;
      }
    });
    for (TWinControl* c : list) {
      switch (which) {
        case TAlign::alTop:
          c->SetBounds(r.Left, r.Top, r.Width(), c->height_);
          r.Top += c->height_;
          break;
        case TAlign::alBottom:
          c->SetBounds(r.Left, r.Bottom - c->height_, r.Width(), c->height_);
          r.Bottom -= c->height_;
          break;
        case TAlign::alLeft:
          c->SetBounds(r.Left, r.Top, c->width_, r.Height());
          r.Left += c->width_;
          break;
        case TAlign::alRight:
          c->SetBounds(r.Right - c->width_, r.Top, c->width_, r.Height());
          r.Right -= c->width_;
          break;
        case TAlign::alClient: c->SetBounds(r.Left, r.Top, r.Width(), r.Height()); break;
        default: break;
      }
    }
  };
  // Each placed control cuts its strip off r, so this order decides who gets the corners. In an
  // area of 300 x 200, a top control 30 high takes the full 300, a left one 50 wide then gets a
  // height of 170, and the client control gets 250 x 170 at 50, 30. Several alClient controls get
  // the same rectangle.
  for (TAlign a : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) place(a);
  // Anchors apply to unaligned controls alone; the bounds of aligned ones were settled above.
  for (TWinControl* c : controls_) {
    if (c->align_ == TAlign::alNone) c->ApplyAnchorRules();
  }
  impl_->aligning = false;
}

void TWinControl::SetAnchors(TAnchors anchors) {
  if (anchors == anchors_) return;
  anchors_ = anchors;
  // The new anchors work from the present bounds and parent size, so changing them does not move
  // the control.
  RecordAnchorRules();
}

// Keeps the bounds and the parent's client size as the fixed base from which ApplyAnchorRules
// works out later positions.
void TWinControl::RecordAnchorRules() {
  anchorRulesSet_ = parent_ != nullptr;
  if (!parent_) return;
  anchorBounds_ = BoundsRect();
  anchorParentWidth_ = parent_->ClientWidth();
  anchorParentHeight_ = parent_->ClientHeight();
}

void TWinControl::ApplyAnchorRules() {
  // Left and top anchors alone mean a fixed position, so there is nothing to work out.
  if (!anchorRulesSet_ || !parent_ || anchors_ == (akLeft | akTop)) return;
  // One axis: the start and size as the anchors at its two ends say.
  auto axis = [](bool nearAnchor, bool farAnchor, int start, int size, int grown, int& outStart, int& outSize) {
    // For a control at 10 with size 100 in a parent grown by 40: both anchors give 10 and 140, the
    // far one alone 50 and 100, neither 30 and 100, and the near one alone changes nothing.
    outStart = start;
    outSize = size;
    if (nearAnchor && farAnchor) {
      outSize = std::max(0, size + grown);
    } else if (farAnchor) {
      outStart = start + grown;
    } else if (!nearAnchor) {
      outStart = start + grown / 2;
    }
  };
  int left = 0, width = 0, top = 0, height = 0;
  axis((anchors_ & akLeft) != 0, (anchors_ & akRight) != 0, anchorBounds_.Left, anchorBounds_.Width(),
       parent_->ClientWidth() - anchorParentWidth_, left, width);
  axis((anchors_ & akTop) != 0, (anchors_ & akBottom) != 0, anchorBounds_.Top, anchorBounds_.Height(),
       parent_->ClientHeight() - anchorParentHeight_, top, height);
  applyingAnchors_ = true;
  SetBounds(left, top, width, height);
  applyingAnchors_ = false;
}

void TWinControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  // A control hidden with the focus inside gives the focus up, as the class
  // library's does; the window system would leave the keys to it.
  if (QWidget* w = Widget(); !v && w && !w->isWindow()) {
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == w || w->isAncestorOf(focus))) focus->clearFocus();
  }
  UpdateWidgetPresence();
  UpdateWidgetVisibility();
  // AlignControls passes over hidden controls, so the siblings take up the room given free or make
  // room again.
  if (parent_ && align_ != TAlign::alNone) parent_->AlignControls();
}

void TWinControl::UpdateWidgetVisibility() {
  QWidget* w = Widget();
  if (!w) return;
  // Qt shows a widget without a parent as a window of its own, so a control that has no parent and
  // is not meant as a window stays hidden.
  const bool topLevel = !parent_ && w->isWindow() && IsTopLevelWindow();
  w->setVisible(visible_ && (parent_ != nullptr || topLevel));
}

// Unlike visible_, this is false when a parent is hidden or there is no widget.
bool TWinControl::Showing() const {
  QWidget* w = Widget();
  return w && w->isVisible();
}

void TWinControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  if (QWidget* w = Widget()) w->setEnabled(v);
}

void TWinControl::BringToFront() {
  if (QWidget* w = Widget()) w->raise();
}

void TWinControl::SendToBack() {
  if (QWidget* w = Widget()) w->lower();
}

// The setting is kept in impl_ so that a widget made later starts with it. Update and Repaint do
// nothing while it is off.
void TWinControl::SetRedraw(bool on) {
  impl_->redraw = on;
  if (QWidget* w = Widget()) w->setUpdatesEnabled(on);
}

void TWinControl::SetColor(TColor c) {
  // Setting a colour ends following the parent, even when the colour is the one already in use.
  // SetFont does the same for the font.
  parentColor_ = false;
  if (c == color_) return;
  color_ = c;
  ApplyLook();
  Invalidate();
  for (TWinControl* child : controls_) child->InheritFromParent();
}

// Turning this on takes the parent's colour at once; turning it off keeps the present one.
void TWinControl::SetParentColor(bool v) {
  parentColor_ = v;
  InheritFromParent();
}

void TWinControl::SetFont(const gfx::Font& f) {
  parentFont_ = false;
  if (f == font_) return;
  font_ = f;
  ApplyLook();
  FontChanged();
  Invalidate();
  for (TWinControl* child : controls_) child->InheritFromParent();
}

void TWinControl::SetParentFont(bool v) {
  parentFont_ = v;
  InheritFromParent();
}

// Takes over colour and font separately, as the two flags say, and passes a change on to the
// children. Where nothing changed it stops, so a control with its own colour and font shields
// those below it.
void TWinControl::InheritFromParent() {
  if (!parent_) return;
  bool changed = false;
  if (parentColor_ && color_ != parent_->color_) {
    color_ = parent_->color_;
    changed = true;
  }
  const bool fontChanged = parentFont_ && !(font_ == parent_->font_);
  if (fontChanged) font_ = parent_->font_;
  if (!changed && !fontChanged) return;
  ApplyLook();
  if (fontChanged) FontChanged();
  Invalidate();
  for (TWinControl* child : controls_) child->InheritFromParent();
}

void TWinControl::ApplyLook() {
  QWidget* w = Widget();
  // The palette and font matter to widgets that Qt draws; other controls paint with color_ and
  // font_ themselves.
  if (!w || !impl_->native) return;
  w->setFont(detail::ToQFont(font_));
  QPalette pal = w->palette();
  const QColor back = detail::ToQColor(color_);
  pal.setColor(QPalette::Base, back);
  pal.setColor(QPalette::Window, back);
  // The font colour is the text of an enabled control; a disabled one keeps
  // the style's greyed text, as the window system greys it.
  const QPalette& style = QApplication::palette(w);
  const QColor text = detail::ToQColor(font_.Color);
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
    pal.setColor(QPalette::Active, role, text);
    pal.setColor(QPalette::Inactive, role, text);
    pal.setColor(QPalette::Disabled, role, style.color(QPalette::Disabled, role));
  }
  w->setPalette(pal);
}

void TWinControl::SetCursor(TCursor c) {
  cursor_ = c;
  ApplyCursor();
}

void TWinControl::ApplyCursor() {
  QWidget* w = Widget();
  if (!w) return;
  // The window system's own controls keep their cursors (an I-beam in an
  // edit); the layer's controls show the arrow by default.
  if (cursor_ == crDefault && impl_->native) {
    w->unsetCursor();
    return;
  }
  w->setCursor(detail::CursorFor(cursor_ == crDefault ? crArrow : cursor_));
}

void TWinControl::SetCaption(std::u16string_view text) {
  caption_ = std::u16string(text);
  Invalidate();
}

void TWinControl::SetBorderStyle(TBorderStyle s) {
  if (s == borderStyle_) return;
  borderStyle_ = s;
  // The border shifts the origin of the client area, so children move in the widget although their
  // own bounds stay the same; its new size then calls for a new alignment.
  for (TWinControl* c : controls_) c->PlaceWidget();
  AlignControls();
  Invalidate();
}

// Lets text be measured outside painting. The font is set on every call because it may have
// changed since the last one, and the canvas belongs to the control.
gfx::Canvas& TWinControl::MeasureCanvas() {
  if (!measure_) measure_ = std::make_unique<gfx::Canvas>();
  measure_->SetFont(font_);
  return *measure_;
}

// Schedules a paint and returns; Qt merges several requests into one. Update carries out what is
// pending, and Repaint paints the whole widget at once.
void TWinControl::Invalidate() {
  if (QWidget* w = Widget()) w->update();
}

void TWinControl::InvalidateRect(const Rect& r) {
  QWidget* w = Widget();
  if (!w || r.IsEmpty()) return;
  const int inset = BorderWidthNC();
  w->update(QRect(r.Left + inset, r.Top + inset, r.Width(), r.Height()));
}

void TWinControl::Update() {
  QWidget* w = Widget();
  if (!w || !w->isVisible() || !impl_->redraw) return;
  // The window's pending update paints what is invalid, and only that.
  QCoreApplication::sendPostedEvents(w->window(), QEvent::UpdateRequest);
}

void TWinControl::Repaint() {
  QWidget* w = Widget();
  if (w && w->isVisible() && impl_->redraw) w->repaint();
}

void TWinControl::ScrollBy(int dx, int dy) {
  QWidget* w = Widget();
  if (!w) return;
  const int inset = BorderWidthNC();
  // Given a rectangle, Qt moves the pixels inside it but not the child widgets, so the border
  // stays and children have to be moved separately.
  w->scroll(dx, dy, QRect(inset, inset, ClientWidth(), ClientHeight()));
}

// --- focus ----------------------------------------------------------------

void TWinControl::SetTabStop(bool v) {
  tabStop_ = v;
  // Without a tab stop the control can still be focused by a click; native controls keep both
  // ways. FindNextControl tests tabStop_ itself.
  impl_->focusPolicy = v || impl_->native ? Qt::StrongFocus : Qt::ClickFocus;
  if (QWidget* w = Widget()) w->setFocusPolicy(impl_->focusPolicy);
}

int TWinControl::TabOrder() const {
  if (!parent_) return -1;
  auto& list = parent_->controls_;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int order) {
  if (!parent_) return;
  auto& list = parent_->controls_;
  const int count = static_cast<int>(list.size());
  const int current = TabOrder();
  // A position out of range goes to the nearer end: with four controls, 9 becomes 3.
  order = std::clamp(order, 0, count - 1);
  if (order == current) return;
  list.erase(list.begin() + current);
  // The order is the index after the move, so it needs no correction for the erased entry: moving
  // A to 2 in A B C D gives B C A D.
  list.insert(list.begin() + order, this);
}

// The parents count too, since disabling or hiding one leaves the flags of its children as they
// are.
bool TWinControl::CanFocus() const {
  for (const TWinControl* c = this; c; c = c->parent_) {
    if (!c->visible_ || !c->enabled_) return false;
  }
  QWidget* w = Widget();
  if (!w && impl_->deferred && parent_) w = parent_->Widget();  // the widget comes with the focus
  return w && w->window()->isVisible();
}

bool TWinControl::Focused() const {
  QWidget* f = QApplication::focusWidget();
  return f && detail::ControlOf(f) == this;
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EComponentError("Cannot focus a disabled or invisible window");
  // CanFocus accepts a deferred control that has no widget yet, so the widget has to be made
  // before it is used below.
  HandleNeeded();
  QWidget* w = Widget();
  TWinControl* form = ParentForm();
  // The program gives the focus, also when it makes the window active first.
  const detail::TProgramFocus programFocus;
  if (QWidget* top = w->window(); top && !top->isActiveWindow()) {
    top->activateWindow();
    QApplication::setActiveWindow(top);
  }
  w->setFocus(Qt::OtherFocusReason);
  // The focus moves at once also when the window system has not made the
  // window active yet.
  if (QApplication::focusWidget() != w && form) detail::FocusMoved(form->impl_->activeControl.get(), this);
}

// A control comes before its own children, and siblings follow in tab order: a panel P holding A
// and B, followed by Q, gives P, A, B, Q.
std::vector<TWinControl*> TWinControl::TabList() const {
  std::vector<TWinControl*> out;
  std::function<void(const TWinControl*)> walk = [&](const TWinControl* p) {
    for (TWinControl* c : p->controls_) {
      out.push_back(c);
      walk(c);
    }
  };
  walk(this);
  return out;
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool forward, bool checkTabStop) const {
  std::vector<TWinControl*> list = TabList();
  if (list.empty()) return nullptr;
  const int count = static_cast<int>(list.size());
  int start = static_cast<int>(std::find(list.begin(), list.end(), current) - list.begin());
  // When current is null or not in the list, the start is chosen so that the first step lands on
  // the first control going forward, or on the last going back.
  if (start == count) start = forward ? count - 1 : 0;
  // Without the tab stop test, just direct children of this control qualify, not those nested
  // deeper.
  const bool checkParent = !checkTabStop;
  int i = start;
  do {
    if (forward) {
      if (++i == count) i = 0;
    } else {
      if (i == 0) i = count;
      --i;
    }
    TWinControl* c = list[static_cast<std::size_t>(i)];
    // The starting control is tested last, after a full round, so current itself is returned when
    // nothing else qualifies.
    if (c->CanFocus() && (!checkTabStop || c->tabStop_) && (!checkParent || c->parent_ == this)) return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
  if (TWinControl* next = FindNextControl(current, forward, checkTabStop)) next->SetFocus();
}

bool TWinControl::MouseCapture() const {
  QWidget* w = Widget();
  return w && QWidget::mouseGrabber() == w;
}

void TWinControl::SetMouseCapture(bool on) {
  QWidget* w = Widget();
  if (!w) return;
  if (on) {
    if (w->isVisible()) w->grabMouse();
  } else if (QWidget::mouseGrabber() == w) {
    w->releaseMouse();
  }
}

TPopupMenu* TWinControl::PopupMenu() const { return popupMenu_.get(); }

void TWinControl::SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }

// --- dragging -----------------------------------------------------------------

void TWinControl::BeginDrag() {
  QWidget* w = Widget();
  // One drag runs at a time; a second request while a source is set is ignored.
  if (!w || detail::DragSource()) return;
  // Not the widget's child: the source may be freed by a drop handler while
  // the drag's loop still runs.
  QPointer<QDrag> drag = new QDrag(qApp);
  drag->setMimeData(detail::MakeDragData());
  detail::SetDragSource(this);
  // Runs its own event loop until the drop or cancel. The control may be freed by then, so the
  // lines below touch none of its members.
  drag->exec(Qt::MoveAction);
  detail::SetDragSource(nullptr);
  // Qt may have deleted the drag object already; the QPointer is null in that case.
  if (drag) drag->deleteLater();
}

bool TWinControl::Dragging() const { return detail::DragSource() == this; }

// Without a handler a drop is refused. With one, Accept starts as true, so the handler has to
// clear it to refuse.
void TWinControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  Accept = false;
  if (!OnDragOver) return;
  Accept = true;
  OnDragOver(this, Source, X, Y, State, Accept);
}

void TWinControl::DragDrop(TObject* Source, int X, int Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

// --- messages and events ---------------------------------------------------

std::intptr_t TWinControl::Perform(unsigned msg, std::intptr_t wParam, std::intptr_t lParam) {
  // The message is handled before the call returns, unlike with PostMessage. It does not pass
  // through the application's guard here, so an exception reaches the caller. Result stays 0
  // unless a handler sets it.
  TMessage m{msg, wParam, lParam, 0};
  WndProc(m);
  return m.Result;
}

void TWinControl::WndProc(TMessage& message) {
  if (OnMessage) OnMessage(this, message);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}
// Key is passed by reference through to the handler, so a change made there is seen by the caller;
// KeyUp and KeyPress work the same way.
void TWinControl::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(std::uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(char16_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}
void TWinControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TWinControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TWinControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
bool TWinControl::DoMouseWheel(TShiftState Shift, int WheelDelta, Point MousePos) {
  // Stays false without a handler, so the caller can tell that the wheel was not used.
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  return handled;
}
void TWinControl::Click() {
  if (OnClick) OnClick(this);
}
void TWinControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TWinControl::Resize() {
  if (OnResize) OnResize(this);
}

void TWinControl::PaintControl(gfx::Canvas& canvas) {
  canvas.FillRect(ClientRect(), color_);
}

// --- TCustomControl and panels ---------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

// Lends the canvas to Paint for the length of the call. The pointer is cleared by a destructor so
// that it does not outlive the canvas when a paint handler throws.
void TCustomControl::PaintControl(gfx::Canvas& canvas) {
  paintCanvas_ = &canvas;
  struct Reset {
    gfx::Canvas*& p;
    ~Reset() { p = nullptr; }
  } reset{paintCanvas_};
  Paint();
}

void TCustomControl::Paint() {
  if (OnPaint) {
    OnPaint(this, *paintCanvas_);
  } else {
    paintCanvas_->FillRect(ClientRect(), Color());
  }
}

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(0, 0, 185, 41); }

void TCustomPanel::SetBevelOuter(TBevelCut b) {
  bevelOuter_ = b;
  // The bevels and border width take room from AdjustClientRect, so a change here, as in the three
  // setters below, moves the aligned children.
  AlignControls();
  Invalidate();
}
void TCustomPanel::SetBevelInner(TBevelCut b) {
  bevelInner_ = b;
  AlignControls();
  Invalidate();
}
void TCustomPanel::SetBevelWidth(int w) {
  bevelWidth_ = std::max(1, w);
  AlignControls();
  Invalidate();
}
void TCustomPanel::SetBorderWidth(int w) {
  borderWidth_ = std::max(0, w);
  AlignControls();
  Invalidate();
}

// The border drawn outside the client area, which ClientWidth and the conversions of coordinates
// take off; bevels are inside the client area and count in AdjustClientRect.
int TCustomPanel::BorderWidthNC() const {
  if (BorderStyle() != TBorderStyle::bsSingle) return 0;
  return Ctl3D ? 2 : 1;
}

// The room left for aligned children. With one bevel of width 1 and a border width of 3 the inset
// is 4, so a client area of 185 x 41 leaves 4, 4 to 181, 37.
Rect TCustomPanel::AdjustClientRect() const {
  Rect r = ClientRect();
  int inset = borderWidth_;
  if (bevelOuter_ != TBevelCut::bvNone) inset += bevelWidth_;
  if (bevelInner_ != TBevelCut::bvNone) inset += bevelWidth_;
  r.Left += inset;
  r.Top += inset;
  r.Right -= inset;
  r.Bottom -= inset;
  return r;
}

// Draws width nested one-pixel frames and leaves rect as the area inside them. For 0, 0 to 10, 10
// and width 1, the top row covers x 0 to 8 and the bottom row, at y 9, covers x 0 to 9, so the top
// right and bottom left corners get bottomColor; rect ends as 1, 1 to 9, 9.
void Frame3D(gfx::Canvas& canvas, Rect& rect, TColor topColor, TColor bottomColor, int width) {
  for (int i = 0; i < width; ++i) {
    // Top and left, then bottom and right, each line excluding its end.
    rect.Bottom -= 1;
    rect.Right -= 1;
    canvas.FillRect(Rect{rect.Left, rect.Top, rect.Right, rect.Top + 1}, topColor);
    canvas.FillRect(Rect{rect.Left, rect.Top, rect.Left + 1, rect.Bottom}, topColor);
    canvas.FillRect(Rect{rect.Left, rect.Bottom, rect.Right + 1, rect.Bottom + 1}, bottomColor);
    canvas.FillRect(Rect{rect.Right, rect.Top, rect.Right + 1, rect.Bottom}, bottomColor);
    rect.Left += 1;
    rect.Top += 1;
  }
}

// Works from the outside in: outer bevel, border, inner bevel, then the face. Frame3D shrinks r at
// every stage, so the steps cannot change places, and the face must stay the same area that
// AdjustClientRect gives.
void TCustomPanel::Paint() {
  gfx::Canvas& canvas = *Canvas();
  Rect r = ClientRect();
  const TColor highlight = gfx::SystemColor(gfx::kColorBtnHighlight);
  const TColor shadow = gfx::SystemColor(gfx::kColorBtnShadow);
  auto bevel = [&](TBevelCut cut) {
    if (cut == TBevelCut::bvNone) return;
    TColor top = cut == TBevelCut::bvLowered ? shadow : highlight;
    TColor bottom = cut == TBevelCut::bvLowered ? highlight : shadow;
    // A space bevel is drawn in the panel's own colour: it takes up its width but is not seen.
    if (cut == TBevelCut::bvSpace) top = bottom = Color();
    Frame3D(canvas, r, gfx::ColorToRGB(top), gfx::ColorToRGB(bottom), bevelWidth_);
  };
  bevel(bevelOuter_);
  // The border is drawn as a frame in the face colour, which fills it and shrinks r in one step.
  Frame3D(canvas, r, gfx::ColorToRGB(Color()), gfx::ColorToRGB(Color()), borderWidth_);
  bevel(bevelInner_);
  canvas.FillRect(r, gfx::ColorToRGB(Color()));
  if (OnPaint) OnPaint(this, canvas);
  // Read and drawn after OnPaint, so the caption lies on top of what the handler drew.
  const std::u16string caption = Caption();
  if (!caption.empty()) {
    canvas.SetFont(Font());
    canvas.SetBkMode(gfx::BackgroundMode::Transparent);
    const gfx::Size size = canvas.TextExtent(caption);
    // Centred in the area inside the frames: with r from 4 to 181 and text 85 wide, x is (185 -
    // 85) / 2 = 50. Text wider than r sticks out on both sides.
    canvas.TextOut((r.Left + r.Right - size.Width) / 2, (r.Top + r.Bottom - size.Height) / 2, caption);
  }
}

}  // namespace platform::ui
