#include "htmlview/tree/float_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

IndentRec Range(int edge, int top, int bottom, const void* owner = nullptr) {
  return IndentRec{edge, top, bottom, false, owner};
}

TEST(FloatManager, EdgesWithoutRangesAreTheBounds) {
  IndentManager m;
  m.InitBounds(30, 530);
  EXPECT_EQ(m.LeftEdgeAt(0), 30);
  EXPECT_EQ(m.RightEdgeAt(0), 530);
  EXPECT_EQ(m.LowestFloatBottom(), 0);
  int left = -7, right = -7;
  m.FloatBottoms(left, right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
  EXPECT_EQ(m.NextEdgeChange(50), 50);
}

TEST(FloatManager, RangeCoversTopButNotBottom) {
  IndentManager m;
  m.InitBounds(0, 500);
  m.AddFloatRange(TFloatSide::Left, Range(100, 20, 120));
  m.AddFloatRange(TFloatSide::Right, Range(400, 20, 120));
  EXPECT_EQ(m.LeftEdgeAt(19), 0);
  EXPECT_EQ(m.LeftEdgeAt(20), 100);
  EXPECT_EQ(m.LeftEdgeAt(119), 100);
  EXPECT_EQ(m.LeftEdgeAt(120), 0);
  EXPECT_EQ(m.RightEdgeAt(20), 400);
  EXPECT_EQ(m.RightEdgeAt(120), 500);
}

TEST(FloatManager, LargestLeftAndSmallestRightWinRelativeToBaseX) {
  IndentManager m;
  for (const IndentRec& r : {Range(50, 0, 100), Range(80, 0, 100), Range(60, 0, 100)})
    m.AddFloatRange(TFloatSide::Left, r);
  for (const IndentRec& r : {Range(300, 0, 100), Range(250, 0, 100)}) m.AddFloatRange(TFloatSide::Right, r);
  m.InitBounds(1000, 1500);  // painting moves the manager; recorded ranges keep applying
  EXPECT_EQ(m.LeftEdgeAt(10), 1080);
  EXPECT_EQ(m.RightEdgeAt(10), 1250);
}

TEST(FloatManager, OwnedRangesCountOnlyForTheirOwner) {
  IndentManager m;
  int cellA = 0, cellB = 0;
  m.InitBounds(0, 500);
  m.AddFloatRange(TFloatSide::Left, Range(40, 0, kOpenFloatBottom, &cellA));
  m.AddFloatRange(TFloatSide::Right, Range(300, 0, kOpenFloatBottom, &cellA));
  m.CurrentOwner = &cellB;
  EXPECT_EQ(m.LeftEdgeAt(10), 0);
  EXPECT_EQ(m.RightEdgeAt(10), 500);
  m.CurrentOwner = &cellA;
  EXPECT_EQ(m.LeftEdgeAt(10), 40);
  EXPECT_EQ(m.RightEdgeAt(10), 300);
  // Owned ranges never hang down.
  EXPECT_EQ(m.LowestFloatBottom(), 0);
  int left = 0, right = 0;
  m.FloatBottoms(left, right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
  EXPECT_EQ(m.NextEdgeChange(5), 5);
}

TEST(FloatManager, FloatBottomsAreLargestBottomPlusOne) {
  IndentManager m;
  m.AddFloatRange(TFloatSide::Left, Range(100, 0, 120));
  int left = 0, right = 0;
  m.FloatBottoms(left, right);
  EXPECT_EQ(left, 121);
  EXPECT_EQ(right, 0);
}

TEST(FloatManager, NextEdgeChangeIsTheNearestUnownedBottomBelow) {
  IndentManager m;
  int owner = 0;
  for (const IndentRec& r : {Range(10, 0, 40), Range(10, 0, 100)}) m.AddFloatRange(TFloatSide::Left, r);
  for (const IndentRec& r : {Range(10, 0, 80), Range(10, 0, 60, &owner)}) m.AddFloatRange(TFloatSide::Right, r);
  EXPECT_EQ(m.NextEdgeChange(50), 80);
  EXPECT_EQ(m.NextEdgeChange(100), 100);
  EXPECT_EQ(m.NextEdgeChange(0), 40);
}

TEST(FloatManager, OpenRangeWithoutOwnerReachesTheOpenBottom) {
  IndentManager m;
  m.AddLeftFloat(10, 0);  // no current owner: a float for everything
  EXPECT_EQ(m.LowestFloatBottom(), kOpenFloatBottom);
}

TEST(FloatManager, AddAndDeleteByIndex) {
  IndentManager m;
  m.InitBounds(0, 500);
  int owner = 0;
  m.CurrentOwner = &owner;
  const int l = m.AddLeftFloat(20, 5);
  const int r = m.AddRightFloat(300, 5);
  EXPECT_EQ(m.LeftEdgeAt(1000000), 20);  // open downwards
  EXPECT_EQ(m.LeftEdgeAt(4), 0);
  EXPECT_EQ(m.LowestFloatBottom(), 0);
  m.AddFloatRange(TFloatSide::Left, Range(90, 5, 50));  // a float added while the owner's content lays out
  EXPECT_EQ(m.LeftEdgeAt(10), 90);
  m.DeleteLeftFloat(l);
  m.DeleteRightFloat(r);
  ASSERT_EQ(m.FloatRanges(TFloatSide::Left).size(), 1u);
  EXPECT_EQ(m.FloatRanges(TFloatSide::Left)[0].EdgeX, 90);
  EXPECT_EQ(m.LeftEdgeAt(60), 0);
  EXPECT_EQ(m.RightEdgeAt(10), 500);
  m.DeleteLeftFloat(7);  // out of range: nothing
  m.DeleteLeftFloat(-9);
  EXPECT_EQ(m.LeftEdgeAt(10), 90);
  m.ResetFloats();
  EXPECT_TRUE(m.FloatRanges(TFloatSide::Left).empty());
  EXPECT_EQ(m.CurrentOwner, nullptr);
}

TEST(FloatManager, NestedOwnersSeeOnlyTheirOwnEdges) {
  // A cell, a block in it and a block in that one, each with its edges; the
  // inner ones end before the outer ones are current again.
  IndentManager m;
  m.InitBounds(0, 500);
  int cell = 0, outer = 0, inner = 0;
  m.CurrentOwner = &cell;
  const int cellLeft = m.AddLeftFloat(0, 0);
  m.AddRightFloat(500, 0);
  m.CurrentOwner = &outer;
  EXPECT_EQ(m.LeftEdgeAt(10), 0);  // before it adds its own: none apply
  const int outerLeft = m.AddLeftFloat(40, 10);
  const int outerRight = m.AddRightFloat(400, 10);
  m.CurrentOwner = &inner;
  const int innerLeft = m.AddLeftFloat(80, 20);
  const int innerRight = m.AddRightFloat(300, 20);
  m.AddFloatRange(TFloatSide::Right, Range(250, 30, 60));  // a float inside the inner block
  EXPECT_EQ(m.LeftEdgeAt(25), 80);
  EXPECT_EQ(m.RightEdgeAt(25), 300);
  EXPECT_EQ(m.RightEdgeAt(40), 250);
  m.DeleteRightFloat(innerRight);
  m.DeleteLeftFloat(innerLeft);
  m.CurrentOwner = &outer;
  EXPECT_EQ(m.LeftEdgeAt(25), 40);
  EXPECT_EQ(m.RightEdgeAt(25), 400);
  EXPECT_EQ(m.RightEdgeAt(40), 250);  // the float stays for everything
  m.DeleteRightFloat(outerRight);
  m.DeleteLeftFloat(outerLeft);
  m.CurrentOwner = &cell;
  EXPECT_EQ(m.LeftEdgeAt(25), 0);
  EXPECT_EQ(m.RightEdgeAt(25), 500);
  m.DeleteLeftFloat(cellLeft);
  EXPECT_EQ(m.LeftEdgeAt(25), 0);
  EXPECT_EQ(m.NextEdgeChange(35), 60);
}

// The answers of the searched ranges against every range looked at in turn,
// over ranges of every shape: added in any order of tops, tall and short,
// empty and upside down, sharing tops, bottoms and edges, some removed again.
TEST(FloatManager, SearchedRangesAnswerAsAScanOfEveryRangeWould) {
  std::mt19937 random(7);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 20; ++round) {
    IndentManager m;
    m.InitBounds(pick(0, 30), 700);
    std::vector<IndentRec> left, right;
    const int count = pick(0, 300);
    for (int i = 0; i < count; ++i) {
      const int top = round % 2 ? pick(-50, 2000) : i * 5 + pick(-20, 20);  // scattered or nearly in order
      const int height = pick(0, 9) == 0 ? pick(-30, 0) : pick(0, 9) == 0 ? pick(500, 3000) : pick(0, 60);
      const IndentRec r = Range(pick(-100001, 800), top, top + height);
      const TFloatSide side = pick(0, 1) ? TFloatSide::Left : TFloatSide::Right;
      m.AddFloatRange(side, r);
      (side == TFloatSide::Left ? left : right).push_back(r);
    }
    for (int i = 0; i < 3 && !left.empty(); ++i) {
      const std::size_t index = static_cast<std::size_t>(pick(0, static_cast<int>(left.size()) - 1));
      m.DeleteLeftFloat(-2 - static_cast<int>(index));
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(index));
    }
    ASSERT_EQ(m.FloatRanges(TFloatSide::Left).size(), left.size());
    auto largest = [](const std::vector<IndentRec>& list) {
      int result = -1;
      for (const IndentRec& r : list) result = std::max(result, r.BottomY);
      return result;
    };
    int leftBottom = 0, rightBottom = 0;
    m.FloatBottoms(leftBottom, rightBottom);
    EXPECT_EQ(leftBottom, largest(left) + 1);
    EXPECT_EQ(rightBottom, largest(right) + 1);
    EXPECT_EQ(m.LowestFloatBottom(), std::max({0, largest(left), largest(right)}));
    for (int y = -60; y < 3200; y += pick(1, 40)) {
      int best = -99999;
      bool found = false;
      for (const IndentRec& r : left)
        if (r.TopY <= y && y < r.BottomY && r.EdgeX > best) {
          best = r.EdgeX;
          found = true;
        }
      EXPECT_EQ(m.LeftEdgeAt(y), found ? best + m.BaseX : m.BaseX) << "y " << y;
      best = 99999;
      found = false;
      for (const IndentRec& r : right)
        if (r.TopY <= y && y < r.BottomY && r.EdgeX < best) {
          best = r.EdgeX;
          found = true;
        }
      EXPECT_EQ(m.RightEdgeAt(y), found ? best + m.BaseX : m.RightEdge) << "y " << y;
      int next = y;
      bool below = false;
      for (const std::vector<IndentRec>* list : {&left, &right})
        for (const IndentRec& r : *list)
          if (r.BottomY > y && (!below || r.BottomY < next)) {
            next = r.BottomY;
            below = true;
          }
      EXPECT_EQ(m.NextEdgeChange(y), next) << "y " << y;
    }
  }
}

