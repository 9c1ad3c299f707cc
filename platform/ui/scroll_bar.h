#pragma once
// A scroll bar control with full 32-bit ranges and the Windows scroll
// information rules: a range from min to max, a page, a position that
// stays within min .. max - (page - 1), and a track position while the thumb
// is dragged. The user's actions arrive as scroll codes through DoScroll;
// the position changes only when the program sets it (SetScrollInfo,
// SetPosition), as with a Windows scroll bar.

#include "platform/ui/control.h"

namespace platform::ui {

enum class TScrollBarKind { sbHorizontal, sbVertical };
enum class TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };

constexpr unsigned SIF_RANGE = 0x1;
constexpr unsigned SIF_PAGE = 0x2;
constexpr unsigned SIF_POS = 0x4;
constexpr unsigned SIF_DISABLENOSCROLL = 0x8;
constexpr unsigned SIF_TRACKPOS = 0x10;
constexpr unsigned SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct TScrollInfo {
  unsigned fMask = SIF_ALL;
  int nMin = 0;
  int nMax = 0;
  unsigned nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;
};

using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

class TScrollBar : public TWinControl {
 public:
  explicit TScrollBar(TComponent* AOwner);

  TScrollBarKind Kind() const { return kind_; }
  void SetKind(TScrollBarKind k);

  // The class library's properties.
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return pos_; }
  int PageSize() const { return static_cast<int>(page_); }
  void SetMin(int v) { SetParams(pos_, v, max_); }
  void SetMax(int v) { SetParams(pos_, min_, v); }
  void SetPosition(int v) { SetParams(v, min_, max_); }
  void SetPageSize(int v);
  void SetParams(int position, int min, int max);
  int SmallChange = 1;
  int LargeChange = 1;
  TScrollEvent OnScroll;
  TNotifyEvent OnChange;

  // The scroll information calls; SetScrollInfo gives the new position.
  int SetScrollInfo(const TScrollInfo& info, bool redraw = true);
  TScrollInfo GetScrollInfo() const;
  // The largest position: max - (page - 1), never below min.
  int MaxPosition() const;
  bool Tracking() const { return tracking_; }

  // A user action on the bar (arrows, track, thumb, keys). The default does
  // what the class library's bar does: it computes the new position from
  // the code, lets OnScroll change it and sets it.
  virtual void DoScroll(TScrollCode code);
  // Acts as the user would (tests, keyboard): runs DoScroll with the code;
  // for scTrack and scPosition the thumb is at trackPos.
  void ScrollAction(TScrollCode code, int trackPos = 0);

 protected:
  virtual void Change();

 private:
  void Sync();
  friend class ScrollBarWidget;
  TScrollBarKind kind_ = TScrollBarKind::sbHorizontal;
  int min_ = 0;
  int max_ = 100;
  unsigned page_ = 0;
  int pos_ = 0;
  int trackPos_ = 0;
  bool tracking_ = false;
  bool disabledForRange_ = false;
};

}  // namespace platform::ui
