#include "htmlview/images/picture_loading.h"

#include <gtest/gtest.h>

#include "pictures/display_palette.h"
#include "pictures/tests/support/png_writer.h"
#include "pictures/tests/support/test_files.h"
#include "platform/diag/tests/support/trace_capture.h"
#include "platform/gfx/colors.h"
#include "tools/test_corpora.h"

namespace gfx = platform::gfx;
using namespace pictures::testing;

namespace {

TEST(PictureLoading, ImageKindOfEachSignature) {
  struct Case { Bytes bytes; TImageKind kind; };
  using enum TImageKind;
  const Case cases[] = {
      {{'G', 'I', 'F', '8', '9', 'a', 0, 0}, Gif89a}, {{'G', 'I', 'F', '8', '7', 'a', 0, 0}, Gif87a},
      {{'B', 'M', 1, 2, 3, 4, 5, 6}, Bmp},            {{0x89, 'P', 'N', 'G', 13, 10, 26, 10}, Png},
      {{0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0}, Jpeg},   {{'G', 'I', 'F', '9', '9', 'a', 0, 0}, Unknown},
      {{0x89, 'p', 'n', 'g', 0, 0, 0, 0}, Unknown},   {{}, Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(ImageKind(c.bytes), c.kind);
}

// An 8-bit palette PNG of 4x2 pixels: indexes 0..7, entry i = (10i, 20i, 30i).
Bytes PalettePng(const Bytes& trns, const Bytes& gamma = {}) {
  PngParts p;
  p.width = 4;
  p.height = 2;
  p.colorType = 3;
  p.sample = [](int x, int y, int) { return static_cast<unsigned>(y * 4 + x); };
  Bytes plte;
  for (int i = 0; i < 8; ++i) plte.insert(plte.end(), {std::uint8_t(10 * i), std::uint8_t(20 * i), std::uint8_t(30 * i)});
  p.beforeData = gamma.empty() ? Bytes() : PngChunk("gAMA", gamma);
  const Bytes plteChunk = PngChunk("PLTE", plte);
  p.beforeData.insert(p.beforeData.end(), plteChunk.begin(), plteChunk.end());
  if (!trns.empty()) {
    const Bytes chunk = PngChunk("tRNS", trns);
    p.beforeData.insert(p.beforeData.end(), chunk.begin(), chunk.end());
  }
  return MakePng(p);
}

// A PNG with alpha brings a mask of its pixels below half alpha, and those
// pixels are black in the picture, so that it draws over the page through
// the mask; a corner mask asked for gives way to it.
TEST(PictureLoading, PngAlphaGivesAMaskWithBlackUnderIt) {
  PngParts rgba;
  rgba.width = 4;
  rgba.height = 2;
  rgba.colorType = 6;
  const unsigned alphas[4] = {0, 127, 128, 255};
  rgba.sample = [&](int x, int y, int channel) {
    const unsigned colour[3] = {200, 100, 50};
    return channel == 3 ? (y == 0 ? alphas[x] : 255u) : colour[channel];
  };
  TTranspKind kind = TTranspKind::Corner;
  std::unique_ptr<gfx::Bitmap> mask;
  auto bitmap = DecodeImageStream(MakePng(rgba), kind, mask);
  ASSERT_TRUE(bitmap);
  ASSERT_TRUE(mask);
  EXPECT_EQ(kind, TTranspKind::Png);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool clear = y == 0 && x < 2;
      EXPECT_EQ(mask->Pixel(x, y), clear ? gfx::kWhite : gfx::kBlack) << x << "," << y;
      EXPECT_EQ(bitmap->Pixel(x, y), clear ? gfx::kBlack : gfx::MakeColor(200, 100, 50)) << x << "," << y;
    }

  // A palette entry given alpha 0 shares its colour with an opaque entry:
  // only the pixels of the transparent entry are masked.
  PngParts palette;
  palette.width = 4;
  palette.colorType = 3;
  palette.sample = [](int x, int, int) { return static_cast<unsigned>(x % 2); };
  palette.beforeData = PngChunk("PLTE", {9, 9, 9, 9, 9, 9});
  const Bytes trns = PngChunk("tRNS", {0});
  palette.beforeData.insert(palette.beforeData.end(), trns.begin(), trns.end());
  kind = TTranspKind::None;
  ASSERT_TRUE(DecodeImageStream(MakePng(palette), kind, mask));
  ASSERT_TRUE(mask);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(mask->Pixel(x, 0), x % 2 == 0 ? gfx::kWhite : gfx::kBlack) << x;

  // Every pixel opaque enough: no mask, and the kind stays as given.
  rgba.sample = [](int, int, int channel) { return channel == 3 ? 200u : 10u; };
  kind = TTranspKind::None;
  ASSERT_TRUE(DecodeImageStream(MakePng(rgba), kind, mask));
  EXPECT_FALSE(mask);
  EXPECT_EQ(kind, TTranspKind::None);
}

TEST(PictureLoading, PalettePngWithTransparentEntry) {
  TTranspKind kind = TTranspKind::None;
  std::unique_ptr<gfx::Bitmap> mask;
  auto bitmap = DecodeImageStream(PalettePng({255, 255, 255, 255, 255, 0, 255}), kind, mask);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(kind, TTranspKind::Png);
  ASSERT_TRUE(mask);
  ASSERT_EQ(mask->Width(), 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const int index = y * 4 + x;
      EXPECT_EQ(mask->Pixel(x, y), index == 5 ? gfx::kWhite : gfx::kBlack) << index;
      EXPECT_EQ(bitmap->Pixel(x, y), index == 5 ? gfx::kBlack : gfx::MakeColor(10 * index, 20 * index, 30 * index));
    }

  // With a gamma of 1.0 the palette is decoded brighter; entry 5 is still
  // the transparent one.
  bitmap = DecodeImageStream(PalettePng({255, 255, 255, 255, 255, 0, 255}, {0, 1, 0x86, 0xA0}), kind, mask);
  ASSERT_TRUE(bitmap);
  ASSERT_TRUE(mask);
  for (int index = 0; index < 8; ++index) {
    EXPECT_EQ(mask->Pixel(index % 4, index / 4), index == 5 ? gfx::kWhite : gfx::kBlack) << index;
    EXPECT_EQ(bitmap->Pixel(index % 4, index / 4) == gfx::kBlack, index == 0 || index == 5) << index;
  }
}

// A colour key of a truecolour or grey PNG is the same promise as alpha:
// its pixels come with the mask and are black under it. A key no pixel has
// leaves the kind as given and brings no mask.
TEST(PictureLoading, PngColourKeyGivesAMaskWithBlackUnderIt) {
  struct Case {
    int colorType, depth;
    Bytes trns;
    unsigned key, other;  // samples of a keyed and of an opaque pixel
    gfx::Color shown;     // what the opaque pixels show
  };
  const Case cases[] = {
      {2, 8, {0, 0, 0, 0, 0, 255}, 255, 90, gfx::MakeColor(0, 0, 90)},  // blue key
      {2, 16, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF, 0xFF00, gfx::MakeColor(255, 255, 255)},
      {0, 16, {0, 0}, 0, 0x00FF, gfx::kBlack},  // black key; its neighbour differs in the low byte only
      {0, 4, {0, 15}, 15, 5, gfx::MakeColor(85, 85, 85)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colorType) + "/" + std::to_string(c.depth));
    PngParts p;
    p.width = 5;
    p.height = 3;
    p.colorType = c.colorType;
    p.depth = c.depth;
    // Keyed: the middle column; the red and green of a colour pixel are the key's everywhere.
    p.sample = [&](int x, int, int channel) {
      const std::size_t at = 2 * static_cast<std::size_t>(channel);
      if (c.colorType == 2 && channel < 2) return (static_cast<unsigned>(c.trns[at]) << 8) | c.trns[at + 1];
      return x == 2 ? c.key : c.other;
    };
    p.beforeData = PngChunk("tRNS", c.trns);
    TTranspKind kind = TTranspKind::None;
    std::unique_ptr<gfx::Bitmap> mask;
    std::unique_ptr<gfx::Bitmap> bitmap = DecodeImageStream(MakePng(p), kind, mask);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(kind, TTranspKind::Png);
    ASSERT_TRUE(mask);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(mask->Pixel(x, y), x == 2 ? gfx::kWhite : gfx::kBlack) << x << "," << y;
        EXPECT_EQ(bitmap->Pixel(x, y), x == 2 ? gfx::kBlack : c.shown) << x << "," << y;
      }
    // No pixel has the key.
    p.sample = [&](int, int, int) { return c.other; };
    kind = TTranspKind::None;
    ASSERT_TRUE(DecodeImageStream(MakePng(p), kind, mask));
    EXPECT_EQ(kind, TTranspKind::None);
    EXPECT_FALSE(mask);
  }
}

