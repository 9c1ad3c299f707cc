#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "browser/error_reports.h"
#include "browser/include_commands.h"
#include "browser/link_actions.h"
#include "browser/path_service.h"
#include "browser/pause_service.h"
#include "browser/settings_file.h"
#include "browser/startup_service.h"
#include "platform/files/files.h"
#include "platform/sys/clock.h"
#include "platform/sys/shell.h"
#include "platform/sys/tests/support/scratch.h"
#include "platform/text/codepage.h"

namespace fs = std::filesystem;
using platform::text::Utf8ToAnsi;

using namespace sys_test;

TEST(StartupService, SwitchesAndTargets) {
  TStartupService a({"/Settings=a=b.ini"});
  EXPECT_EQ(a.Parameters().GetValue("Settings"), "a=b.ini");

  TStartupService b({"-Settings=x.ini", "+SETTINGS=y.ini"});
  EXPECT_EQ(b.Parameters().Count(), 1);
  EXPECT_EQ(b.Parameters().GetNameAt(0), "Settings");
  EXPECT_EQ(b.Parameters().GetValue("settings"), "y.ini");

  TStartupService c({"/Settings"});
  EXPECT_TRUE(c.Parameters().Exists("Settings"));
  EXPECT_EQ(c.Parameters().GetValue("Settings"), "");

  TStartupService d({"-=v", "", "page.htm", "/x= y "});
  EXPECT_TRUE(d.Parameters().Exists(""));
  EXPECT_EQ(d.Parameters().GetValue(""), "v");
  EXPECT_EQ(d.Parameters().GetValue("x"), " y ");
  ASSERT_EQ(d.Targets().Count(), 1);
  EXPECT_EQ(d.Targets().Get(0), "page.htm");
  EXPECT_FALSE(d.Parameters().Exists("Settings"));
  EXPECT_EQ(d.Parameters().GetValue("Settings"), "");

  // Cyrillic names compare without regard to case too.
  TStartupService e({Utf8ToAnsi("/Ключ=1"), Utf8ToAnsi("/КЛЮЧ=2")});
  EXPECT_EQ(e.Parameters().Count(), 1);
  EXPECT_EQ(e.Parameters().GetValue(Utf8ToAnsi("ключ")), "2");
}

