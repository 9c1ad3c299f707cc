#pragma once
// The fixed system-colour table, the 20 static palette colours and the
// display colour depth.

#include <array>

#include "platform/gfx/types.h"

namespace platform::gfx {

// System colour indexes (the value of a system colour is 0x80000000 | index).
enum SystemColorIndex : int {
  kColorScrollBar = 0,
  kColorBackground = 1,
  kColorActiveCaption = 2,
  kColorInactiveCaption = 3,
  kColorMenu = 4,
  kColorWindow = 5,
  kColorWindowFrame = 6,
  kColorMenuText = 7,
  kColorWindowText = 8,
  kColorCaptionText = 9,
  kColorActiveBorder = 10,
  kColorInactiveBorder = 11,
  kColorAppWorkspace = 12,
  kColorHighlight = 13,
  kColorHighlightText = 14,
  kColorBtnFace = 15,
  kColorBtnShadow = 16,
  kColorGrayText = 17,
  kColorBtnText = 18,
  kColorInactiveCaptionText = 19,
  kColorBtnHighlight = 20,
  kColor3DDkShadow = 21,
  kColor3DLight = 22,
  kColorInfoText = 23,
  kColorInfoBk = 24,
  kColorHotLight = 26,
  kColorGradientActiveCaption = 27,
  kColorGradientInactiveCaption = 28,
  kColorMenuHilight = 29,
  kColorMenuBar = 30,
  kSystemColorCount = 31,
};

// The system-colour value for an index, e.g. SystemColor(kColorBtnFace).
constexpr Color SystemColor(int index) { return kSystemColorFlag | static_cast<Color>(index); }

// The current RGB value of a system colour index (the classic scheme).
Color GetSysColor(int index);

// A colour as plain 0x00BBGGRR: a system colour is replaced by its value
// and the palette-relative flag and any other high bits are dropped.
Color ColorToRGB(Color c);

// The classic 20 static colours of a palette display: the first ten sit at
// palette entries 0..9, the last ten at 246..255.
const std::array<Color, 20>& StaticPaletteColors();

// Bits per pixel of the (simulated) display: 24 unless a test sets 8 or 4.
int DisplayDepth();
void SetDisplayDepth(int bitsPerPixel);

// Sets the display depth for the lifetime of the object (for tests).
class ScopedDisplayDepth {
 public:
  explicit ScopedDisplayDepth(int bitsPerPixel);
  ~ScopedDisplayDepth();
  ScopedDisplayDepth(const ScopedDisplayDepth&) = delete;
  ScopedDisplayDepth& operator=(const ScopedDisplayDepth&) = delete;

 private:
  int previous_;
};

}  // namespace platform::gfx
