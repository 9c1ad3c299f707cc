/*
 * Turns TABLE attributes and style into box values, then settles how wide a table box is and where
 * it stands. The constructors fix what does not depend on room: alignment, float side, border, and
 * a width kept as pixels or permille. At layout the room between floats goes to
 * ResolveContentWidth, which passes a width to the table through GivenWidth before asking for its
 * range. With a caption, the outer box resolves first and leaves its result in GivenWidth, and the
 * inner box then takes that over. Painting repeats the sideways shift that layout stored.
 */
#include "htmlview/tables/table_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "htmlview/images/border_drawing.h"
#include "htmlview/objects/image_object.h"
#include "htmlview/parse/symbols.h"
#include "htmlview/style/colors.h"
#include "htmlview/style/properties.h"
#include "htmlview/tables/html_table.h"
#include "htmlview/tree/document.h"
#include "htmlview/util/attributes.h"
#include "platform/gfx/canvas.h"
#include "platform/text/case.h"
#include "platform/text/rounding.h"

using platform::gfx::Canvas;
using platform::gfx::Rect;
using namespace StyleProp;

namespace {

// A property counts as unset both when it is empty and when it holds the integer NotSetMarker.
bool ValueIsSet(const TPropValue& v) { return !IsEmpty(v) && !(IsInteger(v) && IntegerOf(v, 0) == NotSetMarker); }

// a * b / c rounded half away from zero, -1 for c = 0.
int MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (c == 0) return -1;
  // The product is formed in 64 bits, so a large width times a permille does not overflow an int.
  const std::int64_t p = a * b;
  // Works on magnitudes and puts the sign back afterwards: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5
  // * 1 / 2 gives -3.
  const std::int64_t q = (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
  return platform::text::SaturateToInt((p < 0) != (c < 0) ? -q : q);
}

// The markers are ordinary ints, so they must become 0 before a margin enters a sum.
int AutoAsZero(int value) { return value == AutoMarker || value == NotSetMarker ? 0 : value; }

// ALIGN of a table box: CENTER centres it; LEFT and RIGHT make it float when
// nothing made it float yet.
void ApplyTableAlign(const TAttributeList* attributes, TJustify& justify, TFloatKind& floatKind) {
  const TAttribute* a = attributes ? attributes->FindAttribute(AlignSy) : nullptr;
  if (!a) return;
  const std::string v = platform::text::AsciiUpperCase(a->Text);
  // CENTER leaves the float kind alone, so a box that already floats stays a float. Any value
  // other than the three known ones changes nothing.
  if (v == "CENTER")
    justify = TJustify::Center;
  else if (floatKind == TFloatKind::None)
    floatKind = v == "LEFT" ? TFloatKind::Left : v == "RIGHT" ? TFloatKind::Right : TFloatKind::None;
}

}  // namespace

// --- the table box -----------------------------------------------------------------

