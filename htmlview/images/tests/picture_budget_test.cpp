// The budget of decoded pixels a document holds, the sizes read from
// picture headers before decoding, scaled copies of pictures and the room
// the cache makes for a new picture.

#include "htmlview/images/picture_budget.h"

#include <gtest/gtest.h>

#include "htmlview/images/image_cache.h"
#include "htmlview/images/picture_loading.h"
#include "htmlview/images/scaled_copies.h"
#include "pictures/animated_gif.h"
#include "pictures/tests/support/gif_writer.h"
#include "pictures/tests/support/png_writer.h"
#include "pictures/tests/support/test_files.h"
#include "platform/gfx/canvas.h"
#include "tools/test_corpora.h"

namespace gfx = platform::gfx;
using pictures::testing::Bytes;

namespace {

TEST(PictureBudget, ObjectsCountOnceAndOnlyWhileHeld) {
  TPictureBudget budget(1000);
  int a = 0, b = 0, c = 0;
  EXPECT_TRUE(budget.Take(&a, 600));
  EXPECT_TRUE(budget.Take(&a, 600));  // a second holder of the same picture
  EXPECT_EQ(budget.Used(), 600u);
  EXPECT_FALSE(budget.Take(&b, 500));  // would pass the limit: nothing taken
  EXPECT_EQ(budget.Used(), 600u);
  EXPECT_TRUE(budget.Take(&c, 400));
  EXPECT_FALSE(budget.Fits(1));
  budget.Release(&a);
  EXPECT_EQ(budget.Used(), 1000u);  // still held once
  budget.Release(&a);
  EXPECT_EQ(budget.Used(), 400u);
  EXPECT_TRUE(budget.Take(&b, 500));
  budget.Release(&b);
  budget.Release(&b);  // an object no longer held is ignored
  EXPECT_EQ(budget.Used(), 400u);
  EXPECT_FALSE(TPictureBudget(10).Fits(std::size_t(-1)));
}

// The bytes of a decoded picture in the display's form, from its header
// alone: deep PNGs keep 3 bytes a pixel, palette PNGs become device
// bitmaps of 4 with a mask, colour JPEGs 3 and grey ones 4.
TEST(PictureBudget, SizesComeFromTheHeaders) {
  auto png = [](int width, int height, int depth, int type) {
    pictures::testing::PngParts parts;
    parts.width = width;
    parts.height = height;
    parts.depth = depth;
    parts.colorType = type;
    return pictures::testing::MakePng(parts);
  };
  EXPECT_EQ(EstimatedPictureBytes(png(10, 5, 8, 2)), 32u * 5);
  EXPECT_EQ(EstimatedPictureBytes(png(10, 5, 4, 3)), (40u + 4) * 5);
  // A colour key brings a mask.
  pictures::testing::PngParts keyed;
  keyed.width = 10;
  keyed.height = 5;
  keyed.colorType = 2;
  keyed.beforeData = pictures::testing::PngChunk("tEXt", {'a', 0, 'b'});
  const Bytes trns = pictures::testing::PngChunk("tRNS", {0, 0, 0, 0, 0, 0});
  keyed.beforeData.insert(keyed.beforeData.end(), trns.begin(), trns.end());
  EXPECT_EQ(EstimatedPictureBytes(pictures::testing::MakePng(keyed)), (32u + 4) * 5);
  Bytes header = pictures::testing::PngSignature();
  const Bytes ihdr = pictures::testing::PngChunk("IHDR", pictures::testing::IhdrData(8000, 7999, 8, 2, 0));
  header.insert(header.end(), ihdr.begin(), ihdr.end());
  EXPECT_EQ(EstimatedPictureBytes(header), 24000u * 7999);  // the header is enough
  EXPECT_EQ(EstimatedPictureBytes(png(20000, 2, 8, 2)), 0u);  // beyond the limits: the decoder refuses it
  const auto jpeg = [](const char* name) {
    return pictures::testing::ReadFileBytes(corpora::File(corpora::kImages, name));
  };
  EXPECT_EQ(EstimatedPictureBytes(jpeg("video-001.jpeg")), 452u * 103);  // 150 x 103
  EXPECT_EQ(EstimatedPictureBytes(jpeg("video-005.gray.jpeg")), 600u * 103);
  gfx::Bitmap bmp(7, 3, gfx::PixelFormat::Bit24);
  EXPECT_EQ(EstimatedPictureBytes(bmp.SaveToBmp()), 24u * 3);
  // A GIF: one 24-bit frame of its logical screen, with a mask.
  EXPECT_EQ(EstimatedPictureBytes(Bytes{'G', 'I', 'F', '8', '9', 'a', 0x40, 0x1F, 0x3F, 0x1F}), (24000u + 1000) * 7999);
  EXPECT_EQ(EstimatedPictureBytes(Bytes{'G', 'I', 'F', '8', '7', 'a', 3, 0, 2, 0}), (12u + 4) * 2);
  EXPECT_EQ(EstimatedPictureBytes(Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 1, 0}), 0u);  // no screen
  EXPECT_EQ(EstimatedPictureBytes(Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0}), 0u);        // cut short
}

