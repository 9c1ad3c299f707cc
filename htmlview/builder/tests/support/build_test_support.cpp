/*
 * Turns HTML text into a section tree and reads the result back in forms a test can compare.
 * BuildPage parses into a document from NewDocument; the dump and comparison helpers then lay it
 * out, while the finders read the tree as it stands. CollectText and Walk descend recursively
 * through the cells, and the finders filter what Walk visits. They return plain pointers into the
 * tree, so the document must outlive them.
 */
#include "htmlview/builder/tests/support/build_test_support.h"

#include "htmlview/objects/image_object.h"
#include "htmlview/text/font_runs.h"
#include "htmlview/text/text_section.h"
#include "htmlview/tree/blocks.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "platform/gfx/bitmap.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"

#include <cctype>
#include <functional>

namespace build_test {

namespace {
// Pages make form controls: the control layer's application must exist
// before anything measures fonts, or Qt makes one that cannot hold widgets.
const bool kApplicationMade = (platform::ui::Application(), true);
}  // namespace

std::unique_ptr<TSectionList> NewDocument(TDocumentHost* viewer) {
  auto doc = std::make_unique<TSectionList>(viewer);
  doc->SetDefaults("Times New Roman", "Courier New", 12, 0, 0xFF0000, 0x800080, 0x0000FF, 0xFFFFFF, false, true, 1,
                   5, 10);
  return doc;
}

std::unique_ptr<TSectionList> BuildPage(const std::string& page, TBuildHost* host) {
  auto doc = NewDocument();
  ParseHtmlDocument(page, *doc, nullptr, nullptr, nullptr, nullptr, host);
  return doc;
}

std::string BuildAndDump(const std::string& page, int width) {
  auto doc = BuildPage(page);
  tree_test::LayOutDocument(*doc, width);
  return tree_test::DumpLayout(*doc);
}

// Works on the text without parsing it: "<p>x</p>" with tag "p" and attribute "id=a" becomes "<p
// id=a>x</p>". The end tag stays as it was, because a slash follows its "<".
std::string WithAttribute(const std::string& page, const std::vector<std::string>& tags,
                          const std::string& attribute) {
  std::string out;
  for (std::size_t i = 0; i < page.size(); ++i) {
    out += page[i];
    if (page[i] != '<') continue;
    for (const std::string& tag : tags) {
      const std::size_t end = i + 1 + tag.size();
      // The character after the name must not be a letter or digit, or "b" would also match
      // "<body". The cast keeps bytes above 127 from reaching isalnum as negative values.
      if (page.compare(i + 1, tag.size(), tag) != 0 || end > page.size() ||
          (end < page.size() && std::isalnum(static_cast<unsigned char>(page[end]))))
        continue;
      out += tag + " " + attribute;
      // Leaves i on the last letter of the name, so the loop's own step goes on to what follows
      // and the name is not copied twice.
      i += tag.size();
      break;
    }
  }
  return out;
}

std::string ShownDifference(const std::string& a, const std::string& b, int width, int height) {
  auto first = BuildPage(a), second = BuildPage(b);
  tree_test::LayOutDocument(*first, width);
  tree_test::LayOutDocument(*second, width);
  const std::string firstDump = tree_test::DumpLayout(*first), secondDump = tree_test::DumpLayout(*second);
  // Painting is reached only with equal dumps, so a pixel count in the result means that the
  // layouts agreed.
  if (firstDump != secondDump) return "layout:\n" + firstDump + "against\n" + secondDump;
  const platform::gfx::Bitmap shown = tree_test::PaintDocument(*first, width, height);
  const platform::gfx::Bitmap wanted = tree_test::PaintDocument(*second, width, height);
  int differ = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) differ += shown.Pixel(x, y) != wanted.Pixel(x, y);
  return differ ? std::to_string(differ) + " pixels differ" : std::string();
}

namespace {
// `first` is shared by reference through the whole recursion, so the separator also stands between
// runs of different cells. An empty first run still clears it: runs "" and "b" give "|b".
void CollectText(const TCellBasic& cell, std::string& out, bool& first) {
  for (TSectionBase* s : cell.Sections()) {
    if (auto* text = dynamic_cast<TSection*>(s)) {
      if (!first) out += "|";
      first = false;
      out += platform::text::WideToUtf8(text->TextBuffer);
    }
    std::vector<const TCellBasic*> cells;
    s->DumpCells(cells);
    for (const TCellBasic* c : cells) CollectText(*c, out, first);
  }
}
}  // namespace

std::string AllText(const TSectionList& document) {
  std::string out;
  bool first = true;
  CollectText(document, out, first);
  return out;
}

namespace {
void Walk(const TCellBasic& cell, const std::function<void(TSectionBase*)>& f) {
  for (TSectionBase* s : cell.Sections()) {
    // The section is visited before its cells, which puts a block ahead of its contents in the
    // finders' lists.
    f(s);
    std::vector<const TCellBasic*> cells;
    s->DumpCells(cells);
    for (const TCellBasic* c : cells) Walk(*c, f);
  }
}
}  // namespace

std::vector<TSection*> TextRuns(const TSectionList& document) {
  std::vector<TSection*> runs;
  Walk(document, [&](TSectionBase* s) {
    if (auto* t = dynamic_cast<TSection*>(s)) runs.push_back(t);
  });
  return runs;
}

std::vector<TImageObj*> Images(const TSectionList& document) {
  std::vector<TImageObj*> out;
  for (TSection* run : TextRuns(document))
    for (auto& object : run->Objects())
      if (auto* image = dynamic_cast<TImageObj*>(object.get())) out.push_back(image);
  return out;
}

std::vector<TBlock*> Blocks(const TSectionList& document, const std::string& tag) {
  std::vector<TBlock*> blocks;
  Walk(document, [&](TSectionBase* s) {
    // This is a prefix test, so "p" would also pick a block whose name is "pre".
    if (auto* b = dynamic_cast<TBlock*>(s); b && b->TagClass().starts_with(tag)) blocks.push_back(b);
  });
  return blocks;
}

std::vector<TSectionBase*> AllSections(const TSectionList& document) {
  std::vector<TSectionBase*> all;
  Walk(document, [&](TSectionBase* s) { all.push_back(s); });
  return all;
}

// Each run is searched by itself, so a needle split between two runs, for instance by a font
// change that starts a new run, is not found.
TSection* RunWith(const TSectionList& document, const std::string& needle) {
  const std::u16string n = platform::text::Utf8ToWide(needle);
  for (TSection* t : TextRuns(document))
    if (t->TextBuffer.find(n) != std::u16string::npos) return t;
  return nullptr;
}

TFontObj* RunOf(const TSectionList& document, const std::string& needle) {
  const std::u16string n = platform::text::Utf8ToWide(needle);
  // RunWith has already found the needle in this run, so the second search cannot fail and its
  // offset is a valid index.
  if (TSection* t = RunWith(document, needle))
    return t->FontRuns.GetFontObjAt(static_cast<int>(t->TextBuffer.find(n)));
  return nullptr;
}

}  // namespace build_test