TTableBlock::TTableBlock(TSectionList* document, TAttributeList* attributes, ThtmlTable* table,
                         TCellBasic* parentCell, const TProperties& props)
    : TBlock(document, attributes, parentCell, props, false, true), Table(table) {
  if (attributes) {
    for (const auto& owned : *attributes) {
      const TAttribute& a = *owned;
      switch (a.Which) {
        case AlignSy: ApplyTableAlign(attributes, Justify, FloatKind); break;
        // The parse stands left of the ||, so it runs for each BGCOLOR, and a failed one does not
        // clear a flag set earlier.
        case BGColorSy: HasBgColorAttr = ParseColor(a.Text, false, BgColorAttr) || HasBgColorAttr; break;
        case BackgroundSy:
          // The attribute's picture is used only while the box has no background image yet.
          if (!BackgroundImage() && !a.Text.empty()) {
            SetBackgroundPicture(a.Text, kTiledBackground);
          }
          break;
        case WidthSy:
          if (a.Text.find('%') == std::string::npos) {
            // A negative or zero width stays in WidthAttr; the layout code treats it as no width
            // given.
            WidthAttr = std::clamp(a.Value, -MaxLengthPixels, MaxLengthPixels);
          } else {
            WidthIsPercent = true;
            // Percentages are kept as permille, so 50% becomes 500. Outside 1 to 100 WidthAttr
            // keeps its value, which is 0 by default and leads to the natural width.
            if (a.Value >= 1 && a.Value <= 100) WidthAttr = a.Value * 10;
          }
          break;
        case HeightSy:
          // A height from the style wins over the attribute. A percentage is stored as text with
          // its sign, pixels as an integer.
          if (!ValueIsSet(BoxProps()[Height])) {
            if (a.Text.find('%') != std::string::npos)
              SetBoxProp(Height, TPropValue{std::to_string(std::clamp(a.Value, 0, 100)) + "%"});
            else
              SetBoxProp(Height, TPropValue{std::int32_t{std::clamp(a.Value, 0, MaxLengthPixels)}});
          }
          break;
        // Negative spaces count by their size. INT32_MIN has no positive counterpart, so abs would
        // overflow on it; it is mapped to INT32_MAX and then cut to the bound.
        case HSpaceSy: HSpace = std::min(kMaxTableHSpace, a.Value == INT32_MIN ? INT32_MAX : std::abs(a.Value)); break;
        case VSpaceSy: VSpace = std::min(kMaxTableVSpace, a.Value == INT32_MIN ? INT32_MAX : std::abs(a.Value)); break;
        default: break;
      }
    }
  }
  // The table's own BORDER draws a raised 3-D frame unless a style gives borders.
  bool cssBorder = false;
  // Relies on the four border style indices being consecutive, as do the loops over widths and
  // styles below.
  for (int i = BorderTopStyle; i <= BorderLeftStyle; ++i) cssBorder = cssBorder || IntegerOf(BoxProps()[i], 0) != 0;
  if (table && table->BorderAttr > 0 && !cssBorder) {
    // Edits a copy and puts it back as a whole. This has to precede ResolveBox below, so that the
    // resolved box includes the frame.
    TBoxProps values = BoxProps();
    for (int i = BorderTopWidth; i <= BorderLeftWidth; ++i) values[i] = TPropValue{std::int32_t{table->BorderAttr}};
    for (int i = BorderTopStyle; i <= BorderLeftStyle; ++i) values[i] = TPropValue{std::uint8_t{bssOutset}};
    ReplaceBoxProps(values);
    BorderStyle = bssOutset;
    Border3D = true;
  }
  // A style width beats the attribute.
  int autoCount = 0;
  // With a reference width of 100 a percentage resolves to its own number: a style width of 60%
  // gives 60, which becomes 600 permille below.
  ResolveBox(100, 0, autoCount);
  const int styleWidth = Box[Width];
  if (styleWidth > 0 && styleWidth != AutoMarker) {
    if (IsText(BoxProps()[Width]) && TextOf(BoxProps()[Width]).find('%') != std::string::npos) {
      WidthIsPercent = true;
      WidthAttr = std::min(1000, styleWidth * 10);
    } else {
      WidthIsPercent = false;
      WidthAttr = styleWidth;
      // WidthAttr keeps the outer width while the Width property gets the content width: 200 with
      // 10 of padding and border is stored as 200 and 190.
      SetBoxProp(Width, TPropValue{std::int32_t{std::max(0, styleWidth - PaddingAndBorder())}});
    }
  }
  CollapseMargins(parentCell);
  if (Table) Table->IsFloat = FloatKind != TFloatKind::None;
  // A float is raised to layer 1 unless it already has a layer of its own.
  if (FloatKind != TFloatKind::None && ZLayer == 0) ZLayer = 1;
}

int TTableBlock::LayOut(Canvas& canvas, int x, int y, int refX, int refY, int availWidth, int availHeight,
                        IndentManager& floats, int& maxWidth, int& curPos) {
  // Cleared first, so a box that floats does not keep a shift from an earlier layout.
  FloatShift = 0;
  if (FloatKind == TFloatKind::None) {
    // Squeezes an unfloated box between the floats at y. With x 10, room 500 and float edges at 60
    // and 400, left is 60, the shift 50 and the width min(510, 400) - 60 = 340.
    const int left = std::max(x, floats.LeftEdgeAt(y));
    FloatShift = left - x;
    const int width = std::min(x + availWidth, floats.RightEdgeAt(y)) - left;
    return TBlock::LayOut(canvas, left, y, refX, refY, width, availHeight, floats, maxWidth, curPos);
  }
  return TBlock::LayOut(canvas, x, y, refX, refY, availWidth, availHeight, floats, maxWidth, curPos);
}

