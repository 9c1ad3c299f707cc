/*
 * Keeps the style values of an element in one table, `Values`, with a row for each property, and
 * turns them into the fonts, boxes and codes that layout asks for. A set first takes its parent's
 * rows. Style text then goes in through StorePropertyText and attributes through
 * AssignFromAttribute. Most rows keep their text, and the readers further down parse it when they
 * are called. SetFlags marks the rows an element holds as its own, which UpdateFromParent leaves
 * alone. Methods that write values call MarkChanged, and CellBoxOf relies on the stamp to know
 * that a set is the same as before.
 */
#include "htmlview/style/properties.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "htmlview/style/colors.h"
#include "htmlview/style/fonts.h"
#include "htmlview/style/property_stack.h"
#include "htmlview/style/style_list.h"
#include "htmlview/style/text_util.h"
#include "platform/text/case.h"
#include "platform/text/numbers.h"
#include "platform/text/rounding.h"

using namespace StyleProp;

// The position of a name is its row number: PropertyIndexOf returns it and callers index `Values`
// with it. The order must therefore follow the row constants, and a new name must go in at the
// place of its constant.
const std::array<const char*, PropertyCount> PropertyNames = {
    "font-family", "font-size", "font-style", "font-weight", "text-align", "text-decoration",
    "border-style", "color", "background-color", "border-color", "margin-top", "margin-right",
    "margin-bottom", "margin-left", "padding-top", "padding-right", "padding-bottom",
    "padding-left", "border-top-width", "border-right-width", "border-bottom-width",
    "border-left-width", "border-top-color", "border-right-color", "border-bottom-color",
    "border-left-color", "border-top-style", "border-right-style", "border-bottom-style",
    "border-left-style", "width", "height", "top", "left", "right", "bottom", "visibility", "line-height",
    "background-image", "background-position", "background-repeat", "background-attachment",
    "vertical-align", "position", "z-index", "list-style-type", "list-style-image", "float",
    "clear", "text-indent", "page-break-before", "page-break-after", "page-break-inside",
    "text-transform", "font-variant", "display"};

// ---- values ----

std::int32_t IntegerOf(const TPropValue& v, std::int32_t fallback) {
  // Only the two integer kinds are read here. Text and doubles give the fallback, even text such
  // as "12"; ConvertToInt is the one that parses.
  if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
  if (const auto* b = std::get_if<std::uint8_t>(&v)) return *b;
  return fallback;
}

// Text is tried as an integer first and as a float second, so "12" gives 12 and "2.5" gives 2 by
// rounding half to even. NaN and text that is no number give the fallback.
std::int32_t ConvertToInt(const TPropValue& v, std::int32_t fallback) {
  if (IsInteger(v)) return IntegerOf(v, fallback);
  if (const auto* d = std::get_if<double>(&v)) return std::isnan(*d) ? fallback : platform::text::RoundHalfEven(*d);
  if (const auto* s = std::get_if<std::string>(&v)) {
    int i = 0;
    if (platform::text::TryStrToInt(*s, i)) return i;
    double d = 0;
    if (platform::text::TryStrToFloat(*s, d) && !std::isnan(d)) return platform::text::RoundHalfEven(d);
  }
  return fallback;
}

// Keeps the fraction that ConvertToInt rounds away: the text "2.5" stays 2.5 here.
double ConvertToDouble(const TPropValue& v, double fallback) {
  if (IsInteger(v)) return IntegerOf(v, 0);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* s = std::get_if<std::string>(&v)) {
    double d = 0;
    if (platform::text::TryStrToFloat(*s, d)) return d;
  }
  return fallback;
}

// ---- construction and copying ----

