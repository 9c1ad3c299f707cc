// Pages of many form controls and of large pictures, generated here, read,
// laid out and painted by our engine beside Qt's rich text on the same page
// in the same run (bench_versus.h: CPU times and the ratio ours / Qt):
// - 10,000 and 100,000 <input> elements in one form, built onto a shown
//   paint panel of 1024 x 768 (only the controls on that screen get
//   toolkit widgets), laid out at 1024 and the top screen painted. Qt reads
//   and lays out the same page (QTextDocument shows no controls at all).
//   Goals: under a second for 10,000 controls, at most 2 KB of heap per
//   control (bytes_per_control; doc_bytes_per_control is the whole
//   document's heap, text and screen widgets included, over the controls);
// - pages of IMG elements 100 x 100 showing 1, 4 and 8 distinct pictures of
//   8000 x 7999 pixels (a quarter of a megabyte of PNG each, under other
//   names the same data) and one picture 8 times. Ours decodes them through
//   its picture cache within the document's budget of 512 MB (two such
//   pictures; the others show as broken) and paints the screen; Qt decodes
//   the same distinct pictures as ours did in that run (the others it
//   cannot find) into QImages given to its document as resources (without
//   its default limit of 256 MB a picture, which would refuse them) and
//   paints its screen. shown and broken count our IMG elements, decoded our
//   distinct pictures; qt_shown and qt_decoded count Qt's. held_mb is the
//   heap each side's laid-out page holds (its decoded pictures),
//   pixels_peak_mb the most our pictures took at once.
// peak_mb is the process's peak so far (both sides).

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "htmlview/builder/builder.h"
#include "htmlview/builder/tests/support/bench_pages.h"
#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/images/image_cache.h"
#include "htmlview/objects/image_object.h"
#include "htmlview/tree/tests/support/bench_versus.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "platform/gfx/pixel_buffer.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

std::string InputsPage(int count) {
  std::string page = "<html><body><form action=send.htm>\n";
  char line[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "<input type=text name=f%05d>\n", i);
    page += line;
  }
  return page + "</form></body></html>\n";
}

// The shown window our controls stand on.
platform::ui::TCustomForm& Panel() {
  static platform::ui::TCustomForm* form = [] {
    platform::ui::Application();
    auto* f = new platform::ui::TCustomForm(nullptr);
    f->SetBounds(0, 0, kWidth, kHeight);
    f->Show();
    return f;
  }();
  return *form;
}

// A page built onto the panel, laid out and its top screen painted.
std::unique_ptr<TSectionList> ShowInputs(const std::string& page) {
  auto doc = build_test::NewDocument();
  doc->PaintPanel = &Panel();
  ParseHtmlDocument(page, *doc, nullptr, nullptr, nullptr, nullptr);
  tree_test::LayOutDocument(*doc, kWidth, kHeight);
  tree_test::PaintDocument(*doc, kWidth, kHeight);
  platform::ui::Application().ProcessMessages();
  return doc;
}

// The heap a page of that many controls holds while it is shown.
double HeldBytes(int count) {
  const std::string page = InputsPage(count);
  const double before = bench_pages::HeapInUse();
  auto doc = ShowInputs(page);
  const double held = bench_pages::HeapInUse() - before;
  doc.reset();
  platform::ui::Application().ProcessMessages();
  return held;
}

