// Real and generated pages read to the end without crash, hang or
// sanitizer report.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tokenizer_harness.h"
#include "tools/test_corpora.h"

namespace {

struct TNullTextArea : TTextAreaContent {
  std::size_t Bytes = 0;
  void AppendText(const std::string& text) override { Bytes += text.size(); }
  void ResetValue() override {}
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The "#data" blocks of an html5lib test file.
std::vector<std::string> DataBlocks(const std::string& file) {
  std::vector<std::string> blocks;
  std::istringstream in(file);
  std::string line, block;
  bool inData = false;
  while (std::getline(in, line)) {
    // A line starting with # both closes the open block and decides whether a new one begins: the
    // lines "#data", "a", "b", "#errors" give one block of two lines.
    if (!line.empty() && line[0] == '#') {
      if (inData) blocks.push_back(block);
      inData = line == "#data";
      block.clear();
    } else if (inData) {
      // Newlines go between lines only, so blank lines at the start of a block add nothing.
      if (!block.empty()) block += '\n';
      block += line;
    }
  }
  // Keeps a block that the file ends in without a closing # line.
  if (inData) blocks.push_back(block);
  return blocks;
}

// Reads a page the way the builder drives the tokenizer, raw content
// included. Returns the number of symbols.
std::size_t ReadPage(const std::string& page, bool withHandlers) {
  TTokenizerHarness harness(page);
  TParserContext& p = harness.Context;
  TNullTextArea area;
  TScriptEvent script = [](void*, const std::string&, const std::string&, const std::string&) {};
  if (withHandlers)
    p.IncludeHandler = [](void*, const std::string& command, std::vector<std::string>, std::string& text) {
      text = "<b>" + command + "</b>";
    };
  std::size_t count = 0;
  try {
    p.NextChar();
    p.NextSymbol();
    while (p.Sy != EofSy) {
      // Counted before raw content is read, so a TEXTAREA counts once: its end tag, left as the
      // current symbol by ReadTextAreaContent, is passed over by the NextSymbol below.
      ++count;
      if (p.Sy == ScriptSy) p.ParseScript(withHandlers ? script : nullptr);
      if (p.Sy == TextAreaSy) p.ReadTextAreaContent(area);
      p.NextSymbol();
    }
  } catch (const EParseError&) {
  }
  // Symbols read before a parse error still count.
  return count;
}

}  // namespace

TEST(Corpus, Html5libDataInputs) {
  std::size_t blocks = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpora::Folder(corpora::kHtmlTrees))) {
    if (entry.path().extension() != ".dat") continue;
    for (const std::string& block : DataBlocks(ReadFile(entry.path()))) {
      ReadPage(block, false);
      ReadPage(block, true);
      ++blocks;
    }
  }
  // With an empty or nearly empty folder the test would otherwise pass without having read much.
  EXPECT_GT(blocks, 1000u);
}

TEST(Corpus, RealPage) {
  std::string page = ReadFile(corpora::File(corpora::kHtmlPage, "go1.html"));
  // Shows that a page of the expected size was loaded before its symbols are counted.
  ASSERT_GT(page.size(), 70000u);
  EXPECT_GT(ReadPage(page, false), 1000u);
}

TEST(Generated, HundredThousandNestedTags) {
  std::string page;
  for (int i = 0; i < 100000; ++i) page += "<div class=c" + std::to_string(i % 7) + ">";
  page += "x";
  // 100,000 start tags and one text run for the "x".
  EXPECT_EQ(ReadPage(page, false), 100001u);
}

TEST(Generated, FiveMegabyteTextRun) {
  std::string page(5 * 1024 * 1024, 'a');
  // Spaces at 7, 20, 33 and so on are never adjacent, and the last of them falls before the final
  // character, so the last index, 5242879, belongs to a letter.
  for (std::size_t i = 7; i < page.size(); i += 13) page[i] = ' ';
  TTokenizerHarness harness(page);
  auto records = harness.ReadAll();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Indices.back(), static_cast<int>(page.size()) - 1);
}

TEST(Generated, TenThousandNestedIncludeComments) {
  // Written nested in the page: the first "-->" ends the first comment.
  std::string page;
  for (int i = 0; i < 10000; ++i) page += "<!--#I a=1 ";
  for (int i = 0; i < 10000; ++i) page += "-->";
  EXPECT_GT(ReadPage(page, true), 0u);

  // Returned nested by the handler, 10,000 times if it were let.
  int calls = 0;
  TTokenizerHarness harness("<!--#I-->end");
  harness.Context.IncludeHandler = [&](void*, const std::string&, std::vector<std::string>, std::string& text) {
    // The handler stops by itself at the 10,000th call, so without a depth cap the test would fail
    // on the count rather than loop without end.
    if (++calls < 10000) text = "<!--#I-->";
  };
  EXPECT_EQ(harness.Texts(), std::vector<std::string>{"end"});
  EXPECT_EQ(calls, TParserContext::kMaxIncludeDepth);
}
