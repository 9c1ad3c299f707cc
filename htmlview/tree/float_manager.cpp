#include "htmlview/tree/float_manager.h"

#include <algorithm>

namespace {

bool Applies(const IndentRec& r, int y, const void* owner) {
  return r.TopY <= y && y < r.BottomY && (r.Owner == nullptr || r.Owner == owner);
}

// Largest bottom of the unowned ranges of one list; -1 when there is none.
int LargestBottom(const std::vector<IndentRec>& list) {
  int result = -1;
  for (const IndentRec& r : list)
    if (r.Owner == nullptr && r.BottomY > result) result = r.BottomY;
  return result;
}

// Smallest bottom below Y of the unowned ranges of one list; found = false when none.
int SmallestBottomBelow(const std::vector<IndentRec>& list, int y, bool& found) {
  int result = 0;
  found = false;
  for (const IndentRec& r : list)
    if (r.Owner == nullptr && r.BottomY > y && (!found || r.BottomY < result)) {
      result = r.BottomY;
      found = true;
    }
  return result;
}

}  // namespace

void IndentManagerBasic::ResetFloats() {
  LeftRanges.clear();
  RightRanges.clear();
  CurrentOwner = nullptr;
}

void IndentManagerBasic::InitBounds(int baseX, int rightEdge) {
  BaseX = baseX;
  RightEdge = rightEdge;
  CurrentOwner = nullptr;
}

int IndentManagerBasic::LeftEdgeAt(int y) const {
  int best = -99999;
  bool found = false;
  for (const IndentRec& r : LeftRanges)
    if (Applies(r, y, CurrentOwner) && r.EdgeX > best) {
      best = r.EdgeX;
      found = true;
    }
  return found ? best + BaseX : BaseX;
}

int IndentManagerBasic::RightEdgeAt(int y) const {
  int best = 99999;
  bool found = false;
  for (const IndentRec& r : RightRanges)
    if (Applies(r, y, CurrentOwner) && r.EdgeX < best) {
      best = r.EdgeX;
      found = true;
    }
  return found ? best + BaseX : RightEdge;
}

int IndentManagerBasic::LowestFloatBottom() const {
  return std::max({0, LargestBottom(LeftRanges), LargestBottom(RightRanges)});
}

void IndentManagerBasic::FloatBottoms(int& left, int& right) const {
  left = LargestBottom(LeftRanges) + 1;
  right = LargestBottom(RightRanges) + 1;
}

int IndentManagerBasic::NextEdgeChange(int y) const {
  bool leftFound = false, rightFound = false;
  const int left = SmallestBottomBelow(LeftRanges, y, leftFound);
  const int right = SmallestBottomBelow(RightRanges, y, rightFound);
  if (leftFound && rightFound) return std::min(left, right);
  if (leftFound) return left;
  if (rightFound) return right;
  return y;
}

int IndentManagerBasic::AddLeftFloat(int x, int y) {
  LeftRanges.push_back(IndentRec{x, y, kOpenFloatBottom, CurrentOwner, false});
  return static_cast<int>(LeftRanges.size()) - 1;
}

int IndentManagerBasic::AddRightFloat(int x, int y) {
  RightRanges.push_back(IndentRec{x, y, kOpenFloatBottom, CurrentOwner, false});
  return static_cast<int>(RightRanges.size()) - 1;
}

void IndentManagerBasic::DeleteLeftFloat(int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < LeftRanges.size())
    LeftRanges.erase(LeftRanges.begin() + index);
}

void IndentManagerBasic::DeleteRightFloat(int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < RightRanges.size())
    RightRanges.erase(RightRanges.begin() + index);
}