namespace {

// Shared by all sets and raised before each use, so the first serial handed out is 1.
std::uint32_t g_serial = 0;

// The rows a child takes from its parent.
constexpr int kInheritedRows[] = {FontFamily,    FontSize,      FontStyle,      FontWeight,  TextAlign, TextDecoration,
                                  Color,         Visibility,    LineHeight,     VerticalAlign, ZIndex,  ListStyleType,
                                  ListStyleImage, TextIndent,   TextTransform,  FontVariant};
// The rows that are neither inherited nor box rows.
constexpr int kOwnRows[] = {BorderStyle,     BackgroundColor,      BorderColor,     BackgroundImage,
                            BackgroundPosition, BackgroundRepeat, BackgroundAttachment, Position,
                            Float,           Clear,                PageBreakBefore, PageBreakAfter,
                            PageBreakInside, Display};

// InheritProps writes the table group by group, so a row in no group would keep a stale value in a
// reused set. The sum is 16 inherited, 26 box and 14 own rows, 56 in all. Only the total is
// checked: a row listed twice would hide one left out.
static_assert(std::size(kInheritedRows) + std::size(kOwnRows) + (Bottom - MarginTop + 1) == PropertyCount,
              "every row is inherited, a box row or the element's own");

bool IsInheritedRow(int i) {
  return std::find(std::begin(kInheritedRows), std::end(kInheritedRows), i) != std::end(kInheritedRows);
}

// Needs the rows from MarginTop to Bottom to stay in one unbroken run: margins, paddings, the
// widths, colors and styles of the border sides, then size and offsets.
bool IsBoxRow(int i) { return i >= MarginTop && i <= Bottom; }

// Copies one value; one of the same kind is overwritten in place.
void CopyValue(TPropValue& to, const TPropValue& from) {
  // Assigning to the string already held lets it reuse its buffer, which matters because whole
  // tables are copied from parent to child.
  if (to.index() == from.index()) {
    if (const auto* s = std::get_if<std::string>(&from)) {
      std::get<std::string>(to) = *s;
      return;
    }
    if (const auto* n = std::get_if<std::int32_t>(&from)) {
      std::get<std::int32_t>(to) = *n;
      return;
    }
    if (const auto* b = std::get_if<std::uint8_t>(&from)) {
      std::get<std::uint8_t>(to) = *b;
      return;
    }
    if (const auto* d = std::get_if<double>(&from)) {
      std::get<double>(to) = *d;
      return;
    }
    return;  // both empty
  }
  // The kinds differ, so the old value is destroyed and one of the new kind takes its place.
  to = from;
}

// A parent's value taken by a child: everything below a SPAN, otherwise the
// inherited rows; box rows go back to "not set", the rest stays as it is.
void InheritRow(TProperties& child, const TProperties& parent, int i) {
  if (parent.TagName == "span" || IsInheritedRow(i))
    child.Values[i] = parent.Values[i];
  else if (IsBoxRow(i))
    child.Values[i] = NotSetMarker;
}

}  // namespace

// Box rows start with the NotSetMarker number and not as empty values, the same state InheritProps
// gives them, so readers see one form of "not set".
TProperties::TProperties() : Serial(++g_serial) {
  for (int i = MarginTop; i <= Bottom; ++i) Values[i] = NotSetMarker;
  Values[ZIndex] = std::uint8_t{0};
}

TProperties::~TProperties() = default;

// Makes a used set ready for another element. `parent` must be a different set, since the tag name
// is cleared before InheritProps reads the parent's. The link fonts are not touched here because
// InheritProps either refills or drops them.
void TProperties::ResetAsChildOf(const TProperties& parent) {
  CachedFont.reset();
  TagName.clear();
  ClassSel.clear();
  IdSel.clear();
  PseudoSel.clear();
  InlineProps.reset();
  SetFlags.fill(0);
  InheritProps(parent);
  // A new serial keeps the reused set from being taken for the element it stood for before.
  Serial = ++g_serial;
}

void TProperties::TakeNewSerial() { Serial = ++g_serial; }

// Copies the rows alone: flags, selector names, charset, em size and link fonts stay those of this
// set.
void TProperties::CopyValues(const TProperties& source) {
  MarkChanged();
  Values = source.Values;
}

void TProperties::CopyDefaultProps(const TProperties& defaults) {
  MarkChanged();
  Values = defaults.Values;
  SetCharset(defaults.Charset);
  TagName = "default";
}

