// The browser on catalogs the way a new user meets them, in a real window
// on a virtual display: a catalog opened through a settings file kept
// elsewhere, a catalog two folders deep with links down, up and from the
// root into pages, pictures and text files, at the top level and in
// frames; pages in other encodings than 1251; transparent pictures; and
// the sample catalog's program links. Every page has a colour of its own,
// so that the screen tells which one is shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pictures/tests/support/png_writer.h"
#include "platform/sys/tests/support/scratch.h"
#include "platform/sys/tests/support/x_session_environment.h"
#include "platform/text/codepage.h"

namespace fs = std::filesystem;
using namespace sys_test;
using pictures::testing::Bytes;
using pictures::testing::MakePng;
using pictures::testing::PngParts;

namespace {

[[maybe_unused]] ::testing::Environment* const g_display =
    ::testing::AddGlobalTestEnvironment(new VirtualDisplayEnvironment);

constexpr int kWidth = 640, kHeight = 480;
constexpr int kToolBar = 34;

// Colours of the test catalog.
constexpr std::uint32_t kRootColour = 0xC0FFC0, kSubColour = 0xFFC0C0, kDeepColour = 0xC0C0FF,
                        kNavColour = 0xFFFFC0, kPicture = 0xC828A0, kLink = 0x2050A0, kBlack = 0x000000;

struct Area {
  int left, top, right, bottom;
};
constexpr Area kPage{4, kToolBar + 4, kWidth - 22, kHeight - 4};
// The frame set's frames: a navigation column of 200 pixels and the main frame.
constexpr Area kNavFrame{4, kToolBar + 4, 196, kHeight - 4};
constexpr Area kMainFrame{212, kToolBar + 4, kWidth - 22, kHeight - 4};
constexpr int kBackX = 88, kButtonY = 17;

std::string Ansi(const char* utf8) { return platform::text::Utf8ToAnsi(utf8); }

// A page of one colour with one link a line, each link a bar of the link
// colour (a picture named from the catalog's root), easy to find and click.
std::string LinkPage(const std::string& title, const std::string& colour, const std::vector<std::string>& links,
                     const std::string& target = "") {
  std::string page = "<HTML><HEAD><TITLE>" + title + "</TITLE></HEAD><BODY bgcolor=\"#" + colour + "\">";
  for (const std::string& link : links)
    page += "<P><A HREF=\"" + link + "\"" + (target.empty() ? "" : " TARGET=\"" + target + "\"") +
            "><IMG src=\"\\img\\bar.png\" border=0></A></P>\n";
  return page + "</BODY></HTML>";
}

// A picture of one colour, w x h pixels.
std::string SolidPng(int w, int h, std::uint32_t rgb) {
  PngParts p;
  p.width = w;
  p.height = h;
  p.colorType = 2;
  p.sample = [rgb](int, int, int channel) { return (rgb >> (16 - 8 * channel)) & 0xFFu; };
  const auto bytes = MakePng(p);
  return std::string(bytes.begin(), bytes.end());
}

// A line of text in one colour: its rows and where it starts.
struct Band {
  int top = 0, bottom = 0, left = 0;
};

class CatalogFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The built program with the sample catalog, and beside it a test
    // catalog two folders deep.
    catalog = scratch.path / "catalog";
    fs::copy(fs::path(BROWSER_PROGRAM).parent_path(), catalog, fs::copy_options::recursive);
    temp = scratch.path / "tmp";
    fs::create_directories(temp);
    site = scratch.path / "site";
    fs::create_directories(site / "sub" / "deeper");
    fs::create_directories(site / "img");
    WriteFile(site / "index.htm", LinkPage("Root index", "C0FFC0",
                                           {"sub/page.htm", "sub/deeper/deep.htm", "img/pic.png", "sub/note.txt",
                                            "missing.htm", "frames.htm"}));
    WriteFile(site / "sub" / "page.htm",
              LinkPage("Sub page", "FFC0C0", {"../index.htm", "deeper/deep.htm", "\\index.htm", "../img/pic.png"}));
    WriteFile(site / "sub" / "deeper" / "deep.htm",
              LinkPage("Deep page", "C0C0FF",
                       {"../../index.htm", "../page.htm", "\\sub\\page.htm", "..\\..\\img\\pic.png", "../note.txt"}));
    WriteFile(site / "img" / "pic.png", SolidPng(40, 40, kPicture));
    WriteFile(site / "img" / "bar.png", SolidPng(120, 14, kLink));
    std::string note;
    for (int i = 0; i < 12; ++i) note += std::string(40, '@') + "\r\n";
    WriteFile(site / "sub" / "note.txt", note);
    WriteFile(site / "frames.htm",
              "<HTML><HEAD><TITLE>Frames</TITLE></HEAD><FRAMESET cols=\"200,*\"><FRAME src=\"sub/nav.htm\">"
              "<FRAME src=\"sub/page.htm\" name=\"main\"></FRAMESET></HTML>");
    WriteFile(site / "sub" / "nav.htm", LinkPage("Nav", "FFFFC0",
                                                 {"deeper/deep.htm", "../index.htm", "page.htm", "../img/pic.png",
                                                  "note.txt", "\\sub\\deeper\\deep.htm"},
                                                 "main"));
  }
  void TearDown() override { Stop(pid); }

  // Starts the browser on a settings file with that start page; waits for
  // its window.
  void Start(const fs::path& settings, const std::string& url, const std::vector<std::string>& environment = {}) {
    Stop(pid);
    fs::create_directories(settings.parent_path());
    WriteFile(settings, "[Common]\nURL=" + url + "\nWidth=640\nHeight=480\n");
    std::vector<std::string> env = {"TMPDIR=" + temp.string()};
    env.insert(env.end(), environment.begin(), environment.end());
    pid = Launch((catalog / fs::path(BROWSER_PROGRAM).filename()).string(), {"-Settings=" + settings.string()},
                 ProgramEnvironment(env));
    ASSERT_GT(pid, 0);
    bool shown = PollUntil([&] {
      for (const std::string& id : WindowsOf(pid)) {
        WindowInfo w = Inspect(id);
        if (w.viewable && w.width == kWidth && w.height == kHeight) {
          window = id;
          origin = w;
          return true;
        }
      }
      return false;
    });
    ASSERT_TRUE(shown) << "no window; running " << Running(pid);
  }

  ScreenShot Shot() {
    sys_test::MoveTo(0, 0);  // no link under the mouse keeps its hover colour
    return Shoot(scratch.path.string());
  }
  long CountIn(const ScreenShot& s, std::uint32_t rgb, const Area& a) const {
    return s.CountIn(rgb, origin.x + a.left, origin.y + a.top, origin.x + a.right, origin.y + a.bottom);
  }
  void Click(int x, int y) { EXPECT_TRUE(ClickAt(origin.x + x, origin.y + y)) << "the pointer did not get there"; }

  // The link bars in an area, top to bottom.
  std::vector<Band> Links(const ScreenShot& s, const Area& a) const {
    std::vector<Band> bands;
    bool inBand = false;
    for (int y = a.top; y < a.bottom; ++y) {
      int first = -1;
      for (int x = a.left; x < a.right && first < 0; ++x)
        if (s.At(origin.x + x, origin.y + y) == kLink) first = x;
      if (first < 0) {
        inBand = false;
        continue;
      }
      if (!inBand) bands.push_back(Band{y, y + 1, first});
      inBand = true;
      bands.back().bottom = y + 1;
      bands.back().left = std::min(bands.back().left, first);
    }
    return bands;
  }
  // Clicks the n-th link of the area. Pages put their links in the same
  // places, and a press where the last one was, soon after it, is the second
  // half of a double click, which follows no link: such a click goes further
  // along the bar.
  void ClickLink(size_t n, const Area& a = kPage) {
    std::vector<Band> links;
    ASSERT_TRUE(PollUntil([&] { return (links = Links(Shot(), a)).size() > n; }))
        << "links found: " << links.size();
    int x = links[n].left + 3;
    const int y = (links[n].top + links[n].bottom) / 2;
    if (std::abs(x - lastLinkX) < 40 && std::abs(y - lastLinkY) < 40) x += 50;
    lastLinkX = x;
    lastLinkY = y;
    Click(x, y);
  }

  // What an area shows: a page of that colour, the test picture alone on a
  // page, or the text file (lines of "@", far more black than an error
  // page's words).
  bool Shows(std::uint32_t colour, const Area& a = kPage) { return CountIn(Shot(), colour, a) > 20000; }
  bool ShowsPicture(const Area& a = kPage) {
    ScreenShot s = Shot();
    return CountIn(s, kPicture, a) >= 40 * 40 && CountIn(s, kRootColour, a) + CountIn(s, kSubColour, a) == 0;
  }
  bool ShowsText(const Area& a = kPage) { return CountDark(Shot(), a) > 3000; }
  // Pixels of dark text (its edges are smoothed, so not all black).
  long CountDark(const ScreenShot& s, const Area& a) const {
    long n = 0;
    for (int y = a.top; y < a.bottom; ++y)
      for (int x = a.left; x < a.right; ++x) {
        const std::uint32_t rgb = s.At(origin.x + x, origin.y + y);
        n += (rgb >> 16) < 0x60 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60;
      }
    return n;
  }
  // Fails the test with what the page area shows when the check does not
  // come true in time.
  void Expect(const std::function<bool()>& check, const std::string& what) {
    if (PollUntil(check)) return;
    ScreenShot s = Shot();
    ADD_FAILURE() << what << ": page area with root " << CountIn(s, kRootColour, kPage) << ", sub "
                  << CountIn(s, kSubColour, kPage) << ", deep " << CountIn(s, kDeepColour, kPage) << ", nav "
                  << CountIn(s, kNavColour, kPage) << ", picture " << CountIn(s, kPicture, kPage) << ", dark "
                  << CountDark(s, kPage) << ", white " << CountIn(s, 0xFFFFFF, kPage) << " pixels";
  }

  // A shown window of the browser other than its main window with that
  // name (UTF-8), or an empty text.
  std::string Box(const std::string& name) {
    for (const std::string& id : WindowsOf(pid))
      if (id != window && WindowName(id) == name && Inspect(id).viewable) return id;
    return "";
  }

  ScratchFolder scratch;
  fs::path catalog, temp, site;
  pid_t pid = -1;
  std::string window;
  WindowInfo origin;
  int lastLinkX = -100, lastLinkY = -100;
};

}  // namespace