void BM_Inputs_VersusQt(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string page = InputsPage(count);
  const QString qtPage = QString::fromLatin1(page.data(), static_cast<qsizetype>(page.size()));
  Panel();
  ShowInputs(InputsPage(1000));  // fonts, styles and the first widgets
  // What a control costs: the heap of this page over that of half as many
  // controls (the screen's widgets and the document's own cost the same in
  // both), and the whole document's heap per control.
  const double half = HeldBytes(count / 2);
  const double whole = HeldBytes(count);
  state.counters["bytes_per_control"] = (whole - half) / (count - count / 2);
  state.counters["doc_bytes_per_control"] = whole / count;
  std::vector<bench_support::Peer> peers;
  if (state.range(1)) {
    peers.push_back({"qt", [&] {
                       QTextDocument qt;
                       qt.setHtml(qtPage);
                       qt.setTextWidth(kWidth);
                       benchmark::DoNotOptimize(qt.size().height());
                     }});
  } else {
    state.SetLabel("without Qt: its rich text takes about four minutes for this page");
  }
  // Ours has warmed up above; Qt's warming up would double its minutes.
  bench_support::VersusPeers(state, [&] { ShowInputs(page); }, peers, false);
  state.counters["page_kb"] = static_cast<double>(page.size()) / 1024;
  state.counters["peak_mb"] = static_cast<double>(bench_pages::PeakMemoryKb()) / 1024;
}

// An 8000 x 7999 RGB picture of about a quarter of a megabyte: every 97th
// row a gradient, the rows between repeat the one above (filter Up, all
// zero).
const std::vector<std::uint8_t>& LargePng() {
  static const std::vector<std::uint8_t> png = [] {
    constexpr int w = 8000, h = 7999;
    std::vector<std::uint8_t> raw(1 + 3 * w);
    z_stream z{};
    deflateInit(&z, 6);
    std::vector<std::uint8_t> compressed;
    std::vector<std::uint8_t> out(1 << 16);
    auto feed = [&](int flush) {
      do {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        compressed.insert(compressed.end(), out.data(), out.data() + (out.size() - z.avail_out));
      } while (z.avail_out == 0);
    };
    for (int y = 0; y < h; ++y) {
      const bool gradient = y % 97 == 0;
      raw[0] = gradient ? 0 : 2;
      for (int x = 0; x < 3 * w; ++x) raw[1 + x] = gradient ? static_cast<std::uint8_t>((x >> 4) + y * 7) : 0;
      z.next_in = raw.data();
      z.avail_in = static_cast<uInt>(raw.size());
      feed(y + 1 == h ? Z_FINISH : Z_NO_FLUSH);
    }
    deflateEnd(&z);
    std::vector<std::uint8_t> file = {137, 80, 78, 71, 13, 10, 26, 10};
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
      const auto n = static_cast<std::uint32_t>(data.size());
      for (int s = 24; s >= 0; s -= 8) file.push_back(static_cast<std::uint8_t>(n >> s));
      const std::size_t start = file.size();
      file.insert(file.end(), type, type + 4);
      file.insert(file.end(), data.begin(), data.end());
      const auto crc = static_cast<std::uint32_t>(crc32(0, file.data() + start, static_cast<uInt>(file.size() - start)));
      for (int s = 24; s >= 0; s -= 8) file.push_back(static_cast<std::uint8_t>(crc >> s));
    };
    chunk("IHDR", {0, 0, w >> 8, w & 255, 0, 0, h >> 8, h & 255, 8, 2, 0, 0, 0});
    chunk("IDAT", compressed);
    chunk("IEND", {});
    return file;
  }();
  return png;
}

std::string PicturesPage(const std::vector<std::string>& names) {
  std::string page = "<html><body>";
  for (const std::string& name : names)
    page += "<img src=\"" + name + "\" width=100 height=100 alt=\"" + name + "\">\n";
  return page + "</body></html>\n";
}

struct OurPictures {
  int shown = 0, broken = 0;
  std::set<std::string> decoded;  // the names of the pictures shown
  double heldMb = 0;
};

OurPictures ShowPictures(const std::string& page) {
  const double before = bench_pages::HeapInUse();
  TStringBitmapList cache;
  auto doc = build_test::NewDocument();
  doc->ImageCache = &cache;
  doc->OnImageRequest = [](void*, const std::string&, const std::vector<std::uint8_t>*& stream) {
    stream = &LargePng();
  };
  ParseHtmlDocument(page, *doc, nullptr, nullptr, nullptr, nullptr);
  tree_test::LayOutDocument(*doc, kWidth, kHeight);
  tree_test::PaintDocument(*doc, kWidth, kHeight);
  OurPictures result;
  for (TImageObj* image : build_test::Images(*doc)) {
    if (image->IsBrokenPicture()) {
      ++result.broken;
    } else {
      ++result.shown;
      result.decoded.insert(image->Source);
    }
  }
  result.heldMb = (bench_pages::HeapInUse() - before) / (1 << 20);
  return result;
}

