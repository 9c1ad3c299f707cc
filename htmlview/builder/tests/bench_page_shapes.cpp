// Pages of many shapes read and laid out at width 1024, each beside the
// catalog page the engine was tuned on, in the same run: one paragraph of
// 0.5, 1 and 2 MB (its time should grow with its size), 100,000 links in
// one paragraph and in a paragraph each, a mixed page of 1 MB, a table of
// 10 rows of 5000 cells, 2000 nested lists and a manual of 10,000 anchors
// (page_shapes.h makes them).
//
// Per shape, besides the peers' times and ratios (bench_pages.h):
// - ours_MB_s: bytes read and laid out per second;
// - time_x_catalog: our time per byte over the catalog page's (at most 2 is
//   the goal);
// - heap_B_per_byte: the heap one laid-out document holds per page byte (at
//   most 40), and heap_x_catalog the same over the catalog page's.
// A peer whose first run of a page takes more than kPeerLimitSeconds is
// left out for that page (the label says so). Times are CPU times of the
// benchmark's thread.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "htmlview/builder/tests/support/bench_pages.h"
#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/builder/tests/support/page_shapes.h"
#include "htmlview/tree/tests/support/bench_versus.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "platform/gfx/font.h"

namespace {

constexpr double kPeerLimitSeconds = 10;

int BuildAndLayOut(const std::string& page) {
  auto doc = build_test::BuildPage(page);
  return tree_test::LayOutDocument(*doc, 1024, 768);
}

// The heap one laid-out document of the page holds, per page byte.
double HeapPerByte(const std::string& page) {
  const double before = bench_pages::HeapInUse();
  auto doc = build_test::BuildPage(page);
  tree_test::LayOutDocument(*doc, 1024, 768);
  const double held = bench_pages::HeapInUse() - before;
  return held / static_cast<double>(page.size());
}

struct PerByte {
  double seconds = 0;
  double heap = 0;
};

// The catalog page's figures: those of its own benchmark (shape 0, which
// runs first unless a filter leaves it out), else measured the same way.
PerByte g_catalog;

const PerByte& CatalogPerByte() {
  if (g_catalog.seconds > 0) return g_catalog;
  const std::string page = page_shapes::CatalogPage(2000);
  BuildAndLayOut(page);
  g_catalog.heap = HeapPerByte(page);
  constexpr int kRuns = 3;
  const double start = bench_support::ThreadSeconds();
  for (int i = 0; i < kRuns; ++i) BuildAndLayOut(page);
  g_catalog.seconds = (bench_support::ThreadSeconds() - start) / kRuns / static_cast<double>(page.size());
  return g_catalog;
}

void BM_PageShape(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  const page_shapes::Shape shape = page_shapes::MakeShape(static_cast<int>(state.range(0)));
  const auto charset = shape.windows1251 ? bench_pages::Charset::Windows1251 : bench_pages::Charset::Utf8;
  const auto bytes = static_cast<double>(shape.page.size());

  int oursHeight = BuildAndLayOut(shape.page);  // warms the font caches
  const double heapPerByte = HeapPerByte(shape.page);

  // Each peer's first run warms it up, and shows whether it can take the page.
  bench_pages::PagePeers peers(shape.page, charset);
  std::vector<bench_support::Peer> kept;
  std::string label;
  bool litehtmlRan = false;
  for (const bench_support::Peer& peer : peers.Peers()) {
    const double start = bench_support::ThreadSeconds();
    peer.run();
    const double took = bench_support::ThreadSeconds() - start;
    if (took > kPeerLimitSeconds) {
      label += (label.empty() ? "" : "; ") + peer.name + " left out (" + std::to_string(static_cast<int>(took)) +
               " s for one run)";
      continue;
    }
    if (peer.name == "litehtml") litehtmlRan = true;
    kept.push_back(peer);
  }
#ifdef HAVE_LITEHTML_PEER
  if (litehtmlRan) {
    // The heap litehtml's document of the page holds.
    bench_support::LitehtmlPeer litehtml(1024, 768, bench_support::TextMeasure::CharWidths);
    const double before = bench_pages::HeapInUse();
    litehtml.LayOut(peers.utf8);
    state.counters["litehtml_heap_B_per_byte"] = (bench_pages::HeapInUse() - before) / bytes;
  }
#endif

  bench_support::VersusPeers(
      state, [&] { oursHeight = BuildAndLayOut(shape.page); }, kept, false);
  peers.Report(state, oursHeight, litehtmlRan);
  if (!label.empty()) state.SetLabel(label);

  const double oursSeconds = state.counters["ours_ms"] / 1000;
  if (state.range(0) == 0) g_catalog = PerByte{oursSeconds / bytes, heapPerByte};
  const PerByte& catalog = CatalogPerByte();
  state.counters["page_kb"] = bytes / 1024;
  state.counters["ours_MB_s"] = bytes / oursSeconds / (1024 * 1024);
  state.counters["catalog_MB_s"] = 1 / catalog.seconds / (1024 * 1024);
  state.counters["time_x_catalog"] = oursSeconds / bytes / catalog.seconds;
  state.counters["heap_B_per_byte"] = heapPerByte;
  state.counters["heap_x_catalog"] = heapPerByte / catalog.heap;
  state.counters["peak_mb"] = static_cast<double>(bench_pages::PeakMemoryKb()) / 1024;
}

// One benchmark per shape, named after it.
const bool kRegistered = bench_pages::RegisterPerShape("BM_PageShape", BM_PageShape, 3);

}  // namespace
