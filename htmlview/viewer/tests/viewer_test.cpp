// Loading, layout passes, names, positions, history, the META handler and
// the setters of the viewer control.

#include "htmlview/viewer/viewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>

#include "htmlview/images/builtin_pictures.h"
#include "htmlview/text/font_runs.h"
#include "htmlview/viewer/file_names.h"
#include "htmlview/viewer/tests/support/viewer_test_support.h"
#include "platform/files/files.h"
#include "platform/ui/application.h"

using viewer_test::ViewerTest;

namespace {

// Collects the events of a load so that a test can compare them as plain lists. The handlers hold
// a pointer to this object, so it must stay alive and in place for as long as the viewer can fire
// them. Attach it after any preparatory load, or that load's events end up in the lists too.
struct Recorder {
  std::vector<bool> processing;
  std::vector<int> stages;
  void Attach(THTMLViewer* v) {
    v->OnProcessing = [this](TObject*, bool on) { processing.push_back(on); };
    // The stage is kept as an int so that the list compares with literal numbers. The third
    // argument is dropped, because the tests here check only the order of the stages.
    v->OnProgress = [this](TObject*, ThtProgressStage stage, int) { stages.push_back(static_cast<int>(stage)); };
  }
};

}  // namespace

TEST_F(ViewerTest, MadeWithItsPanelsAndBars) {
  THTMLViewer plain(nullptr);
  EXPECT_EQ(plain.Width(), 150);
  EXPECT_EQ(plain.Height(), 150);
  // Compared with the bar's own width rather than a number, because the layout code subtracts
  // VBarWidth and the two must agree.
  EXPECT_EQ(plain.VBarWidth, plain.VScrollBar()->Width());
  EXPECT_FALSE(plain.VScrollBar()->Visible());
  EXPECT_FALSE(plain.HScrollBar()->Visible());
  EXPECT_EQ(plain.HistoryMaxCount(), 0);
  EXPECT_EQ(plain.VisitedMaxCount(), 50);
  EXPECT_EQ(plain.ImageCacheCount(), 5);
  EXPECT_EQ(plain.htOptions(), unsigned{htPrintTableBackground | htPrintMonochromeBlack});
  EXPECT_EQ(plain.DefPreFontName(), "Courier New");
}

// A failed open must leave the shown page, its title and the history as they were. The recorder is
// attached after the good load, so its lists hold the failed attempt alone.
TEST_F(ViewerTest, MissingFileRaisesAndChangesNothing) {
  const std::string page = folder.Write("a.htm", "<title>First</title><p>text");
  viewer->SetHistoryMaxCount(5);
  viewer->OpenHtmlFile(page);
  const std::string shown = viewer->DocFileName;
  Recorder rec;
  rec.Attach(viewer);
  try {
    viewer->OpenHtmlFile("nofile.htm#a");
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    // The message names the file without its destination: "nofile.htm#a" is split at the # before
    // the file is looked for.
    EXPECT_STREQ(e.what(), "Can't locate file: nofile.htm");
  }
  // The processing event is paired even when the load throws: on, then off. Of the stages only the
  // closing 2 arrives, where a successful load starts with 0.
  EXPECT_EQ(rec.processing, (std::vector<bool>{true, false}));
  EXPECT_EQ(rec.stages, (std::vector<int>{2}));
  EXPECT_EQ(viewer->DocFileName, shown);
  EXPECT_EQ(viewer->PageTitle(), "First");
  EXPECT_EQ(viewer->HistFiles, (std::vector<std::string>{page}));
  EXPECT_FALSE(viewer->Busy);
}

TEST_F(ViewerTest, LoadReportsProgressAndTitle) {
  const std::string page = folder.Write("a.htm", "<title>Hello</title><base target=\"main\"><p>text");
  Recorder rec;
  rec.Attach(viewer);
  viewer->OpenHtmlFile(page);
  EXPECT_EQ(rec.processing, (std::vector<bool>{true, false}));
  // Only the first and last stage are fixed, so the list is not compared whole. The size is
  // asserted first because front and back on an empty vector are undefined.
  ASSERT_GE(rec.stages.size(), 2u);
  EXPECT_EQ(rec.stages.front(), 0);
  EXPECT_EQ(rec.stages.back(), 2);
  EXPECT_EQ(viewer->PageTitle(), "Hello");
  EXPECT_EQ(viewer->PageBaseTarget(), "main");
  EXPECT_EQ(viewer->PageFile(), page);
  EXPECT_EQ(viewer->DocKind, TDocKind::Html);
}

