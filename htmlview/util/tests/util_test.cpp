#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "htmlview/util/small_list.h"
#include "htmlview/util/attributes.h"
#include "htmlview/util/char_buffers.h"
#include "htmlview/util/free_list.h"
#include "htmlview/util/id_names.h"
#include "htmlview/util/owner_list.h"
#include "htmlview/util/paths.h"
#include "htmlview/util/url_target.h"
#include "htmlview/util/wide_strings.h"
#include "platform/text/case.h"

namespace {

struct Tracked {
  explicit Tracked(std::vector<int>& log, int id) : log(log), id(id) {}
  ~Tracked() { log.push_back(id); }
  std::vector<int>& log;
  int id;
};

struct Section : TIDObject {
  int AnchorTop() override { return 42; }
};

struct FakeDocument : TAnchorDocument {
  int DocPosOfSource(int sourceIndex) override { return sourceIndex * 2; }
  bool CaretPointY(int docPos, int& y) override {
    if (docPos < 0) return false;
    y = docPos + 1;
    return true;
  }
};

}  // namespace

template <class List>
void ExpectFreesFirstToLastAndExtractHandsOver() {
  std::vector<int> log;
  {
    List list;
    for (int i = 1; i <= 3; ++i) list.Add(std::make_unique<Tracked>(log, i));
    auto taken = list.Extract(1);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.Last(), list[1]);
    EXPECT_TRUE(log.empty());
  }
  EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));  // the extracted item went first, with its holder
}

TEST(FreeList, FreesFirstToLastAndExtractHandsOver) {
  ExpectFreesFirstToLastAndExtractHandsOver<TFreeList<Tracked>>();
  // Kept inline while it holds one item.
  ExpectFreesFirstToLastAndExtractHandsOver<TFreeList<Tracked, TSmallList<std::unique_ptr<Tracked>>>>();
  // One pointer while it holds one item (a cell's sections).
  ExpectFreesFirstToLastAndExtractHandsOver<TFreeList<Tracked, TOwnerList<Tracked>>>();
}

TEST(OwnerList, ItemsKeepTheirOrderAsTheListMovesIntoABlockAndShrinks) {
  // Each step inserts `id` at `at` (0 for none: erases at `at`); the list
  // reads `after` then, none standing for an empty item.
  struct Step {
    int id;
    std::size_t at;
    std::vector<int> after;
  };
  const std::vector<Step> steps = {
      {1, 0, {1}},              // the one item, in the list's pointer
      {2, 0, {2, 1}},           // a second in front: into a block
      {3, 1, {2, 3, 1}},        // growth in the middle
      {0, 0, {3, 1}},           // erase the first
      {0, 1, {3}},              // erase the last
      {0, 0, {}},               // empty, the block kept
      {-1, 0, {0}},             // an empty item counts
      {4, 1, {0, 4}},
  };
  std::vector<int> log;
  {
    TOwnerList<Tracked> list;
    for (const Step& step : steps) {
      if (step.id == 0)
        list.erase(step.at);
      else
        list.insert(list.begin() + step.at, step.id < 0 ? nullptr : std::make_unique<Tracked>(log, step.id));
      std::vector<int> ids;
      for (const auto& item : list) ids.push_back(item ? item->id : 0);
      EXPECT_EQ(ids, step.after) << "after the step inserting " << step.id << " at " << step.at;
    }
    EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));  // each freed as it was erased
  }
  EXPECT_EQ(log, (std::vector<int>{2, 1, 3, 4}));
  // A list that frees its one item empties.
  TOwnerList<Tracked> one;
  one.push_back(std::make_unique<Tracked>(log, 5));
  one.clear();
  EXPECT_TRUE(one.empty());
  EXPECT_EQ(log.back(), 5);
}

TEST(AttributeList, Queries) {
  TAttributeList list;
  list.Add(std::make_unique<TAttribute>(62, 0, "HREF", "a.htm"));
  list.Add(std::make_unique<TAttribute>(TAttributeList::kClassSymbol, 0, "class", "Big"));
  list.Add(std::make_unique<TAttribute>(TAttributeList::kIdSymbol, 0, "id", "Top"));
  list.Add(std::make_unique<TAttribute>(TAttributeList::kTitleSymbol, 0, "title", "Hint Text"));
  list.Add(std::make_unique<TAttribute>(62, 0, "HREF", "second.htm"));
  EXPECT_EQ(list.FindAttribute(62)->Text, "a.htm");
  EXPECT_EQ(list.FindAttribute(99), nullptr);
  EXPECT_EQ(list.ClassValue(), "big");
  EXPECT_EQ(list.TitleValue(), "Hint Text");
  EXPECT_EQ(list.AttributesAsStrings()[0], "HREF=a.htm");
  EXPECT_EQ(list.IdValue(), "top");
  // The cached ID stays until Clear.
  list.FindAttribute(TAttributeList::kIdSymbol)->Text = "other";
  EXPECT_EQ(list.IdValue(), "top");
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.IdValue(), "");
}

