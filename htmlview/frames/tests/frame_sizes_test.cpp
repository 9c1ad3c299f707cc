// ROWS and COLS size lists and their distribution.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htmlview/frames/frame_sizes.h"

namespace {

// FDim is read from index 1, so its slot 0 holds no entry, while Distribute reads FSize from index
// 0.
std::vector<int> Dims(const char* list) {
  TFrameSizes s;
  ParseSizeList(s, list);
  return std::vector<int>(s.FDim.begin() + 1, s.FDim.begin() + 1 + s.FNum);
}

// Padding has to come before distribution so that children without an entry take part in the
// sharing.
std::vector<int> Distribute(const char* list, int extent, int children = 0) {
  TFrameSizes s;
  ParseSizeList(s, list);
  PadSizeEntries(s, children);
  DistributeSizes(s, extent);
  return std::vector<int>(s.FSize.begin(), s.FSize.begin() + s.FNum);
}

// One signed number carries all three kinds: pixels stay positive, a weight n becomes -n and a
// percentage p becomes -(100 + p), so 25% gives -125 and 2* gives -2. Zeros are raised to 1 and
// large values capped, which keeps the ranges apart.
TEST(FrameSizes, EntriesAreCodedAndLimited) {
  struct Case {
    const char* list;
    std::vector<int> dims;
  } cases[] = {
      {"100,*,2*", {100, -1, -2}},
      {"25%, *", {-125, -1}},
      {"0,0%,0*", {1, -101, -1}},
      {"9999,950%,150*", {5000, -1000, -99}},
      {" 12 px , 3 * , 40 %", {12, -3, -140}},
      {"", {-1}},
      {",", {-1, -1}},
      {"abc", {-1}},
      {"00000000000000000000000000000000005", {1}},  // digits past the 20th are dropped
  };
  for (const Case& c : cases) EXPECT_EQ(Dims(c.list), c.dims) << c.list;

  std::string many;
  for (int i = 0; i < 30; ++i) many += "10,";
  EXPECT_EQ(Dims(many.c_str()).size(), 20u);
  // The number must fit 32 bits before the cap of 5000 applies: 99999999999 throws, while
  // 2147483647 is read and then capped.
  EXPECT_THROW(Dims("99999999999,*"), EConvertError);
  EXPECT_EQ(Dims("2147483647"), std::vector<int>{5000});
}

// Pixels are served first, then percentages, then weights. In "50%,50%,100" at 300 the pixels take
// 100 and the percentages, asking for 150 each, split the remaining 200.
TEST(FrameSizes, ExtentIsSharedByPixelsPercentagesAndWeights) {
  struct Case {
    const char* list;
    int extent;
    std::vector<int> sizes;
  } cases[] = {
      {"100,*,2*", 400, {100, 100, 200}},
      {"25%,*", 400, {100, 300}},
      {"50%,50%,100", 300, {100, 100, 100}},
      {"600,600", 400, {200, 200}},
      {"600,600,*", 400, {200, 200, 0}},
      {"*,*,*", 100, {33, 33, 33}},  // what the division loses is not handed out
      {"*,*", 0, {0, 0}},
      {"100,*", -5, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Distribute(c.list, c.extent), c.sizes) << c.list << " at " << c.extent;
  // Children without an entry get one share each.
  EXPECT_EQ(Distribute("100", 400, 3), (std::vector<int>{100, 150, 150}));
}

TEST(FrameSizes, ZeroTotalsScaleToZero) {
  TFrameSizes s;
  ParseSizeList(s, "*,*");
  DistributeSizes(s, 0);
  EXPECT_EQ(s.FTotal, 0);
  EXPECT_EQ(ScaledChildSize(s, 0, 300), 0);
  EXPECT_EQ(ScaledChildSize(s, 25, 300), 0);  // children past the entries
  SizesFromLinePositions(s);  // all line positions 0
  EXPECT_EQ(s.FSize[0], 0);
  EXPECT_EQ(ScaleOrZero(5, 7, 0), 0);
}

TEST(FrameSizes, DraggedLinePositionsGiveSizesInTheOldTotal) {
  TFrameSizes s;
  ParseSizeList(s, "*,*");
  DistributeSizes(s, 400);
  ASSERT_EQ(s.FTotal, 400);
  // Sizes are the gaps between neighbouring lines: 100 - 0 and 400 - 100.
  s.FLinePos = {0, 100, 400};
  SizesFromLinePositions(s);
  EXPECT_EQ(s.FSize[0], 100);
  EXPECT_EQ(s.FSize[1], 300);
  // 100 of the old total 400, scaled to 800, gives 200.
  EXPECT_EQ(ScaledChildSize(s, 0, 800), 200);
}

}  // namespace
