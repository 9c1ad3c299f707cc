// Qt events turned into the controls' events: keys with virtual-key codes,
// the mouse, the wheel, focus enter and exit, painting and sizes.

#include <QApplication>
#include <QMimeData>
#include <QPaintEngine>
#include <QPainter>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "platform/gfx/colors.h"
#include "platform/gfx/font_engine.h"
#include "platform/text/codepage.h"
#include "platform/ui/internal.h"
#include "platform/ui/menus.h"

namespace platform::ui::detail {

namespace {

constexpr const char* kControlProperty = "platformUiControl";

struct KeyEntry {
  int qt;
  std::uint16_t vk;
  std::uint16_t keypadVk;  // 0: as vk
};

// Keys that are not letters, digits or function keys.
constexpr KeyEntry kKeys[] = {
    {Qt::Key_Backspace, vk::VK_BACK, 0},     {Qt::Key_Tab, vk::VK_TAB, 0},
    {Qt::Key_Backtab, vk::VK_TAB, 0},        {Qt::Key_Return, vk::VK_RETURN, 0},
    {Qt::Key_Enter, vk::VK_RETURN, 0},       {Qt::Key_Shift, vk::VK_SHIFT, 0},
    {Qt::Key_Control, vk::VK_CONTROL, 0},    {Qt::Key_Alt, vk::VK_MENU, 0},
    {Qt::Key_Pause, vk::VK_PAUSE, 0},        {Qt::Key_CapsLock, vk::VK_CAPITAL, 0},
    {Qt::Key_Escape, vk::VK_ESCAPE, 0},      {Qt::Key_Space, vk::VK_SPACE, 0},
    {Qt::Key_PageUp, vk::VK_PRIOR, 0},       {Qt::Key_PageDown, vk::VK_NEXT, 0},
    {Qt::Key_End, vk::VK_END, 0},            {Qt::Key_Home, vk::VK_HOME, 0},
    {Qt::Key_Left, vk::VK_LEFT, 0},          {Qt::Key_Up, vk::VK_UP, 0},
    {Qt::Key_Right, vk::VK_RIGHT, 0},        {Qt::Key_Down, vk::VK_DOWN, 0},
    {Qt::Key_Print, vk::VK_SNAPSHOT, 0},     {Qt::Key_Insert, vk::VK_INSERT, 0},
    {Qt::Key_Delete, vk::VK_DELETE, 0},      {Qt::Key_Help, vk::VK_HELP, 0},
    {Qt::Key_Meta, vk::VK_LWIN, 0},          {Qt::Key_Menu, vk::VK_APPS, 0},
    {Qt::Key_NumLock, vk::VK_NUMLOCK, 0},    {Qt::Key_ScrollLock, vk::VK_SCROLL, 0},
    {Qt::Key_Asterisk, vk::VK_MULTIPLY, 0},  {Qt::Key_Plus, vk::VK_OEM_PLUS, vk::VK_ADD},
    {Qt::Key_Minus, vk::VK_OEM_MINUS, vk::VK_SUBTRACT}, {Qt::Key_Slash, vk::VK_OEM_2, vk::VK_DIVIDE},
    {Qt::Key_Comma, vk::VK_OEM_COMMA, 0},    {Qt::Key_Period, vk::VK_OEM_PERIOD, vk::VK_DECIMAL},
    {Qt::Key_Semicolon, vk::VK_OEM_1, 0},    {Qt::Key_Equal, vk::VK_OEM_PLUS, 0},
    {Qt::Key_QuoteLeft, vk::VK_OEM_3, 0},    {Qt::Key_BracketLeft, vk::VK_OEM_4, 0},
    {Qt::Key_Backslash, vk::VK_OEM_5, 0},    {Qt::Key_BracketRight, vk::VK_OEM_6, 0},
    {Qt::Key_Apostrophe, vk::VK_OEM_7, 0},   {Qt::Key_Clear, vk::VK_CLEAR, 0},
};

// Keys by their place on the keyboard (evdev codes, the X key code less 8),
// for layouts whose letters are not Latin: Windows names the key by its
// place, so Ctrl+F is Ctrl+F under a Russian layout too.
constexpr std::uint16_t kKeysByPlace[] = {
    0, 0, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', vk::VK_OEM_MINUS, vk::VK_OEM_PLUS, 0, 0,
    'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', vk::VK_OEM_4, vk::VK_OEM_6, 0, 0,
    'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', vk::VK_OEM_1, vk::VK_OEM_7, vk::VK_OEM_3, 0, vk::VK_OEM_5,
    'Z', 'X', 'C', 'V', 'B', 'N', 'M', vk::VK_OEM_COMMA, vk::VK_OEM_PERIOD, vk::VK_OEM_2};

TShiftState ButtonState(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return ssLeft;
    case Qt::RightButton: return ssRight;
    case Qt::MiddleButton: return ssMiddle;
    default: return 0;
  }
}

bool ButtonOf(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton: out = TMouseButton::mbLeft; return true;
    case Qt::RightButton: out = TMouseButton::mbRight; return true;
    case Qt::MiddleButton: out = TMouseButton::mbMiddle; return true;
    default: return false;
  }
}

