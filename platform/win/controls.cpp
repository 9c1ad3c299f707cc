// The built-in controls: tool bar, track bar and status bar on Qt widgets,
// driven by their messages and notifying their parent.

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <climits>

#include "platform/win/internal.h"

namespace platform::win {

namespace {

// Pixels left free above the buttons; ItemRect adds them to every rectangle.
constexpr int kToolBarTop = 2;

// Holds what the tool bar messages set. Entry i of buttons and entry i of widgets belong together,
// so both must grow at the same time; a button picks its picture by its iBitmap index into images.
struct ToolBarState : ControlState {
  SIZE bitmapSize{16, 15};
  SIZE buttonSize{23, 22};
  std::vector<QImage> images;
  std::vector<TBBUTTON> buttons;
  std::vector<QPointer<QToolButton>> widgets;  // one per button, null for separators
};

struct TrackBarState : ControlState {
  bool dragging = false;
};

// The three lists have one entry per part and must keep equal lengths, since painting indexes all
// of them by the edge's number. An edge is the part's right end in pixels, and a negative one
// reaches to the end of the bar.
struct StatusBarState : ControlState {
  std::vector<int> edges;
  std::vector<std::u16string> texts;
  std::vector<bool> noBorders;
};

// Gives null when the window has no control state or the state of another kind, which callers take
// as a reason to do nothing.
template <typename T>
T* StateOf(Window* w) {
  return dynamic_cast<T*>(w->control.get());
}

// Reports a track bar event to the parent as WM_HSCROLL, with the code in the low word, the
// position in the high word and the track bar's handle in lParam. The window is looked up anew
// each time, so nothing is posted once it is gone or when it has no parent.
void NotifyTrackBar(HWND h, int code) {
  Window* w = FromHandle(h);
  if (!w || !w->parent) return;
  auto* slider = qobject_cast<QSlider*>(w->client.data());
  // sliderPosition is read rather than value because Qt emits actionTriggered after moving the
  // position but before updating the value.
  int pos = slider ? slider->sliderPosition() : 0;
  PostInput(w->parent, WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(h), CurrentKeyState());
}

class TrackBarWidget : public QSlider {
 public:
  TrackBarWidget(HWND h, QWidget* parent) : QSlider(Qt::Horizontal, parent), handle_(h) {
    setProperty("platformWindow", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(h)));
    setFocusPolicy(Qt::StrongFocus);
    setTracking(true);
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
      // Stays -1 for an action without a matching code, and then nothing is reported.
      int code = -1;
      switch (action) {
        case SliderSingleStepAdd: code = TB_LINEDOWN; break;
        case SliderSingleStepSub: code = TB_LINEUP; break;
        case SliderPageStepAdd: code = TB_PAGEDOWN; break;
        case SliderPageStepSub: code = TB_PAGEUP; break;
        case SliderToMinimum: code = TB_TOP; break;
        case SliderToMaximum: code = TB_BOTTOM; break;
        case SliderMove: code = TB_THUMBTRACK; break;
        default: break;
      }
      if (code >= 0) NotifyTrackBar(handle_, code);
    });
    // Only a press on the thumb itself sets this, so releasing after a click in the groove reports
    // no final thumb position.
    connect(this, &QAbstractSlider::sliderPressed, this, [this]() { dragging_ = true; });
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Qt handles the release first, so the position reported below is the final one. The parent
    // gets TB_THUMBPOSITION after a drag and then TB_ENDTRACK, which closes every release.
    QSlider::mouseReleaseEvent(e);
    if (dragging_) NotifyTrackBar(handle_, TB_THUMBPOSITION);
    dragging_ = false;
    NotifyTrackBar(handle_, TB_ENDTRACK);
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    QSlider::keyReleaseEvent(e);
    // Only the keys that can move the slider end a tracking sequence; releasing another key, such
    // as Tab, reports nothing.
    switch (e->key()) {
      case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
      case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
        NotifyTrackBar(handle_, TB_ENDTRACK);
        break;
      default:
        break;
    }
  }
  void wheelEvent(QWheelEvent* e) override {
    // The base class moves the slider first, so the notifications of the movement come before
    // TB_ENDTRACK.
    QSlider::wheelEvent(e);
    NotifyTrackBar(handle_, TB_ENDTRACK);
  }

 private:
  HWND handle_;
  bool dragging_ = false;
};

