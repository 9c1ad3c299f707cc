#pragma once
// Style sheets into a style list, STYLE attributes into a property set.

#include <cstddef>
#include <string>
#include <string_view>

class TStyleList;
class TProperties;

// End of a style sheet's characters.
constexpr char StyleSheetEnd = 26;

// Where the characters of a style sheet come from.
class TStyleSource {
 public:
  virtual ~TStyleSource() = default;
  // The next byte; 26 (or 0) at the end.
  virtual char Next() = 0;
  // The byte that the (ahead+1)-th call of Next would return, without
  // consuming anything; 26 (or 0) past the end. `ahead` is at most 2.
  virtual char Peek(std::size_t ahead) = 0;
  // Whether a "<" ends the sheet, wherever it stands (in a value or a
  // comment too). Inside a page it does: a STYLE element ends at its end
  // tag, and a comment or value left open must not run over it and the
  // page after it.
  virtual bool TagEndsSheet() const { return true; }
};

// A sheet held as text (a linked sheet): LF is skipped and TAB reads as a
// blank. A sheet file has no end tag: "<" is a character like any other,
// in comments (a copyright line's "<name@host>") and in values (a data: URL
// of an SVG picture) alike.
class TTextStyleSource : public TStyleSource {
 public:
  explicit TTextStyleSource(std::string_view text) : Text(text) {}
  char Next() override;
  char Peek(std::size_t ahead) override;
  bool TagEndsSheet() const override { return false; }

 private:
  std::size_t Skip(std::size_t pos) const;
  char CharAt(std::size_t pos) const;
  std::string_view Text;
  std::size_t Pos = 0;
};

// Reads a whole sheet into `styles`. `currentChar` is the caller's current
// character (for a STYLE element the ">" of its start tag); on return it holds
// the character where the sheet ended ("<" or the end), upper-cased. `base`
// is the folder or URL that url() values are resolved against (empty: none).
void ParseStyleSheet(TStyleList& styles, char& currentChar, TStyleSource& source,
                     std::string_view base);

// Whether a sheet whose MEDIA attribute says `media` is for the screen: one
// of its comma-separated media is "screen" or "all" (in any case, blanks
// around it ignored, an "only" before it and conditions after it allowed).
// A sheet without MEDIA, or with an empty one, is for all media.
bool MediaIncludesScreen(std::string_view media);

// Reads the declarations of a STYLE attribute into `props`.
void ParseInlineStyle(std::string_view text, TProperties& props);
