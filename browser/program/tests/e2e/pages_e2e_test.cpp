// Pages as users met them, in the real browser in a real window on a
// virtual display: form fields and list boxes as they are typed into and
// shown, values given back when the user goes Back, and pages whose
// encoding, title, preformatted forms or missing pictures once showed
// wrong. Each test writes its pages into a folder of its own beside a copy
// of the program and reads the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pictures/tests/support/png_writer.h"
#include "platform/sys/tests/support/scratch.h"
#include "platform/sys/tests/support/x_session_environment.h"
#include "platform/text/codepage.h"

namespace fs = std::filesystem;
using namespace sys_test;

namespace {

[[maybe_unused]] ::testing::Environment* const g_display =
    ::testing::AddGlobalTestEnvironment(new VirtualDisplayEnvironment);

constexpr int kWidth = 800, kHeight = 600;
// The page below the tool bar, left of the vertical scroll bar (window
// coordinates, right and bottom excluded), and the Back button.
constexpr int kPageLeft = 2, kPageTop = 38, kPageRight = 778, kPageBottom = 596;
constexpr int kBackX = 88, kButtonY = 17;

constexpr std::uint32_t kBlue = 0x336699;       // the pages' background
constexpr std::uint32_t kWhite = 0xFFFFFF;      // edits, list boxes
// Selected items: the classic scheme's highlight, navy; the style shades the
// current one a little.
bool IsHighlight(std::uint32_t rgb) {
  return (rgb >> 16) < 0x40 && ((rgb >> 8) & 0xFF) < 0x40 && (rgb & 0xFF) >= 0x60 && (rgb & 0xFF) <= 0xB0;
}
constexpr std::uint32_t kRed = 0xFF0000;        // pictures

std::string Ansi(const char* utf8) { return platform::text::Utf8ToAnsi(utf8); }

std::string ColourPng(int width, int height, std::uint32_t rgb) {
  pictures::testing::PngParts p;
  p.width = width;
  p.height = height;
  p.colorType = 2;
  p.sample = [rgb](int, int, int channel) { return (rgb >> (16 - 8 * channel)) & 0xFFu; };
  const auto bytes = pictures::testing::MakePng(p);
  return std::string(bytes.begin(), bytes.end());
}

std::string RedPng(int width, int height) { return ColourPng(width, height, kRed); }

// A run of rows of one colour in the page, and where its first and last
// columns of that colour are.
struct Rows {
  int top = 0, bottom = 0, left = 0, right = 0;
  int MiddleY() const { return (top + bottom) / 2; }
};

class BrowserPages : public ::testing::Test {
 protected:
  void SetUp() override {
    program = scratch.path / "browser";
    fs::copy_file(BROWSER_PROGRAM, program);
    temp = scratch.path / "tmp";
    fs::create_directory(temp);
  }
  void TearDown() override { Stop(pid); }

  void Page(const std::string& name, const std::string& bytes) { WriteFile(scratch.path / name, bytes); }

  // Starts the browser on that start page and waits for its window.
  void Open(const std::string& start) {
    Stop(pid);
    WriteFile(scratch.path / "Browser.ini", "[Common]\r\nURL=" + start + "\r\nWidth=800\r\nHeight=600\r\n");
    pid = Launch(program.string(), {}, ProgramEnvironment({"TMPDIR=" + temp.string()}));
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(PollUntil([&] {
      for (const std::string& id : WindowsOf(pid)) {
        origin = Inspect(id);
        window = id;
        if (origin.viewable && origin.width == kWidth && origin.height == kHeight) return true;
      }
      return false;
    })) << "no 800 x 600 window; running " << Running(pid);
  }
  // Ends the browser with Esc; gives its exit code.
  int Exit() {
    PressKeys(window, "Escape");
    const int code = WaitFor(pid);
    pid = -1;
    return code;
  }

  ScreenShot Shot() { return Shoot(scratch.path.string()); }
  std::uint32_t At(const ScreenShot& s, int x, int y) const { return s.At(origin.x + x, origin.y + y); }
  void Click(int x, int y) { EXPECT_TRUE(ClickAt(origin.x + x, origin.y + y)) << "the pointer did not get there"; }
  long CountInPage(const ScreenShot& s, std::uint32_t rgb) const {
    return s.CountIn(rgb, origin.x + kPageLeft, origin.y + kPageTop, origin.x + kPageRight, origin.y + kPageBottom);
  }

