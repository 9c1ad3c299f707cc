#pragma once
// The page reader's state and its tokenizer. One parse runs at a time on the
// user-interface thread; the state lives in one parser-context object that
// the tokenizer and the document builder share (see SharedParserContext).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "htmlview/parse/symbols.h"
#include "htmlview/util/attributes.h"
#include "htmlview/util/char_buffers.h"

// The reader's own error: a page it cannot go on reading. The entry points of
// the builder catch it and keep what was built.
class EParseError : public std::runtime_error {
 public:
  explicit EParseError(const std::string& message) : std::runtime_error(message) {}
};

// Raised when a parser event handler tries to start another parse while one
// is running.
class EParseRefused : public std::logic_error {
 public:
  EParseRefused() : std::logic_error("A page is already being read: a parser event cannot start another parse") {}
};

// Events of a parse; Sender is the control that started it.
// Include comment: the handler owns Params; a non-empty IString is read in
// place of the comment.
using TIncludeType = std::function<void(void* Sender, const std::string& Command, std::vector<std::string> Params,
                                        std::string& IString)>;
// SCRIPT element: its NAME, its LANGUAGE and its text with CR LF line ends.
using TScriptEvent = std::function<void(void* Sender, const std::string& Name, const std::string& Language,
                                        const std::string& Script)>;

// What the tokenizer reads from the builder's property stack.
class TParserProperties {
 public:
  virtual ~TParserProperties() = default;
  // Code page of the current element (the top of the property stack).
  virtual unsigned CurrentCodePage() const = 0;
  // The root property set reads the page as UTF-8 (page with a signature).
  virtual void SwitchRootToUtf8() = 0;
  // The root property set takes a charset (Shift-JIS for ISO-2022-JP pages).
  virtual void SetRootCharset(int charset) = 0;
};

// What the tokenizer tells the document being built and its viewer.
class TParserDocument {
 public:
  virtual ~TParserDocument() = default;
  // Whether progress reports go to the viewer for this parse.
  virtual bool DocumentLoaded() const = 0;
  // The document's progress base (percent reached when reading ends).
  virtual int ProgressBase() const = 0;
  // The viewer's progress step.
  virtual void ProgressStep(int percent) = 0;
  // Registers an ID as a jump target at a source index.
  virtual void AddTextAnchor(const std::string& name, int sourceIndex) = 0;
};

// The text-area control that TEXTAREA content goes into.
class TTextAreaContent {
 public:
  virtual ~TTextAreaContent() = default;
  // Appends to the initial text (one line at a time, with CR LF).
  virtual void AppendText(const std::string& text) = 0;
  // Puts the initial text into the edit control.
  virtual void ResetValue() = 0;
};

enum class TSourceKind { Document, Include };
// What the current character was read from: line ends fold into one CR,
// and a TAB reads as a blank (preformatted text still wants to know).
enum class TRawChar { Other, CR, LF, Tab };

class TParserContext {
 public:
  static constexpr int kMaxIncludeDepth = 16;
  static constexpr int kMaxIncludesPerPage = 1000;
  // Text returned by include handlers, in total per page.
  static constexpr std::size_t kMaxIncludeBytesPerPage = std::size_t{16} << 20;
  static constexpr std::size_t kProgressStep = 4096;

  TParserContext() = default;
  TParserContext(const TParserContext&) = delete;
  TParserContext& operator=(const TParserContext&) = delete;

  // --- Parse set-up --------------------------------------------------------
  // Resets the flags, counters, symbol, token, attributes and include text
  // for a new parse (the document text is kept).
  void ResetForParse();
  // Sets the page text and applies the encoding steps of a parse start: the
  // text is cut at its first byte 0; a UTF-8 signature switches the root
  // properties to UTF-8 and reading starts behind it; otherwise a page with
  // an ISO-2022-JP double-byte escape is converted to Shift-JIS and the root
  // properties get charset 128. The include text is cleared.
  void LoadDocument(std::string text);
  // Sets the text as it is, without encoding steps.
  void SetSourceText(std::string text);
  // Reading starts again at the first byte of the page (behind a signature).
  void RestartDocument();
  // Converts the page from EUC-JP to Shift-JIS unless it was converted in this
  // parse; the read position stays at the same byte offset.
  void ConvertDocumentFromEucJp();
  // CharsetFromName, and for an EUC-JP name the conversion of the page.
  bool ApplyCharsetName(std::string_view name, int& charset);
  // Drops the page and include texts (end of a parse).
  void ClearSource();

