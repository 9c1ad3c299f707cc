#pragma once
// Benchmarks that time our code and its peers (Qt, litehtml) on the same
// input, one after the other in every iteration, and report every time and
// the ratios (ours over the peer's) as counters. Times are the CPU time of
// the calling thread (every side works on it alone), so that other work on
// a shared machine does not count. Before each side runs, the heap's freed
// blocks are merged and given back (outside the clock), so that no side pays
// for sweeping up what the side before it freed.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <functional>
#include <string>
#include <vector>

namespace bench_support {

// CPU seconds the calling thread has used.
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A peer: its name in the counters ("qt" gives qt_ms) and the work it times.
struct Peer {
  std::string name;
  std::function<void()> run;
};

// Counters: ours_ms, <name>_ms for every peer, and the ratio ours / peer,
// named "ratio" with one peer and "ratio_<name>" with more. Every side runs
// once before the clock starts, so that fonts, caches and the heap are warm
// for all of them (unless the caller has run them already).
template <class Ours>
void VersusPeers(benchmark::State& state, Ours&& ours, const std::vector<Peer>& peers, bool warmUp = true) {
  if (warmUp) {
    ours();
    for (const Peer& peer : peers) peer.run();
  }
  double oursSeconds = 0;
  std::vector<double> peerSeconds(peers.size(), 0);
  for (auto _ : state) {
    malloc_trim(0);
    double t0 = ThreadSeconds();
    ours();
    oursSeconds += ThreadSeconds() - t0;
    for (std::size_t i = 0; i < peers.size(); ++i) {
      malloc_trim(0);
      t0 = ThreadSeconds();
      peers[i].run();
      peerSeconds[i] += ThreadSeconds() - t0;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = oursSeconds / n * 1000;
  for (std::size_t i = 0; i < peers.size(); ++i) {
    state.counters[peers[i].name + "_ms"] = peerSeconds[i] / n * 1000;
    state.counters[peers.size() == 1 ? "ratio" : "ratio_" + peers[i].name] =
        peerSeconds[i] > 0 ? oursSeconds / peerSeconds[i] : 0;
  }
}

template <class Ours, class PeerWork>
void VersusPeer(benchmark::State& state, Ours&& ours, PeerWork&& peer, const std::string& peerName = "qt") {
  VersusPeers(state, ours, {{peerName, [&] { peer(); }}});
}

}  // namespace bench_support
