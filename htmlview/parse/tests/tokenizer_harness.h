#pragma once
// Helpers for the tokenizer tests: stub property stack and document, and a
// reader that turns a page into a list of symbols.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "htmlview/parse/parser_context.h"
#include "platform/text/codepage.h"

struct TStubProperties : TParserProperties {
  unsigned CodePage = 1251;
  int RootCharset = -1;
  bool Utf8 = false;
  unsigned CurrentCodePage() const override { return CodePage; }
  void SwitchRootToUtf8() override {
    Utf8 = true;
    CodePage = 65001;
  }
  void SetRootCharset(int charset) override {
    RootCharset = charset;
    if (charset == 128) CodePage = 932;
  }
};

struct TStubDocument : TParserDocument {
  int Base = 75;
  std::vector<int> Steps;
  std::vector<std::pair<std::string, int>> Anchors;
  bool DocumentLoaded() const override { return true; }
  int ProgressBase() const override { return Base; }
  void ProgressStep(int percent) override { Steps.push_back(percent); }
  void AddTextAnchor(const std::string& name, int sourceIndex) override { Anchors.emplace_back(name, sourceIndex); }
};

struct TSymbolRecord {
  THtmlSymbol Sy;
  std::string Text;  // token text as UTF-8
  std::vector<int> Indices;
  int Level = 0;
  std::vector<TAttribute> Attributes;
};

// One parse of a page on its own context.
class TTokenizerHarness {
 public:
  explicit TTokenizerHarness(std::string page, unsigned codePage = 1251) {
    Props.CodePage = codePage;
    Context.Properties = &Props;
    Context.Document = &Doc;
    Session.emplace(Context);
    Context.LoadDocument(std::move(page));
  }

  // Reads symbols to the end of the page; a parse error ends the list and is
  // kept in Error. SCRIPT content is skipped as the builder does.
  std::vector<TSymbolRecord> ReadAll(std::size_t limit = 10000000) {
    std::vector<TSymbolRecord> records;
    try {
      Context.NextChar();
      Context.NextSymbol();
      while (Context.Sy != EofSy && records.size() < limit) {
        records.push_back(Current());
        if (Context.Sy == ScriptSy) Context.ParseScript(nullptr);
        Context.NextSymbol();
      }
    } catch (const EParseError& error) {
      Error = error.what();
    }
    return records;
  }

  TSymbolRecord Current() {
    TSymbolRecord record{Context.Sy, platform::text::WideToUtf8(Context.Token.WideText()), {}, Context.HeadingLevel, {}};
    for (int i = 0; i < Context.Token.Count(); ++i) record.Indices.push_back(Context.Token.IndexAt(i));
    for (const auto& attribute : Context.Attributes) record.Attributes.push_back(*attribute);
    return record;
  }

  // The texts of the text symbols, in order.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const auto& record : ReadAll())
      if (record.Sy == TextSy) texts.push_back(record.Text);
    return texts;
  }

  TStubProperties Props;
  TStubDocument Doc;
  TParserContext Context;
  std::optional<TParseSession> Session;
  std::string Error;
};
