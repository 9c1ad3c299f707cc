// Building a text run: taking text, fonts, links and objects, and finishing
// the text (surplus blanks out, the position index in).

#include "htmlview/text/text_section.h"

#include <algorithm>
#include <cstdlib>

#include "htmlview/objects/image_object.h"
#include "htmlview/objects/panel_object.h"
#include "htmlview/parse/symbols.h"
#include "htmlview/style/properties.h"
#include "htmlview/tree/document.h"
#include "htmlview/tree/element_starts.h"
#include "htmlview/util/attributes.h"
#include "htmlview/util/char_buffers.h"
#include "platform/text/case.h"

using namespace text_chars;

static_assert(MaxLengthPixels < (1 << 24), "a line height fits in TSection::CssLineHeight");

namespace {

// Sub or Super when the style moves the text, else None.
TAlignCode ScriptOffsetOf(const TProperties& props) {
  TAlignCode code = TAlignCode::None;
  if (props.VerticalAlignOf(code) && (code == TAlignCode::Sub || code == TAlignCode::Super)) return code;
  return TAlignCode::None;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

struct TSection::TBuildState : TBuildHead {
  // The source index of every character.
  std::vector<int> SourceIndexes;
  // The run that the end of a link began at the end of the text (Active),
  // not made yet.
  struct {
    bool Active = false;
    int Pos = 0;
    std::shared_ptr<const TMyFont> Font;
    std::string Title;
    TAlignCode SubSuper = TAlignCode::None;
  } Pending;
};

namespace {

// Building states that finished runs handed back, for the next runs: a
// page's runs are built one after another, mostly a few at a time (a run
// waits while a table in its cell is built), and each would otherwise
// allocate its state and grow its index list anew. Per thread; a state
// that grew large is freed instead.
class TBuildStateSpares {
 public:
  ~TBuildStateSpares() { gone_ = true; }

  static std::unique_ptr<TSection::TBuildState> Take() {
    TBuildStateSpares* spares = Get();
    if (!spares || spares->list_.empty()) return std::make_unique<TSection::TBuildState>();
    auto state = std::move(spares->list_.back());
    spares->list_.pop_back();
    return state;
  }
  static void Give(std::unique_ptr<TSection::TBuildState> state) {
    constexpr std::size_t kMaxSpares = 16;
    constexpr std::size_t kMaxKeptIndexes = 4096;
    TBuildStateSpares* spares = Get();
    if (!state || !spares || spares->list_.size() >= kMaxSpares ||
        state->SourceIndexes.capacity() > kMaxKeptIndexes)
      return;
    state->SourceIndexes.clear();
    state->Pending = {};
    state->Extras.reset();
    spares->list_.push_back(std::move(state));
  }

 private:
  // None once the thread's spares are gone (a run freed while the thread
  // ends frees its state itself).
  static TBuildStateSpares* Get() {
    if (gone_) return nullptr;
    thread_local TBuildStateSpares spares;
    return &spares;
  }

  static thread_local bool gone_;
  std::vector<std::unique_ptr<TSection::TBuildState>> list_;
};

thread_local bool TBuildStateSpares::gone_ = false;

}  // namespace

TSection::TSection(TSectionList* document, bool firstLine, TCellBasic* cell, const TUrlTarget* urlTarget,
                   TProperties& props, const TAttributeList* attributes)
    : TSectionBase(document) {
  side_ = reinterpret_cast<std::uintptr_t>(TBuildStateSpares::Take().release()) | kBuilding;
  const bool linked = urlTarget && !urlTarget->Url.empty();
  // Runs made one after another from the same values (the texts of a
  // list's items) take what the first one worked out.
  TElementStarts* starts = document && !linked ? &document->ElementStarts() : nullptr;
  const TElementStart* start = starts ? starts->Find(props.Stamp) : nullptr;
  if (start && !start->RunKnown) start = nullptr;
  TFontObj* run = FontRuns.Add(start ? std::make_unique<TFontObj>(this, 0, start->RunFont)
                                     : std::make_unique<TFontObj>(this, 0, props.CurrentFont()));
  if (linked) {
    run->SetLinkText(*urlTarget, props.TitleText);
    SetRunLinkState(*run, props, true);
    if (document && !document->NoLinkTabStops) run->CreateTabStop(urlTarget->TabIndex);
  } else if (!start || !props.TitleText.empty()) {
    run->SetTitle(props.TitleText);
  }
  CssLineHeight = start ? start->RunLineHeight : props.LineHeightOf(std::abs(run->Font->Height));
  if (firstLine) {
    bool percent = start && start->RunIndentPercent;
    const int indent = start ? start->RunIndent : props.TextIndentOf(percent);
    if (percent) {
      if (indent != 0) TakeExtras().FirstIndentPercent = std::min(indent, 90);
    } else if (indent != 0) {
      TakeExtras().FirstIndent = indent;
    }
  }
  if (attributes) {
    for (const auto& a : *attributes) {
      if (a->Which == ClearSy) {
        const std::string v = platform::text::AsciiLowerCase(a->Text);
        ClearSide = v == "left" ? TClearKind::Left : v == "right" ? TClearKind::Right : TClearKind::Both;
      } else if (a->Which == IDSy && document) {
        document->IDs.AddObject(a->Text, this);
      }
    }
  }
  if (start) {
    if (start->RunClearNamed) ClearSide = start->RunClear;
    AlignMode = start->RunAlign;
    return;
  }
  TClearKind clear = TClearKind::None;
  const bool clearNamed = props.ClearOf(clear);
  if (clearNamed) ClearSide = clear;
  const std::string& align = TextOf(props.Values[StyleProp::TextAlign]);
  AlignMode = align == "right"     ? TTextAlign::Right
              : align == "center"  ? TTextAlign::Center
              : align == "justify" ? TTextAlign::Justify
                                   : TTextAlign::Left;
  if (starts && starts->RunSeenTwice(props.Stamp)) {
    TElementStart& kept = starts->For(props.Stamp);
    kept.RunKnown = true;
    kept.RunFont = run->Font;
    kept.RunLineHeight = CssLineHeight;
    kept.RunIndentPercent = false;
    kept.RunIndent = props.TextIndentOf(kept.RunIndentPercent);
    kept.RunClearNamed = clearNamed;
    kept.RunClear = clear;
    kept.RunAlign = AlignMode;
  }
  (void)cell;
}

TSection::TSection(TSectionList* target, const TSection& source)
    : TSectionBase(target, source),
      CssLineHeight(source.CssLineHeight),
      AlignMode(source.AlignMode),
      ClearSide(source.ClearSide),
      Preformatted(source.Preformatted),
      TextBuffer(source.TextBuffer) {
  if (const TExtras* from = source.ExtrasOrNone()) {
    TExtras& extras = TakeExtras();
    extras.BreakFlags = from->BreakFlags;
    extras.Controls = from->Controls;
    extras.FirstIndent = from->FirstIndent;
    extras.FirstIndentPercent = from->FirstIndentPercent;
    for (const auto& object : from->Objects) extras.Objects.push_back(object->CloneFor(target));
  }
  for (const auto& run : source.FontRuns) {
    TFontObj* copy = FontRuns.Add(std::make_unique<TFontObj>(this, *run));
    if (copy->LinkFonts) copy->JoinLinks();
  }
  if (source.Building() && source.Build()->Pending.Active) {
    const auto& pending = source.Build()->Pending;
    TFontObj* run = FontRuns.Add(std::make_unique<TFontObj>(this, pending.Pos, pending.Font));
    run->SetTitle(pending.Title);
    run->SubSuper = pending.SubSuper;
  }
  if (!source.Building()) FontRuns.ShareFirst(target);
}

std::unique_ptr<TSectionBase> TSection::CloneFor(TSectionList* target) const {
  return std::make_unique<TSection>(target, *this);
}

TSection::~TSection() {
  // The extras go last, as the members after them would.
  const std::unique_ptr<TExtras> extras = ReleaseSide();
  // The link runs leave the document's registries before they go.
  if (Document) {
    std::vector<TFontObj*> links;
    for (const auto& run : FontRuns)
      if (run->Registered) links.push_back(run.get());
    if (!links.empty()) ForgetFontRuns(links, Document);
  }
}

// --- building ------------------------------------------------------------

void TSection::SetRunLinkState(TFontObj& run, TProperties& props, bool joinLinks) {
  TFontInfoArray fonts = run.LinkFonts ? *run.LinkFonts : TFontInfoArray{};
  props.AssignLinkFonts(fonts);
  run.LinkFonts = Document ? Document->ShareLinkFonts(fonts) : std::make_shared<TFontInfoArray>(fonts);
  if (joinLinks) run.JoinLinks();
}

void TSection::MakePendingRun() {
  if (!Building() || !Build()->Pending.Active) return;
  auto& pending = Build()->Pending;
  pending.Active = false;
  TFontObj* run = FontRuns.Add(std::make_unique<TFontObj>(this, pending.Pos, std::move(pending.Font)));
  run->SetTitle(pending.Title);
  pending.Title.clear();
  run->SubSuper = pending.SubSuper;
}

TFontObj* TSection::RunForSwitch(TProperties& props) {
  MakePendingRun();
  TFontObj* last = FontRuns.Last();
  if (last && last->Pos == Length()) {
    last->ReplaceFont(props.CurrentFont());
    return last;
  }
  return FontRuns.Add(std::make_unique<TFontObj>(this, Length(), props.CurrentFont()));
}

void TSection::SwitchFont(TProperties& props) {
  FontRuns.OwnFirst(this);
  MakePendingRun();
  TFontObj* previous = FontRuns.Last();
  TFontObj* run = RunForSwitch(props);
  if (run != previous && previous) run->ShareLinkText(*previous);
  run->SetTitle(props.TitleText);
  if (!run->UrlTarget().Url.empty()) SetRunLinkState(*run, props, true);
  run->SubSuper = ScriptOffsetOf(props);
}

void TSection::StartLink(bool start, TProperties& props, const TUrlTarget& target) {
  FontRuns.OwnFirst(this);
  if (!start && Building()) {
    MakePendingRun();
    const TFontObj* last = FontRuns.Last();
    if (last && last->Pos < Length()) {
      // A new run at the end: what it would be is kept until something
      // follows it.
      auto& pending = Build()->Pending;
      pending.Active = true;
      pending.Pos = Length();
      pending.Font = ShareRunFont(Document, props.CurrentFont());
      pending.Title = props.TitleText;
      pending.SubSuper = ScriptOffsetOf(props);
      return;
    }
  }
  TFontObj* run = RunForSwitch(props);
  // A run that is taken over (it holds no characters yet) leaves the link
  // it belonged to.
  if (run->Registered || run->TabControl) {
    ForgetFontRuns({run}, Document);
    run->TabControl.reset();
  }
  if (start) {
    run->SetLinkText(target, props.TitleText);
    SetRunLinkState(*run, props, true);
    if (Document && !Document->NoLinkTabStops) run->CreateTabStop(target.TabIndex);
  } else {
    run->SetLinkText(TUrlTarget{}, props.TitleText);
    run->LinkFonts.reset();
  }
  run->SubSuper = ScriptOffsetOf(props);
}

void TSection::AppendText(std::u16string_view text, const int* sourceIndexes, bool noBreak) {
  MakePendingRun();
  TextBuffer.append(text);
  // Characters past the last flag may break: only a run that keeps some
  // together holds flags.
  if (noBreak || ExtrasOrNone()) TakeExtras().BreakFlags.SetRange(TextBuffer.size() - text.size(), text.size(), !noBreak);
  std::vector<int>& indexes = Build()->SourceIndexes;
  indexes.insert(indexes.end(), sourceIndexes, sourceIndexes + text.size());
}

void TSection::AppendChar(char16_t ch, int sourceIndex, TTextBuildContext& builder) {
  TokenObj token;
  token.AddWideChar(ch, sourceIndex);
  AddTokenText(token, builder);
}

namespace {

// The "small" element of small-caps text, closed on every way out.
class SmallCapsScope {
 public:
  SmallCapsScope(TSection& section, TTextBuildContext& builder) : section_(section), builder_(builder) {}
  ~SmallCapsScope() {
    if (open_) builder_.PopSmall();
  }
  void Open() {
    if (open_) return;
    TProperties& small = builder_.PushSmall();
    open_ = true;
    section_.SwitchFont(small);
  }
  void Close() {
    if (!open_) return;
    open_ = false;
    section_.SwitchFont(builder_.PopSmall());
  }

 private:
  TSection& section_;
  TTextBuildContext& builder_;
  bool open_ = false;
};

}  // namespace

void TSection::AddTokenText(const TokenObj& token, TTextBuildContext& builder) {
  const int n = token.Count();
  if (n <= 0 || !Building()) return;
  TProperties& props = builder.CurrentProps();
  std::u16string text(token.Chars(), static_cast<std::size_t>(n));
  switch (props.TextTransformOf()) {
    case 1:
      text = platform::text::WideUpperCase(text);
      break;
    case 2:
      text = platform::text::WideLowerCase(text);
      break;
    default:
      break;
  }
  const bool noBreak = builder.NoBreak() || Preformatted;
  if (TextOf(props.Values[StyleProp::FontVariant]) != "small-caps") {
    AppendText(text, token.Indices(), noBreak);
    return;
  }
  const std::u16string upper = platform::text::WideUpperCase(text);
  SmallCapsScope small(*this, builder);
  for (int i = 0; i < n; ++i) {
    const char16_t c = text[static_cast<std::size_t>(i)];
    const char16_t u = upper[static_cast<std::size_t>(i)];
    if (c != kBlank && !IsDigit(c)) {
      if (u != c) small.Open();
      else small.Close();
    }
    AppendText(std::u16string_view(&u, 1), token.Indices() + i, noBreak);
  }
  small.Close();
}

TFloatingObj* TSection::PlaceObject(std::unique_ptr<TFloatingObj> object, int sourceIndex, bool noBreak) {
  if (!object || !Building()) return nullptr;
  object->PlaceholderIndex = Length();
  const char16_t c = kObject;
  AppendText(std::u16string_view(&c, 1), &sourceIndex, noBreak || Preformatted);
  TImageObjList& objects = TakeExtras().Objects;
  objects.push_back(std::move(object));
  return objects.back().get();
}

TImageObj* TSection::PlaceImage(const TAttributeList& attributes, TCellBasic*, int sourceIndex, bool noBreak) {
  if (!Building()) return nullptr;
  return static_cast<TImageObj*>(
      PlaceObject(std::make_unique<TImageObj>(Document, attributes, Length()), sourceIndex, noBreak));
}

TPanelObj* TSection::PlacePanel(TSectionList* document, const TAttributeList& attributes, int sourceIndex,
                                TCellBasic* cell, bool noBreak) {
  if (!Building()) return nullptr;
  return static_cast<TPanelObj*>(
      PlaceObject(std::make_unique<TPanelObj>(document, cell, attributes, Length()), sourceIndex, noBreak));
}

void TSection::PlaceControl(TFormControlObj* control, int sourceIndex, bool noBreak) {
  if (!control || !Building()) return;
  TakeExtras().Controls.push_back(TControlPlace{control, Length()});
  const char16_t c = kFormControl;
  AppendText(std::u16string_view(&c, 1), &sourceIndex, noBreak || Preformatted);
}

// --- finishing -----------------------------------------------------------

void TSection::FinishText() {
  if (!Building()) return;
  std::vector<int>& sourceIndexes = Build()->SourceIndexes;
  const int n = Length();
  // A text without blanks, and no line break at the end of a longer one,
  // keeps every character: the pass below would change nothing.
  const std::u16string_view old = TextBuffer;
  const bool keepsAll = old.find(kBlank) == std::u16string::npos &&
                        (n <= 1 || old[static_cast<std::size_t>(n - 1)] != kLineBreak);
  if (!Preformatted && n > 0 && !keepsAll) {
    // One mark-and-compact pass with the survivors of the one-at-a-time
    // deletions: blanks at the start go; of two blanks together the first
    // goes when it may not break, else the second.
    // Scratch lists kept from one text run to the next: most runs are short,
    // and allocating them for each costs more than the pass. A long run's
    // room is given back after it.
    thread_local std::vector<int> keptScratch;
    thread_local std::vector<bool> dropScratch;
    thread_local std::vector<int> newIndexScratch;
    constexpr std::size_t kScratchKept = 4096;
    std::vector<int>& kept = keptScratch;
    kept.clear();
    kept.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      if (old[static_cast<std::size_t>(i)] == kBlank) {
        if (kept.empty()) continue;
        const int last = kept.back();
        if (old[static_cast<std::size_t>(last)] == kBlank) {
          if (!BreakFlags().MayBreak(static_cast<std::size_t>(last))) kept.back() = i;
          continue;
        }
      }
      kept.push_back(i);
    }
    auto at = [&](std::size_t k) { return old[static_cast<std::size_t>(kept[k])]; };
    std::vector<bool>& drop = dropScratch;
    drop.assign(kept.size(), false);
    // A blank after a floating picture or panel.
    for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
      if (at(k) != kObject || at(k + 1) != kBlank) continue;
      const TFloatingObj* obj = Objects().FindObject(kept[k]);
      if (obj && IsFloatAlign(obj->Align)) drop[k + 1] = true;
    }
    // Blanks beside a line break.
    for (std::size_t k = 0; k < kept.size(); ++k) {
      if (at(k) != kLineBreak) continue;
      if (k > 0 && at(k - 1) == kBlank) drop[k - 1] = true;
      if (k + 1 < kept.size() && at(k + 1) == kBlank) drop[k + 1] = true;
    }
    std::size_t m = 0;
    for (std::size_t k = 0; k < kept.size(); ++k)
      if (!drop[k]) kept[m++] = kept[k];
    kept.resize(m);
    if (!kept.empty() && at(kept.size() - 1) == kBlank) kept.pop_back();
    if (kept.size() > 1 && at(kept.size() - 1) == kLineBreak) kept.pop_back();

    if (static_cast<int>(kept.size()) < n) {
      // The run that the end of a link began takes part in the compaction
      // as it would have had it been made (a run that ends up where it
      // starts goes).
      MakePendingRun();
      // newIndex[i]: characters kept before old index i.
      std::vector<int>& newIndex = newIndexScratch;
      newIndex.resize(static_cast<std::size_t>(n) + 1);
      std::size_t k = 0;
      for (int i = 0; i <= n; ++i) {
        newIndex[static_cast<std::size_t>(i)] = static_cast<int>(k);
        if (k < kept.size() && kept[k] == i) ++k;
      }
      std::u16string text(kept.size(), u'\0');
      TBreakFlags flags;
      // The source indexes close up where they are (kept[j] >= j): the list
      // keeps its room for the next run that takes this building state.
      for (std::size_t j = 0; j < kept.size(); ++j) {
        const auto i = static_cast<std::size_t>(kept[j]);
        text[j] = old[i];
        if (!BreakFlags().MayBreak(i)) flags.Set(j, false);
        sourceIndexes[j] = sourceIndexes[i];
      }
      sourceIndexes.resize(kept.size());
      TextBuffer = std::move(text);
      if (TExtras* extras = ExtrasOrNone()) extras->BreakFlags = std::move(flags);
      FontRuns.CompactPositions(newIndex, Document);
      for (auto& obj : Objects())
        obj->PlaceholderIndex = newIndex[static_cast<std::size_t>(std::clamp(obj->PlaceholderIndex, 0, n))];
      if (TExtras* extras = ExtrasOrNone())
        for (auto& place : extras->Controls) place.Index = newIndex[static_cast<std::size_t>(std::clamp(place.Index, 0, n))];
    }
    if (kept.capacity() > kScratchKept) {
      std::vector<int>().swap(kept);
      std::vector<bool>().swap(drop);
      std::vector<int>().swap(newIndexScratch);
    }
  }
  // Runs that start at the end hold no character (a font switch or the end
  // of a link after the last character, or before a blank that went): no
  // measuring, painting or hit test reaches them, and a page of many short
  // paragraphs would pay for one in each. Runs of a link stay: the
  // document's registries know them.
  while (FontRuns.Count() > 1) {
    const TFontObj* last = FontRuns.Last();
    if (last->Pos < Length() || last->Registered || last->TabControl || !last->UrlTarget().Url.empty()) break;
    FontRuns.Extract(FontRuns.Count() - 1);
  }
  // The position index; the building state goes (with a run the end of a
  // link began, which nothing followed).
  firstSource_ = Length() > 0 ? sourceIndexes[0] : TPositionIndex::kNone;
  for (int i = 1; i < Length(); ++i) {
    const int source = sourceIndexes[static_cast<std::size_t>(i)];
    if (source != sourceIndexes[static_cast<std::size_t>(i - 1)] + 1)
      TakeExtras().MoreIndex.push_back(IndexObj{i, source});
  }
  // The text is final: no room kept for more.
  TextBuffer.shrink_to_fit();
  if (TExtras* extras = ExtrasOrNone()) {
    extras->BreakFlags.ShrinkToFit();
    extras->MoreIndex = TCompactList<IndexObj>(extras->MoreIndex);  // a copy has room for its items only
  }
  side_ = reinterpret_cast<std::uintptr_t>(ReleaseSide().release());
  FontRuns.ShareFirst(Document);
  PosCount = Length();
  if (Length() > 0 && Document) {
    const int number = ++Document->TextRunCount;
    if (number % 50 != 0) side_ |= kUnstamped;
    else TakeExtras().SectionNumber = number;
  }
}

