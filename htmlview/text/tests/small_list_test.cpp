// The small list of font runs and position-index entries: items move
// between the inline slot and the heap without being lost, copied twice or
// left alive.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "htmlview/text/small_list.h"

namespace {

// Counts the live items, so that a lost or doubled item shows.
struct Counted {
  static int live;
  std::unique_ptr<int> value;
  explicit Counted(int v) : value(std::make_unique<int>(v)) { ++live; }
  Counted(Counted&& other) noexcept : value(std::move(other.value)) { ++live; }
  Counted& operator=(Counted&& other) noexcept {
    value = std::move(other.value);
    return *this;
  }
  ~Counted() { --live; }
};
int Counted::live = 0;

std::vector<int> Values(const TSmallList<Counted>& list) {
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

}  // namespace
