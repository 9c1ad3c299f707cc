/*
 * Turns CSS text into name and value pairs: a sheet becomes rules in a style list, a STYLE
 * attribute becomes settings of one property set. Two scanners find the declarations, TSheetReader
 * over a character source and ParseInlineStyle over a lower-cased copy of the attribute. Both hand
 * them to Declare, which drops "!important", expands shorthands through TShorthands, resolves
 * url() values when there is a base, and passes the results to a TStore callback. That callback is
 * where the two paths part again, into TRuleValues or TProperties. Keyword tests compare exactly,
 * so text must be lower-cased before it reaches Declare.
 */
#include "htmlview/style/css_parser.h"

#include <functional>
#include <vector>

#include "htmlview/style/box_values.h"
#include "htmlview/style/colors.h"
#include "htmlview/style/properties.h"
#include "htmlview/style/style_list.h"
#include "htmlview/style/text_util.h"
#include "htmlview/style/url_helpers.h"
#include "htmlview/util/attributes.h"
#include "htmlview/util/paths.h"
#include "platform/text/case.h"

// ---- text sources ----

// Line ends read as one CR: the LF of a CR LF pair is skipped and a bare LF
// (a sheet saved with Unix line ends) stands for CR. A TAB reads as a blank.
std::size_t TTextStyleSource::Skip(std::size_t pos) const {
  while (pos < Text.size() && Text[pos] == '\n' && pos > 0 && Text[pos - 1] == '\r') ++pos;
  // Only an LF directly behind a CR is passed. In "\r\n\n" the second LF follows an LF, so it
  // stays and reads as a line end of its own.
  return pos;
}

// `pos` must lie inside the text and have gone through Skip; Next and Peek check the bound first.
char TTextStyleSource::CharAt(std::size_t pos) const {
  char c = Text[pos];
  if (c == '\t') return ' ';
  if (c == '\n') return '\r';
  return c;
}

// At the end the position stays put, so further calls keep returning the end mark.
char TTextStyleSource::Next() {
  Pos = Skip(Pos);
  if (Pos >= Text.size()) return StyleSheetEnd;
  return CharAt(Pos++);
}

// Steps with the same Skip as Next, so `ahead` counts delivered characters and not bytes: on
// "\r\nab" from the start, Peek(1) gives "a".
char TTextStyleSource::Peek(std::size_t ahead) {
  std::size_t pos = Skip(Pos);
  for (std::size_t i = 0; i < ahead && pos < Text.size(); ++i) pos = Skip(pos + 1);
  if (pos >= Text.size()) return StyleSheetEnd;
  return CharAt(pos);
}

