#include "htmlview/objects/object_lists.h"

#include <algorithm>

#include "htmlview/objects/image_object.h"
#include "htmlview/tree/document_hooks.h"

namespace {

constexpr int kNoneAhead = 9999;

auto FirstObjectFrom(const TImageObjList& list, int position) {
  return std::lower_bound(list.begin(), list.end(), position,
                          [](const std::unique_ptr<TFloatingObj>& o, int i) { return o->PlaceholderIndex < i; });
}

auto FirstControlFrom(const TFormControlList& list, int index) {
  return std::lower_bound(list.begin(), list.end(), index, [](const TControlPlace& c, int i) { return c.Index < i; });
}

}  // namespace

TFloatingObj* TImageObjList::FindObject(int position) const {
  auto it = FirstObjectFrom(*this, position);
  return it != end() && (*it)->PlaceholderIndex == position ? it->get() : nullptr;
}

int TImageObjList::NextObjectPos(int position) const {
  auto it = FirstObjectFrom(*this, position);
  return it == end() ? kNoneAhead : (*it)->PlaceholderIndex - position;
}

int TImageObjList::GetHeightAt(int position, TAlignCode& align, TFloatingObj*& object) const {
  object = FindObject(position);
  if (!object) return -1;
  align = object->Align;
  return object->ObjHeight + object->VSpaceTop + object->VSpaceBottom;
}

int TImageObjList::GetWidthAt(int position, TAlignCode& align, int& leftSpace, int& rightSpace,
                              TFloatingObj*& object) const {
  object = FindObject(position);
  if (!object) return -1;
  align = object->Align;
  leftSpace = object->HSpaceLeft;
  rightSpace = object->HSpaceRight;
  return object->ObjWidth;
}

void TImageObjList::DecrementPositions(int position) {
  for (auto& obj : *this)
    if (obj->PlaceholderIndex > position) --obj->PlaceholderIndex;
}

namespace {

// The first picture whose drawn area (inside its link border) holds the
// point, with the point in the picture's own coordinates.
TImageObj* PictureUnder(const TImageObjList& list, int x, int y, int& xInPicture, int& yInPicture) {
  for (const auto& obj : list) {
    auto* image = dynamic_cast<TImageObj*>(obj.get());
    if (!image) continue;
    const int border = image->HasLinkBorder ? 2 : 0;
    const int dx = x - obj->PaintedX, dy = y - obj->PaintedY;
    if (dx >= 0 && dx < obj->ObjWidth - border && dy >= 0 && dy < obj->ObjHeight - border) {
      xInPicture = dx;
      yInPicture = dy;
      return image;
    }
  }
  return nullptr;
}

}  // namespace

bool TImageObjList::PictureAt(int x, int y, TPictureHit& hit) const {
  hit = TPictureHit{};
  TImageObj* image = PictureUnder(*this, x, y, hit.X, hit.Y);
  if (!image) return false;
  hit.Picture = image;
  hit.IsMap = image->IsMap;
  hit.Position = image->PlaceholderIndex;
  if (image->UseMap) {
    hit.Map = image->FindMap();
    hit.MapFound = hit.Map != nullptr;
  }
  return true;
}

bool TImageObjList::ObjectAtPoint(int x, int y, TFloatingObj*& object, int& xInObject, int& yInObject) const {
  TImageObj* image = PictureUnder(*this, x, y, xInObject, yInObject);
  if (image) object = image;
  return image != nullptr;
}

TFormControlObj* TFormControlList::FindControl(int index) const {
  auto it = FirstControlFrom(*this, index);
  return it != end() && it->Index == index ? it->Control : nullptr;
}

int TFormControlList::NextControlDistance(int index) const {
  auto it = FirstControlFrom(*this, index);
  return it == end() ? kNoneAhead : it->Index - index;
}

int TFormControlList::ControlHeightAt(int index, TAlignCode& vertAlign) const {
  const TFormControlObj* control = FindControl(index);
  if (!control) return -1;
  vertAlign = control->VertAlign;
  return control->ControlHeight();
}

int TFormControlList::ControlWidthAt(int index, int& hSpaceLeft, int& hSpaceRight) const {
  const TFormControlObj* control = FindControl(index);
  if (!control) return -1;
  hSpaceLeft = control->HSpaceLeft;
  hSpaceRight = control->HSpaceRight;
  return control->ControlWidth();
}

void TFormControlList::ShiftAfter(int index) {
  for (TControlPlace& place : *this) {
    if (place.Index <= index) continue;
    --place.Index;
    place.Control->PlaceholderIndex = place.Index;
  }
}
