#pragma once
// What the page benchmarks share: a page read and laid out by our engine
// beside Qt's rich text and litehtml (when the benchmarks were built with
// it), the heap a laid-out document holds and the process's peak memory.
//
// litehtml runs twice: measuring text as whole strings through Qt
// ("litehtml"), and as our engine does, from per-character widths of the
// same faces kept between calls ("litehtml_chars").

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <QString>
#include <QTextDocument>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/builder/tests/support/build_test_support.h"
#include "htmlview/builder/tests/support/page_shapes.h"
#include "htmlview/tree/tests/support/bench_versus.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "platform/text/codepage.h"

#ifdef HAVE_LITEHTML_PEER
#include "htmlview/tree/tests/support/litehtml/litehtml_peer.h"
#endif

namespace bench_pages {

// The page for Qt: code page 1251 letters as UTF-16 (ASCII stays).
inline QString ToQt(const std::string& page) {
  QString out;
  out.reserve(static_cast<qsizetype>(page.size()));
  for (unsigned char c : page) {
    if (c >= 0xC0)
      out += QChar(static_cast<char16_t>(0x0410 + (c - 0xC0)));
    else
      out += QChar(static_cast<char16_t>(c));
  }
  return out;
}

inline long PeakMemoryKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Bytes the heap has handed out and not taken back.
inline double HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

inline double HeapInUseMb() { return HeapInUse() / (1024 * 1024); }

enum class Charset { Utf8, Windows1251 };

// The peers of a page: Qt, and litehtml both ways when it was built in.
struct PagePeers {
  PagePeers(const std::string& page, Charset charset)
      : qtPage(charset == Charset::Windows1251 ? ToQt(page)
                                               : QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()))) {
#ifdef HAVE_LITEHTML_PEER
    utf8 = charset == Charset::Windows1251 ? platform::text::AnsiToUtf8(page) : page;
#else
    (void)charset;
#endif
  }

  // Every peer, or those `wanted` names ("qt", "litehtml", "litehtml_chars").
  std::vector<bench_support::Peer> Peers(const std::vector<std::string>& wanted = {}) {
    auto want = [&](const std::string& name) {
      if (wanted.empty()) return true;
      for (const std::string& w : wanted)
        if (w == name) return true;
      return false;
    };
    std::vector<bench_support::Peer> peers;
#ifdef HAVE_LITEHTML_PEER
    if (want("litehtml")) peers.push_back({"litehtml", [this] { litehtmlHeight = litehtml.LayOut(utf8); }});
    if (want("litehtml_chars"))
      peers.push_back({"litehtml_chars", [this] { litehtmlCharsHeight = litehtmlChars.LayOut(utf8); }});
#endif
    if (want("qt"))
      peers.push_back({"qt", [this] {
                         QTextDocument qt;
                         qt.setHtml(qtPage);
                         qt.setTextWidth(1024);
                         qtHeight = qt.size().height();
                       }});
    return peers;
  }

  // Counters of the peers' heights; an error when litehtml's height is far
  // from ours (it would be timing an empty page).
  void Report(benchmark::State& state, int oursHeight, bool litehtmlRan) {
    state.counters["ours_height"] = oursHeight;
#ifdef HAVE_LITEHTML_PEER
    if (!litehtmlRan) return;
    state.counters["litehtml_height"] = litehtmlHeight;
    state.counters["litehtml_fonts"] = litehtml.FontsMade();
    if (litehtmlHeight <= 0 || litehtmlHeight > 4 * oursHeight || 4 * litehtmlHeight < oursHeight)
      state.SkipWithError("litehtml's page height is far from ours: it did not lay the page out");
#else
    (void)litehtmlRan;
    state.SetLabel("without litehtml (liblitehtml-dev was not found when building)");
#endif
  }

  QString qtPage;
  double qtHeight = 0;
#ifdef HAVE_LITEHTML_PEER
  std::string utf8;
  bench_support::LitehtmlPeer litehtml{1024, 768, bench_support::TextMeasure::Strings};
  bench_support::LitehtmlPeer litehtmlChars{1024, 768, bench_support::TextMeasure::CharWidths};
  int litehtmlHeight = 0;
  int litehtmlCharsHeight = 0;
#endif
};

// Our reading and layout of a page at width 1024 beside the peers', in one
// run; gives our page height.
inline int PageVersusPeers(benchmark::State& state, const std::string& page, Charset charset) {
  int oursHeight = 0;
  PagePeers peers(page, charset);
  bench_support::VersusPeers(
      state,
      [&] {
        auto doc = build_test::BuildPage(page);
        oursHeight = tree_test::LayOutDocument(*doc, 1024, 768);
      },
      peers.Peers());
  peers.Report(state, oursHeight, true);
  return oursHeight;
}

// Registers `function` once per page shape (every shape, or the named
// ones), as "<prefix>/<shape name>" with the shape's index as its argument.
inline bool RegisterPerShape(const std::string& prefix, void (*function)(benchmark::State&), int iterations,
                             const std::vector<std::string>& names = {}) {
  for (int i = 0; i < page_shapes::ShapeCount(); ++i) {
    const std::string name = page_shapes::ShapeName(i);
    bool wanted = names.empty();
    for (const std::string& n : names) wanted = wanted || n == name;
    if (!wanted) continue;
    benchmark::RegisterBenchmark((prefix + "/" + name).c_str(), function)
        ->Arg(i)
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}

}  // namespace bench_pages
