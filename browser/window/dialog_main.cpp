/*
 * Builds the browser's main window and joins its toolbar, page area, settings and services.
 * RunBrowser connects the services, may ask about a small screen, makes the window and runs the
 * message loop. The constructor makes the components first and then runs OnDialogCreate, which
 * needs them while it makes the page area, reads the settings and opens the start page. The event
 * handlers run inside Guarded with a site of their own, so a failure is reported under that site.
 * They reach the page area through View, and page addresses and command names come back through
 * the two viewer callbacks.
 */
#include "browser/window/dialog_main.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "browser/error_reports.h"
#include "browser/include_commands.h"
#include "browser/settings_file.h"
#include "browser/window/tool_images.h"
#include "platform/diag/trace.h"
#include "platform/files/files.h"
#include "platform/sys/shell.h"
#include "platform/sys/sound.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;
using platform::text::Utf8ToAnsi;

namespace {

// Also the caption for a page without a title.
constexpr char16_t kTitle[] = u"Обзор";
constexpr char kSection[] = "Common";

// Literals here are UTF-8, while the A message boxes and the names joined to these texts are in
// the ANSI code page.
std::string Ansi(const char* utf8) { return Utf8ToAnsi(utf8); }

// A name the user gave (settings, command line) as a real path; the name
// itself when it is refused.
fs::path UserPath(const std::string& name) {
  std::optional<fs::path> path = platform::files::ResolvePath(name, platform::files::TNameKind::User);
  // The name is in the ANSI code page and must become UTF-8 before it can serve as a path.
  return path ? *path : fs::path(platform::text::AnsiToUtf8(name));
}

// The folder of the start page (a folder named as the start page is its own
// folder); nothing for an empty name or one that is refused.
std::optional<fs::path> StartPageFolder(const std::string& homeURL) {
  // Drops the anchor: "/srv/cat/a.htm#part" gives "/srv/cat/a.htm". Without a "#", find returns
  // npos and the whole name is kept.
  const std::string file = homeURL.substr(0, homeURL.find('#'));
  if (file.empty()) return std::nullopt;
  std::optional<fs::path> path = platform::files::ResolvePath(file, platform::files::TNameKind::User);
  if (!path) return std::nullopt;
  std::error_code ec;
  // With an error code a missing path counts as no folder instead of throwing. So "/srv/cat" gives
  // itself when it is a folder, and "/srv/cat/a.htm" gives "/srv/cat" whether the page exists or
  // not.
  if (fs::is_directory(*path, ec)) return path;
  return path->parent_path();
}

}  // namespace

TDialogMain::TDialogMain(ui::TComponent* AOwner, TBrowserServices& services, const TPageViewMaker& makePage)
    : ui::TCustomForm(AOwner), FServices(services), FMakePage(makePage) {
  FProgramFolder = platform::files::PathToAnsi(FServices.StartupService.ModulePath());
  // Names are appended to this folder directly, as in FProgramFolder + "Browser.ini", so it must
  // end in a slash.
  if (FProgramFolder.empty() || FProgramFolder.back() != '/') FProgramFolder += '/';
  FLinks = std::make_unique<TLinkActions>(
      FServices.PauseService, FServices.PathService, FServices.StartupService.ModulePath(),
      [this](const std::string& text, const std::string& caption) {
        ui::MessageBoxA(this, text, caption, ui::MB_OK | ui::MB_ICONEXCLAMATION);
      });
  // Must come before OnDialogCreate, which takes the designed width and height set here as
  // defaults for the settings.
  CreateComponents();
  // A failure the guard could not report (an unwritable log) is shown by
  // the application and the window is made all the same.
  ui::Application().Guard(this, [this] { OnDialogCreate(this); });
}

TDialogMain::~TDialogMain() {
  // Guarded can itself throw when the log cannot be written, and an exception that leaves a
  // destructor ends the process. The outer guard is there for that case.
  ui::Application().Guard(this, [this] { OnDialogDestroy(this); });
  // The page area goes before the form's other components.
  FViewer.reset();
}