// The number of layout passes depends on the length of the source, with the boundary at 10000
// characters: 9999 takes two or three passes, 10000 takes exactly one.
TEST_F(ViewerTest, LayoutPassesFollowTheSourceLength) {
  // A page that needs the vertical bar whatever its width.
  auto source = [](std::size_t length) {
    // The padding goes into a comment, so both sources lay out the same visible content and differ
    // in length only. The loop stops three characters short and the closing "-->" fills them,
    // which gives exactly the wanted length as long as the page itself is shorter than that.
    std::string s = viewer_test::TallPage(40, 20);
    s += "<!--";
    while (s.size() < length - 3) s += 'x';
    s += "-->";
    return s;
  };
  for (std::size_t length : {std::size_t{9999}, std::size_t{10000}}) {
    const std::string text = source(length);
    ASSERT_EQ(text.size(), length);
    // LayoutCount runs on from load to load, so the passes of one load are the difference around
    // it.
    const int before = viewer->Document()->LayoutCount;
    viewer->ShowHtmlText(text, "");
    const int passes = viewer->Document()->LayoutCount - before;
    if (length == 9999) {
      EXPECT_TRUE(passes == 2 || passes == 3) << passes;
    } else {
      EXPECT_EQ(passes, 1);
      // With a single pass there is no second try at another width, so the paint panel must
      // already have given up the bar's width, plus the 2 pixels the viewer keeps beyond it.
      EXPECT_EQ(viewer->PaintPanel()->Width(), viewer->Width() - 2 - viewer->VBarWidth);
    }
    EXPECT_TRUE(viewer->VScrollBar()->Visible());
  }
}

TEST_F(ViewerTest, MetaRefreshIsReportedOnceAtTheEnd) {
  struct Case {
    std::string content;
    // The default of -1 in the loop below stays untouched when no event comes, so a case without a
    // report can compare the delay like the others.
    int delay;  // -1: no report
    std::string url;
  };
  // A delay of 0 is reported as 1. The address is found with or without a space after the
  // semicolon and with "URL" in either case, and its own letter case is kept. Content that does
  // not start with a number gives no report.
  const std::vector<Case> cases = {
      {"0", 1, ""}, {"5", 5, ""}, {"5; URL=Next.htm", 5, "Next.htm"}, {"x", -1, ""}, {"3;url=a.htm", 3, "a.htm"}};
  for (const Case& c : cases) {
    int delay = -1, calls = 0;
    std::string url;
    // Set anew in each round, because the handler writes to the locals of that round.
    viewer->OnMetaRefresh = [&](TObject*, int d, const std::string& u) {
      delay = d;
      url = u;
      ++calls;
    };
    viewer->ShowHtmlText("<meta http-equiv=\"Refresh\" content=\"" + c.content + "\"><p>x", "");
    EXPECT_EQ(calls, c.delay < 0 ? 0 : 1) << c.content;
    EXPECT_EQ(delay, c.delay) << c.content;
    EXPECT_EQ(url, c.url) << c.content;
  }
}

// The handler gets http-equiv, name and content in this order, and an attribute that is absent
// arrives as an empty string. A refresh element is passed on here like the others, in source
// order.
TEST_F(ViewerTest, MetaEventSeesEveryMetaElement) {
  std::vector<std::string> seen;
  viewer->OnMeta = [&](void*, const std::string& h, const std::string& n, const std::string& c) {
    seen.push_back(h + "|" + n + "|" + c);
  };
  viewer->ShowHtmlText("<meta name=\"a\" content=\"1\"><meta http-equiv=\"refresh\" content=\"2\">", "");
  EXPECT_EQ(seen, (std::vector<std::string>{"|a|1", "refresh||2"}));
}

