// The document builder's preformatted text: PRE elements, read character by
// character, and plain-text pages, one preformatted run per line.

#include "htmlview/builder/html_builder.h"

#include <memory>

#include "htmlview/builder/build_sections.h"
#include "htmlview/objects/html_form.h"
#include "htmlview/tree/blocks.h"
#include "htmlview/util/char_buffers.h"

namespace {

// Preformatted text has a tab stop every this many characters.
constexpr int kTabColumns = 8;

}  // namespace

// PRE content is read character by character so blanks and line ends stay.
void THtmlBuilder::ParsePreformatted() {
  TokenObj token;
  AppendSection();
  PushTag("pre");
  const int depth = Stack.Count();
  TCellBasic* preOwner = CurrentCell;
  EnterBlock();
  OpenPreSection(true);
  TCellBasic* paraOwner = nullptr;  // an open PRE paragraph
  TCellBasic* formOwner = nullptr;  // an open PRE form
  auto flush = [&] {
    if (token.Count() > 0) {
      if (!Section) OpenPreSection(false);
      Section->AddTokenText(token, *this);
    }
    token.Clear();
  };
  auto newLine = [&](bool indent) {
    flush();
    AppendSection();
    OpenPreSection(indent);
  };
  auto endParagraph = [&] {
    if (!paraOwner) return;
    flush();
    if (Section && Section->Length() == 0 && !Section->HasAnchor) DropSection();
    else AppendSection();
    PopElementPropsTo("p");
    CurrentCell = paraOwner;
    paraOwner = nullptr;
  };
  auto endForm = [&] {
    if (!formOwner) return;
    CurrentForm = nullptr;
    flush();
    AppendSection();
    PopElementPropsTo("form");
    CurrentCell = formOwner;
    formOwner = nullptr;
  };
  bool done = false;
  TCharCollection run;  // a run of text, its room kept from one to the next
  // A SELECT without its end tag leaves the symbol that ended its options
  // current: that tag is the next element, not yet another character.
  bool symbolPending = false;
  while (!done) {
    if (symbolPending) {
      symbolPending = false;
    } else {
      const unsigned char c = P.Ch;
      if (c == 0) break;
      if (c == '\r') {
        newLine(false);
        P.NextChar();
        continue;
      }
      if (c != '<') {
        if (c >= 1 && c <= 8) {
          P.NextChar();
          continue;
        }
        // A run of text up to a line end, "<" or a control byte.
        const unsigned codePage = CurrentCodePage();
        run.Clear();
        while (P.Ch != 0 && P.Ch != '\r' && P.Ch != '<' && P.Ch > 8) {
          if (P.Ch == '&') {
            if (run.Count() > 0) {
              token.AddCollection(run, codePage);
              run.Clear();
            }
            P.ReadEntity(token, codePage);
            continue;
          }
          if (P.RawChar == TRawChar::Tab) {
            // A TAB advances to the next multiple of 8 characters from the
            // start of the line: blanks up to there, each at the TAB's place.
            if (run.Count() > 0) {
              token.AddCollection(run, codePage);
              run.Clear();
            }
            const int column = (Section ? Section->Length() : 0) + token.Count();
            for (int i = kTabColumns - column % kTabColumns; i > 0; --i) token.AddWideChar(u' ', P.SourceIndex);
            P.NextChar();
            continue;
          }
          run.AddChar(static_cast<char>(P.Ch), P.SourceIndex);
          P.NextChar();
        }
        if (run.Count() > 0) token.AddCollection(run, codePage);
        continue;
      }
      P.NextSymbol();
    }
    const THtmlSymbol sy = P.Sy;
    if (sy == TextSy) {
      // A "<" that starts no tag is text.
      for (int i = 0; i < P.Token.Count(); ++i) token.AddWideChar(P.Token.CharAt(i), P.Token.IndexAt(i));
      continue;
    }
    if (sy != MapSy && sy != ScriptSy) flush();
    switch (sy) {
      case PSy:
        if (CanOpenBlock()) {
          if (paraOwner) {
            endParagraph();
          } else if (Section && Section->Length() == 0 && !Section->HasAnchor) {
            DropSection();
          } else {
            AppendSection();
          }
          if (P.Ch == '\r') P.NextChar();
          PushTag("p");
          paraOwner = CurrentCell;
          EnterBlock();
          OpenPreSection(true);
        }
        break;
      case PEndSy:
        if (paraOwner) {
          endParagraph();
          OpenPreSection(true);
        }
        break;
      case BRSy:
        newLine(false);
        if (P.Ch == '\r') P.NextChar();
        break;
      case PreEndSy: case TDEndSy: case THEndSy: done = true; break;
      case ASy:
        if (!Section) OpenPreSection(false);
        ParseAnchor(false);
        break;
      case AEndSy: EndLink(); break;
      case FormSy:
        endParagraph();
        if (formOwner) endForm();
        else AppendSection();
        PushTag("form");
        formOwner = CurrentCell;
        EnterBlock();
        CurrentForm = ThtmlForm::Create(Doc, &P.Attributes);
        OpenPreSection(true);
        break;
      case FormEndSy:
        endParagraph();
        endForm();
        if (!Section) OpenPreSection(true);
        break;
      case ImageSy: ParseImage(true); break;
      case PanelSy: ParsePanel(true); break;
      case InputSy: case TextAreaSy: ParseFormControl(sy, true); break;
      case SelectSy:
        ParseFormControl(sy, true);
        symbolPending = P.Sy != SelectEndSy;
        break;
      case FontSy: case BaseFontSy:
        if (Stack.Count() < kMaxPropertyEntries) ParseFontTag(sy, true);
        SwitchFont();
        break;
      case FontEndSy:
        if (Stack.Count() > depth) PopElementPropsTo("font");
        SwitchFont();
        break;
      case MapSy:
        ParseMap(false);
        break;
      case PageSy:
        AppendSection();
        CurrentCell->AddSection(std::make_unique<TPage>(Doc));
        OpenPreSection(false);
        break;
      case ScriptSy:
        P.ParseScript(Host ? Host->OnScript : TScriptEvent());
        break;
      default:
        if (kPhraseStart.test(sy)) {
          if (Stack.Count() < kMaxPropertyEntries) StartInlineBox(PushTag(TagNameOfSymbol(sy)));
          SwitchFont();
        } else if (kPhraseEnd.test(sy)) {
          PopElementPropsTo(EndTagNameOfSymbol(sy));
          SwitchFont();
        }
        // Anything else is dropped.
        break;
    }
    if (done) break;
    // NextSymbol left the character after the tag current.
  }
  endParagraph();
  if (formOwner) endForm();
  else {
    flush();
    AppendSection();
  }
  Section.reset();
  PopTo(depth - 1);
  CurrentCell = preOwner;
  P.NextSymbol();
}

