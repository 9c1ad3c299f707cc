// Painting text runs, hit tests, the caret, search, position maps and copy.

#include <gtest/gtest.h>

#include "htmlview/objects/image_object.h"
#include "htmlview/tree/tests/support/text_test_support.h"
#include "platform/gfx/colors.h"

using text_test::LayOutRun;
using text_test::PaintRun;
using text_test::TextBuilder;
namespace gfx = platform::gfx;

namespace {

// Fixes the font and the colour, since the tests count exact black pixels and measure letters
// themselves. The run is laid out but not yet painted, and the style stays pushed.
std::unique_ptr<TSection> LaidOut(TextBuilder& b, std::u16string_view text, int width = 300) {
  b.Push("p", "font-family: Arial; font-size: 16px; color: black");
  auto run = b.NewRun();
  b.Text(*run, text);
  run->FinishText();
  LayOutRun(*run, width);
  return run;
}

// Right and bottom are exclusive, and the top byte of a pixel is ignored. Only exact matches
// count, so blended pixels at the edges of letters are missed and the callers compare with low
// thresholds. The rectangle is not clipped here and must lie inside the bitmap.
int CountPixels(const gfx::Bitmap& bmp, const gfx::Rect& r, gfx::Color c) {
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if ((bmp.Pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF)) ++n;
  return n;
}

}  // namespace

TEST(TextPaint, TextIsDrawnOnItsLinesAndRecordsWhereItWent) {
  TextBuilder b;
  auto run = LaidOut(b, u"Hello world", 300);
  const gfx::Bitmap bmp = PaintRun(*run, 300, 40, 5);
  const LineRec& line = run->LineList[0];
  EXPECT_EQ(line.PaintedX(), 5);
  // The run is painted from the top of the bitmap, so the recorded Y is that of the text itself,
  // just below the lead.
  EXPECT_EQ(run->LinePaintedY(0), line.LeadAbove);
  EXPECT_GT(CountPixels(bmp, gfx::Rect{5, 0, 120, line.Height()}, gfx::kBlack), 20);
  // The five columns left of the paint position must stay free of ink.
  EXPECT_EQ(CountPixels(bmp, gfx::Rect{0, 0, 5, 40}, gfx::kBlack), 0);
}

TEST(TextPaint, SelectionInvertsTheTextOrUsesTheRunBackground) {
  {
    TextBuilder b;
    auto run = LaidOut(b, u"MMMM");
    b.Doc.SelStart = 0;
    // The end is exclusive: 0 to 4 covers the four letters.
    b.Doc.SelEnd = 4;
    const gfx::Bitmap bmp = PaintRun(*run, 200, 40);
    // The cell is limited to the selected text, because the white paper around it would otherwise
    // outweigh the black background.
    const int w = run->TextWidth(*std::make_unique<gfx::Canvas>(), 0, true, 4);
    const gfx::Rect cell{0, 0, w, run->LineList[0].TextHeight};
    const int black = CountPixels(bmp, cell, gfx::kBlack);
    const int white = CountPixels(bmp, cell, gfx::kWhite);
    EXPECT_GT(black, white);  // a black cell with white letters
    EXPECT_GT(white, 10);
  }
  {
    TextBuilder b;
    b.Push("p", "font-family: Arial; font-size: 16px; color: black");
    TProperties& span = b.Push("span", "background-color: #00ff00");
    // Hands the span's background to its properties before the run is made from them, so that the
    // selection has a background colour to draw the letters with.
    span.TakeBackgroundColor();
    auto run = b.NewRun();
    b.Text(*run, u"MMMM");
    run->FinishText();
    LayOutRun(*run, 300);
    b.Doc.SelStart = 0;
    b.Doc.SelEnd = 4;
    const gfx::Bitmap bmp = PaintRun(*run, 200, 40);
    gfx::Canvas measure;
    const gfx::Rect cell{0, 0, run->TextWidth(measure, 0, true, 4), run->LineList[0].TextHeight};
    EXPECT_GT(CountPixels(bmp, cell, gfx::kBlack), 20);       // the cell in the text colour
    EXPECT_GT(CountPixels(bmp, cell, 0x00FF00), 10);          // the letters in the background colour
  }
}

