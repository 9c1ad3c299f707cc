// The main window around a page area of the test's own: settings, start-up,
// actions and their keys, the find dialog, link and include events and the
// guard, each seen through what the window asks of its page area and what it
// shows.

#include "browser/window/dialog_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <stdexcept>

#include "browser/error_reports.h"
#include "browser/window/tool_images.h"
#include "platform/files/files.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/sys/shell.h"
#include "platform/sys/tests/support/scratch.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;
using platform::text::Utf8ToAnsi;

namespace {

// A page area that reads the file, takes its TITLE and records every call.
class RecordingPage : public TPageView {
 public:
  // The control is a tab stop so that it can take the keyboard focus, as a real page would; the
  // tests send their keys to it.
  explicit RecordingPage(ui::TWinControl* form) : control_(new ui::TCustomControl(form)) {
    control_->SetTabStop(true);
  }
  ui::TWinControl* Control() override { return control_.get(); }
  void LoadDocument(const std::string& name) override {
    // Recorded before anything can throw, so a load that fails still shows up in the calls.
    calls.push_back("load " + name);
    if (failure) throw std::runtime_error(failure);
    // Without a "#", find gives npos and substr keeps the whole name.
    std::string file = name.substr(0, name.find('#'));
    std::optional<std::string> text = platform::files::ReadWholeFile(file, platform::files::TNameKind::User);
    if (!text) throw std::runtime_error("Can't locate file: " + file);
    page = *text;
    size_t open = page.find("<TITLE>"), close = page.find("</TITLE>");
    // 7 is the length of "<TITLE>". For "<TITLE>A</TITLE>" open is 0 and close is 8, so one
    // character is taken from position 7. A page without the opening tag gets an empty title,
    // which makes the window fall back to its own caption.
    title = open != std::string::npos && close > open ? page.substr(open + 7, close - open - 7) : "";
  }
  void ReloadDocuments() override { calls.push_back("reload"); }
  void HistoryBack() override {
    calls.push_back("back");
    if (failure) throw std::runtime_error(failure);
  }
  void HistoryForward() override { calls.push_back("forward"); }
  std::string CurrentTitle() const override { return title; }
  // Case and direction are only recorded, in that order, as in "search case up". The answer comes
  // from a plain search of the whole page, so a test decides between found and not found by the
  // text alone.
  bool SearchText(const std::u16string& text, bool matchCase, bool reverse) override {
    calls.push_back(std::string("search ") + (matchCase ? "case " : "") + (reverse ? "up" : "down"));
    // The page is kept as the file's bytes, so it is decoded from code page 1251 before it is
    // compared with the UTF-16 text.
    return platform::text::MultiByteToWide(1251, page).find(text) != std::u16string::npos;
  }
  void SetFocus() override { calls.push_back("focus"); }

  std::vector<std::string> calls;
  std::string page;
  std::string title;
  // While this is set, loading and going back throw it as their message; the other calls ignore
  // it. Null means no failure.
  const char* failure = nullptr;