TEST(UrlTarget, LinkNumbersOnlyGrow) {
  TUrlTarget a, b;
  a.SetLink("a.htm", "main");
  a.TabIndex = 3;
  b.SetLink("b.htm", "");
  EXPECT_EQ(b.LinkId, a.LinkId + 1);
  TUrlTarget c;
  c.CopyLink(a);
  EXPECT_EQ(c.Url, "a.htm");
  EXPECT_EQ(c.TabIndex, 3);
  c.ResetLink();
  EXPECT_EQ(c.Url, "");
  EXPECT_EQ(c.LinkId, 0);
  EXPECT_EQ(c.TabIndex, 0);
}

TEST(IDNameList, CaseBlindLastRegistrationWins) {
  FakeDocument document;
  TIDNameList names(&document);
  Section section;
  names.AddTextAnchor("top", 5);
  EXPECT_EQ(names.Lookup("TOP")->AnchorTop(), 11);
  names.AddObject("Top", &section);  // replaces (and frees) the text anchor
  EXPECT_EQ(names.Count(), 1);
  EXPECT_EQ(names.Lookup("TOP"), &section);
  names.AddTextAnchor("TOP", 7);  // a replaced section is not freed
  EXPECT_EQ(section.AnchorTop(), 42);
  names.AddObject("b", &section);
  names.AddObject("a", &section);
  EXPECT_EQ(names.Strings(0), "a");
  names.RemoveObject(&section);
  EXPECT_EQ(names.Count(), 1);
  names.Clear();
  EXPECT_EQ(names.Count(), 0);
}

// Names registered in any order, again and again, read back in order: each
// name once, the last registration winning, replaced text anchors freed
// (the sanitizer build sees a leak or a double free), removed objects gone
// with all their names, also one that replaced a text anchor.
TEST(IDNameList, ManyNamesInAnyOrder) {
  FakeDocument document;
  Section sections[3];  // outlive the list, which looks at them as it ends
  TIDNameList names(&document);
  constexpr int kNames = 3000;
  for (int round = 0; round < 2; ++round)
    for (int k = 0; k < kNames; ++k) {
      const int n = (k * 7919) % kNames;  // every number once, out of order
      const std::string name = (n % 2 ? "Name" : "name") + std::to_string(n);
      if (n % 3 == 0) names.AddTextAnchor(name, n + round);
      else names.AddObject(name, &sections[n % 3]);
    }
  names.AddObject("NAME3", &sections[0]);  // a text anchor replaced by a section
  names.AddTextAnchor("name6", 100);
  names.AddTextAnchor("NAME6", 200);  // and one text anchor by another
  ASSERT_EQ(names.Count(), kNames);
  for (int i = 1; i < names.Count(); ++i) EXPECT_LT(platform::text::AnsiCompareText(names.Strings(i - 1), names.Strings(i)), 0);
  EXPECT_EQ(names.Lookup("name3"), &sections[0]);
  EXPECT_EQ(names.Lookup("NAME6")->AnchorTop(), 401);
  EXPECT_EQ(names.Lookup("name9")->AnchorTop(), 2 * 10 + 1);  // the second round's
  EXPECT_EQ(names.Lookup("Name1"), &sections[1]);
  EXPECT_EQ(names.Lookup("name" + std::to_string(kNames)), nullptr);

  // Removed: a section's names, also one it took from a text anchor (which
  // is freed as it was replaced).
  names.AddObject("name12", &sections[2]);
  names.RemoveObject(&sections[2]);
  EXPECT_EQ(names.Lookup("name12"), nullptr);
  EXPECT_EQ(names.Lookup("name2"), nullptr);
  EXPECT_EQ(names.Lookup("name1"), &sections[1]);
  EXPECT_EQ(names.Count(), kNames - kNames / 3 - 1);
}

