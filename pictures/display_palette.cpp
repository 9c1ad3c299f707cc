/*
 * Sorts the display into three depths and, for 8-bit displays, builds one palette on first use
 * that SharedPalette then lends to its callers.
 */
#include "pictures/display_palette.h"

#include "platform/gfx/colors.h"

namespace gfx = platform::gfx;

std::uint8_t DisplayColorDepth() {
  const int depth = gfx::DisplayDepth();
  if (depth <= 4) return 4;
  if (depth <= 8) return 8;
  return 24;
}

gfx::Palette MakeDitherPalette() {
  gfx::Palette palette = gfx::SystemPalette();
  palette.Resize(256);
  static const std::uint8_t kLevels[6] = {55, 115, 165, 205, 235, 255};
  // The cube has 6 * 6 * 6 = 216 colours less the skipped white, so it fills 10 to 224 and the
  // greys start at 225.
  int index = 10;
  for (std::uint8_t blue : kLevels)
    for (std::uint8_t green : kLevels)
      for (std::uint8_t red : kLevels) {
        if (red == 255 && green == 255 && blue == 255) continue;
        palette.SetEntry(index++, gfx::PaletteEntry{red, green, blue, 0});
      }
  static const std::uint8_t kGreys[20] = {135, 140, 145, 150, 155, 160, 170, 175, 180, 185,
                                          190, 195, 200, 210, 215, 220, 225, 230, 240, 245};
  for (std::uint8_t grey : kGreys) palette.SetEntry(index++, gfx::PaletteEntry{grey, grey, grey, 0});
  palette.SetEntry(245, gfx::PaletteEntry{255, 255, 254, 0});
  return palette;
}

const gfx::Palette* SharedPalette() {
  if (DisplayColorDepth() != 8) return nullptr;
  // Built once, at the first call on an 8-bit display; the pointer stays valid afterwards and must
  // not be freed.
  static const gfx::Palette shared = MakeDitherPalette();
  return &shared;
}

std::optional<gfx::Palette> DuplicatePalette(const gfx::Palette* palette) {
  if (DisplayColorDepth() > 8 || !palette || palette->Empty()) return std::nullopt;
  return *palette;
}
