#pragma once
// The viewer's own pictures and cursors, shared by every viewer of the
// process and made on first use: the placeholders for pictures still to
// come or broken, the marker a picture-request handler returns for a
// picture that will come later, and the link, text and panning cursors.

#include <cstdint>
#include <vector>

#include "platform/gfx/bitmap.h"

// Shown while pictures are switched off or a picture is still to come
// (16 x 16, 16 colours).
const platform::gfx::Bitmap& PendingImagePicture();
// Shown for a picture that cannot be loaded (16 x 16, 16 colours), and its
// mask (monochrome, white = transparent).
const platform::gfx::Bitmap& BrokenImagePicture();
const platform::gfx::Bitmap& BrokenImageMask();

// An image-request handler returns this very object to say that the picture
// will come later; it is told apart by its address.
const std::vector<std::uint8_t>& DeferredImageMarker();

// Screen cursor numbers of the viewer.
constexpr int kLinkCursor = 1;
constexpr int kTextCursor = 2;
constexpr int kPanCursor = 3;
constexpr int kPanUpCursor = 4;
constexpr int kPanDownCursor = 5;

// A 32 x 32 monochrome cursor: where AndMask is white the screen shows
// through; elsewhere XorMask gives black or white.
struct ViewerCursor {
  int Number = 0;
  platform::gfx::Bitmap AndMask;
  platform::gfx::Bitmap XorMask;
  int HotX = 0;
  int HotY = 0;
};
// The cursor of that number (1 to 5), made anew; an empty one (number 0)
// for any other number.
ViewerCursor MakeViewerCursor(int number);
// The cursors 1 to 5 in number order.
const std::vector<ViewerCursor>& ViewerCursors();

// Start-up of the process-wide picture state: the display depth from the
// screen's bits per pixel, the shared palette, the built-in pictures and
// the marker. The cursors are made when the screen first shows them.
void InitPictureState(int screenBitsPerPixel);