class StatusBarWidget : public QWidget {
 public:
  StatusBarWidget(HWND h, QWidget* parent) : QWidget(parent), handle_(h) {
    setProperty("platformWindow", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(h)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    Window* w = FromHandle(handle_);
    // Looked up at each paint, because the widget can outlive its state; without it only the
    // background is drawn.
    StatusBarState* s = w ? StateOf<StatusBarState>(w) : nullptr;
    QPainter p(this);
    p.fillRect(rect(), SystemColor(COLOR_BTNFACE));
    if (!s) return;
    int left = 0;
    for (std::size_t i = 0; i < s->edges.size(); ++i) {
      // Each part runs from the previous part's edge to its own, cut off at the bar's width.
      int right = s->edges[i] < 0 ? width() : std::min(s->edges[i], width());
      // Two pixels stay free between parts. With edges 100 and -1 in a bar 300 wide, the parts are
      // 98 pixels from 0 and 198 pixels from 100. The maximum keeps a very narrow part from
      // getting a negative width.
      QRect r(left, 2, std::max(0, right - left - 2), height() - 3);
      if (!s->noBorders[i]) {
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        // A one pixel outline drawn by QPainter reaches one pixel beyond the rectangle's size,
        // hence the -1 on the right and bottom.
        p.drawRect(r.adjusted(0, 0, -1, -1));
      }
      p.setPen(Qt::black);
      p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, ToQString(s->texts[i]));
      left = right;
    }
  }

 private:
  HWND handle_;
};

class ToolBarWidget : public QWidget {
 public:
  ToolBarWidget(HWND h, QWidget* parent) : QWidget(parent) {
    setProperty("platformWindow", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(h)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), SystemColor(COLOR_BTNFACE));
  }
};

// Adds up the widths of all items before the one asked for; an index past the end gives an empty
// rectangle. With the default sizes, a button, a separator with iBitmap 0 and a second button put
// the latter at x = 23 + 8 = 31, from y = 2 to 24.
RECT ItemRect(const ToolBarState& s, std::size_t index) {
  int x = 0;
  for (std::size_t i = 0; i < s.buttons.size(); ++i) {
    const TBBUTTON& b = s.buttons[i];
    // For a separator iBitmap is a width, not a picture index, and 0 or less means 8 pixels.
    int width = (b.fsStyle & TBSTYLE_SEP) ? (b.iBitmap > 0 ? b.iBitmap : 8) : s.buttonSize.cx;
    if (i == index) return RECT{x, kToolBarTop, x + width, kToolBarTop + s.buttonSize.cy};
    x += width;
  }
  return RECT{};
}

void LayoutToolBar(Window* w, ToolBarState& s) {
  for (std::size_t i = 0; i < s.buttons.size(); ++i) {
    // Separators have no widget to place, but ItemRect still counts their width for the buttons
    // after them.
    if (QToolButton* b = s.widgets[i]) {
      RECT r = ItemRect(s, i);
      b->setGeometry(r.left, r.top, r.Width(), r.Height());
      b->setIconSize(QSize(s.bitmapSize.cx, s.bitmapSize.cy));
    }
  }
  (void)w;
}

