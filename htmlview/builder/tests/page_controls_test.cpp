// The controls of a built page on the viewer's panel: only those in view
// have widgets while the rest keep their values, tab order and submission;
// what the painter adds (a radio button's colour, focus rectangles); and the
// line an image button stands on.

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "htmlview/builder/builder.h"
#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/objects/form_controls.h"
#include "htmlview/objects/html_form.h"
#include "htmlview/objects/image_object.h"
#include "htmlview/objects/tests/support/form_test_host.h"
#include "htmlview/text/text_section.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/colors.h"
#include "platform/ui/tests/ui_test_support.h"

using namespace build_test;

namespace {

class PageControlsInView : public platform::ui::testing::UiTest {
 protected:
  // Builds the page onto the test's form (400 x 300), lays it out and paints
  // its top screen.
  void Show(const std::string& html) {
    doc = NewDocument(&viewer);
    doc->PaintPanel = form;
    ParseHtmlDocument(html, *doc, nullptr, nullptr, nullptr, nullptr);
    tree_test::LayOutDocument(*doc, 380);
    shown = tree_test::PaintDocument(*doc, 380, 280);
    Pump();
  }
  void TearDown() override {
    doc.reset();
    Pump();
    UiTest::TearDown();
  }
  int WithWidgets() const {
    int n = 0;
    for (TFormControlObj* c : doc->FormControls)
      if (c->WinControl() && c->WinControl()->HandleAllocated()) ++n;
    return n;
  }
  form_test::Host viewer;
  std::unique_ptr<TSectionList> doc;
  platform::gfx::Bitmap shown{1, 1};
};

// A page of 300 edits, one a line: the screen's few have widgets; one far
// below takes the keyboard, keeps what was typed when it leaves, and is
// submitted with the rest.
TEST_F(PageControlsInView, OnlyControlsOnScreenHaveWidgets) {
  std::string html = "<form action=a.htm>";
  for (int i = 0; i < 300; ++i) html += "<input name=f" + std::to_string(i) + "><br>";
  Show(html + "</form>");
  ASSERT_EQ(doc->FormControls.size(), 300u);
  const int onScreen = WithWidgets();
  EXPECT_GT(onScreen, 5);
  EXPECT_LT(onScreen, 20);

  auto* first = dynamic_cast<TEditFormControlObj*>(doc->FormControls[0]);
  auto* far = dynamic_cast<TEditFormControlObj*>(doc->FormControls[250]);
  ASSERT_TRUE(first && far);
  EXPECT_FALSE(far->Control->HandleAllocated());
  // The focus reaches it as Tab would, from the control before it.
  form->SelectNext(doc->FormControls[249]->WinControl(), true, true);
  Pump();
  ASSERT_TRUE(far->Control->Focused());
  QTest::keyClicks(far->Control->Widget(), "deep");
  first->Control->SetFocus();
  Pump();
  EXPECT_FALSE(far->Control->HandleAllocated());
  EXPECT_EQ(WithWidgets(), onScreen);
  EXPECT_EQ(far->Text(), "deep");

  // Scrolled there, the screen's controls change and the value shows.
  doc->ScrollTo(far->LayoutY - 100);
  tree_test::PaintDocument(*doc, 380, 280);
  Pump();
  EXPECT_TRUE(far->Control->HandleAllocated());
  EXPECT_EQ(far->Control->Text(), u"deep");
  EXPECT_FALSE(doc->FormControls[10]->WinControl()->HandleAllocated());
  far->Control->SetFocus();
  Pump();
  QTest::keyClick(far->Control->Widget(), Qt::Key_Return);
  Pump();
  ASSERT_EQ(viewer.Submits, 1);
  ASSERT_EQ(viewer.Results.size(), 300u);
  EXPECT_EQ(viewer.Results[250], "f250=deep");
  EXPECT_EQ(viewer.Results[0], "f0=");
}

// Controls wider than the page, one a line, are out of sight while they
// are not on the screen, however wide: only the few on screen have widgets
// (a widget for each would have the window system walk all of them, one
// step of its stack each, whenever the page is painted).
TEST_F(PageControlsInView, WideControlsOffTheScreenHaveNoWidgets) {
  const std::string kinds[] = {"<input name=e size=99999>",
                         "<textarea name=t cols=99999 rows=1></textarea>",
                         "<input name=s style=\"width:9000px\">",
                         "<input type=submit value=go style=\"width:9000px\">",
                         "<select name=l><option>" + std::string(600, 'W') + "</select>",
                         "<select name=m size=2><option>" + std::string(600, 'W') + "</select>",
                         "<table width=12000><tr><td><input name=p style=\"width:90%\"></table>"};
  for (const std::string& kind : kinds) {
    SCOPED_TRACE(kind.substr(0, 60));
    std::string html = "<form>";
    for (int i = 0; i < 100; ++i) html += kind + "<br>";
    Show(html + "</form>");
    ASSERT_EQ(doc->FormControls.size(), 100u);
    EXPECT_GT(doc->FormControls[0]->ControlWidth(), 4000);
    const int onScreen = WithWidgets();
    EXPECT_GT(onScreen, 0);
    EXPECT_LT(onScreen, 20);
    // Scrolled down: others on screen, no more in all.
    doc->ScrollTo(doc->FormControls[80]->LayoutY - 20);
    tree_test::PaintDocument(*doc, 380, 280);
    Pump();
    EXPECT_GT(WithWidgets(), 0);
    EXPECT_LT(WithWidgets(), 20);
    EXPECT_FALSE(doc->FormControls[0]->WinControl()->HandleAllocated());
    doc.reset();
    Pump();
  }
}

// An edit line and a drop-down list keep the height of their style once
// their widgets are made, and again after scrolling away and back.
TEST_F(PageControlsInView, StyleHeightsStayWithTheWidgets) {
  std::string html = "<form><input name=e style=\"height:40px\"> <select name=s style=\"height:40px\">"
                     "<option>one<option>two</select>";
  for (int i = 0; i < 60; ++i) html += "<p>line " + std::to_string(i);
  Show(html + "</form>");
  ASSERT_EQ(doc->FormControls.size(), 2u);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "first shown" : "scrolled back");
    for (TFormControlObj* c : doc->FormControls) {
      ASSERT_TRUE(c->WinControl()->HandleAllocated());
      EXPECT_EQ(c->WinControl()->Height(), 40);
      EXPECT_EQ(c->WinControl()->Widget()->height(), 40);
    }
    doc->ScrollTo(1000);
    tree_test::PaintDocument(*doc, 380, 280);
    Pump();
    EXPECT_EQ(WithWidgets(), 0);
    doc->ScrollTo(0);
    tree_test::PaintDocument(*doc, 380, 280);
    Pump();
  }
}

