/*
 * Lays out, paints and searches block boxes, with a body box that differs in layout and painting.
 * The constructor takes the style values and collapses vertical margins with the preceding
 * section; LayOut then resolves the box for a width, places it among the floats, lays out the
 * content and builds the stacking order. Painting and point lookups read what LayOut stored and
 * leave the content alone until that order exists. Uncommon data sits in a record made on demand,
 * which keeps plain blocks small. Vertical positions are kept as document rows, and the document's
 * YOffset comes off when the border box is painted.
 */
#include "htmlview/tree/blocks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "htmlview/images/border_drawing.h"
#include "htmlview/images/builtin_pictures.h"
#include "htmlview/images/picture_drawing.h"
#include "htmlview/objects/image_object.h"
#include "htmlview/style/properties.h"
#include "htmlview/tree/document.h"
#include "htmlview/util/attributes.h"
#include "htmlview/util/url_target.h"
#include "platform/diag/trace.h"
#include "platform/gfx/canvas.h"
#include "platform/text/rounding.h"

using platform::gfx::Bitmap;
using platform::gfx::Canvas;
using GColor = platform::gfx::Color;
using platform::gfx::Rect;
using namespace StyleProp;

namespace {

// AutoMarker and NotSetMarker are marks, not lengths, and must not enter a sum as numbers.
int AutoAsZero(int value) { return value == AutoMarker || value == NotSetMarker ? 0 : value; }

bool ValueHasPercent(const TPropValue& value) {
  return IsText(value) && TextOf(value).find('%') != std::string::npos;
}

GColor PaletteColor(std::int32_t color) { return static_cast<GColor>(color) | platform::gfx::kPaletteRelative; }

// The rectangle moved `dy` rows down, its rows kept within int.
Rect MovedDown(Rect rect, std::int64_t dy) {
  rect.Top = platform::text::SaturateToInt(rect.Top + dy);
  rect.Bottom = platform::text::SaturateToInt(rect.Bottom + dy);
  return rect;
}

}  // namespace

constinit const TBoxArray TBlockBox::kPlain = [] {
  TBoxArray m;
  m[BackgroundColor] = m[BorderColor] = NoColor;
  m[Width] = m[Top] = m[Left] = m[Right] = m[Bottom] = AutoMarker;
  return m;
}();

// Compares the values on both sides of the margins, which the box stores apart. This relies on
// MarginTop to MarginLeft being consecutive indexes counted from BackgroundColor.
bool TBlockBox::PlainApartFromMargins(const TBoxArray& values) {
  constexpr std::size_t first = MarginTop - BackgroundColor, last = MarginLeft - BackgroundColor;
  const auto* a = values.M.data();
  const auto* b = kPlain.M.data();
  return std::equal(a, a + first, b) && std::equal(a + last + 1, a + values.M.size(), b + last + 1);
}

// Writing a plain value to a box without a record makes none. Once a record exists it is written
// even with a plain value, and it is Assign that drops it again.
void TBlockBox::SetRest(int index, int value) {
  if (!rest_) {
    if (Plain()[index] == value) return;
    rest_ = std::make_unique<TOwn>(TOwn{Plain(), {}});
  }
  rest_->Values[index] = value;
}

// The margins are read through operator[] because the copies inside rest_ can be out of date:
// AssignKeepingVertical changes margins_ without touching them.
TBoxArray TBlockBox::Values() const {
  TBoxArray m = rest_ ? rest_->Values : Plain();
  for (int i = MarginTop; i <= MarginLeft; ++i) m[i] = (*this)[i];
  return m;
}

void TBlockBox::Assign(const TBoxArray& values) {
  for (int i = MarginTop; i <= MarginLeft; ++i) margins_[static_cast<std::size_t>(i - MarginTop)] = values[i];
  if (PlainApartFromMargins(values)) {
    rest_.reset();
    return;
  }
  if (!rest_) rest_ = std::make_unique<TOwn>();
  rest_->Values = values;
}

// The vertical margins hold the result of collapsing, which the style values passed in do not
// know. Plain Assign would bring back, say, a bottom margin of 16 that the next block had already
// taken over and set to 0.
void TBlockBox::AssignKeepingVertical(const TBoxArray& values) {
  const int top = margins_[0], bottom = margins_[2];
  Assign(values);
  margins_[0] = top;
  margins_[2] = bottom;
}

TBlock::TBlock(TSectionList* document, TAttributeList* attributes, TCellBasic* parentCell, const TProperties& props)
    : TBlock(document, attributes, parentCell, props, true, true) {}

