/*
 * Turns bitmaps into uncompressed device-independent copies and back. FillDibHeader describes a
 * copy, DibSizes measures it and ReadDibBits fills it; both of the latter derive the header anew,
 * so size and contents agree. CreateDIB runs them when RowPointer first needs a row. Edits then
 * stay in the copy until the writer's destructor has UpdateBitmap rebuild a bitmap file in memory
 * and load it into the bitmap.
 */
#include "pictures/dib_rows.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/bytes/byte_writer.h"
#include "platform/diag/trace.h"

namespace gfx = platform::gfx;

namespace dib_messages {
const char* const kNoMemoryForDib = "Failed to allocate memory for GIF DIB";
const char* const kDibNotCreated = "Failed to create DIB from Bitmap";
const char* const kNoDib = "Image has no DIB";
const char* const kInvalidBitmap = "Bitmap image is not valid";
const char* const kInvalidPixelFormat = "Invalid pixel format";
const char* const kScanLineRange = "Scan line index out of range";
}  // namespace dib_messages

using namespace dib_messages;

// The sum is taken in 64 bits so that a wide row does not overflow an int. Five 24-bit pixels
// aligned to 32 bits give 120 + 31 = 151, cut down to 128 bits, which is 16 bytes.
int RowBytes(int width, int bitsPerPixel, int alignmentBits) {
  const std::int64_t bits = static_cast<std::int64_t>(width) * bitsPerPixel + alignmentBits - 1;
  return static_cast<int>(bits / alignmentBits * alignmentBits / 8);
}

namespace {

int FormatBitCount(gfx::PixelFormat format) {
  switch (format) {
    case gfx::PixelFormat::Bit1: return 1;
    case gfx::PixelFormat::Bit4: return 4;
    case gfx::PixelFormat::Bit8: return 8;
    case gfx::PixelFormat::Bit24: return 24;
    default: throw GIFException(kInvalidPixelFormat);
  }
}

// The header a bitmap of an explicit format describes itself with: a
// top-down section of its own bit count, 16-bit pixels of five, six and
// five bits as bit fields, its palette's entries as the colours used.
TBitmapInfoHeader SectionHeader(const gfx::Bitmap& bitmap) {
  TBitmapInfoHeader h;
  h.Width = bitmap.Width();
  h.Height = -bitmap.Height();
  h.BitCount = static_cast<std::uint16_t>(bitmap.Format() == gfx::PixelFormat::Bit15 ? 16 : bitmap.BitsPerPixel());
  if (bitmap.Format() == gfx::PixelFormat::Bit16) h.Compression = 3;
  // A palette longer than the pixels can index is cut: at 4 bits no more than 1 << 4 = 16 colours
  // count as used.
  if (h.BitCount <= 8 && bitmap.GetPalette())
    h.ClrUsed = static_cast<std::uint32_t>(std::min(bitmap.GetPalette()->Count(), 1 << h.BitCount));
  h.SizeImage = static_cast<std::uint32_t>(bitmap.Stride() * static_cast<std::size_t>(bitmap.Height()));
  return h;
}

}  // namespace

// The requested format replaces only the bit count and the image size. Compression and colours
// used remain those of the source bitmap, so callers must still check them against the new bit
// count.
void FillDibHeader(const gfx::Bitmap& bitmap, TBitmapInfoHeader& header, gfx::PixelFormat format) {
  if (bitmap.Empty()) throw GIFException(kInvalidBitmap);
  if (!bitmap.IsDeviceDependent()) {
    header = SectionHeader(bitmap);
  } else {
    header = TBitmapInfoHeader{};
    header.Width = bitmap.Width();
    header.Height = bitmap.Height();
  }
  header.Planes = 1;
  header.BitCount = static_cast<std::uint16_t>(FormatBitCount(format));
  // Widened before the sign is turned, because the lowest 32-bit value has no positive counterpart
  // in 32 bits.
  const std::int64_t rows = header.Height < 0 ? -static_cast<std::int64_t>(header.Height) : header.Height;
  header.SizeImage = static_cast<std::uint32_t>(RowBytes(header.Width, header.BitCount, 32) * rows);
}

