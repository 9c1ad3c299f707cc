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

// The current owner's ranges: the last ones added while it lays out.
template <class Visit>
void ForOwnerRanges(const std::vector<IndentRec>& owned, const void* owner, Visit visit) {
  if (!owner) return;
  for (auto it = owned.rbegin(); it != owned.rend() && it->Owner == owner; ++it) visit(*it);
}

// Encodes the index of a range added to the float lists (no current owner),
// so that removal finds the right list: -2, -3, ...
int FloatRangeHandle(std::size_t index) { return -2 - static_cast<int>(index); }

void DeleteRange(std::vector<IndentRec>& owned, std::vector<IndentRec>& floats, int index) {
  if (index >= 0) {
    if (static_cast<std::size_t>(index) < owned.size()) owned.erase(owned.begin() + index);
  } else if (index <= -2) {
    const auto i = static_cast<std::size_t>(-2 - index);
    if (i < floats.size()) floats.erase(floats.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace

void IndentManagerBasic::ResetFloats() {
  LeftRanges.clear();
  RightRanges.clear();
  ownedLeft_.clear();
  ownedRight_.clear();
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
  auto consider = [&](const IndentRec& r) {
    if (Applies(r, y, CurrentOwner) && r.EdgeX > best) {
      best = r.EdgeX;
      found = true;
    }
  };
  for (const IndentRec& r : LeftRanges) consider(r);
  ForOwnerRanges(ownedLeft_, CurrentOwner, consider);
  return found ? best + BaseX : BaseX;
}

int IndentManagerBasic::RightEdgeAt(int y) const {
  int best = 99999;
  bool found = false;
  auto consider = [&](const IndentRec& r) {
    if (Applies(r, y, CurrentOwner) && r.EdgeX < best) {
      best = r.EdgeX;
      found = true;
    }
  };
  for (const IndentRec& r : RightRanges) consider(r);
  ForOwnerRanges(ownedRight_, CurrentOwner, consider);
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

int IndentManagerBasic::AddLeftFloat(int x, int y) { return AddRange(ownedLeft_, LeftRanges, x, y); }

int IndentManagerBasic::AddRightFloat(int x, int y) { return AddRange(ownedRight_, RightRanges, x, y); }

int IndentManagerBasic::AddRange(std::vector<IndentRec>& owned, std::vector<IndentRec>& floats, int x, int y) {
  const IndentRec range{x, y, kOpenFloatBottom, false, CurrentOwner};
  if (!CurrentOwner) {
    floats.push_back(range);
    return FloatRangeHandle(floats.size() - 1);
  }
  owned.push_back(range);
  return static_cast<int>(owned.size()) - 1;
}

void IndentManagerBasic::ReleaseOwnedRoom() {
  if (ownedLeft_.empty()) std::vector<IndentRec>().swap(ownedLeft_);
  if (ownedRight_.empty()) std::vector<IndentRec>().swap(ownedRight_);
}

void IndentManagerBasic::DeleteLeftFloat(int index) { DeleteRange(ownedLeft_, LeftRanges, index); }

void IndentManagerBasic::DeleteRightFloat(int index) { DeleteRange(ownedRight_, RightRanges, index); }