// The order of the steps counts: EmSize and ExSize are needed for the picture's position and the
// margins, Positioning and FloatKind for the layer and for collapsing. The block must not stand in
// parentCell yet, or collapsing would find the block itself as the section before it.
TBlock::TBlock(TSectionList* document, TAttributeList* attributes, TCellBasic* parentCell, const TProperties& props,
               bool collapse, bool backgroundPicture)
    : TSectionBase(document), Content(document, props.TagName) {
  // Blocks made one after another from the same values (a list's items)
  // take what the first one worked out.
  const bool keep = Document && collapse && backgroundPicture;
  const bool noAttributes = !attributes || (attributes->Empty() && attributes->SavedId.empty());
  if (const TElementStart* start = keep ? StartOf(props) : nullptr;
      start && start->BlockKnown && start->Bare && noAttributes) {
    // Margins are collapsed again for this block, since the result depends on what precedes it in
    // parentCell; the record holds them uncollapsed.
    TakeStart(*start);
    CollapseMarginsWith(parentCell, start->MarginTop, start->MarginBottom, start->TopIsPara, start->BottomIsPara);
    return;
  }

  if (Document) {
    KeepBoxProps(Document->ShareBoxPropsOf(props).get());
  } else {
    TBoxProps values;
    props.BoxValuesOf(values);
    ReplaceBoxProps(values);
  }
  props.ClearOf(ClearKind);
  props.FloatOf(FloatKind);
  BorderStyle = static_cast<BorderStyleCode>(props.BorderStyleOf());
  // Clamped before the cast to 16 bits, so 40000 becomes 32767 rather than a negative size.
  EmSize = static_cast<std::int16_t>(std::clamp(props.EmSize, INT16_MIN, INT16_MAX));
  ExSize = static_cast<std::int16_t>(std::clamp(props.ExSize, INT16_MIN, INT16_MAX));
  DisplayNone = props.IsDisplayNone();
  SetTitle(attributes ? attributes->TitleValue() : std::string());
  if (Title().empty()) SetTitle(props.TitleText);

  bool picture = false;
  if (backgroundPicture) {
    std::string url;
    if (props.BackgroundImageOf(url) && !url.empty()) {
      picture = true;
      TBgPosition position{};
      props.BackgroundPositionOf(EmSize, ExSize, position);
      SetBackgroundPicture(url, position);
    }
  }

  Positioning = props.PositionOf();
  Visibility = props.VisibilityOf();
  // Ten layers per z-index step leave room between the steps: an absolute block or a float with
  // z-index 0 gets layer 1, above layer 0 and still below the 10 of z-index 1. A relative block
  // with z-index 0 stays at 0 unless it floats.
  if (Positioning != TPositioning::Static) {
    // z-index is kept small enough by the style code; saturate anyway.
    ZLayer = platform::text::SaturateToInt(std::int64_t{props.ZIndexOf()} * 10);
    if (ZLayer == 0 && Positioning == TPositioning::Absolute) ZLayer = 1;
  }
  if (FloatKind != TFloatKind::None && ZLayer == 0) ZLayer = 1;

  if (std::string cls = attributes ? attributes->ClassValue() : props.ClassSel; !cls.empty())
    Rare().ClassName = std::move(cls);

  if (collapse) {
    TBoxArray m;
    bool topIsPara = false, bottomIsPara = false;
    VMarginsOf(BoxProps(), 400, EmSize, ExSize, m, topIsPara, bottomIsPara);
    // Keeps the values for later blocks with the same Stamp. Bare is true only without a picture,
    // title or class, which the record has no place for; a block that needs one of them must take
    // the long way.
    if (keep) {
      TElementStart& start = Document->ElementStarts().For(props.Stamp);
      start.BlockKnown = true;
      start.BoxProps = &BoxProps();
      start.MarginTop = m[MarginTop];
      start.MarginBottom = m[MarginBottom];
      start.ZLayer = ZLayer;
      start.EmSize = EmSize;
      start.ExSize = ExSize;
      start.BorderStyle = BorderStyle;
      start.FloatKind = FloatKind;
      start.ClearKind = ClearKind;
      start.Positioning = Positioning;
      start.Visibility = Visibility;
      start.DisplayNone = DisplayNone;
      start.TopIsPara = topIsPara;
      start.BottomIsPara = bottomIsPara;
      start.Bare = !picture && props.TitleText.empty() && props.ClassSel.empty();
    }
    CollapseMarginsWith(parentCell, m[MarginTop], m[MarginBottom], topIsPara, bottomIsPara);
  }

  if (attributes && document) {
    const std::string id = attributes->IdValue();
    if (!id.empty()) document->IDs.AddObject(id, this);
  }
}

TElementStart* TBlock::StartOf(const TProperties& props) const {
  return Document ? Document->ElementStarts().Find(props.Stamp) : nullptr;
}

void TBlock::TakeStart(const TElementStart& start) {
  KeepBoxProps(start.BoxProps);
  ClearKind = start.ClearKind;
  FloatKind = start.FloatKind;
  BorderStyle = start.BorderStyle;
  EmSize = start.EmSize;
  ExSize = start.ExSize;
  DisplayNone = start.DisplayNone;
  Positioning = start.Positioning;
  Visibility = start.Visibility;
  ZLayer = start.ZLayer;
}

TBlock::~TBlock() {
  DropPicture();
  Content->FreeAll();
}

TBlockPicture::TBlockPicture() = default;

TBlockPicture* TBlock::Picture() const { return rare() ? rare()->Background.get() : nullptr; }

TImageObj* TBlock::BackgroundImage() const {
  const TBlockPicture* picture = Picture();
  return picture ? picture->BackgroundImage.get() : nullptr;
}

TBlockPicture::~TBlockPicture() = default;

void TBlock::SetBackgroundPicture(const std::string& name, const TBgPosition& position) {
  Rare().Background = std::make_unique<TBlockPicture>();
  Picture()->BackgroundImage = TImageObj::CreateSimple(Document, name);
  Picture()->BackgroundPos = position;
}

void TBlock::SetBoxProp(int index, TPropValue value) {
  TBoxProps values = BoxProps();
  values[index] = std::move(value);
  ReplaceBoxProps(values);
}

void TBlock::ReplaceBoxProps(const TBoxProps& values) {
  if (Document) {
    KeepBoxProps(Document->ShareBoxProps(values).get());
    return;
  }
  TRare& record = Rare();
  record.OwnProps = std::make_unique<const TBoxProps>(values);
  record.Props = record.OwnProps.get();
}

// Fills Box for one containing size; autoCount goes on to ResolveContentWidth. When BorderBox
// gives null, the values are worked out into a copy of the present ones, so a value that
// BorderBoxOf leaves alone keeps what it had.
void TBlock::ResolveBox(int width, int height, int& autoCount) {
  if (const TBoxArray* box = BoxProps().BorderBox(width, height, EmSize, ExSize, autoCount)) {
    Box.AssignKeepingVertical(*box);
    return;
  }
  TBoxArray m = Box.Values();
  BorderBoxOf(BoxProps(), width, height, EmSize, ExSize, autoCount, m);
  Box.Assign(m);
}

void TBlock::CollapseMargins(TCellBasic* parentCell) {
  TBoxArray m;
  bool topIsPara = false, bottomIsPara = false;
  VMarginsOf(BoxProps(), 400, EmSize, ExSize, m, topIsPara, bottomIsPara);
  CollapseMarginsWith(parentCell, m[MarginTop], m[MarginBottom], topIsPara, bottomIsPara);
}

