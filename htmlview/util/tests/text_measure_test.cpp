/*
 * Checks prefix measuring and its inverse on one shared canvas: the width of the first characters
 * must agree with the canvas's own measure, and fitting text into that width must give the same
 * count back.
 */
#include <gtest/gtest.h>

#include <string>

#include "htmlview/util/text_measure.h"
#include "platform/gfx/canvas.h"

using platform::gfx::Canvas;
using platform::gfx::Font;

namespace {

Canvas& Measuring() {
  static Canvas canvas;
  Font f;
  f.Name = "Arial";
  f.Height = -13;
  canvas.SetFont(f);
  return canvas;
}

}  // namespace

TEST(TextMeasure, WidthOfCountCharacters) {
  Canvas& dc = Measuring();
  const std::u16string text = u"Hello world";
  EXPECT_EQ(TextWidthW(dc, text.c_str(), 5), dc.TextWidth(u"Hello"));
  EXPECT_EQ(TextWidthW(dc, text.c_str(), 0), 0);
  EXPECT_EQ(TextWidthW(dc, nullptr, 3), 0);
}

TEST(TextMeasure, FitGivesTheCountAndTheWidthOfExactlyThatMany) {
  Canvas& dc = Measuring();
  const std::u16string text = u"abcdefgh";
  for (int k = 1; k <= 8; ++k) {
    const int limit = TextWidthW(dc, text.c_str(), k);
    int width = -1;
    EXPECT_EQ(FitTextWidth(dc, text.c_str(), 8, limit, width), k);
    EXPECT_EQ(width, limit);
    // One unit less than k characters need must drop the last: for k = 1 the count and the width
    // are both 0, whatever room is left.
    EXPECT_EQ(FitTextWidth(dc, text.c_str(), 8, limit - 1, width), k - 1);
    EXPECT_EQ(width, TextWidthW(dc, text.c_str(), k - 1));
  }
  // Starting from -1 shows that the width is written even when nothing fits.
  int width = -1;
  EXPECT_EQ(FitTextWidth(dc, text.c_str(), 8, -4, width), 0);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(FitTextWidth(dc, text.c_str(), 0, 100, width), 0);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(FitTextWidth(dc, text.c_str(), 8, 100000, width), 8);
  EXPECT_EQ(width, TextWidthW(dc, text.c_str(), 8));
}
