/*
 * Builds table cells and rows from attributes and styles, lays their content out in the table's
 * grid and paints them. A cell's constructor lets style values override attributes and puts the
 * result in a box shared through the document's pool; a change copies the box, alters the copy and
 * shares that. MeasureRow finds the content heights, PlaceRow uses them to align and position the
 * content, and PaintRow draws it. The table's defaults have to be applied before measuring, since
 * paddings may still be -1 until then. TakePaintPlace stands in for painting where a cell lies
 * beside the clip.
 */
#include "htmlview/tables/table_cells.h"

#include <algorithm>
#include <cstdint>
#include <array>
#include <new>
#include <optional>

#include "htmlview/images/border_drawing.h"
#include "htmlview/objects/image_object.h"
#include "htmlview/parse/symbols.h"
#include "htmlview/style/colors.h"
#include "htmlview/style/properties.h"
#include "htmlview/tree/document.h"
#include "htmlview/util/attributes.h"
#include "platform/diag/trace.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/region.h"
#include "platform/text/rounding.h"

using platform::gfx::Canvas;
using platform::gfx::Rect;
using GColor = platform::gfx::Color;

namespace {

// The reference point a cell's content is painted with (absolute blocks in
// it are placed from their cell's content).
constexpr int kContentRef = 1000;

// The box on the screen of a cell of the size given when its row is
// painted at (x, y) (document Y).
Rect ScreenBox(const TCellObj& cell, int spacing, int y, int x, int cellWidth, int cellHeight) {
  const TSectionList* document = cell.ContentCell()->Document;
  const int s = y - (document ? document->YOffset : 0);
  return Rect{x + spacing, s + spacing, x + cellWidth, s + cellHeight};
}

// The X a cell's content is painted at.
int ContentX(const TCellObj& cell, int spacing, int x) {
  const TCellBox& b = cell.Box();
  return x + spacing + b.PaddingLeft + b.BorderLeftWidth;
}

// Whether a row at document Y `y` meets the clip: the rows its cells span
// from there, on the screen.
bool RowMeetsClip(const TCellList& row, const Rect& clip, int y) {
  // Fillers are passed over because they have no document to give the scroll offset. A row without
  // a real cell is tested with an offset of 0.
  TSectionList* document = nullptr;
  for (const auto& cell : row)
    if (cell && cell->ContentCell()) {
      document = cell->ContentCell()->Document;
      break;
    }
  const int s = y - (document ? document->YOffset : 0);
  // SpanHeight is tested rather than PlacedHeight, so a row scrolled off the top is still painted
  // while a cell that spans down from it can be in view.
  return !(s + row.SpanHeight < clip.Top || s >= clip.Bottom);
}

// Whether a cell's box, with a margin of two pixels around it, lies wholly
// beside the clip.
bool Beside(const Rect& box, const Rect& clip) {
  constexpr std::int64_t kMargin = 2;
  // The sums are done in 64 bits so that the margin cannot overflow for a box or clip near the
  // ends of the int range.
  return std::int64_t{box.Right} + kMargin <= clip.Left || std::int64_t{box.Left} - kMargin >= clip.Right ||
         std::int64_t{box.Bottom} + kMargin <= clip.Top || std::int64_t{box.Top} - kMargin >= clip.Bottom;
}

// The number is in a.Value either way; the text alone tells a percentage from pixels.
bool HasPercent(const TAttribute& a) { return a.Text.find('%') != std::string::npos; }

// What a cell takes from its properties.
struct TCellPropsPart {
  std::uint64_t Stamp = 0;  // of the set it was read from
  bool HasVAlign = false;
  TAlignCode VAlign = TAlignCode::None;
  TBoxArray Box{};
  bool PercentWidth = false;
  std::int32_t Color = NoColor;
  bool HasPicture = false;
  std::string PictureName;
  TBgPosition PicturePosition{};
  bool HasCssBorder = false;
  bool PageBreakBefore = false, PageBreakAfter = false, AvoidBreakInside = false;
};

// The part read from `props`: the cells of a row mostly have one set of
// properties, so the last part read is given again while the set's stamp
// stays the same.
const TCellPropsPart& CellPropsPart(const TProperties& props) {
  // One part is kept per thread and overwritten by the next call with another stamp, so a caller
  // has to finish with the reference before it reads other properties.
  thread_local TCellPropsPart part;
  if (part.Stamp == props.Stamp) return part;
  part.Stamp = props.Stamp;
  TAlignCode code = TAlignCode::None;
  // Other alignments, such as baseline, do not count as set here, so the cell keeps the default it
  // was constructed with.
  part.HasVAlign = props.VerticalAlignOf(code) &&
                   (code == TAlignCode::Top || code == TAlignCode::Middle || code == TAlignCode::Bottom);
  part.VAlign = code;
  props.CellBoxOf(part.Box, part.PercentWidth);
  part.Color = props.BackgroundColorOf();
  // The name and position are reset before they are read because the part still holds those of the
  // previous set.
  part.PictureName.clear();
  part.HasPicture = props.BackgroundImageOf(part.PictureName);
  part.PicturePosition = {};
  props.BackgroundPositionOf(props.EmSize, props.ExSize, part.PicturePosition);
  part.HasCssBorder = props.BorderStyleOf() != bssNone;
  props.PageBreaksOf(part.PageBreakBefore, part.PageBreakAfter, part.AvoidBreakInside);
  return part;
}

GColor PaletteColor(std::int32_t color) { return static_cast<GColor>(color) | platform::gfx::kPaletteRelative; }

// The attributes rows and cells share: BGCOLOR, BACKGROUND, and HEIGHT as a
// percentage (clamped to 0..100) or pixels (zero or less is no height).
// False for any other attribute.
bool ReadSharedAttribute(const TAttribute& a, bool& hasColor, std::int32_t& color, std::string& picture,
                         int& height, int& heightPercent) {
  switch (a.Which) {
    case BGColorSy: {
      std::int32_t value = 0;
      // A colour that does not parse leaves the earlier one in place, yet the attribute still
      // counts as handled.
      if (ParseColor(a.Text, false, value)) {
        hasColor = true;
        color = value;
      }
      return true;
    }
    case BackgroundSy:
      picture = a.Text;
      return true;
    case HeightSy:
      // One of the two heights is written and the other left alone, so both can be set in the end;
      // MeasureRow then prefers the pixels.
      if (HasPercent(a))
        heightPercent = std::clamp(a.Value, 0, 100);
      else
        height = std::clamp(a.Value, 0, MaxLengthPixels);
      return true;
    default:
      return false;
  }
}

}  // namespace

