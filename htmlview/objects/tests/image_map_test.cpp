/*
 * Feeds AREA elements to an image map and checks which link is found under a point. Area appends
 * one element with its attributes in the order given, which matters for HREF and NOHREF, and
 * LinkAt turns the lookup into a string to compare. The tests cover number reading, the three
 * shapes, dropped areas, overlaps and coordinates beyond the clamping range.
 */
#include "htmlview/objects/image_map.h"

#include <gtest/gtest.h>

#include "htmlview/parse/symbols.h"
#include "htmlview/util/attributes.h"

namespace {

using TAttr = std::pair<THtmlSymbol, std::string>;

// Feeds one AREA with the attributes in the given order.
void Area(TMapItem& map, std::initializer_list<TAttr> attributes) {
  TAttributeList list;
  for (const auto& [which, text] : attributes) {
    list.Add(std::make_unique<TAttribute>(which, 0, "", text));
  }
  map.AppendArea(list);
}

// The HREF under the point, or "-" for no link.
std::string LinkAt(const TMapItem& map, int x, int y) {
  std::string title;
  std::unique_ptr<TUrlTarget> link;
  // A point outside all areas and one on a NOHREF area both end here, so "-" does not tell them
  // apart.
  if (!map.AreaAt(x, y, title, link)) return "-";
  return link->Url;
}

TEST(ImageMap, RectangleCoordsInEverySeparatorFormIncludeRightAndBottom) {
  for (const char* coords : {"10,20,30,40", "10 20 30 40", "10, 20, 30, 40", " 10 ,20,  30 , 40 "}) {
    TMapItem map;
    // No SHAPE is given, so the four numbers are taken as a rectangle.
    Area(map, {{HrefSy, "a.htm"}, {CoordsSy, coords}});
    ASSERT_EQ(map.AreaCount(), 1u) << coords;
    EXPECT_EQ(LinkAt(map, 10, 20), "a.htm") << coords;
    EXPECT_EQ(LinkAt(map, 30, 40), "a.htm") << coords;
    EXPECT_EQ(LinkAt(map, 31, 40), "-") << coords;
    EXPECT_EQ(LinkAt(map, 30, 41), "-") << coords;
    EXPECT_EQ(LinkAt(map, 9, 20), "-") << coords;
  }
}

TEST(ImageMap, ReadingNumbers) {
  // A token that is no plain decimal number counts as 0 but keeps its place: "12px,5" gives 0 and
  // 5. The same holds past the int range, where 2147483648 gives 0 while 2147483647 is kept. A run
  // of separators counts as one, yet a leading comma ends the reading with no numbers.
  struct Case {
    const char* coords;
    std::vector<int> numbers;
  } cases[] = {
      {"12px,5", {0, 5}},
      {"+7,-8", {7, -8}},
      {"0x10,$10,1e3", {0, 0, 0}},
      {"99999999999,2147483648,-2147483648,2147483647", {0, 0, -2147483647 - 1, 2147483647}},
      {"000000000000000000001", {0}},  // cut to 20 zeros
      {",10,20", {}},
      {"1,,,2  3", {1, 2, 3}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(TMapItem::ReadCoords(c.coords), c.numbers) << c.coords;
  std::string many;
  // Makes 400 numbers, of which 301 are kept.
  for (int i = 0; i < 400; ++i) many += "1,";
  EXPECT_EQ(TMapItem::ReadCoords(many).size(), 301u);
}

TEST(ImageMap, ShapesByTheirFirstFourLetters) {
  for (const char* shape : {"CIRCLE", "Circ", "circle"}) {
    TMapItem map;
    // Centre (50, 50), radius 10: (57, 57) is 49 + 49 = 98 from the centre in squares, below 100,
    // and lies inside; (58, 58) gives 128 and lies outside.
    Area(map, {{ShapeSy, shape}, {CoordsSy, "50,50,10"}, {HrefSy, "c.htm"}});
    EXPECT_EQ(LinkAt(map, 50, 50), "c.htm") << shape;
    EXPECT_EQ(LinkAt(map, 60, 50), "c.htm") << shape;  // edge pixel on the axis
    EXPECT_EQ(LinkAt(map, 40, 50), "c.htm") << shape;
    EXPECT_EQ(LinkAt(map, 61, 50), "-") << shape;
    EXPECT_EQ(LinkAt(map, 58, 58), "-") << shape;  // corner of the bounding box
    EXPECT_EQ(LinkAt(map, 57, 57), "c.htm") << shape;
  }
  TMapItem map;
  // "default" is no shape of its own here: its coordinates are used as a rectangle.
  Area(map, {{ShapeSy, "default"}, {CoordsSy, "0,0,4,4"}, {HrefSy, "d.htm"}});
  EXPECT_EQ(LinkAt(map, 4, 4), "d.htm");
}

TEST(ImageMap, PolygonUsesWholePointsAndTheWindingRule) {
  TMapItem map;
  // Seven numbers: the odd last one is ignored, the triangle (0,0) (20,0) (0,20) stays.
  Area(map, {{ShapeSy, "poly"}, {CoordsSy, "0,0,20,0,0,20,99"}, {HrefSy, "t.htm"}});
  EXPECT_EQ(LinkAt(map, 1, 1), "t.htm");
  // The slanted side runs where x + y is 20; this point has 30.
  EXPECT_EQ(LinkAt(map, 15, 15), "-");
  // A five-pointed star drawn in one stroke: its centre winds twice and is inside.
  TMapItem star;
  Area(star, {{ShapeSy, "POLYGON"}, {CoordsSy, "50,0 79,90 2,35 98,35 21,90"}, {HrefSy, "s.htm"}});
  // An even-odd rule would leave the centre out.
  EXPECT_EQ(LinkAt(star, 50, 50), "s.htm");
  EXPECT_EQ(LinkAt(star, 50, 5), "s.htm");
  EXPECT_EQ(LinkAt(star, 5, 5), "-");
}

TEST(ImageMap, TooFewNumbersDropTheAreaAndLaterOnesKeepTheirPlace) {
  TMapItem map;
  Area(map, {{CoordsSy, "0,0,10"}, {HrefSy, "rect3.htm"}});
  // Five numbers make two whole points, too few for a polygon.
  Area(map, {{ShapeSy, "poly"}, {CoordsSy, "0,0,10,0,10"}, {HrefSy, "poly5.htm"}});
  Area(map, {{ShapeSy, "circle"}, {CoordsSy, "5,5,-3"}, {HrefSy, "negative.htm"}});
  Area(map, {{ShapeSy, "circle"}, {CoordsSy, "5,5"}, {HrefSy, "circle2.htm"}});
  Area(map, {{CoordsSy, "0,0,10,10"}, {HrefSy, "kept.htm"}, {TargetSy, "main"}, {TitleSy, "Kept"}});
  ASSERT_EQ(map.AreaCount(), 1u);
  // Targets and titles go by the area's place, so a dropped area must leave no entry in either, or
  // the kept one would get another's title.
  ASSERT_EQ(map.Targets.size(), 1u);
  ASSERT_EQ(map.Titles.size(), 1u);
  std::string title;
  std::unique_ptr<TUrlTarget> link;
  ASSERT_TRUE(map.AreaAt(5, 5, title, link));
  EXPECT_EQ(link->Url, "kept.htm");
  EXPECT_EQ(link->Target, "main");
  EXPECT_EQ(link->LinkId, 0);
  EXPECT_EQ(title, "Kept");
}

TEST(ImageMap, FirstAreaWinsAndNoHrefHidesTheOnesBehind) {
  TMapItem map;
  Area(map, {{CoordsSy, "0,0,9,9"}, {HrefSy, "first.htm"}});
  Area(map, {{CoordsSy, "5,5,20,20"}, {HrefSy, "second.htm"}});
  EXPECT_EQ(LinkAt(map, 7, 7), "first.htm");
  EXPECT_EQ(LinkAt(map, 15, 15), "second.htm");

  TMapItem hidden;
  // The area without a link still covers its points: (7, 7) lies in both areas and finds none.
  Area(hidden, {{CoordsSy, "0,0,9,9"}, {NoHrefSy, ""}});
  Area(hidden, {{CoordsSy, "5,5,20,20"}, {HrefSy, "second.htm"}});
  EXPECT_EQ(LinkAt(hidden, 7, 7), "-");
  EXPECT_EQ(LinkAt(hidden, 15, 15), "second.htm");

  // NOHREF before HREF keeps the HREF; after it, drops it.
  TMapItem order;
  Area(order, {{NoHrefSy, ""}, {HrefSy, "kept.htm"}, {CoordsSy, "0,0,9,9"}});
  Area(order, {{HrefSy, "dropped.htm"}, {NoHrefSy, ""}, {CoordsSy, "10,0,19,9"}});
  EXPECT_EQ(LinkAt(order, 2, 2), "kept.htm");
  EXPECT_EQ(LinkAt(order, 12, 2), "-");
}

TEST(ImageMap, HugeCoordinatesAreClampedWithoutOverflow) {
  TMapItem map;
  // Adding this radius to the centre would overflow an int, so the values must be clamped first.
  Area(map, {{ShapeSy, "circle"}, {CoordsSy, "2147483647,2147483647,2147483647"}, {HrefSy, "big.htm"}});
  Area(map, {{CoordsSy, "-2147483648,-2147483648,2147483647,2147483647"}, {HrefSy, "all.htm"}});
  Area(map, {{ShapeSy, "poly"}, {CoordsSy, "-99999,-99999,99999,-99999,0,99999"}, {HrefSy, "p.htm"}});
  ASSERT_EQ(map.AreaCount(), 3u);
  // The circle is clamped to the ellipse inside (0, 0) - (32767, 32767).
  EXPECT_EQ(LinkAt(map, 16383, 16383), "big.htm");
  EXPECT_EQ(LinkAt(map, 16383, 0), "big.htm");
  // Inside the circle's bounding box but outside the ellipse, so the lookup goes on to the
  // rectangle.
  EXPECT_EQ(LinkAt(map, 100, 100), "all.htm");
  EXPECT_EQ(LinkAt(map, -32767, -32767), "all.htm");
  // After clamping, the far corner is no longer included, unlike in the small rectangles above.
  EXPECT_EQ(LinkAt(map, 32767, 32767), "-");
}

}  // namespace
