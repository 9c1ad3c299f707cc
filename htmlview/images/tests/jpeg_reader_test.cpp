/*
 * Checks DecodeJpeg against reference pictures and against damaged input. Good files are decoded
 * and compared with PNG renderings by mean difference, since lossy decoding need not match to the
 * bit. Bad files are made by cutting or patching real ones, and must fail with an empty image. The
 * tests of huge claimed sizes also read the PixelBuffer counters, to show that memory follows the
 * data present and not the size in the header.
 */
#include "htmlview/images/jpeg_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "pictures/png_reader.h"
#include "pictures/tests/support/image_compare.h"
#include "pictures/tests/support/test_files.h"
#include "tools/test_corpora.h"

using pictures::PixelImage;
using pictures::testing::MeanDifference;
using pictures::testing::ReadFileBytes;

namespace {

std::string Corpus(const std::string& name) { return corpora::File(corpora::kImages, name); }

PixelImage Rendering(const std::string& name) {
  TPNGImage png;
  png.LoadFromStream(ReadFileBytes(Corpus(name)));
  return png.Pixels();
}

TEST(JpegReader, CorpusPicturesAreCloseToTheirRenderings) {
  const auto names = pictures::testing::ListFiles(corpora::Folder(corpora::kImages), ".jpeg");
  // Without this check an empty or misplaced folder would let the loop pass with nothing compared.
  ASSERT_GT(names.size(), 15u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Most files are variants of one picture and share its rendering. Names starting with one of
    // the listed prefixes have their own: video-001.cmyk.jpeg is compared with video-001.cmyk.png.
    std::string reference = "video-001.png";
    if (name.find("gray") != std::string::npos) reference = "video-005.gray.png";
    for (const char* own : {"video-001.221212", "video-001.cmyk", "video-001.rgb", "video-001.progressive.truncated"})
      if (name.rfind(own, 0) == 0) reference = std::string(own) + ".png";
    PixelImage image;
    std::string error;
    ASSERT_TRUE(DecodeJpeg(ReadFileBytes(Corpus(name)), image, {}, &error)) << error;
    EXPECT_EQ(image.BitsPerPixel(), 24);
    const PixelImage want = Rendering(reference);
    ASSERT_EQ(image.Width(), want.Width());
    ASSERT_EQ(image.Height(), want.Height());
    // Strongly compressed files differ more from the renderings.
    const double limit = name.find("q50") != std::string::npos ? 8.0 : name.find("rgb") != std::string::npos ? 5.0 : 2.5;
    EXPECT_LT(MeanDifference(image, want), limit);
  }
}

TEST(JpegReader, BrokenDataGivesNoPicture) {
  PixelImage image;
  std::string error;
  const auto whole = ReadFileBytes(Corpus("video-001.jpeg"));
  // The cuts leave only the start marker, part of the file's beginning, half the file, and all but
  // the last 3 bytes. The last cut removes the 2-byte end marker and one byte before it, and even
  // that must be refused.
  for (std::size_t cut : {std::size_t{2}, std::size_t{100}, whole.size() / 2, whole.size() - 3}) {
    std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(DecodeJpeg(part, image, {}, &error)) << cut;
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(image.Empty());
  }
  std::vector<std::uint8_t> garbage = whole;
  // The first 600 bytes stay intact, so the file still starts as a JPEG and the damage lies
  // further in.
  for (std::size_t i = 600; i < garbage.size(); i += 7) garbage[i] ^= 0x5A;
  EXPECT_FALSE(DecodeJpeg(garbage, image));
  EXPECT_FALSE(DecodeJpeg(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}, image));

  // A frame header claiming 60000 x 60000 pixels is refused before decoding.
  std::vector<std::uint8_t> huge = whole;
  // Finds the frame header, baseline (C0) or progressive (C2). After the marker come 2 bytes of
  // length and 1 of precision, then height at i + 5 and width at i + 7, high byte first: EA 60 is
  // 60000.
  for (std::size_t i = 2; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && (huge[i + 1] == 0xC0 || huge[i + 1] == 0xC2)) {
      huge[i + 5] = 0xEA;
      huge[i + 6] = 0x60;
      huge[i + 7] = 0xEA;
      huge[i + 8] = 0x60;
      break;
    }
  EXPECT_FALSE(DecodeJpeg(huge, image, {}, &error));
  EXPECT_EQ(error, "Picture too large");
}

// A real file's headers claiming 8000 x 8000 pixels, cut `dataBytes` into
// its first scan.
std::vector<std::uint8_t> ClaimingAHugePicture(const std::string& name, std::size_t dataBytes) {
  std::vector<std::uint8_t> data = ReadFileBytes(Corpus(name));
  for (std::size_t i = 2; i + 8 < data.size(); ++i) {
    if (data[i] != 0xFF) continue;
    if (data[i + 1] == 0xC0 || data[i + 1] == 0xC2) {
      // 0x1F40 is 8000, written to both height and width. The search then goes on, because the cut
      // has to be made at the scan header that follows.
      data[i + 5] = data[i + 7] = 0x1F;
      data[i + 6] = data[i + 8] = 0x40;
    }
    if (data[i + 1] == 0xDA) {
      // The segment length counts its own 2 bytes but not the marker's. With a length of 12 the
      // picture data starts at i + 14, and dataBytes of it are kept.
      data.resize(i + 2 + ((std::size_t{data[i + 2]} << 8) | data[i + 3]) + dataBytes);
      return data;
    }
  }
  // An empty result means no scan was found; callers assert against it before using the data.
  return {};
}

