// Text output and measuring of the canvas. Measuring and drawing share one
// table of integer character widths per font, so a text is drawn exactly as
// wide as it measures.

#include <QGlyphRun>
#include <algorithm>
#include <cstdlib>

#include "platform/gfx/canvas.h"
#include "platform/gfx/canvas_impl.h"
#include "platform/gfx/colors.h"
#include "platform/gfx/font_engine.h"

namespace platform::gfx {

namespace {

// Measures text and draws it from the same character widths and the same justification step, so
// that a text takes up the width it was measured with. ResolvedFont supplies the font data for
// both sides; the measuring calls only add up widths, while ExtTextOut keeps the full layout in
// order to place the glyphs. TextOut and TextRect both end in ExtTextOut. Measuring and drawing
// share the odd pixels of the justification held in the canvas, so each call uses some up, and the
// justification has to be set again before the same line is gone through once more.
struct TextLayout {
  std::vector<int> advances;       // per UTF-16 unit, justification included
  std::vector<detail::ResolvedFont::Item> items;
  int width = 0;
};

// Extra width of one break character under justification: extra / count,
// plus one of the odd pixels still owed (they go to the first breaks of a
// line, across pieces).
int BreakExtra(int extra, int count, int& odd) {
  // Division truncates towards zero and the odd pixels carry the sign. With extra 7, count 3 and
  // odd 1 the breaks get 3, 2 and 2; with -7 and odd -1 they get -3, -2 and -2. count must not be
  // zero, which callers check.
  int advance = extra / count;
  if (odd > 0) {
    ++advance;
    --odd;
  } else if (odd < 0) {
    --advance;
    ++odd;
  }
  return advance;
}

// odd is the caller's running count and is changed here, so the next piece of the line carries on
// where this one stopped. breaks of 0 means no justification.
TextLayout LayOutText(const detail::ResolvedFont& font, std::u16string_view text, int extra, int breaks, int& odd) {
  TextLayout layout;
  const int n = static_cast<int>(text.size());
  layout.advances.resize(text.size());
  layout.items.resize(text.size());
  const char16_t breakChar = font.Metrics().BreakChar;
  long long width = 0;
  for (int i = 0; i < n; ++i) {
    const auto item = font.ItemAt(text.data(), n, i);
    int advance = item.width;
    if (breaks > 0 && text[static_cast<std::size_t>(i)] == breakChar) advance += BreakExtra(extra, breaks, odd);
    layout.items[static_cast<std::size_t>(i)] = item;
    layout.advances[static_cast<std::size_t>(i)] = advance;
    width += advance;
  }
  // The sum is kept in 64 bits and held within a billion either way, so that it fits an int.
  layout.width = static_cast<int>(std::clamp<long long>(width, -1000000000LL, 1000000000LL));
  return layout;
}

}  // namespace

const std::shared_ptr<const detail::ResolvedFont>& Canvas::ResolvedFont() const {
  // Layout measures many pieces in one font: the last font is kept.
  if (!impl_->resolved || !(impl_->resolvedFor == font_)) {
    // Font and result are replaced together, and each call compares with font_, so a changed font
    // is noticed at the next use. The reference handed out points at this cached pointer and shows
    // the new font after such a change.
    impl_->resolved = detail::Resolve(font_);
    impl_->resolvedFor = font_;
  }
  return impl_->resolved;
}

TextMetrics Canvas::GetTextMetrics() const { return ResolvedFont()->Metrics(); }

// Although const, this uses up odd pixels in justifyOdd_ when the text has break characters and
// justification is on.
Size Canvas::TextExtent(std::u16string_view text) const {
  const auto& font = ResolvedFont();
  const int n = static_cast<int>(text.size());
  const char16_t breakChar = font->Metrics().BreakChar;
  long long width = 0;
  for (int i = 0; i < n; ++i) {
    width += font->ItemAt(text.data(), n, i).width;
    if (justifyCount_ > 0 && text[static_cast<std::size_t>(i)] == breakChar)
      width += BreakExtra(justifyExtra_, justifyCount_, justifyOdd_);
  }
  return Size{static_cast<int>(std::clamp<long long>(width, -1000000000LL, 1000000000LL)), font->Metrics().Height};
}

// For widths 5, 5 and 5 with maxExtent 12, the sums are 5, 10 and 15: fit becomes 2, extents holds
// all three sums, and the result is 15 wide. fit and extents may be null.
Size Canvas::GetTextExtentExPoint(std::u16string_view text, int maxExtent, int* fit,
                                  std::vector<int>* extents) const {
  // Measured as LayOutText lays the text out, without keeping the glyphs:
  // line layout measures every piece of text this way.
  const auto& font = ResolvedFont();
  const int n = static_cast<int>(text.size());
  const char16_t breakChar = font->Metrics().BreakChar;
  if (extents) {
    extents->clear();
    extents->reserve(text.size());
  }
  long long sum = 0;
  int fitted = 0;
  bool stillFits = true;
  for (int i = 0; i < n; ++i) {
    int advance = font->ItemAt(text.data(), n, i).width;
    if (justifyCount_ > 0 && text[static_cast<std::size_t>(i)] == breakChar)
      advance += BreakExtra(justifyExtra_, justifyCount_, justifyOdd_);
    sum += advance;
    if (extents) extents->push_back(static_cast<int>(std::min<long long>(sum, 1000000000LL)));
    // Once a character is too wide the count stops for good, even if a negative justification
    // brings a later sum back under the limit.
    if (stillFits && sum <= maxExtent) fitted = i + 1;
    else stillFits = false;
  }
  if (fit) *fit = fitted;
  return Size{static_cast<int>(std::clamp<long long>(sum, -1000000000LL, 1000000000LL)), font->Metrics().Height};
}

void Canvas::TextOut(int x, int y, std::u16string_view text) { ExtTextOut(x, y, 0, nullptr, text); }

void Canvas::TextRect(const Rect& r, int x, int y, std::u16string_view text) {
  const unsigned options = text_out::kClipped | (brush_.Style == BrushStyle::Clear ? 0u : text_out::kOpaque);
  const Color savedBk = bkColor_;
  // The opaque option fills with bkColor_, so the brush colour is lent to it for this call. The
  // mode is set to transparent so that the text's own box is not filled a second time.
  if (brush_.Style != BrushStyle::Clear) bkColor_ = brush_.Color;
  const BackgroundMode savedMode = bkMode_;
  bkMode_ = BackgroundMode::Transparent;
  ExtTextOut(x, y, options, &r, text);
  bkColor_ = savedBk;
  bkMode_ = savedMode;
}

void Canvas::ExtTextOut(int x, int y, unsigned options, const Rect* rect, std::u16string_view text) {
  // A copy of the shared pointer, not a reference, keeps this font alive to the end of the call.
  auto font = ResolvedFont();
  const TextMetrics& m = font->Metrics();
  const TextLayout layout = LayOutText(*font, text, justifyExtra_, justifyCount_, justifyOdd_);
  const bool updateCP = (textAlign_ & text_align::kUpdateCP) != 0;
  // In this mode the x and y passed in are ignored.
  if (updateCP) {
    x = position_.X;
    y = position_.Y;
  }
  int left = x;
  // All bits are compared, and centre comes before right: in the Windows values centre is 6 and
  // right is 2, so a plain bit test would confuse them. Baseline and bottom below are alike. At x
  // = 100 and width 31, centred text starts at 85 and right-aligned text at 69.
  if ((textAlign_ & text_align::kCenter) == text_align::kCenter) left = x - layout.width / 2;
  else if (textAlign_ & text_align::kRight) left = x - layout.width;
  int top = y;
  if ((textAlign_ & text_align::kBaseline) == text_align::kBaseline) top = y - m.Ascent;
  else if (textAlign_ & text_align::kBottom) top = y - m.Height;
  if (updateCP) {
    if ((textAlign_ & text_align::kCenter) == text_align::kCenter) {
      // centred output leaves the position where it is
    } else if (textAlign_ & text_align::kRight) {
      // The next right-aligned text then ends where this one begins.
      position_.X = left;
    } else {
      position_.X = left + layout.width;
    }
  }

  QImage* s = impl_->Surface();
  // The position has already moved by now, so a measuring canvas advances just as a drawing one
  // does.
  if (!s) return;
  const int dx = viewportOrg_.X - windowOrg_.X, dy = viewportOrg_.Y - windowOrg_.Y;
  std::optional<Region> savedClip = clip_;
  if ((options & text_out::kClipped) && rect) {
    // Clip regions are in device coordinates, so the logical rectangle is shifted first. The
    // narrowed clip lasts until the saved one is put back at the end.
    const Region r = Region::FromRect(Rect{rect->Left + dx, rect->Top + dy, rect->Right + dx, rect->Bottom + dy});
    clip_ = clip_ ? clip_->Intersected(r) : r;
  }
  if ((options & text_out::kOpaque) && rect) FillRect(*rect, bkColor_);
  if (bkMode_ == BackgroundMode::Opaque && !text.empty()) {
    FillRect(Rect{left, top, left + layout.width, top + m.Height}, bkColor_);
  }
  const int baseline = top + m.Ascent;
  if (!text.empty()) {
    // One glyph run per face: the font's own and the stand-ins.
    std::vector<QList<quint32>> glyphs(1);
    std::vector<QList<QPointF>> positions(1);
    long long pen = left;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto& item = layout.items[i];
      // Control characters and units without a glyph draw nothing, but the pen below still moves
      // by their advance, so drawing stays in step with measuring.
      if (item.hasGlyph && text[i] >= 32) {
        if (item.face >= glyphs.size()) {
          glyphs.resize(item.face + 1u);
          positions.resize(item.face + 1u);
        }
        glyphs[item.face].push_back(item.glyph);
        positions[item.face].push_back(QPointF(static_cast<double>(pen + dx), static_cast<double>(baseline + dy)));
      }
      pen += layout.advances[i];
    }
    QPainter painter(s);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (clip_) painter.setClipRegion(clip_->impl().region);
    painter.setPen(QColor(detail::ToQRgb(ColorToRGB(textColor_))));
    for (std::size_t face = 0; face < glyphs.size(); ++face) {
      if (glyphs[face].isEmpty()) continue;
      QGlyphRun run;
      run.setRawFont(font->Face(static_cast<int>(face)));
      run.setGlyphIndexes(glyphs[face]);
      run.setPositions(positions[face]);
      painter.drawGlyphRun(QPointF(0, 0), run);
    }
    // A QImage can have only one active painter, so this one ends before FillRect draws on the
    // same surface.
    painter.end();
    const Color ink = textColor_;
    if (font_.Style & font_style::kUnderline) {
      // One rectangle over the whole width also covers the justified blanks, without gaps.
      const int uy = baseline + font->UnderlineOffset();
      FillRect(Rect{left, uy, left + layout.width, uy + font->LineThickness()}, ink);
    }
    if (font_.Style & font_style::kStrikeOut) {
      // The line sits half the x-height above the baseline, rounded, and at least 1 pixel: an
      // x-height of 9 gives 5.
      const int sy = baseline - std::max(1, static_cast<int>(font->Raw().xHeight() / 2 + 0.5));
      FillRect(Rect{left, sy, left + layout.width, sy + font->LineThickness()}, ink);
    }
  }
  clip_ = std::move(savedClip);
  impl_->Touched();
}

}  // namespace platform::gfx
