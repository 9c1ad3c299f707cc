// Reading and writing Windows bitmap files held in memory.

#include <algorithm>
#include <cstring>

#include "platform/bytes/byte_reader.h"
#include "platform/bytes/byte_writer.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/pixel_access.h"

namespace platform::gfx {

namespace {

using platform::bytes::ByteReader;

using platform::bytes::AppendU16;
using platform::bytes::AppendU32;

// Shift and width of a bit-field mask.
void MaskShape(std::uint32_t mask, int& shift, int& bits) {
  // For 0x07E0 the first loop drops five zero bits, giving shift 5, and the second counts six
  // ones, giving bits 6.
  shift = 0;
  bits = 0;
  // An absent channel has mask 0 and keeps both results at 0, which Extract turns into the value
  // 0. Without this return the next loop would look for a set bit forever.
  if (mask == 0) return;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++shift;
  }
  while (mask & 1u) {
    mask >>= 1;
    ++bits;
  }
}

// Run-length data: 2 bytes give a run of at most 255 pixels.
constexpr std::int64_t kMostRunPixelsPerByte = 128;

// A bit-field channel scaled to 0..255, rounded to the nearest value
// whatever the channel's width.
int Extract(std::uint32_t v, std::uint32_t mask, int shift, int bits) {
  if (bits == 0) return 0;
  // 64-bit arithmetic keeps the shift that builds max defined for a 32-bit wide channel and leaves
  // room for the product with 255. Adding half of max rounds the division: a 5-bit value of 16
  // gives (4080 + 15) / 31 = 132.
  const std::uint64_t c = (v & mask) >> shift;
  const std::uint64_t max = (std::uint64_t{1} << bits) - 1;
  return static_cast<int>((c * 255 + max / 2) / max);
}

// Run-length decoding of 8 and 4-bit pictures into index rows (bottom-up
// picture rows, as stored). Data cut short inside an escape fails with the
// reader's EShortRead; a lone last byte is left unread.
void DecodeRle(ByteReader in, int width, int height, int bits, Bitmap& out, bool bottomUp) {
  // Position in the stored picture, where y counts rows in file order. Only put turns y into a
  // bitmap row.
  int x = 0, y = 0;
  // Pixels beyond the end of the row are dropped: x stops at the width, so
  // runs that never end their line cannot carry it any further.
  auto put = [&](int value) {
    // Rows at or past the height are dropped here, because a delta or a line end can move y there
    // before the loop notices.
    if (y < height) {
      const int row = bottomUp ? height - 1 - y : y;
      detail::WriteRaw(out.RawBits() + static_cast<std::size_t>(row) * out.Stride(), x,
                       bits == 8 ? PixelFormat::Bit8 : PixelFormat::Bit4, static_cast<std::uint32_t>(value));
    }
    ++x;
  };
  while (in.Remaining() >= 2) {
    const int count = in.ReadU8(), value = in.ReadU8();
    if (count > 0) {
      // A 4-bit run alternates the high and low half of its value: count 5 with value 0x3A gives
      // 3, 10, 3, 10, 3.
      for (int k = 0; k < count && x < width; ++k) put(bits == 8 ? value : (k % 2 == 0 ? value >> 4 : value & 0x0F));
      continue;
    }
    // A count of 0 makes the second byte an escape: 0 ends the row, 1 ends the picture, 2 moves
    // the position, and 3 or more announces that many literal pixels.
    if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      // Two statements fix the order of the reads, horizontal step first. x is held at the width,
      // while y may pass the height and is checked at the bottom of the loop.
      const int right = in.ReadU8();
      const int down = in.ReadU8();
      x = std::min(x + right, width);
      y += down;
    } else {
      // Two 4-bit pixels share a byte, so 5 pixels take 3 bytes, followed by one byte of padding.
      const std::size_t bytes = bits == 8 ? static_cast<std::size_t>(value) : (static_cast<std::size_t>(value) + 1) / 2;
      // The whole literal run is taken from the reader even if the row has less room, so the next
      // pair is read from the right place.
      const std::span<const std::uint8_t> p = in.ReadSpan(bytes);
      for (int k = 0; k < value && x < width; ++k) {
        put(bits == 8 ? p[static_cast<std::size_t>(k)]
                      : (k % 2 == 0 ? p[static_cast<std::size_t>(k / 2)] >> 4 : p[static_cast<std::size_t>(k / 2)] & 0x0F));
      }
      // Absolute runs are padded to a whole number of words.
      if (bytes % 2 != 0 && !in.AtEnd()) in.Skip(1);
    }
    // y equal to the height is still accepted, since a line end after the last row leads there and
    // the end-of-picture escape may follow.
    if (y > height) return;
  }
}

}  // namespace

