// The browser program on the sample catalog, in a real window on a virtual
// display: this test program starts its own X server (Xvfb) and the browser
// (as the build puts it, beside its copy of the catalog) as its own process,
// clicks through the catalog and reads the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sys/tests/support/scratch.h"
#include "platform/sys/tests/support/x_session_environment.h"
#include "platform/text/codepage.h"

namespace fs = std::filesystem;
using namespace sys_test;

namespace {

[[maybe_unused]] ::testing::Environment* const g_display =
    ::testing::AddGlobalTestEnvironment(new VirtualDisplayEnvironment);

// Colours of the sample catalog (style.css and the pages).
constexpr std::uint32_t kInk = 0x1F4E8C;          // links, headings, the price table's head
constexpr std::uint32_t kContents = 0xEEF2F7;     // the contents frame's background
constexpr std::uint32_t kNote = 0xFDF6E3;         // the note on the main page
constexpr char kTitle[] = "Каталог продукции «Север-инструмент»";

// The window as Browser.ini makes it, and its parts in client coordinates:
// the tool bar (buttons 32 wide: Home, Refresh, a gap of 8, Back, Forward),
// the contents frame (210 wide) and the main frame beside it.
constexpr int kWidth = 800, kHeight = 600;
constexpr int kToolBar = 34;
struct Area {
  int left, top, right, bottom;
};
constexpr Area kContentsFrame{0, kToolBar + 4, 205, kHeight - 4};
constexpr Area kMainFrame{222, kToolBar + 4, kWidth - 20, kHeight - 4};
constexpr int kHomeX = 16, kBackX = 88, kForwardX = 120, kButtonY = 17;

// A line of text in one colour: its rows and where it starts.
struct Band {
  int top = 0, bottom = 0, left = 0;
};

class BrowserProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // A copy of the built catalog with its program, so that a test may add
    // files to it; the error log goes to a temporary folder of its own.
    catalog = scratch.path / "catalog";
    fs::copy(fs::path(BROWSER_PROGRAM).parent_path(), catalog, fs::copy_options::recursive);
    temp = scratch.path / "tmp";
    fs::create_directory(temp);
  }
  void TearDown() override { Stop(pid); }

  // Starts the browser and waits for its window, of the size Browser.ini
  // gives it. With a file for its errors, it traces its steps there.
  void Start(int width = kWidth, int height = kHeight, const fs::path& errors = {}) {
    const std::string program = (catalog / fs::path(BROWSER_PROGRAM).filename()).string();
    if (errors.empty())
      pid = Launch(program, {}, ProgramEnvironment({"TMPDIR=" + temp.string()}));
    else
      pid = Launch("/bin/sh", {"-c", "exec \"$0\" 2>\"$1\"", program, errors.string()},
                   ProgramEnvironment({"TMPDIR=" + temp.string(), "CATALOG_KIT_TRACE=1"}));
    ASSERT_GT(pid, 0);
    bool shown = PollUntil([&] {
      for (const std::string& id : WindowsOf(pid)) {
        WindowInfo w = Inspect(id);
        if (w.viewable && w.width == width && w.height == height) {
          window = id;
          origin = w;
          return true;
        }
      }
      return false;
    });
    std::string windows;
    if (!shown)
      for (const std::string& id : WindowsOf(pid)) windows += " " + id + ": " + Describe(Inspect(id)) + ";";
    ASSERT_TRUE(shown) << "no " << width << " x " << height << " window; running " << Running(pid)
                       << ", windows:" << windows;
  }

  ScreenShot Shot() { return Shoot(scratch.path.string()); }
  long CountIn(const ScreenShot& s, std::uint32_t rgb, const Area& a) const {
    return s.CountIn(rgb, origin.x + a.left, origin.y + a.top, origin.x + a.right, origin.y + a.bottom);
  }
  void Click(int x, int y) { EXPECT_TRUE(ClickAt(origin.x + x, origin.y + y)) << "the pointer did not get there"; }

  // The lines of that colour in an area, below the row `from`: runs of rows
  // that hold it; runs taller than 24 rows (pictures) are left out.
  std::vector<Band> Bands(const ScreenShot& s, std::uint32_t rgb, const Area& a, int from = 0) const {
    std::vector<Band> bands;
    Band open;
    bool inBand = false;
    auto close = [&] {
      if (inBand && open.bottom - open.top <= 24) bands.push_back(open);
      inBand = false;
    };
    for (int y = std::max(a.top, from); y < a.bottom; ++y) {
      int first = -1;
      for (int x = a.left; x < a.right && first < 0; ++x)
        if (s.At(origin.x + x, origin.y + y) == rgb) first = x;
      if (first < 0) {
        close();
        continue;
      }
      if (!inBand) {
        open = Band{y, y + 1, first};
        inBand = true;
      }
      open.bottom = y + 1;
      open.left = std::min(open.left, first);
    }
    close();
    return bands;
  }

  // Clicks the n-th entry of the contents frame's list (0 Главная, 1
  // Продукция, 2 Прайс-лист, 3 План склада, 4 Заявка, 5 Документы, 6 О
  // компании): the lines of ink that start furthest left (the two parts of
  // Продукция stand further in).
  // Waits until the frame's list is painted whole: all its entries, the
  // same in two shots in a row.
  void ClickContentsLink(size_t n) {
    constexpr std::size_t kEntries = 7;
    std::vector<Band> entries;
    std::vector<int> last;
    PollUntil([&] {
      std::vector<Band> lines = Bands(Shot(), kInk, kContentsFrame);
      int left = kContentsFrame.right;
      for (const Band& b : lines) left = std::min(left, b.left);
      entries.clear();
      std::vector<int> tops;
      for (const Band& b : lines)
        if (b.left <= left + 2) {
          entries.push_back(b);
          tops.push_back(b.top);
        }
      const bool settled = entries.size() == kEntries && tops == last;
      last = tops;
      return settled;
    });
    ASSERT_GT(entries.size(), n) << "entries found in the contents frame: " << entries.size();
    Click(entries[n].left + 4, (entries[n].top + entries[n].bottom) / 2);
  }

  // The main frame shows the price list: its table's head is a wide band of ink.
  bool PriceListShown() { return CountIn(Shot(), kInk, kMainFrame) > 10000; }
  // The main frame shows the main page: the note, and little ink.
  bool MainPageShown() {
    ScreenShot s = Shot();
    return CountIn(s, kNote, kMainFrame) > 2000 && CountIn(s, kInk, kMainFrame) < 8000;
  }

  // A shown window of the browser with that name (UTF-8), or an empty text.
  std::string ShownWindow(const std::string& name) { return ShownWindowNamed(pid, name, window); }

  // Ends the browser with Esc; gives its exit code.
  int Exit() {
    PressKeys(window, "Escape");
    int code = WaitFor(pid);
    pid = -1;
    return code;
  }

  ScratchFolder scratch;
  fs::path catalog, temp;
  pid_t pid = -1;
  std::string window;
  WindowInfo origin;
};

}  // namespace

