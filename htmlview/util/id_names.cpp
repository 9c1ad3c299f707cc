#include "htmlview/util/id_names.h"

#include <algorithm>

#include "platform/text/case.h"

int TChPosObj::AnchorTop() {
  if (!Document) return 0;
  int y = 0;
  int pos = Document->DocPosOfSource(SourcePos);
  return Document->CaretPointY(pos, y) ? y : 0;
}

namespace {

bool NameLess(std::string_view a, std::string_view b) { return platform::text::AnsiCompareText(a, b) < 0; }

}  // namespace

bool TIDNameList::Find(std::string_view name, int& index) const {
  Settle();
  int low = 0;
  int high = static_cast<int>(entries_.size()) - 1;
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

TIDObject* TIDNameList::ObjectOf(Entry& entry) const {
  if (entry.owned && !entry.object) entry.object = new TChPosObj(Document, entry.sourcePos);
  return entry.object;
}

TIDObject* TIDNameList::Lookup(std::string_view name) const {
  int index;
  return Find(name, index) ? ObjectOf(entries_[index]) : nullptr;
}

TIDObject* TIDNameList::Objects(int index) const {
  Settle();
  return ObjectOf(entries_[index]);
}

void TIDNameList::Replaced(const Entry& entry, const TIDObject* by) {
  if (entry.owned && entry.object != by) delete entry.object;
}

void TIDNameList::AddObject(std::string_view name, TIDObject* object) {
  pending_.push_back(Entry{std::string(name), object, 0, false});
}

void TIDNameList::AddTextAnchor(std::string_view name, int sourcePos) {
  pending_.push_back(Entry{std::string(name), nullptr, sourcePos, true});
}

// As if each pending name had replaced, in its turn, the object its name
// had before: of a name registered again, every object but the last is
// let go. The pending names are sorted by their lower-case form, which
// orders them as the case-blind comparison does, made once for each.
void TIDNameList::Settle() const {
  if (pending_.empty()) return;
  std::vector<Entry> pending;
  pending.swap(pending_);
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(pending.size());
  for (std::size_t k = 0; k < pending.size(); ++k) keys.emplace_back(platform::text::AnsiLowerCase(pending[k].name), k);
  std::sort(keys.begin(), keys.end());  // equal names in the order they came
  std::vector<Entry> merged;
  merged.reserve(entries_.size() + pending.size());
  std::size_t i = 0;
  for (std::size_t j = 0; j < keys.size();) {
    const Entry& first = pending[keys[j].second];
    while (i < entries_.size() && NameLess(entries_[i].name, first.name)) merged.push_back(std::move(entries_[i++]));
    const Entry* previous = nullptr;
    if (i < entries_.size() && !NameLess(first.name, entries_[i].name)) previous = &entries_[i++];
    const std::string& key = keys[j].first;
    for (; j < keys.size() && keys[j].first == key; ++j) {
      const Entry& next = pending[keys[j].second];
      if (previous) Replaced(*previous, next.object);
      previous = &next;
    }
    merged.push_back(std::move(pending[keys[j - 1].second]));
  }
  while (i < entries_.size()) merged.push_back(std::move(entries_[i++]));
  entries_.swap(merged);
}

void TIDNameList::Clear() {
  Settle();
  std::vector<Entry> entries;
  entries.swap(entries_);
  for (const Entry& entry : entries)
    if (entry.owned) delete entry.object;
}

void TIDNameList::RemoveObject(const TIDObject* object) {
  // An object registered since the last read may have replaced another
  // under its name: that replacement is made first, as it was made before.
  for (const Entry& entry : pending_)
    if (entry.object == object) {
      Settle();
      break;
    }
  if (!object) return;
  std::erase_if(entries_, [object](const Entry& entry) { return entry.object == object; });
}
