#include "pictures/gif_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "pictures/animated_gif.h"
#include "pictures/picture_errors.h"
#include "pictures/png_reader.h"
#include "pictures/tests/support/gif_writer.h"
#include "pictures/tests/support/image_compare.h"
#include "pictures/tests/support/test_files.h"
#include "platform/diag/tests/support/trace_capture.h"
#include "tools/test_corpora.h"

using pictures::MakeRgb;
using pictures::PixelImage;
using namespace pictures::testing;

namespace {

std::string Corpus(const std::string& name) { return corpora::File(corpora::kImages, name); }

std::string ReadError(const Bytes& data) {
  TGif gif;
  try {
    gif.ReadGif(data);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

std::string Error(int index) { return std::string("TGif: ") + gif_errors::Text(index); }

Bytes Ramp(int w, int h, int colors) {
  Bytes px(static_cast<std::size_t>(w * h));
  for (int i = 0; i < w * h; ++i) px[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7 + i / w) % colors);
  return px;
}

std::vector<std::uint32_t> Grey256() {
  std::vector<std::uint32_t> t;
  for (int i = 0; i < 256; ++i) t.push_back(MakeRgb(i, i, i));
  return t;
}

GifParts OneFrame(int w, int h) {
  GifParts p;
  p.width = w;
  p.height = h;
  p.globalTable = Grey256();
  GifFrame f;
  f.width = w;
  f.height = h;
  f.pixels = Ramp(w, h, 256);
  p.frames.push_back(f);
  return p;
}

void ExpectPixels(const TGif& gif, int frame, const Bytes& want) {
  ASSERT_EQ(gif.Image(frame).pixels, want);
}

// ---- the corpus -------------------------------------------------------------

PixelImage Strip(const Bytes& data, PixelImage* maskOut = nullptr) {
  TGif gif;
  gif.ReadGif(data);
  PixelImage strip, mask;
  gif.BuildFrameStrip(strip, mask);
  if (maskOut) *maskOut = mask;
  return strip;
}

PixelImage Png(const std::string& name) {
  TPNGImage png;
  png.LoadFromStream(ReadFileBytes(Corpus(name)));
  return png.Pixels();
}

void ExpectSame(const PixelImage& a, const PixelImage& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) ASSERT_EQ(a.ColorAt(x, y), b.ColorAt(x, y)) << x << "," << y;
}

const std::pair<const char*, const char*> kGifRenderings[] = {
    {"video-001.gif", "video-001.png"},
    {"video-001.interlaced.gif", "video-001.png"},
    {"video-001.5bpp.gif", "video-001.png"},
    {"video-005.gray.gif", "video-005.gray.png"},
};

TEST(GifCorpus, EachGifIsCloseToItsRendering) {
  // The renderings are of the full-colour source; the GIFs hold its colours
  // reduced to a palette, so they match within the palette's error.
  for (const auto& [gif, png] : kGifRenderings) {
    SCOPED_TRACE(gif);
    const PixelImage strip = Strip(ReadFileBytes(Corpus(gif)));
    const PixelImage want = Png(png);
    ASSERT_EQ(strip.Width(), want.Width());
    ASSERT_EQ(strip.Height(), want.Height());
    EXPECT_LT(MeanDifference(strip, want), std::string(gif).find("5bpp") != std::string::npos ? 16.0 : 5.0);
  }
}

TEST(GifCorpus, InterlacedGifEqualsPlainOne) {
  ExpectSame(Strip(ReadFileBytes(Corpus("video-001.interlaced.gif"))),
             Strip(ReadFileBytes(Corpus("video-001.gif"))));
}

// ImageMagick, where installed, decodes the same files: pixels must match.
TEST(GifCorpus, EachGifEqualsImageMagicksDecoding) {
  if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick not installed";
  for (const char* name : {"video-001.gif", "video-001.interlaced.gif", "video-001.5bpp.gif", "video-005.gray.gif",
                           "triangle-001.gif"}) {
    SCOPED_TRACE(name);
    const std::string command = "convert '" + Corpus(name) + "' -background black -flatten rgb:-";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    Bytes rgb;
    std::uint8_t buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) rgb.insert(rgb.end(), buffer, buffer + n);
    pclose(pipe);
    const PixelImage strip = Strip(ReadFileBytes(Corpus(name)));
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(strip.Width() * strip.Height() * 3));
    for (int y = 0; y < strip.Height(); ++y)
      for (int x = 0; x < strip.Width(); ++x) {
        const std::size_t i = static_cast<std::size_t>(y * strip.Width() + x) * 3;
        ASSERT_EQ(strip.ColorAt(x, y), MakeRgb(rgb[i], rgb[i + 1], rgb[i + 2])) << x << "," << y;
      }
  }
}

