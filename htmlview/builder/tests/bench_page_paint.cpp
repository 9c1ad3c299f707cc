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

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "htmlview/builder/tests/support/bench_pages.h"
#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/builder/tests/support/page_shapes.h"
#include "htmlview/tree/tests/support/bench_versus.h"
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
