#pragma once
// The picture cache of a viewer: from picture name to a decoded picture with
// its mask, its number of users and its age in page loads.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "htmlview/images/picture_budget.h"
#include "htmlview/images/picture_kinds.h"
#include "htmlview/images/scaled_copies.h"
#include "pictures/animated_gif.h"
#include "platform/gfx/bitmap.h"

// What a cache entry holds: a bitmap or an animated GIF picture.
struct TPictureRef {
  platform::gfx::Bitmap* Bitmap = nullptr;
  TGIFImage* Gif = nullptr;
  bool Empty() const { return !Bitmap && !Gif; }
};

class TBitmapItem {
 public:
  // The kind of the mask; None when there is no mask.
  TBitmapItem(std::unique_ptr<platform::gfx::Bitmap> picture, std::unique_ptr<platform::gfx::Bitmap> mask,
              TTranspKind transpKind);
  TBitmapItem(std::unique_ptr<TGIFImage> picture, std::unique_ptr<platform::gfx::Bitmap> mask,
              TTranspKind transpKind);

  TPictureRef Picture() const { return TPictureRef{Bitmap.get(), Gif.get()}; }
  // The decoded pixels the entry holds (its picture and mask).
  std::size_t Bytes() const;

  int Age = 0;
  int Users = 0;
  TTranspKind TranspKind = TTranspKind::None;
  std::unique_ptr<platform::gfx::Bitmap> Bitmap;
  std::unique_ptr<TGIFImage> Gif;
  std::unique_ptr<platform::gfx::Bitmap> Mask;
  // The picture at the smaller sizes it is drawn at.
  TScaledCopies Scaled;
};

// The key under which a picture name is cached: trimmed and upper-cased.
std::string ImageCacheKey(std::string_view name);

class TStringBitmapList {
 public:
  TStringBitmapList() = default;
  TStringBitmapList(const TStringBitmapList&) = delete;
  TStringBitmapList& operator=(const TStringBitmapList&) = delete;
  ~TStringBitmapList() { Clear(); }

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Strings(int index) const { return items_[static_cast<std::size_t>(index)].first; }
  TBitmapItem* Objects(int index) const { return items_[static_cast<std::size_t>(index)].second.get(); }
  // Index of a key (compared without regard to case), or -1.
  int IndexOf(std::string_view key) const;

  // Adds the entry and counts the adder as its first user. When the key is
  // already present nothing is added, -1 comes back and `item` stays the
  // caller's.
  int AddObject(std::string_view key, std::unique_ptr<TBitmapItem>& item);
  // Age 0, one user more; gives the entry's picture.
  TPictureRef UseImage(int index);
  // One user less for the entry of the (normalised) key, if present.
  void ReleaseImage(std::string_view key);
  // Frees every unused entry older than the limit, then sets MaxAge.
  void SetMaxAge(int limit);
  // Ages every entry by one load; unused entries beyond MaxAge are freed.
  void AgeAndPurge();
  // The decoded pixels the entries hold.
  std::size_t Bytes() const;
  // Before a picture of `incoming` bytes is decoded: when it would take the
  // cache past `limit`, unused entries go, the oldest first, until it fits
  // (or none is left to free).
  void MakeRoom(std::size_t incoming, std::size_t limit);
  void Clear();

  int MaxAge = 4;
  // The decoded pixels that the documents of every viewer sharing this cache
  // hold: one limit for them all, as their pictures are one set.
  const std::shared_ptr<TPictureBudget> Budget = std::make_shared<TPictureBudget>();

 private:
  void Delete(std::size_t index);
  std::vector<std::pair<std::string, std::unique_ptr<TBitmapItem>>> items_;
};
