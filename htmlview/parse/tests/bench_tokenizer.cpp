// Tokenizing speed on a real page repeated to several megabytes.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "htmlview/parse/parser_context.h"
#include "tools/test_corpora.h"

namespace {

// Always reports code page 1251 and ignores requests to switch, so one pass cannot change the
// setting the next one starts from.
struct TAnsiProperties : TParserProperties {
  unsigned CurrentCodePage() const override { return 1251; }
  void SwitchRootToUtf8() override {}
  void SetRootCharset(int) override {}
};

// Appends whole copies until 4 MB is reached, so the result overshoots by less than one page. An
// unreadable file leaves an empty copy, for which the loop does not run at all rather than
// forever.
std::string RepeatedPage() {
  std::ifstream in(corpora::File(corpora::kHtmlPage, "go1.html"), std::ios::binary);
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
    // Each pass primes the reader with one NextChar before the first NextSymbol.
    context.NextChar();
    context.NextSymbol();
    while (context.Sy != EofSy) {
      ++symbols;
      if (context.Sy == ScriptSy) context.ParseScript(nullptr);
      context.NextSymbol();
    }
  }
  // Uses the count so that the optimiser cannot discard the loop's result.
  benchmark::DoNotOptimize(symbols);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_TokenizeRealPage)->Unit(benchmark::kMillisecond);

// A 9-byte page whose include handler returns two more include comments and
// 100 KB every time: the page's include text is capped at 16 MB.
void BM_IncludeFlood(benchmark::State& state) {
  const std::string answer = "<!--#X--><!--#X-->" + std::string(100000, 'x');
  TAnsiProperties properties;
  TParserContext context;
  context.Properties = &properties;
  std::size_t characters = 0;
  for (auto _ : state) {
    TParseSession session(context);
    context.LoadDocument("<!--#X-->");
    context.IncludeHandler = [&answer](void*, const std::string&, std::vector<std::string>, std::string& text) {
      text = answer;
    };
    // Cleared in each pass, so the check and the counter after the loop describe the last pass
    // alone, not a sum over iterations.
    characters = 0;
    context.NextChar();
    context.NextSymbol();
    while (context.Sy != EofSy) {
      if (context.Sy == TextSy) characters += static_cast<std::size_t>(context.Token.Count());
      context.NextSymbol();
    }
  }
  // A pass that shows more characters than the byte cap marks the benchmark as failed instead of
  // only reporting a large figure.
  if (characters > TParserContext::kMaxIncludeBytesPerPage) state.SkipWithError("more text than the cap");
  state.counters["text_MB"] = static_cast<double>(characters) / 1e6;
}
BENCHMARK(BM_IncludeFlood)->Unit(benchmark::kMillisecond);

}  // namespace
