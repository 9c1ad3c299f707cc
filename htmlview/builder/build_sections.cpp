/*
 * Lays out and paints horizontal rules and preformatted text as sections of the document tree. A
 * rule's constructor offers the tag's attributes to the style properties and then reads colour and
 * alignment back from them. Its block settles width, side margin and final height, which has to
 * happen before the rule's own LayOut uses that height. Preformatted runs borrow the layout of
 * ordinary text runs under a very large width.
 */
#include "htmlview/builder/build_sections.h"

#include <algorithm>
#include <string>

#include "htmlview/parse/symbols.h"
#include "htmlview/style/colors.h"
#include "htmlview/style/properties.h"
#include "htmlview/tree/document.h"
#include "htmlview/tree/float_manager.h"
#include "htmlview/util/attributes.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/text/case.h"

namespace gfx = platform::gfx;

// --- THorzLine -------------------------------------------------------------

THorzLine::THorzLine(TSectionList* document, TProperties& props, const TAttributeList* attributes)
    : TSectionBase(document) {
  if (attributes) {
    for (const auto& a : *attributes) {
      switch (a->Which) {
        case AlignSy: {
          const std::string v = platform::text::AsciiLowerCase(a->Text.substr(0, 10));
          if (v == "left") RuleAlign = TTextAlign::Left;
          else if (v == "right") RuleAlign = TTextAlign::Right;
          break;
        }
        case WidthSy:
          // Zero and negative widths are ignored. A plain number is stored as an integer and a
          // percentage as text, so "50%" stays relative to the room; "150%" is dropped.
          if (a->Value > 0) {
            if (a->Text.find('%') == std::string::npos)
              props.AssignFromAttribute(TPropValue{std::int32_t{a->Value}}, StyleProp::Width);
            else if (a->Value <= 100)
              props.AssignFromAttribute(TPropValue{std::to_string(a->Value) + "%"}, StyleProp::Width);
          }
          break;
        case SizeSy:
          // A size outside 1 to 20 is ignored, not clamped: SIZE=50 leaves the height as it was.
          if (a->Value >= 1 && a->Value <= 20) RuleHeight = a->Value;
          break;
        case ColorSy: {
          std::int32_t color = 0;
          if (ParseColor(a->Text, false, color)) {
            RuleColor = color;
            props.AssignFromAttribute(TPropValue{color}, StyleProp::Color);
          }
          break;
        }
        case NoShadeSy:
          NoShade = true;
          break;
        default:
          break;
      }
    }
  }
  // Written even when the tag has no SIZE, because the block later takes the rule's height from
  // its Height property.
  props.AssignFromAttribute(TPropValue{std::int32_t{RuleHeight}}, StyleProp::Height);
  // From here the properties have the last word over what the attributes put in the fields. The
  // type checks are needed because a value may hold either a number or text.
  if (props.SetFlags[StyleProp::Color] && IsInteger(props.Values[StyleProp::Color]))
    RuleColor = props.ColorOf();
  if (props.SetFlags[StyleProp::TextAlign] && IsText(props.Values[StyleProp::TextAlign])) {
    const std::string& a = TextOf(props.Values[StyleProp::TextAlign]);
    if (a == "left") RuleAlign = TTextAlign::Left;
    else if (a == "right") RuleAlign = TTextAlign::Right;
    else if (a == "center") RuleAlign = TTextAlign::Center;
  }
}

// RuleX and RuleWidth are not copied: they are results of LayOut, so a copy must be laid out
// before it is painted.
THorzLine::THorzLine(TSectionList* target, const THorzLine& source)
    : TSectionBase(target, source),
      RuleHeight(source.RuleHeight),
      RuleColor(source.RuleColor),
      RuleAlign(source.RuleAlign),
      NoShade(source.NoShade) {}

std::unique_ptr<TSectionBase> THorzLine::CloneFor(TSectionList* target) const {
  return std::make_unique<THorzLine>(target, *this);
}

void THorzLine::CopySelectionText() {
  if (Document) Document->CopyBuffer += u"\r\n";
}

// The rule is fitted between the floats at y and not moved below them. With x = 10, 300 available
// and a left float reaching to 60, it starts at 60 and gets at most 250. curPos is left as it is,
// since a rule takes up no text position.
int THorzLine::LayOut(gfx::Canvas&, int x, int y, int, int, int availWidth, int, IndentManager& floats,
                      int& maxWidth, int& curPos) {
  BoxTop = ExtentTop = y;
  FirstPos = curPos;
  RuleX = std::max(x, floats.LeftEdgeAt(y));
  RuleWidth = std::min(x + availWidth - RuleX, floats.RightEdgeAt(y) - RuleX);
  maxWidth = RuleWidth;
  BoxHeight = RuleHeight;
  BoxBottom = ExtentBottom = y + RuleHeight;
  return RuleHeight;
}