int TTableBlock::PaintContent(Canvas& canvas, const Rect& clip, IndentManager& floats, int x, int refX, int refY) {
  // Paint receives the unshifted x, so the shift from the layout is added here, and likewise in
  // TakePaintPlace; the two must agree.
  return TBlock::PaintContent(canvas, clip, floats, x + FloatShift, refX, refY);
}

bool TTableBlock::TakePaintPlace(const Rect& clip, int x, int refX, int refY) {
  return TBlock::TakePaintPlace(clip, x + FloatShift, refX, refY);
}

void TTableBlock::WidthRange(Canvas& canvas, int& minWidth, int& maxWidth) {
  // A percentage counts as no given width, because the room it refers to is not known in a width
  // query.
  const int given = WidthIsPercent ? 0 : std::max(0, WidthAttr - PaddingAndBorder());
  // Must be set before the base class measures, since the table reads it while computing its
  // range.
  if (Table) Table->GivenWidth = given;
  TBlock::WidthRange(canvas, minWidth, maxWidth);
  // A pixel width pins both ends of the range but never below the content's minimum: given 290
  // with a minimum of 320 yields 320 for both.
  if (given > 0) minWidth = maxWidth = std::max(minWidth, given);
}

int TTableBlock::ResolveContentWidth(Canvas& canvas, int availWidth, int, int) {
  // Beside a caption the outer box carries the margins, so this box must not add them again.
  if (HasCaption) {
    Box[MarginLeft] = Box[MarginRight] = 0;
  } else {
    // Auto margins become 0 so they can be summed below and still pass the test for centring.
    for (int i : {MarginLeft, MarginRight})
      if (Box[i] == AutoMarker) Box[i] = 0;
    // HSPACE and VSPACE apply to floats only, and only on sides whose margin is 0.
    if (FloatKind != TFloatKind::None) {
      if (Box[MarginLeft] == 0) Box[MarginLeft] = HSpace;
      if (Box[MarginRight] == 0) Box[MarginRight] = HSpace;
      if (Box[MarginTop] == 0) Box[MarginTop] = VSpace;
      if (Box[MarginBottom] == 0) Box[MarginBottom] = VSpace;
    }
  }
  if (HasBgColorAttr && Box[BackgroundColor] == NoColor) Box[BackgroundColor] = BgColorAttr;
  if (Table) {
    // The table gets no background colour of its own when the box has a picture, which its fill
    // would otherwise cover.
    Table->HasBgColor = Box[BackgroundColor] != NoColor && !BackgroundImage();
    Table->BgColor = Box[BackgroundColor];
  }
  const int ls = Box[MarginLeft] + Box[PaddingLeft] + Box[BorderLeftWidth];
  const int rs = Box[MarginRight] + Box[PaddingRight] + Box[BorderRightWidth];
  if (!Table) return 0;
  // Drops the width of an earlier layout. With a caption the value is kept, because the outer box
  // has just computed it, already without padding and border.
  if (!HasCaption) Table->GivenWidth = 0;
  int width = 0;
  if (HasCaption && Table->GivenWidth > 0) {
    width = Table->GivenWidth;
  } else if (WidthAttr <= 0 || HasCaption) {
    // Also a table without a width beside its caption: its natural width
    // in the room its caption box gives it, not no width at all.
    int mn = 0, mx = 0;
    Table->WidthRange(canvas, mn, mx);
    // Takes the maximum if it fits, else the room, but never less than the minimum. With room 480
    // and a maximum of 700, a minimum of 100 gives 480 and a minimum of 600 gives 600, which
    // overflows.
    width = mx <= availWidth - ls - rs ? mx : std::max(mn, availWidth - ls - rs);
  } else {
    // A percentage covers margins too, while pixels cover only padding and border: 50% of 800 with
    // 20 at the sides leaves 380.
    const int w = WidthIsPercent ? MulDiv(availWidth, WidthAttr, 1000) - ls - rs : WidthAttr - PaddingAndBorder();
    Table->GivenWidth = w;
    int mn = 0, mx = 0;
    Table->WidthRange(canvas, mn, mx);
    width = std::max(mn, w);
    // The table must lay out with the final width, which its minimum may have raised above the one
    // asked for.
    Table->GivenWidth = width;
  }
  Box[Width] = width;
  // Alignment works through the left margin and only when both side margins are 0: a spare of 200
  // gives a centred box a left margin of 100.
  if (Box[MarginLeft] == 0 && Box[MarginRight] == 0 && width + ls + rs < availWidth) {
    const int spare = availWidth - width - ls - rs;
    if (Justify == TJustify::Center) Box[MarginLeft] = spare / 2;
    else if (Justify == TJustify::Right) Box[MarginLeft] = spare;
  }
  return width;
}

