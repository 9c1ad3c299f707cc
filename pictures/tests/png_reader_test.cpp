#include "pictures/png_reader.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "pictures/bitmap_convert.h"
#include "pictures/picture_errors.h"
#include "pictures/tests/support/png_writer.h"
#include "pictures/tests/support/test_files.h"
#include "tools/test_corpora.h"

using pictures::MakeRgb;
using pictures::PixelImage;
using namespace pictures::testing;

namespace {

std::string Png(const std::string& name) { return corpora::File(corpora::kPng, name); }

std::string LoadError(const Bytes& data) {
  TPNGImage png;
  try {
    png.LoadFromStream(data);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

std::string Message(const char* text) {
  return std::string("Portable Network Graphics format handler error\r\n\r\n") + text;
}

// The reference dump of a pngsuite file.
struct Sng {
  int width = 0, height = 0, depth = 0;
  std::string kind;  // "grayscale", "color", "color palette", "color alpha", "grayscale alpha"
  std::vector<std::uint32_t> palette;
  std::vector<int> paletteAlpha;  // the tRNS alpha of the first entries
  std::vector<unsigned> key;      // the tRNS colour key: grey, or red, green and blue
  std::vector<Bytes> rows;
};

Sng ReadSng(const std::string& path) {
  std::ifstream in(path);
  Sng s;
  std::string line, section;
  bool inPixels = false;
  while (std::getline(in, line)) {
    if (line.rfind("IHDR", 0) == 0) {
      section = "IHDR";
    } else if (line.rfind("PLTE", 0) == 0) {
      section = "PLTE";
    } else if (line.rfind("IMAGE", 0) == 0) {
      section = "IMAGE";
    } else if (line.rfind("tRNS", 0) == 0) {
      section = "tRNS";
    } else if (section == "tRNS" && s.kind == "color palette") {
      std::istringstream numbers(line.substr(0, line.find('}')));
      for (int alpha; numbers >> alpha;) s.paletteAlpha.push_back(alpha);
    } else if (section == "tRNS") {
      for (const char* name : {"gray:", "red:", "green:", "blue:"}) {
        const auto p = line.find(name);
        if (p != std::string::npos) s.key.push_back(static_cast<unsigned>(std::stoi(line.substr(p + std::strlen(name)))));
      }
    } else if (line.rfind("}", 0) == 0) {
      section.clear();
      inPixels = false;
    } else if (section == "IHDR") {
      auto num = [&](const char* key) {
        const auto p = line.find(key);
        return p == std::string::npos ? -1 : std::stoi(line.substr(p + std::strlen(key)));
      };
      if (num("width:") >= 0) { s.width = num("width:"); s.height = num("height:"); s.depth = num("bitdepth:"); }
      const auto u = line.find("using ");
      if (u != std::string::npos) s.kind = line.substr(u + 6, line.find(';', u) - u - 6);
    } else if (section == "PLTE") {
      int r, g, b;
      if (std::sscanf(line.c_str(), " (%d,%d,%d)", &r, &g, &b) == 3)
        s.palette.push_back(MakeRgb(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                    static_cast<std::uint8_t>(b)));
    } else if (section == "IMAGE") {
      if (line.find("pixels hex") != std::string::npos) { inPixels = true; continue; }
      if (!inPixels) continue;
      Bytes row;
      std::string hex;
      for (char c : line) {
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
      }
      for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        row.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      s.rows.push_back(row);
    }
  }
  return s;
}

std::uint32_t ExpectedColor(const Sng& s, int x, int y, const std::uint8_t* gamma) {
  const Bytes& row = s.rows[static_cast<std::size_t>(y)];
  const std::size_t sx = static_cast<std::size_t>(x);
  const std::size_t sb = s.depth == 16 ? 2 : 1;
  std::uint8_t r = 0, g = 0, b = 0;
  if (s.kind == "color palette") {
    const std::size_t bit = sx * static_cast<std::size_t>(s.depth);
    const unsigned index = (row[bit / 8] >> (8 - s.depth - bit % 8)) & ((1u << s.depth) - 1);
    const std::uint32_t c = s.palette.at(index);
    r = pictures::RedOf(c), g = pictures::GreenOf(c), b = pictures::BlueOf(c);
  } else if (s.kind == "grayscale" || s.kind == "grayscale alpha") {
    const std::size_t step = s.kind == "grayscale" ? sb : 2 * sb;
    r = g = b = row[sx * step];
  } else {
    const std::size_t step = (s.kind == "color" ? 3 : 4) * sb;
    r = row[sx * step], g = row[sx * step + sb], b = row[sx * step + 2 * sb];
  }
  return MakeRgb(gamma[r], gamma[g], gamma[b]);
}

// The alpha of a pixel of the dump (255 for pictures without alpha).
int ExpectedAlpha(const Sng& s, int x, int y) {
  const Bytes& row = s.rows[static_cast<std::size_t>(y)];
  const std::size_t sx = static_cast<std::size_t>(x);
  const std::size_t sb = s.depth == 16 ? 2 : 1;
  if (s.kind == "color alpha") return row[sx * 4 * sb + 3 * sb];
  if (s.kind == "grayscale alpha") return row[sx * 2 * sb + sb];
  // A colour key: the pixel whose samples are the key's is transparent.
  const auto sample = [&](std::size_t k) -> unsigned {
    if (s.depth == 16) return (static_cast<unsigned>(row[2 * k]) << 8) | row[2 * k + 1];
    const std::size_t bit = k * static_cast<std::size_t>(s.depth);
    return (row[bit / 8] >> (8 - s.depth - bit % 8)) & ((1u << s.depth) - 1);
  };
  if (s.kind == "grayscale" && s.key.size() == 1) return sample(sx) == s.key[0] ? 0 : 255;
  if (s.kind == "color" && s.key.size() == 3)
    return sample(3 * sx) == s.key[0] && sample(3 * sx + 1) == s.key[1] && sample(3 * sx + 2) == s.key[2] ? 0 : 255;
  if (s.kind != "color palette") return 255;
  const std::size_t bit = sx * static_cast<std::size_t>(s.depth);
  const unsigned index = (row[bit / 8] >> (8 - s.depth - bit % 8)) & ((1u << s.depth) - 1);
  return index < s.paletteAlpha.size() ? s.paletteAlpha[index] : 255;
}

double FileGamma(TPNGImage& png) {
  TChunkGAMA* chunk = png.Chunks().First<TChunkGAMA>();
  if (!chunk) return 0;
  const Bytes& d = chunk->ChunkData;
  return ((d[0] << 24) | (d[1] << 16) | (d[2] << 8) | d[3]) / 100000.0;
}

void FillGamma(std::uint8_t* table, double gamma) {
  for (int i = 0; i < 256; ++i) {
    table[i] = static_cast<std::uint8_t>(gamma > 0 ? std::nearbyint(255.0 * std::pow(i / 255.0, 1.0 / (gamma * 2.2))) : i);
  }
}

int ExpectedBits(int depth, int colorType) {
  if (colorType == 2 || colorType == 6) return 24;
  return depth == 1 ? 1 : depth <= 4 ? 4 : 8;
}

// `b` mapped through `gamma` (identity when null) must equal `a`.
void ExpectSamePixels(const PixelImage& a, const PixelImage& b, const std::string& what,
                      const std::uint8_t* gamma = nullptr) {
  ASSERT_EQ(a.Width(), b.Width()) << what;
  ASSERT_EQ(a.Height(), b.Height()) << what;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      std::uint32_t want = b.ColorAt(x, y);
      if (gamma)
        want = MakeRgb(gamma[pictures::RedOf(want)], gamma[pictures::GreenOf(want)], gamma[pictures::BlueOf(want)]);
      ASSERT_EQ(a.ColorAt(x, y), want) << what << " at " << x << "," << y;
    }
}

TEST(PngSuite, EveryFileEqualsItsDump) {
  const std::string suite = corpora::Folder(corpora::kPngSuite);
  const auto names = ListFiles(suite, ".png");
  ASSERT_GT(names.size(), 30u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Bytes data = ReadFileBytes(suite + name);
    const Sng sng = ReadSng(suite + name.substr(0, name.size() - 4) + ".sng");
    TPNGImage png;
    ASSERT_NO_THROW(png.LoadFromStream(data));
    const PixelImage& px = png.Pixels();
    ASSERT_EQ(px.Width(), sng.width);
    ASSERT_EQ(px.Height(), sng.height);
    ASSERT_EQ(px.BitsPerPixel(), ExpectedBits(data[24], data[25]));
    // The file's own gAMA chunk decides (one dump names a gAMA its file lacks).
    std::uint8_t gamma[256];
    FillGamma(gamma, FileGamma(png));
    for (int y = 0; y < px.Height(); ++y)
      for (int x = 0; x < px.Width(); ++x)
        ASSERT_EQ(px.ColorAt(x, y), ExpectedColor(sng, x, y, gamma)) << "pixel " << x << "," << y;
  }
}

// Pictures with alpha (an alpha channel, palette entries that tRNS gives
// alpha, or a tRNS colour key of grey or colour pictures) get a mask that is
// set where the alpha is below 128 or the pixel has the key's samples; the
// others, and those whose every pixel is opaque enough, get none.
TEST(PngSuite, AlphaBelowHalfMakesTheMask) {
  const std::string suite = corpora::Folder(corpora::kPngSuite);
  int masked = 0;
  for (const std::string& name : ListFiles(suite, ".png")) {
    SCOPED_TRACE(name);
    const Sng sng = ReadSng(suite + name.substr(0, name.size() - 4) + ".sng");
    TPNGImage png;
    ASSERT_NO_THROW(png.LoadFromStream(ReadFileBytes(suite + name)));
    bool anyTransparent = false;
    for (int y = 0; y < sng.height; ++y)
      for (int x = 0; x < sng.width; ++x) anyTransparent = anyTransparent || ExpectedAlpha(sng, x, y) < 128;
    const PixelImage& mask = png.AlphaMask();
    ASSERT_EQ(mask.Empty(), !anyTransparent);
    if (mask.Empty()) continue;
    ++masked;
    ASSERT_EQ(mask.BitsPerPixel(), 1);
    ASSERT_EQ(mask.Width(), sng.width);
    ASSERT_EQ(mask.Height(), sng.height);
    for (int y = 0; y < sng.height; ++y)
      for (int x = 0; x < sng.width; ++x)
        ASSERT_EQ(mask.IndexAt(x, y), ExpectedAlpha(sng, x, y) < 128 ? 1 : 0) << "pixel " << x << "," << y;
  }
  EXPECT_GE(masked, 17);
}

TEST(PngSuite, InterlacedFilesEqualTheirTwins) {
  for (const auto& [interlaced, plain] : {std::pair{"gray-gradient.interlaced.png", "gray-gradient.png"},
                                          std::pair{"benchRGB-interlace.png", "benchRGB.png"}}) {
    TPNGImage a, b;
    a.LoadFromStream(ReadFileBytes(Png(interlaced)));
    b.LoadFromStream(ReadFileBytes(Png(plain)));
    // The interlaced gradient carries a gAMA chunk its twin lacks.
    std::uint8_t gamma[256];
    FillGamma(gamma, FileGamma(a));
    ExpectSamePixels(a.Pixels(), b.Pixels(), interlaced, gamma);
  }
}

TEST(PngSuite, BrokenFilesFailCleanly) {
  EXPECT_EQ(LoadError(ReadFileBytes(Png("invalid-crc32.png"))), Message(png_messages::kCorrupted));
  EXPECT_EQ(LoadError(ReadFileBytes(Png("invalid-trunc.png"))), Message(png_messages::kCorrupted));
  EXPECT_NE(LoadError(ReadFileBytes(Png("invalid-zlib.png"))), "");
  // Ends right after its image data: loads like a file with IEND.
  EXPECT_EQ(LoadError(ReadFileBytes(Png("invalid-noend.png"))), "");
  // 255 palette entries and pixels that use index 255: loads, and the missing
  // entry reads as black.
  TPNGImage png;
  png.LoadFromStream(ReadFileBytes(Png("invalid-palette.png")));
  EXPECT_EQ(png.Pixels().palette.size(), 255u);
  for (int y = 0; y < png.Height(); ++y)
    for (int x = 0; x < png.Width(); ++x)
      if (png.Pixels().IndexAt(x, y) == 255) {
        EXPECT_EQ(png.Pixels().ColorAt(x, y), 0u);
      }
}

// ---- made-up files --------------------------------------------------------

PngParts Grey(int w, int h, int depth) {
  PngParts p;
  p.width = w;
  p.height = h;
  p.depth = depth;
  p.colorType = 0;
  p.sample = [](int x, int y, int c) { return static_cast<unsigned>(x * 7 + y * 13 + c * 5) * 0x0101u; };
  return p;
}

TEST(PngReader, FileWithoutEndAndSplitData) {
  PngParts p = Grey(9, 5, 8);
  const Bytes reference = MakePng(p);
  TPNGImage want;
  want.LoadFromStream(reference);

  p.withEnd = false;
  TPNGImage a;
  ASSERT_NO_THROW(a.LoadFromStream(MakePng(p)));
  ExpectSamePixels(a.Pixels(), want.Pixels(), "no IEND");

  p.withEnd = true;
  p.idatSplits = 3;
  p.betweenData = PngChunk("tEXt", {'a', 0, 'b'});
  TPNGImage b;
  ASSERT_NO_THROW(b.LoadFromStream(MakePng(p)));
  ExpectSamePixels(b.Pixels(), want.Pixels(), "split IDAT");
  EXPECT_EQ(b.Chunks().Count(), 5);  // IHDR, IDAT, tEXt, tEXt, IEND
}

TEST(PngReader, UnknownChunks) {
  PngParts p = Grey(3, 3, 8);
  p.beforeData = PngChunk("abcd", {1, 2, 3});
  TPNGImage png;
  ASSERT_NO_THROW(png.LoadFromStream(MakePng(p)));
  EXPECT_EQ(png.Chunks().Item(1)->ChunkType, ChunkTypeOf("abcd"));
  EXPECT_EQ(png.Chunks().Item(1)->ChunkData, (Bytes{1, 2, 3}));

  p.beforeData = PngChunk("Abcd", {});
  EXPECT_EQ(LoadError(MakePng(p)), Message(png_messages::kUnknownCritical));
}

TEST(PngReader, HeaderAndStructureErrors) {
  const Bytes good = MakePng(Grey(2, 2, 8));
  Bytes badSignature = good;
  badSignature[1] = 'Q';
  EXPECT_EQ(LoadError(badSignature), Message(png_messages::kInvalidHeader));

  // IDAT first, no IHDR.
  Bytes noHeader = PngSignature();
  const Bytes idat = PngChunk("IDAT", PngImageData(2, 2, 8, 0, false, [](int, int, int) { return 0u; }));
  noHeader.insert(noHeader.end(), idat.begin(), idat.end());
  EXPECT_EQ(LoadError(noHeader), Message(png_messages::kNoIHDR));

  Bytes noData = PngSignature();
  const Bytes ihdr = PngChunk("IHDR", IhdrData(2, 2, 8, 0, 0));
  noData.insert(noData.end(), ihdr.begin(), ihdr.end());
  EXPECT_EQ(LoadError(noData), Message(png_messages::kNoData));

  // A chunk length far beyond the data is a read error, not an allocation.
  Bytes hugeLength = good;
  hugeLength[33] = 0xFF;  // length of the chunk after IHDR
  EXPECT_EQ(LoadError(hugeLength), "Stream read error");

  // Cut inside the CRC of the last chunk.
  Bytes cutCrc(good.begin(), good.end() - 2);
  EXPECT_EQ(LoadError(cutCrc), Message(png_messages::kCorrupted));

  PngParts p = Grey(2, 2, 8);
  p.colorType = 7;
  EXPECT_EQ(LoadError(MakePng(p)), Message(png_messages::kUnknownColorType));

  // Filter type 5 in the rows.
  p = Grey(2, 2, 8);
  p.filter = 5;
  EXPECT_EQ(LoadError(MakePng(p)), Message(png_messages::kUnknownFilter));
}

// Bytes of pixel rows allocated at most at once while `load` runs.
template <class F>
std::size_t PeakRowBytes(F&& load) {
  using platform::gfx::PixelBuffer;
  const std::size_t before = PixelBuffer::LiveBytes();
  PixelBuffer::ResetPeakBytes();
  load();
  return PixelBuffer::PeakBytes() - before;
}

Bytes PngOf(std::uint32_t w, std::uint32_t h, int interlace, const Bytes& imageData) {
  Bytes png = PngSignature();
  for (const Bytes& c : {PngChunk("IHDR", IhdrData(w, h, 8, 2, interlace)), PngChunk("IDAT", imageData),
                         PngChunk("IEND", {})})
    png.insert(png.end(), c.begin(), c.end());
  return png;
}

TEST(PngReader, OversizedPicturesFailBeforeAllocating) {
  for (auto [w, h] : {std::pair{16385u, 1u}, std::pair{1u, 0x7FFFFFFFu}, std::pair{10000u, 10000u},
                      std::pair{0xFFFFFFFFu, 0xFFFFFFFFu}, std::pair{0u, 5u}}) {
    const Bytes png = PngOf(w, h, 0, {0x78, 0x9c, 3, 0});
    std::string error;
    EXPECT_EQ(PeakRowBytes([&] { error = LoadError(png); }), 0u) << w << "x" << h;
    EXPECT_EQ(error, Message(png_messages::kTooLarge)) << w << "x" << h;
  }
}

TEST(PngReader, ImageDataTooShortForThePictureFailsBeforeAllocating) {
  // A 69-byte file claiming 8000 x 8000 colour pixels: no deflate stream of
  // 12 bytes makes 192 MB of rows.
  uLongf size = 64;
  Bytes z(size);
  const Bytes row(24001, 0);
  compress(z.data(), &size, row.data(), static_cast<uLong>(row.size()));
  z.resize(size);
  ASSERT_GE(z.size(), 12u);
  for (int interlace : {0, 1}) {
    const Bytes png = PngOf(8000, 8000, interlace, Bytes(z.begin(), z.begin() + 12));
    EXPECT_EQ(png.size(), 69u);
    std::string error;
    EXPECT_EQ(PeakRowBytes([&] { error = LoadError(png); }), 0u);
    EXPECT_EQ(error, Message(png_messages::kNoData));
  }
}

TEST(PngReader, DataEndingEarlyIsDecodedAsFarAsItGoes) {
  // Ten rows of a 2000 x 2000 picture, then bytes past the end of the zlib
  // stream: enough data to be the picture, so it decodes, and the rows the
  // data never reaches stay zero.
  Bytes rows;
  for (int y = 0; y < 10; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), 6000, 7);
  }
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  Bytes z(size);
  compress(z.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
  z.resize(size);
  z.resize(z.size() + 12000, 0);
  TPNGImage image;
  ASSERT_NO_THROW(image.LoadFromStream(PngOf(2000, 2000, 0, z)));
  EXPECT_EQ(image.Pixels().ColorAt(1999, 9), MakeRgb(7, 7, 7));
  EXPECT_EQ(image.Pixels().ColorAt(0, 10), 0u);
  EXPECT_EQ(image.Pixels().ColorAt(1999, 1999), 0u);
}

TEST(PngReader, RowsAreAllocatedOnceAndHandedToTheBitmap) {
  PngParts p;
  p.width = 300;
  p.height = 200;
  p.colorType = 2;
  p.sample = [](int x, int y, int c) { return static_cast<unsigned>(x * 3 + y + c); };
  const Bytes data = MakePng(p);
  const std::size_t rows = platform::gfx::RowSize(300, 24) * 200;
  platform::gfx::Bitmap bitmap;
  const std::size_t peak = PeakRowBytes([&] {
    TPNGImage png;
    png.LoadFromStream(data);
    bitmap = pictures::ToBitmap(std::move(png.Pixels()));
  });
  EXPECT_EQ(peak, rows);
  EXPECT_EQ(bitmap.Pixel(10, 20), platform::gfx::MakeColor(50, 51, 52));
}

TEST(PngReader, PaletteRules) {
  PngParts p;
  p.width = p.height = 2;
  p.colorType = 3;
  EXPECT_EQ(LoadError(MakePng(p)), Message(png_messages::kNoPalette));
  p.beforeData = PngChunk("PLTE", {1, 2, 3, 4, 5});
  EXPECT_EQ(LoadError(MakePng(p)), Message(png_messages::kInvalidPalette));
  p.beforeData = PngChunk("PLTE", Bytes(257 * 3, 9));
  EXPECT_EQ(LoadError(MakePng(p)), Message(png_messages::kInvalidPalette));

  // 2-bit palette of 2 entries: pixel value 1 is stored as 5 and shows entry 1.
  p.depth = 2;
  p.beforeData = PngChunk("PLTE", {10, 20, 30, 40, 50, 60});
  p.sample = [](int x, int, int) { return static_cast<unsigned>(x); };
  TPNGImage png;
  png.LoadFromStream(MakePng(p));
  EXPECT_EQ(png.Pixels().palette.size(), 16u);
  EXPECT_EQ(png.Pixels().IndexAt(1, 0), 5);
  EXPECT_EQ(png.Pixels().ColorAt(1, 0), MakeRgb(40, 50, 60));
}

TEST(PngReader, TwoBitGreyUsesSixteenEntryPalette) {
  PngParts p = Grey(4, 1, 2);
  p.sample = [](int x, int, int) { return static_cast<unsigned>(x); };
  TPNGImage png;
  png.LoadFromStream(MakePng(p));
  ASSERT_EQ(png.Pixels().BitsPerPixel(), 4);
  ASSERT_EQ(png.Pixels().palette.size(), 16u);
  const std::uint8_t levels[4] = {0, 85, 170, 255};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(png.Pixels().IndexAt(x, 0), x * 5);
    EXPECT_EQ(png.Pixels().ColorAt(x, 0), MakeRgb(levels[x], levels[x], levels[x]));
  }
  EXPECT_EQ(png.Pixels().palette[0].flags, 4);
}

