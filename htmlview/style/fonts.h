#pragma once
// Font names of style sheets and the font object an element's text uses.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gfx/font.h"

// A font with the metrics the line layout reads and the text background of
// the link state it was made for.
class TMyFont : public platform::gfx::Font {
 public:
  std::int32_t bgColor = 0x1FFFFFFF;
  int tmHeight = 0;
  int tmDescent = 0;
  int tmExternalLeading = 0;
  int tmMaxCharWidth = 0;
  std::uint8_t tmCharset = 0;
};

// The next name of a comma-separated font list, trimmed, with a generic
// family replaced by its font and one pair of quotes stripped. `list` is
// advanced past the name and its comma.
std::string NextFontName(std::string_view& list);
// The first name of the list that is installed, or empty. An empty name in the
// list ends the search.
std::string FirstInstalledFont(std::string_view list);
