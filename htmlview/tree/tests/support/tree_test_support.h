#pragma once
// Helpers of the document-tree tests: laying a document out on a measuring
// canvas, the text dump of a laid-out tree, and painting a document onto an
// off-screen bitmap to read its pixels.

#include <string>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "htmlview/style/properties.h"
#include "htmlview/tree/blocks.h"
#include "htmlview/tree/document.h"
#include "platform/gfx/bitmap.h"

namespace tree_test {

// Element properties for a tag with CSS properties by name ("margin-top",
// "10px"); a background colour is marked as set.
std::unique_ptr<TProperties> Props(const std::string& tag,
                                   std::initializer_list<std::pair<const char*, const char*>> css = {});

// A section of a fixed height and width standing in for content: it holds
// `positions` document positions, paints its box in a colour, answers hit
// tests inside its box (LinkAt: its name as the title; CaretFromPoint: its
// first position) and records the float edges it saw at its top.
class TFixedSection : public TSectionBase {
 public:
  TFixedSection(TSectionList* document, std::string name, int height, int width = 50, int positions = 0,
                platform::gfx::Color color = platform::gfx::kBlack);
  int LayOut(platform::gfx::Canvas& canvas, int x, int y, int refX, int refY, int availWidth, int availHeight,
             IndentManager& floats, int& maxWidth, int& curPos) override;
  int PaintContent(platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, IndentManager& floats, int x,
                   int refX, int refY) override;
  int LinkAt(platform::gfx::Canvas& canvas, int x, int y, std::unique_ptr<TUrlTarget>& urlTarget,
             TFormControlObj*& formControl, std::string& title) override;
  int CaretFromPoint(platform::gfx::Canvas& canvas, int x, int y, int& caretX, int& caretY, int& lineHeight,
                     bool& insideText) override;
  bool CharAtDocPos(int pos, char16_t& ch, TSectionBase*& owner) override;
  bool CaretToPoint(platform::gfx::Canvas* canvas, int pos, int& x, int& y) override;
  int SourceToDocPos(int sourceIndex, bool previous) override;
  void CopySelectionText() override;
  void WidthRange(platform::gfx::Canvas& canvas, int& minWidth, int& maxWidth) override;
  const char* KindName() const override { return "fixed"; }
  std::string DumpDetails() const override { return Name + " x=" + std::to_string(LaidX); }

  std::string Name;
  int Width;
  int Positions;
  platform::gfx::Color Fill;
  int LaidX = 0;        // X at the last layout
  int LeftEdgeSeen = 0;  // the float manager's left edge at its top, last layout
  int PaintedX = 0;
  int PaintCount = 0;
  int CharQueries = 0;
  int CopyCalls = 0;
  // Source index of its first position (SourceToDocPos maps [SourceStart, SourceStart + Positions)).
  int SourceStart = -1;
};

// Adds a section to a cell and gives back a plain pointer to it.
template <class T>
T* AddTo(TCellBasic& cell, std::unique_ptr<T> section) {
  T* raw = section.get();
  cell.AddSection(std::move(section));
  return raw;
}

// A 2 x 2 GIF of `frames` frames, looping; frame i has its top-left and
// bottom-right pixels in colour i + 1 of the table (0x0000FF, 0x00FF00,
// 0xFF0000) and the other two in colour 0, which is transparent when
// `transparent` is 0.
std::vector<std::uint8_t> DiagonalGif(int frames, int transparent = -1);

// Lays the document out at a width (the viewer's way: Y 0, the given
// height as the available height); returns the height.
int LayOutDocument(TSectionList& document, int width, int height = 600);

// One line per section, indented two blanks per level:
//   <kind> top=<BoxTop> h=<BoxHeight> bottom=<BoxBottom> extent=<top>..<bottom> pos=<first>+<count> <details>
// Blocks list their content below themselves.
std::string DumpLayout(const TSectionList& document);

// Paints the document as the viewer does (panel coordinates = document
// coordinates shifted up by YOffset) onto a device bitmap of the given size
// filled with the background colour.
platform::gfx::Bitmap PaintDocument(TSectionList& document, int width, int height,
                                    platform::gfx::Color background = platform::gfx::kWhite);

}  // namespace tree_test

#ifdef TEST_DATA_DIR
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tree_test {

// Compares a dump with the file tests/data/<name>; on a difference the dump is
// written as <name>.actual into the module's test_output folder of the build,
// never into the source tree.
inline ::testing::AssertionResult MatchesExpected(const std::string& dump, const std::string& name) {
  const std::string path = std::string(TEST_DATA_DIR) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  std::stringstream expected;
  expected << in.rdbuf();
  if (in && expected.str() == dump) return ::testing::AssertionSuccess();
  const std::filesystem::path actual = std::filesystem::path(TEST_OUTPUT_DIR) / (name + ".actual");
  std::error_code ignored;
  std::filesystem::create_directories(actual.parent_path(), ignored);
  std::ofstream(actual, std::ios::binary) << dump;
  return ::testing::AssertionFailure() << "layout differs from " << path << " (actual written to "
                                       << actual.string() << "):\n"
                                       << dump;
}

}  // namespace tree_test
#endif  // TEST_DATA_DIR
