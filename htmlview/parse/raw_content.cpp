// Raw content: SCRIPT and TEXTAREA are read as text up to their end tags.

#include "htmlview/parse/char_classes.h"
#include "htmlview/parse/parser_context.h"
#include "platform/text/case.h"

namespace {

constexpr int kEndTagTail = 6;  // characters read after "</script" up to ">"
constexpr int kTextAreaRun = 100;

}  // namespace

THtmlSymbol TParserContext::ReadScriptPiece(std::string& text) {
  text.clear();
  if (Ch == 0) return EofSy;
  if (Ch == '\r') {
    NextChar();
    return LineEndSy;
  }
  if (Ch != '<') {
    while (Ch != 0 && Ch != '\r' && Ch != '<') {
      text.push_back(static_cast<char>(Ch));
      NextChar();
    }
    return TextSy;
  }
  text.push_back('<');
  NextChar();
  if (Ch != '/' && !IsLetter(Ch)) return TextSy;
  if (Ch == '/') {
    text.push_back('/');
    NextChar();
  }
  while (IsLetter(Ch)) {
    text.push_back(static_cast<char>(Ch));
    NextChar();
  }
  THtmlSymbol symbol = platform::text::AsciiSameText(text, "</script") ? ScriptEndSy : OtherSy;
  // The tail stops at a "<" too: it starts the next piece, which may be the
  // end tag itself ("x<y</script>").
  for (int n = 0; n < kEndTagTail && Ch != '>' && Ch != '<' && Ch != 0; ++n) {
    text.push_back(Ch == '\r' ? ' ' : static_cast<char>(Ch));
    NextChar();
  }
  if (Ch == '>') {
    text.push_back('>');
    if (symbol == ScriptEndSy) InScript = false;  // what follows the end tag is markup again
    NextChar();
  }
  return symbol;
}

void TParserContext::ParseScript(const TScriptEvent& handler) {
  // With a handler comments stay text; script mode is off again however the
  // reading ends.
  TScopedFlag scriptMode(InScript, static_cast<bool>(handler));
  std::string name, language;
  if (handler) {
    if (TAttribute* attribute = Attributes.FindAttribute(LanguageSy)) language = attribute->Text;
    if (TAttribute* attribute = Attributes.FindAttribute(NameSy)) name = attribute->Text;
  }
  NextChar();  // the ">" of the start tag
  std::string script, piece;
  THtmlSymbol symbol;
  for (;;) {
    symbol = ReadScriptPiece(piece);
    if (symbol == EofSy || symbol == ScriptEndSy) break;
    if (!handler) continue;
    if (symbol == LineEndSy)
      script += "\r\n";
    else
      script += piece;
  }
  Sy = symbol;
  if (handler) handler(CallingObject, name, language, script);
}

void TParserContext::ReadTextAreaContent(TTextAreaContent& control) {
  unsigned codePage = CurrentCodePage();
  std::string line;
  bool endTag = false;
  while (Ch != 0) {
    if (Ch == '\r') {
      control.AppendText(line + "\r\n");
      line.clear();
      NextChar();
    } else if (Ch == '&') {
      line += DecodeEntityToText(codePage);
    } else if (Ch == '<') {
      std::string candidate(1, '<');
      NextChar();
      while (Ch != ' ' && Ch != '\t' && Ch != '\r' && Ch != '>' && Ch != 0) {
        candidate.push_back(static_cast<char>(Ch));
        NextChar();
      }
      if (platform::text::AsciiSameText(candidate, "</textarea")) {
        endTag = true;
        break;
      }
      line += candidate;
    } else {
      for (int n = 0; n < kTextAreaRun && Ch != 0 && Ch != '\r' && Ch != '&' && Ch != '<'; ++n) {
        line.push_back(static_cast<char>(Ch));
        NextChar();
      }
    }
  }
  while (Ch != '>' && Ch != 0) NextChar();
  if (Ch == '>') NextChar();
  if (!line.empty()) control.AppendText(line);
  control.ResetValue();
  Sy = endTag ? TextAreaEndSy : EofSy;
}
