/*
 * Builds small pictures and mouse cursors at run time from letter art and simple loops. Picture
 * turns 16 rows of letters into a 4-bit bitmap, while cursors are first laid out on a CursorGrid
 * and then turned into a pair of masks. The pictures, the broken picture's mask and the cursor
 * list are made on first use, kept in function statics and handed out by reference.
 * InitPictureState sets the display depth and then builds the pictures ahead of use; the cursor
 * list waits for its first caller.
 */
#include "htmlview/images/builtin_pictures.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include "pictures/display_palette.h"
#include "platform/gfx/colors.h"

namespace gfx = platform::gfx;

namespace {

// Colours of the 16-colour pictures by letter.
gfx::Color ArtColor(char c) {
  switch (c) {
    case 'k': return gfx::MakeColor(0, 0, 0);
    case 'g': return gfx::MakeColor(128, 128, 128);
    case 's': return gfx::MakeColor(192, 192, 192);
    case 'r': return gfx::MakeColor(255, 0, 0);
    case 'e': return gfx::MakeColor(0, 128, 0);
    case 'y': return gfx::MakeColor(255, 255, 0);
    case 'a': return gfx::MakeColor(0, 255, 255);
    case 'b': return gfx::MakeColor(0, 0, 255);
    // Takes in 'w', the '.' of transparent cells and any letter not listed, so a mistyped letter
    // shows up as white and raises no error.
    default: return gfx::MakeColor(255, 255, 255);
  }
}

// Every colour that ArtColor returns is among these sixteen, so a 4-bit picture can hold it
// exactly. A new letter there needs a colour from this list.
gfx::Palette VgaPalette() {
  return gfx::Palette::FromColors({
      gfx::MakeColor(0, 0, 0), gfx::MakeColor(128, 0, 0), gfx::MakeColor(0, 128, 0), gfx::MakeColor(128, 128, 0),
      gfx::MakeColor(0, 0, 128), gfx::MakeColor(128, 0, 128), gfx::MakeColor(0, 128, 128),
      gfx::MakeColor(192, 192, 192), gfx::MakeColor(128, 128, 128), gfx::MakeColor(255, 0, 0),
      gfx::MakeColor(0, 255, 0), gfx::MakeColor(255, 255, 0), gfx::MakeColor(0, 0, 255), gfx::MakeColor(255, 0, 255),
      gfx::MakeColor(0, 255, 255), gfx::MakeColor(255, 255, 255)});
}

using Art16 = std::array<std::string_view, 16>;

gfx::Bitmap Picture(const Art16& art) {
  gfx::Bitmap b(16, 16, gfx::PixelFormat::Bit4);
  b.SetPalette(VgaPalette());
  for (int y = 0; y < 16; ++y) {
    // The type fixes the number of rows but not their length. A row left out of the initialiser is
    // an empty view, so it is caught here too.
    if (art[static_cast<std::size_t>(y)].size() != 16) throw std::logic_error("picture art row");
    for (int x = 0; x < 16; ++x) b.SetPixel(x, y, ArtColor(art[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]));
  }
  return b;
}

// A picture frame with sky, sun and a green hill.
constexpr Art16 kPendingArt = {
    "gggggggggggggggk", "gwwwwwwwwwwwwwsk", "gwaaaaaaaaaaawsk", "gwaaaaaaaayyawsk",
    "gwaaaaaaayyyywsk", "gwaaaaaaaayyawsk", "gwaaaaaaaaaaawsk", "gwaaaaeaaaaaawsk",
    "gwaaaeeeaaaaawsk", "gwaaeeeeeaaeewsk", "gweeeeeeeeeeewsk", "gweeeeeeeeeeewsk",
    "gwwwwwwwwwwwwwsk", "gsssssssssssssss", "kkkkkkkkkkkkkkkk", "wwwwwwwwwwwwwwww",
};

// A sheet with a folded corner, crossed out in red; '.' is transparent.
constexpr Art16 kBrokenArt = {
    "kkkkkkkkkkk.....", "kwwwwwwwwwkk....", "kwwwwwwwwwkwk...", "kwrrwwwwrrkkkk..",
    "kwwrrwwrrwwwwk..", "kwwwrrrrwwwwwk..", "kwwwwrrwwwwwwk..", "kwwwrrrrwwwwwk..",
    "kwwrrwwrrwwwwk..", "kwrrwwwwrrwwwk..", "kwwwwwwwwwwwwk..", "kweeewwbbbwwwk..",
    "kweeewwbbbwwwk..", "kwwwwwwwwwwwwk..", "kkkkkkkkkkkkkk..", "................",
};

// Cursor art: 'X' black, 'o' white, anything else transparent; black shapes
// get a white outline where it is not drawn.
class CursorGrid {
 public:
  CursorGrid() { cells_.fill('.'); }
  // Cells outside the 32 by 32 grid are dropped silently, so shapes may run over the edge.
  void Put(int x, int y, char c) {
    if (x >= 0 && y >= 0 && x < 32 && y < 32) cells_[static_cast<std::size_t>(y * 32 + x)] = c;
  }
  // Outside the grid everything reads as transparent, which lets Outline look at all neighbours of
  // an edge cell without a check of its own.
  char At(int x, int y) const {
    return (x >= 0 && y >= 0 && x < 32 && y < 32) ? cells_[static_cast<std::size_t>(y * 32 + x)] : '.';
  }
  // A '.' in the art leaves the cell below as it is, so shapes can be laid over one another.
  void Place(int left, int top, std::initializer_list<std::string_view> rows) {
    int y = top;
    for (std::string_view row : rows) {
      for (std::size_t x = 0; x < row.size(); ++x)
        if (row[x] != '.') Put(left + static_cast<int>(x), y, row[x]);
      ++y;
    }
  }
  // A transparent cell turns white when any of its eight neighbours is black, diagonals included.
  // Cells already drawn keep their value, and black on the grid's edge gets no outline beyond it.
  void Outline() {
    std::array<char, 32 * 32> out = cells_;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        if (At(x, y) != '.') continue;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (At(x + dx, y + dy) == 'X') out[static_cast<std::size_t>(y * 32 + x)] = 'o';
      }
    cells_ = out;
  }
  ViewerCursor Make(int number, int hotX, int hotY) const {
    ViewerCursor c;
    c.Number = number;
    c.HotX = hotX;
    c.HotY = hotY;
    c.AndMask = gfx::Bitmap(32, 32, gfx::PixelFormat::Bit1);
    c.XorMask = gfx::Bitmap(32, 32, gfx::PixelFormat::Bit1);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const char cell = At(x, y);
        // The screen is first ANDed with one mask and then XORed with the other. White and black
        // leave it unchanged, black and black give black, black and white give white; the fourth
        // pair, which would invert the screen, does not arise.
        c.AndMask.SetPixel(x, y, cell == '.' ? gfx::kWhite : gfx::kBlack);
        c.XorMask.SetPixel(x, y, cell == 'o' ? gfx::kWhite : gfx::kBlack);
      }
    return c;
  }

 private:
  std::array<char, 32 * 32> cells_;
};

