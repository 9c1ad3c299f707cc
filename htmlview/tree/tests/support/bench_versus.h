#pragma once
// Benchmarks that time our code and its peer on the same input, one after
// the other in every iteration, and report both times and their ratio
// (ours over the peer's) as counters.

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench_support {

template <class Ours, class Peer>
void VersusPeer(benchmark::State& state, Ours&& ours, Peer&& peer, const char* peerName = "qt_ms") {
  double oursSeconds = 0, peerSeconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    ours();
    const auto t1 = std::chrono::steady_clock::now();
    peer();
    const auto t2 = std::chrono::steady_clock::now();
    oursSeconds += std::chrono::duration<double>(t1 - t0).count();
    peerSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = oursSeconds / n * 1000;
  state.counters[peerName] = peerSeconds / n * 1000;
  state.counters["ratio"] = peerSeconds > 0 ? oursSeconds / peerSeconds : 0;
}

}  // namespace bench_support