// Joins this block's top margin with the bottom margin of the block before it, changing that
// earlier block too. Absolute blocks and floats return before the join. Paragraph space at the top
// is dropped where the block is absolute, has no parent cell or comes first.
void TBlock::CollapseMarginsWith(TCellBasic* parentCell, int marginTop, int marginBottom, bool topIsPara,
                                 bool bottomIsPara) {
  BottomIsParaSpace = bottomIsPara;
  Box[MarginTop] = marginTop;
  Box[MarginBottom] = marginBottom;
  if (Positioning == TPositioning::Absolute) {
    if (topIsPara) Box[MarginTop] = 0;
    return;
  }
  if (FloatKind != TFloatKind::None) return;
  if (!parentCell) {
    if (topIsPara) Box[MarginTop] = 0;
    return;
  }
  TSectionBase* previous = nullptr;
  // Walks back over absolute blocks, which take no room in the flow. A null item ends the walk,
  // and this block then counts as the first.
  for (std::size_t i = parentCell->Count(); i-- > 0;) {
    TSectionBase* item = parentCell->Items(i);
    if (const TBlock* block = item ? item->AsBlock() : nullptr; block && block->IsAbsolute()) continue;
    previous = item;
    break;
  }
  if (!previous) {
    if (topIsPara) {
      Box[MarginTop] = 0;
    } else if (const std::string& parentTag = parentCell->OwnerTag();
               parentTag == "default" || parentTag == "body") {
      // The parent's top margin already gives part of the gap: a first block with 16 inside a body
      // with 10 keeps 6, and the total stays 16.
      const int parentTop = parentCell->OwnerBlock() ? parentCell->OwnerBlock()->Box[MarginTop] : 0;
      Box[MarginTop] = std::max(0, Box[MarginTop] - parentTop);
    }
    return;
  }
  if (TBlock* p = previous->AsBlock()) {
    if (p->IsTableBox() && p->FloatKind != TFloatKind::None) {
      if (topIsPara) Box[MarginTop] = 0;
      return;
    }
    const int a = p->Box[MarginBottom];
    const int b = Box[MarginTop];
    // The whole gap moves to this block's top; leaving the earlier bottom in place would count it
    // twice. Bottom 10 and top 20 give 20, -5 and -8 give -8, 20 and -5 give 15.
    p->Box[MarginBottom] = 0;
    if (a >= 0 && b >= 0)
      Box[MarginTop] = std::max(a, b);
    else if (a < 0 && b < 0)
      Box[MarginTop] = std::min(a, b);
    else
      Box[MarginTop] = a + b;
    return;
  }
  // Only a section that is no block can stand before the list here, as a block returned above. A
  // nested list then follows its item's text without a paragraph gap.
  if (topIsPara && parentCell->OwnerTag() == "li" && (TagClass().starts_with("ul.") || TagClass().starts_with("ol.")))
    Box[MarginTop] = 0;
}

// The width around the content, with auto margins counted as 0. PaddingAndBorder leaves the
// margins out because ResolveContentWidth may still have to choose them.
int TBlock::HorizontalFrame() const {
  return AutoAsZero(Box[MarginLeft]) + Box[PaddingLeft] + Box[BorderLeftWidth] + AutoAsZero(Box[MarginRight]) +
         Box[PaddingRight] + Box[BorderRightWidth];
}

int TBlock::PaddingAndBorder() const {
  return Box[PaddingLeft] + Box[PaddingRight] + Box[BorderLeftWidth] + Box[BorderRightWidth];
}

// Gives the content's narrowest and widest width. Within one epoch the answer is kept in a slot,
// so asking twice walks the content once; epoch 0 keeps nothing.
void TBlock::ContentWidthRange(Canvas& canvas, int& minWidth, int& maxWidth) {
  // Taken before the content is asked: a table laid out meanwhile starts a
  // new epoch, and what was found then is not kept past it.
  const int epoch = Document ? Document->WidthRangeEpoch : 0;
  if (epoch == 0) {
    Content->WidthRange(canvas, minWidth, maxWidth);
    return;
  }
  std::vector<TWidthRangeSlot>& slots = Document->WidthRangeSlots;
  // The owner is compared because rangeSlot_ is only an index into a vector shared by the
  // document: it may lie past the end or name a slot that another block has taken.
  const bool placed = rangeSlot_ < slots.size() && slots[rangeSlot_].Owner == this;
  if (placed && slots[rangeSlot_].Epoch == epoch) {
    minWidth = slots[rangeSlot_].Min;
    maxWidth = slots[rangeSlot_].Max;
    return;
  }
  Content->WidthRange(canvas, minWidth, maxWidth);
  // The content may have added slots of its own meanwhile.
  if (!placed || rangeSlot_ >= slots.size()) {
    rangeSlot_ = static_cast<std::uint32_t>(slots.size());
    slots.emplace_back();
  }
  slots[rangeSlot_] = {this, epoch, minWidth, maxWidth};
}

// Chooses the content width and turns auto margins into numbers, which later sums rely on, as they
// add the margins without looking for AutoMarker. The width returned is at least minW, even where
// that overflows availWidth.
int TBlock::ResolveContentWidth(Canvas& canvas, int availWidth, int, int autoCount) {
  int minW = 0, maxW = 0;
  ContentWidthRange(canvas, minW, maxW);
  const int pb = PaddingAndBorder();
  int width = Box[Width];
  auto fill = [&] {
    if (Positioning == TPositioning::Absolute)
      width = std::min(maxW, availWidth - pb - Box[MarginLeft] - Box[MarginRight] -
                                 (PlacedFromRight() ? Box[Right] : LeftOffset()));
    else
      width = availWidth - pb - Box[MarginLeft] - Box[MarginRight];
    width = std::max(width, minW);
  };
  switch (autoCount) {
    case 0:
      width = std::max(width, minW);
      break;
    case 1:
      if (Box[Width] == AutoMarker) {
        fill();
      } else {
        width = std::max(width, minW);
        // One margin is auto and takes what is left over. In 500 available with width 300, padding
        // and border 20 and a right margin of 30, the left margin becomes 150. A float whose right
        // margin is the auto one gets 0 there instead.
        if (Box[MarginLeft] == AutoMarker)
          Box[MarginLeft] = std::max(0, availWidth - pb - Box[MarginRight] - width);
        else if (FloatKind != TFloatKind::None)
          Box[MarginRight] = 0;
        else
          Box[MarginRight] = std::max(0, availWidth - pb - Box[MarginLeft] - width);
      }
      break;
    case 2:
      if (Box[Width] == AutoMarker) {
        if (Box[MarginLeft] == AutoMarker) Box[MarginLeft] = 0;
        if (Box[MarginRight] == AutoMarker) Box[MarginRight] = 0;
        fill();
      } else {
        width = std::max(width, minW);
        // Two auto margins centre the box: (500 - 300 - 20) / 2 = 90 on each side, or 0 when it
        // does not fit.
        Box[MarginLeft] = Box[MarginRight] = std::max(0, availWidth - width - pb) / 2;
      }
      break;
    default:
      Box[MarginLeft] = Box[MarginRight] = 0;
      fill();
      break;
  }
  return width;
}

// Gives the outer widths without writing to Box, so the margins resolved by an earlier layout
// stay. With a frame of 20 and content from 40 to 200, an auto width gives 60 to 220, while a
// width of 100 gives 120 for both.
void TBlock::WidthRange(Canvas& canvas, int& minWidth, int& maxWidth) {
  minWidth = maxWidth = 0;
  if (DisplayNone) return;
  int minW = 0, maxW = 0;
  ContentWidthRange(canvas, minW, maxW);
  int autoCount = 0;
  TBoxArray resolved;
  const TBoxArray* box = BoxProps().BorderBox(0, 400, EmSize, ExSize, autoCount);
  if (!box) {
    resolved = Box.Values();
    BorderBoxOf(BoxProps(), 0, 400, EmSize, ExSize, autoCount, resolved);
    box = &resolved;
  }
  const TBoxArray& b = *box;
  const int h = AutoAsZero(b[MarginLeft]) + b[PaddingLeft] + b[BorderLeftWidth] + AutoAsZero(b[MarginRight]) +
                b[PaddingRight] + b[BorderRightWidth];
  const int width = AutoAsZero(b[Width]);
  minWidth = h + std::max(minW, width);
  maxWidth = width < 1 ? h + std::max(maxW, width) : minWidth;
}

