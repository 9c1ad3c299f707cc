// The small lists of text runs and cells (font runs and sections in
// TSmallList; lines, pictures and controls in TCompactList): items move
// between the inline slot or blocks without being lost, copied twice or
// left alive.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "htmlview/text/small_list.h"
#include "htmlview/util/compact_list.h"

namespace {

// Counts the live items, so that a lost or doubled item shows.
struct Counted {
  static int live;
  std::unique_ptr<int> value;
  explicit Counted(int v) : value(std::make_unique<int>(v)) { ++live; }
  Counted(const Counted& other) : value(std::make_unique<int>(*other.value)) { ++live; }
  Counted(Counted&& other) noexcept : value(std::move(other.value)) { ++live; }
  Counted& operator=(Counted&& other) noexcept {
    value = std::move(other.value);
    return *this;
  }
  ~Counted() { --live; }
};
int Counted::live = 0;

template <class List>
std::vector<int> Values(const List& list) {
  std::vector<int> out;
  for (const Counted& c : list) out.push_back(*c.value);
  return out;
}

TEST(SmallList, ItemsKeepTheirOrderThroughGrowthRemovalAndShrinking) {
  {
    TSmallList<Counted> list;
    EXPECT_TRUE(list.empty());
    list.emplace_back(1);
    EXPECT_EQ(Values(list), (std::vector<int>{1}));
    for (int i = 2; i <= 5; ++i) list.emplace_back(i);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 4, 5}));
    list.erase(0);
    list.erase(2);
    EXPECT_EQ(Values(list), (std::vector<int>{2, 3, 5}));
    list.resize_down(1);
    EXPECT_EQ(Counted::live, 1);
    list.shrink_to_fit();  // back into the inline slot
    EXPECT_EQ(Values(list), (std::vector<int>{2}));
    EXPECT_EQ(*list.back().value, 2);
    list.emplace_back(7);
    EXPECT_EQ(Values(list), (std::vector<int>{2, 7}));
    EXPECT_THROW(list.at(2), std::out_of_range);
    list.clear();
    EXPECT_EQ(Counted::live, 0);
    list.emplace_back(9);
    EXPECT_EQ(Values(list), (std::vector<int>{9}));
    EXPECT_EQ(Counted::live, 1);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(CompactList, OnePointerThatKeepsItsItemsThroughGrowthCopiesAndMoves) {
  static_assert(sizeof(TCompactList<Counted>) == sizeof(void*));
  {
    TCompactList<Counted> list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    for (int i = 1; i <= 5; ++i) list.emplace_back(i);
    // An item made from one of the list's own while the list grows.
    for (int i = 0; i < 4; ++i) list.push_back(list.front());
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 4, 5, 1, 1, 1, 1}));

    TCompactList<Counted> copy(list);
    EXPECT_EQ(Values(copy), Values(list));
    TCompactList<Counted> moved(std::move(copy));
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(Values(moved), Values(list));
    moved = list;
    EXPECT_EQ(Counted::live, 18);
    EXPECT_EQ(*moved.at(8).value, 1);
    EXPECT_THROW(moved.at(9), std::out_of_range);

    // A cleared list keeps its room: the next items go where the first did.
    const Counted* first = &list.front();
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(Counted::live, 9);
    list.emplace_back(7);
    EXPECT_EQ(&list.front(), first);
    EXPECT_EQ(Values(list), (std::vector<int>{7}));
  }
  EXPECT_EQ(Counted::live, 0);
}

}  // namespace
