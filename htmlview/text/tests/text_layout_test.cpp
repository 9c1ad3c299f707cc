// Line layout of text runs: breaking, heights and leading, alignment and
// justification, floats, widths.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "htmlview/tree/tests/support/text_test_support.h"

using text_test::LayOutRun;
using text_test::TestBox;
using text_test::TextBuilder;

namespace {

// Measures on a canvas made for this call, so no justification set elsewhere widens the blanks:
// the result is the natural width, even for a run whose lines were justified.
int Width(TSection& run, int start, int count) {
  platform::gfx::Canvas canvas;
  return run.TextWidth(canvas, start, true, count);
}

// Lines that hold no characters, such as those that step down past a float, are left out, so an
// index into the result matches one into LineList only when the run has no such line.
std::vector<std::u16string> Lines(const TSection& run) {
  std::vector<std::u16string> out;
  for (std::size_t i = 0; i < run.LineList.size(); ++i)
    if (run.LineList[i].CharCount > 0) out.push_back(run.TextBuffer.substr(run.LineList.FirstChar(i), run.LineList[i].CharCount));
  return out;
}

// The pushed style is not popped, so a second paragraph from the same builder is built inside the
// first. FinishText has run on return, so the text is ready to be measured or laid out.
std::unique_ptr<TSection> Paragraph(TextBuilder& b, std::u16string_view text, const std::string& style = "") {
  b.Push("p", style);
  auto run = b.NewRun();
  b.Text(*run, text);
  run->FinishText();
  return run;
}

}  // namespace

TEST(TextLayout, LineHeightSplitsTheExtraWithTheOddPixelBelow) {
  TextBuilder b;
  // A font whose line height is 16 pixels, with line-height 21px.
  b.Push("p", "font-family: Arial; font-size: 14px; line-height: 21px");
  auto probe = b.NewRun();
  const int fontHeight = probe->FontRuns[0]->FontHeight();
  b.Text(*probe, u"x");
  probe->FinishText();
  LayOutRun(*probe, 300);
  ASSERT_EQ(probe->LineList.size(), 1u);
  const LineRec& line = probe->LineList[0];
  // The extra is 21 - 16 = 5 pixels: integer division puts 5 / 2 = 2 above the text and the
  // remainder 5 - 2 = 3 below. Taking the lower part as a remainder keeps the sum at 21 for odd
  // and even extras alike.
  const int d = 21 - fontHeight;
  EXPECT_EQ(line.LeadAbove, d / 2);
  EXPECT_EQ(line.LeadBelow, d - d / 2);
  EXPECT_EQ(line.Height(), 21);
  // The literals 2 and 3 below hold for a 16-pixel font only, so the test stops here if the font
  // found on the machine has another height.
  ASSERT_EQ(fontHeight, 16);
  EXPECT_EQ(line.LeadAbove, 2);
  EXPECT_EQ(line.LeadBelow, 3);
}

TEST(TextLayout, ABreakEndsTheLineAndARunOfOnlyABreakIsOneLine) {
  TextBuilder b;
  b.Push("p");
  auto run = b.NewRun();
  b.Text(*run, u"a");
  b.Break(*run);
  b.Text(*run, u"b");
  run->FinishText();
  LayOutRun(*run, 300);
  ASSERT_EQ(Lines(*run).size(), 2u);
  // A break is stored in the text as character 8 and counts towards the line it ends, so the three
  // characters of this run divide into 2 and 1.
  EXPECT_EQ(Lines(*run)[0], u"a\b");
  EXPECT_EQ(Lines(*run)[1], u"b");

  // FinishText drops a break that trails text but keeps one that is the whole content. With no
  // visible character on the line, its height comes from the run's first font.
  auto only = b.NewRun();
  b.Break(*only);
  only->FinishText();
  const int h = LayOutRun(*only, 300);
  ASSERT_EQ(only->LineList.size(), 1u);
  EXPECT_EQ(h, only->FontRuns[0]->FontHeight());
}

TEST(TextLayout, WordsWrapAtBlanksAndEachLineFits) {
  TextBuilder b;
  auto run = Paragraph(b, u"the quick brown fox jumps over the lazy dog again and again");
  const int width = 120;
  LayOutRun(*run, width);
  const auto lines = Lines(*run);
  ASSERT_GT(lines.size(), 2u);
  // Joining the lines must give back the buffer exactly: the blank at a wrap stays at the end of
  // the line before it, so no character is lost, doubled or moved.
  std::u16string joined;
  for (const auto& l : lines) joined += l;
  EXPECT_EQ(joined, run->TextBuffer);
  for (std::size_t i = 0; i < run->LineList.size(); ++i) {
    const int first = run->LineList.FirstChar(i);
    EXPECT_LE(Width(*run, first, run->LineList[i].CharCount), width);
    EXPECT_NE(run->TextBuffer[first], u' ');
  }
}