// Client coordinates of a mouse event, kept inside a confined cursor.
Point ClientPoint(TWinControl* c, QMouseEvent* e) {
  QPointF g = e->globalPosition();
  Point screen = Screen().ClipPoint(Point{static_cast<int>(g.x()), static_cast<int>(g.y())});
  return c->ScreenToClient(screen);
}

std::vector<TWinControl*> Chain(TWinControl* c) {
  std::vector<TWinControl*> out;
  for (; c; c = c->Parent()) out.push_back(c);
  return out;
}

// How the focus came to the widget that took it last (the window system
// tells it before it reports the change), and to the controls whose enter
// events run now.
bool gFocusInWithWindow = false;
bool gEnteringWithWindow = false;
bool gProgramFocus = false;

void OnFocusChanged(QWidget*, QWidget* now) {
  const bool withWindow = std::exchange(gFocusInWithWindow, false);
  if (!now) return;  // the window lost the focus: the form keeps its control
  TWinControl* to = ControlOf(now);
  if (!to) return;
  TWinControl* form = to->ParentForm();
  FocusMoved(form->Impl()->activeControl.get(), to, withWindow);
}

}  // namespace

void NoteFocusIn(bool withWindow) { gFocusInWithWindow = withWindow && !gProgramFocus; }

TProgramFocus::TProgramFocus() : outer_(std::exchange(gProgramFocus, true)) {}
TProgramFocus::~TProgramFocus() { gProgramFocus = outer_; }

bool FocusEnteringWithWindow() { return gEnteringWithWindow; }

void FocusMoved(TWinControl* from, TWinControl* to, bool withWindow) {
  if (from == to) return;
  if (to) to->ParentForm()->Impl()->activeControl = to;
  std::vector<TWinControl*> oldChain = Chain(from), newChain = Chain(to);
  std::vector<TComponentRef<TWinControl>> exits, enters;
  for (TWinControl* c : oldChain) {
    if (std::find(newChain.begin(), newChain.end(), c) == newChain.end()) exits.emplace_back(c);
  }
  for (auto it = newChain.rbegin(); it != newChain.rend(); ++it) {
    if (std::find(oldChain.begin(), oldChain.end(), *it) == oldChain.end()) enters.emplace_back(*it);
  }
  for (auto& ref : exits) {
    if (TWinControl* c = ref.get()) Run(c, [c] { c->DoExit(); });
  }
  const bool outer = std::exchange(gEnteringWithWindow, withWindow);
  for (auto& ref : enters) {
    if (TWinControl* c = ref.get()) Run(c, [c] { c->DoEnter(); });
  }
  gEnteringWithWindow = outer;
  // A control kept only while in view gives up its widget once the focus
  // has left it out of view.
  for (auto& ref : exits) {
    if (TWinControl* c = ref.get()) c->UpdateWidgetPresence();
  }
}

