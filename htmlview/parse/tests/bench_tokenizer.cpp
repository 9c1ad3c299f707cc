// Tokenizing speed on a real page repeated to several megabytes.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "htmlview/parse/parser_context.h"

namespace {

struct TAnsiProperties : TParserProperties {
  unsigned CurrentCodePage() const override { return 1251; }
  void SwitchRootToUtf8() override {}
  void SetRootCharset(int) override {}
};

std::string RepeatedPage() {
  std::ifstream in(CORPORA_DIR "/html5lib/go1.html", std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  std::string one = out.str();
  std::string page;
  while (!one.empty() && page.size() < 4 * 1024 * 1024) page += one;
  return page;
}

void BM_TokenizeRealPage(benchmark::State& state) {
  static const std::string page = RepeatedPage();
  TAnsiProperties properties;
  TParserContext context;
  context.Properties = &properties;
  std::size_t symbols = 0;
  for (auto _ : state) {
    TParseSession session(context);
    context.LoadDocument(page);
    context.NextChar();
    context.NextSymbol();
    while (context.Sy != EofSy) {
      ++symbols;
      if (context.Sy == ScriptSy) context.ParseScript(nullptr);
      context.NextSymbol();
    }
  }
  benchmark::DoNotOptimize(symbols);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_TokenizeRealPage)->Unit(benchmark::kMillisecond);

}  // namespace
