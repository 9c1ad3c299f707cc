#include "browser/window/tool_images.h"

#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

namespace tool_images {

namespace {

using platform::gfx::Bitmap;
using platform::gfx::Canvas;
using platform::gfx::Color;
using platform::gfx::MakeColor;
using platform::gfx::Point;
using platform::gfx::Rect;

constexpr int kSize = 24;
// Pixels of this colour are transparent.
const Color kClear = MakeColor(255, 0, 255);
const Color kOutline = MakeColor(40, 40, 40);

// The colours of one look: the symbol's face, a lighter accent and the
// outline.
struct Look {
  Color face;
  Color accent;
  Color outline;
};

void Shape(Canvas& c, const std::vector<Point>& points, Color fill, Color outline) {
  c.GetBrush().Color = fill;
  c.GetBrush().Style = platform::gfx::BrushStyle::Solid;
  c.GetPen().Color = outline;
  c.GetPen().Width = 1;
  c.Polygon(points);
}

void DrawHome(Canvas& c, const Look& look) {
  // Roof, walls, door.
  Shape(c, {{12, 2}, {22, 12}, {19, 12}, {19, 21}, {5, 21}, {5, 12}, {2, 12}}, look.face, look.outline);
  Shape(c, {{12, 2}, {22, 12}, {2, 12}}, look.accent, look.outline);
  c.FillRect(Rect{10, 14, 15, 21}, look.outline);
}

void DrawArrow(Canvas& c, const Look& look, bool left) {
  std::vector<Point> points{{2, 12}, {12, 3}, {12, 8}, {21, 8}, {21, 16}, {12, 16}, {12, 21}};
  if (!left)
    for (Point& p : points) p.X = kSize - 1 - p.X;
  Shape(c, points, look.face, look.outline);
}

void DrawExplore(Canvas& c, const Look& look) {
  // A folder with a tab, open towards the viewer.
  Shape(c, {{2, 5}, {9, 5}, {11, 7}, {20, 7}, {20, 19}, {2, 19}}, look.accent, look.outline);
  Shape(c, {{5, 10}, {22, 10}, {19, 19}, {2, 19}}, look.face, look.outline);
}

void DrawRefresh(Canvas& c, const Look& look) {
  // Two bent arrows chasing each other round a circle.
  Shape(c, {{4, 11}, {6, 6}, {11, 3}, {17, 4}, {19, 6}, {21, 3}, {21, 11}, {13, 11}, {16, 8}, {12, 7}, {8, 9}, {7, 11}},
        look.face, look.outline);
  Shape(c, {{20, 13}, {18, 18}, {13, 21}, {7, 20}, {5, 18}, {3, 21}, {3, 13}, {11, 13}, {8, 16}, {12, 17}, {16, 15},
            {17, 13}},
        look.accent, look.outline);
}

Bitmap Symbol(int index, const Look& look) {
  Bitmap b(kSize, kSize, platform::gfx::PixelFormat::Bit24);
  Canvas& c = b.GetCanvas();
  c.FillRect(Rect{0, 0, kSize, kSize}, kClear);
  switch (index) {
    case kHome: DrawHome(c, look); break;
    case kBack: DrawArrow(c, look, true); break;
    case kForward: DrawArrow(c, look, false); break;
    case kExplore: DrawExplore(c, look); break;
    default: DrawRefresh(c, look); break;
  }
  return b;
}

}  // namespace

void Fill(platform::ui::TImageList& normal, platform::ui::TImageList& hot) {
  // Quiet greys at rest; the button under the mouse takes its colours.
  const Look quiet{MakeColor(150, 150, 150), MakeColor(200, 200, 200), MakeColor(90, 90, 90)};
  const Look hotLooks[kCount] = {
      {MakeColor(230, 190, 110), MakeColor(200, 50, 40), kOutline},    // home: sand walls, red roof
      {MakeColor(60, 150, 60), MakeColor(120, 210, 120), kOutline},    // back: green
      {MakeColor(60, 150, 60), MakeColor(120, 210, 120), kOutline},    // forward: green
      {MakeColor(240, 200, 80), MakeColor(250, 230, 150), kOutline},   // explore: yellow folder
      {MakeColor(40, 110, 210), MakeColor(90, 170, 240), kOutline},    // refresh: blue
  };
  for (platform::ui::TImageList* list : {&normal, &hot}) {
    list->Clear();
    list->Width = kSize;
    list->Height = kSize;
  }
  for (int i = 0; i < kCount; ++i) {
    normal.AddMasked(Symbol(i, quiet), kClear);
    hot.AddMasked(Symbol(i, hotLooks[i]), kClear);
  }
}

}  // namespace tool_images
