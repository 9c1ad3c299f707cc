#pragma once
// Internal to the drawing layer: a font resolved to a real face at a pixel
// size, with the integer character widths that measuring and drawing share.

#include <QRawFont>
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
  Item ItemAt(const char16_t* text, int count, int i) const;

 private:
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
};

std::shared_ptr<const ResolvedFont> Resolve(const Font& font);

}  // namespace platform::gfx::detail
