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
  auto it = entries_.find(platform::text::AnsiLowerCase(name));
  return it == entries_.end() ? nullptr : it->second.object;
}

void TIDNameList::FreeIfOwned(TIDObject* object) {
  if (dynamic_cast<TChPosObj*>(object)) delete object;
}

void TIDNameList::AddObject(std::string_view name, TIDObject* object) {
  std::string key = platform::text::AnsiLowerCase(name);
  sortedValid_ = false;
  if (auto it = entries_.find(key); it != entries_.end()) {
    TIDObject* old = it->second.object;
    it->second = Entry{std::string(name), object};
    if (old != object && dynamic_cast<TChPosObj*>(old)) {
      namesOf_.erase(old);  // a text anchor has its one name
      delete old;
    }
  } else {
    entries_.emplace(key, Entry{std::string(name), object});
  }
  namesOf_[object].push_back(std::move(key));
}

void TIDNameList::AddTextAnchor(std::string_view name, int sourcePos) {
  AddObject(name, new TChPosObj(Document, sourcePos));
}

void TIDNameList::Clear() {
  Entries entries;
  entries.swap(entries_);
  namesOf_.clear();
  sorted_.clear();
  sortedValid_ = false;
  for (auto& [key, entry] : entries) FreeIfOwned(entry.object);
}

void TIDNameList::RemoveObject(const TIDObject* object) {
  auto names = namesOf_.find(object);
  if (names == namesOf_.end()) return;
  for (const std::string& key : names->second)
    if (auto it = entries_.find(key); it != entries_.end() && it->second.object == object) {
      entries_.erase(it);
      sortedValid_ = false;
    }
  namesOf_.erase(names);
}

const std::vector<const TIDNameList::Entries::value_type*>& TIDNameList::Sorted() const {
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