TEST_F(ViewerTest, HistoryKeepsTheNewestEntriesFirst) {
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i)
    files.push_back(folder.Write("p" + std::to_string(i) + ".htm", "<title>T" + std::to_string(i) + "</title>x"));
  int changes = 0;
  viewer->OnHistoryChange = [&](TObject*) { ++changes; };
  for (const std::string& f : files) viewer->OpenHtmlFile(f);
  EXPECT_TRUE(viewer->HistFiles.empty());  // HistoryMaxCount 0 records nothing
  EXPECT_EQ(changes, 0);

  // Four loads against a limit of 3: each new entry goes to the front and the oldest falls off the
  // end, which leaves p3, p2, p1. Files, titles and entries are parallel lists and must keep the
  // same length and order.
  viewer->SetHistoryMaxCount(3);
  for (const std::string& f : files) viewer->OpenHtmlFile(f);
  EXPECT_EQ(viewer->HistFiles, (std::vector<std::string>{files[3], files[2], files[1]}));
  EXPECT_EQ(viewer->HistTitles, (std::vector<std::string>{"T3", "T2", "T1"}));
  EXPECT_EQ(viewer->HistEntries.Count(), 3u);
  EXPECT_EQ(viewer->HistIndex, 0);

  viewer->SetHistoryMaxCount(2);  // smaller: everything is erased
  EXPECT_TRUE(viewer->HistFiles.empty());
  // A negative limit is ignored, not clamped to zero, so the 2 set before stays.
  viewer->SetHistoryMaxCount(-1);
  EXPECT_EQ(viewer->HistoryMaxCount(), 2);
}

// The form contents are saved when a page is left, not when it is opened. Opening b stores the
// field of a in the entry of a, which has moved to index 1 by then.
TEST_F(ViewerTest, HistoryStoresTheFormDataOfThePageLeft) {
  const std::string a = folder.Write("a.htm", "<form><input name=\"q\" value=\"one\"></form>");
  const std::string b = folder.Write("b.htm", "<p>b");
  viewer->SetHistoryMaxCount(3);
  viewer->OpenHtmlFile(a);
  viewer->OpenHtmlFile(b);
  ASSERT_EQ(viewer->HistFiles.size(), 2u);
  EXPECT_EQ(viewer->HistFiles[1], a);
  PositionObj* left = viewer->HistEntries[1];
  ASSERT_NE(left->FormData, nullptr);
  // FormData is a list of forms, each a list of fields, and each field has a name and a list of
  // values. This page gives one form with one field holding one value.
  ASSERT_EQ(left->FormData->size(), 1u);
  ASSERT_EQ((*left->FormData)[0].size(), 1u);
  EXPECT_EQ((*left->FormData)[0][0].Name, "q");
  EXPECT_EQ((*left->FormData)[0][0].Values, std::vector<std::string>{"one"});
  // Opening a again replaces the stored list of entry 0; nothing leaks
  // (the sanitizer's leak check) and entry 0 now describes b.
  viewer->OpenHtmlFile(a);
  // The list now reads a, b, a: opening a page again adds a new entry and does not move the old
  // one.
  EXPECT_EQ(viewer->HistFiles[1], b);
  // A step that is not recorded frees the data it was given.
  viewer->AddHistory(viewer->DocFileName, "", viewer->DocKind, std::make_unique<TFormData>(TFormData{{{"x", {"1"}}}}),
                     viewer->GetViewPosition());
  EXPECT_EQ(viewer->HistFiles.size(), 3u);
}

TEST_F(ViewerTest, ExpandNameTable) {
  // The name given with the text sets the folder for relative names, here \docs\sub\, although no
  // such file is read.
  viewer->ShowHtmlText("<p>x", "\\docs\\sub\\page.htm");
  EXPECT_EQ(viewer->DocFileName, "\\docs\\sub\\page.htm");
  struct Case {
    std::string base, name, expected;
  };
  const std::vector<Case> cases = {
      {"", "http://host/a.htm", "http://host/a.htm"},
      {"", "a.htm", "\\docs\\sub\\a.htm"},
      {"", "../a.htm", "\\docs\\a.htm"},
      {"", "..\\..\\..\\a.htm", "\\a.htm"},
      {"", "\\top\\a.htm", "\\top\\a.htm"},
      {"", "  b.htm ", "\\docs\\sub\\b.htm"},
      {"", "file:///c:/x/a.htm", "c:\\x\\a.htm"},
      {"", "pic%20one.gif", "\\docs\\sub\\pic one.gif"},
      {"DosPath", "a.htm", "a.htm"},
      {"\\other\\", "a.htm", "\\other\\a.htm"},
  };
  for (const Case& c : cases) {
    viewer->DocBase = c.base;
    EXPECT_EQ(viewer->ExpandName(c.name), c.expected) << c.base << " " << c.name;
  }
  viewer->DocBase.clear();
  // Surrounding blanks and the closing backslash are both removed from the stored root.
  viewer->SetServerRoot("  \\root\\ ");
  EXPECT_EQ(viewer->ServerRoot(), "\\root");
}

