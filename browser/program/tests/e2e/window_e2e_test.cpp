// The browser's window as the user handles it, in a real window on a virtual
// display: resizing a resizable window and dragging the scroll bars' thumbs,
// on a single page and in frames. Every test runs twice: with no window
// manager and with openbox, which the test starts itself when it is
// installed. The pages are coloured so that the screen tells where they are
// scrolled to.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/sys/tests/support/scratch.h"
#include "platform/sys/tests/support/x_session_environment.h"

namespace fs = std::filesystem;
using namespace sys_test;

namespace {

[[maybe_unused]] ::testing::Environment* const g_display =
    ::testing::AddGlobalTestEnvironment(new VirtualDisplayEnvironment);

// The window as the settings make it: resizable, 600 x 400, in the centre
// of a 1024 x 768 screen; made larger, it still fits on the screen.
constexpr int kWidth = 600, kHeight = 400;
constexpr int kLargeWidth = 780, kLargeHeight = 560;

// A page of 400 blocks 100 pixels tall (40,000 pixels: past the 16-bit
// range of a scroll bar), block i coloured (i % 256, 0x80, i / 256).
std::string TallPage() {
  std::string blocks;
  char colour[8];
  for (int i = 0; i < 400; ++i) {
    std::snprintf(colour, sizeof colour, "%02X80%02X", i % 256, i / 256);
    blocks += "<DIV style=\"height:100px;background-color:#" + std::string(colour) + "\"></DIV>\n";
  }
  return "<HTML><BODY style=\"margin:0\">" + blocks + "</BODY></HTML>";
}
bool InTallPage(std::uint32_t rgb) { return ((rgb >> 8) & 0xFF) == 0x80 && (rgb & 0xFF) <= 1; }
int TallBlock(std::uint32_t rgb) { return static_cast<int>((rgb >> 16) + 256 * (rgb & 0xFF)); }

// A page some 3,600 pixels wide: a row of 30 cells that do not wrap their
// 40 blanks, cell i coloured (i, 0x40, 0xC0), on a background of its own.
constexpr std::uint32_t kWideBackground = 0xC0FFEE;
std::string WidePage() {
  std::string cells;
  char colour[8];
  for (int i = 0; i < 30; ++i) {
    std::snprintf(colour, sizeof colour, "%02X40C0", i);
    std::string blanks;
    for (int n = 0; n < 40; ++n) blanks += "&nbsp;";
    cells += "<TD nowrap bgcolor=\"#" + std::string(colour) + "\">" + blanks + "</TD>";
  }
  return "<HTML><BODY style=\"margin:0\" bgcolor=\"#C0FFEE\"><TABLE cellspacing=0 cellpadding=0 border=0 "
         "height=100><TR>" +
         cells + "</TR></TABLE></BODY></HTML>";
}
bool InWideCells(std::uint32_t rgb) { return ((rgb >> 8) & 0xFF) == 0x40 && (rgb & 0xFF) == 0xC0; }
bool InWidePage(std::uint32_t rgb) { return rgb == kWideBackground || InWideCells(rgb); }
int WideCell(std::uint32_t rgb) { return static_cast<int>(rgb >> 16); }

// A page in one colour, taller than the window.
std::string PlainPage(const std::string& colour) {
  return "<HTML><BODY bgcolor=\"#" + colour + "\"><DIV style=\"height:2000px\">&nbsp;</DIV></BODY></HTML>";
}
constexpr std::uint32_t kLeftColour = 0x3366CC, kRightColour = 0xCC9933;

// A long manual on a blue page in white letters, nothing black in it: 3000
// sections, each opened by an anchor (a jump target), one in ten with a
// word set off by a background (an inline box). Its first paint takes a
// while: the places of the inline boxes are found then.
std::string ManualPage() {
  std::string page =
      "<HTML><HEAD><STYLE>a.anchor {display:block; visibility:hidden} code {background-color:#FFFFE0; "
      "color:#993300}</STYLE></HEAD><BODY bgcolor=\"#336699\" text=\"#FFFFFF\">\n";
  for (int i = 1; i <= 3000; ++i) {
    const std::string n = std::to_string(i);
    page += "<A class=\"anchor\" id=\"s" + n + "\" name=\"s" + n + "\"></A><H3>" + n + ". Section " + n +
            "</H3>\n<P>Words of section " + n + (i % 10 == 0 ? " <CODE>keyword</CODE>" : " keyword") +
            " and more words after it.</P>\n";
  }
  return page + "</BODY></HTML>\n";
}

// Screen rectangles, right and bottom excluded.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Box&) const = default;
};