TEST(PngReader, EveryFilterAndFormatRoundTrips) {
  struct Case { int depth, colorType; };
  const Case cases[] = {{1, 0}, {2, 0}, {4, 0}, {8, 0}, {16, 0}, {8, 2}, {16, 2},
                        {8, 4}, {16, 4}, {8, 6}, {16, 6}, {1, 3}, {2, 3}, {4, 3}, {8, 3}};
  for (const Case& c : cases) {
    for (int filter = 0; filter <= 4; ++filter) {
      PngParts p;
      p.width = 13;
      p.height = 6;
      p.depth = c.depth;
      p.colorType = c.colorType;
      p.filter = filter;
      p.sample = [](int x, int y, int ch) { return static_cast<unsigned>(x * 37 + y * 101 + ch * 59) * 0x0301u; };
      if (c.colorType == 3) {
        Bytes pal;
        for (int i = 0; i < (c.depth == 8 ? 256 : 1 << c.depth); ++i) pal.insert(pal.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 3)});
        p.beforeData = PngChunk("PLTE", pal);
      }
      TPNGImage png;
      ASSERT_NO_THROW(png.LoadFromStream(MakePng(p))) << c.depth << "/" << c.colorType << " filter " << filter;
      const int maxv = c.depth == 16 ? 255 : (1 << c.depth) - 1;
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
          auto high = [&](int ch) {
            const unsigned v = p.sample(x, y, ch) & (c.depth == 16 ? 0xFFFFu : unsigned(maxv));
            return c.depth == 16 ? v >> 8 : v;
          };
          std::uint32_t want;
          if (c.colorType == 3) {
            const unsigned i = high(0);
            want = MakeRgb(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 3));
          } else if (c.colorType == 2 || c.colorType == 6) {
            want = MakeRgb(std::uint8_t(high(0)), std::uint8_t(high(1)), std::uint8_t(high(2)));
          } else {
            const std::uint8_t g = static_cast<std::uint8_t>(high(0) * 255 / unsigned(maxv));
            want = MakeRgb(g, g, g);
          }
          ASSERT_EQ(png.Pixels().ColorAt(x, y), want)
              << c.depth << "/" << c.colorType << " filter " << filter << " at " << x << "," << y;
        }
      // The interlaced file of the same picture decodes alike.
      p.interlaced = true;
      TPNGImage inter;
      ASSERT_NO_THROW(inter.LoadFromStream(MakePng(p)));
      ExpectSamePixels(inter.Pixels(), png.Pixels(), "interlaced");
    }
  }
}

