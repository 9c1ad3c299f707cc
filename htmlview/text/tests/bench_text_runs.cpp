// Layout of a long text page: 800 sections of a heading, a paragraph and a
// list (about 359 KB of HTML), laid out at width 1024 as text runs, beside
// Qt's rich-text layout of the same page in the same run. The ratio counter
// of BM_TextRuns_VersusQt is our time over Qt's.
//
// Qt's timed work lays its whole document out again, shaping and measuring
// every line's text anew (its document and character formats stay). So
// ours builds its text runs anew in the timed work, measuring their text,
// and lays them out (the elements' styles come from the style fixture,
// made once, and their text is UTF-16 already, as Qt's is).
// BM_TextRuns_OursLayOutOnly lays out runs built and measured before the
// clock: the layout pass alone.

#include <benchmark/benchmark.h>

#include <QString>
#include <QTextDocument>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/tree/tests/support/bench_versus.h"
#include "htmlview/tree/tests/support/sample_words.h"
#include "htmlview/tree/tests/support/text_test_support.h"
#include "platform/gfx/font.h"

namespace {

constexpr int kSections = 800;
constexpr int kWidth = 1024;

std::string Words(int seed, int count) { return bench_support::SampleWords(seed, count); }

struct Element {
  std::string tag;  // h3, p or li
  std::string text;
};

std::vector<Element> PageElements() {
  std::vector<Element> page;
  for (int s = 0; s < kSections; ++s) {
    page.push_back({"h3", "Section " + std::to_string(s + 1) + " " + Words(s, 4)});
    page.push_back({"p", Words(s + 1, 35)});
    for (int i = 0; i < 3; ++i) page.push_back({"li", Words(s + i, 8)});
  }
  return page;
}

std::string PageHtml(const std::vector<Element>& page) {
  std::string html = "<html><body>\n";
  bool inList = false;
  for (const Element& e : page) {
    if (e.tag == "li" && !inList) {
      html += "<ul>\n";
      inList = true;
    } else if (e.tag != "li" && inList) {
      html += "</ul>\n";
      inList = false;
    }
    html += "<" + e.tag + ">" + e.text + "</" + e.tag + ">\n";
  }
  if (inList) html += "</ul>\n";
  return html + "</body></html>\n";
}

// The page as text runs, built through the text-run interface.
struct OurPage {
  OurPage() {
    for (const Element& e : PageElements()) {
      tags.push_back(e.tag);
      texts.emplace_back(e.text.begin(), e.text.end());
      indents.push_back(e.tag == "li" ? 40 : 0);
    }
    Build();
  }
  // The runs made anew from the elements, their text measured.
  void Build() {
    runs.clear();
    builder.Source = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
      builder.Push(tags[i]);
      auto run = builder.NewRun();
      builder.Text(*run, texts[i]);
      run->FinishText();
      runs.push_back(std::move(run));
      builder.Pop();
    }
  }
  int LayOut() {
    IndentManager floats;
    floats.InitBounds(0, kWidth);
    floats.Width = kWidth;
    int y = 0, pos = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      floats.ResetFloats();
      floats.AddFloatRange(TFloatSide::Left, IndentRec{indents[i], 0, kOpenFloatBottom, false, nullptr});
      int maxWidth = 0;
      y += runs[i]->LayOut(canvas, indents[i], y, 1000, 1000, kWidth - indents[i], 100000, floats, maxWidth, pos);
    }
    return y;
  }
  int BuildAndLayOut() {
    Build();
    return LayOut();
  }
  text_test::TextBuilder builder;
  std::vector<std::string> tags;
  std::vector<std::u16string> texts;
  std::vector<int> indents;
  std::vector<std::unique_ptr<TSection>> runs;
  platform::gfx::Canvas canvas;
};

struct QtPage {
  QtPage() {
    doc.setHtml(QString::fromStdString(PageHtml(PageElements())));
    doc.setTextWidth(kWidth);
  }
  double LayOut() {
    doc.markContentsDirty(0, doc.characterCount());
    return doc.size().height();
  }
  QTextDocument doc;
};

void BM_TextRuns_Ours(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  OurPage page;
  for (auto _ : state) benchmark::DoNotOptimize(page.BuildAndLayOut());
  state.counters["html_KB"] = static_cast<double>(PageHtml(PageElements()).size()) / 1024.0;
}

void BM_TextRuns_OursLayOutOnly(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  OurPage page;
  for (auto _ : state) benchmark::DoNotOptimize(page.LayOut());
}

void BM_TextRuns_Qt(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  QtPage page;
  for (auto _ : state) benchmark::DoNotOptimize(page.LayOut());
}

// Both in turns (bench_versus.h: CPU times and the ratio ours / Qt).
void BM_TextRuns_VersusQt(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  OurPage ours;
  QtPage qt;
  bench_support::VersusPeer(
      state, [&] { benchmark::DoNotOptimize(ours.BuildAndLayOut()); },
      [&] { benchmark::DoNotOptimize(qt.LayOut()); });
}

// A run of n empty bold elements holding a blank each (<b> </b> x n):
// finishing it drops the blanks and the empty font runs in one pass, so the
// time per element stays flat as n grows.
void BM_TextRuns_FinishManyEmptyBold(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    text_test::TextBuilder b;
    auto run = b.NewRun();
    b.Text(*run, u"x");
    TProperties& body = b.CurrentProps();
    TProperties& bold = b.Push("b");
    for (int i = 0; i < n; ++i) {
      run->SwitchFont(bold);
      b.Text(*run, u" ");
      run->SwitchFont(body);
    }
    state.ResumeTiming();
    run->FinishText();
    benchmark::DoNotOptimize(run->Length());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_TextRuns_FinishManyEmptyBold)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextRuns_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextRuns_OursLayOutOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextRuns_Qt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextRuns_VersusQt)->Unit(benchmark::kMillisecond);
