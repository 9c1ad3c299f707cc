// Scroll bars on QScrollBar, with the position kept by the program.

#include <QScrollBar>

#include <algorithm>

#include "platform/ui/internal.h"
#include "platform/ui/scroll_bar.h"

namespace platform::ui {

// Turns what the user does to a Qt scroll bar into scroll codes, while the position itself stays
// in TScrollBar. A Qt signal reaches the widget class, which picks a code and runs DoScroll in the
// guard; DoScroll works out a new place, lets OnScroll alter it and stores it by way of
// SetPosition, SetParams and SetScrollInfo, where the clamping is done. Sync then copies range,
// page and position to the widget with its signals blocked. During a thumb drag tracking_ is set
// and trackPos_ holds the thumb's place, which may differ from pos_ until the release.
class ScrollBarWidget : public detail::Host<QScrollBar> {
 public:
  explicit ScrollBarWidget(TWinControl* c) : Host<QScrollBar>(c, Qt::Horizontal) {
    setTracking(false);
    // Its menu would move the thumb past the program.
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { OnAction(action); });
    connect(this, &QAbstractSlider::sliderPressed, this, [this] {
      if (auto* bar = Bar()) {
        bar->tracking_ = true;
        bar->trackPos_ = sliderPosition();
      }
    });
    // The thumb is dragged: each move is a track code with the thumb's
    // place (Qt reports no action for it while its own tracking is off).
    connect(this, &QAbstractSlider::sliderMoved, this, [this](int at) {
      TScrollBar* bar = Bar();
      if (!bar || !bar->tracking_) return;
      bar->trackPos_ = at;
      detail::Run(bar, [bar] { bar->DoScroll(TScrollCode::scTrack); });
    });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
      TScrollBar* bar = Bar();
      if (!bar) return;
      TComponentRef<TScrollBar> ref(bar);
      const int at = sliderPosition();
      bar->trackPos_ = at;
      // tracking_ is still set here, so GetScrollInfo hands DoScroll the thumb's place and not
      // pos_.
      detail::Run(bar, [bar] { bar->DoScroll(TScrollCode::scPosition); });
      // A handler may have destroyed the bar, so the reference is asked before bar is touched
      // again.
      if (!ref) return;
      bar->tracking_ = false;
      detail::Run(bar, [bar] { bar->DoScroll(TScrollCode::scEndScroll); });
      // Sync leaves the widget's value alone during a drag; with tracking_ off it now puts the
      // thumb where pos_ ended up.
      if (ref) bar->Sync();
    });
  }

 private:
  TScrollBar* Bar() const { return static_cast<TScrollBar*>(control_); }
  void OnAction(int action) {
    TScrollBar* bar = Bar();
    if (!bar) return;
    TScrollCode code;
    switch (action) {
      case SliderSingleStepAdd: code = TScrollCode::scLineDown; break;
      case SliderSingleStepSub: code = TScrollCode::scLineUp; break;
      case SliderPageStepAdd: code = TScrollCode::scPageDown; break;
      case SliderPageStepSub: code = TScrollCode::scPageUp; break;
      case SliderToMinimum: code = TScrollCode::scTop; break;
      case SliderToMaximum: code = TScrollCode::scBottom; break;
      case SliderMove:
        bar->trackPos_ = sliderPosition();
        code = TScrollCode::scTrack;
        break;
      default: return;
    }
    // Only the program moves the position: Qt's own step is undone.
    if (action != SliderMove) setSliderPosition(bar->pos_);
    TComponentRef<TScrollBar> ref(bar);
    detail::Run(bar, [bar, code] { bar->DoScroll(code); });
    if (ref && action != SliderMove) ref->Sync();
  }
};

namespace {
QWidget* MakeScrollBar(TWinControl* c) { return new ScrollBarWidget(c); }
}  // namespace

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner, &MakeScrollBar) {
  Impl()->native = true;
  // The wheel over a bar goes to the control the bar belongs to, as the
  // window system sends it to the focused window.
  Impl()->wheelToParent = true;
  SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
  SetTabStop(true);
  Sync();
}

void TScrollBar::SetKind(TScrollBarKind k) {
  if (k == kind_) return;
  kind_ = k;
  if (auto* w = static_cast<QScrollBar*>(Widget())) {
    w->setOrientation(k == TScrollBarKind::sbVertical ? Qt::Vertical : Qt::Horizontal);
  }
  // Width and height change places, so a bar 121 wide becomes 121 high at the same corner.
  SetBounds(Left(), Top(), Height(), Width());
}

int TScrollBar::MaxPosition() const {
  // Pages 0 and 1 both take nothing off: max 100 gives 100, while page 10 gives 91. The sum is
  // done in 64 bits because the range may span all of int.
  const long long top = static_cast<long long>(max_) - std::max<long long>(static_cast<long long>(page_) - 1, 0);
  return static_cast<int>(std::max<long long>(min_, top));
}

