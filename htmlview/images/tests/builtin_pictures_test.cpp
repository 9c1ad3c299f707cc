/*
 * Checks the display depth the viewer settles on at start-up, then the small pictures and cursors
 * it draws with. InitPictureState changes the process-wide depth and the shared palette, so the
 * tests that call it do so under a ScopedDisplayDepth. The pictures and cursors come from accessor
 * functions and are checked by size, format and a few telling pixels.
 */
#include "htmlview/images/builtin_pictures.h"

#include <gtest/gtest.h>

#include "pictures/display_palette.h"
#include "platform/gfx/colors.h"

namespace gfx = platform::gfx;

namespace {

TEST(BuiltinPictures, StartUpTakesTheDepthFromTheScreen) {
  gfx::ScopedDisplayDepth keep(24);
  struct Case {
    int screen, depth;
    bool palette;
  };
  // Above 8 bits the result is 24, 8 keeps 8 and brings the shared palette, and below 8 it is 4.
  // The 4-bit case follows the 8-bit one, so a repeated start-up must also drop the palette made
  // before.
  for (const Case& c : {Case{32, 24, false}, Case{24, 24, false}, Case{16, 24, false}, Case{15, 24, false},
                        Case{8, 8, true}, Case{4, 4, false}, Case{1, 4, false}}) {
    SCOPED_TRACE(c.screen);
    InitPictureState(c.screen);
    EXPECT_EQ(DisplayColorDepth(), c.depth);
    EXPECT_EQ(gfx::DisplayDepth(), c.depth);  // device bitmaps as before on 16 and 32 bits
    EXPECT_EQ(SharedPalette() != nullptr, c.palette);
  }
}

TEST(BuiltinPictures, PlaceholdersAndMarker) {
  gfx::ScopedDisplayDepth keep(24);
  InitPictureState(24);
  for (const gfx::Bitmap* b : {&PendingImagePicture(), &BrokenImagePicture()}) {
    EXPECT_EQ(b->Width(), 16);
    EXPECT_EQ(b->Height(), 16);
    EXPECT_EQ(b->Format(), gfx::PixelFormat::Bit4);
  }
  const gfx::Bitmap& mask = BrokenImageMask();
  EXPECT_TRUE(mask.Monochrome());
  EXPECT_EQ(mask.Width(), 16);
  EXPECT_EQ(mask.Pixel(15, 15), gfx::kWhite);  // transparent corner
  EXPECT_EQ(mask.Pixel(3, 3), gfx::kBlack);
  EXPECT_EQ(BrokenImagePicture().Pixel(2, 3), gfx::MakeColor(255, 0, 0));
  // The marker is empty, so its pixels cannot identify it; callers can only compare its address,
  // which must stay the same between calls.
  EXPECT_EQ(&DeferredImageMarker(), &DeferredImageMarker());
  EXPECT_TRUE(DeferredImageMarker().empty());
}

TEST(BuiltinPictures, CursorsWithTheirHotSpots) {
  const auto& cursors = ViewerCursors();
  ASSERT_EQ(cursors.size(), 5u);
  const int hot[5][2] = {{13, 9}, {15, 12}, {15, 15}, {15, 15}, {15, 15}};
  for (std::size_t i = 0; i < 5; ++i) {
    const ViewerCursor& c = cursors[i];
    EXPECT_EQ(c.Number, static_cast<int>(i) + 1);
    EXPECT_EQ(c.HotX, hot[i][0]);
    EXPECT_EQ(c.HotY, hot[i][1]);
    EXPECT_EQ(c.AndMask.Width(), 32);
    EXPECT_EQ(c.XorMask.Height(), 32);
    // The hot spot lies on the drawn shape.
    EXPECT_EQ(c.AndMask.Pixel(c.HotX, c.HotY), gfx::kBlack) << i;
    EXPECT_EQ(c.AndMask.Pixel(0, 31), gfx::kWhite) << i;
  }
  // The panning cursors differ in their arrows.
  EXPECT_EQ(cursors[3].AndMask.Pixel(15, 5), gfx::kBlack);
  // Pixel (15, 25) is below the hot spot: the fourth cursor has nothing there, the fifth an arrow.
  EXPECT_EQ(cursors[3].AndMask.Pixel(15, 25), gfx::kWhite);
  EXPECT_EQ(cursors[4].AndMask.Pixel(15, 25), gfx::kBlack);
}

}  // namespace
