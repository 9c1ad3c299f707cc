// A paint of a long page looks only at the sections that reach its clip,
// and a hit test or a position query only at those that may answer it: the
// work of a screen does not grow with the page. What a paint draws in its
// clip, what it leaves of itself (places of lines, pictures drawn, controls
// shown) and what the queries answer must be what walking every section
// gives, also where sections paint beyond their boxes or out of order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/builder/tests/support/paint_compare.h"
#include "htmlview/builder/tests/support/page_shapes.h"
#include "htmlview/images/image_cache.h"
#include "htmlview/tree/blocks.h"
#include "htmlview/tree/document.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "htmlview/util/url_target.h"
#include "pictures/animated_gif.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"

// Named: the unity build joins this file with others that have helpers of the same names.
namespace long_pages {
namespace {

using paint_compare::AddAnswersAt;
using paint_compare::AddCaretPoint;
using paint_compare::DifferingPixels;
using paint_compare::FirstDifference;
using platform::gfx::Bitmap;
using platform::gfx::Rect;

constexpr int kPageWidth = 300;
constexpr int kScreenWidth = 300, kScreenHeight = 200;

// The same unit `n` times, each with its number where the unit says "~".
std::string Numbered(const std::string& unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    std::string one = unit;
    for (std::size_t at = one.find('~'); at != std::string::npos; at = one.find('~', at + 1))
      one.replace(at, 1, std::to_string(i));
    out += one;
  }
  return out;
}

// A page built with its pictures: "anim.gif" is a GIF of three frames,
// every other name a GIF of one.
struct Page {
  TStringBitmapList cache;
  std::vector<std::uint8_t> animated = tree_test::DiagonalGif(3, 0);
  std::vector<std::uint8_t> still = tree_test::DiagonalGif(1);
  std::unique_ptr<TSectionList> doc;
  int width = 0, height = 0;
  platform::gfx::Canvas canvas;

  Page(const std::string& html, bool walkWhole) : doc(build_test::NewDocument()) {
    doc->ImageCache = &cache;
    doc->OnImageRequest = [this](void*, const std::string& name, const std::vector<std::uint8_t>*& stream) {
      stream = name == "anim.gif" ? &animated : &still;
    };
    doc->PaintOutsideClip = walkWhole;
    ParseHtmlDocument(html, *doc, nullptr, nullptr, nullptr, nullptr);
    LayOut(kPageWidth);
  }
  void LayOut(int pageWidth) {
    int position = 0;
    height = doc->LayOut(canvas, 0, pageWidth, kScreenHeight, width, position);
  }

  // The screen scrolled to `y` with `clip` painted (on white).
  const Bitmap& Paint(int y, const Rect& clip) {
    shown.GetCanvas().FillRect(clip, platform::gfx::kWhite);
    doc->ScrollTo(y);
    doc->PaintContent(shown.GetCanvas(), clip, 6000, 0, 0, 0, 0);
    return shown;
  }
  Bitmap shown{kScreenWidth, kScreenHeight};