  // The runs of page rows holding that colour, top down.
  std::vector<Rows> RowsOf(const ScreenShot& s, std::uint32_t rgb) const {
    return RowsOf(s, [rgb](std::uint32_t pixel) { return pixel == rgb; });
  }
  std::vector<Rows> RowsOf(const ScreenShot& s, const std::function<bool(std::uint32_t)>& wanted) const {
    std::vector<Rows> runs;
    bool open = false;
    for (int y = kPageTop; y < kPageBottom; ++y) {
      int left = -1, right = -1;
      for (int x = kPageLeft; x < kPageRight; ++x)
        if (wanted(At(s, x, y))) {
          if (left < 0) left = x;
          right = x;
        }
      if (left < 0) {
        open = false;
        continue;
      }
      if (!open) runs.push_back(Rows{y, y, left, right});
      open = true;
      Rows& run = runs.back();
      run.bottom = y;
      run.left = std::min(run.left, left);
      run.right = std::max(run.right, right);
    }
    return runs;
  }

  // Waits until the page shows each colour in one run of rows; `found`
  // gets them in the order of the colours. False when it never does.
  bool OneRunEach(const std::vector<std::uint32_t>& colours, std::vector<Rows>& found) {
    return PollUntil([&] {
      const ScreenShot s = Shot();
      found.clear();
      for (const std::uint32_t c : colours) {
        const std::vector<Rows> rows = RowsOf(s, c);
        if (rows.size() != 1) return false;
        found.push_back(rows[0]);
      }
      return true;
    });
  }

  // Whether two areas of the same size, given by their top-left corners,
  // hold the same pixels.
  bool SameArea(const ScreenShot& s, int x1, int y1, int x2, int y2, int width, int height) const {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (At(s, x1 + x, y1 + y) != At(s, x2 + x, y2 + y)) return false;
    return true;
  }

  // The page area once it has been painted: two shots in a row the same and
  // something besides white in it.
  std::vector<std::uint32_t> SettledPage() {
    std::vector<std::uint32_t> last, now;
    PollUntil([&] {
      const ScreenShot s = Shot();
      now.clear();
      bool drawn = false;
      for (int y = kPageTop; y < kPageBottom; ++y)
        for (int x = kPageLeft; x < kPageRight; ++x) {
          now.push_back(At(s, x, y));
          drawn = drawn || now.back() != kWhite;
        }
      const bool settled = drawn && now == last;
      last = now;
      return settled;
    });
    return now;
  }

  // Whether the browser shows the two pages alike: each started on its own,
  // the page areas once painted.
  bool ShownAlike(const std::string& first, const std::string& second) {
    Open(first);
    const std::vector<std::uint32_t> one = SettledPage();
    EXPECT_EQ(Exit(), 0);
    Open(second);
    const std::vector<std::uint32_t> other = SettledPage();
    EXPECT_EQ(Exit(), 0);
    return one == other;
  }

  ScratchFolder scratch;
  fs::path program, temp;
  pid_t pid = -1;
  std::string window;
  WindowInfo origin;
};

}  // namespace

// A MAXLENGTH of 0, an empty one or one that is no number sets no limit:
// each field takes the whole word typed into it and shows it as a field
// holding that word from the start does.
TEST_F(BrowserPages, MaxLengthOfZeroOrNoNumberSetsNoLimit) {
  Page("max.htm",
       "<html><body bgcolor=#336699><form><input name=a maxlength=0><br><input name=b maxlength=\"\"><br>"
       "<input name=c maxlength=abc><br><input name=d value=hello></form></body></html>");
  Open("max.htm");
  std::vector<Rows> fields;
  ASSERT_TRUE(PollUntil([&] { return (fields = RowsOf(Shot(), kWhite)).size() == 4; }))
      << "fields found: " << fields.size();
  for (int i = 0; i < 3; ++i) {
    Click(fields[static_cast<std::size_t>(i)].left + 20, fields[static_cast<std::size_t>(i)].MiddleY());
    TypeText(window, "hello");
  }
  Click(500, 400);  // the focus leaves the fields
  const Rows& shown = fields[3];
  const int width = shown.right - shown.left + 1, height = shown.bottom - shown.top + 1;
  for (int i = 0; i < 3; ++i) {
    const Rows& typed = fields[static_cast<std::size_t>(i)];
    EXPECT_TRUE(PollUntil(
        [&] { return SameArea(Shot(), typed.left, typed.top, shown.left, shown.top, width, height); }))
        << "field " << i << " does not show the whole word";
  }
  EXPECT_EQ(Exit(), 0);
}

