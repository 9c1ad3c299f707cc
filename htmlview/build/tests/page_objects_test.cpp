// Pictures, image maps, forms and their controls in built pages: what the
// builder places, how the laid-out page sizes them, and what the hit test
// and the forms give back.

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "htmlview/build/builder.h"
#include "htmlview/build/tests/support/build_test_support.h"
#include "htmlview/images/image_cache.h"
#include "htmlview/objects/form_controls.h"
#include "htmlview/objects/tests/support/form_test_host.h"
#include "htmlview/tree/html_form.h"
#include "htmlview/tree/image_map.h"
#include "htmlview/tree/image_object.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "htmlview/tree/text_section.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/tests/ui_test_support.h"

using namespace build_test;

namespace {

using Viewer = form_test::Host;

// A page built into a document whose pictures are 50 x 20 (blue), except
// "missing", which has none; laid out at `width` and painted, so the hit
// tests know where everything went.
struct Page {
  // The order matters: the cache and the bitmap callback are in place before the parse, and LayOut
  // comes last because it needs the finished tree.
  explicit Page(const std::string& html, int width = 600, TDocumentHost* viewer = nullptr)
      : doc(NewDocument(viewer)), shown(1, 1) {
    // The document keeps a plain pointer to the cache. The cache member is declared before doc, so
    // it is destroyed after it; swapping the two would leave the document with a dangling pointer
    // while it is torn down.
    doc->ImageCache = &cache;
    // Returning without touching the bitmap is how "missing" reports that there is no picture. The
    // fill colour has blue in its high byte, so 0xFF0000 is blue, and the pixel check further down
    // compares with the same number.
    doc->OnBitmapRequest = [](void*, const std::string& name, std::unique_ptr<platform::gfx::Bitmap>& bitmap, int&) {
      if (name == "missing") return;
      bitmap = std::make_unique<platform::gfx::Bitmap>(50, 20);
      bitmap->Fill(0xFF0000);
    };
    ParseHtmlDocument(html, *doc, nullptr, nullptr, nullptr, nullptr);
    LayOut(width);
  }
  // May be called again with another width. Painting must follow each layout, because LinkIn adds
  // its point to PaintedX and PaintedY, which would otherwise still belong to the earlier layout.
  void LayOut(int width) {
    tree_test::LayOutDocument(*doc, width);
    shown = tree_test::PaintDocument(*doc, width, 400);
  }
  // Walks the text runs in document order, so the indexes used in the tests follow the source. An
  // image button of a form counts as a picture too. The runs keep ownership; the pointers are good
  // only while the document lives.
  std::vector<TImageObj*> Images() const {
    std::vector<TImageObj*> out;
    for (TSection* run : TextRuns(*doc))
      for (auto& object : run->Objects)
        if (auto* image = dynamic_cast<TImageObj*>(object.get())) out.push_back(image);
    return out;
  }
  // The link at a point of the picture's own coordinates ("-": none).
  std::string LinkIn(const TImageObj& image, int x, int y, std::string* title = nullptr,
                     TFormControlObj** control = nullptr) {
    std::unique_ptr<TUrlTarget> url;
    TFormControlObj* found = nullptr;
    std::string t;
    // The flags decide which results count: a title, control or address whose bit is missing is
    // reported as "-" or nullptr, even if the call left something in the variable.
    const int flags = doc->LinkAt(canvas, image.PaintedX + x, image.PaintedY + y, url, found, t);
    if (title) *title = (flags & kTitleFound) ? t : "-";
    if (control) *control = (flags & kFormControlFound) ? found : nullptr;
    return (flags & kLinkFound) && url ? url->Url : "-";
  }
  TStringBitmapList cache;
  std::unique_ptr<TSectionList> doc;
  platform::gfx::Bitmap shown;
  platform::gfx::Canvas canvas;
};

}  // namespace

