#pragma once
// Laid-out lines of a text run and the inline-border pieces that cross them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "htmlview/tree/cells.h"
#include "htmlview/util/compact_list.h"

// What few lines have: the spread of a justified line, the room that
// pictures placed at the line reach below its top when that is more than
// the line's height, and the inline borders that cross it.
struct TLineExtras {
  int GapCount = 0;
  int GapExtra = 0;
  int ImageExtent = 0;
  // The inline borders have been looked for.
  bool BordersFound = false;
  std::unique_ptr<std::vector<BorderRec>> InlineBorders;
};

// One line. Its first character follows from the counts of the lines
// before it (TLineList::FirstChar, or a running sum), the Y it was painted
// at from the run's top and the heights before it (TSection::
// LinePaintedY); the rare values are kept by the list (TLineList).
class LineRec {
 public:
  int LeadAbove = 0;
  int LeadBelow = 0;
  int TextHeight = 0;
  int CharCount = 0;  // 0 for a blank line (vertical clearance)
  int MaxDescent = 0;
  int XOffset = 0;
  int EdgeWidth = 0;

  int Height() const { return LeadAbove + TextHeight + LeadBelow; }
  // Painted since the run was last laid out.
  bool Painted() const { return paintedX_ != kNotPainted; }
  // Document X where the last paint put the line; 0 before it is painted.
  int PaintedX() const { return Painted() ? paintedX_ : 0; }
  void SetPaintedX(int x) { paintedX_ = x == kNotPainted ? x + 1 : x; }

 private:
  // (No paint puts a line at the very left end of the int range.)
  static constexpr int kNotPainted = INT32_MIN;
  int paintedX_ = kNotPainted;
};

// The lines of a text run. Most runs have one, with none of the rare
// values: it is kept inside, the others and the rare values in a block of
// their own, whose room a later pass reuses.
class TLineList {
 public:
  template <class List, class Item>
  class Iter {
   public:
    Iter(List* list, std::size_t index) : list_(list), index_(index) {}
    Item& operator*() const { return (*list_)[index_]; }
    Item* operator->() const { return &(*list_)[index_]; }
    Iter& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const Iter& other) const { return index_ == other.index_; }

   private:
    List* list_;
    std::size_t index_;
  };
  using iterator = Iter<TLineList, LineRec>;
  using const_iterator = Iter<const TLineList, const LineRec>;

  TLineList() = default;
  TLineList(const TLineList&) = delete;
  TLineList& operator=(const TLineList&) = delete;
  ~TLineList() { delete Rest(); }

  std::size_t size() const { return empty() ? 0 : 1 + (Rest() ? Rest()->More.size() : 0); }
  bool empty() const { return (bits_ & kHeld) == 0; }
  LineRec& operator[](std::size_t index) { return index == 0 ? first_ : Rest()->More[index - 1]; }
  const LineRec& operator[](std::size_t index) const { return index == 0 ? first_ : Rest()->More[index - 1]; }
  const LineRec& at(std::size_t index) const {
    if (index >= size()) throw std::out_of_range("TLineList::at");
    return (*this)[index];
  }
  LineRec& back() { return (*this)[size() - 1]; }
  const LineRec& back() const { return (*this)[size() - 1]; }
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size()}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  LineRec& emplace_back() {
    if (!empty()) return TakeRest().More.emplace_back();
    bits_ |= kHeld;
    return first_;
  }
  // No lines; the room of the block stays for the next pass.
  void clear() {
    first_ = LineRec{};
    bits_ &= ~(kHeld | kPending);
    if (TRest* rest = Rest()) {
      rest->More.clear();
      rest->Extras.clear();
    }
  }

  // The index of the first character of line `index` in the run's text.
  int FirstChar(std::size_t index) const {
    int first = 0;
    for (std::size_t i = 0; i < index; ++i) first += (*this)[i].CharCount;
    return first;
  }

  // How far line `index` and the pictures placed at it reach below its top.
  int ImageExtent(std::size_t index) const {
    const TLineExtras* extras = Extras(index);
    const int height = (*this)[index].Height();
    return extras && extras->ImageExtent > height ? extras->ImageExtent : height;
  }
  void SetImageExtent(std::size_t index, int extent) {
    if (extent > (*this)[index].Height() || Extras(index)) TakeExtras(index).ImageExtent = extent;
  }
  // A justified line: the blanks the canvas widens and the room it spreads.
  int GapCount(std::size_t index) const { return Extras(index) ? Extras(index)->GapCount : 0; }
  int GapExtra(std::size_t index) const { return Extras(index) ? Extras(index)->GapExtra : 0; }
  void SetGaps(std::size_t index, int count, int extra) {
    if (count == 0 && extra == 0 && !Extras(index)) return;
    TLineExtras& extras = TakeExtras(index);
    extras.GapCount = count;
    extras.GapExtra = extra;
  }
  // The inline borders that cross line `index` (none until they are found).
  std::vector<BorderRec>* InlineBorders(std::size_t index) const {
    return Extras(index) ? Extras(index)->InlineBorders.get() : nullptr;
  }
  std::vector<BorderRec>& TakeInlineBorders(std::size_t index) {
    auto& borders = TakeExtras(index).InlineBorders;
    if (!borders) borders = std::make_unique<std::vector<BorderRec>>();
    return *borders;
  }
  // The inline borders of a line are still to be found at its first paint
  // when the document had inline boxes at the layout.
  bool BordersPending(std::size_t index) const {
    return (bits_ & kPending) != 0 && !(Extras(index) && Extras(index)->BordersFound);
  }
  // For every line of this layout.
  void SetBordersPending(bool pending) { bits_ = pending ? bits_ | kPending : bits_ & ~kPending; }
  void SetBordersFound(std::size_t index) { TakeExtras(index).BordersFound = true; }

 private:
  struct TRest {
    TCompactList<LineRec> More;
    // By line index, as far as the last line that has any.
    TCompactList<TLineExtras> Extras;
  };
  static constexpr std::uintptr_t kHeld = 1;
  static constexpr std::uintptr_t kPending = 2;
  static constexpr std::uintptr_t kFlags = kHeld | kPending;
  static_assert(alignof(TRest) > kFlags, "the block's address leaves the flag bits free");

  TRest* Rest() const { return reinterpret_cast<TRest*>(bits_ & ~kFlags); }
  TRest& TakeRest() {
    if (!Rest()) bits_ = reinterpret_cast<std::uintptr_t>(new TRest) | (bits_ & kFlags);
    return *Rest();
  }
  const TLineExtras* Extras(std::size_t index) const {
    const TRest* rest = Rest();
    return rest && index < rest->Extras.size() ? &rest->Extras[index] : nullptr;
  }
  TLineExtras& TakeExtras(std::size_t index) {
    TCompactList<TLineExtras>& extras = TakeRest().Extras;
    while (extras.size() <= index) extras.emplace_back();
    return extras[index];
  }

  // The block's address (none while the run has one line with none of the
  // rare values) with the flag bits.
  std::uintptr_t bits_ = 0;
  LineRec first_;
};
