#include "htmlview/style/fonts.h"

#include <algorithm>
#include <cmath>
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

std::string FirstInstalledFont(std::string_view list) {
  while (!list.empty()) {
    std::string name = NextFontName(list);
    if (name.empty()) break;
    if (platform::gfx::IsFontInstalled(name)) return name;
  }
  return {};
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
  std::uint8_t actual;
  if (charset == 31) {  // ISO-8859-2
    actual = 238;
    Charset = 238;
    CodePage = 28592;
  } else {
    platform::gfx::Font probe;
    probe.Name = "Arial";
    probe.Charset = charset;
    actual = platform::gfx::GetFontMetrics(probe).Charset;
    Charset = charset == 1 ? 1 : actual;
    CodePageOfCharset(actual, CodePage);
  }
  if (LinkFonts)
    for (ThtFontInfo& info : LinkFonts->Ary) info.Charset = Charset;
}

std::unique_ptr<TMyFont> TProperties::NewFont() {
  if (!CachedFont) {
    ThtFontInfo info;
    GetFontInfo(info);
    auto font = std::make_unique<TMyFont>();
    if (!info.Name.empty()) font->Name = info.Name;
    const double pixels = ScreenPixelsPerInch() * info.Size / 72;
    const double limit = platform::gfx::kMaxFontPixelHeight;
    font->Height = std::isnan(pixels) ? 0 : -platform::text::RoundHalfEven(std::clamp(pixels, -limit, limit));
    font->Style = info.Style;
    font->bgColor = info.BackColor;
    font->Color = static_cast<platform::gfx::Color>(info.Color);
    // A symbol font keeps its own charset; any other takes the one asked for.
    font->Charset = platform::gfx::charset::kDefault;
    platform::gfx::TextMetrics m = platform::gfx::GetFontMetrics(*font);
    font->Charset = m.Charset == platform::gfx::charset::kSymbol ? m.Charset : info.Charset;
    if (font->Charset != platform::gfx::charset::kDefault) m = platform::gfx::GetFontMetrics(*font);
    EmSize = m.Height - m.InternalLeading;
    ExSize = EmSize / 2;
    font->tmHeight = m.Height;
    font->tmDescent = m.Descent;
    font->tmExternalLeading = m.ExternalLeading;
    font->tmMaxCharWidth = m.MaxCharWidth;
    font->tmCharset = m.Charset;
    CachedFont = std::move(font);
  }
  return std::make_unique<TMyFont>(*CachedFont);
}
