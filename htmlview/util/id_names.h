#pragma once
// Jump targets: the names after "#" in a link and the objects they lead to.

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
class TChPosObj : public TIDObject {
 public:
  TChPosObj(TAnchorDocument* document, int sourcePos) : Document(document), SourcePos(sourcePos) {}
  int AnchorTop() override;

  TAnchorDocument* Document;  // not owned
  int SourcePos;
};

// Sorted, case-blind list of names; each name once, the last registration
// wins. Owns the jump targets AddTextAnchor makes (each made when its name
// is first looked up: most are never jumped to, and many are replaced by
// the NAME of the same element); every other object belongs to the tree.
// Names are put in order when the list is next read, all at once: a page
// of many thousand anchors registers them in the time of one sort.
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

  // Sorted search; index of the name or of where it would go.
  bool Find(std::string_view name, int& index) const;
  TIDObject* Lookup(std::string_view name) const;
  int Count() const {
    Settle();
    return static_cast<int>(entries_.size());
  }
  const std::string& Strings(int index) const {
    Settle();
    return entries_[index].name;
  }
  TIDObject* Objects(int index) const;

  TAnchorDocument* Document;

 private:
  struct Entry {
    std::string name;
    TIDObject* object;  // for a text anchor, none until it is asked for
    int sourcePos;      // of a text anchor
    bool owned;         // a text anchor
  };
  TIDObject* ObjectOf(Entry& entry) const;
  // Lets go of the object of a name that another object has taken.
  static void Replaced(const Entry& entry, const TIDObject* by);
  // Puts the names registered since the last read into the sorted list.
  void Settle() const;
  // In order, each name once.
  mutable std::vector<Entry> entries_;
  // Registered since, in the order of registration.
  mutable std::vector<Entry> pending_;
};
