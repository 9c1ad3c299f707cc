#include "htmlview/util/attributes.h"

#include "platform/text/case.h"

TAttributeList::~TAttributeList() = default;

void TAttributeList::Clear() {
  SavedId.clear();
  FreeAll();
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
  if (!SavedId.empty()) return SavedId;
  if (TAttribute* attribute = FindAttribute(kIdSymbol)) SavedId = platform::text::AnsiLowerCase(attribute->Text);
  return SavedId;
}

std::string TAttributeList::TitleValue() const {
  TAttribute* attribute = FindAttribute(kTitleSymbol);
  return attribute ? attribute->Text : std::string();
}