// Finds a button's index by its command id, or -1. Separators are passed over, and of several
// buttons with one id the first is found.
int FindButton(const ToolBarState& s, WPARAM id) {
  for (std::size_t i = 0; i < s.buttons.size(); ++i) {
    // The step through unsigned keeps a negative id from being sign-extended to 64 bits: -1
    // compares as 0xFFFFFFFF.
    if (!(s.buttons[i].fsStyle & TBSTYLE_SEP) && static_cast<WPARAM>(static_cast<unsigned>(s.buttons[i].idCommand)) == id) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Brings the widget in line with fsState, so it must run after each change of that field.
// Indeterminate overrules enabled, and checked and pressed look the same on the widget.
void ApplyButtonState(ToolBarState& s, std::size_t i) {
  QToolButton* b = s.widgets[i];
  if (!b) return;
  BYTE st = s.buttons[i].fsState;
  b->setEnabled((st & TBSTATE_ENABLED) && !(st & TBSTATE_INDETERMINATE));
  b->setCheckable(true);
  b->setChecked(st & (TBSTATE_CHECKED | TBSTATE_PRESSED));
}

// Returns true when the message was dealt with, even if it failed; failure shows in the result,
// which is 0 unless a case sets it. False leaves the message to the caller.
bool ToolBarProc(Window* w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  ToolBarState* s = StateOf<ToolBarState>(w);
  if (!s) return false;
  *result = 0;
  switch (msg) {
    // Accepted without effect, as the records are always read as TBBUTTON.
    case TB_BUTTONSTRUCTSIZE:
      return true;
    case TB_SETBITMAPSIZE:
      // The width is in the low word and the height in the high word: 0x000F0010 means 16 by 15.
      // TB_ADDBITMAP cuts its strip by this size, so it has to be set before pictures are added.
      s->bitmapSize = SIZE{LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam))};
      LayoutToolBar(w, *s);
      *result = 1;
      return true;
    case TB_SETBUTTONSIZE:
      s->buttonSize = SIZE{LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam))};
      LayoutToolBar(w, *s);
      *result = 1;
      return true;
    case TB_ADDBITMAP: {
      const auto* add = reinterpret_cast<const TBADDBITMAP*>(lParam);
      *result = -1;
      if (!add) return true;
      // The bitmap is taken from the program's resources by number. If it is not found or cannot
      // be decoded, the result stays -1 and no picture is added.
      HRSRC res = FindResource(static_cast<UINT>(add->nID), RT_BITMAP);
      HBITMAP bitmap = res ? CreateBitmapFromBmpFile(LockResource(res), SizeofResource(res)) : nullptr;
      if (!bitmap) return true;
      *result = static_cast<LRESULT>(s->images.size());
      // wParam is the number of pictures standing side by side in the strip; picture i starts at i
      // times the bitmap width, so with 16 pixels the third starts at 32. The limit bounds the
      // work for an absurd count.
      for (WPARAM i = 0; i < wParam && i < 4096; ++i) {
        QImage part = bitmap->image.copy(static_cast<int>(i) * s->bitmapSize.cx, 0, s->bitmapSize.cx, s->bitmapSize.cy)
                          .convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < part.height(); ++y) {
          auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
          for (int x = 0; x < part.width(); ++x) {
            // The alpha byte is left out of the comparison, and 0 is a fully transparent pixel;
            // this is why the part was converted to a format with alpha.
            if ((line[x] & 0xFFFFFF) == 0xC0C0C0) line[x] = 0;  // the standard mask colour
          }
        }
        s->images.push_back(part);
      }
      // The parts are copies of their own, so the strip can go.
      DeleteBitmap(bitmap);
      return true;
    }
    case TB_ADDBUTTONS: {
      const auto* records = reinterpret_cast<const TBBUTTON*>(lParam);
      if (!records) return true;
      HWND owner = w->parent;
      for (WPARAM i = 0; i < wParam && i < 4096; ++i) {
        // The record is copied, so the caller's array is not needed after the message.
        TBBUTTON b = records[i];
        s->buttons.push_back(b);
        // Stays null for a separator and is stored all the same, which keeps widgets in step with
        // buttons.
        QPointer<QToolButton> widget;
        if (!(b.fsStyle & TBSTYLE_SEP)) {
          widget = new QToolButton(w->client);
          widget->setAutoRaise(true);
          // A click must not take the keyboard focus from the window that has it.
          widget->setFocusPolicy(Qt::NoFocus);
          // The icon is set only here, so pictures must be added before the buttons that use them;
          // an index outside the list leaves the button without an icon.
          if (b.iBitmap >= 0 && static_cast<std::size_t>(b.iBitmap) < s->images.size()) {
            widget->setIcon(QIcon(QPixmap::fromImage(s->images[static_cast<std::size_t>(b.iBitmap)])));
          }
          int id = b.idCommand;
          HWND self = w->handle;
          // The handles and the id are captured by value, so a click does not depend on the tool
          // bar's state. With the widget as context, the connection ends when the widget is
          // destroyed.
          QObject::connect(widget, &QToolButton::clicked, widget, [owner, id, self]() {
            PostInput(owner, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(self), CurrentKeyState());
          });
          widget->show();
        }
        s->widgets.push_back(widget);
        // Reads the widget at the same index, so it has to follow both push_back calls.
        ApplyButtonState(*s, s->buttons.size() - 1);
      }
      LayoutToolBar(w, *s);
      *result = 1;
      return true;
    }
    case TB_BUTTONCOUNT:
      *result = static_cast<LRESULT>(s->buttons.size());
      return true;
    case TB_GETBUTTON:
      // wParam is the item's index here and in TB_GETITEMRECT, separators included, whereas the
      // state messages below take a command id.
      if (wParam < s->buttons.size() && lParam) {
        *reinterpret_cast<TBBUTTON*>(lParam) = s->buttons[wParam];
        *result = 1;
      }
      return true;
    case TB_GETITEMRECT:
      if (wParam < s->buttons.size() && lParam) {
        *reinterpret_cast<RECT*>(lParam) = ItemRect(*s, wParam);
        *result = 1;
      }
      return true;
    case TB_ENABLEBUTTON:
    case TB_CHECKBUTTON:
    case TB_PRESSBUTTON:
    case TB_INDETERMINATE: {
      int i = FindButton(*s, wParam);
      if (i < 0) return true;
      BYTE bit = msg == TB_ENABLEBUTTON ? TBSTATE_ENABLED
                 : msg == TB_CHECKBUTTON ? TBSTATE_CHECKED
                 : msg == TB_PRESSBUTTON ? TBSTATE_PRESSED
                                         : TBSTATE_INDETERMINATE;
      BYTE& st = s->buttons[static_cast<std::size_t>(i)].fsState;
      // A nonzero low word sets the bit and zero clears it, leaving the others alone: checking an
      // enabled button turns 4 into 5, and unchecking it gives 4 again.
      st = LOWORD(static_cast<std::uintptr_t>(lParam)) ? (st | bit) : (st & ~bit);
      ApplyButtonState(*s, static_cast<std::size_t>(i));
      *result = 1;
      return true;
    }
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONINDETERMINATE: {
      // The answer comes from the stored fsState, not from the widget; an unknown id answers 0.
      int i = FindButton(*s, wParam);
      if (i < 0) return true;
      BYTE bit = msg == TB_ISBUTTONENABLED ? TBSTATE_ENABLED
                 : msg == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED
                 : msg == TB_ISBUTTONPRESSED ? TBSTATE_PRESSED
                                             : TBSTATE_INDETERMINATE;
      *result = (s->buttons[static_cast<std::size_t>(i)].fsState & bit) ? 1 : 0;
      return true;
    }
    default:
      return false;
  }
}