TEST(JpegReader, ShortDataClaimingAHugePictureAllocatesNothing) {
  // A few bytes of picture data cannot hold a million blocks: sequential or
  // progressive, the file fails before its 192 MB (or libjpeg's
  // coefficients) are allocated.
  for (const char* name : {"video-001.jpeg", "video-001.progressive.jpeg"}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> data = ClaimingAHugePicture(name, 20);
    ASSERT_FALSE(data.empty());
    using platform::gfx::PixelBuffer;
    // The peak is measured against what was already live, so buffers held elsewhere do not count
    // towards this decode.
    const std::size_t before = PixelBuffer::LiveBytes();
    PixelBuffer::ResetPeakBytes();
    PixelImage image;
    std::string error;
    EXPECT_FALSE(DecodeJpeg(data, image, {}, &error));
    EXPECT_EQ(error, "Not enough picture data");
    EXPECT_EQ(PixelBuffer::PeakBytes() - before, 0u);
    EXPECT_TRUE(image.Empty());
  }
}

TEST(JpegReader, DataEndingEarlyAllocatesOnlyTheRowsItHeld) {
  // Enough data to be the picture, ending early: the rows are taken as they
  // are decoded, so the failure comes long before the whole picture.
  std::vector<std::uint8_t> data = ClaimingAHugePicture("video-001.jpeg", 0);
  ASSERT_FALSE(data.empty());
  // 200,000 bytes are 1.6 million bits, more than one for each of the 1000 x 1000 blocks of 8 x 8
  // pixels, so the file is no longer refused as too short before decoding.
  data.resize(data.size() + 200'000, 0);
  using platform::gfx::PixelBuffer;
  const std::size_t before = PixelBuffer::LiveBytes();
  PixelBuffer::ResetPeakBytes();
  PixelImage image;
  EXPECT_FALSE(DecodeJpeg(data, image));
  // A row of 8000 pixels takes 24,000 bytes, so this bound allows about 833 rows, far from the 192
  // MB of the full picture.
  EXPECT_LT(PixelBuffer::PeakBytes() - before, 20'000'000u);
  EXPECT_TRUE(image.Empty());
}

TEST(JpegReader, StrayBytesBetweenMarkersStillDecode) {
  // Junk between two header segments leaves the pixels intact.
  const auto whole = ReadFileBytes(Corpus("video-001.jpeg"));
  ASSERT_EQ(whole[2], 0xFF);
  // The first segment's marker is at 2 and its length at 4, counted from there: a length of 16
  // ends the segment at 20. The junk must go exactly there, as inside a segment it would be read
  // as content.
  const std::size_t afterFirstSegment = 4 + ((std::size_t{whole[4]} << 8) | whole[5]);
  std::vector<std::uint8_t> sloppy = whole;
  sloppy.insert(sloppy.begin() + static_cast<std::ptrdiff_t>(afterFirstSegment), {0x00, 0x13, 0x37});
  PixelImage clean, image;
  std::string error;
  ASSERT_TRUE(DecodeJpeg(whole, clean));
  ASSERT_TRUE(DecodeJpeg(sloppy, image, {}, &error)) << error;
  EXPECT_EQ(MeanDifference(image, clean), 0.0);
}

TEST(JpegReader, EightBitDecoding) {
  // Grey pictures get a grey ramp.
  PixelImage grey;
  // The options ask for 8 bits and give no palette. A grey picture then gets 256 entries where
  // entry i is the grey i.
  ASSERT_TRUE(DecodeJpeg(ReadFileBytes(Corpus("video-005.gray.jpeg")), grey, {true, {}}));
  EXPECT_EQ(grey.BitsPerPixel(), 8);
  ASSERT_EQ(grey.palette.size(), 256u);
  EXPECT_EQ(grey.palette[77], (pictures::PaletteEntry{77, 77, 77, 0}));
  EXPECT_LT(MeanDifference(grey, Rendering("video-005.gray.png")), 2.5);

  // Colour pictures go through the given palette only.
  std::vector<pictures::PaletteEntry> cube;
  // Builds 6 x 6 x 6 = 216 colours in steps of 51, from 0 to 255, with blue changing fastest: a
  // colour is at 36r + 6g + b.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        cube.push_back({static_cast<std::uint8_t>(51 * r), static_cast<std::uint8_t>(51 * g),
                        static_cast<std::uint8_t>(51 * b), 0});
  PixelImage colour;
  ASSERT_TRUE(DecodeJpeg(ReadFileBytes(Corpus("video-001.jpeg")), colour, {true, cube}));
  EXPECT_EQ(colour.BitsPerPixel(), 8);
  EXPECT_EQ(colour.palette, cube);
  // With steps of 51 a channel can be about 25 away from its nearest level, hence a much wider
  // limit than for 24-bit decoding.
  EXPECT_LT(MeanDifference(colour, Rendering("video-001.png")), 16.0);

  // A colour picture without a given palette gets one chosen by the decoder, so only its size can
  // be checked.
  PixelImage chosen;
  ASSERT_TRUE(DecodeJpeg(ReadFileBytes(Corpus("video-001.jpeg")), chosen, {true, {}}));
  EXPECT_GT(chosen.palette.size(), 16u);
  EXPECT_LE(chosen.palette.size(), 256u);
}

}  // namespace
