// A plain copy from a 32-bit bitmap (whole rows) gives what the general
// copy gives pixel by pixel: source pixels outside the bitmap leave the
// target alone, and the clip holds.

#include <gtest/gtest.h>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/region.h"

using namespace platform::gfx;

namespace {

Bitmap Pattern(PixelFormat format) {
  Bitmap b(8, 6, format);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) b.SetPixel(x, y, static_cast<Color>(x * 30 + (y * 40 << 8) + ((x ^ y) * 20 << 16)));
  return b;
}

Bitmap CopyWith(const Bitmap& source, bool clip) {
  Bitmap target(12, 10);
  Canvas canvas(target);
  canvas.FillRect(Rect{0, 0, 12, 10}, 0x00123456);
  if (clip) canvas.IntersectClipRect(Rect{4, 0, 9, 7});
  canvas.SetWindowOrg(-1, 0);
  canvas.BitBlt(2, 2, 8, 6, source, -2, 1, RasterOp::SrcCopy);
  canvas.FlushWorkingCopy();
  return target;
}

}  // namespace

TEST(CopyRows, SameAsThePixelByPixelCopy) {
  const Bitmap device = Pattern(PixelFormat::Device);
  const Bitmap rgb24 = Pattern(PixelFormat::Bit24);  // takes the general path
  for (bool clip : {false, true}) {
    const Bitmap fast = CopyWith(device, clip);
    const Bitmap general = CopyWith(rgb24, clip);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) EXPECT_EQ(fast.Pixel(x, y), general.Pixel(x, y)) << x << "," << y << " " << clip;
  }
}
