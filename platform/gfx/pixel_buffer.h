#pragma once
// The memory that holds a bitmap's pixel rows. Zeroed blocks come from
// calloc, so a large one costs no writes until its rows are used; a block
// can also grow as rows arrive and be handed from a decoder to a bitmap
// without a copy. The bytes held by all buffers are counted, so tests can
// see what a decoder allocated.

#include <cstddef>
#include <cstdint>

namespace platform::gfx {

class PixelBuffer {
 public:
  PixelBuffer() = default;
  PixelBuffer(const PixelBuffer& other);
  PixelBuffer& operator=(const PixelBuffer& other);
  PixelBuffer(PixelBuffer&& other) noexcept;
  PixelBuffer& operator=(PixelBuffer&& other) noexcept;
  ~PixelBuffer() { Release(); }

  // `size` bytes, all zero. Throws std::bad_alloc.
  static PixelBuffer Zeroed(std::size_t size);

  // Keeps the first bytes and makes room for `size` in all; the added bytes
  // are undefined. Throws std::bad_alloc (the buffer is then unchanged).
  void Resize(std::size_t size);
  void Clear() { Release(); }

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Bytes held by all pixel buffers now, and the most held at once since
  // the last ResetPeakBytes.
  static std::size_t LiveBytes();
  static std::size_t PeakBytes();
  static void ResetPeakBytes();

 private:
  void Release();
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace platform::gfx
