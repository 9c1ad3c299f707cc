#pragma once
// The decoder's caches: growable arrays of owned entries indexed by the cache
// index that the recorded orders name, and the entry types kept in them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

// A cached bitmap: width x height palette indices, top row first, rows of
// exactly width bytes.
struct BitmapCacheEntry {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// A cached glyph: 1 bit per pixel, rows padded to 32 bits, leftmost pixel in
// the least significant bit of each byte.
struct GlyphCacheEntry {
  std::int16_t originX = 0;
  std::int16_t originY = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> bits;

  static std::uint32_t RowBytes(std::uint16_t width) { return ((width + 31u) / 32u) * 4u; }
};

// A cached brush: depth 1 (8 bytes of rows) or 8 (64 palette indices).
struct BrushCacheEntry {
  std::uint16_t depth = 0;
  std::vector<std::uint8_t> data;
};

// A cached pointer shape as received: colour (XOR) data and AND mask.
struct PointerCacheEntry {
  std::uint16_t hotX = 0;
  std::uint16_t hotY = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t depth = 0;  // 1, 8 or 24
  std::vector<std::uint8_t> xorData;
  std::vector<std::uint8_t> andData;
};

// A glyph fragment of the text orders: the bytes of a run of glyph codes.
struct GlyphFragment {
  std::vector<std::uint8_t> bytes;
};

template <typename Entry>
class CCache {
 public:
  // Stores the entry at index, freeing the one there; grows the array to
  // index + 1 slots when the index is at or past its end.
  void Store(std::size_t index, std::unique_ptr<Entry> entry) {
    if (index >= m_entries.size()) m_entries.resize(index + 1);
    m_entries[index] = std::move(entry);
  }
  // The entry at index, or null for an empty slot. An index at or past the
  // end throws std::out_of_range("vector").
  Entry* Lookup(std::size_t index) const {
    if (index >= m_entries.size()) throw std::out_of_range("vector");
    return m_entries[index].get();
  }
  // The entry at index, or null for an empty slot or an index past the end.
  Entry* Peek(std::size_t index) const { return index < m_entries.size() ? m_entries[index].get() : nullptr; }
  std::size_t Size() const { return m_entries.size(); }

 private:
  std::vector<std::unique_ptr<Entry>> m_entries;
};
