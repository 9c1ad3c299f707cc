// Character and symbol level of the page reader: source bytes, line ends,
// comments, tags, attributes and text runs.

#include <climits>
#include <cmath>
#include <memory>

#include "htmlview/parse/char_classes.h"
#include "htmlview/parse/charsets.h"
#include "htmlview/parse/parser_context.h"
#include "platform/text/codepage.h"
#include "platform/text/numbers.h"
#include "platform/text/rounding.h"

namespace {

// Pages longer than this are cut so that every source index fits in an int.
constexpr std::size_t kMaxDocumentLength = INT_MAX - 1;

bool IsBlankOrLineEnd(unsigned char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

// Control characters are cut off along with blanks, as the test is for bytes up to 32. The result
// points into the caller's text and is valid as long as that text is left unchanged.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// The numeric value of an attribute: the text as a decimal number rounded
// halves to even. Numbers that are not finite or do not fit in 32 bits leave
// the value alone.
void ConvertAttributeNumber(std::string_view text, int& value) {
  double number;
  // On failure the value keeps what the caller put there, which is 1 for BORDER and 0 for other
  // attributes.
  if (!platform::text::TryStrToFloat(text, number)) return;
  // The limits are set on the number before rounding: 2147483647.4 still rounds to the largest
  // int, while 2147483647.5 would round up to 2147483648, which does not fit.
  if (!std::isfinite(number) || !(number > -2147483648.5 && number < 2147483647.5)) return;
  value = platform::text::RoundHalfEven(number);
}

}  // namespace

// ---------------------------------------------------------------------------
// Set-up

void TParserContext::ResetForParse() {
  // This has to come before DropIncludeText, which copies SavedKind into SourceKind. In the other
  // order a parse could start with the kind of source the previous one left behind.
  SavedKind = TSourceKind::Document;
  DropIncludeText();
  IncludeCount = 0;
  IncludeBytes = 0;
  Ch = UCh = 0;
  RawChar = TRawChar::Other;
  InComment = InScript = PreScan = false;
  // Cleared here because SetSourceText and RestartDocument leave the flag alone. Left set, it
  // would keep an EUC-JP page given through SetSourceText from being converted.
  ConvertedToShiftJis = false;
  readingIncludeComment_ = false;
  pendingError_.reset();
  SourceIndex = static_cast<int>(DocStart) - 1;
  TagIndex = 0;
  Sy = EofSy;
  HeadingLevel = 0;
  Token.Clear();
  Attributes.Clear();
  collection_.Clear();
}

// Takes the text as it is, without looking for a NUL, a signature or escapes; LoadDocument does
// that on top of this.
void TParserContext::SetSourceText(std::string text) {
  if (text.size() > kMaxDocumentLength) text.resize(kMaxDocumentLength);
  DocText = std::move(text);
  DocStart = 0;
  DocEnd = DocText.size();
  RestartDocument();
}

void TParserContext::LoadDocument(std::string text) {
  ConvertedToShiftJis = false;
  // The reader uses 0 as its sign for the end of the text, so a NUL inside the page would look
  // like the end anyway. Cutting first also keeps what lies behind it out of the search for
  // escapes.
  std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  SetSourceText(std::move(text));
  // The signature stays in DocText and is merely stepped over. Source indexes thus still count
  // from the first byte of the page, and the first character read has index 3.
  if (DocText.size() > 3 && DocText.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    if (Properties) Properties->SwitchRootToUtf8();
    DocStart = 3;
  } else if (HasJisEscape(DocText)) {
    // The converted text is shorter, so DocEnd is taken anew, and source indexes of such a page
    // count bytes of the converted text.
    DocText = JisToShiftJis(DocText);
    DocEnd = DocText.size();
    ConvertedToShiftJis = true;
    if (Properties) Properties->SetRootCharset(kCharsetShiftJis);
  }
  // SetSourceText has already restarted once, but with DocStart at 0. The second restart moves the
  // position behind a signature.
  RestartDocument();
}

// Sets the position back without reading. Ch still holds the old character, so the caller has to
// call NextChar before it asks for a symbol. Conversion flag and text stay, so a converted page is
// not converted again.
void TParserContext::RestartDocument() {
  DropIncludeText();
  DocPos = DocStart;
  // One before the first byte, because ReadSourceChar raises the index along with each byte it
  // takes from the page.
  SourceIndex = static_cast<int>(DocStart) - 1;
  RawChar = TRawChar::Other;
  // Nothing of the earlier reading carries over: no open comment, no error
  // still to be raised.
  InComment = false;
  pendingError_.reset();
}

void TParserContext::ConvertDocumentFromEucJp() {
  // The flag is also set for a page converted from JIS, so a META in it that names EUC-JP does not
  // put the Shift-JIS bytes through a second conversion.
  if (ConvertedToShiftJis) return;
  DocText = EucToShiftJis(DocText);  // same length, so DocPos stays valid
  DocEnd = DocText.size();
  ConvertedToShiftJis = true;
  // The character read last, when it came from the page, is read again as
  // converted: text right behind the tag that named the charset (a FONT's)
  // starts with it. Only bytes above 160 change, and no line-end folding
  // touches those.
  if (SourceKind == TSourceKind::Document && DocPos > DocStart && Ch > 160) {
    Ch = UCh = static_cast<unsigned char>(DocText[DocPos - 1]);
  }
}

// An unknown name returns false and leaves the page as it was. With true the page may have been
// converted and Ch replaced. Unlike LoadDocument this does not tell the properties about the
// charset; the caller gets the number and has to act on it.
bool TParserContext::ApplyCharsetName(std::string_view name, int& charset) {
  bool isEucJp;
  if (!CharsetFromName(name, charset, isEucJp)) return false;
  if (isEucJp) ConvertDocumentFromEucJp();
  return true;
}

// The buffers are shrunk as well as cleared, since the shared context outlives the parse and would
// otherwise hold on to the memory of the largest page. Token and Attributes are not touched here;
// the next session clears them when it starts.
void TParserContext::ClearSource() {
  DocText.clear();
  DocText.shrink_to_fit();
  attributeName_.clear();
  attributeName_.shrink_to_fit();
  attributeText_.clear();
  attributeText_.shrink_to_fit();
  DocPos = DocEnd = DocStart = 0;
  DropIncludeText();
}

unsigned TParserContext::CurrentCodePage() const {
  return Properties ? Properties->CurrentCodePage() : platform::text::kCodePageAnsi;
}

// ---------------------------------------------------------------------------
// Character level

void TParserContext::DropIncludeText() {
  // Include texts are dropped at whatever point they have reached, and reading goes back to the
  // source that was saved.
  includeLevels_.clear();
  SourceKind = SavedKind;
}

// Takes finished levels off the end, so the innermost include is read first and the one around it
// goes on at its own Pos. When the last is used up, SourceKind is switched back and the null
// result sends the caller on to the page in the same call. The pointer is good until the levels
// change.
TParserContext::TIncludeLevel* TParserContext::ActiveIncludeLevel() {
  while (!includeLevels_.empty() && includeLevels_.back().Pos >= includeLevels_.back().Text.size())
    includeLevels_.pop_back();
  if (includeLevels_.empty()) {
    DropIncludeText();
    return nullptr;
  }
  return &includeLevels_.back();
}

unsigned char TParserContext::ReadSourceChar() {
  if (SourceKind == TSourceKind::Include) {
    // SourceIndex does not move for included characters, so they carry the index of the page byte
    // read last.
    if (TIncludeLevel* level = ActiveIncludeLevel()) return static_cast<unsigned char>(level->Text[level->Pos++]);
  }
  // At the end nothing moves, so further calls keep returning 0.
  if (DocPos >= DocEnd) return 0;
  unsigned char c = static_cast<unsigned char>(DocText[DocPos++]);
  ++SourceIndex;
  if (DocPos % kProgressStep == 0 && !PreScan && Document && Document->DocumentLoaded()) {
    // The product is formed in 64 bits. With a base of 75 it would overflow a 32-bit int once
    // about 28.6 million bytes have been read.
    std::int64_t percent = static_cast<std::int64_t>(Document->ProgressBase()) * static_cast<std::int64_t>(DocPos) /
                           static_cast<std::int64_t>(DocEnd);
    Document->ProgressStep(platform::text::SaturateToInt(percent));
  }
  return c;
}

// Shows the next raw byte without taking it: no index, no progress step and no folding of line
// ends. It can still drop include levels that are used up.
unsigned char TParserContext::PeekSourceChar() {
  if (SourceKind == TSourceKind::Include) {
    if (TIncludeLevel* level = ActiveIncludeLevel()) return static_cast<unsigned char>(level->Text[level->Pos]);
  }
  return DocPos < DocEnd ? static_cast<unsigned char>(DocText[DocPos]) : 0;
}

// RawChar remembers which kind of line end came last, so that the other half of a CR LF or LF CR
// pair is passed over. Line ends leave here as CR and tabs as blanks.
void TParserContext::NextSourceCharSlow() {
  unsigned char c;
  for (;;) {
    c = ReadSourceChar();
    if (c == '\n') {
      if (RawChar == TRawChar::CR) {
        // Back to Other, so that one line end swallows one partner at most: CR LF LF gives two
        // line ends.
        RawChar = TRawChar::Other;
        continue;
      }
      RawChar = TRawChar::LF;
      c = '\r';
    } else if (c == '\r') {
      if (RawChar == TRawChar::LF) {
        RawChar = TRawChar::Other;
        continue;
      }
      RawChar = TRawChar::CR;
    } else {
      RawChar = TRawChar::Other;
      if (c == '\t') {
        RawChar = TRawChar::Tab;
        c = ' ';
      }
    }
    break;
  }
  Ch = c;
  // Only the letters a to z are raised; bytes above 127 stay as they are, since they may be parts
  // of multi-byte characters.
  UCh = (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
  // The loops that skip comments and declarations have no test for the end of the text. They stop
  // because this throws, so InComment has to be true whenever one of them runs.
  if (c == 0 && InComment) throw EParseError("Open Comment at End of HTML File");
}

// The current character is a "<": comments and declarations that start here
// are skipped, and so are those that follow them directly.
void TParserContext::SkipCommentsAndDeclarations() {
  // The "!" is looked at before it is taken. A "<" that starts a tag thus remains the current
  // character for ReadTag.
  while (Ch == '<' && CommentsRecognised() && PeekSourceChar() == '!') {
    NextSourceChar();  // the "!"
    InComment = true;
    NextSourceChar();
    bool comment = false;
    if (Ch == '-') {
      NextSourceChar();
      // A single dash is not enough for a comment. The text is then a declaration, which ends at
      // the first ">", and that may already be the current character.
      comment = Ch == '-';
    }
    if (comment) {
      NextSourceChar();
      if (Ch == '#' && IncludeHandler)
        ProcessIncludeComment();
      else
        SkipCommentBody();
    } else {
      SkipDeclaration();
    }
    NextSourceChar();  // the character behind the ">"
  }
}

void TParserContext::SkipCommentBody() {
  for (;;) {
    while (Ch != '-') NextSourceChar();  // the end of text raises
    // One dash is found, and a second must follow directly. For "a -- b -->" the first pair is
    // followed by a b once the blanks are skipped, so the search goes on and ends at the second
    // pair.
    NextSourceChar();
    if (Ch != '-') continue;
    while (Ch == '-') NextSourceChar();
    while (Ch == ' ' || Ch == '\r') NextSourceChar();
    if (Ch == '!') NextSourceChar();
    if (Ch == '>') break;
  }
  // Cleared while the ">" is still current. The caller reads one character further, and a page
  // that ends right behind its comment must not raise the error for an open one.
  InComment = false;
}

void TParserContext::SkipDeclaration() {
  while (Ch != '>') NextSourceChar();  // the end of text raises
  InComment = false;
}

void TParserContext::SkipBlanks() {
  while (Ch == ' ' || Ch == '\t' || Ch == '\r') NextChar();
}

// ---------------------------------------------------------------------------
// Symbol level

void TParserContext::NextSymbol() {
  // The text of the previous symbol is gone from here on, so callers have to take it before they
  // ask for the next. Ch must already hold a character, which takes a call of NextChar at the
  // start of a page.
  Token.Clear();
  if (pendingError_) {
    std::string message = std::move(*pendingError_);
    // Cleared before the throw, so the error is raised once. Ch is 0 by then, and a further call
    // returns EofSy.
    pendingError_.reset();
    throw EParseError(message);
  }
  if (Ch == 0) {
    Sy = EofSy;
    return;
  }
  if (ReadTag()) return;
  if (ReadText()) return;
  // Reached when neither a tag nor text could be read. Text stops at the bytes 1 to 8, which are
  // taken as a sign of a binary document.
  if (Ch >= 1 && Ch <= 8) throw EParseError("Not an HTML or Text document");
}

bool TParserContext::ReadTag() {
  if (Ch != '<') return false;
  // Stored first, because reading on moves SourceIndex away from the "<".
  TagIndex = SourceIndex;
  NextChar();
  bool endTag = false;
  if (Ch == '/') {
    endTag = true;
    NextChar();
  } else if (!IsLetter(Ch)) {
    // Neither a letter nor a slash follows, so the "<" is text. The character behind it stays
    // current and is read with the next symbol.
    Sy = TextSy;
    Token.AddWideChar(u'<', TagIndex);
    return true;
  }

  char name[kMaxTagNameLength];
  int length = 0;
  while (IsLetter(Ch)) {
    // Letters beyond the buffer are read but not stored, so that the tag still ends at the right
    // place. The name has no terminating 0 and is passed on with its length.
    if (length < kMaxTagNameLength) name[length++] = static_cast<char>(UCh);
    NextChar();
  }
  Sy = LookupTag(std::string_view(name, static_cast<std::size_t>(length)), endTag);

  SkipBlanks();
  HeadingLevel = 0;
  // The loop above takes letters alone, so for an H2 tag the name is "H" and the digit is still
  // current. Digits outside 1 to 6 are left for the skip to the ">".
  if ((Sy == HeadingSy || Sy == HeadingEndSy) && Ch >= '1' && Ch <= '6') {
    HeadingLevel = Ch - '0';
    NextChar();
  }

  // Text symbols do not clear the list, so it describes the last tag until the next one is read.
  Attributes.Clear();
  THtmlSymbol symbol;
  int value;
  // The pre-scan looks for links alone: attributes but the HREF of an A
  // are read past.
  while (ReadAttribute(symbol, attributeName_, attributeText_, value))
    if (!PreScan || (Sy == ASy && symbol == HrefSy))
      Attributes.AddAttribute(symbol, value, attributeName_, attributeText_);

  while (Ch != '>' && Ch != 0) NextChar();
  // The readers of SCRIPT and STYLE content start on the ">".
  bool rawContent = !endTag && (Sy == ScriptSy || Sy == StyleSy);
  if (Ch == '>' && !rawContent) NextChar();
  return true;
}

// Bytes are gathered and converted as one run, so a multi-byte character reaches the converter
// whole.
void TParserContext::FlushCollection(unsigned codePage) {
  if (collection_.Count() == 0) return;
  Token.AddCollection(collection_, codePage);
  collection_.Clear();
}

bool TParserContext::ReadText() {
  Sy = TextSy;
  unsigned codePage = CurrentCodePage();
  collection_.Clear();
  if (PreScan) return SkipText(codePage);
  try {
    for (;;) {
      unsigned char c = Ch;
      // The characters 0 to 8 and "<" end the text without being taken; NextSymbol decides at its
      // next call what they mean.
      if (c <= 8 || c == '<') break;
      if (c == '&') {
        // What was gathered so far has to reach the token before the reference does, or the
        // characters would change places.
        FlushCollection(codePage);
        ReadEntity(Token, codePage);
      } else if (IsBlankOrLineEnd(c)) {
        // Added before reading on, so the blank gets the index of the first byte of its run.
        collection_.AddChar(' ', SourceIndex);
        do NextChar();
        while (IsBlankOrLineEnd(Ch));
      } else {
        collection_.AddChar(static_cast<char>(c), SourceIndex);
        NextChar();
      }
    }
  } catch (const EParseError& error) {
    // A comment left open at the end: the text read before it is still
    // handed over, and the next symbol raises the error.
    FlushCollection(codePage);
    // With no text to hand over, the error goes on to the caller unchanged.
    if (Token.Count() == 0) throw;
    pendingError_ = error.what();
    // The 0 stops further reading; the stored message is what the next call of NextSymbol raises.
    Ch = UCh = 0;
    return true;
  }
  FlushCollection(codePage);
  return Token.Count() > 0;
}

bool TParserContext::SkipText(unsigned codePage) {
  // The pre-scan looks at the tags alone: plain text is passed over without
  // being collected or converted, and says only whether there was any.
  bool any = false;
  try {
    for (;;) {
      const unsigned char c = Ch;
      if (c <= 8 || c == '<') break;
      if (c == '&') {
        // References are still decoded into the token, so the return value has to look at both the
        // flag and the token's count.
        ReadEntity(Token, codePage);
      } else {
        any = true;
        NextChar();
      }
    }
  } catch (const EParseError& error) {
    // The same rule as in ReadText: text that was passed over is reported first, and the error
    // waits for the next symbol.
    if (!any && Token.Count() == 0) throw;
    pendingError_ = error.what();
    Ch = UCh = 0;
    return true;
  }
  return any || Token.Count() > 0;
}

// ---------------------------------------------------------------------------
// Attributes

bool TParserContext::ReadAttribute(THtmlSymbol& symbol, std::string& name, std::string& text, int& value) {
  symbol = OtherAttribute;
  SkipBlanks();
  // No name means that the list has ended. The caller then skips whatever stands before the ">".
  if (!ReadAttributeName(name)) return false;
  symbol = LookupAttribute(name);
  SkipBlanks();
  text.clear();
  value = symbol == BorderSy ? 1 : 0;  // a bare BORDER is a border of 1
  if (Ch == '=') {
    NextChar();
    SkipBlanks();
    // The order matters, since the unquoted reader accepts whatever it finds. The two before it
    // look at the first character and return false without having read anything if it is not
    // theirs.
    if (!ReadQuotedValue(text, value) && !ReadNumericValue(text, value)) ReadUnquotedValue(text);
  }
  // Done after the value is read, so the anchor's index is that of the character behind the value.
  if (symbol == IDSy && !text.empty() && !PreScan && Document) Document->AddTextAnchor(text, SourceIndex);
  return true;
}

bool TParserContext::ReadAttributeName(std::string& name) {
  name.clear();
  if (!IsLetter(Ch)) return false;
  while (IsLetterOrDigit(Ch) || Ch == '-') {
    // Stored in capitals, the form in which the attribute table has its names. Digits and dashes
    // are allowed behind the first letter, as in HTTP-EQUIV.
    name.push_back(static_cast<char>(UCh));
    NextChar();
  }
  return true;
}

bool TParserContext::ReadQuotedValue(std::string& text, int& value) {
  if (Ch != '"' && Ch != '\'') return false;
  // Kept because the closing mark must be the same: an apostrophe inside double quotes is ordinary
  // text.
  unsigned char quote = Ch;
  NextChar();
  while (Ch != quote && Ch != 0) {
    if (Ch == '&') {
      text += DecodeEntityToText(CurrentCodePage());
    } else {
      // Line ends arrive here as CR and are dropped, which joins the two parts of a wrapped value.
      // After a run has been taken Ch is its last character, so the NextChar below fits both
      // cases.
      if (Ch != '\r') TakePlainRun(text, quote);
      NextChar();
    }
  }
  if (Ch == quote) NextChar();

  // Only the view is trimmed. The text keeps its blanks, so " 40 " gives the value 40 and the text
  // " 40 ".
  std::string_view number = TrimBlanks(text);
  std::size_t percent = number.find('%');
  // The first percent sign must also be the last character: "50%" becomes 50, while "5%%" stays
  // whole and is no number.
  if (percent != std::string_view::npos && percent + 1 == number.size()) number.remove_suffix(1);
  if (!number.empty() && (number[0] == '+' || number[0] == '-' || number[0] == '.' ||
                          IsDigit(static_cast<unsigned char>(number[0]))))
    ConvertAttributeNumber(number, value);
  return true;
}

// Adds the current character and then as many ordinary bytes of the page as follow, without a call
// for each. The caller must have dealt with CR, references and the closing quote before.
// Afterwards the state is as if the last byte had been read by NextSourceChar.
void TParserContext::TakePlainRun(std::string& text, unsigned char stop) {
  text.push_back(static_cast<char>(Ch));
  // Included text has its own position in its level, so it is taken one character at a time.
  if (SourceKind != TSourceKind::Document) return;
  std::size_t end = DocPos;
  while (end < DocEnd) {
    const unsigned char c = static_cast<unsigned char>(DocText[end]);
    // A "<" may open a comment, and bytes up to CR need folding or end the text, so these are left
    // to NextChar. The last test leaves out the byte whose reading brings DocPos to a multiple of
    // kProgressStep: with steps of 4096 that is the byte at 4095, and ReadSourceChar then reports
    // the progress.
    if (c <= '\r' || c == stop || c == '&' || c == '<' || (end + 1) % kProgressStep == 0) break;
    ++end;
  }
  if (end == DocPos) return;
  text.append(DocText, DocPos, end - DocPos);
  SourceIndex += static_cast<int>(end - DocPos);
  DocPos = end;
  // The run holds no line ends, so a CR or LF read earlier must not make the next one look like
  // the second half of a pair.
  RawChar = TRawChar::Other;
  const unsigned char c = static_cast<unsigned char>(DocText[end - 1]);
  Ch = c;
  UCh = (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

bool TParserContext::ReadNumericValue(std::string& text, int& value) {
  if (Ch != '+' && Ch != '-' && !IsDigit(Ch)) return false;
  if (Ch == '+' || Ch == '-') {
    text.push_back(static_cast<char>(Ch));
    NextChar();
  }
  while (Ch != ' ' && Ch != '\t' && Ch != '\r' && Ch != '%' && Ch != '>' && Ch != 0) {
    if (Ch == '&') {
      text += DecodeEntityToText(CurrentCodePage());
    } else {
      text.push_back(static_cast<char>(Ch));
      NextChar();
    }
  }
  SkipBlanks();
  // Converted before the percent sign is added. For "50 %" the digits are read, the blank is
  // skipped, the value becomes 50 and the text ends up as "50%".
  ConvertAttributeNumber(text, value);
  if (Ch == '%') {
    text.push_back('%');
    NextChar();
  }
  return true;
}

// Quotes and slashes do not end the value, so a path stays whole. The number is not touched, and
// the attribute keeps its default.
bool TParserContext::ReadUnquotedValue(std::string& text) {
  while (Ch != ' ' && Ch != '\t' && Ch != '\r' && Ch != '>' && Ch != 0) {
    if (Ch == '&') {
      text += DecodeEntityToText(CurrentCodePage());
    } else {
      text.push_back(static_cast<char>(Ch));
      NextChar();
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Parse sessions

TParseSession::TParseSession(TParserContext& context) : context_(context) {
  // Tested before anything is changed, so a refused session leaves the running parse as it was.
  if (context_.Parsing) throw EParseRefused();
  context_.Parsing = true;
  // The reset belongs to the session, so a page has to be loaded, and PreScan set, after the
  // session is opened.
  context_.ResetForParse();
}

TParseSession::~TParseSession() {
  // This also runs when a parse error leaves the scope, so the context is free again for the next
  // parse in that case too.
  context_.ClearSource();
  context_.Parsing = false;
}

TParserContext& SharedParserContext() {
  // Built at the first call and kept until the program ends. A parse started on it while another
  // is running is refused, so a nested one needs a context of its own.
  static TParserContext context;
  return context;
}