// A base set through the viewer outlives the load and wins over the page's own folder, but a base
// element inside the page wins over both.
TEST_F(ViewerTest, AssignedBaseServesPagesWithoutTheirOwn) {
  viewer->SetPageBase("\\assigned\\");
  viewer->ShowHtmlText("<p>x", "\\a\\p.htm");
  EXPECT_EQ(viewer->PageBase(), "\\assigned\\");
  EXPECT_EQ(viewer->ExpandName("b.htm"), "\\assigned\\b.htm");
  viewer->ShowHtmlText("<base href=\"\\own\\\"><p>x", "\\a\\p.htm");
  EXPECT_EQ(viewer->PageBase(), "\\own\\");
}

TEST_F(ViewerTest, SetterClamps) {
  viewer->SetImageCacheCount(25);
  EXPECT_EQ(viewer->ImageCacheCount(), 20);
  viewer->SetImageCacheCount(-1);
  EXPECT_EQ(viewer->ImageCacheCount(), 0);
  viewer->SetPrintScale(10);
  EXPECT_EQ(viewer->PrintScale(), 4.0);
  viewer->SetPrintScale(0.1);
  EXPECT_EQ(viewer->PrintScale(), 0.25);
  // NaN compares false with everything, so limits alone would not catch it reliably. It falls back
  // to 1.0 and not to either end of the range.
  viewer->SetPrintScale(std::nan(""));
  EXPECT_EQ(viewer->PrintScale(), 1.0);
  viewer->SetVisitedMaxCount(-3);
  EXPECT_EQ(viewer->VisitedMaxCount(), 0);
  viewer->SetDefPreFontName(std::string(40, 'F'));
  EXPECT_EQ(viewer->Document()->PreFontName, std::string(32, 'F'));
  // The setter replaces the whole set of options and hands them on to the document. An option
  // missing from the new mask is switched off, as the table background shows.
  viewer->SethtOptions(htOverLinksActive | htShowDummyCaret);
  EXPECT_TRUE(viewer->Document()->LinksActive);
  EXPECT_TRUE(viewer->Document()->ShowDummyCaret);
  EXPECT_FALSE(viewer->Document()->PrintTableBackground);
}

TEST_F(ViewerTest, DestinationsOnOpening) {
  const std::string page = folder.Write("d.htm", viewer_test::TallPage(60, 30));
  // Line n of the tall page carries the name "l" plus n and starts at n times the line height,
  // counted from zero, so l40 lies at 1200.
  viewer->OpenHtmlFile(page + "#l40");
  EXPECT_EQ(viewer->DocTop(), 40 * 30);
  // The same file again with an unknown destination keeps the position.
  viewer->OpenHtmlFile(page + "#nothing");
  EXPECT_EQ(viewer->DocTop(), 40 * 30);
  // Another file with an unknown destination starts at the top.
  const std::string other = folder.Write("e.htm", viewer_test::TallPage(60, 30));
  viewer->OpenHtmlFile(other + "#nothing");
  EXPECT_EQ(viewer->DocTop(), 0);
  // The leading # is optional and letter case does not matter: "#L10" finds l10 at 10 * 30 = 300.
  EXPECT_TRUE(viewer->JumpToAnchor("#L10"));
  EXPECT_EQ(viewer->DocTop(), 300);
  EXPECT_FALSE(viewer->JumpToAnchor("missing"));
  EXPECT_FALSE(viewer->JumpToAnchor(""));
  // The visited list holds the document name with the destination as it was passed in, newest
  // first. The two failed jumps before this put nothing in front of it.
  EXPECT_EQ(viewer->VisitedUrls.front(), viewer->DocFileName + "#L10");
}

TEST_F(ViewerTest, ShowHtmlTextWithoutNameStartsAtTheTop) {
  viewer->ShowHtmlText(viewer_test::TallPage(60, 30), "");
  viewer->SetDocTop(500);
  EXPECT_EQ(viewer->DocTop(), 500);
  // The text is the same as before, but without a name there is no same document to return to, so
  // the position is not kept.
  viewer->ShowHtmlText(viewer_test::TallPage(60, 30), "");
  EXPECT_EQ(viewer->DocTop(), 0);
}