// An empty list stands for the content's own order, which spares a record where no section has a
// layer. The sort is stable so that sections on the same layer stay in document order.
// zOrderBuilt_ is set either way and opens painting and lookups.
void TBlock::BuildZOrder() {
  if (rare()) rare()->ZOrder.clear();
  zOrderBuilt_ = true;
  bool stacked = false;
  for (const TSectionBase* section : Content->Sections()) stacked = stacked || section->ZLayerOf() != 0;
  if (!stacked) return;  // the content's own order
  std::vector<TSectionBase*>& order = Rare().ZOrder;
  for (TSectionBase* section : Content->Sections()) order.push_back(section);
  std::stable_sort(order.begin(), order.end(),
                   [](const TSectionBase* a, const TSectionBase* b) { return a->ZLayerOf() < b->ZLayerOf(); });
}

const std::vector<TSectionBase*>& TBlock::ZOrder() const {
  static const std::vector<TSectionBase*> kContentOrder;
  return rare() ? rare()->ZOrder : kContentOrder;
}

int TBlock::TopOffset() const { return rare() ? rare()->TopOffset : 0; }

int TBlock::LeftOffset() const { return rare() ? rare()->LeftOffset : 0; }

int TBlock::ClearOffset() const { return rare() ? rare()->ClearOffset : 0; }

void TBlock::SetClearOffset(int offset) {
  if (offset != 0 || rare()) Rare().ClearOffset = offset;
}

int TBlock::ContentIndent() const {
  return Box[MarginLeft] + Box[PaddingLeft] + Box[BorderLeftWidth] + (rare() ? rare()->IndentShift : 0);
}

// Only the difference from margin, padding and border is kept: with 8, 4 and 1 for those, an
// indent of 48 leaves a shift of 35. The margin has to be resolved before this call, as
// ContentIndent adds it back.
void TBlock::SetContentIndent(int indent) {
  const int shift = indent - (Box[MarginLeft] + Box[PaddingLeft] + Box[BorderLeftWidth]);
  if (shift != 0 || rare()) Rare().IndentShift = shift;
}

// The kept rows are document rows, and taking off the present YOffset lets the answer follow
// scrolling. A titled block has a record, because SetTitle makes one, so rare() can be used here.
Rect TBlock::BorderRect() const {
  const Rect* kept = !Title().empty() ? &rare()->BorderRect : Box.Painted();
  if (!kept) return Rect{};
  return MovedDown(*kept, -std::int64_t{Document ? Document->YOffset : 0});
}

// The content is a block's member (TBlockContent holds the cell and nothing
// else), so the block stands a fixed distance before it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
TBlock* TBlock::OfContent(const TBlockCell* cell) {
  // The cell must be the Content of a TBlock; for a TBlockCell standing anywhere else the result
  // would point at memory that is no block. The assertion stops the build when TBlockContent gains
  // members of its own.
  constexpr std::size_t kContentAt = offsetof(TBlock, Content);
  static_assert(sizeof(TBlockContent) == sizeof(TBlockCell));
  auto* bytes = reinterpret_cast<char*>(const_cast<TBlockCell*>(cell));
  return std::launder(reinterpret_cast<TBlock*>(bytes - kContentAt));
}
#pragma GCC diagnostic pop

TBlock* TBlockCell::OwnerBlock() const { return TBlock::OfContent(this); }

int TBlock::ContentBottomY() const {
  return BoxBottom - Box[PaddingBottom] - Box[BorderBottomWidth] - Box[MarginBottom];
}

TBlock::TRare& TBlock::Rare() {
  if (!rare()) {
    auto record = std::make_unique<TRare>();
    // The plain pointer is read before SetRecord puts the record in its place; from then on
    // BoxProps reads through the record.
    record->Props = held_.GetPlain();
    held_.SetRecord(std::move(record));
  }
  return *rare();
}

const TBoxProps& TBlock::BoxProps() const {
  const TRare* record = rare();
  return *(record ? record->Props : held_.GetPlain());
}

void TBlock::KeepBoxProps(const TBoxProps* kept) {
  if (TRare* record = rare())
    record->Props = kept;
  else
    held_.SetPlain(kept);
}

std::string TBlock::TagClass() const {
  return Content->OwnerTag() + "." + (rare() ? rare()->ClassName : std::string());
}

// Calls visit section by section until it returns true, and says whether it did. False can also
// mean that no layout has built the order yet.
template <class Visit>
bool TBlock::VisitZOrder(bool topmostFirst, Visit visit) const {
  if (!zOrderBuilt_) return false;  // not laid out yet
  const std::vector<TSectionBase*>& order = ZOrder();
  const bool own = order.empty();
  const std::size_t n = own ? Content->Count() : order.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = topmostFirst ? n - 1 - k : k;
    if (visit(own ? Content->Items(i) : order[i])) return true;
  }
  return false;
}

