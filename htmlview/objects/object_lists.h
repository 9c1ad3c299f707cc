#pragma once
// The objects of one text run: its floating objects (pictures and panels),
// which it owns, and its form controls, which their forms own. Both lists
// are kept in ascending placeholder index, the index of the character that
// stands for the object in the run's text.

#include <memory>

#include "htmlview/style/layout_codes.h"
#include "htmlview/util/compact_list.h"

class TFloatingObj;
class TFormControlObj;
class TImageObj;
class TMapItem;

class TImageObjList : public TCompactList<std::unique_ptr<TFloatingObj>> {
 public:
  // The object whose placeholder is at `position`, or none.
  TFloatingObj* FindObject(int position) const;
  // Distance from `position` to the first object at or after it; 9999 when
  // there is none.
  int NextObjectPos(int position) const;
  // Height of the object at `position` with its vertical spaces, and its
  // alignment; -1 when none stands there.
  int GetHeightAt(int position, TAlignCode& align, TFloatingObj*& object) const;
  // Width of the object at `position` (without its spaces), its alignment
  // and its two horizontal spaces; -1 when none stands there.
  int GetWidthAt(int position, TAlignCode& align, int& leftSpace, int& rightSpace, TFloatingObj*& object) const;
  // One character at `position` was removed from the run: every object
  // after it moves one to the left.
  void DecrementPositions(int position);
  // What the link hit test needs of the picture under a point (panels are
  // skipped): the picture, its client-side map (USEMAP names one of the
  // document's maps, found by exact name), ISMAP, its placeholder and the
  // point in the picture's own coordinates.
  struct TPictureHit {
    TImageObj* Picture = nullptr;
    TMapItem* Map = nullptr;
    bool MapFound = false;
    bool IsMap = false;
    int Position = 0;
    int X = 0;
    int Y = 0;
  };
  bool PictureAt(int x, int y, TPictureHit& hit) const;
  // The first picture (panels answer for themselves) whose drawn area holds
  // the point: inside the link border when it has one. Gives the point in
  // the picture's own coordinates.
  bool ObjectAtPoint(int x, int y, TFloatingObj*& object, int& xInObject, int& yInObject) const;
};

// A control of a text run and the index of its placeholder character.
struct TControlPlace {
  TFormControlObj* Control;  // not owned
  int Index;
};

class TFormControlList : public TCompactList<TControlPlace> {
 public:
  // The control whose placeholder is at `index`, or none.
  TFormControlObj* FindControl(int index) const;
  // Distance from `index` to the first control at or after it; 9999 when
  // there is none.
  int NextControlDistance(int index) const;
  // The height of the control at `index` with its vertical alignment, or
  // -1 (alignment untouched) when there is none.
  int ControlHeightAt(int index, TAlignCode& vertAlign) const;
  // The width of the control at `index` with its margins, or -1 (margins
  // untouched) when there is none.
  int ControlWidthAt(int index, int& hSpaceLeft, int& hSpaceRight) const;
  // A character before `index` was taken out: the controls after it move
  // one to the left.
  void ShiftAfter(int index);
};
