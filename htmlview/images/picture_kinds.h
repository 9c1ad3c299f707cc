#pragma once
// The codes a page's pictures are sorted by: what the first bytes of picture
// data say it is, and where the mask a picture is drawn through comes from.
// The numbers are the codes the viewer has always used for them.

#include <cstdint>

// What picture data is, by its first bytes.
enum class TImageKind : std::uint8_t { Unknown = 0, Bmp = 1, Gif87a = 2, Gif89a = 3, Png = 4, Jpeg = 5 };

constexpr bool IsGifKind(TImageKind kind) { return kind == TImageKind::Gif87a || kind == TImageKind::Gif89a; }

// Where a picture's mask comes from: none; the colour of the lower-left
// pixel (a corner mask, asked for by TRANSP); the picture's own transparency
// (a GIF) or a colour given with the picture; a PNG's transparent pixels.
enum class TTranspKind : std::uint8_t { None = 0, Corner = 1, Picture = 2, Png = 3 };