TEST(PictureLoading, CornerMaskOnRequest) {
  PngParts p;
  p.width = 3;
  p.height = 3;
  p.sample = [](int x, int y, int) { return x == 0 || y == 2 ? 7u : 200u; };
  TTranspKind kind = TTranspKind::Corner;
  std::unique_ptr<gfx::Bitmap> mask;
  auto bitmap = DecodeImageStream(MakePng(p), kind, mask);
  ASSERT_TRUE(bitmap);
  ASSERT_TRUE(mask);
  EXPECT_EQ(kind, TTranspKind::Corner);
  EXPECT_EQ(mask->Pixel(0, 0), gfx::kWhite);
  EXPECT_EQ(mask->Pixel(2, 2), gfx::kWhite);
  EXPECT_EQ(mask->Pixel(1, 1), gfx::kBlack);
}

TEST(PictureLoading, ShortUnknownAndGifDataGiveNothing) {
  TTranspKind kind = TTranspKind::None;
  std::unique_ptr<gfx::Bitmap> mask;
  Bytes bmp = {'B', 'M'};
  bmp.resize(19, 0);
  EXPECT_FALSE(DecodeImageStream(bmp, kind, mask));
  bmp.resize(20, 0);
  EXPECT_FALSE(DecodeImageStream(bmp, kind, mask));  // decoded, and broken
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
  gif.resize(40, 0);
  EXPECT_FALSE(DecodeImageStream(gif, kind, mask));
  EXPECT_FALSE(DecodeImageStream(Bytes(40, 'x'), kind, mask));
  EXPECT_FALSE(DecodeImageStream(ReadFileBytes(corpora::File(corpora::kPng, "invalid-crc32.png")), kind, mask));
  EXPECT_FALSE(LoadImageFile("no such folder\\no such picture.png", kind, mask));
}

