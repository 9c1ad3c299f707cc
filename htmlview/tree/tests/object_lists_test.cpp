/*
 * Checks that a run's lists of pictures and of controls answer by placeholder alike: an exact hit,
 * the distance to the next entry, and for controls the sizes and the shift after a deletion. The
 * lists are filled by hand in placeholder order, with no document behind them. The last test asks
 * which points hit a painted picture.
 */
#include "htmlview/tree/object_lists.h"

#include <gtest/gtest.h>

#include "htmlview/tree/document_hooks.h"
#include "htmlview/tree/image_object.h"

namespace {

// Objects and controls at placeholders 2 and 5 of a run.
TEST(ObjectLists, FoundByPlaceholderWithTheDistanceToTheNext) {
  TImageObjList objects;
  TFormControlList controls;
  // 9999 is the distance when no entry lies at or after the position, as in an empty list or past
  // the last entry.
  EXPECT_EQ(objects.NextObjectPos(0), 9999);
  EXPECT_EQ(controls.NextControlDistance(0), 9999);
  TFormControlObj first(nullptr), second(nullptr);
  for (int index : {2, 5}) {
    auto image = TImageObj::CreateSimple(nullptr, "p.gif");
    image->PlaceholderIndex = index;
    objects.push_back(std::move(image));
  }
  controls.push_back(TControlPlace{&first, 2});
  controls.push_back(TControlPlace{&second, 5});
  // Position 3 lies between the entries, so the distance is 5 - 3 = 2 and nothing is found;
  // distance 0 goes with a hit.
  struct Case {
    int position, distance;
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
  first.VertAlign = 2;
  first.HSpaceLeft = 4;
  first.HSpaceRight = 6;
  second.PlaceholderIndex = 5;
  TFormControlList controls;
  controls.push_back(TControlPlace{&first, 2});
  controls.push_back(TControlPlace{&second, 5});
  unsigned char align = 9;
  // Values that no control here has, to show that a miss leaves the out parameters alone; its -1
  // also differs from a control of size 0.
  int left = -7, right = -7;
  EXPECT_EQ(controls.ControlHeightAt(3, align), -1);
  EXPECT_EQ(controls.ControlWidthAt(3, left, right), -1);
  EXPECT_EQ(align, 9);
  EXPECT_EQ(left, -7);
  EXPECT_EQ(controls.ControlHeightAt(2, align), 0);
  EXPECT_EQ(controls.ControlWidthAt(2, left, right), 0);
  EXPECT_EQ(align, 2);
  EXPECT_EQ(left, 4);
  EXPECT_EQ(right, 6);

  controls.ShiftAfter(2);  // the control at 2 stays, the one at 5 moves to 4
  EXPECT_EQ(controls.FindControl(2), &first);
  EXPECT_EQ(controls.FindControl(4), &second);
  EXPECT_EQ(controls.FindControl(5), nullptr);
  EXPECT_EQ(second.PlaceholderIndex, 4);
  EXPECT_EQ(first.PlaceholderIndex, 2);
  // The controls are at 2 and 4 by now, so both move, to 1 and 3, and from 2 the next is 3 - 2 = 1
  // away.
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
  // Inside the border the picture covers x 10 to 59 and y 20 to 39, so this is its last pixel; x
  // 60 misses although ObjWidth reaches further.
  ASSERT_TRUE(objects.ObjectAtPoint(59, 39, found, x, y));
  EXPECT_EQ(found, objects[0].get());
  EXPECT_EQ(x, 49);
  EXPECT_EQ(y, 19);
  EXPECT_FALSE(objects.ObjectAtPoint(60, 39, found, x, y));
  EXPECT_FALSE(objects.ObjectAtPoint(9, 20, found, x, y));
}

}  // namespace
