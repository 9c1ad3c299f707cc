// Pictures, image maps, forms and their controls in built pages: what the
// builder places, how the laid-out page sizes them, and what the hit test
// and the forms give back.

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "htmlview/builder/builder.h"
#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/images/builtin_pictures.h"
#include "htmlview/images/image_cache.h"
#include "htmlview/objects/form_controls.h"
#include "htmlview/objects/html_form.h"
#include "htmlview/objects/image_map.h"
#include "htmlview/objects/image_object.h"
#include "htmlview/objects/tests/support/form_test_host.h"
#include "htmlview/text/text_section.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "pictures/animated_gif.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"
#include "platform/ui/tests/ui_test_support.h"

using namespace build_test;

namespace {

using Viewer = form_test::Host;

// A page built into a document whose pictures are 50 x 20 (blue), except
// "missing", which has none; laid out at `width` and painted, so the hit
// tests know where everything went.
struct Page {
  explicit Page(const std::string& html, int width = 600, TDocumentHost* viewer = nullptr,
                const std::vector<std::uint8_t>* gif = nullptr)
      : doc(NewDocument(viewer)), shown(1, 1) {
    doc->ImageCache = &cache;
    if (gif) {
      // Every picture of the page is this GIF.
      doc->OnImageRequest = [gif](void*, const std::string&, const std::vector<std::uint8_t>*& stream) {
        stream = gif;
      };
    } else {
      doc->OnBitmapRequest = [](void*, const std::string& name, std::unique_ptr<platform::gfx::Bitmap>& bitmap,
                                int&) {
        if (name == "missing") return;
        bitmap = std::make_unique<platform::gfx::Bitmap>(50, 20);
        bitmap->Fill(0xFF0000);
      };
    }
    ParseHtmlDocument(html, *doc, nullptr, nullptr, nullptr, nullptr);
    LayOut(width);
  }
  void LayOut(int width) {
    tree_test::LayOutDocument(*doc, width);
    shown = tree_test::PaintDocument(*doc, width, 400);
  }
  std::vector<TImageObj*> Images() const { return build_test::Images(*doc); }
  // The link at a point of the picture's own coordinates ("-": none).
  std::string LinkIn(const TImageObj& image, int x, int y, std::string* title = nullptr,
                     TFormControlObj** control = nullptr) {
    std::unique_ptr<TUrlTarget> url;
    TFormControlObj* found = nullptr;
    std::string t;
    const int flags = doc->LinkAt(canvas, image.PaintedX + x, image.PaintedY + y, url, found, t);
    if (title) *title = (flags & kTitleFound) ? t : "-";
    if (control) *control = (flags & kFormControlFound) ? found : nullptr;
    return (flags & kLinkFound) && url ? url->Url : "-";
  }
  TStringBitmapList cache;
  std::unique_ptr<TSectionList> doc;
  platform::gfx::Bitmap shown;
  platform::gfx::Canvas canvas;
};

}  // namespace

TEST(PagePictures, SizesSpacingAndAlignmentFromTheTag) {
  struct Case {
    const char* tag;
    int width, height, hspace;
  } cases[] = {
      {"<img src=p.gif>", 50, 20, 0},
      {"<img src=p.gif width=100>", 100, 40, 0},
      {"<img src=p.gif height=10>", 25, 10, 0},
      {"<img src=p.gif width=50%>", 151, 60, 0},  // of the 301 pixels between the margins
      {"<img src=p.gif width=150%>", 50, 20, 0},
      {"<img src=p.gif hspace=-60>", 50, 20, 40},
      {"<img src=p.gif align=left>", 50, 20, 3},
      {"<img src=p.gif style=\"width:30px;height:15px\" width=100>", 30, 15, 0},
  };
  for (const Case& c : cases) {
    Page page(std::string("<p>a ") + c.tag + " b", 321);
    ASSERT_EQ(page.Images().size(), 1u) << c.tag;
    const TImageObj& image = *page.Images()[0];
    EXPECT_EQ(image.ObjWidth, c.width) << c.tag;
    EXPECT_EQ(image.ObjHeight, c.height) << c.tag;
    EXPECT_EQ(image.HSpaceLeft, c.hspace) << c.tag;
    EXPECT_EQ(image.HSpaceRight, c.hspace) << c.tag;
  }
  // A percentage follows the width of every layout.
  Page page("<img src=p.gif width=50%>", 321);
  page.LayOut(221);
  EXPECT_EQ(page.Images()[0]->ObjWidth, 101);
}

