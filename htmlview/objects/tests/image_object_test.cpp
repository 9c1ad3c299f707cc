/*
 * Builds picture objects from attribute lists and checks the sizes, alignment, painted pixels,
 * link hits and animation state that come out. One fixture document answers picture requests with
 * ready bitmaps, another with the bytes of a GIF, and a third fixture places the picture in a text
 * run that is laid out and painted. Attributes are read when the object is made, a style is
 * applied after that, and the checks of a final size come after a layout. Since each object works
 * on its document and picture cache, the fixtures own both and the pictures in a test are freed
 * first.
 */
#include "htmlview/objects/image_object.h"

#include <gtest/gtest.h>

#include "htmlview/images/builtin_pictures.h"
#include "htmlview/images/image_cache.h"
#include "htmlview/parse/symbols.h"
#include "htmlview/text/font_runs.h"
#include "htmlview/tree/tests/support/text_test_support.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "htmlview/util/attributes.h"
#include "pictures/animated_gif.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"
#include "platform/text/codepage.h"

namespace {

using platform::gfx::Bitmap;
using platform::gfx::Canvas;
using platform::gfx::Color;

using TAttr = std::pair<THtmlSymbol, std::string>;

// An attribute list as the tokenizer makes it: the number is read from
// the leading digits (with a sign) of the text.
std::unique_ptr<TAttributeList> Attrs(std::initializer_list<TAttr> attributes) {
  auto list = std::make_unique<TAttributeList>();
  for (const auto& [which, text] : attributes) {
    // Stays 0 when the text has no leading number, because std::stoi then throws: "50%" gives 50,
    // while "middle" and an empty text give 0. The text itself is passed on unchanged, so the
    // percent sign is not lost.
    int value = 0;
    try {
      value = std::stoi(text);
    } catch (...) {
    }
    list->Add(std::make_unique<TAttribute>(which, value, "", text));
  }
  return list;
}

// A document whose pictures come from a request handler: every name gives
// a 50 x 20 picture, "empty" a picture without pixels, "missing" none.
struct PictureDoc {
  // The request handler captures this, so a PictureDoc has to stay where it was made; a copy or a
  // move would leave the handler counting in the old object.
  PictureDoc() {
    doc.ImageCache = &cache;
    doc.OnBitmapRequest = [this](void*, const std::string& name, std::unique_ptr<Bitmap>& bitmap, int&) {
      // Counted before the name is looked at, so a request for "missing" counts as well.
      ++requests;
      if (name == "missing") return;
      // "empty" hands over a bitmap of 0 x 0, whereas "missing" leaves the pointer as it came; the
      // two ways of having no pixels are kept apart so that both can be tested.
      bitmap = name == "empty" ? std::make_unique<Bitmap>(0, 0) : std::make_unique<Bitmap>(50, 20);
      if (name != "empty") bitmap->Fill(0x0000FF);
    };
  }
  // Makes the picture and lays it out once in the given width, so the returned object already has
  // its final ObjWidth and ObjHeight. A test that needs a style applied before the first layout
  // has to make the object itself.
  std::unique_ptr<TImageObj> Image(std::initializer_list<TAttr> attributes, int width = 300) {
    auto image = std::make_unique<TImageObj>(&doc, *Attrs(attributes), 0);
    image->LayOutObject(&doc, canvas, nullptr, width);
    return image;
  }
  // Declared before the document, which holds a pointer to it: members go in reverse order, so the
  // cache is still there while the document is destroyed.
  TStringBitmapList cache;
  TSectionList doc{nullptr};
  Canvas canvas;
  int requests = 0;
};

// The picture is 50 x 20, and a side that is not given follows from the other by that ratio: WIDTH
// 100 gives 100 * 20 / 50 = 40, HEIGHT 10 gives 10 * 50 / 20 = 25. A WIDTH of 0 or above 100%
// counts as not given. The clamped width 32767 gives 13106.8, rounded to 13107.
TEST(ImageObject, SizesFromAttributesAndThePicture) {
  struct Case {
    std::initializer_list<TAttr> attributes;
    int width, height;
  } cases[] = {
      {{{SrcSy, "p.bmp"}}, 50, 20},
      {{{SrcSy, "p.bmp"}, {WidthSy, "100"}}, 100, 40},
      {{{SrcSy, "p.bmp"}, {HeightSy, "10"}}, 25, 10},
      {{{SrcSy, "p.bmp"}, {WidthSy, "7"}, {HeightSy, "9"}}, 7, 9},
      {{{SrcSy, "p.bmp"}, {WidthSy, "50%"}}, 151, 60},  // 150.5 rounds up; height follows
      {{{SrcSy, "p.bmp"}, {WidthSy, "150%"}}, 50, 20},
      // HEIGHT is at least 1 pixel; a percentage counts as its number.
      {{{SrcSy, "p.bmp"}, {WidthSy, "0"}, {HeightSy, "-4"}}, 3, 1},  // 2.5 rounds up
      {{{SrcSy, "p.bmp"}, {HeightSy, "0"}}, 3, 1},
      {{{SrcSy, "p.bmp"}, {HeightSy, "50%"}}, 125, 50},
      {{{SrcSy, "p.bmp"}, {WidthSy, "3"}}, 3, 1},  // 1.2 rounds to 1
      {{{SrcSy, "p.bmp"}, {WidthSy, "2000000000"}}, 32767, 13107},  // clamped drawing size
  };
  for (const auto& c : cases) {
    // A new document for each case, so no cached picture carries over from the one before.
    PictureDoc pd;
    // The odd width puts the 50% case exactly on a half, 150.5, which shows the rounding; the
    // height is then taken from the rounded width, 151 * 20 / 50 = 60.4, so 60.
    auto image = pd.Image(c.attributes, 301);
    EXPECT_EQ(image->ObjWidth, c.width) << c.attributes.begin()[1].second;
    EXPECT_EQ(image->ObjHeight, c.height) << c.attributes.begin()[1].second;
  }
}

TEST(ImageObject, PercentWidthFollowsEveryLayout) {
  PictureDoc pd;
  auto image = pd.Image({{SrcSy, "p.bmp"}, {WidthSy, "50%"}}, 301);
  EXPECT_EQ(image->ObjWidth, 151);
  // A percentage is worked out again from the width of this layout: 50% of 100 is 50, and the
  // height goes back to 20 with it.
  image->LayOutObject(&pd.doc, pd.canvas, nullptr, 100);
  EXPECT_EQ(image->ObjWidth, 50);
  EXPECT_EQ(image->ObjHeight, 20);
  // A negative width leaves no room, and the result is 0, not a negative size.
  image->LayOutObject(&pd.doc, pd.canvas, nullptr, -5);
  EXPECT_EQ(image->ObjWidth, 0);
  // A fixed size stays after the first layout.
  auto fixed = pd.Image({{SrcSy, "p.bmp"}, {WidthSy, "100"}});
  fixed->LayOutObject(&pd.doc, pd.canvas, nullptr, 10);
  EXPECT_EQ(fixed->ObjWidth, 100);
  // Two objects and five layouts share the one request, since the second object finds the picture
  // in the cache under the same name.
  EXPECT_EQ(pd.requests, 1);  // the picture was asked for once and cached
}

TEST(ImageObject, AttributesSpacingAlignmentAndNames) {
  PictureDoc pd;
  auto image = pd.Image({{SrcSy, "p.bmp"}, {HSpaceSy, "-60"}, {VSpaceSy, "7"}, {AlignSy, "middle"},
                         {AltSy, "Alt"}, {TitleSy, "Hint"}, {UseMapSy, " #Plan "}, {IsMapSy, ""},
                         {ActiveSy, ""}, {NameSy, "pic"}, {TranspSy, ""}});
  // HSPACE sets both sides to one value, and the -60 given here comes out as 40, never as a
  // negative space.
  EXPECT_EQ(image->HSpaceLeft, 40);
  EXPECT_EQ(image->HSpaceRight, 40);
  EXPECT_EQ(image->VSpaceTop, 7);
  EXPECT_EQ(image->VSpaceBottom, 7);
  EXPECT_EQ(image->Align, TAlignCode::Middle);
  EXPECT_EQ(image->AltText, "Alt");
  EXPECT_EQ(image->Title, "Hint");
  EXPECT_TRUE(image->UseMap);
  // The blanks around the name and the "#" are dropped and the letters made upper case, so " #Plan
  // " becomes "PLAN". Map names are compared exactly later, so this form matters.
  EXPECT_EQ(image->MapName, "PLAN");
  EXPECT_TRUE(image->IsMap);
  EXPECT_TRUE(image->Active);
  EXPECT_EQ(pd.doc.IDs.Lookup("pic"), image.get());

  auto floating = pd.Image({{SrcSy, "p.bmp"}, {AlignSy, "LEFT"}});
  EXPECT_EQ(floating->Align, TAlignCode::FloatLeft);
  // A floating picture without HSPACE gets 3 pixels on each side; one that stands in the line gets
  // 0, as the last picture below shows.
  EXPECT_EQ(floating->HSpaceLeft, 3);
  EXPECT_EQ(floating->HSpaceRight, 3);
  auto plain = pd.Image({{SrcSy, "p.bmp"}, {AlignSy, "center"}});
  // "center" is not taken as a picture alignment, so the default, Bottom, stays.
  EXPECT_EQ(plain->Align, TAlignCode::Bottom);
  EXPECT_EQ(plain->HSpaceLeft, 0);

  image.reset();
  // The object takes its name out of the document's list when it is destroyed; otherwise a lookup
  // would return a dangling pointer.
  EXPECT_EQ(pd.doc.IDs.Lookup("pic"), nullptr);
}

TEST(ImageObject, StyleOverAttributes) {
  PictureDoc pd;
  auto image = std::make_unique<TImageObj>(&pd.doc, *Attrs({{SrcSy, "p.bmp"}, {WidthSy, "10%"}}), 0);
  // Applied between construction and the first layout, so the sizes below already come from the
  // style.
  image->ApplyStyle(*tree_test::Props(
      "img", {{"float", "right"}, {"margin-left", "5px"}, {"width", "80px"}, {"height", "auto"}}));
  EXPECT_EQ(image->Align, TAlignCode::FloatRight);
  EXPECT_EQ(image->HSpaceLeft, 5);
  // Only the left margin is in the style; the right side keeps the 3 pixels of a floating picture.
  EXPECT_EQ(image->HSpaceRight, 3);
  // The width in pixels replaces the 10% of the attribute and has to clear its percent flag too,
  // or 80 would be read as a percentage. With the height on auto, 80 * 20 / 50 gives 32.
  EXPECT_FALSE(image->WidthIsPercent);
  image->LayOutObject(&pd.doc, pd.canvas, nullptr, 300);
  EXPECT_EQ(image->ObjWidth, 80);
  EXPECT_EQ(image->ObjHeight, 32);
  // sub and super are not picture alignments: the attribute's stays.
  auto sub = std::make_unique<TImageObj>(&pd.doc, *Attrs({{AlignSy, "top"}}), 0);
  sub->ApplyStyle(*tree_test::Props("img", {{"vertical-align", "sub"}}));
  EXPECT_EQ(sub->Align, TAlignCode::Top);
  sub->ApplyStyle(*tree_test::Props("img", {{"vertical-align", "middle"}}));
  EXPECT_EQ(sub->Align, TAlignCode::Middle);
}

TEST(ImageObject, EmptyOrMissingPictureIsBrokenAndSizedForItsAltText) {
  PictureDoc pd;
  for (const char* name : {"empty", "missing"}) {
    auto image = pd.Image({{SrcSy, name}, {AltSy, "Catalogue"}});
    EXPECT_TRUE(image->IsBrokenPicture()) << name;
    Canvas& canvas = pd.canvas;
    platform::gfx::Font font;
    font.Name = "Arial";
    font.SetSize(8);
    canvas.SetFont(font);
    const auto extent = canvas.TextExtent(u"Catalogue");
    // Room for the small picture and its inset on the left, 24 pixels, then the text, then 2
    // pixels before the right edge; the paint test further down looks for the text between the
    // same limits.
    EXPECT_GE(image->ObjWidth, 24 + extent.Width + 2) << name;
    EXPECT_GE(image->ObjHeight, 24) << name;
  }
}

// A run "x" + picture (inside a link to m.htm when `link`) laid out and painted.
struct PictureRun {
  // The steps depend on their order: the handler is set before the layout asks for the picture,
  // the link is opened before the object is placed so that the object falls inside it, and the
  // text is finished before layout, which in turn comes before painting.
  PictureRun(std::initializer_list<TAttr> attributes, bool link) {
    b.Doc.OnBitmapRequest = [](void*, const std::string& name, std::unique_ptr<Bitmap>& bitmap, int&) {
      if (name == "missing") return;
      bitmap = std::make_unique<Bitmap>(50, 20);
      bitmap->Fill(0x00FF00);
    };
    b.Push("p", "font-family: Arial; font-size: 16px; color: #000000");
    run = b.NewRun();
    TUrlTarget target;
    target.SetLink("m.htm", "");
    if (link) {
      TProperties& a = b.Push("a", "color: #ff0000");
      run->StartLink(true, a, target);
    }
    // Ownership goes to the run; the image member is only a view of the object and is valid as
    // long as the run is.
    image = static_cast<TImageObj*>(
        run->PlaceObject(std::make_unique<TImageObj>(&b.Doc, *Attrs(attributes), 0), b.Source++));
    run->FinishText();
    text_test::LayOutRun(*run, 300);
    bitmap = text_test::PaintRun(*run, 300, 80);
  }
  // Gives the address of the link at a point of the painted run, or "-" when none is hit, so that
  // a miss can be compared as a string too.
  std::string LinkAt(int x, int y) {
    Canvas canvas;
    std::unique_ptr<TUrlTarget> url;
    TFormControlObj* control = nullptr;
    std::string title;
    const int flags = run->LinkAt(canvas, x, y, url, control, title);
    return (flags & kLinkFound) && url ? url->Url : "-";
  }
  // Declared before the run, so the document inside the builder outlives the run and its picture.
  text_test::TextBuilder b;
  std::unique_ptr<TSection> run;
  TImageObj* image = nullptr;
  Bitmap bitmap{1, 1};
};

TEST(ImagePaint, LinkBorderInTheLinkColourUnlessBorderZero) {
  PictureRun framed({{SrcSy, "p.bmp"}}, true);
  TImageObj& img = *framed.image;
  EXPECT_TRUE(img.HasLinkBorder);
  // One pixel of border on each side is part of the object's size: 50 + 2 by 20 + 2.
  EXPECT_EQ(img.ObjWidth, 52);
  EXPECT_EQ(img.ObjHeight, 22);
  // PaintedX and PaintedY are the corner of the picture itself, so the outline starts one pixel
  // further out and ends at left + 51, top + 21.
  const int left = img.PaintedX - 1, top = img.PaintedY - 1;
  EXPECT_EQ(framed.bitmap.Pixel(left, top + 5), 0x0000FFu);           // outline, link colour (red)
  EXPECT_EQ(framed.bitmap.Pixel(left + 51, top + 21), 0x0000FFu);
  EXPECT_EQ(framed.bitmap.Pixel(left + 1, top + 1), 0x00FF00u);       // picture inside
  EXPECT_EQ(framed.bitmap.Pixel(left + 50, top + 20), 0x00FF00u);
  // Hits are tested inside the border, in the picture's own coordinates.
  EXPECT_EQ(framed.LinkAt(img.PaintedX + 49, img.PaintedY + 19), "m.htm");
  // Column 50 is the right border line, which is outside the picture's columns 0 to 49.
  EXPECT_EQ(framed.LinkAt(img.PaintedX + 50, img.PaintedY + 5), "-");

  PictureRun bare({{SrcSy, "p.bmp"}, {BorderSy, "0"}}, true);
  EXPECT_FALSE(bare.image->HasLinkBorder);
  EXPECT_EQ(bare.image->ObjWidth, 50);
  EXPECT_EQ(bare.bitmap.Pixel(bare.image->PaintedX, bare.image->PaintedY), 0x00FF00u);
  EXPECT_EQ(bare.LinkAt(bare.image->PaintedX + 49, bare.image->PaintedY + 19), "m.htm");

  PictureRun outside({{SrcSy, "p.bmp"}}, false);
  EXPECT_FALSE(outside.image->HasLinkBorder);
}

TEST(ImagePaint, ServerMapGetsThePointInThePicture) {
  PictureRun map({{SrcSy, "p.bmp"}, {IsMapSy, ""}, {BorderSy, "0"}, {WidthSy, "100"}}, true);
  // The point is given in displayed pixels, not scaled back to the 50 x 20 source. WIDTH 100 makes
  // the picture 40 high, so y = 34 still lies inside it.
  EXPECT_EQ(map.LinkAt(map.image->PaintedX + 12, map.image->PaintedY + 34), "m.htm?12,34");
}

TEST(ImagePaint, BrokenPictureBoxWithAltText) {
  PictureRun broken({{SrcSy, "missing"}, {AltSy, "Plan"}}, false);
  TImageObj& img = *broken.image;
  ASSERT_TRUE(img.IsBrokenPicture());
  const Bitmap& bmp = broken.bitmap;
  const int left = img.PaintedX, top = img.PaintedY;
  // Sunken frame: dark top-left edge, light bottom-right edge.
  EXPECT_EQ(bmp.Pixel(left, top + 10), platform::gfx::ColorToRGB(platform::gfx::SystemColor(platform::gfx::kColorBtnShadow)));
  EXPECT_NE(bmp.Pixel(left + img.ObjWidth - 1, top + 10), platform::gfx::ColorToRGB(platform::gfx::SystemColor(platform::gfx::kColorBtnShadow)));
  // The broken picture at inset 4 and the text right of it (x >= 24).
  const Bitmap& broken16 = BrokenImagePicture();
  bool picture = false, text = false;
  for (int y = top + 4; y < top + 4 + broken16.Height(); ++y)
    for (int x = left + 4; x < left + 4 + broken16.Width(); ++x) picture |= bmp.Pixel(x, y) != 0xFFFFFFu;
  // The limits leave out the frame on the right and at the bottom, so a pixel that is not white
  // here comes from the text and not from the box's edge.
  for (int y = top + 4; y < top + img.ObjHeight - 1; ++y)
    for (int x = left + 24; x < left + img.ObjWidth - 2; ++x) text |= bmp.Pixel(x, y) != 0xFFFFFFu;
  EXPECT_TRUE(picture);
  EXPECT_TRUE(text);
}

// --- animated pictures ----------------------------------------------------------------

struct GifDoc {
  explicit GifDoc(int frames, int transparent = -1) : data(tree_test::DiagonalGif(frames, transparent)) {
    doc.ImageCache = &cache;
    // Hands out a pointer to the fixture's own bytes, without a copy; data is declared before the
    // document and so outlives it.
    doc.OnImageRequest = [this](void*, const std::string&, const std::vector<std::uint8_t>*& stream) {
      stream = &data;
    };
  }
  std::unique_ptr<TImageObj> Image(std::initializer_list<TAttr> attributes) {
    auto image = std::make_unique<TImageObj>(&doc, *Attrs(attributes), 0);
    image->LayOutObject(&doc, canvas, nullptr, 300);
    return image;
  }
  std::vector<std::uint8_t> data;
  TStringBitmapList cache;
  TSectionList doc{nullptr};
  Canvas canvas;
};

TEST(ImageHover, ActiveTwoFrameGifShowsTheSecondFrameWhileHovered) {
  GifDoc g(2);
  auto image = g.Image({{SrcSy, "a.gif"}, {ActiveSy, ""}});
  ASSERT_NE(image->Image.Gif, nullptr);
  TGIFImage* gif = image->Image.Gif;
  EXPECT_TRUE(g.doc.AnimatedImages.empty());  // an active picture animates only on hover
  image->SetHover(TImageObj::THoverState::Over);
  // Frames are counted from 1: hovering shows frame 2, and leaving goes back to frame 1.
  EXPECT_EQ(gif->CurrentFrame, 2);
  image->SetHover(TImageObj::THoverState::Normal);
  EXPECT_EQ(gif->CurrentFrame, 1);
  // Not active: hover changes nothing.
  auto still = g.Image({{SrcSy, "a.gif"}});
  still->SetHover(TImageObj::THoverState::Over);
  EXPECT_EQ(still->HoverState, TImageObj::THoverState::Normal);
}

// Up to three frames are used as pictures for states, frame 2 for Over and frame 3 for Pressed.
// With four frames, hovering enters the picture in the document's list of animated pictures, and
// leaving takes it out again.
TEST(ImageHover, ThreeFramesShowTheSecondOrThirdAndLongerOnesPlay) {
  GifDoc three(3);
  auto image = three.Image({{SrcSy, "a.gif"}, {ActiveSy, ""}});
  image->SetHover(TImageObj::THoverState::Pressed);
  EXPECT_EQ(image->Image.Gif->CurrentFrame, 3);
  image->SetHover(TImageObj::THoverState::Over);
  EXPECT_EQ(image->Image.Gif->CurrentFrame, 2);
  GifDoc four(4);
  auto playing = four.Image({{SrcSy, "a.gif"}, {ActiveSy, ""}});
  playing->SetHover(TImageObj::THoverState::Over);
  EXPECT_EQ(four.doc.AnimatedImages.size(), 1u);
  playing->SetHover(TImageObj::THoverState::Normal);
  EXPECT_TRUE(four.doc.AnimatedImages.empty());
}

// Each object gets its own GIF copy with its own current frame, while the cache keeps a single
// entry and counts its users. Neither picture is active, so both are in the animation list from
// their layout on.
TEST(ImageHover, SameGifTwiceAnimatesApartAndFreeingReleasesOnlyTheCopies) {
  GifDoc g(2);
  {
    auto first = g.Image({{SrcSy, "a.gif"}});
    auto second = g.Image({{SrcSy, "a.gif"}});
    ASSERT_NE(first->Image.Gif, nullptr);
    ASSERT_NE(second->Image.Gif, nullptr);
    EXPECT_NE(first->Image.Gif, second->Image.Gif);
    ASSERT_EQ(g.cache.Count(), 1);
    EXPECT_EQ(g.cache.Objects(0)->Users, 2);
    first->Image.Gif->SelectFrame(2);
    EXPECT_EQ(second->Image.Gif->CurrentFrame, 1);
    EXPECT_EQ(g.doc.AnimatedImages.size(), 2u);
  }
  // Both objects are gone here and must have left the list, which would otherwise hold pointers to
  // freed pictures.
  EXPECT_TRUE(g.doc.AnimatedImages.empty());
  ASSERT_EQ(g.cache.Count(), 1);  // the cached picture stays, with no users
  EXPECT_EQ(g.cache.Objects(0)->Users, 0);
}

TEST(ImageDraw, HugeTransparentPicturePaintsOnlyWhatIsVisible) {
  // A GIF with one frame and one with two, so that the still and the animated picture are both
  // drawn.
  for (int frames : {1, 2}) {
    GifDoc g(frames, 0);
    auto image = g.Image({{SrcSy, "t.gif"}, {WidthSy, "30000"}, {HeightSy, "30000"}});
    EXPECT_EQ(image->DrawWidth, 30000);
    Bitmap target(60, 60);
    target.Fill(0xFFFFFF);
    // The picture's top-right quarter (15000 x 15000) is transparent.
    image->DrawImage(target.GetCanvas(), -14990, -14990);
    EXPECT_EQ(target.Pixel(5, 5), 0x0000FFu) << frames;
    EXPECT_EQ(target.Pixel(15, 5), 0xFFFFFFu) << frames;
  }
}

TEST(ImageObject, HandleIsClearedWhenThePictureGoes) {
  PictureDoc pd;
  auto image = pd.Image({{SrcSy, "p.bmp"}});
  // The handle outlives the object it points to: the object sets it to null when destroyed, so a
  // holder can test it instead of keeping a raw pointer.
  TImageHandle handle = image->Handle();
  EXPECT_EQ(*handle, image.get());
  image.reset();
  EXPECT_EQ(*handle, nullptr);
}

}  // namespace
