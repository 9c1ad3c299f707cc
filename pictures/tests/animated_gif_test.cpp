/*
 * Builds small GIF files in memory, loads them and compares frames, timing and pixels with values
 * worked out by hand. Animation describes the frames and has MakeGif encode them, Load decodes the
 * bytes, and the tests then play, select or draw the result. Time is a plain counter that the
 * fixture installs as the animation clock, so a test moves it forward itself and then calls
 * AdvanceAnimation. Playing is switched on before the counter moves, so that the first delay is
 * measured from a known time.
 */
#include "pictures/animated_gif.h"

#include <gtest/gtest.h>

#include "pictures/tests/support/gif_writer.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"

namespace gfx = platform::gfx;
using namespace pictures::testing;

namespace {

std::uint32_t g_now = 0;
std::uint32_t FakeClock() { return g_now; }

class AnimatedGif : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter is global and tests leave it at different values, so each one starts again from
    // 1000.
    g_now = 1000;
    SetAnimationClock(&FakeClock);
  }
  void TearDown() override { SetAnimationClock(nullptr); }
};

const gfx::Color kRed = gfx::MakeColor(255, 0, 0), kGreen = gfx::MakeColor(0, 255, 0),
                 kBlue = gfx::MakeColor(0, 0, 255), kWhite = gfx::MakeColor(255, 255, 255);

// Frames of 2x2 pixels, one colour each (index i + 1), delays in hundredths.
Bytes Animation(int frames, int loopCount, std::vector<int> delays = {}, int transparent = -1) {
  GifParts p;
  p.width = 2;
  p.height = 2;
  p.globalTable = {0, kRed, kGreen, kBlue};
  p.loopCount = loopCount;
  for (int i = 0; i < frames; ++i) {
    GifFrame f;
    f.width = f.height = 2;
    f.minCodeSize = 2;
    f.pixels = Bytes(4, static_cast<std::uint8_t>(i % 3 + 1));
    // Only the last pixel of the first frame, at (1, 1), takes the transparent index; later frames
    // declare the index without using it. With -1 no pixel is changed.
    if (transparent >= 0 && i == 0) f.pixels[3] = static_cast<std::uint8_t>(transparent);
    f.transparent = transparent;
    // A frame without a delay of its own gets 10 hundredths, which is 100 ms.
    f.delay = i < static_cast<int>(delays.size()) ? delays[static_cast<std::size_t>(i)] : 10;
    f.graphicControl = true;
    p.frames.push_back(f);
  }
  return MakeGif(p);
}

std::unique_ptr<TGIFImage> Load(const Bytes& data, bool* stillOut = nullptr) {
  bool still = false;
  auto image = GifImageFromStream(data, still);
  if (stillOut) *stillOut = still;
  return image;
}

// Steps the clock in 10 ms ticks until the animation stops; counts the
// frames shown after the first.
int CountSteps(TGIFImage& gif, int limit = 1000) {
  int steps = 0;
  gif.SetPlaying(true);
  for (int i = 0; i < limit && gif.IsPlaying; ++i) {
    g_now += 10;
    const int before = gif.CurrentFrame;
    gif.AdvanceAnimation(nullptr);
    if (gif.CurrentFrame != before) ++steps;
  }
  return steps;
}