TEST(PauseService, HourglassFromFirstBeginToLastEnd) {
  TPauseService pause;
  std::vector<int> cursors;
  pause.SetScreenCursor = [&](int cursor) { cursors.push_back(cursor); };
  pause.BeginPause();
  pause.BeginPause();
  pause.EndPause();
  EXPECT_EQ(cursors, std::vector<int>{TPauseService::crHourGlass});
  pause.EndPause();
  EXPECT_EQ(cursors, (std::vector<int>{TPauseService::crHourGlass, TPauseService::crDefault}));
  pause.EndPause();
  EXPECT_EQ(cursors.size(), 2u);
  EXPECT_EQ(pause.Count(), 0);

  // A failure inside a scope still ends its pause.
  try {
    TPauseScope scope(pause);
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(pause.Count(), 0);
  EXPECT_EQ(cursors.back(), TPauseService::crDefault);
}

TEST(SettingsFile, ReadsLikeThePrivateProfileFunctions) {
  ScratchFolder folder;
  WriteFile(folder.path / "Browser.ini",
            "; comment\r\n[other]\r\nWidth=1\r\n[common]\r\n fixed = 0 \r\nWidth=800\r\nHeight=0x258\r\n"
            "width=900\r\nURL=\"index.htm#part\"\r\nTopMost=yes\r\nSound=\r\n\n[Common]\nSound=x.wav\n");
  TIniFile ini(folder.path / "Browser.ini");
  EXPECT_TRUE(ini.Loaded());
  EXPECT_FALSE(ini.ReadBool("Common", "Fixed", true));
  EXPECT_EQ(ini.ReadInteger("Common", "Width", 648), 800);
  EXPECT_EQ(ini.ReadInteger("Common", "Height", 507), 600);
  EXPECT_EQ(ini.ReadString("Common", "URL", ""), "index.htm#part");
  EXPECT_FALSE(ini.ReadBool("Common", "TopMost", false));  // not a number: the default
  EXPECT_EQ(ini.ReadString("Common", "Sound", "d"), "");
  EXPECT_EQ(ini.ReadString("Common", "Missing", "d"), "d");

  TIniFile missing(folder.path / "none.ini");
  EXPECT_FALSE(missing.Loaded());
  EXPECT_EQ(missing.ReadInteger("Common", "Width", 648), 648);
  EXPECT_TRUE(missing.ReadBool("Common", "Fixed", true));
}

// Linux editors save UTF-8: a settings file behind a UTF-8 signature, or
// whose bytes above 127 are all valid UTF-8, is read as UTF-8; any other in
// code page 1251. Values come out in code page 1251 either way.
TEST(SettingsFile, Utf8OrCodePage1251) {
  ScratchFolder folder;
  const std::string page = Utf8ToAnsi("Прайс-лист.htm");
  struct Case {
    const char* what;
    std::string text;
    std::string url;
  } cases[] = {
      {"UTF-8", "[Common]\nURL=Прайс-лист.htm\n", page},
      {"UTF-8 behind its signature", "\xEF\xBB\xBF[Common]\r\nURL=Прайс-лист.htm\r\n", page},
      {"signature, ASCII", "\xEF\xBB\xBF[Common]\nURL=index.htm\n", "index.htm"},
      {"code page 1251", Utf8ToAnsi("[Common]\nURL=Прайс-лист.htm\n"), page},
      // One byte that is no UTF-8 makes the whole file 1251.
      {"mixed", "[Common]\nURL=Прайс-лист.htm\nSound=\xE7\xE2\xF3\xEA.wav\n", "\xD0\x9F\xD1\x80\xD0\xB0\xD0\xB9\xD1\x81-\xD0\xBB\xD0\xB8\xD1\x81\xD1\x82.htm"},
      // Section and key names in Cyrillic match without regard to case.
      {"Cyrillic names", "[Общие]\nАдрес=x\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(folder.path / "Browser.ini", c.text);
    TIniFile ini(folder.path / "Browser.ini");
    EXPECT_EQ(ini.ReadString("Common", "URL", ""), c.url);
  }
  TIniFile cyrillic(folder.path / "Browser.ini");
  EXPECT_EQ(cyrillic.ReadString(Utf8ToAnsi("ОБЩИЕ"), Utf8ToAnsi("адрес"), ""), "x");
}

// Only the first 1 MB of a settings file is read: keys past it are not
// seen, the line the limit cuts through is left out, and a huge file costs
// no more reading than that (the bytes the process reads count the work).
TEST(SettingsFile, OnlyTheFirstMegabyteIsRead) {
  ScratchFolder folder;
  std::string text = "[Common]\nWidth=700\n";
  while (text.size() < (1u << 20) - 10) text += "Key" + std::to_string(text.size()) + "=value\n";
  text += "Height=600\nFixed=0\n";  // across the limit and past it
  WriteFile(folder.path / "long.ini", text);
  std::uint64_t before = BytesReadSoFar();
  TIniFile ini(folder.path / "long.ini");
  EXPECT_LT(BytesReadSoFar() - before, (1u << 20) + 128u * 1024);
  EXPECT_EQ(ini.ReadInteger("Common", "Width", 648), 700);
  EXPECT_EQ(ini.ReadInteger("Common", "Height", 507), 507);
  EXPECT_TRUE(ini.ReadBool("Common", "Fixed", true));

  // 200 MB of zero bytes, made sparse.
  WriteSparseFile(folder.path / "sparse.ini", "", std::uint64_t{200} << 20);
  before = BytesReadSoFar();
  TIniFile sparse(folder.path / "sparse.ini");
  EXPECT_LT(BytesReadSoFar() - before, (1u << 20) + 128u * 1024);
  EXPECT_TRUE(sparse.Loaded());
  EXPECT_EQ(sparse.ReadString("Common", "URL", "default"), "default");
}

// A settings file of exactly 1 MB is read whole, its last line too (one
// without an end of line); one byte more cuts through that line, which is
// then left out.
TEST(SettingsFile, ExactlyOneMegabyteIsReadWhole) {
  ScratchFolder folder;
  constexpr std::size_t kOneMB = 1'048'576;
  std::string text = "[Common]\nWidth=700\n";
  const std::string last = "Height=600";
  while (text.size() + 20 < kOneMB - last.size()) text += "Key" + std::to_string(text.size()) + "=value\n";
  text += std::string(kOneMB - last.size() - text.size() - 1, ' ') + "\n" + last;
  ASSERT_EQ(text.size(), kOneMB);
  const struct {
    std::string text;
    int height;
  } cases[] = {{text, 600}, {text + "0", 507}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    WriteFile(folder.path / "exact.ini", c.text);
    TIniFile ini(folder.path / "exact.ini");
    EXPECT_EQ(ini.ReadInteger("Common", "Width", 648), 700);
    EXPECT_EQ(ini.ReadInteger("Common", "Height", 507), c.height);
  }
}

TEST(SettingsFile, RelativePathsStartInTheProgramFolder) {
  struct Case {
    const char* value;
    const char* expected;
  } cases[] = {
      {"index.htm", "/opt/cat/index.htm"},
      {"pages\\a.htm#x", "/opt/cat/pages\\a.htm#x"},
      {"\\index.htm", "/opt/cat/\\index.htm"},
      {"C:\\index.htm", "C:\\index.htm"},
      {"\\\\server\\share\\a.htm", "\\\\server\\share\\a.htm"},
      {"/srv/cat/a.htm", "/srv/cat/a.htm"},
      {"", "/opt/cat/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeSettingsPathAbsolute(c.value, "/opt/cat/"), c.expected) << c.value;
    EXPECT_EQ(MakeSettingsPathAbsolute(c.value, "/opt/cat"), c.expected) << c.value;
  }
}

class LinkActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program folder is the catalog's root, as the window makes it.
    platform::files::SetCatalogRoot(folder.path);
    pause.SetScreenCursor = [this](int cursor) { cursors.push_back(cursor); };
    actions = std::make_unique<TLinkActions>(pause, paths, folder.path,
                                             [this](const std::string& text, const std::string& caption) {
                                               boxes.push_back(caption + "|" + text);
                                             });
  }
  void TearDown() override {
    platform::sys::SetShellHandler("xdg-open");
    platform::files::SetCatalogRoot(fs::current_path());
  }

  ScratchFolder folder;
  TPauseService pause;
  TPathService paths;
  std::vector<int> cursors;
  std::vector<std::string> boxes;
  std::unique_ptr<TLinkActions> actions;
};

TEST_F(LinkActionsTest, ExecStartsTheProgramFromTheProgramFolder) {
  fs::path out = folder.path / "out.txt";
  WriteRecorder(folder.path / "prog", out);
  EXPECT_TRUE(actions->Handle("exec://prog%20{tmp}\\x.txt/"));
  EXPECT_EQ(WaitForFile(out), folder.path.string() + "\n[" + paths.GetTemporaryPath() + "/x.txt]\n");
  EXPECT_TRUE(boxes.empty());
  // The wait for the program ran under the hourglass and ended.
  EXPECT_EQ(cursors, (std::vector<int>{TPauseService::crHourGlass, TPauseService::crDefault}));
  EXPECT_EQ(pause.Count(), 0);
}

// A program's name is a catalog name: written in any letter case, with "\"
// or "/" and a drive, it finds its file in the program folder, and ".."
// stops there. A bare name that is no program of the catalog is the system's.
TEST_F(LinkActionsTest, ExecNamesAreFoundAsCatalogNames) {
  fs::create_directory(folder.path / "Sub");
  WriteRecorder(folder.path / "Sub" / "Tool.sh", folder.path / "tool.txt");
  WriteRecorder(folder.path / "rec.sh", folder.path / "rec.txt");
  const struct {
    const char* url;
    const char* record;
  } cases[] = {
      {"exec://sub\\tool.sh%20a", "tool.txt"},     {"exec://SUB/TOOL.SH%20a", "tool.txt"},
      {"exec://C:\\sub\\Tool.sh%20a", "tool.txt"}, {"exec://REC.SH%20a", "rec.txt"},
      {"exec://..\\..\\Rec.sh%20a", "rec.txt"},      {"exec://\\sub\\..\\REC.sh%20a", "rec.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const fs::path out = folder.path / c.record;
    fs::remove(out);
    EXPECT_TRUE(actions->Handle(c.url));
    EXPECT_EQ(WaitForFile(out), folder.path.string() + "\n[a]\n");
  }
  EXPECT_TRUE(boxes.empty());
  // A program of the system by its bare name; one with a folder part stays
  // inside the catalog.
  const fs::path file = folder.path / "made.txt";
  EXPECT_TRUE(actions->Handle("exec://touch%20" + file.string()));
  EXPECT_TRUE(actions->Handle("exec://bin\\touch%20x"));
  WaitForFile(file);
  EXPECT_TRUE(fs::exists(file));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], Utf8ToAnsi("Ошибка запуска|Не удается запустить программу \"bin\\touch x\"."));
}