// The start page is the frame set: contents on the left, the main page
// beside it, the frame set's title in the caption. A contents link opens the
// price list in the main frame; Back, Forward, Find and Home work; Esc ends
// the program with 0 and no error log.
TEST_F(BrowserProgram, WalksTheSampleCatalog) {
  Start();
  EXPECT_TRUE(PollUntil([&] { return WindowName(window) == kTitle; })) << WindowName(window);
  ASSERT_TRUE(PollUntil([&] { return MainPageShown(); })) << "the main page never showed";
  ScreenShot first = Shot();
  EXPECT_GT(CountIn(first, kContents, kContentsFrame), 150L * 300L);
  EXPECT_EQ(CountIn(first, kContents, kMainFrame), 0);

  ClickContentsLink(2);
  ASSERT_TRUE(PollUntil([&] { return PriceListShown(); })) << "the price list never showed";
  EXPECT_GT(CountIn(Shot(), kContents, kContentsFrame), 150L * 300L);

  Click(kBackX, kButtonY);
  EXPECT_TRUE(PollUntil([&] { return MainPageShown(); })) << "Back did not bring the main page";
  Click(kForwardX, kButtonY);
  EXPECT_TRUE(PollUntil([&] { return PriceListShown(); })) << "Forward did not bring the price list";

  // Find: a text that is not there gives the box.
  PressKeys(window, "ctrl+f");
  std::string find;
  ASSERT_TRUE(PollUntil([&] { return !(find = ShownWindow("Найти")).empty(); })) << "no find dialog";
  TypeText(find, "zzz");
  PressKeys(find, "Return");
  std::string box;
  ASSERT_TRUE(PollUntil([&] { return !(box = ShownWindow("Обзор")).empty(); })) << "no not-found box";
  PressKeys(box, "Return");
  EXPECT_TRUE(PollUntil([&] { return !Inspect(box).viewable; })) << "the box did not close";
  PressKeys(find, "Escape");
  EXPECT_TRUE(PollUntil([&] { return !Inspect(find).viewable; })) << "the find dialog did not close";

  Click(kHomeX, kButtonY);
  EXPECT_TRUE(PollUntil([&] { return MainPageShown(); })) << "Home did not bring the start page";
  EXPECT_EQ(WindowName(window), kTitle);

  EXPECT_EQ(Exit(), 0);
  EXPECT_FALSE(fs::exists(temp / (fs::path(BROWSER_PROGRAM).filename().string() + ".errlog")));
}

