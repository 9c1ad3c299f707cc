#pragma once
// How the window system shows the pixels of a cursor the control layer made,
// read back from the cursor itself: for the tests that look at cursors.

#include <QBitmap>
#include <QCursor>
#include <QImage>

#include "platform/gfx/bitmap.h"

namespace platform::ui::testing {

enum class CursorLook { Screen, Black, White, Inverted };

// A pixel of a cursor of two pictures: where the mask's bit is set the
// picture's bit gives black (set) or white; elsewhere the screen shows, or
// is inverted where the picture's bit is set.
inline CursorLook LookOf(const QCursor& cursor, int x, int y) {
  // A bitmap's bit 1 is its black (Qt::color1), whatever its image's colour table.
  auto bit = [x, y](const QBitmap& b) { return b.toImage().pixelColor(x, y) == QColor(Qt::black); };
  const bool picture = bit(cursor.bitmap()), mask = bit(cursor.mask());
  if (mask) return picture ? CursorLook::Black : CursorLook::White;
  return picture ? CursorLook::Inverted : CursorLook::Screen;
}

// The same pixel as the AND and XOR masks of a Windows cursor give it.
inline CursorLook LookOf(const gfx::Bitmap& andMask, const gfx::Bitmap& xorMask, int x, int y) {
  const bool andWhite = (andMask.Pixel(x, y) & 0xFFFFFF) != 0, xorWhite = (xorMask.Pixel(x, y) & 0xFFFFFF) != 0;
  if (andWhite) return xorWhite ? CursorLook::Inverted : CursorLook::Screen;
  return xorWhite ? CursorLook::White : CursorLook::Black;
}

}  // namespace platform::ui::testing
