#pragma once
// Where the sections of a long cell reach up and down the page, summed up
// group by group, so that a paint or a hit test asks only the sections whose
// group reaches its band of rows, in the cell's painting order, and passes
// the others by without looking at them.
//
// Two sums are kept: of what the sections' paints reach
// (TSectionBase::PaintReach), which paints ask, and of their extents
// (ExtentTop to ExtentBottom), which hit tests ask. Groups of kGroup
// sections in painting order keep the band that covers their sections;
// groups of kGroup groups keep the band of theirs, and so on up to a top of
// at most kGroup groups. Sections in the flow follow one another down the
// page, so a band of a screen meets a few groups at each level however long
// the cell is; and when the groups' bands ascend (each starts and ends no
// higher than the one before it, as they do in the flow), those that meet a
// band follow one another and halving finds the first. Nothing needs the
// order to hold: a float, a positioned box or a negative margin only widens
// the bands of the groups above it, which are then looked into more often,
// and a section that may paint anywhere (TBand::Everything) keeps its groups
// open.
//
// The document makes one for a cell of many sections at the first paint or
// hit test after the cell was laid out, and forgets it when the cell is laid
// out again (TSectionList::BandsOf): the bands hold the places of one layout.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "htmlview/tree/section_base.h"

class TSectionBands {
 public:
  // Sections per group, and groups per group of the level above.
  static constexpr std::size_t kGroup = 16;
  // A cell of fewer sections is walked whole.
  static constexpr std::size_t kMinSections = 48;

  // Which rows of a section a walk asks for.
  enum class TRows { Paint, Extent };

  // The bands of `count` sections, section i being `at(i)`.
  template <class At>
  TSectionBands(std::size_t count, At at);

  std::size_t Count() const { return count_; }
  // The cell's sections in their own order have ascending positions (each
  // starts where the one before it ends, or later), so the first that may
  // hold a position is found by halving.
  bool PositionsAscend = false;

  // Calls visit(i) for the sections i of the groups whose `rows` meet
  // `band`, first to last or last to first, until it answers true; true
  // when it did. The caller tests each section itself.
  template <class Visitor>
  bool Visit(TRows rows, const TBand& band, bool backwards, Visitor&& visit) const;

 private:
  struct TTree {
    // Levels[0]: a band per group of sections; Levels[k]: per group of
    // groups of level k - 1. The last level has at most kGroup entries.
    std::vector<std::vector<TBand>> Levels;
    // The bands of Levels[0] ascend.
    bool Ascending = false;
  };
  static void Sum(TTree& tree);
  // The first of ascending groups that ends below `top` (their count when
  // none does), searched from where the last search ended: the walks of
  // one screen, and the hit tests of a mouse that moves, ask near one
  // another.
  std::size_t FirstEndingBelow(const std::vector<TBand>& groups, std::int64_t top) const;
  template <class Visitor>
  bool VisitGroup(std::size_t g, bool backwards, Visitor& visit) const;
  template <class Visitor>
  bool VisitLevel(const TTree& tree, std::size_t level, std::size_t first, std::size_t end, const TBand& band,
                  bool backwards, Visitor& visit) const;

  std::size_t count_;
  std::array<TTree, 2> trees_;  // by TRows
  mutable std::size_t lastFound_ = 0;
};

template <class At>
TSectionBands::TSectionBands(std::size_t count, At at) : count_(count) {
  const std::size_t groups = (count + kGroup - 1) / kGroup;
  std::vector<TBand>& paint = trees_[0].Levels.emplace_back(groups);
  std::vector<TBand>& extent = trees_[1].Levels.emplace_back(groups);
  for (std::size_t i = 0; i < count; ++i) {
    const TSectionBase* section = at(i);
    if (!section) continue;
    paint[i / kGroup].Add(section->PaintReach());
    if (section->ExtentTop < section->ExtentBottom)
      extent[i / kGroup].Add(TBand{section->ExtentTop, section->ExtentBottom});
  }
  for (TTree& tree : trees_) Sum(tree);
}

