#pragma once
// The tokenizer's vocabulary: one byte per symbol, shared by start tags, end
// tags and attributes. A tag and an attribute of one name share one value.

#include <cstdint>
#include <string>
#include <string_view>

enum THtmlSymbol : std::uint8_t {
  HtmlSy, TitleSy, BodySy, HeadSy, PSy, PEndSy, BSy, BEndSy, ISy, IEndSy,
  HtmlEndSy, TitleEndSy, BodyEndSy, HeadEndSy, BRSy, HeadingSy, HeadingEndSy, EmSy, EmEndSy, StrongSy,
  StrongEndSy, USy, UEndSy, HRSy, CiteSy, VarSy, CiteEndSy, VarEndSy, BaseSy, TTSy,
  CodeSy, KbdSy, SampSy, TTEndSy, CodeEndSy, KbdEndSy, SampEndSy, OLSy, OLEndSy, LISy,
  ULSy, ULEndSy, DirSy, DirEndSy, MenuSy, MenuEndSy, DLSy, DLEndSy, DDSy, DTSy,
  AddressSy, AddressEndSy, BlockQuoteSy, BlockQuoteEndSy, PreSy, PreEndSy, ImageSy, CenterSy, CenterEndSy,
  OtherAttribute,  // 59: an attribute not in the table
  ASy, AEndSy, HrefSy, NameSy, SrcSy, AltSy, AlignSy,
  Unused67Sy, Unused68Sy,
  OtherSy,  // 69: an unknown tag, or an end tag of a tag that has none
  TextSy,   // 70: a run of text (also the TEXT attribute)
  EofSy,    // 71: end of the text
  LinkSy, BGColorSy, BackgroundSy, TableSy, TableEndSy, TDSy, TDEndSy, TRSy, TREndSy,
  THSy, THEndSy, ColSpanSy, RowSpanSy, BorderSy, CellPaddingSy, CellSpacingSy, VAlignSy, WidthSy, CaptionSy,
  CaptionEndSy, StartSy, ButtonSy, InputSy, ValueSy, TypeSy, CheckBoxSy, RadioSy, FormSy, FormEndSy,
  MethodSy, ActionSy, CheckedSy, SizeSy, MaxLengthSy, TextAreaSy, TextAreaEndSy, ColsSy, RowsSy, SelectSy,
  SelectEndSy, OptionSy, OptionEndSy, SelectedSy, MultipleSy, FontSy, FontEndSy, ColorSy, FaceSy, BaseFontSy,
  TranspSy, SubSy, SubEndSy, SupSy, SupEndSy, ClearSy, IsMapSy, BigSy, BigEndSy, SmallSy,
  SmallEndSy, BorderColorSy, MapSy, MapEndSy, AreaSy, ShapeSy, CoordsSy, NoHrefSy, UseMapSy, HeightSy,
  PlainSy, FrameSetSy, FrameSetEndSy, FrameSy, TargetSy, NoFramesSy, NoFramesEndSy, NoResizeSy, ScrollingSy, PageSy,
  HSpaceSy, VSpaceSy, ScriptSy, ScriptEndSy, LanguageSy, DivSy, DivEndSy, SSy, SEndSy, StrikeSy,
  StrikeEndSy, FrameBorderSy, MarginWidthSy, MarginHeightSy, BgSoundSy, LoopSy, OnClickSy, WrapSy, NoShadeSy, MetaSy,
  HttpEqSy, ContentSy, EncTypeSy, VLinkSy, OLinkSy, ActiveSy, PanelSy, NoBrSy, NoBrEndSy, WbrSy,
  ClassSy, IDSy, StyleSy, StyleEndSy, SpanSy, SpanEndSy,
  LiAloneSy,  // 187: a list item outside any list (made by the builder)
  RelSy, RevSy, NoWrapSy, BorderColorLightSy, BorderColorDarkSy, CharSetSy, RatioSy, OnFocusSy, OnBlurSy, OnChangeSy,
  ColSy, ColGroupSy, ColGroupEndSy, TabIndexSy, BGPropertiesSy, DisabledSy, TopMarginSy, LeftMarginSy, LabelSy, LabelEndSy,
  LineEndSy,  // 208: a line end inside SCRIPT or TEXTAREA content
};

static_assert(LabelEndSy == 207 && LineEndSy == 208, "symbol values are fixed");

// Number of tags, and of tags that have an end tag (they come first).
constexpr int kTagCount = 74;
constexpr int kTagsWithEnd = 53;
constexpr int kAttributeCount = 83;
// Longest tag name kept while reading a tag.
constexpr int kMaxTagNameLength = 255;

// The upper-case tag name in the table: the start symbol, and whether it was
// found. An end tag gets the entry's end symbol, or OtherSy when the tag has
// none; a name not in the table gives OtherSy.
THtmlSymbol LookupTag(std::string_view upperName, bool endTag);
// The attribute symbol of an upper-case name (first match in table order), or
// OtherAttribute.
THtmlSymbol LookupAttribute(std::string_view upperName);

// Lower-case tag name of a start symbol (any of the 74) or of an end symbol
// (the 53); empty for any other value.
const std::string& TagNameOfSymbol(THtmlSymbol symbol);
const std::string& EndTagNameOfSymbol(THtmlSymbol symbol);
// The end symbol of a start symbol of the first 53 tags, 0 for others.
THtmlSymbol EndSymbolOf(THtmlSymbol symbol);

// The i-th entry of the tables, in table order (for tests and listings).
std::string_view TagTableName(int index);
std::string_view AttributeTableName(int index);
