// Painting through the off-screen bitmap, the page background, the scroll
// bars and their ranges, keys and the wheel, with real events.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include "htmlview/viewer/paint_panel.h"
#include "htmlview/viewer/tests/support/viewer_test_support.h"
#include "htmlview/viewer/viewer.h"
#include "pictures/display_palette.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"
#include "platform/ui/application.h"

using platform::gfx::Bitmap;
using platform::gfx::Rect;
using viewer_test::ViewerTest;

namespace {

// Red sits in the lowest byte, so #102030 on a page reads back as 0x302010. The mask drops the top
// byte, which takes no part in these comparisons.
std::uint32_t Rgb(const Bitmap& b, int x, int y) { return b.Pixel(x, y) & 0xFFFFFF; }

TBgPosition Position(TBgPosKind hk, int hv, bool hr, TBgPosKind vk, int vv, bool vr, bool fixed = false) {
  TBgPosition p;
  p[0] = TBgPosEntry{static_cast<std::uint8_t>(hk), hv, hr, fixed};
  p[1] = TBgPosEntry{static_cast<std::uint8_t>(vk), vv, vr, fixed};
  return p;
}

}  // namespace

// --- background geometry ----------------------------------------------------

TEST(BackgroundGeometry, Table) {
  struct Case {
    const char* what;
    TBgPosition pos;
    Rect R;
    int xOff, yOff, w, h, aw, ah;
    TBackgroundTiling expected;
  };
  // A tile that does not repeat gets an end one past its start, so the half-open loops run once.
  // Centre: (400 - 40) / 2 = 180. Scrolled away: (3000 - 20) / 2 - 1000 = 490, below a clip that
  // ends at 300. Tiled: 30 and 40 are the last tile edges not past 35 and 45. Origin after: 50 - 2
  // * 30 and 70 - 4 * 20 both give -10. Bottom right: 400 - 50 - 10 = 340 and 500 - 40 - 100 =
  // 360.
  const std::vector<Case> cases = {
      // "50% 50%", not repeating: one tile centred on the area, drawn once.
      {"centre", Position(bpPercent, 50, false, bpPercent, 50, false), Rect{0, 0, 400, 300}, 0, 0, 40, 20, 400, 300,
       {180, 140, 181, 141}},
      // The same scrolled so far down that the tile is out of the clip.
      {"scrolled away", Position(bpPercent, 50, false, bpPercent, 50, false), Rect{0, 0, 400, 300}, 0, 1000, 40, 20,
       400, 3000, {180, 490, 181, 490}},
      // Repeating from the top left, clip starting inside a tile.
      {"tiled", Position(bpLeft, 0, true, bpTop, 0, true), Rect{35, 45, 200, 100}, 0, 0, 30, 20, 400, 300,
       {30, 40, 200, 100}},
      // Repeating with the origin below and right of the clip.
      {"origin after", Position(bpDim, 50, true, bpDim, 70, true), Rect{0, 0, 100, 100}, 0, 0, 30, 20, 400, 300,
       {-10, -10, 100, 100}},
      // Bottom right, scrolled by the offsets.
      {"bottom right", Position(bpRight, 0, false, bpBottom, 0, false), Rect{0, 0, 400, 300}, 10, 100, 50, 40, 400,
       500, {340, 360, 341, 360}},
  };
  for (const Case& c : cases) {
    const TBackgroundTiling t = BackgroundGeometry(c.pos, c.R, c.xOff, c.yOff, c.w, c.h, c.aw, c.ah);
    EXPECT_EQ(t.XStart, c.expected.XStart) << c.what;
    EXPECT_EQ(t.YStart, c.expected.YStart) << c.what;
    EXPECT_EQ(t.XEnd, c.expected.XEnd) << c.what;
    EXPECT_EQ(t.YEnd, c.expected.YEnd) << c.what;
  }
}

// The 2 x 2 picture goes four times onto the 4 x 4 target, so the hole at (1, 1) comes back at (3,
// 3), while (2, 3) falls on the red pixel (0, 1).
TEST(BackgroundPainting, MaskedTileShowsTheColourThroughItsTransparentPixel) {
  Bitmap target(4, 4);
  platform::gfx::Canvas canvas(target);
  Bitmap picture(2, 2);
  Bitmap mask(2, 2, platform::gfx::PixelFormat::Bit1);
  platform::gfx::Canvas pc(picture), mc(mask);
  pc.FillRect(Rect{0, 0, 2, 2}, 0x0000FF);  // red
  pc.SetPixel(1, 1, 0);                     // transparent pixels are black in the picture
  pc.FlushWorkingCopy();
  mc.FillRect(Rect{0, 0, 2, 2}, 0);
  mc.SetPixel(1, 1, 0xFFFFFF);  // white = transparent
  mc.FlushWorkingCopy();
  // Height comes before width here, and yEnd before xEnd.
  PaintBackground(canvas, Rect{0, 0, 4, 4}, 0, 0x00FF00, 2, 2, &mask, &picture, 4, 4, 0);
  canvas.FlushWorkingCopy();
  EXPECT_EQ(Rgb(target, 0, 0), 0x0000FFu);
  EXPECT_EQ(Rgb(target, 1, 1), 0x00FF00u);  // the colour through the hole
  EXPECT_EQ(Rgb(target, 3, 3), 0x00FF00u);
  EXPECT_EQ(Rgb(target, 2, 3), 0x0000FFu);
}

