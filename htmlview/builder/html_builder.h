#pragma once
// The document builder's own class, shared by the files that hold its
// element handlers; only the builder's files include it. One builder
// serves every parse (parses never overlap); its state lives from the start
// of a parse to its end.
//
// builder.cpp: set-up and entry points, the property stack, sections and
// blocks, the body loop and the head. builder_text.cpp: text-level
// elements, headings, paragraphs and rules. builder_objects.cpp: form
// controls, pictures, panels and image maps. builder_lists.cpp: block
// containers and lists. builder_preformatted.cpp: PRE and plain-text pages.
// builder_tables.cpp: tables.

#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "htmlview/builder/builder.h"
#include "htmlview/parse/parser_context.h"
#include "htmlview/style/properties.h"
#include "htmlview/style/property_stack.h"
#include "htmlview/text/text_section.h"
#include "htmlview/tree/document.h"
#include "htmlview/util/url_target.h"

class TBlock;
class TBodyBlock;
class TCellBasic;
class TListBoxFormControlObj;
class ThtmlForm;
class ThtmlTable;
struct TTableState;

using SymSet = std::bitset<256>;

inline SymSet Syms(std::initializer_list<THtmlSymbol> list) {
  SymSet s;
  for (THtmlSymbol sy : list) s.set(sy);
  return s;
}

// Phrase elements: start and end tags.
inline const SymSet kPhraseStart = Syms({BSy, ISy, EmSy, StrongSy, USy, CiteSy, VarSy, TTSy, CodeSy, KbdSy, SampSy, SSy,
                                  StrikeSy, SubSy, SupSy, BigSy, SmallSy, SpanSy, LabelSy});
inline const SymSet kPhraseEnd = Syms({BEndSy, IEndSy, EmEndSy, StrongEndSy, UEndSy, CiteEndSy, VarEndSy, TTEndSy,
                                CodeEndSy, KbdEndSy, SampEndSy, SEndSy, StrikeEndSy, SubEndSy, SupEndSy, BigEndSy,
                                SmallEndSy, SpanEndSy, LabelEndSy});
inline const SymSet kPhrase = kPhraseStart | kPhraseEnd;

// What the body loop hands to ParseInline.
inline const SymSet kBodyInline =
    kPhrase | Syms({BRSy, HeadingSy, HeadingEndSy, HRSy, PreSy, ImageSy, ASy, AEndSy, TextSy, TableSy, InputSy,
                    TextAreaSy, TextAreaEndSy, SelectSy, FontSy, FontEndSy, BaseFontSy, MapSy, PageSy, ScriptSy,
                    PanelSy, NoBrSy, NoBrEndSy, WbrSy});
// Content of a heading that goes to ParseInline.
inline const SymSet kHeadingInline =
    kPhrase | Syms({BRSy, HRSy, ImageSy, ASy, AEndSy, TextSy, InputSy, TextAreaSy, TextAreaEndSy, SelectSy, FontSy,
                    FontEndSy, BaseFontSy, ScriptSy, ScriptEndSy, PanelSy, NoBrSy, NoBrEndSy, WbrSy});
// Content of a paragraph (the unknown tag is skipped).
inline const SymSet kParagraphInline =
    kPhrase | Syms({BRSy, ImageSy, ASy, AEndSy, TextSy, InputSy, TextAreaSy, TextAreaEndSy, SelectSy, FontSy,
                    FontEndSy, BaseFontSy, MapSy, PageSy, ScriptSy, ScriptEndSy, PanelSy, NoBrSy, NoBrEndSy, WbrSy});
// Content of a list item that goes to ParseInline (TABLE goes on to the
// table builder).
inline const SymSet kItemInline =
    kPhrase | Syms({BRSy, HeadingSy, TableSy, ImageSy, ASy, AEndSy, TextSy, InputSy, TextAreaSy, TextAreaEndSy, SelectSy,
                    FontSy, FontEndSy, BaseFontSy, MapSy, PageSy, ScriptSy, ScriptEndSy, PanelSy, NoBrSy, NoBrEndSy,
                    WbrSy});
