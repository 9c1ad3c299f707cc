#pragma once
// Internal to the drawing layer: a font resolved to a real face at a pixel
// size, with the integer character widths that measuring and drawing share.

#include <QRawFont>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/gfx/font.h"

namespace platform::gfx::detail {

class ResolvedFont {
 public:
  ResolvedFont(QRawFont raw, const Font& font);
  const QRawFont& Raw() const { return raw_; }
  // Face 0 is the font itself; higher numbers are the faces that stand in
  // for characters it lacks.
  const QRawFont& Face(int face) const;
  const TextMetrics& Metrics() const { return metrics_; }
  int UnderlineOffset() const { return underlineOffset_; }  // below the baseline
  int LineThickness() const { return lineThickness_; }
  // Width and glyph of one UTF-16 unit at index i of a text (surrogate
  // pairs: the high unit carries the character, the low unit is empty).
  struct Item {
    int width = 0;
    quint32 glyph = 0;
    bool hasGlyph = false;
    std::uint8_t face = 0;
  };
  Item ItemAt(const char16_t* text, int count, int i) const {
    const char16_t c = text[i];
    if (c < latin_.size()) return latin_[c];
    if (c >= kCyrillicFirst && c < kCyrillicFirst + kCyrillicCount) {
      const std::size_t k = c - kCyrillicFirst;
      if (cyrillicKnown_[k].load(std::memory_order_acquire)) return cyrillic_[k];
    }
    return ItemAtSlow(text, count, i);
  }

 private:
  // The Cyrillic block is kept in a table of its own, filled as its letters
  // are first met: the pages are mostly Russian text.
  static constexpr char16_t kCyrillicFirst = 0x0400;
  static constexpr std::size_t kCyrillicCount = 256;

  Item ItemAtSlow(const char16_t* text, int count, int i) const;
  Item Lookup(char32_t cp) const;
  static bool GlyphOf(const QRawFont& raw, char32_t cp, Item& item);

  QRawFont raw_;
  TextMetrics metrics_;
  int underlineOffset_ = 1;
  int lineThickness_ = 1;
  std::vector<QRawFont> fallbacks_;
  mutable std::mutex mutex_;
  mutable std::unordered_map<char32_t, Item> items_;
  std::vector<Item> latin_;  // code units below 256, filled at creation
  mutable std::array<Item, kCyrillicCount> cyrillic_{};
  mutable std::array<std::atomic<bool>, kCyrillicCount> cyrillicKnown_{};
};

std::shared_ptr<const ResolvedFont> Resolve(const Font& font);

}  // namespace platform::gfx::detail
