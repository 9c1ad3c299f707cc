// Decoding speed of the picture readers beside Qt's own readers (QImage) on
// the same files, in megapixels per second.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QImage>

#include <string>
#include <vector>

#include "htmlview/images/jpeg_reader.h"
#include "pictures/animated_gif.h"
#include "pictures/bitmap_convert.h"
#include "pictures/png_reader.h"
#include "pictures/tests/support/test_files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Corpus {
  std::vector<Bytes> files;
  std::int64_t pixels = 0;  // per pass over all files
};

Corpus Load(const std::string& folder, const std::vector<std::string>& names) {
  Corpus c;
  for (const std::string& name : names) {
    Bytes data = pictures::testing::ReadFileBytes(std::string(CORPORA_DIR) + "/" + folder + "/" + name);
    QImage probe;
    probe.loadFromData(data.data(), static_cast<int>(data.size()));
    c.pixels += static_cast<std::int64_t>(probe.width()) * probe.height();
    c.files.push_back(std::move(data));
  }
  return c;
}

const Corpus& Png() {
  static const Corpus c = Load("png", {"benchGray.png", "benchNRGBA-gradient.png", "benchNRGBA-opaque.png",
                                       "benchPaletted.png", "benchRGB.png", "benchRGB-interlace.png"});
  return c;
}
const Corpus& Gif() {
  static const Corpus c = Load("gif-jpeg", {"video-001.gif", "video-001.interlaced.gif", "video-001.5bpp.gif",
                                            "video-005.gray.gif", "triangle-001.gif"});
  return c;
}
const Corpus& Jpeg() {
  static const Corpus c = Load("gif-jpeg", {"video-001.jpeg", "video-001.progressive.jpeg", "video-001.q50.420.jpeg",
                                            "video-001.q50.444.jpeg", "video-001.cmyk.jpeg", "video-005.gray.jpeg"});
  return c;
}

void Report(benchmark::State& state, const Corpus& c) {
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(c.pixels) * static_cast<double>(state.iterations()) / 1e6,
                                              benchmark::Counter::kIsRate);
}

void BM_Png_Ours(benchmark::State& state) {
  const Corpus& c = Png();
  for (auto _ : state)
    for (const Bytes& data : c.files) {
      TPNGImage png;
      png.LoadFromStream(data);
      platform::gfx::Bitmap bitmap = pictures::ToBitmap(png.Pixels());
      benchmark::DoNotOptimize(bitmap.Width());
    }
  Report(state, c);
}

void BM_Gif_Ours(benchmark::State& state) {
  const Corpus& c = Gif();
  for (auto _ : state)
    for (const Bytes& data : c.files) {
      bool still = false;
      auto gif = GifImageFromStream(data, still);
      benchmark::DoNotOptimize(gif.get());
    }
  Report(state, c);
}

void BM_Jpeg_Ours(benchmark::State& state) {
  const Corpus& c = Jpeg();
  for (auto _ : state)
    for (const Bytes& data : c.files) {
      pictures::PixelImage image;
      DecodeJpeg(data, image);
      platform::gfx::Bitmap bitmap = pictures::ToBitmap(image);
      benchmark::DoNotOptimize(bitmap.Width());
    }
  Report(state, c);
}

void Qt(benchmark::State& state, const Corpus& c, const char* format) {
  for (auto _ : state)
    for (const Bytes& data : c.files) {
      QImage image;
      image.loadFromData(data.data(), static_cast<int>(data.size()), format);
      benchmark::DoNotOptimize(image.bits());
    }
  Report(state, c);
}

void BM_Png_Qt(benchmark::State& state) { Qt(state, Png(), "PNG"); }
void BM_Gif_Qt(benchmark::State& state) { Qt(state, Gif(), "GIF"); }
void BM_Jpeg_Qt(benchmark::State& state) { Qt(state, Jpeg(), "JPEG"); }

BENCHMARK(BM_Png_Ours);
BENCHMARK(BM_Png_Qt);
BENCHMARK(BM_Gif_Ours);
BENCHMARK(BM_Gif_Qt);
BENCHMARK(BM_Jpeg_Ours);
BENCHMARK(BM_Jpeg_Qt);

}  // namespace