namespace {

using TStore = std::function<void(std::string_view name, std::string_view value)>;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsEnd(char c) { return c == StyleSheetEnd; }

std::string Lower(std::string_view s) { return platform::text::AnsiLowerCase(s); }

// Without one pair of equal quotes around it.
std::string_view Unquote(std::string_view s) {
  // The size test keeps a lone quote from serving as both ends. A list such as "a", "b" loses its
  // outer quotes too and becomes a", "b; NextFontName in fonts.cpp strips a quote from either end
  // of a name independently.
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
    return s.substr(1, s.size() - 2);
  return s;
}

// ---- values of shorthand properties ----

// At most `n` + 1 words of a value; quoted parts stay whole, a blank after a
// comma does not split, and "a/b" gives "a" and "/b".
std::vector<std::string> SplitValueWords(std::string_view text, std::size_t n) {
  // Blanks are folded first, so the splitting below meets single ones: "12px  arial, serif"
  // becomes "12px arial,serif" and gives two words. The same step makes "rgb(1, 2, 3)" one word.
  std::string s;
  for (char c : TrimBlanks(text)) {
    if (IsBlank(c)) c = ' ';
    if (c == ' ' && (s.empty() || s.back() == ' ' || s.back() == ',')) continue;
    s += c;
  }
  std::vector<std::string> words;
  std::string word;
  char quote = 0;
  for (char c : s) {
    if (quote) {
      word += c;
      if (c == quote) quote = 0;
    } else if (c == ' ') {
      words.push_back(word);
      word.clear();
      // `word` was just cleared, so after this break the push behind the loop adds nothing and the
      // rest of the value is dropped.
      if (words.size() > n) break;
    } else {
      if (c == '"' || c == '\'') quote = c;
      word += c;
    }
  }
  if (!word.empty() && words.size() <= n) words.push_back(word);
  std::vector<std::string> result;
  for (const std::string& w : words) {
    // The search starts at 1 so that a word beginning with "/" is not cut into an empty word and
    // itself. Splitting here can make the result longer than `n` + 1.
    std::size_t slash = w.find('/', 1);
    if (slash == std::string::npos) {
      result.push_back(w);
    } else {
      result.push_back(w.substr(0, slash));
      result.push_back(w.substr(slash));
    }
  }
  return result;
}

// Takes the url() parts, then the rgb() parts, out of `text` (at most 7).
std::vector<std::string> ExtractFunctions(std::string& text) {
  // A part found is erased, so the next round searches what is left. An rgb( is looked for only
  // when no url( remains, and a part without its ")" stays in the text.
  std::vector<std::string> parts;
  while (parts.size() < 7) {
    std::size_t start = text.find("url(");
    if (start == std::string::npos) start = text.find("rgb(");
    if (start == std::string::npos) break;
    std::size_t close = text.find(')');
    if (close == std::string::npos || close <= start) break;
    parts.push_back(text.substr(start, close - start + 1));
    text.erase(start, close - start + 1);
  }
  return parts;
}

// A hash is demanded because a bare number in a shorthand, such as the "100" of a position or
// width, would otherwise be read as a hexadecimal colour.
bool IsColorWord(std::string_view word) {
  std::int32_t color = 0;
  return ParseColor(word, true, color);
}

bool IsBorderStyleWord(std::string_view word) {
  static constexpr std::string_view styles[] = {"none",   "solid",  "dashed", "dotted", "double",
                                                "groove", "inset",  "outset", "ridge"};
  for (std::string_view s : styles)
    if (word == s) return true;
  return false;
}

// "url(x)" with x resolved against the sheet's folder or URL.
std::string ResolveUrlValue(std::string_view value, const std::string& base) {
  std::string url = UrlFromValue(std::string(value));
  std::string result;
  // A base with "://" is joined as a URL, and a value with its own scheme is kept. Otherwise the
  // base is a folder put in front by plain concatenation, so it has to end with its separator.
  // Drive paths ("c:...") and paths starting with two backslashes stay as they are.
  if (Contains(base, "://")) {
    result = HasScheme(url) ? url : CombineUrl(base, url);
  } else {
    result = UrlToFilePath(url);
    bool absolute = (result.size() >= 2 && result[1] == ':') || StartsWith(result, "\\\\");
    if (!absolute) result = base + result;
  }
  return "url(" + result + ")";
}

// The order is fixed: Expand switches on these positions, IndexOf counts 13 of them, and Declare
// knows "font" as 8. Adding or moving a name means changing all three.
const std::string_view kShorthands[] = {
    "margin",      "padding",     "border-width", "border",     "border-top",
    "border-right", "border-bottom", "border-left", "font",     "background",
    "list-style",  "border-color", "border-style"};

// Font sorts words by position in this table: 0 and 1 are styles, 2 to 5 weights, 6 the variant
// and the rest sizes. "normal" therefore counts as a weight.
const std::string_view kFontWords[] = {
    "italic", "oblique", "normal",  "bolder",  "lighter", "bold",    "small-caps", "larger",
    "smaller", "xx-small", "x-small", "small", "medium",  "large",   "x-large",    "xx-large"};

// Breaks one shorthand value into Store calls for its single properties. It keeps references to
// the callback and the base and must not outlive them; Declare uses it as a temporary.
class TShorthands {
 public:
  TShorthands(const TStore& store, const std::string& base) : Store(store), Base(base) {}

  static int IndexOf(std::string_view name) {
    for (int i = 0; i < 13; ++i)
      if (name == kShorthands[i]) return i;
    return -1;
  }