const TSection::TExtras TSection::kNoExtras;

// A page of short cells or list items holds about one run per item: a run
// fits a 128-byte heap block.
static_assert(sizeof(TSection) <= 120);

TSection::TBuildState* TSection::Build() const {
  return Building() ? static_cast<TBuildState*>(reinterpret_cast<TBuildHead*>(side_ & ~kSideFlags)) : nullptr;
}

TSection::TExtras& TSection::TakeExtras() {
  if (TExtras* extras = ExtrasOrNone()) return *extras;
  auto extras = std::make_unique<TExtras>();
  TExtras& made = *extras;
  if (Building()) Build()->Extras = std::move(extras);
  else side_ = reinterpret_cast<std::uintptr_t>(extras.release()) | (side_ & kSideFlags);
  return made;
}

std::unique_ptr<TSection::TExtras> TSection::ReleaseSide() {
  std::unique_ptr<TExtras> extras;
  if (TBuildState* build = Build()) {
    extras = std::move(build->Extras);
    TBuildStateSpares::Give(std::unique_ptr<TBuildState>(build));
  } else {
    extras.reset(reinterpret_cast<TExtras*>(side_ & ~kSideFlags));
  }
  side_ = 0;
  return extras;
}

bool TSection::DiscardWhenEmpty() const {
  return !Building() && !Preformatted && Length() == 0 && !HasAnchor && ClearSide == TClearKind::None;
}

void TSection::Unregister() {
  if (!Document) return;
  std::vector<TFontObj*> runs;
  for (const auto& run : FontRuns) runs.push_back(run.get());
  ForgetFontRuns(runs, Document);
  Document->ForgetIdObject(this);
}
