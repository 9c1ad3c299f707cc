// A page of floated pictures, each followed by a letter
// ("<img align=left width=8 height=8 src=a.png>x" repeated), of 60 KB,
// 600 KB and 6 MB, read and laid out at width 1024 beside litehtml in the
// same run (bench_pages.h; Qt's rich text is left out: reading such a page
// its cursor walks back over the pictures already read, and it had not
// ended after 15 minutes). Every
// picture floats beside the text and the pictures before it, so the float
// manager holds as many ranges as the page has pictures; placing each one
// must not look at all of them.
//
// Per size, besides the peers' times and ratios:
// - us_per_float: our time per picture, and per_float_x_smallest the same
//   over the 60 KB page's (about 1 when placement is linear in the number
//   of floats; it grew with the page before);
// - work_per_float: the nodes and ranges the float manager's queries looked
//   at, per picture.
// A peer whose first run of a page takes more than kPeerLimitSeconds is left
// out for that size, and for the larger ones (the label says so). Times are CPU times of the
// benchmark's thread.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "htmlview/builder/tests/support/bench_pages.h"
#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/tree/tests/support/bench_versus.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "platform/gfx/font.h"

namespace {

constexpr double kPeerLimitSeconds = 10;
const std::string kPiece = "<img align=left width=8 height=8 src=a.png>x";

std::string FloatsPage(int bytes) {
  std::string page;
  page.reserve(static_cast<std::size_t>(bytes) + kPiece.size());
  while (page.size() < static_cast<std::size_t>(bytes)) page += kPiece;
  return page;
}

double g_smallestPerFloat = 0;  // seconds per picture on the smallest page
std::vector<std::string> g_slowPeers;  // peers left out of a smaller page

void BM_FloatedPictures(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  const std::string page = FloatsPage(static_cast<int>(state.range(0)));
  const double floats = static_cast<double>(page.size() / kPiece.size());

  double work = 0;
  int oursHeight = 0;
  {
    auto doc = build_test::BuildPage(page);  // warms the font caches too
    oursHeight = tree_test::LayOutDocument(*doc, 1024, 768);
    work = static_cast<double>(doc->KeptFloats()->Visits);
  }

  bench_pages::PagePeers peers(page, bench_pages::Charset::Utf8);
  std::vector<bench_support::Peer> kept;
  std::string label;
  bool litehtmlRan = false;
  for (const bench_support::Peer& peer : peers.Peers({"litehtml", "litehtml_chars"})) {
    bool slow = false;
    for (const std::string& name : g_slowPeers) slow = slow || name == peer.name;
    if (slow) {
      label += (label.empty() ? "" : "; ") + peer.name + " left out (too slow on a smaller page)";
      continue;
    }
    const double start = bench_support::ThreadSeconds();
    peer.run();
    const double took = bench_support::ThreadSeconds() - start;
    if (took > kPeerLimitSeconds) {
      g_slowPeers.push_back(peer.name);
      label += (label.empty() ? "" : "; ") + peer.name + " left out (" + std::to_string(static_cast<int>(took)) +
               " s for one run)";
      continue;
    }
    if (peer.name == "litehtml") litehtmlRan = true;
    kept.push_back(peer);
  }
  bench_support::VersusPeers(
      state,
      [&] {
        auto doc = build_test::BuildPage(page);
        oursHeight = tree_test::LayOutDocument(*doc, 1024, 768);
      },
      kept, false);
  peers.Report(state, oursHeight, litehtmlRan);
  if (!label.empty()) state.SetLabel(label);

  const double perFloat = state.counters["ours_ms"] / 1000 / floats;
  if (g_smallestPerFloat == 0) g_smallestPerFloat = perFloat;
  state.counters["floats"] = floats;
  state.counters["us_per_float"] = perFloat * 1e6;
  state.counters["per_float_x_smallest"] = perFloat / g_smallestPerFloat;
  state.counters["work_per_float"] = work / floats;
}

BENCHMARK(BM_FloatedPictures)
    ->Arg(60'000)
    ->Arg(600'000)
    ->Arg(6'000'000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