 private:
  ui::TControlPtr<ui::TCustomControl> control_;
};

// One message box as the window asked for it, kept for the checks.
struct Box {
  std::u16string text;
  std::u16string caption;
  unsigned flags = 0;
};

// Turns a UTF-8 literal into the UTF-16 text a box or caption holds, by way of the ANSI bytes the
// program itself works with.
std::u16string W(const char* utf8) { return platform::text::MultiByteToWide(1251, Utf8ToAnsi(utf8)); }

// Ends with a separator, so an expected file name is made by appending to it.
std::string ProgramFolder() { return platform::files::PathToAnsi(platform::files::ProgramFile().parent_path()) + "/"; }

class DialogMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application();
    // The tests' expected numbers for centring and for limiting the size rest on this screen, not
    // on the machine's own.
    ui::Screen().SetSizeForTesting(1280, 1024);
    // No box waits for a user: each is stored and answered at once with the current value of
    // answer. The hook holds this fixture's address, so TearDown has to take it out again.
    ui::SetMessageBoxHook([this](ui::TWinControl*, const std::u16string& text, const std::u16string& caption,
                                 unsigned flags) {
      boxes.push_back(Box{text, caption, flags});
      return answer;
    });
  }
  void TearDown() override {
    // The window goes first, while the services it refers to and the message box hook are still
    // there. From here on page points to nothing, since the window owned it.
    window.reset();
    Pump();
    ui::SetMessageBoxHook(nullptr);
    SetFatalErrorBox(nullptr);
    // Undoes the handler that the mail test puts in, so later tests start from the usual one.
    platform::sys::SetShellHandler("xdg-open");
  }
  static void Pump() {
    // Several passes, because handling one event can post another that only a later pass delivers.
    for (int i = 0; i < 3; ++i) ui::Application().ProcessMessages();
  }

  // Opens the window with these arguments; the page area is a RecordingPage.
  void Open(const std::vector<std::string>& arguments) {
    // This frees the previous services, and a window keeps a reference to them. A test that opens
    // a second window must therefore reset the first one before it calls this.
    services = std::make_unique<TBrowserServices>(arguments);
    ConnectServices(*services);
    // The maker runs inside the window's constructor, and the start page is loaded there too.
    // Keeping the plain pointer at this point lets a test read the calls made during creation;
    // ownership passes to the window.
    window.reset(new TDialogMain(nullptr, *services, [this](ui::TWinControl* form) {
      auto made = std::make_unique<RecordingPage>(form);
      page = made.get();
      return made;
    }));
    window->Show();
    QWidget* w = window->Widget();
    w->activateWindow();
    // Shortcuts are matched for the active window, so the keys of the later tests need it to be
    // active and not merely visible.
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 120000));  // against a hang only
    Pump();
  }
  // Opens the window on a settings file with this text.
  void OpenWith(const std::string& ini) {
    sys_test::WriteFile(scratch.path / "Browser.ini", ini);
    Open({"-Settings=" + (scratch.path / "Browser.ini").string()});
  }
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The key goes to the page's own widget and not to the form, so an action that runs shows that
    // its shortcut works while the page has the focus.
    QTest::keyClick(page->Control()->Widget(), static_cast<Qt::Key>(key), modifiers);
    Pump();
  }
  // Opens the window without settings and presses Back, which fails; the
  // fatal-error box is answered No.
  void OpenAndFailBack() {
    Open({});
    // Opening without settings already shows a box about the start page. Dropping it leaves only
    // the boxes that the failing Back causes.
    boxes.clear();
    answer = ui::IDNO;
    // Set after the window is open, so the start page is loaded under normal conditions and only
    // later calls fail.
    page->failure = "broken history";
    page->Control()->SetFocus();
    Press(Qt::Key_PageDown, Qt::AltModifier);
  }

  sys_test::ScratchFolder scratch;
  std::unique_ptr<TBrowserServices> services;
  // Declared after the services, so that it is also destroyed before them.
  ui::TControlPtr<TDialogMain> window;
  // Owned by the window; valid only while that window exists.
  RecordingPage* page = nullptr;
  std::vector<Box> boxes;
  int answer = ui::IDOK;
};

TEST_F(DialogMainTest, WithoutSettingsTheDesignedWindowFailsOnTheProgramFolder) {
  Open({});
  EXPECT_EQ(window->Width(), 648);
  EXPECT_EQ(window->Height(), 507);
  EXPECT_EQ(window->FormBorderStyle(), ui::TFormBorderStyle::bsDialog);
  EXPECT_EQ(window->FormStyle(), ui::TFormStyle::fsNormal);
  // Centred on the screen.
  EXPECT_EQ(window->Left(), (1280 - 648) / 2);
  // Half pixels are cut off: (1024 - 507) / 2 is 258.
  EXPECT_EQ(window->Top(), (1024 - 507) / 2);
  // With no URL set, the home address is the bare program folder. It is a folder and not a file,
  // so reading it fails and the warning below appears. A missing sound name, in contrast, stays
  // empty and gets no folder in front.
  EXPECT_EQ(window->HomeURL(), ProgramFolder());
  EXPECT_EQ(window->SoundFile(), "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, W("Ошибка чтения файла \"") + W(ProgramFolder().c_str()) + u"\".");
  EXPECT_EQ(boxes[0].caption, u"Обзор");
  EXPECT_EQ(boxes[0].flags, ui::MB_OK | ui::MB_ICONEXCLAMATION);
  // The load failed before a title was read, so the window and the application both show the
  // default caption.
  EXPECT_EQ(window->Caption(), u"Обзор");
  EXPECT_EQ(ui::Application().Title(), u"Обзор");
  // The page area fills the window below the tool bar, and the busy
  // indication ended.
  EXPECT_EQ(window->tbarMain->Height(), 34);
  EXPECT_EQ(page->Control()->Top(), 34);
  EXPECT_EQ(page->Control()->Height(), window->ClientHeight() - 34);
  EXPECT_EQ(services->PauseService.Count(), 0);
  EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
  // The program folder became the working folder.
  EXPECT_EQ(fs::current_path(), platform::files::ProgramFile().parent_path());
}

