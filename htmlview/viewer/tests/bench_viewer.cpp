// A large catalog page (about 680 KB, made here) opened in a 1024 x 768
// viewer: the time to the first painted screen and the time per scrolled
// and painted screen, beside Qt's rich-text browser doing the same with the
// same page in the same run. The ratio counters give our time over Qt's.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTextBrowser>
#include <chrono>

#include "htmlview/viewer/tests/support/viewer_test_support.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace {

using Clock = std::chrono::steady_clock;

// A catalog page: a heading, then numbered entries in a table, each with a
// link, a name, a description and a price, until the page is 680 KB.
std::string CatalogPage() {
  std::string page =
      "<html><head><title>Catalog</title></head><body bgcolor=\"#FFFFF0\"><h1>Catalog of parts</h1>"
      "<table border=\"1\" cellpadding=\"3\" width=\"100%\">";
  for (int i = 0; page.size() < 680 * 1024; ++i) {
    const std::string n = std::to_string(i);
    page += "<tr><td><a href=\"item" + n + ".htm\">Part " + n + "</a></td><td><b>Model " + n +
            "</b> for the <i>series " + std::to_string(i % 37) +
            "</i> machines; fits the older frames as well as the new ones.</td><td align=\"right\">" +
            std::to_string(100 + i % 900) + ".00</td></tr>";
  }
  return page + "</table><p>End of the catalog.</p></body></html>";
}

// Milliseconds per iteration for both, and ours over Qt's.
void Report(benchmark::State& state, double ours, double qt) {
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / n * 1000;
  state.counters["qt_ms"] = qt / n * 1000;
  state.counters["ratio"] = qt > 0 ? ours / qt : 0;
}

void PaintScreen(THTMLViewer& viewer) {
  TPaintPanel* panel = viewer.PaintPanel();
  platform::gfx::Bitmap bitmap(panel->Width(), panel->Height());
  platform::gfx::Canvas canvas(bitmap);
  panel->PaintInto(canvas, platform::gfx::Rect{0, 0, panel->Width(), panel->Height()});
  canvas.FlushWorkingCopy();
}

void BM_CatalogPage_FirstScreen_VersusQt(benchmark::State& state) {
  platform::ui::Application();
  const std::string page = CatalogPage();
  const QString qtPage = QString::fromLatin1(page.data(), static_cast<qsizetype>(page.size()));
  double ours = 0, qt = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    {
      THTMLViewer viewer(nullptr);
      viewer.SetBounds(0, 0, 1024, 768);
      viewer.ShowHtmlText(page, "");
      PaintScreen(viewer);
    }
    const auto t1 = Clock::now();
    {
      QTextBrowser browser;
      browser.resize(1024, 768);
      browser.setHtml(qtPage);
      QImage image(browser.viewport()->size(), QImage::Format_RGB32);
      browser.viewport()->render(&image);
    }
    const auto t2 = Clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    qt += std::chrono::duration<double>(t2 - t1).count();
  }
  Report(state, ours, qt);
}

void BM_CatalogPage_ScrolledScreen_VersusQt(benchmark::State& state) {
  platform::ui::Application();
  const std::string page = CatalogPage();
  THTMLViewer viewer(nullptr);
  viewer.SetBounds(0, 0, 1024, 768);
  viewer.ShowHtmlText(page, "");
  QTextBrowser browser;
  browser.resize(1024, 768);
  browser.setHtml(QString::fromLatin1(page.data(), static_cast<qsizetype>(page.size())));
  QImage image(browser.viewport()->size(), QImage::Format_RGB32);
  double ours = 0, qt = 0;
  int y = 0, qy = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    y += 700;
    if (y > viewer.DocHeight - 768) y = 0;
    viewer.SetDocTop(y);
    PaintScreen(viewer);
    const auto t1 = Clock::now();
    qy += 700;
    if (qy > browser.verticalScrollBar()->maximum()) qy = 0;
    browser.verticalScrollBar()->setValue(qy);
    browser.viewport()->render(&image);
    const auto t2 = Clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    qt += std::chrono::duration<double>(t2 - t1).count();
  }
  Report(state, ours, qt);
}

}  // namespace

BENCHMARK(BM_CatalogPage_FirstScreen_VersusQt)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CatalogPage_ScrolledScreen_VersusQt)->Unit(benchmark::kMillisecond);
