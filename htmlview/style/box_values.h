#pragma once
// Lengths, colours and box values: the conversions from property texts to
// pixels, points and colours.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "htmlview/style/property_value.h"

// The number of box rows: background-color to bottom.
constexpr int BoxRowCount = StyleProp::Bottom - StyleProp::BackgroundColor + 1;

// The resolved box of an element: integers for properties 8 to 35, indexed by
// property index.
struct TBoxArray {
  std::array<std::int32_t, BoxRowCount> M{};
  constexpr std::int32_t& operator[](int index) { return M[static_cast<std::size_t>(index - 8)]; }
  constexpr std::int32_t operator[](int index) const { return M[static_cast<std::size_t>(index - 8)]; }
};

// Property values 8 to 35 (background-color to bottom), indexed by property index.
struct TBoxProps {
  std::array<TPropValue, BoxRowCount> V;
  TPropValue& operator[](int index) {
    kept_.Forget();
    return V[static_cast<std::size_t>(index - 8)];
  }
  const TPropValue& operator[](int index) const { return V[static_cast<std::size_t>(index - 8)]; }

  // BorderBoxOf's box for these values (the vertical margins 0), kept for
  // the next question that differs only in what the values do not depend
  // on: the many blocks sharing one set ask at every layout. None when the
  // answer would depend on the box it starts from (call BorderBoxOf then).
  const TBoxArray* BorderBox(int width, int height, int emSize, int exSize, int& autoCount) const;

 private:
  struct TKeptBox {
    std::array<int, 4> Key{};  // width, height, em, ex, as far as they count
    int AutoCount = 0;
    bool Valid = false;
    TBoxArray Box;
  };
  // Kept answers (a copy of the values starts without them).
  struct TKept {
    TKept() = default;
    TKept(const TKept&) {}
    TKept& operator=(const TKept&) {
      *this = TKept();
      return *this;
    }
    TKept& operator=(TKept&&) = default;
    void Forget() { Known = false; }
    bool Known = false;  // the flags below are worked out
    bool Unkept = false;
    bool ByWidth = false, ByHeight = false, ByFont = false;
    unsigned char Next = 0;
    std::array<TKeptBox, 2> Boxes;
  };
  mutable TKept kept_;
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
// Where the picture of an HTML BACKGROUND attribute goes: tiled from the
// box's top left corner.
inline constexpr TBgPosition kTiledBackground = {TBgPosEntry{bpDim, 0, true, false}, TBgPosEntry{bpDim, 0, true, false}};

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
