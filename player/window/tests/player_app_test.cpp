/*
 * Checks the way from command line arguments and the trailer of an attached movie to a started
 * player. ParseArguments and ApplyTrailer fill the options, file name and title of a CPlayerApp,
 * and Start then shows the frame window and opens what they name. PlayerMain covers the whole run,
 * from arguments to exit code. The parser tests work without a window; tests that show a box or a
 * frame call EnsureWindowSystem first.
 */
#include <gtest/gtest.h>

#include "player/window/player_app.h"
#include "player/window/player_resources.h"
#include "player/window/tests/support/window_test_support.h"

using namespace player;

namespace {

// A flat copy of the options, so that a table row names just the flags it expects to be set and
// the others default to false.
struct Flags {
  bool f = false, m = false, e = false, r = false, x = false, hc = false, hm = false, ht = false, hs = false;
};

// The values are matched by position, so their order must follow the fields of Flags. Two swapped
// flags would still compile.
Flags FlagsOf(const PlayerOptions& o) {
  return {o.fullScreen, o.maximized, o.exitAtEnd, o.repeat, o.noTiming,
          o.hideCaption, o.hideMenu, o.hideToolBar, o.hideStatusBar};
}

// A flag missing from this comparison could differ without failing a test, so a new one has to be
// added here, in Flags and in FlagsOf.
bool operator==(const Flags& a, const Flags& b) {
  return a.f == b.f && a.m == b.m && a.e == b.e && a.r == b.r && a.x == b.x && a.hc == b.hc && a.hm == b.hm &&
         a.ht == b.ht && a.hs == b.hs;
}

}  // namespace

TEST(CommandLine, Options) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    Flags flags;
    std::string file;
    std::u16string title;
  };
  // Rows that fail also state what was kept from before the error: "-H:CQ" hides the caption for C
  // and then stops at Q, a second file name leaves the first in place, and "-ex" still sets the e
  // flag. Letters count in either case, and "-" and "/" both introduce an option.
  const Case cases[] = {
      {{}, true, {}, "", u""},
      {{"-h:cs", "m.qmv"}, true, {.hc = true, .hs = true}, "m.qmv", u""},
      {{"/H:MT"}, true, {.hm = true, .ht = true}, "", u""},
      {{"-H"}, false, {}, "", u""},
      {{"-H:CQ"}, false, {.hc = true}, "", u""},
      {{"-T:My title"}, true, {}, "", u"My title"},
      {{"-tShort"}, true, {}, "", u"Short"},
      {{"/T:\"Quoted title\""}, true, {}, "", u"Quoted title"},
      {{"-T:\"Quoted\"tail"}, false, {}, "", u"Quoted"},
      {{"a.qmv", "b.qmv"}, false, {}, "a.qmv", u""},
      {{"-Q"}, false, {}, "", u""},
      {{"-"}, false, {}, "", u""},
      {{"-?"}, true, {}, "", u""},
      {{"-e", "/x", "-R", "-f", "-m"}, true, {.f = true, .m = true, .e = true, .r = true, .x = true}, "", u""},
      {{"-ex"}, false, {.e = true}, "", u""},
      {{"\"spaced name.qmv\""}, true, {}, "spaced name.qmv", u""},
      {{"-T:Фильм"}, true, {}, "", u"Фильм"},
  };
  for (const Case& c : cases) {
    // Parsing adds to what the app already holds, so each row needs a fresh one.
    CPlayerApp app;
    EXPECT_EQ(ParseArguments(c.args, app), c.ok) << testing::PrintToString(c.args);
    EXPECT_TRUE(FlagsOf(app.m_options) == c.flags) << testing::PrintToString(c.args);
    EXPECT_EQ(app.m_movieFile, c.file);
    EXPECT_TRUE(app.m_title == c.title) << testing::PrintToString(c.args);
  }
}

// An argument that starts with "/" is an option only when it is one option
// letter with the tail that letter allows and holds no further "/"; any other
// is a file name, whether the file is there or not.
TEST(CommandLine, SlashArgumentsThatAreNoOptionAreFileNames) {
  movie_test::CTempFolder folder;
  std::string existing = folder.Write("demo.qmv", window_test::Bytes{1, 2, 3});
  std::string missing = folder.Path() + "/x/missing.qmv";
  // The second value tells whether the argument is taken as an option. "/H", "/H:CQ" and "/ex" are
  // file names here, while the same text after "-" is a syntax error in the table above.
  const std::pair<std::string, bool> cases[] = {
      {existing, false}, {missing, false},   {"/root/missing.qmv", false}, {"/home", false}, {"/Q", false},
      {"/ex", false},    {"/H", false},      {"/H:CQ", false},             {"/e", true},    {"/X", true},
      {"/H:cs", true},   {"/T:title", true}, {"/?", true},
  };
  for (const auto& [arg, option] : cases) {
    CPlayerApp app;
    // The "-x" in front shows that an option before the argument keeps its effect whichever way
    // the argument is read.
    EXPECT_TRUE(ParseArguments({"-x", arg}, app)) << arg;
    EXPECT_EQ(app.m_movieFile, option ? "" : arg);
    EXPECT_TRUE(app.m_options.noTiming);
  }
  // "/" alone stays a syntax error, as "-" alone.
  CPlayerApp alone;
  EXPECT_FALSE(ParseArguments({"/"}, alone));
  EXPECT_EQ(alone.m_movieFile, "");
}