inline const SymSet kListStart = Syms({OLSy, ULSy, DirSy, MenuSy, DLSy});
inline const SymSet kListEnd = Syms({OLEndSy, ULEndSy, DirEndSy, MenuEndSy, DLEndSy, BlockQuoteEndSy});
// Where the content of a table cell or caption ends.
inline const SymSet kCellEnd = Syms({TableEndSy, TDSy, TDEndSy, TRSy, TREndSy, THSy, THEndSy, CaptionSy,
                                     CaptionEndSy, ColSy, ColGroupSy});

// The property stack: entry 0 the root, each further entry one open element
// (its TagName the key).
class TPropStack : public TPropertyStack {
 public:
  int Count() const override { return static_cast<int>(Entries.size()); }
  TProperties* At(int index) const override { return Entries[static_cast<std::size_t>(index)].get(); }
  TProperties* Insert(int index, std::unique_ptr<TProperties> props) override {
    return Entries.insert(Entries.begin() + index, std::move(props))->get();
  }
  // A removed entry is kept for the next push: one element's property set is
  // large, and allocating it anew for every element costs more than the cascade.
  void Remove(int index) override {
    Spare.push_back(std::move(Entries[static_cast<std::size_t>(index)]));
    Entries.erase(Entries.begin() + index);
  }
  std::unique_ptr<TProperties> NewChildEntry(const TProperties& parent) override {
    if (Spare.empty()) return TPropertyStack::NewChildEntry(parent);
    std::unique_ptr<TProperties> entry = std::move(Spare.back());
    Spare.pop_back();
    entry->ResetAsChildOf(parent);
    return entry;
  }
  // Pushes `entry` back as it is when it was the last entry removed; else
  // nothing (nullptr).
  // The entry removed last while it waits for a push (none once taken).
  const TProperties* LastRemoved() const { return Spare.empty() ? nullptr : Spare.back().get(); }
  TProperties* PushBackRemoved(const TProperties* entry) {
    if (Spare.empty() || Spare.back().get() != entry) return nullptr;
    Entries.push_back(std::move(Spare.back()));
    Spare.pop_back();
    return Entries.back().get();
  }
  void Clear() {
    Entries.clear();
    Spare.clear();
  }

  std::vector<std::unique_ptr<TProperties>> Entries;
  std::vector<std::unique_ptr<TProperties>> Spare;
};

// The cell whose properties the next cell of its row may take as they are
// (ParseTable says when): its stack entry and the entry's stamp, and the
// builder's count of changes below the top and the rules' version then.
struct TKeptCellProps {
  const TProperties* Entry = nullptr;
  std::uint64_t Stamp = 0;
  std::uint32_t StackUpdates = 0;
  std::uint32_t StyleVersion = 0;
};

// The list item whose properties the next item of its list may take as
// they are (ParseListItem says when): the cell's record, and the entry the
// item stood on with its stamp and the stack's depth then.
struct TKeptItemProps {
  TKeptCellProps Item;
  const TProperties* Parent = nullptr;
  std::uint64_t ParentStamp = 0;
  int Depth = 0;
};

