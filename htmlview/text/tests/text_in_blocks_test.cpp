// Text runs inside block boxes: floats indent the text beside them, cells
// grow to the bottom of their floats, and the dump shows the whole tree.

#include <gtest/gtest.h>

#include "htmlview/tree/blocks.h"
#include "htmlview/tree/tests/support/text_test_support.h"
#include "htmlview/tree/tests/support/tree_test_support.h"

namespace {

using text_test::TextBuilder;
using tree_test::AddTo;
using tree_test::Props;
using tree_test::TFixedSection;

// The lines of a run with the document Y of their tops.
std::vector<std::pair<int, const LineRec*>> LinesWithY(const TSection& run) {
  std::vector<std::pair<int, const LineRec*>> lines;
  int y = run.BoxTop;
  for (const auto& line : run.LineList) {
    lines.emplace_back(y, &line);
    y += line.Height();
  }
  return lines;
}

// At width 300 a float 100 wide and 60 high leaves 200 for the text, so the paragraph has to wrap
// beside the float and then carry on below it at the full width.
TEST(TextInBlocks, LeftFloatIndentsTheFollowingTextUntilItsBottom) {
  TextBuilder b;
  TSectionList& doc = b.Doc;
  TBodyBlock* body = AddTo(doc, std::make_unique<TBodyBlock>(&doc, nullptr, &doc, *Props("body")));
  TBlock* floating = AddTo(*body->Content, std::make_unique<TBlock>(&doc, nullptr, body->Content.get(),
                                                                    *Props("div", {{"float", "left"}, {"width", "100px"}})));
  AddTo(*floating->Content, std::make_unique<TFixedSection>(&doc, "float", 60, 100));
  TBlock* p = AddTo(*body->Content, std::make_unique<TBlock>(&doc, nullptr, body->Content.get(), *Props("p")));
  b.Push("p");
  auto run = b.NewRun();
  b.Text(*run, u"one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen "
               u"sixteen seventeen eighteen nineteen twenty twentyone twentytwo twentythree twentyfour");
  // The tree owns the run from here on; the pointer kept is for reading the lines after the
  // layout.
  TSection* text = AddTo(*p->Content, std::move(run));
  const int height = tree_test::LayOutDocument(doc, 300);

  bool besideFloat = false, belowFloat = false;
  for (auto [y, line] : LinesWithY(*text)) {
    // A blank line is only vertical clearance and has no text whose indent could be checked.
    if (line->CharCount == 0) continue;
    // The top of the line decides: one that starts at 59 still has to clear the float, one that
    // starts at 60 is back at the left edge.
    if (y < 60) {
      EXPECT_GE(line->XOffset, 100) << "line at " << y;
      besideFloat = true;
    } else {
      EXPECT_EQ(line->XOffset, 0) << "line at " << y;
      belowFloat = true;
    }
  }
  // Without these two the loop would also pass for a run with no lines, or for a text too short to
  // reach below the float.
  EXPECT_TRUE(besideFloat);
  EXPECT_TRUE(belowFloat);
  EXPECT_GE(height, 60);
  // The run is the only text here, so the blocks and the fixed section must add no positions of
  // their own.
  EXPECT_EQ(doc.PosCount, text->PosCount);
}

TEST(TextInBlocks, CellGrowsToAFloatBelowItsText) {
  TextBuilder b;
  TSectionList& doc = b.Doc;
  TBlock* floating =
      AddTo(doc, std::make_unique<TBlock>(&doc, nullptr, &doc, *Props("div", {{"float", "left"}, {"width", "100px"}})));
  AddTo(*floating->Content, std::make_unique<TFixedSection>(&doc, "float", 200, 100));
  b.Push("p");
  auto run = b.NewRun();
  b.Text(*run, u"short text");
  TSection* text = AddTo(doc, std::move(run));
  const int height = tree_test::LayOutDocument(doc, 400);
  // The text alone stays under 200, so the document's height of exactly 200 can come only from the
  // float.
  EXPECT_LT(text->BoxHeight, 200);
  EXPECT_EQ(height, 200);
  // Index 0 of an empty list still yields the record kept inside it, so the check below would read
  // a line that is not there.
  ASSERT_FALSE(text->LineList.empty());
  EXPECT_GE(text->LineList[0].XOffset, 100);
}

TEST(TextInBlocks, EmptyRunsAreDroppedAndTheDumpShowsTheTree) {
  TextBuilder b;
  TSectionList& doc = b.Doc;
  TBodyBlock* body = AddTo(doc, std::make_unique<TBodyBlock>(&doc, nullptr, &doc, *Props("body")));
  b.Push("p");
  auto empty = b.NewRun();
  // Blanks alone leave no text, so the list does not keep the run and its count stays 0.
  b.Text(*empty, u"   ");
  body->Content->AddSection(std::move(empty));
  EXPECT_EQ(body->Content->Count(), 0u);
  TBlock* p = AddTo(*body->Content, std::make_unique<TBlock>(&doc, nullptr, body->Content.get(),
                                                             *Props("p", {{"margin-bottom", "10px"}})));
  auto run = b.NewRun();
  b.Text(*run, u"Hello world");
  AddTo(*p->Content, std::move(run));
  TBlock* div = AddTo(*body->Content, std::make_unique<TBlock>(&doc, nullptr, body->Content.get(),
                                                               *Props("div", {{"margin-left", "20px"}})));
  auto second = b.NewRun();
  b.Text(*second, u"Second block");
  AddTo(*div->Content, std::move(second));
  tree_test::LayOutDocument(doc, 300);
  EXPECT_TRUE(tree_test::MatchesExpected(tree_test::DumpLayout(doc), "text_blocks.txt"));
}

}  // namespace