TEST(GifCorpus, TransparentTriangleHasMask) {
  PixelImage mask;
  const PixelImage strip = Strip(ReadFileBytes(Corpus("triangle-001.gif")), &mask);
  ASSERT_EQ(strip.Width(), 256);
  ASSERT_EQ(mask.Width(), 256);
  ASSERT_EQ(mask.BitsPerPixel(), 1);
  int transparent = 0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 256; ++x)
      if (mask.IndexAt(x, y) == 1) {
        ++transparent;
        ASSERT_EQ(strip.ColorAt(x, y), 0u);  // transparent pixels of the first frame are black
      }
  EXPECT_GT(transparent, 0);
  EXPECT_LT(transparent, 256 * 128);
}

// ---- made-up files ----------------------------------------------------------

TEST(GifDecoder, InterlacedRowOrder) {
  // Rows 0..7 of an interlaced 1-pixel-wide image arrive as 0, 4, 2, 6, 1, 3, 5, 7.
  GifParts p = OneFrame(1, 8);
  p.frames[0].interlaced = true;
  p.frames[0].pixels = {10, 11, 12, 13, 14, 15, 16, 17};
  TGif gif;
  gif.ReadGif(MakeGif(p));
  ExpectPixels(gif, 0, p.frames[0].pixels);

  GifFrame raw = p.frames[0];
  raw.interlaced = false;
  raw.pixels = {10, 14, 12, 16, 11, 13, 15, 17};  // file order
  GifParts plain = p;
  plain.frames = {raw};
  Bytes data = MakeGif(plain);
  // Flip the interlace bit of the image descriptor only.
  const std::size_t descriptor = 13 + 256 * 3 + 9;
  ASSERT_EQ(data[descriptor - 9], 0x2C);
  data[descriptor] |= 0x40;
  TGif flipped;
  flipped.ReadGif(data);
  ExpectPixels(flipped, 0, {10, 11, 12, 13, 14, 15, 16, 17});
}

TEST(GifDecoder, SmallInterlacedImagesPutEveryRowInPlace) {
  for (int h = 1; h <= 9; ++h) {
    GifParts p = OneFrame(3, h);
    p.frames[0].interlaced = true;
    TGif gif;
    gif.ReadGif(MakeGif(p));
    ExpectPixels(gif, 0, p.frames[0].pixels);
  }
}

TEST(GifDecoder, EncoderHabits) {
  // A large picture fills the code table: clear codes, deferred clears, no
  // leading clear code, no end code all decode to the same pixels.
  const LzwOptions habits[] = {{true, true, true}, {true, false, true}, {false, true, true}, {true, true, false},
                               {false, false, false}};
  for (const LzwOptions& lzw : habits) {
    GifParts p = OneFrame(160, 120);
    p.frames[0].lzw = lzw;
    TGif gif;
    ASSERT_NO_THROW(gif.ReadGif(MakeGif(p))) << lzw.leadingClear << lzw.clearWhenFull << lzw.endCode;
    ExpectPixels(gif, 0, p.frames[0].pixels);
  }
  for (int minSize = 2; minSize <= 8; ++minSize) {
    GifParts p = OneFrame(40, 30);
    p.frames[0].pixels = Ramp(40, 30, 1 << minSize);
    p.frames[0].minCodeSize = minSize;
    TGif gif;
    ASSERT_NO_THROW(gif.ReadGif(MakeGif(p))) << minSize;
    ExpectPixels(gif, 0, p.frames[0].pixels);
  }
}