TWinControl* ControlOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* link = dynamic_cast<const HostLink*>(w)) {
      if (link->control_) return link->control_;
    }
    if (w->isWindow() && !dynamic_cast<const HostLink*>(w)) return nullptr;
  }
  return nullptr;
}

void Bind(QWidget* widget, TWinControl* control) {
  static bool connected = false;
  if (!connected) {
    connected = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, &OnFocusChanged);
  }
  widget->setProperty(kControlProperty, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(control)));
}

void DetachWidget(QWidget* widget) {
  if (auto* link = dynamic_cast<HostLink*>(widget)) link->control_ = nullptr;
  if (QWidget::mouseGrabber() == widget) widget->releaseMouse();
}

QString ToQ(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQ(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

QColor ToQColor(TColor c) {
  const TColor rgb = gfx::ColorToRGB(c);
  return QColor(gfx::RedOf(rgb), gfx::GreenOf(rgb), gfx::BlueOf(rgb));
}

QFont ToQFont(const gfx::Font& font) {
  auto resolved = gfx::detail::Resolve(font);
  QFont q(resolved->Raw().familyName());
  q.setPixelSize(std::max(1, static_cast<int>(resolved->Raw().pixelSize())));
  q.setBold(font.Bold());
  q.setItalic(font.Italic());
  q.setUnderline((font.Style & gfx::font_style::kUnderline) != 0);
  q.setStrikeOut((font.Style & gfx::font_style::kStrikeOut) != 0);
  q.setKerning(false);
  return q;
}

TShiftState ShiftOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (mods & Qt::ShiftModifier) s |= ssShift;
  if (mods & Qt::AltModifier) s |= ssAlt;
  if (mods & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

std::uint16_t VirtualKeyOf(const QKeyEvent* e) {
  if (std::uint16_t code = VirtualKeyOf(e->key(), e->modifiers())) return code;
  const quint32 place = e->nativeScanCode();
  if (place >= 8 && place - 8 < std::size(kKeysByPlace)) return kKeysByPlace[place - 8];
  return 0;
}

std::uint16_t VirtualKeyOf(int key, Qt::KeyboardModifiers mods) {
  const bool keypad = (mods & Qt::KeypadModifier) != 0;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::uint16_t>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    const int digit = key - Qt::Key_0;
    return static_cast<std::uint16_t>(keypad ? vk::VK_NUMPAD0 + digit : '0' + digit);
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<std::uint16_t>(vk::VK_F1 + (key - Qt::Key_F1));
  for (const KeyEntry& k : kKeys) {
    if (k.qt == key) return keypad && k.keypadVk ? k.keypadVk : k.vk;
  }
  return 0;
}

bool HandleKeyPress(TWinControl* c, QKeyEvent* e) {
  const std::uint16_t code = VirtualKeyOf(e);
  const TShiftState shift = ShiftOf(e->modifiers(), Qt::NoButton);
  TComponentRef<TWinControl> self(c);
  TWinControl* form = c->ParentForm();
  // Shortcuts of the form's actions win over the control's own keys.
  bool taken = false;
  if (code && form) Run(form, [&] { taken = form->IsShortCut(code, shift); });
  if (taken) return true;
  if (!self) return true;
  const bool plainKey = (shift & (ssCtrl | ssAlt)) == 0;
  if (code == vk::VK_TAB && plainKey && !c->WantTabs) {
    Run(form, [&] { form->SelectNext(c, (shift & ssShift) == 0, true); });
    return true;
  }
  const bool arrow = code == vk::VK_LEFT || code == vk::VK_RIGHT || code == vk::VK_UP || code == vk::VK_DOWN;
  if (arrow && plainKey && !c->WantArrows && c->Parent()) {
    TWinControl* parent = c->Parent();
    Run(parent, [&] { parent->SelectNext(c, code == vk::VK_RIGHT || code == vk::VK_DOWN, false); });
    return true;
  }
  std::uint16_t key = code;
  if (key) Run(c, [&] { c->KeyDown(key, shift); });
  if (!self) return true;
  const QString text = e->text();
  char16_t ch = text.isEmpty() ? 0 : static_cast<char16_t>(text.at(0).unicode());
  const char16_t typed = ch;
  if (ch) Run(c, [&] { c->KeyPress(ch); });
  if (!self) return true;
  if ((code && key == 0) || (typed && ch == 0)) return true;
  if (typed && ch != typed) {
    // The handler changed the character: the control gets the new one.
    QKeyEvent changed(e->type(), e->key(), e->modifiers(), QString(QChar(ch)));
    QCoreApplication::sendEvent(c->Widget(), &changed);
    return true;
  }
  return false;
}

bool HandleKeyRelease(TWinControl* c, QKeyEvent* e) {
  std::uint16_t key = VirtualKeyOf(e);
  if (!key) return false;
  TComponentRef<TWinControl> self(c);
  Run(c, [&] { c->KeyUp(key, ShiftOf(e->modifiers(), Qt::NoButton)); });
  return !self || key == 0;
}

void HandleMousePress(TWinControl* c, QMouseEvent* e, bool dblEvent) {
  TMouseButton button;
  if (!ButtonOf(e->button(), button)) return;
  // A double click comes as one second press with ssDouble, whether Qt
  // sends that press as a press followed by a double-click event or as the
  // double-click event alone.
  ControlImpl* impl = c->Impl();
  bool dbl = dblEvent;
  if (dblEvent) {
    if (impl->swallowDouble && impl->swallowTime == e->timestamp()) {
      impl->swallowDouble = false;
      return;
    }
    impl->pressValid = false;
  } else {
    const QPoint pos = e->globalPosition().toPoint();
    const int distance = QApplication::startDragDistance();
    dbl = impl->pressValid && impl->pressButton == e->button() &&
          e->timestamp() - impl->pressTime < static_cast<quint64>(QApplication::doubleClickInterval()) &&
          std::abs(pos.x() - impl->pressPos.x()) <= distance && std::abs(pos.y() - impl->pressPos.y()) <= distance;
    impl->pressValid = !dbl;
    impl->pressButton = e->button();
    impl->pressTime = e->timestamp();
    impl->pressPos = pos;
    impl->swallowDouble = dbl;
    impl->swallowTime = e->timestamp();
  }
  const Point p = ClientPoint(c, e);
  TShiftState shift = ShiftOf(e->modifiers(), e->buttons()) | ButtonState(e->button());
  TComponentRef<TWinControl> self(c);
  if (button == TMouseButton::mbLeft && !c->Impl()->native) c->Impl()->clicked = true;
  if (dbl) {
    shift |= ssDouble;
    if (button == TMouseButton::mbLeft) Run(c, [&] { c->DblClick(); });
    if (!self) return;
  }
  Run(c, [&] { c->MouseDown(button, shift, p.X, p.Y); });
}

void HandleMouseMove(TWinControl* c, QMouseEvent* e) {
  const Point p = ClientPoint(c, e);
  Run(c, [&] { c->MouseMove(ShiftOf(e->modifiers(), e->buttons()), p.X, p.Y); });
}

void HandleMouseRelease(TWinControl* c, QMouseEvent* e) {
  TMouseButton button;
  if (!ButtonOf(e->button(), button)) return;
  const Point p = ClientPoint(c, e);
  const TShiftState shift = ShiftOf(e->modifiers(), e->buttons());
  TComponentRef<TWinControl> self(c);
  if (button == TMouseButton::mbLeft && c->Impl()->clicked) {
    c->Impl()->clicked = false;
    if (c->ClientRect().Contains(p.X, p.Y)) Run(c, [&] { c->Click(); });
    if (!self) return;
  }
  Run(c, [&] { c->MouseUp(button, shift, p.X, p.Y); });
}

bool HandleWheel(TWinControl* c, QWheelEvent* e) {
  const int delta = e->angleDelta().y();
  if (delta == 0) return false;
  QPointF g = e->globalPosition();
  bool handled = false;
  Run(c, [&] {
    handled = c->DoMouseWheel(ShiftOf(e->modifiers(), e->buttons()), delta,
                              Point{static_cast<int>(g.x()), static_cast<int>(g.y())});
  });
  return handled;
}

void BubbleWheel(TWinControl* c, QWheelEvent* e) {
  for (TWinControl* p = c->Parent(); p; p = p->Parent()) {
    if (HandleWheel(p, e)) break;
  }
  e->accept();
}

void HandleResize(TWinControl* c) {
  if (QWidget* w = c->Widget(); w && w->isWindow()) ControlImpl::TakeWindowSize(c, w->width(), w->height());
  ControlImpl::Sized(c);
}

void ControlImpl::Sized(TWinControl* c) {
  c->AlignControls();
  ControlImpl& impl = *c->Impl();
  if (impl.resizedWidth == c->width_ && impl.resizedHeight == c->height_) return;
  impl.resizedWidth = c->width_;
  impl.resizedHeight = c->height_;
  Run(c, [c] { c->Resize(); });
}

// --- drag and drop ------------------------------------------------------------

namespace {

// The data of a drag a control of this program began: its process, so that
// a drag of the same kind from another program is not taken for one.
constexpr const char* kDragFormat = "application/x-platform-ui-control-drag";

TComponentRef<TWinControl>& CurrentDragSource() {
  static TComponentRef<TWinControl> source;
  return source;
}

// The source of a drag begun here, or null for any other drag (also when
// the source was freed while the drag ran).
TWinControl* SourceOf(const QMimeData* data) {
  if (!data || data->data(kDragFormat) != QByteArray::number(static_cast<qint64>(::getpid()))) return nullptr;
  return CurrentDragSource().get();
}

Point DropPoint(TWinControl* c, QPointF widgetPos) {
  const int inset = c->BorderWidthNC();
  return Point{static_cast<int>(widgetPos.x()) - inset, static_cast<int>(widgetPos.y()) - inset};
}

}  // namespace

TWinControl* DragSource() { return CurrentDragSource().get(); }
void SetDragSource(TWinControl* c) { CurrentDragSource() = c; }

QMimeData* MakeDragData() {
  auto* data = new QMimeData;
  data->setData(kDragFormat, QByteArray::number(static_cast<qint64>(::getpid())));
  return data;
}

bool HandleDragMove(TWinControl* c, QDragMoveEvent* e, TDragState state) {
  TWinControl* source = SourceOf(e->mimeData());
  if (!source) return false;
  const Point p = DropPoint(c, e->position());
  bool accept = false;
  TComponentRef<TWinControl> self(c);
  Run(c, [&] { c->DragOver(source, p.X, p.Y, state, accept); });
  if (self) c->Impl()->dragAccepted = accept;
  // The event stays with this control either way (no parent is asked in its
  // place); a refusal shows as a drop that is not allowed.
  if (accept) {
    e->acceptProposedAction();
  } else if (state == TDragState::dsDragEnter) {
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
  } else {
    e->ignore();
  }
  return true;
}

void HandleDragLeave(TWinControl* c) {
  c->Impl()->dragAccepted = false;
  TWinControl* source = DragSource();
  if (!source) return;
  const Point p = c->ScreenToClient(Screen().CursorPos());
  bool accept = false;
  Run(c, [&] { c->DragOver(source, p.X, p.Y, TDragState::dsDragLeave, accept); });
}

bool HandleDrop(TWinControl* c, QDropEvent* e) {
  TWinControl* source = SourceOf(e->mimeData());
  if (!source) return false;
  const bool accepted = c->Impl()->dragAccepted;
  c->Impl()->dragAccepted = false;
  if (!accepted) {
    e->ignore();
    return true;
  }
  const Point p = DropPoint(c, e->position());
  e->acceptProposedAction();
  Run(c, [&] { c->DragDrop(source, p.X, p.Y); });
  return true;
}

bool HandleContextMenu(TWinControl* c, QContextMenuEvent* e) {
  TPopupMenu* menu = c->PopupMenu();
  if (!menu || !menu->AutoPopup) return false;
  // From the keyboard the menu opens at the control's corner.
  const Point at = e->reason() == QContextMenuEvent::Keyboard ? c->ClientToScreen(Point{0, 0})
                                                                : Point{e->globalPos().x(), e->globalPos().y()};
  menu->SetPopupComponent(c);
  e->accept();
  Run(c, [&] { menu->Popup(at.X, at.Y); });
  return true;
}

void HandleHover(TWinControl* c, bool entered) {
  Run(c, [c, entered] { entered ? c->MouseEnter() : c->MouseLeave(); });
}

void PaintBorder(TWinControl* c, QWidget* w) {
  const int inset = c->BorderWidthNC();
  if (inset <= 0) return;
  QPainter p(w);
  const QRect r = w->rect();
  if (inset == 1) {
    p.setPen(Qt::black);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    return;
  }
  // A sunken client edge: shadow and dark shadow above and left, light and
  // highlight below and right.
  auto line = [&](int i, TColor topLeft, TColor bottomRight) {
    QRect e = r.adjusted(i, i, -i - 1, -i - 1);
    p.setPen(ToQColor(topLeft));
    p.drawLine(e.topLeft(), e.topRight());
    p.drawLine(e.topLeft(), e.bottomLeft());
    p.setPen(ToQColor(bottomRight));
    p.drawLine(e.bottomLeft(), e.bottomRight());
    p.drawLine(e.topRight(), e.bottomRight());
  };
  line(0, gfx::SystemColor(gfx::kColorBtnShadow), gfx::SystemColor(gfx::kColorBtnHighlight));
  line(1, gfx::SystemColor(gfx::kColor3DDkShadow), gfx::SystemColor(gfx::kColor3DLight));
}

namespace {

// The off-screen image a control is painted on. Its pixels are kept from
// one paint to the next: a paint then costs no new memory, and the controls
// of a window share one window's worth of pixels. A paint inside another (a
// box shown by a failing paint lets paints through) gets pixels of its own.
class PaintImage {
 public:
  explicit PaintImage(QSize size) {
    if (busy_) {
      image_ = QImage(size, QImage::Format_RGB32);
      return;
    }
    const std::size_t count = static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height());
    if (count > capacity_) {
      pixels_.reset();
      pixels_.reset(new std::uint32_t[count]);
      capacity_ = count;
    }
    busy_ = kept_ = true;
    image_ = QImage(reinterpret_cast<uchar*>(pixels_.get()), size.width(), size.height(), size.width() * 4,
                    QImage::Format_RGB32);
  }
  ~PaintImage() {
    image_ = QImage();
    if (kept_) busy_ = false;
  }
  PaintImage(const PaintImage&) = delete;
  PaintImage& operator=(const PaintImage&) = delete;
  QImage& Image() { return image_; }

 private:
  static inline std::unique_ptr<std::uint32_t[]> pixels_;
  static inline std::size_t capacity_ = 0;
  static inline bool busy_ = false;
  QImage image_;
  bool kept_ = false;
};

// The pixels of the rectangle r of a widget being painted in the toolkit's
// own off-screen image of its window (the backing store, copied to the
// screen once the window's paint is done), when they can be drawn on as
// they are: 32-bit pixels, one pixel per pixel, no other transform than a
// shift. Otherwise a null image. A window image with an alpha channel is
// drawn on as one without: every pixel the canvas leaves is opaque (its
// alpha byte full), which is the same pixel in both formats.
QImage WindowPixels(QWidget* w, const QRect& r) {
  QPainter p(w);
  QPaintEngine* engine = p.paintEngine();
  QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image) return QImage();
  const auto* window = static_cast<const QImage*>(device);
  const QTransform t = p.deviceTransform();
  const QImage::Format format = window->format();
  if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) ||
      window->devicePixelRatio() != 1.0 || t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) ||
      t.dy() != std::floor(t.dy()))
    return QImage();
  const QRect at = r.translated(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
  if (!window->rect().contains(at)) return QImage();
  // The painter is done with them: the window's other controls may be
  // painted meanwhile (a box shown by a failing paint lets paints through).
  uchar* bits = const_cast<uchar*>(window->constBits()) + static_cast<qsizetype>(at.top()) * window->bytesPerLine() +
                static_cast<qsizetype>(at.left()) * 4;
  return QImage(bits, r.width(), r.height(), window->bytesPerLine(), QImage::Format_RGB32);
}

