#pragma once
// Lengths, colours and box values: the conversions from property texts to
// pixels, points and colours.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "htmlview/style/property_value.h"

// Property values 8 to 33 (background-color to left), indexed by property index.
struct TBoxProps {
  std::array<TPropValue, 26> V;
  TPropValue& operator[](int index) { return V[static_cast<std::size_t>(index - 8)]; }
  const TPropValue& operator[](int index) const { return V[static_cast<std::size_t>(index - 8)]; }
};

// The resolved box of an element: integers for properties 8 to 33, indexed by
// property index.
struct TBoxArray {
  std::array<std::int32_t, 26> M{};
  std::int32_t& operator[](int index) { return M[static_cast<std::size_t>(index - 8)]; }
  std::int32_t operator[](int index) const { return M[static_cast<std::size_t>(index - 8)]; }
};

// Kinds of a background position entry.
enum TBgPosKind : std::uint8_t { bpTop, bpCenter, bpBottom, bpLeft, bpRight, bpPercent, bpDim };

struct TBgPosEntry {
  std::uint8_t Kind = bpTop;
  std::int32_t Value = 0;  // percent or pixels
  bool Repeat = false;
  bool Fixed = false;
};
// Horizontal, then vertical.
using TBgPosition = std::array<TBgPosEntry, 2>;

// Lengths are clamped to this many pixels either way.
constexpr int MaxLengthPixels = 10000000;

// The screen's logical resolution.
int ScreenPixelsPerInch();

// The default font size in points of the last default style sheet loaded.
double DefaultFontSize();
void SetDefaultFontSize(double points);

// A CSS length in pixels. `base` serves percentages (and bare numbers when
// `relative`); an unknown unit gives `defaultValue`.
int ConvertLength(std::string_view text, bool relative, int base, int emSize, int exSize,
                  int defaultValue);
// A CSS font size in points, relative to the parent's size.
double FontSizeOf(std::string_view text, double parentSize);

// Border style code: none 0, solid 1, inset 2, outset 3, groove 4, ridge 5,
// dashed 6, dotted 7, double 8; other texts 0.
int BorderStyleFromString(std::string_view text);

// The address inside "url(...)", or empty.
std::string UrlFromValue(const TPropValue& value);

// Box arrays from box values (as BoxValuesOf gives them, border styles as codes).
void BorderBoxOf(const TBoxProps& v, int width, int height, int emSize, int exSize,
                 int& autoCount, TBoxArray& m);
void VMarginsOf(const TBoxProps& v, int base, int emSize, int exSize, TBoxArray& m,
                bool& topIsPara, bool& bottomIsPara);
void PaddingsOf(const TBoxProps& v, int emSize, int exSize, TBoxArray& m);
void ImageBoxOf(const TBoxProps& v, int base, int emSize, int exSize, TBoxArray& m);