TEST(PngReader, TinyInterlacedPicturesEqualPlainOnes) {
  for (int w = 1; w <= 3; ++w)
    for (int h = 1; h <= 3; ++h)
      for (int depth : {1, 2, 8}) {
        PngParts p = Grey(w, h, depth);
        p.filter = 4;
        TPNGImage plain, inter;
        plain.LoadFromStream(MakePng(p));
        p.interlaced = true;
        inter.LoadFromStream(MakePng(p));
        ExpectSamePixels(inter.Pixels(), plain.Pixels(), std::to_string(w) + "x" + std::to_string(h));
      }
}

TEST(PngReader, TransparentColourOfTruecolourPictures) {
  PngParts p;
  p.width = p.height = 2;
  p.colorType = 2;
  p.depth = 16;
  p.beforeData = PngChunk("tRNS", {0, 0, 0, 0, 0, 255});
  TPNGImage png;
  png.LoadFromStream(MakePng(p));
  EXPECT_TRUE(png.Transparent());
  EXPECT_EQ(png.TransparentColor(), MakeRgb(0, 0, 0));  // 255 of 65535: high byte 0

  p.beforeData = PngChunk("tRNS", {0, 0, 0, 0, 0xFF, 0xFF});
  TPNGImage blue;
  blue.LoadFromStream(MakePng(p));
  EXPECT_EQ(blue.TransparentColor(), MakeRgb(0, 0, 255));

  p.depth = 8;
  p.beforeData = PngChunk("tRNS", {0, 0, 0, 0, 0, 0xFF});
  TPNGImage eight;
  eight.LoadFromStream(MakePng(p));
  EXPECT_EQ(eight.TransparentColor(), MakeRgb(0, 0, 255));

  for (const Bytes& other : {PngChunk("tIME", {7, 1, 2, 3, 4, 5, 6}), PngChunk("tRNS", {0, 0, 0})}) {
    p.beforeData = other;
    TPNGImage none;
    none.LoadFromStream(MakePng(p));
    EXPECT_FALSE(none.Transparent());
  }
}

