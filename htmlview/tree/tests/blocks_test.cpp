/*
 * Builds small box trees by hand, lays them out at a fixed width, and compares the resulting
 * coordinates, painted pixels and hit-test answers of TBlock and TBodyBlock with numbers worked
 * out from the CSS. A Page owns the document and its body; its helpers hang blocks and fixed-size
 * sections below them and hand back plain pointers that live as long as the tree. Layout turns the
 * CSS values into positions, so a test sets up the whole tree first, lays it out, and then reads
 * fields, paints into a bitmap or asks for the link at a point. The background tests add a
 * callback that supplies pictures with a known colour at each pixel, so a wrong tile offset shows
 * as a wrong colour.
 */
#include "htmlview/tree/blocks.h"

#include <gtest/gtest.h>

#include "htmlview/images/builtin_pictures.h"
#include "htmlview/objects/image_object.h"
#include "htmlview/tree/document.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "platform/gfx/canvas.h"

namespace {

using namespace StyleProp;
using platform::gfx::Bitmap;
using platform::gfx::Color;
using tree_test::AddTo;
using tree_test::Props;
using tree_test::TFixedSection;
using Css = std::initializer_list<std::pair<const char*, const char*>>;

// Red sits in the low byte and blue in the high one, the reverse of CSS notation: a border given
// as "#FF0000" has to compare equal to 0x0000FF.
constexpr Color kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0;

// A page built by hand: a document with one BODY box.
struct Page {
  // Owns the whole tree. The body and the pointers returned by the helpers below are borrowed from
  // it and must not be used once the page is gone.
  TSectionList doc{nullptr};
  TBodyBlock* body;
  // Css is an initializer_list and doesn't own its entries, so it has to be turned into properties
  // during the call and must not be kept in a member.
  explicit Page(Css bodyCss = {}) {
    body = AddTo(doc, std::make_unique<TBodyBlock>(&doc, nullptr, &doc, *Props("body", bodyCss)));
  }
  // The parent cell goes in twice, as the block's constructor argument and as the cell that takes
  // ownership. Both must be the same cell, or the block would refer to a container that doesn't
  // hold it.
  TBlock* Block(TCellBasic& parent, const std::string& tag, Css css = {}) {
    return AddTo(parent, std::make_unique<TBlock>(&doc, nullptr, &parent, *Props(tag, css)));
  }
  TBlock* Block(const std::string& tag, Css css = {}) { return Block(*body->Content, tag, css); }
  // The 0 gives the section no text positions; tests that count positions create TFixedSection
  // themselves. The name also serves as the title a hit test reports, which is how the tests tell
  // which section was found.
  TFixedSection* Fixed(TCellBasic& parent, const std::string& name, int height, int width = 50, Color c = kBlack) {
    return AddTo(parent, std::make_unique<TFixedSection>(&doc, name, height, width, 0, c));
  }
  // Returns the height of the laid-out document. Positions, widths and float records in the tree
  // belong to the last call, so changing the tree means calling this again before reading them.
  int LayOut(int width, int height = 600) { return tree_test::LayOutDocument(doc, width, height); }
};

// One pair of touching margins and the distance they should leave. Two positive margins give the
// larger, a negative and a positive one give their sum, and two negative ones give the more
// negative.
struct CollapseCase {
  const char* bottom;
  const char* top;
  int gap;
};

class VerticalCollapse : public ::testing::TestWithParam<CollapseCase> {};

// The gap runs from the end of the first paragraph's content to the anchor of the second. Neither
// has padding or a border, so nothing but the two margins can lie between them.
TEST_P(VerticalCollapse, GapBetweenParagraphs) {
  Page page;
  TBlock* first = page.Block("p", {{"margin-bottom", GetParam().bottom}});
  page.Fixed(*first->Content, "a", 20);
  TBlock* second = page.Block("p", {{"margin-top", GetParam().top}});
  page.Fixed(*second->Content, "b", 20);
  page.LayOut(600);
  EXPECT_EQ(second->AnchorY - first->ContentBottomY(), GetParam().gap);
}

// Traced by the rule above: max(10, 20) = 20; 20 - 5 = 15; min(-5, -10) = -10, which makes the
// paragraphs overlap; and max(20, 0) = 20, so a zero margin doesn't cancel its neighbour.
INSTANTIATE_TEST_SUITE_P(Blocks, VerticalCollapse,
                         ::testing::Values(CollapseCase{"10px", "20px", 20}, CollapseCase{"-5px", "20px", 15},
                                           CollapseCase{"-5px", "-10px", -10}, CollapseCase{"20px", "0px", 20}));

// Works without a layout: the constructor already resolves the paragraph-space marker, to 0 at the
// top of the first block in its cell and to 14 at the bottom. The flag records that the 14 came
// from the marker, which is what allows it to be taken away later.
TEST(Blocks, ParagraphSpaceOfTheFirstBlockIsDropped) {
  Page page;
  auto props = Props("p");
  // The marker is written straight into the property values, because Page::Block takes CSS text.
  props->Values[MarginTop] = ParaSpaceMarker;
  props->Values[MarginBottom] = ParaSpaceMarker;
  TBlock* p = AddTo(*page.body->Content, std::make_unique<TBlock>(&page.doc, nullptr, page.body->Content.get(), *props));
  EXPECT_EQ(p->Box[MarginTop], 0);
  EXPECT_EQ(p->Box[MarginBottom], 14);
  EXPECT_TRUE(p->BottomIsParaSpace);
  // The builder drops the last paragraph's space when the body ends.
  page.Fixed(*page.body->Content, "text", 10);
  // True means a space was found and removed. The section just added after the paragraph doesn't
  // protect it: the margin still goes from 14 to 0. A second call finds nothing left to remove and
  // answers false.
  EXPECT_TRUE(page.body->Content->DropLastParaSpace());
  EXPECT_EQ(p->Box[MarginBottom], 0);
  EXPECT_FALSE(page.body->Content->DropLastParaSpace());
}

// The free width is shared between both auto margins: (600 - 200) / 2 = 200 on each side. The
// margins are stored back into Box as pixels, and the content starts right after the left one.
TEST(Blocks, AutoMarginsCentreAFixedWidth) {
  Page page;
  TBlock* div = page.Block("div", {{"width", "200px"}, {"margin-left", "auto"}, {"margin-right", "auto"}});
  page.Fixed(*div->Content, "a", 10);
  page.LayOut(600);
  EXPECT_EQ(div->Box[MarginLeft], 200);
  EXPECT_EQ(div->Box[MarginRight], 200);
  EXPECT_EQ(div->ContentWidth, 200);
  EXPECT_EQ(div->BoxLeft, 200);
}

// The percentage covers padding too, unlike a pixel width: 400 - 10 - 10 leaves 380 for the
// content. BoxLeft is the left edge of the content, not of the padding, hence 10.
TEST(Blocks, PercentWidthKeepsTheWholeBoxInside) {
  Page page;
  TBlock* div = page.Block("div", {{"width", "100%"}, {"padding-left", "10px"}, {"padding-right", "10px"}});
  page.LayOut(400);
  EXPECT_EQ(div->ContentWidth, 380);
  EXPECT_EQ(div->BoxLeft, 10);
}

// An auto width is what remains after margin and borders, 465 here. A width in pixels is a wish
// that content can override: the 80-pixel section pushes the 20-pixel block to 80, and WidthRange
// has to report the same minimum, or a container sizing itself from it would be too narrow.
TEST(Blocks, AutoWidthFillsAndSpecifiedWidthKeepsTheContentMinimum) {
  Page page;
  TBlock* fill = page.Block("div", {{"margin-left", "30px"}, {"border-style", "solid"}, {"border-left-width", "2px"},
                                    {"border-right-width", "3px"}, {"border-top-width", "0"},
                                    {"border-bottom-width", "0"}});
  TBlock* narrow = page.Block("div", {{"width", "20px"}});
  page.Fixed(*narrow->Content, "wide", 10, 80);
  page.LayOut(500);
  EXPECT_EQ(fill->ContentWidth, 500 - 30 - 2 - 3);
  EXPECT_EQ(narrow->ContentWidth, 80);
  int minWidth = 0, maxWidth = 0;
  platform::gfx::Canvas canvas;
  narrow->WidthRange(canvas, minWidth, maxWidth);
  EXPECT_EQ(minWidth, 80);
  EXPECT_EQ(maxWidth, 80);
}

// The list begins 35 pixels right of the float's edge, 200 + 35 = 235, so markers have room
// between the float and the text. What is left for the content is 600 - 235 = 365.
TEST(Blocks, ListAfterAFloatKeeps35PixelsFromTheFloatEdge) {
  Page page;
  TBlock* floating = page.Block("div", {{"float", "left"}, {"width", "200px"}});
  page.Fixed(*floating->Content, "float", 100, 200);
  TBlock* ul = page.Block("ul");
  // Set by hand and before the layout, which reads it to choose the list's indent.
  ul->ListIndent = true;
  TFixedSection* item = page.Fixed(*ul->Content, "li", 20);
  page.LayOut(600);
  EXPECT_GE(ul->BoxLeft, 235);
  EXPECT_GE(item->LeftEdgeSeen, 235);
  EXPECT_EQ(ul->ContentWidth, 600 - 235);
}

// The float's outer edge is 100 + 5 = 105, with its margin included. The heights are chosen to
// test the boundary: 40 + 19 = 59 starts the last section one pixel above the float's bottom at
// 60, so it is still indented, as a whole. The page ends at 59 + 10 = 69, below the float.
TEST(Blocks, LeftFloatIndentsFollowingContentUntilItsBottom) {
  Page page;
  TBlock* floating = page.Block("div", {{"float", "left"}, {"width", "100px"}, {"margin-right", "5px"}});
  page.Fixed(*floating->Content, "float", 60, 100);
  TFixedSection* beside = page.Fixed(*page.body->Content, "beside", 40);
  TFixedSection* alsoBeside = page.Fixed(*page.body->Content, "also", 19);
  TFixedSection* below = page.Fixed(*page.body->Content, "below", 10);
  const int height = page.LayOut(600);
  EXPECT_EQ(floating->BoxHeight, 0);  // takes no room in the flow
  EXPECT_EQ(beside->BoxTop, 0);
  EXPECT_EQ(beside->LeftEdgeSeen, 105);
  EXPECT_EQ(alsoBeside->LeftEdgeSeen, 105);
  EXPECT_EQ(below->BoxTop, 59);
  EXPECT_EQ(below->LeftEdgeSeen, 105);  // Y 59 is still beside the float
  EXPECT_EQ(height, 69);
}

// A float adds nothing to the flow, so the text alone would give 20. The cell has to stretch to
// the float's bottom at 100, or what follows the cell would overlap it. The document itself serves
// as the cell here.
TEST(Blocks, CellGrowsToTheBottomOfAFloatTallerThanItsContent) {
  TSectionList doc(nullptr);
  TBlock* floating = AddTo(doc, std::make_unique<TBlock>(&doc, nullptr, &doc, *Props("div", {{"float", "left"}})));
  AddTo(*floating->Content, std::make_unique<TFixedSection>(&doc, "tall", 100));
  AddTo(doc, std::make_unique<TFixedSection>(&doc, "text", 20));
  EXPECT_EQ(tree_test::LayOutDocument(doc, 300), 100);
}

// The left edge is 500 - 120 = 380, and the float manager records the same x as the limit for text
// beside it. Content on the left keeps its edge at 0, since a right float narrows lines from the
// other side.
TEST(Blocks, RightFloatStandsAtTheRightEdge) {
  Page page;
  TBlock* floating = page.Block("div", {{"float", "right"}, {"width", "120px"}});
  page.Fixed(*floating->Content, "float", 30, 120);
  TFixedSection* beside = page.Fixed(*page.body->Content, "beside", 10);
  page.LayOut(500);
  EXPECT_EQ(floating->BoxLeft, 380);
  platform::gfx::Canvas canvas;
  // The float records outlive the layout in the document; they are there to read after LayOut has
  // run.
  IndentManager& m = *page.doc.KeptFloats();
  const std::vector<IndentRec> right = m.FloatRanges(TFloatSide::Right);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(right[0].EdgeX, 380);
  EXPECT_TRUE(right[0].BlockFloat);
  EXPECT_EQ(beside->LeftEdgeSeen, 0);
}

// BoxTop stays where the flow had reached, 10, and the distance needed to pass the float is kept
// apart as ClearOffset, 40. Their sum is the anchor at 50, the float's bottom. Code that needs the
// visible start must use AnchorY, not BoxTop.
TEST(Blocks, ClearLeftMovesBelowTheFloat) {
  Page page;
  TBlock* floating = page.Block("div", {{"float", "left"}, {"width", "100px"}});
  page.Fixed(*floating->Content, "float", 50, 100);
  page.Fixed(*page.body->Content, "text", 10);
  TBlock* cleared = page.Block("div", {{"clear", "left"}});
  page.Fixed(*cleared->Content, "after", 10);
  page.LayOut(600);
  EXPECT_EQ(cleared->BoxTop, 10);
  EXPECT_EQ(cleared->ClearOffset(), 40);
  EXPECT_EQ(cleared->AnchorY, 50);
}

// A block with display none has to drop out of every walk: height, text positions, painting, links
// and caret. The section after it takes its place at Y 0 and is the one found at point (5, 5).
TEST(Blocks, DisplayNoneTakesNoHeightAndAnswersNothing) {
  Page page;
  TBlock* gone = page.Block("div", {{"display", "none"}});
  // Given 3 positions on purpose: a document total of 0 then proves that hidden text is not
  // counted.
  AddTo(*gone->Content, std::make_unique<TFixedSection>(&page.doc, "hidden", 50, 50, 3));
  TFixedSection* after = page.Fixed(*page.body->Content, "after", 10);
  page.LayOut(600);
  EXPECT_EQ(gone->BoxHeight, 0);
  EXPECT_EQ(after->BoxTop, 0);
  EXPECT_EQ(page.doc.PosCount, 0);
  tree_test::PaintDocument(page.doc, 100, 100);
  platform::gfx::Canvas canvas;
  std::unique_ptr<TUrlTarget> url;
  TFormControlObj* control = nullptr;
  std::string title;
  EXPECT_EQ(page.doc.LinkAt(canvas, 5, 5, url, control, title), kTitleFound);
  EXPECT_EQ(title, "after");
  // Asked directly, without the document's own search in between, the block must still decline: 0
  // for a link and -1 for a caret position.
  EXPECT_EQ(gone->LinkAt(canvas, 5, 5, url, control, title), 0);
  int cx = 0, cy = 0, lh = 0;
  bool inside = false;
  EXPECT_EQ(gone->CaretFromPoint(canvas, 5, 5, cx, cy, lh, inside), -1);
}

// Unlike display none, the block keeps its 40 pixels in the flow, so the next section starts at
// 40. Its blue background and red section would both show at (10, 10) if painting went ahead;
// white there means neither was drawn.
TEST(Blocks, VisibilityHiddenKeepsItsHeightAndPaintsNothing) {
  Page page;
  TBlock* hidden = page.Block("div", {{"visibility", "hidden"}, {"background-color", "#0000FF"}});
  TFixedSection* inside = page.Fixed(*hidden->Content, "inside", 40, 50, kRed);
  TFixedSection* after = page.Fixed(*page.body->Content, "after", 10, 50, kBlack);
  page.LayOut(200);
  EXPECT_EQ(hidden->BoxHeight, 40);
  EXPECT_EQ(after->BoxTop, 40);
  const Bitmap bitmap = tree_test::PaintDocument(page.doc, 200, 100);
  EXPECT_EQ(inside->PaintCount, 0);
  EXPECT_EQ(bitmap.Pixel(10, 10), kWhite);
  EXPECT_EQ(bitmap.Pixel(10, 45), kBlack);
}

// From the top: border 0 to 2, padding 2 to 7, content 7 to 27, border 27 to 29. From the left:
// margin to 10, border to 12, then content. The sample points each fall in one of these bands, and
// the border rectangle leaves out the margin but includes both borders.
TEST(Blocks, BackgroundColourFillsThePaddingBox) {
  Page page;
  TBlock* div = page.Block("div", {{"background-color", "#00FF00"}, {"margin-left", "10px"}, {"padding-top", "5px"},
                                   {"border-style", "solid"}, {"border-color", "#FF0000"},
                                   {"border-left-width", "2px"}, {"border-top-width", "2px"},
                                   {"border-right-width", "2px"}, {"border-bottom-width", "2px"}});
  page.Fixed(*div->Content, "text", 20, 10, kBlack);
  page.LayOut(100);
  const Bitmap bitmap = tree_test::PaintDocument(page.doc, 100, 60);
  EXPECT_EQ(bitmap.Pixel(5, 10), kWhite);     // margin
  EXPECT_EQ(bitmap.Pixel(10, 10), kRed);      // left border
  EXPECT_EQ(bitmap.Pixel(50, 3), kGreen);     // padding above the content
  EXPECT_EQ(bitmap.Pixel(12, 10), kBlack);    // content
  EXPECT_EQ(bitmap.Pixel(50, 28), kRed);      // bottom border
  EXPECT_EQ(div->BorderRect(), (platform::gfx::Rect{10, 0, 100, 29}));
}

// The block is placed at its top and left offsets although 100 pixels of flow come before it, and
// it adds nothing to the body's height. The pixel at Y 15 shows it over the flow, and the one at Y
// 35, below its bottom at 30, shows the flow again.
TEST(Blocks, AbsoluteBlockIsPlacedFromTheBodyAndAddsNoHeight) {
  Page page;
  page.Fixed(*page.body->Content, "flow", 100);
  TBlock* abs = page.Block("div", {{"position", "absolute"}, {"top", "10px"}, {"left", "30px"}});
  TFixedSection* inside = page.Fixed(*abs->Content, "abs", 20, 40, kRed);
  page.LayOut(300);
  EXPECT_EQ(abs->AnchorY, 10);
  EXPECT_EQ(inside->BoxTop, 10);
  EXPECT_EQ(page.body->BoxHeight, 100);
  EXPECT_EQ(abs->BoxHeight, 0);
  const Bitmap bitmap = tree_test::PaintDocument(page.doc, 300, 150);
  EXPECT_EQ(bitmap.Pixel(35, 15), kRed);
  EXPECT_EQ(bitmap.Pixel(35, 35), kBlack);
}

// The offset applies to the picture and not to the flow: the block keeps its slot from 0 to 10, so
// the next section starts at 10, while the red area is drawn 15 lower and 20 to the right, from Y
// 15 to 25.
TEST(Blocks, RelativeBlockMovesWithoutMovingTheFlow) {
  Page page;
  TBlock* rel = page.Block("div", {{"position", "relative"}, {"top", "15px"}, {"left", "20px"}});
  page.Fixed(*rel->Content, "moved", 10, 30, kRed);
  TFixedSection* after = page.Fixed(*page.body->Content, "after", 10, 30, kBlue);
  page.LayOut(200);
  EXPECT_EQ(after->BoxTop, 10);
  const Bitmap bitmap = tree_test::PaintDocument(page.doc, 200, 60);
  EXPECT_EQ(bitmap.Pixel(25, 20), kRed);
  EXPECT_EQ(bitmap.Pixel(5, 12), kBlue);
}

// Each layer is 50 wide and starts 10 pixels further right, so x = 5, 15 and 25 lie under one, two
// and three layers. The topmost one must win both in the paint and in the hit test, or a click
// would reach something other than what the user sees.
TEST(Blocks, StackingOrderPaintsAscendingAndHitsTopmostFirst) {
  Page page;
  struct Layer {
    const char* z;
    const char* left;
    Color color;
  };
  // Added out of stacking order on purpose.
  for (Layer layer : {Layer{"2", "20px", kBlue}, Layer{"-1", "0px", kRed}, Layer{"0", "10px", kGreen}}) {
    TBlock* b = page.Block("div", {{"position", "absolute"}, {"top", "0px"}, {"left", layer.left},
                                   {"z-index", layer.z}});
    page.Fixed(*b->Content, std::string("z") + layer.z, 50, 50, layer.color);
  }
  page.LayOut(200);
  ASSERT_EQ(page.body->ZOrder().size(), 3u);
  // A layer is ten times the z-index: -1 gives -10 and 2 gives 20. The spacing leaves room for the
  // 1 of an absolute block whose z-index is 0, above the flow but below z-index 1.
  EXPECT_EQ(page.body->ZOrder()[0]->ZLayerOf(), -10);
  EXPECT_EQ(page.body->ZOrder()[1]->ZLayerOf(), 1);  // absolute with z-index 0 stacks above the flow
  EXPECT_EQ(page.body->ZOrder()[2]->ZLayerOf(), 20);
  EXPECT_EQ(page.body->ZOrder()[2]->CloneFor(nullptr)->ZLayerOf(), 20);  // a plain copy keeps the layer
  const Bitmap bitmap = tree_test::PaintDocument(page.doc, 200, 100);
  EXPECT_EQ(bitmap.Pixel(5, 5), kRed);
  EXPECT_EQ(bitmap.Pixel(15, 5), kGreen);
  EXPECT_EQ(bitmap.Pixel(25, 5), kBlue);
  EXPECT_EQ(bitmap.Pixel(55, 5), kBlue);
  platform::gfx::Canvas canvas;
  std::unique_ptr<TUrlTarget> url;
  TFormControlObj* control = nullptr;
  for (auto [x, name] : {std::pair{25, "z2"}, std::pair{15, "z0"}, std::pair{5, "z-1"}}) {
    // Fresh for each point, so the title of the layer before can't satisfy the comparison.
    std::string title;
    EXPECT_EQ(page.doc.LinkAt(canvas, x, 5, url, control, title), kTitleFound);
    EXPECT_EQ(title, name);
    int cx = 0, cy = 0, lh = 0;
    bool inside = false;
    EXPECT_GE(page.body->CaretFromPoint(canvas, x, 5, cx, cy, lh, inside), 0);
  }
}

// Both numbers are too large for a 32-bit integer. Wrapping could turn a huge positive value
// negative and send the block behind the page, so the test demands that the sign survives. The
// layer is set on construction; no layout is needed.
TEST(Blocks, ZIndexIsSaturated) {
  Page page;
  TBlock* b = page.Block("div", {{"position", "relative"}, {"z-index", "99999999999"}});
  TBlock* c = page.Block("div", {{"position", "relative"}, {"z-index", "-99999999999"}});
  EXPECT_GT(b->ZLayer, 0);
  EXPECT_LT(c->ZLayer, 0);
}

// The block is 200 wide and its section 10, so x = 100 hits the block alone and x = 5 hits both.
// The innermost title wins.
TEST(Blocks, TitleOfTheBlockUnderThePoint) {
  Page page;
  auto props = Props("div");
  props->TitleText = "box title";
  TBlock* div = AddTo(*page.body->Content, std::make_unique<TBlock>(&page.doc, nullptr, page.body->Content.get(), *props));
  page.Fixed(*div->Content, "inner", 20, 10);
  page.LayOut(200);
  tree_test::PaintDocument(page.doc, 200, 50);
  platform::gfx::Canvas canvas;
  std::unique_ptr<TUrlTarget> url;
  TFormControlObj* control = nullptr;
  std::string title;
  page.doc.LinkAt(canvas, 100, 5, url, control, title);
  EXPECT_EQ(title, "box title");
  title.clear();
  EXPECT_EQ(page.doc.LinkAt(canvas, 5, 5, url, control, title), kTitleFound);
  EXPECT_EQ(title, "inner");  // the section under the point replaces the block's title
}

// Combines what the other tests check singly: body margins, paragraph margins of 10 and 20 with a
// float between them, and a block with display none. The dump is compared as text with the stored
// file, so an intended change to the layout or the dump's format has to change that file as well.
TEST(Blocks, LayoutDumpOfAPage) {
  Page page({{"margin-top", "8px"}, {"margin-left", "8px"}, {"margin-right", "8px"}});
  TBlock* p1 = page.Block("p", {{"margin-bottom", "10px"}});
  page.Fixed(*p1->Content, "one", 20);
  TBlock* floating = page.Block("div", {{"float", "left"}, {"width", "100px"}});
  page.Fixed(*floating->Content, "float", 30, 100);
  TBlock* p2 = page.Block("p", {{"margin-top", "20px"}});
  page.Fixed(*p2->Content, "two", 20);
  TBlock* none = page.Block("div", {{"display", "none"}});
  page.Fixed(*none->Content, "gone", 20);
  page.LayOut(400);
  EXPECT_TRUE(tree_test::MatchesExpected(tree_test::DumpLayout(page.doc), "simple_page.txt"));
}

// A dump that differs is kept for a look in the build folder; the source tree
// stays as it was checked out.
TEST(Blocks, DifferingLayoutDumpIsKeptInTheBuildFolder) {
  namespace fs = std::filesystem;
  const fs::path inSources = fs::path(TEST_DATA_DIR) / "simple_page.txt.actual";
  const fs::path inBuild = fs::path(TEST_OUTPUT_DIR) / "simple_page.txt.actual";
  // A leftover from an earlier run would make the check below pass without anything being written.
  fs::remove(inBuild);
  EXPECT_FALSE(tree_test::MatchesExpected("not the page's layout\n", "simple_page.txt"));
  const bool leftInSources = fs::exists(inSources);
  // Removed before the expectation, so even a failing run leaves the source folder as it was.
  if (leftInSources) fs::remove(inSources);
  EXPECT_FALSE(leftInSources) << inSources;
  // Binary, so the comparison sees the bytes as written, without line-end translation.
  std::ifstream kept(inBuild, std::ios::binary);
  std::stringstream text;
  text << kept.rdbuf();
  EXPECT_EQ(text.str(), "not the page's layout\n") << inBuild;
  fs::remove(inBuild);
}

// --- backgrounds ------------------------------------------------------------------

// A picture whose pixel (x, y) has a colour made from x and y.
std::unique_ptr<Bitmap> Pattern(int w, int h) {
  // Each step in x or y changes a colour by 20, so no two pixels of a 10 x 10 picture are alike.
  // Keep the coordinates at 12 or less: 12 * 20 = 240 still fits a colour byte, while 13 * 20 =
  // 260 doesn't.
  auto b = std::make_unique<Bitmap>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixel(x, y, platform::gfx::MakeColor(x * 20, y * 20, 100));
  return b;
}

// A page that answers picture requests with a pattern and counts them. The size and transparent
// colour are read when the request comes, so a test may set them after construction but before the
// layout.
struct BackgroundPage : Page {
  int requests = 0;
  int pictureWidth = 10, pictureHeight = 10;
  // With -1 the picture has no transparent colour; the tiled test checks that its tiles are then
  // opaque.
  int transparentColor = -1;
  explicit BackgroundPage(Css bodyCss = {}) : Page(bodyCss) {
    // The callback holds the address of this page, so the page must not be copied or moved after
    // construction.
    doc.OnBitmapRequest = [this](void*, const std::string&, std::unique_ptr<Bitmap>& bitmap, int& color) {
      ++requests;
      bitmap = Pattern(pictureWidth, pictureHeight);
      color = transparentColor;
    };
  }
};

// A bitmap for the whole block would be 1000 x 100000 pixels. The limits on the kept tile picture
// make sure it follows the window instead: at most 300 wide, and 202 high for a window of 200.
TEST(Blocks, TiledBackgroundPaintsOnlyTheVisibleBand) {
  BackgroundPage page;
  TBlock* div = page.Block("div", {{"width", "1000px"}, {"height", "100000px"}, {"margin-left", "7px"},
                                   {"background-image", "url(tile.bmp)"}});
  page.LayOut(1200, 800);
  EXPECT_EQ(div->BoxHeight, 100000);
  page.doc.ScrollTo(50003);
  const Bitmap bitmap = tree_test::PaintDocument(page.doc, 300, 200);
  ASSERT_NE(div->Picture(), nullptr);
  ASSERT_NE(div->Picture()->Tiles.Picture, nullptr);
  EXPECT_LE(div->Picture()->Tiles.Picture->Width(), 300);
  EXPECT_LE(div->Picture()->Tiles.Picture->Height(), 202);
  EXPECT_TRUE(div->Picture()->Tiles.Opaque);
  const std::unique_ptr<Bitmap> tile = Pattern(10, 10);
  for (auto [x, y] : {std::pair{7, 0}, std::pair{8, 1}, std::pair{123, 77}, std::pair{299, 199}}) {
    // Undoes the 7-pixel margin and the scroll offset to get a point inside the block. Window
    // point (123, 77) becomes (116, 50080), which is tile pixel (6, 0). The odd offsets make sure
    // that tiling from the window's corner instead of the block's gives different colours.
    const int bx = x - 7, by = y + 50003;
    EXPECT_EQ(bitmap.Pixel(x, y), tile->Pixel(bx % 10, by % 10)) << x << "," << y;
  }
  EXPECT_EQ(bitmap.Pixel(3, 50), kWhite);
  // Painting and scrolling must reuse the picture already loaded; a second request would mean
  // fetching it again for each scroll step.
  EXPECT_EQ(page.requests, 1);
  // Scrolling paints the new band with the same tiling.
  page.doc.ScrollTo(12);
  const Bitmap again = tree_test::PaintDocument(page.doc, 300, 200);
  EXPECT_EQ(again.Pixel(50, 50), tile->Pixel((50 - 7) % 10, (50 + 12) % 10));
  EXPECT_EQ(page.requests, 1);
}

// The narrowest possible tile has to be repeated across all 300 pixels without gaps, while
// repeat-x keeps it to its own 10 rows: at Y 15 the background colour shows.
TEST(Blocks, OnePixelWidePictureWithRepeatXGivesAFullStrip) {
  BackgroundPage page;
  page.pictureWidth = 1;
  TBlock* div = page.Block("div", {{"height", "40px"}, {"background-image", "url(strip.bmp)"},
                                   {"background-repeat", "repeat-x"}, {"background-color", "#00FF00"}});
  page.LayOut(300);
  const Bitmap bitmap = tree_test::PaintDocument(page.doc, 300, 60);
  const std::unique_ptr<Bitmap> strip = Pattern(1, 10);
  for (int x : {0, 99, 100, 250, 299}) EXPECT_EQ(bitmap.Pixel(x, 3), strip->Pixel(0, 3)) << x;
  EXPECT_EQ(bitmap.Pixel(250, 15), kGreen);
  (void)div;
}

// The masked colour occurs once per tile, at its pixel (0, 0), so it comes back at (10, 10).
// Checking both shows that the mask is tiled along with the picture, and the neighbour at (1, 0)
// shows that other pixels stay.
TEST(Blocks, TransparentBackgroundPixelsShowTheBackgroundColour) {
  BackgroundPage page;
  page.transparentColor = static_cast<int>(platform::gfx::MakeColor(0, 0, 100));  // pattern pixel (0, 0)
  page.Block("div", {{"height", "30px"}, {"background-image", "url(masked.bmp)"}, {"background-color", "#00FF00"}});
  page.LayOut(100);
  const Bitmap bitmap = tree_test::PaintDocument(page.doc, 100, 40);
  EXPECT_EQ(bitmap.Pixel(0, 0), kGreen);
  EXPECT_EQ(bitmap.Pixel(10, 10), kGreen);
  EXPECT_EQ(bitmap.Pixel(1, 0), platform::gfx::MakeColor(20, 0, 100));
}

// In a box of 100 x 50 the 10 x 10 picture covers x 90 to 100 and y 40 to 50, so (95, 45) is its
// pixel (5, 5). The other two points lie just left of it and above it, where a repeated picture
// would show.
TEST(Blocks, NoRepeatBackgroundIsPlacedOnce) {
  BackgroundPage page;
  page.Block("div", {{"height", "50px"}, {"background-image", "url(one.bmp)"}, {"background-repeat", "no-repeat"},
                     {"background-position", "right bottom"}, {"background-color", "#00FF00"}});
  page.LayOut(100);
  const Bitmap bitmap = tree_test::PaintDocument(page.doc, 100, 60);
  EXPECT_EQ(bitmap.Pixel(95, 45), platform::gfx::MakeColor(5 * 20, 5 * 20, 100));
  EXPECT_EQ(bitmap.Pixel(85, 45), kGreen);
  EXPECT_EQ(bitmap.Pixel(95, 35), kGreen);
}

TEST(Blocks, PendingBackgroundPaintsTheColourAndTriesAgain) {
  Page page;
  page.doc.OnImageRequest = [](void*, const std::string&, const std::vector<std::uint8_t>*& stream) {
    // The marker is recognised by this very object and means "not here yet". It is different from
    // giving no picture at all, which the next test covers.
    stream = &DeferredImageMarker();
  };
  TBlock* div = page.Block("div", {{"height", "20px"}, {"background-image", "url(later.bmp)"},
                                   {"background-color", "#00FF00"}});
  page.LayOut(100);
  const Bitmap bitmap = tree_test::PaintDocument(page.doc, 100, 30);
  EXPECT_EQ(bitmap.Pixel(50, 10), kGreen);
  ASSERT_NE(div->Picture(), nullptr);
  // The image object is kept and marked as waiting, and the document lists its name, so that the
  // picture can be filled in when it arrives.
  EXPECT_TRUE(div->Picture()->BackgroundPending);
  ASSERT_NE(div->BackgroundImage(), nullptr);
  EXPECT_TRUE(div->BackgroundImage()->IsPendingPicture());
  ASSERT_EQ(page.doc.PendingImages.size(), 1u);
  EXPECT_EQ(page.doc.PendingImages[0].first, "later.bmp");
}

// The callback leaves the bitmap empty, which counts as a final failure: the image object is gone
// after the layout, so later paints have nothing to wait for.
TEST(Blocks, BrokenBackgroundPictureIsDropped) {
  Page page;
  page.doc.OnBitmapRequest = [](void*, const std::string&, std::unique_ptr<Bitmap>&, int&) {};
  TBlock* div = page.Block("div", {{"height", "20px"}, {"background-image", "url(missing.bmp)"}});
  page.LayOut(100);
  EXPECT_EQ(div->BackgroundImage(), nullptr);
}

}  // namespace