// LZW data that expands far beyond the picture: the KwKwK codes fill the
// table with ever longer strings of colour 0, then its longest string is
// repeated until more than 2^31 pixels would come out.
Bytes ExplodingLzwData() {
  Bytes out;
  std::uint32_t buffer = 0;
  int bits = 0, size = 3;
  auto put = [&](int code) {
    buffer |= static_cast<std::uint32_t>(code) << bits;
    for (bits += size; bits >= 8; bits -= 8, buffer >>= 8) out.push_back(static_cast<std::uint8_t>(buffer));
  };
  put(4);  // clear
  put(0);
  for (int next = 6; next < 4096;) {
    put(next);
    if (++next >= (1 << size) && size < 12) ++size;
  }
  for (int i = 0; i < 530000; ++i) put(4095);
  if (bits > 0) out.push_back(static_cast<std::uint8_t>(buffer));
  return out;
}

TEST(GifDecoder, DecodingStopsOnceThePictureIsComplete) {
  const Bytes lzw = SubBlocks(ExplodingLzwData());
  for (bool interlaced : {false, true}) {
    GifParts p;
    p.frames.push_back(GifFrame{});
    p.frames[0].pixels = {1};
    p.frames[0].minCodeSize = 2;
    p.frames[0].interlaced = interlaced;
    Bytes data = MakeGif(p);
    const std::size_t lzwAt = 13 + 2 * 3 + 11;
    ASSERT_EQ(data[lzwAt - 11], 0x2C);
    ASSERT_EQ(data[lzwAt - 1], 2);
    data.resize(lzwAt);
    data.insert(data.end(), lzw.begin(), lzw.end());
    data.push_back(0x3B);
    TGif gif;
    ASSERT_NO_THROW(gif.ReadGif(data)) << interlaced;
    ExpectPixels(gif, 0, {0});
    // The clear code and the pixel's code, of some 534,000; one colour of
    // more than two billion.
    EXPECT_LE(gif.Work().codes, 2) << interlaced;
    EXPECT_EQ(gif.Work().colors, 1) << interlaced;
  }
}

TEST(GifDecoder, StructureAndErrors) {
  const Bytes good = MakeGif(OneFrame(4, 3));
  Bytes lower = good;
  lower[0] = 'g';
  lower[4] = '7';
  lower[5] = 'A';
  EXPECT_EQ(ReadError(lower), "");
  Bytes bad = good;
  bad[3] = '9';
  EXPECT_EQ(ReadError(bad), Error(gif_errors::kInvalidSignature));
  EXPECT_EQ(ReadError(Bytes(good.begin(), good.begin() + 4)), Error(gif_errors::kInvalidSignature));

  // No trailer: decodes. No image: error 18.
  GifParts p = OneFrame(4, 3);
  p.trailer = false;
  EXPECT_EQ(ReadError(MakeGif(p)), "");
  p.frames.clear();
  p.trailer = true;
  EXPECT_EQ(ReadError(MakeGif(p)), Error(gif_errors::kNoImageDescription));

  // An unknown block byte and an unknown extension label.
  Bytes op = good;
  op.back() = 0x44;
  EXPECT_EQ(ReadError(op), Error(gif_errors::kUnknownOperation));
  p = OneFrame(4, 3);
  p.frames[0].extensionsBefore = {0x21, 0xF8, 0};
  EXPECT_EQ(ReadError(MakeGif(p)), "TGif: unknown extension: 00F8");

  // Extension block sizes and terminator.
  p.frames[0].extensionsBefore = {0x21, 0xF9, 5, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ReadError(MakeGif(p)), Error(gif_errors::kInvalidExtensionSize));
  p.frames[0].extensionsBefore = {0x21, 0xF9, 4, 0, 0, 0, 0, 7};
  EXPECT_EQ(ReadError(MakeGif(p)), Error(gif_errors::kInvalidTerminator));

  // No colour table at all.
  p = OneFrame(4, 3);
  p.globalTable.clear();
  EXPECT_EQ(ReadError(MakeGif(p)), Error(gif_errors::kNoColorTable));

  // Minimum code sizes 0 and 12 are refused.
  for (int size : {0, 12}) {
    Bytes data = good;
    const std::size_t at = 13 + 256 * 3 + 10;
    ASSERT_EQ(data[at - 10], 0x2C);
    data[at] = static_cast<std::uint8_t>(size);
    EXPECT_EQ(ReadError(data), Error(gif_errors::kInvalidLzwCodeSize)) << size;
  }

  // Cut inside the image data.
  EXPECT_EQ(ReadError(Bytes(good.begin(), good.end() - 4)), Error(gif_errors::kUnexpectedEnd));

  // A code beyond the next free code.
  p = OneFrame(4, 1);
  p.frames[0].minCodeSize = 2;
  p.frames[0].pixels = {0, 1, 2, 3};
  Bytes data = MakeGif(p);
  const std::size_t lzwAt = 13 + 256 * 3 + 11;
  // Clear (4), root 0, then code 7 while the next free code is 6; 3 bits each.
  data.resize(lzwAt);
  data.insert(data.end(), {2, 0xC4, 0x01, 0, 0x3B});
  EXPECT_EQ(ReadError(data), Error(gif_errors::kInvalidLzwData));

  // Oversized screens and frames.
  p = OneFrame(4, 3);
  p.width = 16385;
  EXPECT_EQ(ReadError(MakeGif(p)), Error(gif_errors::kValueOutOfRange));
  p = OneFrame(1, 1);
  p.frames[0].width = 0;
  p.frames[0].pixels.clear();
  EXPECT_EQ(ReadError(MakeGif(p)), Error(gif_errors::kValueOutOfRange));

  TGif gif;
  gif.ReadGif(good);
  EXPECT_THROW(gif.FrameLeft(1), pictures::EInvalidGraphicOperation);
}

