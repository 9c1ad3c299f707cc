/*
 * Keeps decoded pictures under their names in a vector sorted without regard to case, so that
 * lookups are binary searches. Users and Age on each entry decide its fate: AddObject and UseImage
 * add a user, ReleaseImage takes one away, and SetMaxAge, AgeAndPurge and MakeRoom free only
 * entries without users. An index holds only until the next insertion or removal, as both shift
 * the entries behind it.
 */
#include "htmlview/images/image_cache.h"

#include <algorithm>

#include "htmlview/images/picture_budget.h"

#include "platform/text/case.h"

TBitmapItem::TBitmapItem(std::unique_ptr<platform::gfx::Bitmap> picture, std::unique_ptr<platform::gfx::Bitmap> mask,
                         TTranspKind transpKind)
    : TranspKind(transpKind), Bitmap(std::move(picture)), Mask(std::move(mask)) {}

TBitmapItem::TBitmapItem(std::unique_ptr<TGIFImage> picture, std::unique_ptr<platform::gfx::Bitmap> mask,
                         TTranspKind transpKind)
    : TranspKind(transpKind), Gif(std::move(picture)), Mask(std::move(mask)) {}

std::string ImageCacheKey(std::string_view name) {
  // Bytes up to the space count as blank, control characters included; the unsigned cast keeps
  // bytes above 127 from comparing as negative and being trimmed.
  std::size_t first = 0, last = name.size();
  while (first < last && static_cast<unsigned char>(name[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(name[last - 1]) <= ' ') --last;
  return platform::text::AnsiUpperCase(name.substr(first, last - first));
}

namespace {

bool KeyLess(const std::pair<std::string, std::unique_ptr<TBitmapItem>>& entry, std::string_view key) {
  return platform::text::AnsiCompareText(entry.first, key) < 0;
}

}  // namespace

int TStringBitmapList::IndexOf(std::string_view key) const {
  auto it = std::lower_bound(items_.begin(), items_.end(), key, KeyLess);
  if (it == items_.end() || platform::text::AnsiCompareText(it->first, key) != 0) return -1;
  return static_cast<int>(it - items_.begin());
}

int TStringBitmapList::AddObject(std::string_view key, std::unique_ptr<TBitmapItem>& item) {
  auto it = std::lower_bound(items_.begin(), items_.end(), key, KeyLess);
  if (it != items_.end() && platform::text::AnsiCompareText(it->first, key) == 0) return -1;
  // A null item is stored too, just without a user; the other methods skip such entries.
  if (item) ++item->Users;
  it = items_.emplace(it, std::string(key), std::move(item));
  return static_cast<int>(it - items_.begin());
}

TPictureRef TStringBitmapList::UseImage(int index) {
  TBitmapItem* item = Objects(index);
  if (!item) return {};
  item->Age = 0;
  ++item->Users;
  return item->Picture();
}

void TStringBitmapList::ReleaseImage(std::string_view key) {
  const int index = IndexOf(ImageCacheKey(key));
  if (index >= 0 && Objects(index)) --Objects(index)->Users;
}

void TStringBitmapList::Delete(std::size_t index) {
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TStringBitmapList::SetMaxAge(int limit) {
  // Runs backwards so that a removal shifts only entries already visited.
  for (std::size_t i = items_.size(); i-- > 0;) {
    const TBitmapItem* item = items_[i].second.get();
    if (item && item->Age > limit && item->Users <= 0) Delete(i);
  }
  MaxAge = limit;
}

void TStringBitmapList::AgeAndPurge() {
  for (std::size_t i = items_.size(); i-- > 0;) {
    TBitmapItem* item = items_[i].second.get();
    if (!item) continue;
    // Entries in use age too. With MaxAge 4, an unused entry at age 0 outlasts four calls and goes
    // on the fifth, when its age reaches 5.
    ++item->Age;
    if (item->Age > MaxAge && item->Users < 1) Delete(i);
  }
}

void TStringBitmapList::Clear() { items_.clear(); }

std::size_t TBitmapItem::Bytes() const {
  std::size_t bytes = Mask ? PictureBytes(*Mask) : 0;
  if (Bitmap) bytes += PictureBytes(*Bitmap);
  if (Gif) bytes += PictureBytes(*Gif);
  return bytes;
}

std::size_t TStringBitmapList::Bytes() const {
  std::size_t bytes = 0;
  for (const auto& [key, item] : items_)
    if (item) bytes += item->Bytes();
  return bytes;
}

void TStringBitmapList::MakeRoom(std::size_t incoming, std::size_t limit) {
  std::size_t held = Bytes();
  while (held + incoming > limit) {
    // The unused entry that has gone longest without use.
    std::size_t oldest = items_.size();
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const TBitmapItem* item = items_[i].second.get();
      // Of equal ages the first in key order goes, as only a greater age replaces the choice.
      if (item && item->Users <= 0 && (oldest == items_.size() || item->Age > items_[oldest].second->Age)) oldest = i;
    }
    // Every entry left is in use or null, so the new picture may still not fit.
    if (oldest == items_.size()) return;
    held -= items_[oldest].second->Bytes();
    Delete(oldest);
  }
}