// A settings file in a folder of its own names a start page elsewhere,
// absolute or relative to the program's folder with "..": the page opens
// (its title in the caption) and its links into subfolders work, the
// catalog's root being the start page's folder.
TEST_F(CatalogFiles, StartPageOutsideTheSettingsFolder) {
  Start(scratch.path / "elsewhere" / "a.ini", (site / "index.htm").string());
  EXPECT_TRUE(PollUntil([&] { return WindowName(window) == "Root index"; })) << WindowName(window);
  Expect([&] { return Shows(kRootColour); }, "the start page never showed");
  ClickLink(0);
  Expect([&] { return Shows(kSubColour); }, "the link into the subfolder failed");

  Start(scratch.path / "elsewhere" / "b.ini", "../site/index.htm");
  EXPECT_TRUE(PollUntil([&] { return WindowName(window) == "Root index"; })) << WindowName(window);
  ClickLink(1);
  Expect([&] { return Shows(kDeepColour); }, "the link two folders down failed");
}

// Links down, up and from the root into pages, pictures and text files name
// each file once, at the top level and in frames, and so do start pages in
// subfolders. A link to a missing page brings a box and leaves the page.
TEST_F(CatalogFiles, SubfolderLinksAtTheTopAndInFrames) {
  const fs::path settings = site / "Browser.ini";
  Start(settings, "../site/index.htm");
  Expect([&] { return Shows(kRootColour); }, "the start page never showed");
  ClickLink(0);
  Expect([&] { return Shows(kSubColour); }, "sub/page.htm");
  ClickLink(1);
  Expect([&] { return Shows(kDeepColour); }, "deeper/deep.htm");
  ClickLink(1);
  Expect([&] { return Shows(kSubColour); }, "../page.htm");
  ClickLink(3);
  Expect([&] { return ShowsPicture(); }, "../img/pic.png");
  Click(kBackX, kButtonY);
  Expect([&] { return Shows(kSubColour); }, "Back to the sub page");
  ClickLink(2);
  Expect([&] { return Shows(kRootColour); }, "\\index.htm");
  ClickLink(3);
  Expect([&] { return ShowsText(); }, "sub/note.txt");
  Click(kBackX, kButtonY);
  Expect([&] { return Shows(kRootColour); }, "Back to the root");
  ClickLink(4);
  std::string box;
  ASSERT_TRUE(PollUntil([&] { return !(box = Box("Root index")).empty(); })) << "no box for the missing page";
  PressKeys(box, "Return");
  EXPECT_TRUE(PollUntil([&] { return !Inspect(box).viewable; })) << "the box did not close";
  Expect([&] { return Shows(kRootColour); }, "the page stays after the missing link");

  // In frames: the navigation page in the subfolder sends its links to the
  // main frame.
  ClickLink(5);
  Expect([&] { return Shows(kNavColour, kNavFrame) && Shows(kSubColour, kMainFrame); }, "the frame set");
  ClickLink(0, kNavFrame);
  Expect([&] { return Shows(kDeepColour, kMainFrame); }, "deeper/deep.htm in a frame");
  ClickLink(3, kNavFrame);
  Expect([&] { return ShowsPicture(kMainFrame); }, "../img/pic.png in a frame");
  ClickLink(4, kNavFrame);
  Expect([&] { return ShowsText(kMainFrame); }, "note.txt in a frame");
  ClickLink(1, kNavFrame);
  Expect([&] { return Shows(kRootColour, kMainFrame); }, "../index.htm in a frame");
  ClickLink(5, kNavFrame);
  Expect([&] { return Shows(kDeepColour, kMainFrame); }, "\\sub\\deeper\\deep.htm in a frame");

  // Start pages in subfolders.
  Start(settings, "../site/sub/deeper/deep.htm");
  Expect([&] { return Shows(kDeepColour); }, "a start page two folders down");
  ClickLink(2);
  Expect([&] { return Shows(kSubColour); }, "\\sub\\page.htm from the start page");
  Start(settings, "../site/img/pic.png");
  Expect([&] { return ShowsPicture(); }, "a picture as the start page");
  Start(settings, "../site/sub/note.txt");
  Expect([&] { return ShowsText(); }, "a text file as the start page");
}