TEST(PagePictures, PicturesStandInTheTextAndInPreformattedText) {
  Page page("<p>one <img src=p.gif> two<pre>x<img src=p.gif align=left>y</pre>");
  const std::vector<TImageObj*> images = page.Images();
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(AllText(*page.doc), "one \x04 two|x\x04y");
  EXPECT_EQ(images[1]->Align, TAlignCode::FloatLeft);
  // The picture is painted where layout put it.
  EXPECT_EQ(page.shown.Pixel(images[0]->PaintedX + 25, images[0]->PaintedY + 10), 0xFF0000u);
  EXPECT_TRUE(tree_test::MatchesExpected(tree_test::DumpLayout(*page.doc), "pictures.txt"));
}

// Floats in preformatted text take their place at the side like floats in
// other text: the lines beside them start or end short of them, a float met
// after text goes to the top of the next line, a line too wide to stand
// beside floats moves below them, and no line is broken.
TEST(PagePictures, FloatsInPreformattedTextStandAtTheSide) {
  Page page(
      "<pre><img src=l.gif align=left height=40>beside the left picture\r\n"
      "still beside it\r\n"
      "and this one\r\n"
      "text before <img src=r.gif align=right>the right picture\r\n"
      "<panel name=p align=left width=30 height=20>a line too wide to stand between them\r\n"
      "end</pre>after",
      400);
  const std::vector<TImageObj*> images = page.Images();
  ASSERT_EQ(images.size(), 2u);
  EXPECT_TRUE(tree_test::MatchesExpected(tree_test::DumpLayout(*page.doc), "pre_floats.txt"));

  // The pictures are painted at the sides: the left one (100 wide) against
  // the body's margin (10) past its space (3), the right one against the
  // other margin.
  const TSection* first = RunWith(*page.doc, "beside the left");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(page.shown.Pixel(10 + 2, first->BoxTop + 30), 0xFFFFFFu);
  EXPECT_EQ(page.shown.Pixel(10 + 3, first->BoxTop + 30), 0xFF0000u);
  EXPECT_EQ(page.shown.Pixel(10 + 3 + 99, first->BoxTop + 30), 0xFF0000u);
  const TSection* right = RunWith(*page.doc, "too wide to stand");
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(page.shown.Pixel(400 - 10 - 3 - 25, right->BoxTop + 10), 0xFF0000u);

  // A line wider than its block (which grows to at most 2000 pixels) is
  // not broken at a float either: the float goes below it.
  const std::string half(150, 'w');
  Page wide("<pre>" + half + "<img src=r.gif align=right>" + half + "</pre>", 400);
  const TSection* line = RunWith(*wide.doc, "www");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->DumpDetails(), "lines=1 0+301@0h15 img@150 right x=1957 y=20 50x20");
}

// A word that may not break and is too wide to stand beside the float that
// opens its line goes below the float; the float stays where it was placed
// (layout once placed it again lower down, and again, without end).
TEST(PagePictures, AFloatBeforeAnUnbreakableWordTooWideBesideItEndsItsLine) {
  Page page("<nobr><img src=p.gif align=left>" + std::string(60, 'w') + "</nobr>", 300);
  const TSection* run = RunWith(*page.doc, "www");
  ASSERT_NE(run, nullptr);
  // The float alone, a blank line down to its bottom, then the word.
  EXPECT_EQ(run->DumpDetails(), "lines=3 0+1@56h0 1+0@0h20 1+60@0h18 img@0 left x=13 y=5 50x20");
}

TEST(PagePictures, BrokenPictureShowsItsAltTextInASunkenBox) {
  Page page("<p>a <img src=missing alt=Catalogue> b");
  const TImageObj& image = *page.Images().at(0);
  ASSERT_TRUE(image.IsBrokenPicture());
  platform::gfx::Font font;
  font.Name = "Arial";
  font.SetSize(8);
  page.canvas.SetFont(font);
  EXPECT_GE(image.ObjWidth, 24 + page.canvas.TextWidth(u"Catalogue") + 2);
  EXPECT_GE(image.ObjHeight, 24);
  const int left = image.PaintedX, top = image.PaintedY;
  const auto shadow = platform::gfx::ColorToRGB(platform::gfx::SystemColor(platform::gfx::kColorBtnShadow));
  EXPECT_EQ(page.shown.Pixel(left, top + 12), shadow);  // the frame's dark edges
  EXPECT_EQ(page.shown.Pixel(left + 12, top), shadow);
  EXPECT_NE(page.shown.Pixel(left + image.ObjWidth - 1, top + 12), shadow);
  bool text = false;
  for (int y = top + 4; y < top + image.ObjHeight - 1; ++y)
    for (int x = left + 24; x < left + image.ObjWidth - 2; ++x) text |= page.shown.Pixel(x, y) != 0xFFFFFFu;
  EXPECT_TRUE(text);
}

