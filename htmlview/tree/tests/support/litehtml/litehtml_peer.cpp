/*
 * Lets litehtml lay out and paint a page with Qt's fonts and painter, so that it can be timed as a
 * peer. LayOut parses a page and renders it at the viewer's width, during which litehtml calls
 * back into the container for fonts and text widths; Paint then draws the kept document through
 * the same container into an image. Fonts are cached in the container and outlive each document,
 * so a later page reuses them. Paint needs a LayOut before it and does nothing otherwise.
 */
#include "htmlview/tree/tests/support/litehtml/litehtml_peer.h"

#include <litehtml/litehtml.h>

#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <vector>

namespace bench_support {

namespace {

// The default look of HTML elements, as a browser's own style sheet gives it
// (the package brings none); the body margins and fonts are our viewer's.
const char* const kMasterCss = R"css(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset,
h1, h2, h3, h4, h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre { display: block }
li { display: list-item }
head, script, style, title, meta, link, base, area, map, noscript { display: none }
html { font-family: "Times New Roman"; font-size: 16px; color: black }
body { margin: 5px 10px }
h1 { font-size: 2em; margin: .67em 0 }
h2 { font-size: 1.5em; margin: .75em 0 }
h3 { font-size: 1.17em; margin: .83em 0 }
h4, p, blockquote, ul, fieldset, form, ol, dl, dir, menu { margin: 1.12em 0 }
h5 { font-size: .83em; margin: 1.5em 0 }
h6 { font-size: .75em; margin: 1.67em 0 }
h1, h2, h3, h4, h5, h6, b, strong { font-weight: bold }
blockquote { margin-left: 40px; margin-right: 40px }
i, cite, em, var, address { font-style: italic }
pre, tt, code, kbd, samp { font-family: "Courier New" }
pre { white-space: pre }
big { font-size: 1.17em }
small, sub, sup { font-size: .83em }
sub { vertical-align: sub }
sup { vertical-align: super }
s, strike, del { text-decoration: line-through }
u, ins { text-decoration: underline }
hr { border: 1px inset; margin: .5em 0 }
ol, ul, dir, menu, dd { margin-left: 40px }
ol { list-style-type: decimal }
ul { list-style-type: disc }
ol ul, ul ol, ul ul, ol ol { margin-top: 0; margin-bottom: 0 }
center { text-align: center }
a[href] { color: #0000FF; text-decoration: underline; cursor: pointer }
img { display: inline-block }
table { display: table; border-collapse: separate; border-spacing: 2px }
tr { display: table-row; vertical-align: middle }
thead { display: table-header-group; vertical-align: middle }
tbody { display: table-row-group; vertical-align: middle }
tfoot { display: table-footer-group; vertical-align: middle }
col { display: table-column }
colgroup { display: table-column-group }
td, th { display: table-cell; vertical-align: inherit; padding: 1px }
table[border] > tbody > tr > td, table[border] > tbody > tr > th, table[border] > tr > td,
table[border] > tr > th { border: 1px inset gray }
th { font-weight: bold; text-align: center }
caption { display: table-caption; text-align: center }
)css";

// Generic families as our engine names them.
QString FaceName(QString name) {
  // The name comes from a comma-separated CSS list, so it may carry blanks and quotes: ' "Courier
  // New"' becomes Courier New. The generic names are compared after that, in any letter case.
  name = name.trimmed();
  if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'\'')) name = name.mid(1, name.size() - 2);
  if (name.compare(u"serif", Qt::CaseInsensitive) == 0) return QStringLiteral("Times New Roman");
  if (name.compare(u"sans-serif", Qt::CaseInsensitive) == 0) return QStringLiteral("Arial");
  if (name.compare(u"monospace", Qt::CaseInsensitive) == 0) return QStringLiteral("Courier New");
  return name;
}

QColor ToQColor(const litehtml::web_color& c) { return QColor(c.red, c.green, c.blue, c.alpha); }

QRect ToQRect(const litehtml::position& p) { return QRect(p.x, p.y, p.width, p.height); }