// The selected options of a list box show in the highlight colours, its
// text light on them, without the focus and with it.
TEST_F(BrowserPages, SelectedOptionsOfAListBoxShow) {
  Page("list.htm",
       "<html><body bgcolor=#336699><form><select name=s multiple size=4><option>one<option selected>two"
       "<option>three<option selected>four</select></form></body></html>");
  Open("list.htm");
  auto selectedRows = [&](std::size_t expected) {
    const ScreenShot s = Shot();
    const std::vector<Rows> rows = RowsOf(s, IsHighlight);
    if (rows.size() != expected) return false;
    for (const Rows& r : rows) {
      int light = 0;  // the option's text
      for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) light += ((At(s, x, y) >> 8) & 0xFF) > 0xA0;
      if (light < 10) return false;
    }
    return true;
  };
  EXPECT_TRUE(PollUntil([&] { return selectedRows(2); })) << "two selected options do not show";
  // A click with Ctrl on the third option selects it too, and the list has the focus.
  std::vector<Rows> rows = RowsOf(Shot(), IsHighlight);
  ASSERT_EQ(rows.size(), 2u);
  const int between = (rows[0].bottom + rows[1].top) / 2;
  PressKeys(window, "ctrl");  // the window has the keyboard
  Capture("xdotool mousemove " + std::to_string(origin.x + rows[0].left + 10) + " " +
          std::to_string(origin.y + between) + " keydown ctrl click 1 keyup ctrl mousemove 0 0");
  EXPECT_TRUE(PollUntil([&] { return selectedRows(1); }))
      << "three selected options in a row do not show with the focus";
  EXPECT_EQ(Exit(), 0);
}

// Style sheets for print (as every page of a web server's manual links
// one) are not applied on the screen: the page keeps the screen sheet's
// background and its box, which the print sheets paint red or hide.
TEST_F(BrowserPages, StyleSheetsForPrintAreNotAppliedOnTheScreen) {
  Page("screen.css", "body {background-color: #336699}\n.box {background-color: #00ff00; height: 60px}\n");
  Page("print.css", "body {background-color: #ff0000}\n.box {display: none}\n");
  Page("manual.htm",
       "<html><head><link href=\"screen.css\" rel=\"stylesheet\" media=\"all\">"
       "<link href=\"print.css\" rel=\"stylesheet\" media=\"print\">"
       "<style media=\"Print\">.box {background-color: #ff0000}</style></head>"
       "<body><div class=\"box\">&nbsp;</div><p>text</p></body></html>");
  Open("manual.htm");
  EXPECT_TRUE(PollUntil([&] {
    const ScreenShot s = Shot();
    return CountInPage(s, kBlue) > 100000 && CountInPage(s, 0x00FF00) > 20000;
  }, 20)) << "the screen sheet's page and box do not show";
  EXPECT_EQ(CountInPage(Shot(), kRed), 0) << "a print sheet is applied";
  EXPECT_EQ(Exit(), 0);
}

// A META inside a script of the head names no charset: the page stays in
// code page 1251, and so does its title in the window's caption.
TEST_F(BrowserPages, AMetaInsideAHeadScriptLeavesThePageInItsEncoding) {
  Page("script.htm", "<html><head><script>var tag = '<meta charset=utf-8>';</script><title>" +
                         Ansi("Справочник") + "</title></head><body>" + Ansi("Текст") + "</body></html>");
  Open("script.htm");
  EXPECT_TRUE(PollUntil([&] { return WindowName(window) == "Справочник"; })) << WindowName(window);
  EXPECT_EQ(Exit(), 0);
}

// A TITLE in the body (an inline SVG icon's) does not rename the window.
TEST_F(BrowserPages, ATitleInTheBodyLeavesThePagesTitle) {
  Page("svg.htm", "<html><head><title>" + Ansi("Руководство") +
                      "</title></head><body><p>text <svg width=16 height=16><title>Twitter</title>"
                      "<path d=\"M0 0h16v16z\"/></svg> more</body></html>");
  Open("svg.htm");
  EXPECT_TRUE(PollUntil([&] { return WindowName(window) == "Руководство"; })) << WindowName(window);
  EXPECT_EQ(Exit(), 0);
}