// Returns the height taken in the flow, which is 0 for a floating, absolute or undisplayed block,
// and stores the positions that painting reads. The float manager is changed on the way:
// CurrentOwner, ReferenceWidth and the two content edges must be put back before the return.
int TBlock::LayOut(Canvas& canvas, int x, int y, int refX, int refY, int availWidth, int availHeight,
                   IndentManager& floats, int& maxWidth, int& curPos) {
  FirstPos = curPos;
  PosCount = 0;
  if (DisplayNone) {
    maxWidth = 0;
    BoxHeight = 0;
    BoxTop = BoxBottom = AnchorY = y;
    ExtentTop = ExtentBottom = 0;
    return 0;
  }
  // 1. Clearance below the floats already placed.
  BoxTop = y;
  int clearOffset = 0;
  if (ClearKind != TClearKind::None) {
    int left = 0, right = 0;
    floats.FloatBottoms(left, right);
    // Float bottoms are taken one row up: a left float bottom of 121 with y at 100 gives a
    // clearance of 20. A y already below the floats gives 0.
    const int bottom = ClearKind == TClearKind::Left    ? left - 1
                       : ClearKind == TClearKind::Right ? right - 1
                                                        : std::max(left, right) - 1;
    clearOffset = std::max(0, bottom - y);
  }
  SetClearOffset(clearOffset);
  maxWidth = availWidth;

  // 2. The box values for this width.
  int autoCount = 0;
  ResolveBox(availWidth, availHeight, autoCount);
  // Without a left (top) offset a right (bottom) one places the block: a
  // relatively positioned block moves left (up) by it; an absolutely
  // positioned one is placed from the right once its width is known.
  int topOffset = Box[Top] == AutoMarker ? 0 : Box[Top];
  int leftOffset = Box[Left] == AutoMarker ? 0 : Box[Left];
  if (Positioning == TPositioning::Relative) {
    if (PlacedFromRight()) leftOffset = -Box[Right];
    if (Box[Top] == AutoMarker && Box[Bottom] != AutoMarker) topOffset = -Box[Bottom];
  }
  // Stored before the width is resolved, because the width of an absolute block placed from the
  // left is limited by LeftOffset.
  if (Positioning != TPositioning::Static) {
    Rare().TopOffset = topOffset;
    Rare().LeftOffset = leftOffset;
  }

  // 3. Width.
  ContentWidth = ResolveContentWidth(canvas, availWidth, availHeight, autoCount);
  // Keeps a percentage width and its frame together inside the room: a content width of 500 with a
  // frame of 20 in 500 available is cut to 480.
  if (ValueHasPercent(BoxProps()[Width])) ContentWidth = std::min(ContentWidth, availWidth - HorizontalFrame());
  if (Positioning == TPositioning::Absolute) {
    // Its right margin edge stands the right offset from the right edge of
    // the box it is placed against.
    if (PlacedFromRight()) {
      // A reference width of 600, right 10, frame 20 and content 100 put the left margin edge at
      // 470.
      leftOffset = floats.ReferenceWidth - Box[Right] - HorizontalFrame() - ContentWidth;
      Rare().LeftOffset = leftOffset;
    }
    x = leftOffset;
    y = topOffset + refY;
  }
  const int ml = Box[MarginLeft], mr = Box[MarginRight], mt = Box[MarginTop], mb = Box[MarginBottom];

  // 4. The content uses the manager of the cell the block stands in.
  const void* previousOwner = floats.CurrentOwner;
  floats.CurrentOwner = this;

  // 5., 6. Top and content X. A float that does not fit beside the floats
  // already there goes below them, where it does.
  int y1 = y + clearOffset;
  int floatTop = y;
  if ((FloatKind == TFloatKind::Left || FloatKind == TFloatKind::Right) && Positioning != TPositioning::Absolute) {
    const int top = floats.FloatTopFor(y1, ContentWidth + HorizontalFrame(), x, x + availWidth);
    if (top > y1) {
      // The clearance grows by the same distance, because painting adds it to BoxTop, which still
      // holds the old y, to find the top of the box.
      clearOffset += top - y1;
      SetClearOffset(clearOffset);
      y1 = floatTop = top;
    }
  }
  ExtentTop = mt < 0 ? y1 + mt : y1;
  int contentIndent = 0;
  // The indent is measured from x. A float stands against the edge that earlier floats leave: with
  // x 0, the right edge at 500, content 100, right margin and padding 10 each and no border, a
  // right float's content starts at 380.
  if (FloatKind == TFloatKind::Left)
    contentIndent = std::max(x, floats.LeftEdgeAt(y1)) + ml + Box[PaddingLeft] + Box[BorderLeftWidth] - x;
  else if (FloatKind == TFloatKind::Right)
    contentIndent = std::min(availWidth, floats.RightEdgeAt(y1) - x) - mr - Box[PaddingRight] -
                    Box[BorderRightWidth] - ContentWidth;
  else
    contentIndent = ml + Box[PaddingLeft] + Box[BorderLeftWidth];
  x += contentIndent;

  // 7. Lists keep 35 pixels from the left float edge.
  if (ListIndent) {
    const int wanted = floats.LeftEdgeAt(y1) + 35;
    if (x < wanted) {
      const int d = wanted - x;
      contentIndent += d;
      ContentWidth = std::max(0, ContentWidth - d);
      x = wanted;
    }
  }
  SetContentIndent(contentIndent);

  // 8. The content's own edges.
  const int contentTop = y1 + mt + Box[BorderTopWidth] + Box[PaddingTop];
  AnchorY = contentTop;
  // The sides of the content act as float edges, which keeps its lines inside the box. Both
  // entries are removed before this block is registered as a float itself.
  const int leftRange = floats.AddLeftFloat(x, contentTop);
  const int rightRange = floats.AddRightFloat(x + ContentWidth, contentTop);
  BoxLeft = x;

  // 9. The content.
  int contentMax = 0;
  int contentY = contentTop;
  const int outerReferenceWidth = floats.ReferenceWidth;
  // A relative offset moves the content but not the flow, so contentY includes topOffset and step
  // 11 takes it off again. A positioned block also sets the references that its content is placed
  // against.
  if (Positioning == TPositioning::Relative) {
    contentY = contentTop + topOffset;
    refY = contentY;
    floats.ReferenceWidth = ContentWidth;
  } else if (Positioning == TPositioning::Absolute) {
    refX = leftOffset + refX + ml + Box[BorderLeftWidth];
    refY = topOffset + refY + mt + Box[BorderTopWidth];
    floats.ReferenceWidth = Box[PaddingLeft] + ContentWidth + Box[PaddingRight];
  }
  const TBlockCell::TBottoms bottoms = Content->LayOutBlockContent(floats, canvas, x, contentY, refX, refY,
                                                                   ContentWidth, Box[Height], contentMax, curPos);
  floats.ReferenceWidth = outerReferenceWidth;

  // 10.
  PosCount = curPos - FirstPos;
  maxWidth = HorizontalFrame() + contentMax;
  if (Positioning != TPositioning::Static) maxWidth += leftOffset - mr;

  // 11. Bottoms.
  int contentBottom =
      std::max(contentTop, Positioning == TPositioning::Relative ? bottoms.Flow - topOffset : bottoms.Flow);
  // Height works as a least height: content 60 high with Height 100 ends at 100, content 150 high
  // still ends at 150.
  if (Box[Height] > contentBottom - contentTop) contentBottom = contentTop + Box[Height];
  BoxBottom = contentBottom + Box[PaddingBottom] + Box[BorderBottomWidth] + mb;
  // BoxBottom includes the bottom margin and drives the flow. ExtentBottom leaves the margin out
  // but goes down to bottoms.Extent when that is lower than the flow's end.
  ExtentBottom = std::max(contentBottom, bottoms.Extent) + Box[PaddingBottom] + Box[BorderBottomWidth];
  int result = BoxBottom - y;

  // 12. The background picture loads with the layout.
  if (TImageObj* image = BackgroundImage(); image && Document && Document->ShowImages) {
    image->LayOutObject(Document, canvas, nullptr, 100);
    if (image->IsBrokenPicture()) {
      DropPicture();
    } else {
      image->SizeFixed = true;
      Picture()->BackgroundPending = true;
      Picture()->TilesReady = false;
    }
  }

  // 13.
  BoxHeight = result;
  floats.DeleteRightFloat(rightRange);
  floats.DeleteLeftFloat(leftRange);
  floats.CurrentOwner = previousOwner;

  // 14. Floating and absolutely positioned blocks take no room in the flow.
  if (FloatKind != TFloatKind::None || Positioning == TPositioning::Absolute) {
    // The left case passes the X of the right margin edge, the right case the whole width of the
    // margin box. The height runs from floatTop to ExtentBottom. With 0 returned, the next section
    // starts at the same y.
    if (FloatKind == TFloatKind::Left)
      RegisterBlockFloat(floats, floatTop, x + ContentWidth + mr + Box[PaddingRight] + Box[BorderRightWidth],
                         ExtentBottom - floatTop, TFloatKind::Left);
    else if (FloatKind == TFloatKind::Right)
      RegisterBlockFloat(floats, floatTop, HorizontalFrame() + ContentWidth, ExtentBottom - floatTop,
                         TFloatKind::Right);
    BoxHeight = 0;
    result = 0;
  }

  // 15.
  if (ZOrderPending()) BuildZOrder();
  // Has to follow the steps above, because BoxRows reads the bottoms, extents and offsets they
  // set.
  KeepContentReach(bottoms.Reach);
  return result;
}

