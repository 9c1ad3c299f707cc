// Speed of colour reduction for palette displays, in megapixels per second:
// a 1024 x 768 picture of smooth gradients with some noise (as a photograph
// has) reduced to the shared palette of an 8-bit display and to the 20
// default colours of a 4-bit one, both with Floyd-Steinberg dithering, and
// to a palette quantized from the picture itself.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "pictures/color_reduction.h"
#include "platform/gfx/colors.h"

namespace {

namespace gfx = platform::gfx;

constexpr int kWidth = 1024, kHeight = 768;

const gfx::Bitmap& Picture() {
  static const gfx::Bitmap picture = [] {
    gfx::Bitmap b(kWidth, kHeight, gfx::PixelFormat::Bit24);
    std::uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
      std::uint8_t* p = b.ScanLine(y);
      for (int x = 0; x < kWidth; ++x, p += 3) {
        seed = seed * 1103515245u + 12345u;
        const int noise = static_cast<int>((seed >> 16) & 15) - 8;
        auto clamp = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
        p[0] = clamp(x * 255 / kWidth + noise);
        p[1] = clamp(y * 255 / kHeight + noise);
        p[2] = clamp((x + y) * 255 / (kWidth + kHeight) + noise);
      }
    }
    return b;
  }();
  return picture;
}

void Reduce(benchmark::State& state, int depth, TPaletteMode mode) {
  gfx::ScopedDisplayDepth display(depth);
  for (auto _ : state) {
    gfx::Bitmap source = Picture();
    auto reduced = ReduceBitmapColors(source, mode, TDitherMode::FloydSteinberg);
    benchmark::DoNotOptimize(reduced->ScanLine(0));
  }
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * 1e-6 *
                                                  static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

void BM_ReduceToSharedPalette(benchmark::State& state) { Reduce(state, 8, TPaletteMode::Shared); }
void BM_ReduceToDefaultColours(benchmark::State& state) { Reduce(state, 4, TPaletteMode::Default); }
void BM_ReduceToQuantizedPalette(benchmark::State& state) { Reduce(state, 8, TPaletteMode::Quantized); }

BENCHMARK(BM_ReduceToSharedPalette)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceToDefaultColours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceToQuantizedPalette)->Unit(benchmark::kMillisecond);

}  // namespace
