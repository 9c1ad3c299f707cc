#pragma once
// Builds small GIF files for tests, with an LZW encoder whose habits can be
// chosen (leading clear code, clearing when the table is full, end code).

#include <cstdint>
#include <vector>

namespace pictures::testing {

using Bytes = std::vector<std::uint8_t>;

struct LzwOptions {
  bool leadingClear = true;
  bool clearWhenFull = true;
  bool endCode = true;
};

// LZW codes of the indexes, packed least significant bit first (no
// sub-block framing).
Bytes LzwEncode(const Bytes& indexes, int minCodeSize, const LzwOptions& options = {});
// Data bytes framed as sub-blocks of at most 255 bytes plus the terminator.
Bytes SubBlocks(const Bytes& data);

struct GifFrame {
  int left = 0, top = 0, width = 1, height = 1;
  Bytes pixels;  // width x height indexes, row by row
  bool interlaced = false;
  bool graphicControl = false;
  int delay = 0;
  int transparent = -1;
  int disposal = 0;
  std::vector<std::uint32_t> localTable;  // 0x00BBGGRR, a power of two 2..256
  int minCodeSize = 8;
  LzwOptions lzw;
  Bytes extensionsBefore;  // raw blocks placed before this frame
};

struct GifParts {
  int width = 1, height = 1;
  std::vector<std::uint32_t> globalTable = {0x000000, 0xFFFFFF};
  int loopCount = -1;  // -1: no NETSCAPE block
  std::vector<GifFrame> frames;
  bool trailer = true;
};

Bytes MakeGif(const GifParts& parts);

}  // namespace pictures::testing
