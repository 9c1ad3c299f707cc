#pragma once
// Builds small PNG files for tests: any colour type, bit depth, filter and
// interlacing, with extra chunks placed where the test wants them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pictures::testing {

using Bytes = std::vector<std::uint8_t>;

// One chunk with its length and CRC.
Bytes PngChunk(const std::string& type, const Bytes& data);
Bytes PngSignature();
Bytes IhdrData(std::uint32_t width, std::uint32_t height, int depth, int colorType, int interlace);

// Sample `channel` of pixel (x, y); only the low `depth` bits are used.
using SampleFn = std::function<unsigned(int x, int y, int channel)>;

// The zlib-compressed image data, every row filtered with `filter` (0..4).
Bytes PngImageData(int width, int height, int depth, int colorType, bool interlaced, const SampleFn& sample,
                   int filter = 0);

struct PngParts {
  int width = 1, height = 1, depth = 8, colorType = 0;
  bool interlaced = false;
  int filter = 0;
  SampleFn sample = [](int, int, int) { return 0u; };
  Bytes beforeData;   // chunks between IHDR and IDAT
  Bytes afterData;    // chunks between IDAT and IEND
  bool withEnd = true;
  int idatSplits = 1;  // image data split into this many IDAT chunks
  Bytes betweenData;   // a chunk placed between split IDAT chunks
};

Bytes MakePng(const PngParts& parts);

}  // namespace pictures::testing