// A view position is not a pixel offset for the whole page. The upper 32 bits hold the index of a
// section and the lower 32 bits an offset within it, so the same text stays at the top when the
// sections above it change height.
TEST_F(ViewerTest, ViewPositionSurvivesAWidthChange) {
  std::string page = "<body style=\"margin:0\">";
  for (int i = 0; i < 80; ++i)
    page += "<div id=\"p" + std::to_string(i) + "\" style=\"margin:0\">word word word word word word word</div>";
  viewer->ShowHtmlText(page, "");
  ASSERT_TRUE(viewer->JumpToAnchor("p50"));
  const int top = viewer->DocTop();
  const TViewPosition pos = viewer->GetViewPosition();
  // A zero index would make the position a mere distance from the first section, and the rest of
  // the test would prove little.
  EXPECT_NE(pos >> 32, 0);
  viewer->SetWidth(200);  // narrower: the paragraphs wrap and move down
  // The new layout happens while pending messages are handled, so the positions are read only
  // after this.
  Pump();
  TIDObject* target = viewer->Document()->IDs.Lookup("P50");
  ASSERT_NE(target, nullptr);
  EXPECT_NE(target->AnchorTop(), top);
  EXPECT_EQ(viewer->DocTop(), target->AnchorTop());
  // A section index beyond the document does nothing.
  viewer->SetViewPosition((TViewPosition{100000} << 32) | 5);
  EXPECT_EQ(viewer->DocTop(), target->AnchorTop());
}

TEST_F(ViewerTest, ViewPositionsWorkOnPagesTallerThan65535Pixels) {
  // One section 100,000 pixels tall: the offset inside it needs more than 16 bits.
  viewer->ShowHtmlText("<body style=\"margin:0\"><div style=\"height:100000px\">tall</div><p>end", "");
  ASSERT_GT(viewer->DocHeight, 100000);
  // Cut to 16 bits, 70000 would become 70000 - 65536 = 4464, so a narrow offset would show up as a
  // wrong position.
  viewer->SetDocTop(70000);
  EXPECT_EQ(viewer->DocTop(), 70000);
  const TViewPosition pos = viewer->GetViewPosition();
  // Moves away first, so that the final value can only come from restoring the saved position.
  viewer->SetDocTop(0);
  viewer->SetViewPosition(pos);
  EXPECT_EQ(viewer->DocTop(), 70000);
  // Reformat (a resize) returns to the same place.
  viewer->SetHeight(250);
  Pump();
  EXPECT_EQ(viewer->DocTop(), 70000);
}

TEST_F(ViewerTest, PictureFileNamesAreEscapedInTheirPage) {
  // The ampersand, quote and angle bracket would each break the image tag of the page built around
  // the picture if they were copied into it unescaped.
  const std::string name = folder.Write("a&b\"c<d.bmp", viewer_test::BmpFile(7, 5, {0x0000FF}));
  viewer->OpenPictureFile(name);
  EXPECT_EQ(viewer->DocKind, TDocKind::Picture);
  ASSERT_EQ(viewer->Document()->Count(), 1u);
  // The one picture of the page was found and decoded: 7 x 5 red pixels.
  const platform::gfx::Bitmap shot = Render();
  int red = 0;
  for (int y = 0; y < shot.Height(); ++y)
    for (int x = 0; x < shot.Width(); ++x) red += (shot.Pixel(x, y) & 0xFFFFFF) == 0x0000FF;
  EXPECT_EQ(red, 35);
}

// A picture named relative to the current folder is found once: its page
// names it by its full name, not again from the picture's own folder.
TEST_F(ViewerTest, PictureInASubfolderIsNamedOnce) {
  std::filesystem::create_directories(folder.Path() / "img");
  folder.Write("img/a.bmp", viewer_test::BmpFile(7, 5, {0x0000FF}));
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  viewer->OpenPictureFile("img\\a.bmp");
  // Put back before the picture is drawn, so drawing cannot rely on the current folder. The page
  // name checked next starts at the root of the test folder.
  std::filesystem::current_path(cwd);
  EXPECT_EQ(viewer->PageFile(), "\\img\\a.bmp");
  const platform::gfx::Bitmap shot = Render();
  int red = 0;
  for (int y = 0; y < shot.Height(); ++y)
    for (int x = 0; x < shot.Width(); ++x) red += (shot.Pixel(x, y) & 0xFFFFFF) == 0x0000FF;
  EXPECT_EQ(red, 35);
}

