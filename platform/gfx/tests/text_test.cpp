#include <gtest/gtest.h>

#include <string>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"

using namespace platform::gfx;

namespace {

Font Arial(int height) {
  Font f;
  f.Name = "Arial";
  f.Height = height;
  f.Color = kBlack;
  return f;
}

// Bounds of the pixels that differ from white, or an empty rectangle.
Rect Ink(const Bitmap& b) {
  Rect r{b.Width(), b.Height(), 0, 0};
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      if (b.Pixel(x, y) != kWhite) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
    }
  }
  return r;
}

}  // namespace

TEST(Fonts, WindowsStyleMetrics) {
  for (const char* face : {"Arial", "Times New Roman", "Courier New", "Courier"}) {
    Font f = Arial(-16);
    f.Name = face;
    const TextMetrics m = GetFontMetrics(f);
    EXPECT_EQ(m.Height, m.Ascent + m.Descent) << face;
    EXPECT_EQ(m.InternalLeading, m.Height - 16) << face;
    EXPECT_GT(m.Descent, 0) << face;
    EXPECT_GE(m.MaxCharWidth, CharWidth(f, u'W')) << face;
    EXPECT_TRUE(IsFontInstalled(face)) << face;
  }
  EXPECT_TRUE(IsFontInstalled("times new roman"));
  EXPECT_FALSE(IsFontInstalled("No Such Face At All"));
  EXPECT_FALSE(IsFontInstalled(""));
  // A positive height is the cell height.
  EXPECT_NEAR(GetFontMetrics(Arial(20)).Height, 20, 1);
  // Courier is fixed pitch.
  Font mono = Arial(-13);
  mono.Name = "Courier New";
  EXPECT_EQ(CharWidth(mono, u'i'), CharWidth(mono, u'W'));
  Font f;
  f.SetSize(12);
  EXPECT_EQ(f.Height, -16);
  EXPECT_EQ(f.Size(), 12);
  EXPECT_EQ(GetFontMetrics(Arial(-16)).Charset, charset::kRussian);
}

TEST(Text, WidthsAddUpWithoutKerning) {
  Canvas measure;
  measure.SetFont(Arial(-16));
  for (std::u16string pair : {u"AV", u"To", u"fi", u"ab"}) {
    EXPECT_EQ(measure.TextWidth(pair), measure.TextWidth(pair.substr(0, 1)) + measure.TextWidth(pair.substr(1)));
  }
  EXPECT_EQ(measure.TextHeight(u"x"), GetFontMetrics(Arial(-16)).Height);
  EXPECT_EQ(measure.TextWidth(u""), 0);
}

TEST(Text, JustificationWidensBreaksWhenMeasuringAndDrawing) {
  Canvas measure;
  measure.SetFont(Arial(-16));
  const std::u16string text = u"a b c";
  const int plain = measure.TextWidth(text);
  measure.SetTextJustification(7, 2);
  EXPECT_EQ(measure.TextWidth(text), plain + 7);
  std::vector<int> extents;
  int fit = 0;
  measure.SetTextJustification(7, 2);
  measure.GetTextExtentExPoint(text, 1000, &fit, &extents);
  const int a = CharWidth(Arial(-16), u'a'), space = CharWidth(Arial(-16), u' ');
  EXPECT_EQ(extents[1], a + space + 4);  // first break gets the odd pixel
  EXPECT_EQ(extents[3], 2 * a + 2 * space + 7);
  measure.SetTextJustification(0, 0);
  EXPECT_EQ(measure.TextWidth(text), plain);

  Bitmap b(200, 30);
  b.Fill(kWhite);
  Canvas& c = b.GetCanvas();
  c.SetFont(Arial(-16));
  c.SetBkMode(BackgroundMode::Transparent);
  c.SetTextAlign(text_align::kUpdateCP);
  c.MoveTo(10, 0);
  c.SetTextJustification(7, 2);
  c.TextOut(0, 0, text);
  EXPECT_EQ(c.GetCurrentPosition().X, 10 + plain + 7);
}

