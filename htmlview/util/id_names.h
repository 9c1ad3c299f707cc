#pragma once
// Jump targets: the names after "#" in a link and the objects they lead to.

#include <string>
#include <string_view>
#include <unordered_map>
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
class TChPosObj : public TIDObject {
 public:
  TChPosObj(TAnchorDocument* document, int sourcePos) : Document(document), SourcePos(sourcePos) {}
  int AnchorTop() override;

  TAnchorDocument* Document;  // not owned
  int SourcePos;
};

// Case-blind list of names; each name once, the last registration wins.
// Owns its TChPosObj entries; every other object belongs to the tree. Names
// are found by hash, and an object's names without a walk over all of them,
// so a page of many IDs registers and frees them in time linear in their
// number; the sorted order is made when first asked for by index.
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
    return static_cast<int>(entries_.size());
  }
  // The names in sorted (case-blind) order.
  const std::string& Strings(int index) const { return Sorted()[static_cast<std::size_t>(index)]->second.name; }
  TIDObject* Objects(int index) const { return Sorted()[static_cast<std::size_t>(index)]->second.object; }

  TAnchorDocument* Document;

 private:
  struct Entry {
    std::string name;
    TIDObject* object;
    bool owned;  // a text anchor of this list's own
  };
  using Entries = std::unordered_map<std::string, Entry>;  // by the name in lower case
  void Add(std::string_view name, TIDObject* object, bool owned);
  // Registers the text anchor held back, if any.
  void Settle() const;
  const std::vector<const Entries::value_type*>& Sorted() const;
  // Settle, which readers call too, may add to it.
  mutable Entries entries_;
  struct HeldAnchor {
    std::string name, key;  // key: the name in lower case
    int sourcePos = 0;
    bool held = false;
  };
  mutable HeldAnchor held_;
  // The lower-case names each object of the tree was registered under (some
  // may have gone to another object since); the list's own text anchors have
  // their one name and leave only with it.
  std::unordered_multimap<const TIDObject*, std::string> namesOf_;
  mutable std::vector<const Entries::value_type*> sorted_;
  mutable bool sortedValid_ = false;
};