  // --- Character level ----------------------------------------------------
  // The next byte of the current source, 0 at the end of the page.
  unsigned char ReadSourceChar();
  // The next byte without consuming it (0 at the end).
  unsigned char PeekSourceChar();
  // The next character with line ends folded, TAB as a blank.
  void NextSourceChar() {
    // Fast path for a plain byte of the page; everything else (line ends,
    // TAB, control bytes, include text, progress points) takes the full way.
    if (SourceKind == TSourceKind::Document && DocPos < DocEnd) {
      unsigned char c = static_cast<unsigned char>(DocText[DocPos]);
      if (c > '\r' && (DocPos + 1) % kProgressStep != 0) {
        ++DocPos;
        ++SourceIndex;
        RawChar = TRawChar::Other;
        Ch = c;
        UCh = (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
        return;
      }
    }
    NextSourceCharSlow();
  }
  // NextSourceChar, skipping comments and declarations.
  void NextChar() {
    NextSourceChar();
    if (Ch == '<' && CommentsRecognised()) SkipCommentsAndDeclarations();
  }
  void SkipCommentBody();
  void SkipDeclaration();
  void SkipBlanks();

  // --- Symbol level -------------------------------------------------------
  void NextSymbol();
  bool ReadTag();
  bool ReadText();
  // ReadText of the pre-scan (PreScan set): the text is skipped, not read.
  bool SkipText(unsigned codePage);
  bool ReadAttribute(THtmlSymbol& symbol, std::string& name, std::string& text, int& value);
  bool ReadAttributeName(std::string& name);
  bool ReadQuotedValue(std::string& text, int& value);
  // Appends the current character to `text`, and with it the bytes of the
  // page right behind it that NextChar would read one at a time to the same
  // end (up to `stop`, "&", "<", a line end or control byte, or a progress
  // point), the last of them left current.
  void TakePlainRun(std::string& text, unsigned char stop);
  bool ReadNumericValue(std::string& text, int& value);
  bool ReadUnquotedValue(std::string& text);

  // --- Character references -----------------------------------------------
  // Decodes a run of references at "&" into the token.
  void ReadEntity(TokenObj& token, unsigned codePage);
  // Decodes one reference at "&" into 8-bit text of the code page.
  std::string DecodeEntityToText(unsigned codePage);

  // --- Include comments and raw content -----------------------------------
  void ProcessIncludeComment();
  bool ReadIncludeParam(std::string& param);
  std::string ReadIncludeParamValue();
  // Reads SCRIPT content (current symbol the SCRIPT start tag, ">" current)
  // and hands it to the handler, or skips it.
  void ParseScript(const TScriptEvent& handler);
  // Reads TEXTAREA content after its start tag into the control.
  void ReadTextAreaContent(TTextAreaContent& control);

  // Code page of the current element's properties (ANSI without a builder).
  unsigned CurrentCodePage() const;

  // --- State --------------------------------------------------------------
  // The page text, its read position and end, and where it begins.
  std::string DocText;
  std::size_t DocPos = 0;
  std::size_t DocEnd = 0;
  std::size_t DocStart = 0;
  TSourceKind SourceKind = TSourceKind::Document;
  TSourceKind SavedKind = TSourceKind::Document;

  unsigned char Ch = 0;   // current character
  unsigned char UCh = 0;  // the same, a to z upper-cased
  TRawChar RawChar = TRawChar::Other;
  bool InComment = false;
  bool InScript = false;   // comments are not recognised
  bool PreScan = false;    // no progress reports, no ID registration, only the HREF of an A is kept
  bool ConvertedToShiftJis = false;

  int SourceIndex = -1;  // index of the current character in the page text
  int TagIndex = 0;      // source index of the "<" of the current tag

  THtmlSymbol Sy = EofSy;
  int HeadingLevel = 0;  // 1 to 6 for H, else 0
  TokenObj Token;
  TAttributeList Attributes;

  void* CallingObject = nullptr;  // the control that started the parse
  TIncludeType IncludeHandler;
  TParserProperties* Properties = nullptr;
  TParserDocument* Document = nullptr;

  // Include comments expanded in this parse, and the bytes of text they
  // returned; past MaxIncludeBytes further include comments are dropped and
  // the text that crosses it is cut.
  int IncludeCount = 0;
  std::size_t IncludeBytes = 0;
  std::size_t MaxIncludeBytes = kMaxIncludeBytesPerPage;

  // Set while a parse runs (see TParseSession).
  bool Parsing = false;

 private:
  // Text returned by the include handler, read before what was unread when
  // its comment ended; the innermost expansion last.
  struct TIncludeLevel {
    std::string Text;
    std::size_t Pos;
    int Depth;
  };
  void NextSourceCharSlow();
  void SkipCommentsAndDeclarations();
  void DropIncludeText();
  int CurrentIncludeDepth() const;
  // The expansion being read, past those used up; none (and back to the
  // page) when all are.
  TIncludeLevel* ActiveIncludeLevel();
  void InsertIncludeText(std::string text, int depth);
  void FlushCollection(unsigned codePage);
  THtmlSymbol ReadScriptPiece(std::string& text);
  bool CommentsRecognised() const { return !InScript && !readingIncludeComment_; }

  TCharCollection collection_;
  // The name and value of the attribute being read, kept from tag to tag
  // for their room.
  std::string attributeName_, attributeText_;
  std::vector<TIncludeLevel> includeLevels_;
  bool readingIncludeComment_ = false;
  std::optional<std::string> pendingError_;  // raised by the next NextSymbol
};

// Marks a parse as running on a context; a second one while the first runs
// (from inside a parser event) is refused with EParseRefused. The page text is
// dropped when the session ends.
class TParseSession {
 public:
  explicit TParseSession(TParserContext& context);
  ~TParseSession();
  TParseSession(const TParseSession&) = delete;
  TParseSession& operator=(const TParseSession&) = delete;

 private:
  TParserContext& context_;
};

// The process-wide parser state that the tokenizer and the builder share.
TParserContext& SharedParserContext();
