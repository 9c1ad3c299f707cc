/*
 * Builds a small page and checks both the text that reached the document and, after a layout 600
 * wide, the dump against a stored expected file.
 */
#include <gtest/gtest.h>

#include "htmlview/build/build_sections.h"
#include "htmlview/build/builder.h"
#include "htmlview/build/list_blocks.h"
#include "htmlview/build/tests/support/build_test_support.h"
#include "htmlview/tree/blocks.h"
#include "htmlview/tree/tests/support/tree_test_support.h"

using namespace build_test;

// The B element does not start a new run: AllText would put "|" between runs, and none is expected
// here.
TEST(Builder, TextGoesIntoTheBody) {
  auto doc = BuildPage("<html><body>Hello <b>world</b></body></html>");
  EXPECT_EQ(AllText(*doc), "Hello world");
  tree_test::LayOutDocument(*doc, 600);
  EXPECT_TRUE(tree_test::MatchesExpected(tree_test::DumpLayout(*doc), "hello.txt"));
}