  // `index` comes from IndexOf and must not be -1. The default branch serves 3 to 7, "border" and
  // its four sides, whose own names become the prefix of what is stored.
  void Expand(int index, std::string_view value) {
    switch (index) {
      case 0: Box(value, "margin-", ""); break;
      case 1: Box(value, "padding-", ""); break;
      case 2: Box(value, "border-", "-width"); break;
      case 11: Box(value, "border-", "-color"); break;
      case 12: Box(value, "border-", "-style"); break;
      case 8: Font(value); break;
      case 9: Background(value); break;
      case 10: ListStyle(value); break;
      default: Border(std::string(kShorthands[index]), value); break;
    }
  }

 private:
  std::string Url(std::string_view value) const {
    return Base.empty() ? std::string(value) : ResolveUrlValue(value, Base);
  }

  void Box(std::string_view value, const std::string& prefix, const std::string& suffix) {
    if (value.empty()) return;
    std::vector<std::string> w = SplitValueWords(value, 3);
    if (w.empty()) return;
    // Four words with a "/" in them can come back as more than four, and `pick` has rows for one
    // to four only.
    if (w.size() > 4) w.resize(4);
    // top, right, bottom, left
    const std::size_t pick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    const char* sides[] = {"top", "right", "bottom", "left"};
    // The row is chosen by the number of words: "1px 2px" takes {0, 1, 0, 1}, so top and bottom
    // get 1px, right and left 2px.
    for (int s = 0; s < 4; ++s) Store(prefix + sides[s] + suffix, w[pick[w.size() - 1][s]]);
  }

  // Sorts the words into slots and then stores the filled ones in slot order; properties the value
  // does not mention are not touched. "bold 12px/14px arial, serif" gives weight bold, size 12px,
  // line height 14px and family "arial,serif". A later word for the same slot replaces the earlier
  // one.
  void Font(std::string_view value) {
    enum { Style, Variant, Weight, Size, LineHeight, Family, Count };
    static const char* names[Count] = {"font-style",  "font-variant", "font-weight",
                                       "font-size",   "line-height",  "font-family"};
    std::string found[Count];
    bool has[Count] = {};
    auto put = [&](int slot, std::string text) {
      found[slot] = std::move(text);
      has[slot] = true;
    };
    for (const std::string& word : SplitValueWords(value, 6)) {
      if (word.empty()) continue;
      if (word[0] == '/') {
        put(LineHeight, word.substr(1));
        continue;
      }
      int keyword = -1;
      for (int i = 0; i < 16; ++i)
        if (word == kFontWords[i]) keyword = i;
      if (keyword >= 0)
        put(keyword <= 1 ? Style : keyword <= 5 ? Weight : keyword == 6 ? Variant : Size, word);
      else
        put(IsDigit(word[0]) ? Size : Family, word);
    }
    for (int i = 0; i < Count; ++i)
      if (has[i]) Store(names[i], found[i]);
  }

  // Works by elimination: functions, colours and "none", repeat words and attachment words are
  // taken out in turn, and what no pass claims is the position. "#fff url(a.gif) no-repeat 0 50%"
  // leaves "0" and "50%" for it.
  void Background(std::string_view value) {
    std::string rest(value);
    for (const std::string& part : ExtractFunctions(rest)) {
      if (StartsWith(part, "rgb("))
        Store("background-color", part);
      else
        Store("background-image", Url(part));
    }
    std::vector<std::string> words = SplitValueWords(rest, 6);
    std::vector<std::string> left;
    for (const std::string& w : words) {
      if (IsColorWord(w)) Store("background-color", w);
      else if (w == "none") Store("background-image", w);
      else left.push_back(w);
    }
    // The unclaimed words become the input of the next pass; `left` then holds the old list and
    // has to be emptied before it is filled again.
    words.swap(left);
    left.clear();
    for (const std::string& w : words) {
      if (Contains(w, "repeat")) Store("background-repeat", w);
      else left.push_back(w);
    }
    words.swap(left);
    left.clear();
    for (const std::string& w : words) {
      if (w == "fixed" || w == "scroll") Store("background-attachment", w);
      else left.push_back(w);
    }
    if (!left.empty()) {
      std::string position;
      // At most the last two leftover words count. The position is stored with a blank behind each
      // word, the last one included.
      for (std::size_t i = left.size() >= 2 ? left.size() - 2 : 0; i < left.size(); ++i)
        position += left[i] + " ";
      Store("background-position", position);
    }
  }