TEST(GifDecoder, ExtensionsAndCommentRecovery) {
  GifParts p = OneFrame(4, 3);
  // A plain-text extension before the image.
  p.frames[0].extensionsBefore = {0x21, 0x01, 12, 0, 0, 0, 0, 4, 0, 3, 0, 8, 8, 1, 0, 2, 'h', 'i', 0};
  TGif gif;
  gif.ReadGif(MakeGif(p));
  EXPECT_EQ(gif.FrameCount(), 1);
  EXPECT_EQ(gif.Image(0).extensions.size(), 1u);

  // A truncated comment after the first image keeps that image; before any
  // image it fails.
  GifParts q = OneFrame(4, 3);
  q.trailer = false;
  Bytes data = MakeGif(q);
  data.insert(data.end(), {0x21, 0xFE, 10, 'a', 'b'});
  TGif kept;
  ASSERT_NO_THROW(kept.ReadGif(data));
  EXPECT_EQ(kept.FrameCount(), 1);
  Bytes early = MakeGif(GifParts{});
  early.pop_back();
  early.insert(early.end(), {0x21, 0xFE, 10, 'a', 'b'});
  EXPECT_EQ(ReadError(early), Error(gif_errors::kUnexpectedEnd));
}

// The comment taken quietly leaves a trace: where the read was short, and
// that the images before it were kept.
TEST(GifDecoder, ACommentCutShortLeavesATrace) {
  GifParts q = OneFrame(4, 3);
  q.trailer = false;
  Bytes data = MakeGif(q);
  data.insert(data.end(), {0x21, 0xFE, 10, 'a', 'b'});
  platform::diag::testing::TraceCapture capture;
  TGif gif;
  gif.ReadGif(data);
  EXPECT_NE(capture.LineWith({"short read: 10 bytes wanted", "2 left", "pictures/gif_decoder.cpp:", "ReadSubBlocks"}),
            "");
  EXPECT_NE(capture.LineWith({"GIF comment cut short", "TGif: Unexpected end of file", "ReadExtension"}), "");
}

