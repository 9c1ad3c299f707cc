/*
 * Reduces bitmaps to 8-bit indexes into a chosen palette, and builds such palettes, including one
 * averaged from the picture's own colours by an octree. For the palette modes, ReduceBitmapColors
 * settles the palette, then a lookup over it, then a dither engine holding that lookup. The engine
 * asks the lookup for each pixel's index and moves its own column on; the caller follows Column()
 * within a row and calls NextRow() after it. For a quantized palette the same reader is walked
 * twice, once to gather colours and once to map pixels.
 */
#include "pictures/color_reduction.h"

#include <cstdlib>

#include "pictures/display_palette.h"
#include "platform/gfx/colors.h"

namespace gfx = platform::gfx;

// ---- lookups ----------------------------------------------------------------

TFastColorLookup::TFastColorLookup(const gfx::Palette& palette) : inverse_(32768, -1) {
  // An index has to fit an 8-bit pixel, so entries past 256 are ignored.
  const int n = palette.Count() > 256 ? 256 : palette.Count();
  for (int i = 0; i < n; ++i) entries_.push_back(palette.Entry(i));
  count_ = n;
  for (int i = 0; i < n; ++i) {
    const gfx::PaletteEntry& e = entries_[static_cast<std::size_t>(i)];
    // Cell number with 5 bits per channel, red lowest: (255, 128, 0) gives 31 + (16 << 5) = 543.
    const int key = (e.Red >> 3) | ((e.Green >> 3) << 5) | ((e.Blue >> 3) << 10);
    // The first palette entry in a cell keeps it, so a duplicate colour resolves to its lowest
    // index.
    if (inverse_[static_cast<std::size_t>(key)] < 0) inverse_[static_cast<std::size_t>(key)] = static_cast<std::int16_t>(i);
  }
}

