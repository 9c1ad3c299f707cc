// A paint passes by the table cells that lie wholly beside its clip. What
// it draws inside the clip, and where it leaves the content for hit tests
// and the caret, must be what a paint of every cell gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/builder/tests/support/paint_compare.h"
#include "htmlview/tree/document.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "htmlview/util/url_target.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"

// Named: the unity build joins this file with others that have helpers of the same names.
namespace beside_clip {
namespace {

using paint_compare::AddAnswersAt;
using paint_compare::AddCaretPoint;
using paint_compare::DifferingPixels;
using paint_compare::FirstDifference;
using platform::gfx::Bitmap;
using platform::gfx::Rect;

constexpr int kScreenWidth = 200, kScreenHeight = 120;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A screen of the page: scrolled to (x, y), painted with `clip` (screen
// coordinates) onto a bitmap of the screen's size.
struct Screen {
  int x = 0, y = 0;
  Rect clip{0, 0, kScreenWidth, kScreenHeight};
};

struct PaintCase {
  const char* name;
  std::string page;
};

std::string Row(const std::string& cell, int count) { return "<tr>" + Repeat(cell, count) + "\n"; }

const std::vector<PaintCase>& Cases() {
  static const std::vector<PaintCase> cases = {
      {"plain_bordered", "<table border=1>" + Repeat(Row("<td>x", 40), 12) + "</table>"},
      {"spacing_padding_borderless",
       "<table cellspacing=7 cellpadding=5>" + Repeat(Row("<td bgcolor=#ccffcc>ab", 30), 8) + "</table>"},
      {"css_borders_backgrounds",
       "<table style='border-collapse:separate'>" +
           Repeat(Row("<td style='border:3px double red;background:#ffeecc'>a"
                      "<td style='border:2px dashed blue;background:#ccddff;padding:4px'>bb"
                      "<td style='border:1px solid green'>c",
                      12),
                  6) +
           "</table>"},
      {"spans",
       "<table border=2 bgcolor=#eeeeee>" + Row("<td colspan=3>wide one<td rowspan=3>tall<td>x", 8) +
           Repeat(Row("<td>a<td>b<td>c<td>d", 10), 4) + "</table>"},
      {"overflowing_content",
       "<table border=1 width=100%>" +
           Repeat(Row("<td width=20><div style='width:90px;background:#ffcc00'>overflow</div>"
                      "<td><pre>preformatted text wider than its cell</pre>"
                      "<td><div style='position:relative;left:60px;top:5px'>moved</div>",
                      10),
                  5) +
           "</table>"},
      {"nested_tables",
       "<table border=1>" +
           Repeat(Row("<td><table border=1 bgcolor=#ddffdd>" + Repeat(Row("<td>in", 6), 3) + "</table><td>out", 6),
                  4) +
           "</table>"},
      {"pictures_floats_controls",
       "<table border=1>" +
           Repeat(Row("<td><img width=30 height=20 alt=p>x<td><img align=left width=25 height=40>float text"
                      "<td><input size=4><td><span style='border:2px solid blue;background:yellow'>in line</span>",
                      8),
                  4) +
           "</table>"},
      {"links_lists_blocks",
       "<table border=1 cellpadding=3>" +
           Repeat(Row("<td><a href=x.htm title=go>link</a><td><ul><li>a<li>b</ul><td><p>para"
                      "<td><div title='a tip'>titled</div><td><h3>head</h3><hr>",
                      10),
                  5) +
           "</table>"},
  };
  return cases;
}

// Screens across the page: the first, scrolled across and down, the
// middle, the last, and clips that cut cells inside the screen.
std::vector<Screen> ScreensOf(int width, int height) {
  const int midX = std::max(0, (width - kScreenWidth) / 2), midY = std::max(0, (height - kScreenHeight) / 2);
  const int endX = std::max(0, width - kScreenWidth), endY = std::max(0, height - kScreenHeight);
  return {{0, 0},
          {137, 0},
          {311, 23},
          {midX, midY},
          {endX, endY},
          {0, 0, Rect{37, 11, 163, 97}},
          {173, 61, Rect{0, 50, 200, 52}}};
}

// Clips of one column and of one row of pixels across the middle screen,
// which meet cell edges at every offset.
std::vector<Screen> ThinClipsOf(int width, int height) {
  const int midX = std::max(0, (width - kScreenWidth) / 2), midY = std::max(0, (height - kScreenHeight) / 2);
  std::vector<Screen> screens;
  for (int x = 0; x < kScreenWidth; x += 3) screens.push_back({midX, midY, Rect{x, 0, x + 1, kScreenHeight}});
  for (int y = 0; y < kScreenHeight; y += 3) screens.push_back({midX, midY, Rect{0, y, kScreenWidth, y + 1}});
  return screens;
}

// A page laid out and painted with the cells beside the clip passed by, or
// every cell painted.
struct Painted {
  std::unique_ptr<TSectionList> doc;
  int width = 0, height = 0;

  Painted(const std::string& page, bool everyCell) : doc(build_test::BuildPage(page)) {
    doc->PaintOutsideClip = everyCell;
    platform::gfx::Canvas canvas;
    int position = 0;
    height = doc->LayOut(canvas, 0, 300, kScreenHeight, width, position);
  }

  Bitmap Paint(const Screen& screen) {
    Bitmap bitmap(kScreenWidth, kScreenHeight);
    bitmap.Fill(platform::gfx::kWhite);
    doc->YOffset = screen.y;
    doc->PaintContent(bitmap.GetCanvas(), screen.clip, 6000, -screen.x, 0, 0, 0);
    return bitmap;
  }

  // What the queries that read the places of the last paint answer: the
  // caret point of every position, and the position, link and title at
  // points over the page and around it (titles by their length).
  std::vector<int> Places() {
    std::vector<int> out;
    platform::gfx::Canvas canvas;
    for (int pos = 0; pos <= doc->PosCount; ++pos) AddCaretPoint(*doc, canvas, pos, out);
    for (int y = -5; y < height + 10; y += 7)
      for (int x = -width; x < width + 20; x += 9) AddAnswersAt(*doc, canvas, x, y, out, false);
    return out;
  }
};

TEST(PaintBesideClip, SamePixelsInTheClipAndSamePlacesAsPaintingEveryCell) {
  for (const PaintCase& c : Cases()) {
    Painted passing(c.page, false), every(c.page, true);
    ASSERT_EQ(passing.height, every.height) << c.name;
    ASSERT_GT(passing.width, 2 * kScreenWidth) << c.name << ": the page must be wider than the screen";
    for (const Screen& screen : ScreensOf(passing.width, passing.height)) {
      const std::string where = std::string(c.name) + " at " + std::to_string(screen.x) + "," +
                                std::to_string(screen.y);
      EXPECT_EQ(DifferingPixels(passing.Paint(screen), every.Paint(screen), screen.clip), 0) << where;
      EXPECT_EQ(FirstDifference(passing.Places(), every.Places()), -1) << where;
    }
    for (const Screen& screen : ThinClipsOf(passing.width, passing.height))
      EXPECT_EQ(DifferingPixels(passing.Paint(screen), every.Paint(screen), screen.clip), 0)
          << c.name << " in " << screen.clip.Left << "," << screen.clip.Top << " - " << screen.clip.Right << ","
          << screen.clip.Bottom;
  }
}

TEST(PaintBesideClip, CellsWhollyBesideTheClipAreNotDrawn) {
  const Screen screen{0, 0, Rect{0, 0, 40, kScreenHeight}};
  for (const std::string cell : {"<td bgcolor=#ff0000>xx", "<td><div style='background:red'>b</div>",
                                 "<td><table><tr><td bgcolor=#ff0000>n</table>"}) {
    const std::string page = "<table border=1>" + Repeat(Row(cell, 30), 6) + "</table>";
    for (const bool everyCell : {false, true}) {
      Painted painted(page, everyCell);
      const Bitmap shown = painted.Paint(screen);
      int red = 0;
      for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 60; x < kScreenWidth; ++x) red += (shown.Pixel(x, y) & 0xFFFFFF) == 0x0000FF;
      EXPECT_EQ(red > 0, everyCell) << cell;
    }
  }
}

}  // namespace
}  // namespace beside_clip
