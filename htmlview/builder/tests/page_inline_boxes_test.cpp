// Borders and backgrounds of inline elements in built pages: each is drawn
// around its own place on its line, whatever it holds (text, nothing, a
// float), and a side in no colour shows the page behind it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "htmlview/builder/builder.h"
#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/images/image_cache.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "platform/gfx/bitmap.h"

using namespace build_test;

// (A named namespace: the module's tests build as one unit.)
namespace page_inline_boxes {

constexpr platform::gfx::Color kGrey = 0xC0C0C0, kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF;
constexpr int kWidth = 400, kHeight = 200;

// A page laid out at kWidth and painted on grey; its pictures are 20 x 20
// in blue.
struct Page {
  explicit Page(const std::string& html) : doc(NewDocument()) {
    doc->ImageCache = &cache;
    doc->OnBitmapRequest = [](void*, const std::string&, std::unique_ptr<platform::gfx::Bitmap>& bitmap, int&) {
      bitmap = std::make_unique<platform::gfx::Bitmap>(20, 20);
      bitmap->Fill(kBlue);
    };
    ParseHtmlDocument(html, *doc, nullptr, nullptr, nullptr, nullptr);
    tree_test::LayOutDocument(*doc, kWidth);
    shown = tree_test::PaintDocument(*doc, kWidth, kHeight, kGrey);
  }
  // The pixels of the rows from `top` down that are not the page's grey.
  int PaintedBelow(int top) const {
    int count = 0;
    for (int y = top; y < shown.Height(); ++y)
      for (int x = 0; x < shown.Width(); ++x) count += shown.Pixel(x, y) != kGrey;
    return count;
  }
  int Count(platform::gfx::Color color) const {
    int count = 0;
    for (int y = 0; y < shown.Height(); ++y)
      for (int x = 0; x < shown.Width(); ++x) count += shown.Pixel(x, y) == color;
    return count;
  }
  // The leftmost column that shows `color`, or -1.
  int LeftmostOf(platform::gfx::Color color) const {
    for (int x = 0; x < shown.Width(); ++x)
      for (int y = 0; y < shown.Height(); ++y)
        if (shown.Pixel(x, y) == color) return x;
    return -1;
  }
  // The rightmost column that is not grey, or -1.
  int RightmostPainted() const {
    for (int x = shown.Width(); x-- > 0;)
      for (int y = 0; y < shown.Height(); ++y)
        if (shown.Pixel(x, y) != kGrey) return x;
    return -1;
  }
  TStringBitmapList cache;
  std::unique_ptr<TSectionList> doc;
  platform::gfx::Bitmap shown{1, 1};
};

TEST(PageInlineBoxes, EachBoxIsDrawnAroundItsOwnPlaceOnItsLine) {
  // One line on a 40-pixel block, below it nothing but the page: text, then
  // an element whose box shows red and must stand where the text ends.
  const std::string caret =
      "<b style=\"display:inline-block;width:0;height:0;vertical-align:middle;border-top:4px solid red;"
      "border-right:4px solid transparent;border-left:4px solid transparent\"></b>";
  const std::string bar = "<span style=\"display:block;width:22px;height:2px;background:#888888\"></span>";
  struct Case {
    const char* name;
    std::string before;
    std::string element;
  };
  const Case cases[] = {
      // A menu's drop-down mark: an empty element whose top border makes a
      // triangle between two sides of no colour.
      {"an empty element with sides of no colour", "Debian resources ", caret},
      {"an empty element with a border", "Debian resources ", "<span style=\"border:2px solid red\"></span>"},
      {"an element holding only a float", "Debian resources ",
       "<span style=\"border:2px solid red\"><img src=a width=20 height=20 align=right></span>"},
      // A navigation bar's head: a button of three empty bars with sides of
      // no colour, a link, and a menu with its mark.
      {"a navigation bar",
       "<button style=\"border:1px solid transparent;padding:9px 10px\">" + bar + bar + bar +
           "</button><a href=\"x.html\">Home</a> <a href=\"#\">Debian resources ",
       caret + "</a>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string open = "<div style=\"height:40px;margin:0\">";
    const int textRight = Page(open + c.before + "</div>").RightmostPainted();
    ASSERT_GT(textRight, 60);
    const Page page(open + c.before + c.element + "</div>");
    EXPECT_EQ(page.PaintedBelow(60), 0) << "something is drawn below the line";
    EXPECT_EQ(page.Count(kWhite), 0) << "a side of no colour is drawn";
    // The box stands at the end of the text before it (an empty element
    // takes the last character), not at the line's start.
    const int left = page.LeftmostOf(kRed);
    EXPECT_GT(left, textRight - 16);
    EXPECT_LT(left, textRight + 20);
  }
}

TEST(PageInlineBoxes, BlockSidesOfNoColourShowThePageBehindThem) {
  const Page page(
      "<div style=\"border:4px solid transparent;border-top-color:red;margin:20px;height:30px\">text</div>"
      "<div style=\"border:4px dashed transparent;margin:20px;height:30px\">text</div>");
  EXPECT_EQ(page.Count(kWhite), 0);
  EXPECT_GT(page.Count(kRed), 4 * 300);  // the top side, in red
}

}  // namespace page_inline_boxes
