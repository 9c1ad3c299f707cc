/*
 * Keeps the attributes of one tag and looks them up by symbol, recycling small attribute objects
 * from tag to tag. Clear moves them to a spare pool and AddAttribute draws from that pool before
 * allocating.
 */
#include "htmlview/util/attributes.h"

#include "platform/text/case.h"

TAttributeList::~TAttributeList() = default;

void TAttributeList::Clear() {
  SavedId.clear();
  while (!Empty() && spares_.size() < kMostSpares) {
    // Taken from the end so that no remaining item has to shift. One that is too large is
    // destroyed at the end of its turn, and FreeAll frees what is left once the pool is full.
    std::unique_ptr<TAttribute> attribute = Extract(Count() - 1);
    // Only small ones are kept: a long value's room goes back at once.
    if (attribute->Name.capacity() + attribute->Text.capacity() <= kMostSpareBytes)
      spares_.push_back(std::move(attribute));
  }
  FreeAll();
}

TAttribute* TAttributeList::AddAttribute(std::uint8_t which, int value, std::string_view name,
                                         std::string_view text) {
  if (spares_.empty()) return Add(std::make_unique<TAttribute>(which, value, std::string(name), std::string(text)));
  std::unique_ptr<TAttribute> attribute = std::move(spares_.back());
  spares_.pop_back();
  attribute->Which = which;
  attribute->Value = value;
  // assign reuses the room the strings already have.
  attribute->Name.assign(name);
  attribute->Text.assign(text);
  return Add(std::move(attribute));
}

TAttribute* TAttributeList::FindAttribute(std::uint8_t which) const {
  for (const auto& attribute : *this)
    if (attribute->Which == which) return attribute.get();
  return nullptr;
}

std::vector<std::string> TAttributeList::AttributesAsStrings() const {
  std::vector<std::string> lines;
  lines.reserve(Count());
  for (const auto& attribute : *this) lines.push_back(attribute->Name + "=" + attribute->Text);
  return lines;
}

std::string TAttributeList::ClassValue() const {
  TAttribute* attribute = FindAttribute(kClassSymbol);
  return attribute ? platform::text::AnsiLowerCase(attribute->Text) : std::string();
}

std::string TAttributeList::IdValue() {
  // Only a non-empty ID is cached; a missing or empty one is searched for again at each call.
  if (!SavedId.empty()) return SavedId;
  if (TAttribute* attribute = FindAttribute(kIdSymbol)) SavedId = platform::text::AnsiLowerCase(attribute->Text);
  return SavedId;
}

std::string TAttributeList::TitleValue() const {
  TAttribute* attribute = FindAttribute(kTitleSymbol);
  return attribute ? attribute->Text : std::string();
}
