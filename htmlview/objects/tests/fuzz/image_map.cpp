// Fuzz harness: AREA elements of an image map. Each input line is one AREA:
// "shape|coords"; afterwards points across the coordinate range are looked up.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "htmlview/objects/image_map.h"
#include "htmlview/parse/symbols.h"
#include "htmlview/util/attributes.h"

// The bytes have no terminating zero, so they are read through a view with an explicit size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  TMapItem map;
  int areas = 0;
  // The cap bounds the work done for one input.
  while (!input.empty() && areas < 1000) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    // Without a bar the whole line becomes the shape and COORDS is left out; "circle|" gives an
    // empty COORDS instead, so both cases are reached.
    const std::size_t bar = line.find('|');
    TAttributeList attributes;
    attributes.Add(std::make_unique<TAttribute>(HrefSy, 0, "HREF", "a.htm"));
    attributes.Add(std::make_unique<TAttribute>(ShapeSy, 0, "SHAPE", std::string(line.substr(0, bar))));
    if (bar != std::string_view::npos)
      attributes.Add(std::make_unique<TAttribute>(CoordsSy, 0, "COORDS", std::string(line.substr(bar + 1))));
    map.AppendArea(attributes);
    ++areas;
  }
  // A line may be dropped but can add one area at most; more than that stops the run.
  if (map.AreaCount() > static_cast<std::size_t>(areas)) __builtin_trap();
  std::string title;
  // Steps of 4999 give 17 values per axis, -40000 to 39984, so 289 points.
  for (int y = -40000; y <= 40000; y += 4999)
    for (int x = -40000; x <= 40000; x += 4999) {
      std::unique_ptr<TUrlTarget> link;
      map.AreaAt(x, y, title, link);
    }
  return 0;
}