// LPARAM is wider than int on 64-bit systems, so a plain cast could wrap round; 5000000000 becomes
// INT_MAX instead.
int ClampToInt(LPARAM v) { return static_cast<int>(std::clamp<LPARAM>(v, INT_MIN, INT_MAX)); }

bool TrackBarProc(Window* w, UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
  auto* slider = qobject_cast<QSlider*>(w->client.data());
  if (!slider) return false;
  // Keeps the slider's signals quiet until return, so changes made by the program are not reported
  // to the parent as if the user had made them.
  QSignalBlocker block(slider);
  *result = 0;
  switch (msg) {
    case TBM_GETPOS: *result = slider->sliderPosition(); return true;
    case TBM_GETRANGEMIN: *result = slider->minimum(); return true;
    case TBM_GETRANGEMAX: *result = slider->maximum(); return true;
    case TBM_GETPAGESIZE: *result = slider->pageStep(); return true;
    case TBM_GETLINESIZE: *result = slider->singleStep(); return true;
    case TBM_SETPOS: slider->setValue(ClampToInt(lParam)); return true;
    case TBM_SETRANGEMIN: slider->setMinimum(ClampToInt(lParam)); return true;
    case TBM_SETRANGEMAX: slider->setMaximum(ClampToInt(lParam)); return true;
    // The result is the previous page size, so it is read before the new one is set;
    // TBM_SETLINESIZE does the same.
    case TBM_SETPAGESIZE:
      *result = slider->pageStep();
      slider->setPageStep(ClampToInt(lParam));
      return true;
    case TBM_SETLINESIZE:
      *result = slider->singleStep();
      slider->setSingleStep(ClampToInt(lParam));
      return true;
    default:
      return false;
  }
}