// The mask of interlaced pictures, of sub-byte palette samples and of
// colour keys: a grey or colour pixel is transparent when every sample is
// the key's at its full depth (16-bit samples that differ only in their
// low byte, and colours that differ in one channel, stay opaque).
TEST(PngReader, AlphaMaskOfInterlacedAndSmallSamples) {
  const auto transparentAt = [](int x, int y) { return (x * 7 + y * 3) % 5 == 0; };
  struct Case {
    int colorType, depth;
    Bytes trns;
    unsigned clear = 0, solid = 0;  // palette indexes, or key samples, of a transparent and an opaque pixel
  };
  const Case cases[] = {
      {6, 8, {}},
      {6, 16, {}},
      {4, 8, {}},
      {4, 16, {}},
      {3, 2, {255, 0, 255}, 1, 2},
      {3, 1, {127}, 0, 1},
      {3, 4, {255, 255, 40}, 2, 3},
      {2, 8, {0, 0x40, 0, 0x40, 0, 0x40}, 0x40, 0x41},
      {2, 16, {0x12, 0xAB, 0x12, 0xAB, 0x12, 0xAB}, 0x12AB, 0x12AC},
      {0, 16, {0xFF, 0xFF}, 0xFFFF, 0xFFFE},
      {0, 8, {0, 7}, 7, 8},
      {0, 4, {0, 9}, 9, 10},
      {0, 2, {0, 3}, 3, 1},
      {0, 1, {0, 0}, 0, 1},
  };
  for (const Case& c : cases) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(std::to_string(c.colorType) + "/" + std::to_string(c.depth) + (interlaced ? " interlaced" : ""));
      PngParts p;
      p.width = 11;
      p.height = 9;
      p.colorType = c.colorType;
      p.depth = c.depth;
      p.interlaced = interlaced;
      p.filter = 4;
      const bool palette = c.colorType == 3;
      const bool keyed = c.colorType == 0 || c.colorType == 2;
      const unsigned opaque = c.depth == 16 ? 0xFFFF : 0xFF;
      p.sample = [&](int x, int y, int channel) -> unsigned {
        if (palette) return transparentAt(x, y) ? c.clear : c.solid;
        // An opaque colour pixel has the key's red and green.
        if (keyed) return transparentAt(x, y) || (c.colorType == 2 && channel < 2) ? c.clear : c.solid;
        const bool alphaChannel = channel == (c.colorType == 6 ? 3 : 1);
        if (!alphaChannel) return static_cast<unsigned>(x * 20 + y);
        // Alpha just below and at half.
        return transparentAt(x, y) ? opaque / 2 : opaque / 2 + 1;
      };
      if (palette) {
        Bytes plte(3 * (1u << c.depth), 90);
        p.beforeData = PngChunk("PLTE", plte);
      }
      if (!c.trns.empty()) {
        const Bytes trns = PngChunk("tRNS", c.trns);
        p.beforeData.insert(p.beforeData.end(), trns.begin(), trns.end());
      }
      TPNGImage png;
      ASSERT_NO_THROW(png.LoadFromStream(MakePng(p)));
      const PixelImage& mask = png.AlphaMask();
      ASSERT_FALSE(mask.Empty());
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) ASSERT_EQ(mask.IndexAt(x, y), transparentAt(x, y) ? 1 : 0) << x << "," << y;
    }
  }
  // Pictures without alpha, or with every pixel opaque enough, have none.
  PngParts rgba;
  rgba.width = rgba.height = 4;
  rgba.colorType = 6;
  rgba.sample = [](int, int, int channel) { return channel == 3 ? 128u : 7u; };
  TPNGImage opaque;
  opaque.LoadFromStream(MakePng(rgba));
  EXPECT_TRUE(opaque.AlphaMask().Empty());
  rgba.colorType = 2;
  TPNGImage rgb;
  rgb.LoadFromStream(MakePng(rgba));
  EXPECT_TRUE(rgb.AlphaMask().Empty());
}

