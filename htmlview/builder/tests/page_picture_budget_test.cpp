// Pictures of built pages within the document's budget of decoded pixels:
// pictures past it show as broken, a picture counts once however often the
// page shows it, and a large picture drawn small is drawn from one scaled
// copy per size.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "htmlview/builder/builder.h"
#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/images/image_cache.h"
#include "htmlview/objects/image_object.h"
#include "htmlview/text/text_section.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "pictures/tests/support/gif_writer.h"
#include "pictures/tests/support/png_writer.h"
#include "platform/files/files.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/pixel_buffer.h"

using namespace build_test;
namespace gfx = platform::gfx;

namespace {

// A page whose pictures are made by the test: name -> width x height of
// one colour per name.
struct PicturePage {
  PicturePage(const std::string& html, std::map<std::string, std::pair<int, int>> sizes, std::size_t budget)
      : doc(NewDocument()) {
    doc->ImageCache = &cache;
    doc->PictureBudget = std::make_shared<TPictureBudget>(budget);
    doc->OnBitmapRequest = [sizes, this](void*, const std::string& name, std::unique_ptr<gfx::Bitmap>& bitmap, int&) {
      auto it = sizes.find(name);
      if (it == sizes.end()) return;
      ++requests;
      bitmap = std::make_unique<gfx::Bitmap>(it->second.first, it->second.second);
      for (int y = 0; y < bitmap->Height(); ++y)
        for (int x = 0; x < bitmap->Width(); ++x) bitmap->SetPixel(x, y, gfx::MakeColor(x % 256, y % 256, 99));
    };
    ParseHtmlDocument(html, *doc, nullptr, nullptr, nullptr, nullptr);
    LayOut(600);
  }
  void LayOut(int width) {
    tree_test::LayOutDocument(*doc, width);
    shown = tree_test::PaintDocument(*doc, width, 400);
  }
  std::vector<TImageObj*> Images() const { return build_test::Images(*doc); }
  TBitmapItem* Cached(const std::string& name) const {
    const int index = cache.IndexOf(ImageCacheKey(name));
    return index >= 0 ? cache.Objects(index) : nullptr;
  }
  TStringBitmapList cache;
  std::unique_ptr<TSectionList> doc;
  gfx::Bitmap shown{1, 1};
  int requests = 0;
};

// Three pictures of 4000 bytes each in a budget of 9000: the third shows as
// broken with its ALT text; the first shown twice counts once; freeing
// the pictures gives the budget back.
TEST(PagePictureBudget, PicturesPastTheBudgetShowAsBroken) {
  PicturePage page("<p><img src=a alt=A> <img src=b alt=B> <img src=a alt=A2> <img src=c alt=Third>",
                   {{"a", {50, 20}}, {"b", {50, 20}}, {"c", {50, 20}}}, 9000);
  const std::vector<TImageObj*> images = page.Images();
  ASSERT_EQ(images.size(), 4u);
  EXPECT_FALSE(images[0]->IsBrokenPicture());
  EXPECT_FALSE(images[1]->IsBrokenPicture());
  EXPECT_FALSE(images[2]->IsBrokenPicture());
  EXPECT_TRUE(images[3]->IsBrokenPicture());
  EXPECT_GE(images[3]->ObjWidth, 24 + 2);  // the box holds the placeholder and the ALT text
  EXPECT_EQ(page.doc->PictureBudget->Used(), 8000u);
  // The cache keeps no user for the picture it could not show.
  ASSERT_NE(page.Cached("c"), nullptr);
  EXPECT_EQ(page.Cached("c")->Users, 0);
  EXPECT_EQ(page.Cached("a")->Users, 2);

  page.doc->ResetContent();
  EXPECT_EQ(page.doc->PictureBudget->Used(), 0u);
  EXPECT_EQ(page.Cached("a")->Users, 0);
}

// A picture whose header tells a size past the budget is never decoded;
// one that fits may come in, and unused cached pictures make room for it.
TEST(PagePictureBudget, HeadersPastTheBudgetAreNotDecoded) {
  PicturePage page("<p>x", {}, 100000);
  auto png = [](int width, int height) {
    pictures::testing::PngParts parts;
    parts.width = width;
    parts.height = height;
    parts.colorType = 2;
    return pictures::testing::MakePng(parts);
  };
  EXPECT_FALSE(page.doc->PictureMayBeDecoded(png(200, 200)));  // 160,000 bytes
  auto old = std::make_unique<TBitmapItem>(std::make_unique<gfx::Bitmap>(150, 100), nullptr, TTranspKind::None);
  page.cache.AddObject("OLD", old);
  page.cache.Objects(0)->Users = 0;  // no page shows it any more
  EXPECT_TRUE(page.doc->PictureMayBeDecoded(png(100, 100)));  // 30,000 bytes: room enough
  EXPECT_EQ(page.cache.Count(), 1);
  EXPECT_TRUE(page.doc->PictureMayBeDecoded(png(150, 150)));  // 67,500 bytes
  EXPECT_EQ(page.cache.Count(), 0);  // the unused 60,000 made room
}

// A GIF of a 1500 x 1000 screen with one pixel of data: its strip takes
// 4,500,000 bytes however little data it has.
pictures::testing::Bytes LargeScreenGif() {
  pictures::testing::GifParts p;
  p.width = 1500;
  p.height = 1000;
  pictures::testing::GifFrame frame;
  frame.pixels = {1};
  frame.minCodeSize = 2;
  p.frames.push_back(frame);
  return pictures::testing::MakeGif(p);
}

// GIFs are held to the budget as every other picture is: one whose screen
// would take the document past its budget is turned away before it is
// decoded, read from a file or handed over by the image request, and a still
// GIF becomes its picture without copies. The decoded pixels the page ever
// holds stay within the budget.
TEST(PagePictureBudget, GifsPastTheBudgetAreNotDecoded) {
  namespace fs = std::filesystem;
  const pictures::testing::Bytes gif = LargeScreenGif();
  const fs::path folder = fs::temp_directory_path() / ("gif_budget_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  for (int i = 1; i <= 5; ++i)
    std::ofstream(folder / ("g" + std::to_string(i) + ".gif"), std::ios::binary)
        .write(reinterpret_cast<const char*>(gif.data()), static_cast<std::streamsize>(gif.size()));
  const fs::path oldRoot = platform::files::CatalogRoot();
  platform::files::SetCatalogRoot(folder);
  const std::string html = "<p><img src=g1.gif> <img src=g2.gif> <img src=g3.gif> <img src=g4.gif> <img src=g5.gif>";
  for (bool fromFiles : {true, false}) {
    SCOPED_TRACE(fromFiles ? "files" : "image requests");
    constexpr std::size_t kBudget = 10'000'000;
    const std::size_t before = gfx::PixelBuffer::LiveBytes();
    gfx::PixelBuffer::ResetPeakBytes();
    {
      TStringBitmapList cache;
      std::unique_ptr<TSectionList> doc = NewDocument();
      doc->ImageCache = &cache;
      doc->PictureBudget = std::make_shared<TPictureBudget>(kBudget);
      int requests = 0;
      if (!fromFiles) {
        doc->OnImageRequest = [&](void*, const std::string&, const std::vector<std::uint8_t>*& stream) {
          ++requests;
          stream = &gif;
        };
      }
      ParseHtmlDocument(html, *doc, nullptr, nullptr, nullptr, nullptr);
      tree_test::LayOutDocument(*doc, 600);
      const std::vector<TImageObj*> images = build_test::Images(*doc);
      ASSERT_EQ(images.size(), 5u);
      for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(images[i]->IsBrokenPicture(), i >= 2) << i;
      EXPECT_EQ(doc->PictureBudget->Used(), 2u * 4'500'000);
      EXPECT_EQ(cache.Count(), 2);  // the others were never decoded
      EXPECT_EQ(requests, fromFiles ? 0 : 5);
      EXPECT_LE(gfx::PixelBuffer::PeakBytes() - before, kBudget);
    }
  }
  platform::files::SetCatalogRoot(oldRoot);
  fs::remove_all(folder);
}

// The default budget of a document is 512 MB of decoded pixels: device
// bitmaps of 8000 x 8000, 8000 x 8000 and 3036 x 2048 pixels (four bytes
// each, 536,870,912 bytes in all) fill it to the byte, and one pixel more
// shows as broken. (Their pixels are never touched, so the test holds none
// of that memory.)
TEST(PagePictureBudget, TheDefaultBudgetHolds512MegabytesOfPixels) {
  TStringBitmapList cache;
  std::unique_ptr<TSectionList> doc = NewDocument();
  doc->ImageCache = &cache;
  const std::map<std::string, std::pair<int, int>> sizes = {
      {"a", {8000, 8000}}, {"b", {8000, 8000}}, {"c", {3036, 2048}}, {"d", {1, 1}}};
  doc->OnBitmapRequest = [&](void*, const std::string& name, std::unique_ptr<gfx::Bitmap>& bitmap, int&) {
    const auto& [w, h] = sizes.at(name);
    bitmap = std::make_unique<gfx::Bitmap>(w, h);
  };
  ParseHtmlDocument("<p><img src=a> <img src=b> <img src=c> <img src=d alt=D>", *doc, nullptr, nullptr, nullptr,
                    nullptr);
  tree_test::LayOutDocument(*doc, 600);
  const std::vector<TImageObj*> images = build_test::Images(*doc);
  ASSERT_EQ(images.size(), 4u);
  EXPECT_FALSE(images[0]->IsBrokenPicture());
  EXPECT_FALSE(images[1]->IsBrokenPicture());
  EXPECT_FALSE(images[2]->IsBrokenPicture());
  EXPECT_TRUE(images[3]->IsBrokenPicture());
  EXPECT_EQ(doc->PictureBudget->Used(), std::size_t{512} << 20);
}

// Drawn smaller than it is, a picture is drawn from a copy at that size,
// made once and shared by every picture of that size; it draws what
// stretching the picture drew.
TEST(PagePictureBudget, LargePicturesDrawnSmallShareScaledCopies) {
  PicturePage page("<p><img src=big width=40 height=30> <img src=big width=40 height=30> "
                   "<img src=big width=80 height=60> <img src=big width=50%>",
                   {{"big", {400, 300}}}, 10'000'000);
  const std::vector<TImageObj*> images = page.Images();
  ASSERT_EQ(images.size(), 4u);
  TBitmapItem* item = page.Cached("big");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(page.requests, 1);
  EXPECT_EQ(item->Scaled.Count(), 3u);  // 40 x 30, 80 x 60 and half the width
  EXPECT_EQ(page.doc->PictureBudget->Used(), 480000u + 4800 + 19200 + 4u * images[3]->DrawWidth * images[3]->DrawHeight);
  for (const TImageObj* image : {images[0], images[2]}) {
    gfx::Bitmap expected(image->DrawWidth, image->DrawHeight);
    expected.GetCanvas().SetStretchBltMode(gfx::StretchMode::ColorOnColor);
    expected.GetCanvas().StretchBlt(0, 0, image->DrawWidth, image->DrawHeight, *item->Bitmap, 0, 0, 400, 300,
                                    gfx::RasterOp::SrcCopy);
    for (int y = 0; y < image->DrawHeight; ++y)
      for (int x = 0; x < image->DrawWidth; ++x)
        ASSERT_EQ(page.shown.Pixel(image->PaintedX + x, image->PaintedY + y), expected.Pixel(x, y)) << x << "," << y;
  }
  // A new width: the percentage picture gives its old copy back.
  const int wide = images[3]->DrawWidth;
  page.LayOut(500);
  EXPECT_EQ(images[3]->DrawWidth, wide - 50);
  EXPECT_EQ(item->Scaled.Count(), 3u);
}

// An animation drawn smaller than it is steps at the cost of its drawn size:
// its frames are scaled once, its whole strip at that size, held within the
// budget; a step then reads only the drawn pixels of each picture (not the
// whole frame), and draws what stretching the frame drew.
TEST(PagePictureBudget, AnimationsDrawnSmallStepAtTheirDrawnSize) {
  constexpr int kSide = 400, kFrames = 4, kDrawn = 40;
  pictures::testing::GifParts parts;
  parts.width = parts.height = kSide;
  parts.globalTable = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
  for (int i = 0; i < kFrames; ++i) {
    pictures::testing::GifFrame frame;
    frame.width = frame.height = kSide;
    frame.minCodeSize = 2;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) frame.pixels.push_back(static_cast<std::uint8_t>((x / 7 + y / 11 + i) % 4));
    frame.graphicControl = true;
    frame.delay = 10;
    parts.frames.push_back(frame);
  }
  const pictures::testing::Bytes gif = pictures::testing::MakeGif(parts);
  TStringBitmapList cache;
  std::unique_ptr<TSectionList> doc = NewDocument();
  doc->ImageCache = &cache;
  doc->OnImageRequest = [&](void*, const std::string&, const std::vector<std::uint8_t>*& stream) { stream = &gif; };
  ParseHtmlDocument("<p><img src=a width=40 height=40> <img src=b width=40 height=40> "
                    "<img src=c width=40 height=40> <img src=d width=40 height=40>",
                    *doc, nullptr, nullptr, nullptr, nullptr);
  tree_test::LayOutDocument(*doc, 600);
  const std::vector<TImageObj*> images = build_test::Images(*doc);
  ASSERT_EQ(images.size(), 4u);
  const std::size_t strips = 4u * (gfx::RowSize(kSide * kFrames, 24) * kSide);
  EXPECT_EQ(doc->PictureBudget->Used(), strips + 4u * (4u * kDrawn * kFrames * kDrawn));
  tree_test::PaintDocument(*doc, 600, 400);
  for (TImageObj* image : images) {
    ASSERT_NE(image->Image.Gif, nullptr);
    image->Image.Gif->SelectFrame(3);
  }
  const std::uint64_t before = gfx::Canvas::BitmapPixelsRead();
  const gfx::Bitmap shown = tree_test::PaintDocument(*doc, 600, 400);
  EXPECT_LE(gfx::Canvas::BitmapPixelsRead() - before, 4u * kDrawn * kDrawn);
  const ThtBitmap& strip = *images[0]->Image.Gif->FrameStrip;
  gfx::Bitmap expected(kDrawn, kDrawn);
  expected.GetCanvas().SetStretchBltMode(gfx::StretchMode::ColorOnColor);
  expected.GetCanvas().StretchBlt(0, 0, kDrawn, kDrawn, strip, 2 * kSide, 0, kSide, kSide, gfx::RasterOp::SrcCopy);
  for (const TImageObj* image : images)
    for (int y = 0; y < kDrawn; ++y)
      for (int x = 0; x < kDrawn; ++x)
        ASSERT_EQ(shown.Pixel(image->PaintedX + x, image->PaintedY + y), expected.Pixel(x, y)) << x << "," << y;
}

}  // namespace
