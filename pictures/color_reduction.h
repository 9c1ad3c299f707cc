#pragma once
// Colour reduction for palette displays: a picture becomes an 8-bit bitmap
// whose pixels index a chosen palette, with the rounding error diffused
// (Floyd-Steinberg) so that it still looks right. The pictures are read and
// written a row at a time through the readers and writers of dib_rows.h.

#include <cstdint>
#include <memory>
#include <vector>

#include "pictures/dib_rows.h"
#include "platform/gfx/bitmap.h"

class TColorLookup {
 public:
  virtual ~TColorLookup() = default;
  int ColorCount() const { return count_; }
  // The palette index for a colour; the palette colour comes back in r, g, b.
  virtual int NearestIndex(int red, int green, int blue, int& r, int& g, int& b) = 0;

 protected:
  int count_ = 0;
};

// Nearest colour by the sum of absolute differences, remembered per cell of
// the 5 high bits of each channel: the first colour met in a cell decides it
// for the rest of the picture.
class TFastColorLookup : public TColorLookup {
 public:
  explicit TFastColorLookup(const platform::gfx::Palette& palette);
  int NearestIndex(int red, int green, int blue, int& r, int& g, int& b) override;

 private:
  std::vector<platform::gfx::PaletteEntry> entries_;
  std::vector<std::int16_t> inverse_;
};

// The 6 x 6 x 6 colour cube.
class TNetscapeColorLookup : public TColorLookup {
 public:
  TNetscapeColorLookup() { count_ = 216; }
  int NearestIndex(int red, int green, int blue, int& r, int& g, int& b) override;
};

// Nearest colour without error diffusion; rows are walked in serpentine order.
class TDitherEngine {
 public:
  TDitherEngine(int width, TColorLookup* lookup) : width_(width), lookup_(lookup) {}
  virtual ~TDitherEngine() = default;
  virtual int DitherPixel(int red, int green, int blue, int& r, int& g, int& b);
  virtual void NextRow();
  int Column() const { return column_; }
  int Direction() const { return direction_; }

 protected:
  int width_;
  TColorLookup* lookup_;
  int direction_ = 1;
  int column_ = 0;
};

class TFloydSteinbergEngine : public TDitherEngine {
 public:
  TFloydSteinbergEngine(int width, TColorLookup* lookup);
  int DitherPixel(int red, int green, int blue, int& r, int& g, int& b) override;
  void NextRow() override;

 private:
  std::vector<int> errors_[3];  // width + 2 slots; 0 and width + 1 are guards
  int position_ = 0;
  int right_[3] = {};
  int below_[3] = {};
  int belowPrevious_[3] = {};
};

// Octree colour quantizer.
class TColorQuantizer {
 public:
  TColorQuantizer(int maxColors, int colorBits);
  ~TColorQuantizer();
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;

  // Every pixel of the rows of a 24-bit reader.
  void ScanBitmap(TDIB& reader24);
  void AddColor(int red, int green, int blue);
  // The leaf colours, depth first.
  std::vector<platform::gfx::PaletteEntry> Colors() const;
  int LeafCount() const { return leafCount_; }

 private:
  struct Node;
  void InsertColor(Node*& node, int red, int green, int blue, int level);
  void MergeDeepest();
  Node* root_ = nullptr;
  int leafCount_ = 0;
  Node* reducible_[8] = {};
  int maxColors_;
  int colorBits_;
};

// The palette a picture is reduced to: none (a 24-bit copy), the default 20
// colours, the colour cube, the shared palette, or a palette quantized from
// the picture.
enum class TPaletteMode : std::uint8_t { Copy24 = 0, Default = 1, Cube = 3, Shared = 4, Quantized = 5 };
// How a pixel's colour is chosen: the nearest colour, or with the error
// spread Floyd-Steinberg fashion.
enum class TDitherMode : std::uint8_t { Nearest = 0, FloydSteinberg = 1 };

// Any other mode gives an empty 8-bit bitmap. The source is converted to 24
// bits in place.
std::unique_ptr<platform::gfx::Bitmap> ReduceBitmapColors(platform::gfx::Bitmap& bitmap, TPaletteMode paletteMode,
                                                           TDitherMode ditherMode);

// The form a palette display wants: a bitmap with an explicit format is
// dithered to the 20 colours (display below 8 bits) or to the shared palette;
// a device-dependent bitmap comes back as a plain copy. Nothing for an empty
// bitmap.
std::unique_ptr<platform::gfx::Bitmap> ConvertForPalette(platform::gfx::Bitmap& bitmap);

// A palette of the picture's own colours: `colors` entries, or with
// keepSystemColors 256 of which the first and last 10 are the system's and
// 236 come from the picture. The bitmap is converted to 24 bits in place.
platform::gfx::Palette QuantizeBitmap(platform::gfx::Bitmap& bitmap, int colors, int colorBits, bool keepSystemColors);
// The same over the rows of a 24-bit reader.
platform::gfx::Palette QuantizedPalette(TDIB& reader24, int colors, int colorBits, bool keepSystemColors);
platform::gfx::Palette MakeCubePalette();
