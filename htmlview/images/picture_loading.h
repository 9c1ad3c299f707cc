#pragma once
// Recognising picture data by its first bytes, decoding BMP, JPEG and PNG
// pictures into bitmaps with an optional transparency mask, and converting
// decoded bitmaps to the form the display wants.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "htmlview/images/picture_kinds.h"
#include "platform/gfx/bitmap.h"

TImageKind ImageKind(std::span<const std::uint8_t> firstBytes);

// Decodes BMP, PNG and JPEG data (20 bytes or more). A corner transpKind on
// entry asks for a mask from the lower-left pixel; a PNG with alpha sets it
// to Png with the mask of its pixels below half alpha and makes those pixels
// black. Nothing for other or broken data.
std::unique_ptr<platform::gfx::Bitmap> DecodeImageStream(std::span<const std::uint8_t> data, TTranspKind& transpKind,
                                                          std::unique_ptr<platform::gfx::Bitmap>& mask);
// The same for a file named as a page names it; nothing when it is missing
// or when `admit`, given the file's bytes, turns it away before decoding.
std::unique_ptr<platform::gfx::Bitmap> LoadImageFile(
    std::string_view name, TTranspKind& transpKind, std::unique_ptr<platform::gfx::Bitmap>& mask,
    const std::function<bool(std::span<const std::uint8_t>)>& admit = nullptr);

// A monochrome mask, white where the pixel has the given colour (or, when
// none is given, the colour of the lower-left pixel). Nothing on failure.
std::unique_ptr<platform::gfx::Bitmap> MakeMask(const platform::gfx::Bitmap& bitmap, bool useGivenColor,
                                                platform::gfx::Color color = 0);

// The bitmap in the form the display wants; may return a new bitmap in
// place of its argument.
std::unique_ptr<platform::gfx::Bitmap> ToDisplayFormat(std::unique_ptr<platform::gfx::Bitmap> bitmap);
