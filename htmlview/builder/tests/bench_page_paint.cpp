// One paint of a 1024 x 768 screen of a page laid out at width 1024: the
// first screen, and the screen in the middle of the page (scrolled down and
// across to the middle of its height and width), beside Qt's rich text
// painting the same screen of its own layout of the page. Pages: every
// shape of page_shapes.h (the catalog page, one paragraph of 0.5, 1 and
// 2 MB, 100,000 links in one paragraph and in a paragraph each, the mixed
// page, the wide table of 10 rows of 5000 cells, the nested lists, the
// manual of 10,000 anchors), and
// wide tables of 10 rows of 2000 cells that hold a block each or a table of
// one cell each.
//
// Counters, besides ours_ms and qt_ms (bench_versus.h):
// - ratio_qt: ours_ms / qt_ms;
// - all_ms, ratio_all: our paint of the same screen when it paints the
//   cells it could pass by too (as every paint once did);
// - doc_w, doc_h: our page's size, and x, y: where the screen starts.
//
// BM_LongPage: a page of 100,000 paragraphs of one link each against one of
// 1,000 of the same, the screen in the middle of each: one paint of it
// (paint), and 100 hit tests over it, each the link and the caret position
// under the point as a mouse move asks them (hit). Qt's rich text does the
// same on the same pages: it paints the screen, and asks for the anchor and
// the cursor position under the point. Counters: ours_ms and qt_ms on the
// long page, short_ms and qt_short_ms on the short one; ratio_qt (ours over
// Qt's on the long page: at most 1 is the goal), ratio_short (ours on the
// long page over ours on the short one: at most 1.2 is the goal, the cost
// of a screen not growing with the page), qt_long_x_short (the same for
// Qt), sections (the sections our work looked at on the long page, per
// paint or hit test) and all_sections (the same walking every section).
//
// BM_AnchorPage: the road to a long manual's first screen (read, laid out
// at width 1024, its first screen painted), a manual of 10,000 sections
// each opened by an anchor that is a jump target and an inline box, beside
// the same page without the anchors (blanks of their size in their place)
// and beside Qt's rich text doing the same with the manual. Counters:
// ours_ms, plain_ms, ratio_plain (ours over plain: at most 1.2 is the goal,
// anchors costing little more than their bytes), qt_ms and ratio_qt. Five
// rounds, the sides taking turns: a passing swing in the machine's speed
// weighs little in the sums.

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QTextDocument>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/builder/tests/support/bench_pages.h"
#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/builder/tests/support/page_shapes.h"
#include "htmlview/tree/tests/support/bench_versus.h"
#include "htmlview/util/url_target.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Where the screen starts: the first, or the middle of a page of w x h.
struct Scroll {
  int x = 0;
  int y = 0;
};

// The pages: the shapes named, then the wide tables of blocks and tables.
struct Page {
  std::string name;
  std::function<page_shapes::Shape()> make;
};

std::string WideTableOf(const std::string& cell) {
  std::string page = "<html><body><table border=1>\n";
  for (int r = 0; r < 10; ++r) {
    page += "<tr>";
    for (int c = 0; c < 2000; ++c) page += cell;
    page += "\n";
  }
  return page + "</table></body></html>\n";
}

const std::vector<Page>& Pages() {
  static const std::vector<Page> pages = [] {
    std::vector<Page> list;
    for (int i = 0; i < page_shapes::ShapeCount(); ++i)
      list.push_back({page_shapes::ShapeName(i), [i] { return page_shapes::MakeShape(i); }});
    list.push_back({"table_10x2000_blocks", [] { return page_shapes::Shape{"", WideTableOf("<td><div>x</div>")}; }});
    list.push_back({"table_10x2000_tables",
                    [] { return page_shapes::Shape{"", WideTableOf("<td><table><tr><td>x</table>")}; }});
    return list;
  }();
  return pages;
}

Scroll ScrollFor(bool middle, double width, double height) {
  if (!middle) return {};
  return Scroll{static_cast<int>(std::max(0.0, (width - kWidth) / 2)),
                static_cast<int>(std::max(0.0, (height - kHeight) / 2))};
}