// A radio button takes its cell's background colour, or the document's;
// a focused radio button or check box is framed by a focus rectangle.
TEST_F(PageControlsInView, RadioColoursAndFocusRectangles) {
  Show("<body bgcolor=#336699><form><input type=checkbox name=c> <input type=radio name=r>"
       "<table><tr><td bgcolor=#FFCC00><input type=radio name=s></td></tr></table>"
       "<div style=\"background-color: #00FF00\"><input type=radio name=t></div></form>");
  ASSERT_EQ(doc->FormControls.size(), 4u);
  auto* box = dynamic_cast<TCheckBoxFormControlObj*>(doc->FormControls[0]);
  auto* page = dynamic_cast<TRadioButtonFormControlObj*>(doc->FormControls[1]);
  auto* cell = dynamic_cast<TRadioButtonFormControlObj*>(doc->FormControls[2]);
  auto* block = dynamic_cast<TRadioButtonFormControlObj*>(doc->FormControls[3]);
  ASSERT_TRUE(box && page && cell && block);
  using platform::gfx::ColorToRGB;
  EXPECT_EQ(ColorToRGB(page->Control->Color()), 0x996633u);
  EXPECT_EQ(ColorToRGB(cell->Control->Color()), 0x00CCFFu);
  EXPECT_EQ(ColorToRGB(block->Control->Color()), 0x00FF00u);

  // Nothing drawn around them without the focus; a dotted frame with it.
  auto frameDots = [&](platform::ui::TWinControl* c, int dx, int dy) {
    int dots = 0;
    for (int x = c->Left() + dx; x < c->Left() + 13; ++x)
      if (ColorToRGB(shown.Pixel(x, c->Top() + dy)) != 0x996633u) ++dots;
    return dots;
  };
  shown = tree_test::PaintDocument(*doc, 380, 280, 0x996633);
  EXPECT_EQ(frameDots(box->Control.get(), -3, -3), 0);
  EXPECT_EQ(frameDots(page->Control.get(), -3, -2), 0);
  box->Active = page->Active = true;
  shown = tree_test::PaintDocument(*doc, 380, 280, 0x996633);
  EXPECT_GT(frameDots(box->Control.get(), -3, -3), 4);
  EXPECT_GT(frameDots(page->Control.get(), -3, -2), 4);
}

// Tab onto an image button far down the page scrolls to its line, as onto
// an edit on the same line.
TEST_F(PageControlsInView, ImageButtonHasTheYOfItsLine) {
  std::string html = "<form>";
  for (int i = 0; i < 60; ++i) html += "<p>line " + std::to_string(i);
  Show(html + "<p>x <input type=image name=go src=missing> <input name=t></form>");
  ASSERT_EQ(doc->FormControls.size(), 2u);
  TFormControlObj* button = doc->FormControls[0];
  TFormControlObj* edit = doc->FormControls[1];
  EXPECT_GT(edit->LayoutY, 1000);
  EXPECT_EQ(button->LayoutY, edit->LayoutY);
}

}  // namespace