TEST(GifDecoder, LoopCountAndFrameProperties) {
  GifParts p = OneFrame(4, 3);
  TGif none;
  none.ReadGif(MakeGif(p));
  EXPECT_EQ(none.LoopCount(), -1);
  EXPECT_EQ(none.FrameDelay(0), 1);
  EXPECT_EQ(none.FrameDisposal(0), TDisposal::Unspecified);
  EXPECT_EQ(none.TransparentIndex(0), -1);
  EXPECT_FALSE(none.AnyTransparency());

  for (int loops : {0, 2}) {
    p.loopCount = loops;
    TGif gif;
    gif.ReadGif(MakeGif(p));
    EXPECT_EQ(gif.LoopCount(), loops);
  }
  p.frames[0].delay = 7;
  p.frames[0].disposal = 6;  // only the two low bits count
  p.frames[0].transparent = 9;
  TGif gif;
  gif.ReadGif(MakeGif(p));
  EXPECT_EQ(gif.FrameDelay(0), 7);
  EXPECT_EQ(gif.FrameDisposal(0), TDisposal::Background);
  EXPECT_EQ(gif.TransparentIndex(0), 9);
  EXPECT_TRUE(gif.AnyTransparency());
}

TEST(GifDecoder, FrameStripComposition) {
  // Screen 4x2, palette 0 black, 1 white, 2 red, 3 green.
  GifParts p;
  p.width = 4;
  p.height = 2;
  p.globalTable = {MakeRgb(0, 0, 0), MakeRgb(255, 255, 255), MakeRgb(255, 0, 0), MakeRgb(0, 255, 0)};
  GifFrame a;
  a.width = 4;
  a.height = 2;
  a.minCodeSize = 2;
  a.pixels = {1, 1, 3, 3, 1, 1, 3, 3};
  a.transparent = 3;
  a.disposal = 2;
  GifFrame b;
  b.left = 1;
  b.top = 1;
  b.width = 5;  // reaches outside the screen: clipped
  b.height = 3;
  b.minCodeSize = 2;
  b.pixels = Bytes(15, 2);
  b.pixels[0] = 3;
  b.transparent = 3;
  p.frames = {a, b};
  PixelImage mask;
  const PixelImage strip = Strip(MakeGif(p), &mask);
  ASSERT_EQ(strip.Width(), 8);
  ASSERT_EQ(strip.Height(), 2);
  const std::uint32_t K = 0, W = MakeRgb(255, 255, 255), R = MakeRgb(255, 0, 0);
  const std::uint32_t want[2][8] = {{W, W, K, K, W, W, K, K}, {W, W, K, K, W, W, R, R}};
  const int wantMask[2][8] = {{0, 0, 1, 1, 1, 1, 1, 1}, {0, 0, 1, 1, 1, 1, 0, 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(strip.ColorAt(x, y), want[y][x]) << x << "," << y;
      EXPECT_EQ(mask.IndexAt(x, y), wantMask[y][x]) << x << "," << y;
    }

  // Without transparency there is no mask.
  p.frames[0].transparent = p.frames[1].transparent = -1;
  PixelImage noMask;
  Strip(MakeGif(p), &noMask);
  EXPECT_TRUE(noMask.Empty());
}

TEST(GifDecoder, FramesBeyondThePictureLimitAreDropped) {
  // A wide animation keeps all its frames although its strip is wider than
  // any picture read from a file may be.
  GifParts wide = OneFrame(8000, 1);
  wide.globalTable = {0, 0xFFFFFF};
  wide.frames[0].minCodeSize = 2;
  wide.frames[0].pixels = Bytes(8000, 1);
  wide.frames.push_back(wide.frames[0]);
  wide.frames.push_back(wide.frames[0]);
  TGif gif;
  gif.ReadGif(MakeGif(wide));
  EXPECT_EQ(gif.FrameCount(), 3);

  // The strip's pixel count is what bounds the frames: four frames of a
  // 4000 x 4000 screen make 64 million pixels, a fifth would pass that.
  GifParts large = OneFrame(1, 1);
  large.width = large.height = 4000;
  large.globalTable = {0, 0xFFFFFF};
  large.frames[0].minCodeSize = 2;
  large.frames[0].pixels = Bytes(1, 1);
  for (int i = 0; i < 5; ++i) large.frames.push_back(large.frames[0]);
  gif.ReadGif(MakeGif(large));
  EXPECT_EQ(gif.FrameCount(), 4);
}

TEST(GifDecoder, FramesKeepOnlyTheirPartOnTheScreen) {
  // A 6 x 5 frame at (2, 1) on a 4 x 4 screen: columns 2-3, rows 1-3 show,
  // that is the frame's 2 x 3 top-left part, whatever the data after it.
  for (bool interlaced : {false, true}) {
    for (const LzwOptions& lzw : {LzwOptions{}, LzwOptions{false, false, false}}) {
      GifParts p;
      p.width = p.height = 4;
      p.globalTable = Grey256();
      GifFrame f;
      f.left = 2;
      f.top = 1;
      f.width = 6;
      f.height = 5;
      f.interlaced = interlaced;
      f.lzw = lzw;
      f.pixels = Ramp(6, 5, 256);
      p.frames = {f};
      TGif gif;
      ASSERT_NO_THROW(gif.ReadGif(MakeGif(p))) << interlaced;
      EXPECT_EQ(gif.FrameWidth(0), 6);
      EXPECT_EQ(gif.FrameHeight(0), 5);
      const Bytes& px = f.pixels;
      ExpectPixels(gif, 0, {px[0], px[1], px[6], px[7], px[12], px[13]});
      PixelImage strip, mask;
      gif.BuildFrameStrip(strip, mask);
      EXPECT_EQ(strip.ColorAt(3, 3), MakeRgb(px[13], px[13], px[13]));
      EXPECT_EQ(strip.ColorAt(1, 3), 0u);
    }
  }
  // A frame wholly off the screen keeps nothing and is still a frame.
  GifParts off = OneFrame(2, 2);
  off.frames[0].left = 5;
  off.frames.push_back(OneFrame(2, 2).frames[0]);
  TGif gif;
  gif.ReadGif(MakeGif(off));
  EXPECT_EQ(gif.FrameCount(), 2);
  EXPECT_TRUE(gif.Image(0).pixels.empty());
}

TEST(GifDecoder, HugeFramesOnATinyScreenCostOnlyTheScreen) {
  // A 1 x 1 screen with frames that claim 8000 x 8000 pixels and hold a
  // few bytes of data: each frame keeps its one pixel on the screen.
  for (bool interlaced : {false, true}) {
    GifParts p;
    GifFrame f;
    f.width = f.height = 8000;
    f.minCodeSize = 2;
    f.interlaced = false;  // the data below is written in file order
    f.pixels = Bytes(300, 1);
    for (int i = 0; i < 40; ++i) p.frames.push_back(f);
    Bytes data = MakeGif(p);
    if (interlaced) {
      for (std::size_t i = 0; i + 10 < data.size(); ++i)
        if (data[i] == 0x2C && data[i + 5] == 0x40 && data[i + 6] == 0x1F) data[i + 9] |= 0x40;
    }
    TGif gif;
    ASSERT_NO_THROW(gif.ReadGif(data));
    ASSERT_EQ(gif.FrameCount(), 40);
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(gif.FrameWidth(i), 8000);
      EXPECT_EQ(gif.Image(i).pixels, Bytes{1}) << i;
    }
    bool still = true;
    auto image = GifImageFromStream(data, still);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->FrameStrip->Width(), 40);
    EXPECT_EQ(image->FrameList[0].Width, 8000);
  }
}

TEST(GifDecoder, ManyFramesStopAtThePixelBudget) {
  // 10,000 frames of a 100 x 100 screen: the strip takes 6,400 of them.
  GifParts p = OneFrame(100, 100);
  p.globalTable = {0, 0xFFFFFF};
  p.frames[0].minCodeSize = 2;
  p.frames[0].width = p.frames[0].height = 1;
  p.frames[0].pixels = {1};
  p.frames.resize(10000, p.frames[0]);
  TGif gif;
  gif.ReadGif(MakeGif(p));
  EXPECT_EQ(gif.FrameCount(), 6400);
}

TEST(GifDecoder, ReadsAgainFromScratch) {
  TGif gif;
  GifParts p = OneFrame(4, 3);
  p.loopCount = 5;
  gif.ReadGif(MakeGif(p));
  gif.ReadGif(MakeGif(OneFrame(2, 2)));
  EXPECT_EQ(gif.LoopCount(), -1);
  EXPECT_EQ(gif.FrameCount(), 1);
  EXPECT_EQ(gif.ScreenWidth(), 2);
}

}  // namespace