int TFastColorLookup::NearestIndex(int red, int green, int blue, int& r, int& g, int& b) {
  const int key = (red >> 3) | ((green >> 3) << 5) | ((blue >> 3) << 10);
  std::int16_t& slot = inverse_[static_cast<std::size_t>(key)];
  if (slot < 0) {
    // No distance exceeds 765, so entry 0 beats the start value, and ties keep the lower index. An
    // empty palette would leave no entry to read below, which is why ReduceBitmapColors checks
    // ColorCount() first.
    int best = 0, bestDistance = 0x30000;
    for (int i = 0; i < count_; ++i) {
      const gfx::PaletteEntry& e = entries_[static_cast<std::size_t>(i)];
      const int d = std::abs(red - e.Red) + std::abs(green - e.Green) + std::abs(blue - e.Blue);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    slot = static_cast<std::int16_t>(best);
  }
  const gfx::PaletteEntry& e = entries_[static_cast<std::size_t>(slot)];
  r = e.Red;
  g = e.Green;
  b = e.Blue;
  return slot;
}

int TNetscapeColorLookup::NearestIndex(int red, int green, int blue, int& r, int& g, int& b) {
  // The step changes 3 below each multiple of 51: 47 gives 0, 48 gives 1, 255 gives 5. So (200,
  // 100, 48) becomes steps 3, 2, 1 and index 108 + 12 + 1 = 121, the order MakeCubePalette fills.
  const int ri = (red + 3) / 51, gi = (green + 3) / 51, bi = (blue + 3) / 51;
  r = 51 * ri;
  g = 51 * gi;
  b = 51 * bi;
  return bi + 6 * gi + 36 * ri;
}

// ---- dithering --------------------------------------------------------------

int TDitherEngine::DitherPixel(int red, int green, int blue, int& r, int& g, int& b) {
  const int index = lookup_->NearestIndex(red, green, blue, r, g, b);
  column_ += direction_;
  return index;
}

void TDitherEngine::NextRow() {
  direction_ = -direction_;
  // The next row starts at the edge where the last one ended.
  column_ = direction_ > 0 ? 0 : width_ - 1;
}

TFloydSteinbergEngine::TFloydSteinbergEngine(int width, TColorLookup* lookup) : TDitherEngine(width, lookup) {
  // Column x uses slot x + 1, so a row starts on a guard slot and finds its first pixel one slot
  // ahead.
  for (auto& row : errors_) row.assign(static_cast<std::size_t>(width) + 2, 0);
}

// Spreads a pixel's error as 7/16 ahead, 3/16 below and behind, 5/16 below, 1/16 below and ahead.
// One buffer serves two rows: the slot ahead still holds what the previous row left for this
// pixel, while the finished sum for the next row goes one slot behind, which this row no longer
// reads.
int TFloydSteinbergEngine::DitherPixel(int red, int green, int blue, int& r, int& g, int& b) {
  const int input[3] = {red, green, blue};
  int value[3];
  for (int c = 0; c < 3; ++c) {
    const int ahead = errors_[c][static_cast<std::size_t>(position_ + direction_)];
    // Errors are kept in sixteenths: a lone error of 16 reaches the next pixel as (112 + 8) / 16 =
    // 7.
    int v = input[c] + (ahead + right_[c] + 8) / 16;
    // The clamp also keeps the colour within the lookup's table of cells.
    value[c] = v < 0 ? 0 : v > 255 ? 255 : v;
  }
  const int index = TDitherEngine::DitherPixel(value[0], value[1], value[2], r, g, b);
  const int chosen[3] = {r, g, b};
  for (int c = 0; c < 3; ++c) {
    const int d = value[c] - chosen[c];
    errors_[c][static_cast<std::size_t>(position_)] = belowPrevious_[c] + 3 * d;
    // The sum for the slot under this pixel; it still lacks the next pixel's 3/16 share.
    belowPrevious_[c] = below_[c] + 5 * d;
    below_[c] = d;
    right_[c] = 7 * d;
  }
  position_ += direction_;
  return index;
}

void TFloydSteinbergEngine::NextRow() {
  for (int c = 0; c < 3; ++c) {
    // No further pixel adds to the last column's sum, so it is stored here. The running errors are
    // then cleared, or they would leak into the next row.
    errors_[c][static_cast<std::size_t>(position_)] = belowPrevious_[c];
    right_[c] = below_[c] = belowPrevious_[c] = 0;
  }
  TDitherEngine::NextRow();
  position_ = direction_ > 0 ? 0 : width_ + 1;
}

// ---- octree quantizer -------------------------------------------------------

struct TColorQuantizer::Node {
  bool leaf = false;
  int pixelCount = 0;
  // 64 bits, because a 32-bit sum of 255s would overflow after about 8.4 million pixels.
  std::int64_t red = 0, green = 0, blue = 0;
  Node* next = nullptr;  // in its level's reducible list
  Node* children[8] = {};
};

TColorQuantizer::TColorQuantizer(int maxColors, int colorBits) : maxColors_(maxColors), colorBits_(colorBits) {
  // The level shifts 0x80 and indexes the 8 reducible lists, so the depth has to stay within 1 to
  // 8.
  if (colorBits_ < 1) colorBits_ = 1;
  if (colorBits_ > 8) colorBits_ = 8;
}

// Walking the tree from the root reaches every node; the reducible lists only point into it and
// own nothing.
TColorQuantizer::~TColorQuantizer() {
  std::vector<Node*> stack;
  if (root_) stack.push_back(root_);
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    for (Node* child : n->children)
      if (child) stack.push_back(child);
    delete n;
  }
}

// The reference to the parent's slot lets a new node be linked where one was lacking. Descent
// stops at the first leaf, either at depth colorBits_ or at a node merged earlier, which absorbs
// later colours of its branch.
void TColorQuantizer::InsertColor(Node*& node, int red, int green, int blue, int level) {
  if (!node) {
    node = new Node;
    if (level == colorBits_) {
      node->leaf = true;
      ++leafCount_;
    } else {
      node->next = reducible_[level];
      reducible_[level] = node;
    }
  }
  if (node->leaf) {
    ++node->pixelCount;
    node->red += red;
    node->green += green;
    node->blue += blue;
    return;
  }
  const int mask = 0x80 >> level;
  // One bit of each channel picks the child: at level 0, (200, 100, 50) has only red's bit set,
  // giving child 4.
  const int child = ((red & mask) ? 4 : 0) | ((green & mask) ? 2 : 0) | ((blue & mask) ? 1 : 0);
  InsertColor(node->children[child], red, green, blue, level + 1);
}

