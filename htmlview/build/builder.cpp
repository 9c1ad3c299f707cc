// The document builder: a recursive-descent reader over the tokenizer's
// symbols. Every element handler starts with its own symbol current and
// returns with the first symbol that is not its own current.

#include "htmlview/build/builder.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "htmlview/build/build_sections.h"
#include "htmlview/build/list_blocks.h"
#include "htmlview/build/table_columns.h"
#include "htmlview/objects/form_controls.h"
#include "htmlview/parse/charsets.h"
#include "htmlview/style/colors.h"
#include "htmlview/style/css_parser.h"
#include "htmlview/style/properties.h"
#include "htmlview/style/property_stack.h"
#include "htmlview/style/style_list.h"
#include "htmlview/tree/blocks.h"
#include "htmlview/tree/document.h"
#include "htmlview/tree/html_form.h"
#include "htmlview/tree/html_table.h"
#include "htmlview/tree/image_map.h"
#include "htmlview/tree/image_object.h"
#include "htmlview/tree/table_blocks.h"
#include "htmlview/tree/table_cells.h"
#include "htmlview/tree/text_section.h"
#include "htmlview/util/char_buffers.h"
#include "platform/diag/trace.h"
#include "platform/files/files.h"
#include "platform/text/case.h"
#include "platform/text/codepage.h"

namespace {

using SymSet = std::bitset<256>;

// Builds a symbol set once, while the program starts up. The bitset has 256 places and its set
// call throws for a position beyond them, so a symbol with a value of 256 or more could not be put
// in any of these sets.
SymSet Syms(std::initializer_list<THtmlSymbol> list) {
  SymSet s;
  for (THtmlSymbol sy : list) s.set(sy);
  return s;
}

// Phrase elements: start and end tags.
const SymSet kPhraseStart = Syms({BSy, ISy, EmSy, StrongSy, USy, CiteSy, VarSy, TTSy, CodeSy, KbdSy, SampSy, SSy,
                                  StrikeSy, SubSy, SupSy, BigSy, SmallSy, SpanSy, LabelSy});
// ParseInline turns an end symbol back into its start tag's name through EndTagNameOfSymbol, so a
// phrase element needs an entry in both lists: without the end entry its properties would stay on
// the stack after its end tag.
const SymSet kPhraseEnd = Syms({BEndSy, IEndSy, EmEndSy, StrongEndSy, UEndSy, CiteEndSy, VarEndSy, TTEndSy,
                                CodeEndSy, KbdEndSy, SampEndSy, SEndSy, StrikeEndSy, SubEndSy, SupEndSy, BigEndSy,
                                SmallEndSy, SpanEndSy, LabelEndSy});
// Made from the two sets above and used by the sets below. Objects of one source file are set up
// in the order they are written, so this line has to stay between them.
const SymSet kPhrase = kPhraseStart | kPhraseEnd;

// What the body loop hands to ParseInline.
const SymSet kBodyInline =
    kPhrase | Syms({BRSy, HeadingSy, HeadingEndSy, HRSy, PreSy, ImageSy, ASy, AEndSy, TextSy, TableSy, InputSy,
                    TextAreaSy, TextAreaEndSy, SelectSy, FontSy, FontEndSy, BaseFontSy, MapSy, PageSy, ScriptSy,
                    PanelSy, NoBrSy, NoBrEndSy, WbrSy});
// Content of a heading that goes to ParseInline.
const SymSet kHeadingInline =
    kPhrase | Syms({BRSy, HRSy, ImageSy, ASy, AEndSy, TextSy, InputSy, TextAreaSy, TextAreaEndSy, SelectSy, FontSy,
                    FontEndSy, BaseFontSy, ScriptSy, ScriptEndSy, PanelSy, NoBrSy, NoBrEndSy, WbrSy});
// Content of a paragraph (the unknown tag is skipped).
const SymSet kParagraphInline =
    kPhrase | Syms({BRSy, ImageSy, ASy, AEndSy, TextSy, InputSy, TextAreaSy, TextAreaEndSy, SelectSy, FontSy,
                    FontEndSy, BaseFontSy, MapSy, PageSy, ScriptSy, ScriptEndSy, PanelSy, NoBrSy, NoBrEndSy, WbrSy});
// Content of a list item that goes to ParseInline (TABLE goes on to the
// table builder).
const SymSet kItemInline =
    kPhrase | Syms({BRSy, HeadingSy, TableSy, ImageSy, ASy, AEndSy, TextSy, InputSy, TextAreaSy, TextAreaEndSy, SelectSy,
                    FontSy, FontEndSy, BaseFontSy, MapSy, PageSy, ScriptSy, ScriptEndSy, PanelSy, NoBrSy, NoBrEndSy,
                    WbrSy});
const SymSet kListStart = Syms({OLSy, ULSy, DirSy, MenuSy, DLSy});
// ParseList looks at this set right after the list's own start tag: any of these end tags there
// means the list is empty. The end of BLOCKQUOTE is in it because block quotes are read by
// ParseList too.
const SymSet kListEnd = Syms({OLEndSy, ULEndSy, DirEndSy, MenuEndSy, DLEndSy, BlockQuoteEndSy});
// Where the content of a table cell or caption ends.
const SymSet kCellEnd = Syms({TableEndSy, TDSy, TDEndSy, TRSy, TREndSy, THSy, THEndSy, CaptionSy, CaptionEndSy,
                              ColSy, ColGroupSy});

// The sizes in use, entry 0 for HTML size 1 up to entry 6 for size 7. ScaleFontSizes rewrites both
// tables and FontSizeOf reads them; until the first scaling they equal the constant tables below.
std::array<double, 7> gFontSizes{8, 10, 12, 14, 18, 24, 36};
std::array<double, 7> gPreFontSizes{7, 8, 10, 12, 15, 20, 30};
// The sizes that belong to a default size of 12, which is the entry for HTML size 3. Scaling
// starts from these constants and not from the current values, so calling it twice does not
// multiply the effect.
constexpr std::array<double, 7> kFontSizes{8, 10, 12, 14, 18, 24, 36};
constexpr std::array<double, 7> kPreFontSizes{7, 8, 10, 12, 15, 20, 30};

// The property stack: entry 0 the root, each further entry one open element
// (its TagName the key).
class TPropStack : public TPropertyStack {
 public:
  int Count() const override { return static_cast<int>(Entries.size()); }
  // There is no range check: the index must lie between 0 and Count() - 1.
  TProperties* At(int index) const override { return Entries[static_cast<std::size_t>(index)].get(); }
  // The vector holds pointers, so a TProperties stays at its address when the vector grows or
  // entries shift. Callers rely on this: they keep the reference a push returned while further
  // entries come and go above it.
  TProperties* Insert(int index, std::unique_ptr<TProperties> props) override {
    return Entries.insert(Entries.begin() + index, std::move(props))->get();
  }
  // A removed entry is kept for the next push: one element's property set is
  // large, and allocating it anew for every element costs more than the cascade.
  void Remove(int index) override {
    // The removed object lives on in Spare and is handed out again by NewChildEntry. A reference
    // kept past the removal therefore still points at an object, but soon at the properties of
    // another element.
    Spare.push_back(std::move(Entries[static_cast<std::size_t>(index)]));
    Entries.erase(Entries.begin() + index);
  }
  // Takes the most recently removed entry first. It still carries the values of its former
  // element, so ResetAsChildOf has to run before anyone sees it; only with no spare at hand is a
  // new object made by the base class.
  std::unique_ptr<TProperties> NewChildEntry(const TProperties& parent) override {
    if (Spare.empty()) return TPropertyStack::NewChildEntry(parent);
    std::unique_ptr<TProperties> entry = std::move(Spare.back());
    Spare.pop_back();
    entry->ResetAsChildOf(parent);
    return entry;
  }
  // Frees the spares as well, so the memory kept for reuse does not outlast the parse that needed
  // it.
  void Clear() {
    Entries.clear();
    Spare.clear();
  }

  // Ordered from the outside in: the root at 0, the innermost open element last. The position is
  // the nesting depth, which is why callers can save Count() and later go back to it with PopTo.
  std::vector<std::unique_ptr<TProperties>> Entries;
  std::vector<std::unique_ptr<TProperties>> Spare;
};

// The tokenizer hands a TEXTAREA's content to its control line by line.
class TTextAreaFill : public TTextAreaContent {
 public:
  // The cast gives null when the control is not a text area. Both methods below then do nothing,
  // and the tokenizer can still read the content through to its end.
  explicit TTextAreaFill(TFormControlObj* control) : Control(dynamic_cast<TTextAreaFormControlObj*>(control)) {}
  void AppendText(const std::string& text) override {
    if (Control) Control->AppendText(text);
  }
  void ResetValue() override {
    if (Control) Control->ResetValue();
  }

 private:
  TTextAreaFormControlObj* Control;
};

// The characters after a STYLE start tag, read through the tokenizer (line
// ends folded, comments recognised by the sheet reader, no symbols made).
class TTokenizerStyleSource : public TStyleSource {
 public:
  explicit TTokenizerStyleSource(TParserContext& p) : P(p) {}
  // Advances first and returns the character it arrived at. The character that is current when the
  // sheet reader starts is therefore not delivered here; ParseStyle passes it in separately.
  char Next() override {
    P.NextSourceChar();
    return static_cast<char>(P.Ch);
  }
  // Looks ahead without moving. Zero asks the tokenizer for its next character; larger distances
  // read the document text directly, counted from DocPos, and give 0 past the end. While the
  // characters come from another source than the document, that text is not the right one, so a
  // blank is returned.
  char Peek(std::size_t ahead) override {
    if (ahead == 0) return static_cast<char>(P.PeekSourceChar());
    if (P.SourceKind != TSourceKind::Document) return ' ';
    const std::size_t pos = P.DocPos + ahead;
    return pos < P.DocEnd ? P.DocText[pos] : 0;
  }

