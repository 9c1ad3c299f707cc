// Decoding speed of the picture readers beside Qt's own readers (QImage) on
// the same files in the same run, in megapixels per second, with the ratio
// ours / Qt (above 1: ours is faster). Both use the default allocator.
// Every decode must succeed, or the benchmark reports an error.
//
// Also the cost of hostile animations: frames claiming far more than their
// screen, and more frames than a picture's pixels allow.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QImage>

#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "htmlview/images/jpeg_reader.h"
#include "pictures/animated_gif.h"
#include "pictures/bitmap_convert.h"
#include "pictures/png_reader.h"
#include "pictures/tests/support/gif_writer.h"
#include "pictures/tests/support/test_files.h"
#include "platform/gfx/pixel_buffer.h"
#include "tools/test_corpora.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

struct Corpus {
  std::vector<Bytes> files;
  std::int64_t pixels = 0;  // per pass over all files
};

Corpus Load(const corpora::Corpus& folder, const std::vector<std::string>& names) {
  Corpus c;
  for (const std::string& name : names) {
    Bytes data = pictures::testing::ReadFileBytes(corpora::File(folder, name));
    QImage probe;
    probe.loadFromData(data.data(), static_cast<int>(data.size()));
    c.pixels += static_cast<std::int64_t>(probe.width()) * probe.height();
    c.files.push_back(std::move(data));
  }
  return c;
}

const Corpus& Png() {
  static const Corpus c = Load(corpora::kPng, {"benchGray.png", "benchNRGBA-gradient.png", "benchNRGBA-opaque.png",
                                       "benchPaletted.png", "benchRGB.png", "benchRGB-interlace.png"});
  return c;
}
const Corpus& Gif() {
  static const Corpus c = Load(corpora::kImages, {"video-001.gif", "video-001.interlaced.gif", "video-001.5bpp.gif",
                                            "video-005.gray.gif", "triangle-001.gif"});
  return c;
}
const Corpus& Jpeg() {
  static const Corpus c = Load(corpora::kImages, {"video-001.jpeg", "video-001.progressive.jpeg", "video-001.q50.420.jpeg",
                                            "video-001.q50.444.jpeg", "video-001.cmyk.jpeg", "video-005.gray.jpeg"});
  return c;
}

// One decode by our reader, into a bitmap of the drawing layer; false when
// it failed.
using OurDecode = std::function<bool(const Bytes&)>;

bool OurPng(const Bytes& data) {
  try {
    TPNGImage png;
    png.LoadFromStream(data);
    platform::gfx::Bitmap bitmap = pictures::ToBitmap(std::move(png.Pixels()));
    benchmark::DoNotOptimize(bitmap.RawBits());
    return !bitmap.Empty();
  } catch (const std::exception&) {
    return false;
  }
}

bool OurGif(const Bytes& data) {
  bool still = false;
  auto gif = GifImageFromStream(data, still);
  benchmark::DoNotOptimize(gif.get());
  return gif != nullptr;
}

bool OurJpeg(const Bytes& data) {
  pictures::PixelImage image;
  if (!DecodeJpeg(data, image)) return false;
  platform::gfx::Bitmap bitmap = pictures::ToBitmap(std::move(image));
  benchmark::DoNotOptimize(bitmap.RawBits());
  return true;
}

// Each iteration decodes the whole corpus with our reader and then with
// Qt's; the two are timed apart.
void Compare(benchmark::State& state, const Corpus& c, const OurDecode& ours, const char* format) {
  double oursSeconds = 0, qtSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const Bytes& data : c.files)
      if (!ours(data)) {
        state.SkipWithError("our reader failed on a corpus file");
        return;
      }
    const auto t1 = Clock::now();
    for (const Bytes& data : c.files) {
      QImage image;
      if (!image.loadFromData(data.data(), static_cast<int>(data.size()), format)) {
        state.SkipWithError("Qt's reader failed on a corpus file");
        return;
      }
      benchmark::DoNotOptimize(image.bits());
    }
    const auto t2 = Clock::now();
    oursSeconds += std::chrono::duration<double>(t1 - t0).count();
    qtSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double megapixels = static_cast<double>(c.pixels) * static_cast<double>(state.iterations()) / 1e6;
  state.counters["ours_MP/s"] = megapixels / oursSeconds;
  state.counters["Qt_MP/s"] = megapixels / qtSeconds;
  state.counters["ratio"] = qtSeconds / oursSeconds;
}

void BM_Png(benchmark::State& state) { Compare(state, Png(), OurPng, "PNG"); }
void BM_Gif(benchmark::State& state) { Compare(state, Gif(), OurGif, "GIF"); }
void BM_Jpeg(benchmark::State& state) { Compare(state, Jpeg(), OurJpeg, "JPEG"); }

double MaxRssMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Loads an animation again and again; reports the pixel rows it held at
// most (MB) and the process's peak resident size.
void LoadAnimation(benchmark::State& state, const Bytes& data, int wantFrames) {
  using platform::gfx::PixelBuffer;
  PixelBuffer::ResetPeakBytes();
  for (auto _ : state) {
    bool still = false;
    auto gif = GifImageFromStream(data, still);
    if (!gif || gif->FrameCount != wantFrames) {
      state.SkipWithError("the animation did not load with its frames");
      return;
    }
    benchmark::DoNotOptimize(gif.get());
  }
  state.counters["bytes"] = static_cast<double>(data.size());
  state.counters["pixel_MB"] = static_cast<double>(PixelBuffer::PeakBytes()) / 1e6;
  state.counters["max_rss_MB"] = MaxRssMegabytes();
}

// 40 frames claiming 8000 x 8000 pixels each, on a 1 x 1 screen, with a
// few bytes of data each (goal: under 50 ms and 100 MB).
void BM_GifHugeFramesOnATinyScreen(benchmark::State& state) {
  pictures::testing::GifParts p;
  pictures::testing::GifFrame f;
  f.width = f.height = 8000;
  f.minCodeSize = 2;
  f.pixels = Bytes(20, 1);
  p.frames.assign(40, f);
  LoadAnimation(state, pictures::testing::MakeGif(p), 40);
}

// 10,000 one-pixel frames on a 100 x 100 screen: the strip takes 6,400.
void BM_GifMoreFramesThanTheStripHolds(benchmark::State& state) {
  pictures::testing::GifParts p;
  p.width = p.height = 100;
  pictures::testing::GifFrame f;
  f.minCodeSize = 2;
  f.pixels = {1};
  p.frames.assign(10000, f);
  LoadAnimation(state, pictures::testing::MakeGif(p), 6400);
}

BENCHMARK(BM_Png)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifHugeFramesOnATinyScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifMoreFramesThanTheStripHolds)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