bool StatusBarProc(Window* w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  StatusBarState* s = StateOf<StatusBarState>(w);
  if (!s) return false;
  *result = 0;
  switch (msg) {
    case SB_SETPARTS: {
      const int* edges = reinterpret_cast<const int*>(lParam);
      // Refuses a missing array and counts outside 1 to 256 with result 0, leaving the present
      // parts as they were.
      if (!edges || wParam == 0 || wParam > 256) return true;
      s->edges.assign(edges, edges + wParam);
      // Parts that remain keep their text and border setting; new ones start empty and with a
      // border.
      s->texts.resize(wParam);
      s->noBorders.resize(wParam, false);
      w->client->update();
      *result = 1;
      return true;
    }
    case SB_GETPARTS:
      *result = static_cast<LRESULT>(s->edges.size());
      // The array is optional. The result is the full number of parts, even when wParam allows
      // fewer edges to be copied.
      if (lParam) {
        int* out = reinterpret_cast<int*>(lParam);
        for (std::size_t i = 0; i < s->edges.size() && i < wParam; ++i) out[i] = s->edges[i];
      }
      return true;
    case SB_SETTEXTW: {
      // The low byte names the part and the bits above it carry the style: 0x0102 means part 2
      // without borders. 0xFF stands for the single text of a simple bar and goes to part 0.
      std::size_t part = wParam & 0xFF;
      if (part == 0xFF) part = 0;
      // Text set before any SB_SETPARTS creates one part over the whole width.
      if (s->edges.empty()) {
        s->edges.push_back(-1);
        s->texts.resize(1);
        s->noBorders.resize(1, false);
      }
      if (part >= s->texts.size()) return true;
      const auto* text = reinterpret_cast<const char16_t*>(lParam);
      s->texts[part] = text ? std::u16string(text) : std::u16string();
      s->noBorders[part] = (wParam & SBT_NOBORDERS) != 0;
      w->client->update();
      *result = 1;
      return true;
    }
    case SB_GETTEXTW: {
      std::size_t part = wParam & 0xFF;
      // lParam points to a std::u16string here, not to a character buffer as in Windows. Without
      // it the caller still gets the length.
      auto* out = reinterpret_cast<std::u16string*>(lParam);
      if (part < s->texts.size()) {
        if (out) *out = s->texts[part];
        *result = static_cast<LRESULT>(s->texts[part].size());
      }
      return true;
    }
    case WM_SIZE: {
      // The status bar places itself along the bottom of its parent.
      QWidget* parent = ClientOf(w->parent);
      // Without a parent area or a host widget there is nothing to place, but the message still
      // counts as handled.
      if (!parent || !w->host) return true;
      int height = w->host->fontMetrics().height() + 8;
      // The size carried by the message is ignored. With a font height of 16 in a parent of 400 by
      // 300, the bar is 24 high and starts at y = 276.
      QRect want(0, parent->height() - height, parent->width(), height);
      // Nothing is done when the bar is already in place, so repeated size messages cause no
      // further layout.
      if (w->host->geometry() != want) {
        w->host->setGeometry(want);
        Relayout(w);
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// Builds the outer host widget and, inside it, the client widget with the state that fits the
// window's kind. The procedures below cast to exactly these types, so the pairs must match. The
// handle must be set before the call, as the widgets store it; the host owns the client as its Qt
// parent.
HostWidget* CreateControlWidgets(Window* w, QWidget* parentClient) {
  auto* host = new HostWidget(w, parentClient);
  QWidget* client = nullptr;
  switch (w->kind) {
    case WindowKind::ToolBar:
      client = new ToolBarWidget(w->handle, host);
      w->control = std::make_unique<ToolBarState>();
      break;
    case WindowKind::TrackBar:
      client = new TrackBarWidget(w->handle, host);
      w->control = std::make_unique<TrackBarState>();
      break;
    case WindowKind::StatusBar:
      client = new StatusBarWidget(w->handle, host);
      w->control = std::make_unique<StatusBarState>();
      break;
    default:
      client = new QWidget(host);
      break;
  }
  w->client = client;
  return host;
}

// Hands a message to the procedure of the window's kind. False means that the kind has none or
// that it does not know the message.
bool ControlProc(Window* w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (w->kind) {
    case WindowKind::ToolBar: return ToolBarProc(w, msg, wParam, lParam, result);
    case WindowKind::TrackBar: return TrackBarProc(w, msg, wParam, lParam, result);
    case WindowKind::StatusBar: return StatusBarProc(w, msg, wParam, lParam, result);
    default: return false;
  }
}

// From here on StateOf gives null, so tool bar and status bar messages are no longer handled and a
// late paint draws only the background.
void DestroyControlState(Window* w) { w->control.reset(); }

}  // namespace platform::win
