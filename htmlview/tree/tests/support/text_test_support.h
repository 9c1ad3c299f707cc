#pragma once
// Building text runs by hand the way the document builder feeds them, and
// laying them out alone, for the tests and the benchmark of text runs.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "htmlview/style/tests/support/style_fixture.h"
#include "htmlview/text/text_section.h"
#include "htmlview/tree/document.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

namespace text_test {

// A picture-sized box that stands in a run (inline or floating).
class TestBox : public TFloatingObj {
 public:
  TestBox(int width, int height, TAlignCode align) {
    ObjWidth = width;
    ObjHeight = height;
    Align = align;
  }
  void LayOutObject(TSectionList*, platform::gfx::Canvas&, TFontObj*, int) override {}
  std::unique_ptr<TFloatingObj> CloneFor(TSectionList*) const override { return std::make_unique<TestBox>(*this); }
};

class TestTabStop : public TLinkTabStop {
 public:
  explicit TestTabStop(int* alive) : alive_(alive) { ++*alive_; }
  ~TestTabStop() override { --*alive_; }
  void SetTabOrder(int order) override { Order = order; }
  int Order = -1;

 private:
  int* alive_;
};

// The viewer side: makes tab stops and records what reaches it.
class TestHost : public TDocumentHost {
 public:
  std::unique_ptr<TLinkTabStop> CreateLinkTabStop() override { return std::make_unique<TestTabStop>(&TabStops); }
  void FollowLink(const std::string& url, const std::string&) override { Followed = url; }
  void PassKey(int key) override { PassedKey = key; }
  void InvalidatePanel() override { ++Invalidated; }
  void LayoutProgress(int percent) override { Progress.push_back(percent); }
  int TabStops = 0;  // tab stops alive
  std::string Followed;
  int PassedKey = 0;
  int Invalidated = 0;
  std::vector<int> Progress;  // the layout's reports
};

// The builder's side of a text run: the property stack with the default
// style sheet, the no-break state and a running source index.
class TextBuilder : public TTextBuildContext {
 public:
  TextBuilder();
  ~TextBuilder() override;

  TProperties& CurrentProps() override { return *Style.Stack.Top(); }
  bool NoBreak() const override { return NoBreakOn; }
  TProperties& PushSmall() override { return Style.Push("small"); }
  TProperties& PopSmall() override;

  // An element with an optional inline style ("color: red; ...").
  TProperties& Push(const std::string& tag, const std::string& style = "");
  void Pop() { Style.Pop(); }

  // A new text run of the current element; `link` is the open link, if any.
  std::unique_ptr<TSection> NewRun(const TUrlTarget* link = nullptr);
  // Text with consecutive source indexes from Source, which moves on.
  void Text(TSection& run, std::u16string_view text);
  void Break(TSection& run) { run.AppendChar(8, Source++, *this); }
  // Source bytes of a tag.
  void Skip(int count) { Source += count; }

  TStyleFixture Style;
  TestHost Host;
  TSectionList Doc{&Host};
  bool NoBreakOn = false;
  int Source = 0;
};

// Lays a run out on its own at a width (the cell's edges at 0 and width);
// gives the height and the maximum width.
int LayOutRun(TSection& run, int width, int* maxWidth = nullptr, IndentManager* floats = nullptr);
// Paints the run onto a white bitmap.
platform::gfx::Bitmap PaintRun(TSection& run, int width, int height, int x = 0);

// The text of a run with blanks as they are.
std::u16string TextOf(const TSection& run);

}  // namespace text_test
