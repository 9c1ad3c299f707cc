#pragma once
// Where the lines of a text run may not break: one bit per character, set
// for a character that stays with the one after it (NOBR text, a form
// control kept with its neighbour, preformatted text). Characters past the
// last bit may break, and most runs have none set: such a list is one
// pointer and no block.

#include <cstddef>
#include <cstdint>

#include "htmlview/util/compact_list.h"

class TBreakFlags {
 public:
  bool MayBreak(std::size_t index) const {
    const std::size_t word = index / kBits;
    return word >= words_.size() || (words_[word] >> (index % kBits) & 1) == 0;
  }
  void Set(std::size_t index, bool mayBreak) {
    const std::size_t word = index / kBits;
    if (word >= words_.size()) {
      if (mayBreak) return;
      while (words_.size() <= word) words_.push_back(0);
    }
    const std::uint64_t bit = std::uint64_t{1} << (index % kBits);
    if (mayBreak) words_[word] &= ~bit;
    else words_[word] |= bit;
  }
  // Sets `count` characters from `index` on.
  void SetRange(std::size_t index, std::size_t count, bool mayBreak) {
    if (mayBreak && index / kBits >= words_.size()) return;
    for (std::size_t i = index; i < index + count; ++i) Set(i, mayBreak);
  }
  bool AnyKeptTogether() const {
    for (const std::uint64_t word : words_)
      if (word != 0) return true;
    return false;
  }
  // Gives back room the bits do not use.
  void ShrinkToFit() {
    std::size_t used = words_.size();
    while (used > 0 && words_[used - 1] == 0) --used;
    TCompactList<std::uint64_t> kept;
    for (std::size_t i = 0; i < used; ++i) kept.push_back(words_[i]);
    words_ = TCompactList<std::uint64_t>(kept);  // a copy has room for its items only
  }
  bool operator==(const TBreakFlags& other) const {
    const std::size_t n = words_.size() > other.words_.size() ? words_.size() : other.words_.size();
    for (std::size_t i = 0; i < n; ++i)
      if (Word(i) != other.Word(i)) return false;
    return true;
  }

 private:
  static constexpr std::size_t kBits = 64;
  std::uint64_t Word(std::size_t i) const { return i < words_.size() ? words_[i] : 0; }

  TCompactList<std::uint64_t> words_;
};
