/*
 * Puts a frame viewer with fixed settings behind the window's page interface. Calls from the
 * window pass straight to the viewer, except that LoadDocument first turns the name into its
 * catalog name. Link clicks and include requests travel the other way, through lambdas that
 * forward them to this page's own callbacks.
 */
#include "browser/program/frame_page.h"

#include "htmlview/frames/frame_viewer.h"

namespace {

// Colours of the viewer's defaults: system colours have the top bit set.
constexpr std::int32_t clWindow = static_cast<std::int32_t>(0x80000005);
constexpr std::int32_t clWindowText = static_cast<std::int32_t>(0x80000008);
// Blue sits in the third byte and red in the lowest: 0x00800000 is blue at 128 of 255, 0x000000FF
// is full red.
constexpr std::int32_t clNavy = 0x00800000;
constexpr std::int32_t clBlue = 0x00FF0000;
constexpr std::int32_t clRed = 0x000000FF;

}  // namespace

TFramePage::TFramePage(platform::ui::TWinControl* form) : FViewer(new TFrameViewer(form)) {
  // The window's settings for the viewer, in the order it gives them.
  FViewer->SetPaletteDither(true);
  FViewer->SetHistoryMaxCount(32);
  FViewer->SetVisitedMaxCount(0);  // no visited links are kept or shown
  FViewer->SetViewImages(true);
  // The callback is looked up at each click, so the window may set it after construction. Without
  // one, handled keeps the value the viewer gave it. The lambda holds this, so the page must not
  // move while the viewer can raise events.
  FViewer->OnHotSpotTargetClick = [this](platform::ui::TObject*, const std::string& target, const std::string& url,
                                         bool& handled) {
    if (OnHotSpotTargetClick) OnHotSpotTargetClick(target, url, handled);
  };
  // Without a callback, text stays as the viewer passed it.
  FViewer->OnInclude = [this](void*, const std::string& command, std::vector<std::string> params,
                              std::string& text) {
    if (OnInclude) OnInclude(command, params, text);
  };
  FViewer->SetDefBackground(clWindow);
  FViewer->SetDefFontName("Arial");
  FViewer->SetDefPreFontName("Courier");
  FViewer->SetDefFontSize(9);
  FViewer->SetDefFontColor(clWindowText);
  FViewer->SetDefHotSpotColor(clNavy);
  FViewer->SetDefVisitedLinkColor(clBlue);
  FViewer->SetDefOverLinkColor(clRed);
  FViewer->SetfvOptions(fvNoLinkUnderline | fvOverLinksActive | fvPrintMonochromeBlack | fvPrintTableBackground |
                        fvShowVScroll | fvNoFocusRect);
}

// Defined here because the header only declares TFrameViewer, while this file sees the whole type.
TFramePage::~TFramePage() = default;

// The page keeps ownership; the pointer must not be used after the page is gone.
platform::ui::TWinControl* TFramePage::Control() { return FViewer.get(); }
TFrameViewer& TFramePage::Viewer() const { return *FViewer; }

void TFramePage::LoadDocument(const std::string& name) { FViewer->LoadDocument(CatalogName(name)); }
void TFramePage::ReloadDocuments() { FViewer->ReloadDocuments(); }
void TFramePage::HistoryBack() { FViewer->HistoryBack(); }
void TFramePage::HistoryForward() { FViewer->HistoryForward(); }
std::string TFramePage::CurrentTitle() const { return FViewer->CurrentTitle(); }
bool TFramePage::SearchText(const std::u16string& text, bool matchCase, bool reverse) {
  return FViewer->SearchText(text, matchCase, reverse);
}
void TFramePage::SetFocus() { FViewer->SetFocus(); }

std::unique_ptr<TPageView> MakeFramePage(platform::ui::TWinControl* form) {
  return std::make_unique<TFramePage>(form);
}