  // A word that is neither a colour nor a border style is taken as the width: "1px solid red" for
  // "border-top" stores border-top-width, -style and -color. For "border" the width is stored side
  // by side, while colour and style go out as border-color and border-style, because Store does
  // not lead back through Expand.
  void Border(const std::string& name, std::string_view value) {
    std::string rest(value);
    for (const std::string& part : ExtractFunctions(rest))
      if (IsColorWord(part)) Store(name + "-color", part);
    for (const std::string& w : SplitValueWords(rest, 6)) {
      if (IsColorWord(w)) {
        Store(name + "-color", w);
      } else if (IsBorderStyleWord(w)) {
        Store(name + "-style", w);
      } else if (name == "border") {
        for (const char* side : {"border-top-width", "border-right-width", "border-bottom-width",
                                 "border-left-width"})
          Store(side, w);
      } else {
        Store(name + "-width", w);
      }
    }
  }

  // The url() part is taken out whole first, as for background: a word
  // split at its "/" would lose the picture.
  void ListStyle(std::string_view value) {
    std::string rest(value);
    for (const std::string& part : ExtractFunctions(rest))
      if (StartsWith(part, "url(")) Store("list-style-image", Url(part));
    for (const std::string& w : SplitValueWords(rest, 6)) Store("list-style-type", w);
  }

  const TStore& Store;
  const std::string& Base;
};

// Without a trailing "!important" (blanks may stand around the "!"): the
// value is read as it is, and the declaration weighs as any other.
std::string_view WithoutImportant(std::string_view value) {
  // "red ! important" loses the word, then the "!", and gives "red". A value that ends in
  // "important" with no "!" before it is returned whole.
  constexpr std::string_view kImportant = "important";
  std::string_view rest = TrimBlanks(value);
  if (rest.size() < kImportant.size() || rest.substr(rest.size() - kImportant.size()) != kImportant) return value;
  rest = TrimBlanks(rest.substr(0, rest.size() - kImportant.size()));
  if (rest.empty() || rest.back() != '!') return value;
  return TrimBlanks(rest.substr(0, rest.size() - 1));
}

// Declarations of a property name and a value (lower-cased and trimmed);
// shorthands are expanded and, with a base, url() values resolved. `raw`
// still has its quotes.
void Declare(const TStore& store, const std::string& base, const std::string& name,
             std::string_view raw) {
  // This comes before Unquote: in `"arial" !important` the quotes stand at both ends only once the
  // suffix is gone.
  raw = WithoutImportant(raw);
  std::string_view value = Unquote(raw);
  int shorthand = TShorthands::IndexOf(name);
  if (shorthand >= 0) {
    // Font gets the text with its quotes, since a value in quotes from end to end would otherwise
    // fall into several words at its blanks.
    TShorthands(store, base).Expand(shorthand, shorthand == 8 ? raw : value);
  } else if (!base.empty() && Contains(value, "url(")) {
    store(name, ResolveUrlValue(value, base));
  } else {
    store(name, value);
  }
}

// ---- the sheet reader ----

class TSheetReader {
 public:
  // Serves one sheet. Throughout, `Ch` is a character already read but not yet used: each reading
  // method starts by looking at it and leaves it on the first character it did not take.
  TSheetReader(TStyleList& styles, TStyleSource& source, std::string_view base)
      : Styles(styles), Source(source), Base(base), TagEnds(source.TagEndsSheet()) {}