TEST_F(LinkActionsTest, ProgramsThatCannotStartShowTheBox) {
  EXPECT_TRUE(actions->Handle("exec://"));
  EXPECT_TRUE(actions->Handle("exec://missing-program%20{WIN}"));
  std::string caption = Utf8ToAnsi("Ошибка запуска") + "|";
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], caption + Utf8ToAnsi("Не удается запустить программу \"\"."));
  EXPECT_EQ(boxes[1], caption + Utf8ToAnsi("Не удается запустить программу \"missing-program {WIN}\"."));
  EXPECT_TRUE(cursors.empty());
}

TEST_F(LinkActionsTest, OtherSchemesGoToTheDesktopWhole) {
  fs::path out = folder.path / "opened.txt";
  WriteRecorder(folder.path / "handler", out);
  platform::sys::SetShellHandler((folder.path / "handler").string());
  EXPECT_TRUE(actions->Handle("mailto:a@b"));
  EXPECT_NE(WaitForFile(out).find("\n[mailto:a@b]\n"), std::string::npos);
  EXPECT_EQ(pause.Count(), 0);
  // Capitals are not the browser's schemes: the frame viewer gets them.
  EXPECT_FALSE(actions->Handle("EXEC://x"));
  EXPECT_FALSE(actions->Handle("HTTP://x"));
  EXPECT_FALSE(actions->Handle("page.htm"));
}

