/*
 * Builds, lays out and paints list items together with their markers. The constructor settles the
 * marker's style, number and font or picture, taking them from the element's start record when an
 * earlier item already stored them there. Layout then has the document report the baseline of the
 * item's first text line, and painting draws the marker to the left of the content on that
 * baseline. An item that has not been laid out, or got no baseline, shows no marker.
 */
#include "htmlview/builder/list_blocks.h"

#include <algorithm>
#include <array>
#include <string>

#include "htmlview/objects/image_object.h"
#include "htmlview/style/fonts.h"
#include "htmlview/style/properties.h"
#include "htmlview/text/font_runs.h"
#include "htmlview/tree/document.h"
#include "platform/gfx/canvas.h"

namespace gfx = platform::gfx;
using namespace list_style;

namespace {

// Indexed by number - 1, so it serves 1 to 20; ListMarkerText clamps larger numbers to the last
// entry.
constexpr std::array<const char*, 20> kRoman{"i",   "ii",   "iii", "iv", "v",   "vi",   "vii",
                                             "viii", "ix",  "x",  "xi", "xii", "xiii", "xiv",
                                             "xv",  "xvi",  "xvii", "xviii", "xix", "xx"};

// Widens char by char without decoding, which is right only for ASCII such as the marker texts.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The list kind of the element an item stands in.
unsigned char KindOf(THtmlSymbol list) {
  switch (list) {
    case OLSy: return kListOrdered;
    case ULSy: case DirSy: case MenuSy: return kListUnordered;
    case DLSy: return kListDefinition;
    default: return kListOther;
  }
}

}  // namespace

// Letters and Roman numerals exist only from 1 up, so lower numbers are written in decimal: 0 in
// kLowerAlpha gives "0.". Styles without text give an empty string, which PaintContent takes as
// nothing to draw.
std::u16string ListMarkerText(int number, unsigned char style) {
  std::string text;
  const bool counted = number >= 1;
  switch (style) {
    case kDecimal: text = std::to_string(number).substr(0, 7); break;
    case kLowerAlpha: case kUpperAlpha:
      if (!counted) {
        text = std::to_string(number).substr(0, 7);
        break;
      }
      // Past 26 the letter stays at the last one: 3 gives "c", 30 gives "z".
      text = std::string(1, static_cast<char>((style == kLowerAlpha ? 'a' : 'A') + std::min(number - 1, 25)));
      break;
    case kLowerRoman: case kUpperRoman:
      if (!counted) {
        text = std::to_string(number).substr(0, 7);
        break;
      }
      text = kRoman[static_cast<std::size_t>(std::min(number, 20) - 1)];
      if (style == kUpperRoman) std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c - 32; });
      break;
    default: return {};
  }
  text += '.';
  // The cut comes after the dot is added, so a seven-digit number loses its dot.
  return Wide(text.substr(0, 7));
}

const TMyFont* TListMarker::Font() const {
  if (const TOwn* own = held_.GetRecord()) return own->Font.get();
  return held_.GetPlain();
}

TImageObj* TListMarker::Image() const {
  const TOwn* own = held_.GetRecord();
  return own ? own->Image.get() : nullptr;
}

// A pooled font without a picture is held as a bare pointer, and the shared reference ends here,
// so the pool must outlive the marker. In the other cases a record owns both font and picture.
void TListMarker::Set(std::shared_ptr<const TMyFont> font, bool pooled, std::unique_ptr<TImageObj> image) {
  if (pooled && !image)
    held_.SetPlain(font.get());
  else
    held_.SetRecord(std::make_unique<TOwn>(TOwn{std::move(font), std::move(image)}));
}

void TListMarker::SetPooled(const TMyFont* font) { held_.SetPlain(font); }

// The record stays, so Font() still has a font to draw the style's marker with.
void TListMarker::DropImage() {
  if (TOwn* own = held_.GetRecord()) own->Image.reset();
}

