#pragma once
// The shared body of the BMP, PNG and JPEG fuzz harnesses: a picture file
// decoded the way a page's picture is, with a mask from its corner pixel or
// its transparent colour, for a true-colour display and for a palette one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "htmlview/images/picture_loading.h"
#include "platform/gfx/colors.h"

// Decodes data when it is a picture of the kind; other data is left to the
// harness of its own kind. With `pixelsMade`, adds the pixels of the
// pictures and masks made to it (the tests of saved inputs count them).
inline int DecodePagePicture(const std::uint8_t* data, std::size_t size, TImageKind kind,
                             std::int64_t* pixelsMade = nullptr) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (ImageKind(bytes.first(std::min<std::size_t>(size, 8))) != kind) return 0;
  for (int depth : {24, 8}) {
    platform::gfx::ScopedDisplayDepth display(depth);
    TTranspKind transpKind = TTranspKind::Corner;
    std::unique_ptr<platform::gfx::Bitmap> mask;
    const std::unique_ptr<platform::gfx::Bitmap> picture = DecodeImageStream(bytes, transpKind, mask);
    if (!pixelsMade) continue;
    for (const platform::gfx::Bitmap* made : {picture.get(), mask.get()})
      if (made) *pixelsMade += static_cast<std::int64_t>(made->Width()) * made->Height();
  }
  return 0;
}