// --- cells ------------------------------------------------------------------

TCellPicture::TCellPicture() = default;

// Defined here because the header only forward-declares TImageObj, and destroying the unique_ptr
// to it needs the complete type.
TCellPicture::~TCellPicture() = default;

// TCellBoxPool::Share relies on this to decide that two cells can hold one box. A field added to
// TCellBox has to be compared here too, or a cell could be given a box that differs in it.
bool TCellBox::operator==(const TCellBox& other) const {
  return GivenWidthValue == other.GivenWidthValue && WidthIsPermille == other.WidthIsPermille &&
         PaddingTop == other.PaddingTop && PaddingRight == other.PaddingRight &&
         PaddingBottom == other.PaddingBottom && PaddingLeft == other.PaddingLeft &&
         BorderTopWidth == other.BorderTopWidth && BorderRightWidth == other.BorderRightWidth &&
         BorderBottomWidth == other.BorderBottomWidth && BorderLeftWidth == other.BorderLeftWidth &&
         GivenHeight == other.GivenHeight && BgColor == other.BgColor &&
         GivenHeightPercent == other.GivenHeightPercent && HasBgColor == other.HasBgColor &&
         HasCssBorder == other.HasCssBorder && PageBreakBefore == other.PageBreakBefore &&
         PageBreakAfter == other.PageBreakAfter && AvoidBreakInside == other.AvoidBreakInside &&
         BorderValues.has_value() == other.BorderValues.has_value() &&
         (!BorderValues || BorderValues->M == other.BorderValues->M);
}

// Dropping the picture first leaves the plain box in the slot. The ref that TakeBox returns then
// dies at once and gives up the slot's hold on it.
TCellBoxSlot::~TCellBoxSlot() {
  SetPicture(nullptr);
  TakeBox();
}

TCellBoxRef TCellBoxSlot::TakeBox() {
  if (TCellPicture* picture = Picture()) return std::move(picture->box_);
  // The plain pointer carries one counted hold without a ref object around it. Adopt takes that
  // hold over without counting again, and clearing the slot keeps it from being given up twice.
  TCellBoxRef box = TCellBoxRef::Adopt(held_.GetPlain());
  held_.SetPlain(nullptr);
  return box;
}

// The argument has its own hold before the old box is let go, so setting the box the slot already
// has is harmless.
void TCellBoxSlot::SetBox(TCellBoxRef box) {
  if (TCellPicture* picture = Picture()) {
    picture->box_ = std::move(box);
    return;
  }
  // The returned ref is discarded on purpose: its destructor ends the hold on the old box. Release
  // then passes the new box's hold to the slot uncounted.
  TakeBox();
  held_.SetPlain(box.Release());
}

void TCellBoxSlot::SetPicture(std::unique_ptr<TCellPicture> picture) {
  // The box may be held through the picture about to be replaced, so a hold on it is taken before
  // the slot changes.
  TCellBoxRef box = TakeBox();
  if (picture) {
    picture->box_ = std::move(box);
    held_.SetRecord(std::move(picture));
  } else {
    held_.SetPlain(box.Release());
  }
}