 private:
  TParserContext& P;
};

// The one builder object. The tokenizer and the text runs call back into it through its three base
// classes, and all handlers share Stack, CurrentCell and Section. A typical container handler
// appends the open section, pushes its properties, saves CurrentCell, enters a block, reads its
// content up to a set of stop symbols, appends the last section, pops its properties and restores
// CurrentCell. Keep that order: a section must go into the cell it was opened for, and its text
// must be added while its own element is still on the stack.
class THtmlBuilder : public TParserProperties, public TParserDocument, public TTextBuildContext {
 public:
  TParserContext& P = SharedParserContext();
  TPropStack Stack;
  // Not owned. Set by InitParser and null again after CleanUp, so the callbacks that can come
  // outside a parse test it first.
  TSectionList* Doc = nullptr;
  // The cell that takes the next finished section or block. Not owned; a handler that changes it
  // puts the old value back. Inside a table it is null between cells, and nothing may be appended
  // then.
  TCellBasic* CurrentCell = nullptr;
  // The open text run, owned here until AppendSection hands it to CurrentCell. It is null after
  // most block boundaries, and the next text or object opens a new one.
  std::unique_ptr<TSection> Section;
  TBodyBlock* Body = nullptr;
  // The target of the open link. The sections get a pointer to this member, so it is changed in
  // place and not replaced by another object.
  TUrlTarget LinkTarget;
  bool InLink = false;
  bool NoBreakOn = false;
  // Depth of OL, UL, DIR and MENU lists, given to each list item. Table cells start again at 0,
  // and ParseTable restores the outer value at its end.
  int ListLevel = 0;
  int TableNest = 0;
  ThtmlForm* CurrentForm = nullptr;  // the open FORM's form; controls outside one make their own
  // What a relative FONT size is added to: 3 at the start of a page, changed by BASEFONT.
  int BaseFontSize = 3;
  // Block containers now open, compared with kMaxOpenBlocks by CanOpenBlock. Handlers call each
  // other recursively, so this count also bounds the depth of the call stack; every increment
  // needs its decrement on each normal way out.
  int OpenBlocks = 0;
  bool BodySeen = false;
  // Emptied by InitParser and left alone by CleanUp, so that LastParseResults can hand out the
  // title and base after the parse has ended.
  TParseResults Results;
  TLinkType OnLink;
  TMetaType OnMeta;
  TSoundType OnSound;
  // May be null; the handlers test it and fall back to built-in defaults.
  TBuildHost* Host = nullptr;
  void* Sender = nullptr;

  // --- the tokenizer's view ------------------------------------------------
  unsigned CurrentCodePage() const override {
    // The encoding follows the innermost open element, so a FONT with a charset changes how the
    // text inside it is read. With an empty stack, as between parses, the ANSI code page is the
    // answer.
    const TProperties* top = Stack.Top();
    return top ? static_cast<unsigned>(top->CodePage) : platform::text::kCodePageAnsi;
  }
  void SwitchRootToUtf8() override {
    // Changes the root entry alone; entries already above it are not worked out again. It
    // therefore has to come before the body is made, as it does when InitParser loads the
    // document.
    if (Stack.Count() > 0) Stack.At(0)->AssignUTF8();
  }
  void SetRootCharset(int charset) override {
    if (Stack.Count() > 0) Stack.At(0)->SetCharset(static_cast<std::uint8_t>(charset));
  }
  bool DocumentLoaded() const override { return Doc && Doc->Viewer; }
  int ProgressBase() const override { return Doc ? Doc->ProgressBase : 0; }
  void ProgressStep(int percent) override {
    if (Doc && Doc->Viewer) Doc->Viewer->LayoutProgress(percent);
  }
  void AddTextAnchor(const std::string& name, int sourceIndex) override {
    if (Doc) Doc->IDs.AddTextAnchor(name, sourceIndex);
  }

  // --- the text run's view -------------------------------------------------
  TProperties& CurrentProps() override { return *Stack.Top(); }
  bool NoBreak() const override { return NoBreakOn; }
  // The text run asks for a temporary SMALL entry while it adds characters. It has no class, id or
  // style of its own, and each call needs a matching PopSmall, which returns the properties that
  // are then in force.
  TProperties& PushSmall() override { return PushElementProps("small", "", "", nullptr, "", ""); }
  TProperties& PopSmall() override {
    PopElementPropsTo("small");
    return *Stack.Top();
  }

  // --- property stack ------------------------------------------------------
  TProperties& PushElementProps(const std::string& tag, const std::string& cls, const std::string& id,
                                std::shared_ptr<TProperties> inlineStyle, const std::string& title,
                                const std::string& pseudo) {
    // The entry is put on the stack before its styles are combined, because CombineStyles gets the
    // stack and the entry's index and so can see the elements around it. The returned reference
    // holds until this entry is popped.
    TProperties* p = Stack.Insert(Stack.Count(), Stack.NewChildEntry(*Stack.Top()));
    CombineStyles(*p, Doc->Styles.get(), &Stack, Stack.TopIndex(), tag, cls, id, pseudo, title,
                  std::move(inlineStyle));
    return *p;
  }
  // Pushes an element with the class, id, style and title of the current tag.
  TProperties& PushTag(const std::string& tag, const std::string& pseudo = "") {
    TAttributeList& a = P.Attributes;
    // StyleProps has to be asked first: Prop is used only when it reports that the tag has a STYLE
    // attribute.
    std::shared_ptr<TProperties> style = a.StyleProps() ? a.Prop : nullptr;
    const std::string cls = a.ClassValue();
    const std::string id = a.IdValue();
    return PushElementProps(tag, cls, id, std::move(style), a.TitleValue(), pseudo);
  }
  void PopElementProps() {
    // The root at index 0 stays, so Top() has an entry to return for as long as the parse runs.
    if (Stack.Count() > 1) Stack.Remove(Stack.TopIndex());
  }
  // Takes out one entry, the nearest to the top with this tag name, and leaves the entries above
  // it in place. For root, b, i and an end tag of B, the entry at 1 goes, i moves down to 1 and is
  // worked out again from the root. Without a match nothing happens, so a stray end tag does no
  // harm. The search stops above index 0, which keeps the root.
  void PopElementPropsTo(const std::string& name) {
    for (int i = Stack.TopIndex(); i >= 1; --i) {
      TProperties* entry = Stack.At(i);
      if (entry->TagName != name) continue;
      // The end of an inline border is recorded while the entry can still be read; after Remove it
      // may be reused for another element.
      if (entry->HasInlineBorder()) Doc->RecordInlineBorder(P.SourceIndex, *entry, false);
      Stack.Remove(i);
      // Entries above a badly nested end tag follow their new parent.
      for (int j = i; j <= Stack.TopIndex(); ++j)
        Stack.At(j)->UpdateFromParent(*Stack.At(j - 1), Doc->Styles.get(), &Stack, j);
      return;
    }
  }
  // Pops everything down to `depth` entries.
  void PopTo(int depth) {
    while (Stack.Count() > std::max(depth, 1)) PopElementProps();
  }
  // Marks where an inline border begins. PopElementPropsTo records the matching end with the flag
  // false, so an element started here should be ended there and not by PopElementProps, which
  // records nothing.
  void StartInlineBox(TProperties& props) {
    props.TakeBackgroundColor();
    if (props.HasInlineBorder()) Doc->RecordInlineBorder(P.SourceIndex, props, true);
  }

  // --- sections and blocks ---------------------------------------------------
  void OpenSection(bool textIndent, bool withAttributes = false) {
    // Replaces whatever Section holds, so callers append or drop an open section first; otherwise
    // its text would be destroyed. The new run belongs to the current cell and starts with the top
    // properties, hence after the push and after the cell has been entered. With attributes, it
    // must come before the next symbol is read.
    Section = std::make_unique<TSection>(Doc, textIndent, CurrentCell, &LinkTarget, *Stack.Top(),
                                         withAttributes ? &P.Attributes : nullptr);
  }
  void OpenPreSection(bool textIndent) {
    Section = std::make_unique<TPreFormated>(Doc, textIndent, CurrentCell, &LinkTarget, *Stack.Top(), nullptr);
  }
  void AppendSection() {
    // Does nothing without an open section, so handlers call it freely at every boundary. With
    // one, CurrentCell must not be null.
    if (Section) CurrentCell->AddSection(std::move(Section));
  }
  // Drops the open section: it leaves every registry first.
  void DropSection() {
    if (!Section) return;
    Section->Unregister();
    Section.reset();
  }
  void SwitchFont() {
    // Called after each push or pop inside a run so that the following characters take the new top
    // properties. Without an open run nothing is needed: OpenSection starts from the top entry
    // anyway.
    if (Section) Section->SwitchFont(*Stack.Top());
  }
  // A new block with the current tag's attributes and the top properties,
  // appended to the current cell; its cell becomes current.
  TBlock* EnterBlock(std::unique_ptr<TBlock> block) {
    // The raw pointer is taken before the block moves into its parent cell, which owns it from
    // then on. The caller has to save CurrentCell beforehand, since the way back is not kept here.
    TBlock* b = block.get();
    CurrentCell->AddSection(std::move(block));
    CurrentCell = b->Content.get();
    return b;
  }
  // Reads the attributes of the current tag, so it must run before NextSymbol. Headings and
  // paragraphs read ahead first and therefore pass a block made from saved attributes to the other
  // overload.
  TBlock* EnterBlock() { return EnterBlock(std::make_unique<TBlock>(Doc, &P.Attributes, CurrentCell, *Stack.Top())); }
  // Whether one more block container may open; deeper ones read as unknown tags.
  bool CanOpenBlock() const { return OpenBlocks < kMaxOpenBlocks; }
  // The last-block margin rule: the gap below the last block of a container
  // moves to the container.
  void LastBlockMargin(TCellBasic& cell, TBlock* container) {
    // With a null container, as for list items and table cells, the trailing gap is dropped and
    // given to nobody. The call must come while the cell in question is still at hand, before
    // CurrentCell goes back to the owner.
    if (cell.DropLastParaSpace() && container) {
      container->Box[StyleProp::MarginBottom] = 14;
      container->BottomIsParaSpace = true;
    }
  }

  // --- set-up and entry points ------------------------------------------------
  // The character set of a charset name chooses the fonts; the text is read
  // in the encoding the name gives (the character set's code page, unless
  // the name is of another encoding).
  static void SetNamedCharset(TProperties& props, int charset, std::string_view name) {
    // The order matters: SetCharset brings the character set's own code page, and the encoding
    // found from the name then replaces it. The other way round the name's encoding would be lost.
    props.SetCharset(static_cast<std::uint8_t>(charset));
    unsigned codePage = 0;
    if (EncodingCodePageFromName(name, codePage)) props.CodePage = static_cast<std::int32_t>(codePage);
  }

  // A charset name from a META element (or the head's, read ahead); UTF-8
  // when no charset is found but the name holds "utf-8".
  bool ApplyCharsetName(TProperties& props, const std::string& name) {
    int charset = 0;
    // First the tokenizer tries to find a charset in the name, then the plain search for "utf-8"
    // below gets its turn. On false the properties are as they were.
    if (P.ApplyCharsetName(name, charset)) {
      SetNamedCharset(props, charset, name);
      return true;
    }
    if (platform::text::AsciiLowerCase(name).find("utf-8") == std::string::npos) return false;
    props.AssignUTF8();
    return true;
  }

  // The charset the page's head names, read before anything else: a TITLE
  // ahead of the META is then read in it too. A page with a UTF-8 signature
  // or in ISO-2022-JP has its encoding already.
  void ApplyHeadCharset() {
    if (P.DocStart != 0 || P.ConvertedToShiftJis || Stack.Count() == 0) return;
    if (std::optional<std::string> name = FindHeadCharset(P.DocText)) ApplyCharsetName(*Stack.At(0), *name);
  }

