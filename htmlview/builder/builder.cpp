// The document builder: a recursive-descent reader over the tokenizer's
// symbols. Every element handler starts with its own symbol current and
// returns with the first symbol that is not its own current. This file: the
// set-up and entry points, the property stack, sections and blocks, the body
// loop and the head (html_builder.h says where the other handlers live).

#include "htmlview/builder/builder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>

#include "htmlview/builder/build_sections.h"
#include "htmlview/builder/html_builder.h"
#include "htmlview/parse/charsets.h"
#include "htmlview/style/colors.h"
#include "htmlview/style/css_parser.h"
#include "htmlview/style/style_list.h"
#include "htmlview/tree/blocks.h"
#include "htmlview/util/char_buffers.h"
#include "platform/diag/trace.h"
#include "platform/files/files.h"
#include "platform/text/case.h"
#include "platform/text/codepage.h"

namespace {

// The characters after a STYLE start tag, read through the tokenizer (line
// ends folded, comments recognised by the sheet reader, no symbols made).
class TTokenizerStyleSource : public TStyleSource {
 public:
  explicit TTokenizerStyleSource(TParserContext& p) : P(p) {}
  char Next() override {
    P.NextSourceChar();
    return static_cast<char>(P.Ch);
  }
  char Peek(std::size_t ahead) override {
    // Zero goes through the tokenizer's own peek. A larger distance is read straight from the page
    // text, so it works only while the page itself is being read: another source answers a blank,
    // and a place at or past DocEnd answers 0.
    if (ahead == 0) return static_cast<char>(P.PeekSourceChar());
    if (P.SourceKind != TSourceKind::Document) return ' ';
    const std::size_t pos = P.DocPos + ahead;
    return pos < P.DocEnd ? P.DocText[pos] : 0;
  }

 private:
  TParserContext& P;
};

// Whether the style sheet of the current LINK or STYLE tag is for the
// screen, by its MEDIA attribute (none: for all media).
bool SheetForScreen(const TAttributeList& attributes) {
  // MEDIA is matched by its upper-case name because it comes as OtherAttribute, without a symbol
  // of its own. The first one found decides.
  for (const auto& a : attributes)
    if (a->Which == OtherAttribute && a->Name == "MEDIA") return MediaIncludesScreen(a->Text);
  return true;
}

// A page with more links than this gives its links no tab stops.
constexpr int kMostLinkTabStops = 400;

// Whether each letter of "a href" (of either case) comes more than `limit`
// times in `text`. Counted in pieces whose counts fit a byte, which the
// compiler counts many at once.
bool MoreOfEachLinkLetterThan(std::string_view text, int limit) {
  // A piece must stay at or below 255 characters: even one made of a single letter repeated then
  // counts to 240 and cannot overflow its byte.
  constexpr std::size_t kPiece = 240;
  constexpr char kLetters[] = {'a', 'h', 'r', 'e', 'f'};
  std::size_t counts[std::size(kLetters)] = {};
  for (std::size_t at = 0; at < text.size(); at += kPiece) {
    const std::string_view piece = text.substr(at, kPiece);
    std::uint8_t inPiece[std::size(kLetters)] = {};
    for (const char c : piece) {
      // Setting bit 0x20 folds ASCII capitals, so 'H' (0x48) becomes 'h' (0x68). No character but
      // the two cases of a letter can match it, so nothing else is counted.
      const char lower = static_cast<char>(c | 0x20);
      for (std::size_t i = 0; i < std::size(kLetters); ++i) inPiece[i] += static_cast<std::uint8_t>(lower == kLetters[i]);
    }
    bool all = true;
    for (std::size_t i = 0; i < std::size(kLetters); ++i) {
      counts[i] += inPiece[i];
      // With a limit of 400 each of the five letters must have been seen at least 401 times.
      // Testing after each piece lets a long page stop early; an empty text answers false.
      all = all && counts[i] > static_cast<std::size_t>(limit);
    }
    if (all) return true;
  }
  return false;
}

THtmlBuilder& Builder() {
  // One builder serves every parse and outlives them, which is why the title and base can still be
  // read afterwards. State left in it reaches the next parse unless InitParser or CleanUp resets
  // it.
  static THtmlBuilder builder;
  return builder;
}

}  // namespace

