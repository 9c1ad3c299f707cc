#include "htmlview/style/fonts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "htmlview/style/box_values.h"
#include "htmlview/style/properties.h"
#include "htmlview/style/text_util.h"
#include "platform/text/rounding.h"
#include "platform/text/case.h"

std::string NextFontName(std::string_view& list) {
  std::size_t comma = list.find(',');
  std::string_view name = TrimBlanks(list.substr(0, comma));
  list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  using platform::text::AsciiSameText;
  if (AsciiSameText(name, "serif")) return "Times New Roman";
  if (AsciiSameText(name, "monospace")) return "Courier New";
  if (AsciiSameText(name, "sans-serif")) return "Arial";
  if (AsciiSameText(name, "cursive")) return "Lucida Handwriting";
  if (!name.empty() && (name.back() == '"' || name.back() == '\'')) name.remove_suffix(1);
  if (!name.empty() && (name.front() == '"' || name.front() == '\'')) name.remove_prefix(1);
  return std::string(name);
}

namespace {

std::string FindFirstInstalledFont(std::string_view list) {
  while (!list.empty()) {
    std::string name = NextFontName(list);
    if (name.empty()) break;
    if (platform::gfx::IsFontInstalled(name)) return name;
  }
  return {};
}

// Answers kept by key for the whole process, shared by all threads: elements
// ask again and again about the few fonts a page names, and the installed
// fonts do not change while the program runs. At most `Limit` answers are
// kept; then they are dropped and gathered afresh.
template <class Key, class Value, std::size_t Limit, class Hash = std::hash<Key>>
class TFontMemo {
 public:
  template <class Make>
  Value Get(const Key& key, Make make) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (auto it = kept_.find(key); it != kept_.end()) return it->second;
    }
    Value value = make();
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.size() >= Limit) kept_.clear();
    kept_.emplace(key, value);
    return value;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<Key, Value, Hash> kept_;
};

}  // namespace

std::string FirstInstalledFont(std::string_view list) {
  static TFontMemo<std::string, std::string, 1024> found;
  return found.Get(std::string(list), [list] { return FindFirstInstalledFont(list); });
}

// ---- fonts and charsets of property sets ----

namespace {

// The code page of a charset, or 0 with false when the charset has none listed.
bool CodePageOfCharset(std::uint8_t charset, std::int32_t& codePage) {
  static constexpr std::pair<std::uint8_t, std::int32_t> table[] = {
      {0, 1252},   {1, 0},      {2, 0},      {77, 2},     {128, 932},  {129, 949},  {130, 1361},
      {134, 936},  {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256},
      {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {255, 1}};
  for (const auto& [cs, cp] : table) {
    if (cs == charset) {
      codePage = cp;
      return true;
    }
  }
  return false;
}

}  // namespace

void TProperties::SetCharset(std::uint8_t charset) {
  MarkChanged();
  std::uint8_t actual;
  if (charset == 31) {  // ISO-8859-2
    actual = 238;
    Charset = 238;
    CodePage = 28592;
  } else {
    platform::gfx::Font probe;
    probe.Name = "Arial";
    probe.Charset = charset;
    actual = platform::gfx::FontCharset(probe);
    Charset = charset == 1 ? 1 : actual;
    CodePageOfCharset(actual, CodePage);
  }
  if (LinkFonts)
    for (ThtFontInfo& info : LinkFonts->Ary) info.Charset = Charset;
}

namespace {

// What a font's name, height, style and charset give: the charset it takes
// and its metrics.
struct TFontFace {
  std::uint8_t Charset = 0;
  platform::gfx::TextMetrics Metrics;
};

struct TFontKey {
  std::string Name;
  int Height;
  unsigned Style;
  std::uint8_t Charset;
  bool operator==(const TFontKey&) const = default;
};

struct TFontKeyHash {
  std::size_t operator()(const TFontKey& k) const {
    std::size_t h = std::hash<std::string>()(k.Name);
    h = h * 31 + static_cast<std::size_t>(k.Height);
    h = h * 31 + k.Style;
    return h * 31 + k.Charset;
  }
};

TFontFace FaceOf(platform::gfx::Font& font, std::uint8_t charset) {
  static TFontMemo<TFontKey, TFontFace, 4096, TFontKeyHash> faces;
  return faces.Get(TFontKey{font.Name, font.Height, font.Style, charset}, [&] {
    // A symbol font keeps its own charset; any other takes the one asked for.
    TFontFace face;
    font.Charset = platform::gfx::charset::kDefault;
    face.Metrics = platform::gfx::GetFontMetrics(font);
    face.Charset = face.Metrics.Charset == platform::gfx::charset::kSymbol ? face.Metrics.Charset : charset;
    if (face.Charset != platform::gfx::charset::kDefault) {
      font.Charset = face.Charset;
      face.Metrics = platform::gfx::GetFontMetrics(font);
    }
    return face;
  });
}

}  // namespace

std::unique_ptr<TMyFont> TProperties::NewFont() { return std::make_unique<TMyFont>(CurrentFont()); }

namespace {

// What a property set's font is made from: its font rows, text background
// and charset, and the screen resolution.
constexpr std::array<int, 6> kFontRows = {StyleProp::FontFamily, StyleProp::FontSize,      StyleProp::FontStyle,
                                          StyleProp::FontWeight, StyleProp::TextDecoration, StyleProp::Color};

// A font made lately, with what it was made from and its em size: the
// elements that follow each other in a page (the cells of a row, the items
// of a list, a heading and its paragraph with a link or a word in CODE)
// mostly ask for one of a few fonts again, and making one looks up the
// installed faces and their metrics. A few per thread.
struct TLastFont {
  std::array<TPropValue, kFontRows.size()> Rows;
  std::int32_t TextBackColor = 0;
  std::uint8_t Charset = 0;
  int PixelsPerInch = 0;
  TMyFont Font;
  std::int32_t EmSize = 0;