TEST(TextPaint, ACaretClickOnTheRightHalfOfACharacterGoesAfterIt) {
  TextBuilder b;
  auto run = LaidOut(b, u"WiW");
  // The hit tests work from the positions recorded by painting, so the run has to be painted
  // before a point can be looked up.
  PaintRun(*run, 300, 40);
  gfx::Canvas canvas;
  // The letters are measured apart from the run, with its own font, so the expected positions do
  // not come from the code under test.
  canvas.SetFont(*run->FontRuns[0]->Font);
  const int w0 = canvas.TextWidth(u"W");
  const int w1 = canvas.TextWidth(u"i");
  const LineRec& line = run->LineList[0];
  const int y = run->LinePaintedY(0) + 2;
  int cx = 0, cy = 0, lh = 0;
  bool inside = false;
  // Left half of "i": before it.
  EXPECT_EQ(run->CaretFromPoint(canvas, w0 + 1, y, cx, cy, lh, inside), 1);
  EXPECT_EQ(cx, w0);
  EXPECT_TRUE(inside);
  // Right half of "i": after it.
  EXPECT_EQ(run->CaretFromPoint(canvas, w0 + w1 / 2 + 1, y, cx, cy, lh, inside), 2);
  EXPECT_EQ(cx, w0 + w1);
  EXPECT_EQ(lh, line.TextHeight);
  // Right of the edge width: nothing; left of the line start: the first position.
  EXPECT_EQ(run->CaretFromPoint(canvas, 400, y, cx, cy, lh, inside), -1);
  // CaretToPoint gives the same X as the click.
  int x = 0, yy = 0;
  ASSERT_TRUE(run->CaretToPoint(&canvas, 2, x, yy));
  EXPECT_EQ(x, w0 + w1);
  EXPECT_FALSE(run->CaretToPoint(&canvas, 3, x, yy));  // after the last character
}

TEST(TextPaint, CaretAndPaintingAgreeOnJustifiedLines) {
  TextBuilder b;
  b.Push("p", "font-family: Arial; font-size: 16px; text-align: justify");
  auto run = b.NewRun();
  for (int i = 0; i < 4; ++i) {
    b.Text(*run, u"aa bb cc ");
    run->SwitchFont(b.Push("b"));
    b.Text(*run, u"dd ee ");
    b.Pop();
    run->SwitchFont(b.CurrentProps());
  }
  run->FinishText();
  LayOutRun(*run, 173);
  // Records where the lines went, which the caret and the hit test below depend on.
  PaintRun(*run, 200, 200);
  gfx::Canvas canvas;
  const LineRec& line = run->LineList[0];
  // Without a gap the line would not be stretched, and the agreement checked below would say
  // nothing about justification.
  ASSERT_GT(run->LineList.GapCount(0), 0);
  // The caret after the line's last drawn character stands at the right edge.
  int x = 0, y = 0;
  int last = line.CharCount - 1;
  // A blank at the wrap still counts in CharCount, so it is stepped over to keep the position
  // among the drawn characters.
  if (run->TextBuffer[run->LineList.FirstChar(0) + last] == u' ') --last;
  ASSERT_TRUE(run->CaretToPoint(&canvas, run->LineList.FirstChar(0) + last, x, y));
  int cx = 0, cy = 0, lh = 0;
  bool inside = false;
  // One pixel right of the caret is still in the left half of the character that follows it, so
  // the click must lead back to the same position and the same x.
  const int pos = run->CaretFromPoint(canvas, x + 1, run->LinePaintedY(0) + 2, cx, cy, lh, inside);
  EXPECT_EQ(pos, run->LineList.FirstChar(0) + last);
  EXPECT_EQ(cx, x);
  canvas.SetTextJustification(0, 0);
  // The character count left of a width agrees with the caret positions.
  canvas.SetTextJustification(run->LineList.GapExtra(0), run->LineList.GapCount(0));
  // The canvas holds this line's gap extra and count at this point, because the text was drawn
  // with widened blanks. The width is counted from the line's painted start, hence the
  // subtraction.
  EXPECT_EQ(run->CharsBeforeX(canvas, x - line.PaintedX(), line.CharCount, run->LineList.FirstChar(0)), last);
}