TEST(CommandLine, TrailerFlagsStayAndTheCommandLineTitleWins) {
  AttachedMovieInfo info;
  info.movieLength = 100;
  info.movieOffset = 2000;
  info.repeat = true;
  info.hideToolBar = true;
  info.title = "\xCA\xE8\xED\xEE";  // "Кино" in code page 1251
  CPlayerApp app;
  ApplyTrailer(info, app);
  EXPECT_EQ(app.m_attachedLength, 100u);
  EXPECT_EQ(app.m_attachedOffset, 2000u);
  EXPECT_TRUE(app.m_title == u"Кино");
  // Parsed into the same app after the trailer: "-e" adds its flag and clears neither of the two
  // that the trailer set.
  EXPECT_TRUE(ParseArguments({"-e"}, app));
  EXPECT_TRUE(app.m_options.repeat);
  EXPECT_TRUE(app.m_options.hideToolBar);
  EXPECT_TRUE(app.m_options.exitAtEnd);
  // The title is the one value that both sources set here; the later command line replaces the one
  // from the trailer.
  EXPECT_TRUE(ParseArguments({"-T:Other"}, app));
  EXPECT_TRUE(app.m_title == u"Other");

  // No attached movie: the trailer changes nothing.
  AttachedMovieInfo none;
  // Only the flag is set, with no movie length or offset given, so it must not reach the options.
  none.repeat = true;
  CPlayerApp plain;
  ApplyTrailer(none, plain);
  EXPECT_FALSE(plain.m_options.repeat);
}

TEST(CommandLine, SyntaxErrorShowsOneBoxAndStartUpGoesOn) {
  window_test::EnsureWindowSystem();
  window_test::CBoxRecorder boxes;
  CPlayerApp app;
  // ParseArguments returns false for "-H", but ParseCommandLine turns that into a message box and
  // still returns true. Two wrong arguments give one box, and the "-r" behind them is applied.
  EXPECT_TRUE(ParseCommandLine({"-H", "-Q", "-r"}, app));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(boxes.boxes[0].text == kSyntaxErrorText);
  EXPECT_TRUE(boxes.boxes[0].caption == u"Quillmot Player");
  EXPECT_TRUE(app.m_options.repeat);
}

namespace {

class StartTest : public ::testing::Test {
 protected:
  void SetUp() override { window_test::EnsureWindowSystem(); }
  // Members are destroyed in reverse order, so app goes first, while the folder that holds its
  // movie file still exists.
  movie_test::CTempFolder folder;
  CPlayerApp app;
};

}  // namespace

TEST_F(StartTest, NoArgumentsShowsTheLogo) {
  ASSERT_EQ(Start(app, SW_SHOW), 0);
  EXPECT_TRUE(IsWindowVisible(app.m_frame.m_hWnd));
  EXPECT_EQ(app.m_frame.OpenedMovie(), nullptr);
  EXPECT_NE(app.m_frame.View().Logo(), nullptr);
  EXPECT_EQ(GetWindowText(app.m_frame.m_hWnd), u"Quillmot Player");
}

TEST_F(StartTest, FileNameBeatsTheAttachedMovieAndTheTitleReplacesTheCaption) {
  window_test::CBoxRecorder boxes;
  app.m_movieFile = folder.Write("m.qmv", window_test::ColourMovie(64, 48, 0xFF, 2, 100));
  app.m_attachedLength = 50;  // not there: opening it would fail with a box
  app.m_attachedOffset = 1;
  app.m_title = u"My title";
  ASSERT_EQ(Start(app, SW_SHOW), 0);
  EXPECT_TRUE(boxes.boxes.empty());
  ASSERT_NE(app.m_frame.OpenedMovie(), nullptr);
  // The title takes the place in front of the dash; the program name stays behind it.
  EXPECT_EQ(GetWindowText(app.m_frame.m_hWnd), u"My title - Quillmot Player");
}

// A missing file gets the open error box, whether its name is absolute or
// relative, and no syntax error.
TEST_F(StartTest, MissingFileGetsTheOpenErrorWhateverItsName) {
  window_test::CBoxRecorder boxes;
  for (const std::string& name : {folder.Path() + "/x/missing.qmv", std::string("missing-here.qmv")}) {
    CPlayerApp other;
    // The result is not needed: a missing file is reported by Start, not by the parser.
    ParseCommandLine({name}, other);
    ASSERT_EQ(Start(other, SW_SHOW), 0);
    EXPECT_EQ(other.m_frame.OpenedMovie(), nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u) << name;
    // This is the system's text for ENOENT.
    EXPECT_TRUE(boxes.boxes[0].text == u"No such file or directory") << name;
    EXPECT_TRUE(boxes.boxes[0].caption == u"Error") << name;
    // One recorder serves both passes, so it is emptied for the count of one to hold again.
    boxes.boxes.clear();
  }
}

TEST_F(StartTest, FullScreenAndHiddenCaptionOptions) {
  app.m_options.fullScreen = true;
  app.m_options.hideCaption = true;
  ASSERT_EQ(Start(app, SW_SHOW), 0);
  EXPECT_TRUE(app.m_frame.IsFullScreen());
  // WS_CAPTION consists of two style bits, WS_BORDER and WS_DLGFRAME; the result is zero only when
  // both are off.
  EXPECT_FALSE(GetWindowLong(app.m_frame.m_hWnd, GWL_STYLE) & static_cast<LONG>(WS_CAPTION));
}

TEST_F(StartTest, ExitAtTheEndEndsTheProgramWithCodeZero) {
  // 20 steps of 50 ticks make a movie of 1000 ticks.
  std::string movie = folder.Write("e.qmv", window_test::ColourMovie(64, 48, 0xFF, 20, 50));
  // Nobody closes the window here, so PlayerMain returns only because "-e" ends the program with
  // the movie.
  EXPECT_EQ(PlayerMain(app, {"-e", "-x", movie}, SW_SHOW), 0);
  // The app is a fixture member and outlives PlayerMain, so its window handle can still be tested
  // after the run.
  EXPECT_FALSE(IsWindow(app.m_frame.m_hWnd));
}