// The alternate text reads in the page's encoding: a UTF-8 page shows the
// same box and words as the page in code page 1251 (an image button's
// picture too).
TEST(PagePictures, AltTextReadsInThePagesEncoding) {
  const std::string ansi = "\xCA\xE0\xF0\xF2\xE8\xED\xEA\xE0";  // "Kartinka" in code page 1251
  const std::string utf8 = "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB8\xD0\xBD\xD0\xBA\xD0\xB0";
  const std::string koi8 = "\xEB\xC1\xD2\xD4\xC9\xCE\xCB\xC1";
  for (const std::string tag : {"<img src=missing alt=", "<input type=image name=go src=missing alt="}) {
    const std::string ansiPage = "<meta charset=windows-1251><p>a " + tag + ansi + "> b";
    EXPECT_EQ(ShownDifference(ansiPage, "<meta charset=utf-8><p>a " + tag + utf8 + "> b", 400, 120), "") << tag;
    EXPECT_EQ(ShownDifference(ansiPage, "<meta charset=koi8-r><p>a " + tag + koi8 + "> b", 400, 120), "") << tag;
  }
}

TEST(PagePictures, PendingPicturesAskOnceAndImagesOffShowThePlaceholder) {
  for (bool showImages : {true, false}) {
    auto doc = NewDocument();
    doc->ShowImages = showImages;
    int requests = 0;
    doc->OnImageRequest = [&](void*, const std::string&, const std::vector<std::uint8_t>*& stream) {
      ++requests;
      stream = &DeferredImageMarker();
    };
    ParseHtmlDocument("<p><img src=later.png alt=Wait> <img src=later.png width=30 height=40>", *doc, nullptr,
                      nullptr, nullptr, nullptr);
    tree_test::LayOutDocument(*doc, 600);
    const platform::gfx::Bitmap shown = tree_test::PaintDocument(*doc, 600, 200);
    std::vector<TImageObj*> images;
    for (TSection* run : TextRuns(*doc))
      for (auto& object : run->Objects())
        if (auto* image = dynamic_cast<TImageObj*>(object.get())) images.push_back(image);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(requests, showImages ? 1 : 0);
    EXPECT_EQ(doc->PendingImages.size(), showImages ? 2u : 0u);
    EXPECT_EQ(images[0]->IsPendingPicture(), showImages);
    // Sized for the placeholder and the text beside it, or as given.
    EXPECT_GE(images[0]->ObjWidth, 24 + 2);
    EXPECT_GE(images[0]->ObjHeight, 24);
    EXPECT_EQ(images[1]->ObjWidth, 30);
    EXPECT_EQ(images[1]->ObjHeight, 40);
    // The placeholder picture is drawn at inset 4.
    bool drawn = false;
    for (int y = 4; y < 20; ++y)
      for (int x = 4; x < 20; ++x) drawn |= shown.Pixel(images[1]->PaintedX + x, images[1]->PaintedY + y) != 0xFFFFFFu;
    EXPECT_TRUE(drawn) << showImages;
  }
}

