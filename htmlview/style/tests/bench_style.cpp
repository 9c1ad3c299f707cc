#include <benchmark/benchmark.h>

#include <string>

#include "htmlview/style/css_parser.h"
#include "htmlview/style/tests/support/style_fixture.h"

namespace {

const char* const kTags[] = {"div", "p", "span", "td", "li", "a", "h2", "em"};

// About four rules per step: tag, class, id and descendant rules.
std::string LargeSheet(int steps) {
  std::string sheet;
  for (int i = 0; i < steps; ++i) {
    const std::string n = std::to_string(i);
    const char* tag = kTags[i % 8];
    sheet += ".c" + n + " { color: #" + std::to_string(100000 + i) + "; margin: 0 " + n + "px }\n";
    sheet += std::string(tag) + ".c" + n + ", #id" + n + " { font: bold 12px/1.5 arial, sans-serif }\n";
    sheet += "div ";
    sheet += std::string(tag) + ".c" + n + " { border: 1px solid red; padding-left: 2em }\n";
    sheet += "/* comment */ ul li.c" + n + " { background: url(img" + n + ".gif) no-repeat }\n";
  }
  return sheet;
}

void BM_ParseLargeSheet(benchmark::State& state) {
  const std::string sheet = LargeSheet(static_cast<int>(state.range(0)));
  std::size_t rules = 0;
  for (auto _ : state) {
    TStyleList styles;
    TTextStyleSource source(sheet);
    char ch = ' ';
    ParseStyleSheet(styles, ch, source, "");
    rules = styles.Count();
    benchmark::DoNotOptimize(rules);
  }
  state.counters["rules"] = static_cast<double>(rules);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sheet.size()));
}
BENCHMARK(BM_ParseLargeSheet)->Arg(1000)->Unit(benchmark::kMillisecond);

// Ten thousand elements, nested up to six deep, against the large sheet.
void BM_CombineStyles10000Elements(benchmark::State& state) {
  TStyleFixture f;
  f.AddSheet(LargeSheet(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    int count = 0;
    while (count < 10000) {
      for (int depth = 0; depth < 6 && count < 10000; ++depth, ++count) {
        const int i = count * 7 % static_cast<int>(state.range(0));
        const std::string n = std::to_string(i);
        f.Push(kTags[count % 8], count % 3 ? std::string("c") += n : "", count % 5 ? "" : std::string("id") += n);
      }
      while (f.Stack.Count() > 1) f.Pop();
    }
  }
  state.counters["rules"] = static_cast<double>(f.Styles.Count());
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CombineStyles10000Elements)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