void TColorQuantizer::MergeDeepest() {
  // Inner nodes go no deeper than this level. Within a level, the node created last is merged
  // first.
  int level = colorBits_ - 1;
  while (level > 0 && !reducible_[level]) --level;
  Node* node = reducible_[level];
  if (!node) return;
  // The node becomes a leaf, so it has to leave the list or it would be merged again.
  reducible_[level] = node->next;
  int merged = 0;
  for (Node*& child : node->children) {
    if (!child) continue;
    node->red += child->red;
    node->green += child->green;
    node->blue += child->blue;
    node->pixelCount += child->pixelCount;
    // A merged child is a leaf here: deeper levels were merged first.
    delete child;
    child = nullptr;
    ++merged;
  }
  node->leaf = true;
  // One leaf replaces the merged ones: folding three children changes the count by -2.
  leafCount_ += 1 - merged;
}

void TColorQuantizer::AddColor(int red, int green, int blue) {
  InsertColor(root_, red, green, blue, 0);
  while (leafCount_ > maxColors_) {
    const int before = leafCount_;
    MergeDeepest();
    // Once the root itself is a leaf nothing can be merged, and with maxColors_ at 0 the loop
    // would otherwise never end.
    if (leafCount_ == before) break;
  }
}

void TColorQuantizer::ScanBitmap(TDIB& reader) {
  const int width = reader.Width();
  for (int y = 0; y < reader.Height(); ++y) {
    const std::uint8_t* p = reader.RowPointer(y);
    // The 24-bit rows hold blue, green, red in that order.
    for (int x = 0; x < width; ++x, p += 3) AddColor(p[2], p[1], p[0]);
  }
}

std::vector<gfx::PaletteEntry> TColorQuantizer::Colors() const {
  std::vector<gfx::PaletteEntry> out;
  std::vector<const Node*> stack;
  if (root_) stack.push_back(root_);
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    if (n->leaf) {
      if (n->pixelCount == 0) {
        out.push_back(gfx::PaletteEntry{0, 0, 0, 0});
      } else {
        out.push_back(gfx::PaletteEntry{static_cast<std::uint8_t>(n->red / n->pixelCount),
                                        static_cast<std::uint8_t>(n->green / n->pixelCount),
                                        static_cast<std::uint8_t>(n->blue / n->pixelCount), 0});
      }
      continue;
    }
    // Pushed in reverse so that child 0 is popped first.
    for (int i = 7; i >= 0; --i)
      if (n->children[i]) stack.push_back(n->children[i]);
  }
  return out;
}

gfx::Palette QuantizeBitmap(gfx::Bitmap& bitmap, int colors, int colorBits, bool keepSystemColors) {
  TDIBReader reader(bitmap, gfx::PixelFormat::Bit24);
  return QuantizedPalette(reader, colors, colorBits, keepSystemColors);
}

gfx::Palette QuantizedPalette(TDIB& reader, int colors, int colorBits, bool keepSystemColors) {
  std::vector<gfx::PaletteEntry> table;
  int quantizerColors = colors;
  if (keepSystemColors) {
    const gfx::Palette system = gfx::DefaultPalette();
    table.assign(256, gfx::PaletteEntry{});
    for (int i = 0; i < 10; ++i) {
      table[static_cast<std::size_t>(i)] = system.Entry(i);
      table[static_cast<std::size_t>(246 + i)] = system.Entry(10 + i);
    }
    // The 256 slots less the 20 system colours; `colors` is not used in this case.
    quantizerColors = 236;
  } else {
    table.assign(static_cast<std::size_t>(colors < 0 ? 0 : colors > 256 ? 256 : colors), gfx::PaletteEntry{});
  }
  TColorQuantizer quantizer(quantizerColors, colorBits);
  quantizer.ScanBitmap(reader);
  const std::vector<gfx::PaletteEntry> found = quantizer.Colors();
  const std::size_t first = keepSystemColors ? 10 : 0;
  // Surplus leaves are dropped, and with system colours the copy stops before slot 246, where
  // their upper ten begin. Slots left over keep their initial value.
  for (std::size_t i = 0; i < found.size() && first + i < table.size() && (!keepSystemColors || first + i < 246); ++i)
    table[first + i] = found[i];
  return gfx::Palette(std::move(table));
}