TEST(PagePictures, ActiveGifHoversAndEveryUseAnimatesOnItsOwn) {
  const std::vector<std::uint8_t> gif = tree_test::DiagonalGif(2);
  auto page = std::make_unique<Page>(
      "<p><a href=x.htm><img src=a.gif active border=0></a> <img src=a.gif> <img src=a.gif>", 600, nullptr, &gif);
  const std::vector<TImageObj*> images = page->Images();
  ASSERT_EQ(images.size(), 3u);
  TGIFImage* active = images[0]->Image.Gif;
  ASSERT_TRUE(active && images[1]->Image.Gif && images[2]->Image.Gif);
  EXPECT_NE(images[1]->Image.Gif, images[2]->Image.Gif);
  EXPECT_EQ(page->doc->AnimatedImages.size(), 2u);  // the active one waits for the mouse

  // The mouse over the active picture shows its second frame; leaving it, the first.
  EXPECT_EQ(page->LinkIn(*images[0], 1, 1), "x.htm");
  EXPECT_EQ(active->CurrentFrame, 2);
  EXPECT_EQ(images[1]->Image.Gif->CurrentFrame, 1);
  EXPECT_EQ(page->LinkIn(*images[1], 1, 1), "-");
  EXPECT_EQ(active->CurrentFrame, 1);

  // Frames advance in one use only.
  images[1]->Image.Gif->SelectFrame(2);
  EXPECT_EQ(images[2]->Image.Gif->CurrentFrame, 1);

  // Freeing the page gives the cache entry back with its picture.
  ASSERT_EQ(page->cache.Count(), 1);
  EXPECT_EQ(page->cache.Objects(0)->Users, 3);
  TStringBitmapList& cache = page->cache;
  page->doc.reset();
  ASSERT_EQ(cache.Count(), 1);
  EXPECT_EQ(cache.Objects(0)->Users, 0);
  EXPECT_NE(cache.Objects(0)->Gif, nullptr);
}

TEST(PagePictures, HugeTransparentPicturePaintsItsVisiblePart) {
  // A 2 x 2 picture whose top-right pixel is transparent, drawn 30000 pixels
  // high: the window shows part of its top half.
  struct Case {
    int width;
    int opaqueX, clearX;  // from the picture's left edge; -1: not in the window
  } cases[] = {{30000, 20, -1}, {1000, 20, 520}};
  for (int frames : {1, 2}) {
    const std::vector<std::uint8_t> gif = tree_test::DiagonalGif(frames, 0);
    for (const Case& c : cases) {
      Page page("<img src=t.gif width=" + std::to_string(c.width) + " height=30000>", 600, nullptr, &gif);
      const TImageObj& image = *page.Images().at(0);
      EXPECT_EQ(image.DrawWidth, c.width);
      EXPECT_EQ(image.DrawHeight, 30000);
      const int y = image.PaintedY + 20;
      EXPECT_EQ(page.shown.Pixel(image.PaintedX + c.opaqueX, y), 0x0000FFu) << frames << " " << c.width;
      if (c.clearX >= 0) {
        EXPECT_EQ(page.shown.Pixel(image.PaintedX + c.clearX, y), 0xFFFFFFu) << frames;
      }
    }
  }
}

TEST(PagePictures, ServerMapInsideALinkGetsThePoint) {
  Page page("<a href=\"m.htm\"><img src=p.gif ismap border=0 width=100 height=50></a>");
  TImageObj& image = *page.Images().at(0);
  EXPECT_EQ(page.LinkIn(image, 12, 34), "m.htm?12,34");
  // Without ISMAP the link is the run's.
  Page plain("<a href=\"m.htm\"><img src=p.gif></a>");
  EXPECT_EQ(plain.LinkIn(*plain.Images().at(0), 3, 3), "m.htm");
}

TEST(PagePictures, ClientMapsAnswerByArea) {
  // The map may come before or after its picture; areas in source order.
  Page page(
      "<map name=first><area shape=rect coords=0,0,20,20 nohref>"
      "<area shape=rect coords=\"0 0 40 20\" href=a.htm title=\"Area A\">"
      "<area shape=Circ coords=45,10,5 href=c.htm></map>"
      "<a href=link.htm><img src=p.gif usemap=#First border=0 alt=Pic></a>"
      "<img src=p.gif usemap=#later><img src=p.gif usemap=#nomap>"
      "<map name=LATER><area coords=0,0,50,20 href=later.htm></map>");
  const std::vector<TImageObj*> images = page.Images();
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(page.doc->ImageMaps.Count(), 2u);
  std::string title;
  EXPECT_EQ(page.LinkIn(*images[0], 5, 5, &title), "-");  // the NOHREF area lies on top
  EXPECT_EQ(title, "Pic");
  EXPECT_EQ(page.LinkIn(*images[0], 30, 5, &title), "a.htm");
  EXPECT_EQ(title, "Area A");
  EXPECT_EQ(page.LinkIn(*images[0], 45, 10, &title), "c.htm");
  EXPECT_EQ(title, "Pic");
  EXPECT_EQ(page.LinkIn(*images[0], 49, 1), "-");  // no area here; the link around does not count
  EXPECT_EQ(page.LinkIn(*images[1], 49, 19), "later.htm");
  EXPECT_EQ(page.LinkIn(*images[2], 5, 5), "-");
}

