// Fuzz harness: a GIF file read the way a page's picture is read: every frame
// decoded and composed into the animation's strip with its mask, then the
// first, second and last frames cut out of the strip as the animation shows
// them (one at a time, a frame's delay apart: all of them at once would
// charge a whole animation loop to one input).
//
// A strip costs its declared size (screen times frames) whatever the data,
// up to the pixel limit of a picture, and under the sanitizers the largest
// take seconds to fill; the benchmark measures those. Here a strip of more
// than 4 million pixels is only read, not composed, so the fuzzer's time
// limit catches costs beyond the size instead.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include "pictures/animated_gif.h"
#include "pictures/gif_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  {
    // The frames read before a broken part are composed too, so the strip
    // is measured whether or not the reading ends in an error.
    TGif gif;
    try {
      gif.ReadGif(bytes);
    } catch (const std::exception&) {
    }
    constexpr std::int64_t kComposedPixels = std::int64_t{4} << 20;
    const std::int64_t frames = std::max(1, gif.FrameCount());
    if (static_cast<std::int64_t>(gif.ScreenWidth()) * gif.ScreenHeight() * frames > kComposedPixels) return 0;
  }
  bool still = true;
  auto image = GifImageFromStream(bytes, still);
  if (!image) return 0;
  image->FirstFrameBitmap();
  image->FirstFrameMask();
  if (!image->IsAnimated) return 0;
  for (int frame : {2, image->FrameCount}) {
    image->SelectFrame(frame);
    image->CurrentFrameBitmap();
    image->CurrentFrameMask();
  }
  return 0;
}