TEST_F(DialogMainTest, SettingsShapeTheWindow) {
  struct Case {
    const char* ini;
    int width, height;
    ui::TFormBorderStyle border;
    ui::TFormStyle style;
  };
  using B = ui::TFormBorderStyle;
  using S = ui::TFormStyle;
  // The first row shows that the section name ignores case and that hexadecimal is read: 0x258 is
  // 600. Only Fixed=0 makes the border sizeable; 5, the unreadable "no" and a missing key all keep
  // the dialog border.
  const Case cases[] = {
      {"[common]\nfixed=0\nWidth=800\nHeight=0x258\n", 800, 600, B::bsSizeable, S::fsNormal},
      {"[Common]\r\nTopMost=1\r\nFixed=5\r\n", 648, 507, B::bsDialog, S::fsStayOnTop},
      // Not a number: the default; larger than the screen: the screen.
      {"[Common]\nWidth=wide\nHeight=5000\nFixed=no\n", 648, 1024, B::bsDialog, S::fsNormal},
      // Below one pixel: the default.
      {"[Common]\nWidth=0X7FFFFFFF\nHeight=-3\nTopMost=0\n", 1280, 507, B::bsDialog, S::fsNormal},
      {"[Common]\nWidth=0\nHeight=-50\nFixed=0\n", 648, 507, B::bsSizeable, S::fsNormal},
      {"[Common]\nWidth=-0x80000000\nHeight=1\n", 648, 1, B::bsDialog, S::fsNormal},
      {"[Other]\nWidth=700\n", 648, 507, B::bsDialog, S::fsNormal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    OpenWith(c.ini);
    EXPECT_EQ(window->Width(), c.width);
    EXPECT_EQ(window->Height(), c.height);
    EXPECT_EQ(window->FormBorderStyle(), c.border);
    EXPECT_EQ(window->FormStyle(), c.style);
    // The next round replaces the services, so the window that refers to them must be gone by
    // then.
    window.reset();
  }
}

TEST_F(DialogMainTest, StartPageIsTakenFromTheProgramFolderAndGivesTheCaption) {
  sys_test::WriteFile(scratch.path / "start.htm", Utf8ToAnsi("<HTML><TITLE>Каталог</TITLE>x</HTML>"));
  std::string start = (scratch.path / "start.htm").string();
  OpenWith("[Common]\nURL=" + start + "#part\nSound=\n");
  EXPECT_TRUE(boxes.empty());
  // The window passes the full path and the "#part" destination on in one piece; splitting them is
  // up to the page area.
  EXPECT_EQ(page->calls, (std::vector<std::string>{"load " + start + "#part"}));
  EXPECT_EQ(window->Caption(), u"Каталог");
  EXPECT_EQ(ui::Application().Title(), u"Каталог");
  // The catalog root is the settings file's folder, which holds the start page.
  EXPECT_EQ(platform::files::CatalogRoot(), scratch.path);
  window.reset();

  // Relative names start at the program folder, not at the settings file;
  // a leading backslash only doubles the separator.
  OpenWith("[Common]\nURL=index.htm\nSound=\\sounds\\start.wav\n");
  EXPECT_EQ(window->HomeURL(), ProgramFolder() + "index.htm");
  EXPECT_EQ(window->SoundFile(), ProgramFolder() + "\\sounds\\start.wav");
  // A start page outside the settings file's folder makes its own folder
  // the catalog root.
  EXPECT_EQ(platform::files::CatalogRoot(), platform::files::ProgramFile().parent_path());
}

// The switch is written here with a slash and in capitals, elsewhere as "-Settings=", and both
// forms work.
TEST_F(DialogMainTest, RelativeSettingsNameIsLookedUpInTheProgramFolder) {
  const std::string name = "dialog_main_test_settings.ini";
  fs::path file = platform::files::ProgramFile().parent_path() / name;
  sys_test::WriteFile(file, "[Common]\nWidth=700\nHeight=500\n");
  // The working folder is moved away from the file, so a lookup relative to it would miss the file
  // and give the designed 648 x 507.
  fs::current_path(scratch.path);
  Open({"/SETTINGS=" + name});
  // The settings have been read by now; removing the file before the checks keeps the program
  // folder as it was.
  fs::remove(file);
  EXPECT_EQ(window->Width(), 700);
  EXPECT_EQ(window->Height(), 500);
}

TEST_F(DialogMainTest, KeysRunTheActions) {
  sys_test::WriteFile(scratch.path / "a.htm", "<TITLE>A</TITLE>");
  OpenWith("[Common]\nURL=" + (scratch.path / "a.htm").string() + "\n");
  // Drops the load of the start page, so the list below holds only what the keys caused.
  page->calls.clear();
  page->Control()->SetFocus();
  std::vector<int> cursors;
  // Takes the place of the function that ConnectServices set, and still moves the real cursor
  // while it notes each change.
  services->PauseService.SetScreenCursor = [&cursors](int c) {
    cursors.push_back(c);
    ui::Screen().SetCursor(c);
  };
  Press(Qt::Key_PageDown, Qt::AltModifier);
  Press(Qt::Key_PageUp, Qt::AltModifier);
  Press(Qt::Key_F5);
  Press(Qt::Key_Home, Qt::AltModifier);
  // PageDown goes back and PageUp goes forward. Neither of them adds a cursor change to the list
  // below.
  EXPECT_EQ(page->calls, (std::vector<std::string>{"back", "forward", "reload", "focus",
                                                   "load " + (scratch.path / "a.htm").string()}));
  // Refresh and Home each show the hourglass once.
  EXPECT_EQ(cursors, (std::vector<int>{ui::crHourGlass, ui::crDefault, ui::crHourGlass, ui::crDefault}));
  // Checked before Escape is pressed, so that the end of the program can only come from that key.
  EXPECT_FALSE(ui::Application().Terminated());
  Press(Qt::Key_Escape);
  EXPECT_TRUE(ui::Application().Terminated());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DialogMainTest, ToolBarAndActionsAsDesigned) {
  Open({});
  struct Expected {
    ui::TAction* action;
    const char* category;
    const char* caption;
    const char* hint;
    int image;
    ui::TShortCut shortcut;
  };
  // A shortcut is a key code plus a modifier bit: 0x8000 is Alt and 0x4000 is Ctrl. So 0x8022 is
  // Alt+PageDown, 0x4046 is Ctrl+F, 116 is F5, 27 is Escape and 0 is no key. Image -1 means no
  // picture; Exit and Find have none, and no button on the tool bar either.
  const Expected table[] = {
      {window->actSystemExit, "System", "Exit", "", -1, 27},
      {window->actNavigateHome, "Navigate", "Начало", "Возвратиться к начальной странице", 0, 0x8024},
      {window->actNavigateBack, "Navigate", "Назад", "Перейти на страницу назад", 1, 0x8022},
      {window->actNavigateForward, "Navigate", "Вперед", "Перейти на страницу вперед", 2, 0x8021},
      {window->actNavigateExplore, "Navigate", "Обзор", "Обзор содержимого папки", 3, 0},
      {window->actNavigateRefresh, "Navigate", "Обновить", "Обновить содержимое страницы", 4, 116},
      {window->actFind, "Other", "Поиск", "Поиск текста в текущем документе ", -1, 0x4046},
  };
  ASSERT_EQ(window->alstMain->ActionCount(), 7);
  for (const Expected& e : table) {
    SCOPED_TRACE(e.caption);
    EXPECT_EQ(e.action->Category, e.category);
    EXPECT_EQ(e.action->Caption, W(e.caption));
    EXPECT_EQ(e.action->Hint, W(e.hint));
    EXPECT_EQ(e.action->ImageIndex, e.image);
    EXPECT_EQ(e.action->ShortCut, e.shortcut);
  }
  // Home, Refresh, separator, Back, Forward, separator, Explore.
  ui::TToolBar* bar = window->tbarMain;
  ASSERT_EQ(bar->ButtonCount(), 7);
  // Buttons are 32 pixels wide and separators 8: the first separator starts at 64, so Back starts
  // at 72.
  const int lefts[] = {0, 32, 64, 72, 104, 136, 144};
  ui::TToolButton* buttons[] = {window->tbtnHome,   window->tbtnRefresh,  window->tbtnDivider1, window->tbtnBack,
                                window->tbtnForward, window->tbtnDivider2, window->tbtnExplore};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(bar->Buttons(i), buttons[i]);
    EXPECT_EQ(buttons[i]->Left(), lefts[i]);
  }
  EXPECT_EQ(window->tbtnBack->Action(), window->actNavigateBack);
  EXPECT_TRUE(bar->ShowHint);
  // Five pictures of each look; every hot picture differs from its normal
  // one and has colour of its own.
  ASSERT_EQ(window->ilstMain->Count(), 5);
  ASSERT_EQ(window->ilstMainHot->Count(), 5);
  for (int i = 0; i < 5; ++i) {
    // Both pictures are drawn on white. Their transparent pixels leave it showing, so a pixel that
    // is not white was painted by the picture.
    platform::gfx::Bitmap normal(24, 24, platform::gfx::PixelFormat::Bit24), hot(24, 24, platform::gfx::PixelFormat::Bit24);
    normal.GetCanvas().FillRect(platform::gfx::Rect{0, 0, 24, 24}, platform::gfx::kWhite);
    hot.GetCanvas().FillRect(platform::gfx::Rect{0, 0, 24, 24}, platform::gfx::kWhite);
    window->ilstMain->Draw(normal.GetCanvas(), 0, 0, i);
    window->ilstMainHot->Draw(hot.GetCanvas(), 0, 0, i);
    int drawn = 0, differ = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        platform::gfx::Color n = normal.GetCanvas().GetPixel(x, y), h = hot.GetCanvas().GetPixel(x, y);
        drawn += n != platform::gfx::kWhite;
        differ += n != h;
      }
    // A picture has 24 x 24 = 576 pixels, so more than 60 asks for roughly a tenth of them. That
    // rules out an empty or nearly identical picture without fixing its exact shape.
    EXPECT_GT(drawn, 60) << i;
    EXPECT_GT(differ, 60) << i;
  }
}