// With one side given, the other follows the 50 x 20 proportions: width=100 gives 20 * 100 / 50 =
// 40, height=10 gives 25. A width above 100% is ignored, a negative HSPACE of -60 ends as 40, a
// left float gets 3 pixels at each side by default, and the style beats the WIDTH attribute.
TEST(PagePictures, SizesSpacingAndAlignmentFromTheTag) {
  struct Case {
    const char* tag;
    int width, height, hspace;
  } cases[] = {
      {"<img src=p.gif>", 50, 20, 0},
      {"<img src=p.gif width=100>", 100, 40, 0},
      {"<img src=p.gif height=10>", 25, 10, 0},
      {"<img src=p.gif width=50%>", 151, 60, 0},  // of the 301 pixels between the margins
      {"<img src=p.gif width=150%>", 50, 20, 0},
      {"<img src=p.gif hspace=-60>", 50, 20, 40},
      {"<img src=p.gif align=left>", 50, 20, 3},
      {"<img src=p.gif style=\"width:30px;height:15px\" width=100>", 30, 15, 0},
  };
  for (const Case& c : cases) {
    // 321 less the two 10 pixel margins leaves 301. Half of that is 150.5, expected as 151, and
    // the height follows as 151 * 20 / 50 = 60.
    Page page(std::string("<p>a ") + c.tag + " b", 321);
    // ASSERT leaves the test at once, so the index below is never used on an empty list.
    ASSERT_EQ(page.Images().size(), 1u) << c.tag;
    const TImageObj& image = *page.Images()[0];
    EXPECT_EQ(image.ObjWidth, c.width) << c.tag;
    EXPECT_EQ(image.ObjHeight, c.height) << c.tag;
    EXPECT_EQ(image.HSpaceLeft, c.hspace) << c.tag;
    EXPECT_EQ(image.HSpaceRight, c.hspace) << c.tag;
  }
  // A percentage follows the width of every layout.
  Page page("<img src=p.gif width=50%>", 321);
  page.LayOut(221);
  // 221 less the margins leaves 201, and half of it is expected as 101. A width kept from the
  // first layout would still be 151.
  EXPECT_EQ(page.Images()[0]->ObjWidth, 101);
}

TEST(PagePictures, PicturesStandInTheTextAndInPreformattedText) {
  Page page("<p>one <img src=p.gif> two<pre>x<img src=p.gif align=left>y</pre>");
  const std::vector<TImageObj*> images = page.Images();
  ASSERT_EQ(images.size(), 2u);
  // Each picture takes one character, \x04, in the text of its run. PRE starts a run of its own,
  // hence the "|", and even the floating picture keeps its place between x and y.
  EXPECT_EQ(AllText(*page.doc), "one \x04 two|x\x04y");
  EXPECT_EQ(images[1]->Align, 5);
  // The picture is painted where layout put it.
  EXPECT_EQ(page.shown.Pixel(images[0]->PaintedX + 25, images[0]->PaintedY + 10), 0xFF0000u);
  EXPECT_TRUE(tree_test::MatchesExpected(tree_test::DumpLayout(*page.doc), "pictures.txt"));
}

// The point is added to the link as "?x,y", counted from the picture's corner. The tag stretches
// the picture to 100 x 50, so y = 34 is a hit only if the laid-out size is used and not the
// bitmap's height of 20.
TEST(PagePictures, ServerMapInsideALinkGetsThePoint) {
  Page page("<a href=\"m.htm\"><img src=p.gif ismap border=0 width=100 height=50></a>");
  TImageObj& image = *page.Images().at(0);
  EXPECT_EQ(page.LinkIn(image, 12, 34), "m.htm?12,34");
  // Without ISMAP the link is the run's.
  Page plain("<a href=\"m.htm\"><img src=p.gif></a>");
  EXPECT_EQ(plain.LinkIn(*plain.Images().at(0), 3, 3), "m.htm");
}

// Map names match without regard to case (#First finds "first", #later finds "LATER"), coordinates
// may be parted by commas or spaces, and the first area in the source that holds the point
// answers.
TEST(PagePictures, ClientMapsAnswerByArea) {
  // The map may come before or after its picture; areas in source order.
  Page page(
      "<map name=first><area shape=rect coords=0,0,20,20 nohref>"
      "<area shape=rect coords=\"0 0 40 20\" href=a.htm title=\"Area A\">"
      "<area shape=Circ coords=45,10,5 href=c.htm></map>"
      "<a href=link.htm><img src=p.gif usemap=#First border=0 alt=Pic></a>"
      "<img src=p.gif usemap=#later><img src=p.gif usemap=#nomap>"
      "<map name=LATER><area coords=0,0,50,20 href=later.htm></map>");
  const std::vector<TImageObj*> images = page.Images();
  ASSERT_EQ(images.size(), 3u);
  // Looking for #nomap must not create a map, so the two in the source are all there are.
  EXPECT_EQ(page.doc->ImageMaps.Count(), 2u);
  std::string title;
  EXPECT_EQ(page.LinkIn(*images[0], 5, 5, &title), "-");  // the NOHREF area lies on top
  // An area without a TITLE falls back to the picture's ALT text, even when the area has no link.
  EXPECT_EQ(title, "Pic");
  EXPECT_EQ(page.LinkIn(*images[0], 30, 5, &title), "a.htm");
  EXPECT_EQ(title, "Area A");
  EXPECT_EQ(page.LinkIn(*images[0], 45, 10, &title), "c.htm");
  EXPECT_EQ(title, "Pic");
  // The point is 4 across and 9 down from the circle's centre, nearly 10 away with a radius of 5,
  // and it is right of the rectangle that ends at 40.
  EXPECT_EQ(page.LinkIn(*images[0], 49, 1), "-");  // no area here; the link around does not count
  // An area without SHAPE works as a rectangle. The point is the last pixel of the 50 x 20
  // picture.
  EXPECT_EQ(page.LinkIn(*images[1], 49, 19), "later.htm");
  EXPECT_EQ(page.LinkIn(*images[2], 5, 5), "-");
}

