/*
 * Checks scrolling through the messages a real window gets: steps derived from the extent, bars
 * that come and go, the limits of the offset and the wheel. The fixture lays an extent of 800 x
 * 600 under a window of 400 x 300, so both bars are there at the start. ScrollWindow joins the
 * window class and the scrolling class by passing its messages to ProcessScrollMessage and
 * supplying its handle.
 */
#include <gtest/gtest.h>

#include "player/window/scrolling_window.h"
#include "player/window/tests/support/window_test_support.h"

using namespace player;

namespace {

class ScrollWindow : public CWindowBase, public CScrollingWindow {
 public:
  int paints = 0;
  bool ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM w, LPARAM l, LRESULT& result, DWORD) override {
    return ProcessScrollMessage(hWnd, msg, w, l, result);
  }

 protected:
  HWND ScrollWindowHandle() const override { return m_hWnd; }
  void DoPaint(HDC) override { ++paints; }
};

class ScrollingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_test::EnsureWindowSystem();
    RECT r{0, 0, 400, 300};
    ASSERT_TRUE(view.Create(WindowClass{"ScrollTest"}, nullptr, &r, u"", 0, 0));
    view.SetScrollExtent(800, 600);
  }
  RECT Client() {
    RECT c;
    GetClientRect(view.m_hWnd, &c);
    return c;
  }
  bool HasBar(DWORD bit) { return (GetWindowLong(view.m_hWnd, GWL_STYLE) & static_cast<LONG>(bit)) != 0; }
  // The delta belongs in the high word of wParam; a negative one scrolls down.
  void Wheel(int delta) { SendMessage(view.m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), 0); }

  ScrollWindow view;
};

}  // namespace

TEST_F(ScrollingTest, DefaultStepsFollowTheExtent) {
  // A line is a hundredth of the extent and a page a tenth: 800 gives 8 and 80, 600 gives 6 and
  // 60.
  EXPECT_EQ(view.LineStepX(), 8);
  EXPECT_EQ(view.LineStepY(), 6);
  EXPECT_EQ(view.PageStepX(), 80);
  EXPECT_EQ(view.PageStepY(), 60);
  view.SetLineStep(1000, 3);
  // A step is cut to the extent, here from 1000 to 800.
  EXPECT_EQ(view.LineStepX(), 800);
  EXPECT_EQ(view.LineStepY(), 3);
  view.SetScrollExtent(50, 5);
  // A new extent replaces steps set by hand. 50 / 100 and 5 / 10 both come to 0 and are raised to
  // 1, as a step of 0 would never move.
  EXPECT_EQ(view.LineStepX(), 1);
  EXPECT_EQ(view.PageStepY(), 1);
}

TEST_F(ScrollingTest, BarsAppearAndPageDownStopsAtTheEnd) {
  EXPECT_TRUE(HasBar(WS_HSCROLL));
  EXPECT_TRUE(HasBar(WS_VSCROLL));
  RECT c = Client();
  // The bars take their room from the client area, so the limits below are worked out from its
  // measured size.
  EXPECT_LT(c.Width(), 400);
  EXPECT_LT(c.Height(), 300);
  // 20 pages are 1200 down and 1600 across, far beyond the extent, so the offset must stop at
  // extent less client size.
  for (int i = 0; i < 20; ++i) {
    SendMessage(view.m_hWnd, WM_VSCROLL, SB_PAGEDOWN, 0);
    SendMessage(view.m_hWnd, WM_HSCROLL, SB_PAGEDOWN, 0);
  }
  EXPECT_EQ(view.OffsetY(), 600 - c.Height());
  EXPECT_EQ(view.OffsetX(), 800 - c.Width());
  SendMessage(view.m_hWnd, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(view.OffsetY(), 0);
  SendMessage(view.m_hWnd, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(view.OffsetY(), 600 - c.Height());
  SendMessage(view.m_hWnd, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(view.OffsetY(), 600 - c.Height() - 6);
}

TEST_F(ScrollingTest, GrowingTheWindowRemovesBothBarsAndScrollsBack) {
  SendMessage(view.m_hWnd, WM_VSCROLL, SB_BOTTOM, 0);
  SendMessage(view.m_hWnd, WM_HSCROLL, SB_BOTTOM, 0);
  ASSERT_GT(view.OffsetX(), 0);
  // Just large enough without the bars, too small with them.
  MoveWindow(view.m_hWnd, 0, 0, 805, 605, true);
  // Each bar takes room that would make the other one necessary, so the fit has to be judged with
  // both gone.
  EXPECT_FALSE(HasBar(WS_HSCROLL));
  EXPECT_FALSE(HasBar(WS_VSCROLL));
  EXPECT_EQ(view.OffsetX(), 0);
  EXPECT_EQ(view.OffsetY(), 0);
  // Content that fits ignores every request.
  SendMessage(view.m_hWnd, WM_VSCROLL, SB_PAGEDOWN, 0);
  Wheel(-120);
  EXPECT_EQ(view.OffsetY(), 0);
}

TEST_F(ScrollingTest, WheelScrolling) {
  Wheel(-120);
  // A delta of 120 is one notch: 3 lines of 6.
  EXPECT_EQ(view.OffsetY(), 3 * 6);
  Wheel(120);
  EXPECT_EQ(view.OffsetY(), 0);
  // A fine wheel: one line step at once, the rest collects.
  Wheel(-10);
  // At 3 lines a notch, a delta of 10 is a quarter of a line, yet each one moves a full step of 6.
  // The later 20 brings the sum from -20 to 0 and moves nothing.
  EXPECT_EQ(view.OffsetY(), 6);
  Wheel(-10);
  EXPECT_EQ(view.OffsetY(), 12);
  Wheel(20);  // back to an empty accumulator, no step
  EXPECT_EQ(view.OffsetY(), 12);

  SetWheelScrollLines(WHEEL_PAGESCROLL);
  // The window takes over a changed line count when this message arrives, so it follows each
  // change.
  SendMessage(view.m_hWnd, WM_SETTINGCHANGE, 0, 0);
  SendMessage(view.m_hWnd, WM_VSCROLL, SB_TOP, 0);
  Wheel(-120);
  EXPECT_EQ(view.OffsetY(), 60);

  SetWheelScrollLines(1000);
  SendMessage(view.m_hWnd, WM_SETTINGCHANGE, 0, 0);
  Wheel(-120);
  // 1000 lines of 6 would be 6000, so the offset stops at the end.
  EXPECT_EQ(view.OffsetY(), 600 - Client().Height());
  SetWheelScrollLines(3);
}