// The first link of the documents page, exec://showtext%20-file%20docs\readme.txt,
// starts the program of that name from the catalog's folder (here one that
// writes down where it ran and its arguments).
TEST_F(BrowserProgram, ExecLinkStartsAProgramOfTheCatalog) {
  fs::path out = scratch.path / "started.txt";
  WriteRecorder(catalog / "showtext", out);
  Start();
  ASSERT_TRUE(PollUntil([&] { return MainPageShown(); })) << "the main page never showed";
  ClickContentsLink(5);
  // The documents page: a heading with its rule, then the list of links.
  int rule = -1;
  ASSERT_TRUE(PollUntil([&] {
    ScreenShot s = Shot();
    if (CountIn(s, kNote, kMainFrame) > 0 || CountIn(s, kInk, kMainFrame) > 8000) return false;
    for (int y = kMainFrame.top; y < kMainFrame.bottom; ++y)
      if (s.CountIn(kInk, origin.x + kMainFrame.left, origin.y + y, origin.x + kMainFrame.right, origin.y + y + 1) >
          300) {
        rule = y;
        return true;
      }
    return false;
  })) << "the documents page never showed";
  std::vector<Band> links = Bands(Shot(), kInk, kMainFrame, rule + 2);
  ASSERT_FALSE(links.empty());
  Click(links[0].left + 4, (links[0].top + links[0].bottom) / 2);
  EXPECT_EQ(WaitForFile(out), catalog.string() + "\n[-file]\n[docs/readme.txt]\n");
  EXPECT_EQ(Exit(), 0);
}