// A map counts only once its end tag is met; without it, its areas go too. In the last case the
// rectangle with three numbers is left out while the map keeps its other area.
TEST(PagePictures, MapsThatNeverEndAreDropped) {
  struct Case {
    const char* page;
    std::size_t maps, areas;
  } cases[] = {
      {"<map name=m><area coords=1,2,3,4 href=x></map>", 1, 1},
      {"<map name=m><area coords=1,2,3,4 href=x>", 0, 0},
      {"<map name=m><x><y><area coords=1,2,3,4 href=x><z></map>", 0, 0},
      {"<map name=m><area coords=1,2,3 href=x><area coords=0,0,9,9 href=y></map>", 1, 1},
  };
  for (const Case& c : cases) {
    auto doc = BuildPage(c.page);
    ASSERT_EQ(doc->ImageMaps.Count(), c.maps) << c.page;
    // The guard keeps begin() from being dereferenced when no map is expected.
    if (c.maps) EXPECT_EQ(doc->ImageMaps.begin()->get()->AreaCount(), c.areas) << c.page;
  }
}

// Covers what each kind of control contributes: a checked box without a value gives "on", a
// multiple list gives one pair for each chosen option, line ends in a text area become CR LF, and
// the submit button adds nothing here.
TEST(PageForms, ControlsJoinTheirFormsAndGiveTheirValues) {
  Page page(
      "<form method=PostData action=go.htm>"
      "<input name=who value=Ann><input type=password name=pw value=s>"
      "<input type=hidden name=h value=hv><input type=checkbox name=c checked>"
      "<input type=radio name=r value=1><input type=radio name=R value=2 checked>"
      "<select name=s><option>one<option selected value=v2> two </select>"
      "<select name=colors multiple><option selected>red<option>green<option selected>blue</select>"
      "<textarea name=t>line1\nline2</textarea><input type=submit name=go value=Go>"
      "<input type=file name=f disabled>"
      "</form><input name=outside value=z><input type=checkbox name=o>");
  ASSERT_EQ(page.doc->Forms.Count(), 2u);
  ThtmlForm& form = *page.doc->Forms.begin()->get();
  EXPECT_EQ(form.Method, "Post");
  EXPECT_EQ(form.Action, "go.htm");
  EXPECT_EQ(form.GetFormValues(),
            (std::vector<std::string>{"who=Ann", "pw=s", "h=hv", "c=on", "R=2", "s=v2", "colors=red", "colors=blue",
                                      "t=line1\r\nline2", "f="}));
  // Controls outside any FORM share one implicit form.
  ThtmlForm& implicit = *(page.doc->Forms.begin() + 1)->get();
  // The unchecked box "o" belongs to this form too but gives no pair.
  EXPECT_EQ(implicit.GetFormValues(), (std::vector<std::string>{"outside=z"}));
  // Every control but the hidden one stands in the text; the file field's
  // edit and browse button never part.
  std::size_t placed = 0;
  for (TSection* run : TextRuns(*page.doc)) placed += run->Controls.size();
  // The source has 13 controls. The file field counts as two, which makes 14 objects in
  // FormControls, and without the hidden one 13 stand in the text.
  EXPECT_EQ(placed, 13u);
  EXPECT_EQ(page.doc->FormControls.size(), 14u);
  // Values come back after a visit: the check box only when named.
  form.ResetAll();
  // Fields that are not named keep their reset values, such as pw=s and R=2. In the multiple list
  // just the named options stay chosen, so red goes while green and blue are set.
  form.RestoreValues({"who=Bob", "colors=green", "colors=blue"});
  EXPECT_EQ(form.GetFormValues(),
            (std::vector<std::string>{"who=Bob", "pw=s", "h=hv", "R=2", "s=v2", "colors=green", "colors=blue",
                                      "t=line1\r\nline2", "f="}));
}