gfx::Palette MakeCubePalette() {
  std::vector<gfx::PaletteEntry> entries(216);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        entries[static_cast<std::size_t>(36 * r + 6 * g + b)] =
            gfx::PaletteEntry{static_cast<std::uint8_t>(51 * r), static_cast<std::uint8_t>(51 * g),
                              static_cast<std::uint8_t>(51 * b), 0};
  return gfx::Palette(std::move(entries));
}

// ---- reduction --------------------------------------------------------------

std::unique_ptr<gfx::Bitmap> ReduceBitmapColors(gfx::Bitmap& bitmap, TPaletteMode paletteMode,
                                                TDitherMode ditherMode) {
  if (paletteMode == TPaletteMode::Copy24) {
    auto copy = std::make_unique<gfx::Bitmap>(bitmap);
    copy->SetFormat(gfx::PixelFormat::Bit24);
    return copy;
  }
  auto result = std::make_unique<gfx::Bitmap>(bitmap.Width(), bitmap.Height());
  MakeEightBit(*result, gfx::PixelFormat::Bit8);
  // Any other mode returns here, before the reader touches the source.
  if (paletteMode != TPaletteMode::Default && paletteMode != TPaletteMode::Cube &&
      paletteMode != TPaletteMode::Shared && paletteMode != TPaletteMode::Quantized)
    return result;

  TDIBReader reader(bitmap, gfx::PixelFormat::Bit24);
  gfx::Palette palette;
  switch (paletteMode) {
    case TPaletteMode::Default: palette = gfx::DefaultPalette(); break;
    case TPaletteMode::Cube: palette = MakeCubePalette(); break;
    case TPaletteMode::Shared:
      // If no palette comes back, the default-constructed one stays and the ColorCount() test
      // below decides.
      if (auto shared = DuplicatePalette(SharedPalette())) palette = *shared;
      break;
    default: palette = QuantizedPalette(reader, 256, 8, true); break;
  }
  result->SetPalette(palette);
  std::unique_ptr<TColorLookup> lookup;
  if (paletteMode == TPaletteMode::Cube)
    lookup = std::make_unique<TNetscapeColorLookup>();
  else
    lookup = std::make_unique<TFastColorLookup>(palette);
  if (lookup->ColorCount() == 0) return result;

  const int width = bitmap.Width();
  // The engine keeps a raw pointer to the lookup, so the lookup is declared first and destroyed
  // last.
  std::unique_ptr<TDitherEngine> engine;
  if (ditherMode == TDitherMode::Nearest)
    engine = std::make_unique<TDitherEngine>(width, lookup.get());
  else if (ditherMode == TDitherMode::FloydSteinberg)
    engine = std::make_unique<TFloydSteinbergEngine>(width, lookup.get());
  else
    return result;

  {
    // The writer puts its rows back into the new bitmap when it goes.
    TDIBWriter writer(*result, gfx::PixelFormat::Bit8);
    for (int y = 0; y < bitmap.Height(); ++y) {
      const std::uint8_t* src = reader.RowPointer(y);
      std::uint8_t* dst = writer.RowPointer(y);
      int r, g, b;
      // Rows alternate in direction, so the column comes from the engine; it leaves the row at
      // width or at -1.
      for (int x = engine->Column(); x >= 0 && x < width; x = engine->Column()) {
        const std::uint8_t* p = src + static_cast<std::size_t>(x) * 3;
        dst[x] = static_cast<std::uint8_t>(engine->DitherPixel(p[2], p[1], p[0], r, g, b));
      }
      engine->NextRow();
    }
  }
  return result;
}

std::unique_ptr<gfx::Bitmap> ConvertForPalette(gfx::Bitmap& bitmap) {
  if (bitmap.Empty()) return nullptr;
  if (bitmap.IsDeviceDependent()) return std::make_unique<gfx::Bitmap>(bitmap);
  // The display depth chooses only the palette; the result is 8-bit either way.
  return ReduceBitmapColors(bitmap, DisplayColorDepth() < 8 ? TPaletteMode::Default : TPaletteMode::Shared,
                            TDitherMode::FloydSteinberg);
}
