#pragma once
// Colour texts of pages and style sheets.

#include <cstdint>
#include <string_view>

// Reads a colour name, "#rgb", "#rrggbb", "rgb(r, g, b)" or a system colour
// name. Numbered colours carry PaletteRelative. Without `needHash` a bare
// hexadecimal number is read as well.
bool ParseColor(std::string_view text, bool needHash, std::int32_t& color);