  // `html`: the page is HTML, whose head may name its charset.
  void InitParser(TSectionList& document, const TIncludeType& include, std::string text, bool html) {
    // Brings the tokenizer and all shared state to the start of a page. The callbacks and the root
    // entry must be in place before LoadDocument, because a signature found there calls
    // SwitchRootToUtf8, which does nothing on an empty stack. The body comes after the head's
    // charset is applied, since it is built from the root's properties.
    P.ResetForParse();
    P.SourceKind = TSourceKind::Document;
    Doc = &document;
    CurrentCell = &document;
    P.CallingObject = Sender;
    P.IncludeHandler = include;
    P.Properties = this;
    P.Document = this;
    Stack.Clear();
    auto root = std::make_unique<TProperties>();
    root->CopyDefaultProps(*document.Styles->DefaultProps);
    Stack.Insert(0, std::move(root));
    // Cleared before LoadDocument and not after it, because loading may set it; ApplyHeadCharset
    // and RunHtml both read it afterwards.
    P.ConvertedToShiftJis = false;
    // The page's signature or escapes may switch the root entry's charset
    // before the body is made from it.
    P.LoadDocument(std::move(text));
    if (html) ApplyHeadCharset();
    Section.reset();
    P.Attributes.Clear();
    // A body without attributes, so that content has a place to go even if the page has no BODY
    // tag. The first BODY tag may replace it through ReplaceBody.
    auto body = std::make_unique<TBodyBlock>(Doc, nullptr, Doc, *Stack.Top());
    Body = body.get();
    Doc->AddSection(std::move(body));
    CurrentCell = Body->Content.get();
    LinkTarget.ResetLink();
    InLink = false;
    BaseFontSize = 3;
    Results = {};
    CurrentForm = nullptr;
    // The first section is opened only now, when CurrentCell is the body's cell and the link
    // target is reset.
    OpenSection(true);
    P.SourceIndex = -1;
    P.InScript = false;
    NoBreakOn = false;
    P.InComment = false;
    P.PreScan = false;
    ListLevel = 0;
    TableNest = 0;
    OpenBlocks = 0;
    BodySeen = false;
  }

  // Runs from a destructor at the end of both parses, also when an exception is on its way. The
  // open section is appended first so that its text is kept; this needs CurrentCell, which can be
  // null if a table was left between cells, and the section is then simply freed. The pointers to
  // the document go last.
  void CleanUp() {
    P.Attributes.Clear();
    if (Section && CurrentCell) AppendSection();
    Section.reset();
    Stack.Clear();
    LinkTarget.ResetLink();
    P.ClearSource();
    P.Properties = nullptr;
    P.Document = nullptr;
    P.IncludeHandler = nullptr;
    Doc = nullptr;
    CurrentCell = nullptr;
    CurrentForm = nullptr;
    Body = nullptr;
    OnLink = nullptr;
    OnMeta = nullptr;
    OnSound = nullptr;
  }

  // Reads the page twice: a first pass over the symbols counts links, a second builds the
  // document. The session object is declared before the clean-up object, and locals are destroyed
  // in reverse, so the clean-up still runs inside the session.
  void RunHtml(std::string text, TSectionList& document, const TLinkType& onLink, const TMetaType& onMeta,
               const TSoundType& onSound, const TIncludeType& onInclude) {
    TParseSession session(P);
    struct TCleanUp {
      THtmlBuilder& B;
      ~TCleanUp() { B.CleanUp(); }
    } cleanUp{*this};
    OnLink = nullptr;
    OnMeta = nullptr;
    OnSound = nullptr;
    // The include handler is left null here and set for the second pass, and the three events are
    // null as well, so the host hears nothing from the first pass.
    InitParser(document, nullptr, std::move(text), true);
    // Pre-scan: count the links with HREF.
    P.PreScan = true;
    try {
      // The loop goes on while the count is at most 400 and so stops at link 401. A page with
      // exactly 400 links keeps its tab stops; with 401 or more they are switched off, and the
      // rest of the page need not be scanned.
      int links = 0;
      P.NextChar();
      P.NextSymbol();
      while (P.Sy != EofSy && links <= 400) {
        if (P.Sy == ASy && P.Attributes.FindAttribute(HrefSy)) ++links;
        P.NextSymbol();
      }
      Doc->NoLinkTabStops = links > 400;
    } catch (...) {
      // An error in the counting pass costs only the count: the text is restarted below and the
      // page is built all the same.
      platform::diag::TraceCaught("link count of the page not taken");
    }
    // Whether the text was converted was settled when it was loaded, and the second pass reads
    // that same loaded text. The flag is therefore carried across the reset.
    const bool converted = P.ConvertedToShiftJis;
    P.ResetForParse();
    P.RestartDocument();
    P.ConvertedToShiftJis = converted;
    P.PreScan = false;
    OnLink = onLink;
    OnMeta = onMeta;
    OnSound = onSound;
    P.IncludeHandler = onInclude;
    try {
      P.NextChar();
      P.NextSymbol();
      // With an empty stop set the body loop runs to the end of the text.
      ParseBody({});
    } catch (const EParseRefused&) {
      // Passed on so that the caller learns of the refusal. This handler has to stand before the
      // general one, which would otherwise swallow it.
      throw;
    } catch (const std::exception&) {
      // A page the reader cannot go on with keeps what was built.
    }
  }