// The order follows the pointers handed on: image lists before the action list and toolbar,
// actions before the buttons that show them. Every component gets the form as its owner.
void TDialogMain::CreateComponents() {
  using ui::TAction;
  SetName("DialogMain");
  SetCaption(kTitle);
  SetColor(0x8000000F);  // button face
  platform::gfx::Font font = Font();
  font.Name = "MS Sans Serif";
  font.Height = -11;
  font.Color = 0x80000008;  // window text
  SetFont(font);
  SetBounds(0, 0, kDesignWidth, kDesignHeight);
  SetPosition(ui::TPosition::poScreenCenter);

  ilstMain = new ui::TImageList(this);
  ilstMain->SetName("ilstMain");
  ilstMainHot = new ui::TImageList(this);
  ilstMainHot->SetName("ilstMainHot");
  tool_images::Fill(*ilstMain, *ilstMainHot);

  alstMain = new ui::TActionList(this);
  alstMain->SetName("alstMain");
  alstMain->Images = ilstMain;
  // Makes one action and binds its handler to this window. The image is an index into ilstMain;
  // the two actions with -1, Exit and Find, have no toolbar button.
  auto action = [this](const char* name, const char* category, const char16_t* caption, const char16_t* hint,
                       int image, ui::TShortCut shortcut, void (TDialogMain::*handler)(ui::TObject*)) {
    auto* a = new TAction(this);
    a->SetName(name);
    a->SetActionList(alstMain);
    a->Category = category;
    a->Caption = caption;
    a->Hint = hint;
    a->ImageIndex = image;
    a->ShortCut = shortcut;
    a->OnExecute = [this, handler](ui::TObject* sender) { (this->*handler)(sender); };
    return a;
  };
  actSystemExit = action("actSystemExit", "System", u"Exit", u"", -1, 27, &TDialogMain::OnSystemExit);
  actNavigateHome = action("actNavigateHome", "Navigate", u"Начало", u"Возвратиться к начальной странице", 0, 0x8024,
                           &TDialogMain::OnNavigateHome);
  actNavigateBack = action("actNavigateBack", "Navigate", u"Назад", u"Перейти на страницу назад", 1, 0x8022,
                           &TDialogMain::OnNavigateBack);
  actNavigateForward = action("actNavigateForward", "Navigate", u"Вперед", u"Перейти на страницу вперед", 2, 0x8021,
                              &TDialogMain::OnNavigateForward);
  actNavigateExplore = action("actNavigateExplore", "Navigate", u"Обзор", u"Обзор содержимого папки", 3, ui::scNone,
                              &TDialogMain::OnNavigateExplore);
  actNavigateRefresh = action("actNavigateRefresh", "Navigate", u"Обновить", u"Обновить содержимое страницы", 4, 116,
                              &TDialogMain::OnNavigateRefresh);
  actFind = action("actFind", "Other", u"Поиск", u"Поиск текста в текущем документе ", -1, 0x4046,
                   &TDialogMain::OnFindDialog);

  tbarMain = new ui::TToolBar(this);
  tbarMain->SetName("tbarMain");
  tbarMain->SetParent(this);
  tbarMain->SetAlign(ui::TAlign::alTop);
  tbarMain->Flat = true;
  tbarMain->AutoSize = true;
  // One image index of an action picks from both lists, so the normal and hot pictures must stay
  // in the same order.
  tbarMain->Images = ilstMain;
  tbarMain->HotImages = ilstMainHot;
  tbarMain->SetButtonSize(32, 32);
  tbarMain->SetEdgeBottom(true);
  tbarMain->ShowHint = true;
  auto button = [this](const char* name, TAction* a) {
    auto* b = new ui::TToolButton(this);
    b->SetName(name);
    // A null action asks for a separator, 8 wide, which gets no action.
    if (!a) {
      b->SetStyle(ui::TToolButtonStyle::tbsSeparator);
      b->SetWidth(8);
    }
    b->SetParent(tbarMain);
    if (a) b->SetAction(a);
    return b;
  };
  tbtnHome = button("tbtnHome", actNavigateHome);
  tbtnRefresh = button("tbtnRefresh", actNavigateRefresh);
  tbtnDivider1 = button("tbtnDivider1", nullptr);
  tbtnBack = button("tbtnBack", actNavigateBack);
  tbtnForward = button("tbtnForward", actNavigateForward);
  tbtnDivider2 = button("tbtnDivider2", nullptr);
  tbtnExplore = button("tbtnExplore", actNavigateExplore);

  dlgFind = new ui::TFindDialog(this);
  dlgFind->SetName("dlgFind");
  // OnFindDialog only opens the dialog; the search itself runs from this callback.
  dlgFind->OnFind = [this](ui::TObject* sender) { OnFindNext(sender); };
}

