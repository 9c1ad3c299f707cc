// Pages read and laid out by our engine beside litehtml (when the benchmarks
// were built with it) and Qt's rich text, reading and laying out the same
// page in the same run; the ratio counters give our time over each peer's:
// - a real page (go1.html, 78 KB) at width 1024;
// - a generated catalog page of about 680 KB (2000 rows of 5 cells with
//   FONT, B, A, IMG and BGCOLOR, windows-1251 text) at width 1024, with the
//   peak memory of the process;
// - one painted 1024 x 768 screen of that page (beside litehtml's), with
//   the heap each engine's laid-out document holds;
// - one table nested 1 to 8 deep, per depth.
// Ours and litehtml decode the windows-1251 page inside their timed work
// (litehtml reads UTF-8 only, so it is converted there); Qt is given the
// page as a QString made before the clock starts. Layout heights are
// reported, and a litehtml height far from ours stops the benchmark with an
// error (it would be timing an empty page).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <QString>
#include <QTextDocument>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "htmlview/build/tests/support/build_test_support.h"
#include "htmlview/tree/tests/support/bench_versus.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/font.h"
#include "platform/text/codepage.h"
#include "tools/test_corpora.h"

#ifdef HAVE_LITEHTML_PEER
#include "htmlview/tree/tests/support/litehtml/litehtml_peer.h"
#endif