void MouseTo(int x, int y) { EXPECT_TRUE(sys_test::MoveTo(x, y)) << "the pointer did not get to " << x << "," << y; }
void Button(bool down) { std::system(down ? "xdotool mousedown 1 >/dev/null 2>&1" : "xdotool mouseup 1 >/dev/null 2>&1"); }

class BrowserWindow : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    wm = std::make_unique<WindowManager>(GetParam());
    ASSERT_FALSE(wm->missing) << "openbox is not installed (scripts/setup.sh installs it)";
    ASSERT_TRUE(wm->ready) << "the window manager did not start";
    program = scratch.path / fs::path(BROWSER_PROGRAM).filename();
    fs::copy_file(BROWSER_PROGRAM, program);
    WriteFile(scratch.path / "tall.htm", TallPage());
    WriteFile(scratch.path / "wide.htm", WidePage());
    WriteFile(scratch.path / "left.htm", PlainPage("3366CC"));
    WriteFile(scratch.path / "right.htm", PlainPage("CC9933"));
    WriteFile(scratch.path / "frames.htm",
              "<FRAMESET cols=\"50%,*\"><FRAME src=\"left.htm\"><FRAME src=\"right.htm\"></FRAMESET>");
    WriteFile(scratch.path / "scroll.htm",
              "<FRAMESET cols=\"50%,*\"><FRAME src=\"tall.htm\"><FRAME src=\"wide.htm\"></FRAMESET>");
    temp = scratch.path / "tmp";
    fs::create_directory(temp);
  }
  void TearDown() override {
    Stop(pid);
    wm.reset();
  }

  // Starts the browser on a start page in a resizable 600 x 400 window.
  void Start(const std::string& page) {
    WriteFile(scratch.path / "Browser.ini", "[Common]\nURL=" + page + "\nFixed=0\nWidth=600\nHeight=400\n");
    pid = Launch(program.string(), {}, ProgramEnvironment({"TMPDIR=" + temp.string()}));
    ASSERT_GT(pid, 0);
    const bool shown = PollUntil([&] {
      for (const std::string& id : WindowsOf(pid)) {
        WindowInfo w = Inspect(id);
        if (w.viewable && w.width == kWidth && w.height == kHeight) {
          window = id;
          return true;
        }
      }
      return false;
    });
    std::string windows;
    if (!shown)
      for (const std::string& id : WindowsOf(pid)) windows += " " + id + ": " + Describe(Inspect(id)) + ";";
    ASSERT_TRUE(shown) << "no 600 x 400 window; running " << Running(pid) << ", windows:" << windows;
  }

  // Sizes the window and waits until the X server reports the size.
  void Resize(int width, int height) {
    std::system(("xdotool windowsize " + window + " " + std::to_string(width) + " " + std::to_string(height) +
                 " >/dev/null 2>&1")
                    .c_str());
    ASSERT_TRUE(PollUntil([&] {
      info = Inspect(window);
      return info.width == width && info.height == height;
    })) << Describe(Inspect(window));
  }

  ScreenShot Shot() {
    info = Inspect(window);
    return Shoot(scratch.path.string());
  }
  // The smallest box holding every pixel of the window (inside `within`,
  // window coordinates) that matches.
  Box Find(const ScreenShot& s, const std::function<bool(std::uint32_t)>& match, Box within = {}) const {
    if (within.Empty()) within = Box{0, 0, info.width, info.height};
    Box found{within.right, within.bottom, within.left, within.top};
    for (int y = within.top; y < within.bottom; ++y)
      for (int x = within.left; x < within.right; ++x) {
        const int sx = info.x + x, sy = info.y + y;
        if (sx < 0 || sy < 0 || sx >= s.width || sy >= s.height || !match(s.At(sx, sy))) continue;
        found.left = std::min(found.left, x);
        found.top = std::min(found.top, y);
        found.right = std::max(found.right, x + 1);
        found.bottom = std::max(found.bottom, y + 1);
      }
    return found;
  }
  std::uint32_t At(const ScreenShot& s, int x, int y) const { return s.At(info.x + x, info.y + y); }

  // A shown window of the browser, not its main window, with that name.
  std::string Shown(const std::string& name) { return ShownWindowNamed(pid, name, window); }

  // The page area in one colour fills the window below the tool bar (or
  // its share of it), beside its vertical scroll bar.
  void ExpectPageFills(const Box& page, const Box& share) {
    EXPECT_LE(page.top, share.top + 40) << "page top";
    EXPECT_GE(page.bottom, share.bottom - 6) << "page bottom";
    EXPECT_LE(page.left, share.left + 6) << "page left";
    // The bar (16 pixels) stands between the page and the share's right edge.
    EXPECT_GE(page.right, share.right - 24) << "page right";
    EXPECT_LE(page.right, share.right - 16) << "the scroll bar is out of sight";
  }

  // The page's box once it is painted: the same in two shots in a row.
  Box Painted(ScreenShot& s, const std::function<bool(std::uint32_t)>& match, const Box& within) {
    Box page, last;
    PollUntil([&] {
      s = Shot();
      page = Find(s, match, within);
      const bool same = !page.Empty() && page == last;
      last = page;
      return same;
    });
    return page;
  }

  // Drags a thumb from `from` to `to` (window coordinates) and, with the
  // button still down, waits until a shot shows the page `followed` it;
  // gives the last shot taken.
  ScreenShot DragThumb(int fromX, int fromY, int toX, int toY,
                       const std::function<bool(const ScreenShot&)>& followed) {
    MouseTo(info.x + fromX, info.y + fromY);
    Button(true);
    for (int i = 1; i <= 8; ++i)
      MouseTo(info.x + fromX + (toX - fromX) * i / 8, info.y + fromY + (toY - fromY) * i / 8);
    ScreenShot during;
    PollUntil([&] {
      during = Shot();
      return !during.pixels.empty() && followed(during);
    });
    return during;
  }

  // The tall page's vertical thumb: dragged half-way, the page follows
  // while the button is down; at the bottom, the last block shows (a
  // position past 32,767 pixels).
  void DragTallPage(const Box& within) {
    ScreenShot s;
    const Box page = Painted(s, InTallPage, within);
    ASSERT_FALSE(page.Empty()) << "the tall page is not shown";
    ASSERT_EQ(TallBlock(At(s, page.left + 10, page.top + 2)), 0);
    const int barX = page.right + 8;
    auto topBlock = [&](const ScreenShot& shot) { return TallBlock(At(shot, page.left + 10, page.top + 2)); };
    // The thumb stands right below the bar's upper arrow.
    ScreenShot during = DragThumb(barX, page.top + 16 + 6, barX, page.top + page.Height() / 2,
                                  [&](const ScreenShot& shot) { return topBlock(shot) > 100; });
    const int moved = topBlock(during);
    EXPECT_GT(moved, 100) << "the page did not follow the thumb while it was dragged";
    EXPECT_LT(moved, 300);
    MouseTo(info.x + barX, info.y + page.bottom + 40);
    Button(false);
    EXPECT_TRUE(PollUntil([&] {
      ScreenShot after = Shot();
      return TallBlock(At(after, page.left + 10, page.bottom - 2)) == 399;
    })) << "the page's end (past 32,767 pixels) is out of reach; at the bottom is block "
        << TallBlock(At(Shot(), page.left + 10, page.bottom - 2));
  }

  // The wide page's horizontal thumb, dragged to the right end.
  void DragWidePage(const Box& within) {
    ScreenShot s;
    const Box page = Painted(s, InWidePage, within);
    ASSERT_FALSE(page.Empty()) << "the wide page is not shown";
    const int cellY = page.top + 50;
    ASSERT_TRUE(InWideCells(At(s, page.left + 2, cellY)));
    ASSERT_EQ(WideCell(At(s, page.left + 2, cellY)), 0);
    const int barY = page.bottom + 8;
    ScreenShot during = DragThumb(page.left + 16 + 6, barY, page.left + page.Width() / 2, barY, [&](const ScreenShot& shot) {
      const std::uint32_t first = At(shot, page.left + 2, cellY);
      return InWideCells(first) && WideCell(first) > 3;
    });
    const int moved = WideCell(At(during, page.left + 2, cellY));
    EXPECT_TRUE(InWideCells(At(during, page.left + 2, cellY)));
    EXPECT_GT(moved, 3) << "the page did not follow the thumb while it was dragged";
    MouseTo(info.x + page.right + 40, info.y + barY);
    Button(false);
    EXPECT_TRUE(PollUntil([&] {
      ScreenShot after = Shot();
      const std::uint32_t last = At(after, page.right - 2, cellY);
      return InWideCells(last) && WideCell(last) == 29;
    })) << "the page's right end is out of reach";
  }

  std::unique_ptr<WindowManager> wm;
  ScratchFolder scratch;
  fs::path program, temp;
  pid_t pid = -1;
  std::string window;
  WindowInfo info;
};

