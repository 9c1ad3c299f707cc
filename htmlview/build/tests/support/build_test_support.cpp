/*
 * Makes documents with fixed defaults, so layout dumps can be compared between runs, and gathers
 * their text by walking the cells recursively.
 */
#include "htmlview/build/tests/support/build_test_support.h"

#include "htmlview/tree/blocks.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "htmlview/tree/text_section.h"
#include "platform/text/codepage.h"

namespace build_test {

std::unique_ptr<TSectionList> NewDocument() {
  auto doc = std::make_unique<TSectionList>(nullptr);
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

namespace {
void CollectText(const TCellBasic& cell, std::string& out) {
  for (TSectionBase* s : cell.Sections()) {
    if (auto* text = dynamic_cast<TSection*>(s)) {
      // Depends on the text so far, not on the run count: an empty first run leaves no leading
      // "|", while an empty later run still adds one.
      if (!out.empty()) out += "|";
      out += platform::text::WideToUtf8(text->TextBuffer);
    }
    // Sections such as blocks hold cells of their own; visiting them before the next section keeps
    // document order.
    std::vector<const TCellBasic*> cells;
    s->DumpCells(cells);
    for (const TCellBasic* c : cells) CollectText(*c, out);
  }
}
}  // namespace

std::string AllText(const TSectionList& document) {
  std::string out;
  CollectText(document, out);
  return out;
}

}  // namespace build_test