TEST(FloatManager, ANewFloatGoesWhereItsWidthFitsBesideTheFloats) {
  // Left floats of 300 (rows 0..20) and 200 (0..50), a right one of 100
  // (30..60), in a cell of 600.
  auto made = [] {
    auto m = std::make_unique<IndentManager>();
    m->InitBounds(0, 600);
    m->AddFloatRange(TFloatSide::Left, Range(300, 0, 20));
    m->AddFloatRange(TFloatSide::Left, Range(200, 0, 50));
    m->AddFloatRange(TFloatSide::Right, Range(500, 30, 60));
    return m;
  };
  struct Case {
    int y, width, top;
  } cases[] = {
      {0, 300, 0},    // beside them
      {0, 301, 20},   // below the first
      {0, 450, 50},   // below both left ones, beside the right one
      {0, 501, 60},   // below the right one too
      {35, 450, 50},  // from lower down
      {0, 600, 60},   // the whole width
      {0, 601, 60},   // wider than the cell: below every float
      {70, 601, 70},  // already below them
  };
  for (const Case& c : cases) {
    auto m = made();
    EXPECT_EQ(m->FloatTopFor(c.y, c.width, 0, 600), c.top) << c.y << " " << c.width;
  }
  // Bounds narrower than the cell count too.
  EXPECT_EQ(made()->FloatTopFor(0, 300, 0, 550), 20);
  // A float that went lower keeps the later ones from going above it.
  auto m = made();
  EXPECT_EQ(m->FloatTopFor(0, 450, 0, 600), 50);
  EXPECT_EQ(m->FloatTopFor(0, 10, 0, 600), 50);
  m->ResetFloats();
  EXPECT_EQ(m->FloatTopFor(0, 10, 0, 600), 0);
  // Past many changes of the edges, a float that finds no room goes below
  // every float.
  IndentManager stairs;
  stairs.InitBounds(0, 600);
  for (int i = 0; i < 200; ++i) stairs.AddFloatRange(TFloatSide::Left, Range(590 - i, 0, i + 1));
  stairs.AddFloatRange(TFloatSide::Right, Range(600, 0, 5000));
  EXPECT_EQ(stairs.FloatTopFor(0, 500, 0, 600), 5000);
}

}  // namespace