// A GIF is charged for its strip of every frame before any is decoded (its
// blocks are counted), with a mask only when a frame is transparent: what
// the decoded picture then holds, to the byte.
TEST(PictureBudget, GifsAreChargedForEveryFrame) {
  for (int transparentFrame : {-1, 2}) {
    pictures::testing::GifParts parts;
    parts.width = 3;
    parts.height = 2;
    for (int i = 0; i < 4; ++i) {
      pictures::testing::GifFrame frame;
      frame.width = 3;
      frame.height = 2;
      frame.minCodeSize = 2;
      frame.pixels = Bytes(6, static_cast<std::uint8_t>(i % 2));
      frame.graphicControl = true;
      frame.transparent = i == transparentFrame ? 0 : -1;
      parts.frames.push_back(frame);
    }
    const Bytes gif = pictures::testing::MakeGif(parts);
    const std::size_t strip = 36u * 2, mask = 4u * 2;  // rows of 4 x 3 pixels
    EXPECT_EQ(EstimatedPictureBytes(gif), transparentFrame < 0 ? strip : strip + mask);
    bool still = true;
    const std::unique_ptr<TGIFImage> decoded = GifImageFromStream(gif, still);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(PictureBytes(*decoded), EstimatedPictureBytes(gif));
  }
}

// A copy samples the picture as the colour-on-colour stretch does, so
// drawing it at its own size gives what stretching the picture gives.
TEST(PictureBudget, ScaledCopiesDrawAsTheStretchDoes) {
  for (gfx::PixelFormat format : {gfx::PixelFormat::Bit24, gfx::PixelFormat::Device, gfx::PixelFormat::Bit8}) {
    gfx::Bitmap picture(37, 23, format);
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) picture.SetPixel(x, y, gfx::MakeColor(x * 7, y * 11, (x * y) % 256));
    gfx::Bitmap stretched(40, 30), copied(40, 30);
    stretched.GetCanvas().SetStretchBltMode(gfx::StretchMode::ColorOnColor);
    stretched.GetCanvas().StretchBlt(3, 2, 13, 9, picture, 0, 0, 37, 23, gfx::RasterOp::SrcCopy);
    const gfx::Bitmap copy = ScaledPixels(picture, 13, 9);
    copied.GetCanvas().BitBlt(3, 2, 13, 9, copy, 0, 0, gfx::RasterOp::SrcCopy);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(copied.Pixel(x, y), stretched.Pixel(x, y)) << x << "," << y;
  }
  gfx::Bitmap mask(4, 4, gfx::PixelFormat::Bit1);
  mask.SetPixel(3, 3, gfx::kWhite);
  const gfx::Bitmap small = ScaledPixels(mask, 2, 2);
  EXPECT_TRUE(small.Monochrome());
  EXPECT_EQ(small.Pixel(1, 1), gfx::kWhite);
  EXPECT_EQ(small.Pixel(0, 0), gfx::kBlack);
}

TEST(PictureBudget, CopiesAreSharedPerSizeWhileHeld) {
  TScaledCopies copies;
  auto a = copies.Acquire(10, 10);
  auto b = copies.Acquire(10, 10);
  auto c = copies.Acquire(20, 10);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(copies.Count(), 2u);
  gfx::Bitmap picture(100, 100);
  const gfx::Bitmap& made = a->Picture(picture);
  EXPECT_EQ(&made, &b->Picture(picture));  // made once
  EXPECT_EQ(made.Width(), 10);
  EXPECT_EQ(a->Bytes(false), 40u * 10);
  EXPECT_EQ(a->Bytes(true), 40u * 10 + 4 * 10);
  a.reset();
  c.reset();
  EXPECT_EQ(copies.Count(), 1u);
  b.reset();
  EXPECT_EQ(copies.Count(), 0u);
}

// Before a picture comes in, unused entries go, the oldest first, until it
// fits; entries in use stay whatever they hold.
TEST(PictureBudget, TheCacheMakesRoomFromUnusedEntries) {
  TStringBitmapList cache;
  auto add = [&](const char* key, int age, int users) {
    auto item = std::make_unique<TBitmapItem>(std::make_unique<gfx::Bitmap>(25, 10), nullptr, TTranspKind::None);  // 1000 bytes
    TBitmapItem* raw = item.get();
    cache.AddObject(key, item);
    raw->Age = age;
    raw->Users = users;
  };
  add("A", 1, 0);
  add("B", 3, 0);
  add("C", 0, 1);
  add("D", 9, 2);
  EXPECT_EQ(cache.Bytes(), 4000u);
  cache.MakeRoom(1000, 5000);
  EXPECT_EQ(cache.Count(), 4);
  cache.MakeRoom(1500, 5000);
  EXPECT_EQ(cache.IndexOf("B"), -1);
  EXPECT_NE(cache.IndexOf("A"), -1);
  cache.MakeRoom(100000, 5000);
  EXPECT_EQ(cache.Count(), 2);  // C and D are in use
}

}  // namespace
