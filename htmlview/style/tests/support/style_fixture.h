#pragma once
// A property stack and an element pusher like the document builder's, for
// tests and benchmarks of the cascade.

#include <memory>
#include <string>
#include <vector>

#include "htmlview/style/property_stack.h"
#include "htmlview/style/style_list.h"

class TVectorPropStack : public TPropertyStack {
 public:
  int Count() const override { return static_cast<int>(Entries.size()); }
  TProperties* At(int index) const override { return Entries[static_cast<std::size_t>(index)].get(); }
  TProperties* Insert(int index, std::unique_ptr<TProperties> props) override;
  void Remove(int index) override;

  std::vector<std::unique_ptr<TProperties>> Entries;
};

// A document's styles with the default sheet loaded and a stack holding the root entry.
struct TStyleFixture {
  TStyleFixture();
  // Pushes an element's properties: inherited from the top, then the cascade.
  TProperties& Push(const std::string& tag, const std::string& cls = "", const std::string& id = "",
                    const std::string& pseudo = "", std::shared_ptr<TProperties> inlineProps = nullptr);
  void Pop() { Stack.Remove(Stack.TopIndex()); }
  // Parses `sheet` as the text of a STYLE element.
  void AddSheet(const std::string& sheet);

  TStyleDocument Document;
  TStyleList Styles{&Document};
  TVectorPropStack Stack;
};
