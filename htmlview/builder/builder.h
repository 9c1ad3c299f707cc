#pragma once
// The document builder: turns the tokenizer's symbols into the document tree
// of one page (a body block holding blocks and text runs), computing the
// style of every open element on a property stack, reading style sheets and
// raising the page events. One parse runs at a time on the user-interface
// thread; the builder's state lives beside the tokenizer's shared state.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/parse/parser_context.h"

class TProperties;
class TSectionList;

// LINK element: Sender, REL, REV and HREF (the expanded file name when a
// style sheet was read from a file).
using TLinkType = std::function<void(void* Sender, const std::string& Rel, const std::string& Rev,
                                     const std::string& Href)>;
// META element: Sender, HTTP-EQUIV, NAME and CONTENT (empty when missing).
using TMetaType = std::function<void(void* Sender, const std::string& HttpEq, const std::string& Name,
                                     const std::string& Content)>;
// BGSOUND element: Sender, SRC, LOOP (1 when missing) and Terminate.
using TSoundType = std::function<void(void* Sender, const std::string& Src, int Loop, bool Terminate)>;

// Sizes in points of FONT SIZE=1 to 7, for normal text and inside PRE, at
// the default font size 12.
constexpr std::array<double, 7> kFontSizes{8, 10, 12, 14, 18, 24, 36};
constexpr std::array<double, 7> kPreFontSizes{7, 8, 10, 12, 15, 20, 30};

// What the builder needs of the viewer that started the parse. With none,
// the defaults below apply and no linked style sheet is read.
struct TBuildHost {
  int MarginWidth = 10;
  int MarginHeight = 5;
  // Turns a page's file name into a full name (relative to the page's folder).
  std::function<std::string(const std::string&)> ExpandName;
  // Asks for the bytes of a named file; false when the host has none.
  std::function<bool(const std::string& name, std::string& bytes)> StreamRequest;
  // SCRIPT elements: name, language and text.
  TScriptEvent OnScript;
  // The FONT SIZE tables of the host's pages; ScaleFontSizes fits them to
  // its default font size (12 leaves them as they stand).
  std::array<double, 7> FontSizes = kFontSizes;
  std::array<double, 7> PreFontSizes = kPreFontSizes;
  void ScaleFontSizes(double defaultSize);
};

// Results of the last parse that the viewer reads.
struct TParseResults {
  std::string Title;
  std::string Base;
  std::string BaseTarget;
};

// Builds the tree of an HTML page into `document` (which should be empty:
// ResetContent, SetDefaults). Sender of the events is `sender` (the viewer).
// A nested parse started from an event handler raises EParseRefused.
void ParseHtmlDocument(std::string text, TSectionList& document, const TLinkType& onLink,
                       const TMetaType& onMeta, const TSoundType& onSound, const TIncludeType& onInclude,
                       TBuildHost* host = nullptr, void* sender = nullptr);
// Builds the tree of a plain-text page: one preformatted run per line, the
// bytes read in the code page of the document's default charset.
void ParseTextDocument(std::string text, TSectionList& document, TBuildHost* host = nullptr);

// A charset name from a META element (or the head's, read ahead) given to a
// property set: its character set chooses the fonts, and the text is read in
// the encoding the name gives; UTF-8 when no charset is found but the name
// holds "utf-8". False when the name is none of these.
bool ApplyCharsetName(TParserContext& parser, TProperties& props, const std::string& name);
// The charset the head of the page `parser` has loaded names, read before
// anything else, given to the root property set: a TITLE ahead of the META is
// then read in it too. A page with a UTF-8 signature or in ISO-2022-JP has
// its encoding already. A page that names no charset the reader takes, and
// whose bytes above 127 all form UTF-8, is read as UTF-8.
void ApplyHeadCharset(TParserContext& parser, TProperties& root);

// Title, base and base target of the last parse.
const TParseResults& LastParseResults();

// Caps on what a page can open: block containers (deeper ones are read as
// unknown tags) and property-stack entries (further phrase, FONT and A start
// tags are ignored).
constexpr int kMaxOpenBlocks = 256;
constexpr int kMaxPropertyEntries = 1000;
// The most form controls shown on one page (hidden fields aside): each holds
// a window control of about 1.5 KB, so a page of nothing but short control
// tags would cost far more per byte than any other. Further INPUT, SELECT and
// TEXTAREA elements show nothing and submit nothing; the options of such a
// SELECT and the text of such a TEXTAREA are read and dropped.
constexpr std::size_t kMaxFormControls = 100000;