namespace {

// A page of the test's own as the start page, in a window of the size
// Start waits for.
void UseStartPage(const fs::path& catalog, const std::string& name, const std::string& html) {
  std::ofstream(catalog / name, std::ios::binary) << html;
  std::ofstream(catalog / "Browser.ini", std::ios::binary)
      << "[Common]\r\nURL=" << name << "\r\nFixed=1\r\nWidth=" << kWidth << "\r\nHeight=" << kHeight << "\r\n";
}

// A 24-bit Windows bitmap of one colour (0xRRGGBB).
void WriteBitmap(const fs::path& file, int width, int height, std::uint32_t rgb) {
  const int row = (width * 3 + 3) / 4 * 4;
  std::string data(static_cast<std::size_t>(54 + row * height), '\0');
  auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) data[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  };
  data[0] = 'B';
  data[1] = 'M';
  put(2, static_cast<std::uint32_t>(data.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) put(static_cast<std::size_t>(54 + y * row + x * 3), rgb, 3);
  std::ofstream(file, std::ios::binary) << data;
}

constexpr Area kPage{0, kToolBar + 4, kWidth - 20, kHeight - 4};
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kPageBlue = 0x336699;

// Pages of radio buttons on the page's blue.
class RadioPage : public BrowserProgram {
 protected:
  // The buttons of a row of them from left to right: the middles of the
  // white runs of their top row.
  std::vector<int> RadioCentres(const Band& radios) {
    std::vector<int> centres;
    const ScreenShot s = Shot();
    for (int x = kPage.left, start = -1; x <= kPage.right; ++x) {
      const bool white = x < kPage.right && s.At(origin.x + x, origin.y + radios.top) == kWhite;
      if (white && start < 0) start = x;
      if (!white && start >= 0) {
        centres.push_back((start + x - 1) / 2);
        start = -1;
      }
    }
    return centres;
  }
  // Which of those buttons show their dot (are checked).
  std::vector<bool> Dots(const std::vector<int>& centres, int middle) {
    const ScreenShot s = Shot();
    std::vector<bool> dots;
    for (int x : centres) dots.push_back(s.At(origin.x + x, origin.y + middle) != kWhite);
    return dots;
  }
};

}  // namespace

// Tab from an edit at the top onto an image button far down the page
// scrolls the page to the button, as onto any other control.
TEST_F(BrowserProgram, TabOntoAnImageButtonScrollsToIt) {
  WriteBitmap(catalog / "go.bmp", 60, 40, kRed);
  std::string html = "<html><body><form><input name=a>";
  for (int i = 0; i < 150; ++i) html += "<p>line " + std::to_string(i);
  UseStartPage(catalog, "button.htm", html + "<p>x <input type=image name=go src=go.bmp> y</form></body></html>");
  Start();
  ASSERT_TRUE(PollUntil([&] { return CountIn(Shot(), kWhite, kPage) > 100000; })) << "the page never showed";
  EXPECT_EQ(CountIn(Shot(), kRed, kPage), 0);
  Click(40, kPage.top + 14);  // into the edit
  PressKeys(window, "Tab");
  EXPECT_TRUE(PollUntil([&] { return CountIn(Shot(), kRed, kPage) >= 60 * 40 - 200; }))
      << "the image button did not come into view";
  EXPECT_EQ(Exit(), 0);
}

// Check boxes and radio buttons look as the style draws enabled ones (white
// boxes, not grey), and an arrow key moves the choice of a radio group.
TEST_F(RadioPage, CheckBoxesLookEnabledAndArrowKeysMoveTheChoice) {
  UseStartPage(catalog, "choice.htm",
               "<html><body bgcolor=#336699><form><input type=checkbox name=c><br>"
               "<input type=radio name=r value=1 checked> &nbsp; <input type=radio name=r value=2> &nbsp; "
               "<input type=radio name=r value=3></form></body></html>");
  Start();
  ASSERT_TRUE(PollUntil([&] { return CountIn(Shot(), kPageBlue, kPage) > 100000; })) << "the page never showed";
  // The boxes' insides: the check box's row, then the radio buttons' row.
  std::vector<Band> rows;
  ASSERT_TRUE(PollUntil([&] { return (rows = Bands(Shot(), kWhite, kPage)).size() == 2; }))
      << "white boxes in " << rows.size() << " rows";
  const Band radios = rows[1];
  const std::vector<int> centres = RadioCentres(radios);
  ASSERT_EQ(centres.size(), 3u);
  const int middle = (radios.top + radios.bottom) / 2;
  auto chosen = [&] { return Dots(centres, middle); };
  EXPECT_EQ(chosen(), (std::vector<bool>{true, false, false}));
  Click(centres[0], middle);
  PressKeys(window, "Right");
  EXPECT_TRUE(PollUntil([&] { return chosen() == std::vector<bool>{false, true, false}; }))
      << "Right did not move the choice";
  PressKeys(window, "Right Left Left");
  EXPECT_TRUE(PollUntil([&] { return chosen() == std::vector<bool>{true, false, false}; }))
      << "Left did not move the choice back";
  EXPECT_EQ(Exit(), 0);
}