unsigned THtmlBuilder::CurrentCodePage() const {
  const TProperties* top = Stack.Top();
  return top ? static_cast<unsigned>(top->CodePage) : platform::text::kCodePageAnsi;
}

void THtmlBuilder::SwitchRootToUtf8() {
  // The root entry changes in place here, without a push or pop. Raising the counter makes
  // TakeLastItemProps refuse list item properties that were computed before the change.
  ++StackUpdates;
  if (Stack.Count() > 0) Stack.At(0)->AssignUTF8();
}

void THtmlBuilder::SetRootCharset(int charset) {
  ++StackUpdates;
  if (Stack.Count() > 0) Stack.At(0)->SetCharset(static_cast<std::uint8_t>(charset));
}

void THtmlBuilder::ProgressStep(int percent) {
  if (Doc && Doc->Viewer) Doc->Viewer->LayoutProgress(percent);
}

void THtmlBuilder::AddTextAnchor(const std::string& name, int sourceIndex) {
  if (Doc) Doc->IDs.AddTextAnchor(name, sourceIndex);
}

// The result can be used at once, even when no SMALL is open: PopElementPropsTo leaves the root
// entry alone, so the stack still has a top.
TProperties& THtmlBuilder::PopSmall() {
  PopElementPropsTo("small");
  return *Stack.Top();
}

TProperties& THtmlBuilder::PushElementProps(const std::string& tag, const std::string& cls,
                                            const std::string& id, std::shared_ptr<TProperties> inlineStyle,
                                            const std::string& title, const std::string& pseudo) {
  // The entry goes on the stack before its styles are combined, since CombineStyles is given the
  // stack and the entry's index in it. The root entry must already be there to serve as a parent.
  TProperties* p = Stack.Insert(Stack.Count(), Stack.NewChildEntry(*Stack.Top()));
  CombineStyles(*p, Doc->Styles.get(), &Stack, Stack.TopIndex(), tag, cls, id, pseudo, title,
                std::move(inlineStyle));
  return *p;
}

TProperties& THtmlBuilder::PushTag(const std::string& tag, const std::string& pseudo) {
  TAttributeList& a = P.Attributes;
  // The attributes are those of the tag now current, so this has to run before NextSymbol moves on
  // to another tag.
  std::shared_ptr<TProperties> style = a.StyleProps() ? a.Prop : nullptr;
  const std::string cls = a.ClassValue();
  const std::string id = a.IdValue();
  return PushElementProps(tag, cls, id, std::move(style), a.TitleValue(), pseudo);
}

void THtmlBuilder::PopElementProps() {
  // The root entry stays whatever end tags a page holds; later pushes need it as their parent.
  if (Stack.Count() > 1) Stack.Remove(Stack.TopIndex());
}

void THtmlBuilder::PopElementPropsTo(const std::string& name) {
  // The search goes from the innermost entry down and stops above the root, so an end tag that
  // matches nothing changes nothing. With root, p, b, i on the stack and "b" closed, entry 2 goes,
  // i slides from 3 to 2 and is worked out again from p.
  for (int i = Stack.TopIndex(); i >= 1; --i) {
    TProperties* entry = Stack.At(i);
    if (entry->TagName != name) continue;
    // Closes the border that StartInlineBox recorded as open. It must come before the removal,
    // while the entry can still be read.
    if (entry->HasInlineBorder()) Doc->RecordInlineBorder(P.SourceIndex, *entry, false);
    // Only entries left above a badly nested end tag change in place: they
    // follow their new parent.
    if (i < Stack.TopIndex()) ++StackUpdates;
    // The entries above move down one place, so the update starts at i itself and goes upward:
    // each entry then follows a parent that is already up to date. When the top entry was the one
    // removed, the loop does not run.
    Stack.Remove(i);
    for (int j = i; j <= Stack.TopIndex(); ++j)
      Stack.At(j)->UpdateFromParent(*Stack.At(j - 1), Doc->Styles.get(), &Stack, j);
    return;
  }
}