// Every colour type and bit depth a header can name, plain and interlaced,
// with a palette and a tRNS chunk beside the data: the five kinds of picture
// at the depths they come in load, and so do grey, colour and palette
// pictures at depths they do not come in (their rows store nothing, or the
// high byte of a 16-bit index); grey with alpha at fewer than 8 bits, whose
// rows hold no whole pixels, is a damaged file, and so is an unknown colour
// type. None reads outside its rows while its pixels or its mask are stored.
TEST(PngReader, EveryColourTypeAndBitDepth) {
  const auto allowed = [](int colorType, int depth) {
    switch (colorType) {
      case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
      case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
      case 2:
      case 4:
      case 6: return depth == 8 || depth == 16;
      default: return false;
    }
  };
  // Image data that is long enough for any of them (up to 128 bits a
  // pixel), every byte a valid filter type, so that each row is stored.
  Bytes raw(static_cast<std::size_t>(2 * (64 * 16 + 1) * 8));
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>((i * 7 + i / 5) % 5);
  uLongf zipped = compressBound(static_cast<uLong>(raw.size()));
  Bytes data(zipped);
  ASSERT_EQ(compress(data.data(), &zipped, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
  data.resize(zipped);
  Bytes palette;
  for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {std::uint8_t(i), std::uint8_t(i ^ 0x55), 9});
  const Bytes extra[] = {PngChunk("PLTE", palette), PngChunk("tRNS", {0, 1, 0, 1, 0, 1})};

  for (int colorType = 0; colorType <= 7; ++colorType)
    for (int depth : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 17, 24, 32})
      for (int width : {1, 64})
        for (int interlace : {0, 1}) {
          const std::string what = "colour type " + std::to_string(colorType) + ", depth " + std::to_string(depth) +
                                   ", width " + std::to_string(width) + (interlace ? ", interlaced" : "");
          Bytes file = PngSignature();
          for (const Bytes& chunk : {PngChunk("IHDR", IhdrData(static_cast<std::uint32_t>(width), 8, depth, colorType,
                                                               interlace)),
                                     extra[0], extra[1], PngChunk("IDAT", data), PngChunk("IEND", {})})
            file.insert(file.end(), chunk.begin(), chunk.end());
          const std::string error = LoadError(file);
          if (colorType == 1 || colorType == 5 || colorType == 7) {
            EXPECT_EQ(error, Message(png_messages::kUnknownColorType)) << what;
          } else if (colorType == 4 && !allowed(colorType, depth)) {
            EXPECT_EQ(error, Message(png_messages::kInvalidBitDepth)) << what;
          } else {
            EXPECT_EQ(error, "") << what;
            TPNGImage png;
            png.LoadFromStream(file);
            EXPECT_EQ(png.Width(), width) << what;
            EXPECT_EQ(png.Height(), 8) << what;
            const platform::gfx::Bitmap picture = pictures::ToBitmap(std::move(png.Pixels()));
            EXPECT_EQ(picture.Width(), width) << what;
            // Alpha below half makes the mask.
            if (allowed(colorType, depth) && (colorType == 4 || colorType == 6)) {
              EXPECT_FALSE(png.AlphaMask().Empty()) << what;
            }
          }
        }
}