void TTableBlock::PaintBorders(Canvas& canvas, const Rect& outer, const Rect& inner) {
  if (!Border3D || !Table) {
    TBlock::PaintBorders(canvas, outer, inner);
    return;
  }
  (void)outer;
  // One edge colour differing from its default is enough to draw with both of the table's colours;
  // otherwise the shades derive from the document background, or white without a document.
  if (Table->LightEdgeColor == kDefaultLightEdge && Table->DarkEdgeColor == kDefaultDarkEdge)
    PaintTableBorder3D(static_cast<platform::gfx::Color>(Document ? Document->BackgroundColor : 0xFFFFFF), canvas,
                       inner.Left - 1, inner.Top - 1, inner.Right, inner.Bottom, Table->BorderAttr, true);
  else
    Paint3DBorder(canvas, inner.Left - 1, inner.Top - 1, inner.Right, inner.Bottom, Table->BorderAttr, true,
                  Table->DarkEdgeColor, Table->LightEdgeColor);
}

void TTableBlock::CollectSections() {
  // The table enters the list as a single section; its cells are not added here.
  if (Document && Table) Document->PositionList.push_back(Table);
}

std::string TTableBlock::DumpDetails() const {
  std::string s = TBlock::DumpDetails();
  if (Border3D) s += " border3d";
  if (Justify == TJustify::Center) s += " centre";
  if (Justify == TJustify::Right) s += " right";
  if (FloatShift) s += " shift=" + std::to_string(FloatShift);
  return s;
}

// --- the box of a table with its caption --------------------------------------------

TTableAndCaptionBlock::TTableAndCaptionBlock(TSectionList* document, TTableBlock* tableBlock,
                                             TAttributeList* attributes, TCellBasic* parentCell,
                                             const TProperties& props)
    : TBlock(document, attributes, parentCell, props, false, false), TableBlock(tableBlock) {
  // Copied now because ResolveContentWidth later overwrites the table box's own alignment.
  Justify = tableBlock ? tableBlock->Justify : TJustify::Left;
  ApplyTableAlign(attributes, Justify, FloatKind);
  if (attributes) TableID = attributes->IdValue();
  if (tableBlock) {
    // The vertical margins move out to this box; the table box's own are zeroed at layout.
    Box[MarginTop] = tableBlock->Box[MarginTop];
    Box[MarginBottom] = tableBlock->Box[MarginBottom];
  }
  if (FloatKind != TFloatKind::None && ZLayer == 0) ZLayer = 1;
}

void TTableAndCaptionBlock::RegisterID() {
  if (Document && TableBlock && !TableID.empty()) Document->IDs.AddObject(TableID, TableBlock);
}

void TTableAndCaptionBlock::SetCaption(TBlock* caption) {
  Caption = caption;
  // From here on the table box leaves its margins and its given width to this box.
  if (TableBlock) TableBlock->HasCaption = true;
}