// A depth below 1 counts as 1, which keeps the root entry. Entries go from the top without a look
// at their names, so no inline border is closed here as PopElementPropsTo would do.
void THtmlBuilder::PopTo(int depth) {
  while (Stack.Count() > std::max(depth, 1)) PopElementProps();
}

void THtmlBuilder::StartInlineBox(TProperties& props) {
  props.TakeBackgroundColor();
  if (props.HasInlineBorder()) Doc->RecordInlineBorder(P.SourceIndex, props, true);
}

// The new section stays outside the tree until AppendSection hands it to the current cell. Opening
// one over a pending section destroys the pending one, so callers append or drop that first.
void THtmlBuilder::OpenSection(bool textIndent, bool withAttributes) {
  Section = std::make_unique<TSection>(Doc, textIndent, CurrentCell, &LinkTarget, *Stack.Top(),
                                       withAttributes ? &P.Attributes : nullptr);
}

void THtmlBuilder::OpenPreSection(bool textIndent) {
  Section = std::make_unique<TPreFormated>(Doc, textIndent, CurrentCell, &LinkTarget, *Stack.Top(), nullptr);
}

void THtmlBuilder::AppendSection() {
  // Ownership moves to the cell and Section becomes null, so a second call does nothing. The
  // section lands in whichever cell is current now, so handlers append before they put CurrentCell
  // back.
  if (Section) CurrentCell->AddSection(std::move(Section));
}

void THtmlBuilder::DropSection() {
  if (!Section) return;
  Section->Unregister();
  Section.reset();
}

void THtmlBuilder::SwitchFont() {
  if (Section) Section->SwitchFont(*Stack.Top());
}

// Everything built from here on goes into the new block. The caller saves CurrentCell beforehand
// and restores it when the element ends; the returned pointer is not an owner, as the tree holds
// the block.
TBlock* THtmlBuilder::EnterBlock(std::unique_ptr<TBlock> block) {
  TBlock* b = block.get();
  CurrentCell->AddSection(std::move(block));
  CurrentCell = b->Content.get();
  return b;
}

// The space after a cell's last paragraph is taken out and becomes the bottom margin of the
// container. With a null container the space is still dropped, but nothing receives it.
void THtmlBuilder::LastBlockMargin(TCellBasic& cell, TBlock* container) {
  if (cell.DropLastParaSpace() && container) {
    container->Box[StyleProp::MarginBottom] = 14;
    container->BottomIsParaSpace = true;
  }
}

void THtmlBuilder::SetNamedCharset(TProperties& props, int charset, std::string_view name) {
  props.SetCharset(static_cast<std::uint8_t>(charset));
  unsigned codePage = 0;
  if (EncodingCodePageFromName(name, codePage)) {
    // CodePage is written directly rather than through a setter, so the change is marked by hand.
    // A name without a known code page keeps what SetCharset chose.
    props.MarkChanged();
    props.CodePage = static_cast<std::int32_t>(codePage);
  }
}

bool ApplyCharsetName(TParserContext& parser, TProperties& props, const std::string& name) {
  int charset = 0;
  if (parser.ApplyCharsetName(name, charset)) {
    THtmlBuilder::SetNamedCharset(props, charset, name);
    return true;
  }
  // A search within the name rather than an equality test, because ParseMeta passes the whole
  // CONTENT value: "text/html; charset=UTF-8" is found here even if the parser did not take it.
  if (platform::text::AsciiLowerCase(name).find("utf-8") == std::string::npos) return false;
  props.AssignUTF8();
  return true;
}

