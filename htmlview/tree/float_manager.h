#pragma once
// The float manager of a cell: the horizontal ranges that floating pictures,
// floating blocks and the cell's own edges take away from the text, by
// vertical extent. Line layout asks it for the text edges at a Y; blocks and
// cells add and remove ranges, ask how far floats hang down and where a new
// float finds room.
//
// Two kinds of ranges: those of floats (no owner), which apply to everything
// laid out in the cell and stay until ResetFloats (AddFloatRange); and the
// edges of the cell and of each block laid out in it, owned by that content
// and applying only while it is the current owner (AddLeftFloat,
// AddRightFloat, DeleteLeftFloat, DeleteRightFloat). Owners nest: each adds
// its edges after it becomes the current owner and removes them before the
// owner around it is current again, so the current owner's edges are the
// last ones added and an edge query looks at those and the floats only,
// however deep the nesting.
//
// The floats of each side are kept in a search tree ordered by their tops,
// each subtree knowing how far its ranges reach down: a query at a Y looks at
// the floats beside that Y and at a path through the tree, never at every
// float, so a page of many floats lays out in time linear in their number.
// Queries never allocate once the tree's walk has grown to its depth.

#include <climits>
#include <cstdint>
#include <vector>

// A range that stays until it is removed.
constexpr int kOpenFloatBottom = 9999999;

struct IndentRec {
  int EdgeX = 0;    // left range: text starts right of it; right range: text ends at it (relative to BaseX)
  int TopY = 0;     // first Y covered
  int BottomY = 0;  // first Y no longer covered
  bool BlockFloat = false;      // the range belongs to a floating block
  const void* Owner = nullptr;  // the content that made the range; none for a float
};

enum class TFloatSide : unsigned char { Left, Right };

// The float ranges of one side, in a tree ordered by top (a treap: each
// node's priority is at least its children's), in the order added in memory.
class TFloatRanges {
 public:
  explicit TFloatRanges(TFloatSide side, std::uint64_t seed) : side_(side), seed_(seed) {}

  void Clear();
  void Add(const IndentRec& range);
  // Removes the range added `index`-th (the later ones move up by one).
  void EraseAt(std::size_t index);
  std::size_t Count() const { return nodes_.size(); }
  // The range added `index`-th.
  IndentRec At(std::size_t index) const;

  // Among the ranges that cover `y`, the edge that beats `best` most (the
  // largest EdgeX on the left, the smallest on the right) becomes `best`;
  // false when none beats it.
  bool BestEdgeAt(int y, int& best, std::uint64_t& visits) const;
  // The largest bottom; -1 when there is none above -1.
  int LargestBottom() const { return largestBottom_; }
  // The smallest bottom below `y`; false when there is none.
  bool SmallestBottomBelow(int y, int& bottom, std::uint64_t& visits) const;

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  struct Node {
    int Top = 0, Bottom = 0, Edge = 0;
    // Over the node's subtree: the largest and smallest bottom, the edge
    // that beats the others.
    int MaxBottom = 0, MinBottom = 0, BestEdge = 0;
    std::uint32_t Left = kNone, Right = kNone;
    bool BlockFloat = false;
  };
  // The priority of the node added `index`-th: well-spread bits of the
  // index, worked out when needed rather than kept.
  std::uint32_t Priority(std::uint32_t index) const;
  bool Beats(int edge, int other) const { return side_ == TFloatSide::Left ? edge > other : edge < other; }
  void Pull(std::uint32_t index);
  // Walks down from the root, counting the nodes in `visits`: visit(node)
  // tells which of its children to go on to.
  static constexpr unsigned kGoLeft = 1, kGoRight = 2;
  template <class Visit>
  void Walk(std::uint64_t& visits, Visit visit) const;

  std::vector<Node> nodes_;
  std::uint32_t root_ = kNone;
  int largestBottom_ = -1;
  TFloatSide side_;
  std::uint64_t seed_;
  // The walk of a query or an insertion (kept to spare the allocations).
  mutable std::vector<std::uint32_t> walk_;
};

class IndentManagerBasic {
 public:
  IndentManagerBasic();
  IndentManagerBasic(const IndentManagerBasic&) = delete;
  IndentManagerBasic& operator=(const IndentManagerBasic&) = delete;
  virtual ~IndentManagerBasic() = default;

  void ResetFloats();
  void InitBounds(int baseX, int rightEdge);

  int LeftEdgeAt(int y) const;
  int RightEdgeAt(int y) const;
  // Largest bottom of the ranges without owner; 0 when there is none.
  int LowestFloatBottom() const;
  // Per side the largest bottom of the ranges without owner plus 1; 0 when none.
  void FloatBottoms(int& left, int& right) const;
  // Smallest bottom below Y of the ranges without owner; Y when none.
  int NextEdgeChange(int y) const;

  // The top for a float `width` wide that stands at `y` between `leftBound`
  // and `rightBound` (and the edges there): `y` when the room beside the
  // floats at `y` takes it; else the first change of the edges below where
  // it does; below every float when none does. Never above the top of an
  // earlier float that had to go lower: floats keep their order.
  int FloatTopFor(int y, int width, int leftBound, int rightBound);

  // A range of a float (no owner), or of its owner's edges (as AddLeftFloat
  // and AddRightFloat make them).
  void AddFloatRange(TFloatSide side, const IndentRec& range);
  // The float ranges of a side, in the order they were added.
  std::vector<IndentRec> FloatRanges(TFloatSide side) const;

  // An open range (down to kOpenFloatBottom) of the current owner; with no
  // current owner, a float range. Gives the index for the removal.
  int AddLeftFloat(int x, int y);
  int AddRightFloat(int x, int y);
  void DeleteLeftFloat(int index);
  void DeleteRightFloat(int index);
  // Frees the room of the owned ranges when none is left (after a
  // document's layout: a page's nesting depth of room need not stay with
  // it until the next layout, which makes room again).
  void ReleaseOwnedRoom();

  int Width = 0;
  // The width of the box that absolutely positioned blocks laid out now are
  // placed against (the box whose reference point they are given): a right
  // offset counts from its right edge.
  int ReferenceWidth = 0;
  int ClipWidth = 0;
  const void* CurrentOwner = nullptr;
  int BaseX = 0;
  int RightEdge = 0;
  // The tree nodes and owned ranges the queries looked at since the manager
  // was made: the work the tests count.
  mutable std::uint64_t Visits = 0;

 private:
  int AddRange(std::vector<IndentRec>& owned, TFloatRanges& floats, int x, int y);
  TFloatRanges& Floats(TFloatSide side) { return side == TFloatSide::Left ? left_ : right_; }

  TFloatRanges left_;
  TFloatRanges right_;
  // The owned ranges, innermost owner last.
  std::vector<IndentRec> ownedLeft_;
  std::vector<IndentRec> ownedRight_;
  // The lowest top a float took below its place for want of room: later
  // floats go no higher.
  int floatFloor_ = INT_MIN;
};

class IndentManager : public IndentManagerBasic {};
