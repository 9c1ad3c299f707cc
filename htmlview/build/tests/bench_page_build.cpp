// Building and laying out a real page (go1.html, 78 KB) beside Qt's rich
// text reading and laying out the same page, in the same run. The ratio
// counter gives our time over Qt's.

#include <benchmark/benchmark.h>

#include <QString>
#include <QTextDocument>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "htmlview/build/tests/support/build_test_support.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "platform/gfx/font.h"

namespace {

std::string ReadPage() {
  std::ifstream in(std::string(CORPORA_DIR) + "/html5lib/go1.html", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void BM_RealPage_VersusQt(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  const std::string page = ReadPage();
  const QString qtPage = QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()));
  double oursSeconds = 0, qtSeconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto doc = build_test::BuildPage(page);
    benchmark::DoNotOptimize(tree_test::LayOutDocument(*doc, 1024, 768));
    const auto t1 = std::chrono::steady_clock::now();
    QTextDocument qt;
    qt.setHtml(qtPage);
    qt.setTextWidth(1024);
    benchmark::DoNotOptimize(qt.size().height());
    const auto t2 = std::chrono::steady_clock::now();
    oursSeconds += std::chrono::duration<double>(t1 - t0).count();
    qtSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = oursSeconds / n * 1000;
  state.counters["qt_ms"] = qtSeconds / n * 1000;
  state.counters["ratio"] = qtSeconds > 0 ? oursSeconds / qtSeconds : 0;
}

}  // namespace

BENCHMARK(BM_RealPage_VersusQt)->Unit(benchmark::kMillisecond);