// The steps build on each other, and an exception skips the rest. The window then still exists,
// but perhaps without its page area or start page.
void TDialogMain::OnDialogCreate(ui::TObject*) {
  Guarded(sites::OnDialogCreate, [this] {
    FViewer = FMakePage(this);
    ui::TWinControl* view = FViewer->Control();
    view->SetParent(this);
    view->SetAlign(ui::TAlign::alClient);
    view->SetVisible(true);
    view->SetEnabled(true);
    // Both callbacks are set before the first Navigate, so links and includes of the start page
    // reach them too.
    FViewer->OnHotSpotTargetClick = [this](const std::string& target, const std::string& url, bool& handled) {
      OnViewerHotSpotClick(target, url, handled);
    };
    FViewer->OnInclude = [this](const std::string& command, const std::vector<std::string>& params,
                                std::string& text) { OnViewerInclude(command, params, text); };

    // The program folder is the working folder: relative names in the
    // settings and in started programs' arguments start there.
    std::error_code ignored;
    // A failure to change the folder is ignored. The catalog root set next is provisional: the
    // settings file's folder replaces it below.
    fs::current_path(FServices.StartupService.ModulePath(), ignored);
    platform::files::SetCatalogRoot(FServices.StartupService.ModulePath());

    const TParametersList& params = FServices.StartupService.Parameters();
    std::string settingsName = params.Exists("Settings")
                                   ? MakeSettingsPathAbsolute(params.GetValue("Settings"), FProgramFolder)
                                   : FProgramFolder + "Browser.ini";
    fs::path settingsFile = UserPath(settingsName);
    // Catalog names that start at a drive or a backslash start at the
    // folder of the settings file.
    platform::files::SetCatalogRoot(settingsFile.parent_path());
    TIniFile ini(settingsFile);

    // A missing URL key gives the program folder, and so does an empty one, because an empty name
    // made absolute is that folder. With the program in /opt/cat, "index.htm" becomes
    // "/opt/cat/index.htm".
    FHomeURL = ini.ReadString(kSection, "URL", FProgramFolder);
    FHomeURL = MakeSettingsPathAbsolute(FHomeURL, FProgramFolder);
    // The start page is opened wherever it lies. One outside the settings
    // file's folder makes its own folder the catalog root for this run, so
    // that a catalog opened from anywhere finds its pages, pictures and
    // links as it does beside its settings.
    if (std::optional<fs::path> home = StartPageFolder(FHomeURL); home && !platform::files::CatalogNameOf(*home))
      platform::files::SetCatalogRoot(*home);
    FSoundFile = ini.ReadString(kSection, "Sound", "");
    // The test must come before the name is made absolute: an empty name would turn into the
    // program folder and be played as a sound.
    if (!FSoundFile.empty()) {
      FSoundFile = MakeSettingsPathAbsolute(FSoundFile, FProgramFolder);
      platform::sys::PlaySoundFile(UserPath(FSoundFile));
    }
    // ReadBool takes numbers only, so "Fixed=no" still counts as the default true; "Fixed=0" keeps
    // the other border.
    if (ini.ReadBool(kSection, "Fixed", true)) SetFormBorderStyle(ui::TFormBorderStyle::bsDialog);
    // A size below one pixel is no size: the designed one stays. A size
    // larger than the screen is cut to the screen.
    auto size = [&ini](const char* key, int designed, int screen) {
      const int given = ini.ReadInteger(kSection, key, designed);
      // With a designed width of 648 and a screen of 1024, a given 800 stays 800, 0 becomes 648
      // and 2000 becomes 1024. The inner max keeps the result at one pixel or more even if the
      // screen reports 0.
      return std::min(given < 1 ? designed : given, std::max(1, screen));
    };
    SetBounds(Left(), Top(), size("Width", Width(), ui::Screen().Width()),
              size("Height", Height(), ui::Screen().Height()));
    if (ini.ReadBool(kSection, "TopMost", false)) SetFormStyle(ui::TFormStyle::fsStayOnTop);

    // Comes last, since loading needs the catalog root and the callbacks. A page that cannot be
    // read is dealt with inside Navigate, so it does not make the creation fail.
    Navigate(FHomeURL);
  });
}