void ApplyHeadCharset(TParserContext& parser, TProperties& root) {
  if (parser.DocStart != 0 || parser.ConvertedToShiftJis) return;
  // A name that is found but not accepted does not end the matter: the test of the bytes below
  // still gets its turn.
  if (std::optional<std::string> name = FindHeadCharset(parser.DocText))
    if (ApplyCharsetName(parser, root, *name)) return;
  // A page that names no charset is read as UTF-8 when its bytes say so.
  if (IsUtf8PageWithoutCharset(parser.DocText)) root.AssignUTF8();
}

// The order matters throughout. The root entry must be on the stack before the text is loaded and
// its charset settled, the body block is then made from that entry, and the first section needs
// the body's content as its cell.
void THtmlBuilder::InitParser(TSectionList& document, const TIncludeType& include, std::string text, bool html) {
  P.ResetForParse();
  P.SourceKind = TSourceKind::Document;
  Doc = &document;
  CurrentCell = &document;
  FontSizes = Host ? Host->FontSizes : kFontSizes;
  PreFontSizes = Host ? Host->PreFontSizes : kPreFontSizes;
  P.CallingObject = Sender;
  P.IncludeHandler = include;
  P.Properties = this;
  P.Document = this;
  Stack.Clear();
  auto root = std::make_unique<TProperties>();
  root->CopyDefaultProps(*document.Styles->DefaultProps);
  Stack.Insert(0, std::move(root));
  // Cleared ahead of LoadDocument, since loading may set it.
  P.ConvertedToShiftJis = false;
  // The page's signature or escapes may switch the root entry's charset
  // before the body is made from it.
  P.LoadDocument(std::move(text));
  if (html)
    ApplyHeadCharset(P, *Stack.At(0));
  else if (P.DocStart == 0 && HighBytesFormUtf8(P.DocText))
    Stack.At(0)->AssignUTF8();  // a text file names no charset: its bytes alone say
  Section.reset();
  P.Attributes.Clear();
  auto body = std::make_unique<TBodyBlock>(Doc, nullptr, Doc, *Stack.Top());
  Body = body.get();
  Doc->AddSection(std::move(body));
  CurrentCell = Body->Content.get();
  LinkTarget.ResetLink();
  InLink = false;
  BaseFontSize = 3;
  Results = {};
  CurrentForm = nullptr;
  // Gives text that comes before any tag a section to go into.
  OpenSection(true);
  P.SourceIndex = -1;
  P.InScript = false;
  NoBreakOn = false;
  P.InComment = false;
  P.PreScan = false;
  ListLevel = 0;
  TableNest = 0;
  OpenBlocks = 0;
  ControlElements = 0;
  BodySeen = false;
  TitleSeen = false;
}

