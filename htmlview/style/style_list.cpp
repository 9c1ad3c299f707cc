#include "htmlview/style/style_list.h"

#include <algorithm>

#include "htmlview/style/box_values.h"
#include "htmlview/style/colors.h"
#include "htmlview/style/fonts.h"
#include "htmlview/style/property_stack.h"
#include "htmlview/style/text_util.h"
#include "platform/text/case.h"

using namespace StyleProp;

namespace {

unsigned char FoldCase(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + 32) : u;
}

}  // namespace

bool TStyleKeyLess::operator()(std::string_view a, std::string_view b) const {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char ca = FoldCase(a[i]), cb = FoldCase(b[i]);
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

std::vector<TSelectorPart> SplitSelectorKey(std::string_view key) {
  std::vector<std::string_view> texts;
  std::string_view rest = TrimBlanks(key);
  while (!rest.empty() && texts.size() < 10) {
    std::size_t blank = rest.find(' ');
    if (texts.size() == 9 || blank == std::string_view::npos) {
      texts.push_back(rest);
      rest = {};
    } else {
      texts.push_back(rest.substr(0, blank));
      rest = TrimBlanks(rest.substr(blank + 1));
    }
  }
  // The second part starts with the ancestor count and the sequence number.
  if (texts.size() >= 2) {
    while (!texts[1].empty() && texts[1].front() >= '0' && texts[1].front() <= '9')
      texts[1].remove_prefix(1);
  }
  std::vector<TSelectorPart> parts;
  for (std::string_view t : texts) {
    TSelectorPart part;
    auto cut = [&t](char c, std::string& piece) {
      std::size_t at = t.find(c);
      if (at == std::string_view::npos) return;
      piece = std::string(t.substr(at + 1));
      t = t.substr(0, at);
    };
    cut(':', part.Pseudo);
    cut('#', part.Id);
    cut('.', part.Class);
    part.Tag = std::string(t);
    parts.push_back(std::move(part));
  }
  return parts;
}

// ---- the values of a rule ----

const TPropValue& TRuleValues::Value(int index) const {
  static const TPropValue empty;
  auto at = std::lower_bound(Entries.begin(), Entries.end(), index,
                             [](const TEntry& e, int i) { return e.Index < i; });
  return at != Entries.end() && at->Index == index ? at->Value : empty;
}

void TRuleValues::Set(int index, TPropValue value) {
  if (index < 0 || index >= PropertyCount) return;
  auto at = std::lower_bound(Entries.begin(), Entries.end(), index,
                             [](const TEntry& e, int i) { return e.Index < i; });
  if (at != Entries.end() && at->Index == index)
    at->Value = std::move(value);
  else
    Entries.insert(at, TEntry{static_cast<std::uint8_t>(index), std::move(value)});
}

void TRuleValues::MergeFrom(const TRuleValues& other) {
  if (Entries.empty()) {
    Entries = other.Entries;
    return;
  }
  other.ForEach([this](int i, const TPropValue& v) { Set(i, v); });
}

bool TRuleValues::StoreDeclaration(std::string_view propertyName, std::string_view value) {
  int index = 0;
  if (!TProperties::PropertyIndexOf(propertyName, index)) return false;
  if (index == Color) {
    std::int32_t color = 0;
    if (ParseColor(value, false, color)) Set(Color, color);
  } else {
    StorePropertyText(index, value, [this](int i, TPropValue v) { Set(i, std::move(v)); });
  }
  return true;
}

// ---- the list ----

TStyleList::TStyleList(TStyleDocument* document) : Document(document) {}

TStyleList::~TStyleList() { Clear(); }

void TStyleList::RulesChanged() {
  LinkStateFonts.clear();
  ++Version_;
}

void TStyleList::Clear() {
  RulesChanged();
  Rules.clear();
  ByKey.clear();
  DescendantsByLead.clear();
  IdsInRules.clear();
  ElementRules.clear();
  LastElementRules = nullptr;
  DefaultProps = nullptr;
  defaultProps_.reset();
  Sequence = 10;
}

std::string TStyleList::NextSequence() {
  // 10 to 89 as they are; from 90 on "9", the digit count and the number, so
  // that no number's text is the start of another's and text order is
  // number order (keys compare the digits as text).
  std::string digits = std::to_string(Sequence);
  if (Sequence >= 90) {
    std::string longer = "9";
    longer += std::to_string(digits.size());
    digits = longer + digits;
  }
  if (Sequence < 999999999) ++Sequence;
  return digits;
}

namespace {

// Descendant rules are met by the element's tag, class and pseudo-class: the
// rules whose key begins with the tag, then those that begin with "." and
// the class, then ":" and the pseudo-class, each in the order of their keys,
// and of those only the rules whose own part fits the element. So a rule
// led by a tag fits an element of that tag, one led by "." an element of the
// class its own part names (none for "." alone), one led by ":" an element of
// its pseudo-class; a key led by "#" or a blank is never met.
enum class TLead : std::uint8_t { Tag, Class, Pseudo, Never };

TLead LeadOf(const std::string& key) {
  if (key.empty()) return TLead::Never;
  switch (key.front()) {
    case '.': return TLead::Class;
    case ':': return TLead::Pseudo;
    case '#':
    case ' ': return TLead::Never;
    default: return TLead::Tag;
  }
}

bool PieceFits(const std::string& piece, const std::string& value) {
  return piece.empty() || piece == value;
}

bool PartFits(const TSelectorPart& part, const std::string& tag, const std::string& cls,
              const std::string& id, const std::string& pseudo) {
  return PieceFits(part.Tag, tag) && PieceFits(part.Class, cls) && PieceFits(part.Id, id) &&
         PieceFits(part.Pseudo, pseudo);
}

// Whether the own part of a descendant rule fits an element as the passes
// meet it.
bool OwnPartFits(const TStyleRule& rule, const std::string& tag, const std::string& cls, const std::string& id,
                 const std::string& pseudo) {
  const TSelectorPart& own = rule.Parts.front();
  switch (LeadOf(rule.Key)) {
    case TLead::Tag:
      if (own.Tag != tag) return false;
      break;
    case TLead::Class:
      if (own.Class != cls) return false;
      break;
    case TLead::Pseudo:
      if (own.Pseudo != pseudo) return false;
      break;
    case TLead::Never: return false;
  }
  return PartFits(own, tag, cls, id, pseudo);
}

// The table entry a descendant rule is kept under: the one piece of the
// element it fits that is most its own. Its id when the own part names one;
// else its class when the part names one, or "." for a rule led by "." alone;
// else its tag for a rule led by a tag, its pseudo-class for one led by ":".
// An element looks under "#" and its id, "." and its class, " " and its tag,
// ":" and its pseudo-class: every rule that may fit it is under one of them.
std::string DescendantLead(const TStyleRule& rule) {
  const TSelectorPart& own = rule.Parts.front();
  const TLead lead = LeadOf(rule.Key);
  if (lead == TLead::Never) return {};
  if (!own.Id.empty()) return "#" + own.Id;
  if (!own.Class.empty() || lead == TLead::Class) return "." + own.Class;
  if (lead == TLead::Pseudo) return ":" + own.Pseudo;
  return " " + own.Tag;
}

}  // namespace

TRuleValues* TStyleList::AddObject(std::string_view key, std::unique_ptr<TRuleValues> rule) {
  RulesChanged();
  std::string folded = platform::text::AsciiLowerCase(key);
  TRuleValues* result = rule.get();
  const auto at = static_cast<std::uint32_t>(Rules.size());
  // Only descendant rules need their parts; simple keys are found by lookup.
  std::vector<TSelectorPart> parts;
  if (folded.find(' ') != std::string::npos) {
    parts = SplitSelectorKey(folded);
    if (parts.size() < 2) parts.clear();
  }
  if (auto [entry, added] = ByKey.try_emplace(folded, at, at); !added) {
    Rules[entry->second.second].NextSameKey = at;
    entry->second.second = at;
  }
  // An element's id is looked up as "#", the id, then ":" and its
  // pseudo-class or nothing: every such piece of the key may be an id.
  for (std::size_t hash = folded.find('#'); hash != std::string::npos; hash = folded.find('#', hash + 1)) {
    for (std::size_t end = folded.find(':', hash + 1); end != std::string::npos; end = folded.find(':', end + 1))
      IdsInRules.insert(folded.substr(hash + 1, end - hash - 1));
    IdsInRules.insert(folded.substr(hash + 1));
  }
  Rules.push_back(TStyleRule{std::move(folded), std::move(rule), std::move(parts)});
  ++RulesVisited_;
  if (!Rules.back().Parts.empty()) {
    if (!Rules.back().Parts.front().Id.empty()) IdsInRules.insert(Rules.back().Parts.front().Id);
    if (std::string lead = DescendantLead(Rules.back()); !lead.empty()) DescendantsByLead[std::move(lead)].push_back(at);
  }
  ElementRules.clear();
  LastElementRules = nullptr;
  return result;
}

const TStyleList::TElementRules& TStyleList::RulesFor(const std::string& tag, const std::string& cls,
                                                      const std::string& id, const std::string& pseudo) const {
  // An id no rule names meets the rules of the same element without it, so
  // that the elements of a page of unique ids share their answers.
  static const std::string none;
  const std::string& ruleId = id.empty() || !RulesMayNameId(id) ? none : id;
  // Elements come in runs of one kind (the cells of a table): the last
  // answer is checked first.
  if (LastElementRules && tag == LastElement[0] && cls == LastElement[1] && ruleId == LastElement[2] &&
      pseudo == LastElement[3]) {
    RulesVisited_ += LastElementRules->Simple.size() + LastElementRules->Descendant.size();
    return *LastElementRules;
  }
  const TElementRules& rules = ElementRulesFor(tag, cls, ruleId, pseudo);
  RulesVisited_ += rules.Simple.size() + rules.Descendant.size();
  LastElement[0] = tag;
  LastElement[1] = cls;
  LastElement[2] = ruleId;
  LastElement[3] = pseudo;
  LastElementRules = &rules;
  return rules;
}

bool TStyleList::RulesMayNameId(const std::string& id) const {
  if (IdsInRules.empty()) return false;
  FoldedId.assign(id);
  for (char& c : FoldedId) c = static_cast<char>(FoldCase(c));
  return IdsInRules.contains(FoldedId);
}

const TStyleList::TElementRules& TStyleList::ElementRulesFor(const std::string& tag, const std::string& cls,
                                                             const std::string& id, const std::string& pseudo) const {
  ElementKey.clear();
  for (const std::string* piece : {&tag, &cls, &id, &pseudo}) {
    const std::size_t size = piece->size();
    ElementKey.append(reinterpret_cast<const char*>(&size), sizeof size);
    ElementKey += *piece;
  }
  auto found = ElementRules.find(ElementKey);
  if (found != ElementRules.end()) return found->second;
  // A page that gives very many ids starts the table afresh now and then.
  if (ElementRules.size() >= 4096) {
    ElementRules.clear();
    LastElementRules = nullptr;
  }
  ++KindsWorkedOut_;
  TElementRules r;
  std::string key;
  auto apply = [&](std::initializer_list<std::string_view> pieces) {
    key.clear();
    for (std::string_view piece : pieces) key += piece;
    for (char& c : key) c = static_cast<char>(FoldCase(c));
    auto it = ByKey.find(key);
    if (it == ByKey.end()) return;
    for (std::uint32_t at = it->second.first; at != UINT32_MAX; at = Rules[at].NextSameKey) r.Simple.push_back(at);
  };
  const bool notLinkState = pseudo != "hover" && pseudo != "visited";
  const bool t = !tag.empty(), c = !cls.empty(), p = !pseudo.empty();
  if (tag == "a" && p) apply({"::", pseudo});
  if (notLinkState && t) apply({tag});
  if (p) apply({":", pseudo});
  if (notLinkState && c) apply({".", cls});
  if (notLinkState && t && c) apply({tag, ".", cls});
  if (t && p) apply({tag, ":", pseudo});
  if (c && p) apply({".", cls, ":", pseudo});
  if (t && c && p) apply({tag, ".", cls, ":", pseudo});
  if (!id.empty()) {
    apply({"#", id});
    if (t) apply({tag, "#", id});
    if (c) apply({".", cls, "#", id});
    if (p) apply({"#", id, ":", pseudo});
    if (t && p) apply({tag, "#", id, ":", pseudo});
    if (t && c) apply({tag, ".", cls, "#", id});
    if (c && p) apply({".", cls, "#", id, ":", pseudo});
    if (t && c && p) apply({tag, ".", cls, "#", id, ":", pseudo});
  }
  if (!DescendantsByLead.empty()) {
    // The descendant rules under the element's id, class, tag and
    // pseudo-class whose own part fits it, put in the order the passes meet
    // them.
    Candidates.clear();
    auto gather = [&](char mark, const std::string& piece) {
      key.assign(1, mark);
      key += piece;
      for (char& ch : key) ch = static_cast<char>(FoldCase(ch));
      auto it = DescendantsByLead.find(key);
      if (it == DescendantsByLead.end()) return;
      RulesVisited_ += it->second.size();
      for (std::uint32_t at : it->second)
        if (OwnPartFits(Rules[at], tag, cls, id, pseudo)) Candidates.push_back(at);
    };
    if (!id.empty()) gather('#', id);
    gather('.', cls);
    if (t) gather(' ', tag);
    gather(':', pseudo);
    std::sort(Candidates.begin(), Candidates.end(), [this](std::uint32_t a, std::uint32_t b) {
      const TLead la = LeadOf(Rules[a].Key), lb = LeadOf(Rules[b].Key);
      if (la != lb) return la < lb;
      const TStyleKeyLess less;
      if (less(Rules[a].Key, Rules[b].Key)) return true;
      if (less(Rules[b].Key, Rules[a].Key)) return false;
      return a < b;
    });
    r.Descendant.assign(Candidates.begin(), Candidates.end());
  }
  return ElementRules.emplace(ElementKey, std::move(r)).first->second;
}

TRuleValues* TStyleList::AddCopy(std::string_view key, const TRuleValues& source) {
  return AddObject(key, std::make_unique<TRuleValues>(source));
}

TRuleValues* TStyleList::Find(std::string_view key) const {
  auto it = ByKey.find(platform::text::AsciiLowerCase(key));
  return it == ByKey.end() ? nullptr : Rules[it->second.first].Props.get();
}

void TStyleList::SetLinkColor(std::string_view state, std::int32_t color) {
  std::string key = "::";
  key += state;
  RulesChanged();
  if (TRuleValues* rule = Find(key)) rule->Set(Color, color);
}

void TStyleList::KeepLinkStateFonts(TLinkStateKey key, const TLinkStateFonts& fonts) const {
  if (LinkStateFonts.size() >= 16) LinkStateFonts.erase(LinkStateFonts.begin());
  LinkStateFonts.emplace_back(std::move(key), fonts);
}

void TStyleList::AddRule(std::string_view selector, std::string_view propertyName,
                         std::string_view value) {
  TRuleValues declaration;
  if (declaration.StoreDeclaration(propertyName, value)) AddDeclarations(selector, declaration);
}

void TStyleList::AddDeclarations(std::string_view selector, const TRuleValues& declarations) {
  RulesChanged();
  TRuleValues* rule = Find(selector);
  std::unique_ptr<TRuleValues> fresh;
  if (!rule) {
    fresh = std::make_unique<TRuleValues>();
    rule = fresh.get();
  }
  if (const TPropValue& color = declarations.Value(Color); IsInteger(color)) {
    if (selector == ":link") {
      SetLinkColor("hover", IntegerOf(color, 0));
      SetLinkColor("visited", IntegerOf(color, 0));
    } else if (selector == ":visited") {
      SetLinkColor("hover", IntegerOf(color, 0));
    }
  }
  rule->MergeFrom(declarations);
  if (fresh) AddObject(selector, std::move(fresh));
  if (Contains(selector, ":hover") && Document) Document->HasHoverRules = true;
  if (selector == "a") AddDeclarations("::link", declarations);
}

void TStyleList::LoadDefaultStyles(std::string_view fontName, std::string_view preFontName,
                                   double fontSize, std::int32_t color, std::int32_t linkColor,
                                   std::int32_t visitedColor, std::int32_t hoverColor,
                                   bool underlineLinks, std::uint8_t charset, int marginHeight,
                                   int marginWidth) {
  Clear();
  SetDefaultFontSize(fontSize);
  auto text = [](std::string_view s) { return TPropValue(std::string(s)); };
  auto byte = [](int n) { return TPropValue(static_cast<std::uint8_t>(n)); };
  auto add = [this](std::string_view key) { return AddObject(key, std::make_unique<TRuleValues>()); };

  TRuleValues* p = add("default");
  p->Set(FontFamily, text(fontName));
  p->Set(FontSize, fontSize);
  p->Set(FontStyle, text("none"));
  p->Set(FontWeight, text("normal"));
  p->Set(TextAlign, text("left"));
  p->Set(TextDecoration, text("none"));
  p->Set(TextTransform, byte(0));
  p->Set(FontVariant, text("normal"));
  p->Set(Color, color);
  p->Set(MarginTop, std::int32_t{marginHeight});
  p->Set(MarginBottom, std::int32_t{marginHeight});
  p->Set(MarginRight, std::int32_t{marginWidth});
  p->Set(MarginLeft, std::int32_t{marginWidth});
  p->Set(Visibility, byte(2));
  // The root values as a whole property set, for the bottom of the property stack.
  defaultProps_ = std::make_unique<TProperties>();
  p->ForEach([this](int i, const TPropValue& v) { defaultProps_->Values[i] = v; });
  defaultProps_->Charset = charset;
  DefaultProps = defaultProps_.get();

  // Link colours are numbered colours; system colours stay as they are.
  auto linkState = [](std::int32_t c) { return c < 0 ? c : c | PaletteRelative; };
  p = add("::link");
  p->Set(Color, linkState(linkColor));
  p->Set(TextDecoration, text(underlineLinks ? "underline" : "none"));
  add("::visited")->Set(Color, linkState(visitedColor));
  add("::hover")->Set(Color, linkState(hoverColor));
  add("null");

  p = add("pre");
  p->Set(FontFamily, text(preFontName));
  p->Set(FontSize, fontSize * 10 / 12);
  p->Set(FontStyle, text("none"));
  p->Set(FontWeight, text("normal"));
  p->Set(TextDecoration, text("none"));

  p = add("p");
  p->Set(MarginTop, ParaSpaceMarker);
  p->Set(MarginBottom, ParaSpaceMarker);
  // P inside PRE. Sequence "0" sorts before every sequence a page's rules
  // get, so a page's own "pre p" rule is applied after this one.
  add("p 10pre")->Set(MarginTop, byte(0));

  struct Indented {
    const char* Key;
    int Left;
    TPropValue Top, Bottom;
    const char* ListStyle;
  };
  const Indented indented[] = {
      {"ul", 35, ParaSpaceMarker, ParaSpaceMarker, "blank"},
      {"ol", 35, ParaSpaceMarker, ParaSpaceMarker, "blank"},
      {"menu", 35, ParaSpaceMarker, ParaSpaceMarker, "blank"},
      {"dir", 35, ParaSpaceMarker, ParaSpaceMarker, "blank"},
      {"dl", 0, byte(0), byte(0), "none"},
      {"dd", 40, byte(0), byte(0), nullptr},
      {"blockquote", 35, ParaSpaceMarker, byte(14), nullptr},
  };
  for (const Indented& i : indented) {
    p = add(i.Key);
    p->Set(MarginLeft, byte(i.Left));
    p->Set(MarginTop, i.Top);
    p->Set(MarginBottom, i.Bottom);
    if (i.ListStyle) p->Set(ListStyleType, text(i.ListStyle));
  }

  auto withCopies = [this](TRuleValues* rule, std::initializer_list<const char*> keys) {
    for (const char* key : keys) AddCopy(key, *rule);
  };
  p = add("code");
  p->Set(FontFamily, text(preFontName));
  p->Set(FontSize, text("0.833em"));
  withCopies(p, {"tt", "kbd", "samp"});

  p = add("b");
  p->Set(FontWeight, text("bold"));
  withCopies(p, {"strong", "th"});

  p = add("sup");
  p->Set(FontSize, text("75%"));
  p->Set(VerticalAlign, text("super"));
  p = add("sub");
  p->Set(FontSize, text("75%"));
  p->Set(VerticalAlign, text("sub"));
  add("big")->Set(FontSize, text("1.25em"));
  add("small")->Set(FontSize, text("0.75em"));
  add("table")->Set(TextAlign, text("none"));

  p = add("i");
  p->Set(FontStyle, text("italic"));
  withCopies(p, {"em", "cite", "var", "address"});
  add("u")->Set(TextDecoration, text("underline"));
  p = add("s");
  p->Set(TextDecoration, text("line-through"));
  withCopies(p, {"strike"});
  p = add("center");
  p->Set(TextAlign, text("center"));
  withCopies(p, {"caption"});

  p = add("input");
  p->Set(FontFamily, text("Arial Unicode MS, Arial"));
  p->Set(FontSize, text("10pt"));
  p->Set(FontStyle, text("none"));
  p->Set(FontWeight, text("normal"));
  p->Set(TextAlign, text("left"));
  p->Set(TextDecoration, text("none"));
  p->Set(Color, color);
  withCopies(p, {"select"});
  AddCopy("textarea", *p)->Set(FontFamily, text(preFontName));

  p = add("hr");
  p->Set(MarginLeft, byte(0));
  p->Set(MarginRight, byte(0));
  p->Set(MarginTop, byte(10));
  p->Set(MarginBottom, byte(10));

  static constexpr int headingSizes[] = {24, 18, 14, 12, 10, 8};
  for (int level = 1; level <= 6; ++level) {
    const char key[] = {'h', static_cast<char>('0' + level), 0};
    p = add(key);
    p->Set(FontSize, fontSize / 12 * headingSizes[level - 1]);
    p->Set(MarginTop, byte(19));
    p->Set(MarginBottom, byte(19));
    p->Set(FontWeight, text("bold"));
  }
}

// ---- the cascade ----

namespace {

// One value of a rule merged into an element's properties.
void MergeRuleValue(int i, const TPropValue& v, TProperties& props) {
  if (IsEmpty(v)) return;
  // Every property set starts with z-index byte 0; only a declared z-index
  // (a text) may replace what an earlier rule gave.
  if (i == ZIndex && std::holds_alternative<std::uint8_t>(v)) return;
  if (i >= MarginTop && i <= Bottom) {
    bool number = IsInteger(v) || IsDouble(v);
    if (!IsText(v) && !(number && ConvertToInt(v, 0) != NotSetMarker)) return;
  }
  props.Values[i] = v;
  props.SetFlags[i] = 1;
  if (!props.HasLinkFonts || !props.LinkFonts) return;
  if (i > BackgroundColor || i == TextAlign || i == BorderStyle) return;
  const TPropValue& now = props.Values[i];
  const std::string& s = TextOf(now);
  std::string family;
  if (i == FontFamily) family = FirstInstalledFont(s);
  for (ThtFontInfo& info : props.LinkFonts->Ary) {
    switch (i) {
      case FontFamily:
        if (!family.empty()) info.Name = family;
        break;
      case FontSize:
        info.Size = IsText(now) ? FontSizeOf(s, info.Size) : ConvertToDouble(now, info.Size);
        break;
      case FontStyle:
        if (s == "italic" || s == "oblique") info.Style |= fsItalic;
        else if (s == "normal") info.Style &= ~fsItalic;
        break;
      case FontWeight:
        if (Contains(s, "bold")) info.Style |= fsBold;
        else if (Contains(s, "normal")) info.Style &= ~fsBold;
        else if (ConvertToInt(now, 0) >= 600) info.Style |= fsBold;
        break;
      case TextDecoration:
        if (s == "underline") info.Style |= fsUnderline;
        else if (s == "line-through") info.Style |= fsStrikeOut;
        else if (s == "none") info.Style &= ~(fsUnderline | fsStrikeOut);
        break;
      case Color:
        info.Color = ConvertToInt(now, info.Color);
        break;
      case BackgroundColor:
        info.BackColor = ConvertToInt(now, info.BackColor);
        break;
    }
  }
}

}  // namespace

void MergeRuleProps(const TProperties& rule, TProperties& props) {
  props.MarkChanged();
  for (int i = 0; i < PropertyCount; ++i) MergeRuleValue(i, rule.Values[i], props);
}

void MergeRuleProps(const TRuleValues& rule, TProperties& props) {
  props.MarkChanged();
  rule.ForEach([&props](int i, const TPropValue& v) { MergeRuleValue(i, v, props); });
}

namespace {

// Merges a descendant rule whose own part fits the element when the
// element's ancestors on the stack match its other parts, nearest first.
void ApplyDescendantRule(const TStyleRule& rule, TProperties& props, const TPropertyStack& stack, int stackIndex) {
  const std::vector<TSelectorPart>& parts = rule.Parts;
  std::size_t next = 1;
  for (int i = stackIndex - 1; i >= 1 && next < parts.size(); --i) {
    const TProperties* entry = stack.At(i);
    if (!PartFits(parts[next], entry->TagName, entry->ClassSel, entry->IdSel, entry->PseudoSel))
      continue;
    if (next == parts.size() - 1) {
      MergeRuleProps(*rule.Props, props);
      break;
    }
    ++next;
  }
}

}  // namespace

void CombineStyles(TProperties& props, TStyleList* styles, TPropertyStack* stack, int stackIndex,
                   const std::string& tag, const std::string& cls, const std::string& id,
                   const std::string& pseudo, const std::string& title,
                   std::shared_ptr<TProperties> inlineProps) {
  props.MarkChanged();
  const TPropValue& size = props.Values[FontSize];
  double parentSize = IsDouble(size) && std::get<double>(size) > 0 ? std::get<double>(size)
                                                                    : DefaultFontSize();
  if (styles) {
    const TStyleList::TRules& rules = styles->Items();
    const TStyleList::TElementRules& found = styles->RulesFor(tag, cls, id, pseudo);
    for (std::size_t at : found.Simple) MergeRuleProps(*rules[at].Props, props);
    if (stack)
      for (std::size_t at : found.Descendant) ApplyDescendantRule(rules[at], props, *stack, stackIndex);
  }
  if (inlineProps) MergeRuleProps(*inlineProps, props);
  if (IsText(props.Values[FontSize]))
    props.Values[FontSize] = FontSizeOf(TextOf(props.Values[FontSize]), parentSize);
  props.TagName = tag;
  props.ClassSel = cls;
  props.IdSel = id;
  props.PseudoSel = pseudo;
  props.InlineProps = std::move(inlineProps);
  if (!title.empty()) props.TitleText = title;
  if (pseudo == "link") {
    if (!props.LinkFonts) props.LinkFonts = std::make_unique<TFontInfoArray>();
    if (styles && stack) {
      props.BuildLinkFonts(*styles, *stack, stackIndex);
    } else {
      ThtFontInfo info;
      props.GetFontInfo(info);
      props.LinkFonts->Ary.fill(info);
    }
    props.HasLinkFonts = true;
  }
}