TEST_F(DialogMainTest, FindDialogSearchesAndReportsTextNotFound) {
  sys_test::WriteFile(scratch.path / "a.htm", Utf8ToAnsi("<TITLE>A</TITLE> Молоток "));
  OpenWith("[Common]\nURL=" + (scratch.path / "a.htm").string() + "\n");
  page->calls.clear();
  page->Control()->SetFocus();
  Press(Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(window->dlgFind->Visible());
  // Down without matching case. The second search sets only frMatchCase, and the missing frDown
  // turns its direction to up.
  window->dlgFind->SetOptions(ui::frDown);
  window->dlgFind->SetFindText(u"Молоток");
  window->dlgFind->FindNext();
  EXPECT_TRUE(boxes.empty());
  window->dlgFind->SetOptions(ui::frMatchCase);
  window->dlgFind->SetFindText(u"zzz");
  window->dlgFind->FindNext();
  EXPECT_EQ(page->calls, (std::vector<std::string>{"search down", "search case up"}));
  // Only the second search shows a box; the first one found its text and stayed silent.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Текст \"zzz\" не найден.");
  EXPECT_EQ(boxes[0].caption, u"Обзор");
  EXPECT_EQ(boxes[0].flags, ui::MB_OK);
  // Modeless: still open for the next search.
  EXPECT_TRUE(window->dlgFind->Visible());
}

TEST_F(DialogMainTest, LinkAndIncludeEventsGoToTheBrowsersOwnActions) {
  Open({});
  // The window without settings has already warned about its start page.
  boxes.clear();
  // A program named by its full path starts with its argument; the window
  // answers that it took the link.
  fs::path out = scratch.path / "args.txt";
  sys_test::WriteRecorder(scratch.path / "rec", out);
  bool handled = false;
  // The %20 separates the program from its argument. In the argument {tmp} becomes the temporary
  // folder, the backslash a slash, and the closing slash is dropped, so the program receives the
  // temporary folder followed by "/x.txt".
  page->OnHotSpotTargetClick("main", "exec://" + (scratch.path / "rec").string() + "%20{tmp}\\x.txt/", handled);
  EXPECT_TRUE(handled);
  // The program runs as a process of its own, so its file may appear some time after the call
  // returns.
  std::string recorded = sys_test::WaitForFile(out);
  EXPECT_NE(recorded.find("[" + platform::files::TempFolder().string() + "/x.txt]"), std::string::npos) << recorded;
  EXPECT_TRUE(boxes.empty());

  // With no program named, the start fails with a warning, yet the link still counts as taken and
  // the viewer does not try to follow it.
  page->OnHotSpotTargetClick("", "exec://", handled);
  EXPECT_TRUE(handled);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, W("Не удается запустить программу \"\"."));
  EXPECT_EQ(boxes[0].caption, W("Ошибка запуска"));
  EXPECT_EQ(boxes[0].flags, ui::MB_OK | ui::MB_ICONEXCLAMATION);

  // Mail goes to the desktop's handler whole.
  fs::path mail = scratch.path / "mail.txt";
  sys_test::WriteRecorder(scratch.path / "handler", mail);
  platform::sys::SetShellHandler((scratch.path / "handler").string());
  page->OnHotSpotTargetClick("", "mailto:a@b", handled);
  EXPECT_TRUE(handled);
  EXPECT_NE(sys_test::WaitForFile(mail).find("[mailto:a@b]"), std::string::npos);

  // Anything else is the viewer's to follow.
  for (const char* url : {"EXEC://x", "page.htm", "HTTP://x"}) {
    page->OnHotSpotTargetClick("", url, handled);
    EXPECT_FALSE(handled) << url;
  }
  std::string text;
  page->OnInclude("date", {"a"}, text);
  EXPECT_FALSE(text.empty());
  text.clear();
  // A command the window does not know leaves the text as it was and shows no box; the count of
  // one below is still the failed start.
  page->OnInclude("Weather", {}, text);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(DialogMainTest, FailingHandlersAreLoggedUnderTheirSitesAndNoGoesOn) {
  fs::path log = ErrorLogPath();
  // Entries are added at the end, and a check below expects the first one at the very start of the
  // file, so an old log must not remain.
  fs::remove(log);
  OpenAndFailBack();
  Press(Qt::Key_PageDown, Qt::AltModifier);
  std::string entries = sys_test::ReadFile(log);
  fs::remove(log);
  const std::string entry =
      "\r\n\"broken history\"\r\n\r\n{781FB28C-4BA3-4C5A-9FE1-797DA1E1709E}\r\n\r\n";
  size_t first = entries.find(entry);
  ASSERT_NE(first, std::string::npos) << entries;
  // Searching from one past the first match finds the second entry, the one from the second key
  // press.
  EXPECT_NE(entries.find(entry, first + 1), std::string::npos);
  // The address changes from run to run, so only the text before its digits is compared.
  EXPECT_EQ(entries.rfind(Utf8ToAnsi("Исключение std::runtime_error по адресу 0x"), 0), 0u);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, u"Error report");
  EXPECT_EQ(boxes[0].flags, ui::MB_TOPMOST | ui::MB_ICONERROR | ui::MB_YESNO);
  EXPECT_EQ(boxes[0].text.rfind(W("Обнаружена фатальная ошибка.\r\n\r\nИсключение std::runtime_error"), 0), 0u);
  EXPECT_NE(boxes[0].text.find(u"{781FB28C-4BA3-4C5A-9FE1-797DA1E1709E}\r\n\r\n" + W("Закрыть программу?")),
            std::u16string::npos);
  // Still running: the next key does its work.
  page->failure = nullptr;
  Press(Qt::Key_PageUp, Qt::AltModifier);
  EXPECT_EQ(page->calls.back(), "forward");

  // A failure inside Navigate during the window's creation is reported once,
  // under Navigate's site.
  window.reset();
  boxes.clear();
  services = std::make_unique<TBrowserServices>(std::vector<std::string>{});
  ConnectServices(*services);
  // The page area reports the load's failure with the box, not the guard;
  // a failure of the caption step is the guard's, under Navigate's site.
  struct NoTitle : RecordingPage {
    using RecordingPage::RecordingPage;
    // Throws after the load step, from the call that fetches the caption.
    std::string CurrentTitle() const override { throw std::out_of_range("no title"); }
  };
  // The window is never shown: its constructor alone runs the load and the caption step.
  window.reset(new TDialogMain(nullptr, *services,
                               [](ui::TWinControl* form) { return std::make_unique<NoTitle>(form); }));
  entries = sys_test::ReadFile(log);
  fs::remove(log);
  EXPECT_NE(entries.find("\"no title\"\r\n\r\n{DE73578C-1A0A-420F-9164-5DE877753484}\r\n\r\n"), std::string::npos)
      << entries;
  // The error ends in Navigate's guard and goes no further, so the handler around it has nothing
  // left to log.
  EXPECT_EQ(entries.find("{32824F49-F31B-46ED-AA14-145473554B9B}"), std::string::npos);
  ASSERT_EQ(boxes.size(), 2u);  // the load's box, then the fatal-error box
  EXPECT_EQ(boxes[1].caption, u"Error report");
}