// Text still pending is appended first, while the cell and the stack it was made from exist; only
// then are the pointers dropped. The tree belongs to the document and stays. Results is left alone
// for LastParseResults.
void THtmlBuilder::CleanUp() {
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

void THtmlBuilder::RunHtml(std::string text, TSectionList& document, const TLinkType& onLink,
                           const TMetaType& onMeta, const TSoundType& onSound, const TIncludeType& onInclude) {
  // Locals are destroyed in reverse order, so CleanUp runs before the session ends, and both run
  // when an exception leaves this method.
  TParseSession session(P);
  struct TCleanUp {
    THtmlBuilder& B;
    ~TCleanUp() { B.CleanUp(); }
  } cleanUp{*this};
  OnLink = nullptr;
  OnMeta = nullptr;
  OnSound = nullptr;
  InitParser(document, nullptr, std::move(text), true);
  // Pre-scan: count the links with HREF. It reads the page alone (no
  // include), where every link takes a letter of each of "a href" of its
  // own: a page with no more of one of them than the limit has no more links
  // either.
  P.PreScan = true;
  try {
    int links = 0;
    if (MoreOfEachLinkLetterThan(std::string_view(P.DocText).substr(P.DocStart, P.DocEnd - P.DocStart), kMostLinkTabStops)) {
      P.NextChar();
      P.NextSymbol();
      // Counting stops at 401 links, as one more than the limit already settles the answer. A
      // shorter page is read to its end.
      while (P.Sy != EofSy && links <= kMostLinkTabStops) {
        if (P.Sy == ASy && P.Attributes.FindAttribute(HrefSy)) ++links;
        P.NextSymbol();
      }
    }
    Doc->NoLinkTabStops = links > kMostLinkTabStops;
  } catch (...) {
    platform::diag::TraceCaught("link count of the page not taken");
  }
  // The second pass restarts on the text already loaded instead of loading it again, so what
  // loading found out about the conversion has to be carried over the reset.
  const bool converted = P.ConvertedToShiftJis;
  P.ResetForParse();
  P.RestartDocument();
  P.ConvertedToShiftJis = converted;
  P.PreScan = false;
  // The handlers are set only now, so the page's events belong to the building pass and not to the
  // count before it.
  OnLink = onLink;
  OnMeta = onMeta;
  OnSound = onSound;
  P.IncludeHandler = onInclude;
  try {
    P.NextChar();
    P.NextSymbol();
    ParseBody({});
  } catch (const EParseRefused&) {
    // A refused nested parse must reach whoever asked for it, so it is not swallowed like the
    // other exceptions below.
    throw;
  } catch (const std::exception&) {
    // A page the reader cannot go on with keeps what was built.
  }
}

// A symbol in `term` is left current for the caller, which decides whether to consume it. Nested
// calls pass their own end tags joined to the outer ones, so an element left open ends where its
// parent does. At EofSy all the nested loops end in turn.
void THtmlBuilder::ParseBody(const SymSet& term) {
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
        // True means the list was read and the symbol that ended it is still current; it is passed
        // over unless an outer element waits for it. False means the list was refused and its
        // start tag already skipped, so skipping again would lose a symbol.
        if (ParseList(sy, term) && !term.test(P.Sy)) P.NextSymbol();
        break;
      // An item outside any list: LiAloneSy tells ParseListItem so, and a paragraph then ends the
      // item instead of going inside it.
      case LISy: ParseListItem(LiAloneSy, LISy, 1, term, false, '1'); break;
      case DDSy: case DTSy: ParseListItem(DLSy, sy, 1, term, false, '1'); break;
      case AddressSy: case BlockQuoteSy: case CenterSy: case FormSy: case DivSy:
        ParseBlockContainer(sy, term);
        break;
      case LinkSy: ParseLink(); break;
      case FormEndSy:
        CurrentForm = nullptr;
        P.NextSymbol();
        break;
      case BgSoundSy: ParseBgSound(); break;
      case MetaSy: ParseMeta(); break;
      case StyleSy: ParseStyle(); break;
      // Stray end tags and unhandled symbols are skipped; without this step the loop would never
      // move on.
      default: P.NextSymbol(); break;
    }
  }
  P.NextSymbol();
}

// The first TITLE names the page. A later one (pages hold one inside an
// inline SVG icon) is read past without replacing it.
void THtmlBuilder::ParseTitle() {
  const bool first = !TitleSeen;
  TitleSeen = true;
  std::string title;
  P.NextSymbol();
  while (P.Sy == TextSy) {
    // Each run is converted to the ANSI code page, whatever encoding the page was read in.
    title += platform::text::WideToMultiByte(platform::text::kCodePageAnsi, P.Token.WideText());
    P.NextSymbol();
  }
  if (first) Results.Title = std::move(title);
}

void THtmlBuilder::ParseBase() {
  // Each attribute sets its own result, so a BASE with only a TARGET keeps an address given
  // earlier, and a later BASE replaces what it names again.
  for (const auto& a : P.Attributes) {
    if (a->Which == HrefSy) Results.Base = a->Text;
    else if (a->Which == TargetSy) Results.BaseTarget = a->Text;
  }
  P.NextSymbol();
}

