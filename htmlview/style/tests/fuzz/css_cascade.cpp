// Fuzz harness: a style sheet (as a STYLE element's text) and a STYLE
// attribute read, then the cascade for a few nested elements, and the
// values that layout reads from the result.
//
// Input: the sheet, then optionally a NUL byte and the STYLE attribute's text
// (without one the whole input is also read as the attribute).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "htmlview/style/box_values.h"
#include "htmlview/style/css_parser.h"
#include "htmlview/style/tests/support/style_fixture.h"

namespace {

struct TElement {
  const char *Tag, *Class, *Id, *Pseudo;
};

// Open elements from the outside in: classes, IDs, links and their states,
// so that descendant, class, ID and pseudo-class rules all get their turn.
constexpr TElement kElements[] = {
    {"body", "", "", ""},   {"div", "c", "main", ""}, {"table", "", "", ""}, {"td", "x y", "", ""},
    {"p", "x", "y", ""},    {"a", "x", "", "link"},   {"span", "", "", ""},  {"a", "", "l", "hover"},
};

void ReadValues(const TProperties& props) {
  TBoxProps box;
  props.BoxValuesOf(box);
  TBoxArray margins;
  int autoCount = 0;
  BorderBoxOf(box, 100, 100, 16, 8, autoCount, margins);
  TBgPosition position;
  props.BackgroundPositionOf(16, 8, position);
  bool percent = false;
  props.TextIndentOf(percent);
  props.LineHeightOf(16);
  props.ZIndexOf();
  TAlignCode align = TAlignCode::None;
  props.VerticalAlignOf(align);
  TFloatKind side = TFloatKind::None;
  props.FloatOf(side);
  TClearKind clear = TClearKind::None;
  props.ClearOf(clear);
  props.ListStyleTypeOf();
  props.ListStyleImageOf();
  props.ColorOf();
  props.BackgroundColorOf();
  std::string url;
  props.BackgroundImageOf(url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string sheet(input.substr(0, nul));
  const std::string_view inlineText = nul == std::string_view::npos ? input : input.substr(nul + 1);

  TStyleFixture fixture;
  TTextStyleSource source(sheet);
  char current = '>';
  ParseStyleSheet(fixture.Styles, current, source, "http://host/base/");

  auto inlineProps = std::make_shared<TProperties>();
  ParseInlineStyle(inlineText, *inlineProps);

  for (const TElement& element : kElements) {
    const bool last = &element == &kElements[std::size(kElements) - 1];
    ReadValues(fixture.Push(element.Tag, element.Class, element.Id, element.Pseudo, last ? inlineProps : nullptr));
  }
  return 0;
}
