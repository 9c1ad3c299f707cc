/*
 * Turns the attributes of AREA elements into regions and finds the link under a point. AppendArea
 * reads the numbers with ReadCoords, clamps them, builds a TAreaRegion and appends it; AreaAt
 * later asks the regions in that order through Contains. Areas, Targets and Titles are parallel,
 * so one index must mean the same area in all three.
 */
#include "htmlview/objects/image_map.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "htmlview/parse/symbols.h"
#include "htmlview/util/attributes.h"

namespace {

constexpr std::int64_t kCoordLimit = 32767;
constexpr std::size_t kItemLength = 20;
// A polygon uses the numbers in pairs, so this allows 150 corners with one number left over.
constexpr std::size_t kMaxNumbers = 301;

// With coordinates up to 32767 either way a side can be 65534 long. Its fourth power, about
// 1.8e19, is past the 9.2e18 that a signed 64-bit number holds.
__extension__ typedef __int128 TWide;

int Clamp(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, -kCoordLimit, kCoordLimit));
}

// A decimal number with an optional sign filling the whole item; 0 otherwise.
int ReadNumber(std::string_view item) {
  std::size_t i = 0;
  bool negative = false;
  if (i < item.size() && (item[i] == '+' || item[i] == '-')) negative = item[i++] == '-';
  // A sign with nothing after it counts as no number.
  if (i == item.size()) return 0;
  std::int64_t value = 0;
  for (; i < item.size(); ++i) {
    if (item[i] < '0' || item[i] > '9') return 0;
    value = value * 10 + (item[i] - '0');
    // One more than the largest int is let through here so that "-2147483648" can be read; the
    // check after the sign refuses the positive one. Stopping here also keeps the next
    // multiplication from overflowing.
    if (value > std::int64_t{std::numeric_limits<int>::max()} + 1) return 0;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(value);
}

// The cast keeps bytes above 127 from counting as blanks where char is signed.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

// Corners may come in any order: left 30 and right 6 are stored as left 6 and right 30.
TAreaRegion TAreaRegion::MakeRect(int left, int top, int right, int bottom) {
  TAreaRegion region;
  region.shape_ = TShape::Rect;
  region.left_ = std::min(left, right);
  region.right_ = std::max(left, right);
  region.top_ = std::min(top, bottom);
  region.bottom_ = std::max(top, bottom);
  return region;
}

TAreaRegion TAreaRegion::MakeEllipse(int left, int top, int right, int bottom) {
  TAreaRegion region = MakeRect(left, top, right, bottom);
  region.shape_ = TShape::Ellipse;
  return region;
}

TAreaRegion TAreaRegion::MakePolygon(std::vector<std::pair<int, int>> points) {
  TAreaRegion region;
  region.shape_ = TShape::Polygon;
  region.points_ = std::move(points);
  return region;
}

bool TAreaRegion::Contains(int x, int y) const {
  switch (shape_) {
    case TShape::Rect:
      return x >= left_ && x < right_ && y >= top_ && y < bottom_;
    case TShape::Ellipse: {
      // Also turns away an empty box, so w and h are at least 1 below.
      if (!(x >= left_ && x < right_ && y >= top_ && y < bottom_)) return false;
      // Twice the coordinates: the pixel centre and the ellipse centre
      // are then whole numbers.
      const std::int64_t w = std::int64_t{right_} - left_, h = std::int64_t{bottom_} - top_;
      // In a box 3 wide and high at the origin, pixel (0, 0) has dx = dy = -2, and 4*9 + 4*9 = 72
      // is within 81: inside. In a box of 5 both are -4, and 16*25 twice is 800 against 625:
      // outside.
      const std::int64_t dx = 2 * std::int64_t{x} + 1 - (std::int64_t{left_} + right_);
      const std::int64_t dy = 2 * std::int64_t{y} + 1 - (std::int64_t{top_} + bottom_);
      // dx^2/w^2 + dy^2/h^2 <= 1, in 128 bits for the products.
      const TWide lhs = static_cast<TWide>(dx * dx) * (h * h) + static_cast<TWide>(dy * dy) * (w * w);
      return lhs <= static_cast<TWide>(w * w) * (h * h);
    }
    case TShape::Polygon: {
      // Winding number of the pixel centre; in doubled coordinates the
      // centre is odd and the corners even, so it never lies on an edge.
      const std::int64_t px = 2 * std::int64_t{x} + 1, py = 2 * std::int64_t{y} + 1;
      int winding = 0;
      const std::size_t n = points_.size();
      for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t x1 = 2 * std::int64_t{points_[i].first}, y1 = 2 * std::int64_t{points_[i].second};
        const std::int64_t x2 = 2 * std::int64_t{points_[(i + 1) % n].first};
        const std::int64_t y2 = 2 * std::int64_t{points_[(i + 1) % n].second};
        // Positive on one side of the edge, negative on the other. In a square from 0 to 10, pixel
        // (5, 5) is at (11, 11) doubled; the edge from (20, 0) to (20, 20) gives 180 and counts
        // one, the opposite edge gives 220 and counts nothing, so the winding is 1.
        const std::int64_t side = (x2 - x1) * (py - y1) - (px - x1) * (y2 - y1);
        // Each edge includes its lower y and excludes its higher one, so a corner shared by two
        // edges is not counted twice. Level edges never count.
        if (y1 <= py) {
          if (y2 > py && side > 0) ++winding;
        } else if (y2 <= py && side < 0) {
          --winding;
        }
      }
      return winding != 0;
    }
  }
  return false;
}

