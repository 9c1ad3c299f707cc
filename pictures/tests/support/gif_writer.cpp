/*
 * Lays a GifParts out as the bytes of a GIF file: header, global colour table, loop block, then
 * for each frame its control block, descriptor, table and compressed pixels. MakeGif reorders the
 * rows of an interlaced frame, LzwEncode turns the indexes into codes of growing width through a
 * BitWriter, and SubBlocks frames the result. Values are written as the caller gives them, so a
 * test can also describe a file that breaks the format.
 */
#include "pictures/tests/support/gif_writer.h"

#include <algorithm>
#include <map>
#include <utility>

namespace pictures::testing {

namespace {

// Packs codes least significant bit first. Finish must come after the last Put, or up to seven
// bits stay in buffer_ and never reach out.
class BitWriter {
 public:
  void Put(int code, int size) {
    // A code must fit in size bits, since higher ones would mix into the next code. At most 7 bits
    // wait here between calls, so a 12-bit code fits the 32-bit buffer easily. Put(256, 9) on an
    // empty writer emits 0x00 and keeps a single 1 bit.
    buffer_ |= static_cast<std::uint32_t>(code) << count_;
    count_ += size;
    while (count_ >= 8) {
      out.push_back(static_cast<std::uint8_t>(buffer_));
      buffer_ >>= 8;
      count_ -= 8;
    }
  }
  void Finish() {
    if (count_ > 0) out.push_back(static_cast<std::uint8_t>(buffer_));
    buffer_ = 0;
    count_ = 0;
  }
  Bytes out;

 private:
  std::uint32_t buffer_ = 0;
  int count_ = 0;
};

void Put16(Bytes& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Finds the smallest n for which 2 << n holds the entries: 2 gives 0, 5 gives 2 (eight places).
// The result goes into a 3-bit field, so entries must not exceed 256.
int SizeCode(std::size_t entries) {
  int n = 0;
  while ((2u << n) < entries) ++n;
  return n;
}

void PutTable(Bytes& out, const std::vector<std::uint32_t>& table) {
  const std::size_t size = 2u << SizeCode(table.size());
  for (std::size_t i = 0; i < size; ++i) {
    // The reader derives the table's length from the size code alone, so missing entries are
    // filled with black up to that length.
    const std::uint32_t c = i < table.size() ? table[i] : 0;
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c >> 16));
  }
}

}  // namespace

// Each index must be below 1 << minCodeSize, or it would be taken for the clear code, the end code
// or a string. Empty input yields just the clear and end codes the options ask for.
Bytes LzwEncode(const Bytes& indexes, int minCodeSize, const LzwOptions& options) {
  const int clear = 1 << minCodeSize, end = clear + 1;
  int codeSize = minCodeSize + 1;
  int next = end + 1;
  std::map<std::pair<int, int>, int> dict;
  BitWriter bits;
  auto reset = [&]() {
    dict.clear();
    codeSize = minCodeSize + 1;
    next = end + 1;
  };
  if (options.leadingClear) bits.Put(clear, codeSize);
  int prefix = -1;
  for (std::uint8_t c : indexes) {
    if (prefix < 0) {
      prefix = c;
      continue;
    }
    auto it = dict.find({prefix, c});
    if (it != dict.end()) {
      prefix = it->second;
      continue;
    }
    bits.Put(prefix, codeSize);
    if (next < 4096) {
      dict[{prefix, c}] = next++;
      // The encoder's table runs one entry ahead of the decoder's, hence > and not >=. With
      // minCodeSize 2, entries 6 and 7 keep 3-bit codes, and only assigning entry 8 (next is 9)
      // widens the following code to 4 bits.
      if (next > (1 << codeSize) && codeSize < 12) ++codeSize;
    } else if (options.clearWhenFull) {
      // The clear code still goes out at the old width; reset narrows the codes only after it.
      // Without clearWhenFull the table stays frozen and codes remain 12 bits wide.
      bits.Put(clear, codeSize);
      reset();
    }
    prefix = c;
  }
  if (prefix >= 0) bits.Put(prefix, codeSize);
  if (options.endCode) {
    // The decoder adds the pending entry when it reads the end code.
    if (prefix >= 0 && next < 4096 && next + 1 > (1 << codeSize) && codeSize < 12) ++codeSize;
    bits.Put(end, codeSize);
  }
  bits.Finish();
  return bits.out;
}

Bytes SubBlocks(const Bytes& data) {
  Bytes out;
  // 300 bytes become blocks of 255 and 45 and then the 0; empty data gives the 0 alone.
  for (std::size_t i = 0; i < data.size(); i += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - i);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
               data.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  out.push_back(0);
  return out;
}

Bytes MakeGif(const GifParts& p) {
  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(out, p.width);
  Put16(out, p.height);
  const bool global = !p.globalTable.empty();
  out.push_back(static_cast<std::uint8_t>((global ? 0x80 : 0) | 0x70 | (global ? SizeCode(p.globalTable.size()) : 0)));
  out.push_back(0);
  out.push_back(0);
  if (global) PutTable(out, p.globalTable);
  if (p.loopCount >= 0) {
    const Bytes app = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1,
                       static_cast<std::uint8_t>(p.loopCount), static_cast<std::uint8_t>(p.loopCount >> 8), 0};
    out.insert(out.end(), app.begin(), app.end());
  }
  for (const GifFrame& f : p.frames) {
    out.insert(out.end(), f.extensionsBefore.begin(), f.extensionsBefore.end());
    // Any field that differs from its default brings the control block in; graphicControl forces
    // one with defaults. Transparent index 0 is a real index, which is why "none" is negative.
    if (f.graphicControl || f.transparent >= 0 || f.disposal != 0 || f.delay != 0) {
      out.insert(out.end(), {0x21, 0xF9, 4});
      out.push_back(static_cast<std::uint8_t>((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0)));
      Put16(out, f.delay);
      out.push_back(static_cast<std::uint8_t>(f.transparent >= 0 ? f.transparent : 0));
      out.push_back(0);
    }
    out.push_back(0x2C);
    Put16(out, f.left);
    Put16(out, f.top);
    Put16(out, f.width);
    Put16(out, f.height);
    const bool local = !f.localTable.empty();
    out.push_back(static_cast<std::uint8_t>((local ? 0x80 : 0) | (f.interlaced ? 0x40 : 0) |
                                            (local ? SizeCode(f.localTable.size()) : 0)));
    if (local) PutTable(out, f.localTable);
    Bytes order = f.pixels;
    if (f.interlaced) {
      order.clear();
      // Rows are stored in four passes: a height of 10 gives 0 8, 4, 2 6, 1 3 5 7 9. Here f.pixels
      // must hold all width x height indexes, as whole rows are copied out of it.
      const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < f.height; y += steps[pass])
          order.insert(order.end(), f.pixels.begin() + y * f.width, f.pixels.begin() + (y + 1) * f.width);
    }
    out.push_back(static_cast<std::uint8_t>(f.minCodeSize));
    const Bytes data = SubBlocks(LzwEncode(order, f.minCodeSize, f.lzw));
    out.insert(out.end(), data.begin(), data.end());
  }
  if (p.trailer) out.push_back(0x3B);
  return out;
}

}  // namespace pictures::testing