TEST_F(AnimatedGif, ReadsFramesAndProperties) {
  bool still = false;
  auto gif = Load(Animation(3, -1, {0, 2, 5}), &still);
  ASSERT_TRUE(gif);
  EXPECT_FALSE(still);
  EXPECT_TRUE(gif->IsAnimated);
  EXPECT_EQ(gif->FrameCount, 3);
  EXPECT_EQ(gif->PictureWidth, 2);
  EXPECT_EQ(gif->PictureHeight, 2);
  EXPECT_EQ(gif->PlayCount, 1);
  EXPECT_FALSE(gif->HasTransparency);
  ASSERT_EQ(gif->FrameList.size(), 3u);
  // Hundredths become milliseconds with a floor of 30: 0 and 2 (20 ms) both end at 30, while 5
  // gives 50.
  EXPECT_EQ(gif->FrameList[0].Delay, 30);
  EXPECT_EQ(gif->FrameList[1].Delay, 30);
  EXPECT_EQ(gif->FrameList[2].Delay, 50);
  EXPECT_EQ(gif->FrameStrip->Width(), 6);
  // Frames lie side by side in the strip, so x = 4 is the left column of the third frame, after
  // two frames of 2 pixels.
  EXPECT_EQ(gif->FrameStrip->Pixel(4, 1), kBlue);
  EXPECT_FALSE(gif->FrameStrip->UsesMask);

  auto single = Load(Animation(1, -1), &still);
  ASSERT_TRUE(single);
  EXPECT_TRUE(still);
  EXPECT_FALSE(single->IsAnimated);

  EXPECT_FALSE(Load(Bytes{'G', 'I', 'F'}, &still));
  // Load starts its own flag at false, so this true was set by the failed load and is not left
  // over from the single frame above.
  EXPECT_TRUE(still);
  EXPECT_FALSE(GifImageFromFile("no such picture.gif", still));
}

TEST_F(AnimatedGif, PlayCounts) {
  // No loop block: one play, stopping on the last frame.
  auto once = Load(Animation(3, -1));
  EXPECT_EQ(CountSteps(*once), 2);
  EXPECT_EQ(once->CurrentFrame, 3);
  EXPECT_FALSE(once->IsPlaying);

  // Loop count 2: three plays.
  auto thrice = Load(Animation(3, 2));
  EXPECT_EQ(thrice->PlayCount, 3);
  // The first play begins on frame 1 and needs two steps to reach frame 3; each later play adds
  // the step back to frame 1, making three.
  EXPECT_EQ(CountSteps(*thrice), 2 + 3 + 3);
  EXPECT_EQ(thrice->CurrentFrame, 3);

  // Loop count 0: forever.
  auto forever = Load(Animation(3, 0));
  EXPECT_EQ(forever->PlayCount, 0);
  EXPECT_EQ(CountSteps(*forever, 300), 30);  // 100 ms delays over 3000 ms
  EXPECT_TRUE(forever->IsPlaying);
}

TEST_F(AnimatedGif, FrameDelaysAndClockWrapAround) {
  auto gif = Load(Animation(3, 0, {1, 5, 0}));
  gif->SetPlaying(true);
  EXPECT_EQ(gif->StepDelay, 30u);
  g_now += 29;
  gif->AdvanceAnimation(nullptr);
  EXPECT_EQ(gif->CurrentFrame, 1);
  g_now += 1;
  gif->AdvanceAnimation(nullptr);
  EXPECT_EQ(gif->CurrentFrame, 2);
  EXPECT_EQ(gif->StepDelay, 50u);

  // The millisecond counter wraps: 0xFFFFFFF0 to 0x00000030 is 64 ms.
  gif->LastStepTime = 0xFFFFFFF0u;
  // From 0xFFFFFFF0 to 0x21 is 49 ms, one short of frame 2's delay of 50. The elapsed time has to
  // be taken modulo 2^32, as a plain comparison would put the present before the last step.
  g_now = 0x00000021u;
  gif->AdvanceAnimation(nullptr);
  EXPECT_EQ(gif->CurrentFrame, 2);
  g_now = 0x00000030u;
  gif->AdvanceAnimation(nullptr);
  EXPECT_EQ(gif->CurrentFrame, 3);

  // A still picture never starts its clock.
  auto still = Load(Animation(1, -1));
  still->SetPlaying(true);
  g_now += 1000;
  still->AdvanceAnimation(nullptr);
  EXPECT_EQ(still->CurrentFrame, 1);
}

TEST_F(AnimatedGif, SelectFrameWrapsAround) {
  auto gif = Load(Animation(3, 0));
  // Frames count from 1, so 0 is one before the first and 4 one past the last.
  gif->SelectFrame(0);
  EXPECT_EQ(gif->CurrentFrame, 3);
  gif->SelectFrame(4);
  EXPECT_EQ(gif->CurrentFrame, 1);
  gif->SelectFrame(2);
  EXPECT_EQ(gif->CurrentFrame, 2);
  EXPECT_FALSE(gif->IsPlaying);
}

