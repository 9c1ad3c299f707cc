/*
 * Builds the cascade the way a document does: default styles first, a root entry at the bottom of
 * the stack, then one entry for each pushed element.
 */
#include "htmlview/style/tests/support/style_fixture.h"

#include "htmlview/style/css_parser.h"

// The stack owns the set; the returned pointer stays valid while other entries come and go,
// because only the unique_ptrs move.
TProperties* TVectorPropStack::Insert(int index, std::unique_ptr<TProperties> props) {
  return Entries.insert(Entries.begin() + index, std::move(props))->get();
}

void TVectorPropStack::Remove(int index) { Entries.erase(Entries.begin() + index); }

TStyleFixture::TStyleFixture() {
  Styles.LoadDefaultStyles("Times New Roman", "Courier New", 12, 0, 0xFF0000, 0x800080, 0x0000FF,
                           true, 1, 10, 10);
  auto root = std::make_unique<TProperties>();
  root->CopyDefaultProps(*Styles.DefaultProps);
  Stack.Insert(0, std::move(root));
}

TProperties& TStyleFixture::Push(const std::string& tag, const std::string& cls,
                                 const std::string& id, const std::string& pseudo,
                                 std::shared_ptr<TProperties> inlineProps) {
  // Inheritance must come before the insertion, while Top() is still the parent; CombineStyles
  // then works on the new top entry.
  auto props = std::make_unique<TProperties>();
  props->InheritProps(*Stack.Top());
  TProperties* p = Stack.Insert(Stack.Count(), std::move(props));
  CombineStyles(*p, &Styles, &Stack, Stack.TopIndex(), tag, cls, id, pseudo, "", std::move(inlineProps));
  return *p;
}

void TStyleFixture::AddSheet(const std::string& sheet) {
  TTextStyleSource source(sheet);
  char ch = '>';
  ParseStyleSheet(Styles, ch, source, "");
}