std::vector<int> TMapItem::ReadCoords(std::string_view coords) {
  while (!coords.empty() && IsTrimmed(coords.front())) coords.remove_prefix(1);
  while (!coords.empty() && IsTrimmed(coords.back())) coords.remove_suffix(1);
  std::vector<int> numbers;
  while (numbers.size() < kMaxNumbers) {
    const std::size_t comma = coords.find(',');
    const std::size_t blank = coords.find(' ');
    std::size_t end = coords.size();
    if (comma != std::string_view::npos && (blank == std::string_view::npos || comma < blank)) {
      end = comma;
    } else if (blank != std::string_view::npos) {
      end = blank;
    }
    const std::string_view item = coords.substr(0, end);
    // Reached at the end of the text, but also when it starts with a comma, which then yields no
    // numbers.
    if (item.empty()) break;
    numbers.push_back(ReadNumber(item.substr(0, kItemLength)));
    // A run of separators counts as one: "1,,2" gives 1 and 2, with no 0 between them.
    coords.remove_prefix(end);
    while (!coords.empty() && (coords.front() == ',' || coords.front() == ' ')) coords.remove_prefix(1);
  }
  return numbers;
}

void TMapItem::AppendArea(const TAttributeList& attributes) {
  enum class TKind { Rect, Circle, Polygon } kind = TKind::Rect;
  std::string href, target, title;
  std::vector<int> numbers;
  for (const auto& attribute : attributes) {
    switch (attribute->Which) {
      case TitleSy:
        title = attribute->Text;
        break;
      case HrefSy:
        href = attribute->Text;
        break;
      case TargetSy:
        target = attribute->Text;
        break;
      case NoHrefSy:
        href.clear();
        break;
      case ShapeSy: {
        std::string shape = attribute->Text.substr(0, 4);
        for (char& c : shape) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Four letters decide, so "circ" and "circle" are the same. Other words mean a rectangle,
        // as does a missing SHAPE.
        kind = shape == "circ" ? TKind::Circle : shape == "poly" ? TKind::Polygon : TKind::Rect;
        break;
      }
      case CoordsSy:
        numbers = ReadCoords(attribute->Text);
        break;
      default:
        break;
    }
  }
  TAreaRegion region;
  switch (kind) {
    case TKind::Rect:
      // The early returns come before the three appends, so an unusable AREA leaves the lists
      // equally long.
      if (numbers.size() < 4) return;
      // The last pixel named belongs to the area, while the region excludes its right and bottom
      // edge: "0,0,9,9" becomes 0 to 10. The sum is made in 64 bits because the number may be the
      // largest int.
      region = TAreaRegion::MakeRect(Clamp(numbers[0]), Clamp(numbers[1]), Clamp(std::int64_t{numbers[2]} + 1),
                                     Clamp(std::int64_t{numbers[3]} + 1));
      break;
    case TKind::Circle: {
      if (numbers.size() < 3 || numbers[2] < 0) return;
      const std::int64_t cx = numbers[0], cy = numbers[1], r = numbers[2];
      // The centre is a pixel of its own: centre 10 with radius 3 spans 7 to 14, which is 7
      // pixels.
      region = TAreaRegion::MakeEllipse(Clamp(cx - r), Clamp(cy - r), Clamp(cx + r + 1), Clamp(cy + r + 1));
      break;
    }
    case TKind::Polygon: {
      if (numbers.size() < 6) return;
      std::vector<std::pair<int, int>> points;
      // An odd last number is left out.
      for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
        points.emplace_back(Clamp(numbers[i]), Clamp(numbers[i + 1]));
      }
      region = TAreaRegion::MakePolygon(std::move(points));
      break;
    }
  }
  Areas.push_back(TArea{std::move(href), std::move(region)});
  Targets.push_back(std::move(target));
  Titles.push_back(std::move(title));
}

bool TMapItem::AreaAt(int x, int y, std::string& title, std::unique_ptr<TUrlTarget>& link) const {
  for (std::size_t i = 0; i < Areas.size(); ++i) {
    if (!Areas[i].Region.Contains(x, y)) continue;
    // An area without a link ends the search and so hides the areas after it. On false, title and
    // link are left untouched.
    if (Areas[i].Href.empty()) return false;
    link = std::make_unique<TUrlTarget>();
    link->Url = Areas[i].Href;
    link->Target = Targets[i];
    title = Titles[i];
    return true;
  }
  return false;
}
