#pragma once
// Logical palettes: up to 256 entries of red, green, blue and flags.

#include <cstdint>
#include <vector>

#include "platform/gfx/types.h"

namespace platform::gfx {

struct PaletteEntry {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  std::uint8_t Flags = 0;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

constexpr std::uint8_t kPaletteNoCollapse = 0x04;
constexpr int kMaxPaletteEntries = 256;

class Palette {
 public:
  Palette() = default;
  // At most 256 entries are kept.
  explicit Palette(std::vector<PaletteEntry> entries);
  static Palette FromColors(const std::vector<Color>& colors);

  int Count() const { return static_cast<int>(entries_.size()); }
  bool Empty() const { return entries_.empty(); }
  const PaletteEntry& Entry(int index) const { return entries_[static_cast<std::size_t>(index)]; }
  const std::vector<PaletteEntry>& Entries() const { return entries_; }
  // The colour of an entry as 0x00BBGGRR (black for an index outside).
  Color ColorAt(int index) const;
  void SetEntry(int index, const PaletteEntry& entry);
  void Resize(int count);

  // The entry closest to a colour by squared distance; the first of equals
  // wins. 0 for an empty palette.
  int NearestIndex(Color c) const;

  friend bool operator==(const Palette&, const Palette&) = default;

 private:
  std::vector<PaletteEntry> entries_;
};

// The 256 entries of the system palette of a palette display: the static
// colours at 0..9 and 246..255, black between.
Palette SystemPalette();
// The 20 static colours as a palette of 20 entries (the default palette).
Palette DefaultPalette();

}  // namespace platform::gfx