// A justified line measured or drawn in pieces (one per font) hands every odd
// pixel out once, so the pieces add up to the justified width, and measuring
// and drawing the same pieces agree.
TEST(Text, JustificationCarriesTheOddPixelsAcrossPieces) {
  const std::u16string pieces[] = {u"ab cd ", u"e", u"f gh i"};
  Canvas measure;
  measure.SetFont(Arial(-16));
  int plain = 0;
  for (const auto& p : pieces) plain += measure.TextWidth(p);
  for (const int extra : {5, 7, 8, -3}) {
    measure.SetTextJustification(extra, 4);
    int justified = 0;
    std::vector<int> widths;
    for (const auto& p : pieces) {
      widths.push_back(measure.TextWidth(p));
      justified += widths.back();
    }
    EXPECT_EQ(justified, plain + extra) << extra;

    // The same pieces through the fit measurement.
    measure.SetTextJustification(extra, 4);
    int fitted = 0;
    for (const auto& p : pieces) {
      int fit = 0;
      fitted += measure.GetTextExtentExPoint(p, 100000, &fit, nullptr).Width;
    }
    EXPECT_EQ(fitted, plain + extra) << extra;

    // Drawing advances the current position by the measured widths.
    Bitmap b(300, 30);
    Canvas& c = b.GetCanvas();
    c.SetFont(Arial(-16));
    c.SetTextAlign(text_align::kUpdateCP | text_align::kBaseline);
    c.MoveTo(3, 20);
    c.SetTextJustification(extra, 4);
    int x = 3;
    for (std::size_t i = 0; i < 3; ++i) {
      c.TextOut(0, 0, pieces[i]);
      x += widths[i];
      EXPECT_EQ(c.GetCurrentPosition().X, x) << extra << " piece " << i;
    }
  }
  // Switching it off forgets what was owed.
  measure.SetTextJustification(0, 0);
  EXPECT_EQ(measure.TextWidth(pieces[0]), measure.TextWidth(u"ab cd") + measure.TextWidth(u" "));
}

TEST(Text, FitCountsCharactersWithinTheLimit) {
  Canvas measure;
  measure.SetFont(Arial(-13));
  const std::u16string text = u"abcdef";
  const int three = measure.TextWidth(u"abc");
  int fit = -1;
  measure.GetTextExtentExPoint(text, three, &fit, nullptr);
  EXPECT_EQ(fit, 3);
  measure.GetTextExtentExPoint(text, three - 1, &fit, nullptr);
  EXPECT_EQ(fit, 2);
  measure.GetTextExtentExPoint(text, -5, &fit, nullptr);
  EXPECT_EQ(fit, 0);
}

TEST(Text, OutputAtBaselineOrTopAndTheBackgroundMode) {
  const TextMetrics m = GetFontMetrics(Arial(-16));
  Bitmap top(100, 40);
  top.Fill(kWhite);
  Canvas& c = top.GetCanvas();
  c.SetFont(Arial(-16));
  c.SetBkMode(BackgroundMode::Transparent);
  c.TextOut(10, 5, u"H");
  const Rect h = Ink(top);
  ASSERT_FALSE(h.IsEmpty());
  EXPECT_GE(h.Left, 10);
  EXPECT_LE(h.Bottom, 5 + m.Ascent + 1);
  EXPECT_GE(h.Bottom, 5 + m.Ascent - 1);

  Bitmap base(100, 40);
  base.Fill(kWhite);
  Canvas& d = base.GetCanvas();
  d.SetFont(Arial(-16));
  d.SetBkMode(BackgroundMode::Transparent);
  d.SetTextAlign(text_align::kBaseline);
  d.TextOut(10, 5 + m.Ascent, u"H");
  EXPECT_EQ(Ink(base), h);

  // Opaque output fills the text cell with the background colour.
  Bitmap opaque(100, 40);
  opaque.Fill(kWhite);
  Canvas& o = opaque.GetCanvas();
  o.SetFont(Arial(-16));
  o.SetBkMode(BackgroundMode::Opaque);
  o.SetBkColor(MakeColor(0, 0, 255));
  o.TextOut(3, 4, u"ab");
  const int w = o.TextWidth(u"ab");
  EXPECT_EQ(opaque.Pixel(3, 4), MakeColor(0, 0, 255));
  EXPECT_EQ(opaque.Pixel(3 + w - 1, 4 + m.Height - 1), MakeColor(0, 0, 255));
  EXPECT_EQ(opaque.Pixel(3 + w, 4), kWhite);
  EXPECT_EQ(opaque.Pixel(3, 4 + m.Height), kWhite);
}

