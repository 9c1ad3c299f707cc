// Fuzz harness: a GIF file read the way a page's picture is read: every frame
// decoded and composed into the animation's strip with its mask, then the
// first, second and last frames cut out of the strip as the animation shows
// them (one at a time, a frame's delay apart: all of them at once would
// charge a whole animation loop to one input).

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
  if (!image->IsAnimated) return 0;
  for (int frame : {2, image->FrameCount}) {
    image->SelectFrame(frame);
    image->CurrentFrameBitmap();
    image->CurrentFrameMask();
  }
  return 0;
}