TEST(PngReader, GammaTables) {
  PngParts p = Grey(16, 16, 8);
  p.sample = [](int x, int y, int) { return static_cast<unsigned>(y * 16 + x); };
  TPNGImage identity;
  p.beforeData = PngChunk("gAMA", {0, 0, 0xB1, 0x8F});  // 45455
  identity.LoadFromStream(MakePng(p));
  for (int i = 0; i < 256; ++i) EXPECT_EQ(identity.Pixels().ColorAt(i % 16, i / 16), MakeRgb(i, i, i));

  // gAMA 100000 before or after the image data gives the same picture, not black.
  p.beforeData = PngChunk("gAMA", {0, 1, 0x86, 0xA0});
  TPNGImage before;
  before.LoadFromStream(MakePng(p));
  p.afterData = p.beforeData;
  p.beforeData.clear();
  TPNGImage after;
  after.LoadFromStream(MakePng(p));
  ExpectSamePixels(after.Pixels(), before.Pixels(), "gAMA after IDAT");
  EXPECT_NE(after.Pixels().ColorAt(15, 15), 0u);
  EXPECT_EQ(before.Pixels().ColorAt(0, 8), MakeRgb(186, 186, 186));  // 128 ^ (1 / 2.2)

  // A short gAMA is ignored; a zero one fails.
  p.afterData = PngChunk("gAMA", {0, 1});
  TPNGImage shortGamma;
  shortGamma.LoadFromStream(MakePng(p));
  EXPECT_EQ(shortGamma.Pixels().ColorAt(0, 8), MakeRgb(128, 128, 128));
  p.afterData = PngChunk("gAMA", {0, 0, 0, 0});
  EXPECT_NE(LoadError(MakePng(p)), "");
}

