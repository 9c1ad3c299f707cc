// Floats in built pages: where floating pictures and blocks go when they do
// not fit beside the floats before them, where they are drawn and hit, and
// how much the float manager looks at as their number grows.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "htmlview/builder/builder.h"
#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/images/image_cache.h"
#include "htmlview/objects/image_object.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

using namespace build_test;

// (A named namespace: the module's tests build as one unit.)
namespace page_floats {

std::string Repeated(const std::string& piece, int count) {
  std::string page;
  page.reserve(piece.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) page += piece;
  return page;
}

constexpr platform::gfx::Color kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

// A page whose pictures "red" and "blue" are 100 x 80 in their colour,
// laid out at a width and painted.
struct Page {
  Page(const std::string& html, int width, int height = 300) : doc(NewDocument()) {
    doc->ImageCache = &cache;
    doc->OnBitmapRequest = [](void*, const std::string& name, std::unique_ptr<platform::gfx::Bitmap>& bitmap, int&) {
      bitmap = std::make_unique<platform::gfx::Bitmap>(100, 80);
      bitmap->Fill(name == "red" ? kRed : kBlue);
    };
    ParseHtmlDocument(html, *doc, nullptr, nullptr, nullptr, nullptr);
    tree_test::LayOutDocument(*doc, width);
    shown = tree_test::PaintDocument(*doc, width, height);
  }
  // The rows of the column `x` that show `color`: the first and the last
  // (-1, -1 when none does).
  std::pair<int, int> RowsOf(platform::gfx::Color color, int x) const {
    int first = -1, last = -1;
    for (int y = 0; y < shown.Height(); ++y)
      if (shown.Pixel(x, y) == color) {
        if (first < 0) first = y;
        last = y;
      }
    return {first, last};
  }
  // The title (the ALT text of a picture) that a hit test finds at a point.
  std::string TitleAt(int x, int y) {
    std::unique_ptr<TUrlTarget> url;
    TFormControlObj* control = nullptr;
    std::string title;
    return doc->LinkAt(canvas, x, y, url, control, title) & kTitleFound ? title : "-";
  }
  TStringBitmapList cache;
  std::unique_ptr<TSectionList> doc;
  platform::gfx::Bitmap shown{1, 1};
  platform::gfx::Canvas canvas;
};

// Every float range of the document's manager ends at or before `width`.
::testing::AssertionResult FloatsWithin(const TSectionList& doc, int width) {
  for (const TFloatSide side : {TFloatSide::Left, TFloatSide::Right})
    for (const IndentRec& r : doc.KeptFloats()->FloatRanges(side))
      if (r.EdgeX < 0 || r.EdgeX > width)
        return ::testing::AssertionFailure() << "a float range has its edge at " << r.EdgeX << " (rows " << r.TopY
                                             << ".." << r.BottomY << ")";
  return ::testing::AssertionSuccess();
}

// The ranges the document's float manager looked at to lay the page out once.
std::uint64_t FloatWork(const std::string& page) {
  auto doc = BuildPage(page);
  tree_test::LayOutDocument(*doc, 800);
  return doc->KeptFloats()->Visits;
}

TEST(PageFloats, FloatPlacementLooksAtTheFloatsBesideALineNotAtEveryFloat) {
  struct Shape {
    const char* name;
    std::string head;   // once, before the repeated piece
    std::string piece;  // one float (or two) and a little text
  };
  const Shape shapes[] = {
      {"left pictures", "", "<img align=left width=8 height=8 src=a.png>x"},
      {"right pictures", "", "<img align=right width=8 height=8 src=a.png>x "},
      {"both sides", "", "<img align=left width=8 height=8 src=a.png><img align=right width=8 height=9 src=a.png>x "},
      {"beside one tall picture", "<img align=right width=90 height=100000 src=a.png>",
       "<img align=left width=8 height=8 src=a.png>x"},
      {"floating blocks", "", "<div style=\"float:left;width:8px;height:8px\"></div>x"},
      {"pictures wider than the page", "", "<img align=left width=900 height=8 src=a.png>x "},
  };
  constexpr int kFew = 300, kMany = 8 * kFew;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const double few = static_cast<double>(FloatWork(shape.head + Repeated(shape.piece, kFew))) / kFew;
    const double many = static_cast<double>(FloatWork(shape.head + Repeated(shape.piece, kMany))) / kMany;
    // Eight times the floats: the work per float grows by the depth of the
    // search at most, never with their number.
    EXPECT_LT(many, 2 * few + 8) << "per float: " << few << " with " << kFew << ", " << many << " with " << kMany;
  }
}