TBlockLI::TBlockLI(TSectionList* document, TAttributeList* attributes, TCellBasic* parentCell, TProperties& props,
                   const TListItemInfo& info)
    : TBlock(document, attributes, parentCell, props) {
  ListKind = KindOf(info.ListKind);
  switch (ListKind) {
    case kListOrdered:
      ListStyle = info.TypeChar == 'A'   ? kUpperAlpha
                  : info.TypeChar == 'I' ? kUpperRoman
                  : info.TypeChar == 'a' ? kLowerAlpha
                  : info.TypeChar == 'i' ? kLowerRoman
                                         : kDecimal;
      break;
    case kListUnordered: {
      // Level 1 gives a disc, 2 a circle, 3 a square, then round again. Adding 3 before the second
      // remainder keeps the index in range for a negative level: -1 gives 2.
      static constexpr unsigned char byLevel[3] = {kSquare, kDisc, kCircle};
      ListStyle = info.Plain ? kNone : byLevel[((info.Level % 3) + 3) % 3];
      break;
    }
    case kListDefinition: ListStyle = kBlank; break;
    default: {
      ListStyle = kDisc;
      // Markers are drawn up to 16 to the left of the content, so an item outside a list gets that
      // much margin unless it has a nonzero one of its own.
      const TPropValue& margin = BoxProps()[StyleProp::MarginLeft];
      if (IsEmpty(margin) || (IsInteger(margin) && (IntegerOf(margin, 0) == 0 || IntegerOf(margin, 0) == NotSetMarker)))
        SetBoxProp(StyleProp::MarginLeft, TPropValue{std::int32_t{16}});
      break;
    }
  }
  ListNumber = info.Number;
  // The items of a list mostly have the same values: the first one's style
  // and font serve the others.
  TElementStart* start = StartOf(props);
  // Only items without a picture are recorded, so the picture lookup can be skipped too.
  if (start && start->ItemKnown) {
    if (start->ItemStyle != kBlank) ListStyle = static_cast<unsigned char>(start->ItemStyle);
    marker_.SetPooled(start->ItemFont);
    return;
  }
  const int style = props.ListStyleTypeOf();
  if (style != kBlank) ListStyle = static_cast<unsigned char>(style);
  std::unique_ptr<TImageObj> image;
  if (const std::string name = props.ListStyleImageOf(); !name.empty())
    image = TImageObj::CreateSimple(document, name);
  const bool plain = !image;
  marker_.Set(document ? document->RunFonts().ShareCopy(props.CurrentFont())
                       : std::make_shared<const TMyFont>(props.CurrentFont()),
              document != nullptr, std::move(image));
  // Only a pooled font may be recorded: one owned by this marker would die with the item and leave
  // later items a dangling pointer.
  if (document && plain) {
    TElementStart& kept = document->ElementStarts().For(props.Stamp);
    kept.ItemKnown = true;
    // The style as the properties gave it, not the final ListStyle: kBlank lets each later item
    // keep the default of its own kind, level and type.
    kept.ItemStyle = style;
    kept.ItemFont = marker_.Font();
  }
}

TBlockLI::~TBlockLI() = default;

int TBlockLI::LayOut(gfx::Canvas& canvas, int x, int y, int refX, int refY, int availWidth, int availHeight,
                     IndentManager& floats, int& maxWidth, int& curPos) {
  if (TImageObj* image = BulletImage()) {
    image->LayOutObject(Document, canvas, nullptr, 100);
    // A picture that cannot be had gives way to the style's marker.
    if (image->IsBrokenPicture()) marker_.DropImage();
  }
  // The first text line inside the item tells its baseline, also when the
  // layout fails half-way.
  struct TSinkScope {
    // Clears the sink on every way out, exceptions included, so the document keeps no pointer into
    // this item.
    TSectionList* Doc;
    ~TSinkScope() {
      if (Doc) Doc->FirstBaselineSink = nullptr;
    }
  } scope{Document};
  // Zero means no line yet; a new layout must not keep the baseline of the last one.
  FirstBaseline = 0;
  if (Document) Document->FirstBaselineSink = &FirstBaseline;
  return TBlock::LayOut(canvas, x, y, refX, refY, availWidth, availHeight, floats, maxWidth, curPos);
}

