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

bool HasPercent(const TAttribute& a) { return a.Text.find('%') != std::string::npos; }

GColor PaletteColor(std::int32_t color) { return static_cast<GColor>(color) | platform::gfx::kPaletteRelative; }

// The attributes rows and cells share: BGCOLOR, BACKGROUND, and HEIGHT as a
// percentage (clamped to 0..100) or pixels (zero or less is no height).
// False for any other attribute.
bool ReadSharedAttribute(const TAttribute& a, bool& hasColor, std::int32_t& color, std::string& picture,
                         int& height, int& heightPercent) {
  switch (a.Which) {
    case BGColorSy: {
      std::int32_t value = 0;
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

TCellPicture::~TCellPicture() = default;

TCellObj::TCellObj(TSectionList* document, const TProperties* props, const TAttributeList* attributes,
                   TAlignCode vAlign)
    : VAlignCode(vAlign), ContentCell(document, true) {
  ContentCell->TableCell = this;
  // Paddings that nothing sets take the table's CELLPADDING.
  PaddingTop = PaddingRight = PaddingBottom = PaddingLeft = -1;
  std::string pictureName;
  TBgPosition picturePosition{};
  if (attributes) {
    for (const auto& owned : *attributes) {
      const TAttribute& a = *owned;
      int heightPercent = GivenHeightPercent;
      bool hasColor = HasBgColor;
      const bool shared = ReadSharedAttribute(a, hasColor, BgColor, pictureName, GivenHeight, heightPercent);
      HasBgColor = hasColor;
      GivenHeightPercent = static_cast<std::int8_t>(heightPercent);  // 0..100
      if (shared) continue;
      switch (a.Which) {
        case ColSpanSy:
          if (a.Value > 1) ColSpanCount = std::min(a.Value, kMaxColSpan);
          break;
        case RowSpanSy:
          if (a.Value > 1) RowSpanCount = std::min(a.Value, kMaxRowSpan);
          break;
        case WidthSy:
          if (HasPercent(a)) {
            if (a.Value >= 1 && a.Value <= 100) {
              GivenWidthValue = a.Value * 10;
              WidthIsPermille = true;
            }
          } else if (a.Value > 0) {
            GivenWidthValue = std::min(a.Value, MaxLengthPixels);
            WidthIsPermille = false;
          }
          break;
        default:
          break;
      }
    }
  }
  if (props) {
    using namespace StyleProp;
    TAlignCode code = TAlignCode::None;
    if (props->VerticalAlignOf(code) &&
        (code == TAlignCode::Top || code == TAlignCode::Middle || code == TAlignCode::Bottom))
      VAlignCode = code;
    const int emSize = props->EmSize, exSize = props->ExSize;
    EmSize = static_cast<std::int16_t>(std::clamp(emSize, INT16_MIN, INT16_MAX));
    ExSize = static_cast<std::int16_t>(std::clamp(exSize, INT16_MIN, INT16_MAX));
    bool percentWidth = false;
    TBoxArray boxValues;
    props->CellBoxOf(boxValues, percentWidth);
    const int width = boxValues[Width];
    if (width > 0) {
      if (!percentWidth) {
        GivenWidthValue = width;
        WidthIsPermille = false;
      } else if (width < 100) {
        GivenWidthValue = width * 10;
        WidthIsPermille = true;
      }
    }
    if (boxValues[Height] > 0) GivenHeight = boxValues[Height];
    const std::int32_t color = props->BackgroundColorOf();
    if (color != NoColor) SetBgColor(color);
    std::string url;
    if (props->BackgroundImageOf(url)) pictureName = url;  // "none" empties the name
    if (!pictureName.empty()) props->BackgroundPositionOf(emSize, exSize, picturePosition);
    HasCssBorder = props->BorderStyleOf() != bssNone;
    PaddingTop = boxValues[StyleProp::PaddingTop];
    PaddingRight = boxValues[StyleProp::PaddingRight];
    PaddingBottom = boxValues[StyleProp::PaddingBottom];
    PaddingLeft = boxValues[StyleProp::PaddingLeft];
    if (HasCssBorder) {
      BorderTopWidth = std::max(0, boxValues[StyleProp::BorderTopWidth]);
      BorderRightWidth = std::max(0, boxValues[StyleProp::BorderRightWidth]);
      BorderBottomWidth = std::max(0, boxValues[StyleProp::BorderBottomWidth]);
      BorderLeftWidth = std::max(0, boxValues[StyleProp::BorderLeftWidth]);
      BoxValues = std::make_unique<const TBoxArray>(boxValues);
    }
    bool before = false, after = false, avoid = false;
    props->PageBreaksOf(before, after, avoid);
    PageBreakBefore = before;
    PageBreakAfter = after;
    AvoidBreakInside = avoid;
  }
  if (!pictureName.empty()) SetBackPicture(document, pictureName, picturePosition);
}

void TCellObj::SetBackPicture(TSectionList* document, const std::string& name, const TBgPosition& position) {
  Picture = std::make_unique<TCellPicture>();
  Picture->BackImage = TImageObj::CreateSimple(document, name);
  Picture->BgPosition = position;
}

std::unique_ptr<TCellObj> TCellObj::Filler(int rowSpan) {
  std::unique_ptr<TCellObj> cell(new TCellObj());
  cell->ColSpanCount = 0;
  cell->RowSpanCount = rowSpan;
  return cell;
}

TCellObj::TCellObj(TSectionList* target, const TCellObj& source)
    : ColSpanCount(source.ColSpanCount),
      RowSpanCount(source.RowSpanCount),
      CellWidth(source.CellWidth),
      CellHeight(source.CellHeight),
      ContentHeight(source.ContentHeight),
      GivenHeight(source.GivenHeight),
      VOffset(source.VOffset),
      GivenWidthValue(source.GivenWidthValue),
      PaddingTop(source.PaddingTop),
      PaddingRight(source.PaddingRight),
      PaddingBottom(source.PaddingBottom),
      PaddingLeft(source.PaddingLeft),
      BorderTopWidth(source.BorderTopWidth),
      BorderRightWidth(source.BorderRightWidth),
      BorderBottomWidth(source.BorderBottomWidth),
      BorderLeftWidth(source.BorderLeftWidth),
      EmSize(source.EmSize),
      ExSize(source.ExSize),
      GivenHeightPercent(source.GivenHeightPercent),
      VAlignCode(source.VAlignCode),
      WidthIsPermille(source.WidthIsPermille),
      HasCssBorder(source.HasCssBorder),
      ContentCell(target, bool(source.ContentCell)),
      BoxValues(source.BoxValues ? std::make_unique<const TBoxArray>(*source.BoxValues) : nullptr) {
  if (!source.ContentCell) return;  // a filler
  ContentCell->TableCell = this;
  for (TSectionBase* section : source.ContentCell->Sections())
    if (auto copy = section->CloneFor(target)) ContentCell->AddSection(std::move(copy));
  if (target && target->PrintTableBackground) {
    HasBgColor = source.HasBgColor;
    BgColor = source.BgColor;
    if (const TImageObj* image = source.BackImage())
      SetBackPicture(target, image->Source, source.Picture->BgPosition);
  }
}

TCellObj::~TCellObj() {
  Picture.reset();
  ContentCell->FreeAll();
}

void TCellObj::SetBgColor(std::int32_t color) {
  HasBgColor = true;
  BgColor = color;
}

void TCellObj::ApplyCellDefaults(int tablePadding, const std::string& rowPictureName, bool tableHasBorder,
                                 const TBgPosition& rowBgPosition) {
  for (int* padding : {&PaddingTop, &PaddingRight, &PaddingBottom, &PaddingLeft})
    if (*padding < 0) *padding = tablePadding;
  if (tableHasBorder && !HasCssBorder)
    for (int* border : {&BorderTopWidth, &BorderRightWidth, &BorderBottomWidth, &BorderLeftWidth})
      *border = std::max(1, *border);
  if (ContentCell && !rowPictureName.empty() && !BackImage())
    SetBackPicture(ContentCell->Document, rowPictureName, rowBgPosition);
}

void TCellObj::Place(Canvas& canvas, int y, int& curPos, int spacing) {
  if (!ContentCell) return;
  if (!ContentCell->Empty()) {
    const int d = CellHeight - ContentHeight - spacing - VSpaceSum();
    VOffset = VAlignCode == TAlignCode::Top ? 0 : VAlignCode == TAlignCode::Middle ? d / 2 : d;
    const int top = y + spacing + PaddingTop + BorderTopWidth + VOffset;
    const int width = CellWidth - spacing - HSpaceSum();
    // Text alone measured at this width is only moved into place.
    if (!ContentCell->MoveLaidOut(top, width, curPos)) {
      int maxWidth = 0;
      ContentCell->LayOut(canvas, top, width, CellHeight - VSpaceSum() - spacing, maxWidth, curPos);
    }
  }
  TSectionList* document = ContentCell->Document;
  if (TImageObj* image = BackImage(); image && document && document->ShowImages) {
    image->LayOutObject(document, canvas, nullptr, 100);
    if (image->IsBrokenPicture()) {
      Picture.reset();
    } else {
      image->SizeFixed = true;
      Picture->NeedsTiling = true;
    }
  }
}

void TCellObj::Paint(Canvas& canvas, const Rect& clip, GColor dark, GColor light, bool tableHasBorder, int spacing,
                     int y, int x) {
  PaintedY = y;
  if (!ContentCell) return;  // fillers paint nothing
  TSectionList* document = ContentCell->Document;
  const int s = y - (document ? document->YOffset : 0);
  const Rect box{x + spacing, s + spacing, x + CellWidth, s + CellHeight};
  if (box.Top >= clip.Bottom) return;
  const Rect padding{box.Left + BorderLeftWidth, box.Top + BorderTopWidth, box.Right - BorderRightWidth,
                     box.Bottom - BorderBottomWidth};
  const int paintTop = std::max(padding.Top, clip.Top - 2);
  const int paintBottom = std::min(padding.Bottom, clip.Bottom);

  try {
    // The background picture is tiled once it has arrived.
    if (TImageObj* image = BackImage(); image && Picture->NeedsTiling && !image->IsPendingPicture()) {
      Picture->NeedsTiling = false;
      Picture->Tiles.Reset();
      if (image->IsBrokenPicture() || !image->DisplayImage()) Picture.reset();
    }
    if (HasBgColor) {
      Rect fill{padding.Left, paintTop, padding.Right, paintBottom};
      if (HasCssBorder) {
        if (BorderRightWidth > 0) ++fill.Right;
        if (BorderBottomWidth > 0) ++fill.Bottom;
      } else if (tableHasBorder) {
        --fill.Left;
        if (fill.Top == padding.Top) --fill.Top;
      }
      if (!fill.IsEmpty()) canvas.FillRect(fill, PaletteColor(BgColor));
    }
    TImageObj* image = BackImage();
    if (image && !Picture->NeedsTiling && !image->IsPendingPicture() && document && document->ShowImages) {
      const platform::gfx::Bitmap* picture = image->DisplayImage();
      const Rect band{padding.Left, paintTop, padding.Right, paintBottom};
      if (picture && !band.IsEmpty() &&
          !Picture->Tiles.PaintBand(canvas, *picture, image->DisplayMask(), image->Image.Gif != nullptr,
                                    Picture->BgPosition, padding, clip))
        Picture->Tiles.Reset();  // no memory for the band: the colour alone stays
    }
  } catch (...) {
    // The content is painted even when the background fails.
    platform::diag::TraceCaught("cell background not painted");
  }

  if (!ContentCell->Empty()) {
    const std::optional<platform::gfx::Region> saved = canvas.GetClipRegion();
    platform::gfx::Region cellRegion = platform::gfx::Region::FromRect(canvas.LPtoDP(box));
    if (saved) cellRegion = cellRegion.Intersected(*saved);
    canvas.SelectClipRegion(&cellRegion);
    try {
      ContentCell->PaintContent(canvas, clip, CellWidth - HSpaceSum() - spacing, x + spacing + PaddingLeft + BorderLeftWidth,
                                y + PaddingTop + BorderTopWidth + VOffset, 1000, 1000);
    } catch (...) {
      canvas.SelectClipRegion(saved ? &*saved : nullptr);
      throw;
    }
    canvas.SelectClipRegion(saved ? &*saved : nullptr);
  }

  if (HasCssBorder && BoxValues) {
    using namespace StyleProp;
    const TBoxArray& values = *BoxValues;
    const std::array<GColor, 4> colors{static_cast<GColor>(values[BorderLeftColor]),
                                       static_cast<GColor>(values[BorderTopColor]),
                                       static_cast<GColor>(values[BorderRightColor]),
                                       static_cast<GColor>(values[BorderBottomColor])};
    const bool plain = BorderTopWidth == 1 && BorderRightWidth == 1 && BorderBottomWidth == 1 &&
                       BorderLeftWidth == 1 && values[BorderTopStyle] == bssSolid &&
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
  } else if (tableHasBorder && !ContentCell->Empty()) {
    if (light == kDefaultLightEdge && dark == kDefaultDarkEdge)
      PaintTableBorder3D(document ? static_cast<GColor>(document->BackgroundColor) : platform::gfx::kWhite, canvas,
                         box.Left, box.Top, box.Right - 1, box.Bottom - 1, 1, false);
    else
      Paint3DBorder(canvas, box.Left, box.Top, box.Right - 1, box.Bottom - 1, 1, false, dark, light);
  }
}

// --- rows ---------------------------------------------------------------------

TCellList::TCellList(const TAttributeList* attributes, const TProperties* props) {
  if (attributes)
    for (const auto& owned : *attributes)
      ReadSharedAttribute(*owned, HasBgColor, BgColor, BackImageName, GivenHeight, GivenHeightPercent);
  if (props) {
    const std::int32_t color = props->BackgroundColorOf();
    if (color != NoColor) {
      HasBgColor = true;
      BgColor = color;
    }
    std::string url;
    if (props->BackgroundImageOf(url) && !url.empty()) {
      BackImageName = url;
      props->BackgroundPositionOf(props->EmSize, props->ExSize, BgPosition);
    }
    props->PageBreaksOf(PageBreakBefore, PageBreakAfter, AvoidBreakInside);
  }
}

TCellList::TCellList(TSectionList* target, const TCellList& source)
    : PageBreakBefore(source.PageBreakBefore),
      PageBreakAfter(source.PageBreakAfter),
      AvoidBreakInside(source.AvoidBreakInside) {
  for (TCellObj* cell : source.Pointers())
    AppendCell(cell ? std::make_unique<TCellObj>(target, *cell) : nullptr);
}

void TCellList::AppendCell(std::unique_ptr<TCellObj> cell) {
  if (cell) {
    PageBreakBefore = PageBreakBefore || cell->PageBreakBefore;
    PageBreakAfter = PageBreakAfter || cell->PageBreakAfter;
    AvoidBreakInside = AvoidBreakInside || cell->AvoidBreakInside;
    if (GivenHeight > 0)
      cell->GivenHeight = std::max(GivenHeight, cell->GivenHeight);
    else if (GivenHeightPercent > 0)
      cell->GivenHeightPercent = static_cast<std::int8_t>(std::max<int>(GivenHeightPercent, cell->GivenHeightPercent));
  }
  Add(std::move(cell));
}

void TCellList::InheritRowColor() {
  if (!HasBgColor) return;
  for (const auto& cell : *this)
    if (cell && !cell->HasBgColor) cell->SetBgColor(BgColor);
}

TRowMeasure TCellList::MeasureRow(Canvas& canvas, const std::vector<int>& colWidths, int spanRows, int percentBase,
                                  int spacing) {
  TRowMeasure m;
  const int columns = static_cast<int>(colWidths.size());
  for (int c = 0; c < static_cast<int>(Count()) && c < columns; ++c) {
    TCellObj* cell = Items(static_cast<std::size_t>(c));
    if (!cell || cell->ColSpanCount <= 0 || !cell->ContentCell) continue;
    std::int64_t width = 0;
    for (int k = c; k < std::min(columns, c + cell->ColSpanCount); ++k) width += colWidths[static_cast<std::size_t>(k)];
    cell->CellWidth = platform::text::SaturateToInt(width);
    if (cell->RowSpanCount == spanRows) {
      int limit = 0;
      if (cell->GivenHeight > 0)
        limit = cell->GivenHeight;
      else if (cell->GivenHeightPercent > 0)
        limit = std::max(0, platform::text::MulDiv(cell->GivenHeightPercent, percentBase, 100));
      int maxWidth = 0, curPos = 0;
      cell->ContentHeight = cell->ContentCell->LayOut(canvas, 0, cell->CellWidth - cell->HSpaceSum() - spacing,
                                                      std::max(0, limit - cell->VSpaceSum()), maxWidth, curPos);
      m.Natural = std::max(m.Natural, cell->ContentHeight + cell->VSpaceSum());
      if (cell->GivenHeight > 0) {
        m.Natural = std::max({m.Natural, cell->ContentHeight, cell->GivenHeight});
        m.HasHeight = true;
      } else if (cell->GivenHeightPercent > 0) {
        m.Wanted = std::max(m.Wanted, limit);
        m.HasHeight = true;
      }
    }
    if (cell->RowSpanCount > spanRows) m.MoreRows = true;
  }
  m.Wanted = std::max(m.Wanted, m.Natural);
  return m;
}

void TCellList::PlaceRow(Canvas& canvas, int y, int& curPos, int spacing) {
  for (const auto& cell : *this)
    if (cell) cell->Place(canvas, y, curPos, spacing);
}

int TCellList::PaintRow(Canvas& canvas, const Rect& clip, int y, int x, const std::vector<int>& colWidths, GColor dark,
                        GColor light, bool tableHasBorder, int spacing) {
  TSectionList* document = nullptr;
  for (const auto& cell : *this)
    if (cell && cell->ContentCell) {
      document = cell->ContentCell->Document;
      break;
    }
  const int s = y - (document ? document->YOffset : 0);
  if (s + SpanHeight < clip.Top || s >= clip.Bottom) return y + PlacedHeight;
  for (std::size_t c = 0; c < Count() && c < colWidths.size(); ++c) {
    if (TCellObj* cell = Items(c)) cell->Paint(canvas, clip, dark, light, tableHasBorder, spacing, y, x);
    x += colWidths[c];
  }
  return y + PlacedHeight;
}