int THorzLine::PaintContent(gfx::Canvas& canvas, const gfx::Rect& clip, IndentManager& floats, int x, int refX,
                            int refY) {
  const int result = TSectionBase::PaintContent(canvas, clip, floats, x, refX, refY);
  const int yOffset = Document ? Document->YOffset : 0;
  const int top = BoxTop - yOffset;
  if (top + RuleHeight < clip.Top || top > clip.Bottom) return result;
  const int x1 = floats.BaseX + RuleX;
  // x2 and bottom are the last pixels inside the rule: from x1 = 10 a width of 100 ends at 109.
  // The filled rectangle below needs edges just outside, hence its + 1.
  const int x2 = x1 + RuleWidth - 1;
  const int bottom = top + RuleHeight - 1;
  if (RuleColor == NoColor) {
    gfx::Color light;
    gfx::Color dark;
    if (NoShade) {
      light = dark = gfx::kBlack;
    } else {
      bool whitePage = false;
      if (Document) {
        // The window colour (system colour 5) is white here.
        const gfx::Color bg = static_cast<gfx::Color>(Document->BackgroundColor);
        // A system colour carries its index in the low byte, so it cannot be compared as RGB.
        // Without a document the page counts as not white.
        whitePage = (bg & gfx::kSystemColorFlag) ? (bg & 0xFF) == 5 : (bg & 0xFFFFFF) == 0xFFFFFF;
      }
      light = whitePage ? gfx::kSilver : static_cast<gfx::Color>(0x80000014);
      dark = static_cast<gfx::Color>(0x80000010);
    }
    gfx::Pen saved = canvas.GetPen();
    gfx::Pen pen;
    pen.Color = light;
    canvas.SetPen(pen);
    // The light pen goes down the right side and along the bottom; the dark one carries on from
    // that corner, up the left side and along the top. The second pen needs no MoveTo, so the
    // order of the strokes must stay.
    canvas.MoveTo(x2, top);
    canvas.LineTo(x2, bottom);
    canvas.LineTo(x1, bottom);
    pen.Color = dark;
    canvas.SetPen(pen);
    canvas.LineTo(x1, top);
    canvas.LineTo(x2, top);
    canvas.SetPen(saved);
  } else {
    // A coloured rule is one solid bar, whether or not NOSHADE was given.
    canvas.FillRect(gfx::Rect{x1, top, x2 + 1, bottom + 1},
                    static_cast<gfx::Color>(RuleColor) | gfx::kPaletteRelative);
  }
  return result;
}

std::string THorzLine::DumpDetails() const {
  std::string s = "x=" + std::to_string(RuleX) + " w=" + std::to_string(RuleWidth);
  s += RuleAlign == TTextAlign::Left ? " left" : RuleAlign == TTextAlign::Right ? " right" : " center";
  if (RuleColor != NoColor) s += " colored";
  if (NoShade) s += " noshade";
  return s;
}

// --- THRBlock ---------------------------------------------------------------

int THRBlock::ResolveContentWidth(gfx::Canvas&, int availWidth, int, int) {
  using namespace StyleProp;
  // Unset and automatic margins count as 0, because the rule's own alignment shares out the spare
  // room below.
  for (int i : {MarginLeft, MarginRight})
    if (Box[i] == AutoMarker || Box[i] == NotSetMarker) Box[i] = 0;
  const int left = Box[MarginLeft] + Box[PaddingLeft] + Box[BorderLeftWidth];
  const int right = Box[MarginRight] + Box[PaddingRight] + Box[BorderRightWidth];
  const int room = availWidth - left - right;
  // With 500 available and margins of 10, the room is 480. A width of 200 leaves 280 spare: a
  // centred rule moves right by 140, a right-aligned one by 280. Without a width the rule fills
  // the room but never goes under 15.
  const int width = Box[Width] >= 1 ? std::min<int>(Box[Width], room) : std::max(15, room);
  const int spare = availWidth - width - left - right;
  if (HRAlign != TTextAlign::Left && spare > 0) Box[MarginLeft] += HRAlign == TTextAlign::Right ? spare : spare / 2;
  if (Line) Line->RuleHeight = std::max<int>(0, Box[Height]);
  return width;
}

// --- TPreFormated ------------------------------------------------------------

TPreFormated::TPreFormated(TSectionList* document, bool firstLine, TCellBasic* cell, const TUrlTarget* urlTarget,
                           TProperties& props, const TAttributeList* attributes)
    : TSection(document, firstLine, cell, urlTarget, props, attributes) {
  Preformatted = true;
}

void TPreFormated::WidthRange(gfx::Canvas& canvas, int& minWidth, int& maxWidth) {
  if (Length() == 0) {
    minWidth = maxWidth = 0;
    return;
  }
  // A negative wholeWidth_ means not measured yet; afterwards the stored width is reused.
  if (wholeWidth_ < 0) {
    int ignored = 0;
    TSection::WidthRange(canvas, ignored, wholeWidth_);
  }
  maxWidth = wholeWidth_;
  // No line can wrap, so the minimum is the whole width too, but capped: a run 3000 wide reports
  // 2000 and 3000.
  minWidth = std::min(2000, wholeWidth_);
}

int TPreFormated::LayOut(gfx::Canvas& canvas, int x, int y, int refX, int refY, int availWidth, int availHeight,
                         IndentManager& floats, int& maxWidth, int& curPos) {
  if (Length() > 0) {
    // Laid out as any text run, floats and all; none of its characters is
    // a place to break, so its lines end only where its own lines end.
    const int savedWidth = floats.Width;
    // The float manager is shared with the sections that follow, so its width must be put back
    // straight after the call.
    floats.Width = 32000;
    int ignored = 0;
    const int h = TSection::LayOut(canvas, x, y, refX, refY, availWidth, availHeight, floats, ignored, curPos);
    floats.Width = savedWidth;
    int minWidth = 0;
    WidthRange(canvas, minWidth, maxWidth);
    return h;
  }
  // An empty run still takes the height of its first font, so blank lines keep their space;
  // without a font the height is 0.
  FirstPos = curPos;
  PosCount = 0;
  LineList.clear();
  const TFontObj* run = FontRuns.Count() > 0 ? FontRuns[0] : nullptr;
  const int h = run ? run->FontHeight() : 0;
  BoxTop = ExtentTop = y;
  BoxHeight = h;
  BoxBottom = ExtentBottom = y + h;
  maxWidth = 0;
  return h;
}