// Finds or adds the one copy of a box with these values. The pool keeps a hold on each box it
// lists, so a box lives at least as long as the pool even when no cell uses it.
TCellBoxRef TCellBoxPool::Share(const TCellBox& box) {
  if (last_ && *last_ == box) return last_;
  std::size_t hash = 0;
  // The flags and the CSS border values are left out of the hash. Boxes that differ in those alone
  // share a bucket, where the comparison below tells them apart. The cast to unsigned makes a
  // padding of -1 well defined in the sum.
  for (int v : {box.GivenWidthValue, box.PaddingTop, box.PaddingRight, box.PaddingBottom, box.PaddingLeft, box.BorderTopWidth,
                box.BorderRightWidth, box.BorderBottomWidth, box.BorderLeftWidth, box.GivenHeight, box.BgColor,
                int{box.GivenHeightPercent}})
    hash = hash * 31 + static_cast<std::size_t>(static_cast<unsigned>(v));
  auto& same = boxes_[hash];
  for (const auto& shared : same)
    if (*shared == box) return last_ = shared;
  // The copy starts with a holder count of zero, so the bucket's ref is its first holder, last_
  // the second and the returned ref the third.
  same.push_back(TCellBoxRef(new TCellBox(box)));
  return last_ = same.back();
}

void TGridLines::Assign(const std::vector<int>& sizes, std::size_t count) {
  lines_.assign(count + 1, 0);
  for (std::size_t i = 0; i < count; ++i) lines_[i + 1] = lines_[i] + (i < sizes.size() ? sizes[i] : 0);
}

// Stands in wherever a cell holds no box, so Box() can return a reference without a null case.
const TCellBox TCellObj::kNoBox{};

// Attributes are read first and style values then written over them, so the order of the two
// blocks decides which wins. The box is worked out in a local copy and shared once at the end.
TCellObj::TCellObj(TSectionList* document, const TProperties* props, const TAttributeList* attributes,
                   TAlignCode vAlign)
    : TCellContent(document, true) {
  vAlign_ = static_cast<std::uint32_t>(vAlign);
  TCellBox box;
  // Paddings that nothing sets take the table's CELLPADDING.
  box.PaddingTop = box.PaddingRight = box.PaddingBottom = box.PaddingLeft = -1;
  std::string pictureName;
  TBgPosition picturePosition{};
  if (attributes) {
    for (const auto& owned : *attributes) {
      const TAttribute& a = *owned;
      // The field is 8 bits wide and cannot be bound to the int reference, so the value goes
      // through a local and is written back.
      int heightPercent = box.GivenHeightPercent;
      const bool shared =
          ReadSharedAttribute(a, box.HasBgColor, box.BgColor, pictureName, box.GivenHeight, heightPercent);
      box.GivenHeightPercent = static_cast<std::int8_t>(heightPercent);  // 0..100
      if (shared) continue;
      switch (a.Which) {
        case ColSpanSy:
          // Values of 1 or less keep the default of 1; a 0 must not get in, as it marks a filler.
          // The limit also keeps the value within the 10-bit field: 5000 becomes 1000, where
          // unclamped it would wrap to 904.
          if (a.Value > 1) ColSpanCount = static_cast<std::uint16_t>(std::min(a.Value, kMaxColSpan));
          break;
        case RowSpanSy:
          if (a.Value > 1) RowSpanCount = static_cast<std::uint16_t>(std::min(a.Value, kMaxRowSpan));
          break;
        case WidthSy:
          if (HasPercent(a)) {
            // Widths in percent are kept as permille, so 25% is stored as 250. A percentage
            // outside 1 to 100 is ignored and an earlier width stays.
            if (a.Value >= 1 && a.Value <= 100) {
              box.GivenWidthValue = a.Value * 10;
              box.WidthIsPermille = true;
            }
          } else if (a.Value > 0) {
            box.GivenWidthValue = std::min(a.Value, MaxLengthPixels);
            box.WidthIsPermille = false;
          }
          break;
        default:
          break;
      }
    }
  }
  if (props) {
    using namespace StyleProp;
    const TCellPropsPart& part = CellPropsPart(*props);
    if (part.HasVAlign) vAlign_ = static_cast<std::uint32_t>(part.VAlign);
    const TBoxArray& boxValues = part.Box;
    const int width = boxValues[Width];
    if (width > 0) {
      if (!part.PercentWidth) {
        box.GivenWidthValue = width;
        box.WidthIsPermille = false;
      } else if (width < 100) {
        // A style width of 40% becomes 400 permille. At 100% or more neither branch applies and
        // the attribute's width, if there was one, stays.
        box.GivenWidthValue = width * 10;
        box.WidthIsPermille = true;
      }
    }
    if (boxValues[Height] > 0) box.GivenHeight = boxValues[Height];
    if (part.Color != NoColor) {
      box.HasBgColor = true;
      box.BgColor = part.Color;
    }
    if (part.HasPicture) pictureName = part.PictureName;  // "none" empties the name
    // The placement comes from the style even when the BACKGROUND attribute named the picture.
    if (!pictureName.empty()) picturePosition = part.PicturePosition;
    box.HasCssBorder = part.HasCssBorder;
    // These replace the -1 set above. A value that is still negative is filled in later by
    // ApplyCellDefaults.
    box.PaddingTop = boxValues[StyleProp::PaddingTop];
    box.PaddingRight = boxValues[StyleProp::PaddingRight];
    box.PaddingBottom = boxValues[StyleProp::PaddingBottom];
    box.PaddingLeft = boxValues[StyleProp::PaddingLeft];
    // Without a CSS border the widths stay 0 here, and ApplyCellDefaults may raise them to 1 for a
    // bordered table.
    if (box.HasCssBorder) {
      box.BorderTopWidth = std::max(0, boxValues[StyleProp::BorderTopWidth]);
      box.BorderRightWidth = std::max(0, boxValues[StyleProp::BorderRightWidth]);
      box.BorderBottomWidth = std::max(0, boxValues[StyleProp::BorderBottomWidth]);
      box.BorderLeftWidth = std::max(0, boxValues[StyleProp::BorderLeftWidth]);
      box.BorderValues = boxValues;
    }
    box.PageBreakBefore = part.PageBreakBefore;
    box.PageBreakAfter = part.PageBreakAfter;
    box.AvoidBreakInside = part.AvoidBreakInside;
  }
  SetBox(box);
  if (!pictureName.empty()) SetBackPicture(document, pictureName, picturePosition);
}

