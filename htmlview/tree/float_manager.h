#pragma once
// The float manager of a cell: the horizontal ranges that floating pictures,
// floating blocks and the cell's own edges take away from the text, by
// vertical extent. Line layout asks it for the text edges at a Y; blocks and
// cells add and remove ranges and ask how far floats hang down.
//
// Two kinds of ranges: those of floats (no owner), which apply to everything
// laid out in the cell and stay until ResetFloats, kept in LeftRanges and
// RightRanges, where pictures and floating blocks add them; and the edges of
// the cell and of each block laid out in it, owned by that content and
// applying only while it is the current owner (AddLeftFloat, AddRightFloat,
// DeleteLeftFloat, DeleteRightFloat). Owners nest: each adds its edges after
// it becomes the current owner and removes them before the owner around it is
// current again, so the current owner's edges are the last ones added and an
// edge query looks at those and the floats only, however deep the nesting.
//
// Queries never allocate.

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

class IndentManagerBasic {
 public:
  IndentManagerBasic() = default;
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
  int ClipWidth = 0;
  // The float ranges, in the order they were added.
  std::vector<IndentRec> LeftRanges;
  std::vector<IndentRec> RightRanges;
  const void* CurrentOwner = nullptr;
  int BaseX = 0;
  int RightEdge = 0;

 private:
  int AddRange(std::vector<IndentRec>& owned, std::vector<IndentRec>& floats, int x, int y);
  // The owned ranges, innermost owner last.
  std::vector<IndentRec> ownedLeft_;
  std::vector<IndentRec> ownedRight_;
};

class IndentManager : public IndentManagerBasic {};