void TDialogMain::OnDialogDestroy(ui::TObject*) {
  Guarded(sites::OnDialogDestroy, [] { platform::sys::StopSound(); });
}

// A page that cannot be loaded is an ordinary event here: it ends in a message box, not in an
// error report. The caption is refreshed afterwards in either case. An empty name does nothing.
void TDialogMain::Navigate(const std::string& fileName) {
  Guarded(sites::Navigate, [this, &fileName] {
    if (fileName.empty()) return;
    {
      // The enclosing block ends the pause before the caption is set, also when something throws.
      TPauseScope pause(FServices.PauseService);
      std::string failure;
      try {
        View().LoadDocument(fileName);
      } catch (const platform::files::EFileTooLarge& tooLarge) {
        // This handler must stand before the catch-all, which would otherwise take the exception
        // and lose the sizes. The limit is shifted from bytes to whole megabytes: 67108864 shows
        // as 64.
        platform::diag::TraceCaught("page not loaded");
        // The box says why: the file's size and the most that is read.
        failure = Ansi("Ошибка чтения файла \"") + fileName + "\": " + std::to_string(tooLarge.Size()) +
                  Ansi(" байт, больше ") + std::to_string(tooLarge.Limit() >> 20) + Ansi(" МБ.");
      } catch (...) {
        platform::diag::TraceCaught("page not loaded");
        failure = Ansi("Ошибка чтения файла \"") + fileName + "\".";
      }
      // Shown after the handlers have ended, so no exception is still being handled while the box
      // is open.
      if (!failure.empty()) ui::MessageBoxA(this, failure, Ansi("Обзор"), ui::MB_OK | ui::MB_ICONEXCLAMATION);
    }
    ShowCaption();
  });
}

TPageView& TDialogMain::View() const {
  // Only a failed creation leaves the window without its page area.
  if (!FViewer) throw std::logic_error("The page area was not created");
  return *FViewer;
}

void TDialogMain::ShowCaption() {
  std::string title = View().CurrentTitle();
  // Page titles are in code page 1251, while captions are UTF-16.
  std::u16string caption = title.empty() ? std::u16string(kTitle) : platform::text::MultiByteToWide(1251, title);
  SetCaption(caption);
  ui::Application().SetTitle(caption);
}

void TDialogMain::OnNavigateHome(ui::TObject*) {
  // Uses the address worked out at creation; the settings file is not read again.
  Guarded(sites::OnNavigateHome, [this] { Navigate(FHomeURL); });
}

void TDialogMain::OnNavigateBack(ui::TObject*) {
  Guarded(sites::OnNavigateBack, [this] { View().HistoryBack(); });
}

void TDialogMain::OnNavigateForward(ui::TObject*) {
  Guarded(sites::OnNavigateForward, [this] { View().HistoryForward(); });
}

void TDialogMain::OnSystemExit(ui::TObject*) {
  // Asks the message loop to end; RunBrowser destroys the window after Run returns.
  Guarded(sites::OnSystemExit, [] { ui::Application().Terminate(); });
}

