// The inputs the fuzzer saved for running too long, replayed against the
// work the decoders keep count of rather than against a clock: LZW codes read
// and colours put out stay within what the data and the frames allow, and
// an animation's frames are composed and cut out of its strip by rows, with
// no pixel read or written one at a time. A fix undone shows here at once,
// in every build, where a time limit sees it only on a slow machine.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

#include "pictures/animated_gif.h"
#include "pictures/gif_decoder.h"
#include "pictures/tests/support/test_files.h"
#include "platform/gfx/bitmap.h"

using pictures::testing::ListFiles;
using pictures::testing::ReadFileBytes;

namespace {

const std::string kGifInputs = PROJECT_ROOT_DIR "/pictures/tests/fuzz/gif/crashers/";

// The frames the fuzz harness composes: strips of at most this many pixels.
constexpr std::int64_t kComposedPixels = std::int64_t{4} << 20;

TEST(SavedSlowInputs, GifWorkStaysWithinTheInput) {
  int replayed = 0;
  for (const std::string& name : ListFiles(kGifInputs, "")) {
    if (name.rfind("timeout-", 0) != 0) continue;
    SCOPED_TRACE(name);
    ++replayed;
    const std::vector<std::uint8_t> data = ReadFileBytes(kGifInputs + name);
    ASSERT_FALSE(data.empty());

    // Decoding: a code takes at least two bits of the data, and no frame puts
    // out more than its pixels and one more string.
    TGif gif;
    try {
      gif.ReadGif(data);
    } catch (const std::exception&) {
    }
    std::int64_t framePixels = 0;
    for (int i = 0; i < gif.FrameCount(); ++i)
      framePixels += static_cast<std::int64_t>(gif.FrameWidth(i)) * gif.FrameHeight(i) + 4096;
    const std::int64_t frames = std::max(1, gif.FrameCount());
    EXPECT_LE(gif.Work().codes, static_cast<std::int64_t>(data.size()) * 4 + 2 * frames);
    EXPECT_LE(gif.Work().colors, framePixels + 4096);

    // Composing and cutting, as the harness does, by rows.
    if (static_cast<std::int64_t>(gif.ScreenWidth()) * gif.ScreenHeight() * frames > kComposedPixels) continue;
    const std::uint64_t before = platform::gfx::Bitmap::SinglePixelAccesses();
    bool still = true;
    std::unique_ptr<TGIFImage> image = GifImageFromStream(data, still);
    if (!image) continue;
    image->FirstFrameBitmap();
    image->FirstFrameMask();
    for (int frame : {2, image->FrameCount}) {
      image->SelectFrame(frame);
      image->CurrentFrameBitmap();
      image->CurrentFrameMask();
    }
    EXPECT_EQ(platform::gfx::Bitmap::SinglePixelAccesses() - before, 0u);
  }
  EXPECT_GE(replayed, 7);
}

}  // namespace
