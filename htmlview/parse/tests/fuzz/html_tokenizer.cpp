// Fuzz harness: a page read to the end the way the document builder drives
// the tokenizer (SCRIPT and TEXTAREA content included), with include
// comments expanded, in one of several code pages, after its head was looked
// through for a charset.
//
// Input: one byte that picks the code page, then the page.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "htmlview/parse/charsets.h"
#include "htmlview/parse/tests/tokenizer_harness.h"

namespace {

// Single-byte, double-byte and UTF-8 readings; ISO-2022-JP and EUC-JP pages
// are recognised by their content in any of them.
constexpr unsigned kCodePages[] = {1251, 1252, 866, 1250, 1253, 932, 936, 949, 950, 1361, 65001};

struct TNullTextArea : TTextAreaContent {
  void AppendText(const std::string&) override {}
  void ResetValue() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned codePage = kCodePages[data[0] % std::size(kCodePages)];
  const std::string page(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The head is looked through for its charset before the page is read.
  if (std::optional<std::string> charset = FindHeadCharset(page)) {
    unsigned encoding = 0;
    EncodingCodePageFromName(*charset, encoding);
  }
  TTokenizerHarness harness(page, codePage);
  TParserContext& p = harness.Context;
  // An include comment reads as its command and parameters, which may hold
  // markup and further include comments.
  p.IncludeHandler = [](void*, const std::string& command, std::vector<std::string> params, std::string& text) {
    text = command;
    for (const std::string& param : params) text += " " + param.substr(param.find('=') + 1);
  };
  TScriptEvent script = [](void*, const std::string&, const std::string&, const std::string&) {};
  TNullTextArea area;
  try {
    p.NextChar();
    p.NextSymbol();
    while (p.Sy != EofSy) {
      harness.Current();
      if (p.Sy == ScriptSy) p.ParseScript(script);
      if (p.Sy == TextAreaSy) p.ReadTextAreaContent(area);
      p.NextSymbol();
    }
  } catch (const EParseError&) {
    // A page the reader cannot go on with: what was read is kept.
  }
  return 0;
}
