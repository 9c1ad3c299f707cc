/*
 * Builds a fixed set of 8-bit pictures in memory, each aimed at a different pattern of runs,
 * colours or rows. Make gives a zero-filled picture, the callers then write the pixels, and
 * TestPictures gathers the results into one list. All random values come from std::mt19937 with
 * set seeds, so the same calls give the same bytes on each run. The noise and two text pictures
 * draw in turn from one generator, so reordering them changes their pixels.
 */
#include "player/movie/tests/support/test_pictures.h"

#include <random>

namespace {

TestPicture Make(const std::string& name, std::uint32_t width, std::uint32_t height) {
  TestPicture p;
  p.name = name;
  p.width = width;
  p.height = height;
  p.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  return p;
}

}  // namespace

TestPicture DesktopPicture(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  std::mt19937 random(seed);
  TestPicture p = Make("desktop", width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t& px = p.pixels[static_cast<std::size_t>(y) * width + x];
      px = 0x1C;  // desktop background
      // The gradient has 16 shades, 0x40 to 0x4F: at width 256 a shade lasts 16 pixels, at width
      // 64 only 4.
      if (y < height / 6) px = static_cast<std::uint8_t>(0x40 + x * 16 / (width ? width : 1));  // title gradient
      // For 256 x 128 the window covers x 33 to 223 and y 26 to 114.
      bool inWindow = x > width / 8 && x < width * 7 / 8 && y > height / 5 && y < height * 9 / 10;
      if (inWindow) {
        // The && chain calls random() only inside a text cell, so changing the cell tests shifts
        // the strokes of all later cells too.
        px = 0xF7;
        // Text lines: glyph-like strokes in black on the window colour.
        if ((y / 6) % 2 == 1 && (x / 5) % 7 != 6 && random() % 3 == 0) px = 0x00;
        if (x % 97 == 0 || y % 61 == 0) px = 0x07;  // frame lines
      }
      // This stands outside the window test, so the band crosses the window as well: row 49 sets
      // the even columns, row 99 the odd ones.
      if (y % 50 == 49 && x % 2 == (y / 50) % 2) px = 0x55;  // dithered band
    }
  }
  return p;
}

std::vector<TestPicture> TestPictures() {
  std::vector<TestPicture> list;
  std::mt19937 random(12345);

  TestPicture flat = Make("flat", 64, 16);
  for (auto& px : flat.pixels) px = 0x2A;
  list.push_back(flat);

  list.push_back(Make("black", 37, 5));

  TestPicture white = Make("white", 8, 8);
  for (auto& px : white.pixels) px = 0xFF;
  list.push_back(white);

  TestPicture noise = Make("noise", 33, 17);
  for (auto& px : noise.pixels) px = static_cast<std::uint8_t>(random());
  list.push_back(noise);

  // Two colours only: foreground/background images dominate.
  TestPicture text = Make("two-colour text", 96, 24);
  for (auto& px : text.pixels) px = random() % 4 == 0 ? 0x00 : 0xFF;
  list.push_back(text);

  TestPicture text2 = Make("coloured text", 61, 13);
  for (auto& px : text2.pixels) px = random() % 3 == 0 ? 0x12 : 0xE5;
  list.push_back(text2);

  // The values wrap at 256, so column 37 holds 259 - 256 = 3; each row equals the one above it.
  TestPicture stripes = Make("vertical stripes", 40, 30);
  for (std::uint32_t y = 0; y < stripes.height; ++y)
    for (std::uint32_t x = 0; x < stripes.width; ++x)
      stripes.pixels[y * stripes.width + x] = static_cast<std::uint8_t>(x * 7);
  list.push_back(stripes);

  TestPicture dither = Make("dither", 50, 6);
  for (std::uint32_t y = 0; y < dither.height; ++y)
    for (std::uint32_t x = 0; x < dither.width; ++x)
      dither.pixels[y * dither.width + x] = (x + y) % 2 ? 0x31 : 0x97;
  list.push_back(dither);

  TestPicture gradient = Make("horizontal gradient", 300, 3);
  for (std::uint32_t y = 0; y < gradient.height; ++y)
    for (std::uint32_t x = 0; x < gradient.width; ++x)
      gradient.pixels[y * gradient.width + x] = static_cast<std::uint8_t>(x / 10 + y);
  list.push_back(gradient);

  TestPicture column = Make("one column", 1, 40);
  for (std::uint32_t y = 0; y < column.height; ++y) column.pixels[y] = static_cast<std::uint8_t>(y / 5);
  list.push_back(column);

  // The first 100 rows make 70000 equal pixels, more than a 16-bit run length can hold.
  TestPicture longRun = Make("long runs", 700, 120);
  for (std::uint32_t y = 0; y < longRun.height; ++y)
    for (std::uint32_t x = 0; x < longRun.width; ++x)
      longRun.pixels[y * longRun.width + x] = y < 100 ? 0x0A : static_cast<std::uint8_t>(y);
  list.push_back(longRun);

  // 0xA5 ^ 0x5A is 0xFF, so each row differs from its neighbour by the same XOR value in all
  // pixels.
  TestPicture xorRows = Make("foreground runs", 64, 8);
  for (std::uint32_t y = 0; y < xorRows.height; ++y)
    for (std::uint32_t x = 0; x < xorRows.width; ++x)
      xorRows.pixels[y * xorRows.width + x] = static_cast<std::uint8_t>((y % 2) ? 0x5A : 0xA5);
  list.push_back(xorRows);

  list.push_back(DesktopPicture(256, 128, 3));
  TestPicture small = DesktopPicture(64, 64, 9);
  small.name = "desktop 64";
  list.push_back(small);
  return list;
}
