#pragma once
// Helpers of the builder tests: a document with the default style sheet, a
// page built into it, laid out at a width and dumped.

#include <memory>
#include <string>

#include "htmlview/build/builder.h"
#include "htmlview/tree/document.h"

namespace build_test {

// A document with the viewer's defaults (Times New Roman 12 pt, margins 10 x 5).
std::unique_ptr<TSectionList> NewDocument();
// Builds `page` into a new document; `host` may be none.
std::unique_ptr<TSectionList> BuildPage(const std::string& page, TBuildHost* host = nullptr);
// Builds and lays out at the width; gives the layout dump.
std::string BuildAndDump(const std::string& page, int width = 600);
// The text of every text run in document order, runs separated by "|".
std::string AllText(const TSectionList& document);

}  // namespace build_test