// A page laid out by us and by Qt at width kWidth, with the screen first or
// in the middle of each.
struct ShapeScreen {
  std::unique_ptr<TSectionList> doc;
  platform::gfx::Canvas measure;
  int docWidth = 0, docHeight = 0;
  Scroll ours;
  QTextDocument qt;
  Scroll theirs;

  // `withQt`: Qt lays the page out too.
  ShapeScreen(const page_shapes::Shape& shape, bool middle, bool withQt = true) {
    const auto charset = shape.windows1251 ? bench_pages::Charset::Windows1251 : bench_pages::Charset::Utf8;
    doc = build_test::BuildPage(shape.page);
    int position = 0;
    docHeight = doc->LayOut(measure, 0, kWidth, kHeight, docWidth, position);
    ours = ScrollFor(middle, docWidth, docHeight);
    doc->YOffset = ours.y;
    if (!withQt) return;
    qt.setHtml(bench_pages::PagePeers(shape.page, charset).qtPage);
    qt.setTextWidth(kWidth);
    theirs = ScrollFor(middle, qt.size().width(), qt.size().height());
  }

  void Paint(platform::gfx::Bitmap& bitmap) {
    bitmap.Fill(platform::gfx::kWhite);
    doc->PaintContent(bitmap.GetCanvas(), platform::gfx::Rect{0, 0, kWidth, kHeight}, 6000, -ours.x, 0, 0, 0);
  }
  void PaintQt(QImage& image) {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-theirs.x, -theirs.y);
    qt.drawContents(&painter, QRectF(theirs.x, theirs.y, kWidth, kHeight));
  }
};

void BM_PagePaint(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  ShapeScreen screen(Pages()[static_cast<std::size_t>(state.range(0))].make(), state.range(1) != 0);
  platform::gfx::Bitmap bitmap(kWidth, kHeight);
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  auto paint = [&] { screen.Paint(bitmap); };
  auto paintQt = [&] { screen.PaintQt(image); };
  // Our paint that passes nothing by, as a second side.
  auto paintAll = [&] {
    screen.doc->PaintOutsideClip = true;
    paint();
    screen.doc->PaintOutsideClip = false;
  };
  bench_support::VersusPeers(state, paint, {{"qt", paintQt}, {"all", paintAll}});
  state.counters["doc_w"] = screen.docWidth;
  state.counters["doc_h"] = screen.docHeight;
  state.counters["x"] = screen.ours.x;
  state.counters["y"] = screen.ours.y;
}

// Hit tests as a mouse moving over the screen asks them, at `kHits` points
// down and across it (`spread`: from edge to edge, else near the left edge,
// where a page of short lines has its text): the link and the caret
// position under each point. Ours and Qt's on their own layouts, the
// screen starting at (x, y) of each.
constexpr int kHits = 100;

QPoint HitPoint(int k, bool spread) {
  return QPoint(spread ? (5 + k * 211) % kWidth : 5 + k * 37 % 120, k * 7 % kHeight);
}

int OurHits(TSectionList& doc, platform::gfx::Canvas& canvas, const Scroll& at, bool spread) {
  int found = 0;
  for (int k = 0; k < kHits; ++k) {
    const QPoint p = HitPoint(k, spread);
    const int x = p.x(), y = at.y + p.y();  // X in the view, Y in the document
    std::unique_ptr<TUrlTarget> link;
    TFormControlObj* control = nullptr;
    std::string title;
    found += doc.LinkAt(canvas, x, y, link, control, title);
    int caretX = 0, caretY = 0, lineHeight = 0;
    bool inside = false;
    found += doc.FindCaretAt(canvas, x, y, caretX, caretY, lineHeight, inside) >= 0;
  }
  return found;
}

int QtHits(QTextDocument& qt, const Scroll& at, bool spread) {
  int found = 0;
  for (int k = 0; k < kHits; ++k) {
    const QPointF p(at.x + HitPoint(k, spread).x(), at.y + HitPoint(k, spread).y());
    found += !qt.documentLayout()->anchorAt(p).isEmpty();
    found += qt.documentLayout()->hitTest(p, Qt::FuzzyHit) >= 0;
  }
  return found;
}