TEST(TextPaint, LinksAndTitlesUnderThePoint) {
  TextBuilder b;
  b.Push("p", "font-family: Arial; font-size: 16px");
  auto run = b.NewRun();
  b.Text(*run, u"see ");
  TUrlTarget target;
  target.SetLink("doc.htm", "_top");
  TProperties& a = b.Push("a");
  a.TitleText = "the doc";
  // Opening the link starts a new font run, so "see " stays in FontRuns[0] and the link's text is
  // in FontRuns[1].
  run->StartLink(true, a, target);
  b.Text(*run, u"here");
  run->FinishText();
  LayOutRun(*run, 300);
  PaintRun(*run, 300, 40);
  gfx::Canvas canvas;
  canvas.SetFont(*run->FontRuns[0]->Font);
  const int see = canvas.TextWidth(u"see ");
  const int lineY = run->LinePaintedY(0);
  std::unique_ptr<TUrlTarget> url;
  TFormControlObj* control = nullptr;
  std::string title;
  // The point is over the plain text before the link, so neither the link nor the title bit is
  // set.
  EXPECT_EQ(run->LinkAt(canvas, 2, lineY + 3, url, control, title), 0);
  const int flags = run->LinkAt(canvas, see + 3, lineY + 3, url, control, title);
  // The two results are separate bits, since a point can have a title without a link or a link
  // without a title.
  EXPECT_EQ(flags, kLinkFound | kTitleFound);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->Url, "doc.htm");
  EXPECT_EQ(url->Target, "_top");
  EXPECT_EQ(title, "the doc");
  // The lookup also records the run it found as the document's hover link.
  EXPECT_EQ(b.Doc.HoverLink, run->FontRuns[1]);
}

TEST(TextPaint, SourceAndDocumentPositionsMapBothWays) {
  // "ab<b>cd</b>": a and b at 0 and 1, the tag at 2..4, c and d at 5 and 6.
  TextBuilder b;
  auto run = b.NewRun();
  b.Text(*run, u"ab");
  b.Skip(3);
  run->SwitchFont(b.Push("b"));
  b.Text(*run, u"cd");
  run->FinishText();
  LayOutRun(*run, 300);
  // One entry for each stretch of consecutive source positions: the tag between "b" and "c" breaks
  // the sequence and starts the second.
  ASSERT_EQ(run->PositionIndex().size(), 2u);
  EXPECT_EQ(run->DocToSourcePos(0), 0);
  EXPECT_EQ(run->DocToSourcePos(1), 1);
  EXPECT_EQ(run->DocToSourcePos(2), 5);
  EXPECT_EQ(run->DocToSourcePos(3), 6);
  EXPECT_EQ(run->DocToSourcePos(4), -1);
  struct Case {
    int source;
    bool previous;
    int expected;
  };
  // Source 3 lies inside the tag, so the flag decides: the character before it is 1, the one after
  // it 2. Past the end, at 9, the previous character is the last one, 3, and there is no next one,
  // so the answer is -1.
  for (const Case& c : {Case{1, false, 1}, Case{3, true, 1}, Case{3, false, 2}, Case{5, true, 2}, Case{6, false, 3},
                        Case{9, true, 3}, Case{9, false, -1}, Case{0, true, 0}, Case{0, false, 0}}) {
    EXPECT_EQ(run->SourceToDocPos(c.source, c.previous), c.expected) << c.source << " " << c.previous;
  }
}

TEST(TextPaint, SearchForwardIgnoresCaseOfCyrillicAndBackwardStaysBeforeTheStart) {
  TextBuilder b;
  auto run = LaidOut(b, u"Скажи Привет, ab!");
  // The capital letter stands at 6, after five letters and a blank. Matching case finds nothing,
  // and a search from 7 starts too late to see it.
  EXPECT_EQ(run->SearchForward(0, u"привет", false), 6);
  EXPECT_EQ(run->SearchForward(0, u"привет", true), -1);
  EXPECT_EQ(run->SearchForward(7, u"привет", false), -1);
  // A backward match has to end before the start position: "ab" takes 14 and 15, so it is found
  // from 16.
  EXPECT_EQ(run->SearchBackward(16, u"ab", false), 14);
  EXPECT_EQ(run->SearchBackward(15, u"ab", false), -1);  // would end at the start
  // A start far past the end of the text is accepted and searches the whole run.
  EXPECT_EQ(run->SearchBackward(100, u"привет", false), 6);

  TextBuilder b2;
  // The last letter of the pattern stands at 0, so a match would have to begin at -1, before the
  // text.
  auto bRun = LaidOut(b2, u"bxx");
  EXPECT_EQ(bRun->SearchBackward(3, u"ab", false), -1);
  EXPECT_EQ(bRun->SearchBackward(1, u"ab", false), -1);
}