int TBlockLI::PaintContent(gfx::Canvas& canvas, const gfx::Rect& clip, IndentManager& floats, int x, int refX,
                           int refY) {
  const int result = TBlock::PaintContent(canvas, clip, floats, x, refX, refY);
  if (FirstBaseline <= 0 || Unseen()) return result;
  // From document to canvas rows: baseline 500 with an offset of 460 paints at 40.
  const int y = FirstBaseline - (Document ? Document->YOffset : 0);
  if (y < clip.Top - 50 || y > clip.Bottom + 50) return result;
  // Beside the content wherever the paint put it (a relatively placed
  // item moves with its offsets).
  const int left = PaintPlace(x, refX, refY).ContentX;
  TImageObj* image = BulletImage();
  // While the picture is pending or pictures are switched off, the style's marker is drawn
  // instead.
  if (image && !image->IsPendingPicture() && Document && Document->ShowImages) {
    image->DrawImage(canvas, left - 16, y - image->DrawHeight);
    return result;
  }
  const TMyFont* font = BulletFont();
  if (ListKind == kListDefinition || !font) return result;
  const gfx::Color color = font->Color;
  const gfx::Pen savedPen = canvas.GetPen();
  const gfx::Brush savedBrush = canvas.GetBrush();
  // The cases leave by break, not return, so that the pen and brush are restored below.
  switch (ListStyle) {
    case kCircle:
      canvas.SetPen(gfx::Pen{color});
      canvas.SetBrush(gfx::Brush{color, gfx::BrushStyle::Clear});
      canvas.Ellipse(left - 16, y - 7, left - 9, y);
      break;
    case kDisc:
      canvas.SetPen(gfx::Pen{color});
      canvas.SetBrush(gfx::Brush{color, gfx::BrushStyle::Solid});
      canvas.Ellipse(left - 15, y - 6, left - 10, y - 1);
      break;
    case kSquare: canvas.FillRect(gfx::Rect{left - 15, y - 6, left - 10, y - 1}, color); break;
    default: {
      const std::u16string text = ListMarkerText(ListNumber, ListStyle);
      if (text.empty()) break;
      const gfx::Font savedFont = canvas.GetFont();
      canvas.SetFont(*font);
      const gfx::Color savedText = canvas.SetTextColor(color);
      const gfx::BackgroundMode savedMode = canvas.SetBkMode(gfx::BackgroundMode::Transparent);
      const unsigned savedAlign = canvas.SetTextAlign(gfx::text_align::kBaseline);
      // Right-aligned, ending 10 before the content, so the dots of "9." and "10." line up. With
      // left 100 and a width of 18 the text starts at 72.
      canvas.TextOut(left - 10 - canvas.TextWidth(text), y, text);
      canvas.SetTextAlign(savedAlign);
      canvas.SetBkMode(savedMode);
      canvas.SetTextColor(savedText);
      canvas.SetFont(savedFont);
      break;
    }
  }
  canvas.SetPen(savedPen);
  canvas.SetBrush(savedBrush);
  return result;
}

TBand TBlockLI::PaintReach() const {
  TBand reach = TBlock::PaintReach();
  // The marker is drawn when its baseline is at most 50 rows beyond the clip.
  if (FirstBaseline > 0 && !Unseen())
    reach.Add(TBand{std::int64_t{FirstBaseline} - 51, std::int64_t{FirstBaseline} + 51});
  return reach;
}

bool TBlockLI::DropParaSpace() {
  const bool own = TBlock::DropParaSpace();
  // The content's call stands first so that it runs even when own is already true.
  return Content->DropLastParaSpace() || own;
}

std::string TBlockLI::DumpDetails() const {
  return TBlock::DumpDetails() + " item kind=" + std::to_string(ListKind) + " number=" + std::to_string(ListNumber) +
         " style=" + std::to_string(ListStyle) + (FirstBaseline ? " baseline=" + std::to_string(FirstBaseline) : "");
}