// 100 hit tests over the screen in the middle of each page (as
// BM_PagePaint's), ours beside Qt's. Ours, the quicker, are repeated in a
// run so that it is long enough to time; the counters give one round of
// each side, and ratio is ours over Qt's.
void BM_PageHit(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  ShapeScreen screen(Pages()[static_cast<std::size_t>(state.range(0))].make(), true);
  // A paint first: hit tests ask what the paint placed.
  platform::gfx::Bitmap bitmap(kWidth, kHeight);
  screen.Paint(bitmap);
  constexpr int kRounds = 10;
  int sink = 0;
  bench_support::VersusPeer(
      state,
      [&] {
        for (int i = 0; i < kRounds; ++i) sink += OurHits(*screen.doc, screen.measure, screen.ours, true);
      },
      [&] { sink += QtHits(screen.qt, screen.theirs, true); });
  benchmark::DoNotOptimize(sink);
  state.counters["ours_ms"] = state.counters["ours_ms"] / kRounds;
  state.counters["ratio"] = state.counters["ours_ms"] / state.counters["qt_ms"];
}

// A page of `paragraphs` paragraphs of one link each, with the screen in
// the middle.
struct LongPage : ShapeScreen {
  explicit LongPage(int paragraphs) : ShapeScreen({"", page_shapes::LinksPage(paragraphs, true)}, true) {}
  int Hits() { return OurHits(*doc, measure, ours, false); }
  int HitsQt() { return QtHits(qt, theirs, false); }
};

void BM_LongPage(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  const bool hit = state.range(0) != 0;
  // Made for each run and freed after it, so that the heap of the
  // benchmarks after it is not that of a page of 100,000 paragraphs.
  auto longPage = std::make_unique<LongPage>(100000);
  auto shortPage = std::make_unique<LongPage>(1000);
  platform::gfx::Bitmap bitmap(kWidth, kHeight);
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  int sink = 0;
  auto work = [&](LongPage& page) {
    if (hit)
      sink += page.Hits();
    else
      page.Paint(bitmap);
  };
  auto workQt = [&](LongPage& page) {
    if (hit)
      sink += page.HitsQt();
    else
      page.PaintQt(image);
  };
  // The quick sides (our hit tests, Qt's on the short page) do their work
  // several times in a run, so that each run is long enough to time; the
  // counters give the time of one.
  const int ourRounds = hit ? 20 : 1, qtShortRounds = hit ? 5 : 1;
  auto rounds = [](int n, auto&& side) {
    for (int i = 0; i < n; ++i) side();
  };
  bench_support::VersusPeers(state, [&] { rounds(ourRounds, [&] { work(*longPage); }); },
                             {{"short", [&] { rounds(ourRounds, [&] { work(*shortPage); }); }},
                              {"qt", [&] { workQt(*longPage); }},
                              {"qt_short", [&] { rounds(qtShortRounds, [&] { workQt(*shortPage); }); }}});
  benchmark::DoNotOptimize(sink);
  auto& counters = state.counters;
  counters["ours_ms"] = counters["ours_ms"] / ourRounds;
  counters["short_ms"] = counters["short_ms"] / ourRounds;
  counters["qt_short_ms"] = counters["qt_short_ms"] / qtShortRounds;
  counters["ratio_short"] = counters["ours_ms"] / counters["short_ms"];
  counters["ratio_qt"] = counters["ours_ms"] / counters["qt_ms"];
  counters["qt_long_x_short"] = counters["qt_ms"] / counters["qt_short_ms"];
  counters.erase("ratio_qt_short");
  // The sections one paint or one hit test looks at, passing by what it may
  // and walking every section.
  for (const bool whole : {false, true}) {
    longPage->doc->PaintOutsideClip = whole;
    const std::uint64_t before = longPage->doc->SectionVisits;
    work(*longPage);
    const double visits = static_cast<double>(longPage->doc->SectionVisits - before);
    state.counters[whole ? "all_sections" : "sections"] = hit ? visits / (2 * kHits) : visits;
  }
  longPage->doc->PaintOutsideClip = false;
}

