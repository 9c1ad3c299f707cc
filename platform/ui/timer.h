#pragma once
// The class library's timer: ticks every Interval milliseconds while
// Enabled with an OnTimer handler; changing Interval, Enabled or OnTimer
// starts the wait anew. Ticks run on the user-interface thread inside the
// application's exception guard.

#include <memory>

#include "platform/ui/control.h"

namespace platform::ui {

namespace detail {
struct TimerImpl;
}

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned ms);
  void SetOnTimer(TNotifyEvent handler);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  // The timer is waiting for its next tick.
  bool Running() const;

 protected:
  virtual void Timer();

 private:
  void UpdateTimer();
  friend struct detail::TimerImpl;
  std::unique_ptr<detail::TimerImpl> impl_;
  bool enabled_ = true;
  unsigned interval_ = 1000;
  TNotifyEvent onTimer_;
};

}  // namespace platform::ui