// Back on a form whose edit shares its name with a check box: the edit
// shows the text typed into it, as a field holding that text from the start
// does, and the check box stays checked.
TEST_F(BrowserPages, GoingBackGivesEachFieldItsOwnValue) {
  Page("go.png", RedPng(60, 30));
  Page("form.htm",
       "<html><body bgcolor=#336699><form><input type=checkbox name=x checked><br><input name=x><br>"
       "<input name=shown value=abc><br><a href=next.htm><img src=go.png border=0></a></form></body></html>");
  Page("next.htm", "<html><body bgcolor=#FFFFC0>next</body></html>");
  Open("form.htm");
  std::vector<Rows> white;
  ASSERT_TRUE(PollUntil([&] { return (white = RowsOf(Shot(), kWhite)).size() == 3; }))
      << "white rows found: " << white.size();
  const Rows box = white[0], edit = white[1], shown = white[2];
  Click(edit.left + 20, edit.MiddleY());
  TypeText(window, "abc");
  std::vector<Rows> red = RowsOf(Shot(), kRed);
  ASSERT_EQ(red.size(), 1u);
  Click(red[0].left + 10, red[0].MiddleY());
  ASSERT_TRUE(PollUntil([&] { return CountInPage(Shot(), 0xFFFFC0) > 100000; })) << "the next page never showed";
  Click(kBackX, kButtonY);
  ASSERT_TRUE(PollUntil([&] { return CountInPage(Shot(), kBlue) > 100000; })) << "Back did not bring the form";
  Click(500, 400);  // nothing has the focus
  const int width = shown.right - shown.left + 1, height = shown.bottom - shown.top + 1;
  EXPECT_TRUE(PollUntil([&] { return SameArea(Shot(), edit.left, edit.top, shown.left, shown.top, width, height); },
                        10))
      << "the edit does not show its own text";
  // The check box is still checked: its inside is not all white.
  const ScreenShot s = Shot();
  int dark = 0;
  for (int y = box.top; y <= box.bottom; ++y)
    for (int x = box.left; x <= box.right; ++x) dark += At(s, x, y) != kWhite;
  EXPECT_GT(dark, 5) << "the check box lost its check";
  EXPECT_EQ(Exit(), 0);
}

// Text in a FONT naming EUC-JP reads as Japanese: the page shows what the
// same words in Shift-JIS show.
TEST_F(BrowserPages, AFontNamingEucJpShowsTheJapaneseText) {
  // "Nihongo no tekisuto" in EUC-JP and in Shift-JIS.
  const std::string euc = "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8";
  const std::string sjis = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67";
  Page("euc.htm", "<html><body><p><font charset=euc-jp size=6>" + euc + "</font></body></html>");
  Page("sjis.htm", "<html><body><p><font charset=shift_jis size=6>" + sjis + "</font></body></html>");
  EXPECT_TRUE(ShownAlike("sjis.htm", "euc.htm")) << "the EUC-JP text is not shown as the same text in Shift-JIS";
}

// Inside PRE, a SELECT without its end tag keeps the INPUT that ends its
// options: the image button after it shows.
TEST_F(BrowserPages, AnInputAfterASelectWithoutEndTagInsidePreShows) {
  Page("go.png", RedPng(60, 40));
  Page("pre.htm",
       "<html><body><form><pre>Colour: <select name=c><option>red<option>green"
       "<input type=image name=go src=go.png>\nnext line</pre></form></body></html>");
  Open("pre.htm");
  EXPECT_TRUE(PollUntil([&] { return CountInPage(Shot(), kRed) >= 60 * 40 - 100; }))
      << "the image button after the list does not show";
  EXPECT_EQ(Exit(), 0);
}

// The alternate text of a missing picture in a UTF-8 page shows as in the
// same page in code page 1251.
TEST_F(BrowserPages, AltTextOfAUtf8PageShowsAsInA1251Page) {
  const std::string page = "<html><head><meta http-equiv=Content-Type content=\"text/html; charset=%s\"></head>"
                           "<body><p>a <img src=missing.png alt=\"%s\"> b</body></html>";
  auto write = [&](const char* charset, const std::string& alt) {
    std::string text = page;
    text.replace(text.find("%s"), 2, charset);
    text.replace(text.find("%s"), 2, alt);
    return text;
  };
  Page("ansi.htm", write("windows-1251", Ansi("Картинка")));
  Page("utf8.htm", write("utf-8", "Картинка"));
  EXPECT_TRUE(ShownAlike("ansi.htm", "utf8.htm")) << "the UTF-8 page shows another alternate text";
}