TEST(TextPaint, CopyTakesTheSelectedPartWithLineBreaks) {
  TextBuilder b;
  b.Push("p", "font-family: Arial; font-size: 16px");
  auto run = b.NewRun();
  b.Text(*run, u"one");
  b.Break(*run);
  b.Text(*run, u"two ");
  run->PlaceObject(std::make_unique<text_test::TestBox>(5, 5, TAlignCode::Bottom), b.Source++);
  b.Text(*run, u" three");
  run->FinishText();
  LayOutRun(*run, 300);
  b.Doc.SelStart = 1;
  b.Doc.SelEnd = 100;  // goes on past the run
  run->CopySelectionText();
  // The break becomes a CR LF pair and the object adds nothing, which leaves the blanks on both
  // sides of it next to each other. As the selection goes on past the run, a line end closes the
  // copy.
  EXPECT_EQ(b.Doc.CopyBuffer, u"ne\r\ntwo  three\r\n");
  // Emptied so that the next check sees its own copy alone. That selection, 4 to 7, ends inside
  // the run and so gets no line end.
  b.Doc.CopyBuffer.clear();
  b.Doc.SelStart = 4;
  b.Doc.SelEnd = 7;
  run->CopySelectionText();
  EXPECT_EQ(b.Doc.CopyBuffer, u"two");
}

TEST(TextPaint, CharAtDocPos) {
  TextBuilder b;
  auto run = LaidOut(b, u"xyz");
  char16_t ch = 0;
  TSectionBase* owner = nullptr;
  ASSERT_TRUE(run->CharAtDocPos(2, ch, owner));
  EXPECT_EQ(ch, u'z');
  EXPECT_EQ(owner, run.get());
  // Three characters have positions 0 to 2, so 3 is already outside the run.
  EXPECT_FALSE(run->CharAtDocPos(3, ch, owner));
}

namespace {

// A paragraph "aa bbbb cc" whose "bbbb" is a span with a blue background,
// in the document and laid out.
TSection* ParagraphWithSpan(TextBuilder& b, bool floatingPicture) {
  b.Push("p", "font-family: Arial; font-size: 16px");
  auto run = b.NewRun();
  if (floatingPicture) {
    // The picture goes in ahead of the text, so the words are laid out beside it.
    auto image = TImageObj::CreateSimple(&b.Doc, "missing.gif");
    image->Align = TAlignCode::FloatLeft;
    run->PlaceObject(std::move(image), b.Source++);
  }
  b.Text(*run, u"aa ");
  TProperties& span = b.Push("span", "background-color: #0000ff");
  // The border is recorded by source position, so the two calls must enclose the span's text: one
  // before its first character is added, one after its last.
  b.Doc.RecordInlineBorder(b.Source, span, true);
  run->SwitchFont(span);
  b.Text(*run, u"bbbb");
  b.Doc.RecordInlineBorder(b.Source, span, false);
  b.Pop();
  run->SwitchFont(b.CurrentProps());
  b.Text(*run, u" cc");
  run->FinishText();
  // The document takes the run over in the next step, so the plain pointer is taken first; it is
  // valid as long as the builder's document keeps the section.
  TSection* r = run.get();
  b.Doc.AddSection(std::move(run));
  platform::gfx::Canvas canvas;
  int maxWidth = 0, pos = 0;
  b.Doc.LayOut(canvas, 0, 300, 300, maxWidth, pos);
  return r;
}

int LeftmostOf(const gfx::Bitmap& bmp, gfx::Color c) {
  // Going column by column makes the first hit the smallest x, whatever row it is in; -1 means the
  // colour does not occur.
  for (int x = 0; x < bmp.Width(); ++x)
    for (int y = 0; y < bmp.Height(); ++y)
      if ((bmp.Pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF)) return x;
  return -1;
}

}  // namespace

TEST(TextPaint, InlineBackgroundsMoveWithTheTextOnAHorizontalScroll) {
  TextBuilder b;
  TSection* run = ParagraphWithSpan(b, false);
  const gfx::Color blue = 0xFF0000;  // 0x00BBGGRR
  const int at0 = LeftmostOf(PaintRun(*run, 300, 40, 0), blue);
  // The words before the span keep its left edge away from 0, so that it can still be seen after a
  // move of 10 pixels to the left.
  ASSERT_GT(at0, 0);
  EXPECT_EQ(LeftmostOf(PaintRun(*run, 300, 40, -10), blue), at0 - 10);
  EXPECT_EQ(LeftmostOf(PaintRun(*run, 300, 40, 7), blue), at0 + 7);
}

