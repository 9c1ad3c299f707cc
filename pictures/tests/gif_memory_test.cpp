// What an animation holds, and makes on the way, for each of its frames: a
// GIF of very many small frames is decoded frame by frame into its strip,
// keeping a few bytes of each frame and making no allocation per frame.
// Allocations are counted on the test's own thread, through the sanitizers'
// allocation hooks in their builds and through a replaced operator new in
// the others.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "pictures/animated_gif.h"
#include "pictures/tests/support/gif_writer.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GIF_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define GIF_TEST_SANITIZED 1
#endif
#endif

namespace {

thread_local bool t_countingGifAllocations = false;
thread_local long t_gifAllocations = 0;

void CountGifAllocation() {
  if (t_countingGifAllocations) ++t_gifAllocations;
}

}  // namespace

#ifdef GIF_TEST_SANITIZED
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                          void (*onFree)(const volatile void*));
namespace {
void OnGifMalloc(const volatile void*, std::size_t) { CountGifAllocation(); }
void OnGifFree(const volatile void*) {}
const bool g_gifHooked = __sanitizer_install_malloc_and_free_hooks(OnGifMalloc, OnGifFree) != 0;
}  // namespace
#else
namespace {
const bool g_gifHooked = true;
}  // namespace
void* operator new(std::size_t size) {
  CountGifAllocation();
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

using namespace pictures::testing;

// 20,000 frames of one pixel on a one-pixel screen, each with its graphic
// control (a delay) and the last ones transparent: decoded with a fixed
// number of allocations, whatever the number of frames, into a strip of a
// pixel per frame and a list of 16 bytes per frame.
TEST(GifMemory, ManySmallFramesKeepAFewBytesEach) {
  ASSERT_TRUE(g_gifHooked);
  constexpr int kFrames = 20000;
  GifParts parts;
  parts.globalTable = {0x0000FF, 0x00FF00};
  for (int i = 0; i < kFrames; ++i) {
    GifFrame frame;
    frame.minCodeSize = 2;
    frame.pixels = {static_cast<std::uint8_t>(i % 2)};
    frame.graphicControl = true;
    frame.delay = 5;
    frame.transparent = i >= kFrames - 2 ? 0 : -1;
    parts.frames.push_back(frame);
  }
  const Bytes data = MakeGif(parts);

  t_gifAllocations = 0;
  t_countingGifAllocations = true;
  bool still = true;
  std::unique_ptr<TGIFImage> image = GifImageFromStream(data, still);
  t_countingGifAllocations = false;
  ASSERT_NE(image, nullptr);
  EXPECT_LE(t_gifAllocations, 100);

  EXPECT_FALSE(still);
  EXPECT_EQ(image->FrameCount, kFrames);
  EXPECT_EQ(image->FrameList.capacity(), static_cast<std::size_t>(kFrames));
  EXPECT_EQ(image->FrameList.back().Delay, 50);
  ASSERT_TRUE(image->FrameStrip);
  EXPECT_EQ(image->FrameStrip->Width(), kFrames);
  EXPECT_TRUE(image->HasTransparency);
  // The strip's colours and mask as the frames gave them: the frame before
  // the last is transparent where its pixel has index 0, and its picture is
  // then the previous frame's (index 1, green).
  const platform::gfx::Bitmap& mask = *image->FrameStrip->StripMask;
  EXPECT_EQ(image->FrameStrip->Pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image->FrameStrip->Pixel(kFrames - 2, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_NE(mask.Pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
