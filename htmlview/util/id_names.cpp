#include "htmlview/util/id_names.h"

#include <algorithm>
#include <functional>
#include <typeinfo>

#include "platform/text/case.h"

int TChPosObj::AnchorTop() {
  if (!Document) return 0;
  int y = 0;
  int pos = Document->DocPosOfSource(SourcePos);
  return Document->CaretPointY(pos, y) ? y : 0;
}

namespace {

std::uint32_t HashOf(std::string_view key) { return static_cast<std::uint32_t>(std::hash<std::string_view>{}(key)); }

std::size_t HomeOf(const TIDObject* object, std::size_t mask) {
  // Heap addresses differ in their middle bits: a multiply spreads them.
  return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(object) >> 4) * 0x9E3779B97F4A7C15ull >> 20) &
         mask;
}

// Whether `home` lies cyclically in (hole, at]: the slot at `at` may not
// move back into the hole before its home.
bool StaysPut(std::size_t home, std::size_t hole, std::size_t at) {
  return hole <= at ? hole < home && home <= at : hole < home || home <= at;
}

}  // namespace

std::int64_t TIDNameList::Find(std::string_view key, std::uint32_t hash) const {
  if (names_.empty()) return -1;
  const std::size_t mask = names_.size() - 1;
  for (std::size_t i = hash & mask;; i = Step(i, mask)) {
    const NameSlot& slot = names_[i];
    if (slot.entry == 0) return -1;
    if (slot.hash == hash && platform::text::AnsiSameText(entries_[slot.entry - 1].name, key)) return slot.entry - 1;
  }
}

void TIDNameList::InsertName(std::uint32_t entry) {
  // The entry is in the list already: the names, it among them, fill at
  // most half the table.
  if (2 * (entries_.size() - freeEntries_.size()) > names_.size()) {
    std::vector<NameSlot> old(std::max<std::size_t>(16, 2 * names_.size()));
    old.swap(names_);
    const std::size_t mask = names_.size() - 1;
    for (const NameSlot& slot : old)
      if (slot.entry != 0) {
        std::size_t i = slot.hash & mask;
        while (names_[i].entry != 0) i = Step(i, mask);
        names_[i] = slot;
      }
  }
  const std::uint32_t hash = entries_[entry].hash;
  const std::size_t mask = names_.size() - 1;
  std::size_t i = hash & mask;
  while (names_[i].entry != 0) i = Step(i, mask);
  names_[i] = NameSlot{entry + 1, hash};
}

void TIDNameList::EraseName(std::uint32_t entry) {
  const std::size_t mask = names_.size() - 1;
  std::size_t hole = entries_[entry].hash & mask;
  while (names_[hole].entry != entry + 1) hole = Step(hole, mask);
  // Later slots of the run move back into the hole where their home allows.
  for (std::size_t at = Step(hole, mask); names_[at].entry != 0; at = Step(at, mask)) {
    if (StaysPut(names_[at].hash & mask, hole, at)) continue;
    names_[hole] = names_[at];
    hole = at;
  }
  names_[hole] = NameSlot{};
}

std::size_t TIDNameList::SlotOf(const TIDObject* object) const {
  if (objects_.empty()) return 0;
  const std::size_t mask = objects_.size() - 1;
  std::size_t i = HomeOf(object, mask);
  while (objects_[i].object && objects_[i].object != object) i = Step(i, mask);
  return objects_[i].object ? i : objects_.size();
}

void TIDNameList::InsertObject(const TIDObject* object, std::uint32_t entry) {
  std::uint32_t record;
  if (freeRecords_ != 0) {
    record = freeRecords_ - 1;
    freeRecords_ = records_[record].next;
  } else {
    record = static_cast<std::uint32_t>(records_.size());
    records_.emplace_back();
  }
  records_[record].entry = entry;
  // An object with names already takes one more record at the head of its
  // own: however many names it has, its slot is one step away.
  if (const std::size_t at = SlotOf(object); at < objects_.size()) {
    records_[record].next = objects_[at].record;
    objects_[at].record = record + 1;
    return;
  }
  records_[record].next = 0;
  if (2 * (objectsUsed_ + 1) > objects_.size()) {
    std::vector<ObjectSlot> old(std::max<std::size_t>(16, 2 * objects_.size()));
    old.swap(objects_);
    const std::size_t mask = objects_.size() - 1;
    for (const ObjectSlot& slot : old)
      if (slot.object) {
        std::size_t i = HomeOf(slot.object, mask);
        while (objects_[i].object) i = Step(i, mask);
        objects_[i] = slot;
      }
  }
  const std::size_t mask = objects_.size() - 1;
  std::size_t i = HomeOf(object, mask);
  while (objects_[i].object) i = Step(i, mask);
  objects_[i] = ObjectSlot{object, record + 1};
  ++objectsUsed_;
}