TEST(TextPaint, TheMeasuringPassOfALineQueuesNothing) {
  TextBuilder b;
  TSection* run = ParagraphWithSpan(b, true);
  // Drops whatever is already queued, so that the count below comes from this one painting.
  b.Doc.DeferredImages.FreeAll();
  PaintRun(*run, 300, 60, 0);
  EXPECT_EQ(b.Doc.DeferredImages.Count(), 1u);  // the floating picture, once
}

// A link whose text changes font in the middle has two runs and one tab
// stop; with the focus every run of it is framed, not only the first.
TEST(TextPaint, AFocusedLinkIsFramedOnEveryRun) {
  TextBuilder b;
  b.Push("p", "font-family: Arial; font-size: 16px; color: black");
  auto run = b.NewRun();
  TUrlTarget target;
  target.SetLink("doc.htm", "");
  // Without an underline the rows below the baseline stay empty, so black pixels there can come
  // from the focus frame alone.
  run->StartLink(true, b.Push("a", "text-decoration: none"), target);
  b.Text(*run, u"one ");
  run->SwitchFont(b.Push("b"));
  b.Text(*run, u"two");
  run->FinishText();
  LayOutRun(*run, 300);
  ASSERT_EQ(run->FontRuns.Count(), 2u);
  TFontObj* first = run->FontRuns[0];
  TFontObj* second = run->FontRuns[1];
  ASSERT_TRUE(first->TabControl);
  ASSERT_FALSE(second->TabControl);
  // The event goes to the run that owns the tab stop, which must pass the focus on to the link's
  // other run.
  first->TabStopEnter();
  ASSERT_TRUE(second->Focused);
  const gfx::Bitmap bmp = PaintRun(*run, 300, 40);
  const LineRec& line = run->LineList[0];
  // The painted Y is the top of the text, so the baseline lies below it by the text height less
  // the deepest descent on the line.
  const int baseline = run->LinePaintedY(0) + line.TextHeight - line.MaxDescent;
  gfx::Canvas canvas;
  canvas.SetFont(*first->Font);
  const int split = line.PaintedX() + canvas.TextWidth(u"one ");
  canvas.SetFont(*second->Font);
  const int end = split + canvas.TextWidth(u"two");
  // Below the baseline the letters leave the rows empty but for the frames.
  const gfx::Rect underFirst{line.PaintedX() + 2, baseline + 1, split - 2, baseline + first->Descent()};
  // The two pixels left out at each end keep the upright sides of the frames, and the neighbouring
  // run, out of the count.
  const gfx::Rect underSecond{split + 2, baseline + 1, end - 2, baseline + second->Descent()};
  EXPECT_GT(CountPixels(bmp, underFirst, gfx::kBlack), 2);
  EXPECT_GT(CountPixels(bmp, underSecond, gfx::kBlack), 2);
  first->TabStopExit();
  const gfx::Bitmap unfocused = PaintRun(*run, 300, 40);
  // Leaving the link must take the frame off the second run too, although the event again went to
  // the first.
  EXPECT_EQ(CountPixels(unfocused, underSecond, gfx::kBlack), 0);
}

// Preformatted text does not wrap; it is cut at the clip width of its cell.
TEST(TextPaint, PreformattedTextIsClippedToTheClipWidth) {
  for (const bool preformatted : {true, false}) {
    TextBuilder b;
    b.Push("p", "font-family: Arial; font-size: 16px; color: black");
    auto run = b.NewRun();
    run->Preformatted = preformatted;
    b.Text(*run, u"MMMMMMMMMMMM");
    run->FinishText();
    LayOutRun(*run, 400);
    gfx::Bitmap bmp(400, 40);
    bmp.Fill(gfx::kWhite);
    IndentManager floats;
    floats.InitBounds(5, 405);
    // Painting starts at x 5, so the clip ends at 5 + 60 = 65, which is where the two counted
    // areas below meet.
    floats.ClipWidth = 60;
    // Called directly instead of through PaintRun, so that the float manager with the clip width
    // set above is the one used.
    run->PaintContent(bmp.GetCanvas(), gfx::Rect{0, 0, 400, 40}, floats, 5, 1000, 1000);
    EXPECT_GT(CountPixels(bmp, gfx::Rect{5, 0, 65, 40}, gfx::kBlack), 20) << preformatted;
    const int beyond = CountPixels(bmp, gfx::Rect{65, 0, 400, 40}, gfx::kBlack);
    // The clip width binds preformatted text only: the same letters as ordinary text, also on one
    // overlong line, are drawn past 65.
    if (preformatted) EXPECT_EQ(beyond, 0);
    else EXPECT_GT(beyond, 20);
  }
}