void TProperties::InheritProps(const TProperties& parent) {
  MarkChanged();
  // Every row is written, so a set used before ends as a new one would.
  if (parent.TagName == "span") {
    // Below a span even box rows and own rows such as display come from the parent.
    Values = parent.Values;
  } else {
    for (int i : kInheritedRows) CopyValue(Values[i], parent.Values[i]);
    for (int i = MarginTop; i <= Bottom; ++i) {
      // A row that already holds a number is overwritten in place; one with text or another kind
      // is replaced by the marker as a number.
      if (auto* n = std::get_if<std::int32_t>(&Values[i])) *n = NotSetMarker;
      else Values[i] = NotSetMarker;
    }
    // Empties what the set's last use may have left, so that an old display of "none" cannot hide
    // the new element.
    for (int i : kOwnRows)
      if (!IsEmpty(Values[i])) Values[i] = std::monostate{};
  }
  TextBackColor = parent.TextBackColor;
  Charset = parent.Charset;
  CodePage = parent.CodePage;
  TitleText = parent.TitleText;
  HasLinkFonts = parent.HasLinkFonts;
  // The array is allocated once and refilled on reuse. It is copied and not shared, because
  // AssignFromAttribute changes the entries of one element only.
  if (HasLinkFonts && parent.LinkFonts) {
    if (!LinkFonts) LinkFonts = std::make_unique<TFontInfoArray>();
    LinkFonts->CopyFontInfos(*parent.LinkFonts);
  } else {
    LinkFonts.reset();
  }
  EmSize = parent.EmSize;
  // The height of an "ex" is taken as half an em, so an em of 16 gives 8.
  ExSize = EmSize / 2;
}

// Takes over a parent's changed values in a set that is already styled. Unlike InheritProps it
// spares the flagged rows and does not empty the element's own rows. `styles` and `stack` may be
// null, but then a link cannot rebuild its fonts and loses them.
void TProperties::UpdateFromParent(const TProperties& parent, TStyleList* styles,
                                   TPropertyStack* stack, int stackIndex) {
  MarkChanged();
  for (int i = 0; i < PropertyCount; ++i)
    if (!SetFlags[i]) InheritRow(*this, parent, i);
  // The cached font was made from the old rows, so it has to go even if the font rows turn out the
  // same.
  CachedFont.reset();
  if (!LinkFonts) return;
  // Three cases: inside a link the parent's fonts are copied, the link itself builds them anew
  // from the rules, and an element no longer within a link drops them.
  if (parent.HasLinkFonts && parent.LinkFonts) {
    LinkFonts->CopyFontInfos(*parent.LinkFonts);
  } else if (PseudoSel == "link" && styles && stack) {
    BuildLinkFonts(*styles, *stack, stackIndex);
  } else {
    LinkFonts.reset();
    HasLinkFonts = false;
  }
}

// ---- setting values ----

bool TProperties::PropertyIndexOf(std::string_view name, int& index) {
  // The match is exact, so names must come in lower case. `index` is left alone when nothing is
  // found.
  for (int i = 0; i < PropertyCount; ++i) {
    if (name == PropertyNames[i]) {
      index = i;
      return true;
    }
  }
  return false;
}

// Decides what form a property's text is stored in and hands each row to `put`, so the same rules
// serve any kind of target. One call may put several rows or none, and an index out of range is
// ignored. Keywords are compared as they stand, in lower case.
void StorePropertyText(int index, std::string_view text, const TPropertyPut& put) {
  if (index < 0 || index >= PropertyCount) return;
  std::int32_t color = 0;
  switch (index) {
    case BorderStyle:
      // The shorthand also writes the four sides, since the box code reads the sides and not the
      // shorthand row.
      for (int i : {BorderStyle, BorderTopStyle, BorderRightStyle, BorderBottomStyle, BorderLeftStyle})
        put(i, std::string(text));
      break;
    case Color:
      // A color that does not read becomes 0 here and NoColor for the background, so both replace
      // an inherited value. Unreadable border colors below leave their rows as they were.
      put(index, ParseColor(text, false, color) ? color : 0);
      break;
    case BackgroundColor:
      put(index, ParseColor(text, false, color) ? color : NoColor);
      break;
    case BorderColor:
      if (ParseColor(text, false, color))
        for (int i : {BorderColor, BorderLeftColor, BorderTopColor, BorderRightColor, BorderBottomColor})
          put(i, color);
      break;
    case BorderTopColor: case BorderRightColor: case BorderBottomColor: case BorderLeftColor:
      if (ParseColor(text, false, color)) put(index, color);
      break;
    case BorderTopStyle: case BorderRightStyle: case BorderBottomStyle: case BorderLeftStyle:
      put(index, std::string(text));
      // Passes a side's style on to the common row, so BorderStyleOf reports a border that only
      // one side has. "none" is not passed on, as it would wipe out the style another side has put
      // there.
      if (text != "none") put(BorderStyle, std::string(text));
      break;
    case Visibility:
      // The numbers are those of TVisibility. Other words put nothing, so the inherited visibility
      // stays.
      if (text == "visible") put(index, std::uint8_t{2});
      else if (text == "hidden") put(index, std::uint8_t{1});
      break;
    case TextTransform:
      // 1 is uppercase and 2 lowercase. Any other word stores 0, which ends a transform taken from
      // the parent.
      put(index, std::uint8_t(text == "uppercase" ? 1 : text == "lowercase" ? 2 : 0));
      break;
    case FontVariant:
      if (text == "small-caps" || text == "normal") put(index, std::string(text));
      break;
    default:
      // Lengths, URLs and most keywords stay as text. A length can only be worked out later, when
      // the em size and the base of a percentage are known.
      put(index, std::string(text));
      break;
  }
}