// Registrations, replacements and removals of many objects mixed as a page
// being built mixes them, held against a plain map of what each name leads
// to: every name finds its last object, a removed object takes all the
// names it still holds and no other, and the count and order follow.
TEST(IDNameList, RegistrationsAndRemovalsMixedAgreeWithAMap) {
  FakeDocument document;
  constexpr int kObjects = 400;
  std::vector<Section> sections(kObjects);  // outlive the list
  TIDNameList names(&document);
  struct Held {
    int section;  // -1: a text anchor
    int top;
  };
  std::map<std::string, Held> model;  // by the name in lower case
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int step = 0; step < 20000; ++step) {
    const std::uint32_t what = next(10);
    const std::string name = (next(2) ? "N" : "n") + std::to_string(next(1500));
    const std::string key = platform::text::AnsiLowerCase(name);
    if (what < 5) {
      const int k = static_cast<int>(next(kObjects));
      names.AddObject(name, &sections[static_cast<std::size_t>(k)]);
      model[key] = Held{k, 42};
    } else if (what < 8) {
      const int pos = static_cast<int>(next(1000));
      names.AddTextAnchor(name, pos);
      model[key] = Held{-1, pos * 2 + 1};
    } else {
      const int k = static_cast<int>(next(kObjects));
      names.RemoveObject(&sections[static_cast<std::size_t>(k)]);
      std::erase_if(model, [k](const auto& entry) { return entry.second.section == k; });
    }
    if (step % 1000 != 999) continue;
    ASSERT_EQ(names.Count(), static_cast<int>(model.size())) << "step " << step;
    for (int n = 0; n < 1500; ++n) {
      const std::string probe = "n" + std::to_string(n);
      TIDObject* found = names.Lookup(probe);
      const auto it = model.find(probe);
      if (it == model.end()) {
        EXPECT_EQ(found, nullptr) << probe;
      } else if (it->second.section >= 0) {
        EXPECT_EQ(found, &sections[static_cast<std::size_t>(it->second.section)]) << probe;
      } else {
        ASSERT_NE(found, nullptr) << probe;
        EXPECT_EQ(found->AnchorTop(), it->second.top) << probe;
      }
    }
    int i = 0;
    for (const auto& [key, held] : model) {
      EXPECT_EQ(platform::text::AnsiLowerCase(names.Strings(i)), key);
      ++i;
    }
  }
}

// A paragraph of many anchors registers all their names on its one text
// run; a page of many IDs registers each on an object of its own, and drops
// some again. The tables look at a few slots per registration or removal
// either way, never at all the names before.
TEST(IDNameList, ManyNamesOnOneObjectOrManyObjectsCostLittleEach) {
  FakeDocument document;
  constexpr int kNames = 40000;
  std::vector<Section> sections(kNames);  // outlive the lists
  struct Case {
    const char* what;
    bool oneObject;
  } cases[] = {{"one object", true}, {"an object each", false}};
  for (const auto& c : cases) {
    TIDNameList names(&document);
    int operations = 0;
    for (int i = 0; i < kNames; ++i) {
      Section& section = sections[c.oneObject ? 0 : static_cast<std::size_t>(i)];
      names.AddObject("n" + std::to_string(i), &section);
      ++operations;
      if (!c.oneObject && i % 3 == 0) {
        names.RemoveObject(&section);  // an empty run dropped with its ID
        ++operations;
      }
    }
    EXPECT_EQ(names.Count(), c.oneObject ? kNames : kNames - (kNames + 2) / 3) << c.what;
    names.RemoveObject(&sections[0]);
    names.RemoveObject(&sections[1]);
    operations += 2;
    EXPECT_EQ(names.Lookup("n1"), nullptr) << c.what;
    EXPECT_LT(names.ProbeSteps, 8u * static_cast<std::uint64_t>(operations) + 4u * kNames) << c.what;
  }
}

TEST(CharBuffers, GrowthSteps) {
  TokenObj token;
  EXPECT_EQ(token.Capacity(), 300);
  for (int i = 0; i < 300; ++i) token.AddWideChar(u'a', i);
  EXPECT_EQ(token.Capacity(), 300);
  token.AddWideChar(u'b', 300);
  EXPECT_EQ(token.Capacity(), 350);
  EXPECT_EQ(token.WideText().size(), 301u);
  EXPECT_EQ(token.WideText().back(), u'b');

  TCharCollection collection;
  for (int i = 0; i < 300; ++i) collection.AddChar('x', i);
  EXPECT_EQ(collection.Capacity(), 300);
  collection.AddChar('y', 300);
  EXPECT_EQ(collection.Capacity(), 350);
  TCharCollection other;
  other.AppendCollection(collection);
  EXPECT_EQ(other.Capacity(), 351);
  EXPECT_EQ(other.AsText(), collection.AsText());
  collection.Clear();
  EXPECT_EQ(collection.Capacity(), 0);
  collection.AddChar('z', 0);
  EXPECT_EQ(collection.Capacity(), 50);
}

