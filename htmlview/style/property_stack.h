#pragma once
// What the cascade needs of the document builder's property stack: entry 0
// is the root property set, each further entry belongs to one open element
// (its TagName is the element's lower-cased tag name), the top entry is the
// innermost element. The builder owns the stack and implements this.

#include <memory>

#include "htmlview/style/properties.h"

class TPropertyStack {
 public:
  virtual ~TPropertyStack() = default;

  virtual int Count() const = 0;
  virtual TProperties* At(int index) const = 0;
  // Inserts an entry at `index` (0 <= index <= Count()) and returns it.
  virtual TProperties* Insert(int index, std::unique_ptr<TProperties> props) = 0;
  // Frees the entry at `index`.
  virtual void Remove(int index) = 0;
  // A fresh entry for Insert that inherits from `parent` (as a newly made
  // set after InheritProps); a stack may hand back one it removed earlier
  // instead of allocating.
  virtual std::unique_ptr<TProperties> NewChildEntry(const TProperties& parent) {
    auto entry = std::make_unique<TProperties>();
    entry->InheritProps(parent);
    return entry;
  }

  int TopIndex() const { return Count() - 1; }
  TProperties* Top() const { return Count() > 0 ? At(Count() - 1) : nullptr; }
};
