#include "htmlview/tree/float_manager.h"

#include <algorithm>
#include <climits>

namespace {

// The current owner's ranges: the last ones added while it lays out.
template <class Visit>
void ForOwnerRanges(const std::vector<IndentRec>& owned, const void* owner, Visit visit) {
  if (!owner) return;
  for (auto it = owned.rbegin(); it != owned.rend() && it->Owner == owner; ++it) visit(*it);
}

// Encodes the index of a range added to the float lists (no current owner),
// so that removal finds the right list: -2, -3, ...
int FloatRangeHandle(std::size_t index) { return -2 - static_cast<int>(index); }

void DeleteRange(std::vector<IndentRec>& owned, TFloatRanges& floats, int index) {
  if (index >= 0) {
    if (static_cast<std::size_t>(index) < owned.size()) owned.erase(owned.begin() + index);
  } else if (index <= -2) {
    const auto i = static_cast<std::size_t>(-2 - index);
    if (i < floats.Count()) floats.EraseAt(i);
  }
}

// A float that finds no room within this many changes of the edges below
// its place goes below every float: a page cannot make each of many floats
// step past each of many others.
constexpr int kMaxFitSteps = 64;

// Mixes a counter into well-spread bits (the finaliser of splitmix64).
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

// --- the ranges of one side -------------------------------------------------

void TFloatRanges::Clear() {
  nodes_.clear();
  root_ = kNone;
  largestBottom_ = -1;
}

IndentRec TFloatRanges::At(std::size_t index) const {
  const Node& n = nodes_[index];
  return IndentRec{n.Edge, n.Top, n.Bottom, n.BlockFloat, nullptr};
}

std::uint32_t TFloatRanges::Priority(std::uint32_t index) const {
  return static_cast<std::uint32_t>(Mix(seed_ + index));
}

void TFloatRanges::Pull(std::uint32_t index) {
  Node& n = nodes_[index];
  n.MaxBottom = n.MinBottom = n.Bottom;
  n.BestEdge = n.Edge;
  for (const std::uint32_t child : {n.Left, n.Right}) {
    if (child == kNone) continue;
    const Node& c = nodes_[child];
    n.MaxBottom = std::max(n.MaxBottom, c.MaxBottom);
    n.MinBottom = std::min(n.MinBottom, c.MinBottom);
    if (Beats(c.BestEdge, n.BestEdge)) n.BestEdge = c.BestEdge;
  }
}

void TFloatRanges::Add(const IndentRec& range) {
  const auto id = static_cast<std::uint32_t>(nodes_.size());
  Node node;
  node.Top = range.TopY;
  node.Bottom = range.BottomY;
  node.Edge = range.EdgeX;
  node.BlockFloat = range.BlockFloat;
  nodes_.push_back(node);
  const std::uint32_t priority = Priority(id);
  largestBottom_ = std::max(largestBottom_, range.BottomY);

  // Down from the root while the nodes outrank the new one; ties of top go
  // after the ranges added before, so the order of equal tops is the order
  // added.
  walk_.clear();
  std::uint32_t* link = &root_;
  while (*link != kNone && Priority(*link) >= priority) {
    walk_.push_back(*link);
    Node& n = nodes_[*link];
    link = node.Top < n.Top ? &n.Left : &n.Right;
  }
  const std::size_t above = walk_.size();
  // The subtree found there splits at the new top into the new node's two
  // children.
  std::uint32_t* left = &nodes_[id].Left;
  std::uint32_t* right = &nodes_[id].Right;
  for (std::uint32_t t = *link; t != kNone;) {
    walk_.push_back(t);
    Node& n = nodes_[t];
    if (n.Top <= node.Top) {
      *left = t;
      left = &n.Right;
      t = n.Right;
    } else {
      *right = t;
      right = &n.Left;
      t = n.Left;
    }
  }
  *left = *right = kNone;
  *link = id;
  for (std::size_t i = walk_.size(); i > above; --i) Pull(walk_[i - 1]);
  Pull(id);
  for (std::size_t i = above; i > 0; --i) Pull(walk_[i - 1]);
}

void TFloatRanges::EraseAt(std::size_t index) {
  if (index >= nodes_.size()) return;
  std::vector<IndentRec> kept;
  kept.reserve(nodes_.size() - 1);
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    if (i != index) kept.push_back(At(i));
  Clear();
  for (const IndentRec& r : kept) Add(r);
}

template <class Visit>
void TFloatRanges::Walk(std::uint64_t& visits, Visit visit) const {
  walk_.clear();
  if (root_ != kNone) walk_.push_back(root_);
  while (!walk_.empty()) {
    const Node& n = nodes_[walk_.back()];
    walk_.pop_back();
    ++visits;
    const unsigned next = visit(n);
    if ((next & kGoRight) && n.Right != kNone) walk_.push_back(n.Right);
    if ((next & kGoLeft) && n.Left != kNone) walk_.push_back(n.Left);
  }
}

bool TFloatRanges::BestEdgeAt(int y, int& best, std::uint64_t& visits) const {
  bool found = false;
  Walk(visits, [&](const Node& n) -> unsigned {
    // Nothing below reaches down past `y`, or beats what was found.
    if (n.MaxBottom <= y || !Beats(n.BestEdge, best)) return 0;
    // Right of a node that starts below `y` everything starts below it.
    if (n.Top > y) return kGoLeft;
    if (y < n.Bottom && Beats(n.Edge, best)) {
      best = n.Edge;
      found = true;
    }
    return kGoLeft | kGoRight;
  });
  return found;
}

bool TFloatRanges::SmallestBottomBelow(int y, int& bottom, std::uint64_t& visits) const {
  bool found = false;
  int best = INT_MAX;
  Walk(visits, [&](const Node& n) -> unsigned {
    if (n.MaxBottom <= y || (found && n.MinBottom >= best)) return 0;
    if (n.MinBottom > y) {
      // Every bottom of the subtree lies below `y`: its smallest is its answer.
      best = n.MinBottom;
      found = true;
      return 0;
    }
    if (n.Bottom > y && n.Bottom < best) {
      best = n.Bottom;
      found = true;
    }
    return kGoLeft | kGoRight;
  });
  if (found) bottom = best;
  return found;
}

// --- the manager ------------------------------------------------------------

IndentManagerBasic::IndentManagerBasic()
    : left_(TFloatSide::Left, Mix(reinterpret_cast<std::uintptr_t>(this))),
      right_(TFloatSide::Right, Mix(reinterpret_cast<std::uintptr_t>(this) + 1)) {}

void IndentManagerBasic::ResetFloats() {
  left_.Clear();
  right_.Clear();
  ownedLeft_.clear();
  ownedRight_.clear();
  CurrentOwner = nullptr;
  floatFloor_ = INT_MIN;
}

void IndentManagerBasic::InitBounds(int baseX, int rightEdge) {
  BaseX = baseX;
  RightEdge = rightEdge;
  CurrentOwner = nullptr;
}

int IndentManagerBasic::LeftEdgeAt(int y) const {
  int best = -99999;
  bool found = left_.BestEdgeAt(y, best, Visits);
  ForOwnerRanges(ownedLeft_, CurrentOwner, [&](const IndentRec& r) {
    ++Visits;
    if (r.TopY <= y && y < r.BottomY && r.EdgeX > best) {
      best = r.EdgeX;
      found = true;
    }
  });
  return found ? best + BaseX : BaseX;
}

int IndentManagerBasic::RightEdgeAt(int y) const {
  int best = 99999;
  bool found = right_.BestEdgeAt(y, best, Visits);
  ForOwnerRanges(ownedRight_, CurrentOwner, [&](const IndentRec& r) {
    ++Visits;
    if (r.TopY <= y && y < r.BottomY && r.EdgeX < best) {
      best = r.EdgeX;
      found = true;
    }
  });
  return found ? best + BaseX : RightEdge;
}

int IndentManagerBasic::LowestFloatBottom() const {
  return std::max({0, left_.LargestBottom(), right_.LargestBottom()});
}

void IndentManagerBasic::FloatBottoms(int& left, int& right) const {
  left = left_.LargestBottom() + 1;
  right = right_.LargestBottom() + 1;
}

int IndentManagerBasic::NextEdgeChange(int y) const {
  int left = 0, right = 0;
  const bool leftFound = left_.SmallestBottomBelow(y, left, Visits);
  const bool rightFound = right_.SmallestBottomBelow(y, right, Visits);
  if (leftFound && rightFound) return std::min(left, right);
  if (leftFound) return left;
  if (rightFound) return right;
  return y;
}

int IndentManagerBasic::FloatTopFor(int y, int width, int leftBound, int rightBound) {
  int top = std::max(y, floatFloor_);
  for (int step = 0;; ++step) {
    const long long room =
        static_cast<long long>(std::min(rightBound, RightEdgeAt(top))) - std::max(leftBound, LeftEdgeAt(top));
    if (room >= width) break;
    const int next = NextEdgeChange(top);
    if (next <= top) break;  // below every float: it fits nowhere, and stays here
    if (step == kMaxFitSteps) {
      top = std::max(top, LowestFloatBottom());
      break;
    }
    top = next;
  }
  if (top > y) floatFloor_ = std::max(floatFloor_, top);
  return top;
}

void IndentManagerBasic::AddFloatRange(TFloatSide side, const IndentRec& range) {
  if (range.Owner)
    (side == TFloatSide::Left ? ownedLeft_ : ownedRight_).push_back(range);
  else
    Floats(side).Add(range);
}

std::vector<IndentRec> IndentManagerBasic::FloatRanges(TFloatSide side) const {
  const TFloatRanges& floats = side == TFloatSide::Left ? left_ : right_;
  std::vector<IndentRec> ranges;
  ranges.reserve(floats.Count());
  for (std::size_t i = 0; i < floats.Count(); ++i) ranges.push_back(floats.At(i));
  return ranges;
}

int IndentManagerBasic::AddLeftFloat(int x, int y) { return AddRange(ownedLeft_, left_, x, y); }

int IndentManagerBasic::AddRightFloat(int x, int y) { return AddRange(ownedRight_, right_, x, y); }

int IndentManagerBasic::AddRange(std::vector<IndentRec>& owned, TFloatRanges& floats, int x, int y) {
  const IndentRec range{x, y, kOpenFloatBottom, false, CurrentOwner};
  if (!CurrentOwner) {
    floats.Add(range);
    return FloatRangeHandle(floats.Count() - 1);
  }
  owned.push_back(range);
  return static_cast<int>(owned.size()) - 1;
}

void IndentManagerBasic::ReleaseOwnedRoom() {
  if (ownedLeft_.empty()) std::vector<IndentRec>().swap(ownedLeft_);
  if (ownedRight_.empty()) std::vector<IndentRec>().swap(ownedRight_);
}

void IndentManagerBasic::DeleteLeftFloat(int index) { DeleteRange(ownedLeft_, left_, index); }

void IndentManagerBasic::DeleteRightFloat(int index) { DeleteRange(ownedRight_, right_, index); }