TEST(TextLayout, NoBreakTextStaysOnOneLineWhereverItStandsInTheRun) {
  // The kept-together words start at character 0, 60 and 130 of the run.
  for (const int before : {0, 20, 43}) {
    TextBuilder b;
    b.Push("p");
    auto run = b.NewRun();
    for (int i = 0; i < before; ++i) b.Text(*run, u"ab ");
    // The flag applies to text added while it is on. The blank that opens the next piece is added
    // with it off, which gives the line a place to break right after the group.
    b.NoBreakOn = true;
    b.Text(*run, u"cd cd cd cd");
    b.NoBreakOn = false;
    b.Text(*run, u" ef ef ef ef ef ef ef ef");
    run->FinishText();
    // Eleven characters are four pairs with three blanks, the length of the kept-together group.
    // The line is thus barely wide enough for it, and a group that starts after other words on a
    // line has to move down whole.
    LayOutRun(*run, Width(*run, 0, 11) + 2);
    const auto lines = Lines(*run);
    ASSERT_GT(lines.size(), 2u) << before;
    int holding = 0;
    // A split group would leave a "cd" on a line without the full phrase, so both halves of the
    // check are needed: one line holds the phrase, the others hold no part of it.
    for (const auto& line : lines) {
      if (line.find(u"cd cd cd cd") != std::u16string::npos) ++holding;
      else EXPECT_EQ(line.find(u"cd"), std::u16string::npos) << before;
    }
    EXPECT_EQ(holding, 1) << before;
  }
}

TEST(TextLayout, AnOverlongWordTakesOneLineAndRaisesTheMaximumWidth) {
  TextBuilder b;
  auto run = Paragraph(b, u"ab supercalifragilistic cd");
  int maxWidth = 0;
  LayOutRun(*run, 40, &maxWidth);
  const auto lines = Lines(*run);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], u"supercalifragilistic ");
  // The word starts at 3, after "ab ", and has 20 letters; its line has 21 characters with the
  // trailing blank, which does not count towards the width. The reported maximum passes the 40
  // pixels asked for.
  EXPECT_EQ(maxWidth, Width(*run, 3, 20));
}

TEST(TextLayout, WidthRangeGivesTheLongestWordAndTheWholeText) {
  TextBuilder b;
  auto run = Paragraph(b, u"aaa bbbbb");
  platform::gfx::Canvas canvas;
  int minWidth = 0, maxWidth = 0;
  run->WidthRange(canvas, minWidth, maxWidth);
  // The words lie at 0 to 2 and 4 to 8, so the longest is the five characters from 4, and the
  // whole text is nine characters.
  EXPECT_EQ(minWidth, Width(*run, 4, 5));
  EXPECT_EQ(maxWidth, Width(*run, 0, 9));
  int knownMin = 0, knownMax = 0;
  // The range just measured is kept on the run, so it can be had again without a canvas.
  EXPECT_TRUE(run->KnownWidthRange(knownMin, knownMax));
  EXPECT_EQ(knownMin, minWidth);
  EXPECT_EQ(knownMax, maxWidth);
  // Hyphens end words, and the widest segment between breaks is the maximum.
  auto hyphen = Paragraph(b, u"well-known");
  hyphen->WidthRange(canvas, minWidth, maxWidth);
  // The break after the hyphen gives "well-" at 0 to 4 and "known" at 5 to 9; the wider of the two
  // sets the minimum.
  EXPECT_EQ(minWidth, Width(*hyphen, 5, 5));
}