// A page of 6,000 paragraphs of a link each: its end shows and a link
// there opens its page; Find brings its middle and a link there opens; and
// after the window is made smaller, the link at its end still opens.
TEST_F(BrowserPages, LinksInTheMiddleAndAtTheEndOfALongPageOpen) {
  constexpr std::uint32_t kGreen = 0x00C000;
  Page("red.png", RedPng(60, 20));
  Page("green.png", ColourPng(60, 20, kGreen));
  std::string page = "<html><body>\n";
  for (int i = 0; i < 6000; ++i) {
    if (i == 3000) page += "<p>MIDDLE MARK <a href=middle.htm><img src=red.png border=0></a></p>\n";
    if (i == 5995) page += "<p><a href=end.htm><img src=green.png border=0></a></p>\n";
    page += "<p><a href=p" + std::to_string(i) + ".htm>link " + std::to_string(i) + "</a></p>\n";
  }
  Page("long.htm", page + "</body></html>");
  Page("middle.htm", "<html><body bgcolor=#336699>middle</body></html>");
  Page("end.htm", "<html><body bgcolor=#FFFFC0>end</body></html>");
  Open("long.htm");
  ASSERT_TRUE(PollUntil([&] { return CountInPage(Shot(), kWhite) > 100000; })) << "the page never showed";
  // Clicks the picture of that colour where the page shows it, and waits
  // for the page of that background.
  auto follow = [&](std::uint32_t picture, std::uint32_t background, const char* what) {
    std::vector<Rows> rows;
    EXPECT_TRUE(PollUntil([&] { return (rows = RowsOf(Shot(), picture)).size() == 1; })) << what << ": no picture";
    if (rows.size() != 1) return;
    Click(rows[0].left + 10, rows[0].MiddleY());
    EXPECT_TRUE(PollUntil([&] { return CountInPage(Shot(), background) > 100000; })) << what << ": not opened";
  };

  Click(700, 300);  // beside the links
  PressKeys(window, "End");
  follow(kGreen, 0xFFFFC0, "the end");
  Click(kBackX, kButtonY);
  ASSERT_TRUE(PollUntil([&] { return CountInPage(Shot(), kWhite) > 100000; })) << "Back did not bring the page";

  PressKeys(window, "Home");
  PressKeys(window, "ctrl+f");
  std::string find;
  ASSERT_TRUE(PollUntil([&] { return !(find = ShownWindowNamed(pid, "Найти", window)).empty(); }))
      << "no find dialog";
  TypeText(find, "MIDDLE MARK");
  PressKeys(find, "Return");
  EXPECT_TRUE(PollUntil([&] { return RowsOf(Shot(), kRed).size() == 1; })) << "Find did not bring the middle";
  PressKeys(find, "Escape");
  EXPECT_TRUE(PollUntil([&] { return !Inspect(find).viewable; })) << "the find dialog did not close";
  follow(kRed, kBlue, "the middle");
  Click(kBackX, kButtonY);
  ASSERT_TRUE(PollUntil([&] { return CountInPage(Shot(), kWhite) > 100000; })) << "Back did not bring the page";

  Click(700, 300);
  PressKeys(window, "End");
  EXPECT_TRUE(PollUntil([&] { return RowsOf(Shot(), kGreen).size() == 1; })) << "End did not bring the end";
  std::system(("xdotool windowsize " + window + " 700 500").c_str());
  ASSERT_TRUE(PollUntil([&] { return Inspect(window).width == 700; })) << "the window kept its size";
  follow(kGreen, 0xFFFFC0, "the end, in the smaller window");
  EXPECT_EQ(Exit(), 0);
}

// The first line of a paragraph and of a table cell starts at the text
// indent, as a division's does, whatever opens it.
TEST_F(BrowserPages, TheFirstLinesOfParagraphsAndCellsStartAtTheirIndent) {
  constexpr std::uint32_t kGreen = 0x00C000, kBlueBox = 0x0000FF;
  Page("red.png", RedPng(20, 20));
  Page("green.png", ColourPng(20, 20, kGreen));
  Page("blue.png", ColourPng(20, 20, kBlueBox));
  Page("indent.htm",
       "<html><body><div><img src=green.png> no indent</div>"
       "<p style=\"text-indent:100px\"><img src=red.png> a paragraph</p>"
       "<table cellspacing=0 cellpadding=0><tr><td style=\"text-indent:60px\"><img src=blue.png> a cell"
       "</table></body></html>");
  Open("indent.htm");
  std::vector<Rows> shown;  // green, red, blue
  ASSERT_TRUE(OneRunEach({kGreen, kRed, kBlueBox}, shown)) << "the pictures do not show";
  EXPECT_EQ(shown[1].left - shown[0].left, 100);
  EXPECT_EQ(shown[2].left - shown[0].left, 60);
  EXPECT_EQ(Exit(), 0);
}

