/*
 * Copies a bitmap into a memory block of its own and turns that copy into a bitmap in the screen's
 * format. The TDib constructor brings the source to 1, 4, 8 or 24 bits, takes a block from
 * AllocBits and fills it row by row. MakeScreenBitmap reads only that copy, so the source bitmap
 * need not outlive the constructor.
 */
#include "htmlview/images/dib.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace gfx = platform::gfx;

AllocRec::~AllocRec() {
  // GlobalHandle alone decides how the block is given back, and munmap needs the Size it was
  // mapped with.
  if (GlobalHandle) {
    munmap(GlobalHandle, Size);
  } else {
    std::free(Ptr);
  }
}

std::unique_ptr<AllocRec> AllocBits(std::size_t size) {
  auto block = std::make_unique<AllocRec>();
  block->Size = size;
  if (size >= AllocRec::kLargeBitsBlock) {
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    block->GlobalHandle = mapped;
    block->Ptr = static_cast<std::uint8_t*>(mapped);
  } else {
    // A request for 0 bytes becomes 1, since calloc may answer 0 with null, which would read as a
    // failure here.
    block->Ptr = static_cast<std::uint8_t*>(std::calloc(size ? size : 1, 1));
    if (!block->Ptr) return nullptr;
  }
  return block;
}

namespace {

gfx::PixelFormat FormatOf(int bitCount) {
  switch (bitCount) {
    case 1: return gfx::PixelFormat::Bit1;
    case 4: return gfx::PixelFormat::Bit4;
    case 8: return gfx::PixelFormat::Bit8;
    default: return gfx::PixelFormat::Bit24;
  }
}

}  // namespace

TDib::TDib(const gfx::Bitmap& bitmap) {
  const int bits = bitmap.BitsPerPixel();
  Info.Width = bitmap.Width();
  Info.Height = bitmap.Height();
  Info.BitCount = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24;
  // At 4 bits this is 40 + 4 * 16 = 104 bytes; at 24 bits there is no table and it stays 40.
  InfoSize = 40 + (Info.BitCount <= 8 ? 4 * (1 << Info.BitCount) : 0);
  const std::size_t row = gfx::RowSize(Info.Width, Info.BitCount);
  Info.SizeImage = row * static_cast<std::size_t>(std::max(0, Info.Height));
  Bits = AllocBits(Info.SizeImage);
  if (!Bits) throw ESilentAbort();
  BitsSize = Info.SizeImage;
  if (bitmap.Empty()) return;
  // The pixels as the bitmap's own colours give them.
  gfx::Bitmap source = bitmap;
  if (source.Format() != FormatOf(Info.BitCount)) source.SetFormat(FormatOf(Info.BitCount));
  if (Info.BitCount <= 8) {
    // Stays 0 without a palette of its own, and MakeScreenBitmap then sets none.
    if (const gfx::Palette* own = source.GetPalette()) Info.ClrUsed = std::min(own->Count(), 1 << Info.BitCount);
    const gfx::Palette table = source.ColorTable();
    Info.Colors.resize(std::size_t{1} << Info.BitCount);
    for (int i = 0; i < table.Count() && i < static_cast<int>(Info.Colors.size()); ++i)
      Info.Colors[static_cast<std::size_t>(i)] = table.Entry(i);
  }
  for (int y = 0; y < Info.Height; ++y) std::memcpy(Bits->Ptr + row * static_cast<std::size_t>(y), source.ScanLine(y), row);
}

gfx::Bitmap TDib::MakeScreenBitmap() const {
  if (Info.Width <= 0 || Info.Height <= 0) return gfx::Bitmap();
  gfx::PixelBuffer rows = gfx::PixelBuffer::Zeroed(BitsSize);
  std::memcpy(rows.data(), Bits->Ptr, BitsSize);
  gfx::Bitmap made(Info.Width, Info.Height, FormatOf(Info.BitCount), std::move(rows));
  if (Info.ClrUsed > 0) {
    made.SetPalette(gfx::Palette(std::vector<gfx::PaletteEntry>(Info.Colors.begin(), Info.Colors.begin() + Info.ClrUsed)));
  }
  made.SetFormat(gfx::PixelFormat::Device);
  return made;
}
