// The screen: cursor table and screen cursor, size, mouse position, cursor
// confinement and focus rectangles drawn on the screen.

#include <QApplication>
#include <QBitmap>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include <functional>
#include <map>

#include "platform/gfx/qt_bridge.h"
#include "platform/ui/internal.h"

namespace platform::ui {

namespace {

// Holds what the whole screen shares: numbered cursors, the cursor in force, the size, the mouse
// position with its confinement, and focus rectangles. A cursor number is looked up among finished
// cursors, then among makers that build one on first use, then among Qt's own shapes. Focus
// rectangles are a list in screen coordinates, painted by overlay widgets laid over the visible
// windows. Mouse positions read or set through the screen pass through the same clipping.
std::map<TCursor, QCursor>& CursorTable() {
  static std::map<TCursor, QCursor> table;
  return table;
}

// Cursors whose image is made when first shown.
std::map<TCursor, std::function<CursorImage()>>& CursorMakers() {
  static std::map<TCursor, std::function<CursorImage()>> makers;
  return makers;
}

int gCursorImagesMade = 0;

QCursor MakeCursor(const CursorImage& image) {
  ++gCursorImagesMade;
  const int w = image.AndMask.Width(), h = image.AndMask.Height();
  QImage bits(w, h, QImage::Format_Mono), mask(w, h, QImage::Format_Mono);
  // Index 1 is black, a bitmap's set bit (Qt::color1): a bitmap is made from
  // an image by its colours, and a new image's table has them the other way.
  for (QImage* image : {&bits, &mask}) {
    image->setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image->fill(0);
  }
  // Windows: AND white and XOR black shows the screen, AND black gives the
  // XOR colour, AND and XOR white invert. Qt: mask 1 is opaque (bitmap 1
  // black, 0 white), mask 0 with bitmap 1 inverts.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool andWhite = (image.AndMask.Pixel(x, y) & 0xFFFFFF) != 0;
      // The XOR image may be smaller than the AND image; pixels beyond it count as black, so under
      // a white AND they show the screen.
      const bool xorWhite = x < image.XorMask.Width() && y < image.XorMask.Height() &&
                            (image.XorMask.Pixel(x, y) & 0xFFFFFF) != 0;
      // AND black with XOR white, for example, gives mask 1 and bit 0: an opaque white pixel.
      mask.setPixel(x, y, andWhite ? 0 : 1);
      bits.setPixel(x, y, andWhite ? (xorWhite ? 1 : 0) : (xorWhite ? 0 : 1));
    }
  }
  return QCursor(QBitmap::fromImage(bits), QBitmap::fromImage(mask), image.HotX, image.HotY);
}

Qt::CursorShape BuiltInShape(TCursor c) {
  switch (c) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait: return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag: return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

// A widget over a top-level window that shows the focus rectangles drawn
// on the screen.
class FocusOverlay : public QWidget {
 public:
  explicit FocusOverlay(QWidget* window) : QWidget(window) {
    // Clicks go to the controls beneath, and without a background of its own the overlay leaves
    // their picture visible.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("platformUiFocusOverlay"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white, 1, Qt::DotLine);
    p.setPen(pen);
    for (const Rect& r : Screen().FocusRects()) {
      QPoint tl = mapFromGlobal(QPoint(r.Left, r.Top));
      if (r.Width() <= 0 || r.Height() <= 0) continue;
      // A one-pixel outline covers one pixel more than the size given to drawRect, so a width of
      // 10 is passed as 9.
      p.drawRect(QRect(tl.x(), tl.y(), r.Width() - 1, r.Height() - 1));
    }
  }
};

// A focus rectangle is not tied to a window, so each visible window of the layer gets an overlay
// that draws the whole list and shows the part that falls inside it.
void RefreshFocusOverlays() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || !detail::ControlOf(top)) continue;
    // Found by name: the class has no meta-object of its own to cast by.
    auto* overlay = dynamic_cast<FocusOverlay*>(
        top->findChild<QWidget*>(QStringLiteral("platformUiFocusOverlay"), Qt::FindDirectChildrenOnly));
    if (Screen().FocusRects().empty()) {
      delete overlay;
      continue;
    }
    if (!overlay) overlay = new FocusOverlay(top);
    // Repeated on every refresh, as the window may have changed size or gained children since the
    // last one.
    overlay->setGeometry(top->rect());
    overlay->raise();
    overlay->show();
    overlay->update();
  }
}

}  // namespace

namespace detail {

QCursor CursorFor(TCursor number) {
  auto& table = CursorTable();
  if (auto it = table.find(number); it != table.end()) return it->second;
  auto& makers = CursorMakers();
  if (auto it = makers.find(number); it != makers.end()) {
    // Taken out of the map before it runs, so the maker may register this number anew without
    // destroying the function that is running.
    const std::function<CursorImage()> make = std::move(it->second);
    makers.erase(it);
    return table[number] = MakeCursor(make());
  }
  return QCursor(BuiltInShape(number));
}

}  // namespace detail