// A picture or a style sheet whose file holds more than any file the browser
// reads may hold is not read: the picture is missing and the sheet ignored,
// as for a file that is not there. Up to that limit they are read, also
// past the smaller limit of pages.
TEST_F(ViewerTest, PicturesAndStyleSheetsPastTheFileLimitAreMissing) {
  struct Case {
    std::uint64_t size;  // 0: as written
    bool shown;
  };
  const Case cases[] = {
      {0, true}, {platform::files::kMaxDocumentSize + 1, true}, {platform::files::kMaxFileSize + 1, false}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].size);
    // Every case has file names of its own, so a picture kept from an earlier case cannot stand in
    // for one that was refused.
    const std::string n = std::to_string(i);
    folder.Write("pic" + n + ".bmp", viewer_test::BmpFile(7, 5, {0x123456}));
    folder.Write("sheet" + n + ".css", "p { background-color: #00FF00 }\n");
    if (cases[i].size) {
      // Enlarging a file appends zero bytes and leaves its beginning intact, so the picture and
      // the sheet stay readable and only the size decides. Both files grow by the same rule, so
      // one flag covers both.
      std::filesystem::resize_file(folder.Path() / ("pic" + n + ".bmp"), cases[i].size);
      std::filesystem::resize_file(folder.Path() / ("sheet" + n + ".css"), cases[i].size);
    }
    viewer->OpenHtmlFile(folder.Write("page" + n + ".htm", "<link rel=stylesheet href=sheet" + n +
                                                               ".css><p><img src=pic" + n + ".bmp>"));
    const platform::gfx::Bitmap shot = Render();
    int picture = 0, sheet = 0;
    for (int y = 0; y < shot.Height(); ++y)
      for (int x = 0; x < shot.Width(); ++x) {
        picture += (shot.Pixel(x, y) & 0xFFFFFF) == 0x123456;
        sheet += (shot.Pixel(x, y) & 0xFFFFFF) == 0x00FF00;
      }
    EXPECT_EQ(picture, cases[i].shown ? 35 : 0);
    // The green background is partly covered by the picture and its exact area depends on the
    // layout, so a generous threshold is used in place of a count.
    EXPECT_EQ(sheet > 1000, cases[i].shown) << sheet;
  }
}

TEST_F(ViewerTest, TextFilesAreShownAsPlainText) {
  const std::string name = folder.Write("a.txt", "<b>not bold</b>\r\nline two\r\n");
  viewer->OpenTextFile(name);
  EXPECT_EQ(viewer->DocKind, TDocKind::Text);
  // The source is kept as it was read, with its tags and line ends unchanged.
  EXPECT_EQ(viewer->DocSource, "<b>not bold</b>\r\nline two\r\n");
  EXPECT_GT(viewer->DocHeight, 0);
}

// While one viewer parses, a load is refused in that viewer and in any other one tried here, so
// the guard is shared between viewers. Both exceptions are caught inside the handler, which lets
// the outer load finish normally.
TEST_F(ViewerTest, ALoadFromAParseEventIsRefused) {
  THTMLViewer other(form);
  other.SetParent(form);
  std::string error;
  viewer->OnMeta = [&](void*, const std::string&, const std::string&, const std::string&) {
    try {
      other.ShowHtmlText("<p>nested", "");
    } catch (const EViewerBusy& e) {
      error = e.what();
    }
    try {
      viewer->ShowHtmlText("<p>nested", "");
    } catch (const EViewerBusy&) {
      // Appended rather than assigned, so the final string shows whether both refusals happened.
      error += "+self";
    }
  };
  viewer->ShowHtmlText("<meta name=\"a\" content=\"b\"><title>Outer</title><p>outer", "");
  EXPECT_FALSE(error.empty());
  EXPECT_NE(error.find("+self"), std::string::npos);
  EXPECT_EQ(viewer->PageTitle(), "Outer");
  EXPECT_FALSE(viewer->Busy);
  // The refusal comes before the new text is stored, so the other viewer is still untouched.
  EXPECT_TRUE(other.DocSource.empty());
  // Afterwards loads work again.
  other.ShowHtmlText("<title>Later</title>", "");
  EXPECT_EQ(other.PageTitle(), "Later");
}

TEST_F(ViewerTest, ClearDocumentEmptiesButKeepsTheFileName) {
  viewer->ShowHtmlText("<title>T</title>" + viewer_test::TallPage(60, 30), "\\a\\b.htm");
  EXPECT_TRUE(viewer->VScrollBar()->Visible());
  viewer->ClearDocument();
  EXPECT_EQ(viewer->PageTitle(), "");
  EXPECT_EQ(viewer->DocFileName, "\\a\\b.htm");
  EXPECT_FALSE(viewer->VScrollBar()->Visible());
  EXPECT_EQ(viewer->Document()->Count(), 0u);
}

