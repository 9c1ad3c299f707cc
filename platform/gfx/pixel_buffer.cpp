/*
 * Owns the heap blocks behind pixel rows and keeps a process-wide tally of the bytes held and
 * their peak. Whatever gains or frees memory reports it to Count, while moves hand over pointer
 * and size and leave the tally alone. Blocks come from the malloc family throughout, because
 * Resize passes them to realloc and Release to free.
 */
#include "platform/gfx/pixel_buffer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace platform::gfx {

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

// The new size is added before the old one is taken off, since realloc may hold both blocks while
// it copies. Growing from 4 MB to 6 MB therefore records a peak of 10 MB.
void Count(std::size_t added, std::size_t removed) {
  const std::size_t now = g_live.fetch_add(added, std::memory_order_relaxed) + added;
  g_live.fetch_sub(removed, std::memory_order_relaxed);
  std::size_t peak = g_peak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once this value is stored or another thread
  // has stored one at least as high.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

// Large blocks ask for huge pages: a picture of hundreds of megabytes then
// costs a few hundred page faults rather than tens of thousands.
constexpr std::size_t kHugePageBlock = std::size_t{8} << 20;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

void AdviseHugePages(std::uint8_t* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  if (size < kHugePageBlock) return;
  // The start is rounded up and the end down, so the advice covers only whole 2 MB pages inside
  // the block. An 8 MB block starting 1 MB past a boundary yields three pages.
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace

std::size_t PixelBuffer::LiveBytes() { return g_live.load(std::memory_order_relaxed); }
std::size_t PixelBuffer::PeakBytes() { return g_peak.load(std::memory_order_relaxed); }
void PixelBuffer::ResetPeakBytes() { g_peak.store(g_live.load(std::memory_order_relaxed), std::memory_order_relaxed); }

PixelBuffer PixelBuffer::Zeroed(std::size_t size) {
  PixelBuffer b;
  // calloc may return null for zero bytes, which would look like a failure below.
  if (size == 0) return b;
  b.data_ = static_cast<std::uint8_t*>(std::calloc(size, 1));
  if (!b.data_) throw std::bad_alloc();
  b.size_ = size;
  Count(size, 0);
  AdviseHugePages(b.data_, size);
  return b;
}

void PixelBuffer::Resize(std::size_t size) {
  if (size == size_) return;
  if (size == 0) {
    Release();
    return;
  }
  auto* grown = static_cast<std::uint8_t*>(std::realloc(data_, size));
  // On failure realloc leaves the old block alone, and the members have not been touched yet.
  if (!grown) throw std::bad_alloc();
  Count(size, size_);
  data_ = grown;
  size_ = size;
  AdviseHugePages(data_, size_);
}

PixelBuffer::PixelBuffer(const PixelBuffer& other) {
  if (other.size_ == 0) return;
  data_ = static_cast<std::uint8_t*>(std::malloc(other.size_));
  if (!data_) throw std::bad_alloc();
  // The advice has to precede the copy, because the first write to a page is what brings it in.
  AdviseHugePages(data_, other.size_);
  std::memcpy(data_, other.data_, other.size_);
  size_ = other.size_;
  Count(size_, 0);
}

PixelBuffer& PixelBuffer::operator=(const PixelBuffer& other) {
  if (this != &other) {
    // The copy is made first, so if its allocation throws, the target still has its old pixels.
    PixelBuffer copy(other);
    *this = std::move(copy);
  }
  return *this;
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept : data_(other.data_), size_(other.size_) {
  other.data_ = nullptr;
  other.size_ = 0;
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
  // Without this test a self-move would free the block and then keep pointing at it.
  if (this != &other) {
    Release();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

void PixelBuffer::Release() {
  if (data_) {
    std::free(data_);
    Count(0, size_);
  }
  data_ = nullptr;
  size_ = 0;
}

}  // namespace platform::gfx