ViewerCursor HandCursor() {
  CursorGrid g;
  g.Place(8, 8, {".....XX..........", "....XooX.........", "....XooX.........", "....XooX.........",
                 "....XooX.........", "....XooXXX.......", "....XooXooXXX....", "....XooXooXooXX..",
                 ".XX.XooXooXooXoX.", "XooXXooooooooXoX.", "XoooXooooooooooX.", ".XooXooooooooooX.",
                 "..XoooooooooooX..", "..XooooooooooooX.", "...XoooooooooooX.", "...XooooooooooX..",
                 "....XoooooooooX..", "....XooooooooX...", ".....XooooooX....", ".....XXXXXXXX...."});
  // The hot spot is column 5, row 1 of the art placed at (8, 8), just inside the fingertip.
  // Outline is not called because the art already has a black edge round a white hand.
  return g.Make(kLinkCursor, 13, 9);
}

ViewerCursor TextCursor() {
  CursorGrid g;
  for (int x = 12; x <= 18; ++x)
    if (x != 15) {
      g.Put(x, 4, 'X');
      g.Put(x, 20, 'X');
    }
  for (int y = 5; y <= 19; ++y) g.Put(15, y, 'X');
  g.Outline();
  // Row 12 is the middle of the stem, which runs from 5 to 19.
  return g.Make(kTextCursor, 15, 12);
}

