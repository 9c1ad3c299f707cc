// Timers on Qt timers; ticks go through the application's guard.

#include <QTimer>

#include "platform/ui/internal.h"
#include "platform/ui/timer.h"

namespace platform::ui {

namespace detail {
struct TimerImpl {
  QTimer timer;
};
}  // namespace detail

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), impl_(std::make_unique<detail::TimerImpl>()) {
  detail::EnsureApplication();
  impl_->timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&impl_->timer, &QTimer::timeout, [this] {
    TComponentRef<TTimer> self(this);
    Application().Guard(this, [this] { Timer(); });
    (void)self;
  });
}

TTimer::~TTimer() {
  BeginDestroy();
  impl_->timer.stop();
}

void TTimer::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned ms) {
  if (ms == interval_) return;
  interval_ = ms;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  UpdateTimer();
}

bool TTimer::Running() const { return impl_->timer.isActive(); }

void TTimer::UpdateTimer() {
  // Any change starts the wait anew, as killing and setting the timer does.
  impl_->timer.stop();
  if (enabled_ && interval_ != 0 && onTimer_) impl_->timer.start(static_cast<int>(std::min(interval_, 0x7FFFFFFFu)));
}

void TTimer::Timer() {
  if (onTimer_) {
    TNotifyEvent handler = onTimer_;  // the handler may replace itself
    handler(this);
  }
}

}  // namespace platform::ui