TEST_F(ViewerTest, VisitedMaxCountZeroUnmarksEveryLink) {
  viewer->ShowHtmlText("<a href=\"#x\">one</a><a id=\"x\">target</a>", "\\a\\p.htm");
  // The jump records the document name plus "#x" as visited. The page is then loaded again under
  // the same name, so its link expands to that very entry and is marked while loading.
  EXPECT_TRUE(viewer->JumpToAnchor("x"));
  ASSERT_EQ(viewer->VisitedUrls.size(), 1u);
  viewer->ShowHtmlText("<a href=\"#x\">one</a><a id=\"x\">target</a>", "\\a\\p.htm");
  ASSERT_FALSE(viewer->Document()->Links.empty());
  // Links holds pointers to a base type, and the Visited flag is read from the font run behind it.
  auto* run = dynamic_cast<TFontObj*>(viewer->Document()->Links.front());
  ASSERT_NE(run, nullptr);
  EXPECT_TRUE(run->Visited);
  // A limit of zero empties the list and also clears the marks in the document already shown. No
  // reload takes place, so run still points to a live object.
  viewer->SetVisitedMaxCount(0);
  EXPECT_FALSE(run->Visited);
  EXPECT_TRUE(viewer->VisitedUrls.empty());
}

TEST(ViewerFileNames, FullNames) {
  // Dot segments are resolved in the text of the name alone, and steps above the root or the drive
  // are dropped: c:\a\..\..\b becomes c:\b.
  EXPECT_EQ(FullFileName("\\a\\.\\b\\..\\c.htm"), "\\a\\c.htm");
  EXPECT_EQ(FullFileName("/tmp/x/../y.htm"), "/tmp/y.htm");
  EXPECT_EQ(FullFileName("c:\\a\\..\\..\\b"), "c:\\b");
  EXPECT_EQ(ExtractFilePath("\\a\\b.htm"), "\\a\\");
  EXPECT_EQ(ExtractFileExt("\\a.dir\\b.JPEG"), ".JPEG");
  // Only the last part of the path is searched, so the dot in the folder name does not count as an
  // extension.
  EXPECT_EQ(ExtractFileExt("\\a.dir\\b"), "");
  // Names in messages: from the catalog root, with the link's separators.
  EXPECT_EQ(ShownFileName("\\a\\b.htm", "a/b.htm"), "a/b.htm");
  // The second argument supplies the style of separator and not the path: the result is still
  // a\b.htm, without the leading "..". Names below /tmp or on a drive are shown in full.
  EXPECT_EQ(ShownFileName("\\a\\b.htm", "..\\a\\b.htm"), "a\\b.htm");
  EXPECT_EQ(ShownFileName("\\b.htm", "b.htm"), "b.htm");
  EXPECT_EQ(ShownFileName("/tmp/a/b.htm", "b.htm"), "/tmp/a/b.htm");
  EXPECT_EQ(ShownFileName("c:\\a\\b.htm", "c:/a/b.htm"), "c:\\a\\b.htm");
}

TEST_F(ViewerTest, ParseEventsAroundTheParse) {
  std::vector<std::string> order;
  // The source is passed by reference, and what the handler leaves in it is what gets parsed, so
  // the title comes from the replaced text.
  viewer->OnParseBegin = [&](TObject*, std::string& source) {
    order.push_back("begin");
    source = "<title>Changed</title>";
  };
  viewer->OnParseEnd = [&](TObject*) { order.push_back("end:" + viewer->PageTitle()); };
  viewer->OnSoundRequest = [&](void*, const std::string& src, int loop, bool terminate) {
    order.push_back("sound:" + src + ":" + std::to_string(loop) + (terminate ? ":stop" : ""));
  };
  viewer->ShowHtmlText("<title>Original</title>", "");
  EXPECT_EQ(viewer->PageTitle(), "Changed");
  // A load first asks for sound to stop, with an empty name and a loop count of 0, before parsing
  // begins. The end event comes late enough for the new title to be readable.
  EXPECT_EQ(order, (std::vector<std::string>{"sound::0:stop", "begin", "end:Changed"}));
}

