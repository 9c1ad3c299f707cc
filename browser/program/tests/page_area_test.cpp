// The main window on the program's real page area, off screen: the start
// page from the settings, its anchor and title, include comments and find.

#include "browser/program/frame_page.h"

#include <gtest/gtest.h>

#include <string>

#include "browser/include_commands.h"
#include "browser/window/dialog_main.h"
#include "htmlview/frames/frame_viewer.h"
#include "platform/files/files.h"
#include "platform/sys/tests/support/scratch.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"

namespace ui = platform::ui;
using platform::text::Utf8ToAnsi;

namespace {

using TProgramPage = TFramePage;

// The viewer that shows the start page.
THTMLViewer* ShownViewer(TProgramPage& page) { return page.Viewer().CurrentViewer(); }

class ProgramPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application();
    ui::Screen().SetSizeForTesting(1280, 1024);
    ui::SetMessageBoxHook([this](ui::TWinControl*, const std::u16string& text, const std::u16string&, unsigned) {
      boxes.push_back(text);
      return ui::IDOK;
    });
  }
  void TearDown() override {
    window.reset();
    ui::Application().ProcessMessages();
    ui::SetMessageBoxHook(nullptr);
  }
  // Opens the window on a start page with this body, by settings that name
  // it with a "#part" destination.
  void Open(const std::string& body) {
    sys_test::WriteFile(scratch.path / "start.htm",
                        Utf8ToAnsi("<HTML><HEAD><TITLE>Каталог</TITLE></HEAD><BODY>" + body + "</BODY></HTML>"));
    OpenUrl((scratch.path / "start.htm").string() + "#part");
  }
  // Opens the window with settings that name this start page.
  void OpenUrl(const std::string& url) {
    window.reset();
    boxes.clear();
    sys_test::WriteFile(scratch.path / "Browser.ini", "[Common]\nFixed=0\nWidth=640\nHeight=400\nURL=" + url + "\n");
    services = std::make_unique<TBrowserServices>(
        std::vector<std::string>{"/Settings=" + (scratch.path / "Browser.ini").string()});
    ConnectServices(*services);
    window.reset(new TDialogMain(nullptr, *services, [this](ui::TWinControl* form) {
      auto made = std::make_unique<TProgramPage>(form);
      page = made.get();
      return made;
    }));
    window->Show();
    for (int i = 0; i < 5; ++i) ui::Application().ProcessMessages();
  }

  sys_test::ScratchFolder scratch;
  std::unique_ptr<TBrowserServices> services;
  ui::TControlPtr<TDialogMain> window;
  TProgramPage* page = nullptr;
  std::vector<std::u16string> boxes;
};

TEST_F(ProgramPageTest, StartPageOpensAtItsAnchorWithItsTitleAndTodaysDate) {
  std::string tall;
  for (int i = 0; i < 200; ++i) tall += "<P>line " + std::to_string(i) + "</P>";
  Open(tall + "<P><A NAME=\"part\">Part</A> <!--#Date--> <!--#Weather-->.</P>" + tall);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(window->Caption(), u"Каталог");
  EXPECT_EQ(ui::Application().Title(), u"Каталог");
  ASSERT_NE(ShownViewer(*page), nullptr);
  EXPECT_GT(ShownViewer(*page)->DocTop(), 1000);
  // Refresh reads the page again: its include comments reach the window,
  // which answers today's date for Date and nothing for the other one.
  std::vector<std::string> answers;
  TPageIncludeEvent include = page->OnInclude;
  page->OnInclude = [&](const std::string& command, const std::vector<std::string>& params, std::string& text) {
    include(command, params, text);
    answers.push_back(command + "=" + text);
  };
  window->OnNavigateRefresh(nullptr);
  EXPECT_EQ(answers, (std::vector<std::string>{"Date=" + IncludeCommandText("Date"), "Weather="}));
  EXPECT_EQ(window->Caption(), u"Каталог");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ProgramPageTest, FindSelectsTheTextOrReportsThatItIsNotThere) {
  Open("<P>Молоток</P>");
  window->dlgFind->SetOptions(ui::frDown);
  window->dlgFind->SetFindText(u"молоток");
  window->dlgFind->FindNext();
  EXPECT_TRUE(boxes.empty());
  const TSectionList* document = ShownViewer(*page)->Document();
  EXPECT_EQ(document->SelEnd - document->SelStart, 7);
  window->dlgFind->SetFindText(u"zzz");
  window->dlgFind->FindNext();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], u"Текст \"zzz\" не найден.");
  EXPECT_EQ(document->SelEnd - document->SelStart, 7);
}

// Pages, frames and text files larger than 8 MB are not read: a start
// page gives the read-error box with its size, a frame or a text file the
// error page. A page whose text ends at a byte 0 is read up to it. The files
// are sparse, so the bytes the process reads count the work.
TEST_F(ProgramPageTest, HugeFilesAreNotReadAndPagesEndAtTheirFirstZeroByte) {
  using platform::files::kMaxDocumentSize;
  const std::uint64_t huge = kMaxDocumentSize + 1;
  const std::string head = "<HTML><TITLE>Zeros</TITLE><BODY>Short</BODY>";
  sys_test::WriteSparseFile(scratch.path / "huge.htm", head, huge);
  sys_test::WriteSparseFile(scratch.path / "huge.txt", "text", huge);
  sys_test::WriteSparseFile(scratch.path / "zeros.htm", head + '\0', kMaxDocumentSize);
  sys_test::WriteFile(scratch.path / "frames.htm",
                      "<HTML><TITLE>Frames</TITLE><FRAMESET cols=\"50%,*\"><FRAME src=\"zeros.htm\">"
                      "<FRAME src=\"huge.htm\"></FRAMESET></HTML>");
  // What each start page may cost to read: a few blocks.
  constexpr std::uint64_t kFewBlocks = 1 << 20;

  std::uint64_t before = sys_test::BytesReadSoFar();
  OpenUrl((scratch.path / "huge.htm").string());
  EXPECT_LT(sys_test::BytesReadSoFar() - before, kFewBlocks);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], u"Ошибка чтения файла \"" + platform::text::Utf8ToWide((scratch.path / "huge.htm").string()) +
                          u"\": " + platform::text::Utf8ToWide(std::to_string(huge)) + u" байт, больше 8 МБ.");
  EXPECT_EQ(window->Caption(), u"Обзор");

  before = sys_test::BytesReadSoFar();
  OpenUrl((scratch.path / "zeros.htm").string());
  EXPECT_LT(sys_test::BytesReadSoFar() - before, kFewBlocks);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(window->Caption(), u"Zeros");

  // Frames and text files show the error page in their place.
  for (const char* name : {"frames.htm", "huge.txt"}) {
    SCOPED_TRACE(name);
    before = sys_test::BytesReadSoFar();
    OpenUrl((scratch.path / name).string());
    EXPECT_LT(sys_test::BytesReadSoFar() - before, kFewBlocks);
    EXPECT_TRUE(boxes.empty());
  }
  EXPECT_EQ(window->Caption(), u"Обзор");
}

}  // namespace