// A missing attribute and an empty one look the same to the caller.
std::string THtmlBuilder::AttributeText(THtmlSymbol which) const {
  const TAttribute* a = P.Attributes.FindAttribute(which);
  return a ? a->Text : std::string();
}

void THtmlBuilder::ParseMeta() {
  const std::string httpEq = AttributeText(HttpEqSy);
  const std::string name = AttributeText(NameSy);
  const std::string content = AttributeText(ContentSy);
  // The charset goes to the entry now on top of the stack, not to the root. Without a host it is
  // not applied here, though the event below is still raised.
  if (Host && platform::text::AsciiLowerCase(httpEq) == "content-type") {
    ApplyCharsetName(P, *Stack.Top(), content);
  }
  if (OnMeta) OnMeta(Sender, httpEq, name, content);
  P.NextSymbol();
}

void THtmlBuilder::ParseLink() {
  const std::string href = AttributeText(HrefSy);
  const std::string rel = AttributeText(RelSy);
  const std::string rev = AttributeText(RevSy);
  // The event follows the reading of the sheet because ReadLinkedSheet may put the expanded file
  // name in here. Links that are not style sheets raise it too, with HREF as written.
  std::string shown = href;
  if (platform::text::AsciiLowerCase(rel) == "stylesheet" && !href.empty() && SheetForScreen(P.Attributes))
    ReadLinkedSheet(href, shown);
  if (OnLink) OnLink(Sender, rel, rev, shown);
  P.NextSymbol();
}