// Boxes are shared, so none is altered in place: callers copy Box(), change the copy and pass it
// here. A cell without a document gets a copy of its own instead of one from the pool.
void TCellObj::SetBox(const TCellBox& box) {
  laidOut_ = 0;  // the content's width may change with the box
  TSectionList* document = ContentCell() ? ContentCell()->Document : nullptr;
  box_.SetBox(document ? document->CellBoxes().Share(box) : TCellBoxRef(new TCellBox(box)));
}

void TCellObj::SetBackPicture(TSectionList* document, const std::string& name, const TBgPosition& position) {
  auto picture = std::make_unique<TCellPicture>();
  picture->BackImage = TImageObj::CreateSimple(document, name);
  picture->BgPosition = position;
  // The slot moves the cell's box under the picture, so box and picture may be set in either
  // order.
  box_.SetPicture(std::move(picture));
}

std::unique_ptr<TCellObj> TCellObj::MadeLike(TSectionList* document, const TCellObj& previous) {
  std::unique_ptr<TCellObj> cell(new TCellObj(document));
  cell->vAlign_ = previous.vAlign_;
  // The box is shared directly, without a search in the pool. It may already include the row's
  // height, which does no harm: TakeRowHeight keeps the larger value, so taking the same height
  // again changes nothing.
  cell->box_.SetBox(TCellBoxRef(previous.box_.Box()));
  return cell;
}

std::unique_ptr<TCellObj> TCellObj::Filler(int rowSpan) {
  std::unique_ptr<TCellObj> cell(new TCellObj());
  // A column span of 0 gives the filler no width and makes MeasureRow skip it.
  cell->ColSpanCount = 0;
  cell->RowSpanCount = static_cast<std::uint16_t>(std::clamp(rowSpan, 0, kMaxRowSpan));
  return cell;
}

// Clones the content and takes over the spans, alignment and box, but not the laid-out mark, so
// the copy is laid out afresh in its own document.
TCellObj::TCellObj(TSectionList* target, const TCellObj& source)
    : TCellContent(target, bool(source.ContentCell())), ContentHeight(source.ContentHeight) {
  ColSpanCount = source.ColSpanCount;
  RowSpanCount = source.RowSpanCount;
  vAlign_ = source.vAlign_;
  if (!source.ContentCell()) return;  // a filler
  // A section whose CloneFor gives nothing is left out of the copy.
  for (TSectionBase* section : source.ContentCell()->Sections())
    if (auto copy = section->CloneFor(target)) ContentCell()->AddSection(std::move(copy));
  TCellBox box = source.Box();
  // The row's copy takes its breaks from the source row, which gathered those of its cells in
  // AppendCell, so the cells need not bring them again.
  box.PageBreakBefore = box.PageBreakAfter = box.AvoidBreakInside = false;
  box.HasBgColor = false;
  box.BgColor = 0;
  if (target && target->PrintTableBackground) {
    box.HasBgColor = source.Box().HasBgColor;
    box.BgColor = source.Box().BgColor;
    if (const TImageObj* image = source.BackImage())
      SetBackPicture(target, image->Source, source.Picture()->BgPosition);
  }
  SetBox(box);
}

TCellObj::~TCellObj() {
  box_.SetPicture(nullptr);
  ContentCell()->FreeAll();
}