struct QtShown {
  int shown = 0, decoded = 0;
  double heldMb = 0;
};

// Qt's page with the pictures named in `decoded`; the heap it held, in MB.
QtShown QtPictures(const std::vector<std::string>& names, const QString& page, const std::set<std::string>& decoded) {
  // Qt refuses pictures over 256 MB by default; without the limit it holds
  // every picture whole, at 4 bytes a pixel.
  QImageReader::setAllocationLimit(0);
  QtShown result;
  const double before = bench_pages::HeapInUse();
  QTextDocument qt;
  for (const std::string& name : names) {
    if (!decoded.count(name)) continue;
    ++result.shown;
    const QUrl url(QString::fromStdString(name));
    if (qt.resource(QTextDocument::ImageResource, url).isValid()) continue;
    QImage image;
    image.loadFromData(LargePng().data(), static_cast<int>(LargePng().size()));
    qt.addResource(QTextDocument::ImageResource, url, image);
    ++result.decoded;
  }
  qt.setHtml(page);
  qt.setTextWidth(kWidth);
  QImage screen(kWidth, kHeight, QImage::Format_RGB32);
  screen.fill(Qt::white);
  QPainter painter(&screen);
  qt.drawContents(&painter, QRectF(0, 0, kWidth, kHeight));
  result.heldMb = (bench_pages::HeapInUse() - before) / (1 << 20);
  return result;
}

// range(0) distinct pictures shown range(1) times each.
void BM_Pictures_VersusQt(benchmark::State& state) {
  std::vector<std::string> names;
  for (int i = 0; i < state.range(0); ++i)
    for (int k = 0; k < state.range(1); ++k) names.push_back("big" + std::to_string(i) + ".png");
  const std::string page = PicturesPage(names);
  const QString qtPage = QString::fromStdString(page);
  LargePng();
  Panel();
  platform::gfx::PixelBuffer::ResetPeakBytes();
  const std::size_t pixelsBefore = platform::gfx::PixelBuffer::LiveBytes();
  OurPictures ours;
  QtShown qt;
  // No warming up: a run decodes pictures of 200 MB. Ours runs first, so
  // Qt is given the pictures ours showed.
  bench_support::VersusPeers(
      state, [&] { ours = ShowPictures(page); }, {{"qt", [&] { qt = QtPictures(names, qtPage, ours.decoded); }}},
      false);
  state.counters["held_mb"] = ours.heldMb;
  state.counters["qt_held_mb"] = qt.heldMb;
  state.counters["pixels_peak_mb"] =
      static_cast<double>(platform::gfx::PixelBuffer::PeakBytes() - pixelsBefore) / (1 << 20);
  state.counters["shown"] = ours.shown;
  state.counters["broken"] = ours.broken;
  state.counters["decoded"] = static_cast<double>(ours.decoded.size());
  state.counters["qt_shown"] = qt.shown;
  state.counters["qt_decoded"] = qt.decoded;
  state.counters["png_kb"] = static_cast<double>(LargePng().size()) / 1024;
  state.counters["peak_mb"] = static_cast<double>(bench_pages::PeakMemoryKb()) / 1024;
}

}  // namespace

// {controls, with Qt}: Qt's rich text grows with the square of the page
// here (a second for 10,000 controls, four minutes for 100,000).
BENCHMARK(BM_Inputs_VersusQt)->Args({10000, 1})->Args({100000, 0})->Unit(benchmark::kMillisecond)->Iterations(3);
// {distinct pictures, times each is shown}
BENCHMARK(BM_Pictures_VersusQt)
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({8, 1})
    ->Args({1, 8})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
