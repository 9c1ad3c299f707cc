// Style sheet parsing, the cascade and URL combining. The large-block and
// long-URL cases run Qt beside ours on the same input (Qt's style sheet
// reader through a QTextDocument, QUrl::resolved) and print the ratio.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QGuiApplication>
#include <QTextDocument>
#include <QUrl>

#include <chrono>
#include <string>

#include "htmlview/style/css_parser.h"
#include "htmlview/style/tests/support/style_fixture.h"
#include "htmlview/style/url_helpers.h"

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

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Average seconds of `run` over a few runs.
template <class F>
double TimeOf(F&& run) {
  constexpr int kRuns = 3;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRuns; ++i) run();
  return Seconds(start) / kRuns;
}

void EnsureQtApplication() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
}

// Times `ours` in the benchmark loop, then `qt` on the same input, and
// reports both and how many times faster ours is.
template <class Ours, class Qt>
void RunBesideQt(benchmark::State& state, Ours&& ours, Qt&& qt) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ours();
    total += Seconds(start);
  }
  const double ourSeconds = total / static_cast<double>(state.iterations());
  const double qtSeconds = TimeOf(qt);
  state.counters["ours_ms"] = ourSeconds * 1e3;
  state.counters["qt_ms"] = qtSeconds * 1e3;
  state.counters["ours_vs_qt"] = qtSeconds / ourSeconds;
}

// One rule with 3000 selectors and 3000 declarations in a STYLE element.
void BM_RuleOf3000SelectorsBy3000Declarations(benchmark::State& state) {
  std::string sheet;
  for (int i = 0; i < 3000; ++i) sheet += (i ? ", .s" : ".s") + std::to_string(i);
  sheet += " {";
  for (int i = 0; i < 3000; ++i) sheet += "margin-left:" + std::to_string(i) + "px;";
  sheet += "}";
  EnsureQtApplication();
  const QString html = QString::fromLatin1("<style>") + QString::fromLatin1(sheet.c_str()) +
                       QString::fromLatin1("</style><p class=s7>x</p>");
  std::size_t rules = 0;
  RunBesideQt(
      state,
      [&] {
        TStyleList styles;
        TTextStyleSource source(sheet);
        char ch = '>';
        ParseStyleSheet(styles, ch, source, "");
        rules = styles.Count();
      },
      [&] {
        QTextDocument document;
        document.setHtml(html);
        benchmark::DoNotOptimize(document.blockCount());
      });
  if (rules != 3000) state.SkipWithError("the sheet did not give 3000 rules");
  state.counters["bytes"] = static_cast<double>(sheet.size());
}
BENCHMARK(BM_RuleOf3000SelectorsBy3000Declarations)->Unit(benchmark::kMillisecond);

// A 1 MB sheet of small rules: time, and the heap its rules keep.
void BM_OneMegabyteSheet(benchmark::State& state) {
  std::string sheet;
  for (int i = 0; sheet.size() < 1'000'000; ++i)
    sheet += ".r" + std::to_string(i) + " {color:red} p.r" + std::to_string(i) + " {margin:1px 2px}\n";
  double kept = 0;
  std::size_t rules = 0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    TStyleList styles;
    TTextStyleSource source(sheet);
    char ch = '>';
    ParseStyleSheet(styles, ch, source, "");
    rules = styles.Count();
    kept = static_cast<double>(mallinfo2().uordblks - before);
  }
  state.counters["rules"] = static_cast<double>(rules);
  state.counters["heap_MB"] = kept / 1e6;
  state.counters["bytes_per_rule"] = kept / static_cast<double>(rules);
}
BENCHMARK(BM_OneMegabyteSheet)->Unit(benchmark::kMillisecond);

// A 400 KB relative URL of "x/../" segments against a folder URL.
void BM_CombineLongRelativeUrl(benchmark::State& state) {
  std::string relative;
  for (int i = 0; i < 80000; ++i) relative += "x/../";
  relative += "c.css";
  const QUrl qtBase(QString::fromLatin1("http://host/a/"));
  const QUrl qtRelative(QString::fromLatin1(relative.c_str()));
  std::string result;
  RunBesideQt(
      state, [&] { result = CombineUrl("http://host/a/", relative); },
      [&] { benchmark::DoNotOptimize(qtBase.resolved(qtRelative).toString()); });
  if (result != "http://host/a/c.css") state.SkipWithError("wrong result");
  if (qtBase.resolved(qtRelative).toString() != QString::fromLatin1("http://host/a/c.css"))
    state.SkipWithError("Qt gave another result");
}
BENCHMARK(BM_CombineLongRelativeUrl)->Unit(benchmark::kMillisecond);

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

// Elements without a class among 40,000 class-led and ":"-led descendant
// rules, which they must not walk (7.5 ms per element when they did).
void BM_ClasslessElementsAmongClassRules(benchmark::State& state) {
  TStyleFixture f;
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    f.Styles.AddRule(".c" + n + " 1" + f.Styles.NextSequence() + "div ", "color", "red");
    f.Styles.AddRule(":h" + n + " 1" + f.Styles.NextSequence() + "div ", "color", "red");
  }
  f.Push("div");
  for (auto _ : state) {
    f.Push("p");
    f.Pop();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClasslessElementsAmongClassRules)->Unit(benchmark::kMicrosecond);

}  // namespace