int TTableAndCaptionBlock::ResolveContentWidth(Canvas& canvas, int availWidth, int, int) {
  // This box draws no frame or background of its own; those stay with the table box inside.
  BorderStyle = bssNone;
  for (int i : {PaddingTop, PaddingRight, PaddingBottom, PaddingLeft, BorderTopWidth, BorderRightWidth,
                BorderBottomWidth, BorderLeftWidth})
    Box[i] = 0;
  Box[BackgroundColor] = NoColor;
  for (int i : {MarginLeft, MarginRight})
    if (Box[i] == AutoMarker) Box[i] = 0;
  if (!TableBlock || !TableBlock->Table) return 0;
  TTableBlock& tb = *TableBlock;
  ThtmlTable& table = *tb.Table;
  // The pair floats as one unit, so the table box inside must not float by itself.
  tb.FloatKind = TFloatKind::None;
  table.IsFloat = false;
  int cMin = 0, cMax = 0;
  if (Caption) Caption->WidthRange(canvas, cMin, cMax);
  // The table box's own frame (its margins are cleared).
  int autoCount = 0;
  // Resolving fills in the margins again, so they are cleared after it, on each layout.
  tb.ResolveBox(availWidth, 0, autoCount);
  for (int i : {MarginTop, MarginRight, MarginBottom, MarginLeft}) tb.Box[i] = 0;
  const int ls = tb.Box[PaddingLeft] + tb.Box[BorderLeftWidth];
  const int rs = tb.Box[PaddingRight] + tb.Box[BorderRightWidth];
  table.GivenWidth = 0;
  int t = 0;
  if (tb.WidthAttr < 1) {
    int mn = 0, mx = 0;
    table.WidthRange(canvas, mn, mx);
    t = mx <= availWidth - ls - rs ? mx : std::max(mn, availWidth - ls - rs);
  } else {
    // A percentage may not push the box past its margins: 100% of 800 with margins of 10 on each
    // side gives 780, not 800.
    t = tb.WidthIsPercent ? std::min(MulDiv(availWidth, tb.WidthAttr, 1000),
                                     availWidth - AutoAsZero(Box[MarginLeft]) - AutoAsZero(Box[MarginRight]))
                          : tb.WidthAttr;
    t -= ls + rs;
    table.GivenWidth = t;
    int mn = 0, mx = 0;
    table.WidthRange(canvas, mn, mx);
    t = std::max(mn, t);
    // Left for the table box, which takes it as its width when it is laid out. Without a width
    // attribute it stays 0 and the table box measures again.
    table.GivenWidth = t;
  }
  t += ls + rs;
  // Only the caption's minimum can widen the box, so a long caption wraps: a minimum of 120 beside
  // a table of 300 gives 300.
  const int width = std::max(t, cMin);
  if (width < availWidth && Box[MarginLeft] == 0 && Box[MarginRight] == 0) {
    const int spare = availWidth - width;
    if (Justify == TJustify::Center) Box[MarginLeft] = spare / 2;
    else if (Justify == TJustify::Right) Box[MarginLeft] = spare;
  }
  // Centres the table under a wider caption; where the pair stands was settled above with this
  // box's own Justify.
  tb.Justify = TJustify::Center;
  return width;
}

void TTableAndCaptionBlock::WidthRange(Canvas& canvas, int& minWidth, int& maxWidth) {
  int tMin = 0, tMax = 0, cMin = 0, cMax = 0;
  if (TableBlock) TableBlock->WidthRange(canvas, tMin, tMax);
  if (Caption) Caption->WidthRange(canvas, cMin, cMax);
  minWidth = std::max(tMin, cMin);
  // Uses the caption's minimum here as well, so a long caption does not ask for more width than
  // the layout would give it.
  maxWidth = std::max(tMax, cMin);
}

void TTableAndCaptionBlock::SourcesToDocPos(TSourcePositions& positions) {
  // Either part may be null, and the walk ends as soon as all positions are found.
  for (TSectionBase* s : {static_cast<TSectionBase*>(Caption), static_cast<TSectionBase*>(TableBlock)})
    if (s && !positions.Done()) s->SourcesToDocPos(positions);
}

int TTableAndCaptionBlock::SourceToDocPos(int sourceIndex, bool previous) {
  // A backward query asks the table box first, a forward one the caption; the first part that
  // knows the position decides, and -1 means neither does.
  TSectionBase* first = previous ? static_cast<TSectionBase*>(TableBlock) : Caption;
  TSectionBase* second = previous ? static_cast<TSectionBase*>(Caption) : TableBlock;
  for (TSectionBase* s : {first, second})
    if (s)
      if (const int pos = s->SourceToDocPos(sourceIndex, previous); pos >= 0) return pos;
  return -1;
}