// A run whose width range was measured (as a table measures its cells) lays
// out line for line as one that was not, at widths about its own.
TEST(TextLayout, AMeasuredRunLaysOutAsAnUnmeasuredOne) {
  struct Case {
    std::u16string text;
    std::string style;
  };
  const Case cases[] = {
      {u"x", ""},
      {u"abc", "font-style: italic"},
      {u"abc", "text-align: center"},
      {u"abc", "text-align: right; font-style: italic"},
      {u"abc", "text-indent: 7px"},
      {u"two words", ""},
      {u"ab", "text-align: justify"},
  };
  // Reduces each line to its start, length, offset and edge width, so that two layouts can be
  // compared with one ==.
  auto lines = [](const TSection& run) {
    std::vector<std::array<int, 4>> out;
    for (std::size_t i = 0; i < run.LineList.size(); ++i) {
      const LineRec& line = run.LineList[i];
      out.push_back({run.LineList.FirstChar(i), line.CharCount, line.XOffset, line.EdgeWidth});
    }
    return out;
  };
  for (const Case& c : cases) {
    TextBuilder b;
    auto measured = Paragraph(b, c.text, c.style);
    platform::gfx::Canvas canvas;
    int minWidth = 0, maxWidth = 0;
    measured->WidthRange(canvas, minWidth, maxWidth);
    // The widths step over the point where the text just fits, where a difference of one pixel
    // between the measured and the computed width would move a break.
    for (const int width : {maxWidth - 2, maxWidth - 1, maxWidth, maxWidth + 1, 300}) {
      // The plain run is built anew for each width, while the measured one is laid out again and
      // again, so anything a layout leaves behind on it would show as a difference too.
      TextBuilder fresh;
      auto plain = Paragraph(fresh, c.text, c.style);
      const int h = LayOutRun(*plain, width);
      EXPECT_EQ(LayOutRun(*measured, width), h) << c.style << " at " << width;
      EXPECT_EQ(lines(*measured), lines(*plain)) << c.style << " at " << width;
    }
  }
}

TEST(TextLayout, JustifiedLinesButTheLastFillTheEdgesExactly) {
  TextBuilder b;
  b.Push("p", "text-align: justify");
  auto run = b.NewRun();
  // Several fonts on a line, so the odd pixels are carried across pieces.
  for (int i = 0; i < 6; ++i) {
    b.Text(*run, u"justified text in ");
    run->SwitchFont(b.Push("b"));
    b.Text(*run, u"several bold ");
    b.Pop();
    run->SwitchFont(b.CurrentProps());
    b.Text(*run, u"words and more ");
  }
  run->FinishText();
  const int width = 217;
  LayOutRun(*run, width);
  ASSERT_GT(run->LineList.size(), 3u);
  platform::gfx::Canvas canvas;
  for (std::size_t i = 0; i < run->LineList.size(); ++i) {
    const LineRec& line = run->LineList[i];
    // TextWidth widens blanks by what the canvas holds, so each line's own values must be set
    // before it is measured. An extra of 17 over 5 gaps, for instance, is 3 each with 2 left to
    // carry, and losing these at a font change would leave w short of 217.
    canvas.SetTextJustification(run->LineList.GapExtra(i), run->LineList.GapCount(i));
    const int w = run->TextWidth(canvas, run->LineList.FirstChar(i), true, line.CharCount);
    if (i + 1 < run->LineList.size()) {
      EXPECT_GT(run->LineList.GapCount(i), 0);
      EXPECT_EQ(w, line.EdgeWidth) << "line " << i;
      EXPECT_EQ(line.EdgeWidth, width);
    } else {
      // The last line keeps its natural width, so it has no extra to share out.
      EXPECT_EQ(run->LineList.GapExtra(i), 0);
      EXPECT_LT(w, width);
    }
  }
}

TEST(TextLayout, CenterAndRightPlaceTheLineBetweenTheEdges) {
  TextBuilder b;
  auto center = Paragraph(b, u"abc", "text-align: center");
  LayOutRun(*center, 200);
  const int w = Width(*center, 0, 3);
  // Half the free room, rounded down: a text 25 pixels wide in 200 starts at 175 / 2 = 87.
  EXPECT_EQ(center->LineList[0].XOffset, (200 - w) / 2);
  auto right = Paragraph(b, u"abc", "text-align: right");
  LayOutRun(*right, 200);
  EXPECT_EQ(right->LineList[0].XOffset, 200 - w);
}

// A paragraph that starts in a small font and goes on in a large one must
// not take the whole text on one line by the small font's widest character.
TEST(TextLayout, ALargerFontLaterInTheRunNeverOverflowsTheEdge) {
  TextBuilder b;
  b.Push("p", "font-size: 8px");
  auto run = b.NewRun();
  b.Text(*run, u"ii ");
  run->SwitchFont(b.Push("span", "font-size: 40px"));
  b.Text(*run, u"WWW WWW WWW");
  run->FinishText();
  // The run has 14 characters, fewer than the 20 widest small characters this width allows for, so
  // a bound taken from the first font alone would accept the whole text as one line.
  const int width = 20 * run->FontRuns[0]->MaxCharWidth();
  LayOutRun(*run, width);
  for (std::size_t i = 0; i < run->LineList.size(); ++i)
    EXPECT_LE(Width(*run, run->LineList.FirstChar(i), run->LineList[i].CharCount), width);
  EXPECT_GT(run->LineList.size(), 1u);
}