int TCellObj::HSpaceSum() const {
  const TCellBox& b = Box();
  return b.PaddingLeft + b.BorderLeftWidth + b.BorderRightWidth + b.PaddingRight;
}

int TCellObj::VSpaceSum() const {
  const TCellBox& b = Box();
  return b.PaddingTop + b.BorderTopWidth + b.BorderBottomWidth + b.PaddingBottom;
}

// Needs the ContentHeight that Measure stored. With cellHeight 100, content 40, spacing 2 and
// paddings and borders of 8, d is 50: the content is moved down by 0 at the top, 25 in the middle
// and 50 at the bottom.
int TCellObj::VOffset(int spacing, int cellHeight) const {
  const int d = cellHeight - ContentHeight - spacing - VSpaceSum();
  return VAlignCode() == TAlignCode::Top ? 0 : VAlignCode() == TAlignCode::Middle ? d / 2 : d;
}

void TCellObj::SetBgColor(std::int32_t color) {
  // Returning early spares more than the pool search: SetBox would also discard the content's
  // layout.
  if (Box().HasBgColor && Box().BgColor == color) return;
  TCellBox box = Box();
  box.HasBgColor = true;
  box.BgColor = color;
  SetBox(box);
}

void TCellObj::SetGivenWidth(int value, bool permille) {
  if (Box().GivenWidthValue == value && Box().WidthIsPermille == permille) return;
  TCellBox box = Box();
  box.GivenWidthValue = value;
  box.WidthIsPermille = permille;
  SetBox(box);
}

// A pixel height from the row takes precedence over its percentage, and the cell keeps whichever
// is larger. A row of 40 raises a cell of 25 to 40 and leaves one of 60 alone.
void TCellObj::TakeRowHeight(int height, int percent) {
  if (height <= 0 && percent <= 0) return;
  TCellBox box = Box();
  if (height > 0)
    box.GivenHeight = std::max(height, box.GivenHeight);
  else if (percent > 0)
    box.GivenHeightPercent = static_cast<std::int8_t>(std::max<int>(percent, box.GivenHeightPercent));
  else
    return;
  if (!(box == Box())) SetBox(box);
}

// Has to run before the row is measured, because HSpaceSum and VSpaceSum add up the paddings and
// borders settled here.
void TCellObj::ApplyCellDefaults(int tablePadding, const TRowPicture* rowPicture, bool tableHasBorder) {
  TCellBox box = Box();
  for (int* padding : {&box.PaddingTop, &box.PaddingRight, &box.PaddingBottom, &box.PaddingLeft})
    if (*padding < 0) *padding = tablePadding;
  // Each side becomes at least one pixel wide to leave room for the 3-D edge that Paint draws.
  // Cells with a CSS border keep their own widths, including 0.
  if (tableHasBorder && !box.HasCssBorder)
    for (int* border : {&box.BorderTopWidth, &box.BorderRightWidth, &box.BorderBottomWidth, &box.BorderLeftWidth})
      *border = std::max(1, *border);
  if (!(box == Box())) SetBox(box);
  // A picture of the cell's own wins over the row's.
  if (ContentCell() && rowPicture && !BackImage())
    SetBackPicture(ContentCell()->Document, rowPicture->Name, rowPicture->Position);
}

void TCellObj::Measure(Canvas& canvas, int cellWidth, int limit, int spacing) {
  int maxWidth = 0, curPos = 0;
  // The content is laid out at y = 0, as its height is what counts here; Place puts it where it
  // belongs. A slot of 100 with spacing 2 and 8 of paddings and borders leaves a width of 90. A
  // limit of 0 means any height, and the max keeps it 0 once the paddings are subtracted.
  ContentHeight = ContentCell()->LayOut(canvas, 0, cellWidth - HSpaceSum() - spacing, std::max(0, limit - VSpaceSum()),
                                        maxWidth, curPos);
  laidOut_ = 1;
}

void TCellObj::Place(Canvas& canvas, int y, int& curPos, int spacing, int cellWidth, int cellHeight) {
  if (!ContentCell()) return;
  TSectionList* document = ContentCell()->Document;
  if (!ContentCell()->Empty()) {
    // Paint works out the content's Y with the same sum, so the two have to be changed together.
    const int top = y + spacing + Box().PaddingTop + Box().BorderTopWidth + VOffset(spacing, cellHeight);
    // Text alone laid out at this width in this document layout is only
    // moved into place.
    if (!(laidOut_ && document && ContentCell()->MoveLaidOut(top, curPos))) {
      int maxWidth = 0;
      ContentCell()->LayOut(canvas, top, cellWidth - spacing - HSpaceSum(), cellHeight - VSpaceSum() - spacing,
                            maxWidth, curPos);
      laidOut_ = 1;
    }
  }
  if (TImageObj* image = BackImage(); image && document && document->ShowImages) {
    image->LayOutObject(document, canvas, nullptr, 100);
    if (image->IsBrokenPicture()) {
      // This destroys the object `image` points to, so the pointer must not be used afterwards.
      box_.SetPicture(nullptr);
    } else {
      image->SizeFixed = true;
      // The tiles are not built here: Paint does that once the picture is no longer pending.
      Picture()->NeedsTiling = true;
    }
  }
}

