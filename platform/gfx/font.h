#pragma once
// Fonts by face, pixel height, style and charset, with Windows-style
// metrics, and the list of installed fonts.
//
// Logical resolution is 96 pixels per inch. A negative height is the
// character (em) height in pixels, a positive one the cell height
// (ascent + descent). Kerning and ligatures are off: the width of a text is
// the sum of the widths of its characters.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/types.h"

namespace platform::gfx {

constexpr int kPixelsPerInch = 96;
constexpr int kMaxFontPixelHeight = 4096;

namespace font_style {
constexpr unsigned kBold = 1;
constexpr unsigned kItalic = 2;
constexpr unsigned kUnderline = 4;
constexpr unsigned kStrikeOut = 8;
}  // namespace font_style

namespace charset {
constexpr std::uint8_t kAnsi = 0;
constexpr std::uint8_t kDefault = 1;
constexpr std::uint8_t kSymbol = 2;
constexpr std::uint8_t kRussian = 204;
}  // namespace charset

struct Font {
  std::string Name = "Arial";
  int Height = -11;
  unsigned Style = 0;
  gfx::Color Color = 0x80000008;  // window text
  std::uint8_t Charset = charset::kDefault;

  // Size in points at 96 pixels per inch (from the height).
  int Size() const;
  void SetSize(int points);
  bool Bold() const { return (Style & font_style::kBold) != 0; }
  bool Italic() const { return (Style & font_style::kItalic) != 0; }

  friend bool operator==(const Font&, const Font&) = default;
};

struct TextMetrics {
  int Height = 0;  // Ascent + Descent
  int Ascent = 0;
  int Descent = 0;
  int InternalLeading = 0;  // Height - em height
  int ExternalLeading = 0;
  int AveCharWidth = 0;
  int MaxCharWidth = 0;
  int Weight = 400;
  int Overhang = 0;
  bool Italic = false;
  bool Underlined = false;
  bool StruckOut = false;
  std::uint8_t Charset = 0;
  char16_t BreakChar = u' ';
  char16_t DefaultChar = u'?';
};

// Metrics of a font as drawing and measuring use them.
TextMetrics GetFontMetrics(const Font& font);
// The character set a font takes (its metrics' Charset), known from its
// name and asked-for set without loading it.
std::uint8_t FontCharset(const Font& font);

// Work done for fonts so far, in the whole process: the fonts resolved (a
// face loaded for a name, height, style and character set), the faces
// matched through the font configuration (once per family and style, or
// per size for a bitmap face), the glyphs looked up in their faces (a
// character's first use in a font), and the stand-in faces loaded (for a
// font's first character that it lacks).
struct FontWork {
  int FontsResolved = 0;
  int FacesMatched = 0;
  int GlyphLookups = 0;
  int StandInFacesLoaded = 0;
};
FontWork FontWorkDone();
// Width of one UTF-16 unit (a high surrogate carries the whole character,
// a low surrogate is 0 wide).
int CharWidth(const Font& font, char16_t ch);

// Installed faces; "Arial", "Times New Roman", "Courier New" and "Courier"
// are always there (drawn with the metric-compatible Liberation fonts).
bool IsFontInstalled(std::string_view name);
std::vector<std::string> InstalledFonts();

// Makes sure the windowing layer that fonts and images need is up (a
// headless one when the program has not started its own yet).
void EnsureGraphicsReady();

// The control layer, when a program has one, names how it brings up its
// application: text measured before the first control then comes up on
// that application, not on a bare graphics one on which no control could
// be made afterwards.
void SetApplicationMaker(void (*makeApplication)());

}  // namespace platform::gfx
