#include "htmlview/parse/symbols.h"

#include <array>
#include <unordered_map>

#include "platform/text/case.h"

namespace {

struct TTagEntry {
  std::string_view Name;
  THtmlSymbol Start;
  THtmlSymbol End;  // meaningful for the first kTagsWithEnd entries
};

// In table order; the first 53 have end tags.
constexpr std::array<TTagEntry, kTagCount> kTags = {{
    {"HTML", HtmlSy, HtmlEndSy},        {"TITLE", TitleSy, TitleEndSy},
    {"BODY", BodySy, BodyEndSy},        {"HEAD", HeadSy, HeadEndSy},
    {"B", BSy, BEndSy},                 {"I", ISy, IEndSy},
    {"H", HeadingSy, HeadingEndSy},     {"EM", EmSy, EmEndSy},
    {"STRONG", StrongSy, StrongEndSy},  {"U", USy, UEndSy},
    {"CITE", CiteSy, CiteEndSy},        {"VAR", VarSy, VarEndSy},
    {"TT", TTSy, TTEndSy},              {"CODE", CodeSy, CodeEndSy},
    {"KBD", KbdSy, KbdEndSy},           {"SAMP", SampSy, SampEndSy},
    {"OL", OLSy, OLEndSy},              {"UL", ULSy, ULEndSy},
    {"DIR", DirSy, DirEndSy},           {"MENU", MenuSy, MenuEndSy},
    {"DL", DLSy, DLEndSy},              {"A", ASy, AEndSy},
    {"ADDRESS", AddressSy, AddressEndSy}, {"BLOCKQUOTE", BlockQuoteSy, BlockQuoteEndSy},
    {"PRE", PreSy, PreEndSy},           {"CENTER", CenterSy, CenterEndSy},
    {"TABLE", TableSy, TableEndSy},     {"TD", TDSy, TDEndSy},
    {"TH", THSy, THEndSy},              {"CAPTION", CaptionSy, CaptionEndSy},
    {"FORM", FormSy, FormEndSy},        {"TEXTAREA", TextAreaSy, TextAreaEndSy},
    {"SELECT", SelectSy, SelectEndSy},  {"OPTION", OptionSy, OptionEndSy},
    {"FONT", FontSy, FontEndSy},        {"SUB", SubSy, SubEndSy},
    {"SUP", SupSy, SupEndSy},           {"BIG", BigSy, BigEndSy},
    {"SMALL", SmallSy, SmallEndSy},     {"P", PSy, PEndSy},
    {"MAP", MapSy, MapEndSy},           {"FRAMESET", FrameSetSy, FrameSetEndSy},
    {"NOFRAMES", NoFramesSy, NoFramesEndSy}, {"SCRIPT", ScriptSy, ScriptEndSy},
    {"DIV", DivSy, DivEndSy},           {"S", SSy, SEndSy},
    {"STRIKE", StrikeSy, StrikeEndSy},  {"TR", TRSy, TREndSy},
    {"NOBR", NoBrSy, NoBrEndSy},        {"STYLE", StyleSy, StyleEndSy},
    {"SPAN", SpanSy, SpanEndSy},        {"COLGROUP", ColGroupSy, ColGroupEndSy},
    {"LABEL", LabelSy, LabelEndSy},
    // No end tags from here on.
    {"LI", LISy, OtherSy},              {"BR", BRSy, OtherSy},
    {"HR", HRSy, OtherSy},              {"DD", DDSy, OtherSy},
    {"DT", DTSy, OtherSy},              {"IMG", ImageSy, OtherSy},
    {"BASE", BaseSy, OtherSy},          {"BUTTON", ButtonSy, OtherSy},
    {"INPUT", InputSy, OtherSy},        {"SELECTED", SelectedSy, OtherSy},
    {"BASEFONT", BaseFontSy, OtherSy},  {"AREA", AreaSy, OtherSy},
    {"FRAME", FrameSy, OtherSy},        {"PAGE", PageSy, OtherSy},
    {"BGSOUND", BgSoundSy, OtherSy},    {"WRAP", WrapSy, OtherSy},
    {"META", MetaSy, OtherSy},          {"PANEL", PanelSy, OtherSy},
    {"WBR", WbrSy, OtherSy},            {"LINK", LinkSy, OtherSy},
    {"COL", ColSy, OtherSy},
}};

struct TAttributeEntry {
  std::string_view Name;
  THtmlSymbol Symbol;
};

// Searched in this order; the first exact match wins.
constexpr std::array<TAttributeEntry, kAttributeCount> kAttributes = {{
    {"HREF", HrefSy}, {"NAME", NameSy}, {"SRC", SrcSy}, {"ALT", AltSy}, {"ALIGN", AlignSy},
    {"TEXT", TextSy}, {"BGCOLOR", BGColorSy}, {"LINK", LinkSy}, {"BACKGROUND", BackgroundSy},
    {"COLSPAN", ColSpanSy}, {"ROWSPAN", RowSpanSy}, {"BORDER", BorderSy}, {"CELLPADDING", CellPaddingSy},
    {"CELLSPACING", CellSpacingSy}, {"VALIGN", VAlignSy}, {"WIDTH", WidthSy}, {"START", StartSy},
    {"VALUE", ValueSy}, {"TYPE", TypeSy}, {"CHECKBOX", CheckBoxSy}, {"RADIO", RadioSy},
    {"METHOD", MethodSy}, {"ACTION", ActionSy}, {"CHECKED", CheckedSy}, {"SIZE", SizeSy},
    {"MAXLENGTH", MaxLengthSy}, {"COLS", ColsSy}, {"ROWS", RowsSy}, {"MULTIPLE", MultipleSy},
    {"VALUE", ValueSy}, {"SELECTED", SelectedSy}, {"FACE", FaceSy}, {"COLOR", ColorSy},
    {"TRANSP", TranspSy}, {"CLEAR", ClearSy}, {"ISMAP", IsMapSy}, {"BORDERCOLOR", BorderColorSy},
    {"USEMAP", UseMapSy}, {"SHAPE", ShapeSy}, {"COORDS", CoordsSy}, {"NOHREF", NoHrefSy},
    {"HEIGHT", HeightSy}, {"PLAIN", PlainSy}, {"TARGET", TargetSy}, {"NORESIZE", NoResizeSy},
    {"SCROLLING", ScrollingSy}, {"HSPACE", HSpaceSy}, {"LANGUAGE", LanguageSy},
    {"FRAMEBORDER", FrameBorderSy}, {"MARGINWIDTH", MarginWidthSy}, {"MARGINHEIGHT", MarginHeightSy},
    {"LOOP", LoopSy}, {"ONCLICK", OnClickSy}, {"WRAP", WrapSy}, {"NOSHADE", NoShadeSy},
    {"HTTP-EQUIV", HttpEqSy}, {"CONTENT", ContentSy}, {"ENCTYPE", EncTypeSy}, {"VLINK", VLinkSy},
    {"OLINK", OLinkSy}, {"ACTIVE", ActiveSy}, {"VSPACE", VSpaceSy}, {"CLASS", ClassSy}, {"ID", IDSy},
    {"STYLE", StyleSy}, {"REL", RelSy}, {"REV", RevSy}, {"NOWRAP", NoWrapSy},
    {"BORDERCOLORLIGHT", BorderColorLightSy}, {"BORDERCOLORDARK", BorderColorDarkSy},
    {"CHARSET", CharSetSy}, {"RATIO", RatioSy}, {"TITLE", TitleSy}, {"ONFOCUS", OnFocusSy},
    {"ONBLUR", OnBlurSy}, {"ONCHANGE", OnChangeSy}, {"SPAN", SpanSy}, {"TABINDEX", TabIndexSy},
    {"BGPROPERTIES", BGPropertiesSy}, {"DISABLED", DisabledSy}, {"TOPMARGIN", TopMarginSy},
    {"LEFTMARGIN", LeftMarginSy}, {"LABEL", LabelSy},
}};

// Sorted views of the tables for look-up; equal names keep table order, so
// the first entry of a name is found first.
// The entries of a table by name; of entries with equal names the first
// in the table.
template <class Entry, std::size_t N>
std::unordered_map<std::string_view, const Entry*> IndexByName(const std::array<Entry, N>& table) {
  std::unordered_map<std::string_view, const Entry*> index;
  index.reserve(N);
  for (const Entry& entry : table) index.emplace(entry.Name, &entry);
  return index;
}

template <class Entry>
const Entry* FindByName(const std::unordered_map<std::string_view, const Entry*>& index, std::string_view name) {
  auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

struct TSymbolNames {
  std::array<std::string, 256> Start;
  std::array<std::string, 256> End;
  std::array<THtmlSymbol, 256> EndOfStart{};
};

const TSymbolNames& SymbolNames() {
  static const TSymbolNames names = [] {
    TSymbolNames n;
    for (int i = 0; i < kTagCount; ++i) {
      const TTagEntry& entry = kTags[static_cast<std::size_t>(i)];
      std::string lower = platform::text::AsciiLowerCase(entry.Name);
      n.Start[entry.Start] = lower;
      if (i < kTagsWithEnd) {
        n.End[entry.End] = lower;
        n.EndOfStart[entry.Start] = entry.End;
      }
    }
    return n;
  }();
  return names;
}

}  // namespace

THtmlSymbol LookupTag(std::string_view upperName, bool endTag) {
  static const auto byName = IndexByName(kTags);
  const TTagEntry* entry = FindByName(byName, upperName);
  if (!entry) return OtherSy;
  if (!endTag) return entry->Start;
  return entry - kTags.data() < kTagsWithEnd ? entry->End : OtherSy;
}

THtmlSymbol LookupAttribute(std::string_view upperName) {
  static const auto byName = IndexByName(kAttributes);
  const TAttributeEntry* entry = FindByName(byName, upperName);
  return entry ? entry->Symbol : OtherAttribute;
}

const std::string& TagNameOfSymbol(THtmlSymbol symbol) { return SymbolNames().Start[symbol]; }
const std::string& EndTagNameOfSymbol(THtmlSymbol symbol) { return SymbolNames().End[symbol]; }
THtmlSymbol EndSymbolOf(THtmlSymbol symbol) { return SymbolNames().EndOfStart[symbol]; }

std::string_view TagTableName(int index) {
  return index >= 0 && index < kTagCount ? kTags[static_cast<std::size_t>(index)].Name : std::string_view();
}
std::string_view AttributeTableName(int index) {
  return index >= 0 && index < kAttributeCount ? kAttributes[static_cast<std::size_t>(index)].Name
                                                : std::string_view();
}
