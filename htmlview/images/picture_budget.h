#pragma once
// The decoded pixels one document holds: its full-size pictures, each
// counted once however many pictures of the page show it, and the scaled
// copies made for them. A picture that would take the document past its
// limit is not shown (the page shows it as broken, with its ALT text), so
// that a page of a few megabytes cannot take gigabytes. Pictures whose size
// the header tells (every format) are turned away before they are decoded.

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>

#include "platform/gfx/bitmap.h"

class TGIFImage;

class TPictureBudget {
 public:
  static constexpr std::size_t kDefaultLimit = std::size_t{512} << 20;

  explicit TPictureBudget(std::size_t limit = kDefaultLimit) : limit_(limit) {}

  // Whether that many more bytes would still fit.
  bool Fits(std::size_t bytes) const { return bytes <= limit_ && used_ <= limit_ - bytes; }
  // One holder more of an object of that size; false, with nothing taken,
  // when a new object would pass the limit. The object is only a key.
  bool Take(const void* object, std::size_t bytes);
  // One holder less; the object's bytes are free again with its last one.
  void Release(const void* object);
  std::size_t Used() const { return used_; }
  std::size_t Limit() const { return limit_; }

 private:
  struct Entry {
    std::size_t bytes = 0;
    int holders = 0;
  };
  std::unordered_map<const void*, Entry> held_;
  std::size_t used_ = 0;
  std::size_t limit_;
};

// Bytes of a decoded picture: its pixel rows (and its frames' mask).
std::size_t PictureBytes(const platform::gfx::Bitmap& bitmap);
std::size_t PictureBytes(const TGIFImage& gif);

// What decoding BMP, PNG, JPEG or GIF data would take in the form the
// display wants (with a mask where the picture may have one), read from its
// header alone; for a GIF its strip of every frame, counted by a pass over
// its blocks (one frame when they cannot be counted). 0 when the header
// does not tell (the decoder then decides).
std::size_t EstimatedPictureBytes(std::span<const std::uint8_t> data);