// A log that cannot be written: the application's own box shows the I/O
// error instead of the fatal-error box, and the program goes on.
TEST_F(DialogMainTest, UnwritableLogShowsTheApplicationsBoxAndGoesOn) {
  const char* saved = getenv("TMPDIR");
  // Copied, because the text getenv points to may change once setenv runs.
  std::string savedTemp = saved ? saved : "";
  // The log's path follows the temporary folder, so this moves it into the scratch folder, where
  // the obstacle below disturbs nothing else.
  setenv("TMPDIR", scratch.path.c_str(), 1);
  fs::create_directory(ErrorLogPath());  // a folder where the log should be
  OpenAndFailBack();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(u"I/O error"), std::u16string::npos);
  EXPECT_EQ(boxes[0].caption, ui::Application().Title());
  EXPECT_EQ(boxes[0].flags, ui::MB_OK | ui::MB_ICONSTOP);
  page->failure = nullptr;
  Press(Qt::Key_PageUp, Qt::AltModifier);
  EXPECT_EQ(page->calls.back(), "forward");
  // A variable that was not set has to be removed again; setting it to an empty text would not be
  // the same for later tests.
  if (saved) setenv("TMPDIR", savedTemp.c_str(), 1); else unsetenv("TMPDIR");
}

TEST_F(DialogMainTest, BusyIndicationMovesTheScreenCursor) {
  TBrowserServices s({});
  ConnectServices(s);
  s.PauseService.BeginPause();
  s.PauseService.BeginPause();
  // Pauses are counted: after two begins, one end leaves a count of one and the hourglass stays.
  s.PauseService.EndPause();
  EXPECT_EQ(ui::Screen().Cursor(), ui::crHourGlass);
  s.PauseService.EndPause();
  EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
  // One end more than there were begins changes nothing; the cursor stays at its default.
  s.PauseService.EndPause();
  EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
}