  char Parse(char callerChar) {
    // The pushed character does not pass through Raw, so the change of CR into a blank is made
    // here. The blank in `Ch` gets the loop below started, and its first GetCh delivers the pushed
    // character.
    if (callerChar == '\r') callerChar = ' ';
    Ch = ' ';
    Pushed = callerChar;
    HasPushed = true;
    // Over the ">" of the STYLE tag and an opening "<!--".
    while (IsBlank(Ch) || Ch == '!' || Ch == '-' || Ch == '>' || (Ch == '<' && CommentFollows()))
      GetCh();
    while (!Stops(Ch)) {
      if (Ch == '@') {
        SkipAtRule();
      } else {
        // Without this the declarations of a rule would also go to the selectors of the rules
        // before it.
        Selectors.clear();
        ReadSelectors();
        ReadDeclarations();
      }
      // Over "-->", and in a sheet file over "<!--" too.
      for (;;) {
        if (Ch == '<' && !TagEnds && CommentFollows()) {
          for (int i = 0; i < 4; ++i) GetCh();
        } else if (IsBlank(Ch) || Ch == '-' || Ch == '>') {
          GetCh();
        } else {
          break;
        }
      }
    }
    // A source that marked its end with 0 gets 0 back, although the reader works with
    // StyleSheetEnd inside.
    if (IsEnd(Ch) && EndWasZero) return 0;
    return platform::text::AsciiUpper(Ch);
  }

 private:
  // Folds both end marks into StyleSheetEnd, so the rest of the reader tests for one. The zero is
  // noted here and not in PeekRaw, because a peek has not reached the end yet.
  char Raw() {
    char c = Source.Next();
    if (c == 0) {
      EndWasZero = true;
      c = StyleSheetEnd;
    }
    return c == '\r' ? ' ' : c;
  }

  char PeekRaw(std::size_t ahead) {
    char c = Source.Peek(ahead);
    return c == 0 ? StyleSheetEnd : c;
  }

  // Meant for when `Ch` is "<": the peeks begin with the character after it.
  bool CommentFollows() { return PeekRaw(0) == '!' && PeekRaw(1) == '-' && PeekRaw(2) == '-'; }

  void GetCh() {
    if (HasPushed) {
      HasPushed = false;
      Ch = Pushed;
      return;
    }
    for (;;) {
      Ch = Raw();
      if (Ch != '/' || PeekRaw(0) != '*') return;
      Raw();  // the "*"
      for (;;) {
        char c = Raw();
        // An unclosed comment puts the stop character into `Ch`, which ends the callers' loops as
        // well.
        if (Stops(c)) {
          Ch = c;
          return;
        }
        if (c == '*' && PeekRaw(0) == '/') {
          Raw();
          break;
        }
      }
    }
  }

  void SkipSpaces() {
    while (IsBlank(Ch)) GetCh();
  }

  // Blanks belong to a run, so "ul li" arrives as one selector. A character outside this set, such
  // as ">", "*" or "[", makes ReadSelectors drop the selector.
  static bool InSelectorRun(char c) {
    return IsBlank(c) || c == '#' || c == '-' || c == '.' || IsDigit(c) || c == ':' ||
           IsLetter(c) || c == '_';
  }

  // The end of the sheet: its end mark, or in a page the "<" of the STYLE
  // element's end tag.
  bool Stops(char c) const { return IsEnd(c) || (c == '<' && TagEnds); }

  bool EndsSelector(char c) const { return c == ',' || c == '{' || Stops(c); }

  // The rule key of one selector: simple selectors as they are, descendant
  // selectors as the element's part, the ancestor count, the sequence number
  // and the ancestors from the nearest to the farthest.
  std::string SelectorKey(std::string_view selector) {
    // "div ul li" gives "li 2", then the sequence number, then "ul div " with a blank after each
    // ancestor. Repeated blanks make empty pieces, which are passed over. A sequence number is
    // drawn only for descendant selectors.
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (pos < selector.size()) {
      std::size_t end = selector.find(' ', pos);
      if (end == std::string_view::npos) end = selector.size();
      if (end > pos) parts.push_back(selector.substr(pos, end - pos));
      pos = end + 1;
    }
    if (parts.size() <= 1) return std::string(selector);
    std::string key(parts.back());
    key += ' ';
    key += std::to_string(parts.size() - 1);
    key += Styles.NextSequence();
    for (std::size_t i = parts.size() - 1; i-- > 0;) {
      key += parts[i];
      key += ' ';
    }
    return key;
  }