// Fillers and cells below the clip report success because Paint would return early for them as
// well. The content gets the same X and reference points that Paint passes.
bool TCellObj::TakePaintPlace(const Rect& clip, int spacing, int y, int x, int cellWidth, int cellHeight) {
  if (!ContentCell() || ScreenBox(*this, spacing, y, x, cellWidth, cellHeight).Top >= clip.Bottom) return true;
  return ContentCell()->TakePaintPlace(clip, ContentX(*this, spacing, x), kContentRef, kContentRef);
}

// Draws from back to front: colour, picture, content, then borders. The box is in screen
// coordinates while the content is given document Y, so the scroll offset must not be subtracted
// from the latter.
void TCellObj::Paint(Canvas& canvas, const Rect& clip, GColor dark, GColor light, bool tableHasBorder, int spacing,
                     int y, int x, int cellWidth, int cellHeight) {
  if (!ContentCell()) return;  // fillers paint nothing
  TSectionList* document = ContentCell()->Document;
  const TCellBox& b = Box();
  const Rect box = ScreenBox(*this, spacing, y, x, cellWidth, cellHeight);
  if (box.Top >= clip.Bottom) return;
  const Rect padding{box.Left + b.BorderLeftWidth, box.Top + b.BorderTopWidth, box.Right - b.BorderRightWidth,
                     box.Bottom - b.BorderBottomWidth};
  // The background is cut to the clip, so a cell much taller than the window fills only the part
  // in view.
  const int paintTop = std::max(padding.Top, clip.Top - 2);
  const int paintBottom = std::min(padding.Bottom, clip.Bottom);

  // Nothing the cell paints leaves its box but a bordered table's
  // background, one pixel to the left and above (the content is clipped to
  // the box): a cell wholly beside the clip, with a margin, only gives its
  // content the place the paint would.
  if (Beside(box, clip) && !(document && document->PaintOutsideClip) && TakePaintPlace(clip, spacing, y, x, cellWidth, cellHeight))
    return;

  try {
    // The background picture is tiled once it has arrived.
    if (TImageObj* image = BackImage(); image && Picture()->NeedsTiling && !image->IsPendingPicture()) {
      Picture()->NeedsTiling = false;
      Picture()->Tiles.Reset();
      // `b` stays valid after this, since the slot keeps the same box when it drops the picture.
      if (image->IsBrokenPicture() || !image->DisplayImage()) box_.SetPicture(nullptr);
    }
    if (b.HasBgColor) {
      Rect fill{padding.Left, paintTop, padding.Right, paintBottom};
      if (b.HasCssBorder) {
        if (b.BorderRightWidth > 0) ++fill.Right;
        if (b.BorderBottomWidth > 0) ++fill.Bottom;
      } else if (tableHasBorder) {
        --fill.Left;
        // The extra pixel belongs to the cell's real top edge, so it is added only when the clip
        // has not cut the fill's top.
        if (fill.Top == padding.Top) --fill.Top;
      }
      if (!fill.IsEmpty()) canvas.FillRect(fill, PaletteColor(b.BgColor));
    }
    // The picture is fetched again because the step above may have dropped it.
    TImageObj* image = BackImage();
    TCellPicture* picture = Picture();
    if (image && !picture->NeedsTiling && !image->IsPendingPicture() && document && document->ShowImages) {
      const platform::gfx::Bitmap* bitmap = image->DisplayImage();
      const Rect band{padding.Left, paintTop, padding.Right, paintBottom};
      if (bitmap && !band.IsEmpty() &&
          !picture->Tiles.PaintBand(canvas, *bitmap, image->DisplayMask(), image->Image.Gif != nullptr,
                                    picture->BgPosition, padding, clip))
        picture->Tiles.Reset();  // no memory for the band: the colour alone stays
    }
  } catch (...) {
    // The content is painted even when the background fails.
    platform::diag::TraceCaught("cell background not painted");
  }

  if (!ContentCell()->Empty()) {
    const std::optional<platform::gfx::Region> saved = canvas.GetClipRegion();
    // Regions are in device units, so the box is converted first. Intersecting with the saved
    // region keeps the cell from drawing where its surroundings were already clipped.
    platform::gfx::Region cellRegion = platform::gfx::Region::FromRect(canvas.LPtoDP(box));
    if (saved) cellRegion = cellRegion.Intersected(*saved);
    canvas.SelectClipRegion(&cellRegion);
    try {
      ContentCell()->PaintContent(canvas, clip, cellWidth - HSpaceSum() - spacing, ContentX(*this, spacing, x),
                                  y + b.PaddingTop + b.BorderTopWidth + VOffset(spacing, cellHeight), kContentRef,
                                  kContentRef);
    } catch (...) {
      // The caller's region is put back before the exception goes on, or later drawing would stay
      // clipped to this cell.
      canvas.SelectClipRegion(saved ? &*saved : nullptr);
      throw;
    }
    canvas.SelectClipRegion(saved ? &*saved : nullptr);
  }

  if (b.HasCssBorder && b.BorderValues) {
    using namespace StyleProp;
    const TBoxArray& values = *b.BorderValues;
    // The order is left, top, right, bottom, the same as in the PackStyles call below; the two
    // have to match.
    const std::array<GColor, 4> colors{static_cast<GColor>(values[BorderLeftColor]),
                                       static_cast<GColor>(values[BorderTopColor]),
                                       static_cast<GColor>(values[BorderRightColor]),
                                       static_cast<GColor>(values[BorderBottomColor])};
    // Four solid one-pixel sides of one colour can be drawn as a single frame, without the general
    // border painting.
    const bool plain = b.BorderTopWidth == 1 && b.BorderRightWidth == 1 && b.BorderBottomWidth == 1 &&
                       b.BorderLeftWidth == 1 && values[BorderTopStyle] == bssSolid &&
                       values[BorderRightStyle] == bssSolid && values[BorderBottomStyle] == bssSolid &&
                       values[BorderLeftStyle] == bssSolid && colors[0] == colors[1] && colors[1] == colors[2] &&
                       colors[2] == colors[3];
    if (plain) {
      canvas.FrameRect(box, colors[0]);
    } else {
      PaintCssBorders(canvas, box, padding, static_cast<GColor>(values[BackgroundColor]),
                      PackStyles(values[BorderLeftStyle], values[BorderTopStyle], values[BorderRightStyle],
                                 values[BorderBottomStyle]),
                      colors);
    }
  } else if (tableHasBorder && !ContentCell()->Empty()) {
    if (light == kDefaultLightEdge && dark == kDefaultDarkEdge)
      PaintTableBorder3D(document ? static_cast<GColor>(document->BackgroundColor) : platform::gfx::kWhite, canvas,
                         box.Left, box.Top, box.Right - 1, box.Bottom - 1, 1, false);
    else
      Paint3DBorder(canvas, box.Left, box.Top, box.Right - 1, box.Bottom - 1, 1, false, dark, light);
  }
}