// Pages in KOI8-R, and a UTF-8 page whose TITLE stands before its META,
// show their Cyrillic titles in the caption; a text file in code page 1251
// holds the Cyrillic word that Find looks for.
TEST_F(CatalogFiles, PagesAndTextInTheirEncodings) {
  const std::string koi8Title = "\xF0\xD2\xC9\xD7\xC5\xD4 \xC9\xDA KOI8";  // "Привет из KOI8"
  WriteFile(site / "koi8.htm",
            "<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=koi8-r\"><TITLE>" +
                koi8Title + "</TITLE></HEAD><BODY>x</BODY></HTML>");
  WriteFile(site / "utf8.htm",
            "<HTML><HEAD><TITLE>Внутренний документ</TITLE><META http-equiv=\"Content-Type\" "
            "content=\"text/html; charset=utf-8\"></HEAD><BODY>Текст</BODY></HTML>");
  // The word stands far below the first screen: Find must scroll to it.
  WriteFile(site / "memo.txt", std::string(150, '\n') + Ansi("ПАМЯТКА ПОКУПАТЕЛЯ\r\n") + std::string(150, '\n'));
  const fs::path settings = site / "Browser.ini";
  Start(settings, "../site/koi8.htm");
  EXPECT_TRUE(PollUntil([&] { return WindowName(window) == "Привет из KOI8"; })) << WindowName(window);
  Start(settings, "../site/utf8.htm");
  EXPECT_TRUE(PollUntil([&] { return WindowName(window) == "Внутренний документ"; })) << WindowName(window);

  Start(settings, "../site/memo.txt");
  Expect([&] { return CountIn(Shot(), 0xFFFFFF, kPage) > 100000; }, "the text file never showed");
  EXPECT_EQ(CountDark(Shot(), kPage), 0) << "the word shows before Find";
  PressKeys(window, "ctrl+f");
  std::string find;
  ASSERT_TRUE(PollUntil([&] { return !(find = Box("Найти")).empty(); })) << "no find dialog";
  TypeText(find, "ПАМЯТКА");
  PressKeys(find, "Return");
  PressKeys(find, "Escape");
  ASSERT_TRUE(PollUntil([&] { return !Inspect(find).viewable; })) << "the find dialog did not close";
  // Found: the page scrolled to the word and shows it selected, a block of
  // black with the letters in white: rows above and below the letters are
  // black across the word (the text around it shows no such runs).
  int solidRows = 0;
  EXPECT_TRUE(PollUntil([&] {
    const ScreenShot s = Shot();
    solidRows = 0;
    for (int y = kPage.top; y < kPage.bottom; ++y) {
      int run = 0, longest = 0;
      for (int x = kPage.left; x < kPage.right; ++x) {
        run = s.At(origin.x + x, origin.y + y) == kBlack ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      solidRows += longest >= 30;
    }
    return solidRows >= 2;
  })) << "no selected word on the page: " << solidRows << " rows of black across it; dark pixels "
      << CountDark(Shot(), kPage);
  EXPECT_EQ(Box("Обзор"), "") << "the not-found box";
}

// A linked sheet that opens with a copyright comment holding a mail
// address in angle brackets styles its page all the same.
TEST_F(CatalogFiles, LinkedSheetWithAnAddressInAComment) {
  fs::create_directories(site / "css");
  WriteFile(site / "css" / "site.css",
            "/* Cascading stylesheet */\n/* Copyright 2015 A. Name <a.name@example.org> */\n/* */\n"
            "body { background-color: #C0C0FF }\n");
  WriteFile(site / "styled.htm",
            "<HTML><HEAD><LINK REL=\"stylesheet\" TYPE=\"text/css\" HREF=\"css/site.css\"></HEAD>"
            "<BODY><P>Styled</P></BODY></HTML>");
  Start(site / "Browser.ini", "../site/styled.htm");
  Expect([&] { return Shows(kDeepColour); }, "the linked sheet's background");
}

// A PNG logo with a transparent background shows the page's colour around
// its opaque part, not black.
TEST_F(CatalogFiles, TransparentPicturesShowThePage) {
  PngParts logo;
  logo.width = logo.height = 60;
  logo.colorType = 6;
  logo.sample = [](int x, int y, int channel) {
    const bool inside = (x - 30) * (x - 30) + (y - 30) * (y - 30) < 20 * 20;
    const unsigned red[4] = {0xE0, 0x20, 0x20, 0xFF};
    return inside ? red[channel] : 0u;  // outside: black and fully transparent
  };
  const auto bytes = MakePng(logo);
  WriteFile(site / "img" / "logo.png", std::string(bytes.begin(), bytes.end()));
  WriteFile(site / "logo.htm", "<HTML><BODY bgcolor=\"#40C040\"><IMG src=\"img/logo.png\"></BODY></HTML>");
  Start(site / "Browser.ini", "../site/logo.htm");
  Expect([&] { return CountIn(Shot(), 0xE02020, kPage) > 1000; }, "the logo never showed");
  EXPECT_EQ(CountIn(Shot(), kBlack, kPage), 0) << "the logo's transparent part is drawn black";
}

// Truecolour and grey PNGs whose tRNS chunk gives a colour key show the page
// where their pixels have the key, as pictures and as image buttons: no
// blue, white or black squares.
TEST_F(CatalogFiles, ColourKeyedPicturesShowThePage) {
  struct Keyed {
    const char* name;
    int colorType, depth;
    Bytes trns;
    unsigned key[3], opaque[3];  // samples of the key and of the picture's disc
  };
  const Keyed pictures[] = {
      {"blue.png", 2, 8, {0, 0, 0, 0, 0, 0xFF}, {0, 0, 0xFF}, {0xE0, 0x20, 0x20}},
      {"white16.png", 2, 16, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFFFF, 0xFFFF, 0xFFFF}, {0xE0E0, 0x2020, 0x2020}},
      {"grey16.png", 0, 16, {0xFF, 0xFF}, {0xFFFF}, {0x8080}},
      {"grey4.png", 0, 4, {0, 0}, {0}, {0xA}},
  };
  std::string page = "<HTML><BODY bgcolor=\"#40C040\"><FORM>";
  for (const Keyed& k : pictures) {
    PngParts p;
    p.width = p.height = 60;
    p.colorType = k.colorType;
    p.depth = k.depth;
    p.sample = [&k](int x, int y, int channel) {
      const bool inside = (x - 30) * (x - 30) + (y - 30) * (y - 30) < 20 * 20;
      return inside ? k.opaque[channel] : k.key[channel];
    };
    p.beforeData = pictures::testing::PngChunk("tRNS", k.trns);
    const auto bytes = MakePng(p);
    WriteFile(site / "img" / k.name, std::string(bytes.begin(), bytes.end()));
    page += std::string("<IMG src=\"img/") + k.name + "\"> <INPUT type=image src=\"img/" + k.name + "\"> ";
  }
  WriteFile(site / "keyed.htm", page + "</FORM></BODY></HTML>");
  Start(site / "Browser.ini", "../site/keyed.htm");
  // Eight discs of about 1250 pixels: four red, two grey, two light grey.
  Expect([&] { return CountIn(Shot(), 0xE02020, kPage) > 2 * 2 * 1000; }, "the red discs never showed");
  const ScreenShot shot = Shot();
  EXPECT_GT(CountIn(shot, 0x808080, kPage), 2 * 1000);
  EXPECT_GT(CountIn(shot, 0xAAAAAA, kPage), 2 * 1000);
  EXPECT_EQ(CountIn(shot, 0x0000FF, kPage), 0) << "a blue key drawn";
  EXPECT_EQ(CountIn(shot, 0xFFFFFF, kPage), 0) << "a white key drawn";
  EXPECT_EQ(CountIn(shot, kBlack, kPage), 0) << "a black key drawn";
}