  // What the paint left and what the queries read of it: the pictures drawn
  // and the controls shown, the caret point of positions, and the
  // position, link, title (by its length) and picture at points the paint
  // drew (the clip's: a point of the screen outside it shows what earlier
  // paints left there).
  std::vector<int> Places(const Rect& clip) {
    std::vector<int> out;
    for (const TGIFImage* gif : doc->AnimatedImages) out.push_back(gif->DrawnInLastPaint);
    for (const TFormControlObj* control : doc->FormControls) out.push_back(control->ShownInPaint);
    for (int pos = 0; pos <= doc->PosCount; pos += pos < 50 ? 1 : 5) AddCaretPoint(*doc, canvas, pos, out);
    for (int y = doc->YOffset + clip.Top; y < doc->YOffset + clip.Bottom; y += 7)
      for (int x = clip.Left; x < clip.Right; x += 11) AddAnswersAt(*doc, canvas, x, y, out);
    return out;
  }
};

struct PageCase {
  const char* name;
  std::string page;
};

// Pages of many sections, each with content that paints beyond its box, out
// of the flow or out of order.
const std::vector<PageCase>& Cases() {
  static const std::vector<PageCase> cases = {
      {"links", Numbered("<p><a href=p~.htm>link ~</a> and text</p>\n", 80)},
      {"floats",
       Numbered("<p><img src=still.gif width=40 height=90 align=left>text ~ beside a float</p>\n"
                "<div style='float:right;width:80px;height:150px;background:#ccccee'>right ~</div>\n"
                "<p>flow ~</p><p>more flow</p>\n",
                30)},
      {"positioned",
       Numbered("<div style='position:relative;top:-40px;left:20px;background:#ffdddd'>moved up ~</div>\n"
                "<p>flow ~</p>\n<div style='position:absolute;top:~0px;left:150px;background:#ddffdd'>abs ~</div>\n"
                "<div style='float:left;width:40px;height:150px;background:#eeeeee'></div>\n"
                "<div style='position:relative;clear:left;background:#ffeeff'>cleared ~"
                "<div style='position:absolute;top:8px;left:100px;background:#99ff99'>inner abs ~</div></div>\n",
                40)},
      {"negative_margins",
       Numbered("<p style='margin-top:-30px;background:#eeeeff'>pulled up ~</p>\n"
                "<p style='margin-bottom:-25px;background:#ffeeee'>pulls the next up</p>\n<p>plain ~</p>\n",
                40)},
      {"overflow",
       Numbered("<div style='height:10px;background:#ffffdd'>line one ~<br>line two<br>line three<br>four</div>\n"
                "<p>after ~</p>\n",
                50)},
      {"bullets",
       Numbered("<ul style='list-style-image:url(anim.gif)'><li>animated ~<li>two</ul>\n"
                "<ol><li>numbered ~<li style='margin-top:-20px'>pulled</ol>\n<ul><li>disc ~</ul>\n",
                30)},
      {"tall_pictures",
       Numbered("<p>a <img src=still.gif width=30 height=400> b ~</p>\n"
                "<p><img src=still.gif width=20 height=300 align=right>right ~</p>\n<p>c</p>\n",
                30)},
      {"inline_borders",
       Numbered("<p>before ~ <span style='border:3px solid red;background:yellow;padding:6px'>boxed</span> after</p>\n"
                "<p><a href=x~.htm style='border:2px dashed blue;padding:9px'>link in a box</a></p>\n",
                50)},
      {"stacking",
       Numbered("<div style='position:relative;z-index:2;background:#ccffcc;margin-bottom:-20px'>above ~</div>\n"
                "<div style='position:relative;z-index:-1;background:#ccccff'>below ~</div>\n<p>plain</p>\n",
                40)},
      {"hidden",
       Numbered("<div style='display:none'>gone ~</div><div style='visibility:hidden;background:red'>hidden</div>\n"
                "<p>shown ~</p>\n",
                50)},
      {"rules_tables_pre",
       Numbered("<hr><table border=1><tr><td>a ~<td>b</table><pre>pre ~ text</pre>\n<hr size=5 noshade>\n", 40)},
      {"titles_controls",
       Numbered("<div title='a tip ~' style='border:1px solid blue'>titled ~</div>\n<p><input size=5> field ~</p>\n",
                50)},
      {"long_table", "<table border=1 cellpadding=2><tr><td rowspan=40>first column</td>" +
                         Numbered("<td rowspan=3 valign=bottom>three ~<td><a href=r~.htm>row ~</a>\n"
                                  "<tr><td style='background:#eeeeff'>two<tr><td>three<tr>",
                                  60) +
                         "<td>last</table>"},
      {"in_a_cell", "<table border=1 width=100%><tr><td>" +
                        Numbered("<p><a href=c~.htm>in a cell ~</a></p>\n", 80) + "<td>beside</table>"},
      {"in_a_div", "<div style='background:#eeeeee;border:2px solid black;padding:4px'>" +
                       Numbered("<p>in a div ~ <a href=d~.htm>link</a></p>\n", 80) + "</div>"},
  };
  return cases;
}

// Screens down the page, and clips that cut the screen: strips such as a
// scroll uncovers, and a box inside it.
struct Screen {
  int y;
  Rect clip;
};

std::vector<Screen> ScreensOf(int height) {
  std::vector<Screen> screens;
  const Rect whole{0, 0, kScreenWidth, kScreenHeight};
  const int last = std::max(0, height - kScreenHeight);
  for (int k = 0; k <= 8; ++k) screens.push_back({last * k / 8, whole});
  screens.push_back({last / 3 + 16, Rect{0, kScreenHeight - 16, kScreenWidth, kScreenHeight}});
  screens.push_back({last / 3, Rect{0, 0, kScreenWidth, 16}});
  screens.push_back({last / 2, Rect{37, 61, 163, 97}});
  screens.push_back({last / 2, Rect{0, 100, kScreenWidth, 101}});
  return screens;
}

TEST(LongPages, SamePixelsAndPlacesAsWalkingEverySection) {
  for (const PageCase& c : Cases()) {
    Page passing(c.page, false), whole(c.page, true);
    ASSERT_EQ(passing.height, whole.height) << c.name;
    ASSERT_GT(passing.height, 4 * kScreenHeight) << c.name << ": the page must be long";
    if (std::string(c.name) == "bullets") {
      ASSERT_FALSE(passing.doc->AnimatedImages.empty()) << "no animated bullets";
    }
    if (std::string(c.name) == "titles_controls") {
      ASSERT_FALSE(passing.doc->FormControls.empty()) << "no controls";
    }
    // Twice, with a layout at another width between: the places of the
    // first layout must not be used after the second. The middle third of
    // the page is selected (as Find selects what it finds).
    for (const int width : {kPageWidth, kPageWidth - 70}) {
      if (width != kPageWidth) {
        passing.LayOut(width);
        whole.LayOut(width);
      }
      for (Page* page : {&passing, &whole}) {
        page->doc->SelStart = page->doc->PosCount / 3;
        page->doc->SelEnd = page->doc->PosCount * 2 / 3;
      }
      for (const Screen& screen : ScreensOf(passing.height)) {
        const std::string where = std::string(c.name) + " at width " + std::to_string(width) + ", y " +
                                  std::to_string(screen.y) + ", clip " + std::to_string(screen.clip.Top) + "-" +
                                  std::to_string(screen.clip.Bottom);
        EXPECT_EQ(DifferingPixels(passing.Paint(screen.y, screen.clip), whole.Paint(screen.y, screen.clip),
                                  screen.clip),
                  0)
            << where;
        EXPECT_EQ(FirstDifference(passing.Places(screen.clip), whole.Places(screen.clip)), -1) << where;
      }
      // Clips of one row down the first screens, which meet the edges of
      // what every section paints.
      for (int y = 0; y < 3 * kScreenHeight; y += 3) {
        const Rect row{0, y % kScreenHeight, kScreenWidth, y % kScreenHeight + 1};
        const int scroll = y - y % kScreenHeight;
        EXPECT_EQ(DifferingPixels(passing.Paint(scroll, row), whole.Paint(scroll, row), row), 0)
            << c.name << " at width " << width << ", row " << y;
      }
    }
  }
}

// The sections a paint of the middle screen, hit tests on it and position
// queries look at (Visits), on a page of `paragraphs` one-link paragraphs.
struct Work {
  std::uint64_t paint = 0, hits = 0, positions = 0;
};

Work WorkOfMiddleScreen(const std::string& page, bool walkWhole) {
  auto doc = build_test::BuildPage(page);
  doc->PaintOutsideClip = walkWhole;
  const int height = tree_test::LayOutDocument(*doc, 600, 400);
  const int middle = std::max(0, (height - 400) / 2);
  doc->ScrollTo(middle);
  platform::gfx::Canvas canvas;
  Bitmap bitmap(600, 400);
  Work work;
  // The first paint and query make the band index; count the next.
  doc->PaintContent(bitmap.GetCanvas(), Rect{0, 0, 600, 400}, 6000, 0, 0, 0, 0);
  std::uint64_t before = doc->SectionVisits;
  doc->PaintContent(bitmap.GetCanvas(), Rect{0, 0, 600, 400}, 6000, 0, 0, 0, 0);
  work.paint = doc->SectionVisits - before;
  before = doc->SectionVisits;
  for (int y = middle; y < middle + 400; y += 40) {
    std::unique_ptr<TUrlTarget> link;
    TFormControlObj* control = nullptr;
    std::string title;
    doc->LinkAt(canvas, 20, y, link, control, title);
    int caretX = 0, caretY = 0, lineHeight = 0;
    bool inside = false;
    doc->FindCaretAt(canvas, 20, y, caretX, caretY, lineHeight, inside);
    TFloatingObj* object = nullptr;
    int inX = 0, inY = 0;
    doc->FindObjectAt(20, y, object, inX, inY);
  }
  work.hits = doc->SectionVisits - before;
  before = doc->SectionVisits;
  for (const int pos : {doc->PosCount / 2, doc->PosCount - 3}) {
    int x = 0, y = 0;
    EXPECT_TRUE(doc->CaretPoint(&canvas, pos, x, y)) << pos;
    char16_t ch = 0;
    TSectionBase* owner = nullptr;
    EXPECT_TRUE(doc->FindCharAtPos(pos, ch, owner)) << pos;
  }
  work.positions = doc->SectionVisits - before;
  return work;
}

TEST(LongPages, WorkOfAScreenDoesNotGrowWithThePage) {
  const Work shortPage = WorkOfMiddleScreen(page_shapes::LinksPage(150, true), false);
  const Work longPage = WorkOfMiddleScreen(page_shapes::LinksPage(4000, true), false);
  // One more group of sections at most, where the screen meets a group
  // boundary differently.
  constexpr std::uint64_t kSlack = 16;
  EXPECT_LE(longPage.paint, shortPage.paint + kSlack);
  EXPECT_LE(longPage.hits, shortPage.hits + 10 * kSlack);
  EXPECT_LE(longPage.positions, shortPage.positions + 4 * kSlack);
  // A screen of 400 rows holds about a dozen paragraphs.
  EXPECT_LT(longPage.paint, 100u);
  EXPECT_LT(longPage.hits, 10 * 3 * 40u);
  EXPECT_LT(longPage.positions, 4 * 40u);
  // Walking every section visits them all.
  const Work whole = WorkOfMiddleScreen(page_shapes::LinksPage(4000, true), true);
  EXPECT_GE(whole.paint, 8000u);
  EXPECT_GE(whole.hits, 10 * 4000u);
  EXPECT_GE(whole.positions, 4000u);
}

// A table of `rows` rows of five cells, as a catalog's price list: a paint
// looks into the rows on the screen and a hit test into those under the
// point, however long the table.
TEST(LongPages, PaintsAndHitTestsOfALongTableLookIntoTheirRows) {
  const std::string row = "<tr><td>~<td><a href=i~.htm>item ~</a><td>pcs<td align=right>1~0<td>in stock\n";
  auto table = [&](int rows) { return "<table border=1 cellpadding=3>" + Numbered(row, rows) + "</table>"; };
  const Work shortPage = WorkOfMiddleScreen(table(100), false);
  const Work longPage = WorkOfMiddleScreen(table(5000), false);
  // 10 points, each asked 3 times: a few sections down to the table, a
  // row, and the sections of its cell.
  EXPECT_LE(longPage.hits, shortPage.hits + 10) << shortPage.hits;
  EXPECT_LT(longPage.hits, 10 * 3 * 8u);
  // The paint of a screen: the rows on it, a row more at its edges.
  EXPECT_LE(longPage.paint, shortPage.paint + 2) << shortPage.paint;
  EXPECT_LT(longPage.paint, 150u);
}

// Cells spanning rows answer for every row they span, also where the rows
// below their first start cells of their own.
TEST(LongPages, HitTestsFindCellsThatSpanRows) {
  // Column 0: a cell of 3 rows from every third row, column 1: one of 5
  // rows from every fifth, their text at the bottom, in the last row they
  // span; column 2: a cell per row.
  std::string page = "<table border=1 cellspacing=0 cellpadding=2>";
  for (int r = 0; r < 150; ++r) {
    page += "<tr>";
    if (r % 3 == 0) page += "<td rowspan=3 valign=bottom><a href=three" + std::to_string(r / 3) + ">three</a>";
    if (r % 5 == 0) page += "<td rowspan=5 valign=bottom><a href=five" + std::to_string(r / 5) + ">five</a>";
    page += "<td><a href=one" + std::to_string(r) + ">row " + std::to_string(r) + "</a>\n";
  }
  page += "</table>";
  auto doc = build_test::BuildPage(page);
  const int height = tree_test::LayOutDocument(*doc, 600, 400);
  ASSERT_GT(height, 1500);
  platform::gfx::Canvas canvas;
  Bitmap bitmap(600, 400);
  int three = 0, five = 0;
  for (int top = 0; top < height; top += 400) {
    doc->ScrollTo(top);
    doc->PaintContent(bitmap.GetCanvas(), Rect{0, 0, 600, 400}, 6000, 0, 0, 0, 0);
    for (int y = top; y < top + 400 && y < height; ++y) {
      // The links across the row at y; the one of its own cell gives the row.
      std::vector<std::string> found;
      int row = -1;
      for (int x = 0; x < 300; x += 2) {
        std::unique_ptr<TUrlTarget> link;
        TFormControlObj* control = nullptr;
        std::string title;
        if (!(doc->LinkAt(canvas, x, y, link, control, title) & kLinkFound)) continue;
        found.push_back(link->Url);
        if (link->Url.starts_with("one")) row = std::stoi(link->Url.substr(3));
      }
      if (row < 0) continue;
      for (const std::string& url : found) {
        if (url.starts_with("three")) {
          ++three;
          EXPECT_EQ(url, "three" + std::to_string(row / 3)) << "y " << y;
        } else if (url.starts_with("five")) {
          ++five;
          EXPECT_EQ(url, "five" + std::to_string(row / 5)) << "y " << y;
        }
      }
    }
  }
  EXPECT_GT(three, 50);
  EXPECT_GT(five, 25);
}

// A block's box, which its title's hit test asks, stays right after a
// scroll that repaints only the rows it uncovers, a paint that passes the
// block by.
TEST(LongPages, TitledBlockKeepsItsPlaceWhenAScrollPaintsOnlyAStrip) {
  const std::string page = Numbered("<div title='tip ~' style='border:1px solid'>titled ~</div>\n", 100);
  Page shown(page, false);
  shown.Paint(600, Rect{0, 0, kScreenWidth, kScreenHeight});
  // Scrolled 16 rows down: only the bottom strip is painted.
  shown.Paint(616, Rect{0, kScreenHeight - 16, kScreenWidth, kScreenHeight});
  const std::vector<TBlock*> blocks = build_test::Blocks(*shown.doc, "div");
  ASSERT_EQ(blocks.size(), 100u);
  int asked = 0;
  for (int y = 616; y < 616 + kScreenHeight; y += 3) {
    std::string expected = "-";
    for (std::size_t i = 0; i < blocks.size(); ++i)
      if (blocks[i]->BoxTop <= y && y < blocks[i]->BoxBottom)  // no margins: the border box
        expected = "tip " + std::to_string(i);
    if (expected == "-") continue;
    ++asked;
    std::unique_ptr<TUrlTarget> link;
    TFormControlObj* control = nullptr;
    std::string title;
    shown.doc->LinkAt(shown.canvas, 50, y, link, control, title);
    EXPECT_EQ(title, expected) << y;
  }
  EXPECT_GT(asked, 50);
}

}  // namespace
}  // namespace long_pages