TEST_F(DialogMainTest, SmallScreenWarnsAndYesStopsBeforeAnyWindow) {
  struct Case {
    int width, height;
    int answer;
    bool boxShown, goesOn;
  };
  // Exactly 1024 x 768 is enough, and one pixel less in either direction brings the warning. The
  // first row's answer is Yes, which would stop the program if the question were asked.
  const Case cases[] = {
      {1024, 768, ui::IDYES, false, true},
      {1023, 768, ui::IDNO, true, true},
      {1024, 767, ui::IDYES, true, false},
  };
  for (const Case& c : cases) {
    boxes.clear();
    answer = c.answer;
    ui::Screen().SetSizeForTesting(c.width, c.height);
    EXPECT_EQ(ScreenSizeAccepted(), c.goesOn) << c.width << "x" << c.height;
    ASSERT_EQ(boxes.size(), c.boxShown ? 1u : 0u);
    // Without a box there is no boxes[0] to look at.
    if (!c.boxShown) continue;
    EXPECT_EQ(boxes[0].text, W("Рекомендуемое разрешение экрана - 1024x768 и больше. Прекратить работу?"));
    EXPECT_EQ(boxes[0].caption, W("Системные требования"));
    EXPECT_EQ(boxes[0].flags, ui::MB_YESNO | ui::MB_ICONEXCLAMATION);
  }
  // Yes: the program ends with 0 and makes no window.
  answer = ui::IDYES;
  TBrowserServices s({});
  bool made = false;
  // The screen is still 1024 x 767 from the last row, so the warning appears again and Yes ends
  // the run before the maker is called.
  EXPECT_EQ(RunBrowser(s, [&made](ui::TWinControl*) -> std::unique_ptr<TPageView> {
              made = true;
              return nullptr;
            }),
            0);
  EXPECT_FALSE(made);
}

}  // namespace