void TBlock::PaintZOrder(Canvas& canvas, const Rect& clip, IndentManager& floats, int x, int refX, int refY) {
  if (!zOrderBuilt_) return;  // not laid out yet
  const void* previousOwner = floats.CurrentOwner;
  floats.CurrentOwner = this;
  Content->ForSectionsInClip(clip,
                             [&](TSectionBase* section) { section->PaintContent(canvas, clip, floats, x, refX, refY); });
  floats.CurrentOwner = previousOwner;
}

void TBlock::KeepBorderRect(const Rect& borderBox) {
  const Rect kept = MovedDown(borderBox, Document ? Document->YOffset : 0);
  if (!Title().empty())
    rare()->BorderRect = kept;
  else
    Box.KeepPainted(kept);
}

// The rows are worked out in 64 bits so that offsets near the int limits do not wrap. A float ends
// at ExtentBottom; the mb added for it cancels the one taken off below for both kinds.
TBand TBlock::BoxRows() const {
  // The border box as PaintPlace places it, in document Y.
  const int mt = Box[MarginTop], mb = Box[MarginBottom];
  std::int64_t y = BoxTop, bottom = BoxBottom;
  if (Positioning == TPositioning::Relative) {
    y += TopOffset();
    bottom += TopOffset();
  }
  if (FloatKind != TFloatKind::None) bottom = std::int64_t{ExtentBottom} + mb;
  const std::int64_t top = y + ClearOffset() + mt;
  bottom -= mb;
  TBand rows = TBand::Between(top, bottom);
  if (ExtentTop < ExtentBottom) rows.Add(TBand{ExtentTop, ExtentBottom});
  rows.Top -= kReachMargin;
  rows.Bottom += kReachMargin;
  return rows;
}

void TBlock::KeepContentReach(const TBand& reach) {
  if (BoxRows().Holds(reach) || reach.Empty()) {
    contentReach_ = TContentReach::InBox;
    if (rare()) rare()->ContentReach = TBand{};
    return;
  }
  contentReach_ = TContentReach::Kept;
  Rare().ContentReach = reach;
}

// Errs on the large side: the answer is everything before a layout has set the reach, and also for
// an absolute block, whose painted rows depend on the refY handed to the paint and not on BoxTop.
TBand TBlock::PaintReach() const {
  if (Unseen()) return TBand{};
  if (Positioning == TPositioning::Absolute) return TBand::Everything();
  switch (contentReach_) {
    case TContentReach::Unknown: return TBand::Everything();
    case TContentReach::InBox: return BoxRows();
    case TContentReach::Kept: break;
  }
  TBand reach = BoxRows();
  reach.Add(rare()->ContentReach);
  return reach;
}

// Turns the stored layout into coordinates for one paint. Only BorderBox has YOffset taken off;
// the content's references stay in document rows. A static block hands refX and refY on unchanged,
// a positioned one gives its content new ones.
TBlock::TPaintPlace TBlock::PaintPlace(int x, int refX, int refY) const {
  int y = BoxTop;
  if (Positioning == TPositioning::Relative) {
    y += TopOffset();
    x += LeftOffset();
  } else if (Positioning == TPositioning::Absolute) {
    y = refY + TopOffset();
    x = refX + LeftOffset();
  }
  const int ml = Box[MarginLeft], mt = Box[MarginTop], mb = Box[MarginBottom];
  const int bl = Box[BorderLeftWidth], bt = Box[BorderTopWidth], pl = Box[PaddingLeft], pt = Box[PaddingTop];
  const int contentIndent = ContentIndent();
  // LayOut put a float's move beside other floats into the content indent, so the border box is
  // found by going back from the content: indent 48 less margin 8, padding 4 and border 1 moves it
  // by 35. An unfloated block keeps x, even when a list's content was pushed in.
  const int xb = FloatKind != TFloatKind::None ? x + contentIndent - ml - pl - bl : x;
  const int yOffset = Document ? Document->YOffset : 0;
  int bottom = BoxBottom;
  if (Positioning == TPositioning::Relative) bottom += TopOffset();
  if (FloatKind != TFloatKind::None) bottom = ExtentBottom + mb;
  TPaintPlace place;
  place.ContentX = x + contentIndent;
  place.BorderBox = Rect{xb + ml, y + ClearOffset() + mt - yOffset,
                         xb + ml + bl + pl + ContentWidth + Box[PaddingRight] + Box[BorderRightWidth],
                         bottom - mb - yOffset};
  place.ContentRefX = refX;
  place.ContentRefY = refY;
  if (Positioning == TPositioning::Relative) {
    place.ContentRefX = xb + ml + bl + pl;
    place.ContentRefY = y + mt + bt + pt;
  } else if (Positioning == TPositioning::Absolute) {
    place.ContentRefX = xb + ml + bl;
    place.ContentRefY = y + mt + bt;
  }
  return place;
}