TEST_F(LinkActionsTest, ShellOpensCatalogFilesAndStartsPrograms) {
  fs::path opened = folder.path / "opened.txt";
  WriteRecorder(folder.path / "handler", opened);
  platform::sys::SetShellHandler((folder.path / "handler").string());
  fs::create_directory(folder.path / "Docs");
  WriteFile(folder.path / "Docs" / "Manual.txt", "x");
  EXPECT_TRUE(actions->Handle("shell://docs\\manual.txt"));
  EXPECT_NE(WaitForFile(opened).find("[" + (folder.path / "Docs/Manual.txt").string() + "]"), std::string::npos);

  fs::path started = folder.path / "started.txt";
  WriteRecorder(folder.path / "tool", started);
  EXPECT_TRUE(actions->Handle("shell://tool"));
  EXPECT_EQ(WaitForFile(started), folder.path.string() + "\n");
  EXPECT_TRUE(boxes.empty());
}

// A shell name that is no address is a name of the catalog: like every
// name from a page it never leaves the catalog root, whatever "..", "/",
// a drive or "file:" say; one that starts with a placeholder stays inside
// that folder. Addresses go to the desktop whole.
TEST_F(LinkActionsTest, ShellNamesStayInsideTheCatalog) {
  const fs::path catalog = folder.path / "catalog";
  const fs::path program = catalog / "bin";
  fs::create_directories(program);
  WriteFile(catalog / "readme.txt", "x");
  platform::files::SetCatalogRoot(catalog);
  fs::path opened = folder.path / "opened.txt";
  WriteRecorder(folder.path / "handler", opened);
  platform::sys::SetShellHandler((folder.path / "handler").string());
  TLinkActions links(pause, paths, program, [this](const std::string& text, const std::string& caption) {
    boxes.push_back(caption + "|" + text);
  });
  const std::string tmp = paths.GetTemporaryPath();
  const struct {
    const char* url;
    std::string handed;
  } cases[] = {
      {"shell://../../../../../../etc/passwd", (catalog / "etc/passwd").string()},
      {"shell:///etc/passwd", (catalog / "etc/passwd").string()},
      {"shell://\\..\\..\\etc\\passwd", (catalog / "etc/passwd").string()},
      {"shell://C:\\..\\README.TXT", (catalog / "readme.txt").string()},
      {"shell://..\\readme.txt", (catalog / "readme.txt").string()},
      {"shell://file:///etc/passwd", (catalog / "etc/passwd").string()},
      {"shell://FILE://localhost/C:/../etc/passwd", (catalog / "etc/passwd").string()},
      {"shell://{tmp}\\..\\..\\etc\\passwd", tmp + "/etc/passwd"},
      {"shell://http://example.com/a/../b/", "http://example.com/a/../b"},
      {"shell://mailto:a@b", "mailto:a@b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    fs::remove(opened);
    EXPECT_TRUE(links.Handle(c.url));
    const std::string got = WaitForFile(opened);
    EXPECT_NE(got.find("\n[" + c.handed + "]\n"), std::string::npos) << got;
  }
  EXPECT_TRUE(boxes.empty());
}

TEST(LinkCommands, PreparedAsTheCatalogWritesThem) {
  TPathService paths;
  TPreparedCommand c = PrepareCommand("viewer.sh%20\"{doc}\\my%20file.txt\"/", paths);
  EXPECT_EQ(c.Text, "viewer.sh \"" + paths.GetDocumentsPath() + "\\my file.txt\"");
  ASSERT_EQ(c.Words.size(), 2u);
  EXPECT_EQ(c.Words[1], platform::text::AnsiToUtf8(paths.GetDocumentsPath()) + "/my file.txt");
  // "%20" is replaced before the folders go in; other escapes stay.
  EXPECT_EQ(PrepareCommand("a%2F{sys}", paths).Text, "a%2F/usr/bin");
  EXPECT_EQ(PrepareCommand("{win}/", paths).Text, "/usr");
  EXPECT_EQ(PrepareCommand("/", paths).Text, "");
}

TEST(IncludeCommands, DatesAtMidnight) {
  std::string date = IncludeCommandText("Date");
  EXPECT_EQ(date, platform::sys::TodayAtMidnight(platform::sys::DateTextKind::ShortDate));
  EXPECT_FALSE(date.empty());
  EXPECT_EQ(IncludeCommandText("date"), date);
  EXPECT_EQ(IncludeCommandText("DATETIME"), date);
  EXPECT_EQ(IncludeCommandText("Time"), "00:00:00");
  EXPECT_EQ(IncludeCommandText("Clock"), "");
  EXPECT_EQ(IncludeCommandText(""), "");
}

class ErrorReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", folder.path.c_str(), 1);
    SetFatalErrorBox([this](const std::string& text) {
      boxes.push_back(text);
      return false;
    });
  }
  void TearDown() override {
    SetFatalErrorBox(nullptr);
    if (saved.empty()) unsetenv("TMPDIR"); else setenv("TMPDIR", saved.c_str(), 1);
  }
  ScratchFolder folder;
  std::string saved;
  std::vector<std::string> boxes;
};