// --- rows ---------------------------------------------------------------------

TCellList::TCellList(const TAttributeList* attributes, const TProperties* props) {
  TRowPicture picture;
  if (attributes)
    for (const auto& owned : *attributes)
      ReadSharedAttribute(*owned, HasBgColor, BgColor, picture.Name, GivenHeight, GivenHeightPercent);
  if (props) {
    const std::int32_t color = props->BackgroundColorOf();
    if (color != NoColor) {
      HasBgColor = true;
      BgColor = color;
    }
    std::string url;
    // An empty URL does not replace the name taken from the attribute.
    if (props->BackgroundImageOf(url) && !url.empty()) picture.Name = url;
    // The position and repeat of the row's style, also for a picture the
    // attribute names (tiled unless the style says otherwise), as a cell's.
    if (!picture.Name.empty()) props->BackgroundPositionOf(props->EmSize, props->ExSize, picture.Position);
    props->PageBreaksOf(PageBreakBefore, PageBreakAfter, AvoidBreakInside);
  } else if (!picture.Name.empty()) {
    picture.Position = kTiledBackground;
  }
  // The row keeps a picture object only when there is a name, so a null Picture means there is
  // none.
  if (!picture.Name.empty()) Picture = std::make_unique<TRowPicture>(std::move(picture));
}

// Heights, colour and picture of the row are not copied. GivenHeight is therefore 0 when the cells
// are appended, and their boxes keep the heights they already have. Empty slots are copied as
// empty ones, so positions still match the columns.
TCellList::TCellList(TSectionList* target, const TCellList& source)
    : PageBreakBefore(source.PageBreakBefore),
      PageBreakAfter(source.PageBreakAfter),
      AvoidBreakInside(source.AvoidBreakInside) {
  for (TCellObj* cell : source.Pointers())
    AppendCell(cell ? std::make_unique<TCellObj>(target, *cell) : nullptr);
}

void TCellList::AppendCell(std::unique_ptr<TCellObj> cell) {
  if (cell) {
    // Breaks go from the cell up to the row: one cell asking for a break sets it for the whole
    // row. Heights go the other way, from the row down to the cell.
    PageBreakBefore = PageBreakBefore || cell->Box().PageBreakBefore;
    PageBreakAfter = PageBreakAfter || cell->Box().PageBreakAfter;
    AvoidBreakInside = AvoidBreakInside || cell->Box().AvoidBreakInside;
    cell->TakeRowHeight(GivenHeight, GivenHeightPercent);
  }
  // An empty entry is added as well, because a cell's index in the row is its column in the grid.
  Add(std::move(cell));
}