class THtmlBuilder : public TParserProperties, public TParserDocument, public TTextBuildContext {
 public:
  TParserContext& P = SharedParserContext();
  TPropStack Stack;
  // Counts the changes made in place to stack entries below the top (the
  // top is the open element's own to change).
  std::uint32_t StackUpdates = 0;
  TKeptCellProps KeptCell;
  TKeptItemProps KeptItem;
  TSectionList* Doc = nullptr;
  TCellBasic* CurrentCell = nullptr;
  std::unique_ptr<TSection> Section;
  TBodyBlock* Body = nullptr;
  TUrlTarget LinkTarget;
  bool InLink = false;
  bool NoBreakOn = false;
  int ListLevel = 0;
  int TableNest = 0;
  ThtmlForm* CurrentForm = nullptr;  // the open FORM's form; controls outside one make their own
  int BaseFontSize = 3;
  int OpenBlocks = 0;
  // INPUT, SELECT and TEXTAREA elements read so far, hidden fields aside.
  std::size_t ControlElements = 0;
  bool BodySeen = false;
  bool TitleSeen = false;  // a TITLE was read: the page's title is set
  TParseResults Results;
  TLinkType OnLink;
  TMetaType OnMeta;
  TSoundType OnSound;
  TBuildHost* Host = nullptr;
  // FONT SIZE=1 to 7 in points, for normal text and inside PRE: the
  // host's tables, taken when a parse starts.
  std::array<double, 7> FontSizes{};
  std::array<double, 7> PreFontSizes{};
  void* Sender = nullptr;

  // --- the tokenizer's view ------------------------------------------------
  unsigned CurrentCodePage() const override;
  void SwitchRootToUtf8() override;
  void SetRootCharset(int charset) override;
  bool DocumentLoaded() const override { return Doc && Doc->Viewer; }
  int ProgressBase() const override { return Doc ? Doc->ProgressBase : 0; }
  void ProgressStep(int percent) override;
  void AddTextAnchor(const std::string& name, int sourceIndex) override;

  // --- the text run's view -------------------------------------------------
  TProperties& CurrentProps() override { return *Stack.Top(); }
  bool NoBreak() const override { return NoBreakOn; }
  TProperties& PushSmall() override { return PushElementProps("small", "", "", nullptr, "", ""); }
  TProperties& PopSmall() override;

  // --- property stack ------------------------------------------------------
  TProperties& PushElementProps(const std::string& tag, const std::string& cls, const std::string& id,
                                std::shared_ptr<TProperties> inlineStyle, const std::string& title,
                                const std::string& pseudo);
  // Pushes an element with the class, id, style and title of the current tag.
  TProperties& PushTag(const std::string& tag, const std::string& pseudo = "");
  void PopElementProps();
  void PopElementPropsTo(const std::string& name);
  // Pops everything down to `depth` entries.
  void PopTo(int depth);
  void StartInlineBox(TProperties& props);

  // --- sections and blocks ---------------------------------------------------
  void OpenSection(bool textIndent, bool withAttributes = false);
  void OpenPreSection(bool textIndent);
  void AppendSection();
  // Drops the open section: it leaves every registry first.
  void DropSection();
  void SwitchFont();
  // A new block with the current tag's attributes and the top properties,
  // appended to the current cell; its cell becomes current.
  TBlock* EnterBlock(std::unique_ptr<TBlock> block);
  TBlock* EnterBlock() { return EnterBlock(std::make_unique<TBlock>(Doc, &P.Attributes, CurrentCell, *Stack.Top())); }
  // Whether one more block container may open; deeper ones read as unknown tags.
  bool CanOpenBlock() const { return OpenBlocks < kMaxOpenBlocks; }
  // The last-block margin rule: the gap below the last block of a container
  // moves to the container.
  void LastBlockMargin(TCellBasic& cell, TBlock* container);

  // --- set-up and entry points ------------------------------------------------
  // The character set of a charset name chooses the fonts; the text is read
  // in the encoding the name gives (the character set's code page, unless
  // the name is of another encoding).
  static void SetNamedCharset(TProperties& props, int charset, std::string_view name);
  // `html`: the page is HTML, whose head may name its charset.
  void InitParser(TSectionList& document, const TIncludeType& include, std::string text, bool html);
  void CleanUp();
  void RunHtml(std::string text, TSectionList& document, const TLinkType& onLink, const TMetaType& onMeta,
               const TSoundType& onSound, const TIncludeType& onInclude);

  // --- the body loop ----------------------------------------------------------
  void ParseBody(const SymSet& term);

