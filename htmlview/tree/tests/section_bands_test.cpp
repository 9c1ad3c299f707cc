// The band index of a long cell: a walk through it offers every section
// that meets the band asked for, in order, whatever order the sections'
// rows are in and wherever the walk before it ended.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "htmlview/tree/section_bands.h"
#include "htmlview/tree/section_base.h"

namespace {

// A section with given rows: what its paint reaches and its extent.
class TRowsSection : public TSectionBase {
 public:
  TRowsSection(TBand reach, int extentTop, int extentBottom) : TSectionBase(nullptr), reach_(reach) {
    ExtentTop = extentTop;
    ExtentBottom = extentBottom;
  }
  TBand PaintReach() const override { return reach_; }

 private:
  TBand reach_;
};

using TRows = TSectionBands::TRows;

// The sections offered by the bands that meet `band` in `rows`, in the
// order offered, and the same found by looking at every section.
struct Offered {
  std::vector<std::size_t> found, expected;
};

Offered Ask(const TSectionBands& bands, const std::vector<std::unique_ptr<TRowsSection>>& sections, TRows rows,
            const TBand& band, bool backwards) {
  auto meets = [&](const TRowsSection& s) {
    return rows == TRows::Paint ? s.PaintReach().Meets(band)
                                : s.ExtentTop < s.ExtentBottom && TBand{s.ExtentTop, s.ExtentBottom}.Meets(band);
  };
  Offered offered;
  bands.Visit(rows, band, backwards, [&](std::size_t i) {
    if (meets(*sections[i])) offered.found.push_back(i);
    return false;
  });
  for (std::size_t k = 0; k < sections.size(); ++k) {
    const std::size_t i = backwards ? sections.size() - 1 - k : k;
    if (meets(*sections[i])) offered.expected.push_back(i);
  }
  return offered;
}

struct Layout {
  const char* name;
  // The rows of section i of n.
  std::function<void(std::size_t i, std::mt19937& rng, TBand& reach, int& top, int& bottom)> rows;
};

TEST(SectionBands, OffersEverySectionThatMeetsABandInOrder) {
  const std::vector<Layout> layouts = {
      {"flow", [](std::size_t i, std::mt19937&, TBand& reach, int& top, int& bottom) {
         top = static_cast<int>(i) * 20;
         bottom = top + 20;
         reach = TBand{top - 52, bottom + 52};
       }},
      {"floats and negative margins",
       [](std::size_t i, std::mt19937& rng, TBand& reach, int& top, int& bottom) {
         top = static_cast<int>(i) * 20 - (i % 7 == 3 ? 45 : 0);
         bottom = top + (i % 11 == 5 ? 900 : 20);
         reach = TBand{top - static_cast<int>(rng() % 30), bottom + static_cast<int>(rng() % 30)};
       }},
      {"positioned anywhere and nothing painted",
       [](std::size_t i, std::mt19937& rng, TBand& reach, int& top, int& bottom) {
         top = static_cast<int>(i) * 20;
         bottom = top + 20;
         reach = i % 97 == 13 ? TBand::Everything() : TBand{top, bottom};
         if (i >= 300 && i < 340) {  // whole groups without rows
           reach = TBand{};
           top = bottom = 0;
         }
         if (i % 5 == 0) top = bottom = static_cast<int>(rng() % 100);  // no extent
       }},
      {"out of order", [](std::size_t, std::mt19937& rng, TBand& reach, int& top, int& bottom) {
         top = static_cast<int>(rng() % 20000);
         bottom = top + static_cast<int>(rng() % 200);
         reach = TBand{top, bottom};
       }},
  };
  for (const Layout& layout : layouts) {
    std::mt19937 rng(7);
    std::vector<std::unique_ptr<TRowsSection>> sections;
    for (std::size_t i = 0; i < 1000; ++i) {
      TBand reach;
      int top = 0, bottom = 0;
      layout.rows(i, rng, reach, top, bottom);
      sections.push_back(std::make_unique<TRowsSection>(reach, top, bottom));
    }
    const TSectionBands bands(sections.size(), [&](std::size_t i) { return sections[i].get(); });
    // Bands of screens down and up the page, single rows and the whole page,
    // in an order that makes each walk start far from or near the last.
    std::vector<TBand> asked;
    for (std::int64_t y = -100; y < 21000; y += 97) asked.push_back(TBand{y, y + 300});
    for (std::int64_t y = 21000; y > -100; y -= 389) asked.push_back(TBand{y, y + 1});
    for (int k = 0; k < 200; ++k) {
      const std::int64_t y = static_cast<std::int64_t>(rng() % 21000);
      asked.push_back(TBand{y, y + static_cast<std::int64_t>(rng() % 50)});
    }
    asked.push_back(TBand::Everything());
    for (const TBand& band : asked)
      for (const TRows rows : {TRows::Paint, TRows::Extent})
        for (const bool backwards : {false, true}) {
          const Offered offered = Ask(bands, sections, rows, band, backwards);
          ASSERT_EQ(offered.found, offered.expected)
              << layout.name << ": rows " << band.Top << ".." << band.Bottom
              << (rows == TRows::Paint ? " paint" : " extent") << (backwards ? " backwards" : "");
        }
  }
}

// The flow's bands meet a screen in a few groups, however long the list.
TEST(SectionBands, AScreenOfTheFlowLooksAtAFewGroups) {
  for (const std::size_t count : {100u, 100000u}) {
    std::vector<std::unique_ptr<TRowsSection>> sections;
    for (std::size_t i = 0; i < count; ++i) {
      const int top = static_cast<int>(i) * 20;
      sections.push_back(std::make_unique<TRowsSection>(TBand{top - 52, top + 72}, top, top + 20));
    }
    const TSectionBands bands(count, [&](std::size_t i) { return sections[i].get(); });
    const std::int64_t middle = static_cast<std::int64_t>(count) * 10;
    for (const TRows rows : {TRows::Paint, TRows::Extent}) {
      std::size_t offered = 0;
      bands.Visit(rows, TBand{middle, middle + 768}, false, [&](std::size_t) {
        ++offered;
        return false;
      });
      EXPECT_LE(offered, 5 * TSectionBands::kGroup) << count;
    }
  }
}

}  // namespace