  // Leaves `Ch` on the "{" or at the end of the sheet. A dropped selector does not harm its
  // neighbours: "a, b > c, d" still yields "a" and "d".
  void ReadSelectors() {
    do {
      if (Ch == ',') GetCh();
      SkipSpaces();
      std::string run;
      while (InSelectorRun(Ch)) {
        run += IsBlank(Ch) ? ' ' : Ch;
        GetCh();
      }
      if (EndsSelector(Ch)) {
        std::string selector = Lower(TrimBlanks(run));
        if (!selector.empty()) Selectors.push_back(SelectorKey(selector));
      } else {
        // A combinator, attribute or universal selector: this selector is
        // dropped up to the comma or brace that ends it. A comma or brace
        // inside brackets or quotes (":is(a, b)", "[title='a,b']") does not.
        SkipDroppedSelector();
      }
    } while (Ch == ',');
    while (Ch != '{' && !Stops(Ch)) GetCh();
  }

  void SkipDroppedSelector() {
    std::size_t depth = 0;
    char quote = 0;
    while (!Stops(Ch)) {
      if (quote) {
        if (Ch == quote) quote = 0;
      } else if (Ch == '"' || Ch == '\'') {
        quote = Ch;
      } else if (Ch == '(' || Ch == '[') {
        ++depth;
      } else if ((Ch == ')' || Ch == ']') && depth > 0) {
        // The depth is unsigned, so a stray closing bracket at depth 0 is read over and not
        // counted down.
        --depth;
      } else if (depth == 0 && EndsSelector(Ch)) {
        return;
      }
      GetCh();
    }
  }

  // The declarations are gathered once and then given to every selector of
  // the rule, so a rule costs its declarations plus its selectors.
  void ReadDeclarations() {
    if (Ch != '{') return;
    GetCh();
    TRuleValues declarations;
    bool any = false;
    TStore store = [&declarations, &any](std::string_view name, std::string_view value) {
      // With `|=` the call is made for each declaration; a short-circuit "or" would stop storing
      // after the first success. If none returns true, the rule adds nothing to the style list.
      any |= declarations.StoreDeclaration(name, value);
    };
    for (;;) {
      SkipSpaces();
      std::string name;
      while (Ch == '-' || IsDigit(Ch) || IsLetter(Ch)) {
        name += Ch;
        GetCh();
      }
      name = Lower(TrimBlanks(name));
      SkipSpaces();
      if (Ch == ':' || Ch == '=') {
        GetCh();
        std::string value;
        while (Ch != ';' && Ch != '}' && !Stops(Ch)) {
          value += Ch;
          GetCh();
        }
        // TrimBlanks returns a view into the temporary made by Lower, which lives until Declare
        // returns. Keeping that view in a variable would leave it dangling.
        Declare(store, Base, name, TrimBlanks(Lower(value)));
      }
      SkipSpaces();
      // Moves on to a character that can begin a name, or to the end of the block. A character no
      // other step takes would otherwise hold the loop for ever; in "*zoom: 1" the "*" is passed
      // and "zoom" is read.
      if (Ch == ';') GetCh();
      while (!(IsLetter(Ch) || IsDigit(Ch) || Ch == '-' || Ch == '}' || Stops(Ch))) GetCh();
      if (Ch == '}' || Stops(Ch)) break;
    }
    if (Ch == '}') GetCh();
    if (any)
      for (const std::string& key : Selectors) Styles.AddDeclarations(key, declarations);
  }

  // "@import ...;" or "@media ... { ... }": read over.
  void SkipAtRule() {
    while (Ch != ';' && Ch != '{' && !Stops(Ch)) GetCh();
    if (Ch == '{') SkipBlock();
    else if (Ch == ';') GetCh();
  }