TEST_F(AnimatedGif, AdvanceInvalidatesTheDrawnRectangle) {
  auto gif = Load(Animation(2, 0));
  gfx::Bitmap target(20, 20, gfx::PixelFormat::Bit24);
  gif->DrawCurrentFrame(target.GetCanvas(), 3, 4, 10, 6);
  // Right and bottom are position plus size: 3 + 10 and 4 + 6. The draw has to come before the
  // step, because the callback receives the rectangle stored here.
  EXPECT_EQ(gif->DrawnRect, (gfx::Rect{3, 4, 13, 10}));
  std::vector<gfx::Rect> invalidated;
  gif->SetPlaying(true);
  g_now += 100;
  gif->AdvanceAnimation([&](const gfx::Rect& r) { invalidated.push_back(r); });
  ASSERT_EQ(invalidated.size(), 1u);
  EXPECT_EQ(invalidated[0], (gfx::Rect{3, 4, 13, 10}));
}

TEST_F(AnimatedGif, SharingCopies) {
  auto source = Load(Animation(3, 0));
  source->SelectFrame(3);
  source->SetPlaying(true);
  auto copy = source->CreateShared();
  // Position and playing state are the copy's own: it starts stopped on frame 1 although the
  // source is playing and was set to frame 3.
  EXPECT_EQ(copy->CurrentFrame, 1);
  EXPECT_FALSE(copy->IsPlaying);
  EXPECT_TRUE(copy->SharesStrip);
  EXPECT_EQ(copy->FrameStrip, source->FrameStrip);
  EXPECT_EQ(copy->FrameList.size(), 3u);

  // Freeing a copy leaves the source's strip intact; freeing the source
  // (a cache cleared early) leaves the copy drawing the same pixels.
  copy.reset();
  EXPECT_EQ(source->FrameStrip->Pixel(0, 0), kRed);
  auto second = source->CreateShared();
  source.reset();
  gfx::Bitmap target(2, 2, gfx::PixelFormat::Bit24);
  second->SelectFrame(2);
  second->DrawCurrentFrame(target.GetCanvas(), 0, 0, 2, 2);
  EXPECT_EQ(target.Pixel(1, 1), kGreen);
}

TEST_F(AnimatedGif, DrawingStretchesTheCurrentFrameThroughItsMask) {
  auto gif = Load(Animation(2, 0, {}, 0));
  ASSERT_TRUE(gif);
  EXPECT_TRUE(gif->HasTransparency);
  EXPECT_TRUE(gif->FrameStrip->UsesMask);
  gfx::Bitmap target(4, 4, gfx::PixelFormat::Bit24);
  // The first frame is red but for its transparent pixel, so a target pixel that is still white
  // was left alone by the drawing.
  target.Fill(kWhite);
  gif->DrawCurrentFrame(target.GetCanvas(), 0, 0, 4, 4);
  EXPECT_EQ(target.Pixel(0, 0), kRed);
  EXPECT_EQ(target.Pixel(3, 3), kWhite);  // the transparent pixel, stretched 2x
  EXPECT_EQ(target.Pixel(2, 2), kWhite);

  // Invisible: the rectangle is recorded, nothing is drawn.
  gfx::Bitmap other(4, 4, gfx::PixelFormat::Bit24);
  other.Fill(kWhite);
  gif->IsVisible = false;
  gif->DrawCurrentFrame(other.GetCanvas(), 1, 1, 2, 2);
  EXPECT_EQ(gif->DrawnRect, (gfx::Rect{1, 1, 3, 3}));
  EXPECT_EQ(other.Pixel(1, 1), kWhite);
}

