/*
 * Builds colour tables, reads and writes their entries, and finds the entry nearest to a colour.
 * Colours come in through FromColors, which resolves them to plain RGB first, and both built-in
 * palettes take that path from one shared table of static colours. ColorAt gives black and
 * SetEntry does nothing for an index outside the table, so those two accept unchecked indexes.
 */
#include "platform/gfx/palette.h"

#include "platform/gfx/colors.h"

namespace platform::gfx {

Palette::Palette(std::vector<PaletteEntry> entries) : entries_(std::move(entries)) {
  if (entries_.size() > kMaxPaletteEntries) entries_.resize(kMaxPaletteEntries);
}

Palette Palette::FromColors(const std::vector<Color>& colors) {
  std::vector<PaletteEntry> entries;
  entries.reserve(colors.size());
  for (Color c : colors) {
    // Resolve first: a system colour holds an index, not channels, until ColorToRGB has replaced
    // it.
    c = ColorToRGB(c);
    entries.push_back({static_cast<std::uint8_t>(RedOf(c)), static_cast<std::uint8_t>(GreenOf(c)),
                       static_cast<std::uint8_t>(BlueOf(c)), 0});
  }
  return Palette(std::move(entries));
}

Color Palette::ColorAt(int index) const {
  if (index < 0 || index >= Count()) return kBlack;
  const PaletteEntry& e = entries_[static_cast<std::size_t>(index)];
  return MakeColor(e.Red, e.Green, e.Blue);
}

void Palette::SetEntry(int index, const PaletteEntry& entry) {
  if (index >= 0 && index < Count()) entries_[static_cast<std::size_t>(index)] = entry;
}

void Palette::Resize(int count) {
  if (count < 0) count = 0;
  if (count > kMaxPaletteEntries) count = kMaxPaletteEntries;
  entries_.resize(static_cast<std::size_t>(count));
}

int Palette::NearestIndex(Color c) const {
  c = ColorToRGB(c);
  const int r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
  int best = 0;
  // A negative distance means that no entry has been seen, so the first one is taken however far
  // off it is.
  long bestDistance = -1;
  for (int i = 0; i < Count(); ++i) {
    const PaletteEntry& e = entries_[static_cast<std::size_t>(i)];
    const long dr = e.Red - r, dg = e.Green - g, db = e.Blue - b;
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
      // No later entry can beat zero, and an equal one must not win, so the search can stop.
      if (d == 0) break;
    }
  }
  return best;
}

Palette SystemPalette() {
  std::vector<Color> colors(256, kBlack);
  const auto& fixed = StaticPaletteColors();
  for (int i = 0; i < 10; ++i) {
    colors[static_cast<std::size_t>(i)] = fixed[static_cast<std::size_t>(i)];
    // The second ten static colours go to the top end: static colour 10 lands at 246 and 19 at
    // 255.
    colors[static_cast<std::size_t>(246 + i)] = fixed[static_cast<std::size_t>(10 + i)];
  }
  return Palette::FromColors(colors);
}

Palette DefaultPalette() {
  const auto& fixed = StaticPaletteColors();
  return Palette::FromColors(std::vector<Color>(fixed.begin(), fixed.end()));
}

}  // namespace platform::gfx