TScreen& TScreen::Instance() {
  // Never deleted, so it stays usable while static objects are destroyed at exit.
  static TScreen* s = new TScreen;
  return *s;
}

void TScreen::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  detail::EnsureApplication();
  // The screen keeps at most one entry on Qt's override stack: leaving the default pushes it, a
  // change between two other cursors replaces it, and going back pops it. Pushing at every change
  // would leave an older cursor showing after the restore.
  const bool had = cursor_ != crDefault;
  cursor_ = cursor;
  if (cursor == crDefault) {
    if (had) QApplication::restoreOverrideCursor();
  } else if (had) {
    QApplication::changeOverrideCursor(detail::CursorFor(cursor));
  } else {
    QApplication::setOverrideCursor(detail::CursorFor(cursor));
  }
}

void TScreen::SetCursorImage(TCursor number, const CursorImage& image) {
  detail::EnsureApplication();
  // A maker still waiting for this number would be out of date; the latest registration counts.
  CursorMakers().erase(number);
  CursorTable()[number] = MakeCursor(image);
}

void TScreen::SetCursorImage(TCursor number, std::function<CursorImage()> make) {
  CursorTable().erase(number);
  CursorMakers()[number] = std::move(make);
}

int TScreen::CursorImagesMade() const { return gCursorImagesMade; }

bool TScreen::HasCursor(TCursor number) const {
  // Zero and negative numbers count as built in and need no entry in either map.
  return CursorTable().count(number) != 0 || CursorMakers().count(number) != 0 || number <= 0;
}

int TScreen::Width() const {
  // Each dimension is overridden by itself; zero or less goes back to the primary screen.
  if (testWidth_ > 0) return testWidth_;
  detail::EnsureApplication();
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 0;
}

int TScreen::Height() const {
  if (testHeight_ > 0) return testHeight_;
  detail::EnsureApplication();
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 0;
}

int TScreen::ColorDepth() const {
  detail::EnsureApplication();
  QScreen* s = QGuiApplication::primaryScreen();
  return s && s->depth() > 0 ? s->depth() : 24;
}

void TScreen::SetSizeForTesting(int width, int height) {
  testWidth_ = width;
  testHeight_ = height;
}

Point TScreen::CursorPos() const {
  QPoint p = QCursor::pos();
  return ClipPoint(Point{p.x(), p.y()});
}

void TScreen::SetCursorPos(Point p) {
  p = ClipPoint(p);
  QCursor::setPos(p.X, p.Y);
}

TWinControl* TScreen::ControlAtPos(Point p) const {
  QWidget* w = QApplication::widgetAt(p.X, p.Y);
  return w ? detail::ControlOf(w) : nullptr;
}

TWinControl* TScreen::ActiveControl() const {
  QWidget* f = QApplication::focusWidget();
  return f ? detail::ControlOf(f) : nullptr;
}

bool TScreen::FocusCameWithWindow() const { return detail::FocusEnteringWithWindow(); }

void TScreen::ClipCursor(const Rect* r) {
  // Null or an empty rectangle lifts the confinement.
  clipSet_ = r != nullptr && !r->IsEmpty();
  if (clipSet_) {
    clip_ = *r;
    QPoint now = QCursor::pos();
    Point inside = ClipPoint(Point{now.x(), now.y()});
    if (inside.X != now.x() || inside.Y != now.y()) QCursor::setPos(inside.X, inside.Y);
  }
}

Point TScreen::ClipPoint(Point p) const {
  if (!clipSet_) return p;
  // Right and Bottom are exclusive: a clip from 0 to 100 allows 0 to 99. ClipCursor turns empty
  // rectangles away, as std::clamp needs an upper bound not below the lower.
  p.X = std::clamp(p.X, clip_.Left, clip_.Right - 1);
  p.Y = std::clamp(p.Y, clip_.Top, clip_.Bottom - 1);
  return p;
}

// Drawing the same rectangle twice removes it, as XOR drawing does. Only an exactly equal one
// matches, so moving a rectangle takes a call with the old one and another with the new.
void TScreen::DrawFocusRect(const Rect& r) {
  auto it = std::find(focusRects_.begin(), focusRects_.end(), r);
  if (it != focusRects_.end()) {
    focusRects_.erase(it);
  } else {
    focusRects_.push_back(r);
  }
  RefreshFocusOverlays();
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return Screen().Width();
    case SM_CYSCREEN: return Screen().Height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 16;
    default: return 0;
  }
}

int WheelScrollLines() {
  detail::EnsureApplication();
  return QApplication::wheelScrollLines();
}

}  // namespace platform::ui