ViewerCursor PanCursor(int number, bool up, bool down) {
  CursorGrid g;
  // A ring with a dot at the hot spot.
  for (int y = -4; y <= 4; ++y)
    for (int x = -4; x <= 4; ++x) {
      // Squared distances of 9 to 17 form the ring and those up to 1 the dot: (3, 0) with 9 and
      // (4, 1) with 17 are drawn, (3, 3) with 18 is not. The cells between ring and dot become
      // white in Outline.
      const int d = x * x + y * y;
      if ((d >= 9 && d <= 17) || d <= 1) g.Put(15 + x, 15 + y, 'X');
    }
  // Each arrow widens from 1 cell at its tip to 11 at its base. The upper one covers rows 4 to 9
  // and the lower one rows 26 to 21, both equally far from the hot spot at row 15.
  for (int row = 0; row < 6; ++row)
    for (int x = -row; x <= row; ++x) {
      if (up) g.Put(15 + x, 4 + row, 'X');
      if (down) g.Put(15 + x, 26 - row, 'X');
    }
  g.Outline();
  return g.Make(number, 15, 15);
}

}  // namespace

const gfx::Bitmap& PendingImagePicture() {
  static const gfx::Bitmap picture = Picture(kPendingArt);
  return picture;
}

const gfx::Bitmap& BrokenImagePicture() {
  static const gfx::Bitmap picture = Picture(kBrokenArt);
  return picture;
}

const gfx::Bitmap& BrokenImageMask() {
  // The mask is read from the same art as the picture, so the two cannot drift apart: white marks
  // transparent cells, black the sheet.
  static const gfx::Bitmap mask = [] {
    gfx::Bitmap m(16, 16, gfx::PixelFormat::Bit1);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        m.SetPixel(x, y, kBrokenArt[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '.' ? gfx::kWhite
                                                                                                    : gfx::kBlack);
    return m;
  }();
  return mask;
}

const std::vector<std::uint8_t>& DeferredImageMarker() {
  static const std::vector<std::uint8_t> marker;
  return marker;
}

// Builds a new cursor on every call, and a number not listed gives a default-constructed one;
// ViewerCursors keeps the finished set.
ViewerCursor MakeViewerCursor(int number) {
  switch (number) {
    case kLinkCursor: return HandCursor();
    case kTextCursor: return TextCursor();
    case kPanCursor: return PanCursor(kPanCursor, true, true);
    case kPanUpCursor: return PanCursor(kPanUpCursor, true, false);
    case kPanDownCursor: return PanCursor(kPanDownCursor, false, true);
    default: return ViewerCursor{};
  }
}

const std::vector<ViewerCursor>& ViewerCursors() {
  static const std::vector<ViewerCursor> cursors = [] {
    std::vector<ViewerCursor> list;
    // Relies on the cursor numbers being consecutive from kLinkCursor to kPanDownCursor. An
    // unlisted number in between would add an empty cursor, and one outside would be left out.
    for (int number = kLinkCursor; number <= kPanDownCursor; ++number) list.push_back(MakeViewerCursor(number));
    return list;
  }();
  return cursors;
}

void InitPictureState(int screenBitsPerPixel) {
  // The depth counts as 4, 8 or 24. Qt paints on no X screen of 8 bits or
  // fewer, so a real screen gives 24 here: one of 15, 16 or 32 bits is drawn
  // on as one of 24, as on every screen before. The palette paths of 8 and
  // 4 bits run where a test sets the depth.
  platform::gfx::SetDisplayDepth(screenBitsPerPixel <= 4 ? 4 : screenBitsPerPixel <= 8 ? 8 : 24);
  // The calls are made for what they build, and their results are dropped. The pictures and the
  // mask are built once only, so a later call with another depth does not rebuild them.
  SharedPalette();
  PendingImagePicture();
  BrokenImagePicture();
  BrokenImageMask();
  DeferredImageMarker();
}