void THtmlBuilder::RunText(std::string text, TSectionList& document) {
  TParseSession session(P);
  struct TCleanUp {
    THtmlBuilder& B;
    ~TCleanUp() { B.CleanUp(); }
  } cleanUp{*this};
  InitParser(document, nullptr, std::move(text), false);
  P.InScript = true;
  P.NextChar();
  AppendSection();
  PushElementProps("pre", "", "", nullptr, "", "");
  OpenPreSection(false);
  // Plain text is read in the code page an HTML page without a charset
  // gets (a UTF-8 signature makes it UTF-8), so that a text file of the
  // catalog reads as its pages do.
  const unsigned codePage = CurrentCodePage();
  TCharCollection line;
  TokenObj chars;
  auto flush = [&] {
    chars.Clear();
    chars.AddCollection(line, codePage);
    for (int i = 0; i < chars.Count(); ++i) Section->AppendChar(chars.CharAt(i), chars.IndexAt(i), *this);
    line.Clear();
  };
  while (true) {
    const unsigned char c = P.Ch;
    if (c == 0) break;
    if (c == '\r') {
      flush();
      AppendSection();
      OpenPreSection(false);
    } else if (P.RawChar == TRawChar::Tab) {
      flush();
      for (int i = kTabColumns - Section->Length() % kTabColumns; i > 0; --i)
        Section->AppendChar(u' ', P.SourceIndex, *this);
    } else {
      line.AddChar(static_cast<char>(c), P.SourceIndex);
      // Handed on in pieces, after a byte that ends its character (no
      // code page continues a character after an ASCII byte).
      if (line.Count() >= 200 && c < 0x80) flush();
    }
    P.NextSourceChar();
  }
  flush();
  AppendSection();
  PopElementPropsTo("pre");
}
