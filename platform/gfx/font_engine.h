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
  // for characters it lacks (made when a character first needs them).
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
    const int k = TableIndex(text[i]);
    if (k >= 0 && known_[static_cast<std::size_t>(k)].load(std::memory_order_acquire))
      return table_[static_cast<std::size_t>(k)];
    return ItemAtSlow(text, count, i);
  }

 private:
  // The code units below 256 and the Cyrillic block are kept in a table,
  // filled as they are first met (the pages are mostly Russian text): a
  // glyph's width is read from the face only when a text needs it.
  static constexpr char16_t kCyrillicFirst = 0x0400;
  static constexpr std::size_t kTableSize = 512;
  static int TableIndex(char16_t c) {
    if (c < 256) return c;
    if (c >= kCyrillicFirst && c < kCyrillicFirst + 256) return c - kCyrillicFirst + 256;
    return -1;
  }

  Item ItemAtSlow(const char16_t* text, int count, int i) const;
  Item Lookup(char32_t cp) const;
  void MakeStandIns() const;  // with mutex_ held
  static bool GlyphOf(const QRawFont& raw, char32_t cp, Item& item);

  QRawFont raw_;
  bool bold_ = false;
  bool italic_ = false;
  TextMetrics metrics_;
  int underlineOffset_ = 1;
  int lineThickness_ = 1;
  mutable std::mutex mutex_;
  mutable bool standInsMade_ = false;
  mutable std::vector<QRawFont> fallbacks_;
  mutable std::unordered_map<char32_t, Item> items_;
  mutable std::array<Item, kTableSize> table_{};
  mutable std::array<std::atomic<bool>, kTableSize> known_{};
};

std::shared_ptr<const ResolvedFont> Resolve(const Font& font);

}  // namespace platform::gfx::detail