// Records border boxes for this block and the sections inside it without painting. A section that
// answers false ends the walk and the false goes up; the negations are there because VisitZOrder
// stops on true.
bool TBlock::TakePaintPlace(const Rect& clip, int x, int refX, int refY) {
  if (Unseen()) return true;
  const TPaintPlace place = PaintPlace(x, refX, refY);
  KeepBorderRect(place.BorderBox);
  return !VisitZOrder(false, [&](TSectionBase* section) {
    return !section->TakePaintPlace(clip, place.ContentX, place.ContentRefX, place.ContentRefY);
  });
}

// Paints from back to front: colour, picture, borders, then the content. The clip test below
// covers only the block's own box, since content can reach outside it and must be asked in any
// case.
int TBlock::PaintContent(Canvas& canvas, const Rect& clip, IndentManager& floats, int x, int refX, int refY) {
  if (Unseen()) return BoxTop + BoxHeight;
  const TPaintPlace place = PaintPlace(x, refX, refY);
  const Rect& borderBox = place.BorderBox;
  const Rect paddingBox{borderBox.Left + Box[BorderLeftWidth], borderBox.Top + Box[BorderTopWidth],
                        borderBox.Right - Box[BorderRightWidth], borderBox.Bottom - Box[BorderBottomWidth]};
  KeepBorderRect(borderBox);

  if (borderBox.Top < clip.Bottom && borderBox.Bottom > clip.Top) {
    try {
      if (TImageObj* image = BackgroundImage();
          image && Picture()->BackgroundPending && !image->IsPendingPicture()) {
        Picture()->BackgroundPending = false;
        if (!PrepareTiles()) DropPicture();
      }
      if (Box[BackgroundColor] != NoColor) {
        const Rect fill{paddingBox.Left, std::max(paddingBox.Top, clip.Top - 2), paddingBox.Right,
                        std::min(paddingBox.Bottom, clip.Bottom)};
        if (!fill.IsEmpty()) canvas.FillRect(fill, PaletteColor(Box[BackgroundColor]));
      }
      // Fetched again, since DropPicture above may have taken the object away.
      TImageObj* image = BackgroundImage();
      if (image && Picture()->TilesReady && !image->IsPendingPicture() && Document && Document->ShowImages) {
        const platform::gfx::Bitmap* picture = image->DisplayImage();
        // No memory for the band: the colour alone stays.
        TBlockPicture& tiled = *Picture();
        // A Gif counts as animated, so its band is built at each paint. After a failure Reset
        // forgets what was built, and the next paint starts afresh.
        if (picture && !tiled.Tiles.PaintBand(canvas, *picture, image->DisplayMask(), image->Image.Gif != nullptr,
                                              tiled.BackgroundPos, paddingBox, clip))
          tiled.Tiles.Reset();
      }
      PaintBorders(canvas, borderBox, paddingBox);
    } catch (...) {
      // The content is painted even when the background or border fails.
      platform::diag::TraceCaught("block background or border not painted");
    }
  }

  PaintZOrder(canvas, clip, floats, place.ContentX, place.ContentRefX, place.ContentRefY);
  return BoxTop + BoxHeight;
}

void TBlock::PaintBorders(Canvas& canvas, const Rect& outer, const Rect& inner) {
  if (BorderStyle == bssNone) return;
  PaintCssBorders(canvas, outer, inner, static_cast<GColor>(Box[BackgroundColor]),
                  PackStyles(Box[BorderLeftStyle], Box[BorderTopStyle], Box[BorderRightStyle], Box[BorderBottomStyle]),
                  {static_cast<GColor>(Box[BorderLeftColor]), static_cast<GColor>(Box[BorderTopColor]),
                   static_cast<GColor>(Box[BorderRightColor]), static_cast<GColor>(Box[BorderBottomColor])});
}

// The tile cache does not notice a changed picture, so it is emptied first. TilesReady stays false
// when the picture is missing or empty.
bool TBlock::PrepareTiles() {
  if (!Picture()) return false;
  Picture()->TilesReady = false;
  Picture()->Tiles.Reset();
  const Bitmap* picture = Picture()->BackgroundImage ? Picture()->BackgroundImage->DisplayImage() : nullptr;
  if (!picture || picture->Empty()) return false;
  Picture()->TilesReady = true;
  return true;
}

const std::string& TBlock::Title() const {
  static const std::string kNone;
  return rare() ? rare()->Title : kNone;
}

void TBlock::SetTitle(std::string title) {
  if (!title.empty() || rare()) Rare().Title = std::move(title);
}

int TBlock::LinkAt(Canvas& canvas, int x, int y, std::unique_ptr<TUrlTarget>& urlTarget,
                   TFormControlObj*& formControl, std::string& title) {
  if (Unseen()) return 0;
  // The point has a document row, while BorderRect has YOffset taken off. The title is set before
  // the sections are asked, so one of them can replace it.
  if (!Title().empty() && BorderRect().Contains(x, y - (Document ? Document->YOffset : 0))) title = Title();
  urlTarget.reset();
  formControl = nullptr;
  // The topmost section in stacking order answers first.
  int flags = 0;
  if (zOrderBuilt_)
    Content->ForSectionsAt(y, true, [&](TSectionBase* s) {
      flags = s->LinkAt(canvas, x, y, urlTarget, formControl, title);
      return flags != 0;
    });
  return flags;
}

bool TBlock::ObjectAt(int x, int y, TFloatingObj*& object, int& xInObject, int& yInObject) {
  if (Unseen() || !zOrderBuilt_) return false;
  return Content->ForSectionsAt(y, true,
                                [&](TSectionBase* s) { return s->ObjectAt(x, y, object, xInObject, yInObject); });
}

int TBlock::CaretFromPoint(Canvas& canvas, int x, int y, int& caretX, int& caretY, int& lineHeight,
                           bool& insideText) {
  if (Unseen() || !zOrderBuilt_) return -1;
  int pos = -1;
  Content->ForSectionsAt(y, true, [&](TSectionBase* s) {
    pos = s->CaretFromPoint(canvas, x, y, caretX, caretY, lineHeight, insideText);
    return pos >= 0;
  });
  return pos;
}

int TBlock::SearchForward(int start, std::u16string_view text, bool matchCase) {
  return Unseen() ? -1 : Content->FindTextForward(start, text, matchCase);
}

int TBlock::SearchBackward(int start, std::u16string_view text, bool matchCase) {
  return Unseen() ? -1 : Content->FindTextBackward(start, text, matchCase);
}

// Tests DisplayNone, the flag that makes LayOut give out no positions, where the searches above
// test Unseen.
int TBlock::DocToSourcePos(int pos) { return DisplayNone ? -1 : Content->MapDocToSource(pos); }