// Writes the values but not SetFlags: unless the flag is set elsewhere, the next UpdateFromParent
// replaces the row.
void TProperties::SetPropertyText(int index, std::string_view text) {
  MarkChanged();
  StorePropertyText(index, text, [this](int i, TPropValue v) { Values[i] = std::move(v); });
}

void TProperties::SetPropertyByName(std::string_view name, std::string_view text) {
  int index = 0;
  if (PropertyIndexOf(name, index)) SetPropertyText(index, text);
}

// A row that is already flagged wins over the attribute, and the flag set here makes the first
// attribute win over later ones.
void TProperties::AssignFromAttribute(const TPropValue& value, int index) {
  if (index < 0 || index >= PropertyCount || SetFlags[index]) return;
  MarkChanged();
  Values[index] = value;
  SetFlags[index] = 1;
  if (!HasLinkFonts || !LinkFonts) return;
  // The link fonts were worked out earlier, so the new value has to be written into each link
  // state as well. A size or color that does not convert leaves the state's old one.
  for (ThtFontInfo& info : LinkFonts->Ary) {
    if (index == FontFamily) info.Name = TextOf(value);
    else if (index == FontSize) info.Size = ConvertToDouble(value, info.Size);
    else if (index == Color) info.Color = ConvertToInt(value, info.Color);
  }
}

void TProperties::AssignUTF8() {
  MarkChanged();
  CodePage = 65001;
  Charset = 0;
}

// Only a background flagged as this element's own is taken. Otherwise TextBackColor stays what
// InheritProps copied from the parent.
void TProperties::TakeBackgroundColor() {
  MarkChanged();
  if (IsInteger(Values[BackgroundColor]) && SetFlags[BackgroundColor])
    TextBackColor = IntegerOf(Values[BackgroundColor], NoColor);
}

void TProperties::AssignLinkFonts(TFontInfoArray& target) const {
  if (LinkFonts) target.CopyFontInfos(*LinkFonts);
}

// ---- fonts of the element and of its link states ----

void TProperties::GetFontInfo(ThtFontInfo& info) const {
  info.BackColor = TextBackColor;
  info.Color = ConvertToInt(Values[Color], 0);
  info.Charset = Charset;
  info.Size = ConvertToDouble(Values[FontSize], 0);
  info.Style = 0;
  const TPropValue& weight = Values[FontWeight];
  // The word is searched for within the text, so "bolder" counts too. Numeric weights are bold
  // from 600 up: "700" is, "500" is not.
  if (Contains(TextOf(weight), "bold") || ConvertToInt(weight, 0) >= 600) info.Style |= fsBold;
  const std::string& style = TextOf(Values[FontStyle]);
  if (style == "italic" || style == "oblique") info.Style |= fsItalic;
  const std::string& decoration = TextOf(Values[TextDecoration]);
  if (decoration == "underline") info.Style |= fsUnderline;
  else if (decoration == "line-through") info.Style |= fsStrikeOut;
  std::string name = FirstInstalledFont(TextOf(Values[FontFamily]));
  // With no installed font in the list, `info` keeps the name it came with.
  if (!name.empty()) info.Name = name;
}

namespace {

// Inserts a link-state entry at `index`, derived from the entry below it and
// styled for `state`; returns it.
TProperties* PushLinkState(const TProperties& link, TStyleList& styles, TPropertyStack& stack,
                           int index, const std::string& state) {
  // The entry at `index - 1` must exist, as the new one inherits from it. It is inserted before
  // CombineStyles runs, which is given the stack and this index. The caller has to remove the
  // entry again.
  TProperties* entry = stack.Insert(index, stack.NewChildEntry(*stack.At(index - 1)));
  CombineStyles(*entry, &styles, &stack, index, link.TagName, link.ClassSel, link.IdSel, state,
                link.TitleText, link.InlineProps);
  // Comes after the rules are combined, so that a background given for this state reaches the
  // BackColor that GetFontInfo reads.
  entry->TakeBackgroundColor();
  return entry;
}

}  // namespace

