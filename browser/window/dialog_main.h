#pragma once
// The browser's only window: the tool bar (Home, Refresh, Back, Forward,
// Explore), the actions with their shortcuts, the find dialog and the page
// area. Its creation reads the settings file (section "Common" of
// Browser.ini, or the file the Settings switch names), plays the start
// sound and opens the start page. Every handler runs in the fatal-error
// guard with its own site.

#include <memory>
#include <string>
#include <vector>

#include "browser/link_actions.h"
#include "browser/path_service.h"
#include "browser/pause_service.h"
#include "browser/startup_service.h"
#include "browser/window/page_view.h"
#include "platform/ui/actions.h"
#include "platform/ui/find_dialog.h"
#include "platform/ui/form.h"
#include "platform/ui/tool_bar.h"

// The process-wide services, made in this order and freed in reverse.
struct TBrowserServices {
  explicit TBrowserServices(const std::vector<std::string>& arguments) : StartupService(arguments) {}
  TStartupService StartupService;
  TPauseService PauseService;
  TPathService PathService;
};

class TDialogMain : public platform::ui::TCustomForm {
 public:
  // The form's designed size.
  static constexpr int kDesignWidth = 648;
  static constexpr int kDesignHeight = 507;

  TDialogMain(platform::ui::TComponent* AOwner, TBrowserServices& services, const TPageViewMaker& makePage);
  ~TDialogMain() override;

  // The components of the form.
  platform::ui::TToolBar* tbarMain = nullptr;
  platform::ui::TToolButton *tbtnHome = nullptr, *tbtnRefresh = nullptr, *tbtnDivider1 = nullptr,
                            *tbtnBack = nullptr, *tbtnForward = nullptr, *tbtnDivider2 = nullptr,
                            *tbtnExplore = nullptr;
  platform::ui::TActionList* alstMain = nullptr;
  platform::ui::TAction *actSystemExit = nullptr, *actNavigateHome = nullptr, *actNavigateBack = nullptr,
                        *actNavigateForward = nullptr, *actNavigateExplore = nullptr,
                        *actNavigateRefresh = nullptr, *actFind = nullptr;
  platform::ui::TImageList *ilstMain = nullptr, *ilstMainHot = nullptr;
  platform::ui::TFindDialog* dlgFind = nullptr;

  TPageView* Viewer() const { return FViewer.get(); }
  const std::string& HomeURL() const { return FHomeURL; }
  const std::string& SoundFile() const { return FSoundFile; }

  // The handlers the form binds.
  void OnDialogCreate(platform::ui::TObject* Sender);
  void OnDialogDestroy(platform::ui::TObject* Sender);
  void OnNavigateHome(platform::ui::TObject* Sender);
  void OnNavigateBack(platform::ui::TObject* Sender);
  void OnNavigateForward(platform::ui::TObject* Sender);
  void OnSystemExit(platform::ui::TObject* Sender);
  void OnNavigateExplore(platform::ui::TObject* Sender);
  void OnNavigateRefresh(platform::ui::TObject* Sender);
  void OnFindDialog(platform::ui::TObject* Sender);
  void OnFindNext(platform::ui::TObject* Sender);

 private:
  void CreateComponents();
  void Navigate(const std::string& fileName);
  void OnViewerHotSpotClick(const std::string& target, const std::string& url, bool& handled);
  void OnViewerInclude(const std::string& command, const std::vector<std::string>& params, std::string& text);
  void ShowCaption();
  TPageView& View() const;

  TBrowserServices& FServices;
  TPageViewMaker FMakePage;
  std::string FProgramFolder;  // with its trailing separator
  std::string FHomeURL;
  std::string FSoundFile;
  std::unique_ptr<TPageView> FViewer;
  std::unique_ptr<TLinkActions> FLinks;
};

// Connects the services and the error reports to the control layer: the
// screen cursor of the busy indication and the fatal-error box.
void ConnectServices(TBrowserServices& services);

// The warning about a screen below 1024 x 768; false when the user chose
// to stop.
bool ScreenSizeAccepted();

// The program: the screen check, the title, the main window and the message
// loop. Gives the exit code.
int RunBrowser(TBrowserServices& services, const TPageViewMaker& makePage);