TEST_F(ViewerTest, ViewImagesKeepsThePosition) {
  folder.Write("i.bmp", viewer_test::BmpFile(30, 200, {0x00FF00}));
  std::string page = "<body style=\"margin:0\">";
  for (int i = 0; i < 20; ++i) page += "<div id=\"d" + std::to_string(i) + "\"><img src=\"i.bmp\"></div>";
  viewer->ShowHtmlText(page, folder.Name("p.htm"));
  // Twenty pictures of 200 pixels make the page about 4000 pixels tall, so 1000 is well within the
  // scroll range.
  viewer->SetDocTop(1000);
  std::vector<bool> processing;
  viewer->OnProcessing = [&](TObject*, bool on) { processing.push_back(on); };
  viewer->SetViewImages(false);
  EXPECT_FALSE(viewer->ViewImages());
  EXPECT_FALSE(viewer->Document()->ShowImages);
  EXPECT_EQ(viewer->DocTop(), 1000);
  EXPECT_EQ(processing, (std::vector<bool>{true, false}));
  viewer->SetViewImages(false);  // no change: nothing
  EXPECT_EQ(processing.size(), 2u);
}

// The panels of a page are made for the viewer's panel events, with the
// viewer as Sender, and stand on its paint panel.
TEST_F(ViewerTest, PanelEventsNameTheViewerAndThePanelsStandOnThePaintPanel) {
  std::vector<std::string> events;
  ThvPanel* made = nullptr;
  viewer->SetOnPanelCreate([&](void* sender, const std::string& name, const std::string& type,
                               const std::string& src, ThvPanel* panel) {
    // The event passes an untyped pointer made from the TObject part of the viewer. The expected
    // value takes the same two steps, because a base part may have another address than the whole
    // object.
    EXPECT_EQ(sender, static_cast<void*>(static_cast<TObject*>(viewer)));
    events.push_back("create " + name + " " + type + " " + src);
    made = panel;
    panel->SetColor(0x0000FF);
  });
  viewer->SetOnPanelDestroy([&](void* sender, ThvPanel* panel) {
    EXPECT_EQ(sender, static_cast<void*>(static_cast<TObject*>(viewer)));
    events.push_back(panel == made ? "destroy made" : "destroy other");
  });
  const TPanelPrintEvent print = [](void*, ThvPanel*) {};
  viewer->SetOnPanelPrint(print);
  EXPECT_TRUE(viewer->Document()->OnPanelPrint);
  viewer->ShowHtmlText("<p>before <panel name=movie type=avi src=demo.avi width=60 height=40> after", "p.htm");
  EXPECT_EQ(events, (std::vector<std::string>{"create movie avi demo.avi"}));
  // Position, size and visibility of the panel are checked only after the page has been drawn.
  Render();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Parent(), viewer->PaintPanel());
  EXPECT_EQ(made->Width(), 60);
  EXPECT_EQ(made->Height(), 40);
  EXPECT_TRUE(made->Visible());
  EXPECT_GT(made->Left(), 0);
  // Loading another page destroys the panels of the old one. From here on made must not be
  // followed, as its panel is gone.
  viewer->ShowHtmlText("<p>no panels", "q.htm");
  EXPECT_EQ(events, (std::vector<std::string>{"create movie avi demo.avi", "destroy made"}));
}

// A viewer draws its cursors when the screen first shows them, not when it
// is made: a page shown with the mouse away from it draws only the text
// cursor, and the link hand comes when a link is first pointed at (in a
// process of its own, so that no viewer was made before).
TEST(ViewerCursorImages, DrawnWhenFirstShown) {
  // In this style the child process runs the test program afresh and does not continue from a copy
  // of the parent, so cursor images made by earlier tests are not counted.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Checks made in the child do not reach the parent, so the outcome is packed into the exit code.
  // It is 0 only if every cursor number is registered, showing the page made at most one image,
  // and setting the link cursor made exactly one more.
  EXPECT_EXIT(
      {
        platform::ui::Application();
        auto* form = new platform::ui::TCustomForm(nullptr);
        form->SetBounds(10, 10, 500, 400);
        auto* viewer = new THTMLViewer(form);
        viewer->SetParent(form);
        viewer->SetBounds(0, 0, 400, 300);
        form->Show();
        viewer->ShowHtmlText("<p>text and <a href=\"x.htm\">a link</a>", "p.htm");
        for (int i = 0; i < 3; ++i) platform::ui::Application().ProcessMessages();
        const int shown = platform::ui::Screen().CursorImagesMade();
        bool all = true;
        for (int number = kLinkCursor; number <= kPanDownCursor; ++number)
          all = all && platform::ui::Screen().HasCursor(number);
        viewer->PaintPanel()->SetCursor(kLinkCursor);
        const int pointed = platform::ui::Screen().CursorImagesMade();
        std::exit(all && shown <= 1 && pointed == shown + 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