// A picture that is not shown leaves a trace a developer can switch on:
// the read that was short, and the picture given up.
TEST(PictureLoading, PicturesGivenUpLeaveATrace) {
  TTranspKind kind = TTranspKind::None;
  std::unique_ptr<gfx::Bitmap> mask;
  {
    PngParts parts;
    parts.width = parts.height = 8;
    Bytes png = MakePng(parts);
    png.resize(8 + 25 + 10);  // signature, header chunk, and part of the image data chunk
    platform::diag::testing::TraceCapture capture;
    EXPECT_FALSE(DecodeImageStream(png, kind, mask));
    EXPECT_NE(capture.LineWith({"short read:", "pictures/png_reader.cpp:", "ReadChunk"}), "");
    EXPECT_NE(capture.LineWith({"picture not decoded: Stream read error", "picture_loading.cpp:"}), "");
  }
  {
    gfx::Bitmap source(6, 4, gfx::PixelFormat::Bit24);
    std::vector<std::uint8_t> bmp = source.SaveToBmp();
    bmp.resize(bmp.size() - 1);
    platform::diag::testing::TraceCapture capture;
    EXPECT_FALSE(DecodeImageStream(bmp, kind, mask));
    EXPECT_NE(capture.LineWith({"short read: 80 bytes wanted at offset 54, 79 left", "platform/gfx/bmp_format.cpp:", "LoadFromBmp"}), "");
    EXPECT_NE(capture.LineWith({"BMP picture not read"}), "");
  }
}