TEST(CharBuffers, SourceIndexesOfConvertedText) {
  struct Case {
    std::string bytes;
    unsigned codePage;
    std::u16string text;
    std::vector<int> indexes;
  } cases[] = {
      {"a\xD0\x96" "b", 65001, u"aЖb", {0, 1, 3}},
      {"\xF0\x9F\x98\x80z", 65001, u"\U0001F600z", {0, 0, 4}},  // both surrogate halves
      {"a\xE2\x82", 65001, u"a\uFFFD\uFFFD", {0, 1, 2}},          // cut sequence stays in bounds
      {"\xC6\xE8", 1251, u"Жи", {0, 1}},
      {"x\x93\xFAy", 932, u"x日y", {0, 1, 3}},
  };
  for (const auto& c : cases) {
    TCharCollection collection;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) collection.AddChar(c.bytes[i], static_cast<int>(i));
    TokenObj token;
    token.AddCollection(collection, c.codePage);
    EXPECT_EQ(token.WideText(), c.text);
    ASSERT_EQ(token.Count(), static_cast<int>(c.indexes.size()));
    for (int i = 0; i < token.Count(); ++i) EXPECT_EQ(token.IndexAt(i), c.indexes[static_cast<std::size_t>(i)]);
  }
}

TEST(CharBuffers, LongRunIsLinear) {
  // A multi-megabyte run appends without a reallocation per step of 50: the
  // storage moves (a new block) only a few dozen times, geometrically.
  constexpr int kLength = 4'000'000;
  TokenObj token;
  TCharCollection collection;
  int tokenMoves = 0, collectionMoves = 0;
  const char16_t* tokenAt = token.Chars();
  const char* collectionAt = collection.Chars();
  for (int i = 0; i < kLength; ++i) {
    token.AddWideChar(u'x', i);
    collection.AddChar('x', i);
    if (token.Chars() != tokenAt) {
      ++tokenMoves;
      tokenAt = token.Chars();
    }
    if (collection.Chars() != collectionAt) {
      ++collectionMoves;
      collectionAt = collection.Chars();
    }
  }
  EXPECT_EQ(token.Count(), kLength);
  EXPECT_EQ(collection.Count(), kLength);
  EXPECT_LE(tokenMoves, 40);
  EXPECT_LE(collectionMoves, 40);
  // The logical capacity still grows in the steps of 50 that callers see.
  EXPECT_EQ(token.Capacity(), kLength);
  EXPECT_EQ(collection.Capacity(), kLength);
}

TEST(WideStrings, Helpers) {
  EXPECT_EQ(WideStrPos(u"hello", u""), nullptr);
  EXPECT_EQ(WidePos(u"", u"hello"), 0);
  EXPECT_EQ(WidePos(u"ll", u"hello"), 3);
  EXPECT_EQ(WidePos(u"hello!", u"hello"), 0);
  const char16_t* text = u"a/b/c";
  EXPECT_EQ(WideStrScan(text, u'/'), text + 1);
  EXPECT_EQ(WideStrRScan(text, u'/'), text + 3);
  EXPECT_EQ(WideStrScan(text, 0), text + 5);
  EXPECT_EQ(WideTrim(u" \t\r\n "), u"");
  EXPECT_EQ(WideTrim(u"\x01 ab c\x1F"), u"ab c");
  EXPECT_TRUE(WideEquals(u"Ab", u"Ab"));
  EXPECT_FALSE(WideEquals(u"Ab", u"ab"));
  EXPECT_EQ(SmallerOf(3, -2), -2);
  EXPECT_EQ(LargerOf(3, -2), 3);
  TCopyBuffer copy;
  AddTextLine(copy, u"abc", 2);
  EXPECT_EQ(copy.Text, u"ab\r\n");
}

TEST(Paths, UrlToFilePath) {
  struct Case {
    const char* url;
    const char* expected;
  } cases[] = {
      {"file:///C|/docs/a%20b.htm", "C:\\docs\\a b.htm"},
      {"FILE://server/x.htm", "server\\x.htm"},
      {"%41BC", "%41BC"},           // an escape in the very first position ends the decoding
      {"a%4", "a%4"},               // fewer than two characters after "%"
      {"a%zz1", "a%zz1"},           // not hexadecimal
      {"a%41%zz%41", "aA%zz%41"},   // the rest after a bad escape stays
      {"x%2541", "xA"},             // decoded twice
      {"a%00b%41", "a%00b%41"},     // never a NUL
      {"file:C|x.htm", "file:C|x.htm"},  // without "/" nothing else changes
      {"pages/a.htm", "pages\\a.htm"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlToFilePath(c.url), c.expected) << c.url;
}

TEST(Paths, ExpandDosPath) {
  EXPECT_EQ(ExpandDosPath("\\pages\\a.htm", "D:\\site"), "D:\\site\\pages\\a.htm");
  EXPECT_EQ(ExpandDosPath("/pages/a.htm", "D:\\site"), "D:\\site\\pages\\a.htm");
  EXPECT_EQ(ExpandDosPath("\\\\srv\\a.htm", "D:\\site"), "\\\\srv\\a.htm");
  EXPECT_EQ(ExpandDosPath("C:\\a.htm", "D:\\site"), "C:\\a.htm");
  EXPECT_EQ(ExpandDosPath("  \\a.htm ", ""), "\\a.htm");
  EXPECT_EQ(ExpandDosPath("", "D:\\site"), "");
}