BENCHMARK(BM_LongPage)->ArgName("hit")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_AnchorPage(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  constexpr int kAnchors = 10000;
  const std::string anchors = page_shapes::AnchorsPage(kAnchors, true);
  const std::string plain = page_shapes::AnchorsPage(kAnchors, false);
  platform::gfx::Bitmap bitmap(kWidth, kHeight);
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  const QString qtPage = bench_pages::PagePeers(anchors, bench_pages::Charset::Utf8).qtPage;
  int sink = 0;
  auto firstScreen = [&](const std::string& page) {
    auto doc = build_test::BuildPage(page);
    platform::gfx::Canvas measure;
    int width = 0, position = 0;
    sink += doc->LayOut(measure, 0, kWidth, kHeight, width, position);
    bitmap.Fill(platform::gfx::kWhite);
    doc->PaintContent(bitmap.GetCanvas(), platform::gfx::Rect{0, 0, kWidth, kHeight}, 6000, 0, 0, 0, 0);
  };
  auto qtFirstScreen = [&] {
    QTextDocument qt;
    qt.setHtml(qtPage);
    qt.setTextWidth(kWidth);
    image.fill(Qt::white);
    QPainter painter(&image);
    qt.drawContents(&painter, QRectF(0, 0, kWidth, kHeight));
  };
  bench_support::VersusPeers(state, [&] { firstScreen(anchors); },
                             {{"plain", [&] { firstScreen(plain); }}, {"qt", qtFirstScreen}});
  benchmark::DoNotOptimize(sink);
  state.counters["page_kb"] = static_cast<double>(anchors.size()) / 1024;
}

BENCHMARK(BM_AnchorPage)->Unit(benchmark::kMillisecond)->Iterations(5);

// The catalog's price list of 20,000 rows against one of 200, the screen in
// the middle of each: one paint of it (hit 0), and 100 hit tests over it
// (hit 1), each done several times in a run. Counters, for one: ours_ms
// (the long table), short_ms and ratio_short (at most 1.2 is the goal).
// Qt's rich text is left out: its hit tests of the 2,000-row catalog page
// take seconds (BM_PageHit/catalog).
void BM_LongTable(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  const bool hit = state.range(0) != 0;
  auto table = [](int rows) {
    return std::make_unique<ShapeScreen>(page_shapes::Shape{"", page_shapes::CatalogPage(rows), true}, true, false);
  };
  auto longTable = table(20000), shortTable = table(200);
  platform::gfx::Bitmap bitmap(kWidth, kHeight);
  const int rounds = hit ? 100 : 10;
  int sink = 0;
  auto work = [&](ShapeScreen& page) {
    for (int i = 0; i < rounds; ++i) {
      if (hit)
        sink += OurHits(*page.doc, page.measure, page.ours, true);
      else
        page.Paint(bitmap);
    }
  };
  bench_support::VersusPeer(state, [&] { work(*longTable); }, [&] { work(*shortTable); }, "short");
  benchmark::DoNotOptimize(sink);
  state.counters["ours_ms"] = state.counters["ours_ms"] / rounds;
  state.counters["short_ms"] = state.counters["short_ms"] / rounds;
  state.counters["ratio_short"] = state.counters["ratio"];
  state.counters.erase("ratio");
}

BENCHMARK(BM_LongTable)->ArgName("hit")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

const bool kRegistered = [] {
  for (std::size_t i = 0; i < Pages().size(); ++i)
    for (const bool middle : {false, true})
      benchmark::RegisterBenchmark(("BM_PagePaint/" + Pages()[i].name + (middle ? "/middle" : "/first")).c_str(),
                                   BM_PagePaint)
          ->Args({static_cast<std::int64_t>(i), middle ? 1 : 0})
          ->Unit(benchmark::kMillisecond);
  for (std::size_t i = 0; i < Pages().size(); ++i)
    benchmark::RegisterBenchmark(("BM_PageHit/" + Pages()[i].name).c_str(), BM_PageHit)
        ->Arg(static_cast<std::int64_t>(i))
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