int TScrollBar::SetScrollInfo(const TScrollInfo& info, bool redraw) {
  if (info.fMask & SIF_RANGE) {
    min_ = info.nMin;
    // A reversed range shrinks to the single value nMin, which keeps min_ <= max_ for the clamps
    // below.
    max_ = std::max(info.nMin, info.nMax);
  }
  // The order matters from here: the page is limited by the new range, and the position by both.
  const long long span = static_cast<long long>(max_) - min_ + 1;
  if (info.fMask & SIF_PAGE) page_ = static_cast<unsigned>(std::min<long long>(info.nPage, span));
  // The kept page is cut too when just the range shrinks: page 50 on a range of 0 to 9 becomes 10.
  page_ = static_cast<unsigned>(std::min<long long>(page_, span));
  if (info.fMask & SIF_POS) pos_ = info.nPos;
  pos_ = std::clamp(pos_, min_, MaxPosition());
  // Outside a drag the track position follows the position; during one it stays with the thumb.
  if (!tracking_) trackPos_ = pos_;
  // A bar that is not needed (the page covers the range) is disabled
  // instead of left active when asked; it comes back when needed.
  const bool needed = max_ > min_ && static_cast<long long>(page_) < span;
  if (info.fMask & SIF_DISABLENOSCROLL) {
    // disabledForRange_ marks a disabling done here, so a bar that was already disabled by the
    // program is not enabled again by a later call.
    if (!needed && Enabled()) {
      SetEnabled(false);
      disabledForRange_ = true;
    } else if (needed && disabledForRange_) {
      SetEnabled(true);
      disabledForRange_ = false;
    }
  } else if (disabledForRange_) {
    SetEnabled(true);
    disabledForRange_ = false;
  }
  Sync();
  if (redraw) Invalidate();
  return pos_;
}

TScrollInfo TScrollBar::GetScrollInfo() const {
  TScrollInfo info;
  info.fMask = SIF_ALL;
  info.nMin = min_;
  info.nMax = max_;
  info.nPage = page_;
  info.nPos = pos_;
  info.nTrackPos = tracking_ ? trackPos_ : pos_;
  return info;
}

void TScrollBar::SetPageSize(int v) {
  TScrollInfo info;
  info.fMask = SIF_PAGE;
  info.nPage = static_cast<unsigned>(std::max(0, v));
  SetScrollInfo(info);
}

void TScrollBar::SetParams(int position, int min, int max) {
  const int old = pos_;
  TScrollInfo info;
  info.fMask = SIF_RANGE | SIF_POS;
  info.nMin = min;
  info.nMax = max;
  info.nPos = position;
  SetScrollInfo(info);
  // Compared after clamping: with a largest position of 91, asking for 200 while at 91 raises no
  // Change.
  if (pos_ != old) Change();
}

void TScrollBar::Change() {
  if (OnChange) OnChange(this);
}

void TScrollBar::DoScroll(TScrollCode code) {
  // 64 bits, so that a step from near either end of int cannot overflow before it is clamped.
  long long next = pos_;
  switch (code) {
    case TScrollCode::scLineUp: next -= SmallChange; break;
    case TScrollCode::scLineDown: next += SmallChange; break;
    case TScrollCode::scPageUp: next -= LargeChange; break;
    case TScrollCode::scPageDown: next += LargeChange; break;
    case TScrollCode::scPosition:
    case TScrollCode::scTrack: next = GetScrollInfo().nTrackPos; break;
    case TScrollCode::scTop: next = min_; break;
    case TScrollCode::scBottom: next = max_; break;
    case TScrollCode::scEndScroll: break;
  }
  // OnScroll may see a place past MaxPosition, as scBottom offers max_ itself; SetPosition clamps
  // whatever the handler leaves. With max 100 and page 10, 100 is offered and 91 is stored.
  int scrollPos = static_cast<int>(std::clamp<long long>(next, min_, max_));
  if (OnScroll) OnScroll(this, code, scrollPos);
  SetPosition(scrollPos);
}

void TScrollBar::ScrollAction(TScrollCode code, int trackPos) {
  TComponentRef<TScrollBar> ref(this);
  const bool thumb = code == TScrollCode::scTrack || code == TScrollCode::scPosition;
  if (thumb) {
    // DoScroll reads the thumb's place through GetScrollInfo, which gives trackPos_ just while
    // tracking_ is set. After scTrack it stays set, until scPosition ends the drag.
    tracking_ = true;
    trackPos_ = std::clamp(trackPos, min_, MaxPosition());
  }
  Application().Guard(this, [this, code] { DoScroll(code); });
  if (!ref) return;
  if (code == TScrollCode::scPosition) tracking_ = false;
  if (!tracking_) trackPos_ = pos_;
  Sync();
}

void TScrollBar::Sync() {
  auto* w = static_cast<QScrollBar*>(Widget());
  if (!w) return;
  const QSignalBlocker block(w);
  w->setRange(min_, MaxPosition());
  // A page of 0 becomes a step of 1, and a page above the largest int is capped, since Qt takes an
  // int.
  w->setPageStep(static_cast<int>(std::clamp<unsigned>(page_, 1u, 0x7FFFFFFFu)));
  w->setSingleStep(std::max(1, SmallChange));
  // Setting the value during a drag would pull the thumb from under the mouse.
  if (!tracking_) w->setValue(pos_);
}

}  // namespace platform::ui
