#pragma once
// Copies of one picture at the sizes it is drawn smaller than it is. A page
// that shows a large picture at a small size would otherwise stretch the
// whole picture at every paint; a copy is made once per drawn size, on its
// first paint, and shared by every picture object that draws it at that
// size. A copy lives as long as one of them holds it.
//
// The copy samples the picture as the colour-on-colour stretch does (the
// nearest pixel), so drawing the copy at its own size gives what
// stretching the picture gave; its mask is sampled the same way.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/gfx/bitmap.h"

class TScaledCopy {
 public:
  TScaledCopy(int width, int height) : Width(width), Height(height) {}

  // The copy of `picture` (and of `mask`, when given), made on first use.
  const platform::gfx::Bitmap& Picture(const platform::gfx::Bitmap& picture);
  const platform::gfx::Bitmap& Mask(const platform::gfx::Bitmap& mask);
  // What the copy takes once made, with or without its mask.
  std::size_t Bytes(bool withMask) const;

  const int Width, Height;

 private:
  std::unique_ptr<platform::gfx::Bitmap> picture_;
  std::unique_ptr<platform::gfx::Bitmap> mask_;
};

class TScaledCopies {
 public:
  // The copy at that size: the one another holder already has, or a new
  // one (its pixels are made when first drawn).
  std::shared_ptr<TScaledCopy> Acquire(int width, int height);
  // Sizes with a copy still held.
  std::size_t Count();

 private:
  std::vector<std::weak_ptr<TScaledCopy>> copies_;
};

// The nearest-pixel copy of a bitmap at another size, as device pixels
// (monochrome for a monochrome bitmap).
platform::gfx::Bitmap ScaledPixels(const platform::gfx::Bitmap& source, int width, int height);
