/*
 * Drives the player's main frame inside the test process, without a user. Tests write small movies
 * to a temporary folder, open them through the frame and send it the messages that menus, keys and
 * the slider would cause. Results are read back from the movie's controller, the status bar, the
 * stored command states and the windows themselves. Sent messages are finished when the call
 * returns, while playback, repeats and posted messages need the message loop, which the tests
 * pump. Options must be set before the step that uses them, and those that hide parts before the
 * frame is created.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/text/codepage.h"
#include "platform/win/controls.h"
#include "player/window/player_app.h"
#include "player/window/player_resources.h"
#include "player/window/tests/support/window_test_support.h"

using namespace player;
using window_test::Bytes;

TEST(FormatPlayTime, Texts) {
  // Milliseconds are cut off, not rounded: 999 gives 00:00. Hours appear only when needed and are
  // padded only after a day count, so 3600000 is 1:00:00 but 90061000 (one day, hour, minute and
  // second) is 1.01:01:01. The last case, the largest 32-bit count times 65535, needs 64-bit
  // arithmetic throughout.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "00:00"},           {999, "00:00"},         {65000, "01:05"},          {3599999, "59:59"},
      {3600000, "1:00:00"},   {3725000, "1:02:05"},   {36000000, "10:00:00"},    {86399999, "23:59:59"},
      {86400000, "1.00:00:00"}, {90061000, "1.01:01:01"}, {0xFFFFFFFFull * 65535, "3257762.12:27:57"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(FormatPlayTime(ms), text) << ms;
}

namespace {

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_test::EnsureWindowSystem();
    // Exceptions thrown in window handlers go to the frame, which shows the box. The lambda holds
    // this fixture, so TearDown has to remove it before the fixture is gone.
    SetDispatchExceptionHandler([this](HWND, const std::exception* e) { app.m_frame.OnHandlerException(e); });
  }
  void TearDown() override { SetDispatchExceptionHandler(nullptr); }

  // Kept out of SetUp so that a test can first change app.m_options, which decides which parts the
  // frame creates.
  void CreateFrame() {
    ASSERT_TRUE(app.m_frame.CreateFrame(LoadMenu(kMainResourceId)));
    ShowWindow(frame().m_hWnd, SW_SHOW);
  }
  CMainFrame& frame() { return app.m_frame; }
  std::string Write(const std::string& name, const Bytes& bytes) { return folder.Write(name, bytes); }
  // A movie of 50 s that plays in time.
  std::string LongMovie() { return Write("long.qmv", window_test::ColourMovie(64, 48, 0x00FF00, 50, 100)); }
  // Nothing when no controller exists (a stopped or closed movie).
  std::optional<PlaybackState> State() {
    CMovie* m = frame().OpenedMovie();
    if (m && m->Controller()) return m->Controller()->State();
    return std::nullopt;
  }
  void Command(UINT id) { SendMessage(frame().m_hWnd, WM_COMMAND, id, 0); }
  // Sends the scroll message to the tool bar with the slider's handle in lParam. It does not move
  // the slider, so tests that seek set TBM_SETPOS first.
  void Slider(int code) {
    SendMessage(frame().ToolBar(), WM_HSCROLL, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(frame().Slider()));
  }
  bool Pump(const std::function<bool()>& done) { return window_test::PumpUntil(done, 5000, &app.m_loop); }
  std::u16string Status(int part) { return frame().StatusText(part); }
  // Both helpers read the stored states, not the buttons, so a test runs OnIdle first to bring
  // them up to date.
  bool Enabled(std::uint16_t id) { return !(frame().m_commandStates.StateOf(id) & kStateDisabled); }
  bool Checked(std::uint16_t id) { return (frame().m_commandStates.StateOf(id) & kStateChecked) != 0; }

  // Members are destroyed in reverse order, so the app and its open movie go before the folder
  // that holds the movie files.
  movie_test::CTempFolder folder;
  CPlayerApp app;
};

}  // namespace

TEST_F(FrameTest, StatusTextsAndCommandStates) {
  CreateFrame();
  frame().OnIdle();
  EXPECT_EQ(Status(0), u"");
  EXPECT_EQ(Status(1), u"");
  for (std::uint16_t id : {ID_FILE_CLOSE, ID_PLAY_PAUSE, ID_STOP, ID_PLAY, ID_TOOL_PAUSE, ID_TOOL_STOP}) {
    EXPECT_FALSE(Enabled(id)) << id;
  }
  EXPECT_FALSE(Checked(ID_FULL_SCREEN));

  frame().OpenMovieFile(LongMovie());
  ASSERT_TRUE(frame().OpenedMovie());
  EXPECT_EQ(GetWindowText(frame().m_hWnd), u"long.qmv - Quillmot Player");
  EXPECT_EQ(State(), PlaybackState::Playing);
  // The status texts are already right here, before OnIdle. Only the command states wait for it.
  EXPECT_EQ(Status(0), u"Playing");
  EXPECT_EQ(Status(1), u"00:00 / 00:50");
  frame().OnIdle();
  for (std::uint16_t id : {ID_FILE_CLOSE, ID_PLAY_PAUSE, ID_STOP, ID_PLAY, ID_TOOL_PAUSE, ID_TOOL_STOP}) {
    EXPECT_TRUE(Enabled(id)) << id;
  }
  EXPECT_TRUE(Checked(ID_PLAY));
  EXPECT_FALSE(Checked(ID_TOOL_PAUSE));
  EXPECT_FALSE(Checked(ID_TOOL_STOP));
  // Asks the button itself, which shows that the state was also pushed to the tool bar.
  EXPECT_EQ(SendMessage(frame().ToolBar(), TB_ISBUTTONCHECKED, ID_PLAY), 1);

  Command(ID_PLAY_PAUSE);
  EXPECT_EQ(State(), PlaybackState::Paused);
  EXPECT_EQ(Status(0), u"Paused");
  frame().OnIdle();
  EXPECT_FALSE(Checked(ID_PLAY));
  EXPECT_TRUE(Checked(ID_TOOL_PAUSE));

  Command(ID_STOP);
  EXPECT_EQ(Status(0), u"Stopped");
  frame().OnIdle();
  // A stopped movie can only be played again: Stop and Pause are disabled, Play stays enabled, and
  // the Stop button shows as checked.
  EXPECT_FALSE(Enabled(ID_STOP));
  EXPECT_FALSE(Enabled(ID_TOOL_PAUSE));
  EXPECT_TRUE(Enabled(ID_PLAY));
  EXPECT_TRUE(Checked(ID_TOOL_STOP));
  EXPECT_EQ(SendMessage(frame().ToolBar(), TB_ISBUTTONENABLED, ID_TOOL_PAUSE), 0);

  Command(ID_FULL_SCREEN);
  frame().OnIdle();
  EXPECT_TRUE(Checked(ID_FULL_SCREEN));
  Command(ID_FULL_SCREEN);
  frame().OnIdle();
  EXPECT_FALSE(Checked(ID_FULL_SCREEN));
}

TEST_F(FrameTest, SliderDragProtocol) {
  CreateFrame();
  frame().OpenMovieFile(LongMovie());
  HWND slider = frame().Slider();
  // The slider counts milliseconds: 50 s give 50000, and a page is a twentieth of that, 2500.
  ASSERT_EQ(SendMessage(slider, TBM_GETRANGEMAX), 50000);
  ASSERT_EQ(SendMessage(slider, TBM_GETLINESIZE), 1000);
  ASSERT_EQ(SendMessage(slider, TBM_GETPAGESIZE), 2500);

  // While playing: paused during the drag, playing again at its end.
  SendMessage(slider, TBM_SETPOS, 1, 20000);
  Slider(TB_THUMBTRACK);
  EXPECT_TRUE(frame().IsDragging());
  EXPECT_EQ(State(), PlaybackState::Paused);
  // The position is in ticks of 10 ms, so slider value 20000 becomes tick 2000.
  EXPECT_EQ(frame().OpenedMovie()->Position(), 2000u);
  // The pause during a drag is internal: the status text and the Play button go on showing a
  // playing movie.
  frame().UpdateStatus();
  EXPECT_EQ(Status(0), u"Playing");
  frame().OnIdle();
  EXPECT_TRUE(Checked(ID_PLAY));
  // The second tracking message finds the movie already paused. The drag must still remember that
  // it was playing, or its end would not resume it.
  Slider(TB_THUMBTRACK);
  Slider(TB_ENDTRACK);
  EXPECT_FALSE(frame().IsDragging());
  EXPECT_EQ(State(), PlaybackState::Playing);

  // An end of tracking without a drag (a key at the end of the range, a
  // right click) leaves a paused movie paused.
  Command(ID_PLAY_PAUSE);
  Slider(TB_ENDTRACK);
  EXPECT_EQ(State(), PlaybackState::Paused);
  Command(ID_PLAY_PAUSE);

  // While paused: seeks and stays paused.
  Command(ID_TOOL_PAUSE);
  SendMessage(slider, TBM_SETPOS, 1, 30000);
  // A page step seeks just as a thumb drag does: 30000 ms is tick 3000.
  Slider(TB_PAGEDOWN);
  Slider(TB_ENDTRACK);
  EXPECT_EQ(State(), PlaybackState::Paused);
  EXPECT_EQ(frame().OpenedMovie()->Position(), 3000u);

  // Released at the very end while playing: starts again from the beginning.
  Command(ID_PLAY);
  SendMessage(slider, TBM_SETPOS, 1, 50000);
  Slider(TB_THUMBTRACK);
  Slider(TB_ENDTRACK);
  EXPECT_EQ(State(), PlaybackState::Playing);
  // The movie is 5000 ticks long, so a smaller position shows that it left the end.
  EXPECT_LT(frame().OpenedMovie()->Position(), 5000u);
}

TEST_F(FrameTest, KeysAndFullScreen) {
  CreateFrame();
  frame().OpenMovieFile(LongMovie());
  HWND view = frame().View().m_hWnd;
  // Builds the message by hand and gives it straight to PreTranslateMessage. The result tells
  // whether the frame took the key.
  auto key = [&](UINT msg, UINT vk, DWORD state) {
    MSG m;
    m.hwnd = view;
    m.message = msg;
    m.wParam = vk;
    // Bit 29 of lParam is how Windows marks a key pressed with Alt held.
    m.lParam = (state & MK_ALT) ? (1 << 29) : 0;
    m.keyState = state;
    return frame().PreTranslateMessage(&m);
  };
  EXPECT_FALSE(key(WM_KEYDOWN, VK_ESCAPE, 0));  // nothing outside full screen
  EXPECT_TRUE(key(WM_SYSKEYDOWN, VK_RETURN, MK_ALT));
  EXPECT_TRUE(frame().IsFullScreen());
  EXPECT_EQ(GetMenu(frame().m_hWnd), nullptr);
  // Full screen clears the style bits in this mask. The full style expected after leaving it
  // contains them again, with WS_VISIBLE left out of that comparison because the frame is shown.
  EXPECT_EQ(GetWindowLong(frame().m_hWnd, GWL_STYLE) & 0x00CC0000, 0);
  EXPECT_FALSE(GetWindowLong(frame().ToolBar(), GWL_STYLE) & static_cast<LONG>(WS_VISIBLE));
  EXPECT_TRUE(key(WM_KEYDOWN, VK_ESCAPE, 0));
  EXPECT_FALSE(frame().IsFullScreen());
  EXPECT_NE(GetMenu(frame().m_hWnd), nullptr);
  EXPECT_EQ(GetWindowLong(frame().m_hWnd, GWL_STYLE) & ~static_cast<LONG>(WS_VISIBLE), 0x06CF0000);
  EXPECT_TRUE(GetWindowLong(frame().ToolBar(), GWL_STYLE) & static_cast<LONG>(WS_VISIBLE));
  EXPECT_TRUE(key(WM_KEYDOWN, VK_F12, 0));
  EXPECT_TRUE(frame().IsFullScreen());
  EXPECT_TRUE(key(WM_KEYDOWN, VK_F12, 0));
  EXPECT_FALSE(frame().IsFullScreen());
  EXPECT_FALSE(key(WM_KEYDOWN, VK_RETURN, 0));  // Enter alone is no accelerator

  // Space and the media key both toggle, so the second undoes the first. The period key stops the
  // movie.
  EXPECT_TRUE(key(WM_KEYDOWN, VK_SPACE, 0));
  EXPECT_EQ(State(), PlaybackState::Paused);
  EXPECT_TRUE(key(WM_KEYDOWN, VK_MEDIA_PLAY_PAUSE, 0));
  EXPECT_EQ(State(), PlaybackState::Playing);
  EXPECT_TRUE(key(WM_KEYDOWN, VK_OEM_PERIOD, 0));
  EXPECT_EQ(State(), std::nullopt);  // stopped: no controller
}

TEST_F(FrameTest, ClicksOnThePictureTogglePlayAndPause) {
  CreateFrame();
  frame().OpenMovieFile(LongMovie());
  HWND view = frame().View().m_hWnd;
  // A double click arrives as two presses.
  SendMessage(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(frame().View().OriginX(), frame().View().OriginY()));
  EXPECT_EQ(State(), PlaybackState::Paused);
  // Each press toggles by itself, so a double click ends in the state it began with.
  SendMessage(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(frame().View().OriginX(), frame().View().OriginY()));
  EXPECT_EQ(State(), PlaybackState::Playing);
}

TEST_F(FrameTest, RepeatStartsAgainAfterStop) {
  app.m_options.repeat = true;
  CreateFrame();
  frame().OpenMovieFile(LongMovie());
  Command(ID_STOP);
  // The restart is awaited through the message loop, not expected as soon as the stop command
  // returns.
  EXPECT_TRUE(Pump([&] { return State() == PlaybackState::Playing; }));
}

TEST_F(FrameTest, RepeatRunsAShortMovieAgainAndAgain) {
  app.m_options.repeat = true;
  CreateFrame();
  frame().OpenMovieFile(Write("short.qmv", window_test::ColourMovie(64, 48, 0x00FF00, 3, 2)));
  int ends = 0;
  std::uint32_t last = 0;
  EXPECT_TRUE(Pump([&] {
    std::uint32_t now = frame().OpenedMovie()->Position();
    // A position lower than the one before means the movie began again. Reading 4, 5, 0 counts one
    // end, and two are needed to show that repeating goes on.
    if (now < last) ++ends;
    last = now;
    return ends >= 2;
  }));
}

TEST_F(FrameTest, FailedOpenKeepsThePreviousMovie) {
  window_test::CBoxRecorder boxes;
  CreateFrame();
  frame().OpenMovieFile(LongMovie());
  CMovie* before = frame().OpenedMovie();
  // A hundred letters are no movie, so the open fails. The same movie pointer, state and title
  // afterwards show that the old movie is given up only once a new one has loaded.
  frame().OpenMovieFile(Write("notes.txt", Bytes(100, 'a')));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, u"Unknown error 0x80041001");
  EXPECT_EQ(boxes.boxes[0].caption, u"Error");
  // The mask keeps only the icon bits of the box type, so the choice of buttons does not matter
  // here.
  EXPECT_EQ(boxes.boxes[0].type & 0xF0, MB_ICONERROR);
  EXPECT_EQ(frame().OpenedMovie(), before);
  EXPECT_EQ(State(), PlaybackState::Playing);
  EXPECT_EQ(GetWindowText(frame().m_hWnd), u"long.qmv - Quillmot Player");

  frame().OpenMovieFile(folder.Path() + "/missing.qmv");
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(frame().OpenedMovie(), before);
}

TEST_F(FrameTest, MovieThatCannotStartIsClosedBeforeTheBox) {
  window_test::CBoxRecorder boxes;
  CreateFrame();
  // This file fails when playback is to start, not when it is read as a movie. The frame must
  // therefore take back what it opened: the movie, the title and the slider.
  frame().OpenMovieFile(Write("broken.qmv", window_test::BrokenMovie()));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, u"Unknown error 0x80041002");
  EXPECT_EQ(boxes.boxes[0].caption, u"Error");
  EXPECT_EQ(frame().OpenedMovie(), nullptr);
  EXPECT_EQ(frame().Movie(), nullptr);
  EXPECT_EQ(GetWindowText(frame().m_hWnd), u"Quillmot Player");
  EXPECT_FALSE(IsWindowEnabled(frame().Slider()));
}

TEST_F(FrameTest, FailureInAHandlerShowsTheBoxAndStopsTheMovie) {
  window_test::CBoxRecorder boxes;
  app.m_options.repeat = true;
  CreateFrame();
  frame().OpenMovieFile(LongMovie());
  struct Thrower : CWindowBase {
    bool ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT&, DWORD) override {
      // A window other than the frame throws, so the box can only come through the dispatch
      // exception handler set in SetUp.
      if (msg == WM_USER + 9) throw CWin32Exception(E_BAD_UPDATE_DATA);
      return false;
    }
  } thrower;
  RECT r{0, 0, 10, 10};
  thrower.Create(WindowClass{"Thrower"}, nullptr, &r, u"", 0, 0);
  // Posted, not sent, so that the exception arises while the loop dispatches the message.
  PostMessage(thrower.m_hWnd, WM_USER + 9);
  window_test::PumpPending(&app.m_loop);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, u"Unknown error 0x80042001");
  EXPECT_EQ(boxes.boxes[0].caption, u"Error");
  EXPECT_EQ(State(), std::nullopt);
  // Left stopped even with repeat.
  window_test::PumpUntil([] { return false; }, 100, &app.m_loop);
  // The condition above is never true, so the loop ran for its full time and a pending repeat had
  // its chance to restart the movie.
  EXPECT_EQ(State(), std::nullopt);
  EXPECT_TRUE(IsWindow(frame().m_hWnd));
  // Stopping by hand afterwards repeats as before.
  Command(ID_PLAY);
  // The failure held back only its own repeat: a normal stop starts the movie again.
  Command(ID_STOP);
  EXPECT_TRUE(Pump([&] { return State() == PlaybackState::Playing; }));
}

TEST_F(FrameTest, CloseReturnsToTheLogo) {
  CreateFrame();
  frame().OpenMovieFile(LongMovie());
  Command(ID_FILE_CLOSE);
  EXPECT_EQ(frame().OpenedMovie(), nullptr);
  EXPECT_EQ(GetWindowText(frame().m_hWnd), u"Quillmot Player");
  EXPECT_EQ(Status(0), u"");
  EXPECT_EQ(Status(1), u"");
  // With no movie there is no surface to draw, and the view has its logo instead.
  EXPECT_EQ(frame().GetSurface(), nullptr);
  EXPECT_NE(frame().View().Logo(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(frame().Slider()));
  EXPECT_EQ(SendMessage(frame().Slider(), TBM_GETPOS), 0);
}

// The position slider had the focus when closing the movie disabled it, or
// full screen hid it: the view has the focus then, and the keys.
TEST_F(FrameTest, TheViewTakesTheFocusFromADisabledOrHiddenSlider) {
  CreateFrame();
  const struct {
    const char* title;
    UINT command;
  } cases[] = {{"closing the movie", ID_FILE_CLOSE}, {"full screen", ID_FULL_SCREEN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // Opened anew in each round, because the first case closes the movie and a disabled slider
    // could not take the focus.
    frame().OpenMovieFile(LongMovie());
    SetFocus(frame().Slider());
    ASSERT_EQ(GetFocus(), frame().Slider());
    Command(c.command);
    EXPECT_EQ(GetFocus(), frame().View().m_hWnd);
    // Leaves the frame in its normal layout again after the full screen case.
    if (frame().IsFullScreen()) Command(ID_FULL_SCREEN);
  }
}

TEST_F(FrameTest, ExitCommandClosesTheWindowAndEndsTheLoop) {
  CreateFrame();
  frame().OpenMovieFile(LongMovie());
  Command(ID_APP_EXIT);
  // The command was sent before the loop ran, so Run has to end on what the command left behind,
  // with 1 as its result.
  EXPECT_EQ(app.m_loop.Run(), 1);
  EXPECT_FALSE(IsWindow(frame().m_hWnd));
  EXPECT_EQ(frame().OpenedMovie(), nullptr);
}

TEST_F(FrameTest, HiddenPartsAreLeftOutAndTheirOperationsDoNothing) {
  app.m_options.hideToolBar = true;
  app.m_options.hideStatusBar = true;
  app.m_options.hideMenu = true;
  CreateFrame();
  EXPECT_EQ(frame().ToolBar(), nullptr);
  EXPECT_EQ(frame().Slider(), nullptr);
  EXPECT_EQ(frame().StatusBar(), nullptr);
  EXPECT_EQ(GetMenu(frame().m_hWnd), nullptr);
  frame().OpenMovieFile(LongMovie());
  EXPECT_EQ(State(), PlaybackState::Playing);
  // With the tool bar, slider and status bar all null, updating the status, idling and toggling
  // full screen must still get through.
  frame().UpdateStatus();
  frame().OnIdle();
  Command(ID_FULL_SCREEN);
  Command(ID_FULL_SCREEN);
  RECT frameClient, viewRect;
  GetClientRect(frame().m_hWnd, &frameClient);
  GetWindowRect(frame().View().m_hWnd, &viewRect);
  // With nothing above or below it, the view takes the whole client height, also after full screen
  // was entered and left.
  EXPECT_EQ(viewRect.Height(), frameClient.Height());
}

TEST_F(FrameTest, PlaybackFailureIsShownAndNotRepeated) {
  window_test::CBoxRecorder boxes;
  app.m_options.repeat = true;
  CreateFrame();
  movie_test::CRecordWriter w;
  // The empty first record lets the movie open and start. The second one cannot be played, so the
  // failure comes during playback and not from OpenMovieFile.
  w.FastPath(Bytes{}, 0);
  w.FastPath(Bytes{0x7F, 0x05, 0x00, 1, 2, 3, 4, 5}, 5);
  movie_test::MovieHeaderFields fields;
  fields.totalTicks = w.TotalTicks();
  frame().OpenMovieFile(Write("halfway.qmv", movie_test::MakeMovie(w.Data(), fields)));
  ASSERT_TRUE(frame().OpenedMovie());
  EXPECT_TRUE(Pump([&] { return !boxes.boxes.empty(); }));
  // Pumps once more, so that a repeat after the failure would show up as a second box.
  window_test::PumpPending(&app.m_loop);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Error");
  CMovie* movie = frame().OpenedMovie();
  // Both forms count as stopped: no controller at all, or one that reports Stopped.
  EXPECT_TRUE(!movie->Controller() || movie->Controller()->State() == PlaybackState::Stopped);
}

TEST_F(FrameTest, OpenDialogOffersQmvFilesAndOpensTheChoice) {
  CreateFrame();
  std::string path = LongMovie();
  std::vector<OPENFILENAME> asked;
  bool cancel = true;
  // The hook takes the dialog's place: it keeps a copy of each request, cancels the first and
  // answers the second with the movie's path. It refers to local variables, so it is removed
  // before the test ends.
  SetOpenFileHook([&](OPENFILENAME* ofn) {
    asked.push_back(*ofn);
    if (cancel) return false;
    ofn->file = path;
    return true;
  });
  Command(ID_FILE_OPEN);
  EXPECT_EQ(frame().OpenedMovie(), nullptr);
  cancel = false;
  Command(ID_FILE_OPEN);
  SetOpenFileHook(nullptr);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].hwndOwner, frame().m_hWnd);
  EXPECT_TRUE(asked[0].filterName == u"Quillmot movies (*.qmv)");
  EXPECT_EQ(asked[0].patterns, (std::vector<std::string>{"*.qmv", "*.QMV"}));
  ASSERT_NE(frame().OpenedMovie(), nullptr);
  EXPECT_EQ(State(), PlaybackState::Playing);
}

TEST_F(FrameTest, AboutDialogEndsWithOk) {
  CreateFrame();
  std::intptr_t ended = 0;
  // Answers in place of the modal dialog by sending it command 1, as its OK button would. Setting
  // ended shows that the hook really ran, and the frame must outlive the dialog.
  SetDialogHook([&](UINT id, HWND dialog, CMessageMap*) -> std::intptr_t {
    EXPECT_EQ(id, kAboutDialogId);
    SendMessage(dialog, WM_COMMAND, 1, 0);
    ended = 1;
    return 1;
  });
  Command(ID_APP_ABOUT);
  SetDialogHook(nullptr);
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(IsWindow(frame().m_hWnd));
}

TEST_F(FrameTest, LongMoviesKeepTheirTimesAndTheSliderRangeIsClamped) {
  CreateFrame();
  // 40,000 ticks of 65,535 ms: about 30 days, far beyond a 32-bit millisecond count.
  frame().OpenMovieFile(Write("month.qmv", window_test::ColourMovie(64, 48, 0xFF, 1, 40000, 65535)));
  ASSERT_NE(frame().OpenedMovie(), nullptr);
  // 40,000 times 65,535 ms is 2,621,400,000 ms, above INT32_MAX, so the range stops at that limit
  // and the page size follows from it. The status text keeps the true length: 2,621,400 s are 30
  // days and 29,400 s, or 8:10:00.
  EXPECT_EQ(SendMessage(frame().Slider(), TBM_GETRANGEMAX), INT32_MAX);
  EXPECT_EQ(SendMessage(frame().Slider(), TBM_GETPAGESIZE), INT32_MAX / 20);
  EXPECT_EQ(Status(1), u"00:00 / 30.08:10:00");
}

TEST_F(FrameTest, FolderOpenedAsAMovieSaysItIsAFolder) {
  CreateFrame();
  window_test::CBoxRecorder boxes;
  frame().OpenMovieFile(folder.Path());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  // The box shows the system's own text for the error, not an unknown error number as for a file
  // that is no movie.
  EXPECT_TRUE(boxes.boxes[0].text == u"Is a directory");
  EXPECT_EQ(frame().OpenedMovie(), nullptr);
}

// The time part is as wide as its text (never below 100 px), so long and
// day-long times show whole.
TEST_F(FrameTest, TimePartIsAsWideAsItsText) {
  CreateFrame();
  // SB_GETPARTS gives the right edge of each part, so the width of the time part is the second
  // edge less the first.
  auto partWidth = [&] {
    int edges[2] = {0, 0};
    EXPECT_EQ(SendMessage(frame().StatusBar(), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges)), 2);
    return edges[1] - edges[0];
  };
  EXPECT_EQ(partWidth(), 100);
  // Without timing the movies do not wait between records, so one lasting days reaches its end
  // while the test pumps.
  app.m_options.noTiming = true;
  // 3,725 s and two days and a bit, run to their ends.
  const std::pair<std::uint32_t, std::u16string> movies[] = {{3725, u"1:02:05 / 1:02:05"},
                                                             {180000, u"2.02:00:00 / 2.02:00:00"}};
  for (const auto& [seconds, text] : movies) {
    frame().OpenMovieFile(Write("t.qmv", window_test::ColourMovie(64, 48, 0xFF, 1, seconds, 1000)));
    // A stopped movie may have no controller, in which case State gives nothing, and value_or
    // counts that as stopped. The text is awaited too, since the width is measured against it.
    ASSERT_TRUE(Pump([&] { return State().value_or(PlaybackState::Stopped) == PlaybackState::Stopped && Status(1) == text; })) << testing::PrintToString(Status(1));
    SIZE extent;
    ASSERT_TRUE(GetWindowTextExtent(frame().StatusBar(), text, &extent));
    // The part's border and inner margin take 8 pixels.
    EXPECT_GE(partWidth(), extent.cx + 8);
    EXPECT_GT(partWidth(), 100);
  }
  // The part keeps to its right edge when the window is resized.
  MoveWindow(frame().m_hWnd, 0, 0, 700, 500);
  EXPECT_GE(partWidth(), 100);
  frame().CloseMovie();
  // Closing the movie brings the part back to its smallest width, so the long text leaves no
  // trace.
  EXPECT_EQ(partWidth(), 100);
}

// Only a playing movie keeps the status timer going; paused or stopped, the
// player waits for something to happen, and still shows the right texts.
TEST_F(FrameTest, StatusTimerRunsOnlyWhilePlaying) {
  CreateFrame();
  EXPECT_FALSE(frame().StatusTimerRuns());
  frame().OpenMovieFile(LongMovie());
  EXPECT_TRUE(frame().StatusTimerRuns());
  Command(ID_PLAY_PAUSE);
  EXPECT_FALSE(frame().StatusTimerRuns());
  EXPECT_EQ(Status(0), u"Paused");
  // A seek while paused shows its new time at once.
  SendMessage(frame().Slider(), TBM_SETPOS, 1, 20000);
  Slider(TB_THUMBTRACK);
  Slider(TB_ENDTRACK);
  EXPECT_EQ(Status(1), u"00:20 / 00:50");
  EXPECT_FALSE(frame().StatusTimerRuns());
  // Resuming starts the timer again, and stopping ends it, so it follows the playback state in
  // both directions.
  Command(ID_PLAY_PAUSE);
  EXPECT_TRUE(frame().StatusTimerRuns());
  EXPECT_EQ(Status(0), u"Playing");
  Command(ID_STOP);
  EXPECT_FALSE(frame().StatusTimerRuns());
  EXPECT_EQ(Status(0), u"Stopped");
  frame().CloseMovie();
  EXPECT_FALSE(frame().StatusTimerRuns());
}
