#include "htmlview/objects/panel_object.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "htmlview/parse/symbols.h"
#include "htmlview/tree/document.h"
#include "htmlview/util/attributes.h"
#include "platform/diag/trace.h"
#include "platform/text/case.h"
#include "platform/text/numbers.h"
#include "platform/text/rounding.h"

namespace {

constexpr int kMaxPanelSide = 32767;
constexpr int kOffScreen = -4000;

int Spacing(int value) { return std::abs(std::clamp(value, -40, 40)); }

void* EventSenderOf(TSectionList* document) { return document->Viewer ? document->Viewer->EventSender() : nullptr; }

}  // namespace

void TPanelObj::MakePanel() {
  platform::ui::TWinControl* paintPanel = Document ? Document->PaintPanel : nullptr;
  Panel.reset(new ThvPanel(paintPanel));
  Panel->SetParent(paintPanel);
  Panel->SetBounds(kOffScreen, kOffScreen, 30, 20);
  Panel->SetBevelOuter(platform::ui::TBevelCut::bvNone);
  Panel->SetBorderStyle(platform::ui::TBorderStyle::bsSingle);
  Panel->SetColor(platform::gfx::kWhite);
  Panel->Ctl3D = false;
  Panel->SetParentFont(false);
  if (!paintPanel) Panel->Hide();  // without a paint panel it would stand alone on the screen
}

TPanelObj::TPanelObj(TSectionList* document, TCellBasic*, const TAttributeList& attributes, int position)
    : Document(document) {
  IdDocument = document;
  PlaceholderIndex = position;
  MakePanel();
  Align = TAlignCode::Bottom;
  HSpaceLeft = 3;
  std::string name, type, source;
  for (std::size_t i = 0; i < attributes.Count(); ++i) {
    const TAttribute& a = *attributes[i];
    switch (a.Which) {
      case NameSy:
        name = a.Text;
        try {
          Panel->SetName(a.Text);
        } catch (const platform::ui::EComponentError&) {
          // A name the control refuses is ignored.
          platform::diag::TraceCaught("panel name ignored");
        }
        break;
      case SrcSy:
        source = a.Text;
        break;
      case TypeSy:
        type = a.Text;
        break;
      case AltSy:
        AltText = a.Text;
        break;
      case AlignSy: {
        const std::string s = platform::text::AsciiUpperCase(a.Text);
        if (s == "TOP") Align = TAlignCode::Top;
        else if (s == "MIDDLE" || s == "ABSMIDDLE") Align = TAlignCode::Middle;
        else if (s == "LEFT") Align = TAlignCode::FloatLeft;
        else if (s == "RIGHT") Align = TAlignCode::FloatRight;
        break;
      }
      case WidthSy:
        if (a.Text.find('%') != std::string::npos) {
          GivenWidth = std::clamp(a.Value, 1, 100);
          WidthIsPercent = true;
        } else {
          GivenWidth = std::clamp(a.Value, 0, kMaxPanelSide);
          Panel->SetWidth(GivenWidth);
        }
        break;
      case HeightSy:
        Panel->SetHeight(std::clamp(a.Value, 0, kMaxPanelSide));
        break;
      case HSpaceSy:
        HSpaceLeft = Spacing(a.Value);
        break;
      case VSpaceSy:
        VSpaceTop = Spacing(a.Value);
        break;
      case RatioSy: {
        double ratio = 0;
        Ratio = platform::text::TryStrToFloat(a.Text, ratio) && std::isfinite(ratio) ? ratio : 0;
        break;
      }
      default:
        break;
    }
  }
  HSpaceRight = HSpaceLeft;
  VSpaceBottom = VSpaceTop;
  Panel->SetCaption(u"");
  if (document && document->OnPanelCreate) document->OnPanelCreate(EventSenderOf(document), name, type, source, Panel.get());
  ObjWidth = Panel->Width();
  ObjHeight = Panel->Height();
  if (document) document->Panels.push_back(this);
}

TPanelObj::TPanelObj(TSectionList* target, const TPanelObj& source)
    : TFloatingObj(source), Document(target), Ratio(source.Ratio) {
  IdDocument = target;
  GivenWidth = source.GivenWidth;
  WidthIsPercent = source.WidthIsPercent;
  Title = source.Title;
  AltText = source.AltText;
  MakePanel();
  Panel->SetBounds(kOffScreen, kOffScreen, ObjWidth, ObjHeight);
  Panel->SetCaption(u"");
  Panel->PanelShown = !source.Panel || source.Panel->PanelShown;
  if (Document) Document->Panels.push_back(this);
}

std::unique_ptr<TFloatingObj> TPanelObj::CloneFor(TSectionList* target) const {
  return std::make_unique<TPanelObj>(target, *this);
}

TPanelObj::~TPanelObj() {
  if (Document) {
    Document->ForgetPanel(this);
    if (Document->OnPanelDestroy && Panel) Document->OnPanelDestroy(EventSenderOf(Document), Panel.get());
  }
  Panel.reset();
}

void TPanelObj::LayOutObject(TSectionList*, platform::gfx::Canvas&, TFontObj*, int availWidth) {
  if (WidthIsPercent) {
    ObjWidth = std::clamp(platform::text::MulDiv(availWidth, GivenWidth, 100), 0, kMaxPanelSide);
    if (Panel) Panel->SetWidth(ObjWidth);
  }
  if (Ratio > 0) {
    const double height = static_cast<double>(ObjWidth) * Ratio;
    ObjHeight = height >= kMaxPanelSide ? kMaxPanelSide : platform::text::RoundHalfEven(height);
    if (Panel) Panel->SetHeight(ObjHeight);
  }
}