  bool MadeFrom(const TProperties& props, int pixelsPerInch) const {
    if (props.TextBackColor != TextBackColor || props.Charset != Charset || pixelsPerInch != PixelsPerInch)
      return false;
    for (std::size_t i = 0; i < kFontRows.size(); ++i)
      if (!SameValue(props.Values[static_cast<std::size_t>(kFontRows[i])], Rows[i])) return false;
    return true;
  }
};

constexpr std::size_t kRecentFonts = 8;
thread_local std::array<std::optional<TLastFont>, kRecentFonts> t_recentFonts;
thread_local std::size_t t_nextRecentFont = 0;  // the place the next font made takes

const TLastFont* RecentFontOf(const TProperties& props, int pixelsPerInch) {
  for (const auto& recent : t_recentFonts)
    if (recent && recent->MadeFrom(props, pixelsPerInch)) return &*recent;
  return nullptr;
}

}  // namespace

const TMyFont& TProperties::CurrentFont() {
  if (CachedFont) return *CachedFont;
  const int pixelsPerInch = ScreenPixelsPerInch();
  if (const TLastFont* recent = RecentFontOf(*this, pixelsPerInch)) {
    TakeEmSize(recent->EmSize);
    CachedFont = recent->Font;
    return *CachedFont;
  }
  ThtFontInfo info;
  GetFontInfo(info);
  TMyFont font;
  if (!info.Name.empty()) font.Name = info.Name;
  const double pixels = pixelsPerInch * info.Size / 72;
  const double limit = platform::gfx::kMaxFontPixelHeight;
  font.Height = std::isnan(pixels) ? 0 : -platform::text::RoundHalfEven(std::clamp(pixels, -limit, limit));
  font.Style = info.Style;
  font.bgColor = info.BackColor;
  font.Color = static_cast<platform::gfx::Color>(info.Color);
  const TFontFace face = FaceOf(font, info.Charset);
  font.Charset = face.Charset;
  const platform::gfx::TextMetrics& m = face.Metrics;
  TakeEmSize(m.Height - m.InternalLeading);
  font.tmHeight = m.Height;
  font.tmDescent = m.Descent;
  font.tmExternalLeading = m.ExternalLeading;
  font.tmMaxCharWidth = m.MaxCharWidth;
  font.tmCharset = m.Charset;
  CachedFont = std::move(font);
  TLastFont& last = t_recentFonts[t_nextRecentFont].emplace();
  t_nextRecentFont = (t_nextRecentFont + 1) % kRecentFonts;
  for (std::size_t i = 0; i < kFontRows.size(); ++i) last.Rows[i] = Values[static_cast<std::size_t>(kFontRows[i])];
  last.TextBackColor = TextBackColor;
  last.Charset = Charset;
  last.PixelsPerInch = pixelsPerInch;
  last.Font = *CachedFont;
  last.EmSize = EmSize;
  return *CachedFont;
}
