#pragma once
// The computed style of one element, or one rule of a style sheet.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "htmlview/style/box_values.h"
#include "htmlview/style/fonts.h"
#include "htmlview/style/layout_codes.h"
#include "htmlview/style/property_value.h"

class TStyleList;
class TPropertyStack;

// Font bits of ThtFontInfo::Style.
enum TFontStyleBit : std::uint8_t {
  fsBold = 1,
  fsItalic = 2,
  fsUnderline = 4,
  fsStrikeOut = 8,
};

// What a font is made from.
struct ThtFontInfo {
  std::string Name;
  double Size = 0;  // points
  std::uint8_t Style = 0;
  std::int32_t Color = 0;
  std::int32_t BackColor = NoColor;
  std::uint8_t Charset = 1;
};

// The fonts of the four link states: 0 link, 1 visited, 2 hover, 3 visited and hovered.
class TFontInfoArray {
 public:
  std::array<ThtFontInfo, 4> Ary;
  void CopyFontInfos(const TFontInfoArray& source) { Ary = source.Ary; }
};

class TProperties {
 public:
  TProperties();
  ~TProperties();
  TProperties(const TProperties&) = delete;
  TProperties& operator=(const TProperties&) = delete;

  std::optional<TMyFont> CachedFont;
  bool HasLinkFonts = false;
  std::string TagName;
  std::string ClassSel;
  std::string IdSel;
  std::string PseudoSel;
  std::string TitleText;
  // The element's parsed STYLE attribute, shared with the attribute list that
  // made it, so it stays alive as long as any element still refers to it.
  std::shared_ptr<TProperties> InlineProps;
  std::int32_t TextBackColor = NoColor;
  std::uint8_t Charset = 1;
  std::int32_t CodePage = 0;
  std::int32_t EmSize = 0;
  std::int32_t ExSize = 0;
  std::array<TPropValue, PropertyCount> Values;
  std::array<std::uint8_t, PropertyCount> SetFlags{};
  std::unique_ptr<TFontInfoArray> LinkFonts;
  std::uint32_t Serial;
  // Stands for what the set holds: a new number, never given before to any
  // set, with every change to its values and set flags, selectors, title,
  // charset, text background, em size or link fonts. Whatever changes a set
  // does it through the set's own functions or the cascade, which take a new
  // stamp (making the cached font alone is no change): two looks at sets
  // with the same stamp see the same set holding the same.
  std::uint64_t Stamp = NewStamp();
  void MarkChanged() { Stamp = NewStamp(); }

  // The state of a newly made set after InheritProps(parent), with a new
  // Serial, reusing what this set has allocated.
  void ResetAsChildOf(const TProperties& parent);
  // A new Serial: the set stands for another element now.
  void TakeNewSerial();

  // Copying.
  void CopyValues(const TProperties& source);
  void CopyDefaultProps(const TProperties& defaults);
  void InheritProps(const TProperties& parent);
  // Follows a new parent after out-of-order closing: values this element did
  // not set itself come from the parent by the same rows as InheritProps.
  // `stackIndex` is this entry's place in `stack` (needed to rebuild link fonts).
  void UpdateFromParent(const TProperties& parent, TStyleList* styles, TPropertyStack* stack,
                        int stackIndex);

  // Setting values.
  void SetPropertyText(int index, std::string_view text);
  void SetPropertyByName(std::string_view name, std::string_view text);
  static bool PropertyIndexOf(std::string_view name, int& index);
  // Stores a value from an HTML attribute unless a rule or an earlier
  // attribute already set this property.
  void AssignFromAttribute(const TPropValue& value, int index);
  void SetCharset(std::uint8_t charset);
  void AssignUTF8();
  void TakeBackgroundColor();

  // Fonts.
  std::unique_ptr<TMyFont> NewFont();
  // The element's font, made on first use (what NewFont copies).
  const TMyFont& CurrentFont();
  void GetFontInfo(ThtFontInfo& info) const;
  // The em size of the element's font, and half of it the ex size.
  void TakeEmSize(std::int32_t emSize) {
    if (emSize == EmSize && ExSize == emSize / 2) return;
    MarkChanged();
    EmSize = emSize;
    ExSize = emSize / 2;
  }
  void AssignLinkFonts(TFontInfoArray& target) const;
  // This entry is the A element at `stackIndex` of `stack`.
  void BuildLinkFonts(TStyleList& styles, TPropertyStack& stack, int stackIndex);

  // Readers.
  bool VerticalAlignOf(TAlignCode& code) const;
  bool FloatOf(TFloatKind& kind) const;
  bool ClearOf(TClearKind& kind) const;
  int ListStyleTypeOf() const;
  std::string ListStyleImageOf() const;
  TPositioning PositionOf() const;
  TVisibility VisibilityOf() const;
  int ZIndexOf() const;
  bool IsDisplayNone() const;
  int TextTransformOf() const;
  std::string FontVariantOf() const;
  void PageBreaksOf(bool& before, bool& after, bool& inside) const;
  int BorderStyleOf() const;
  std::int32_t BackgroundColorOf() const;
  std::int32_t ColorOf() const;
  // An inline element that needs a box drawn: a border style on any side or
  // a background colour of its own.
  bool HasInlineBorder() const;

  bool BackgroundImageOf(std::string& url) const;
  void BackgroundPositionOf(int emSize, int exSize, TBgPosition& pos) const;
  int LineHeightOf(int fontHeight) const;
  int TextIndentOf(bool& isPercent) const;
  void BoxValuesOf(TBoxProps& v) const;
  // The box a table cell takes from these values: BorderBoxOf at width 100
  // and height 0, its paddings then replaced by PaddingsOf; `percentWidth`
  // when the width is a percentage.
  void CellBoxOf(TBoxArray& m, bool& percentWidth) const;

 private:
  static std::uint64_t NewStamp() {
    static std::uint64_t last = 0;
    return ++last;
  }
};

// Stores `text` at `index` as the property table says (a colour as a number,
// border-style on all sides, ...), handing each value that changes to `put`.
using TPropertyPut = std::function<void(int index, TPropValue value)>;
void StorePropertyText(int index, std::string_view text, const TPropertyPut& put);

// Alignment code of an ALIGN attribute text: "top" 1, "middle", "absmiddle"
// or "center" 2, "baseline" 3, "bottom" 4, "left" 5, "right" 6, "justify" 7, else 0.
int AlignmentFromString(std::string_view text);