// With a width and height of 0 the tile loops would step by nothing and never reach their ends of
// 10, so the picture has to be left out before they start.
TEST(BackgroundPainting, PictureWithoutAreaPaintsOnlyTheColour) {
  Bitmap target(10, 10);
  platform::gfx::Canvas canvas(target);
  Bitmap empty;
  PaintBackground(canvas, Rect{0, 0, 10, 10}, 0, 0x123456, 0, 0, nullptr, &empty, 10, 10, 0);
  canvas.FlushWorkingCopy();
  EXPECT_EQ(Rgb(target, 5, 5), 0x123456u);
}

TEST_F(ViewerTest, BackgroundColourFillsThePanel) {
  viewer->ShowHtmlText("<body bgcolor=\"#102030\">", "");
  const Bitmap shot = Render();
  EXPECT_EQ(Rgb(shot, 5, 5), 0x302010u);
  EXPECT_EQ(Rgb(shot, shot.Width() - 1, shot.Height() - 1), 0x302010u);
}

TEST_F(ViewerTest, OnePixelWideBackgroundIsStretchedThenTiled) {
  // A 1 x 50 picture: left half of its rows blue, the rest white.
  std::vector<std::uint32_t> px(50);
  for (int y = 0; y < 50; ++y) px[static_cast<std::size_t>(y)] = y < 25 ? 0xFF0000 : 0xFFFFFF;
  folder.Write("strip.bmp", viewer_test::BmpFile(1, 50, px));
  viewer->ShowHtmlText("<body background=\"strip.bmp\" style=\"margin:0\">", folder.Name("p.htm"));
  ASSERT_NE(viewer->Document()->BackgroundBitmap, nullptr);
  const Bitmap shot = Render();
  // All columns must agree, though the picture has only one; row 60 is row 10 of the second tile
  // down (60 - 50).
  for (int x : {0, 99, 100, 250, 370}) {
    EXPECT_EQ(Rgb(shot, x, 10), 0xFF0000u) << x;
    EXPECT_EQ(Rgb(shot, x, 40), 0xFFFFFFu) << x;
    EXPECT_EQ(Rgb(shot, x, 60), 0xFF0000u) << x;
  }
}

// Tile rows 0 to 9 are red and 10 to 19 green. After scrolling by 5, panel row 7 shows tile row
// 12, green, when the picture moves along, and tile row 7, red, when it is fixed. Panel row 2 is
// red both ways.
TEST_F(ViewerTest, FixedBackgroundStaysWhileScrolling) {
  std::vector<std::uint32_t> px(20 * 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) px[static_cast<std::size_t>(y * 20 + x)] = y < 10 ? 0x0000FF : 0x00FF00;
  folder.Write("tile.bmp", viewer_test::BmpFile(20, 20, px));
  for (bool fixed : {false, true}) {
    const std::string attach = fixed ? "background-attachment:fixed;" : "";
    viewer->ShowHtmlText("<body style=\"margin:0;background-image:url(tile.bmp);" + attach + "\">" +
                             "<div style=\"height:3000px\"></div>",
                         folder.Name("p.htm"));
    viewer->SetDocTop(5);
    const Bitmap shot = Render();
    EXPECT_EQ(viewer->FixedBackground, fixed);
    // Scrolled by 5: the red half of the first row shows 5 rows fewer.
    EXPECT_EQ(Rgb(shot, 3, 2), 0x0000FFu);
    EXPECT_EQ(Rgb(shot, 3, 7), fixed ? 0x0000FFu : 0x00FF00u) << fixed;
  }
}

// An exception from the document's handler must end inside the paint: no message box appears, the
// off-screen canvas pointer is null again, and the panel can paint once the normal handler is
// back.
TEST_F(ViewerTest, APaintThatFailsIsSkippedAndTheProgramGoesOn) {
  viewer->ShowHtmlText("<body bgcolor=\"#00FF00\">x", "");
  int boxes = 0;
  platform::ui::SetMessageBoxHook([&](platform::ui::TWinControl*, const std::u16string&, const std::u16string&,
                                      unsigned) {
    ++boxes;
    return platform::ui::IDOK;
  });
  int calls = 0;
  viewer->PaintPanel()->OnPaintDocument = [&](platform::gfx::Canvas&) {
    ++calls;
    throw std::runtime_error("Out of Resources");
  };
  viewer->PaintPanel()->Repaint();
  Pump();
  EXPECT_GE(calls, 1);
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(viewer->PaintPanel()->OffscreenCanvas, nullptr);
  // The next paint works again.
  viewer->PaintPanel()->OnPaintDocument = [&](platform::gfx::Canvas& c) { viewer->PaintDocument(c); };
  EXPECT_EQ(Rgb(Render(), 5, 5), 0x00FF00u);
}

