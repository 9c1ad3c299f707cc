#pragma once
// Busy indication: the hourglass shows from the first unmatched BeginPause
// to the matching last EndPause. Begins nest; an end without a begin does
// nothing.

#include <functional>
#include <mutex>

class TPauseService {
 public:
  // The screen cursor numbers of the class library.
  static constexpr int crDefault = 0;
  static constexpr int crHourGlass = -11;

  TPauseService() = default;
  virtual ~TPauseService() = default;

  void BeginPause();
  void EndPause();
  int Count() const;

  // Where the screen cursor is set; the program connects the control layer.
  std::function<void(int)> SetScreenCursor;

 protected:
  virtual void DoBeginPause();
  virtual void DoEndPause();

 private:
  mutable std::mutex FLock;
  int FCount = 0;
};

// Begins a pause and ends it on every way out of the scope.
class TPauseScope {
 public:
  explicit TPauseScope(TPauseService& service) : FService(service) { FService.BeginPause(); }
  ~TPauseScope() { FService.EndPause(); }
  TPauseScope(const TPauseScope&) = delete;
  TPauseScope& operator=(const TPauseScope&) = delete;

 private:
  TPauseService& FService;
};