TEST_F(ErrorReportsTest, EntriesAreAppendedAndTheProgramGoesOn) {
  int reached = 0;
  Guarded(sites::OnNavigateHome, [&] {
    ++reached;
    throw std::runtime_error("broken page");
    ++reached;
  });
  EXPECT_EQ(reached, 1);
  std::string log = ReadFile(ErrorLogPath());
  std::string head = Utf8ToAnsi("Исключение std::runtime_error по адресу 0x");
  ASSERT_EQ(log.compare(0, head.size(), head), 0) << log;
  std::string address = log.substr(head.size(), 8);
  EXPECT_EQ(address.find_first_not_of("0123456789ABCDEF"), std::string::npos) << address;
  EXPECT_NE(address, "00000000");
  EXPECT_EQ(log.substr(head.size() + 8),
            "\r\n\"broken page\"\r\n\r\n{BBF731A7-F564-4580-9DB8-8E706CCBB28D}\r\n\r\n");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], Utf8ToAnsi("Обнаружена фатальная ошибка.") + "\r\n\r\n" +
                          log.substr(0, log.size() - 4) + "\r\n\r\n" + Utf8ToAnsi("Закрыть программу?"));

  // A foreign exception; the second entry goes to the same file.
  Guarded(sites::OnFindNext, [] { throw 42; });
  std::string second = ReadFile(ErrorLogPath()).substr(log.size());
  EXPECT_EQ(second, Utf8ToAnsi("Исключение unknown по адресу 0xFFFFFFFF") +
                        "\r\n\"unknown\"\r\n\r\n{72753329-7F0D-4D8A-AC29-4E29C4A00022}\r\n\r\n");
}

TEST_F(ErrorReportsTest, LogIsNamedAfterTheProgramFile) {
  EXPECT_EQ(ErrorLogPathFor("/opt/cat/cat.bin"), folder.path / "cat.errlog");
  EXPECT_EQ(ErrorLogPathFor("/opt/cat/browser"), folder.path / "browser.errlog");
  EXPECT_EQ(ErrorLogPath().parent_path(), folder.path);
}

TEST_F(ErrorReportsTest, UnwritableLogRaisesWithoutABox) {
  fs::create_directory(ErrorLogPath());  // a folder where the log should be
  EXPECT_THROW(Guarded(sites::OnNavigateBack, [] { throw std::runtime_error("x"); }), std::system_error);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ErrorReportsTest, YesEndsTheProgramWithExitCode1) {
  EXPECT_EXIT(
      {
        SetFatalErrorBox([](const std::string&) { return true; });
        Guarded(sites::OnNavigateRefresh, [] { throw std::logic_error("x"); });
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_NE(ReadFile(ErrorLogPath()).find("{6ADBCBB6-84F9-41D2-8095-23880A4136D8}"), std::string::npos);
}
