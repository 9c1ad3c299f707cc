// Block boxes beside Qt's rich-text layout and painting, in the same run:
//  - BM_Blocks_VersusQt: a page of 600 boxes (margins, padding, a border,
//    a floating box with text beside a paragraph) laid out at width 1024.
//    Qt's rich text floats only pictures and tables, so its page floats a
//    table; the work is alike, not the same.
//  - BM_TiledBand_VersusQt: a DIV 1000 px wide and 100,000 px high with a
//    16 x 16 background picture, the document painted in a 1024 x 768
//    window scrolled to its middle, beside Qt's rich text painting the same
//    screen of its document: a table as wide and high with the picture as
//    its background (Qt's rich text tiles a background picture on tables,
//    not on DIVs). Each paint scrolls 7 pixels further on both sides.
// The ratio counters give our time over Qt's.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QString>
#include <QTextDocument>
#include <QUrl>
#include <memory>
#include <string>

#include "htmlview/tree/blocks.h"
#include "htmlview/tree/tests/support/bench_versus.h"
#include "htmlview/tree/tests/support/text_test_support.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"

namespace {

constexpr int kBoxes = 600;
constexpr int kWidth = 1024;

std::u16string Words(int seed, int count) {
  static const char16_t* const words[] = {u"catalog", u"offline", u"page", u"viewer", u"block",
                                          u"margin",  u"float",   u"box",  u"border", u"text"};
  std::u16string s;
  for (int i = 0; i < count; ++i) {
    if (i) s += u' ';
    s += words[(seed * 7 + i * 3) % 10];
  }
  return s;
}

struct OurPage {
  OurPage() {
    TSectionList& doc = builder.Doc;
    body = tree_test::AddTo(doc, std::make_unique<TBodyBlock>(&doc, nullptr, &doc,
                                                              *tree_test::Props("body", {{"margin-left", "8px"}})));
    for (int i = 0; i < kBoxes; ++i) {
      TBlock* box = Add(*body->Content, "div",
                        {{"margin-top", "8px"}, {"margin-bottom", "8px"}, {"padding-left", "4px"},
                         {"padding-top", "4px"}, {"border-style", "solid"}, {"border-top-width", "1px"},
                         {"border-left-width", "1px"}, {"border-right-width", "1px"}, {"border-bottom-width", "1px"}});
      TBlock* floating = Add(*box->Content, "div", {{"float", "left"}, {"width", "120px"}});
      Text(*floating->Content, Words(i, 6));
      TBlock* p = Add(*box->Content, "p", {{"margin-bottom", "4px"}});
      Text(*p->Content, Words(i + 1, 40));
    }
  }
  TBlock* Add(TCellBasic& cell, const std::string& tag, std::initializer_list<std::pair<const char*, const char*>> css) {
    return tree_test::AddTo(cell, std::make_unique<TBlock>(&builder.Doc, nullptr, &cell, *tree_test::Props(tag, css)));
  }
  void Text(TCellBasic& cell, const std::u16string& text) {
    builder.Push("p");
    auto run = builder.NewRun();
    builder.Text(*run, text);
    cell.AddSection(std::move(run));
    builder.Pop();
  }
  int LayOut() { return tree_test::LayOutDocument(builder.Doc, kWidth, 768); }
  text_test::TextBuilder builder;
  TBodyBlock* body = nullptr;
};

std::string QtPageHtml() {
  std::string html = "<html><body style=\"margin-left:8px\">";
  for (int i = 0; i < kBoxes; ++i) {
    const std::u16string floatText = Words(i, 6), text = Words(i + 1, 40);
    html += "<div style=\"margin-top:8px;margin-bottom:8px;padding-left:4px;padding-top:4px;border:1px solid\">";
    html += "<table align=left width=120><tr><td>" + std::string(floatText.begin(), floatText.end()) +
            "</td></tr></table>";
    html += "<p style=\"margin-bottom:4px\">" + std::string(text.begin(), text.end()) + "</p></div>";
  }
  return html + "</body></html>";
}

struct QtPage {
  QtPage() {
    doc.setHtml(QString::fromStdString(QtPageHtml()));
    doc.setTextWidth(kWidth);
  }
  double LayOut() {
    doc.markContentsDirty(0, doc.characterCount());
    return doc.size().height();
  }
  QTextDocument doc;
};

void BM_Blocks_VersusQt(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  OurPage ours;
  QtPage qt;
  bench_support::VersusPeer(
      state, [&] { benchmark::DoNotOptimize(ours.LayOut()); }, [&] { benchmark::DoNotOptimize(qt.LayOut()); });
}

void BM_TiledBand_VersusQt(benchmark::State& state) {
  platform::gfx::EnsureGraphicsReady();
  TSectionList doc(nullptr);
  doc.OnBitmapRequest = [](void*, const std::string&, std::unique_ptr<platform::gfx::Bitmap>& bitmap, int&) {
    bitmap = std::make_unique<platform::gfx::Bitmap>(16, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) bitmap->SetPixel(x, y, platform::gfx::MakeColor(x * 16, y * 16, 128));
  };
  TBodyBlock* body =
      tree_test::AddTo(doc, std::make_unique<TBodyBlock>(&doc, nullptr, &doc, *tree_test::Props("body")));
  tree_test::AddTo(*body->Content,
                   std::make_unique<TBlock>(&doc, nullptr, body->Content.get(),
                                            *tree_test::Props("div", {{"width", "1000px"},
                                                                      {"height", "100000px"},
                                                                      {"background-image", "url(tile.bmp)"}})));
  tree_test::LayOutDocument(doc, kWidth, 768);
  platform::gfx::Bitmap target(kWidth, 768);
  QImage tile(16, 16, QImage::Format_RGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) tile.setPixel(x, y, qRgb(128, y * 16, x * 16));
  QTextDocument qt;
  qt.addResource(QTextDocument::ImageResource, QUrl("tile.png"), tile);
  qt.setHtml("<html><body><table width=1000 height=100000 background=\"tile.png\" border=0 cellspacing=0 "
             "cellpadding=0><tr><td></td></tr></table></body></html>");
  qt.setTextWidth(kWidth);
  if (qt.size().height() < 100000) {
    state.SkipWithError("Qt's table is not 100,000 pixels high: it would paint no band");
    return;
  }
  QImage qtTarget(kWidth, 768, QImage::Format_RGB32);
  int scroll = 50000;
  bench_support::VersusPeer(
      state,
      [&] {
        doc.ScrollTo(scroll);
        doc.PaintContent(target.GetCanvas(), platform::gfx::Rect{0, 0, kWidth, 768}, 6000, 0, 0, 0, 0);
      },
      [&] {
        QPainter painter(&qtTarget);
        painter.translate(0, -scroll);
        qt.drawContents(&painter, QRectF(0, scroll, kWidth, 768));
        scroll += 7;
      });
}

}  // namespace

BENCHMARK(BM_Blocks_VersusQt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiledBand_VersusQt)->Unit(benchmark::kMillisecond);