  // A block from its "{" through the "}" that closes it, or up to a "<" or
  // the end. Nested blocks are counted, not followed by recursion.
  void SkipBlock() {
    // The opening brace is passed first and counted as depth 1. The depth drops before the next
    // GetCh, so the closing brace is consumed too.
    GetCh();
    for (std::size_t depth = 1; depth > 0;) {
      if (Stops(Ch)) return;
      if (Ch == '{') ++depth;
      else if (Ch == '}') --depth;
      GetCh();
    }
  }

  TStyleList& Styles;
  TStyleSource& Source;
  std::string Base;
  std::vector<std::string> Selectors;
  char Ch = ' ';
  char Pushed = 0;
  bool HasPushed = false;
  bool EndWasZero = false;
  const bool TagEnds;
};

}  // namespace

void ParseStyleSheet(TStyleList& styles, char& currentChar, TStyleSource& source,
                     std::string_view base) {
  currentChar = TSheetReader(styles, source, base).Parse(currentChar);
}

bool MediaIncludesScreen(std::string_view media) {
  if (TrimBlanks(media).empty()) return true;
  const std::string list = Lower(media);
  // The last entry sets `start` to one past the size, which ends the loop. For "print, only screen
  // and (color)" the second entry gives "only", then "screen", and the answer is true; "not
  // screen" gives "not" and does not match.
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string_view entry = TrimBlanks(std::string_view(list).substr(start, end - start));
    // The first word, behind an "only".
    auto firstWord = [](std::string_view text) {
      std::size_t n = 0;
      while (n < text.size() && (IsLetter(text[n]) || IsDigit(text[n]) || text[n] == '-')) ++n;
      return text.substr(0, n);
    };
    std::string_view word = firstWord(entry);
    if (word == "only") word = firstWord(TrimBlanks(entry.substr(word.size())));
    if (word == "screen" || word == "all") return true;
    start = end + 1;
  }
  return false;
}

// Unlike the sheet reader this one does not skip comments, and "}" or "<" in a value is ordinary
// text. The base is empty, so url() values are passed on unresolved.
void ParseInlineStyle(std::string_view text, TProperties& props) {
  const std::string s = Lower(text);
  const std::string noBase;
  TStore store = [&props](std::string_view name, std::string_view value) {
    props.SetPropertyByName(name, value);
  };
  std::size_t pos = 0;
  // Past the end this yields StyleSheetEnd, so the tests for ":", "=" and ";" below need no bounds
  // check.
  auto ch = [&]() -> char {
    if (pos >= s.size()) return StyleSheetEnd;
    return s[pos] == '\r' ? ' ' : s[pos];
  };
  auto skipSpaces = [&] {
    while (pos < s.size() && IsBlank(ch())) ++pos;
  };
  while (pos < s.size()) {
    skipSpaces();
    std::size_t start = pos;
    while (pos < s.size() && (ch() == '-' || IsDigit(ch()) || IsLetter(ch()))) ++pos;
    std::string name(TrimBlanks(std::string_view(s).substr(start, pos - start)));
    skipSpaces();
    if (ch() == ':' || ch() == '=') {
      ++pos;
      start = pos;
      while (pos < s.size() && ch() != ';') ++pos;
      std::string value(std::string_view(s).substr(start, pos - start));
      // The value is cut straight from `s` and has not gone through `ch`, so its CRs are changed
      // here.
      for (char& c : value)
        if (c == '\r') c = ' ';
      Declare(store, noBase, name, TrimBlanks(value));
    }
    skipSpaces();
    if (ch() == ';') ++pos;
    while (pos < s.size() && !(IsLetter(ch()) || IsDigit(ch()) || ch() == '-')) ++pos;
  }
}

// Parses afresh at each call and replaces `Prop`, which owns the result; a pointer from an earlier
// call should not be kept. Without a STYLE attribute the answer is null and `Prop` stays as it
// was.
TProperties* TAttributeList::StyleProps() {
  TAttribute* style = FindAttribute(kStyleSymbol);
  if (!style) return nullptr;
  Prop = std::make_shared<TProperties>();
  ParseInlineStyle(style->Text, *Prop);
  return Prop.get();
}