// A Qt font with its metrics and a table of character widths that fills as text is measured. The
// 256 block pointers start out null and together cover all 65536 UTF-16 code units, so a font used
// for English text only allocates very few blocks.
struct PeerFont {
  QFont font;
  QFontMetrics metrics;
  // Widths of the characters measured so far, in blocks of 256 code units
  // made on first use (-1: not measured yet).
  std::vector<std::unique_ptr<std::array<int, 256>>> charWidths;
  explicit PeerFont(const QFont& f) : font(f), metrics(f), charWidths(256) {}

  // The high byte picks the block and the low byte the slot in it: code unit 0x2019 is slot 0x19
  // (25) of block 0x20 (32).
  int CharWidth(char16_t c) {
    auto& block = charWidths[c >> 8];
    if (!block) {
      block = std::make_unique<std::array<int, 256>>();
      // make_unique leaves the array at zero, which would pass for a measured width of 0, so the
      // unmeasured mark has to be written before the first lookup.
      block->fill(-1);
    }
    int& width = (*block)[c & 0xFF];
    if (width < 0) width = metrics.horizontalAdvance(QChar(c));
    return width;
  }
};

}  // namespace

// The callbacks litehtml asks for fonts, measuring, drawing and the viewer's size. Drawing calls
// find their painter in the handle litehtml passes along, while clipping calls get no handle and
// use painter_, so both have to name the same painter during a paint.
class LitehtmlContainer final : public litehtml::document_container {
 public:
  LitehtmlContainer(int width, int height, TextMeasure measure) : width_(width), height_(height), measure_(measure) {}

  // The cache never drops a font, so this count only grows over the life of the container.
  int FontsMade() const { return static_cast<int>(fonts_.size()); }
  // Has to be set before a draw and cleared after it, as the container does not own the painter;
  // while it is null the clip calls do nothing.
  void SetPainter(QPainter* painter) { painter_ = painter; }

  // Turns a CSS family list into Qt's list of families in the same order, so that Qt falls back
  // from one to the next: 'Foo, serif' gives Foo, then Times New Roman.
  static QFont MakeFont(const char* faceName, int size, int weight, bool italic, unsigned decoration) {
    QStringList families;
    for (const QString& name : QString::fromUtf8(faceName).split(u',', Qt::SkipEmptyParts)) {
      const QString face = FaceName(name);
      if (!face.isEmpty()) families << face;
    }
    if (families.isEmpty()) families << QStringLiteral("Times New Roman");
    QFont font;
    font.setFamilies(families);
    // Qt accepts only pixel sizes above zero, so a size of 0 from the style sheet becomes 1.
    font.setPixelSize(std::max(1, size));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    font.setItalic(italic);
    font.setUnderline((decoration & litehtml::font_decoration_underline) != 0);
    font.setStrikeOut((decoration & litehtml::font_decoration_linethrough) != 0);
    font.setOverline((decoration & litehtml::font_decoration_overline) != 0);
    // Our engine measures without kerning or ligatures too.
    font.setKerning(false);
    return font;
  }

