#pragma once
// The style rules of one document, the default style sheet and the cascade.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "htmlview/style/properties.h"

class TPropertyStack;

// The part of the document root that the style list writes to. The document
// root derives from it.
struct TStyleDocument {
  // A rule with ":hover" exists, so the viewer tracks the mouse over links.
  bool HasHoverRules = false;
};

// Orders keys by their bytes with ASCII letters folded to lower case.
struct TStyleKeyLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

// One simple selector of a rule key.
struct TSelectorPart {
  std::string Tag, Class, Id, Pseudo;
};

// The values one style rule sets, and nothing for the properties it leaves
// alone (a sheet of many small rules stays small).
class TRuleValues {
 public:
  // The value at `index`; an empty value when the rule does not set it.
  const TPropValue& Value(int index) const;
  void Set(int index, TPropValue value);
  // Every value of `other` replaces this rule's value at its index.
  void MergeFrom(const TRuleValues& other);
  // One declaration as a style sheet gives it: false when the name is not a
  // property. A colour that does not parse stores nothing.
  bool StoreDeclaration(std::string_view propertyName, std::string_view value);
  std::size_t Count() const { return Entries.size(); }
  // Calls f(index, value) for every value, in property-table order.
  template <class F>
  void ForEach(F&& f) const {
    for (const TEntry& e : Entries) f(static_cast<int>(e.Index), e.Value);
  }

 private:
  struct TEntry {
    std::uint8_t Index;
    TPropValue Value;
  };
  std::vector<TEntry> Entries;  // by index
};

// A rule under its key (in lower case). A descendant rule also has its key
// split into parts: the element's own part first, then its ancestors from the
// nearest to the farthest (at most 10 parts); a simple rule has none.
struct TStyleRule {
  std::string Key;
  std::unique_ptr<TRuleValues> Props;
  std::vector<TSelectorPart> Parts;
  // The position of the next rule added under the same key, or none.
  std::uint32_t NextSameKey = UINT32_MAX;
};

// Splits a rule key into its parts.
std::vector<TSelectorPart> SplitSelectorKey(std::string_view key);

class TStyleList {
 public:
  // In the order they were added.
  using TRules = std::vector<TStyleRule>;

  explicit TStyleList(TStyleDocument* document = nullptr);
  ~TStyleList();
  TStyleList(const TStyleList&) = delete;
  TStyleList& operator=(const TStyleList&) = delete;

  void Clear();
  // The next rule sequence number as text, written so that text order is
  // number order (10 to 89 plainly, then "9290" for 90, "93100" for 100, ...).
  std::string NextSequence();
  // One declaration under a selector key.
  void AddRule(std::string_view selector, std::string_view propertyName, std::string_view value);
  // The declarations of one rule block (gathered with StoreDeclaration) under
  // a selector key: the same as AddRule for each of them in order.
  void AddDeclarations(std::string_view selector, const TRuleValues& declarations);
  // Adds a rule under `key`.
  TRuleValues* AddObject(std::string_view key, std::unique_ptr<TRuleValues> rule);
  TRuleValues* AddCopy(std::string_view key, const TRuleValues& source);
  void SetLinkColor(std::string_view state, std::int32_t color);
  void LoadDefaultStyles(std::string_view fontName, std::string_view preFontName, double fontSize,
                         std::int32_t color, std::int32_t linkColor, std::int32_t visitedColor,
                         std::int32_t hoverColor, bool underlineLinks, std::uint8_t charset,
                         int marginHeight, int marginWidth);

  // The first rule stored under `key`, or nullptr.
  TRuleValues* Find(std::string_view key) const;
  std::size_t Count() const { return Rules.size(); }
  const TRules& Items() const { return Rules; }

  // The rules the cascade looks at for an element, as positions of Items()
  // in the order they merge: those whose key the element's tag, class, id and
  // pseudo-class make, then the descendant rules whose own part fits it (in
  // the order of their keys: those led by a tag, then by a class, then by a
  // pseudo-class, each by key, rules of one key as they were added).
  struct TElementRules {
    std::vector<std::size_t> Simple;
    std::vector<std::size_t> Descendant;
  };
  const TElementRules& RulesFor(const std::string& tag, const std::string& cls, const std::string& id,
                                const std::string& pseudo) const;