// The documents page of the sample catalog shows its memo and its message
// through the catalog's script, which hands xmessage UTF-8 text in a UTF-8
// locale (here an xmessage of the test's own, first on the PATH, that
// writes down what it got).
TEST_F(CatalogFiles, ProgramLinksShowReadableText) {
  const fs::path bin = scratch.path / "bin";
  fs::create_directories(bin);
  const fs::path out = scratch.path / "shown.txt";
  WriteScript(bin / "xmessage",
              "{ printf 'LC_ALL=%s\\n' \"$LC_ALL\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done;\n"
              "  case \" $* \" in *' -file - '*) cat ;; esac; } > '" +
                  out.string() + ".part' && mv '" + out.string() + ".part' '" + out.string() + "'\n");
  const char* path = std::getenv("PATH");
  Start(scratch.path / "elsewhere" / "docs.ini", "docs.htm",
        {"PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin")});
  EXPECT_TRUE(PollUntil([&] { return WindowName(window) == "Документы"; })) << WindowName(window);
  // Tab goes from link to link, Enter follows the one that has the focus.
  PressKeys(window, "Tab Return");
  const std::string memo = WaitForFile(out);
  EXPECT_NE(memo.find("LC_ALL=C.UTF-8\n"), std::string::npos) << memo;
  EXPECT_NE(memo.find("[-file]\n[-]\n"), std::string::npos) << memo;
  EXPECT_NE(memo.find("ПАМЯТКА ПОКУПАТЕЛЯ\n"), std::string::npos) << memo;
  EXPECT_EQ(memo.find('\r'), std::string::npos) << memo;
  fs::remove(out);
  PressKeys(window, "Tab Tab Tab Return");
  const std::string message = WaitForFile(out);
  EXPECT_NE(message.find("[Каталог сохраняет временные файлы в " + temp.string() + "]"), std::string::npos)
      << message;
}