// Fills the four fonts of a link: entry 0 is the plain link, 1 visited, 2 hovered, 3 visited and
// hovered. The last three come from entries pushed above `stackIndex` for a moment, and the stack
// is left as it was found.
void TProperties::BuildLinkFonts(TStyleList& styles, TPropertyStack& stack, int stackIndex) {
  MarkChanged();
  if (!LinkFonts) LinkFonts = std::make_unique<TFontInfoArray>();
  TakeBackgroundColor();
  // The plain state is always computed here; only the other three are kept for reuse.
  GetFontInfo(LinkFonts->Ary[0]);
  // The three states come from the link's values and the rules alone, so
  // a link in the same setting as one before takes that one's fonts (not
  // with a style of its own, which no other link shares).
  std::optional<TStyleList::TLinkStateKey> key;
  if (!InlineProps) {
    const TProperties& base = *stack.At(stackIndex);  // what the states inherit
    const double defaultSize = DefaultFontSize();
    const auto matches = [&](const TStyleList::TLinkStateKey& kept) {
      if (kept.TextBackColor != base.TextBackColor || kept.Charset != base.Charset || kept.CodePage != base.CodePage ||
          kept.EmSize != base.EmSize || kept.DefaultSize != defaultSize || kept.Tag != TagName ||
          kept.Class != ClassSel || kept.Id != IdSel || kept.Ancestors.size() != static_cast<std::size_t>(stackIndex))
        return false;
      // Entry 0 is not part of the key, so positions shift by one: with a stackIndex of 3, entries
      // 1 to 3 are compared with ancestors 0 to 2. They count because a rule may depend on the
      // elements around the link.
      for (int i = 1; i <= stackIndex; ++i) {
        const TProperties* entry = stack.At(i);
        const auto& ancestor = kept.Ancestors[static_cast<std::size_t>(i - 1)];
        if (ancestor[0] != entry->TagName || ancestor[1] != entry->ClassSel || ancestor[2] != entry->IdSel ||
            ancestor[3] != entry->PseudoSel)
          return false;
      }
      // The full table is the longest comparison, so it comes after the cheaper ones have passed.
      return kept.Values == base.Values;
    };
    if (const TStyleList::TLinkStateFonts* kept = styles.FindLinkStateFonts(matches)) {
      std::copy(kept->begin(), kept->end(), LinkFonts->Ary.begin() + 1);
      return;
    }
    key.emplace(TStyleList::TLinkStateKey{base.Values, base.TextBackColor, base.Charset, base.CodePage, base.EmSize,
                                          defaultSize, TagName, ClassSel, IdSel, {}});
    for (int i = 1; i <= stackIndex; ++i) {
      const TProperties* entry = stack.At(i);
      key->Ancestors.push_back({entry->TagName, entry->ClassSel, entry->IdSel, entry->PseudoSel});
    }
  }
  // Visited, then visited and hovered on top of it.
  PushLinkState(*this, styles, stack, stackIndex + 1, "visited")->GetFontInfo(LinkFonts->Ary[1]);
  // Placed one higher, so that it inherits from the visited entry and not from the link.
  PushLinkState(*this, styles, stack, stackIndex + 2, "hover")->GetFontInfo(LinkFonts->Ary[3]);
  // The upper entry goes first, while both indices still name the entries pushed above. The
  // visited one must go too, or the plain hover state below would inherit from it.
  stack.Remove(stackIndex + 2);
  stack.Remove(stackIndex + 1);
  // Hovered on top of the plain link.
  PushLinkState(*this, styles, stack, stackIndex + 1, "hover")->GetFontInfo(LinkFonts->Ary[2]);
  stack.Remove(stackIndex + 1);
  // The order visited, hovered, both is the one the copy from `kept` expects. A link with its own
  // inline style has no key and is not kept.
  if (key) styles.KeepLinkStateFonts(std::move(*key), {LinkFonts->Ary[1], LinkFonts->Ary[2], LinkFonts->Ary[3]});
}

// ---- readers ----