TEST(PagePictures, MapsThatNeverEndAreDropped) {
  struct Case {
    const char* page;
    std::size_t maps, areas;
  } cases[] = {
      {"<map name=m><area coords=1,2,3,4 href=x></map>", 1, 1},
      {"<map name=m><area coords=1,2,3,4 href=x>", 0, 0},
      {"<map name=m><x><y><area coords=1,2,3,4 href=x><z></map>", 0, 0},
      {"<map name=m><area coords=1,2,3 href=x><area coords=0,0,9,9 href=y></map>", 1, 1},
  };
  for (const Case& c : cases) {
    auto doc = BuildPage(c.page);
    ASSERT_EQ(doc->ImageMaps.Count(), c.maps) << c.page;
    if (c.maps) {
      EXPECT_EQ(doc->ImageMaps.begin()->get()->AreaCount(), c.areas) << c.page;
    }
  }
}

TEST(PagePictures, HiddenContentTakesNoClicksAndIsPassedOverByFind) {
  // The hidden block keeps its room; its link, title and picture answer no
  // hit test and its text is not found. The same block shown answers.
  for (const bool hidden : {true, false}) {
    const std::string style = hidden ? " style=\"visibility:hidden\"" : "";
    Page page("<div" + style + " title=tip><a href=\"p.htm\">hidden link</a> <img src=p.gif alt=pic></div>"
              "<p>after the link", 400);
    SCOPED_TRACE(hidden ? "hidden" : "shown");
    const TImageObj& image = *page.Images().at(0);
    TSection& run = *RunWith(*page.doc, "hidden");
    const int y = run.BoxTop + run.LineList[0].LeadAbove + run.LineList[0].TextHeight / 2;  // on the link
    std::unique_ptr<TUrlTarget> url;
    TFormControlObj* control = nullptr;
    std::string title;
    const int flags = page.doc->LinkAt(page.canvas, 20, y, url, control, title);
    EXPECT_EQ(flags != 0, !hidden);
    if (hidden) { EXPECT_EQ(title, ""); }
    TFloatingObj* object = nullptr;
    int ox = 0, oy = 0;
    EXPECT_EQ(page.doc->FindObjectAt(image.PaintedX + 5, image.PaintedY + 5, object, ox, oy), !hidden);
    int caretX = 0, caretY = 0, lineHeight = 0;
    bool inside = false;
    EXPECT_EQ(page.doc->FindCaretAt(page.canvas, 20, y, caretX, caretY, lineHeight, inside) >= 0, !hidden);
    const int after = RunWith(*page.doc, "after")->FirstPos;
    EXPECT_EQ(page.doc->FindTextForward(0, u"link", false), hidden ? after + 10 : run.FirstPos + 7);
    EXPECT_EQ(page.doc->FindTextForward(0, u"hidden", false), hidden ? -1 : run.FirstPos);
    EXPECT_EQ(page.doc->FindTextBackward(after, u"hidden", false), hidden ? -1 : run.FirstPos);
  }
}

TEST(PageForms, ControlsJoinTheirFormsAndGiveTheirValues) {
  Page page(
      "<form method=PostData action=go.htm>"
      "<input name=who value=Ann><input type=password name=pw value=s>"
      "<input type=hidden name=h value=hv><input type=checkbox name=c checked>"
      "<input type=radio name=r value=1><input type=radio name=R value=2 checked>"
      "<select name=s><option>one<option selected value=v2> two </select>"
      "<select name=colors multiple><option selected>red<option>green<option selected>blue</select>"
      "<textarea name=t>line1\nline2</textarea><input type=submit name=go value=Go>"
      "<input type=file name=f disabled>"
      "</form><input name=outside value=z><input type=checkbox name=o>");
  ASSERT_EQ(page.doc->Forms.Count(), 2u);
  ThtmlForm& form = *page.doc->Forms.begin()->get();
  EXPECT_EQ(form.Method, "Post");
  EXPECT_EQ(form.Action, "go.htm");
  EXPECT_EQ(form.GetFormValues(),
            (std::vector<std::string>{"who=Ann", "pw=s", "h=hv", "c=on", "R=2", "s=v2", "colors=red", "colors=blue",
                                      "t=line1\r\nline2", "f="}));
  // Controls outside any FORM share one implicit form.
  ThtmlForm& implicit = *(page.doc->Forms.begin() + 1)->get();
  EXPECT_EQ(implicit.GetFormValues(), (std::vector<std::string>{"outside=z"}));
  // Every control but the hidden one stands in the text; the file field's
  // edit and browse button never part.
  std::size_t placed = 0;
  for (TSection* run : TextRuns(*page.doc)) placed += run->Controls().size();
  EXPECT_EQ(placed, 13u);
  EXPECT_EQ(page.doc->FormControls.size(), 14u);
  // Values come back after a visit: the check box only when named.
  form.ResetAll();
  form.SetFormValues({"who=Bob", "colors=green", "colors=blue"});
  EXPECT_EQ(form.GetFormValues(),
            (std::vector<std::string>{"who=Bob", "pw=s", "h=hv", "R=2", "s=v2", "colors=green", "colors=blue",
                                      "t=line1\r\nline2", "f="}));
}

