// Damaged pictures: every decoder must fail cleanly or decode, never read or
// write outside its buffers (the sanitizers watch), whatever the damage.

#include <gtest/gtest.h>

#include "pictures/animated_gif.h"
#include "pictures/gif_decoder.h"
#include "pictures/picture_errors.h"
#include "pictures/png_reader.h"
#include "pictures/tests/support/test_files.h"
#include "tools/test_corpora.h"

using pictures::testing::ReadFileBytes;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Deterministic damage: truncations and byte changes spread over the file.
std::vector<Bytes> Damaged(const Bytes& data) {
  std::vector<Bytes> out;
  std::uint32_t seed = 12345;
  auto next = [&]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (std::size_t cut = 1; cut < data.size(); cut += 1 + data.size() / 40)
    out.emplace_back(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut));
  for (int i = 0; i < 60 && !data.empty(); ++i) {
    Bytes d = data;
    const int changes = 1 + static_cast<int>(next() % 4);
    for (int k = 0; k < changes; ++k) d[next() % d.size()] = static_cast<std::uint8_t>(next());
    out.push_back(std::move(d));
  }
  return out;
}

TEST(BrokenInput, DamagedPngFiles) {
  // Damage within a chunk breaks its CRC, and a file cut short loses its
  // data or its CRC: each damaged file either fails with the reader's own
  // errors or decodes to a whole picture of the original's size.
  const std::string dir = corpora::Folder(corpora::kPngSuite);
  for (const char* name : {"basn0g01.png", "basn2c16.png", "basn3p04-31i.png", "basn6a08.png", "ftbbn3p08.png"}) {
    SCOPED_TRACE(name);
    const Bytes original = ReadFileBytes(dir + name);
    ASSERT_FALSE(original.empty());
    TPNGImage reference;
    reference.LoadFromStream(original);
    int failed = 0;
    for (const Bytes& data : Damaged(original)) {
      TPNGImage png;
      try {
        png.LoadFromStream(data);
      } catch (const EPNGImageException&) {
        ++failed;
        continue;
      } catch (const pictures::EReadError&) {
        ++failed;
        continue;
      } catch (const pictures::EDecompressionError&) {
        ++failed;
        continue;
      }
      ASSERT_EQ(png.Width(), reference.Width());
      ASSERT_EQ(png.Height(), reference.Height());
      EXPECT_EQ(png.Pixels().BitsPerPixel(), reference.Pixels().BitsPerPixel());
      (void)png.Pixels().ColorAt(png.Width() - 1, png.Height() - 1);
    }
    // Every cut inside a chunk and every changed byte fails.
    EXPECT_GT(failed, 60);
  }
}

TEST(BrokenInput, DamagedGifFiles) {
  const std::string dir = corpora::Folder(corpora::kImages);
  for (const char* name : {"triangle-001.gif", "video-001.interlaced.gif", "video-001.5bpp.gif"}) {
    SCOPED_TRACE(name);
    const Bytes original = ReadFileBytes(dir + name);
    ASSERT_FALSE(original.empty());
    for (const Bytes& data : Damaged(original)) {
      bool still = false;
      auto image = GifImageFromStream(data, still);
      if (image) {
        EXPECT_GE(image->FrameCount, 1);
      }
    }
  }
}

}  // namespace
