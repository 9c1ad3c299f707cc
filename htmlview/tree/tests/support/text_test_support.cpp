/*
 * Builds styled text runs and lays them out or paints them without a whole document. A TextBuilder
 * keeps the style stack and the source position, makes runs with the style on top and adds text to
 * them; the free functions then measure a run or paint it into a bitmap.
 */
#include "htmlview/tree/tests/support/text_test_support.h"

#include "htmlview/style/css_parser.h"
#include "htmlview/util/char_buffers.h"

namespace text_test {

TextBuilder::TextBuilder() { Style.Push("body"); }

TextBuilder::~TextBuilder() = default;

TProperties& TextBuilder::PopSmall() {
  Style.Pop();
  return *Style.Stack.Top();
}

// An empty style passes a null pointer, so no inline properties take part.
TProperties& TextBuilder::Push(const std::string& tag, const std::string& style) {
  std::shared_ptr<TProperties> inlineProps;
  if (!style.empty()) {
    inlineProps = std::make_shared<TProperties>();
    ParseInlineStyle(style, *inlineProps);
  }
  return Style.Push(tag, "", "", "", inlineProps);
}

std::unique_ptr<TSection> TextBuilder::NewRun(const TUrlTarget* link) {
  return std::make_unique<TSection>(&Doc, true, nullptr, link, CurrentProps(), nullptr);
}

void TextBuilder::Text(TSection& run, std::u16string_view text) {
  TokenObj token;
  // Source goes on counting across calls, so text added later gets later source positions.
  for (char16_t c : text) token.AddWideChar(c, Source++);
  run.AddTokenText(token, *this);
}

int LayOutRun(TSection& run, int width, int* maxWidth, IndentManager* floats) {
  platform::gfx::Canvas canvas;
  IndentManager own;
  IndentManager& f = floats ? *floats : own;
  // Bounds are set only for the local manager; a caller that passes its own has to set them first.
  if (!floats) {
    f.InitBounds(0, width);
    f.Width = width;
  }
  int maxW = 0, pos = 0;
  const int h = run.LayOut(canvas, 0, 0, 1000, 1000, width, 600, f, maxW, pos);
  if (maxWidth) *maxWidth = maxW;
  return h;
}

platform::gfx::Bitmap PaintRun(TSection& run, int width, int height, int x) {
  platform::gfx::Bitmap bitmap(width, height);
  bitmap.Fill(platform::gfx::kWhite);
  IndentManager floats;
  floats.InitBounds(x, x + width);
  floats.ClipWidth = width;
  run.PaintContent(bitmap.GetCanvas(), platform::gfx::Rect{0, 0, width, height}, floats, x, 1000, 1000);
  return bitmap;
}

std::u16string TextOf(const TSection& run) { return run.TextBuffer.str(); }

}  // namespace text_test
