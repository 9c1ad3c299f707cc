/*
 * Checks the cache that shares decoded pictures between users under a normalised name. AddObject
 * takes over an item and counts its first user, UseImage adds one and ReleaseImage removes one.
 * AgeAndPurge stands for one page load and frees entries that have no users and have grown too old
 * for MaxAge.
 */
#include "htmlview/images/image_cache.h"

#include <gtest/gtest.h>

namespace gfx = platform::gfx;

namespace {

std::unique_ptr<TBitmapItem> Item() {
  return std::make_unique<TBitmapItem>(std::make_unique<gfx::Bitmap>(2, 2), nullptr, TTranspKind::None);
}

TEST(ImageCache, KeysAreTrimmedAndUpperCased) {
  EXPECT_EQ(ImageCacheKey("  pics/Logo.gif\t"), "PICS/LOGO.GIF");
  EXPECT_EQ(ImageCacheKey("\xE0\xE1.png"), "\xC0\xC1.PNG");  // Cyrillic in code page 1251
  EXPECT_EQ(ImageCacheKey(" "), "");
}

TEST(ImageCache, AddUseAndRelease) {
  TStringBitmapList cache;
  auto item = Item();
  TBitmapItem* raw = item.get();
  EXPECT_EQ(cache.AddObject("B.GIF", item), 0);
  EXPECT_EQ(item, nullptr);
  EXPECT_EQ(raw->Users, 1);
  auto other = Item();
  EXPECT_EQ(cache.AddObject("A.GIF", other), 0);  // sorted
  auto duplicate = Item();
  // The same name in another case is a duplicate. A refused item stays in the caller's pointer,
  // while an accepted one is moved out of it.
  EXPECT_EQ(cache.AddObject("b.gif", duplicate), -1);
  EXPECT_NE(duplicate, nullptr);  // still the caller's

  // A.GIF sorted in front of B.GIF and moved it from 0 to 1, so an index is good only until the
  // next insertion.
  const int index = cache.IndexOf("B.GIF");
  ASSERT_EQ(index, 1);
  raw->Age = 3;
  const TPictureRef picture = cache.UseImage(index);
  EXPECT_EQ(picture.Bitmap, raw->Bitmap.get());
  EXPECT_EQ(raw->Age, 0);
  EXPECT_EQ(raw->Users, 2);

  cache.ReleaseImage("  b.gif ");
  EXPECT_EQ(raw->Users, 1);
  cache.ReleaseImage("unknown.gif");
  EXPECT_EQ(cache.Count(), 2);
}

TEST(ImageCache, AgeingWithMaxAgeTwo) {
  TStringBitmapList cache;
  cache.MaxAge = 2;
  auto unused = Item();
  auto used = Item();
  cache.AddObject("UNUSED", unused);
  cache.AddObject("USED", used);
  // This gives back the user AddObject counted; USED keeps its own and so outlives the passes
  // below.
  cache.ReleaseImage("UNUSED");
  cache.AgeAndPurge();
  cache.AgeAndPurge();
  EXPECT_EQ(cache.Count(), 2);  // survives two loads
  cache.AgeAndPurge();
  EXPECT_EQ(cache.Count(), 1);  // freed on the third
  EXPECT_EQ(cache.IndexOf("USED"), 0);
  for (int i = 0; i < 10; ++i) cache.AgeAndPurge();
  EXPECT_EQ(cache.Count(), 1);  // entries in use never age out

  // Lowering the limit frees unused entries older than it at once.
  cache.ReleaseImage("USED");
  // USED has been through 13 passes since it was added, and ageing went on while it was in use.
  // That is within a limit of 20 but beyond 5.
  cache.SetMaxAge(20);
  EXPECT_EQ(cache.Count(), 1);
  cache.SetMaxAge(5);
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(cache.MaxAge, 5);
}

TEST(ImageCache, MaxAgeZeroFreesAtTheNextLoad) {
  TStringBitmapList cache;
  cache.MaxAge = 0;
  auto item = Item();
  cache.AddObject("X", item);
  cache.ReleaseImage("X");
  cache.AgeAndPurge();
  EXPECT_EQ(cache.Count(), 0);
}

TEST(ImageCache, HoldsAnimatedPictures) {
  TStringBitmapList cache;
  auto gif = std::make_unique<TGIFImage>();
  TGIFImage* raw = gif.get();
  auto item = std::make_unique<TBitmapItem>(std::move(gif), nullptr, TTranspKind::None);
  cache.AddObject("A.GIF", item);
  EXPECT_EQ(cache.UseImage(0).Gif, raw);
  EXPECT_EQ(cache.UseImage(0).Bitmap, nullptr);
  // Three users are still counted here, one from AddObject and two from UseImage; Clear empties
  // the list regardless.
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0);
}

}  // namespace
