#include "htmlview/tree/object_lists.h"

#include <gtest/gtest.h>

#include "htmlview/tree/document_hooks.h"
#include "htmlview/tree/image_object.h"

namespace {

// Objects and controls at placeholders 2 and 5 of a run.
TEST(ObjectLists, FoundByPlaceholderWithTheDistanceToTheNext) {
  TImageObjList objects;
  TFormControlList controls;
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
  ASSERT_TRUE(objects.ObjectAtPoint(59, 39, found, x, y));
  EXPECT_EQ(found, objects[0].get());
  EXPECT_EQ(x, 49);
  EXPECT_EQ(y, 19);
  EXPECT_FALSE(objects.ObjectAtPoint(60, 39, found, x, y));
  EXPECT_FALSE(objects.ObjectAtPoint(9, 20, found, x, y));
}

}  // namespace