std::string WmName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Openbox" : "NoWindowManager"; }

}  // namespace

// A resizable window: the page area follows the window, larger and smaller,
// and is laid out again each time; its scroll bar stays in sight.
TEST_P(BrowserWindow, PageAreaFollowsTheWindow) {
  Start("left.htm");
  auto inLeft = [](std::uint32_t rgb) { return rgb == kLeftColour; };
  for (const auto& [w, h] : {std::pair{kLargeWidth, kLargeHeight}, std::pair{480, 320}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    Resize(w, h);
    Box page;
    EXPECT_TRUE(PollUntil([&] {
      page = Find(Shot(), inLeft);
      return page.right >= w - 24 && page.right <= w - 16 && page.bottom >= h - 6;
    }));
    ExpectPageFills(page, Box{0, 0, w, h});
  }
}

// A long page appears with its first paint in place: from the first moment
// the window is there, no part of it is black, the tool bar included (the
// window system showed black, or what lay below, until the page had been
// painted).
TEST_P(BrowserWindow, ALongPageAppearsWithItsFirstPaint) {
  WriteFile(scratch.path / "manual.htm", ManualPage());
  Start("manual.htm");
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE("shot " + std::to_string(n));
    const ScreenShot s = Shot();
    ASSERT_FALSE(s.pixels.empty());
    // The tool bar right of its buttons, and the page left of and above its
    // scroll bars.
    EXPECT_EQ(s.CountIn(0, info.x + 200, info.y + 2, info.x + kWidth - 4, info.y + 30), 0) << "tool bar";
    EXPECT_EQ(s.CountIn(0, info.x + 4, info.y + 40, info.x + kWidth - 24, info.y + kHeight - 24), 0) << "page";
  }
  EXPECT_GT(Find(Shot(), [](std::uint32_t rgb) { return rgb == 0x336699; }).Width(), kWidth / 2) << "no page";
}

