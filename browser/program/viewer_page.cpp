/*
 * Wraps the HTML viewer control as a page view of the browser. The constructor sets the viewer's
 * limits, colours, fonts and options and routes its link and include events to the page's own
 * callbacks; the other methods hand their work on to the viewer.
 */
#include "browser/program/viewer_page.h"

#include "htmlview/viewer/viewer.h"

namespace {

// Colours of the viewer's defaults: system colours have the top bit set.
constexpr std::int32_t clWindow = static_cast<std::int32_t>(0x80000005);
constexpr std::int32_t clWindowText = static_cast<std::int32_t>(0x80000008);
// Plain colours hold blue in the third byte and red in the lowest, the reverse of 0xRRGGBB.
constexpr std::int32_t clNavy = 0x00800000;
constexpr std::int32_t clBlue = 0x00FF0000;
constexpr std::int32_t clRed = 0x000000FF;

}  // namespace

TViewerPage::TViewerPage(platform::ui::TWinControl* form) : FViewer(new THTMLViewer(form)) {
  // The window's settings for the viewer, in the order it gives them.
  FViewer->SetHistoryMaxCount(32);
  FViewer->SetVisitedMaxCount(0);  // no visited links are kept or shown
  FViewer->SetViewImages(true);
  // The page's callback is looked up at each click, so it may be set after construction; while it
  // is unset, `handled` stays as the viewer passed it. This event carries no target, so an empty
  // one is given.
  FViewer->OnHotSpotClick = [this](platform::ui::TObject*, const std::string& url, bool& handled) {
    if (OnHotSpotTargetClick) OnHotSpotTargetClick("", url, handled);
  };
  // With no callback set, `text` is left untouched.
  FViewer->OnInclude = [this](void*, const std::string& command, std::vector<std::string> params,
                              std::string& text) {
    if (OnInclude) OnInclude(command, params, text);
  };
  FViewer->SetDefBackground(clWindow);
  FViewer->DefFontName = "Arial";
  FViewer->SetDefPreFontName("Courier");
  FViewer->DefFontSize = 9;
  FViewer->DefFontColor = clWindowText;
  FViewer->SetDefHotSpotColor(clNavy);
  FViewer->SetDefVisitedLinkColor(clBlue);
  FViewer->SetDefOverLinkColor(clRed);
  FViewer->SethtOptions(htNoLinkUnderline | htOverLinksActive | htPrintMonochromeBlack | htPrintTableBackground |
                        htShowVScroll);
  FViewer->SetBorderStyle(THTMLBorderStyle::htNone);
}

TViewerPage::~TViewerPage() = default;

platform::ui::TWinControl* TViewerPage::Control() { return FViewer.get(); }
THTMLViewer& TViewerPage::Viewer() const { return *FViewer; }

void TViewerPage::LoadDocument(const std::string& name) { FViewer->OpenHtmlFile(CatalogName(name)); }
// The viewer's own page file goes back in as it is, without another pass through CatalogName. When
// it is empty there is nothing to reload.
void TViewerPage::ReloadDocuments() {
  if (!FViewer->PageFile().empty()) FViewer->OpenHtmlFile(FViewer->PageFile());
}
std::string TViewerPage::CurrentTitle() const { return FViewer->PageTitle(); }
bool TViewerPage::SearchText(const std::u16string& text, bool matchCase, bool reverse) {
  return FViewer->SearchDocument(text, matchCase, reverse);
}
void TViewerPage::SetFocus() { FViewer->SetFocus(); }

std::unique_ptr<TPageView> MakeViewerPage(platform::ui::TWinControl* form) {
  return std::make_unique<TViewerPage>(form);
}