// Tab from an edit reaches a radio group in which no button is checked:
// Space then checks its first button. After a click on the second and
// Reset (none checked again), Tab reaches the first again.
TEST_F(RadioPage, TabReachesARadioGroupWithNoneChecked) {
  UseStartPage(catalog, "radio.htm",
               "<html><body bgcolor=#336699><form>F: <input name=f><br>"
               "<input type=radio name=r value=1> &nbsp; <input type=radio name=r value=2><br>"
               "<input type=reset></form></body></html>");
  Start();
  std::vector<Band> rows;
  ASSERT_TRUE(PollUntil([&] { return (rows = Bands(Shot(), kWhite, kPage)).size() >= 2; }))
      << "white rows: " << rows.size();
  const Band edit = rows[0], radios = rows[1];
  const std::vector<int> centres = RadioCentres(radios);
  ASSERT_EQ(centres.size(), 2u);
  const int middle = (radios.top + radios.bottom) / 2;
  auto chosen = [&] { return Dots(centres, middle); };
  ASSERT_EQ(chosen(), (std::vector<bool>{false, false}));
  for (const char* round : {"at first", "after Reset"}) {
    SCOPED_TRACE(round);
    Click(edit.left + 20, (edit.top + edit.bottom) / 2);
    PressKeys(window, "Tab space");
    EXPECT_TRUE(PollUntil([&] { return chosen() == std::vector<bool>{true, false}; }))
        << "Tab did not reach the first radio button";
    // The second, then Reset by the keyboard: Tab from the second goes on
    // to the Reset button.
    Click(centres[1], middle);
    ASSERT_TRUE(PollUntil([&] { return chosen() == std::vector<bool>{false, true}; }));
    PressKeys(window, "Tab space");
    ASSERT_TRUE(PollUntil([&] { return chosen() == std::vector<bool>{false, false}; })) << "Reset did not reset";
  }
  EXPECT_EQ(Exit(), 0);
}

// Tab along the links of a table, one a row: the focused link comes into
// view, far down the page and again from its end.
TEST_F(BrowserProgram, TabBringsLinksInTableCellsIntoView) {
  // Rows 40 on are red, so the screen shows when the page has moved to them.
  std::string html = "<html><body><table>";
  for (int i = 0; i < 80; ++i)
    html += std::string("<tr><td") + (i >= 40 ? " bgcolor=#FF0000" : "") + "><a href=x" + std::to_string(i) +
            ".htm>link " + std::to_string(i) + "</a></td></tr>";
  UseStartPage(catalog, "links.htm", html + "</table></body></html>");
  Start();
  ASSERT_TRUE(PollUntil([&] { return CountIn(Shot(), kWhite, kPage) > 100000; })) << "the page never showed";
  EXPECT_EQ(CountIn(Shot(), kRed, kPage), 0);
  std::string tabs = "Tab";
  for (int i = 1; i < 45; ++i) tabs += " Tab";
  PressKeys(window, tabs);
  EXPECT_TRUE(PollUntil([&] { return CountIn(Shot(), kRed, kPage) > 2000; }))
      << "the focused link did not come into view";
  // From the end of the page, back along the links above the red rows: the
  // page shows from the focused link down, white rows above red ones.
  PressKeys(window, "End");
  ASSERT_TRUE(PollUntil([&] { return CountIn(Shot(), kRed, Area{kPage.left, kPage.top, kPage.right, kPage.top + 30}) > 0; }))
      << "End did not show the end of the page";
  PressKeys(window, "shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab");
  EXPECT_TRUE(PollUntil([&] {
    const ScreenShot s = Shot();
    return CountIn(s, kRed, Area{kPage.left, kPage.top, kPage.right, kPage.top + 30}) == 0 &&
           CountIn(s, kRed, kPage) > 2000;
  })) << "the link focused from the end is not in view";
  EXPECT_EQ(Exit(), 0);
}