  // Looks the font up by its full description and makes it only on a miss. The metrics are filled
  // in on a hit too, because the caller needs them each time.
  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                 unsigned int decoration, litehtml::font_metrics* fm) override {
    const bool isItalic = italic == litehtml::fontStyleItalic;
    // A std::string must not be built from a null pointer, so a missing name becomes the empty
    // string, which MakeFont turns into Times New Roman.
    auto key = std::make_tuple(std::string(faceName ? faceName : ""), size, weight, isItalic, decoration);
    auto it = fonts_.find(key);
    if (it == fonts_.end())
      it = fonts_.emplace(key, std::make_unique<PeerFont>(MakeFont(faceName ? faceName : "", size, weight, isItalic,
                                                                   decoration)))
               .first;
    PeerFont& font = *it->second;
    if (fm) {
      fm->ascent = font.metrics.ascent();
      fm->descent = font.metrics.descent();
      fm->height = font.metrics.height();
      fm->x_height = font.metrics.xHeight();
      // Blanks leave no mark by themselves, but an underline or strike-through has to run on
      // across them, so they are drawn for decorated text.
      fm->draw_spaces = italic == litehtml::fontStyleItalic || decoration != 0;
    }
    // The handle is the address of the heap object that the map's unique_ptr owns, so it stays
    // valid while more fonts are added.
    return reinterpret_cast<litehtml::uint_ptr>(&font);
  }
  // Fonts stay in the cache for the next document.
  void delete_font(litehtml::uint_ptr) override {}

  // Strings mode gives the whole text to Qt in one call; the other mode adds up cached widths of
  // single code units, so Qt is asked only for characters new to this font.
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override {
    PeerFont& font = Font(hFont);
    const QString s = QString::fromUtf8(text);
    if (measure_ == TextMeasure::Strings) return font.metrics.horizontalAdvance(s);
    int width = 0;
    for (const QChar c : s) width += font.CharWidth(c.unicode());
    return width;
  }

  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                 litehtml::web_color color, const litehtml::position& pos) override {
    QPainter* painter = Painter(hdc);
    if (!painter) return;
    const PeerFont& font = Font(hFont);
    painter->setFont(font.font);
    painter->setPen(ToQColor(color));
    // Qt takes y as the baseline while litehtml gives the top of the text box, so the ascent is
    // added: a box at 100 with an ascent of 14 draws at 114.
    painter->drawText(pos.x, pos.y + font.metrics.ascent(), QString::fromUtf8(text));
  }

  // Multiplying first keeps the whole-number division exact for longer: 12 pt gives 1152 / 72 = 16
  // px and 10 pt gives 13, whereas 96 / 72 taken first would be 1.
  int pt_to_px(int pt) const override { return pt * 96 / 72; }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "Times New Roman"; }

  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
    QPainter* painter = Painter(hdc);
    if (!painter) return;
    const QRect box = ToQRect(marker.pos);
    const QColor color = ToQColor(marker.color);
    switch (marker.marker_type) {
      case litehtml::list_style_type_circle:
        painter->setPen(color);
        // The painter keeps its brush between calls, so without this a circle after a disc would
        // come out filled.
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(box);
        break;
      case litehtml::list_style_type_disc:
        painter->setPen(color);
        painter->setBrush(color);
        painter->drawEllipse(box);
        break;
      case litehtml::list_style_type_square:
        painter->fillRect(box, color);
        break;
      // Other marker types, decimal among them, draw nothing here.
      default:
        break;
    }
  }

  // Pictures are not loaded (the benchmark pages name missing files); the
  // size comes from the element's attributes.
  void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
  void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& sz) override {
    sz.width = 0;
    sz.height = 0;
  }

  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
    QPainter* painter = Painter(hdc);
    // Only the colour is painted; a fully transparent one, the usual case of an element without a
    // background, is skipped.
    if (!painter || bg.color.alpha == 0) return;
    painter->fillRect(ToQRect(bg.clip_box), ToQColor(bg.color));
  }

  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& p,
                    bool) override {
    QPainter* painter = Painter(hdc);
    if (!painter) return;
    // Each visible side is a filled strip in its own colour, whatever its line style, so inset and
    // solid look the same.
    auto side = [&](const litehtml::border& b, const QRect& r) {
      if (b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden)
        painter->fillRect(r, ToQColor(b.color));
    };
    side(borders.top, QRect(p.x, p.y, p.width, borders.top.width));
    side(borders.bottom, QRect(p.x, p.y + p.height - borders.bottom.width, p.width, borders.bottom.width));
    side(borders.left, QRect(p.x, p.y, borders.left.width, p.height));
    // The strips lie inside the box: with p.x 0, width 100 and a border of 1, the right one is
    // column 99. Left and right are filled last and so cover the corners.
    side(borders.right, QRect(p.x + p.width - borders.right.width, p.y, borders.right.width, p.height));
  }

  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}

  // The text is UTF-8, so it goes through QString to change letters beyond ASCII too. The result
  // may differ in length. Other transforms, such as capitalize, leave the text as it is.
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
    if (tt == litehtml::text_transform_uppercase) text = QString::fromUtf8(text.c_str()).toUpper().toStdString();
    else if (tt == litehtml::text_transform_lowercase) text = QString::fromUtf8(text.c_str()).toLower().toStdString();
  }

  void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}

  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) override {
    if (!painter_) return;
    // Saved before the clip changes, so that del_clip can bring back the outer clip. Intersecting
    // keeps a nested clip within the ones around it. Corner radii are ignored.
    painter_->save();
    painter_->setClipRect(ToQRect(pos), Qt::IntersectClip);
  }
  void del_clip() override {
    // Undoes one set_clip, so the calls have to come in pairs; pen and brush changes made since
    // then are undone as well.
    if (painter_) painter_->restore();
  }

  void get_client_rect(litehtml::position& client) const override {
    client.x = 0;
    client.y = 0;
    client.width = width_;
    client.height = height_;
  }

  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    // Null tells litehtml to make its own element for the tag.
    return nullptr;
  }

  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    media.width = width_;
    media.height = height_;
    // The device is given the viewer's size, so width and device-width media queries get the same
    // answer.
    media.device_width = width_;
    media.device_height = height_;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
  }

  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "en";
    culture.clear();
  }

 private:
  // Valid only for handles that create_font of this container gave out, as the cast checks
  // nothing.
  static PeerFont& Font(litehtml::uint_ptr hFont) { return *reinterpret_cast<PeerFont*>(hFont); }
  static QPainter* Painter(litehtml::uint_ptr hdc) { return reinterpret_cast<QPainter*>(hdc); }

  int width_, height_;
  TextMeasure measure_;
  QPainter* painter_ = nullptr;
  std::map<std::tuple<std::string, int, int, bool, unsigned>, std::unique_ptr<PeerFont>> fonts_;
};

