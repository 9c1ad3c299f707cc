// Interleaved RLE decoding speed: the player's decoder and FreeRDP's on the
// same 8-bit bitmaps (64 x 64 tiles of desktop-like pictures, the size
// recorded sessions send most), in megapixels per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "player/movie/interleaved_rle.h"
#include "player/movie/tests/support/freerdp_peer.h"
#include "player/movie/tests/support/rle_encoder.h"
#include "player/movie/tests/support/test_pictures.h"

namespace {

struct Tile {
  std::vector<std::uint8_t> stream;
  std::uint32_t width, height;
};

// Both benchmarks share this list, built on the first call and kept, so they decode the very same
// packed streams.
const std::vector<Tile>& Tiles() {
  static const std::vector<Tile> tiles = [] {
    std::vector<Tile> list;
    for (std::uint32_t seed = 0; seed < 32; ++seed) {
      TestPicture p = DesktopPicture(64, 64, seed);
      list.push_back({InterleavedRleCompress(p.pixels.data(), 64, 64), 64, 64});
    }
    for (const TestPicture& p : TestPictures())
      list.push_back({InterleavedRleCompress(p.pixels.data(), p.width, p.height), p.width, p.height});
    return list;
  }();
  return tiles;
}

template <typename Decode>
void Run(benchmark::State& state, Decode decode) {
  // One buffer of 1,048,576 bytes serves each tile in turn. At one byte per pixel, a picture added
  // to TestPictures() must not hold more pixels than that.
  std::vector<std::uint8_t> out(1024 * 1024);
  std::int64_t pixels = 0;
  for (auto _ : state) {
    for (const Tile& t : Tiles()) {
      bool ok = decode(t, out.data());
      // The result is otherwise unused, so this keeps the compiler from dropping the decoding as
      // dead code.
      benchmark::DoNotOptimize(ok);
      pixels += static_cast<std::int64_t>(t.width) * t.height;
    }
  }
  // kIsRate divides the value by the measured time, which turns millions of pixels into megapixels
  // per second.
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}

void BM_PlayerRle(benchmark::State& state) {
  Run(state, [](const Tile& t, std::uint8_t* out) {
    return InterleavedRleDecompress(t.stream.data(), static_cast<std::uint32_t>(t.stream.size()), out, t.width,
                                    t.height);
  });
}
BENCHMARK(BM_PlayerRle);

void BM_FreeRdpRle(benchmark::State& state) {
  // Made once outside the timed loop, so the cost of setting up the peer is not counted as
  // decoding.
  CFreeRdpInterleaved peer;
  Run(state, [&](const Tile& t, std::uint8_t* out) {
    return peer.Decompress(t.stream.data(), static_cast<std::uint32_t>(t.stream.size()), t.width, t.height, out);
  });
}
BENCHMARK(BM_FreeRdpRle);

}  // namespace