// An edit line and a drop-down list of a style's height (40 pixels) are
// drawn that high when the page shows, and again after it was scrolled away
// and back.
TEST_F(BrowserProgram, StyleHeightsOfEditsAndDropDownListsShow) {
  std::string html = "<html><body bgcolor=#336699><form><input name=e style=\"height:40px\" value=x><p>"
                     "<select name=s style=\"height:40px\"><option>one<option>two</select>";
  for (int i = 0; i < 150; ++i) html += "<p>line " + std::to_string(i);
  UseStartPage(catalog, "heights.htm", html + "</form></body></html>");
  Start();
  // The rows of the two controls: the runs of rows at x = 20 that are not
  // the page's blue, top down.
  auto heights = [&] {
    const ScreenShot s = Shot();
    std::vector<int> runs;
    bool open = false;
    for (int y = kPage.top; y < kPage.bottom && runs.size() <= 2; ++y) {
      const bool control = s.At(origin.x + 20, origin.y + y) != kPageBlue;
      if (control && !open) runs.push_back(0);
      if (control) ++runs.back();
      open = control;
    }
    return runs;
  };
  std::vector<int> shown;
  int clickX = 400;  // a pointer already where it is sent makes no move
  for (const char* when : {"at first", "scrolled back"}) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(PollUntil([&] { return (shown = heights()).size() >= 2 && shown[0] == 40 && shown[1] == 40; }))
        << "rows of the controls: " << (shown.size() > 0 ? shown[0] : 0) << ", "
        << (shown.size() > 1 ? shown[1] : 0);
    // Away (the white edit is gone) and back.
    Click(clickX += 40, kPage.top + 300);  // the page has the keyboard
    PressKeys(window, "End");
    ASSERT_TRUE(PollUntil([&] { return CountIn(Shot(), kWhite, kPage) == 0; })) << "End did not scroll";
    PressKeys(window, "Home");
  }
  EXPECT_EQ(Exit(), 0);
}

// The start page is read, laid out once, at the width it shows with, and
// then painted: the window has its size before the page is laid out, and
// the frames of a frame set theirs before their pages are read. (A viewer's
// empty page of 0 bytes is laid out when the viewer is made.)
TEST_F(BrowserProgram, StartPagesAreLaidOutOnceBeforeTheirFirstPaint) {
  struct Case {
    const char* page;
    std::vector<std::string> widths;
  };
  // A page alone: the window less the frame set's border and the scroll
  // bar. The sample's frame set: its contents frame of 210 and the main
  // frame beside it, each less its borders and bar.
  for (const Case& c : {Case{"prices.htm", {std::to_string(kWidth - 4 - 16)}}, Case{"index.htm", {"186", "566"}}}) {
    SCOPED_TRACE(c.page);
    std::ofstream(catalog / "Browser.ini", std::ios::binary | std::ios::trunc)
        << "[Common]\r\nURL=" << c.page << "\r\nFixed=1\r\nWidth=800\r\nHeight=600\r\n";
    const fs::path trace = scratch.path / "trace.txt";
    Start(kWidth, kHeight, trace);
    EXPECT_EQ(Exit(), 0);
    std::ifstream in(trace);
    std::vector<std::string> widths;
    bool painted = false;
    for (std::string line; std::getline(in, line) && !painted;) {
      painted = line.find("trace: page painted first:") != std::string::npos;
      const std::size_t at = line.find(" bytes laid out at the width ");
      if (line.find("trace: page of 0 bytes") == std::string::npos && at != std::string::npos)
        widths.push_back(line.substr(at + 29, line.find(':', at) - at - 29));
    }
    EXPECT_TRUE(painted);
    EXPECT_EQ(widths, c.widths);
  }
}

