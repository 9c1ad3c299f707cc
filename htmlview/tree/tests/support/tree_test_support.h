#pragma once
// Helpers of the document-tree tests: laying a document out on a measuring
// canvas, the text dump of a laid-out tree, and painting a document onto an
// off-screen bitmap to read its pixels.

#include <string>

#include <gtest/gtest.h>

#include "htmlview/tree/document.h"
#include "platform/gfx/bitmap.h"

namespace tree_test {

// Lays the document out at a width (the viewer's way: Y 0, the given
// height as the available height); returns the height.
int LayOutDocument(TSectionList& document, int width, int height = 600);

// One line per section, indented two blanks per level:
//   <kind> [<tag.class>] box=<left>,<top> <width>x<height> extent=<top>..<bottom> pos=<first>+<count> [details]
// Blocks list their content below themselves.
std::string DumpLayout(const TSectionList& document);

// Compares a dump with tests/data/<name>; on a difference the actual dump is
// written beside it as <name>.actual and the result says so.
::testing::AssertionResult MatchesExpected(const std::string& dump, const std::string& name);

// Paints the document as the viewer does (panel coordinates = document
// coordinates shifted up by YOffset) onto a device bitmap of the given size
// filled with the background colour.
platform::gfx::Bitmap PaintDocument(TSectionList& document, int width, int height,
                                    platform::gfx::Color background = platform::gfx::kWhite);

}  // namespace tree_test