bool TProperties::VerticalAlignOf(TAlignCode& code) const {
  // `code` is written only when the result is true, so a caller's default survives a length or an
  // unknown word. FloatOf and ClearOf work the same way.
  const TPropValue& v = Values[VerticalAlign];
  if (!IsText(v)) return false;
  const std::string& s = TextOf(v);
  if (s == "top" || s == "text-top") code = TAlignCode::Top;
  else if (s == "middle") code = TAlignCode::Middle;
  else if (s == "baseline") code = TAlignCode::Baseline;
  else if (s == "bottom") code = TAlignCode::Bottom;
  else if (s == "sub") code = TAlignCode::Sub;
  else if (s == "super") code = TAlignCode::Super;
  else return false;
  return true;
}

// "none" returns true with TFloatKind::None: an explicit "none" differs from no usable value,
// which returns false.
bool TProperties::FloatOf(TFloatKind& kind) const {
  const std::string& s = TextOf(Values[Float]);
  if (s == "left") kind = TFloatKind::Left;
  else if (s == "right") kind = TFloatKind::Right;
  else if (s == "none") kind = TFloatKind::None;
  else return false;
  return true;
}

bool TProperties::ClearOf(TClearKind& kind) const {
  const std::string& s = TextOf(Values[Clear]);
  if (s == "none") kind = TClearKind::None;
  else if (s == "left") kind = TClearKind::Left;
  else if (s == "right") kind = TClearKind::Right;
  else if (s == "both") kind = TClearKind::Both;
  else return false;
  return true;
}

int TProperties::ListStyleTypeOf() const {
  // The position in this list is the code returned, "decimal" being 2, so the order must not
  // change. Unknown words and values that are not text share 0 with "blank".
  static constexpr std::string_view names[] = {"blank",       "circle",      "decimal", "disc",
                                               "lower-alpha", "lower-roman", "none",    "square",
                                               "upper-alpha", "upper-roman"};
  const TPropValue& v = Values[ListStyleType];
  if (!IsText(v)) return 0;
  for (int i = 0; i < 10; ++i)
    if (TextOf(v) == names[i]) return i;
  return 0;
}

std::string TProperties::ListStyleImageOf() const { return UrlFromValue(Values[ListStyleImage]); }

TPositioning TProperties::PositionOf() const {
  // Every other word, "fixed" included, counts as static.
  const std::string& s = TextOf(Values[Position]);
  return s == "absolute"   ? TPositioning::Absolute
         : s == "relative" ? TPositioning::Relative
                           : TPositioning::Static;
}

// Only a stored 1 hides the block; a row that was never set reads as visible.
TVisibility TProperties::VisibilityOf() const {
  // The value is stored as 1 (hidden) or 2 (visible).
  return IsInteger(Values[Visibility]) && IntegerOf(Values[Visibility], 0) == 1 ? TVisibility::Hidden
                                                                                : TVisibility::Visible;
}

int TProperties::ZIndexOf() const {
  // Small enough that ten times it still fits in 32 bits.
  constexpr int limit = 214748364;
  const TPropValue& v = Values[ZIndex];
  if (const auto* d = std::get_if<double>(&v)) {
    if (std::isnan(*d)) return 0;
    // Clamped before rounding, because a double beyond the integer range has no int to round to.
    return platform::text::RoundHalfEven(std::clamp(*d, -double(limit), double(limit)));
  }
  if (IsText(v)) {
    std::string_view s = TrimBlanks(TextOf(v));
    std::int64_t n = 0;
    // Parsed in 64 bits and then clamped, so "3000000000" becomes 214748364. The parse must use up
    // the whole text; anything else, such as "2.5", goes on to ConvertToInt.
    if (!s.empty() && platform::text::ParseIntPrefix(s, n) == s.size())
      return platform::text::ClampMagnitude(n, limit);
  }
  return platform::text::ClampMagnitude(ConvertToInt(v, 0), limit);
}

bool TProperties::IsDisplayNone() const { return TextOf(Values[Display]) == "none"; }

int TProperties::TextTransformOf() const {
  int n = ConvertToInt(Values[TextTransform], 0);
  // A number outside the three known codes reads as no transform.
  return n >= 0 && n <= 2 ? n : 0;
}

std::string TProperties::FontVariantOf() const {
  return IsText(Values[FontVariant]) ? TextOf(Values[FontVariant]) : "normal";
}

void TProperties::PageBreaksOf(bool& before, bool& after, bool& inside) const {
  before = TextOf(Values[PageBreakBefore]) == "always";
  after = TextOf(Values[PageBreakAfter]) == "always";
  inside = TextOf(Values[PageBreakInside]) == "avoid";
}

int TProperties::BorderStyleOf() const {
  return IsText(Values[BorderStyle]) ? BorderStyleFromString(TextOf(Values[BorderStyle])) : 0;
}

