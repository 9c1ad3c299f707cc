// Sections copied for another document (the copy a printed page would be
// made of): the words of a table's cells come along with their fonts, links
// and pictures, and preformatted text stays preformatted.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "htmlview/builder/build_sections.h"
#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/objects/image_object.h"
#include "htmlview/tables/html_table.h"
#include "htmlview/text/text_section.h"
#include "htmlview/tree/tests/support/tree_test_support.h"

using namespace build_test;

TEST(PageCopies, ACopiedTableKeepsTheWordsOfItsCells) {
  auto source = BuildPage(
      "<table border=1><tr><td>Hello <a href=x.htm>linked <b>world</b></a>"
      "<td>a picture <img src=p.gif width=20 height=10></table>");
  tree_test::LayOutDocument(*source, 400);
  const std::vector<ThtmlTable*> tables = SectionsOf<ThtmlTable>(*source);
  ASSERT_EQ(tables.size(), 1u);

  auto target = NewDocument();
  target->AddSection(tables[0]->CloneFor(target.get()));
  source.reset();  // the copy stands on its own
  tree_test::LayOutDocument(*target, 400);
  EXPECT_EQ(AllText(*target), "Hello linked world|a picture \x04");
  // The link runs belong to the copy's document.
  ASSERT_EQ(target->Links.size(), 2u);
  EXPECT_EQ(static_cast<TFontObj*>(target->Links[0])->LinkUrl(), "x.htm");
  TSection* pictureRun = RunWith(*target, "a picture");
  ASSERT_NE(pictureRun, nullptr);
  auto* picture = dynamic_cast<TImageObj*>(pictureRun->Objects().at(0).get());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Document, target.get());
  EXPECT_EQ(picture->ObjWidth, 20);  // laid out in the copy's document
  EXPECT_EQ(picture->ObjHeight, 10);
  // Painting the copy draws its words (the letters are the only dark pixels).
  // (Standing alone, the table takes the document's whole height.)
  const platform::gfx::Bitmap shown = tree_test::PaintDocument(*target, 400, 600);
  int ink = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 400; ++x) {
      const std::uint32_t p = shown.Pixel(x, y);
      ink += (p & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && ((p >> 16) & 0xFF) < 0x40 ? 1 : 0;
    }
  EXPECT_GT(ink, 100);
}

TEST(PageCopies, APreformattedRunStaysPreformatted) {
  auto source = BuildPage("<pre>a   b\tc</pre>");
  const std::vector<TPreFormated*> runs = SectionsOf<TPreFormated>(*source);
  ASSERT_EQ(runs.size(), 1u);
  auto target = NewDocument();
  std::unique_ptr<TSectionBase> copy = runs[0]->CloneFor(target.get());
  auto* pre = dynamic_cast<TPreFormated*>(copy.get());
  ASSERT_NE(pre, nullptr);
  EXPECT_TRUE(pre->Preformatted);
  EXPECT_EQ(pre->TextBuffer, runs[0]->TextBuffer);
}
