// Replays long movies made by the test writer as fast as the records can be
// executed: a movie of more than 100 MB of records, a one-hour movie whose
// end is sought, a movie of under 100 bytes that asks for 65501 lines 255
// pixels wide (beside FreeRDP's GDI drawing the same lines), and a movie of
// a few hundred bytes whose many records each ask for a record's full work.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <freerdp/freerdp.h>
#include <freerdp/gdi/gdi.h>

#include <chrono>
#include <memory>

#include "player/movie/movie.h"
#include "player/movie/tests/support/freerdp_peer.h"
#include "player/movie/tests/support/movie_writer.h"
#include "player/movie/tests/support/order_writer.h"

using namespace movie_test;

namespace {

class CQuietSink : public CMovieSink {
 protected:
  void PostNotification(int) override {}
};

// A fast-path bitmap update of one uncompressed size x size bitmap at x, y.
Bytes BitmapUpdate(std::uint16_t x, std::uint16_t y, std::uint16_t size, std::uint8_t seed) {
  Bytes data;
  AppendU16(data, 1);  // update type
  AppendU16(data, 1);  // one rectangle
  for (std::uint16_t v : {x, y, static_cast<std::uint16_t>(x + size - 1), static_cast<std::uint16_t>(y + size - 1),
                          size, size, static_cast<std::uint16_t>(8), static_cast<std::uint16_t>(0),
                          static_cast<std::uint16_t>(size * size)})
    AppendU16(data, v);
  for (int i = 0; i < size * size; ++i) data.push_back(static_cast<std::uint8_t>(seed + i / size));
  return MakeFastPathUpdate(1, data);
}

// A recorded session: bitmaps, pointer tracks, synchronize lists and
// ignored PDUs, one record every `every` ticks.
CRecordWriter Session(std::size_t records, std::uint32_t every, std::uint16_t bitmapSize) {
  CRecordWriter w;
  Bytes palette;
  AppendU16(palette, 2);
  AppendU16(palette, 0);
  AppendU16(palette, 256);
  AppendU16(palette, 0);
  for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {static_cast<std::uint8_t>(i), 0x40, 0x80});
  w.FastPath(MakeFastPathUpdate(2, palette));
  Bytes syncs;
  for (int i = 0; i < 16; ++i) Append(syncs, MakeFastPathUpdate(3, {}));
  for (std::size_t i = 1; i < records; ++i) {
    switch (i % 4) {
      case 0:
      case 2:
        w.FastPath(BitmapUpdate(static_cast<std::uint16_t>((i * 37) % 700), static_cast<std::uint16_t>((i * 13) % 500),
                                bitmapSize, static_cast<std::uint8_t>(i)),
                   every);
        break;
      case 1:
        w.Pointer(static_cast<std::uint16_t>(i % 800), 300, {{0, 3, -2}, {0, 5, 1}, {0, -4, 2}}, every);
        break;
      default:
        if (i % 8 == 3)
          w.FastPath(syncs, every);
        else
          w.Share(31, Bytes(1024, static_cast<std::uint8_t>(i)), every);
        break;
    }
  }
  return w;
}

struct OpenedMovie {
  OpenedMovie(const CRecordWriter& writer, std::uint16_t tickMs) {
    records = writer.Records();
    bytes = writer.Data().size();
    int fd = MemoryFile(MakeMovie(writer.Data(), {800, 600, writer.TotalTicks(), tickMs}, 1));
    movie = std::make_unique<CMovie>();
    movie->Source().OpenFile(fd);
    ::close(fd);
    movie->SetSink(&sink);
    sink.SetMovie(movie.get());
    movie->SetNoTiming(true);
  }
  ~OpenedMovie() {
    movie->Close();
    sink.DetachMovie();
  }
  CQuietSink sink;
  std::unique_ptr<CMovie> movie;
  std::size_t records = 0;
  std::size_t bytes = 0;
};

void BM_ReplayLongMovie(benchmark::State& state) {
  // 64 x 64 bitmaps: about 1 KB to 4 KB per record, more than 100 MB in all.
  static OpenedMovie opened(Session(55000, 1, 64), 10);
  const std::uint32_t end = opened.movie->TotalTicks() * opened.movie->TickMilliseconds();
  for (auto _ : state) {
    opened.movie->Seek(0);
    opened.movie->Seek(end);
    if (opened.movie->Position() != opened.movie->TotalTicks()) state.SkipWithError("did not reach the end");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * opened.bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * opened.records));
  state.counters["MB"] = static_cast<double>(opened.bytes) / 1e6;
  state.counters["records"] = static_cast<double>(opened.records);
  // How much of the picture the bitmaps covered: proof that they were drawn.
  CRenderSurface* surface = opened.sink.GetSurface();
  int drawn = 0;
  for (int y = 0; y < surface->Height(); y += 4)
    for (int x = 0; x < surface->Width(); x += 4) drawn += surface->PixelAt(x, y) != 0;
  state.counters["drawn_samples"] = drawn;
}
BENCHMARK(BM_ReplayLongMovie)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SeekToTheEndOfAnHour(benchmark::State& state) {
  // One record every 100 ms for an hour (ticks of 10 ms), 32 x 32 bitmaps.
  static OpenedMovie opened(Session(36000, 10, 32), 10);
  for (auto _ : state) {
    opened.movie->Seek(0);
    opened.movie->Seek(3600000);
    if (opened.movie->Position() != opened.movie->TotalTicks()) state.SkipWithError("did not reach the end");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * opened.records));
  state.counters["MB"] = static_cast<double>(opened.bytes) / 1e6;
  state.counters["seconds"] = opened.movie->TotalTicks() * opened.movie->TickMilliseconds() / 1000.0;
}
BENCHMARK(BM_SeekToTheEndOfAnHour)->Unit(benchmark::kMillisecond)->Iterations(5);

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A movie opened, unpacked and played on this thread.
struct PlayedHere {
  explicit PlayedHere(const Bytes& file) {
    int fd = MemoryFile(file);
    movie.Source().OpenFile(fd);
    ::close(fd);
    movie.SetSink(&sink);
    sink.SetMovie(&movie);
    movie.Create();
  }
  ~PlayedHere() {
    movie.Close();
    sink.DetachMovie();
  }
  // Plays to the end; false when a record was refused on the way.
  bool PlayToTheEnd() {
    std::uint32_t delay = 0;
    try {
      while (movie.StepRecord(delay)) {
      }
    } catch (const CWin32Exception& e) {
      if (e.Code() != E_BAD_UPDATE_DATA) throw;
      return false;
    }
    return true;
  }
  CQuietSink sink;
  CMovie movie;
};