TEST_F(AnimatedGif, StretchModeFollowsTheDisplayDepth) {
  auto gif = Load(Animation(2, 0));
  gfx::Bitmap target(4, 4, gfx::PixelFormat::Bit24);
  {
    gfx::ScopedDisplayDepth depth(8);
    gif->DrawCurrentFrame(target.GetCanvas(), 0, 0, 4, 4);
    EXPECT_EQ(target.GetCanvas().GetStretchBltMode(), gfx::StretchMode::Halftone);
  }
  // The same canvas still holds Halftone from the draw above, so this passes only if the second
  // draw sets the mode anew.
  gif->DrawCurrentFrame(target.GetCanvas(), 0, 0, 4, 4);
  EXPECT_EQ(target.GetCanvas().GetStretchBltMode(), gfx::StretchMode::ColorOnColor);
}

TEST_F(AnimatedGif, FrameBitmapsAndMasks) {
  auto gif = Load(Animation(3, 0, {}, 0));
  const gfx::Bitmap& first = gif->FirstFrameBitmap();
  EXPECT_EQ(first.Width(), 2);
  EXPECT_EQ(first.Pixel(0, 0), kRed);
  // The bitmap itself is not marked transparent; its mask tells the pixels apart, white for
  // transparent and black for opaque.
  EXPECT_FALSE(first.Transparent());
  const gfx::Bitmap* mask = gif->FirstFrameMask();
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->Width(), 2);
  EXPECT_EQ(mask->Pixel(1, 1), kWhite);
  EXPECT_EQ(mask->Pixel(0, 0), gfx::kBlack);

  gif->SelectFrame(2);
  EXPECT_EQ(gif->CurrentFrameBitmap().Pixel(0, 0), kGreen);
  // This pixel was transparent in frame 1, but frame 2 paints it green, so its mask has to be
  // black there.
  EXPECT_EQ(gif->CurrentFrameBitmap().Pixel(1, 1), kGreen);
  ASSERT_NE(gif->CurrentFrameMask(), nullptr);
  EXPECT_EQ(gif->CurrentFrameMask()->Pixel(1, 1), gfx::kBlack);

  auto opaque = Load(Animation(2, 0));
  EXPECT_EQ(opaque->FirstFrameMask(), nullptr);
  EXPECT_EQ(opaque->CurrentFrameMask(), nullptr);
}

}  // namespace

TEST_F(AnimatedGif, FramesCutAtAnyBitOfTheMask) {
  // A 3 x 2 screen and five 1 x 1 frames, each put back to the background
  // before the next: frame k shows one opaque pixel at its own place. The
  // 1-bit mask strip is 15 pixels wide, so most frames start inside a byte
  // and frame 3 crosses into the second one.
  GifParts p;
  p.width = 3;
  p.height = 2;
  p.globalTable = {0, kRed, kGreen, kBlue};
  const int places[5][2] = {{0, 0}, {1, 1}, {2, 0}, {0, 1}, {2, 1}};
  for (const auto& place : places) {
    GifFrame f;
    f.left = place[0];
    f.top = place[1];
    f.minCodeSize = 2;
    f.pixels = {2};
    f.graphicControl = true;
    f.transparent = 0;
    // Without this disposal the earlier pixels would stay on the screen, and the third frame, say,
    // would have three opaque pixels instead of one.
    f.disposal = 2;
    p.frames.push_back(f);
  }
  auto gif = Load(MakeGif(p));
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->FrameCount, 5);
  for (int k = 0; k < 5; ++k) {
    gif->SelectFrame(k + 1);
    // For k = 2 the frame takes strip columns 6 to 8, so its last column is the first bit of the
    // second mask byte.
    const gfx::Bitmap& frame = gif->CurrentFrameBitmap();
    const gfx::Bitmap* mask = gif->CurrentFrameMask();
    ASSERT_NE(mask, nullptr);
    ASSERT_EQ(mask->Width(), 3);
    ASSERT_EQ(mask->Height(), 2);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        const bool own = x == places[k][0] && y == places[k][1];
        EXPECT_EQ(mask->Pixel(x, y), own ? gfx::kBlack : kWhite) << "frame " << k << " at " << x << "," << y;
        if (own) {
          EXPECT_EQ(frame.Pixel(x, y), kGreen) << "frame " << k;
        }
      }
    }
  }
}
