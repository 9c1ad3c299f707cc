#pragma once
// Helpers of the builder tests: a document with the default style sheet, a
// page built into it, laid out at a width and dumped.

#include <memory>
#include <string>
#include <vector>

#include "htmlview/builder/builder.h"
#include "htmlview/tree/document.h"

namespace build_test {

// A document with the viewer's defaults (Times New Roman 12 pt, margins 10 x 5).
std::unique_ptr<TSectionList> NewDocument(TDocumentHost* viewer = nullptr);
// Builds `page` into a new document; `host` may be none.
std::unique_ptr<TSectionList> BuildPage(const std::string& page, TBuildHost* host = nullptr);
// Builds and lays out at the width; gives the layout dump.
std::string BuildAndDump(const std::string& page, int width = 600);
// The text of every text run in document order, runs separated by "|".
std::string AllText(const TSectionList& document);
// `page` with `attribute` written into every start tag named one of `tags`
// (lower case, as the page writes them).
std::string WithAttribute(const std::string& page, const std::vector<std::string>& tags,
                          const std::string& attribute);
// What differs when the two pages are laid out and painted at a size: empty
// when the layout dumps and the pixels are the same.
std::string ShownDifference(const std::string& a, const std::string& b, int width, int height);

}  // namespace build_test

class TSection;
class TSectionBase;
class TFontObj;
class TBlock;
class TImageObj;

namespace build_test {

// Every text run, in document order.
std::vector<TSection*> TextRuns(const TSectionList& document);
// Every picture standing in a text run, in document order.
std::vector<TImageObj*> Images(const TSectionList& document);
// Every block whose dump name (TagClass) starts with `tag` ("p", "li", ...), in document order.
std::vector<TBlock*> Blocks(const TSectionList& document, const std::string& tag);
// Every section, in document order (the cells of blocks and tables included).
std::vector<TSectionBase*> AllSections(const TSectionList& document);
// Every section of a kind, in document order.
template <class T>
std::vector<T*> SectionsOf(const TSectionList& document) {
  std::vector<T*> found;
  for (TSectionBase* s : AllSections(document))
    if (auto* t = dynamic_cast<T*>(s)) found.push_back(t);
  return found;
}
// The text run that holds `needle` (UTF-8), or none.
TSection* RunWith(const TSectionList& document, const std::string& needle);
// The font run that holds the first character of `needle` (UTF-8), or none.
TFontObj* RunOf(const TSectionList& document, const std::string& needle);

}  // namespace build_test
