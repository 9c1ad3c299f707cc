#pragma once
// A device-independent copy of a bitmap (TDib) and the blocks of memory its
// pixel rows live in (AllocRec), through which a picture becomes a bitmap
// for the screen (ToDisplayFormat, picture_loading.h).
//
// Rows keep the layout of platform/gfx/bitmap.h: each starts on a 4-byte
// boundary and the first row is the top one.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/gfx/bitmap.h"

// A failure that ends a drawing or conversion without a report: the callers
// let it pass and show nothing.
class ESilentAbort : public std::runtime_error {
 public:
  ESilentAbort() : std::runtime_error("Operation aborted") {}
};

// A block of memory for pixel rows. Blocks of kLargeBitsBlock bytes and
// more are mapped from the system on their own (and given back whole when
// freed), in place of the movable global memory of the original platform;
// smaller ones come from the heap. Freed with the object (FreeBits).
class AllocRec {
 public:
  static constexpr std::size_t kLargeBitsBlock = 65280;
  AllocRec() = default;
  AllocRec(const AllocRec&) = delete;
  AllocRec& operator=(const AllocRec&) = delete;
  ~AllocRec();

  std::uint8_t* Ptr = nullptr;  // the usable address
  std::size_t Size = 0;
  void* GlobalHandle = nullptr;  // the mapping of a large block; none for a small one
};

// A zeroed block of `size` bytes; none when the memory cannot be had.
std::unique_ptr<AllocRec> AllocBits(std::size_t size);
inline void FreeBits(std::unique_ptr<AllocRec>& block) { block.reset(); }

// The bitmap information header of a TDib with its colour table.
struct TDibInfo {
  int Size = 40;  // of the header without the colour table
  int Width = 0;
  int Height = 0;
  int Planes = 1;
  int BitCount = 0;     // 1, 4, 8 or 24
  int Compression = 0;  // none
  std::size_t SizeImage = 0;
  // Entries of the bitmap's own palette; 0 when it had none and its
  // format's default colours stand in the table.
  int ClrUsed = 0;
  // 2^BitCount entries at 8 bits or fewer, none above.
  std::vector<platform::gfx::PaletteEntry> Colors;
};

class TDib {
 public:
  // Copies the pixels of a bitmap: 16, 32 (and 15) bits become 24, fewer
  // than 9 stay with the bitmap's colour table. A block that cannot be had
  // throws ESilentAbort; pixels that cannot be read throw std::bad_alloc.
  explicit TDib(const platform::gfx::Bitmap& bitmap);

  TDibInfo Info;
  int InfoSize = 40;  // header and colour table, in bytes
  std::unique_ptr<AllocRec> Bits;
  std::size_t BitsSize = 0;
  void* BitsHandle() const { return Bits ? Bits->GlobalHandle : nullptr; }

  // A bitmap in the screen's own format made from the copy (on an 8-bit
  // display through its colours to the nearest palette entries).
  platform::gfx::Bitmap MakeScreenBitmap() const;
};
