/*
 * Builds a panel control from an element's attributes, hands it to the host's create handler and
 * works out the room it takes in a line. The constructor applies the attributes, calls the handler
 * and then reads the size back, so a size the handler sets counts in layout. LayOutObject later
 * recomputes a percentage width and a ratio height for the width at hand. With a document, the
 * object stands in its Panels from the end of construction until the destructor takes it out.
 */
#include "htmlview/tree/panel_object.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "htmlview/parse/symbols.h"
#include "htmlview/tree/document.h"
#include "htmlview/util/attributes.h"
#include "platform/text/case.h"
#include "platform/text/numbers.h"
#include "platform/text/rounding.h"

namespace {

constexpr int kMaxPanelSide = 32767;
constexpr int kOffScreen = -4000;

// A control name: a letter or underscore, then letters, digits and underscores.
bool ValidComponentName(const std::string& name) {
  // Checked first because name[0] is read below; an empty name is refused. "Panel_1" passes,
  // "1Panel" and "my-panel" do not.
  if (name.empty()) return false;
  auto letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [&](char c) {
    return letter(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9');
  });
}

// The limit comes before the sign is dropped, so the result lies in 0 to 40: -7 gives 7 and -60
// gives 40.
int Spacing(int value) { return std::abs(std::clamp(value, -40, 40)); }

}  // namespace

// The panel's state; the window control of the control layer stands behind
// it once a paint panel hosts the document.
struct ThvPanel::Impl {
  int Left = kOffScreen;
  int Top = kOffScreen;
  int Width = 30;
  int Height = 20;
  bool Visible = false;
  std::string Name;
  std::string Caption;
  platform::gfx::Color Color = platform::gfx::kWhite;
};

ThvPanel::ThvPanel() : impl_(std::make_unique<Impl>()) {}
ThvPanel::~ThvPanel() = default;
int ThvPanel::Left() const { return impl_->Left; }
int ThvPanel::Top() const { return impl_->Top; }
int ThvPanel::Width() const { return impl_->Width; }
int ThvPanel::Height() const { return impl_->Height; }
void ThvPanel::SetBounds(int left, int top, int width, int height) {
  impl_->Left = left;
  impl_->Top = top;
  // A negative size becomes 0 and one past the limit is cut to it; the position is taken as given.
  impl_->Width = std::clamp(width, 0, kMaxPanelSide);
  impl_->Height = std::clamp(height, 0, kMaxPanelSide);
}
void ThvPanel::SetWidth(int width) { impl_->Width = std::clamp(width, 0, kMaxPanelSide); }
void ThvPanel::SetHeight(int height) { impl_->Height = std::clamp(height, 0, kMaxPanelSide); }
bool ThvPanel::Visible() const { return impl_->Visible; }
// PanelShown is read at the moment of the call, so with it false this also hides a panel that was
// visible.
void ThvPanel::Show() { impl_->Visible = PanelShown; }
void ThvPanel::Hide() { impl_->Visible = false; }
bool ThvPanel::SetName(const std::string& name) {
  if (!ValidComponentName(name)) return false;
  impl_->Name = name;
  return true;
}
const std::string& ThvPanel::Name() const { return impl_->Name; }
void ThvPanel::SetCaption(const std::string& caption) { impl_->Caption = caption; }
const std::string& ThvPanel::Caption() const { return impl_->Caption; }
platform::gfx::Color ThvPanel::Color() const { return impl_->Color; }
void ThvPanel::SetColor(platform::gfx::Color color) { impl_->Color = color; }

TPanelObj::TPanelObj(TSectionList* document, TCellBasic*, const TAttributeList& attributes, int position)
    : Document(document), Panel(std::make_unique<ThvPanel>()) {
  // The base destructor uses this to take the object out of the document's ID list.
  IdDocument = document;
  PlaceholderIndex = position;
  Panel->SetBounds(kOffScreen, kOffScreen, 30, 20);
  Panel->SetColor(platform::gfx::kWhite);
  Align = kAlignBottom;
  HSpaceLeft = 3;
  std::string name, type, source;
  for (std::size_t i = 0; i < attributes.Count(); ++i) {
    const TAttribute& a = *attributes[i];
    switch (a.Which) {
      case NameSy:
        name = a.Text;
        Panel->SetName(a.Text);  // a name the control refuses is ignored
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
        // Case is folded so that "Top" matches; an unknown value leaves the alignment as it was.
        const std::string s = platform::text::AsciiUpperCase(a.Text);
        if (s == "TOP") Align = kAlignTop;
        else if (s == "MIDDLE" || s == "ABSMIDDLE") Align = kAlignMiddle;
        else if (s == "LEFT") Align = kAlignFloatLeft;
        else if (s == "RIGHT") Align = kAlignFloatRight;
        break;
      }
      case WidthSy:
        if (a.Text.find('%') != std::string::npos) {
          // The percentage is kept in GivenWidth, held to 1 to 100, and becomes pixels in
          // LayOutObject. The control keeps its 30 pixels until then.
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
        // Text that is no number, or is infinite or NaN, gives 0, which LayOutObject takes as no
        // ratio.
        Ratio = platform::text::TryStrToFloat(a.Text, ratio) && std::isfinite(ratio) ? ratio : 0;
        break;
      }
      default:
        break;
    }
  }
  // Copied after the loop, so both sides agree wherever the spacing attributes stand in the list.
  HSpaceRight = HSpaceLeft;
  VSpaceBottom = VSpaceTop;
  Panel->SetCaption("");
  // The handler gets the name as written, even one SetName refused. The panel is not yet in Panels
  // during this call.
  if (document && document->OnPanelCreate) document->OnPanelCreate(document->Viewer, name, type, source, Panel.get());
  // Read after the handler, which may have resized the panel; the setters have already clamped the
  // values.
  ObjWidth = Panel->Width();
  ObjHeight = Panel->Height();
  if (document) document->Panels.push_back(this);
}

TPanelObj::~TPanelObj() {
  if (Document) {
    // The panel leaves the document before the handler runs, while the control itself is still
    // alive for the handler to use.
    Document->ForgetPanel(this);
    if (Document->OnPanelDestroy) Document->OnPanelDestroy(Document->Viewer, Panel.get());
  }
  Panel.reset();
}

void TPanelObj::LayOutObject(TSectionList*, platform::gfx::Canvas&, TFontObj*, int availWidth) {
  if (WidthIsPercent) {
    // Half of an available 600 gives 300. This replaces any width the create handler set.
    ObjWidth = std::clamp(platform::text::MulDiv(availWidth, GivenWidth, 100), 0, kMaxPanelSide);
    Panel->SetWidth(ObjWidth);
  }
  // Runs after the width step because the height follows from ObjWidth: 300 wide at ratio 0.5
  // gives 150. A positive ratio overrides a given height.
  if (Ratio > 0) {
    const double height = static_cast<double>(ObjWidth) * Ratio;
    // Compared as a double before rounding, so a huge ratio cannot overflow the int.
    ObjHeight = height >= kMaxPanelSide ? kMaxPanelSide : platform::text::RoundHalfEven(height);
    Panel->SetHeight(ObjHeight);
  }
}
