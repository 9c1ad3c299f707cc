#pragma once
// The page area of the main window: the frame viewer seen through the few
// operations and the two events the window uses. Names and texts are byte
// text in the ANSI code page.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/control.h"

// A link the user followed: its resolved target and its address as the
// page writes it. Setting handled leaves nothing more for the viewer to do.
using TPageLinkEvent = std::function<void(const std::string& target, const std::string& url, bool& handled)>;
// An include comment: its command and parameters; text is read in its place.
using TPageIncludeEvent =
    std::function<void(const std::string& command, const std::vector<std::string>& params, std::string& text)>;

class TPageView {
 public:
  virtual ~TPageView() = default;

  // The control that fills the window below the tool bar.
  virtual platform::ui::TWinControl* Control() = 0;

  // Opens a document (a name with an optional "#" destination); throws when
  // it cannot be loaded, leaving the page shown before.
  virtual void LoadDocument(const std::string& name) = 0;
  virtual void ReloadDocuments() = 0;
  virtual void HistoryBack() = 0;
  virtual void HistoryForward() = 0;
  // The title of the page shown, or an empty text.
  virtual std::string CurrentTitle() const = 0;
  // Finds the text from the selection on; true when found.
  virtual bool SearchText(const std::u16string& text, bool matchCase, bool reverse) = 0;
  virtual void SetFocus() = 0;

  // Set by the window before the first load.
  TPageLinkEvent OnHotSpotTargetClick;
  TPageIncludeEvent OnInclude;
};

// Makes the page area of the program, owned by (and a child of) the form.
using TPageViewMaker = std::function<std::unique_ptr<TPageView>(platform::ui::TWinControl* form)>;

// The name a page area is given for a name the user gave (the settings'
// start page, maybe with a "#" destination): a file inside the catalog root
// becomes a catalog name from the root ("\folder\page.htm"), so that the
// page's own links resolve inside the catalog; any other name stays as it is.
std::string CatalogName(const std::string& userName);