std::int32_t TProperties::BackgroundColorOf() const {
  // Without the flag the color may only have come down from a parent, as it does below a span, so
  // it is not reported. ColorOf does the same, while GetFontInfo uses the inherited text color
  // too.
  return SetFlags[BackgroundColor] ? ConvertToInt(Values[BackgroundColor], NoColor) : NoColor;
}

std::int32_t TProperties::ColorOf() const {
  return SetFlags[Color] ? ConvertToInt(Values[Color], NoColor) : NoColor;
}

bool TProperties::HasInlineBorder() const {
  // A background of the element's own is enough for true, even with no border style at all.
  if (BackgroundColorOf() != NoColor) return true;
  for (int i : {BorderStyle, BorderTopStyle, BorderRightStyle, BorderBottomStyle, BorderLeftStyle})
    if (SetFlags[i] && IsText(Values[i]) && BorderStyleFromString(TextOf(Values[i])) != 0)
      return true;
  return false;
}

bool TProperties::BackgroundImageOf(std::string& url) const {
  const TPropValue& v = Values[BackgroundImage];
  if (!IsText(v)) return false;
  // "none" is an answer of its own: true with an empty URL. False means that no image was named.
  if (TextOf(v) == "none") {
    url.clear();
    return true;
  }
  url = UrlFromValue(v);
  return !url.empty();
}

// Entry 0 of `pos` is the horizontal axis and entry 1 the vertical one. `target` is the axis the
// next token goes to, unless a keyword names its axis itself.
void TProperties::BackgroundPositionOf(int emSize, int exSize, TBgPosition& pos) const {
  pos = {};
  const TPropValue& v = Values[BackgroundPosition];
  if (IsText(v)) {
    std::string_view text = TrimBlanks(TextOf(v));
    std::string_view tokens[2];
    int count = 1;
    std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) {
      tokens[0] = text;
    } else {
      tokens[0] = text.substr(0, blank);
      // Everything after the first blank is the second token, so `target` never passes 1 while a
      // token is being stored.
      tokens[1] = TrimBlanks(text.substr(blank + 1));
      count = 2;
    }
    int target = 0;
    for (int t = 0; t < count; ++t) {
      std::string_view token = tokens[t];
      if (token == "center") {
        pos[target].Kind = bpCenter;
      } else if (Contains(token, "%")) {
        pos[target].Kind = bpPercent;
        // With a base of 100 the stored value is the percentage itself: 25 for "25%".
        pos[target].Value = ConvertLength(token, false, 100, emSize, exSize, 0);
      } else if (token == "left" || token == "right") {
        // A horizontal word in second place shows that the first token was vertical. For "center
        // left", the center moves to entry 1 and left takes entry 0.
        if (target == 1) pos[1] = pos[0];
        pos[0].Kind = token == "left" ? bpLeft : bpRight;
      } else if (token == "top" || token == "bottom") {
        pos[1].Kind = token == "top" ? bpTop : bpBottom;
        // `target` stays 0, so in "top left" the second word still lands on the horizontal axis.
        if (target == 0) continue;  // the next token is horizontal again
      } else {
        pos[target].Kind = bpDim;
        pos[target].Value = ConvertLength(token, false, 100, emSize, exSize, 0);
      }
      ++target;
    }
    // A single token leaves the other axis centered. After "left" `target` is 1 and the vertical
    // axis is filled; after "top" it is still 0 and the horizontal one is.
    if (count == 1) pos[target == 1 ? 1 : 0].Kind = bpCenter;
  } else {
    for (TBgPosEntry& e : pos) {
      e.Kind = bpDim;
      e.Value = 0;
    }
  }
  pos[0].Repeat = pos[1].Repeat = true;
  const std::string& repeat = TextOf(Values[BackgroundRepeat]);
  // Each word switches off the axis it does not name: "repeat-x" stops the vertical repeat.
  if (repeat == "no-repeat") pos[0].Repeat = pos[1].Repeat = false;
  else if (repeat == "repeat-x") pos[1].Repeat = false;
  else if (repeat == "repeat-y") pos[0].Repeat = false;
  bool fixed = TextOf(Values[BackgroundAttachment]) == "fixed";
  pos[0].Fixed = pos[1].Fixed = fixed;
}