// A GetPalette call repaints the page whatever it returns: the count goes to 1 at 24 bits and to 2
// at 8 bits, with no Pump between. The counting handler goes in after the first Pump, so paints
// still waiting from loading are not counted.
TEST_F(ViewerTest, PaletteAnswerAndWindowPaintRepaintThePage) {
  viewer->ShowHtmlText("<body bgcolor=\"#00FF00\">x", "");
  Pump();
  int paints = 0;
  viewer->PaintPanel()->OnPaintDocument = [&](platform::gfx::Canvas& c) {
    ++paints;
    viewer->PaintDocument(c);
  };
  EXPECT_EQ(viewer->GetPalette(), nullptr);  // no palette on a 24-bit display
  EXPECT_EQ(paints, 1);
  {
    platform::gfx::ScopedDisplayDepth palette(8);
    const platform::gfx::Palette* answer = viewer->GetPalette();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer, SharedPalette());
    EXPECT_EQ(answer->Count(), 256);
  }
  EXPECT_EQ(paints, 2);
  viewer->PaintWindow();
  EXPECT_GT(paints, 2);
}

// --- scroll bars -----------------------------------------------------------------

TEST_F(ViewerTest, NoBarsForAPageThatFits) {
  viewer->ShowHtmlText("<p>short", "");
  EXPECT_FALSE(viewer->VScrollBar()->Visible());
  EXPECT_FALSE(viewer->HScrollBar()->Visible());
  EXPECT_EQ(viewer->PaintPanel()->Width(), 398);
  EXPECT_EQ(viewer->PaintPanel()->Height(), 298);
  // With this option the bar stays in view for a page that fits: disabled, yet taking VBarWidth
  // from the panel.
  viewer->SethtOptions(viewer->htOptions() | htShowVScroll);
  viewer->ShowHtmlText("<p>short", "");
  EXPECT_TRUE(viewer->VScrollBar()->Visible());
  EXPECT_FALSE(viewer->VScrollBar()->Enabled());
  EXPECT_EQ(viewer->PaintPanel()->Width(), 398 - viewer->VBarWidth);
}

// The panel is 398 wide without bars, so 370 leaves 28 pixels and 388 only 10. The vertical bar
// fits into the first gap but not the second, where its width forces the horizontal bar too.
TEST_F(ViewerTest, BarRulesAndRanges) {
  // Taller than the panel and narrow enough beside the bar: vertical only.
  viewer->ShowHtmlText("<body style=\"margin:0\"><div style=\"width:370px;height:1000px\">x</div>", "");
  EXPECT_TRUE(viewer->VScrollBar()->Visible());
  EXPECT_FALSE(viewer->HScrollBar()->Visible());
  // 10 pixels narrower than the panel: too wide once the bar takes its width.
  viewer->ShowHtmlText("<body style=\"margin:0\"><div style=\"width:388px;height:1000px\">x</div>", "");
  EXPECT_TRUE(viewer->VScrollBar()->Visible());
  EXPECT_TRUE(viewer->HScrollBar()->Visible());
  // Very wide: the horizontal range stops at 6000.
  viewer->ShowHtmlText("<body style=\"margin:0\"><div style=\"width:8000px\">x</div>", "");
  EXPECT_EQ(viewer->DocWidth, 6000);
  EXPECT_EQ(viewer->HScrollBar()->Max(), 6000);
  // No bars at all.
  viewer->SetScrollBars(TScrollStyle::ssNone);
  EXPECT_FALSE(viewer->VScrollBar()->Visible());
  EXPECT_FALSE(viewer->HScrollBar()->Visible());
}

TEST_F(ViewerTest, VerticalRangeCoversTallDocuments) {
  viewer->ShowHtmlText("<body style=\"margin:0\"><div style=\"height:100000px\"></div>", "");
  T32ScrollBar* bar = viewer->VScrollBar();
  const int panel = viewer->PaintPanel()->Height();
  EXPECT_EQ(bar->Max32, viewer->DocHeight);
  // Page32 is one more than the panel, so the last position is Max32 - Page32 + 1: for a height of
  // 100000 and a panel of 298, 100000 - 299 + 1 = 99702.
  EXPECT_EQ(bar->Page32, panel + 1);
  EXPECT_EQ(bar->MaxPosition(), viewer->DocHeight - panel);
  bar->ScrollAction(platform::ui::TScrollCode::scBottom);
  EXPECT_EQ(viewer->DocTop(), viewer->DocHeight - panel);
  // 70000 does not fit in 16 bits, so a position cut to that size would show here.
  bar->ScrollAction(platform::ui::TScrollCode::scTrack, 70000);
  EXPECT_EQ(viewer->DocTop(), 70000);
  EXPECT_EQ(viewer->Document()->YOffset, 70000);
  bar->ScrollAction(platform::ui::TScrollCode::scLineUp);
  EXPECT_EQ(viewer->DocTop(), 70000 - 16);
}

