#include "htmlview/util/id_names.h"

#include <algorithm>

#include "platform/text/case.h"

int TChPosObj::AnchorTop() {
  if (!Document) return 0;
  int y = 0;
  int pos = Document->DocPosOfSource(SourcePos);
  return Document->CaretPointY(pos, y) ? y : 0;
}

TIDObject* TIDNameList::Lookup(std::string_view name) const {
  Settle();
  auto it = entries_.find(platform::text::AnsiLowerCase(name));
  return it == entries_.end() ? nullptr : it->second.object;
}

void TIDNameList::AddObject(std::string_view name, TIDObject* object) {
  Add(name, object, dynamic_cast<TChPosObj*>(object) != nullptr);
}

void TIDNameList::AddTextAnchor(std::string_view name, int sourcePos) {
  Settle();
  held_.name.assign(name);
  held_.key = platform::text::AnsiLowerCase(name);
  held_.sourcePos = sourcePos;
  held_.held = true;
}

void TIDNameList::Settle() const {
  if (!held_.held) return;
  held_.held = false;
  // An owned entry changes only entries_ and the sorted order, both mutable.
  const_cast<TIDNameList*>(this)->Add(held_.name, new TChPosObj(Document, held_.sourcePos), true);
}

void TIDNameList::Add(std::string_view name, TIDObject* object, bool owned) {
  std::string key = platform::text::AnsiLowerCase(name);
  // The text anchor held back would be replaced at once: it is dropped.
  if (held_.held && held_.key == key) held_.held = false;
  Settle();
  sortedValid_ = false;
  if (auto it = entries_.find(key); it != entries_.end()) {
    Entry& entry = it->second;
    TIDObject* old = entry.object;
    const bool oldOwned = entry.owned;
    entry.name.assign(name);
    entry.object = object;
    entry.owned = owned;
    if (old != object && oldOwned) delete old;
  } else {
    entries_.emplace(key, Entry{std::string(name), object, owned});
  }
  if (!owned) namesOf_.emplace(object, std::move(key));
}

void TIDNameList::Clear() {
  held_.held = false;
  Entries entries;
  entries.swap(entries_);
  namesOf_.clear();
  sorted_.clear();
  sortedValid_ = false;
  for (auto& [key, entry] : entries)
    if (entry.owned) delete entry.object;
}

void TIDNameList::RemoveObject(const TIDObject* object) {
  Settle();
  auto [first, last] = namesOf_.equal_range(object);
  if (first == last) return;
  for (auto at = first; at != last; ++at)
    if (auto it = entries_.find(at->second); it != entries_.end() && it->second.object == object) {
      entries_.erase(it);
      sortedValid_ = false;
    }
  namesOf_.erase(first, last);
}

const std::vector<const TIDNameList::Entries::value_type*>& TIDNameList::Sorted() const {
  Settle();
  if (!sortedValid_) {
    sorted_.clear();
    for (const auto& entry : entries_) sorted_.push_back(&entry);
    std::sort(sorted_.begin(), sorted_.end(), [](const auto* a, const auto* b) {
      return platform::text::AnsiCompareText(a->second.name, b->second.name) < 0;
    });
    sortedValid_ = true;
  }
  return sorted_;
}