void TDialogMain::OnNavigateExplore(ui::TObject*) {
  Guarded(sites::OnNavigateExplore,
          [this] { platform::sys::ShellExplore(FServices.StartupService.ModulePath()); });
}

void TDialogMain::OnNavigateRefresh(ui::TObject*) {
  Guarded(sites::OnNavigateRefresh, [this] {
    TPauseScope pause(FServices.PauseService);
    View().ReloadDocuments();
    View().SetFocus();
  });
}

void TDialogMain::OnFindDialog(ui::TObject*) {
  Guarded(sites::OnFindDialog, [this] { dlgFind->Execute(); });
}

void TDialogMain::OnFindNext(ui::TObject*) {
  Guarded(sites::OnFindNext, [this] {
    std::u16string text = dlgFind->FindText();
    ui::TFindOptions options = dlgFind->Options();
    // The last argument means "search upwards", the reverse of the dialog's frDown flag: with
    // frDown set it is false.
    if (!View().SearchText(text, (options & ui::frMatchCase) != 0, (options & ui::frDown) == 0)) {
      std::u16string message = u"Текст \"" + text + u"\" не найден.";
      ui::MessageBox(this, message, kTitle, ui::MB_OK);
    }
  });
}

void TDialogMain::OnViewerHotSpotClick(const std::string&, const std::string& url, bool& handled) {
  // Cleared first, so that a failure in Handle leaves the link unhandled. False also comes back
  // for addresses such as "page.htm", which the page area then follows itself.
  handled = false;
  Guarded(sites::OnViewerHotSpotClick, [this, &url, &handled] { handled = FLinks->Handle(url); });
}

void TDialogMain::OnViewerInclude(const std::string& command, const std::vector<std::string>&, std::string& text) {
  // An unknown command such as "Clock" gives an empty text, while "Time" gives "00:00:00". If the
  // call throws, text keeps what the caller put in.
  Guarded(sites::OnViewerInclude, [&command, &text] { text = IncludeCommandText(command); });
}

// Must run before the window is made, because loading the start page already uses the pause cursor
// and may need the error box. That box has no owner window, as it can appear before one exists.
// Yes returns true, which ends the program with exit code 1.
void ConnectServices(TBrowserServices& services) {
  services.PauseService.SetScreenCursor = [](int cursor) { ui::Screen().SetCursor(cursor); };
  SetFatalErrorBox([](const std::string& text) {
    return ui::MessageBoxA(nullptr, text, "Error report", ui::MB_TOPMOST | ui::MB_ICONERROR | ui::MB_YESNO) ==
           ui::IDYES;
  });
}

bool ScreenSizeAccepted() {
  // Both sides must be large enough: 1280x720 still asks, because 720 is below 768.
  if (ui::Screen().Width() >= 1024 && ui::Screen().Height() >= 768) return true;
  int answer = ui::MessageBoxA(nullptr, Ansi("Рекомендуемое разрешение экрана - 1024x768 и больше. Прекратить работу?"),
                               Ansi("Системные требования"), ui::MB_YESNO | ui::MB_ICONEXCLAMATION);
  // Only Yes stops the program; any other answer goes on.
  return answer != ui::IDYES;
}

int RunBrowser(TBrowserServices& services, const TPageViewMaker& makePage) {
  ConnectServices(services);
  if (!ScreenSizeAccepted()) return 0;
  platform::diag::TraceTime("window system ready");
  ui::Application().SetTitle(kTitle);
  // The window has no owner, so this pointer is what deletes it. Creation, with the first page
  // load, is finished before Show.
  ui::TControlPtr<TDialogMain> form(new TDialogMain(nullptr, services, makePage));
  platform::diag::TraceTime("main window made");
  form->MainForm = true;
  form->Show();
  int code = ui::Application().Run();
  // Destroys the window, which stops the sound, while the services it uses still exist.
  form.reset();
  return code;
}
