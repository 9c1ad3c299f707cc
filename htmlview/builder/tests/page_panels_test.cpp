// PANEL elements in built pages: the builder places them like inline
// pictures (in text, headings and preformatted text), the host hears of
// each through the panel events, and painting puts each panel control
// where layout placed its placeholder.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "htmlview/builder/builder.h"
#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/objects/panel_object.h"
#include "htmlview/text/text_section.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "platform/ui/application.h"
#include "platform/ui/control.h"

using namespace build_test;

namespace {

// A document on a paint panel whose panel events are recorded.
struct PanelPage : ::testing::Test {
  void SetUp() override {
    platform::ui::Application();
    paintPanel = std::make_unique<platform::ui::TCustomControl>(nullptr);
    paintPanel->SetBounds(0, 0, 600, 400);
    doc = NewDocument(&host);
    doc->PaintPanel = paintPanel.get();
    doc->OnPanelCreate = [this](void* sender, const std::string& name, const std::string& type,
                                const std::string& src, ThvPanel* panel) {
      EXPECT_EQ(sender, static_cast<void*>(&host));
      events.push_back("create " + name + " " + type + " " + src);
      if (name == "hidden") panel->PanelShown = false;
      if (name == "wide") panel->SetWidth(120);  // the handler sizes the panel
    };
    doc->OnPanelDestroy = [this](void* sender, ThvPanel* panel) {
      EXPECT_EQ(sender, static_cast<void*>(&host));
      events.push_back("destroy " + panel->Name());
    };
  }
  void TearDown() override { doc.reset(); }

  void Build(const std::string& html, int width = 600) {
    ParseHtmlDocument(html, *doc, nullptr, nullptr, nullptr, nullptr);
    tree_test::LayOutDocument(*doc, width);
    tree_test::PaintDocument(*doc, width, 400);
  }
  TPanelObj* PanelNamed(const std::string& name) const {
    for (TPanelObj* panel : doc->Panels)
      if (panel->Panel && panel->Panel->Name() == name) return panel;
    return nullptr;
  }

  TDocumentHost host;
  std::unique_ptr<platform::ui::TCustomControl> paintPanel;
  std::unique_ptr<TSectionList> doc;
  std::vector<std::string> events;
};

}  // namespace

TEST_F(PanelPage, PanelsStandInTheTextOfParagraphsHeadingsAndPreformattedText) {
  Build("<p>a <panel name=inline type=video src=a.avi width=40 height=30> b"
        "<h1>h<panel name=wide align=top></h1>"
        "<pre>x<panel name=pre>y</pre>"
        "<p><panel name=floating align=left> text"
        "<p><panel name=hidden>");
  EXPECT_EQ(events, (std::vector<std::string>{"create inline video a.avi", "create wide  ", "create pre  ",
                                              "create floating  ", "create hidden  "}));
  // Each panel stands for one character of its run, like a picture.
  EXPECT_EQ(AllText(*doc), "a \x04 b|h\x04|x\x04y|\x04text|\x04");
  ASSERT_EQ(doc->Panels.size(), 5u);

  TPanelObj* inlined = PanelNamed("inline");
  ASSERT_NE(inlined, nullptr);
  EXPECT_EQ(inlined->ObjWidth, 40);
  EXPECT_EQ(inlined->ObjHeight, 30);
  EXPECT_TRUE(inlined->PaintedOnScreen);
  EXPECT_TRUE(inlined->Panel->Visible());
  EXPECT_EQ(inlined->Panel->Left(), inlined->PaintedX);
  EXPECT_EQ(inlined->Panel->Width(), 40);
  // Bottom-aligned: it stands on the line's baseline, right after "a ".
  TSection* run = RunWith(*doc, "a ");
  ASSERT_NE(run, nullptr);
  const LineRec& line = run->LineList.at(0);
  EXPECT_EQ(inlined->Panel->Top() + 30, run->LinePaintedY(0) + line.TextHeight - line.MaxDescent);
  EXPECT_GT(inlined->PaintedX, line.PaintedX());
  EXPECT_GE(line.TextHeight + line.LeadAbove + line.LeadBelow, 30);  // the line grew to hold it

  TPanelObj* wide = PanelNamed("wide");
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->ObjWidth, 120);
  EXPECT_EQ(wide->Align, TAlignCode::Top);

  TPanelObj* pre = PanelNamed("pre");
  ASSERT_NE(pre, nullptr);
  EXPECT_TRUE(pre->Panel->Visible());
  EXPECT_EQ(pre->Panel->Left(), pre->PaintedX);

  TPanelObj* floating = PanelNamed("floating");
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(floating->Align, TAlignCode::FloatLeft);
  EXPECT_TRUE(floating->Panel->Visible());
  EXPECT_EQ(floating->Panel->Left(), 10 + 3);  // the body's margin and its space

  TPanelObj* hidden = PanelNamed("hidden");
  ASSERT_NE(hidden, nullptr);
  EXPECT_TRUE(hidden->PaintedOnScreen);
  EXPECT_FALSE(hidden->Panel->Visible());

  // Loading the next page frees the panels, each after its destroy event.
  events.clear();
  doc->ResetContent();
  EXPECT_TRUE(doc->Panels.empty());
  EXPECT_EQ(events.size(), 5u);
  EXPECT_EQ(paintPanel->ControlCount(), 0);
}

TEST_F(PanelPage, APercentWidthAndRatioFollowTheLayoutWidth) {
  Build("<panel name=p width=\"50%\" ratio=0.5>", 320);
  TPanelObj* panel = PanelNamed("p");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->ObjWidth, 150);  // half of the 300 pixels between the margins
  EXPECT_EQ(panel->ObjHeight, 75);
  tree_test::LayOutDocument(*doc, 220);
  EXPECT_EQ(panel->ObjWidth, 100);
  EXPECT_EQ(panel->Panel->Height(), 50);
}
