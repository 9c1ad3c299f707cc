// The document builder's text-level elements: phrase and FONT elements,
// line breaks, anchors, headings, paragraphs and horizontal rules.

#include "htmlview/builder/html_builder.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "htmlview/builder/build_sections.h"
#include "htmlview/style/colors.h"
#include "htmlview/tree/blocks.h"
#include "platform/text/case.h"

// Dispatches one text-level symbol: style tags push or pop property entries on Stack, while text
// and objects go into the open Section, which is created on demand. Each branch has to move the
// parser on, because ParseHeading and ParseParagraph call this in loops that test P.Sy and would
// otherwise never end. Those two open a block, make its cell the CurrentCell while they read the
// content, and put the outer cell back afterwards. Tag attributes must be used or copied before
// the next symbol is read.
void THtmlBuilder::ParseInline() {
  const THtmlSymbol sy = P.Sy;
  if (kPhraseStart.test(sy)) {
    // With the stack full the tag is passed over, but its content is still read.
    if (Stack.Count() < kMaxPropertyEntries) {
      if ((sy == SubSy || sy == SupSy || sy == BigSy || sy == SmallSy) && !Section) OpenSection(true);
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
    // The empty set makes sure the BR is handled here and not left to a caller.
    case BRSy: ParseLineBreak({}); break;
    case HeadingSy: ParseHeading(); break;
    case HRSy: ParseRule(); break;
    case PreSy: ParsePreformatted(); break;
    case ASy: ParseAnchor(); break;
    case AEndSy:
      EndLink();
      P.NextSymbol();
      break;
    case TextSy:
      if (Section) {
        // A lone blank opens no section, so white space between blocks leaves no empty line.
        Section->AddTokenText(P.Token, *this);
      } else if (P.Token.Count() > 1 || (P.Token.Count() == 1 && P.Token.CharAt(0) != u' ')) {
        OpenSection(true);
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
      // AppendChar is given the builder, so the flag is lifted for just this one blank to let the
      // line break here. Outside a no-break run the tag has no effect.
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

// If `term` holds BR the symbol stays current for the caller. Otherwise the open section is closed
// and a new one opened, so a second BR in a row puts its break character into a section of its
// own.
void THtmlBuilder::ParseLineBreak(const SymSet& term) {
  if (term.test(BRSy)) return;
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

// Collects all attributes first and pushes the entry afterwards, so the order in which they appear
// in the tag does not matter.
void THtmlBuilder::ParseFontTag(THtmlSymbol sy, bool insidePre) {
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
        // A signed size is relative to the base: with a base of 3, a Value of -1 gives 2, and a
        // Value of 6 gives 9, which is clamped to 7.
        if (a->Text.size() > 1 && (a->Text[0] == '+' || a->Text[0] == '-')) n += BaseFontSize;
        size = std::clamp(n, 1, 7);
        // The base belongs to the builder and not to the pushed entry, so it also serves later
        // relative sizes.
        if (sy == BaseFontSy) BaseFontSize = size;
        break;
      }
      // ParseColor stands first so that it runs even when a colour was already found.
      case ColorSy: hasColor = ParseColor(a->Text, false, color) || hasColor; break;
      case FaceSy:
        if (sy == FontSy && !a->Text.empty()) face = a->Text;
        break;
      case CharSetSy: {
        // An EUC-JP name converts the page from here on, as a META's does.
        int cs = 0;
        if (P.ApplyCharsetName(a->Text, cs)) {
          charset = cs;
          charsetName = a->Text;
        }
        break;
      }
      default: break;
    }
  }
  TProperties& props = PushTag("font");
  StartInlineBox(props);
  if (hasColor) props.AssignFromAttribute(TPropValue{color | PaletteRelative}, StyleProp::Color);
  if (size > 0) props.AssignFromAttribute(TPropValue{FontSizeOf(size, insidePre)}, StyleProp::FontSize);
  if (!face.empty()) props.AssignFromAttribute(TPropValue{face}, StyleProp::FontFamily);
  if (charset >= 0) SetNamedCharset(props, charset, charsetName);
}

// A missing or unknown ALIGN sets nothing, leaving the alignment the entry already has.
void THtmlBuilder::ApplyAlignAttribute(TProperties& props) {
  const std::string align = AlignmentOfAttribute();
  if (!align.empty()) props.AssignFromAttribute(TPropValue{align}, StyleProp::TextAlign);
}

// Reads the current tag's attributes, so it must be called before the next symbol is read.
// ParseParagraph works on a copy and does the same mapping itself.
std::string THtmlBuilder::AlignmentOfAttribute() const {
  const TAttribute* a = P.Attributes.FindAttribute(AlignSy);
  if (!a) return {};
  const std::string v = platform::text::AsciiLowerCase(a->Text);
  if (v == "left" || v == "center" || v == "right" || v == "justify") return v;
  if (v == "middle") return "center";
  return {};
}

void THtmlBuilder::ParseAnchor(bool next) {
  if (Stack.Count() >= kMaxPropertyEntries) {
    if (next) P.NextSymbol();
    return;
  }
  const TAttribute* href = P.Attributes.FindAttribute(HrefSy);
  std::string pseudo;
  if (href) {
    // Links do not nest. This has to come before the push below, because EndLink pops back to an
    // "a" entry and would remove the new one.
    EndLink();
    InLink = true;
    const TAttribute* target = P.Attributes.FindAttribute(TargetSy);
    LinkTarget.SetLink(href->Text, target ? target->Text : std::string());
    if (const TAttribute* tab = P.Attributes.FindAttribute(TabIndexSy)) LinkTarget.TabIndex = tab->Value;
    pseudo = "link";
  }
  StartInlineBox(PushTag("a", pseudo));
  // Either way a section is open from here on, which the code below relies on.
  if (Section) SwitchFont();
  else OpenSection(true);
  if (const TAttribute* name = P.Attributes.FindAttribute(NameSy)) {
    // Names are kept in upper case without a leading "#": "#top" becomes "TOP".
    std::string n = platform::text::AsciiUpperCase(name->Text);
    if (!n.empty() && n[0] == '#') n.erase(0, 1);
    Doc->IDs.AddObject(n, Section.get());
    // Keeps ParsePreformatted from dropping this section when it is still empty, as the name entry
    // points to it.
    Section->HasAnchor = true;
  }
  if (href) Section->StartLink(true, *Stack.Top(), LinkTarget);
  if (next) P.NextSymbol();
}

// Also called with no link open, for example by ParseTable. The pop comes first so that the text
// that follows takes the properties of the entry around the link.
void THtmlBuilder::EndLink() {
  if (InLink) {
    LinkTarget.ResetLink();
    InLink = false;
  }
  PopElementPropsTo("a");
  if (Section) Section->StartLink(false, *Stack.Top(), LinkTarget);
}

void THtmlBuilder::ParseHeading() {
  const int level = P.HeadingLevel;
  // A heading that cannot open a block loses only its tag; its content is then read as part of
  // what surrounds it.
  if (level < 1 || level > 6 || !CanOpenBlock()) {
    P.NextSymbol();
    return;
  }
  AppendSection();
  const std::string tag{'h', static_cast<char>('0' + level)};
  TProperties& props = PushTag(tag);
  ApplyAlignAttribute(props);
  TAttributeList saved;
  // The block and the section are built after further symbols have been read, when P.Attributes no
  // longer describes the heading.
  CopyAttributes(saved);
  P.SkipBlanks();
  P.NextSymbol();
  // A CENTER right after the tag is taken into the heading, and overrides its ALIGN because it is
  // assigned later.
  if (P.Sy == CenterSy) {
    Stack.Top()->AssignFromAttribute(TPropValue{std::string("center")}, StyleProp::TextAlign);
    P.NextSymbol();
  }
  ++OpenBlocks;
  TCellBasic* owner = CurrentCell;
  auto block = std::make_unique<TBlock>(Doc, &saved, CurrentCell, *Stack.Top());
  EnterBlock(std::move(block));
  Section = std::make_unique<TSection>(Doc, true, CurrentCell, &LinkTarget, *Stack.Top(), &saved);
  // Runs until a symbol no branch takes, which is left for the caller unless it is a heading end
  // tag. The level of that end tag is not compared, so an H3 end tag closes an H2.
  while (true) {
    const THtmlSymbol sy = P.Sy;
    if (sy == PSy) ParseParagraph({});
    else if (sy == OtherSy) P.NextSymbol();
    else if (sy == DivSy) ParseBlockContainer(DivSy, Syms({HeadingEndSy}));
    else if (kHeadingInline.test(sy)) ParseInline();
    else break;
  }
  AppendSection();
  PopElementPropsTo(tag);
  CurrentCell = owner;
  --OpenBlocks;
  if (P.Sy == HeadingEndSy) P.NextSymbol();
}

// Makes new attribute objects and adds them to what `target` already holds, so a list used again
// must be cleared first.
void THtmlBuilder::CopyAttributes(TAttributeList& target) const {
  for (const auto& a : P.Attributes)
    target.Add(std::make_unique<TAttribute>(a->Which, a->Value, a->Name, a->Text));
}

void THtmlBuilder::ParseParagraph(const SymSet& term) {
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
  // A run of P tags and P end tags makes a single paragraph with the attributes of the last P:
  // ALIGN left followed by ALIGN right gives right.
  while (P.Sy == PSy || P.Sy == PEndSy) {
    if (P.Sy == PSy) {
      attrs.Clear();
      CopyAttributes(attrs);
    }
    P.SkipBlanks();
    P.NextSymbol();
  }
  std::string align;
  if (const TAttribute* a = attrs.FindAttribute(AlignSy)) {
    const std::string v = platform::text::AsciiLowerCase(a->Text);
    if (v == "left" || v == "center" || v == "right" || v == "justify") align = v;
    else if (v == "middle") align = "center";
  }
  // The entry is built from the copied attributes, since the parser has moved past the P tag by
  // now.
  std::shared_ptr<TProperties> style = attrs.StyleProps() ? attrs.Prop : nullptr;
  TProperties& props =
      PushElementProps("p", attrs.ClassValue(), attrs.IdValue(), std::move(style), attrs.TitleValue(), "");
  if (!align.empty()) props.AssignFromAttribute(TPropValue{align}, StyleProp::TextAlign);
  ++OpenBlocks;
  TCellBasic* owner = CurrentCell;
  EnterBlock(std::make_unique<TBlock>(Doc, &attrs, CurrentCell, *Stack.Top()));
  // The symbol that ends the paragraph stays current for the caller, except for a P end tag, which
  // is consumed below.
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

void THtmlBuilder::ParseRule() {
  AppendSection();
  TProperties& props = PushTag("hr");
  auto rule = std::make_unique<THorzLine>(Doc, props, &P.Attributes);
  // The rule box: a block holding the rule, sizing and aligning it.
  auto block = std::make_unique<THRBlock>(Doc, &P.Attributes, CurrentCell, props);
  // Plain pointers to the block and the rule are taken before both are moved away; the objects
  // stay at the same address under their new owners.
  THRBlock* b = block.get();
  b->Line = rule.get();
  b->HRAlign = rule->RuleAlign;
  CurrentCell->AddSection(std::move(block));
  b->Content->AddSection(std::move(rule));
  PopElementProps();
  P.NextSymbol();
}
