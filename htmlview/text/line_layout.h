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
  std::unique_ptr<std::vector<BorderRec>> InlineBorders;
};

class LineRec {
 public:
  LineRec() = default;
  LineRec(LineRec&& other) noexcept : bits_(std::exchange(other.bits_, 0)) { CopyValues(other); }
  LineRec& operator=(LineRec&& other) noexcept {
    if (this != &other) {
      FreeExtras();
      bits_ = std::exchange(other.bits_, 0);
      CopyValues(other);
    }
    return *this;
  }
  ~LineRec() { FreeExtras(); }

  int FirstChar = 0;  // index of the first character in the run's text
  int LeadAbove = 0;
  int LeadBelow = 0;
  int TextHeight = 0;
  int CharCount = 0;  // 0 for a blank line (vertical clearance)
  int MaxDescent = 0;
  int XOffset = 0;
  int PaintedX = 0;
  int EdgeWidth = 0;
  int PaintedY = 0;

  int Height() const { return LeadAbove + TextHeight + LeadBelow; }
  // How far the line and the pictures placed at it reach below its top.
  int ImageExtent() const {
    const TLineExtras* extras = Extras();
    return extras && extras->ImageExtent > Height() ? extras->ImageExtent : Height();
  }
  void SetImageExtent(int extent) {
    if (extent > Height() || Extras()) TakeExtras().ImageExtent = extent;
  }
  // A justified line: the blanks the canvas widens and the room it spreads.
  int GapCount() const { return Extras() ? Extras()->GapCount : 0; }
  int GapExtra() const { return Extras() ? Extras()->GapExtra : 0; }
  void SetGaps(int count, int extra) {
    if (count == 0 && extra == 0 && !Extras()) return;
    TLineExtras& extras = TakeExtras();
    extras.GapCount = count;
    extras.GapExtra = extra;
  }
  // The inline borders that cross the line (none until they are found).
  std::vector<BorderRec>* InlineBorders() const { return Extras() ? Extras()->InlineBorders.get() : nullptr; }
  std::vector<BorderRec>& TakeInlineBorders() {
    auto& borders = TakeExtras().InlineBorders;
    if (!borders) borders = std::make_unique<std::vector<BorderRec>>();
    return *borders;
  }
  // The inline borders are still to be found at the first paint.
  bool BordersPending() const { return (bits_ & kPending) != 0; }
  void SetBordersPending(bool pending) { bits_ = pending ? bits_ | kPending : bits_ & ~kPending; }

 private:
  friend class TLineList;
  static constexpr std::uintptr_t kPending = 1;
  // Set on the first line of a TLineList while the list holds it.
  static constexpr std::uintptr_t kHeld = 2;
  static constexpr std::uintptr_t kFlags = kPending | kHeld;
  static_assert(alignof(TLineExtras) > kFlags, "the extras' address leaves the flag bits free");

  TLineExtras* Extras() const { return reinterpret_cast<TLineExtras*>(bits_ & ~kFlags); }
  TLineExtras& TakeExtras() {
    if (!Extras()) bits_ = reinterpret_cast<std::uintptr_t>(new TLineExtras) | (bits_ & kFlags);
    return *Extras();
  }
  void FreeExtras() { delete Extras(); }
  void CopyValues(const LineRec& other) {
    FirstChar = other.FirstChar;
    LeadAbove = other.LeadAbove;
    LeadBelow = other.LeadBelow;
    TextHeight = other.TextHeight;
    CharCount = other.CharCount;
    MaxDescent = other.MaxDescent;
    XOffset = other.XOffset;
    PaintedX = other.PaintedX;
    EdgeWidth = other.EdgeWidth;
    PaintedY = other.PaintedY;
  }

  // The extras' address (none for most lines) with the flag bits.
  std::uintptr_t bits_ = 0;
};

// The lines of a text run. Most runs have one: it is kept inside, the
// others in a list of their own, whose room a later pass reuses.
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

  std::size_t size() const { return empty() ? 0 : 1 + more_.size(); }
  bool empty() const { return (first_.bits_ & LineRec::kHeld) == 0; }
  LineRec& operator[](std::size_t index) { return index == 0 ? first_ : more_[index - 1]; }
  const LineRec& operator[](std::size_t index) const { return index == 0 ? first_ : more_[index - 1]; }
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
    if (!empty()) return more_.emplace_back();
    first_.bits_ |= LineRec::kHeld;
    return first_;
  }
  void clear() {
    first_ = LineRec{};
    more_.clear();
  }

 private:
  LineRec first_;
  TCompactList<LineRec> more_;
};
