// Pages read and laid out by our engine beside litehtml (when the benchmarks
// were built with it, measuring text both as Qt's strings and from kept
// per-character widths as ours does) and Qt's rich text, reading and laying
// out the same page in the same run; the ratio counters give our time over
// each peer's:
// - a real page (go1.html, 78 KB) at width 1024;
// - a generated catalog page of about 700 KB (2000 rows of 5 cells with
//   FONT, B, A, IMG and BGCOLOR, windows-1251 text) at width 1024, with the
//   peak memory of the process;
// - one painted 1024 x 768 screen of that page (beside litehtml's; each
//   paints into a screen bitmap made once and cleared before every paint),
//   with the heap each engine's laid-out document holds;
// - one table nested 1 to 8 deep, per depth.
// Ours decodes the windows-1251 page inside its timed work; the peers are
// given the page already converted, before their clocks start: litehtml as
// UTF-8 (it reads nothing else), Qt as a QString (UTF-16), so that the
// conversion is not counted in their times. Layout heights are
// reported, and a litehtml height far from ours stops the benchmark with an
// error (it would be timing an empty page).

#include <benchmark/benchmark.h>

#include <QImage>
#include <QString>
#include <fstream>
#include <sstream>
#include <string>

#include "htmlview/builder/tests/support/bench_pages.h"
#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/builder/tests/support/page_shapes.h"
#include "htmlview/tree/tests/support/bench_versus.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/font.h"
#include "platform/text/codepage.h"
#include "tools/test_corpora.h"

#ifdef HAVE_LITEHTML_PEER
#include "htmlview/tree/tests/support/litehtml/litehtml_peer.h"
#endif

namespace {

using bench_pages::Charset;
using bench_pages::HeapInUseMb;
using bench_pages::PeakMemoryKb;
using page_shapes::CatalogPage;

std::string ReadPage() {
  std::ifstream in(corpora::File(corpora::kHtmlPage, "go1.html"), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void BM_CatalogPage_VersusPeers(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  const std::string page = CatalogPage(2000);
  bench_pages::PageVersusPeers(state, page, Charset::Windows1251);
#ifdef HAVE_LITEHTML_PEER
  // The faces both engines draw the page's fonts with.
  state.SetLabel("litehtml's faces: " + bench_support::LitehtmlPeer::ResolvedFamily("Times New Roman") + ", " +
                 bench_support::LitehtmlPeer::ResolvedFamily("Arial"));
#endif
  state.counters["page_kb"] = static_cast<double>(page.size()) / 1024;
  state.counters["peak_mb"] = static_cast<double>(PeakMemoryKb()) / 1024;
}

void BM_CatalogScreen(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  const std::string page = CatalogPage(2000);
  const int scroll = static_cast<int>(state.range(0));
  // The heap a laid-out document holds (the first one made also fills the
  // font caches).
  double heap = HeapInUseMb();
  auto doc = build_test::BuildPage(page);
  tree_test::LayOutDocument(*doc, 1024, 768);
  state.counters["ours_doc_mb"] = HeapInUseMb() - heap;
  doc->ScrollTo(scroll);
  // One screen bitmap, made once and cleared before each paint, as
  // litehtml's is.
  platform::gfx::Bitmap bitmap(1024, 768);
  auto ours = [&] {
    bitmap.Fill(platform::gfx::kWhite);
    doc->PaintContent(bitmap.GetCanvas(), platform::gfx::Rect{0, 0, 1024, 768}, 6000, 0, 0, 0, 0);
  };
#ifdef HAVE_LITEHTML_PEER
  bench_support::LitehtmlPeer litehtml(1024, 768);
  heap = HeapInUseMb();
  litehtml.LayOut(platform::text::AnsiToUtf8(page));
  state.counters["litehtml_doc_mb"] = HeapInUseMb() - heap;
  QImage screen(1024, 768, QImage::Format_RGB32);
  bench_support::VersusPeer(
      state, ours,
      [&] {
        screen.fill(Qt::white);
        litehtml.Paint(screen, scroll);
      },
      "litehtml");
#else
  for (auto _ : state) ours();
#endif
  state.counters["peak_mb"] = static_cast<double>(PeakMemoryKb()) / 1024;
}

// One table per level, 3 x 3 cells with a line of text each, the next
// level in the middle cell.
std::string NestedPage(int depth) {
  std::string open, close;
  for (int level = 0; level < depth; ++level) {
    const std::string text = "cell text at level " + std::to_string(level);
    open += "<table border=1 cellpadding=2><tr><td>" + text + "<td>" + text + "<td>" + text + "<tr><td>" + text +
            "<td>";
    close = "<td>" + text + "<tr><td>" + text + "<td>" + text + "<td>" + text + "</table>" + close;
  }
  return "<html><body>" + open + "innermost" + close + "</body></html>";
}

void BM_NestedTables_VersusPeers(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  const std::string page = NestedPage(static_cast<int>(state.range(0)));
  bench_pages::PageVersusPeers(state, page, Charset::Utf8);
  state.counters["depth"] = static_cast<double>(state.range(0));
}

void BM_RealPage_VersusPeers(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  const std::string page = ReadPage();
  bench_pages::PageVersusPeers(state, page, Charset::Utf8);
}

}  // namespace

BENCHMARK(BM_RealPage_VersusPeers)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_CatalogPage_VersusPeers)->Unit(benchmark::kMillisecond)->Iterations(3);
// The top of the page and a screen in its middle (the page is about 64,000
// pixels high).
BENCHMARK(BM_CatalogScreen)->Arg(0)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedTables_VersusPeers)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);
