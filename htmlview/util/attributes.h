#pragma once
// The attributes of the tag the tokenizer has just read.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "htmlview/util/free_list.h"

class TProperties;

class TAttribute {
 public:
  TAttribute(std::uint8_t which, int value, std::string name, std::string text)
      : Which(which), Name(std::move(name)), Value(value), Text(std::move(text)) {}

  std::uint8_t Which;  // attribute symbol of the tokenizer's table
  std::string Name;    // the name as read
  int Value;           // number derived from the text
  std::string Text;    // the value text as read
};

class TAttributeList : public TFreeList<TAttribute> {
 public:
  ~TAttributeList() override;

  // Forgets the cached ID, then frees every attribute (a few are kept to be
  // filled again by AddAttribute).
  void Clear();
  // Adds an attribute, filling one that Clear kept when there is one: the
  // tokenizer's list, cleared at every tag, then allocates nothing for tags
  // with short values.
  TAttribute* AddAttribute(std::uint8_t which, int value, std::string_view name, std::string_view text);
  // The first attribute in source order with the symbol, or nullptr.
  TAttribute* FindAttribute(std::uint8_t which) const;
  bool Find(std::uint8_t which, TAttribute*& attribute) const {
    attribute = FindAttribute(which);
    return attribute != nullptr;
  }
  // "Name=Text" for every attribute in source order.
  std::vector<std::string> AttributesAsStrings() const;
  std::string ClassValue() const;  // lower-cased CLASS text, or empty
  std::string IdValue();           // lower-cased ID text, cached until Clear
  std::string TitleValue() const;  // TITLE text as read, or empty
  // With a STYLE attribute: a new property set filled from the STYLE text,
  // kept in Prop (the previous one released). Without one: nullptr, and Prop
  // stays as it was. Defined beside the inline-style parser.
  TProperties* StyleProps();

  // The property set last made from a STYLE attribute. Shared, so a holder
  // that still reads it after the next tag keeps it alive.
  std::shared_ptr<TProperties> Prop;
  std::string SavedId;

  // Attribute symbols this list reads itself.
  static constexpr std::uint8_t kTitleSymbol = 1;
  static constexpr std::uint8_t kClassSymbol = 181;
  static constexpr std::uint8_t kIdSymbol = 182;
  static constexpr std::uint8_t kStyleSymbol = 183;

 private:
  // Attributes that Clear took out, to be filled again; at most kMostSpares.
  static constexpr std::size_t kMostSpares = 16, kMostSpareBytes = 256;
  std::vector<std::unique_ptr<TAttribute>> spares_;
};