// Returns -1 when the line is to use the height of its font.
int TProperties::LineHeightOf(int fontHeight) const {
  const TPropValue& v = Values[LineHeight];
  if (!IsText(v)) return -1;
  double factor = 0;
  int height = 0;
  if (platform::text::TryStrToFloat(TextOf(v), factor)) {
    // A bare number is a factor of the font height: "1.5" with a height of 16 gives 24. NaN leaves
    // the height at 0 and so ends as -1.
    const double px = factor * fontHeight;
    if (!std::isnan(px))
      height = platform::text::RoundHalfEven(std::clamp(px, -double(MaxLengthPixels), double(MaxLengthPixels)));
  } else {
    height = ConvertLength(TextOf(v), true, EmSize, EmSize, ExSize, 0);
  }
  // "normal", "inherit", a value that does not read and one of no height
  // would pile the lines onto one another: the line takes its font's height.
  return height > 0 ? height : -1;
}

int TProperties::TextIndentOf(bool& isPercent) const {
  isPercent = false;
  const TPropValue& v = Values[TextIndent];
  if (!IsText(v)) return 0;
  const std::string& s = TextOf(v);
  if (Contains(s, "%")) {
    // The width the percentage refers to is not known here, so the bare percentage is returned and
    // the caller must apply it.
    isPercent = true;
    return ConvertLength(s, false, 100, EmSize, ExSize, 0);
  }
  return ConvertLength(s, false, 0, EmSize, ExSize, 0);
}

void TProperties::BoxValuesOf(TBoxProps& v) const {
  // Relies on the rows from BackgroundColor to Bottom being consecutive. The styles of the four
  // sides become numeric codes; other rows are passed on as stored, lengths still as text.
  for (int i = BackgroundColor; i <= Bottom; ++i) {
    if (i >= BorderTopStyle && i <= BorderLeftStyle)
      v[i] = std::uint8_t(IsText(Values[i]) ? BorderStyleFromString(TextOf(Values[i])) : 0);
    else
      v[i] = Values[i];
  }
}

void TProperties::CellBoxOf(TBoxArray& m, bool& percentWidth) const {
  // The cells of a table mostly share their box values: the last answer is
  // kept with the values it came from (and the stamp of the set that had
  // them) and given again while they match.
  struct TKept {
    bool Valid = false;
    std::uint64_t Stamp = 0;
    std::array<TPropValue, BoxRowCount> Values;
    std::int32_t EmSize = 0, ExSize = 0;
    TBoxArray Box;
    bool PercentWidth = false;
  };
  // One answer per thread, so no lock is needed.
  thread_local TKept kept;
  const auto first = Values.begin() + BackgroundColor;
  const auto last = Values.begin() + Bottom + 1;
  // An equal stamp settles it without comparing rows. Otherwise the rows must match and the em and
  // ex sizes too, since the same "2em" gives another box at another size.
  if (kept.Valid && (kept.Stamp == Stamp || (kept.EmSize == EmSize && kept.ExSize == ExSize &&
                                               SameRows(&*first, kept.Values.data(), kept.Values.size())))) {
    // Taking over this set's stamp lets its next call match at once.
    kept.Stamp = Stamp;
    m = kept.Box;
    percentWidth = kept.PercentWidth;
    return;
  }
  TBoxProps box;
  BoxValuesOf(box);
  // Read from the text, before the width is turned into a number.
  percentWidth = IsText(box[Width]) && TextOf(box[Width]).find('%') != std::string::npos;
  int autoCount = 0;
  BorderBoxOf(box, 100, 0, EmSize, ExSize, autoCount, m);
  PaddingsOf(box, EmSize, ExSize, m);
  kept.Valid = true;
  kept.Stamp = Stamp;
  std::copy(first, last, kept.Values.begin());
  kept.EmSize = EmSize;
  kept.ExSize = ExSize;
  kept.Box = m;
  kept.PercentWidth = percentWidth;
}

// Lower-cases the text first, so "LEFT" and "left" are equal. Results 1 to 6 agree with
// TAlignCode, where "left" and "right" are the floats 5 and 6. 7 has no counterpart there, and 0
// stands for unknown or empty text.
int AlignmentFromString(std::string_view text) {
  std::string s = platform::text::AsciiLowerCase(text);
  if (s == "top") return 1;
  if (s == "middle" || s == "absmiddle" || s == "center") return 2;
  if (s == "baseline") return 3;
  if (s == "bottom") return 4;
  if (s == "left") return 5;
  if (s == "right") return 6;
  if (s == "justify") return 7;
  return 0;
}
