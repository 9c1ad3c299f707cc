// Floats in built pages: where floating pictures and blocks go when they do
// not fit beside the floats before them, where they are drawn and hit, and
// how much the float manager looks at as their number grows.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/tree/tests/support/tree_test_support.h"

using namespace build_test;

namespace {

std::string Repeated(const std::string& piece, int count) {
  std::string page;
  page.reserve(piece.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) page += piece;
  return page;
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

}  // namespace