void THtmlBuilder::ReadLinkedSheet(const std::string& href, std::string& shown) {
  if (!Host) return;
  try {
    std::string bytes;
    std::string base;
    // The host is asked first, with the name as the page wrote it. Only when it has no bytes is
    // the name expanded and looked up on disk; a sheet from the host is read with an empty base.
    bool have = Host->StreamRequest && Host->StreamRequest(href, bytes);
    if (!have) {
      const std::string name = Host->ExpandName ? Host->ExpandName(href) : href;
      shown = name;
      // Two leading slashes of either kind mark a network share, and such a file is not opened.
      // Both names are tested, as expanding can turn a plain name into one; `shown` has been set
      // by then, so the event still carries the expanded name.
      auto isShare = [](const std::string& n) {
        return n.size() >= 2 && (n[0] == '\\' || n[0] == '/') && (n[1] == '\\' || n[1] == '/');
      };
      if (isShare(href) || isShare(name)) return;
      const std::size_t slash = name.find_last_of("/\\");
      // The folder with its closing slash: "C:\site\a.css" gives "C:\site\", and a bare "a.css"
      // gives an empty base.
      base = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
      auto content = platform::files::ReadWholeFile(name, platform::files::TNameKind::Page);
      if (!content) return;
      bytes = std::move(*content);
    }
    if (bytes.empty()) return;
    std::string sheet;
    // Line ends may grow from one character to two, so a sixteenth is added: 1600 bytes reserve
    // 1700. More line ends than that only cost a reallocation.
    sheet.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      // CR, LF and CR LF all become CR LF. The LF after a CR is skipped so that the pair counts
      // once: CR LF LF gives two line ends, not three.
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

void THtmlBuilder::ParseBgSound() {
  const TAttribute* src = P.Attributes.FindAttribute(SrcSy);
  if (OnSound && src) {
    const TAttribute* loop = P.Attributes.FindAttribute(LoopSy);
    OnSound(Sender, src->Text, loop ? loop->Value : 1, false);
  }
  P.NextSymbol();
}

void THtmlBuilder::ParseStyle() {
  TTokenizerStyleSource source(P);
  // The sheet reader starts from the character the tokenizer stands on and leaves in `ch` the one
  // it stopped at, which is handed back below.
  char ch = static_cast<char>(P.Ch);
  // A sheet for other media (print) is read over all the same, so that the
  // page goes on where it ends, and its rules are dropped.
  if (SheetForScreen(P.Attributes)) {
    ParseStyleSheet(*Doc->Styles, ch, source, "");
  } else {
    TStyleList unused;
    ParseStyleSheet(unused, ch, source, "");
  }
  // Where plain char is signed, a byte such as 0xE4 would reach P.Ch as -28; going through
  // unsigned char keeps it 228.
  const unsigned char c = static_cast<unsigned char>(ch);
  // The text ran out inside the sheet. The end symbol is set by hand, without asking the tokenizer
  // for more, and the open element loops then finish.
  if (c == 0 || c == static_cast<unsigned char>(StyleSheetEnd)) {
    P.Ch = P.UCh = 0;
    P.Sy = EofSy;
    return;
  }
  P.Ch = c;
  P.UCh = platform::text::AsciiUpper(static_cast<char>(c));
  P.NextSymbol();
}

// ParseBody calls this while the body is still empty, so no content is lost. The "body" entry
// pushed here is left on the stack, and the elements that follow take it as their parent.
void THtmlBuilder::ReplaceBody() {
  Doc->FormControls.clear();
  Doc->Panels.clear();
  DropSection();
  TProperties& props = PushTag("body");
  int marginWidth = Host ? Host->MarginWidth : 10;
  int marginHeight = Host ? Host->MarginHeight : 5;
  // A colour that cannot be read answers false, and the attribute is then passed over.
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
      // The two names share one value that sets both sides, and the later attribute wins. Clamping
      // turns 500 into 200 and -5 into 0.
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
  // The old block is destroyed here, and Body and CurrentCell point into it until both are set
  // again below. Nothing may use them in between.
  const int index = Doc->IndexOf(Body);
  if (index >= 0) Doc->Extract(static_cast<std::size_t>(index)).reset();
  auto body = std::make_unique<TBodyBlock>(Doc, &P.Attributes, Doc, props);
  Body = body.get();
  Doc->AddSection(std::move(body));
  CurrentCell = Body->Content.get();
  OpenSection(true);
}

double THtmlBuilder::FontSizeOf(int size, bool insidePre) const {
  // Sizes outside 1 to 7 take the nearest end: 0 reads index 0, and 9 reads index 6, which is 36
  // points in the default table.
  const std::size_t i = static_cast<std::size_t>(std::clamp(size, 1, 7) - 1);
  return insidePre ? PreFontSizes[i] : FontSizes[i];
}

void TBuildHost::ScaleFontSizes(double defaultSize) {
  for (std::size_t i = 0; i < 7; ++i) {
    // Scaled from the constant tables and not from the present values, so repeated calls do not
    // add up. A default size of 24 turns the 12 points of size 3 into 24.
    FontSizes[i] = kFontSizes[i] * defaultSize / 12.0;
    PreFontSizes[i] = kPreFontSizes[i] * defaultSize / 12.0;
  }
}

void ParseHtmlDocument(std::string text, TSectionList& document, const TLinkType& onLink, const TMetaType& onMeta,
                       const TSoundType& onSound, const TIncludeType& onInclude, TBuildHost* host, void* sender) {
  THtmlBuilder& b = Builder();
  // Tested before Host and Sender are written, so a refused nested call leaves the running parse
  // its own.
  if (SharedParserContext().Parsing) throw EParseRefused();
  b.Host = host;
  b.Sender = sender;
  b.RunHtml(std::move(text), document, onLink, onMeta, onSound, onInclude);
}

void ParseTextDocument(std::string text, TSectionList& document, TBuildHost* host) {
  THtmlBuilder& b = Builder();
  if (SharedParserContext().Parsing) throw EParseRefused();
  b.Host = host;
  b.Sender = nullptr;
  b.RunText(std::move(text), document);
}

// A reference to the builder's own results, which the next page parsed empties and fills again; a
// caller that needs them longer takes a copy.
const TParseResults& LastParseResults() { return Builder().Results; }