TEST(PngReader, ShortImageDataLeavesZeroRows) {
  PngParts p = Grey(4, 4, 8);
  p.sample = [](int, int, int) { return 200u; };
  // A complete zlib stream that holds only the first row.
  Bytes png = PngSignature();
  const Bytes rows = {0, 200, 200, 200, 200};
  uLongf size = 64;
  Bytes z(size);
  compress(z.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
  z.resize(size);
  for (const Bytes& c : {PngChunk("IHDR", IhdrData(4, 4, 8, 0, 0)), PngChunk("IDAT", z), PngChunk("IEND", {})})
    png.insert(png.end(), c.begin(), c.end());
  TPNGImage img;
  ASSERT_NO_THROW(img.LoadFromStream(png));
  EXPECT_EQ(img.Pixels().ColorAt(3, 0), MakeRgb(200, 200, 200));
  EXPECT_EQ(img.Pixels().ColorAt(3, 3), 0u);
}

// Every row (every pass of an interlaced picture) raises the picture's
// progress event: stage running, redraw now, the rows done and "Drawing...".
TEST(PngReader, ProgressReportsRows) {
  TPNGImage png;
  std::vector<int> percents;
  std::vector<platform::gfx::Rect> rects;
  png.OnProgress = [&](TPNGImage& sender, platform::gfx::ProgressStage stage, int percent, bool redraw,
                       const platform::gfx::Rect& rect, const std::string& message) {
    EXPECT_EQ(&sender, &png);
    EXPECT_EQ(stage, platform::gfx::ProgressStage::Running);
    EXPECT_TRUE(redraw);
    EXPECT_EQ(message, "Drawing...");
    percents.push_back(percent);
    rects.push_back(rect);
  };
  png.LoadFromStream(MakePng(Grey(3, 4, 8)));
  EXPECT_EQ(percents, (std::vector<int>{0, 25, 50, 75}));
  EXPECT_EQ(rects.front(), (platform::gfx::Rect{0, -1, 3, 0}));
  EXPECT_EQ(rects.back(), (platform::gfx::Rect{0, 2, 3, 3}));
  PngParts p = Grey(3, 4, 8);
  p.interlaced = true;
  percents.clear();
  rects.clear();
  png.LoadFromStream(MakePng(p));
  EXPECT_EQ(percents, (std::vector<int>{0, 17, 33, 50, 67, 83, 100}));
  EXPECT_EQ(rects.back(), (platform::gfx::Rect{0, 0, 3, 4}));
}

// The registry answers types and classes in its order; chunks made by
// class take their type from it.
TEST(PngReader, ChunkRegistryByTypeAndByClass) {
  const TChunkClasses& registry = TChunkClasses::Instance();
  ASSERT_EQ(registry.Count(), 7);
  const std::uint32_t order[] = {ChunkTypeOf("IEND"), ChunkTypeOf("IHDR"), ChunkTypeOf("gAMA"), ChunkTypeOf("IDAT"),
                                  ChunkTypeOf("PLTE"), ChunkTypeOf("tEXt"), ChunkTypeOf("tRNS")};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(registry.IndexOfType(order[i]), i);
    EXPECT_EQ(registry.Item(i).type, order[i]);
  }
  EXPECT_EQ(registry.IndexOfClass<TChunkIEND>(), 0);
  EXPECT_EQ(registry.IndexOfClass<TChunkIDAT>(), 3);
  EXPECT_EQ(registry.IndexOfClass<TChunkTRNS>(), 6);
  EXPECT_EQ(registry.IndexOfClass<TChunk>(), -1);
  EXPECT_EQ(registry.IndexOfType(ChunkTypeOf("tIME")), -1);
  try {
    registry.Item(7);
    ADD_FAILURE() << "no failure";
  } catch (const EPNGImageException& e) {
    EXPECT_EQ(std::string(e.what()), Message(png_messages::kChunkClassIndex));
  }
  TPNGImage png;
  TChunkList& list = png.Chunks();
  EXPECT_EQ(list.AddNew<TChunkGAMA>()->ChunkType, ChunkTypeOf("gAMA"));
  EXPECT_EQ(list.AddNew<TChunkTEXT>()->ChunkType, ChunkTypeOf("tEXt"));
  EXPECT_EQ(list.AddNew<TChunk>()->ChunkType, 0u);
}