void DibSizes(const gfx::Bitmap& bitmap, gfx::PixelFormat format, std::size_t& infoSize, std::size_t& bitsSize) {
  TBitmapInfoHeader header;
  FillDibHeader(bitmap, header, format);
  // The table has room for every index the format can hold, however few colours are used: 40 + 4 *
  // 256 = 1064 bytes at 8 bits, 48 at 1 bit.
  if (header.BitCount <= 8)
    infoSize = 40 + 4 * (std::size_t{1} << header.BitCount);
  else
    infoSize = (header.Compression & 3) != 0 ? 52 : 40;
  bitsSize = header.SizeImage;
}

bool ReadDibBits(const gfx::Bitmap& bitmap, const gfx::Palette* palette, TBitmapInfo& info, gfx::PixelFormat format,
                 std::uint8_t* bits) {
  FillDibHeader(bitmap, info.Header, format);
  const TBitmapInfoHeader& h = info.Header;
  // A Bit16 source still carries its bit-field compression and ends here, whatever format was
  // asked for. The header has been overwritten by then, but the colours and the bits are
  // untouched.
  if (h.Compression != 0) return false;
  // The rows in the format: as they are, or through the palette.
  const gfx::Bitmap* source = &bitmap;
  // The conversion is done on a private copy, so the caller's bitmap keeps its format. The copy is
  // declared out here because source points into it until the last row is read.
  std::optional<gfx::Bitmap> converted;
  if (bitmap.Format() != format) {
    converted.emplace(bitmap);
    // The palette goes in before the format changes, so that the conversion can match colours
    // against it.
    if (palette && h.BitCount <= 8) converted->SetPalette(*palette);
    converted->SetFormat(format);
    source = &*converted;
  }
  info.Colors.clear();
  if (h.BitCount <= 8) {
    info.Colors.resize(std::size_t{1} << h.BitCount);
    const gfx::Palette table = source->ColorTable();
    PaletteToQuads(table, std::min(table.Count(), static_cast<int>(info.Colors.size())), info.Colors.data());
  }
  const std::size_t stride = static_cast<std::size_t>(RowBytes(h.Width, h.BitCount, 32));
  const int rows = source->Height();
  for (int y = 0; y < rows; ++y) {
    // A positive height stores the bottom row first: of three rows, y = 0 lands at r = 2.
    // Otherwise the order is kept.
    const std::size_t r = h.Height < 1 ? static_cast<std::size_t>(y) : static_cast<std::size_t>(rows - 1 - y);
    // The smaller stride limits the copy, so it neither reads past the source row nor runs into
    // the next row of the copy.
    std::memcpy(bits + r * stride, source->ScanLine(y), std::min(stride, source->Stride()));
  }
  return true;
}

void PaletteToQuads(const gfx::Palette& palette, int count, TRGBQuad* quads) {
  for (int i = 0; i < count; ++i) {
    const gfx::PaletteEntry e = palette.Entry(i);
    quads[i] = TRGBQuad{e.Blue, e.Green, e.Red, 0};
  }
}

void MakeEightBit(gfx::Bitmap& bitmap, gfx::PixelFormat format) {
  if (format != gfx::PixelFormat::Bit8) {
    bitmap.SetFormat(format);
    return;
  }
  // Made once and kept for the process.
  static const gfx::Bitmap emptyEightBit = [] {
    gfx::Bitmap b;
    b.SetFormat(gfx::PixelFormat::Bit8);
    return b;
  }();
  // The size is read first because the assignment below replaces the whole bitmap, its dimensions
  // included.
  const int width = bitmap.Width(), height = bitmap.Height();
  bitmap = emptyEightBit;
  if (width > 0 && height > 0) bitmap.SetSize(width, height);
}

TDIBReader::TDIBReader(gfx::Bitmap& bitmap, gfx::PixelFormat format) : TDIB(bitmap, format) {
  bitmap_.SetFormat(format_);
}

TDIBWriter::~TDIBWriter() {
  // An exception leaving a destructor would end the program, so a failed write-back is only
  // traced. The write-back has to come before FreeDIB, which discards the edited rows.
  try {
    if (!UpdateBitmap()) platform::diag::Trace("bitmap copy not written back");
  } catch (const std::exception&) {
    platform::diag::TraceCaught("bitmap copy not written back");
  }
  FreeDIB();
}

void TDIBWriter::FreeDIB() {
  info_.reset();
  bits_.Clear();
  infoSize_ = bitsSize_ = stride_ = 0;
}

