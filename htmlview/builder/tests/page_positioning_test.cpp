// Positioned blocks in built pages, painted: where top, left, right and
// bottom put a block against the box it is positioned in.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "htmlview/builder/builder.h"
#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "platform/gfx/bitmap.h"

using namespace build_test;

// (A named namespace: the module's tests build as one unit.)
namespace page_positioning {

// The colour value keeps red in its lowest byte, so this is what a CSS background of "red" paints
// as, not blue.
constexpr platform::gfx::Color kRed = 0x0000FF;
constexpr int kWidth = 400, kHeight = 200;

// The rectangle a page paints in red, laid out and painted kWidth wide
// (the body's margins are 10 across and 5 down).
struct RedBox {
  // Stays at -1 on all four sides when the page paints no red, which no real box can equal.
  int Left = -1, Top = -1, Right = -1, Bottom = -1;  // the last column and row included
  bool operator==(const RedBox&) const = default;
};

// Lets a failed EXPECT_EQ print both boxes as column and row ranges.
std::ostream& operator<<(std::ostream& out, const RedBox& box) {
  return out << "columns " << box.Left << ".." << box.Right << ", rows " << box.Top << ".." << box.Bottom;
}

// Finds the smallest box around every pixel of exactly kRed, so separate red areas would merge
// into one, and red below row kHeight - 1 is not seen.
RedBox PaintedRed(const std::string& html) {
  std::unique_ptr<TSectionList> doc = NewDocument();
  ParseHtmlDocument(html, *doc, nullptr, nullptr, nullptr, nullptr);
  // Layout comes before the paint and uses the same width, since right offsets are measured from
  // that width.
  tree_test::LayOutDocument(*doc, kWidth);
  const platform::gfx::Bitmap shown = tree_test::PaintDocument(*doc, kWidth, kHeight);
  RedBox box;
  for (int y = 0; y < shown.Height(); ++y)
    for (int x = 0; x < shown.Width(); ++x) {
      if (shown.Pixel(x, y) != kRed) continue;
      if (box.Left < 0 || x < box.Left) box.Left = x;
      if (box.Right < x) box.Right = x;
      // Rows are scanned downwards, so the first row with red is the top and the latest one the
      // bottom; columns restart on each row and need the comparisons above.
      if (box.Top < 0) box.Top = y;
      box.Bottom = y;
    }
  return box;
}

TEST(PagePositioning, RightAndBottomOffsetsPlaceTheBlock) {
  // The red block is 50 x 20 without margins.
  const std::string red = "width:50px;height:20px;margin:0;background:red";
  struct Case {
    const char* name;
    std::string page;
    RedBox expected;
  };
  // An absolute block's right edge is the page width less the offset: 400 - 30 = 370, so 50
  // columns run from 320 to 369. With a right margin of 7 and padding of 4 the box ends at 362 and
  // is 58 wide, starting at 305. In the relative container the content box spans 130 to 329 (10
  // body margin, 100 margin, 20 padding), so right:10px ends the block at 319.
  const Case cases[] = {
      {"absolute with right: its right edge 30 from the page's",
       "<div style=\"position:absolute;top:40px;right:30px;" + red + "\"></div>", {320, 40, 369, 59}},
      {"absolute with left and right: left wins",
       "<div style=\"position:absolute;top:40px;left:20px;right:30px;" + red + "\"></div>", {20, 40, 69, 59}},
      {"absolute with right, its margin and padding counted",
       "<div style=\"position:absolute;top:40px;right:30px;" + red + ";margin-right:7px;padding:4px\"></div>",
       {305, 40, 362, 67}},
      {"absolute with right and no width: as wide as its content",
       "<div style=\"position:absolute;top:40px;right:20px\"><div style=\"" + red + "\"></div></div>",
       {330, 40, 379, 59}},
      {"absolute with right in a relative block: against its content box",
       "<div style=\"position:relative;margin:0 0 0 100px;padding:0 20px;width:200px;height:100px\">"
       "<div style=\"position:absolute;top:0;right:10px;" + red + "\"></div></div>",
       {270, 5, 319, 24}},
      {"absolute with right in an absolute block: against its padding box",
       "<div style=\"position:absolute;top:50px;left:100px;padding:0 20px;width:200px;height:100px\">"
       "<div style=\"position:absolute;top:0;right:10px;" + red + "\"></div></div>",
       {280, 50, 329, 69}},
      {"relative with right: moved left",
       "<div style=\"margin:0 0 0 100px\"><div style=\"position:relative;right:15px;" + red + "\"></div></div>",
       {95, 5, 144, 24}},
      {"relative with left and right: left wins",
       "<div style=\"margin:0 0 0 100px\"><div style=\"position:relative;left:15px;right:40px;" + red +
           "\"></div></div>",
       {125, 5, 174, 24}},
      {"relative with bottom: moved up",
       "<div style=\"height:40px\"></div><div style=\"position:relative;bottom:10px;" + red + "\"></div>",
       {10, 35, 59, 54}},
      {"relative with top and bottom: top wins",
       "<div style=\"height:40px\"></div><div style=\"position:relative;top:10px;bottom:30px;" + red + "\"></div>",
       {10, 55, 59, 74}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Does not stop the loop, so one run reports each failing case under its name.
    EXPECT_EQ(PaintedRed(c.page), c.expected);
  }
}

}  // namespace page_positioning