int TBlock::SourceToDocPos(int sourceIndex, bool previous) {
  return DisplayNone ? -1 : Content->MapSourceToDoc(sourceIndex, previous);
}

void TBlock::SourcesToDocPos(TSourcePositions& positions) {
  if (!DisplayNone) Content->MapSourcesToDoc(positions);
}

bool TBlock::CaretToPoint(Canvas* canvas, int pos, int& x, int& y) {
  return !DisplayNone && Content->LocateCaretPoint(canvas, pos, x, y);
}

bool TBlock::CharAtDocPos(int pos, char16_t& ch, TSectionBase*& owner) {
  return !DisplayNone && Content->FindCharAtPos(pos, ch, owner);
}

void TBlock::CopySelectionText() {
  if (DisplayNone) return;
  Content->CopyCellSelection();
  // The line break is added only when the selection runs on past the paragraph's end, so copying a
  // part of one paragraph adds none.
  if (Document && TagClass().starts_with("p.") && Content->FirstPos + Content->PosCount < Document->SelEnd)
    Document->CopyBuffer += u"\r\n";
}

void TBlock::CollectSections() {
  if (!DisplayNone) Content->CollectAllSections();
}

// Removes the bottom margin only when it is paragraph space, and says whether it did. A second
// call returns false, as the flag is cleared with the margin.
bool TBlock::DropParaSpace() {
  if (!BottomIsParaSpace) return false;
  Box[MarginBottom] = 0;
  BottomIsParaSpace = false;
  return true;
}

void TBlock::DumpCells(std::vector<const TCellBasic*>& cells) const { cells.push_back(Content.get()); }

std::string TBlock::DumpDetails() const {
  std::string s = TagClass();
  if (FloatKind != TFloatKind::None) s += FloatKind == TFloatKind::Left ? " float=left" : " float=right";
  if (Positioning == TPositioning::Absolute) s += " absolute";
  if (Positioning == TPositioning::Relative) s += " relative";
  if (ZLayer) s += " z=" + std::to_string(ZLayer);
  if (DisplayNone) s += " display=none";
  if (Visibility == TVisibility::Hidden) s += " hidden";
  s += " content=" + std::to_string(BoxLeft) + "," + std::to_string(AnchorY) + " " + std::to_string(ContentWidth);
  return s;
}

// --- the BODY box -------------------------------------------------------------

TBodyBlock::TBodyBlock(TSectionList* document, TAttributeList* attributes, TCellBasic* parentCell,
                       const TProperties& props)
    : TBlock(document, attributes, parentCell, props, true, false) {
  // The false passed to the base keeps it from making a block background and from using the shared
  // element starts. Picture and colour go to the document instead, so without one there is nothing
  // left to do.
  if (!document) return;
  std::string url;
  if (props.BackgroundImageOf(url) && !url.empty()) {
    TBgPosition position{};
    props.BackgroundPositionOf(EmSize, ExSize, position);
    document->SetBackgroundImage(url, position);
  }
  const std::int32_t color = props.BackgroundColorOf();
  if (color != NoColor) document->SetBackgroundColor(color | PaletteRelative);
}

int TBodyBlock::LayOut(Canvas& canvas, int, int y, int, int, int availWidth, int availHeight, IndentManager& floats,
                       int& maxWidth, int& curPos) {
  BoxTop = y;
  FirstPos = curPos;
  int autoCount = 0;
  ResolveBox(availWidth, availHeight, autoCount);
  for (int i : {MarginLeft, MarginRight})
    if (Box[i] == AutoMarker) Box[i] = 0;
  if (Box[Width] == AutoMarker) Box[Width] = 0;
  // The width comes from the float manager, not from availWidth: 800 with a frame of 16 leaves
  // 784. The auto margins were set to 0 above, as painting later adds them unchecked.
  ContentWidth = floats.Width - HorizontalFrame();
  const int mt = Box[MarginTop], mb = Box[MarginBottom];
  ExtentTop = mt;
  const void* previousOwner = floats.CurrentOwner;
  floats.CurrentOwner = this;
  const int left = Box[MarginLeft] + Box[PaddingLeft] + Box[BorderLeftWidth];
  const int leftRange = floats.AddLeftFloat(left, y);
  const int rightRange = floats.AddRightFloat(left + ContentWidth, y);
  AnchorY = y + mt + Box[PaddingTop] + Box[BorderTopWidth];
  BoxLeft = left;
  int contentMax = 0;
  const TBlockCell::TBottoms bottoms = Content->LayOutBlockContent(floats, canvas, left, AnchorY, 0, 0, ContentWidth,
                                                                   availHeight - mt - mb, contentMax, curPos);
  PosCount = curPos - FirstPos;
  const int bottomFrame = Box[PaddingBottom] + Box[BorderBottomWidth];
  BoxBottom = std::max(AnchorY, bottoms.Flow) + bottomFrame + mb;
  ExtentBottom = std::max({AnchorY, bottoms.Flow, bottoms.Extent}) + bottomFrame;
  // Measured to ExtentBottom, not BoxBottom, so content that reaches below the flow still
  // lengthens the body.
  BoxHeight = ExtentBottom + mb - y;
  floats.DeleteRightFloat(rightRange);
  floats.DeleteLeftFloat(leftRange);
  floats.CurrentOwner = previousOwner;
  maxWidth = std::max(floats.Width, std::max(contentMax, ContentWidth) + Box[MarginLeft] + Box[MarginRight]);
  if (ZOrderPending()) BuildZOrder();
  KeepContentReach(bottoms.Reach);
  return BoxHeight;
}

// Paints the content alone, as the constructor gave the background to the document. The x and
// references passed in are ignored; positions start from BaseX and row 0.
int TBodyBlock::PaintContent(Canvas& canvas, const Rect& clip, IndentManager& floats, int, int, int) {
  if (!Unseen())
    PaintZOrder(canvas, clip, floats, floats.BaseX + Box[MarginLeft] + Box[BorderLeftWidth] + Box[PaddingLeft],
                floats.BaseX, 0);
  return BoxTop + BoxHeight;
}

int TBodyBlock::LinkAt(Canvas& canvas, int x, int y, std::unique_ptr<TUrlTarget>& urlTarget,
                       TFormControlObj*& formControl, std::string& title) {
  if (!Title().empty()) title = Title();
  // The body's own title applies everywhere; the sections may replace it.
  std::string saved = Title();
  SetTitle({});
  const int flags = TBlock::LinkAt(canvas, x, y, urlTarget, formControl, title);
  SetTitle(std::move(saved));
  return flags;
}
