#include "platform/gfx/colors.h"

namespace platform::gfx {

namespace {

// The classic Windows scheme.
constexpr std::array<Color, kSystemColorCount> kSystemColors = {
    MakeColor(192, 192, 192),  // scroll bar
    MakeColor(0, 128, 128),    // desktop
    MakeColor(0, 0, 128),      // active caption
    MakeColor(128, 128, 128),  // inactive caption
    MakeColor(192, 192, 192),  // menu
    MakeColor(255, 255, 255),  // window
    MakeColor(0, 0, 0),        // window frame
    MakeColor(0, 0, 0),        // menu text
    MakeColor(0, 0, 0),        // window text
    MakeColor(255, 255, 255),  // caption text
    MakeColor(192, 192, 192),  // active border
    MakeColor(192, 192, 192),  // inactive border
    MakeColor(128, 128, 128),  // application workspace
    MakeColor(0, 0, 128),      // highlight
    MakeColor(255, 255, 255),  // highlight text
    MakeColor(192, 192, 192),  // button face
    MakeColor(128, 128, 128),  // button shadow
    MakeColor(128, 128, 128),  // grey text
    MakeColor(0, 0, 0),        // button text
    MakeColor(192, 192, 192),  // inactive caption text
    MakeColor(255, 255, 255),  // button highlight
    MakeColor(0, 0, 0),        // 3-D dark shadow
    MakeColor(192, 192, 192),  // 3-D light
    MakeColor(0, 0, 0),        // tool-tip text
    MakeColor(255, 255, 225),  // tool-tip background
    MakeColor(0, 0, 0),        // (unused)
    MakeColor(0, 0, 255),      // hot-tracked item
    MakeColor(16, 132, 208),   // gradient of the active caption
    MakeColor(181, 181, 181),  // gradient of the inactive caption
    MakeColor(0, 0, 128),      // menu highlight
    MakeColor(192, 192, 192),  // menu bar
};

constexpr std::array<Color, 20> kStaticColors = {
    MakeColor(0, 0, 0),       MakeColor(128, 0, 0),     MakeColor(0, 128, 0),
    MakeColor(128, 128, 0),   MakeColor(0, 0, 128),     MakeColor(128, 0, 128),
    MakeColor(0, 128, 128),   MakeColor(192, 192, 192), MakeColor(192, 220, 192),
    MakeColor(166, 202, 240), MakeColor(255, 251, 240), MakeColor(160, 160, 164),
    MakeColor(128, 128, 128), MakeColor(255, 0, 0),     MakeColor(0, 255, 0),
    MakeColor(255, 255, 0),   MakeColor(0, 0, 255),     MakeColor(255, 0, 255),
    MakeColor(0, 255, 255),   MakeColor(255, 255, 255),
};

int g_displayDepth = 24;

}  // namespace

Color GetSysColor(int index) {
  if (index < 0 || index >= kSystemColorCount) return 0;
  return kSystemColors[static_cast<std::size_t>(index)];
}

Color ColorToRGB(Color c) {
  if (c & kSystemColorFlag) return GetSysColor(static_cast<int>(c & 0xFF));
  return c & 0x00FFFFFF;
}

const std::array<Color, 20>& StaticPaletteColors() { return kStaticColors; }

int DisplayDepth() { return g_displayDepth; }

void SetDisplayDepth(int bitsPerPixel) {
  if (bitsPerPixel >= 1 && bitsPerPixel <= 32) g_displayDepth = bitsPerPixel;
}

ScopedDisplayDepth::ScopedDisplayDepth(int bitsPerPixel) : previous_(g_displayDepth) {
  SetDisplayDepth(bitsPerPixel);
}

ScopedDisplayDepth::~ScopedDisplayDepth() { g_displayDepth = previous_; }

}  // namespace platform::gfx