TEST(PageFloats, PicturesThatFloatSideBySideAreDrawnAndHitWhereLayoutPutThem) {
  // Two 100 x 80 pictures open a paragraph, side by side at the top of its
  // first line; a green block stands below them.
  const char* pairs[][2] = {{"left", "left"}, {"left", "right"}, {"right", "right"}, {"right", "left"}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(std::string(pair[0]) + " + " + pair[1]);
    Page page(std::string("<p style=\"margin:0\"><img src=red alt=red align=") + pair[0] +
                  " hspace=0><img src=blue alt=blue align=" + pair[1] +
                  " hspace=0>text</p><br clear=all><div style=\"background:#00ff00;height:40px\">x</div>",
              400);
    const std::vector<TImageObj*> pictures = Images(*page.doc);
    ASSERT_EQ(pictures.size(), 2u);
    const int redX = pictures[0]->PaintedX + 50, blueX = pictures[1]->PaintedX + 50;
    EXPECT_EQ(page.RowsOf(kRed, redX), std::make_pair(5, 84));
    EXPECT_EQ(page.RowsOf(kBlue, blueX), std::make_pair(5, 84));
    EXPECT_EQ(page.shown.Pixel(blueX, 85), kGreen);  // the block's top is not covered
    EXPECT_EQ(page.TitleAt(blueX, 6), "blue");
    EXPECT_EQ(page.TitleAt(redX, 6), "red");
    EXPECT_EQ(page.TitleAt(blueX, 86), "-");
  }
}

TEST(PageFloats, APictureThatFloatsAfterTextIsDrawnWhereLayoutPutIt) {
  // Met after text, the picture goes to the top of the next line, below the
  // line's lead when the line is taller than its text.
  Page page("<p style=\"margin:0;line-height:40px\">text<img src=blue alt=blue align=left hspace=0> more", 400);
  const std::vector<TImageObj*> pictures = Images(*page.doc);
  ASSERT_EQ(pictures.size(), 1u);
  const int x = pictures[0]->PaintedX + 50;
  EXPECT_EQ(page.RowsOf(kBlue, x), std::make_pair(45, 124));
  EXPECT_EQ(page.TitleAt(x, 46), "blue");
}

TEST(PageFloats, FloatsThatDoNotFitBesideTheFloatsBeforeThemGoBelowThem) {
  struct Case {
    const char* name;
    const char* page;
    const char* expected;
    bool allFit = true;  // every float is narrower than the page
  };
  const Case cases[] = {
      {"five floating blocks of 250 pixels in 580",
       "<div style=\"float:left;width:250px;height:20px\">one</div>"
       "<div style=\"float:left;width:250px;height:30px\">two</div>"
       "<div style=\"float:left;width:250px;height:20px\">three</div>"
       "<div style=\"float:left;width:250px;height:20px\">four</div>"
       "<div style=\"float:right;width:250px;height:20px\">five</div>text",
       "floats_blocks_wrap.txt"},
      {"a list whose items float, as a bar of links",
       "<ul style=\"margin:0;padding:0\"><li style=\"float:left;width:150px\">Overview"
       "<li style=\"float:left;width:150px\">Package<li style=\"float:left;width:150px\">Class"
       "<li style=\"float:left;width:150px\">Use<li style=\"float:left;width:150px\">Tree</ul>",
       "floats_list_wrap.txt"},
      {"pictures, one after text and one wider than the page",
       "<img src=a width=250 height=20 align=left><img src=a width=250 height=30 align=right>"
       "<img src=a width=250 height=20 align=left>text<img src=a width=250 height=20 align=right>"
       "<img src=a width=700 height=10 align=left><img src=a width=100 height=10 align=left>end",
       "floats_pictures_wrap.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = BuildPage(c.page);
    tree_test::LayOutDocument(*doc, 600);
    EXPECT_TRUE(tree_test::MatchesExpected(tree_test::DumpLayout(*doc), c.expected));
    if (c.allFit) { EXPECT_TRUE(FloatsWithin(*doc, 600)); }
  }
}

}  // namespace page_floats