// Reaches the cells present at the time of the call; one appended later does not get the colour.
void TCellList::InheritRowColor() {
  if (!HasBgColor) return;
  for (const auto& cell : *this)
    if (cell && !cell->Box().HasBgColor) cell->SetBgColor(BgColor);
}

// Measures cells whose row span is exactly spanRows, so a table can go through the spans one at a
// time; MoreRows reports that longer ones remain.
TRowMeasure TCellList::MeasureRow(Canvas& canvas, const TGridLines& columns, int spanRows, int percentBase,
                                  int spacing) {
  TRowMeasure m;
  for (std::size_t c = 0; c < Count() && c < columns.Count(); ++c) {
    TCellObj* cell = Items(c);
    if (!cell || cell->ColSpanCount <= 0 || !cell->ContentCell()) continue;
    if (cell->RowSpanCount == spanRows) {
      const int givenHeight = cell->Box().GivenHeight, givenPercent = cell->Box().GivenHeightPercent;
      int limit = 0;
      if (givenHeight > 0)
        limit = givenHeight;
      else if (givenPercent > 0)
        limit = std::max(0, platform::text::MulDiv(givenPercent, percentBase, 100));
      cell->Measure(canvas, columns.Span(c, cell->ColSpanCount), limit, spacing);
      m.Natural = std::max(m.Natural, cell->ContentHeight + cell->VSpaceSum());
      if (givenHeight > 0) {
        // A pixel height raises Natural itself, while a percentage raises only Wanted. Content of
        // 60 with 8 of paddings and borders gives a Natural of 68; a height of 50 leaves it at 68,
        // and a percentage worth 100 makes Wanted 100.
        m.Natural = std::max({m.Natural, cell->ContentHeight, givenHeight});
        m.HasHeight = true;
      } else if (givenPercent > 0) {
        m.Wanted = std::max(m.Wanted, limit);
        m.HasHeight = true;
      }
    }
    if (cell->RowSpanCount > spanRows) m.MoreRows = true;
  }
  // Wanted is never below Natural, also when no cell asked for a height.
  m.Wanted = std::max(m.Wanted, m.Natural);
  return m;
}

// Each cell starts at the row's y, and its height covers the rows it spans. curPos runs on from
// one cell's content to the next, so the cells have to be placed in order.
void TCellList::PlaceRow(Canvas& canvas, int y, int& curPos, int spacing, const TGridLines& rows,
                         const TGridLines& columns, std::size_t row) {
  for (std::size_t c = 0; c < Count(); ++c)
    if (TCellObj* cell = Items(c))
      cell->Place(canvas, y, curPos, spacing, columns.Span(c, cell->ColSpanCount), rows.Span(row, cell->RowSpanCount));
}

void TCellList::ForgetLayouts() {
  for (const auto& cell : *this)
    if (cell) cell->ForgetLayout();
}

int TCellList::PaintRow(Canvas& canvas, const Rect& clip, int y, int x, const std::vector<int>& colWidths, GColor dark,
                        GColor light, bool tableHasBorder, int spacing, const TGridLines& rows,
                        const TGridLines& columns, std::size_t row) {
  // The returned Y moves on even when nothing is painted, so the rows that follow keep their
  // places. PaintedY then keeps the value of the last paint.
  if (!RowMeetsClip(*this, clip, y)) return y + PlacedHeight;
  PaintedY = y;
  for (std::size_t c = 0; c < Count() && c < colWidths.size(); ++c) {
    if (TCellObj* cell = Items(c))
      cell->Paint(canvas, clip, dark, light, tableHasBorder, spacing, y, x, columns.Span(c, cell->ColSpanCount),
                  rows.Span(row, cell->RowSpanCount));
    // Empty entries and fillers move x on too, which keeps later cells under their columns.
    x += colWidths[c];
  }
  return y + PlacedHeight;
}

// Stops at the first cell that needs a real paint. Cells before it have already taken their places
// by then, and PaintRow goes through them again if the caller falls back to it.
bool TCellList::TakePaintPlace(const Rect& clip, int y, int x, const std::vector<int>& colWidths, int spacing,
                               const TGridLines& rows, const TGridLines& columns, std::size_t row) {
  // A row outside the clip needs nothing, as PaintRow would skip it too.
  if (!RowMeetsClip(*this, clip, y)) return true;
  PaintedY = y;
  for (std::size_t c = 0; c < Count() && c < colWidths.size(); ++c) {
    TCellObj* cell = Items(c);
    if (cell && !cell->TakePaintPlace(clip, spacing, y, x, columns.Span(c, cell->ColSpanCount),
                                      rows.Span(row, cell->RowSpanCount)))
      return false;
    x += colWidths[c];
  }
  return true;
}
