/*
 * Builds PNG files from a sample function. MakePng strings chunks together in file order;
 * PngImageData asks for each sample, packs the rows of every pass, filters them and compresses the
 * lot, and PngChunk adds length and CRC. Colour type and depth are not checked against each other,
 * so unusual headers can be written too.
 */
#include "pictures/tests/support/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

namespace pictures::testing {

namespace {

void Put32(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// Types 0 (grey) and 3 (palette) have one sample per pixel and share the default with unknown
// types.
int Channels(int colorType) {
  switch (colorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c. Ties must go
// to a, then b, or a decoder would predict another byte. For 10, 20, 15 the estimate is 15, so c
// wins.
std::uint8_t PaethOf(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

}  // namespace

Bytes PngChunk(const std::string& type, const Bytes& data) {
  Bytes out;
  Put32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers type and data but not the length; type must have four characters.
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type.data()), 4);
  // An empty vector may have a null data(), and crc32 answers a null buffer with its initial
  // value, which would discard the CRC of the type.
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  Put32(out, static_cast<std::uint32_t>(crc));
  return out;
}

Bytes PngSignature() { return {137, 80, 78, 71, 13, 10, 26, 10}; }

Bytes IhdrData(std::uint32_t width, std::uint32_t height, int depth, int colorType, int interlace) {
  Bytes d;
  Put32(d, width);
  Put32(d, height);
  d.push_back(static_cast<std::uint8_t>(depth));
  d.push_back(static_cast<std::uint8_t>(colorType));
  d.push_back(0);
  d.push_back(0);
  d.push_back(static_cast<std::uint8_t>(interlace));
  return d;
}

Bytes PngImageData(int width, int height, int depth, int colorType, bool interlaced, const SampleFn& sample,
                   int filter) {
  const int channels = Channels(colorType);
  const int bitsPerPixel = depth * channels;
  // Filters look back a whole pixel, but at least one byte: 16-bit RGB gives 6, 1-bit grey gives
  // 1.
  const std::size_t bpp = static_cast<std::size_t>(bitsPerPixel >= 8 ? bitsPerPixel / 8 : 1);
  Bytes raw;
  struct Pass { int r0, c0, rs, cs; };
  const Pass adam7[7] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                         {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};
  const Pass whole{0, 0, 1, 1};
  const int passes = interlaced ? 7 : 1;
  for (int p = 0; p < passes; ++p) {
    const Pass pass = interlaced ? adam7[p] : whole;
    // Rounds up the columns this pass touches. For the second pass (c0 4, cs 8) a width of 5 gives
    // 8 / 8 = 1 and a width of 4 gives 7 / 8 = 0; an empty pass must leave no bytes, not even
    // filter bytes.
    const int pw = (width - pass.c0 + pass.cs - 1) / pass.cs;
    if (pw <= 0 || pass.r0 >= height) continue;
    const std::size_t rowBytes = (static_cast<std::size_t>(pw) * static_cast<std::size_t>(bitsPerPixel) + 7) / 8;
    // Each pass is filtered as a picture of its own, so its first row sees zeros above it.
    Bytes prev(rowBytes, 0);
    for (int y = pass.r0; y < height; y += pass.rs) {
      Bytes row(rowBytes, 0);
      std::size_t bit = 0;
      for (int k = 0; k < pw; ++k) {
        const int x = pass.c0 + k * pass.cs;
        for (int c = 0; c < channels; ++c) {
          // Without the mask, extra high bits would spill into neighbouring samples of the same
          // byte.
          const unsigned v = sample(x, y, c) & ((depth == 16) ? 0xFFFFu : ((1u << depth) - 1));
          if (depth == 16) {
            row[bit / 8] = static_cast<std::uint8_t>(v >> 8);
            row[bit / 8 + 1] = static_cast<std::uint8_t>(v);
          } else if (depth == 8) {
            row[bit / 8] = static_cast<std::uint8_t>(v);
          } else {
            // Samples fill a byte from its high end: at depth 2 the third one (bit 4) is shifted
            // left by 2. The OR relies on the row starting as zeros.
            row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - depth - bit % 8));
          }
          bit += static_cast<std::size_t>(depth);
        }
      }
      raw.push_back(static_cast<std::uint8_t>(filter));
      for (std::size_t i = 0; i < rowBytes; ++i) {
        // Predictions use the unfiltered bytes of row and prev, because those are what a decoder
        // has restored by then.
        const int a = i >= bpp ? row[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
        int predicted = 0;
        switch (filter) {
          case 1: predicted = a; break;
          case 2: predicted = b; break;
          case 3: predicted = (a + b) / 2; break;
          case 4: predicted = PaethOf(a, b, c); break;
          default: break;
        }
        // The difference wraps modulo 256: 5 predicted as 10 is stored as 251, and adding 10 gives
        // 5 again.
        raw.push_back(static_cast<std::uint8_t>(row[i] - predicted));
      }
      prev = row;
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  // compress has replaced the upper bound in size with the real length.
  out.resize(size);
  return out;
}

Bytes MakePng(const PngParts& p) {
  Bytes out = PngSignature();
  auto append = [&](const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); };
  append(PngChunk("IHDR", IhdrData(static_cast<std::uint32_t>(p.width), static_cast<std::uint32_t>(p.height),
                                   p.depth, p.colorType, p.interlaced ? 1 : 0)));
  append(p.beforeData);
  const Bytes data = PngImageData(p.width, p.height, p.depth, p.colorType, p.interlaced, p.sample, p.filter);
  const int parts = p.idatSplits < 1 ? 1 : p.idatSplits;
  // Rounded up so that no byte is left over: 10 bytes in 4 parts give 3, 3, 3 and 1. The min calls
  // below turn parts past the end into empty IDAT chunks.
  const std::size_t piece = (data.size() + static_cast<std::size_t>(parts) - 1) / static_cast<std::size_t>(parts);
  for (int i = 0; i < parts; ++i) {
    const std::size_t from = std::min(data.size(), piece * static_cast<std::size_t>(i));
    const std::size_t to = std::min(data.size(), from + piece);
    append(PngChunk("IDAT", Bytes(data.begin() + static_cast<std::ptrdiff_t>(from),
                                  data.begin() + static_cast<std::ptrdiff_t>(to))));
    if (i + 1 < parts) append(p.betweenData);
  }
  append(p.afterData);
  if (p.withEnd) append(PngChunk("IEND", {}));
  return out;
}

}  // namespace pictures::testing
