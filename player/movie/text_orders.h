#pragma once
// Text orders: FastIndex, GlyphIndex and FastGlyph draw runs of cached
// glyphs over an optional opaque rectangle.

#include <cstdint>
#include <memory>

#include "player/movie/drawing_order.h"

// A fresh state for order type 19, 24 or 27; null for any other type.
std::unique_ptr<CDrawingOrder> CreateTextOrderState(std::uint8_t type);
