/*
 * Loads tool-bar resources into a live control and reads the buttons back, to check how
 * LoadToolBarResource numbers images, sizes separators and reports a missing resource. The fixture
 * gives each of its tests a new bar in its own parent window, while the last test uses wrappers
 * that were never given a window.
 */
#include <gtest/gtest.h>

#include "platform/win/resources.h"
#include "player/window/player_resources.h"
#include "player/window/tests/support/window_test_support.h"
#include "player/window/tool_bar.h"

using namespace player;

namespace {

class ToolBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_test::EnsureWindowSystem();
    EnsurePlayerResources();
    RECT r{0, 0, 300, 100};
    parent.Create(WindowClass{"ToolBarParent"}, nullptr, &r, u"", 0, 0);
    bar.m_hWnd = CreateWindowEx(0, TOOLBARCLASSNAME, u"", 0x5600080C, 0, 0, 300, 30, parent.m_hWnd, 0xE800);
    // A fatal failure here keeps the test body from running with a null handle.
    ASSERT_TRUE(bar.m_hWnd);
  }
  struct Parent : CWindowBase {
    bool ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) override { return false; }
  } parent;
  CToolBarWrapper bar;
};

}  // namespace

TEST_F(ToolBarTest, PlayerToolBar) {
  ASSERT_EQ(LoadToolBarResource(bar.m_hWnd, kMainResourceId), 0);
  ASSERT_EQ(bar.ButtonCount(), 3);
  const int ids[] = {ID_PLAY, ID_TOOL_PAUSE, ID_TOOL_STOP};
  for (int i = 0; i < 3; ++i) {
    TBBUTTON b;
    ASSERT_TRUE(bar.GetButton(i, &b));
    EXPECT_EQ(b.iBitmap, i);
    EXPECT_EQ(b.idCommand, ids[i]);
    EXPECT_EQ(b.fsState, TBSTATE_ENABLED);
    RECT r;
    ASSERT_TRUE(bar.GetItemRect(i, &r));
    // A 16 by 15 image plus the 7 that the loader adds each way gives 23 by 22.
    EXPECT_EQ(r.Width(), 23);
    EXPECT_EQ(r.Height(), 22);
  }
}

TEST_F(ToolBarTest, LeadingSeparatorKeepsImageCounting) {
  static const std::uint16_t table[] = {1, 16, 15, 4, 0, ID_PLAY, 0, ID_TOOL_STOP};
  RegisterRawResource(RT_TOOLBAR, 901, table, sizeof table);
  HRSRC bitmap = FindResource(kMainResourceId, RT_BITMAP);
  // The loader uses one id for both table and bitmap, so the main picture is registered again
  // under 901.
  RegisterRawResource(RT_BITMAP, 901, LockResource(bitmap), SizeofResource(bitmap));
  ASSERT_EQ(LoadToolBarResource(bar.m_hWnd, 901), 0);
  ASSERT_EQ(bar.ButtonCount(), 4);
  TBBUTTON b;
  bar.GetButton(0, &b);
  EXPECT_EQ(b.fsStyle, TBSTYLE_SEP);
  EXPECT_EQ(b.idCommand, 0);
  bar.GetButton(1, &b);
  EXPECT_EQ(b.iBitmap, 0);
  EXPECT_EQ(b.idCommand, ID_PLAY);
  bar.GetButton(3, &b);
  // The stop button is the fourth entry but gets image 1, because separators use up no image.
  EXPECT_EQ(b.iBitmap, 1);
  RECT first, second;
  bar.GetItemRect(0, &first);
  bar.GetItemRect(1, &second);
  // A separator's iBitmap is its width, so the play button starts at 8.
  EXPECT_EQ(first.Width(), 8);
  EXPECT_EQ(second.left, 8);
}

TEST_F(ToolBarTest, MissingResourceLeavesTheBarEmpty) {
  EXPECT_EQ(static_cast<std::uint32_t>(LoadToolBarResource(bar.m_hWnd, 999)), 0x80070716u);
  EXPECT_EQ(bar.ButtonCount(), 0);
}

TEST(ControlWrappers, WithoutAWindowNothingHappens) {
  CTrackBarWrapper slider;
  CStatusBarWrapper status;
  CToolBarWrapper bar;
  slider.SetPos(5);
  slider.Enable(true);
  EXPECT_EQ(slider.GetPos(), 0);
  EXPECT_FALSE(status.SetText(0, u"Playing"));
  EXPECT_EQ(bar.ButtonCount(), 0);
}
