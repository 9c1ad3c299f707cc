/*
 * Times text measuring, text drawing, bitmap copying, halftone shrinking and filling on fixed
 * inputs. Bitmaps, canvas and font are set up before each timed loop, so the loop holds only the
 * call being measured. The canvas reference comes from the page bitmap, which must therefore live
 * as long as the loop.
 */
#include <benchmark/benchmark.h>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"

using namespace platform::gfx;

static void BM_TextWidth(benchmark::State& state) {
  Canvas measure;
  Font f;
  f.Name = "Times New Roman";
  f.Height = -16;
  measure.SetFont(f);
  const std::u16string text = u"The quick brown fox jumps over the lazy dog";
  // Handing the width to DoNotOptimize keeps the compiler from dropping a call whose result is
  // otherwise unused.
  for (auto _ : state) benchmark::DoNotOptimize(measure.TextWidth(text));
  // Items are UTF-16 units here, 43 for each call.
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_TextWidth);

static void BM_TextOut(benchmark::State& state) {
  Bitmap page(800, 600);
  Canvas& c = page.GetCanvas();
  Font f;
  f.Height = -13;
  c.SetFont(f);
  c.SetBkMode(BackgroundMode::Transparent);
  const std::u16string text = u"The quick brown fox jumps over the lazy dog";
  for (auto _ : state) c.TextOut(10, 10, text);
}
BENCHMARK(BM_TextOut);

static void BM_CopyPicture(benchmark::State& state) {
  Bitmap page(1024, 768);
  Bitmap picture(1024, 768, PixelFormat::Bit24);
  picture.Fill(MakeColor(10, 20, 30));
  Canvas& c = page.GetCanvas();
  for (auto _ : state) c.BitBlt(0, 0, 1024, 768, picture, 0, 0, RasterOp::SrcCopy);
  // The 64-bit iteration count comes first, so the whole product is worked out in 64 bits.
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_CopyPicture);

static void BM_StretchHalftone(benchmark::State& state) {
  Bitmap page(512, 384);
  Bitmap picture(1024, 768, PixelFormat::Bit24);
  picture.Fill(MakeColor(10, 20, 30));
  Canvas& c = page.GetCanvas();
  c.SetStretchBltMode(StretchMode::Halftone);
  for (auto _ : state) c.StretchBlt(0, 0, 512, 384, picture, 0, 0, 1024, 768, RasterOp::SrcCopy);
  // Counts source pixels, four for each of the 512 x 384 written.
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_StretchHalftone);

static void BM_FillRect(benchmark::State& state) {
  Bitmap page(1024, 768);
  Canvas& c = page.GetCanvas();
  for (auto _ : state) c.FillRect(Rect{0, 0, 1024, 768}, MakeColor(1, 2, 3));
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_FillRect);