TEST(PictureLoading, BmpAndJpegData) {
  gfx::Bitmap source(6, 4, gfx::PixelFormat::Bit24);
  source.Fill(gfx::MakeColor(12, 34, 56));
  TTranspKind kind = TTranspKind::None;
  std::unique_ptr<gfx::Bitmap> mask;
  auto bmp = DecodeImageStream(source.SaveToBmp(), kind, mask);
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->Width(), 6);
  EXPECT_EQ(bmp->Pixel(5, 3), gfx::MakeColor(12, 34, 56));

  const Bytes jpeg = ReadFileBytes(corpora::File(corpora::kImages, "video-001.jpeg"));
  kind = TTranspKind::Corner;
  auto picture = DecodeImageStream(jpeg, kind, mask);
  ASSERT_TRUE(picture);
  EXPECT_EQ(kind, TTranspKind::None);
  EXPECT_EQ(picture->Width(), 150);
  EXPECT_EQ(picture->BitsPerPixel(), 24);

  gfx::ScopedDisplayDepth depth(8);
  auto reduced = DecodeImageStream(jpeg, kind, mask);
  ASSERT_TRUE(reduced);
  EXPECT_EQ(reduced->Format(), gfx::PixelFormat::Bit8);
  ASSERT_NE(reduced->GetPalette(), nullptr);
  EXPECT_EQ(*reduced->GetPalette(), *SharedPalette());
}

TEST(PictureLoading, DecodedRowsBecomeTheBitmapWithoutACopy) {
  // The rows of a PNG or JPEG are allocated once, by the reader, and the
  // bitmap takes them over.
  PngParts p;
  p.width = 320;
  p.height = 240;
  p.colorType = 2;
  p.sample = [](int x, int y, int c) { return static_cast<unsigned>(x + y + c); };
  const Bytes png = MakePng(p);
  const Bytes jpeg = ReadFileBytes(corpora::File(corpora::kImages, "video-001.jpeg"));
  for (const Bytes* data : {&png, &jpeg}) {
    using gfx::PixelBuffer;
    const std::size_t before = PixelBuffer::LiveBytes();
    PixelBuffer::ResetPeakBytes();
    TTranspKind kind = TTranspKind::None;
    std::unique_ptr<gfx::Bitmap> mask;
    auto bitmap = DecodeImageStream(*data, kind, mask);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(PixelBuffer::PeakBytes() - before, bitmap->Stride() * static_cast<std::size_t>(bitmap->Height()));
  }
}

TEST(PictureLoading, DisplayFormat) {
  EXPECT_FALSE(ToDisplayFormat(nullptr));
  {
    gfx::ScopedDisplayDepth depth(16);
    auto deep = std::make_unique<gfx::Bitmap>(3, 3, gfx::PixelFormat::Bit24);
    gfx::Bitmap* raw = deep.get();
    EXPECT_EQ(ToDisplayFormat(std::move(deep)).get(), raw);  // unchanged
    auto eight = std::make_unique<gfx::Bitmap>(3, 3, gfx::PixelFormat::Bit8);
    auto converted = ToDisplayFormat(std::move(eight));
    EXPECT_TRUE(converted->IsDeviceDependent());
  }
  gfx::ScopedDisplayDepth depth(8);
  auto deep = std::make_unique<gfx::Bitmap>(3, 3, gfx::PixelFormat::Bit24);
  auto reduced = ToDisplayFormat(std::move(deep));
  EXPECT_EQ(reduced->Format(), gfx::PixelFormat::Bit8);
  auto device = std::make_unique<gfx::Bitmap>(3, 3);
  auto screen = ToDisplayFormat(std::move(device));
  EXPECT_TRUE(screen->IsDeviceDependent());
  ASSERT_NE(screen->GetPalette(), nullptr);
}

}  // namespace
