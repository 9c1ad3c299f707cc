#pragma once
// Small 8-bit pictures of the kinds a recorded desktop shows (flat areas,
// text, gradients, dithering, noise) for the bitmap codec tests and benchmarks.

#include <cstdint>
#include <string>
#include <vector>

struct TestPicture {
  std::string name;
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // top row first
};

std::vector<TestPicture> TestPictures();

// A desktop-like picture of the given size (windows, text lines, a gradient).
TestPicture DesktopPicture(std::uint32_t width, std::uint32_t height, std::uint32_t seed);
