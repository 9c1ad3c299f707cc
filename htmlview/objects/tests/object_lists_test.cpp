/*
 * Checks the two lists a text run searches by placeholder number, one of pictures and panels and
 * one of form controls, along with the hit tests on painted pictures. The object list owns its
 * entries, while the control list holds plain pointers next to their placeholder numbers. Most
 * tests set positions and sizes by hand, so no layout or painting is needed. A search that finds
 * nothing answers with a fixed value, 9999 for a distance and -1 for a size, and callers have to
 * test for it.
 */
#include "htmlview/objects/object_lists.h"

#include <gtest/gtest.h>

#include "htmlview/objects/image_map.h"
#include "htmlview/objects/image_object.h"
#include "htmlview/objects/panel_object.h"
#include "htmlview/tree/document.h"
#include "htmlview/tree/document_hooks.h"
#include "htmlview/util/attributes.h"

namespace {

// Objects and controls at placeholders 2 and 5 of a run.
TEST(ObjectLists, FoundByPlaceholderWithTheDistanceToTheNext) {
  TImageObjList objects;
  TFormControlList controls;
  // 9999 stands for "no more objects", both in an empty list and behind the last entry.
  EXPECT_EQ(objects.NextObjectPos(0), 9999);
  EXPECT_EQ(controls.NextControlDistance(0), 9999);
  TFormControlObj first(nullptr), second(nullptr);
  for (int index : {2, 5}) {
    auto image = TImageObj::CreateSimple(nullptr, "p.gif");
    image->PlaceholderIndex = index;
    objects.push_back(std::move(image));
  }
  // The number in the entry is what the search goes by; the controls' own PlaceholderIndex is not
  // set in this test.
  controls.push_back(TControlPlace{&first, 2});
  controls.push_back(TControlPlace{&second, 5});
  struct Case {
    int position, distance;
    // From 3 the next placeholder is 5, a distance of 2; standing on a placeholder gives 0, and
    // that is the only case in which the find calls return something.
    bool found;
  } cases[] = {{0, 2, false}, {2, 0, true}, {3, 2, false}, {5, 0, true}, {6, 9999, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(objects.NextObjectPos(c.position), c.distance) << c.position;
    EXPECT_EQ(controls.NextControlDistance(c.position), c.distance) << c.position;
    EXPECT_EQ(objects.FindObject(c.position) != nullptr, c.found) << c.position;
    EXPECT_EQ(controls.FindControl(c.position) != nullptr, c.found) << c.position;
  }
  EXPECT_EQ(objects.FindObject(5), objects[1].get());
  EXPECT_EQ(controls.FindControl(5), &second);
}

// Sizes of the control at a placeholder (a control without a window
// control is 0 wide and high), and the placeholders after a deleted
// character.
TEST(ObjectLists, ControlSizesAndPlaceholdersAfterADeletion) {
  TFormControlObj first(nullptr), second(nullptr);
  first.PlaceholderIndex = 2;
  first.VertAlign = TAlignCode::Middle;
  first.HSpaceLeft = 4;
  first.HSpaceRight = 6;
  second.PlaceholderIndex = 5;
  TFormControlList controls;
  controls.push_back(TControlPlace{&first, 2});
  controls.push_back(TControlPlace{&second, 5});
  TAlignCode align = TAlignCode::None;
  // Values no control here has, to show that a search without a result leaves the caller's
  // variables alone.
  int left = -7, right = -7;
  EXPECT_EQ(controls.ControlHeightAt(3, align), -1);
  EXPECT_EQ(controls.ControlWidthAt(3, left, right), -1);
  EXPECT_EQ(align, TAlignCode::None);
  EXPECT_EQ(left, -7);
  // 0 is a real size, that of a control without a window control; only -1 means that there is no
  // control at this position.
  EXPECT_EQ(controls.ControlHeightAt(2, align), 0);
  EXPECT_EQ(controls.ControlWidthAt(2, left, right), 0);
  EXPECT_EQ(align, TAlignCode::Middle);
  EXPECT_EQ(left, 4);
  EXPECT_EQ(right, 6);

  controls.ShiftAfter(2);  // the control at 2 stays, the one at 5 moves to 4
  EXPECT_EQ(controls.FindControl(2), &first);
  EXPECT_EQ(controls.FindControl(4), &second);
  EXPECT_EQ(controls.FindControl(5), nullptr);
  // The number is kept twice, in the list entry and in the control, and a shift has to change both
  // or they would disagree.
  EXPECT_EQ(second.PlaceholderIndex, 4);
  EXPECT_EQ(first.PlaceholderIndex, 2);
  // Now both lie behind the deleted character: 2 becomes 1 and 4 becomes 3, so the distance from 2
  // is 1.
  controls.ShiftAfter(0);
  EXPECT_EQ(controls.FindControl(1), &first);
  EXPECT_EQ(controls.NextControlDistance(2), 1);
}

TEST(ObjectLists, PointsInsideThePictureAndItsLinkBorder) {
  TImageObjList objects;
  auto image = TImageObj::CreateSimple(nullptr, "p.gif");
  image->PaintedX = 10;
  image->PaintedY = 20;
  image->ObjWidth = 52;  // 50 x 20 inside a link border
  image->ObjHeight = 22;
  image->HasLinkBorder = true;
  objects.push_back(std::move(image));
  TFloatingObj* found = nullptr;
  int x = -1, y = -1;
  // The picture covers x 10 to 59 and y 20 to 39, so this is its last pixel, (49, 19) counted from
  // its corner. Columns 9 and 60 belong to the border and give no hit.
  ASSERT_TRUE(objects.ObjectAtPoint(59, 39, found, x, y));
  EXPECT_EQ(found, objects[0].get());
  EXPECT_EQ(x, 49);
  EXPECT_EQ(y, 19);
  EXPECT_FALSE(objects.ObjectAtPoint(60, 39, found, x, y));
  EXPECT_FALSE(objects.ObjectAtPoint(9, 20, found, x, y));
}

// Sizes and spaces that line layout asks of the object at a placeholder.
TEST(ObjectLists, HeightAndWidthAtAPlaceholderWithTheSpaces) {
  TImageObjList objects;
  auto image = TImageObj::CreateSimple(nullptr, "p.gif");
  image->PlaceholderIndex = 3;
  image->ObjWidth = 50;
  image->ObjHeight = 20;
  image->HSpaceLeft = 4;
  image->HSpaceRight = 6;
  image->VSpaceTop = 2;
  image->VSpaceBottom = 5;
  image->Align = TAlignCode::FloatRight;
  // Taken before the move below, after which the local pointer is empty.
  TFloatingObj* expected = image.get();
  objects.push_back(std::move(image));
  TAlignCode align = TAlignCode::None;
  int left = -1, right = -1;
  TFloatingObj* found = nullptr;
  // The height includes the vertical spaces, 2 + 20 + 5 = 27, but the width further down is the
  // bare 50, with the spaces 4 and 6 given back separately; a caller that adds up a line has to
  // add them itself.
  EXPECT_EQ(objects.GetHeightAt(3, align, found), 27);
  EXPECT_EQ(align, TAlignCode::FloatRight);
  EXPECT_EQ(found, expected);
  EXPECT_EQ(objects.GetWidthAt(3, align, left, right, found), 50);
  EXPECT_EQ(left, 4);
  EXPECT_EQ(right, 6);
  EXPECT_EQ(objects.GetHeightAt(2, align, found), -1);
  // A miss also clears the object found before, so an old pointer cannot be taken for a new
  // result.
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(objects.GetWidthAt(4, align, left, right, found), -1);
  EXPECT_EQ(TImageObjList().GetHeightAt(0, align, found), -1);
}

TEST(ObjectLists, DecrementPositionsMovesOnlyTheObjectsAfterTheRemovedCharacter) {
  TImageObjList objects;
  for (int index : {1, 4, 7}) {
    auto image = TImageObj::CreateSimple(nullptr, "p.gif");
    image->PlaceholderIndex = index;
    objects.push_back(std::move(image));
  }
  // The object at 4 itself stays, since only numbers above the given one move: 7 becomes 6. The
  // call with 0 then moves all three, to 0, 3 and 5.
  objects.DecrementPositions(4);
  EXPECT_EQ(objects[0]->PlaceholderIndex, 1);
  EXPECT_EQ(objects[1]->PlaceholderIndex, 4);
  EXPECT_EQ(objects[2]->PlaceholderIndex, 6);
  objects.DecrementPositions(0);
  EXPECT_EQ(objects[0]->PlaceholderIndex, 0);
  EXPECT_EQ(objects.FindObject(5), objects[2].get());
}

// The link hit test's picture query: panels are passed over, a USEMAP finds
// its map by exact name, and the point comes back in picture coordinates.
TEST(ObjectLists, PictureAtGivesTheMapTheIsmapFlagAndThePlaceholder) {
  TSectionList doc(nullptr);
  auto map = std::make_unique<TMapItem>();
  map->MapName = "NAV";
  TMapItem* nav = map.get();
  doc.ImageMaps.Add(std::move(map));
  TImageObjList objects;
  TAttributeList none;
  // First in the list and over the same point as the first picture, so the query must go past it
  // and not stop at the first object hit.
  auto panel = std::make_unique<TPanelObj>(&doc, nullptr, none, 0);  // 30 x 20 at (0, 0)
  objects.push_back(std::move(panel));
  auto picture = [&](int index, int x, const char* mapName, bool isMap) {
    auto image = std::make_unique<TImageObj>(&doc);
    image->PlaceholderIndex = index;
    image->PaintedX = x;
    image->ObjWidth = 40;
    image->ObjHeight = 20;
    image->IsMap = isMap;
    // A null name means no USEMAP at all, which is different from a name that matches no map.
    image->UseMap = mapName != nullptr;
    image->MapName = mapName ? mapName : "";
    objects.push_back(std::move(image));
  };
  picture(1, 0, "NAV", false);
  picture(2, 100, "nav", true);  // names are compared exactly
  // Used again for each query: the second must clear the map the first one found, and the failed
  // third must clear the picture.
  TImageObjList::TPictureHit hit;
  ASSERT_TRUE(objects.PictureAt(5, 6, hit));  // the panel there is skipped
  EXPECT_EQ(hit.Picture, objects[1].get());
  EXPECT_EQ(hit.Map, nav);
  EXPECT_TRUE(hit.MapFound);
  EXPECT_FALSE(hit.IsMap);
  EXPECT_EQ(hit.Position, 1);
  EXPECT_EQ(hit.X, 5);
  EXPECT_EQ(hit.Y, 6);
  // Column 139 is the last of the picture at 100 with width 40, so X is 39; 140 is already
  // outside.
  ASSERT_TRUE(objects.PictureAt(139, 19, hit));
  EXPECT_EQ(hit.Picture, objects[2].get());
  // "nav" does not match "NAV", so no map is found, but the picture is still reported, with its
  // ISMAP flag.
  EXPECT_FALSE(hit.MapFound);
  EXPECT_EQ(hit.Map, nullptr);
  EXPECT_TRUE(hit.IsMap);
  EXPECT_EQ(hit.Position, 2);
  EXPECT_EQ(hit.X, 39);
  EXPECT_FALSE(objects.PictureAt(140, 0, hit));
  EXPECT_EQ(hit.Picture, nullptr);
}

}  // namespace
