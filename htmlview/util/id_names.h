#pragma once
// Jump targets: the names after "#" in a link and the objects they lead to.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Anything the document can jump to by name.
class TIDObject {
 public:
  virtual ~TIDObject() = default;
  // Document Y (pixels from the top of the document) to scroll to.
  virtual int AnchorTop() = 0;
};

// What a jump target inside running text asks of its document.
class TAnchorDocument {
 public:
  virtual ~TAnchorDocument() = default;
  virtual int DocPosOfSource(int sourceIndex) = 0;
  // Y of the caret at a document position; false when there is none.
  virtual bool CaretPointY(int docPos, int& y) = 0;
};

// A jump target inside running text, made for an ID of an inline element.
class TChPosObj final : public TIDObject {
 public:
  TChPosObj(TAnchorDocument* document, int sourcePos) : Document(document), SourcePos(sourcePos) {}
  int AnchorTop() override;

  TAnchorDocument* Document;  // not owned
  int SourcePos;
};

// Case-blind list of names; each name once, the last registration wins.
// Owns its TChPosObj entries; every other object belongs to the tree. The
// entries lie side by side in one list, found by name and by object through
// two open-addressing tables of small slots: a page registers thousands of
// names while it is built, between all its other work, and a table of
// nodes scattered over the heap costs a cache miss at every step of every
// registration and again when the list is freed. The sorted order is made
// when first asked for by index.
// The text anchor registered last is held back until the list is next used:
// an anchor whose NAME repeats its ID registers that name right behind it,
// and the text anchor it would replace at once is then never made.
class TIDNameList {
 public:
  explicit TIDNameList(TAnchorDocument* document) : Document(document) {}
  TIDNameList(const TIDNameList&) = delete;
  TIDNameList& operator=(const TIDNameList&) = delete;
  ~TIDNameList() { Clear(); }

  void AddObject(std::string_view name, TIDObject* object);
  void AddTextAnchor(std::string_view name, int sourcePos);
  void Clear();
  // Takes an object that is going away out of the list (its names go too).
  void RemoveObject(const TIDObject* object);

  TIDObject* Lookup(std::string_view name) const;
  int Count() const {
    Settle();
    return static_cast<int>(entries_.size() - freeEntries_.size());
  }
  // The names in sorted (case-blind) order.
  const std::string& Strings(int index) const { return entries_[Sorted()[static_cast<std::size_t>(index)]].name; }
  TIDObject* Objects(int index) const { return entries_[Sorted()[static_cast<std::size_t>(index)]].object; }

  TAnchorDocument* Document;
  // Slots and records looked at so far (the work the tables did).
  mutable std::uint64_t ProbeSteps = 0;

 private:
  struct Entry {
    std::string name;    // as registered last
    TIDObject* object;   // none: a free place
    std::uint32_t hash;  // of the name in lower case
    bool owned;          // a text anchor of this list's own
  };
  // A slot of the name table: an entry's place plus one, none when 0, and
  // its key's hash, so a probe reads an entry only when the hashes agree.
  struct NameSlot {
    std::uint32_t entry = 0;
    std::uint32_t hash = 0;
  };
  // A slot of the object table: an object, one slot each, and the first of
  // its records plus one; none when the object is null.
  struct ObjectSlot {
    const TIDObject* object = nullptr;
    std::uint32_t record = 0;
  };
  // An entry an object was registered under (which may have gone to
  // another object since), and the object's next record plus one.
  struct Record {
    std::uint32_t entry = 0;
    std::uint32_t next = 0;
  };
  void Add(std::string_view name, TIDObject* object, bool owned);
  // The slot after `i` in a table of mask + 1 slots, counted.
  std::size_t Step(std::size_t i, std::size_t mask) const {
    ++ProbeSteps;
    return (i + 1) & mask;
  }
  // Registers the text anchor held back, if any.
  void Settle() const;
  const std::vector<std::uint32_t>& Sorted() const;
  // The entry of a key, or none (-1).
  std::int64_t Find(std::string_view key, std::uint32_t hash) const;
  void InsertName(std::uint32_t entry);
  void EraseName(std::uint32_t entry);
  void InsertObject(const TIDObject* object, std::uint32_t entry);
  // The object's slot in the object table, or its size when it has none.
  std::size_t SlotOf(const TIDObject* object) const;
  void FreeEntry(std::uint32_t entry);
  // Settle, which readers call too, may add to the tables.
  mutable std::vector<Entry> entries_;
  mutable std::vector<std::uint32_t> freeEntries_;
  mutable std::vector<NameSlot> names_;  // a power of two in size, at most half full
  std::vector<ObjectSlot> objects_;      // the same
  std::size_t objectsUsed_ = 0;
  std::vector<Record> records_;
  std::uint32_t freeRecords_ = 0;  // the first record free for reuse plus one
  struct HeldAnchor {
    std::string name, key;  // key: the name in lower case
    int sourcePos = 0;
    bool held = false;
  };
  mutable HeldAnchor held_;
  mutable std::vector<std::uint32_t> sorted_;
  mutable bool sortedValid_ = false;
};