// A width or height below one pixel in the settings is no size: the window
// gets the designed 648 x 507, not a line of one pixel.
TEST_F(BrowserProgram, SizeBelowOnePixelGivesTheDesignedWindow) {
  std::ofstream(catalog / "Browser.ini", std::ios::binary)
      << "[Common]\r\nURL=index.htm\r\nFixed=1\r\nWidth=-5\r\nHeight=-50\r\n";
  Start(648, 507);
  EXPECT_EQ(Exit(), 0);
}

// A settings file saved in UTF-8, as Linux editors save it, names a start
// page in Cyrillic letters: the page opens (its title in the caption, no
// read error), with or without a UTF-8 signature, and so it does from a
// settings file in code page 1251.
// A start page that is a symbolic link to a page elsewhere (as Debian's
// documentation folders hold them) is shown: links are followed.
TEST_F(BrowserProgram, StartPageLinkedFromElsewhereIsShown) {
  const fs::path docs = scratch.path / "docs";
  fs::create_directories(docs / "manual");
  fs::create_directories(docs / "manual-doc");
  std::ofstream(docs / "manual" / "ref.html", std::ios::binary) << "<html><title>Manual</title><body>x</body></html>";
  fs::create_symlink("../manual/ref.html", docs / "manual-doc" / "ref.html");
  std::ofstream(catalog / "Browser.ini", std::ios::binary | std::ios::trunc)
      << "[Common]\r\nURL=" << (docs / "manual-doc" / "ref.html").string() << "\r\nWidth=800\r\nHeight=600\r\n";
  Start();
  EXPECT_TRUE(PollUntil([&] { return WindowName(window) == "Manual"; })) << WindowName(window);
  EXPECT_EQ(ShownWindow("Обзор"), "") << "a read error";
  EXPECT_EQ(Exit(), 0);
}

TEST_F(BrowserProgram, SettingsInUtf8OrCodePage1251NameCyrillicPages) {
  std::ofstream(catalog / "Прайс.htm", std::ios::binary) << "<html><title>Price</title><body>x</body></html>";
  const std::string settings = "[Common]\r\nURL=Прайс.htm\r\nWidth=800\r\nHeight=600\r\n";
  for (const std::string& text : {settings, "\xEF\xBB\xBF" + settings, platform::text::Utf8ToAnsi(settings)}) {
    SCOPED_TRACE(text.substr(0, 3));
    std::ofstream(catalog / "Browser.ini", std::ios::binary | std::ios::trunc) << text;
    Start();
    EXPECT_TRUE(PollUntil([&] { return WindowName(window) == "Price"; })) << WindowName(window);
    EXPECT_EQ(ShownWindow("Обзор"), "") << "a read error";
    EXPECT_EQ(Exit(), 0);
  }
}

// A file whose name holds "%" and two hex digits: as the start page, as a
// frame's SRC, and loaded into a named frame by a link, it shows (the name
// is decoded once, when it is read from the page).
TEST_F(BrowserProgram, FileNamesWithPercentAndHexDigitsOpen) {
  std::ofstream(catalog / "%41BC.htm", std::ios::binary) << "<html><title>Percent</title><body bgcolor=#336699>x";
  WriteBitmap(catalog / "go.bmp", 100, 60, kRed);
  std::ofstream(catalog / "go.htm", std::ios::binary)
      << "<html><body><a href=\"%41BC.htm\" target=R><img src=go.bmp width=100 height=60 border=0></a>";
  std::ofstream(catalog / "pct.htm", std::ios::binary)
      << "<html><title>Frames</title><frameset cols=\"*,*\"><frame src=\"%41BC.htm\" name=L>"
         "<frame src=go.htm name=R></frameset>";
  const int top = kToolBar + 4, bottom = kHeight - 4;
  const Area left{0, top, kWidth / 2 - 12, bottom}, right{kWidth / 2 + 12, top, kWidth - 20, bottom};
  for (const char* start : {"%41BC.htm", "pct.htm"}) {
    SCOPED_TRACE(start);
    std::ofstream(catalog / "Browser.ini", std::ios::binary | std::ios::trunc)
        << "[Common]\r\nURL=" << start << "\r\nFixed=1\r\nWidth=" << kWidth << "\r\nHeight=" << kHeight << "\r\n";
    Start();
    const bool frames = std::string(start) == "pct.htm";
    EXPECT_TRUE(PollUntil([&] { return CountIn(Shot(), kPageBlue, left) > 50000; })) << "the page did not show";
    EXPECT_EQ(WindowName(window), frames ? "Frames" : "Percent");
    if (frames) {
      // The picture link in the right frame loads the page into that frame.
      int linkX = -1, linkY = -1;
      ASSERT_TRUE(PollUntil([&] {
        const ScreenShot s = Shot();
        for (int y = right.top; y < right.bottom && linkX < 0; ++y)
          for (int x = right.left; x < right.right && linkX < 0; ++x)
            if (s.At(origin.x + x, origin.y + y) == kRed) linkX = x, linkY = y;
        return linkX >= 0;
      })) << "no link in the right frame";
      Click(linkX + 50, linkY + 30);
      EXPECT_TRUE(PollUntil([&] { return CountIn(Shot(), kPageBlue, right) > 50000; })) << "the link did not load it";
    }
    EXPECT_EQ(ShownWindow("Обзор"), "");
    EXPECT_EQ(Exit(), 0);
  }
}