// Two pictures that float at the start of a line stand side by side at its
// top, above the block that clears them.
TEST_F(BrowserPages, TwoPicturesFloatingAtTheStartOfALineStandSideBySide) {
  constexpr std::uint32_t kGreen = 0x00FF00, kBlueBox = 0x0000FF;
  Page("red.png", RedPng(100, 80));
  Page("blue.png", ColourPng(100, 80, kBlueBox));
  for (const char* sides : {"left left", "left right", "right right"}) {
    SCOPED_TRACE(sides);
    const std::string first(sides, std::string(sides).find(' '));
    const std::string second = std::string(sides).substr(first.size() + 1);
    Page("floats.htm", "<html><body><p style=\"margin:0\"><img src=red.png align=" + first +
                           " hspace=0><img src=blue.png align=" + second +
                           " hspace=0>text</p><br clear=all><div style=\"background:#00ff00;height:40px\">x</div>"
                           "</body></html>");
    Open("floats.htm");
    std::vector<Rows> shown;  // red, blue, green
    ASSERT_TRUE(OneRunEach({kRed, kBlueBox, kGreen}, shown)) << "the pictures and the block do not show";
    const Rows &red = shown[0], &blue = shown[1], &green = shown[2];
    EXPECT_EQ(red.bottom - red.top, 79);
    EXPECT_EQ(blue.top, red.top);
    EXPECT_EQ(blue.bottom, red.bottom);
    EXPECT_EQ(green.top, red.bottom + 1);
    EXPECT_EQ(green.bottom - green.top, 39);  // all of the block shows
    EXPECT_EQ(Exit(), 0);
  }
}

// Line heights that mean none (normal, 0, inherit, a value that does not
// read) keep the lines of a preformatted text apart.
TEST_F(BrowserPages, LineHeightsThatMeanNoneKeepTheLinesApart) {
  for (const char* value : {"normal", "0", "inherit", "1.5 !important"}) {
    SCOPED_TRACE(value);
    Page("lines.htm", std::string("<html><body><pre style=\"line-height:") + value +
                          "\">XXXXXXXX\nXXXXXXXX\nXXXXXXXX</pre></body></html>");
    Open("lines.htm");
    std::vector<Rows> lines;
    auto dark = [](std::uint32_t rgb) { return (rgb >> 16) < 0x80 && ((rgb >> 8) & 0xFF) < 0x80 && (rgb & 0xFF) < 0x80; };
    EXPECT_TRUE(PollUntil([&] { return (lines = RowsOf(Shot(), dark)).size() == 3; }))
        << "lines apart: " << lines.size();
    EXPECT_EQ(Exit(), 0);
  }
}

// Five floating boxes of 300 pixels in a window of 800 stand two by two,
// each whole inside the page: a box without room beside the ones before it
// goes below them.
TEST_F(BrowserPages, FloatingBoxesWithoutRoomBesideTheOthersGoBelowThem) {
  const std::vector<std::uint32_t> colours = {0xFF0000, 0x00C000, 0x0000FF, 0xC0C000, 0xC000C0};
  std::string page = "<html><body>";
  for (const std::uint32_t c : colours) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06x", c);
    page += std::string("<div style=\"float:left;width:300px;height:40px;background:#") + hex + "\"></div>";
  }
  Page("boxes.htm", page + "</body></html>");
  Open("boxes.htm");
  std::vector<Rows> boxes;
  ASSERT_TRUE(OneRunEach(colours, boxes)) << "the boxes do not all show";
  for (const Rows& box : boxes) {
    EXPECT_EQ(box.right - box.left, 299);
    EXPECT_EQ(box.bottom - box.top, 39);
  }
  EXPECT_EQ(boxes[1].top, boxes[0].top);
  EXPECT_EQ(boxes[1].left, boxes[0].right + 1);
  EXPECT_EQ(boxes[2].top, boxes[0].bottom + 1);
  EXPECT_EQ(boxes[2].left, boxes[0].left);
  EXPECT_EQ(boxes[3].top, boxes[2].top);
  EXPECT_EQ(boxes[4].top, boxes[2].bottom + 1);
  EXPECT_EQ(Exit(), 0);
}
