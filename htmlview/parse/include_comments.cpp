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

  // Expansions nest at most kMaxIncludeDepth deep and happen at most
  // kMaxIncludesPerPage times per page; further include comments are dropped.
  if (depth >= kMaxIncludeDepth || IncludeCount >= kMaxIncludesPerPage) return;
  ++IncludeCount;
  TIncludeType handler = IncludeHandler;  // the handler may replace itself
  std::string text;
  handler(CallingObject, command, std::move(params), text);
  std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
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

// The include text is one buffer: returned text goes in front of what is
// still unread. Each expansion remembers how many buffer bytes follow its
// text, so the depth of the read position is known at any time.
int TParserContext::CurrentIncludeDepth() {
  if (SourceKind != TSourceKind::Include) {
    includeLevels_.clear();
    return 0;
  }
  std::size_t remaining = IncludeText.size() - IncludePos;
  while (!includeLevels_.empty() && includeLevels_.back().Tail >= remaining) includeLevels_.pop_back();
  return includeLevels_.empty() ? 0 : includeLevels_.back().Depth;
}

void TParserContext::InsertIncludeText(std::string text, int depth) {
  std::string_view rest;
  if (SourceKind == TSourceKind::Include) rest = std::string_view(IncludeText).substr(IncludePos);
  CurrentIncludeDepth();  // forget the expansions that have ended
  std::size_t tail = rest.size();
  text.append(rest);
  IncludeText = std::move(text);
  IncludePos = 0;
  if (SourceKind != TSourceKind::Include) {
    SavedKind = SourceKind;
    SourceKind = TSourceKind::Include;
  }
  includeLevels_.push_back({tail, depth});
}