void TIDNameList::FreeEntry(std::uint32_t entry) {
  EraseName(entry);
  Entry& e = entries_[entry];
  e.object = nullptr;
  e.owned = false;
  e.name.clear();
  freeEntries_.push_back(entry);
}

TIDObject* TIDNameList::Lookup(std::string_view name) const {
  Settle();
  const std::string key = platform::text::AnsiLowerCase(name);
  const std::int64_t at = Find(key, HashOf(key));
  return at < 0 ? nullptr : entries_[static_cast<std::size_t>(at)].object;
}

void TIDNameList::AddObject(std::string_view name, TIDObject* object) {
  if (!object) return;
  // A text anchor handed in joins the list's own (the class is final: its
  // exact type says it).
  Add(name, object, typeid(*object) == typeid(TChPosObj));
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
  // Readers settle too: the held anchor belongs to the list as if it had
  // been registered when it came.
  const_cast<TIDNameList*>(this)->Add(held_.name, new TChPosObj(Document, held_.sourcePos), true);
}

void TIDNameList::Add(std::string_view name, TIDObject* object, bool owned) {
  const std::string key = platform::text::AnsiLowerCase(name);
  // The text anchor held back would be replaced at once: it is dropped.
  if (held_.held && held_.key == key) held_.held = false;
  Settle();
  sortedValid_ = false;
  const std::uint32_t hash = HashOf(key);
  if (const std::int64_t at = Find(key, hash); at >= 0) {
    Entry& entry = entries_[static_cast<std::size_t>(at)];
    TIDObject* old = entry.object;
    const bool oldOwned = entry.owned;
    entry.name.assign(name);
    entry.object = object;
    entry.owned = owned;
    if (old != object && oldOwned) delete old;
    // An object keeps the name it had: the object table knows it already.
    if (!owned && (old != object || oldOwned)) InsertObject(object, static_cast<std::uint32_t>(at));
    return;
  }
  std::uint32_t place;
  if (!freeEntries_.empty()) {
    place = freeEntries_.back();
    freeEntries_.pop_back();
    entries_[place] = Entry{std::string(name), object, hash, owned};
  } else {
    place = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back(Entry{std::string(name), object, hash, owned});
  }
  InsertName(place);
  if (!owned) InsertObject(object, place);
}

void TIDNameList::Clear() {
  held_.held = false;
  std::vector<Entry> entries;
  entries.swap(entries_);
  freeEntries_ = {};
  names_ = {};
  objects_ = {};
  objectsUsed_ = 0;
  records_ = {};
  freeRecords_ = 0;
  sorted_ = {};
  sortedValid_ = false;
  for (Entry& entry : entries)
    if (entry.owned) delete entry.object;
}

void TIDNameList::RemoveObject(const TIDObject* object) {
  if (!object) return;
  std::size_t hole = SlotOf(object);
  if (hole == objects_.size()) return;
  // The names the object still holds go; its records are free for reuse.
  std::uint32_t last = 0;
  for (std::uint32_t r = objects_[hole].record; r != 0; r = records_[r - 1].next) {
    ++ProbeSteps;
    const std::uint32_t entry = records_[r - 1].entry;
    if (entries_[entry].object == object && !entries_[entry].owned) {
      FreeEntry(entry);
      sortedValid_ = false;
    }
    last = r;
  }
  records_[last - 1].next = freeRecords_;
  freeRecords_ = objects_[hole].record;
  // The slot goes; later slots of the run move back where their home allows.
  const std::size_t mask = objects_.size() - 1;
  for (std::size_t at = Step(hole, mask); objects_[at].object; at = Step(at, mask)) {
    if (StaysPut(HomeOf(objects_[at].object, mask), hole, at)) continue;
    objects_[hole] = objects_[at];
    hole = at;
  }
  objects_[hole] = ObjectSlot{};
  --objectsUsed_;
}

const std::vector<std::uint32_t>& TIDNameList::Sorted() const {
  Settle();
  if (!sortedValid_) {
    sorted_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].object) sorted_.push_back(static_cast<std::uint32_t>(i));
    std::sort(sorted_.begin(), sorted_.end(), [this](std::uint32_t a, std::uint32_t b) {
      return platform::text::AnsiCompareText(entries_[a].name, entries_[b].name) < 0;
    });
    sortedValid_ = true;
  }
  return sorted_;
}