TEST(TextLayout, NoLineBreaksInsideASurrogatePair) {
  TextBuilder b;
  std::u16string text;
  for (int i = 0; i < 30; ++i) text += u"\U00020000";  // a wide ideograph outside the BMP
  auto run = Paragraph(b, text);
  LayOutRun(*run, 50);
  ASSERT_GT(run->LineList.size(), 2u);
  for (std::size_t i = 0; i < run->LineList.size(); ++i) {
    // A line that starts with a low surrogate means the line before it ended with the high half of
    // the same character.
    const char16_t first = run->TextBuffer[run->LineList.FirstChar(i)];
    EXPECT_FALSE(first >= 0xDC00 && first <= 0xDFFF) << "line at " << run->LineList.FirstChar(i);
  }
}

// Lines of hundreds of characters, whose fit is found piece by piece: each
// line still ends just where the next word (or wide character) no longer
// fits, and never inside a surrogate pair.
TEST(TextLayout, LongLinesTakeEveryWordThatFits) {
  TextBuilder b;
  std::u16string words;
  for (int i = 0; i < 3000; ++i) {
    if (i) words += u' ';
    // As i grows, i * 7 % 12 goes through 0, 7, 2, 9 and on through the other remainders, so the
    // word lengths take each value from 1 to 12 in a mixed order and the breaks do not fall at
    // regular offsets.
    words += std::u16string(static_cast<std::size_t>(1 + i * 7 % 12), static_cast<char16_t>(u'a' + i % 26));
  }
  // A leading letter puts the ideographs' pairs across every even offset.
  std::u16string ideographs = u"x";
  for (int i = 0; i < 1500; ++i) ideographs += u"\U00020000";
  struct Case {
    std::u16string text;
    bool wide;  // breaks between characters, not at blanks
  } cases[] = {{words, false}, {ideographs, true}};
  for (const Case& c : cases) {
    for (const int width : {700, 1900, 4000}) {
      auto run = Paragraph(b, c.text);
      LayOutRun(*run, width);
      const auto lines = Lines(*run);
      ASSERT_GT(lines.size(), 2u) << width;
      std::u16string joined;
      for (const auto& l : lines) joined += l;
      EXPECT_EQ(joined, run->TextBuffer);
      // The last line is left out because no text follows it that it could have taken.
      for (std::size_t i = 0; i + 1 < run->LineList.size(); ++i) {
        const LineRec& line = run->LineList[i];
        const int start = run->LineList.FirstChar(i);
        const int end = start + line.CharCount;
        EXPECT_LE(Width(*run, start, line.CharCount), width) << "line " << i;
        const char16_t first = run->TextBuffer[static_cast<std::size_t>(start)];
        EXPECT_FALSE(first >= 0xDC00 && first <= 0xDFFF) << "line " << i;
        // The end of the next piece that could have been added: one surrogate pair for ideographs,
        // or the word up to its blank. When no blank follows, find gives npos and the minimum
        // brings it back to the text's length.
        std::size_t next = static_cast<std::size_t>(end) + (c.wide ? 2 : 0);
        if (!c.wide) next = std::min(run->TextBuffer.find(u' ', static_cast<std::size_t>(end)), run->TextBuffer.size());
        EXPECT_GT(Width(*run, start, static_cast<int>(next) - start), width)
            << "line " << i << " of width " << width << " could take more";
      }
    }
  }
}

TEST(TextLayout, TextFlowsBesideALeftFloatAndBelowItWhenNoWordFits) {
  TextBuilder b;
  b.Push("p");
  auto run = b.NewRun();
  // The box takes one source position, as a character would, so Source moves on by one.
  run->PlaceObject(std::make_unique<TestBox>(60, 40, TAlignCode::FloatLeft), b.Source++);
  b.Text(*run, u"a b c d e f g h i j k l m n o p");
  run->FinishText();
  LayOutRun(*run, 200);
  const auto* obj = run->Objects()[0].get();
  EXPECT_EQ(obj->FloatX, 0 + obj->HSpaceLeft);
  // The first text line starts right of the float.
  const LineRec& first = run->LineList[0];
  EXPECT_GE(first.XOffset, 0);
  EXPECT_EQ(first.EdgeWidth, 200 - 60 - obj->HSpaceLeft - obj->HSpaceRight);
  // The run's extent must reach the bottom of the float even when the text beside it is shorter.
  EXPECT_GE(run->ExtentBottom - run->BoxTop, 40);

  // A word too wide for the room beside the float goes below it.
  TextBuilder b2;
  b2.Push("p");
  auto narrow = b2.NewRun();
  narrow->PlaceObject(std::make_unique<TestBox>(60, 40, TAlignCode::FloatLeft), b2.Source++);
  b2.Text(*narrow, u"wwwwwwwwwwwwwww");
  narrow->FinishText();
  LayOutRun(*narrow, 100);
  // The step down past the float is kept as a line without characters. Lines() would hide it, so
  // LineList itself is searched.
  bool blank = false;
  for (const auto& line : narrow->LineList) blank |= line.CharCount == 0;
  EXPECT_TRUE(blank);
}