void BM_WideLineMovie(benchmark::State& state) {
  static const Bytes file = WideLineMovie();
  constexpr int kLines = 65501;
  double ours = 0, peer = 0;
  for (auto _ : state) {
    // Opened, unpacked and played to its end on this thread.
    auto start = std::chrono::steady_clock::now();
    {
      PlayedHere played(file);
      if (!played.PlayToTheEnd()) state.SkipWithError("a record was refused");
      ours += Seconds(std::chrono::steady_clock::now() - start);
      if (played.sink.GetSurface()->PixelAt(400, 256) != 0x2A) state.SkipWithError("the line was not drawn");
    }

    state.PauseTiming();
    CFreeRdpGdi gdi(800, 600);
    LINE_TO_ORDER line{};
    line.backMode = 1;
    line.nXStart = 0;
    line.nYStart = 256;
    line.nXEnd = 768;
    line.nYEnd = 256;
    line.bRop2 = 13;
    line.penWidth = 255;
    line.penColor = 0x2A;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kLines; ++i) gdi.Context()->update->primary->LineTo(gdi.Context(), &line);
    peer += Seconds(std::chrono::steady_clock::now() - start);
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(file.size());
  state.counters["ours_s"] = ours / n;
  state.counters["freerdp_s"] = peer / n;
  state.counters["freerdp/ours"] = peer / ours;
}
BENCHMARK(BM_WideLineMovie)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FullPictureFillsMovie(benchmark::State& state) {
  // 2000 records that each fill a 2048 x 2048 picture 15 times: the movie
  // stops once its bytes no longer pay for the work. FreeRDP's GDI draws the
  // same number of fills as we got through, for the rate of each.
  constexpr std::uint32_t kRecords = 2000;
  constexpr int kFillsPerRecord = 15;
  constexpr std::int32_t kSide = 2048;
  static const Bytes file = FullPictureFillsMovie(kRecords);
  double ours = 0, peer = 0;
  std::uint64_t work = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    {
      PlayedHere played(file);
      if (played.PlayToTheEnd()) state.SkipWithError("the movie was not stopped");
      ours += Seconds(std::chrono::steady_clock::now() - start);
      work = played.movie.Decoder()->budget.MovieUsed();
      if (played.sink.GetSurface()->PixelAt(kSide - 1, kSide - 1) != 0x2A) state.SkipWithError("nothing was drawn");
    }

    state.PauseTiming();
    CFreeRdpGdi gdi(kSide, kSide);
    OPAQUE_RECT_ORDER fill{};
    fill.nWidth = kSide;
    fill.nHeight = kSide;
    fill.color = 0x2A;
    const std::uint64_t fills = work / (std::uint64_t{kSide} * kSide);
    start = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < fills; ++i) gdi.Context()->update->primary->OpaqueRect(gdi.Context(), &fill);
    peer += Seconds(std::chrono::steady_clock::now() - start);
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  const double fills = static_cast<double>(work) / (kSide * kSide);
  state.counters["bytes"] = static_cast<double>(file.size());
  state.counters["units_done"] = static_cast<double>(work);
  state.counters["units_asked"] = static_cast<double>(kRecords) * kFillsPerRecord * kSide * kSide;
  state.counters["ours_s"] = ours / n;
  state.counters["freerdp_same_fills_s"] = peer / n;
  state.counters["freerdp/ours"] = peer / ours;
  // What drawing everything the movie asks for would take at FreeRDP's rate.
  state.counters["freerdp_whole_movie_s"] = peer / n / fills * kRecords * kFillsPerRecord;
}
BENCHMARK(BM_FullPictureFillsMovie)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenAndUnpack(benchmark::State& state) {
  static const CRecordWriter writer = Session(20000, 1, 64);
  static const Bytes file = MakeMovie(writer.Data(), {800, 600, writer.TotalTicks(), 10}, 9);
  for (auto _ : state) {
    int fd = MemoryFile(file);
    CMovieSource source;
    source.OpenFile(fd);
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * writer.Data().size()));
}
BENCHMARK(BM_OpenAndUnpack)->Unit(benchmark::kMillisecond);

}  // namespace