// A frame set shares the window anew at each size.
TEST_P(BrowserWindow, FrameSetFollowsTheWindow) {
  Start("frames.htm");
  auto inLeft = [](std::uint32_t rgb) { return rgb == kLeftColour; };
  auto inRight = [](std::uint32_t rgb) { return rgb == kRightColour; };
  for (const auto& [w, h] : {std::pair{kLargeWidth, kLargeHeight}, std::pair{480, 320}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    Resize(w, h);
    Box left, right;
    EXPECT_TRUE(PollUntil([&] {
      ScreenShot s = Shot();
      left = Find(s, inLeft);
      right = Find(s, inRight);
      return right.right >= w - 24 && right.right <= w - 16 && right.bottom >= h - 6;
    }));
    ExpectPageFills(right, Box{w / 2, 0, w, h});
    ExpectPageFills(left, Box{0, 0, w / 2, h});
  }
}

// Dragging a scroll bar's thumb moves the page while the mouse moves, down
// a page taller than 32,767 pixels and across a wide one.
TEST_P(BrowserWindow, DraggedThumbMovesATallPage) {
  Start("tall.htm");
  DragTallPage(Box{});
}

TEST_P(BrowserWindow, DraggedThumbMovesAWidePage) {
  Start("wide.htm");
  DragWidePage(Box{});
}

// The same in the frames of a frame set.
TEST_P(BrowserWindow, DraggedThumbMovesThePageInAFrame) {
  Start("scroll.htm");
  DragTallPage(Box{0, 0, kWidth / 2, kHeight});
  DragWidePage(Box{kWidth / 2, 0, kWidth, kHeight});
}

// Find with a text that is not on the page: once its box is closed, the
// keyboard is the find dialog's again, so the next Esc closes the dialog
// and leaves the program running.
TEST_P(BrowserWindow, FindHasTheKeyboardAfterItsBox) {
  Start("left.htm");
  PressKeys(window, "ctrl+f");
  std::string find;
  ASSERT_TRUE(PollUntil([&] { return !(find = Shown("Найти")).empty(); })) << "no find dialog";
  TypeText(find, "zzz");
  PressKeys(find, "Return");
  std::string box;
  ASSERT_TRUE(PollUntil([&] { return !(box = Shown("Обзор")).empty(); })) << "no not-found box";
  PressKeys(box, "Return");
  ASSERT_TRUE(PollUntil([&] { return !Inspect(box).viewable; })) << "the box did not close";
  EXPECT_TRUE(PollUntil([&] { return FocusedWindow() == find; }))
      << "the keyboard went to " << FocusedWindow() << ", not to the find dialog " << find;
  // Esc as the user presses it: to whichever window has the keyboard.
  Capture("xdotool key Escape");
  EXPECT_TRUE(PollUntil([&] { return !Inspect(find).viewable; })) << "Esc did not close the find dialog";
  ASSERT_TRUE(Running(pid)) << "Esc ended the program";
  PressKeys(window, "Escape");
  EXPECT_EQ(WaitFor(pid), 0);
  pid = -1;
}

// Frame sets inside frame sets: a FRAMESET nested in the start page keeps
// its 200-pixel column at every size of the window, and a frame whose
// source is a frame-set document shows that document's frames, whether the
// page came as the start page or through a link, and after Refresh, Back and
// Forward.
TEST_P(BrowserWindow, NestedFrameSetsFillTheirShares) {
  const std::uint32_t colours[] = {0xCC3311, 0x11CC33, 0x3311CC, 0xCCCC11};
  const char* names[] = {"na.htm", "nb.htm", "nc.htm", "nd.htm"};
  for (int i = 0; i < 4; ++i) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06X", colours[i]);
    WriteFile(scratch.path / names[i], "<HTML><BODY bgcolor=\"#" + std::string(colour) + "\">&nbsp;</BODY></HTML>");
  }
  WriteFile(scratch.path / "nested.htm",
            "<FRAMESET rows=\"*,*\"><FRAMESET cols=\"200,*\"><FRAME src=\"na.htm\"><FRAME src=\"nb.htm\"></FRAMESET>"
            "<FRAME src=\"inner.htm\"></FRAMESET>");
  WriteFile(scratch.path / "inner.htm", "<FRAMESET cols=\"*,*\"><FRAME src=\"nc.htm\"><FRAME src=\"nd.htm\"></FRAMESET>");
  WriteFile(scratch.path / "link.htm",
            "<HTML><BODY><A href=\"nested.htm\" style=\"color:#FF00FF;font-size:40px\">nested</A></BODY></HTML>");
  Start("link.htm");
  // The four pages in their places: the column of 200 pixels (from the
  // left edge of one page to that of the next), the lower half split in two.
  auto check = [&](int w, int h) {
    Box page[4];
    const bool placed = PollUntil([&] {
      ScreenShot s = Shot();
      for (int i = 0; i < 4; ++i) page[i] = Find(s, [&](std::uint32_t rgb) { return rgb == colours[i]; });
      for (const Box& b : page)
        if (b.Empty()) return false;
      return page[1].left - page[0].left == 200 && page[2].top > h / 2 - 10 && page[3].left > w / 2 - 10 &&
             page[3].bottom >= h - 6;
    });
    EXPECT_TRUE(placed) << "column " << page[1].left - page[0].left << ", lower pages " << page[2].Width() << " x "
                        << page[2].Height() << " and " << page[3].Width() << " x " << page[3].Height();
  };
  Box link;
  ASSERT_TRUE(PollUntil([&] {
    link = Find(Shot(), [](std::uint32_t rgb) { return rgb == 0xFF00FF; });
    return !link.Empty();
  })) << "the link is not shown";
  ClickAt(info.x + (link.left + link.right) / 2, info.y + (link.top + link.bottom) / 2);
  {
    SCOPED_TRACE("after the link");
    check(kWidth, kHeight);
  }
  PressKeys(window, "F5");
  {
    SCOPED_TRACE("after Refresh");
    check(kWidth, kHeight);
  }
  PressKeys(window, "alt+Next");
  ASSERT_TRUE(PollUntil([&] { return !Find(Shot(), [](std::uint32_t rgb) { return rgb == 0xFF00FF; }).Empty(); }))
      << "Back did not bring the link's page";
  PressKeys(window, "alt+Prior");
  {
    SCOPED_TRACE("after Forward");
    check(kWidth, kHeight);
  }
  Stop(pid);
  Start("nested.htm");
  {
    SCOPED_TRACE("start page");
    check(kWidth, kHeight);
  }
  for (const auto& [w, h] : {std::pair{kLargeWidth, kLargeHeight}, std::pair{480, 320}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    Resize(w, h);
    check(w, h);
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, BrowserWindow, ::testing::Bool(), WmName);