// The document is declared last and so destroyed first, while the container and context it was
// made with still exist; keep it below them.
struct LitehtmlPeer::State {
  State(int w, int h, TextMeasure measure) : width(w), container(w, h, measure) {
    context.load_master_stylesheet(kMasterCss);
  }
  int width;
  litehtml::context context;
  LitehtmlContainer container;
  litehtml::document::ptr document;
};

LitehtmlPeer::LitehtmlPeer(int width, int height, TextMeasure measure)
    : state_(std::make_unique<State>(width, height, measure)) {}

// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares that type.
LitehtmlPeer::~LitehtmlPeer() = default;

int LitehtmlPeer::LayOut(const std::string& utf8Page) {
  // Frees the page before, so that two documents are never held at once.
  state_->document.reset();
  state_->document = litehtml::document::createFromUTF8(utf8Page.c_str(), &state_->container, &state_->context);
  // The height is known only after render, so this order matters.
  state_->document->render(state_->width);
  return state_->document->height();
}

void LitehtmlPeer::Paint(QImage& target, int scrollY) {
  if (!state_->document) return;
  QPainter painter(&target);
  state_->container.SetPainter(&painter);
  const litehtml::position clip(0, 0, target.width(), target.height());
  // The clip is in image coordinates and the document is moved up instead: with scrollY 300, page
  // row 300 lands on image row 0.
  state_->document->draw(reinterpret_cast<litehtml::uint_ptr>(&painter), 0, -scrollY, &clip);
  // The painter is local to this call, so the container must not keep its address.
  state_->container.SetPainter(nullptr);
}

int LitehtmlPeer::FontsMade() const { return state_->container.FontsMade(); }

std::string LitehtmlPeer::ResolvedFamily(const std::string& face) {
  // QFontInfo reports the font Qt really matched, where QFont would only repeat the name asked
  // for.
  return QFontInfo(LitehtmlContainer::MakeFont(face.c_str(), 16, 400, false, 0)).family().toStdString();
}

}  // namespace bench_support
