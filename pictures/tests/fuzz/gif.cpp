// Fuzz harness: a GIF file read the way a page's picture is read: every frame
// decoded and composed into the animation's strip with its mask, then each
// frame (up to a few dozen) cut out of the strip as the animation shows it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "pictures/animated_gif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bool still = true;
  auto image = GifImageFromStream(std::span<const std::uint8_t>(data, size), still);
  if (!image) return 0;
  image->FirstFrameBitmap();
  image->FirstFrameMask();
  const int frames = std::min(image->FrameCount, 48);
  for (int frame = 2; frame <= frames; ++frame) {
    image->SelectFrame(frame);
    image->CurrentFrameBitmap();
    image->CurrentFrameMask();
  }
  return 0;
}