// The reader registers its format with the picture formats while its module
// is initialised; the counted initialisation acts only at the first and
// the last call.
TEST(PngReader, FormatIsRegisteredWhileTheModuleIsInitialised) {
  const platform::gfx::PictureFormat* format = platform::gfx::FindFileFormat("png");
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->Extension, "PNG");
  EXPECT_EQ(format->Description, "Portable Network Graphics");
  const platform::gfx::Bitmap picture = format->Load(MakePng(Grey(3, 4, 8)));
  EXPECT_EQ(picture.Width(), 3);
  EXPECT_EQ(picture.Height(), 4);
  EXPECT_EQ(platform::gfx::FindFileFormat(".Png"), format);

  InitializePngImage();  // a second user: nothing more is registered
  EXPECT_EQ(TChunkClasses::Instance().Count(), 7);
  FinalizePngImage();
  EXPECT_EQ(platform::gfx::FindFileFormat("PNG"), format);
  FinalizePngImage();  // the last user
  EXPECT_EQ(platform::gfx::FindFileFormat("PNG"), nullptr);
  EXPECT_EQ(TChunkClasses::Instance().Count(), 0);
  InitializePngImage();  // as the program started
  EXPECT_NE(platform::gfx::FindFileFormat("PNG"), nullptr);
  EXPECT_EQ(TChunkClasses::Instance().Count(), 7);
}

}  // namespace