void TDIBWriter::CreateDIB() {
  if (bitmap_.Empty()) throw GIFException(kInvalidBitmap);
  FreeDIB();
  try {
    DibSizes(bitmap_, format_, infoSize_, bitsSize_);
    info_ = std::make_unique<TBitmapInfo>();
    try {
      bits_ = gfx::PixelBuffer::Zeroed(bitsSize_);
    } catch (const std::bad_alloc&) {
      throw pictures::EOutOfMemory(kNoMemoryForDib);
    }
    const gfx::Palette* palette = bitmap_.GetPalette();
    if (!ReadDibBits(bitmap_, palette, *info_, format_, bits_.data())) throw GIFException(kDibNotCreated);
    const TBitmapInfoHeader& h = info_->Header;
    // The bitmap's own colours head the colour table; the rest is zero.
    if (h.BitCount <= 8 && palette && !palette->Empty()) {
      const std::size_t tableSize = h.ClrUsed != 0 ? h.ClrUsed : std::size_t{1} << h.BitCount;
      // Three limits apply because the used count may come from a deeper source format: 200
      // colours reduced to 4 bits must still stop at the table's 16 entries. With 200 colours at 8
      // bits, the last 56 entries become zero.
      const std::size_t n =
          std::min({static_cast<std::size_t>(palette->Count()), tableSize, info_->Colors.size()});
      PaletteToQuads(*palette, static_cast<int>(n), info_->Colors.data());
      std::fill(info_->Colors.begin() + static_cast<std::ptrdiff_t>(n), info_->Colors.end(), TRGBQuad{});
    }
    stride_ = static_cast<std::size_t>(RowBytes(h.Width, h.BitCount, 32));
  } catch (...) {
    // RowPointer takes a set info_ as a finished copy, so a half-made one must go; the next call
    // then starts afresh.
    FreeDIB();
    throw;
  }
}

std::uint8_t* TDIBWriter::RowPointer(int row) {
  if (!info_) CreateDIB();
  if (bits_.empty()) throw GIFException(kNoDib);
  const std::int32_t height = info_->Header.Height;
  const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
  if (row < 0 || row >= rows) throw pictures::EInvalidGraphicOperation(kScanLineRange);
  // Row 0 is the top row for callers in either layout. In a bottom-up copy 10 rows high it is
  // found at 10 - 0 - 1 = 9.
  const std::size_t r = height < 1 ? static_cast<std::size_t>(row) : static_cast<std::size_t>(height - row - 1);
  return bits_.data() + r * stride_;
}

bool TDIBWriter::UpdateBitmap() {
  using platform::bytes::AppendU16;
  using platform::bytes::AppendU32;
  // Without a copy there are no edits to lose, so a writer that was never asked for a row leaves
  // the bitmap alone and reports success.
  if (!info_ || bits_.empty()) return true;
  const TBitmapInfoHeader& h = info_->Header;
  std::vector<std::uint8_t> file;
  file.reserve(14 + infoSize_ + bitsSize_);
  file.push_back('B');
  file.push_back('M');
  AppendU32(file, static_cast<std::uint32_t>(14 + infoSize_ + bitsSize_));
  AppendU32(file, 0);
  // The offset of the pixels spans the full colour table, even when fewer colours are marked as
  // used. An 8-bit copy has its pixels at 14 + 1064 = 1078.
  AppendU32(file, static_cast<std::uint32_t>(14 + infoSize_));
  AppendU32(file, h.Size);
  AppendU32(file, static_cast<std::uint32_t>(h.Width));
  // The cast keeps the bit pattern of a negative height, so a top-down copy is still marked as
  // such in the file.
  AppendU32(file, static_cast<std::uint32_t>(h.Height));
  AppendU16(file, h.Planes);
  AppendU16(file, h.BitCount);
  AppendU32(file, h.Compression);
  AppendU32(file, h.SizeImage);
  AppendU32(file, static_cast<std::uint32_t>(h.XPelsPerMeter));
  AppendU32(file, static_cast<std::uint32_t>(h.YPelsPerMeter));
  AppendU32(file, h.ClrUsed);
  AppendU32(file, h.ClrImportant);
  for (const TRGBQuad& q : info_->Colors) {
    file.push_back(q.Blue);
    file.push_back(q.Green);
    file.push_back(q.Red);
    file.push_back(q.Reserved);
  }
  file.resize(14 + infoSize_, 0);  // bit-field masks, when the header has room for them
  file.insert(file.end(), bits_.data(), bits_.data() + bitsSize_);
  return bitmap_.LoadFromBmp(file.data(), file.size());
}