namespace {

std::string ReadPage() {
  std::ifstream in(corpora::File(corpora::kHtmlPage, "go1.html"), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Words in code page 1251.
const char* const kWords[] = {"\xcd\xe0\xe8\xec\xe5\xed\xee\xe2\xe0\xed\xe8\xe5",  // Наименование
                              "\xf2\xee\xe2\xe0\xf0\xe0",                          // товара
                              "\xd1\xea\xeb\xe0\xe4",                              // Склад
                              "\xee\xef\xe8\xf1\xe0\xed\xe8\xe5",                  // описание
                              "\xf0\xf3\xe1.",                                     // руб.
                              "\xe2 \xed\xe0\xeb\xe8\xf7\xe8\xe8"};                // в наличии

// A catalog page: a header, then `rows` rows of five cells.
std::string CatalogPage(int rows) {
  std::string page =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
      "<title>\xca\xe0\xf2\xe0\xeb\xee\xe3</title></head><body bgcolor=#FFFFFF>\n"
      "<table width=100% border=1 cellspacing=0 cellpadding=3 bordercolor=#C0C0C0>\n";
  for (int i = 1; i <= rows; ++i) {
    const std::string n = std::to_string(i);
    const std::string w1 = kWords[i % 6], w2 = kWords[(i + 1) % 6];
    page += "<tr bgcolor=" + std::string(i % 2 ? "#F4F4F4" : "#FFFFFF") + "><td align=center><font size=2><b>" + n +
            "</b></font></td>\n<td><a href=\"items/i" + n + ".htm\"><font face=Arial size=2>" + kWords[0] + " " + w1 +
            " " + n + "</font></a></td>\n<td><img src=\"img/p" + std::to_string(i % 50) +
            ".gif\" width=32 height=24 border=0></td>\n<td bgcolor=#FFFFE0 align=right><font size=2><b>" +
            std::to_string(i * 37 % 10000) + "," + std::to_string(i % 90 + 10) + "</b> " + kWords[4] +
            "</font></td>\n<td><font size=2>" + kWords[2] + " " + std::to_string(i % 7) + ", " + w2 + "</font></td></tr>\n";
  }
  page += "</table></body></html>\n";
  return page;
}

// The same text for Qt: code page 1251 letters as UTF-16.
QString ToQt(const std::string& page) {
  QString out;
  out.reserve(static_cast<qsizetype>(page.size()));
  for (unsigned char c : page) {
    if (c >= 0xC0) out += QChar(static_cast<char16_t>(0x0410 + (c - 0xC0)));
    else out += QChar(static_cast<char16_t>(c));
  }
  return out;
}

long PeakMemoryKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Bytes the heap has handed out and not taken back, in MB.
double HeapInUseMb() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024 * 1024);
}

enum class Charset { Utf8, Windows1251 };

// Our reading and layout of a page at width 1024 beside the peers', in one run.
void PageVersusPeers(benchmark::State& state, const std::string& page, const QString& qtPage, Charset charset) {
  int oursHeight = 0;
  std::vector<bench_support::Peer> peers;
#ifdef HAVE_LITEHTML_PEER
  bench_support::LitehtmlPeer litehtml(1024, 768);
  int litehtmlHeight = 0;
  peers.push_back({"litehtml", [&] {
                     litehtmlHeight = charset == Charset::Windows1251
                                          ? litehtml.LayOut(platform::text::AnsiToUtf8(page))
                                          : litehtml.LayOut(page);
                   }});
#endif
  peers.push_back({"qt", [&] {
                     QTextDocument qt;
                     qt.setHtml(qtPage);
                     qt.setTextWidth(1024);
                     benchmark::DoNotOptimize(qt.size().height());
                   }});
  bench_support::VersusPeers(
      state,
      [&] {
        auto doc = build_test::BuildPage(page);
        oursHeight = tree_test::LayOutDocument(*doc, 1024, 768);
      },
      peers);
  state.counters["ours_height"] = oursHeight;
#ifdef HAVE_LITEHTML_PEER
  state.counters["litehtml_height"] = litehtmlHeight;
  state.counters["litehtml_fonts"] = litehtml.FontsMade();
  if (litehtmlHeight <= 0 || litehtmlHeight > 4 * oursHeight || 4 * litehtmlHeight < oursHeight)
    state.SkipWithError("litehtml's page height is far from ours: it did not lay the page out");
#else
  state.SetLabel("without litehtml (liblitehtml-dev was not found when building)");
#endif
}

void BM_CatalogPage_VersusPeers(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  const std::string page = CatalogPage(2000);
  const QString qtPage = ToQt(page);
  PageVersusPeers(state, page, qtPage, Charset::Windows1251);
#ifdef HAVE_LITEHTML_PEER
  // The faces both engines draw the page's fonts with.
  state.SetLabel("litehtml's faces: " + bench_support::LitehtmlPeer::ResolvedFamily("Times New Roman") + ", " +
                 bench_support::LitehtmlPeer::ResolvedFamily("Arial"));
#endif
  state.counters["page_kb"] = static_cast<double>(page.size()) / 1024;
  state.counters["peak_mb"] = static_cast<double>(PeakMemoryKb()) / 1024;
}

void BM_CatalogScreen(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  const std::string page = CatalogPage(2000);
  const int scroll = static_cast<int>(state.range(0));
  // The heap a laid-out document holds (the first one made also fills the
  // font caches).
  double heap = HeapInUseMb();
  auto doc = build_test::BuildPage(page);
  tree_test::LayOutDocument(*doc, 1024, 768);
  state.counters["ours_doc_mb"] = HeapInUseMb() - heap;
  doc->ScrollTo(scroll);
  auto ours = [&] { benchmark::DoNotOptimize(tree_test::PaintDocument(*doc, 1024, 768).Width()); };
#ifdef HAVE_LITEHTML_PEER
  bench_support::LitehtmlPeer litehtml(1024, 768);
  heap = HeapInUseMb();
  litehtml.LayOut(platform::text::AnsiToUtf8(page));
  state.counters["litehtml_doc_mb"] = HeapInUseMb() - heap;
  QImage screen(1024, 768, QImage::Format_RGB32);
  bench_support::VersusPeer(
      state, ours,
      [&] {
        screen.fill(Qt::white);
        litehtml.Paint(screen, scroll);
      },
      "litehtml");
#else
  for (auto _ : state) ours();
#endif
  state.counters["peak_mb"] = static_cast<double>(PeakMemoryKb()) / 1024;
}

// One table per level, 3 x 3 cells with a line of text each, the next
// level in the middle cell.
std::string NestedPage(int depth) {
  std::string open, close;
  for (int level = 0; level < depth; ++level) {
    const std::string text = "cell text at level " + std::to_string(level);
    open += "<table border=1 cellpadding=2><tr><td>" + text + "<td>" + text + "<td>" + text + "<tr><td>" + text +
            "<td>";
    close = "<td>" + text + "<tr><td>" + text + "<td>" + text + "<td>" + text + "</table>" + close;
  }
  return "<html><body>" + open + "innermost" + close + "</body></html>";
}

void BM_NestedTables_VersusPeers(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  const std::string page = NestedPage(static_cast<int>(state.range(0)));
  const QString qtPage = QString::fromLatin1(page.data(), static_cast<qsizetype>(page.size()));
  PageVersusPeers(state, page, qtPage, Charset::Utf8);
  state.counters["depth"] = static_cast<double>(state.range(0));
}

void BM_RealPage_VersusPeers(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  const std::string page = ReadPage();
  PageVersusPeers(state, page, QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size())), Charset::Utf8);
}

}  // namespace

BENCHMARK(BM_RealPage_VersusPeers)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_CatalogPage_VersusPeers)->Unit(benchmark::kMillisecond)->Iterations(3);
// The top of the page and a screen in its middle (the page is about 64,000
// pixels high).
BENCHMARK(BM_CatalogScreen)->Arg(0)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedTables_VersusPeers)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);