// The part of what is to be painted of a control that it paints itself:
// the parts that the layer's own controls inside it cover are theirs, and
// the toolkit paints them right after it (a window's widgets from the back
// to the front, each its share of what is invalid). The toolkit's controls
// may let pixels of their parent show, so the parent paints under them.
QRegion OwnPart(TWinControl* c, QWidget* w, const QRegion& region) {
  QRegion own = region;
  for (int i = 0; i < c->ControlCount() && !own.isEmpty(); ++i) {
    const TWinControl* child = c->Controls(i);
    const QWidget* cw = child->Widget();
    if (cw && !child->Impl()->native && cw->parentWidget() == w && !cw->isHidden() && !cw->isWindow())
      own -= cw->geometry();
  }
  return own;
}

// Paints the rectangle r of the control (widget coordinates), clipped to
// `clip` when that is not empty.
void PaintRect(TWinControl* c, QWidget* w, const QRect& r, const QRegion& clip) {
  const int inset = c->BorderWidthNC();
  // The control is painted on the window's off-screen image where it can
  // be, else on an image of its own that is copied there.
  QImage direct = clip.isEmpty() ? WindowPixels(w, r) : QImage();
  std::optional<PaintImage> own;
  if (direct.isNull()) own.emplace(r.size());
  QImage& image = own ? own->Image() : direct;
  image.fill(ToQColor(c->Color()));
  {
    gfx::Canvas canvas(&image);
    // Client coordinates: widget minus the border, then the painted part.
    canvas.SetWindowOrg(r.left() - inset, r.top() - inset);
    canvas.SetFont(c->Font());
    canvas.GetBrush().Color = c->Color();
    Run(c, [&] { c->PaintControl(canvas); });
  }
  if (own) {
    QPainter p(w);
    if (!clip.isEmpty()) p.setClipRegion(clip);
    p.drawImage(r.topLeft(), image);
  }
}

}  // namespace

void PaintCustom(TWinControl* c, QWidget* w, QPaintEvent* e) {
  const QRegion part = OwnPart(c, w, e->region());
  const QRect bounds = part.boundingRect();
  if (bounds.isEmpty()) return;
  // A thin part (a frame around a child) is painted a rectangle at a time,
  // any other at once in its bounding rectangle.
  qint64 area = 0;
  for (const QRect& r : part) area += qint64{r.width()} * r.height();
  if (part.rectCount() == 1) {
    PaintRect(c, w, bounds, QRegion());
  } else if (part.rectCount() <= 4 && 2 * area <= qint64{bounds.width()} * bounds.height()) {
    for (const QRect& r : part) PaintRect(c, w, r, QRegion());
  } else {
    PaintRect(c, w, bounds, part);
  }
  PaintBorder(c, w);
}

}  // namespace platform::ui::detail