TEST(TextLayout, ClearingRunsStartBelowTheFloatsAndTheFirstBaselineIsOnText) {
  TextBuilder b;
  IndentManager floats;
  floats.InitBounds(0, 300);
  floats.Width = 300;
  floats.AddFloatRange(TFloatSide::Left, IndentRec{80, 0, 50, false, nullptr});
  b.Push("p");
  auto run = b.NewRun();
  run->ClearSide = TClearKind::Left;
  b.Text(*run, u"text");
  run->FinishText();
  int sink = 0;
  b.Doc.FirstBaselineSink = &sink;
  LayOutRun(*run, 300, nullptr, &floats);
  ASSERT_EQ(run->LineList.size(), 2u);
  EXPECT_EQ(run->LineList[0].CharCount, 0);
  EXPECT_EQ(run->LineList[0].TextHeight, 50);
  const LineRec& text = run->LineList[1];
  // The baseline is that of the first line with text, not of the empty line over it: with a lead
  // of 2, a text height of 16 and a descent of 3 it would be 50 + 2 + 16 - 3 = 65.
  EXPECT_EQ(sink, 50 + text.LeadAbove + text.TextHeight - text.MaxDescent);
  // The sink is a local declared after the builder, so it goes first; the pointer is cleared
  // before the document can outlive it, and the next layout does not write to it.
  b.Doc.FirstBaselineSink = nullptr;

  // An empty run with CLEAR takes the height down to the float's bottom.
  auto empty = b.NewRun();
  empty->ClearSide = TClearKind::Both;
  empty->FinishText();
  EXPECT_EQ(LayOutRun(*empty, 300, nullptr, &floats), 50);
}

TEST(TextLayout, InlineObjectsRaiseTheLine) {
  TextBuilder b;
  b.Push("p");
  auto run = b.NewRun();
  b.Text(*run, u"a ");
  run->PlaceObject(std::make_unique<TestBox>(20, 60, TAlignCode::Bottom), b.Source++);
  b.Text(*run, u" b");
  run->FinishText();
  LayOutRun(*run, 300);
  ASSERT_EQ(run->LineList.size(), 1u);
  const LineRec& line = run->LineList[0];
  // The box stands on the baseline, so it needs 60 pixels above it, of which the text already
  // gives its height less the descent. With a height of 16 and a descent of 3 the lead is 60 + 3 -
  // 16 = 47, and the line is 63 high.
  EXPECT_EQ(line.LeadAbove, 60 + line.MaxDescent - line.TextHeight);
  EXPECT_EQ(line.Height(), 60 + line.MaxDescent);
}

TEST(TextLayout, PositionsAndProgress) {
  TextBuilder b;
  auto run = Paragraph(b, u"hello world");
  platform::gfx::Canvas canvas;
  IndentManager floats;
  floats.InitBounds(0, 300);
  int maxWidth = 0, pos = 40;
  run->LayOut(canvas, 0, 10, 1000, 1000, 300, 600, floats, maxWidth, pos);
  EXPECT_EQ(run->FirstPos, 40);
  // Layout moves pos on by the run's 11 characters, from 40 to 51, which is where the next run's
  // positions would start.
  EXPECT_EQ(pos, 51);
  EXPECT_EQ(run->BoxTop, 10);
  EXPECT_EQ(run->BoxBottom, 10 + run->BoxHeight);
}

TEST(TextLayout, EveryFiftiethRunReportsTheProgressOncePerLayout) {
  TextBuilder b;
  std::vector<std::unique_ptr<TSection>> runs;
  for (int i = 0; i < 120; ++i) runs.push_back(Paragraph(b, i == 60 ? u"" : u"x"));  // one without text: 119 numbered
  // The first two passes share a layout number, so the second reports nothing. The values are
  // whole percentages of the 119 numbered runs: 50 * 100 / 119 = 42 and 100 * 100 / 119 = 84.
  for (const int layout : {1, 1, 2}) {
    b.Doc.LayoutCount = layout;
    for (auto& run : runs) LayOutRun(*run, 100);
  }
  // Runs 50 and 100 of 119, in the first and the third pass.
  EXPECT_EQ(b.Host.Progress, (std::vector<int>{42, 84, 42, 84}));
}
