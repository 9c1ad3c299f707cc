#pragma once
// A client-side image map: the AREA elements of one MAP as regions of a
// picture, each with its link, target and title. The document keeps the
// maps; the hit test over a picture that uses one asks it which link lies
// under a point given in the picture's own coordinates.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "htmlview/util/url_target.h"

class TAttributeList;

// The region of one AREA. Rectangles exclude their right and bottom edge;
// a circle is the ellipse inside its bounding rectangle; a polygon is
// filled with the winding rule. A pixel belongs to a circle or polygon
// when its centre lies inside. Coordinates are within +-32767.
class TAreaRegion {
 public:
  enum class TShape : std::uint8_t { Rect, Ellipse, Polygon };

  static TAreaRegion MakeRect(int left, int top, int right, int bottom);
  static TAreaRegion MakeEllipse(int left, int top, int right, int bottom);
  static TAreaRegion MakePolygon(std::vector<std::pair<int, int>> points);

  bool Contains(int x, int y) const;
  TShape Shape() const { return shape_; }

 private:
  TShape shape_ = TShape::Rect;
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;  // bounds, right and bottom excluded
  std::vector<std::pair<int, int>> points_;
};

class TMapItem {
 public:
  virtual ~TMapItem() = default;

  // Builds the region of an AREA from its SHAPE and COORDS and appends it
  // with its HREF (empty after NOHREF), TARGET and TITLE. An AREA with too
  // few numbers for its shape, or a circle of negative radius, adds nothing.
  void AppendArea(const TAttributeList& attributes);
  // The link of the first area, in source order, that holds the point;
  // false when none does or that area has no HREF.
  bool AreaAt(int x, int y, std::string& title, std::unique_ptr<TUrlTarget>& link) const;
  std::size_t AreaCount() const { return Areas.size(); }

  // The numbers of a COORDS text: items split at commas or blanks, each
  // cut to 20 characters and read as a decimal number (0 when it is not
  // one or does not fit); at most 301.
  static std::vector<int> ReadCoords(std::string_view coords);

  struct TArea {
    std::string Href;
    TAreaRegion Region;
  };
  std::string MapName;  // the MAP element's NAME, upper-cased
  std::vector<TArea> Areas;
  std::vector<std::string> Targets;
  std::vector<std::string> Titles;
};