// The implicit form takes its place where y needs it, between p1 and f1. A FORM opened inside
// another takes over from there: b joins f2, and f1 is left with a alone.
TEST(PageForms, FormsInsidePreformattedTextAndNestedForms) {
  auto doc = BuildPage("<pre>a<form action=p1><input name=x value=1></form><input name=y>\n</pre>"
                       "<form action=f1><input name=a><form action=f2><input name=b></form>");
  ASSERT_EQ(doc->Forms.Count(), 4u);
  std::vector<std::string> actions;
  for (auto& form : doc->Forms) actions.push_back(form->Action + ":" + std::to_string(form->Members.size()));
  EXPECT_EQ(actions, (std::vector<std::string>{"p1:1", ":1", "f1:1", "f2:1"}));
}

TEST(PageForms, ImageButtonAnswersTheHitTestAndSubmitsItsPoint) {
  // Declared before the page, so the host outlives the document that points to it.
  Viewer viewer;
  Page page("<form action=send.htm><input name=q value=k><input type=image name=pic src=p.gif border=0></form>", 600,
            &viewer);
  ASSERT_EQ(page.Images().size(), 1u);
  TImageObj& image = *page.Images()[0];
  TFormControlObj* control = nullptr;
  // The hit test must come before the click: ImageButtonClick takes no arguments, and the point it
  // submits, 12 and 14, is the one tested here.
  EXPECT_EQ(page.LinkIn(image, 12, 14, nullptr, &control), "-");
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control, image.FormControl);
  static_cast<TImageFormControlObj*>(control)->ImageButtonClick();
  EXPECT_EQ(viewer.Submits, 1);
  EXPECT_EQ(viewer.Action, "send.htm");
  EXPECT_EQ(viewer.Results, (std::vector<std::string>{"q=k", "pic.x=12", "pic.y=14"}));
}

// The controls of a page are real widgets on the viewer's panel.
class PageControls : public platform::ui::testing::UiTest {};

TEST_F(PageControls, TypingIntoAPageAndReadingTheFormBack) {
  Viewer viewer;
  auto doc = NewDocument(&viewer);
  // The panel is set before the parse makes the controls, so it is there whenever they need a
  // parent for their widgets.
  doc->PaintPanel = form;
  ParseHtmlDocument("<form action=a.htm>Name <input name=who> <input type=checkbox name=news value=yes>"
                    "<textarea name=note rows=2></textarea></form>",
                    *doc, nullptr, nullptr, nullptr, nullptr);
  tree_test::LayOutDocument(*doc, 380);
  tree_test::PaintDocument(*doc, 380, 280);
  Pump();
  // FormControls follows source order, which the three casts by index rely on.
  ASSERT_EQ(doc->FormControls.size(), 3u);
  auto* edit = dynamic_cast<TEditFormControlObj*>(doc->FormControls[0]);
  auto* box = dynamic_cast<TCheckBoxFormControlObj*>(doc->FormControls[1]);
  auto* memo = dynamic_cast<TTextAreaFormControlObj*>(doc->FormControls[2]);
  ASSERT_TRUE(edit && box && memo);
  // Painting put them beside the text, not off the panel.
  EXPECT_GT(edit->Control->Left(), 10);
  EXPECT_TRUE(edit->Control->Showing());
  EXPECT_GT(box->Control->Left(), edit->Control->Left());
  edit->Control->SetFocus();
  // Lets the focus change be handled before the keys are sent.
  Pump();
  QTest::keyClicks(edit->Control->Widget(), "Olga");
  QTest::mouseClick(box->Control->Widget(), Qt::LeftButton);
  memo->Control->SetFocus();
  Pump();
  QTest::keyClicks(memo->Control->Widget(), "hi");
  Pump();
  ThtmlForm& f = *doc->Forms.begin()->get();
  // A checked box with a VALUE gives that value, here "yes", in place of "on".
  EXPECT_EQ(f.GetFormValues(), (std::vector<std::string>{"who=Olga", "news=yes", "note=hi"}));
  // The document goes while the host and the panel are still alive; the last Pump handles the
  // events its end leaves behind.
  doc.reset();
  Pump();
}