namespace {

// Layout, painting and hit testing all have to reach the innermost section. Each level moves it 1
// pixel right through its margin and 1 down through its padding, so level 256 ends at (256, 256),
// and one lost level shows as an offset of 1.
TEST(Blocks, DeeplyNestedBlocksAtTheContainerCapLayOutPaintAndHit) {
  Page page;
  TCellBasic* cell = page.body->Content.get();
  constexpr int kDepth = 256;  // the cap on open block containers
  for (int i = 0; i < kDepth; ++i)
    cell = page.Block(*cell, "div", {{"margin-left", "1px"}, {"padding-top", "1px"}})->Content.get();
  TFixedSection* deepest = page.Fixed(*cell, "deep", 10, 20, kRed);
  page.LayOut(600);
  EXPECT_EQ(deepest->BoxTop, kDepth);
  EXPECT_EQ(deepest->LaidX, kDepth);
  const Bitmap bitmap = tree_test::PaintDocument(page.doc, 600, 300);
  EXPECT_EQ(bitmap.Pixel(kDepth + 5, kDepth + 5), kRed);
  platform::gfx::Canvas canvas;
  std::unique_ptr<TUrlTarget> url;
  TFormControlObj* control = nullptr;
  std::string title;
  EXPECT_EQ(page.doc.LinkAt(canvas, kDepth + 5, kDepth + 5, url, control, title), kTitleFound);
  EXPECT_EQ(title, "deep");
}

}  // namespace
