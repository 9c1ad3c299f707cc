// One paint of a 1024 x 768 screen of a page laid out at width 1024: the
// first screen, and the screen in the middle of the page (scrolled down and
// across to the middle of its height and width), beside Qt's rich text
// painting the same screen of its own layout of the page. Pages: the wide
// table (10 rows of 5000 cells), the catalog page, the nested lists, a
// paragraph for each of 100,000 links, the mixed page, and wide tables of
// 10 rows of 2000 cells that hold a block each or a table of one cell each.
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
    for (int i = 0; i < page_shapes::ShapeCount(); ++i) {
      const std::string name = page_shapes::ShapeName(i);
      if (name == "catalog" || name == "table_10x5000" || name == "nested_lists_2000" || name == "links_p_each" ||
          name == "mixed_1MB")
        list.push_back({name, [i] { return page_shapes::MakeShape(i); }});
    }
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

void BM_PagePaint(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  const page_shapes::Shape shape = Pages()[static_cast<std::size_t>(state.range(0))].make();
  const bool middle = state.range(1) != 0;
  const auto charset = shape.windows1251 ? bench_pages::Charset::Windows1251 : bench_pages::Charset::Utf8;

  auto doc = build_test::BuildPage(shape.page);
  platform::gfx::Canvas measure;
  int docWidth = 0, position = 0;
  const int docHeight = doc->LayOut(measure, 0, kWidth, kHeight, docWidth, position);
  const Scroll ours = ScrollFor(middle, docWidth, docHeight);
  doc->YOffset = ours.y;
  platform::gfx::Bitmap bitmap(kWidth, kHeight);
  auto paint = [&] {
    bitmap.Fill(platform::gfx::kWhite);
    doc->PaintContent(bitmap.GetCanvas(), platform::gfx::Rect{0, 0, kWidth, kHeight}, 6000, -ours.x, 0, 0, 0);
  };

  QTextDocument qt;
  qt.setHtml(bench_pages::PagePeers(shape.page, charset).qtPage);
  qt.setTextWidth(kWidth);
  const Scroll theirs = ScrollFor(middle, qt.size().width(), qt.size().height());
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  auto paintQt = [&] {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-theirs.x, -theirs.y);
    qt.drawContents(&painter, QRectF(theirs.x, theirs.y, kWidth, kHeight));
  };

  // Our paint that passes nothing by, as a second side.
  auto paintAll = [&] {
    doc->PaintOutsideClip = true;
    paint();
    doc->PaintOutsideClip = false;
  };
  bench_support::VersusPeers(state, paint, {{"qt", paintQt}, {"all", paintAll}});
  state.counters["doc_w"] = docWidth;
  state.counters["doc_h"] = docHeight;
  state.counters["x"] = ours.x;
  state.counters["y"] = ours.y;
}

// A page of paragraphs of one link each, laid out by us and by Qt, with the
// screen in the middle of each.
struct LongPage {
  std::unique_ptr<TSectionList> doc;
  int ourMiddle = 0;
  QTextDocument qt;
  int qtMiddle = 0;

  explicit LongPage(int paragraphs) : doc(build_test::BuildPage(page_shapes::LinksPage(paragraphs, true))) {
    platform::gfx::Canvas measure;
    int width = 0, position = 0;
    const int height = doc->LayOut(measure, 0, kWidth, kHeight, width, position);
    ourMiddle = std::max(0, (height - kHeight) / 2);
    doc->YOffset = ourMiddle;
    const std::string page = page_shapes::LinksPage(paragraphs, true);
    qt.setHtml(QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size())));
    qt.setTextWidth(kWidth);
    qtMiddle = std::max(0, static_cast<int>(qt.size().height() - kHeight) / 2);
  }

  void Paint(platform::gfx::Bitmap& bitmap) {
    bitmap.Fill(platform::gfx::kWhite);
    doc->PaintContent(bitmap.GetCanvas(), platform::gfx::Rect{0, 0, kWidth, kHeight}, 6000, 0, 0, 0, 0);
  }
  void PaintQt(QImage& image) {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(0, -qtMiddle);
    qt.drawContents(&painter, QRectF(0, qtMiddle, kWidth, kHeight));
  }

  // The points of the hit tests: down and across the screen.
  static QPoint Point(int k) { return QPoint(5 + k * 37 % 120, k * 7 % kHeight); }
  static constexpr int kHits = 100;

  int Hits() {
    platform::gfx::Canvas& canvas = measure_;
    int found = 0;
    for (int k = 0; k < kHits; ++k) {
      const QPoint p = Point(k);
      std::unique_ptr<TUrlTarget> link;
      TFormControlObj* control = nullptr;
      std::string title;
      found += doc->LinkAt(canvas, p.x(), ourMiddle + p.y(), link, control, title);
      int caretX = 0, caretY = 0, lineHeight = 0;
      bool inside = false;
      found += doc->FindCaretAt(canvas, p.x(), ourMiddle + p.y(), caretX, caretY, lineHeight, inside) >= 0;
    }
    return found;
  }
  int HitsQt() {
    int found = 0;
    for (int k = 0; k < kHits; ++k) {
      const QPointF p(Point(k).x(), qtMiddle + Point(k).y());
      found += !qt.documentLayout()->anchorAt(p).isEmpty();
      found += qt.documentLayout()->hitTest(p, Qt::FuzzyHit) >= 0;
    }
    return found;
  }

 private:
  platform::gfx::Canvas measure_;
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
    state.counters[whole ? "all_sections" : "sections"] = hit ? visits / (2 * LongPage::kHits) : visits;
  }
  longPage->doc->PaintOutsideClip = false;
}

BENCHMARK(BM_LongPage)->ArgName("hit")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

const bool kRegistered = [] {
  for (std::size_t i = 0; i < Pages().size(); ++i)
    for (const bool middle : {false, true})
      benchmark::RegisterBenchmark(("BM_PagePaint/" + Pages()[i].name + (middle ? "/middle" : "/first")).c_str(),
                                   BM_PagePaint)
          ->Args({static_cast<std::int64_t>(i), middle ? 1 : 0})
          ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