// Find right after the start on a frame set, where no frame has had the
// focus yet: the frames are searched in order and the text is marked in the
// frame that holds it, which becomes the active frame. Refresh keeps it so: a
// word of both frames is then found in that frame, not in the first one.
TEST_F(BrowserProgram, FindOnAFrameSetRightAfterStartAndAfterRefresh) {
  std::ofstream(catalog / "left.htm", std::ios::binary) << "<html><body><font size=6>alpha common</font>";
  std::ofstream(catalog / "right.htm", std::ios::binary) << "<html><body><font size=6>beta target common</font>";
  UseStartPage(catalog, "two.htm",
               "<html><title>Two</title><frameset cols=\"*,*\"><frame src=left.htm><frame src=right.htm>"
               "</frameset>");
  Start();
  // The first lines of the frames, above where the find dialog comes.
  const int top = kToolBar + 4;
  const Area left{4, top, kWidth / 2 - 16, top + 80}, right{kWidth / 2 + 8, top, kWidth - 24, top + 80};
  constexpr std::uint32_t kBlack = 0x000000;
  long leftInk = 0, rightInk = 0;
  ASSERT_TRUE(PollUntil([&] {
    const ScreenShot s = Shot();
    leftInk = CountIn(s, kBlack, left);
    rightInk = CountIn(s, kBlack, right);
    return leftInk > 200 && rightInk > 200;
  })) << "the frames never showed";
  struct Step {
    const char* text;
    bool refreshFirst;
  };
  for (const Step& step : {Step{"target", false}, Step{"common", true}}) {
    SCOPED_TRACE(step.text);
    if (step.refreshFirst) {
      PressKeys(window, "F5");
      ASSERT_TRUE(PollUntil([&] { return CountIn(Shot(), kBlack, right) < rightInk + 100; }))
          << "the refreshed page kept its mark";
    }
    PressKeys(window, "ctrl+f");
    std::string find;
    ASSERT_TRUE(PollUntil([&] { return !(find = ShownWindow("Найти")).empty(); })) << "no find dialog";
    PressKeys(find, "ctrl+a");
    TypeText(find, step.text);
    PressKeys(find, "Return");
    // The marked word is drawn light on a black box.
    ScreenShot marked;
    EXPECT_TRUE(PollUntil([&] { return CountIn(marked = Shot(), kBlack, right) > rightInk + 400; }))
        << "no mark in the right frame; a not-found box: " << !ShownWindow("Обзор").empty();
    EXPECT_LT(CountIn(marked, kBlack, left), leftInk + 100) << "marked in the left frame";
    EXPECT_EQ(ShownWindow("Обзор"), "");
    PressKeys(find, "Escape");
    ASSERT_TRUE(PollUntil([&] { return !Inspect(find).viewable; })) << "the find dialog did not close";
  }
  EXPECT_EQ(Exit(), 0);
}