TEST_F(ViewerTest, KeysAndWheelWithRealEvents) {
  viewer->ShowHtmlText(viewer_test::TallPage(100, 30), "");
  const int panel = viewer->PaintPanel()->Height();
  const int last = viewer->DocHeight - panel;
  viewer->SetFocus();
  Pump();
  QWidget* w = viewer->Widget();
  struct Step {
    Qt::Key key;
    int expected;
  };
  // Each key starts where the one before left off, so the order matters. A line is 16 pixels, and
  // a page is the panel's height less one line: for a panel of 298 the first four steps give 16,
  // 32, 314 and 298. The keys after End and Home must not move past either limit.
  const std::vector<Step> steps = {
      {Qt::Key_Down, 16},  {Qt::Key_Down, 32},     {Qt::Key_PageDown, 32 + panel - 16}, {Qt::Key_Up, 16 + panel - 16},
      {Qt::Key_End, last}, {Qt::Key_Down, last},   {Qt::Key_PageDown, last},            {Qt::Key_Home, 0},
      {Qt::Key_Up, 0},     {Qt::Key_PageUp, 0},
  };
  for (const Step& s : steps) {
    QTest::keyClick(w, s.key);
    Pump();
    EXPECT_EQ(viewer->DocTop(), s.expected) << s.key;
  }
  // The wheel: 3 lines of 16 pixels per notch.
  auto wheel = [&](int delta) {
    const QPoint at(50, 50);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewer->PaintPanel()->Widget(), &e);
    Pump();
  };
  // The last key left the page at 0. One notch (120) down gives 3 * 16 = 48; of the two notches
  // up, the second would pass the top and is held at 0.
  wheel(-120);
  EXPECT_EQ(viewer->DocTop(), 48);
  wheel(120);
  wheel(120);
  EXPECT_EQ(viewer->DocTop(), 0);
}

// A step is 15 pixels: right gives 15, the first left 0, and the second is held at 0. A position
// far beyond the page is cut to the bar's MaxPosition.
TEST_F(ViewerTest, LeftAndRightMoveTheHorizontalPosition) {
  viewer->ShowHtmlText("<body style=\"margin:0\"><div style=\"width:1000px\">x</div>", "");
  ASSERT_TRUE(viewer->HScrollBar()->Visible());
  std::uint16_t right = platform::ui::vk::VK_RIGHT, left = platform::ui::vk::VK_LEFT;
  viewer->KeyDown(right, 0);
  EXPECT_EQ(viewer->DocLeft(), 15);
  viewer->KeyDown(left, 0);
  viewer->KeyDown(left, 0);
  EXPECT_EQ(viewer->DocLeft(), 0);
  viewer->SetDocLeft(100000);
  EXPECT_EQ(viewer->DocLeft(), viewer->HScrollBar()->MaxPosition());
}

// Scrolling one line must leave the same picture as painting the whole panel anew. The first
// Repaint and Pump paint the page at the top before the key moves it.
TEST_F(ViewerTest, ScrolledPixelsMatchAFreshPaint) {
  viewer->ShowHtmlText(viewer_test::TallPage(100, 30), "");
  viewer->PaintPanel()->Repaint();
  Pump();
  std::uint16_t down = platform::ui::vk::VK_DOWN;
  viewer->KeyDown(down, 0);
  Pump();
  EXPECT_EQ(viewer->DocTop(), 16);
  const QImage shown = viewer->PaintPanel()->Widget()->grab().toImage();
  const Bitmap fresh = Render();
  int differ = 0;
  // QImage holds red in the third byte and Bitmap in the lowest, so red and blue change places
  // before the comparison: 0x302010 becomes 0x102030. Counting the differences gives one failure
  // instead of one for every pixel.
  for (int y = 0; y < fresh.Height(); ++y)
    for (int x = 0; x < fresh.Width(); ++x)
      if ((shown.pixel(x, y) & 0xFFFFFF) != (((fresh.Pixel(x, y) & 0xFF) << 16) | (fresh.Pixel(x, y) & 0xFF00) |
                                               ((fresh.Pixel(x, y) >> 16) & 0xFF)))
        ++differ;
  EXPECT_EQ(differ, 0);
}