  // Plain text has no markup: the loop takes characters and asks for no symbols, so "<" and "&"
  // appear as they are. Each line becomes a preformatted section of its own, inside one PRE entry.
  void RunText(std::string text, TSectionList& document) {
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
    // Turns the bytes collected so far into characters and adds them with their source positions.
    // It needs an open section, which is given because each AppendSection in the loop is followed
    // at once by a new section.
    auto flush = [&] {
      chars.Clear();
      chars.AddCollection(line, codePage);
      for (int i = 0; i < chars.Count(); ++i) Section->AppendChar(chars.CharAt(i), chars.IndexAt(i), *this);
      line.Clear();
    };
    while (true) {
      const unsigned char c = P.Ch;
      if (c == 0) break;
      // The section is appended even when the line was empty, which is how blank lines keep their
      // height in the list of sections.
      if (c == '\r') {
        flush();
        AppendSection();
        OpenPreSection(false);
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

  // --- the body loop ----------------------------------------------------------
  void ParseBody(const SymSet& term) {
    // Reads until a symbol of `term` or the end of the text. The stop symbol stays current for the
    // caller, who decides whether to consume it. The test comes before the dispatch, so a symbol
    // in `term` wins over its own handler: that is how FORM inside FORM ends the outer one. Every
    // branch has to move past at least one symbol, or the loop would not end.
    while (P.Sy != EofSy) {
      if (term.test(P.Sy)) return;
      const THtmlSymbol sy = P.Sy;
      if (kBodyInline.test(sy)) {
        ParseInline();
        continue;
      }
      switch (sy) {
        case TitleSy: ParseTitle(); break;
        case BodySy:
          // Only the first BODY tag counts, and only before anything was placed.
          if (!BodySeen && Body && Body->Content->Count() == 0 && TableNest == 0) ReplaceBody();
          BodySeen = true;
          P.NextSymbol();
          break;
        case PSy: ParseParagraph(term); break;
        case BaseSy: ParseBase(); break;
        case OLSy: case ULSy: case DirSy: case MenuSy: case DLSy:
          // ParseList leaves its end tag current. It is consumed here unless a surrounding element
          // waits for it. On false the list's start tag was already skipped, and consuming another
          // symbol would lose content.
          if (ParseList(sy, term) && !term.test(P.Sy)) P.NextSymbol();
          break;
        // An item outside any list has a list kind of its own, for which a P ends the item.
        case LISy: ParseListItem(LiAloneSy, LISy, 1, term, false, '1'); break;
        case DDSy: case DTSy: ParseListItem(DLSy, sy, 1, term, false, '1'); break;
        case AddressSy: case BlockQuoteSy: case CenterSy: case FormSy: case DivSy:
          ParseBlockContainer(sy, term);
          break;
        case LinkSy: ParseLink(); break;
        case FormEndSy:
          // Reached when the surrounding stop set does not hold the end of FORM, for example in a
          // table cell, whose content is read with kCellEnd alone. Controls that follow no longer
          // join the form, while the form's block stays open until its own reader returns.
          CurrentForm = nullptr;
          P.NextSymbol();
          break;
        case BgSoundSy: ParseBgSound(); break;
        case MetaSy: ParseMeta(); break;
        case StyleSy: ParseStyle(); break;
        default: P.NextSymbol(); break;
      }
    }
    P.NextSymbol();
  }

  // --- the head ------------------------------------------------------------------
  void ParseTitle() {
    // A later TITLE replaces an earlier one. The loop ends at the first symbol that is not text,
    // usually the end tag, which the body loop then passes over.
    Results.Title.clear();
    P.NextSymbol();
    while (P.Sy == TextSy) {
      Results.Title += platform::text::WideToMultiByte(platform::text::kCodePageAnsi, P.Token.WideText());
      P.NextSymbol();
    }
  }

  void ParseBase() {
    for (const auto& a : P.Attributes) {
      if (a->Which == HrefSy) Results.Base = a->Text;
      else if (a->Which == TargetSy) Results.BaseTarget = a->Text;
    }
    P.NextSymbol();
  }

  // A missing attribute and an empty one look the same to the callers.
  std::string AttributeText(THtmlSymbol which) const {
    const TAttribute* a = P.Attributes.FindAttribute(which);
    return a ? a->Text : std::string();
  }

  // The charset goes to the top entry, so it governs the text read from here on and the elements
  // pushed later. It is applied before the event and before NextSymbol, so the very next text is
  // already read in it.
  void ParseMeta() {
    const std::string httpEq = AttributeText(HttpEqSy);
    const std::string name = AttributeText(NameSy);
    const std::string content = AttributeText(ContentSy);
    if (Host && platform::text::AsciiLowerCase(httpEq) == "content-type") {
      ApplyCharsetName(*Stack.Top(), content);
    }
    if (OnMeta) OnMeta(Sender, httpEq, name, content);
    P.NextSymbol();
  }

  // The event comes after the sheet was read, whether or not that worked. It reports the expanded
  // file name if ReadLinkedSheet got as far as making one, and the HREF as written otherwise.
  void ParseLink() {
    const std::string href = AttributeText(HrefSy);
    const std::string rel = AttributeText(RelSy);
    const std::string rev = AttributeText(RevSy);
    std::string shown = href;
    if (platform::text::AsciiLowerCase(rel) == "stylesheet" && !href.empty()) ReadLinkedSheet(href, shown);
    if (OnLink) OnLink(Sender, rel, rev, shown);
    P.NextSymbol();
  }

  // Reads a linked style sheet into the document's styles; a sheet that
  // cannot be had changes nothing. A name of another machine's share is
  // never opened.
  void ReadLinkedSheet(const std::string& href, std::string& shown) {
    if (!Host) return;
    try {
      std::string bytes;
      std::string base;
      // The host is asked for the bytes first. If it supplies them, no file is opened and `base`
      // stays empty.
      bool have = Host->StreamRequest && Host->StreamRequest(href, bytes);
      if (!have) {
        const std::string name = Host->ExpandName ? Host->ExpandName(href) : href;
        shown = name;
        // Two leading separators of either kind mark a share. Both the HREF and the expanded name
        // are tested, because the expansion can turn a harmless-looking name into such a one.
        auto isShare = [](const std::string& n) {
          return n.size() >= 2 && (n[0] == '\\' || n[0] == '/') && (n[1] == '\\' || n[1] == '/');
        };
        if (isShare(href) || isShare(name)) return;
        // The folder part, with its separator, is handed to the sheet reader as the base:
        // "pages/css/main.css" gives "pages/css/", and a bare "main.css" gives an empty string.
        const std::size_t slash = name.find_last_of("/\\");
        base = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
        auto content = platform::files::ReadWholeFile(name, platform::files::TNameKind::Page);
        if (!content) return;
        bytes = std::move(*content);
      }
      if (bytes.empty()) return;
      std::string sheet;
      sheet.reserve(bytes.size() + bytes.size() / 16);
      // Makes every line end a CR LF pair, whichever of the three forms the file uses. At a CR the
      // pair is written and a following LF is skipped, so "a\r\nb" does not grow a second line
      // end; a lone CR or LF becomes the pair.
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
          sheet += "\r\n";
          if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else if (c == '\n') {
          sheet += "\r\n";
        } else {
          sheet += c;
        }
      }
      TTextStyleSource source(sheet);
      char ch = ' ';
      ParseStyleSheet(*Doc->Styles, ch, source, base);
    } catch (const std::exception&) {
      // An unreadable sheet is ignored.
      platform::diag::TraceCaught("style sheet ignored");
    }
  }

  void ParseBgSound() {
    const TAttribute* src = P.Attributes.FindAttribute(SrcSy);
    if (OnSound && src) {
      const TAttribute* loop = P.Attributes.FindAttribute(LoopSy);
      // Without a LOOP attribute the sound is asked for once.
      OnSound(Sender, src->Text, loop ? loop->Value : 1, false);
    }
    P.NextSymbol();
  }

  // Lends the tokenizer's characters to the sheet reader. `ch` goes in as the character after the
  // STYLE tag and comes back as the one where the reader stopped, normally the start of the end
  // tag. It is put back as the current character, in both its plain and its upper-case form,
  // before NextSymbol goes on from there.
  void ParseStyle() {
    TTokenizerStyleSource source(P);
    char ch = static_cast<char>(P.Ch);
    ParseStyleSheet(*Doc->Styles, ch, source, "");
    const unsigned char c = static_cast<unsigned char>(ch);
    // The sheet ran to the end of the text. There is no character to go on with, so the end symbol
    // is set by hand and NextSymbol is not called.
    if (c == 0 || c == static_cast<unsigned char>(StyleSheetEnd)) {
      P.Ch = P.UCh = 0;
      P.Sy = EofSy;
      return;
    }
    P.Ch = c;
    P.UCh = platform::text::AsciiUpper(static_cast<char>(c));
    P.NextSymbol();
  }

  // Throws away the empty provisional body and builds one with the tag's attributes. The
  // registered controls and panels and the open section go first, as they belong to the old body.
  // The entry pushed here is not popped by any end tag: it stays under the rest of the page as the
  // parent of all further properties.
  void ReplaceBody() {
    Doc->FormControls.clear();
    Doc->Panels.clear();
    DropSection();
    TProperties& props = PushTag("body");
    int marginWidth = Host ? Host->MarginWidth : 10;
    int marginHeight = Host ? Host->MarginHeight : 5;
    auto color = [&](const TAttribute& a, std::int32_t& c) { return ParseColor(a.Text, false, c); };
    for (const auto& a : P.Attributes) {
      std::int32_t c = 0;
      switch (a->Which) {
        case TextSy:
          if (color(*a, c)) props.AssignFromAttribute(TPropValue{c | PaletteRelative}, StyleProp::Color);
          break;
        case BGColorSy:
          if (color(*a, c)) props.AssignFromAttribute(TPropValue{c | PaletteRelative}, StyleProp::BackgroundColor);
          break;
        case BackgroundSy:
          props.AssignFromAttribute(TPropValue{"url(" + a->Text + ")"}, StyleProp::BackgroundImage);
          break;
        case LinkSy:
          // Link colours go into the document's style rules and not into the body's properties, so
          // anchors pushed later with the matching pseudo class pick them up.
          if (color(*a, c)) Doc->Styles->SetLinkColor("link", c);
          break;
        case VLinkSy:
          if (color(*a, c)) Doc->Styles->SetLinkColor("visited", c);
          break;
        case OLinkSy:
          if (color(*a, c)) {
            Doc->Styles->SetLinkColor("hover", c);
            Doc->LinksActive = true;
          }
          break;
        // Held between 0 and 200, so a value of 500 becomes 200 and -5 becomes 0. If both
        // attributes are present, the later one counts. The result is used for the left and the
        // right margin alike.
        case MarginWidthSy: case LeftMarginSy: marginWidth = std::clamp(a->Value, 0, 200); break;
        case MarginHeightSy: case TopMarginSy: marginHeight = std::clamp(a->Value, 0, 200); break;
        case BGPropertiesSy:
          if (platform::text::AsciiLowerCase(a->Text) == "fixed")
            props.AssignFromAttribute(TPropValue{std::string("fixed")}, StyleProp::BackgroundAttachment);
          break;
        default: break;
      }
    }
    props.AssignFromAttribute(TPropValue{std::int32_t{marginWidth}}, StyleProp::MarginLeft);
    props.AssignFromAttribute(TPropValue{std::int32_t{marginWidth}}, StyleProp::MarginRight);
    props.AssignFromAttribute(TPropValue{std::int32_t{marginHeight}}, StyleProp::MarginTop);
    props.AssignFromAttribute(TPropValue{std::int32_t{marginHeight}}, StyleProp::MarginBottom);
    // Body and CurrentCell still point into the old body here, and once it is destroyed neither
    // may be used until they are set anew below. `props` lives on the property stack and is not
    // touched by this.
    const int index = Doc->IndexOf(Body);
    if (index >= 0) Doc->Extract(static_cast<std::size_t>(index)).reset();
    auto body = std::make_unique<TBodyBlock>(Doc, &P.Attributes, Doc, props);
    Body = body.get();
    Doc->AddSection(std::move(body));
    CurrentCell = Body->Content.get();
    OpenSection(true);
  }

  // --- text-level elements ----------------------------------------------------------
  void ParseInline() {
    // Handles one symbol, or one whole element such as a table, and leaves the next symbol
    // current. The property stack has a limit: past it a start tag adds no entry and its content
    // is shown in the surrounding style.
    const THtmlSymbol sy = P.Sy;
    if (kPhraseStart.test(sy)) {
      if (Stack.Count() < kMaxPropertyEntries) {
        // For these four the run is opened before the push, so that it starts with the surrounding
        // font and the smaller, larger or shifted one is a change within it.
        if ((sy == SubSy || sy == SupSy || sy == BigSy || sy == SmallSy) && !Section) OpenSection(false);
        StartInlineBox(PushTag(TagNameOfSymbol(sy)));
        SwitchFont();
      }
      P.NextSymbol();
      return;
    }
    if (kPhraseEnd.test(sy)) {
      PopElementPropsTo(EndTagNameOfSymbol(sy));
      SwitchFont();
      P.NextSymbol();
      return;
    }
    switch (sy) {
      case BRSy: ParseLineBreak({}); break;
      case HeadingSy: ParseHeading(); break;
      case HRSy: ParseRule(); break;
      case PreSy: ParsePreformatted(); break;
      case ASy: ParseAnchor(); break;
      case AEndSy:
        EndLink();
        P.NextSymbol();
        break;
      // A lone blank does not open a section, otherwise the white space between two block tags
      // would put an empty line on the page. Within an open run it is added like other text.
      case TextSy:
        if (Section) {
          Section->AddTokenText(P.Token, *this);
        } else if (P.Token.Count() > 1 || (P.Token.Count() == 1 && P.Token.CharAt(0) != u' ')) {
          OpenSection(false);
          Section->AddTokenText(P.Token, *this);
        }
        P.NextSymbol();
        break;
      case ImageSy:
        ParseImage(false);
        P.NextSymbol();
        break;
      case InputSy: case TextAreaSy:
        ParseFormControl(sy, false);
        P.NextSymbol();
        break;
      case SelectSy:
        // The options end at the symbol that stops them; only an end SELECT
        // is consumed.
        ParseFormControl(sy, false);
        if (P.Sy == SelectEndSy) P.NextSymbol();
        break;
      case FontSy: case BaseFontSy:
        if (Stack.Count() < kMaxPropertyEntries) {
          ParseFontTag(sy, false);
          SwitchFont();
        }
        P.NextSymbol();
        break;
      case FontEndSy:
        PopElementPropsTo("font");
        SwitchFont();
        P.NextSymbol();
        break;
      case MapSy: ParseMap(); break;
      case PageSy:
        // The text so far is closed first, so the page break stands between it and whatever
        // follows.
        AppendSection();
        CurrentCell->AddSection(std::make_unique<TPage>(Doc));
        P.NextSymbol();
        break;
      case ScriptSy:
        P.ParseScript(Host ? Host->OnScript : TScriptEvent());
        P.NextSymbol();
        break;
      case NoBrSy: NoBreakOn = true; P.NextSymbol(); break;
      case NoBrEndSy: NoBreakOn = false; P.NextSymbol(); break;
      case WbrSy:
        // Within NOBR the text run asks NoBreak() as it takes a character. The flag is lowered for
        // this one blank, which thereby becomes a place where the line may break, and raised again
        // at once. Outside NOBR the tag does nothing.
        if (NoBreakOn && Section) {
          NoBreakOn = false;
          Section->AppendChar(u' ', P.TagIndex, *this);
          NoBreakOn = true;
        }
        P.NextSymbol();
        break;
      case TableSy: ParseTable(); break;
      case PanelSy:
        ParsePanel(false);
        P.NextSymbol();
        break;
      default: P.NextSymbol(); break;
    }
  }

  void ParseLineBreak(const SymSet& term) {
    if (term.test(BRSy)) return;
    // With CLEAR no line-break character is added: the run just ends, and the new section is given
    // the tag's attributes. Otherwise the break character closes the current run. Both ways leave
    // an empty section open, made before NextSymbol because it reads the BR tag's attributes.
    if (P.Attributes.FindAttribute(ClearSy)) {
      AppendSection();
    } else {
      if (!Section) OpenSection(false, true);
      Section->AppendChar(text_chars::kLineBreak, P.TagIndex, *this);
      AppendSection();
    }
    OpenSection(false, true);
    P.NextSymbol();
  }

  void ParseFontTag(THtmlSymbol sy, bool insidePre) {
    int size = -1;
    std::int32_t color = 0;
    bool hasColor = false;
    std::string face;
    int charset = -1;
    std::string charsetName;
    for (const auto& a : P.Attributes) {
      switch (a->Which) {
        case SizeSy: {
          int n = a->Value;
          // A sign followed by something makes the size relative. With a base of 3, "+2" gives 5
          // and "-1" gives 2; "+9" gives 12, which the clamp below brings down to 7.
          if (a->Text.size() > 1 && (a->Text[0] == '+' || a->Text[0] == '-')) n += BaseFontSize;
          size = std::clamp(n, 1, 7);
          if (sy == BaseFontSy) BaseFontSize = size;
          break;
        }
        case ColorSy: hasColor = ParseColor(a->Text, false, color) || hasColor; break;
        case FaceSy:
          if (sy == FontSy && !a->Text.empty()) face = a->Text;
          break;
        case CharSetSy: {
          int cs = 0;
          if (CharsetFromName(a->Text, cs)) {
            charset = cs;
            charsetName = a->Text;
          }
          break;
        }
        default: break;
      }
    }
    // The attributes were gathered first and are laid over the entry after the push, since pushing
    // combines the style sheets into it. BASEFONT pushes an entry named "font" too.
    TProperties& props = PushTag("font");
    StartInlineBox(props);
    if (hasColor) props.AssignFromAttribute(TPropValue{color | PaletteRelative}, StyleProp::Color);
    if (size > 0) props.AssignFromAttribute(TPropValue{FontSizeOf(size, insidePre)}, StyleProp::FontSize);
    if (!face.empty()) props.AssignFromAttribute(TPropValue{face}, StyleProp::FontFamily);
    if (charset >= 0) SetNamedCharset(props, charset, charsetName);
  }

  void ApplyAlignAttribute(TProperties& props) {
    const std::string align = AlignmentOfAttribute();
    if (!align.empty()) props.AssignFromAttribute(TPropValue{align}, StyleProp::TextAlign);
  }
  // An unknown value gives an empty string, for which nothing is assigned and the inherited
  // alignment stays. MIDDLE is taken as center.
  std::string AlignmentOfAttribute() const {
    const TAttribute* a = P.Attributes.FindAttribute(AlignSy);
    if (!a) return {};
    const std::string v = platform::text::AsciiLowerCase(a->Text);
    if (v == "left" || v == "center" || v == "right" || v == "justify") return v;
    if (v == "middle") return "center";
    return {};
  }

  // Inside PRE (`next` false) the reading goes on by characters after the tag.
  void ParseAnchor(bool next = true) {
    if (Stack.Count() >= kMaxPropertyEntries) {
      if (next) P.NextSymbol();
      return;
    }
    const TAttribute* href = P.Attributes.FindAttribute(HrefSy);
    std::string pseudo;
    if (href) {
      // Links do not nest: a second A with HREF ends the first, even without an end tag. The
      // target is filled in before the section is opened or told of the link, because both read
      // it. An A without HREF leaves the link state alone.
      EndLink();
      InLink = true;
      const TAttribute* target = P.Attributes.FindAttribute(TargetSy);
      LinkTarget.SetLink(href->Text, target ? target->Text : std::string());
      if (const TAttribute* tab = P.Attributes.FindAttribute(TabIndexSy)) LinkTarget.TabIndex = tab->Value;
      pseudo = "link";
    }
    StartInlineBox(PushTag("a", pseudo));
    // After these two lines a section is open in either case; the code for NAME and the link start
    // below depend on it.
    if (Section) SwitchFont();
    else OpenSection(false);
    if (const TAttribute* name = P.Attributes.FindAttribute(NameSy)) {
      // Anchor names are stored in upper case without a leading "#", so "#Top" is filed as "TOP".
      // The document's ID list gets a pointer to the section, and HasAnchor keeps
      // ParsePreformatted from dropping that section when it is empty.
      std::string n = platform::text::AsciiUpperCase(name->Text);
      if (!n.empty() && n[0] == '#') n.erase(0, 1);
      Doc->IDs.AddObject(n, Section.get());
      Section->HasAnchor = true;
    }
    if (href) Section->StartLink(true, *Stack.Top(), LinkTarget);
    if (next) P.NextSymbol();
  }

  // Also called where no link is open: at a new link, at a table and at its row and cell
  // boundaries. The target is cleared and the A entry popped before the run is told, so that it
  // continues with the surrounding style and no target.
  void EndLink() {
    if (InLink) {
      LinkTarget.ResetLink();
      InLink = false;
    }
    PopElementPropsTo("a");
    if (Section) Section->StartLink(false, *Stack.Top(), LinkTarget);
  }

  void ParseHeading() {
    // Copied because headings may follow inside the content and the tokenizer has just one such
    // field; the pop at the end must use the name that was pushed.
    const int level = P.HeadingLevel;
    if (level < 1 || level > 6 || !CanOpenBlock()) {
      P.NextSymbol();
      return;
    }
    AppendSection();
    TProperties& props = PushTag("h" + std::to_string(level));
    ApplyAlignAttribute(props);
    TAttributeList saved;
    CopyAttributes(saved);
    P.SkipBlanks();
    P.NextSymbol();
    // A CENTER directly after the heading tag centres the heading itself. Looking for it means
    // reading one symbol ahead, which is why the heading's attributes were saved for the block and
    // the run.
    if (P.Sy == CenterSy) {
      Stack.Top()->AssignFromAttribute(TPropValue{std::string("center")}, StyleProp::TextAlign);
      P.NextSymbol();
    }
    ++OpenBlocks;
    TCellBasic* owner = CurrentCell;
    auto block = std::make_unique<TBlock>(Doc, &saved, CurrentCell, *Stack.Top());
    EnterBlock(std::move(block));
    Section = std::make_unique<TSection>(Doc, true, CurrentCell, &LinkTarget, *Stack.Top(), &saved);
    while (true) {
      // The heading ends at the first symbol it cannot hold, so a missing end tag does not swallow
      // the page. A DIV inside it stops at the heading's end as well. The end symbol is the same
      // for all levels: an end tag of H3 closes an H2.
      const THtmlSymbol sy = P.Sy;
      if (sy == PSy) ParseParagraph({});
      else if (sy == OtherSy) P.NextSymbol();
      else if (sy == DivSy) ParseBlockContainer(DivSy, Syms({HeadingEndSy}));
      else if (kHeadingInline.test(sy)) ParseInline();
      else break;
    }
    AppendSection();
    PopElementPropsTo("h" + std::to_string(level));
    CurrentCell = owner;
    --OpenBlocks;
    if (P.Sy == HeadingEndSy) P.NextSymbol();
  }

  // Keeps the current tag's attributes for a block made after the next symbol.
  void CopyAttributes(TAttributeList& target) const {
    for (const auto& a : P.Attributes)
      target.Add(std::make_unique<TAttribute>(a->Which, a->Value, a->Name, a->Text));
  }

  void ParseParagraph(const SymSet& term) {
    // Returns with P still current when a surrounding element ends at it.
    if (term.test(PSy)) return;
    if (!CanOpenBlock()) {
      P.NextSymbol();
      return;
    }
    AppendSection();
    P.SkipBlanks();
    TAttributeList attrs;
    CopyAttributes(attrs);
    P.NextSymbol();
    // A row of P tags makes one paragraph, and the last start tag gives the attributes: for a
    // left-aligned P followed by a right-aligned one the text is right-aligned. Blanks are skipped
    // in between, since a text symbol made of them would end the loop.
    while (P.Sy == PSy || P.Sy == PEndSy) {
      if (P.Sy == PSy) {
        attrs.Clear();
        CopyAttributes(attrs);
      }
      P.SkipBlanks();
      P.NextSymbol();
    }
    std::string align;
    // Read from the saved copy, as the tokenizer's attributes already belong to the symbol after
    // the tag. For the same reason the element is pushed by hand and not with PushTag.
    if (const TAttribute* a = attrs.FindAttribute(AlignSy)) {
      const std::string v = platform::text::AsciiLowerCase(a->Text);
      if (v == "left" || v == "center" || v == "right" || v == "justify") align = v;
      else if (v == "middle") align = "center";
    }
    std::shared_ptr<TProperties> style = attrs.StyleProps() ? attrs.Prop : nullptr;
    TProperties& props =
        PushElementProps("p", attrs.ClassValue(), attrs.IdValue(), std::move(style), attrs.TitleValue(), "");
    if (!align.empty()) props.AssignFromAttribute(TPropValue{align}, StyleProp::TextAlign);
    ++OpenBlocks;
    TCellBasic* owner = CurrentCell;
    // No section is opened here: the first text or object does it, so an empty paragraph contains
    // none. Tables, lists and other block tags are not in kParagraphInline and end the paragraph.
    EnterBlock(std::make_unique<TBlock>(Doc, &attrs, CurrentCell, *Stack.Top()));
    while (!term.test(P.Sy)) {
      if (P.Sy == OtherSy) P.NextSymbol();
      else if (kParagraphInline.test(P.Sy)) ParseInline();
      else break;
    }
    AppendSection();
    PopElementPropsTo("p");
    CurrentCell = owner;
    --OpenBlocks;
    if (P.Sy == PEndSy) P.NextSymbol();
  }

  void ParseRule() {
    AppendSection();
    TProperties& props = PushTag("hr");
    auto rule = std::make_unique<THorzLine>(Doc, props, &P.Attributes);
    // The rule box: a block holding the rule, sizing and aligning it.
    auto block = std::make_unique<THRBlock>(Doc, &P.Attributes, CurrentCell, props);
    // Both objects move to their owners below, the block to the current cell and the rule to the
    // block's content. The links between them are therefore set now, through raw pointers that
    // stay good after the moves.
    THRBlock* b = block.get();
    b->Line = rule.get();
    b->HRAlign = rule->RuleAlign;
    CurrentCell->AddSection(std::move(block));
    b->Content->AddSection(std::move(rule));
    PopElementProps();
    P.NextSymbol();
  }

  // The OPTION elements of a SELECT go into its list control; the symbol
  // that ends them stays current.
  void ParseSelectOptions(TListBoxFormControlObj* control) {
    const bool savedNoBreak = NoBreakOn;
    NoBreakOn = false;
    const unsigned codePage = CurrentCodePage();
    P.NextSymbol();
    // Besides its own end tag, a SELECT ends at a paragraph, another input or a table tag, so that
    // a forgotten end tag does not draw the rest of the page into the list.
    const SymSet stop = Syms({PSy, EofSy, TableEndSy, TDSy, TDEndSy, TRSy, TREndSy, THSy, THEndSy, CaptionSy,
                              CaptionEndSy, InputSy, SelectEndSy, ColSy, ColGroupSy});
    bool pending = false;
    bool selected = false;
    std::u16string text;
    std::vector<std::string> attributes;
    // An option is complete only when the next OPTION tag, an end tag or the stop symbol is seen;
    // until then its text is collected. Blanks and control characters at both ends are cut: "\r
    // Red " becomes "Red". A text of blanks alone gives an option with an empty label.
    auto addPending = [&] {
      if (!pending) return;
      pending = false;
      std::size_t first = 0, last = text.size();
      while (first < last && text[first] <= u' ') ++first;
      while (last > first && text[last - 1] <= u' ') --last;
      if (control) control->AddOption(std::u16string_view(text).substr(first, last - first), selected, codePage,
                                      &attributes);
    };
    // Other tags among the options are skipped but their text is kept, so a bold "Red" still gives
    // "Red". Text before the first OPTION is dropped, as nothing is pending then. A null control
    // changes nothing about the reading.
    while (!stop.test(P.Sy)) {
      if (P.Sy == TextSy) {
        if (pending) text += P.Token.WideText();
      } else if (P.Sy == OptionSy || P.Sy == OptionEndSy) {
        addPending();
        if (P.Sy == OptionSy) {
          pending = true;
          selected = P.Attributes.FindAttribute(SelectedSy) != nullptr;
          text.clear();
          attributes = P.Attributes.AttributesAsStrings();
        }
      }
      P.NextSymbol();
    }
    addPending();
    if (control) control->ResetValue();
    NoBreakOn = savedNoBreak;
  }

  // An IMG: a picture object in the text run at its placeholder. Inside PRE
  // the run is a preformatted one.
  void ParseImage(bool insidePre) {
    if (!Section) {
      if (insidePre) OpenPreSection(false);
      else OpenSection(false);
    }
    TProperties& props = PushTag("img");
    StartInlineBox(props);
    // The section may return no picture object, and then there is nothing to style. The IMG entry
    // is popped in either case.
    if (TImageObj* image = Section->PlaceImage(P.Attributes, CurrentCell, P.TagIndex, NoBreakOn))
      image->ApplyStyle(props);
    PopElementPropsTo("img");
  }

  // A PANEL: a blank panel control that stands in the text run like an
  // inline picture; the host fills it through the panel events.
  void ParsePanel(bool insidePre) {
    if (!Section) {
      if (insidePre) OpenPreSection(false);
      else OpenSection(false);
    }
    StartInlineBox(PushTag("panel"));
    Section->PlacePanel(Doc, P.Attributes, P.TagIndex, CurrentCell, NoBreakOn);
    PopElementPropsTo("panel");
  }

  // INPUT, SELECT and TEXTAREA: the control joins the current form (one is
  // made for controls outside any FORM) and stands in the text run; the
  // element's end is left current (SELECT: the symbol after its options).
  void ParseFormControl(THtmlSymbol sy, bool insidePre) {
    if (!Section) {
      if (insidePre) OpenPreSection(false);
      else OpenSection(false);
    }
    const std::string tag = sy == InputSy ? "input" : sy == SelectSy ? "select" : "textarea";
    std::string type = tag;
    if (sy == InputSy) {
      // An INPUT without TYPE is a text field. At most the first 20 characters of the type are
      // taken. For the other two elements the tag name itself is the type.
      const TAttribute* t = P.Attributes.FindAttribute(TypeSy);
      type = t ? platform::text::AsciiLowerCase(t->Text.substr(0, 20)) : std::string("text");
    }
    TProperties& props = PushTag(tag);
    // Kept before the options or the text area's content are read, for the tag position moves with
    // each new tag.
    const int index = P.TagIndex;
    TFormControlObj* control =
        CreateFormControl(Doc, props, P.Attributes, Section->Length(), CurrentForm, type, CurrentCell);
    if (type == "image") {
      // The casts here and below rest on CreateFormControl making the class that fits the type.
      // The run owns the picture and the control only points at it, so the pointer is handed over
      // before the move.
      auto image = std::make_unique<TImageObj>(Doc, P.Attributes, Section->Length());
      static_cast<TImageFormControlObj*>(control)->SetImage(image.get());
      image->ApplyStyle(props);
      Section->PlaceObject(std::move(image), index, NoBreakOn);
    } else if (type == "file") {
      // The edit and its browse button are never parted.
      auto* edit = static_cast<TEditFormControlObj*>(control);
      Section->PlaceControl(edit, index, true);
      // Made after the edit was placed, so that Section->Length() already counts the edit and the
      // button's position lies behind it.
      TButtonFormControlObj* browse =
          CreateBrowseButton(Doc, props, P.Attributes, Section->Length(), CurrentForm, edit);
      Section->PlaceControl(browse, index, true);
      browse->ApplyStyle(props);
    } else if (type != "hidden") {
      // A hidden control is created and joins its form but gets no place in the text run.
      Section->PlaceControl(control, index, NoBreakOn);
    }
    if (props.HasInlineBorder()) Doc->RecordInlineBorder(P.SourceIndex, props, true);
    if (sy == SelectSy) {
      ParseSelectOptions(dynamic_cast<TListBoxFormControlObj*>(control));
    } else if (sy == TextAreaSy) {
      TTextAreaFill fill(control);
      P.ReadTextAreaContent(fill);
    }
    // Styled last, when the options or the text are in the control. `props` is still valid, as its
    // entry is popped only on the next line.
    control->ApplyStyle(props);
    PopElementPropsTo(tag);
  }

  // A MAP with its AREA elements; the document keeps it only when its end
  // tag was read. False when a stray symbol stopped the map (it stays current).
  bool ParseMap(bool next = true) {
    auto map = std::make_unique<TMapItem>();
    if (const TAttribute* name = P.Attributes.FindAttribute(NameSy))
      map->MapName = platform::text::AsciiUpperCase(name->Text);
    P.NextSymbol();
    // Text between the areas is ignored and two other stray symbols are tolerated. The third gives
    // the map up: it is freed on return, and the symbol is left for the caller to read as ordinary
    // content.
    int stray = 0;
    while (P.Sy != MapEndSy && P.Sy != EofSy) {
      if (P.Sy == AreaSy) map->AppendArea(P.Attributes);
      else if (P.Sy != TextSy && ++stray >= 3) return false;
      P.NextSymbol();
    }
    if (P.Sy == MapEndSy) Doc->ImageMaps.Add(std::move(map));
    if (next) P.NextSymbol();
    return true;
  }

  // --- block containers and lists ----------------------------------------------------
  void ParseBlockContainer(THtmlSymbol sy, const SymSet& term) {
    // Too deep a container loses only its tag; its content is still read, as part of the element
    // around it.
    if (!CanOpenBlock()) {
      P.NextSymbol();
      return;
    }
    switch (sy) {
      case AddressSy: case BlockQuoteSy:
        AppendSection();
        // ADDRESS and BLOCKQUOTE use the list reader for its block and its handling of paragraphs
        // and nested lists, without a list level or indent. Either end tag closes either element.
        // The result can be ignored, because the depth was checked above.
        ParseList(sy, term | Syms({AddressEndSy, BlockQuoteEndSy}));
        if (P.Sy == AddressEndSy || P.Sy == BlockQuoteEndSy) P.NextSymbol();
        break;
      case CenterSy:
        AppendSection();
        // CENTER makes no block, just a property entry that the content inherits from. It still
        // counts as an open block, because its content is read recursively.
        PushElementProps("center", "", "", nullptr, "", "");
        ++OpenBlocks;
        P.NextSymbol();
        ParseBody(term | Syms({CenterEndSy}));
        --OpenBlocks;
        AppendSection();
        PopElementPropsTo("center");
        if (P.Sy == CenterEndSy) P.NextSymbol();
        break;
      case FormSy:
        // FORM is among its own stop symbols, so a second FORM ends the first and is handled by
        // another turn of the loop. The forms become neighbours, and a long row of them does not
        // deepen the recursion.
        do {
          AppendSection();
          PushTag("form");
          ++OpenBlocks;
          TCellBasic* owner = CurrentCell;
          TBlock* block = EnterBlock();
          CurrentForm = ThtmlForm::Create(Doc, &P.Attributes);
          P.NextSymbol();
          ParseBody(term | Syms({FormSy, FormEndSy}));
          AppendSection();
          PopElementPropsTo("form");
          LastBlockMargin(*CurrentCell, block);
          CurrentCell = owner;
          --OpenBlocks;
          // The form is given up only at its own end tag. If the end of a table cell stopped the
          // reading, CurrentForm stays set, and controls in the following cells still join the
          // form.
          if (P.Sy == FormEndSy) {
            CurrentForm = nullptr;
            P.NextSymbol();
          }
        } while (P.Sy == FormSy && CanOpenBlock());
        break;
      case DivSy: {
        AppendSection();
        ApplyAlignAttribute(PushTag("div"));
        ++OpenBlocks;
        TCellBasic* owner = CurrentCell;
        TBlock* block = EnterBlock();
        // One section is opened inside the DIV and another after it, the second once the
        // properties and the cell are those of the surroundings again.
        OpenSection(true);
        P.NextSymbol();
        ParseBody(term | Syms({DivEndSy}));
        AppendSection();
        PopElementPropsTo("div");
        LastBlockMargin(*CurrentCell, block);
        CurrentCell = owner;
        --OpenBlocks;
        OpenSection(true);
        if (P.Sy == DivEndSy) P.NextSymbol();
        break;
      }
      default: P.NextSymbol(); break;
    }
  }

  // False when the list could not open (too deeply nested; its tag was skipped).
  bool ParseList(THtmlSymbol sy, const SymSet& term) {
    // Reads a list, and also ADDRESS and BLOCKQUOTE. It returns with its own end tag, a symbol of
    // `term` or the end of the text still current; consuming the end tag is up to the caller. END
    // tags of other lists met in between are skipped.
    if (!CanOpenBlock()) {
      P.NextSymbol();
      return false;
    }
    int number = 1;
    char typeChar = '1';
    bool plain = false;
    if (sy == OLSy) {
      // A START below 0 is ignored and the count begins at 1. TYPE gives its first character for
      // the numbering style.
      if (const TAttribute* a = P.Attributes.FindAttribute(StartSy); a && a->Value >= 0) number = a->Value;
      if (const TAttribute* a = P.Attributes.FindAttribute(TypeSy); a && !a->Text.empty()) typeChar = a->Text[0];
    } else if (sy == ULSy) {
      const TAttribute* type = P.Attributes.FindAttribute(TypeSy);
      const std::string t = type ? platform::text::AsciiLowerCase(type->Text) : std::string();
      plain = P.Attributes.FindAttribute(PlainSy) || t == "none" || t == "plain";
    }
    AppendSection();
    const std::string tag = TagNameOfSymbol(sy);
    PushTag(tag);
    ++OpenBlocks;
    TCellBasic* owner = CurrentCell;
    TBlock* block = EnterBlock();
    if (sy == OLSy || sy == ULSy || sy == DirSy || sy == MenuSy) block->ListIndent = true;
    P.NextSymbol();
    if (kListEnd.test(P.Sy)) {
      // An empty list: its own entry goes, whatever end tag closed it.
      PopElementPropsTo(tag);
      CurrentCell = owner;
      --OpenBlocks;
      return true;
    }
    const bool counted = sy == OLSy || sy == ULSy || sy == DirSy || sy == MenuSy;
    // After the empty-list return above, so that the early way out need not undo it.
    if (counted) ++ListLevel;
    // Nested elements are read with the caller's `term`, to which this end tag has not been added.
    const THtmlSymbol ownEnd = EndSymbolOf(sy);
    while (P.Sy != EofSy && P.Sy != ownEnd && !term.test(P.Sy)) {
      const THtmlSymbol s = P.Sy;
      if (s == PSy) {
        ParseParagraph(term);
      } else if (kListStart.test(s)) {
        // A nested list consumes only its own end tag.
        if (ParseList(s, term) && P.Sy == EndSymbolOf(s)) P.NextSymbol();
      } else if (s == LISy || s == DDSy || s == DTSy) {
        if (s == LISy)
          if (const TAttribute* v = P.Attributes.FindAttribute(ValueSy); v && v->Value != 0) number = v->Value;
        // The number in force goes to the item and is then raised: items 1, 2, then one with VALUE
        // 5, then the next as 6. A VALUE of 0 is taken as not given. The count stops at the
        // largest 32-bit number, since going past it would overflow.
        ParseListItem(sy, s, number, term, plain, typeChar);
        if (number < INT32_MAX) ++number;
      } else if (s == AddressSy || s == BlockQuoteSy) {
        ParseBlockContainer(s, term);
      } else if (s == CenterSy || s == FormSy || s == DivSy) {
        // An unclosed CENTER, FORM or DIV inside a list must stop at the next item or list end;
        // otherwise the following items would become its content.
        ParseBlockContainer(s, term | Syms({OLEndSy, LISy, ULEndSy, DirEndSy, MenuEndSy, DLEndSy, DDSy, DTSy,
                                            EofSy}));
      } else if (kBodyInline.test(s)) {
        ParseInline();
      } else {
        P.NextSymbol();
      }
    }
    if (counted) --ListLevel;
    AppendSection();
    // CurrentCell is this list's cell again here, since each nested reader restored it. The margin
    // step needs that cell, so it comes before the owner is put back.
    LastBlockMargin(*CurrentCell, block);
    PopElementPropsTo(tag);
    CurrentCell = owner;
    --OpenBlocks;
    return true;
  }

  void ParseListItem(THtmlSymbol listKind, THtmlSymbol itemSy, int number, const SymSet& term, bool plain,
                     char typeChar) {
    if (!CanOpenBlock()) {
      P.NextSymbol();
      return;
    }
    AppendSection();
    const std::string tag = itemSy == LISy ? "li" : itemSy == DDSy ? "dd" : "dt";
    PushTag(tag);
    ++OpenBlocks;
    TCellBasic* owner = CurrentCell;
    TListItemInfo info{listKind, ListLevel, number, typeChar, plain};
    TBlock* block = EnterBlock(std::make_unique<TBlockLI>(Doc, &P.Attributes, CurrentCell, *Stack.Top(), info));
    // Opened at once, so an item without any content still holds one section.
    OpenSection(true);
    P.SkipBlanks();
    P.NextSymbol();
    const bool inList = listKind == OLSy || listKind == ULSy || listKind == DirSy || listKind == MenuSy ||
                        listKind == DLSy;
    while (true) {
      const THtmlSymbol s = P.Sy;
      if (s == PSy) {
        // In a list a P is part of the item. For an item standing alone it ends the item, as no
        // list end will come to close it.
        if (!inList) break;
        ParseParagraph({});
      } else if (kItemInline.test(s)) {
        ParseInline();
      } else if (kListStart.test(s)) {
        // On false the nested list's tag was already skipped, and the loop just goes on with the
        // symbol after it.
        if (ParseList(s, term)) {
          LastBlockMargin(*CurrentCell, nullptr);
          if (P.Sy == EndSymbolOf(s)) P.NextSymbol();
        }
      } else if (s == AddressSy || s == BlockQuoteSy || s == CenterSy || s == FormSy || s == DivSy) {
        ParseBlockContainer(s, term);
      } else if (s == OtherSy) {
        P.NextSymbol();
      } else {
        // The next item, an item end tag or a list end stops the item and stays current; the
        // reader above decides what it means.
        break;
      }
    }
    AppendSection();
    LastBlockMargin(*CurrentCell, nullptr);
    PopElementPropsTo(tag);
    CurrentCell = owner;
    --OpenBlocks;
    (void)block;
  }

  // --- preformatted text --------------------------------------------------------------
  void ParsePreformatted();

  // --- tables ----------------------------------------------------------------------------
  void ParseTable();
  void ParseColumns(ThtmlTable& table, bool takeDefs);
};

// Made on first use, which is also when it binds to the shared parser context. There is one
// builder for the whole program, hence the check for a running parse at the entry points.
THtmlBuilder& Builder() {
  static THtmlBuilder builder;
  return builder;
}

}  // namespace

// PRE content is read character by character so blanks and line ends stay.
void THtmlBuilder::ParsePreformatted() {
  // Unlike the body loop this one looks at P.Ch, the character after the tag, and calls NextSymbol
  // only at a "<". Text gathers in `token` until a line end or a tag flushes it into the section.
  TokenObj token;
  AppendSection();
  PushTag("pre");
  // Counts the PRE entry itself. At the end PopTo(depth - 1) removes PRE together with everything
  // left open inside it.
  const int depth = Stack.Count();
  TCellBasic* preOwner = CurrentCell;
  EnterBlock();
  OpenPreSection(true);
  TCellBasic* paraOwner = nullptr;  // an open PRE paragraph
  TCellBasic* formOwner = nullptr;  // an open PRE form
  // Must run before the section or the properties change: the waiting text belongs to the old
  // ones.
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
    // An empty section would show as an extra blank line, so it is dropped, unless an anchor
    // points at it. Afterwards no section is open, and the caller opens one if it goes on.
    if (Section && Section->Length() == 0 && !Section->HasAnchor) DropSection();
    else AppendSection();
    PopElementPropsTo("p");
    CurrentCell = paraOwner;
    paraOwner = nullptr;
  };
  // A paragraph inside the form must be ended before this call, since ending it sets CurrentCell
  // back to the form's cell. All callers do so.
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
  while (!done) {
    const unsigned char c = P.Ch;
    if (c == 0) break;
    if (c == '\r') {
      newLine(false);
      P.NextChar();
      continue;
    }
    if (c != '<') {
      // The text loop below stops at bytes 1 to 8 without consuming them. They are passed over
      // here; otherwise the outer loop would stand still. A tab is 9 and stays in the text.
      if (c >= 1 && c <= 8) {
        P.NextChar();
        continue;
      }
      // A run of text up to a line end, "<" or a control byte.
      const unsigned codePage = CurrentCodePage();
      TCharCollection run;
      while (P.Ch != 0 && P.Ch != '\r' && P.Ch != '<' && P.Ch > 8) {
        // The bytes before the entity are converted first, so that the characters keep their order
        // in `token`. ReadEntity then adds its own character and moves on.
        if (P.Ch == '&') {
          if (run.Count() > 0) {
            token.AddCollection(run, codePage);
            run.Clear();
          }
          P.ReadEntity(token, codePage);
          continue;
        }
        run.AddChar(static_cast<char>(P.Ch), P.SourceIndex);
        P.NextChar();
      }
      if (run.Count() > 0) token.AddCollection(run, codePage);
      continue;
    }
    P.NextSymbol();
    const THtmlSymbol sy = P.Sy;
    if (sy == TextSy) {
      // A "<" that starts no tag is text.
      for (int i = 0; i < P.Token.Count(); ++i) token.AddWideChar(P.Token.CharAt(i), P.Token.IndexAt(i));
      continue;
    }
    // A map and a script put nothing into the run, so the text around them can stay together;
    // every other tag needs the waiting text in its section first.
    if (sy != MapSy && sy != ScriptSy) flush();
    switch (sy) {
      case PSy:
        if (CanOpenBlock()) {
          if (paraOwner) {
            endParagraph();
          } else if (Section && Section->Length() == 0 && !Section->HasAnchor) {
            // The section opened by the line end before the tag is still empty. Dropping it keeps
            // the paragraph from starting with an extra blank line.
            DropSection();
          } else {
            AppendSection();
          }
          // A line end directly after the P tag, and likewise after BR below, is taken as part of
          // the tag, so it does not make a second line.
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
        // Opened here because ParseAnchor would open an ordinary section, in which blanks are not
        // kept.
        if (!Section) OpenPreSection(false);
        ParseAnchor(false);
        break;
      case AEndSy: EndLink(); break;
      case FormSy:
        // The paragraph goes first, then an earlier form; endForm appends the section itself, so
        // AppendSection is needed only when no form was open.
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
        if (P.Sy == SelectEndSy) break;
        continue;  // the stopping symbol is handled next round
      case FontSy: case BaseFontSy:
        if (Stack.Count() < kMaxPropertyEntries) ParseFontTag(sy, true);
        SwitchFont();
        break;
      case FontEndSy:
        // With no entry above PRE there is no FONT of this element to end, and a FONT opened
        // before the PRE is left alone.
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
  // Closes what is still open from the inside out, the paragraph before the form, just as within
  // the loop.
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

// Tables nest at most this deep; a deeper TABLE tag is passed over and its
// cells become cells of the table around it.
constexpr int kMaxTableNesting = 10;

// A COLGROUP gives defaults that each COL inside it starts from and may override. Definitions are
// added by COL elements. With takeDefs false, once a cell has been read, the tags are consumed
// without effect.
void THtmlBuilder::ParseColumns(ThtmlTable& table, bool takeDefs) {
  TColumnDef group;
  if (P.Sy == ColGroupSy) {
    ReadColumnDef(P.Attributes, group);
    P.SkipBlanks();
    P.NextSymbol();
  }
  while (P.Sy == ColSy) {
    TColumnDef colDef = group;
    // The group's own span must not carry over, or each COL would be multiplied by it. A COL with
    // SPAN 3 adds three equal definitions, up to the limit kMaxColDefSpan.
    colDef.Span = 1;
    ReadColumnDef(P.Attributes, colDef);
    if (takeDefs)
      for (int i = 0; i < std::min(colDef.Span, kMaxColDefSpan); ++i)
        table.AddColumnDef(colDef.Width, colDef.IsPercent, colDef.VAlign, colDef.AlignText);
    P.SkipBlanks();
    P.NextSymbol();
  }
  if (P.Sy == ColGroupEndSy) P.NextSymbol();
}

void THtmlBuilder::ParseTable() {
  if (TableNest >= kMaxTableNesting) {
    P.NextSymbol();
    return;
  }
  ++TableNest;
  // A link does not reach into a table: it is ended while the run before the table is still open,
  // and then that run is appended.
  EndLink();
  AppendSection();
  TCellBasic* const savedCell = CurrentCell;
  const bool savedNoBreak = NoBreakOn;
  const int savedListLevel = ListLevel;
  // From here to the end, null means that no cell is open. Cells, captions and content outside
  // cells set it before anything is read into them.
  CurrentCell = nullptr;

  // The box takes the alignment of the text around it.
  TJustify justify = TJustify::Left;
  // Read before the table's own entry is pushed. It is used below only if the table is neither
  // centred nor floating by its own attributes.
  if (const TPropValue& align = Stack.Top()->Values[StyleProp::TextAlign]; IsText(align))
    justify = TextOf(align) == "center"  ? TJustify::Center
              : TextOf(align) == "right" ? TJustify::Right
                                         : TJustify::Left;
  PushTag("table");
  auto ownedTable = std::make_unique<ThtmlTable>(Doc, &P.Attributes);
  // The table moves into its block's content below, but the object stays where it is, so this
  // reference is good for the whole method. The block itself is kept back until finish.
  ThtmlTable& table = *ownedTable;
  auto tableBlock = std::make_unique<TTableBlock>(Doc, &P.Attributes, &table, savedCell, *Stack.Top());
  if (tableBlock->Justify != TJustify::Center && tableBlock->FloatKind == TFloatKind::None)
    tableBlock->Justify = justify;
  tableBlock->Content->AddSection(std::move(ownedTable));
  // Holds table and caption together. Without a caption it is freed in finish, and the table block
  // goes into the document by itself.
  auto wrapper = std::make_unique<TTableAndCaptionBlock>(Doc, tableBlock.get(), &P.Attributes, savedCell, *Stack.Top());
  wrapper->RegisterID();

  std::unique_ptr<TBlock> caption;
  bool captionAtTop = true;
  std::unique_ptr<TCellManager> manager;
  bool noCellsYet = true;
  std::unique_ptr<TCellList> row;
  TAlignCode rowVAlign = TAlignCode::Middle;
  std::unique_ptr<TCellObj> cell;
  // rowDepth counts the stack with the row's entry, tableDepth without it. With root, body and
  // table, tableDepth is 3; after TR rowDepth is 4, and a cell makes it 5. The next cell goes back
  // to 4, the end of the row to 3, and unclosed tags inside the cell go as well.
  int rowDepth = 0;
  int tableDepth = Stack.Count();

  // The open cell goes to the open row; a cell that cannot be appended
  // (no row, or the content was left half-way by an error) is freed.
  auto addCellToRow = [&] {
    if (cell) {
      if (CurrentCell) AppendSection();
      Section.reset();
      if (CurrentCell == cell->ContentCell.get() && row) {
        LastBlockMargin(*CurrentCell, nullptr);
        TCellObj& added = *cell;
        row->AppendCell(std::move(cell));
        // The open row is not yet in the table, so the number of finished rows is its index.
        if (manager) manager->AddCell(static_cast<int>(table.RowList.Count()), added);
      }
      cell.reset();
    }
    CurrentCell = nullptr;
  };
  auto finishRow = [&] {
    addCellToRow();
    if (row) table.AddRow(std::move(row));
    PopTo(tableDepth);
  };
  // Runs at the normal end and after an exception, so a table that was cut short still reaches the
  // document with the rows it has. Afterwards the no-break flag, list level and nesting count are
  // those from before the table.
  auto finish = [&] {
    EndLink();
    finishRow();
    CurrentCell = savedCell;
    if (caption) {
      wrapper->CaptionAtTop = captionAtTop;
      wrapper->SetCaption(caption.get());
      TTableBlock* tb = tableBlock.get();
      TBlock* cb = caption.get();
      // Both blocks were made with the surrounding cell as their parent. Inside the wrapper their
      // parent is the wrapper's cell.
      tb->ParentCell = cb->ParentCell = wrapper->Content.get();
      if (captionAtTop) {
        wrapper->Content->AddSection(std::move(caption));
        wrapper->Content->AddSection(std::move(tableBlock));
      } else {
        wrapper->Content->AddSection(std::move(tableBlock));
        wrapper->Content->AddSection(std::move(caption));
      }
      savedCell->AddSection(std::move(wrapper));
    } else {
      wrapper.reset();
      savedCell->AddSection(std::move(tableBlock));
    }
    PopElementPropsTo("table");
    NoBreakOn = savedNoBreak;
    ListLevel = savedListLevel;
    --TableNest;
    manager.reset();
  };

  try {
    P.NextSymbol();
    while (P.Sy != TableEndSy && P.Sy != CaptionEndSy && P.Sy != EofSy) {
      const THtmlSymbol sy = P.Sy;
      switch (sy) {
        case TDSy: case THSy: {
          // Column definitions are accepted only before this point.
          noCellsYet = false;
          EndLink();
          ListLevel = 0;
          // With an open row the previous cell is stored and its properties are popped down to the
          // row's. A cell without a TR before it gets a row made for it, with a plain TR entry, so
          // that the stack looks the same in both cases.
          if (row) {
            addCellToRow();
            PopTo(rowDepth);
          } else {
            rowVAlign = TAlignCode::Middle;
            PushElementProps("tr", "", "", nullptr, "", "");
            row = std::make_unique<TCellList>(nullptr, Stack.Top());
            rowDepth = Stack.Count();
          }
          TProperties& props = PushTag(sy == THSy ? "th" : "td");
          TAlignCode vAlign = VAlignOf(P.Attributes, rowVAlign);
          if (manager) {
            const int column = manager->FindColNum(static_cast<int>(table.RowList.Count()));
            if (column >= 0 && column < table.ColumnDefCount()) {
              // The column's alignment is laid on first and the cell's own ALIGN after it, so the
              // cell's attribute wins.
              const TColObj& colDef = (*table.ColGroupDefs)[static_cast<std::size_t>(column)];
              if (!colDef.AlignText.empty())
                props.AssignFromAttribute(TPropValue{colDef.AlignText}, StyleProp::TextAlign);
              if (colDef.VAlignCode != TAlignCode::None) vAlign = colDef.VAlignCode;
            }
          }
          ApplyAlignAttribute(props);
          if (const TPropValue& align = props.Values[StyleProp::TextAlign]; IsText(align) && TextOf(align) == "none")
            props.AssignFromAttribute(TPropValue{std::string(sy == THSy ? "center" : "left")}, StyleProp::TextAlign);
          cell = std::make_unique<TCellObj>(Doc, &props, &P.Attributes, vAlign);
          CurrentCell = cell->ContentCell.get();
          const TAttribute* width = P.Attributes.FindAttribute(WidthSy);
          // NOWRAP counts when there is no WIDTH or a percentage, such as 50%. With a fixed WIDTH
          // of 100 the text may break into lines.
          NoBreakOn = P.Attributes.FindAttribute(NoWrapSy) &&
                      (!width || width->Text.find('%') != std::string::npos);
          P.SkipBlanks();
          P.NextSymbol();
          // The cell's content stops at any table tag, which stays current for the loop above. A
          // cell can therefore end without its end tag.
          ParseBody(kCellEnd);
          break;
        }
        case TDEndSy: case THEndSy:
          // Stores the cell at once and leaves CurrentCell null, so content that follows before
          // the next cell is treated as lying outside the cells.
          addCellToRow();
          P.NextSymbol();
          break;
        case TRSy:
          EndLink();
          if (row) finishRow();
          // Taken again for each TR, after the previous row was popped, as the depth to return to
          // when this row ends.
          tableDepth = Stack.Count();
          ApplyAlignAttribute(PushTag("tr"));
          row = std::make_unique<TCellList>(&P.Attributes, Stack.Top());
          rowVAlign = VAlignOf(P.Attributes, TAlignCode::Middle);
          rowDepth = Stack.Count();
          P.NextSymbol();
          break;
        case TREndSy:
          EndLink();
          if (row) finishRow();
          P.NextSymbol();
          break;
        case CaptionSy: {
          EndLink();
          NoBreakOn = false;
          addCellToRow();
          // The caption stands above the table unless ALIGN says bottom. A second CAPTION adds its
          // content to the block of the first.
          if (const TAttribute* a = P.Attributes.FindAttribute(AlignSy))
            captionAtTop = platform::text::AsciiLowerCase(a->Text) != "bottom";
          PushTag("caption");
          if (!caption) caption = std::make_unique<TBlock>(Doc, &P.Attributes, savedCell, *Stack.Top());
          CurrentCell = caption->Content.get();
          P.NextSymbol();
          ParseBody(kCellEnd);
          AppendSection();
          PopElementPropsTo("caption");
          Section.reset();
          CurrentCell = nullptr;
          if (P.Sy == CaptionEndSy) P.NextSymbol();
          break;
        }
        case ColSy: case ColGroupSy:
          ParseColumns(table, noCellsYet);
          // Made once, when there are definitions to apply. Without it cells skip the column
          // lookup.
          if (!manager && table.ColumnDefCount() > 0) manager = std::make_unique<TCellManager>(&table);
          break;
        case TextSy:
          // The blank between two table tags is no content.
          if (P.Token.Count() == 1 && P.Token.CharAt(0) == u' ') {
            P.NextSymbol();
            break;
          }
          [[fallthrough]];
        default:
          if (sy == OtherSy) {
            P.NextSymbol();
            break;
          }
          {
            // Content outside any cell goes before the table, into the flow around it.
            TCellBasic* const open = CurrentCell;
            // An open cell's run is put away first, and the cell is made current again afterwards.
            // The table block has not been added yet, so this content lands before it. ParseBody
            // returns at once on a symbol of kCellEnd, so each of those needs its own case above
            // or must end the loop; otherwise this branch would repeat without moving.
            if (open) AppendSection();
            CurrentCell = savedCell;
            ParseBody(kCellEnd);
            AppendSection();
            CurrentCell = open;
          }
          break;
      }
    }
  } catch (...) {
    // The table is completed first and the error passed on after it, so that the readers further
    // out can stop.
    finish();
    throw;
  }
  finish();
  P.NextSymbol();
}

// Scales both tables in proportion to the default of 12. For a default of 10, size 3 becomes 12 *
// 10 / 12 = 10 and size 7 becomes 30. Pages built earlier keep the values they were given.
void ScaleFontSizes(double defaultSize) {
  for (std::size_t i = 0; i < 7; ++i) {
    gFontSizes[i] = kFontSizes[i] * defaultSize / 12.0;
    gPreFontSizes[i] = kPreFontSizes[i] * defaultSize / 12.0;
  }
}

// Sizes outside 1 to 7 take the nearest end: 0 gives the first entry and 9 the last. Unscaled,
// size 3 is 12 in normal text and 10 inside PRE.
double FontSizeOf(int size, bool insidePre) {
  const std::size_t i = static_cast<std::size_t>(std::clamp(size, 1, 7) - 1);
  return insidePre ? gPreFontSizes[i] : gFontSizes[i];
}

void ParseHtmlDocument(std::string text, TSectionList& document, const TLinkType& onLink, const TMetaType& onMeta,
                       const TSoundType& onSound, const TIncludeType& onInclude, TBuildHost* host, void* sender) {
  THtmlBuilder& b = Builder();
  // Checked before Host and Sender are touched, since a running parse still uses them. A handler
  // called during a parse that tries to load another page gets this exception.
  if (SharedParserContext().Parsing) throw EParseRefused();
  b.Host = host;
  b.Sender = sender;
  b.RunHtml(std::move(text), document, onLink, onMeta, onSound, onInclude);
}

void ParseTextDocument(std::string text, TSectionList& document, TBuildHost* host) {
  THtmlBuilder& b = Builder();
  if (SharedParserContext().Parsing) throw EParseRefused();
  b.Host = host;
  // No events are raised for plain text, so there is no sender to name.
  b.Sender = nullptr;
  b.RunText(std::move(text), document);
}

// Refers to the builder's own record, which the next parse, of either kind, empties. A caller that
// needs the values longer has to copy them.
const TParseResults& LastParseResults() { return Builder().Results; }
