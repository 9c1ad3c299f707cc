#pragma once
// The page area of the browser's main window on the frame viewer: made with
// the window's settings for the viewer, it hands the viewer's link and
// include events to the window and names start pages inside the catalog by
// their catalog names.

#include <memory>

#include "browser/window/page_view.h"
#include "platform/ui/control.h"

class TFrameViewer;

class TFramePage : public TPageView {
 public:
  explicit TFramePage(platform::ui::TWinControl* form);
  ~TFramePage() override;

  platform::ui::TWinControl* Control() override;
  void LoadDocument(const std::string& name) override;
  void ReloadDocuments() override;
  void HistoryBack() override;
  void HistoryForward() override;
  std::string CurrentTitle() const override;
  bool SearchText(const std::u16string& text, bool matchCase, bool reverse) override;
  void SetFocus() override;

  TFrameViewer& Viewer() const;

 private:
  // Made with the form as its owner; it goes with the page area, before the
  // form's other components.
  platform::ui::TControlPtr<TFrameViewer> FViewer;
};

// The page maker of the program.
std::unique_ptr<TPageView> MakeFramePage(platform::ui::TWinControl* form);