TEST(PageForms, FormsInsidePreformattedTextAndNestedForms) {
  auto doc = BuildPage("<pre>a<form action=p1><input name=x value=1></form><input name=y>\n</pre>"
                       "<form action=f1><input name=a><form action=f2><input name=b></form>");
  ASSERT_EQ(doc->Forms.Count(), 4u);
  std::vector<std::string> actions;
  for (auto& form : doc->Forms) actions.push_back(form->Action + ":" + std::to_string(form->Members.size()));
  EXPECT_EQ(actions, (std::vector<std::string>{"p1:1", ":1", "f1:1", "f2:1"}));
}

TEST(PageForms, ImageButtonAnswersTheHitTestAndSubmitsItsPoint) {
  Viewer viewer;
  Page page("<form action=send.htm><input name=q value=k><input type=image name=pic src=p.gif border=0></form>", 600,
            &viewer);
  ASSERT_EQ(page.Images().size(), 1u);
  TImageObj& image = *page.Images()[0];
  TFormControlObj* control = nullptr;
  EXPECT_EQ(page.LinkIn(image, 12, 14, nullptr, &control), "-");
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control, image.FormControl);
  static_cast<TImageFormControlObj*>(control)->ImageButtonClick();
  EXPECT_EQ(viewer.Submits, 1);
  EXPECT_EQ(viewer.Action, "send.htm");
  EXPECT_EQ(viewer.Results, (std::vector<std::string>{"q=k", "pic.x=12", "pic.y=14"}));
}

TEST(PageForms, ImageButtonKeepsWorkingWhenTheBodyTakesItsPictureAway) {
  // The BODY tag after the first control starts the body again: the picture
  // goes with the old one, the control stays with its form.
  Viewer viewer;
  Page page("<input type=image name=pic src=p.gif><body bgcolor=white><p>after", 600, &viewer);
  EXPECT_TRUE(page.Images().empty());
  ASSERT_EQ(page.doc->Forms.Count(), 1u);
  ThtmlForm& form = *page.doc->Forms.begin()->get();
  ASSERT_EQ(form.Members.size(), 1u);
  auto* button = dynamic_cast<TImageFormControlObj*>(form.Members[0].get());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Image(), nullptr);
  button->Control->OnEnter(button->Control.get());
  button->Control->OnExit(button->Control.get());
  button->SetClickPoint(3, 4);
  button->ImageButtonClick();
  EXPECT_EQ(viewer.Results, (std::vector<std::string>{"pic.x=3", "pic.y=4"}));
}

TEST(PageForms, SubmissionPartsAreTheRawNamesAndValues) {
  Viewer viewer;
  Page page("<form action=\"s.htm?a=1\"><input name=\"a b\" value=\"x&y=z%20\">"
            "<input type=hidden name=h value=\"1 + 2\"><textarea name=t>l1\nl2</textarea>"
            "<input type=submit name=go value=\"A&B\"></form>",
            600, &viewer);
  auto* go = dynamic_cast<TButtonFormControlObj*>(page.doc->FormControls.back());
  ASSERT_NE(go, nullptr);
  go->ButtonClick();
  EXPECT_EQ(viewer.Action, "s.htm?a=1");
  EXPECT_EQ(viewer.Results, (std::vector<std::string>{"a b=x&y=z%20", "h=1 + 2", "t=l1\r\nl2", "go=A&B"}));
}

