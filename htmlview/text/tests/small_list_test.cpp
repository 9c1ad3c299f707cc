// The small lists of text runs and cells (font runs and sections in
// TSmallList; pictures and controls in TCompactList; lines in TLineList)
// and the run's text store: items move between the inline slot or blocks
// without being lost, copied twice or left alive.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "htmlview/text/line_layout.h"
#include "htmlview/text/run_text.h"
#include "htmlview/util/small_list.h"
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
  static_assert(sizeof(TSmallList<Counted>) == sizeof(void*));
  EXPECT_THROW(TSmallList<std::unique_ptr<int>>().emplace_back(), std::invalid_argument);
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

TEST(RunText, OneWordThatKeepsShortTextsInsideAndLongOnesInABlock) {
  static_assert(sizeof(TRunText) == sizeof(void*));
  // Pieces appended one after another, and the text they make.
  const struct {
    std::vector<std::u16string> pieces;
  } cases[] = {
      {{}},
      {{u""}},
      {{u"x"}},
      {{u"abc"}},
      {{u"ab", u"c", u"d"}},  // leaves the word when it grows past three
      {{u"abcdefgh", u"", u"ijklmnopqrstuvwxyz"}},
      {{u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i"}},
  };
  for (const auto& c : cases) {
    TRunText text;
    std::u16string expected;
    for (const auto& piece : c.pieces) {
      text.append(piece);
      expected += piece;
      EXPECT_EQ(text.view(), expected);
    }
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_EQ(text.empty(), expected.empty());
    text.shrink_to_fit();
    EXPECT_EQ(text.str(), expected);
    const TRunText copy(text);
    EXPECT_EQ(copy, text);
    text = std::u16string_view(text).substr(0, text.size() / 2);  // from its own characters
    EXPECT_EQ(text.view(), expected.substr(0, expected.size() / 2));
    EXPECT_EQ(copy.str(), expected);
  }
}

TEST(LineList, FirstLineInsideTheRestInABlockAndRareValuesApart) {
  TLineList lines;
  EXPECT_TRUE(lines.empty());
  lines.SetBordersPending(true);
  for (std::size_t i = 0; i < 5; ++i) {
    LineRec& line = lines.emplace_back();
    line.CharCount = static_cast<int>(i) + 1;
    line.TextHeight = 10;
    lines.SetGaps(i, static_cast<int>(i), 2 * static_cast<int>(i));
    lines.SetImageExtent(i, i % 2 ? 30 : 5);  // past the line's height or not
    if (i % 2) lines.SetBordersFound(i);
    if (i == 3) lines.TakeInlineBorders(i).push_back(BorderRec{});
  }
  ASSERT_EQ(lines.size(), 5u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines.FirstChar(i), static_cast<int>(i * (i + 1) / 2));
    EXPECT_EQ(lines.GapCount(i), static_cast<int>(i));
    EXPECT_EQ(lines.GapExtra(i), 2 * static_cast<int>(i));
    EXPECT_EQ(lines.ImageExtent(i), i % 2 ? 30 : 10);
    EXPECT_EQ(lines.BordersPending(i), i % 2 == 0);
    EXPECT_EQ(lines.InlineBorders(i) != nullptr, i == 3);
    EXPECT_FALSE(lines[i].Painted());
  }
  lines[2].SetPaintedX(0);
  EXPECT_TRUE(lines[2].Painted());
  EXPECT_EQ(&lines.back(), &lines[4]);
  EXPECT_THROW(lines.at(5), std::out_of_range);
  lines.clear();
  EXPECT_TRUE(lines.empty());
  lines.emplace_back();
  EXPECT_EQ(lines.GapCount(0), 0);
  EXPECT_EQ(lines.InlineBorders(0), nullptr);
  EXPECT_FALSE(lines.BordersPending(0));
  EXPECT_FALSE(lines[0].Painted());
}

}  // namespace
