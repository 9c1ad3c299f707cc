#include "htmlview/util/id_names.h"

#include "platform/text/case.h"

int TChPosObj::AnchorTop() {
  if (!Document) return 0;
  int y = 0;
  int pos = Document->DocPosOfSource(SourcePos);
  return Document->CaretPointY(pos, y) ? y : 0;
}

bool TIDNameList::Find(std::string_view name, int& index) const {
  int low = 0;
  int high = Count() - 1;
  while (low <= high) {
    int mid = (low + high) / 2;
    int c = platform::text::AnsiCompareText(entries_[mid].name, name);
    if (c == 0) {
      index = mid;
      return true;
    }
    if (c < 0) low = mid + 1;
    else high = mid - 1;
  }
  index = low;
  return false;
}

TIDObject* TIDNameList::Lookup(std::string_view name) const {
  int index;
  return Find(name, index) ? entries_[index].object : nullptr;
}

void TIDNameList::FreeIfOwned(TIDObject* object) {
  if (dynamic_cast<TChPosObj*>(object)) delete object;
}

void TIDNameList::AddObject(std::string_view name, TIDObject* object) {
  int index;
  if (Find(name, index)) {
    TIDObject* old = entries_[index].object;
    entries_.erase(entries_.begin() + index);
    if (old != object) FreeIfOwned(old);
  }
  entries_.insert(entries_.begin() + index, Entry{std::string(name), object});
}

void TIDNameList::AddTextAnchor(std::string_view name, int sourcePos) {
  AddObject(name, new TChPosObj(Document, sourcePos));
}

void TIDNameList::Clear() {
  std::vector<Entry> entries;
  entries.swap(entries_);
  for (auto& entry : entries) FreeIfOwned(entry.object);
}

void TIDNameList::RemoveObject(const TIDObject* object) {
  for (std::size_t i = entries_.size(); i-- > 0;)
    if (entries_[i].object == object) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
}
