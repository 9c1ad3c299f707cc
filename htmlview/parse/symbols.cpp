/*
 * Turns upper-case tag and attribute names into one-byte symbols, and symbols back into lower-case
 * tag names. Two constant tables hold the vocabulary. The first lookup of each kind builds a hash
 * index of pointers into its table, and the first reverse query builds arrays addressed by symbol
 * value; these then stay unchanged, so callers need no set-up call. Table order matters, because
 * an entry's position decides whether its tag has an end tag.
 */
#include "htmlview/parse/symbols.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/text/case.h"

namespace {

// An entry's position in kTags is part of its meaning: a new tag with an end tag must go before
// LI, and both tag counts in the header must grow with it.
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

// A name may occur twice, as VALUE does with one symbol. TITLE gives TitleSy in both tables, so a
// symbol alone does not tell a tag from an attribute.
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

// The entries of a table by name (of entries with equal names the first in
// the table), in an open-addressed table of a few times their count: tag and
// attribute names are short, and a name is looked up for every tag read.
template <class Entry>
class TNameIndex {
 public:
  // Stores the addresses of the entries, not copies, so the table must outlive the index;
  // LookupTag subtracts such addresses.
  template <std::size_t N>
  explicit TNameIndex(const std::array<Entry, N>& table) {
    // At most a quarter of the slots fill up: 83 attributes times 4 is 332, well within 1024. The
    // empty slots are also what ends the probing loops here and in Find.
    static_assert(N * 4 <= kSlots, "the index stays sparse");
    for (const Entry& entry : table) {
      longest_ = std::max(longest_, entry.Name.size());
      // Probing wraps from slot 1023 to 0 and stops at a free slot or an equal name. An equal name
      // keeps its earlier entry.
      std::size_t i = Hash(entry.Name);
      while (slots_[i] && slots_[i]->Name != entry.Name) i = (i + 1) & (kSlots - 1);
      if (!slots_[i]) slots_[i] = &entry;
    }
  }

  // Follows the same probe path as the constructor. An empty slot on it proves the name absent,
  // since entries are never removed. The comparison is exact, so a lower-case name is not found.
  const Entry* Find(std::string_view name) const {
    // Spares hashing names longer than the longest entry, which has 10 characters for tags and 16
    // for attributes.
    if (name.size() > longest_) return nullptr;
    for (std::size_t i = Hash(name);; i = (i + 1) & (kSlots - 1)) {
      const Entry* entry = slots_[i];
      if (!entry || entry->Name == name) return entry;
    }
  }

 private:
  static constexpr std::size_t kSlots = 1024;
  static std::size_t Hash(std::string_view name) {
    // Starting from the length, "B" gives 1 * 33 + 66 = 99; 99 >> 7 is 0, so its slot is 99. The
    // shift folds higher bits into the ten that the mask keeps.
    std::size_t h = name.size();
    for (const char c : name) h = h * 33 + static_cast<unsigned char>(c);
    return (h ^ (h >> 7)) & (kSlots - 1);
  }
  std::array<const Entry*, kSlots> slots_{};
  std::size_t longest_ = 0;
};

// Each array has 256 places, one for every value of a one-byte symbol, so indexing by a
// THtmlSymbol cannot run past the end.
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
      // Entries past the first 53 carry OtherSy as their end symbol; skipping them keeps
      // End[OtherSy] empty instead of holding the last such tag's name.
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
  static const TNameIndex<TTagEntry> byName(kTags);
  const TTagEntry* entry = byName.Find(upperName);
  if (!entry) return OtherSy;
  if (!endTag) return entry->Start;
  // The pointer difference is the table index: "B" at index 4 gives BEndSy, while "BR" at index 54
  // gives OtherSy.
  return entry - kTags.data() < kTagsWithEnd ? entry->End : OtherSy;
}

THtmlSymbol LookupAttribute(std::string_view upperName) {
  static const TNameIndex<TAttributeEntry> byName(kAttributes);
  const TAttributeEntry* entry = byName.Find(upperName);
  return entry ? entry->Symbol : OtherAttribute;
}

const std::string& TagNameOfSymbol(THtmlSymbol symbol) { return SymbolNames().Start[symbol]; }
const std::string& EndTagNameOfSymbol(THtmlSymbol symbol) { return SymbolNames().End[symbol]; }
// The 0 for a symbol without an end equals HtmlSy, a start symbol, so it cannot be mistaken for an
// end symbol.
THtmlSymbol EndSymbolOf(THtmlSymbol symbol) { return SymbolNames().EndOfStart[symbol]; }

std::string_view TagTableName(int index) {
  return index >= 0 && index < kTagCount ? kTags[static_cast<std::size_t>(index)].Name : std::string_view();
}
// Duplicates show up here although lookup skips them: indexes 17 and 29 both give VALUE.
std::string_view AttributeTableName(int index) {
  return index >= 0 && index < kAttributeCount ? kAttributes[static_cast<std::size_t>(index)].Name
                                                : std::string_view();
}