inline void TSectionBands::Sum(TTree& tree) {
  // Ascending: a group with nothing (sections not painted, or without
  // extent) takes the place where the one before it ends, with no height;
  // its sections answer no test, so a walk may look into it or not.
  tree.Ascending = true;
  TBand before{INT64_MIN, INT64_MIN};
  for (TBand& band : tree.Levels[0]) {
    if (band.Empty()) band = TBand{before.Bottom, before.Bottom};
    if (band.Top < before.Top || band.Bottom < before.Bottom) tree.Ascending = false;
    before = band;
  }
  while (tree.Levels.back().size() > kGroup) {
    const std::vector<TBand>& below = tree.Levels.back();
    std::vector<TBand> above((below.size() + kGroup - 1) / kGroup);
    for (std::size_t i = 0; i < below.size(); ++i) above[i / kGroup].Add(below[i]);
    tree.Levels.push_back(std::move(above));
  }
}

template <class Visitor>
bool TSectionBands::Visit(TRows rows, const TBand& band, bool backwards, Visitor&& visit) const {
  const TTree& tree = trees_[rows == TRows::Paint ? 0 : 1];
  if (!tree.Ascending)
    return VisitLevel(tree, tree.Levels.size() - 1, 0, tree.Levels.back().size(), band, backwards, visit);
  // The groups that meet the band: from the first that ends below its top
  // to the last that starts above its bottom.
  const std::vector<TBand>& groups = tree.Levels[0];
  const std::size_t from = FirstEndingBelow(groups, band.Top);
  std::size_t to = from;
  while (to < groups.size() && groups[to].Top < band.Bottom) ++to;
  for (std::size_t k = from; k < to; ++k)
    if (VisitGroup(backwards ? to - 1 - (k - from) : k, backwards, visit)) return true;
  return false;
}

inline std::size_t TSectionBands::FirstEndingBelow(const std::vector<TBand>& groups, std::int64_t top) const {
  const std::size_t n = groups.size();
  auto above = [&](std::size_t g) { return groups[g].Bottom <= top; };  // true, then false
  // Gallop from the last answer to a range that holds the first false.
  std::size_t lo = 0, hi = n;  // above(lo - 1) is true (or lo is 0); above(hi) is false (or hi is n)
  const std::size_t start = std::min(lastFound_, n == 0 ? 0 : n - 1);
  if (n > 0 && above(start)) {
    lo = start + 1;
    for (std::size_t step = 1; lo + step - 1 < n; step *= 2) {
      if (!above(lo + step - 1)) {
        hi = lo + step - 1;
        break;
      }
      lo += step;
    }
  } else {
    hi = start;
    for (std::size_t step = 1; hi > 0; step *= 2) {
      const std::size_t probe = hi > step ? hi - step : 0;
      if (above(probe)) {
        lo = probe + 1;
        break;
      }
      hi = probe;
    }
  }
  const auto first = std::partition_point(groups.begin() + static_cast<std::ptrdiff_t>(lo),
                                          groups.begin() + static_cast<std::ptrdiff_t>(std::max(lo, hi)),
                                          [&](const TBand& g) { return g.Bottom <= top; });
  lastFound_ = static_cast<std::size_t>(first - groups.begin());
  return lastFound_;
}

template <class Visitor>
bool TSectionBands::VisitGroup(std::size_t g, bool backwards, Visitor& visit) const {
  const std::size_t from = g * kGroup, to = std::min(count_, (g + 1) * kGroup);
  for (std::size_t j = from; j < to; ++j)
    if (visit(backwards ? to - 1 - (j - from) : j)) return true;
  return false;
}

template <class Visitor>
bool TSectionBands::VisitLevel(const TTree& tree, std::size_t level, std::size_t first, std::size_t end,
                               const TBand& band, bool backwards, Visitor& visit) const {
  const std::vector<TBand>& groups = tree.Levels[level];
  for (std::size_t k = first; k < end; ++k) {
    const std::size_t g = backwards ? end - 1 - (k - first) : k;
    if (!groups[g].Meets(band)) continue;
    if (level == 0) {
      if (VisitGroup(g, backwards, visit)) return true;
      continue;
    }
    const std::size_t below = tree.Levels[level - 1].size();
    if (VisitLevel(tree, level - 1, g * kGroup, std::min(below, (g + 1) * kGroup), band, backwards, visit))
      return true;
  }
  return false;
}