  // What the link-state fonts of a link (visited, hover, visited and
  // hovered) follow from: the link's own values and selectors, the
  // selectors of its ancestors (for descendant rules) and the default size.
  struct TLinkStateKey {
    std::array<TPropValue, PropertyCount> Values;
    std::int32_t TextBackColor;
    std::uint8_t Charset;
    std::int32_t CodePage;
    std::int32_t EmSize;
    double DefaultSize;
    std::string Tag, Class, Id;
    std::vector<std::array<std::string, 4>> Ancestors;
    bool operator==(const TLinkStateKey&) const = default;
  };
  using TLinkStateFonts = std::array<ThtFontInfo, 3>;
  // The link-state fonts worked out before, while the rules stayed the
  // same, under a key that `matches` (read against the link where it
  // stands, so that a link that finds its fonts copies no key), or nullptr.
  template <class Matches>
  const TLinkStateFonts* FindLinkStateFonts(const Matches& matches) const {
    for (const auto& [kept, fonts] : LinkStateFonts)
      if (matches(kept)) return &fonts;
    return nullptr;
  }
  void KeepLinkStateFonts(TLinkStateKey key, const TLinkStateFonts& fonts) const;

  // The rules the cascade has looked at so far: rules placed in its tables
  // and rules met for an element (a page's cost in the cascade).
  std::uint64_t RulesVisited() const { return RulesVisited_; }
  // The element kinds (tag, class, id, pseudo-class) whose rules were worked
  // out afresh so far.
  std::uint64_t KindsWorkedOut() const { return KindsWorkedOut_; }

  // Changes whenever a rule changes: what was worked out from the rules
  // under one version holds while it stays.
  std::uint32_t Version() const { return Version_; }

  TStyleDocument* Document;
  std::int64_t Sequence = 10;
  // The document's root values ("default"), with the charset.
  TProperties* DefaultProps = nullptr;

 private:
  void RulesChanged();
  const TElementRules& ElementRulesFor(const std::string& tag, const std::string& cls, const std::string& id,
                                       const std::string& pseudo) const;
  // Whether some rule may name `id` (its own part or a simple key): an id no
  // rule names makes no difference to the rules an element meets.
  bool RulesMayNameId(const std::string& id) const;

  TRules Rules;
  // The first and the last rule added under each key.
  std::unordered_map<std::string, std::pair<std::uint32_t, std::uint32_t>> ByKey;
  // Descendant rules by what their own part must have for them to fit: an
  // element looks at the rules under its id, its class, its tag and its
  // pseudo-class only (see DescendantLead in the source).
  std::unordered_map<std::string, std::vector<std::uint32_t>> DescendantsByLead;
  // Every id (in lower case) a rule's key may name for the element the rule
  // is for; some are pieces of keys that name none.
  std::unordered_set<std::string> IdsInRules;
  std::unique_ptr<TProperties> defaultProps_;
  // Links of a page mostly stand in the same setting: their state fonts
  // are worked out once per setting. Emptied whenever a rule changes.
  mutable std::vector<std::pair<TLinkStateKey, TLinkStateFonts>> LinkStateFonts;
  std::uint32_t Version_ = 0;
  mutable std::uint64_t RulesVisited_ = 0;
  mutable std::uint64_t KindsWorkedOut_ = 0;
  // Every element kind's rules, worked out once while the rules stay.
  mutable std::unordered_map<std::string, TElementRules> ElementRules;
  // The last element RulesFor answered (tag, class, id, pseudo-class) and
  // its entry of ElementRules; none after ElementRules changes.
  mutable std::array<std::string, 4> LastElement;
  mutable const TElementRules* LastElementRules = nullptr;
  mutable std::string FoldedKey, ElementKey, FoldedId;
  mutable std::vector<std::uint32_t> Candidates;
};

// Merges one rule into an element's properties, setting the set flags and
// following font changes into its link fonts.
void MergeRuleProps(const TProperties& rule, TProperties& props);
void MergeRuleProps(const TRuleValues& rule, TProperties& props);

// The cascade for `props`, the entry at `stackIndex` of `stack` (normally the
// top): every matching rule of `styles` merged in a fixed order, then the
// inline style. `stack` and `styles` may be null (no descendant rules, no
// link fonts).
void CombineStyles(TProperties& props, TStyleList* styles, TPropertyStack* stack, int stackIndex,
                   const std::string& tag, const std::string& cls, const std::string& id,
                   const std::string& pseudo, const std::string& title,
                   std::shared_ptr<TProperties> inlineProps);