// Every read of the file goes through one bounded reader: a file cut short
// anywhere fails the load (its EShortRead is caught at the end).
bool Bitmap::LoadFromBmp(const std::uint8_t* data, std::size_t size) {
  // The picture is built in a local bitmap and moved into this object at the very end, so a failed
  // load leaves the object as it was.
  if (!data) return false;
  try {
    ByteReader file(data, size);
    if (file.ReadU8() != 'B' || file.ReadU8() != 'M') return false;
    file.Skip(8);  // file size and reserved words
    const std::uint32_t bitsOffset = file.ReadU32();
    const std::uint32_t infoSize = file.ReadU32();
    if (infoSize < 12) return false;
    // Going back to the start of the info header lets the sub-reader span exactly its declared
    // size. The Skip(4) then passes over the size field already read.
    file.Seek(14);
    ByteReader info = file.SubReader(infoSize);
    info.Skip(4);
    std::int64_t width = 0, height = 0;
    int bitCount = 0;
    std::uint32_t compression = 0, colorsUsed = 0;
    int entrySize = 4;
    // The 12-byte header has 16-bit dimensions, no compression field and palette entries of 3
    // bytes instead of 4.
    if (infoSize == 12) {
      width = info.ReadU16();
      height = info.ReadI16();
      info.Skip(2);  // planes
      bitCount = info.ReadU16();
      entrySize = 3;
    } else {
      if (infoSize < 40) return false;
      width = static_cast<std::int32_t>(info.ReadU32());
      height = static_cast<std::int32_t>(info.ReadU32());
      info.Skip(2);  // planes
      bitCount = info.ReadU16();
      compression = info.ReadU32();
      info.Skip(12);  // image size and resolution
      colorsUsed = info.ReadU32();
    }
    // A negative height marks rows stored from the top down. The value is held in 64 bits, so even
    // the lowest 32-bit height can be negated.
    const bool bottomUp = height > 0;
    if (height < 0) height = -height;
    if (!PictureSizeAllowed(width, height)) return false;
    std::uint32_t masks[3] = {0, 0, 0};
    if (compression == 3 || compression == 6) {
      if (bitCount != 16 && bitCount != 32) return false;
      // The masks start at offset 54 both when they follow a 40-byte header and when a header of
      // 52 bytes or more contains them. For sizes in between they are read just after the header.
      file.Seek(infoSize >= 52 ? 14 + 40 : 14 + infoSize);
      for (std::uint32_t& mask : masks) mask = file.ReadU32();
    } else if (compression == 1) {
      if (bitCount != 8) return false;
    } else if (compression == 2) {
      if (bitCount != 4) return false;
    } else if (compression != 0) {
      return false;
    }
    PixelFormat format;
    switch (bitCount) {
      case 1: format = PixelFormat::Bit1; break;
      case 4: format = PixelFormat::Bit4; break;
      case 8: format = PixelFormat::Bit8; break;
      // Sixteen-bit pixels without masks, or with 5-5-5 masks, can be kept as they are. Other
      // layouts are provisionally widened to 24 bits; the check after the switch takes 5-6-5 back
      // out.
      case 16: format = (compression == 0 || (masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F))
                            ? PixelFormat::Bit15
                            : PixelFormat::Bit24;
        break;
      case 24: format = PixelFormat::Bit24; break;
      case 32: format = compression == 0 ? PixelFormat::Bit32 : PixelFormat::Bit24; break;
      default: return false;
    }
    if (bitCount == 16 && format == PixelFormat::Bit24 && masks[0] == 0xF800 && masks[1] == 0x7E0 &&
        masks[2] == 0x1F) {
      format = PixelFormat::Bit16;
    }
    std::optional<Palette> palette;
    if (bitCount <= 8) {
      // A count of 0 stands for a full table, and larger counts are cut to what the pixels can
      // index: 300 colours in an 8-bit file become 256.
      std::uint32_t entries = colorsUsed ? colorsUsed : (1u << bitCount);
      if (entries > (1u << bitCount)) entries = 1u << bitCount;
      file.Seek(14 + infoSize);
      ByteReader table = file.SubReader(static_cast<std::size_t>(entries) * static_cast<std::size_t>(entrySize));
      std::vector<PaletteEntry> list;
      for (std::uint32_t k = 0; k < entries; ++k) {
        const std::span<const std::uint8_t> e = table.ReadSpan(static_cast<std::size_t>(entrySize));
        // Entries are stored blue, green, red. The fourth byte of a 4-byte entry is ignored.
        list.push_back(PaletteEntry{e[2], e[1], e[0], 0});
      }
      palette = Palette(std::move(list));
    }
    if (bitsOffset >= size) return false;
    file.Seek(bitsOffset);

    // A file too short for its pixels fails before they are allocated: plain
    // rows must all be there, and run-length data gives at most 255 pixels
    // for each 2 bytes.
    const bool runLength = compression == 1 || compression == 2;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    // This is the row length for the file's bit count, which can differ from the bitmap's stride
    // when pixels are converted to 24 bits.
    const std::size_t rowSize = RowSize(w, bitCount);
    std::span<const std::uint8_t> rows;
    if (runLength) {
      // For example, a 640 by 480 picture has 307200 pixels and needs at least 2400 bytes of
      // run-length data.
      if (width * height > static_cast<std::int64_t>(file.Remaining()) * kMostRunPixelsPerByte) return false;
    } else {
      rows = file.ReadSpan(rowSize * static_cast<std::size_t>(h));
    }
    Bitmap result(w, h, format);
    if (palette) result.palette_ = std::move(palette);
    if (runLength) {
      // The reader already stands at the first pixel byte because of the Seek above, and it is
      // passed by value.
      DecodeRle(file, w, h, bitCount, result, bottomUp);
    } else {
      int shifts[3], widths[3];
      for (int k = 0; k < 3; ++k) MaskShape(masks[k], shifts[k], widths[k]);
      for (int y = 0; y < h; ++y) {
        // Bitmap row 0 is the top one, so a bottom-up file supplies it from its last stored row.
        const std::uint8_t* src = rows.data() + static_cast<std::size_t>(bottomUp ? h - 1 - y : y) * rowSize;
        std::uint8_t* dst = result.bits_.data() + static_cast<std::size_t>(y) * result.stride_;
        // Here the file and the bitmap share a pixel layout, so whole rows can be copied. The
        // smaller of the two row lengths bounds both the read and the write.
        if (compression == 0 || format == PixelFormat::Bit15 || format == PixelFormat::Bit16) {
          std::memcpy(dst, src, std::min(rowSize, result.stride_));
          if (format == PixelFormat::Bit32) {
            for (int x = 0; x < w; ++x) dst[4 * x + 3] = 0;
          }
        } else {
          ByteReader row(src, rowSize);
          for (int x = 0; x < w; ++x) {
            const std::uint32_t v = bitCount == 16 ? row.ReadU16() : row.ReadU32();
            detail::WriteRaw(dst, x, PixelFormat::Bit24,
                             MakeColor(Extract(v, masks[0], shifts[0], widths[0]),
                                       Extract(v, masks[1], shifts[1], widths[1]),
                                       Extract(v, masks[2], shifts[2], widths[2])));
          }
        }
      }
    }
    // All reading is finished by now, so a short file can no longer interrupt the change to this
    // object.
    BeforeWrite();
    // The transparency settings belong to the object, not to the file. They are kept aside because
    // the move assignment replaces them.
    const bool keepTransparent = transparent_;
    const std::optional<Color> keepColor = transparentColor_;
    *this = std::move(result);
    transparent_ = keepTransparent;
    transparentColor_ = keepColor;
    return true;
  } catch (const platform::bytes::EShortRead&) {
    return false;
  }
}

