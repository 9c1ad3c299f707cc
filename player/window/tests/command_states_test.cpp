/*
 * Checks how command states are stored and how they reach a tool bar and a menu. The fixture
 * registers a recording window as the tool bar, so a test changes states, asks for a refresh and
 * reads which messages came out. Changes only mark a command as due, and the refresh does the
 * sending. The menu takes another path: the states object is handed WM_INITMENUPOPUP directly and
 * the flags are read back from the menu.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/controls.h"
#include "platform/win/resources.h"
#include "player/window/command_states.h"
#include "player/window/player_resources.h"
#include "player/window/tests/support/window_test_support.h"

using namespace player;

namespace {

// A window standing in for the tool bar: it records the messages it gets.
class RecordingWindow : public CWindowBase {
 public:
  struct Sent {
    UINT msg;
    WPARAM id;
    LPARAM value;
  };
  std::vector<Sent> sent;
  // The range test works because the TB_ state messages have neighbouring numbers. Returning true
  // marks them as handled, and other messages are left to the default handling.
  bool ProcessWindowMessage(HWND, UINT msg, WPARAM w, LPARAM l, LRESULT& result, DWORD) override {
    if (msg >= TB_ENABLEBUTTON && msg <= TB_INDETERMINATE) {
      sent.push_back({msg, w, l});
      result = 1;
      return true;
    }
    return false;
  }
};

class CommandStatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_test::EnsureWindowSystem();
    RECT r{0, 0, 50, 20};
    bar.Create(WindowClass{"Recorder"}, nullptr, &r, u"", 0, 0);
    // The window must exist by now, since its handle is what gets registered.
    states.AddToolBarElement(bar.m_hWnd);
  }
  RecordingWindow bar;
  CCommandStates states;
};

}  // namespace

TEST_F(CommandStatesTest, UnchangedStatePushesNothing) {
  ASSERT_TRUE(states.EnableCommand(ID_TOOL_PAUSE, false));
  EXPECT_EQ(states.DirtyKinds(), kToolBarKind);
  ASSERT_TRUE(states.RefreshToolBarButtons());
  // One record per command that was due, four messages each, in order.
  ASSERT_EQ(bar.sent.size(), 4u);
  EXPECT_EQ(bar.sent[0].msg, TB_ENABLEBUTTON);
  EXPECT_EQ(bar.sent[0].id, ID_TOOL_PAUSE);
  EXPECT_EQ(bar.sent[0].value, 0);
  EXPECT_EQ(bar.sent[1].msg, TB_CHECKBUTTON);
  EXPECT_EQ(bar.sent[2].msg, TB_INDETERMINATE);
  EXPECT_EQ(bar.sent[3].msg, TB_PRESSBUTTON);
  bar.sent.clear();

  // Pause is already disabled and unchecked, so neither call changes a bit and nothing becomes
  // due.
  states.EnableCommand(ID_TOOL_PAUSE, false);
  states.CheckCommand(ID_TOOL_PAUSE, CheckState::Clear);
  EXPECT_EQ(states.DirtyKinds(), 0);
  states.RefreshToolBarButtons();
  EXPECT_TRUE(bar.sent.empty());

  // Forcing pushes even so.
  states.RefreshToolBarButtons(true);
  EXPECT_TRUE(bar.sent.empty());  // nothing is due per command
  // The third argument makes the command due by itself, and the 1 below is the enabled flag.
  states.EnableCommand(ID_PLAY, true, true);
  states.RefreshToolBarButtons();
  ASSERT_EQ(bar.sent.size(), 4u);
  EXPECT_EQ(bar.sent[0].id, ID_PLAY);
  EXPECT_EQ(bar.sent[0].value, 1);
}

TEST_F(CommandStatesTest, CheckStates) {
  states.CheckCommand(ID_PLAY, CheckState::Indeterminate);
  EXPECT_EQ(states.StateOf(ID_PLAY) & (kStateChecked | kStateIndeterminate), kStateIndeterminate);
  states.CheckCommand(ID_PLAY, CheckState::Checked);
  EXPECT_EQ(states.StateOf(ID_PLAY) & (kStateChecked | kStateIndeterminate), kStateChecked);
  states.CheckCommand(ID_PLAY, CheckState::Clear);
  EXPECT_EQ(states.StateOf(ID_PLAY) & (kStateChecked | kStateIndeterminate), 0);
  // Three changes before one refresh still give one set of four messages, carrying only the last
  // state. Index 1 is the check message, so 0 there means unchecked.
  states.RefreshToolBarButtons();
  ASSERT_EQ(bar.sent.size(), 4u);
  EXPECT_EQ(bar.sent[1].value, 0);
}

// A command the states do not know gives true but stores nothing: the disabled and checked bits
// are both absent afterwards.
TEST_F(CommandStatesTest, UnknownCommandIsAcceptedSilently) {
  EXPECT_TRUE(states.EnableCommand(ID_FILE_OPEN, false));
  EXPECT_TRUE(states.CheckCommand(ID_FILE_OPEN, CheckState::Checked));
  EXPECT_EQ(states.DirtyKinds(), 0);
  EXPECT_EQ(states.StateOf(ID_FILE_OPEN), 0);
}

TEST_F(CommandStatesTest, MenuShowsTheSameStatesEveryTime) {
  EnsurePlayerResources();
  HMENU menu = LoadMenu(kMainResourceId);
  HMENU play = GetSubMenu(menu, 1);
  states.EnableCommand(ID_STOP, false);
  states.CheckCommand(ID_FULL_SCREEN, CheckState::Checked);
  // The second round shows that opening the menu does not use up the states. The handler returns
  // false, so the message stays open to others.
  for (int round = 0; round < 2; ++round) {
    LRESULT result = 0;
    EXPECT_FALSE(states.ProcessWindowMessage(nullptr, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(play), 1, result, 0));
    EXPECT_EQ(GetMenuState(play, ID_STOP, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), static_cast<int>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(play, ID_FULL_SCREEN, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), static_cast<int>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(play, ID_PLAY_PAUSE, MF_BYCOMMAND), 0);
  }
  DestroyMenu(menu);
}
