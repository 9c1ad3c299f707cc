#pragma once
// The display's colour depth as the page viewer sees it and the one 8-bit
// palette every picture is reduced to on a palette display.

#include <cstdint>
#include <optional>

#include "platform/gfx/palette.h"

// 4, 8 or 24: the display's bits per pixel rounded to one of these.
std::uint8_t DisplayColorDepth();

// The shared 256-colour palette on an 8-bit display; nullptr at other depths.
const platform::gfx::Palette* SharedPalette();

// A copy of a palette for the caller to own; nothing above 8 bits of display
// depth, for no palette or for one without entries.
std::optional<platform::gfx::Palette> DuplicatePalette(const platform::gfx::Palette* palette);

// The shared palette's table: the system palette's static colours at 0..9
// and 246..255, a colour cube at 10..224, greys at 225..244 and an off-white
// at 245.
platform::gfx::Palette MakeDitherPalette();

// The frame viewer calls this when its palette-dither setting changes; it
// has nothing to do.
inline void PaletteDitherHook() {}