TEST(PageForms, ControlsPastTheMostAPageShowsAreReadAndDropped) {
  // A page of nothing but short control tags would hold a window control
  // for every few bytes: past the cap they show and submit nothing, their
  // options and text go with them, and hidden fields and the text after
  // them stay.
  std::string html = "<form action=s.htm>";
  for (std::size_t i = 1; i < kMaxFormControls; ++i) html += "<input name=a value=1>";
  html +=
      "<input name=last value=L><input type=hidden name=h value=H>"
      "<input name=past value=P><select name=s><option>option-text</select><textarea name=t>area-text</textarea>"
      "<input type=file name=f><input type=checkbox name=c checked><input type=hidden name=h2 value=H2>"
      "</form><p>after";
  auto doc = BuildPage(html);
  EXPECT_EQ(doc->FormControls.size(), kMaxFormControls + 2);
  ASSERT_EQ(doc->Forms.Count(), 1u);
  const std::vector<std::string> values = doc->Forms.begin()->get()->GetFormValues();
  ASSERT_EQ(values.size(), kMaxFormControls + 2);
  EXPECT_EQ(std::vector<std::string>(values.end() - 3, values.end()),
            (std::vector<std::string>{"last=L", "h=H", "h2=H2"}));
  const std::string text = AllText(*doc);
  EXPECT_NE(text.find("after"), std::string::npos);
  EXPECT_EQ(text.find("option-text"), std::string::npos);
  EXPECT_EQ(text.find("area-text"), std::string::npos);
  std::size_t placed = 0;
  for (TSection* run : TextRuns(*doc)) placed += run->Controls().size();
  EXPECT_EQ(placed, kMaxFormControls);

  // A page of its own counts from nothing again.
  auto next = BuildPage("<input name=again value=1>");
  EXPECT_EQ(next->FormControls.size(), 1u);
}

// The controls of a page are real widgets on the viewer's panel.
class PageControls : public platform::ui::testing::UiTest {};

TEST_F(PageControls, TypingIntoAPageAndReadingTheFormBack) {
  Viewer viewer;
  auto doc = NewDocument(&viewer);
  doc->PaintPanel = form;
  ParseHtmlDocument("<form action=a.htm>Name <input name=who> <input type=checkbox name=news value=yes>"
                    "<textarea name=note rows=2></textarea></form>",
                    *doc, nullptr, nullptr, nullptr, nullptr);
  tree_test::LayOutDocument(*doc, 380);
  tree_test::PaintDocument(*doc, 380, 280);
  Pump();
  ASSERT_EQ(doc->FormControls.size(), 3u);
  auto* edit = dynamic_cast<TEditFormControlObj*>(doc->FormControls[0]);
  auto* box = dynamic_cast<TCheckBoxFormControlObj*>(doc->FormControls[1]);
  auto* memo = dynamic_cast<TTextAreaFormControlObj*>(doc->FormControls[2]);
  ASSERT_TRUE(edit && box && memo);
  // Painting put them beside the text, not off the panel.
  EXPECT_GT(edit->Control->Left(), 10);
  EXPECT_TRUE(edit->Control->Showing());
  EXPECT_GT(box->Control->Left(), edit->Control->Left());
  edit->Control->SetFocus();
  Pump();
  QTest::keyClicks(edit->Control->Widget(), "Olga");
  QTest::mouseClick(box->Control->Widget(), Qt::LeftButton);
  memo->Control->SetFocus();
  Pump();
  QTest::keyClicks(memo->Control->Widget(), "hi");
  Pump();
  ThtmlForm& f = *doc->Forms.begin()->get();
  EXPECT_EQ(f.GetFormValues(), (std::vector<std::string>{"who=Olga", "news=yes", "note=hi"}));
  // Enter makes a new line in the text area and submits from the edit.
  QTest::keyClick(memo->Control->Widget(), Qt::Key_Return);
  QTest::keyClicks(memo->Control->Widget(), "yo");
  Pump();
  EXPECT_EQ(viewer.Submits, 0);
  edit->Control->SetFocus();
  Pump();
  QTest::keyClick(edit->Control->Widget(), Qt::Key_Return);
  Pump();
  EXPECT_EQ(viewer.Submits, 1);
  EXPECT_EQ(viewer.Action, "a.htm");
  EXPECT_EQ(viewer.Results, (std::vector<std::string>{"who=Olga", "news=yes", "note=hi\r\nyo"}));
  doc.reset();
  Pump();
}