TEST(Text, ClippedOutputStaysInItsRectangle) {
  Bitmap b(100, 40);
  b.Fill(kWhite);
  Canvas& c = b.GetCanvas();
  c.SetFont(Arial(-20));
  c.SetBkMode(BackgroundMode::Transparent);
  const Rect clip{0, 0, 12, 40};
  c.ExtTextOut(2, 2, text_out::kClipped, &clip, u"WWWW");
  const Rect ink = Ink(b);
  EXPECT_FALSE(ink.IsEmpty());
  EXPECT_LE(ink.Right, 12);
}

TEST(Text, MeasuringCanvasMatchesTheDrawingCanvas) {
  Canvas measure;
  Bitmap b(10, 10);
  Canvas& c = b.GetCanvas();
  Font f = Arial(-15);
  f.Style = font_style::kBold | font_style::kItalic;
  measure.SetFont(f);
  c.SetFont(f);
  const std::u16string text = u"Gr\u00fc\u00dfe, \u041f\u0440\u0438\u0432\u0435\u0442";
  EXPECT_EQ(measure.TextExtent(text), c.TextExtent(text));
  EXPECT_GT(measure.TextWidth(text), 0);
}

TEST(Text, CharactersTheFaceLacksComeFromStandInFaces) {
  Bitmap b(100, 40);
  b.Fill(kWhite);
  Canvas& c = b.GetCanvas();
  c.SetFont(Arial(-16));
  c.SetBkMode(BackgroundMode::Transparent);
  const std::u16string text = u"\u65e5\u672c";
  EXPECT_GT(c.TextWidth(text), 0);
  c.TextOut(2, 2, text);
  EXPECT_FALSE(Ink(b).IsEmpty());
}

// A font reads from its face only what a text needs: measuring two letters
// looks up two glyphs, and the stand-in faces are loaded only for the first
// character the face lacks.
TEST(Text, AFontReadsItsGlyphsAndStandInFacesWhenATextNeedsThem) {
  const Font font = Arial(-23);
  const FontWork before = FontWorkDone();
  Bitmap b(10, 10);
  Canvas& c = b.GetCanvas();
  c.SetFont(font);
  EXPECT_GT(c.TextWidth(u"ab"), 0);
  EXPECT_GT(c.TextWidth(u"abba"), 0);
  EXPECT_EQ(FontWorkDone().FontsResolved - before.FontsResolved, 1);
  EXPECT_LE(FontWorkDone().GlyphLookups - before.GlyphLookups, 3);  // a, b and perhaps x for the average width
  EXPECT_EQ(FontWorkDone().StandInFacesLoaded, before.StandInFacesLoaded);
  EXPECT_GT(c.TextWidth(u"\u65e5"), 0);
  EXPECT_GT(FontWorkDone().StandInFacesLoaded, before.StandInFacesLoaded);
}

// A face is matched through the font configuration once: the same face at
// other sizes, and the cell heights that measure it at a large size first,
// are made by scaling it.
TEST(Text, AFaceIsMatchedOnceForAllItsSizes) {
  Font font;
  font.Name = "Times New Roman";
  font.Style = font_style::kItalic;
  font.Height = -11;
  const FontWork before = FontWorkDone();
  std::vector<TextMetrics> metrics;
  for (int height : {-11, -14, -29, 17}) {
    font.Height = height;
    metrics.push_back(GetFontMetrics(font));
  }
  EXPECT_EQ(FontWorkDone().FontsResolved - before.FontsResolved, 4);
  EXPECT_LE(FontWorkDone().FacesMatched - before.FacesMatched, 1);
  EXPECT_LT(metrics[0].Height, metrics[1].Height);
  EXPECT_LT(metrics[1].Height, metrics[2].Height);
  EXPECT_NEAR(metrics[3].Height, 17, 1);  // a cell height, met as closely as whole em sizes can
  EXPECT_TRUE(metrics[2].Italic);
}