  // --- the head ------------------------------------------------------------------
  void ParseTitle();
  void ParseBase();
  std::string AttributeText(THtmlSymbol which) const;
  void ParseMeta();
  void ParseLink();
  // Reads a linked style sheet into the document's styles; a sheet that
  // cannot be had changes nothing. A name of another machine's share is
  // never opened.
  void ReadLinkedSheet(const std::string& href, std::string& shown);
  void ParseBgSound();
  void ParseStyle();
  void ReplaceBody();

  // --- text-level elements (builder_text.cpp) ---------------------------------------
  void ParseInline();
  void ParseLineBreak(const SymSet& term);
  void ParseFontTag(THtmlSymbol sy, bool insidePre);
  // Points of FONT SIZE=1 to 7 (clamped), from the tables of this parse.
  double FontSizeOf(int size, bool insidePre) const;
  void ApplyAlignAttribute(TProperties& props);
  std::string AlignmentOfAttribute() const;
  // Inside PRE (`next` false) the reading goes on by characters after the tag.
  void ParseAnchor(bool next = true);
  void EndLink();
  void ParseHeading();
  // Keeps the current tag's attributes for a block made after the next symbol.
  void CopyAttributes(TAttributeList& target) const;
  void ParseParagraph(const SymSet& term);
  void ParseRule();

  // --- form controls, pictures, panels and maps (builder_objects.cpp) -----------------
  // The OPTION elements of a SELECT go into its list control; the symbol
  // that ends them stays current.
  void ParseSelectOptions(TListBoxFormControlObj* control);
  // An IMG: a picture object in the text run at its placeholder. Inside PRE
  // the run is a preformatted one.
  void ParseImage(bool insidePre);
  // A PANEL: a blank panel control that stands in the text run like an
  // inline picture; the host fills it through the panel events.
  void ParsePanel(bool insidePre);
  // INPUT, SELECT and TEXTAREA: the control joins the current form (one is
  // made for controls outside any FORM) and stands in the text run; the
  // element's end is left current (SELECT: the symbol after its options).
  void ParseFormControl(THtmlSymbol sy, bool insidePre);
  // A MAP with its AREA elements; the document keeps it only when its end
  // tag was read. False when a stray symbol stopped the map (it stays current).
  bool ParseMap(bool next = true);

  // --- block containers and lists (builder_lists.cpp) -------------------------------
  void ParseBlockContainer(THtmlSymbol sy, const SymSet& term);
  // False when the list could not open (too deeply nested; its tag was skipped).
  bool ParseList(THtmlSymbol sy, const SymSet& term);
  // The properties of the list item before, pushed back as they are when
  // the item about to open (the current tag, `tag`) may take them (else
  // nullptr); KeepItemProps keeps those of an item just pushed.
  TProperties* TakeLastItemProps(const std::string& tag);
  void KeepItemProps(const TProperties& props);
  void ParseListItem(THtmlSymbol listKind, THtmlSymbol itemSy, int number, const SymSet& term, bool plain,
                     char typeChar);

  // --- preformatted text (builder_preformatted.cpp) ------------------------------------
  void ParsePreformatted();
  void RunText(std::string text, TSectionList& document);

  // --- tables (builder_tables.cpp) -------------------------------------------------------
  void ParseTable();
  void ParseColumns(ThtmlTable& table, bool takeSpecs);
  // Finishes the open cell of a table: its content ends, and the cell goes
  // to the open row (and takes its columns), or is freed when it cannot.
  void AddCellToRow(TTableState& t);
  // Keeps the properties of the cell just pushed for the next cell.
  void KeepCellProps(const TProperties& props, bool plain);
  // Pops the stack to `depth`; then pushes back the entry that was at
  // `depth`, the row's last cell, when the cell about to open (the current
  // tag, `tag`) may take its properties as they are (else nullptr).
  TProperties* TakeLastCellProps(const std::string& tag, int depth, bool plain);
};
