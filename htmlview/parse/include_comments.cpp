// Include comments: "<!--#Command name=value ...-->" is handed to the include
// handler, and the text it returns is read in place of the comment.

#include "htmlview/parse/char_classes.h"
#include "htmlview/parse/parser_context.h"
#include "platform/text/codepage.h"

namespace {

bool IsIncludeNameChar(unsigned char c) { return IsLetterOrDigit(c) || c == '_'; }

}  // namespace

void TParserContext::ProcessIncludeComment() {
  // The current character is the "#". The token is left alone: nothing here
  // reads text symbols, so a run being gathered goes on after the comment.
  int depth = CurrentIncludeDepth();
  std::string command;
  std::vector<std::string> params;
  {
    // Comments are not recognised while the include comment's own text is
    // read, so a "<!" inside it does not start another one.
    TScopedFlag scope(readingIncludeComment_, true);
    NextChar();
    while (IsIncludeNameChar(Ch)) {
      command.push_back(static_cast<char>(Ch));
      NextChar();
    }
    std::string param;
    while (ReadIncludeParam(param)) params.push_back(param);
    SkipCommentBody();
  }

  // Expansions nest at most kMaxIncludeDepth deep, happen at most
  // kMaxIncludesPerPage times per page and return at most MaxIncludeBytes in
  // all; further include comments are dropped.
  if (depth >= kMaxIncludeDepth || IncludeCount >= kMaxIncludesPerPage || IncludeBytes >= MaxIncludeBytes) return;
  ++IncludeCount;
  TIncludeType handler = IncludeHandler;  // the handler may replace itself
  std::string text;
  handler(CallingObject, command, std::move(params), text);
  std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  if (text.size() > MaxIncludeBytes - IncludeBytes) text.resize(MaxIncludeBytes - IncludeBytes);
  IncludeBytes += text.size();
  if (!text.empty()) InsertIncludeText(std::move(text), depth + 1);
}

bool TParserContext::ReadIncludeParam(std::string& param) {
  SkipBlanks();
  if (!IsLetter(Ch)) return false;
  std::string name;
  while (IsIncludeNameChar(Ch)) {
    name.push_back(static_cast<char>(Ch));
    NextChar();
  }
  SkipBlanks();
  std::string value;
  if (Ch == '=') {
    NextChar();
    SkipBlanks();
    if (Ch == '"' || Ch == '\'') {
      value = ReadIncludeParamValue();
    } else {
      while (Ch != ' ' && Ch != '\t' && Ch != '\r' && Ch != '-' && Ch != '>' && Ch != 0) {
        value.push_back(static_cast<char>(Ch));
        NextChar();
      }
    }
  }
  param = name + "=" + value;
  return true;
}

std::string TParserContext::ReadIncludeParamValue() {
  unsigned char quote = Ch;
  NextChar();
  std::string value;
  while (Ch != quote && Ch != 0) {
    if (Ch == '&') {
      value += DecodeEntityToText(platform::text::kCodePageAnsi);
    } else {
      value.push_back(Ch == '\r' ? ' ' : static_cast<char>(Ch));
      NextChar();
    }
  }
  if (Ch == quote) NextChar();
  return value;
}

// Returned text is read before whatever was unread when its comment ended:
// each expansion is a level of its own, so nothing unread is copied, and the
// depth of the read position is the depth of the level it is in.
int TParserContext::CurrentIncludeDepth() const {
  if (SourceKind != TSourceKind::Include || includeLevels_.empty()) return 0;
  return includeLevels_.back().Depth;
}

void TParserContext::InsertIncludeText(std::string text, int depth) {
  while (!includeLevels_.empty() && includeLevels_.back().Pos >= includeLevels_.back().Text.size())
    includeLevels_.pop_back();
  if (SourceKind != TSourceKind::Include) {
    SavedKind = SourceKind;
    SourceKind = TSourceKind::Include;
  }
  includeLevels_.push_back({std::move(text), 0, depth});
}