TEST_F(PageControls, ValuesComeBackWhenThePageIsShownAgain) {
  const std::string html =
      "<form action=a.htm><input name=q> <input name=q>"
      "<select name=colors multiple size=3><option>red<option>green<option>blue</select>"
      "<input type=radio name=size value=S checked><input type=radio name=size value=L>"
      "<input type=checkbox name=gift value=yes checked></form>";
  Viewer viewer;
  auto show = [&]() {
    auto doc = NewDocument(&viewer);
    doc->PaintPanel = form;
    ParseHtmlDocument(html, *doc, nullptr, nullptr, nullptr, nullptr);
    tree_test::LayOutDocument(*doc, 380);
    tree_test::PaintDocument(*doc, 380, 280);
    Pump();
    return doc;
  };
  std::unique_ptr<std::vector<TSavedForm>> saved;
  {
    auto doc = show();
    ASSERT_EQ(doc->FormControls.size(), 6u);
    auto* first = dynamic_cast<TEditFormControlObj*>(doc->FormControls[0]);
    auto* second = dynamic_cast<TEditFormControlObj*>(doc->FormControls[1]);
    auto* colors = dynamic_cast<platform::ui::TListBox*>(doc->FormControls[2]->WinControl());
    auto* large = dynamic_cast<TRadioButtonFormControlObj*>(doc->FormControls[4]);
    auto* gift = dynamic_cast<TCheckBoxFormControlObj*>(doc->FormControls[5]);
    ASSERT_TRUE(first && second && colors && large && gift);
    first->Control->SetFocus();
    Pump();
    QTest::keyClicks(first->Control->Widget(), "one");
    second->Control->SetFocus();
    Pump();
    QTest::keyClicks(second->Control->Widget(), "two");
    colors->SetSelected(0, true);
    colors->SetSelected(2, true);
    QTest::mouseClick(large->Control->Widget(), Qt::LeftButton);
    QTest::mouseClick(gift->Control->Widget(), Qt::LeftButton);
    Pump();
    saved = doc->GetFormData();
    ASSERT_TRUE(saved);
    std::vector<std::string> lines;
    for (const TSavedControl& control : saved->at(0))
      for (const std::string& value : control.Values) lines.push_back(control.Name + "=" + value);
    EXPECT_EQ(lines, (std::vector<std::string>{"q=one", "q=two", "colors=red", "colors=blue", "size=L"}));
  }
  Pump();
  // Back on the page: each edit named q gets its own value, the list both
  // of its values, the radio button its click (so S is unchecked), and the
  // check box, which had no value, stays unchecked.
  auto doc = show();
  doc->SetFormData(*saved);
  ThtmlForm& f = *doc->Forms.begin()->get();
  EXPECT_EQ(f.GetFormValues(), (std::vector<std::string>{"q=one", "q=two", "colors=red", "colors=blue", "size=L"}));
  doc.reset();
  Pump();
}

TEST_F(PageControls, ControlsStandInTheLinesTheyMakeTall) {
  Viewer viewer;
  auto doc = NewDocument(&viewer);
  doc->PaintPanel = form;
  ParseHtmlDocument("<form>Name <input name=who size=10> <input type=submit value=Go>"
                    "<p>Pick <select name=s><option>one<option>two</select> <input type=checkbox name=c> "
                    "<input type=radio name=r> <textarea name=t rows=3 cols=8></textarea> end</form>",
                    *doc, nullptr, nullptr, nullptr, nullptr);
  tree_test::LayOutDocument(*doc, 380);
  tree_test::PaintDocument(*doc, 380, 280);
  Pump();
  EXPECT_TRUE(tree_test::MatchesExpected(tree_test::DumpLayout(*doc), "forms.txt"));
  // Every control was placed inside the text run that holds it, left to right.
  for (TSection* run : TextRuns(*doc)) {
    int right = 0;
    for (const auto& place : run->Controls()) {
      platform::ui::TWinControl* control = place.Control->WinControl();
      ASSERT_NE(control, nullptr);
      EXPECT_TRUE(control->Showing());
      EXPECT_GE(control->Top(), run->BoxTop);
      EXPECT_LE(control->Top() + control->Height(), run->BoxBottom);
      EXPECT_GE(control->Left(), right);
      right = control->Left() + control->Width();
    }
  }
  doc.reset();
  Pump();
}