std::vector<std::uint8_t> Bitmap::SaveToBmp() const {
  // Drawing may still sit in a canvas's working copy, so it has to be brought into bits_ before
  // the rows are copied out.
  SyncFromCanvas();
  const int bits = format_ == PixelFormat::Device ? 32 : format_ == PixelFormat::Bit15 ? 16 : FormatBits(format_);
  const bool indexed = detail::IsIndexFormat(format_);
  // Without masks, 16-bit pixels are read as 5-5-5, so 5-6-5 pictures must carry their masks.
  const bool fields = format_ == PixelFormat::Bit16;
  const Palette table = indexed ? ColorTable() : Palette();
  const int entries = indexed ? (1 << bits) : 0;
  // Counts everything between the 14-byte file header and the pixels. An 8-bit picture has 40 +
  // 1024 = 1064 bytes, so its pixels start at 1078; a 5-6-5 picture has 52, so they start at 66.
  const std::uint32_t headerSize = 40 + 4u * static_cast<std::uint32_t>(entries) + (fields ? 12u : 0u);
  const std::size_t rowSize = RowSize(width_, bits);
  const std::uint32_t imageSize = static_cast<std::uint32_t>(rowSize * static_cast<std::size_t>(height_));
  std::vector<std::uint8_t> out;
  out.reserve(14 + headerSize + imageSize);
  out.push_back('B');
  out.push_back('M');
  AppendU32(out, 14 + headerSize + imageSize);
  AppendU32(out, 0);
  AppendU32(out, 14 + headerSize);
  AppendU32(out, 40);
  AppendU32(out, static_cast<std::uint32_t>(width_));
  // A positive height announces bottom-up rows, which is the order the last loop writes.
  AppendU32(out, static_cast<std::uint32_t>(height_));
  AppendU16(out, 1);
  AppendU16(out, static_cast<std::uint32_t>(bits));
  AppendU32(out, fields ? 3 : 0);
  AppendU32(out, imageSize);
  AppendU32(out, 3780);
  AppendU32(out, 3780);
  AppendU32(out, 0);
  AppendU32(out, 0);
  if (fields) {
    AppendU32(out, 0xF800);
    AppendU32(out, 0x07E0);
    AppendU32(out, 0x001F);
  }
  for (int k = 0; k < entries; ++k) {
    const Color c = table.ColorAt(k);
    out.push_back(static_cast<std::uint8_t>(BlueOf(c)));
    out.push_back(static_cast<std::uint8_t>(GreenOf(c)));
    out.push_back(static_cast<std::uint8_t>(RedOf(c)));
    out.push_back(0);
  }
  for (int y = height_ - 1; y >= 0; --y) {
    const std::uint8_t* row = bits_.data() + static_cast<std::size_t>(y) * stride_;
    out.insert(out.end(), row, row + rowSize);
  }
  return out;
}

}  // namespace platform::gfx
