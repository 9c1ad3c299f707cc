#pragma once
// The float manager of a cell: the horizontal ranges that floating pictures,
// floating blocks and the cell's own edges take away from the text, by
// vertical extent. Line layout asks it for the text edges at a Y; blocks and
// cells add and remove ranges and ask how far floats hang down.
//
// Queries scan the two lists and never allocate.

#include <vector>

// A range that stays until it is removed.
constexpr int kOpenFloatBottom = 9999999;

struct IndentRec {
  int EdgeX = 0;    // left range: text starts right of it; right range: text ends at it (relative to BaseX)
  int TopY = 0;     // first Y covered
  int BottomY = 0;  // first Y no longer covered
  const void* Owner = nullptr;  // the content that made the range; none for a float
  bool BlockFloat = false;      // the range belongs to a floating block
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

  int AddLeftFloat(int x, int y);
  int AddRightFloat(int x, int y);
  void DeleteLeftFloat(int index);
  void DeleteRightFloat(int index);

  int Width = 0;
  int ClipWidth = 0;
  std::vector<IndentRec> LeftRanges;
  std::vector<IndentRec> RightRanges;
  const void* CurrentOwner = nullptr;
  int BaseX = 0;
  int RightEdge = 0;
};

class IndentManager : public IndentManagerBasic {};
