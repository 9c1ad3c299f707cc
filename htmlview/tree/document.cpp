/*
 * Manages a whole HTML document as the top cell of its tree. Objects in the tree are listed here
 * by raw pointer (links, form controls, panels, animated pictures, tab stops), and the Forget
 * methods take those pointers out again. LayOut hands out tab numbers, lays out the tree and
 * re-arms the animation timer; PaintContent stops that timer, draws the tree and then the deferred
 * pictures. Pictures come through GetImage, which tries the cache, then the host's handlers or a
 * file, and leaves the result with the cache or the asker. ResetContent empties all this in a
 * fixed order, and the destructor relies on it.
 */
#include "htmlview/tree/document.h"

#include <algorithm>
#include <span>

#include "htmlview/images/builtin_pictures.h"
#include "htmlview/images/image_cache.h"
#include "htmlview/images/picture_loading.h"
#include "htmlview/objects/image_object.h"
#include "htmlview/objects/panel_object.h"
#include "htmlview/style/properties.h"
#include "htmlview/tables/table_cells.h"
#include "htmlview/text/font_runs.h"
#include "pictures/animated_gif.h"
#include "pictures/display_palette.h"
#include "platform/diag/trace.h"
#include "platform/gfx/canvas.h"
#include "platform/text/case.h"
#include "platform/ui/timer.h"

using platform::gfx::Bitmap;
using platform::gfx::Canvas;
using platform::gfx::Rect;

namespace {

// Milliseconds from a layout to the first animation step; StepAnimations then changes the timer to
// kAnimationStep.
constexpr int kFirstAnimationStep = 50;
constexpr int kAnimationStep = 40;

template <class T, class P>
void EraseValue(std::vector<T>& list, const P& value) {
  list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

bool EndsWithGif(const std::string& name) {
  // Without this test the subtraction below would wrap for a short name and substr would throw.
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == ".gif";
}

// A still GIF as a bitmap with its mask: the picture's own transparency, or
// a corner mask when one was asked for.
void StillGifToBitmap(TGIFImage& gif, TTranspKind& transpKind, TOwnedPicture& out) {
  std::unique_ptr<Bitmap> mask;
  gif.TakeFirstFrame(out.Bitmap, mask);
  if (mask) {
    out.Mask = std::move(mask);
    // Transparency found in the picture itself wins over whatever kind the caller asked for.
    transpKind = TTranspKind::Picture;
  } else if (transpKind == TTranspKind::Corner) {
    out.Mask = MakeMask(*out.Bitmap, false);
    // No corner mask could be made, so the kind drops to None and agrees with the missing mask.
    if (!out.Mask) transpKind = TTranspKind::None;
  }
}

}  // namespace

namespace {

// Adapts a platform timer to the document's timer interface. Each method tests timer_ first, so
// once that pointer is empty the object acts as a stopped timer with interval 0.
class TControlTimer : public TDocumentTimer {
 public:
  explicit TControlTimer(platform::ui::TComponent* owner) : timer_(new platform::ui::TTimer(owner)) {
    // OnTimer is looked up at each tick, so it may be set after construction, as LayOut does.
    timer_->SetOnTimer([this](platform::ui::TObject*) {
      if (OnTimer) OnTimer();
    });
  }
  void SetInterval(int milliseconds) override {
    // The lower bound keeps a negative value from becoming a huge unsigned one: -5 gives an
    // interval of 1.
    if (timer_) timer_->SetInterval(static_cast<unsigned>(std::max(1, milliseconds)));
  }
  int Interval() const override { return timer_ ? static_cast<int>(timer_->Interval()) : 0; }
  void SetEnabled(bool on) override {
    if (timer_) timer_->SetEnabled(on);
  }
  bool Enabled() const override { return timer_ && timer_->Enabled(); }

 private:
  platform::ui::TControlPtr<platform::ui::TTimer> timer_;
};

}  // namespace

std::unique_ptr<TDocumentTimer> MakeControlTimer(platform::ui::TComponent* owner) {
  return std::make_unique<TControlTimer>(owner);
}

// Marks the run and its neighbours in the list that carry the same link id, walking outwards both
// ways and stopping at the first other id. With ids 3, 7, 7, 7, 9 and the middle 7 given, the
// three 7s are marked. It relies on the runs of one link standing next to each other.
void SetLinkHoverState(std::vector<TLinkRunBase*>& links, TLinkRunBase* run, bool value) {
  if (!run) return;
  run->MarkHover(value);
  auto it = std::find(links.begin(), links.end(), run);
  // A run that is not in the list has still been marked itself.
  if (it == links.end()) return;
  const int id = run->LinkIdOf();
  for (auto next = it + 1; next != links.end() && (*next)->LinkIdOf() == id; ++next) (*next)->MarkHover(value);
  // Stepping back before reading lets the first element be looked at without going past begin().
  for (auto prev = it; prev != links.begin();) {
    --prev;
    if ((*prev)->LinkIdOf() != id) break;
    (*prev)->MarkHover(value);
  }
}

TFormControlObj::TFormControlObj(TSectionList* document) : Document(document) {}

// Takes the control out of the control list, the tab order and the id table while the document
// still exists to be told.
TFormControlObj::~TFormControlObj() {
  if (Document) {
    Document->ForgetFormControl(this);
    Document->ForgetIdObject(this);
  }
}

// --- inline borders -------------------------------------------------------------

void TInlineList::Clear() {
  FreeAll();
  // New records hold source positions, so the next StartOf or EndOf must convert them first.
  NeedsConverting = true;
}

// All in one walk over the document: a page of many inline boxes (every
// anchor of a long manual) costs one walk, not one for each box.
void TInlineList::AdjustPositions() {
  TSourcePositions positions;
  for (InlineRec* rec : Pointers()) {
    // Each position goes in with the address its answer is written to, so the records are updated
    // in place.
    positions.Add(rec->StartPos, &rec->StartPos);
    positions.Add(rec->EndPos, &rec->EndPos);
  }
  // Must come before the next loop, which compares the converted values.
  Document->DocPosOfSources(positions);
  for (InlineRec* rec : Pointers())
    if (rec->StartPos == rec->EndPos) --rec->StartPos;
  // Conversion must happen once per filling: a second run would take document positions for source
  // positions.
  NeedsConverting = false;
}

// Converts at the first query, then answers from the record. An index outside the list gives
// kNoInlineEntry, so a caller can count up from 0 until it meets that value.
int TInlineList::StartOf(int index) {
  if (NeedsConverting) AdjustPositions();
  if (index < 0 || static_cast<std::size_t>(index) >= Count()) return kNoInlineEntry;
  return Items(static_cast<std::size_t>(index))->StartPos;
}

int TInlineList::EndOf(int index) {
  if (NeedsConverting) AdjustPositions();
  if (index < 0 || static_cast<std::size_t>(index) >= Count()) return kNoInlineEntry;
  return Items(static_cast<std::size_t>(index))->EndPos;
}

// Called twice for an inline box: the start call adds a record with an open end, and the end call
// fills in that end. The properties' serial number ties the two together.
void TSectionList::RecordInlineBorder(int position, const TProperties& props, bool starting) {
  if (starting) {
    auto rec = std::make_unique<InlineRec>();
    rec->StartPos = position;
    rec->EndPos = kOpenInlineEnd;
    rec->PropsID = props.Serial;
    TBoxProps values;
    props.BoxValuesOf(values);
    int autoCount = 0;
    BorderBoxOf(values, 200, 200, props.EmSize, props.ExSize, autoCount, rec->Box);
    Inlines.Add(std::move(rec));
    return;
  }
  // Searching from the back closes the newest record with this serial. An end without a matching
  // start changes nothing.
  for (std::size_t i = Inlines.Count(); i-- > 0;)
    if (Inlines[i]->PropsID == props.Serial) {
      Inlines[i]->EndPos = position;
      return;
    }
}

// --- creation and reset ---------------------------------------------------------

TSectionList::TSectionList(TDocumentHost* viewer)
    : TCell(this), Viewer(viewer), Styles(std::make_unique<TStyleList>(this)), IDs(this), Inlines(this) {}

const std::string& TSectionList::OwnerTag() const {
  static const std::string tag = "default";
  return tag;
}

TSectionList::~TSectionList() {
  // Runs while destroying_ is still false, so objects freed here unregister in the usual way.
  ResetContent();
  // From here on the Forget methods return at once; members are about to be destroyed, and a late
  // call could reach a list that is already gone.
  destroying_ = true;
  AnimationTimer.reset();
}

// Lists that point at sections and pictures are emptied before FreeAll destroys the sections, so
// no list is left with dangling pointers and an object that unregisters while dying has little to
// search.
void TSectionList::ResetContent() {
  TableFillerCells = 0;
  bands_.clear();
  IDs.Clear();
  PositionList.clear();
  Inlines.Clear();
  // A background that this document owns itself is not the cache's to release. This has to come
  // before BackgroundName is cleared, since the cache finds the picture by that name.
  if (BackgroundLoaded && !BackgroundName.empty() && backgroundInCache_ && ImageCache)
    ImageCache->ReleaseImage(BackgroundName);
  backgroundInCache_ = false;
  backgroundOwned_.reset();
  BackgroundName.clear();
  BackgroundLoaded = false;
  BackgroundBitmap = nullptr;
  BackgroundMask = nullptr;
  AnimatedImages.clear();
  AnimationTimer.reset();
  SelStart = SelEnd = 0;
  ImageMaps.FreeAll();
  PendingImages.clear();
  Links.clear();
  HoverLink = nullptr;
  HoverImage = nullptr;
  Panels.clear();
  Styles->Clear();
  TabOrder.clear();
  DeferredImages.FreeAll();
  FreeAll();
  // The registry lets go first and the forms go last first (their controls
  // with them, last first too), so that a page of many controls is freed in
  // time linear in their number.
  FormControls.clear();
  while (!Forms.Empty()) Forms.Extract(Forms.Count() - 1);
  // These tables hold shared pointers, so a set that someone else still uses outlives the reset.
  boxPropSets_.clear();
  recentBoxProps_ = {};
  linkFontSets_.clear();
  runFonts_.reset();
  cellBoxes_.reset();
  elementStarts_ = TElementStarts();
}

namespace {

// The entry of `sets` (values of one hash) equal to `values`, made when
// there is none.
template <class Shared, class Values, class Equal>
Shared FindOrAdd(std::vector<Shared>& sets, const Values& values, Equal equal) {
  // Sets with equal hashes are still compared in full, so a hash collision costs a comparison and
  // does not share the wrong values.
  for (const Shared& set : sets)
    if (equal(*set, values)) return set;
  sets.push_back(std::make_shared<typename Shared::element_type>(values));
  return sets.back();
}

bool SameFontInfo(const ThtFontInfo& a, const ThtFontInfo& b) {
  return a.Name == b.Name && a.Size == b.Size && a.Style == b.Style && a.Color == b.Color &&
         a.BackColor == b.BackColor && a.Charset == b.Charset;
}

}  // namespace

// Returns one shared copy for equal box values, so many elements with the same box need a single
// set.
std::shared_ptr<const TBoxProps> TSectionList::ShareBoxProps(const TBoxProps& values) {
  std::size_t hash = 0;
  for (const TPropValue& v : values.V) hash = hash * 31 + std::hash<TPropValue>{}(v);
  return FindOrAdd(boxPropSets_[hash], values, [](const TBoxProps& a, const TBoxProps& b) { return a.V == b.V; });
}

// Puts a two-entry memory in front of ShareBoxProps, so that runs of elements with the same or
// alternating properties skip both the box computation and the hash lookup.
std::shared_ptr<const TBoxProps> TSectionList::ShareBoxPropsOf(const TProperties& props) {
  const TPropValue* rows = props.Values.data() + StyleProp::BackgroundColor;
  // The set used last first; the other is the one given up for a new set.
  for (const unsigned char i : {static_cast<unsigned char>(nextRecentBoxProps_ ^ 1), nextRecentBoxProps_}) {
    TRecentBoxProps& recent = recentBoxProps_[i];
    if (!recent.Set) continue;
    // The same object with an unchanged stamp is the cheap match; otherwise the style rows are
    // compared by value, which also catches a different object with equal rows.
    if ((recent.From == &props && recent.Stamp == props.Stamp) ||
        SameRows(rows, recent.Rows.data(), recent.Rows.size())) {
      // Notes the object that matched by value, so its next call passes the cheap test.
      recent.From = &props;
      recent.Stamp = props.Stamp;
      // The other entry becomes the next to be replaced. After a hit in entry 0 this is 1, so a
      // miss then overwrites entry 1 and keeps entry 0.
      nextRecentBoxProps_ = i ^ 1;
      return recent.Set;
    }
  }
  TBoxProps values;
  props.BoxValuesOf(values);
  // Both entries failed, so the one used longest ago is overwritten and the index moves to the
  // other.
  TRecentBoxProps& recent = recentBoxProps_[nextRecentBoxProps_];
  nextRecentBoxProps_ ^= 1;
  recent.From = &props;
  recent.Stamp = props.Stamp;
  std::copy(rows, rows + recent.Rows.size(), recent.Rows.begin());
  recent.Set = ShareBoxProps(values);
  return recent.Set;
}

// The hash leaves out BackColor and Charset. Arrays that differ just there share a bucket and are
// told apart by SameFontInfo; a field may be hashed only if SameFontInfo compares it too.
std::shared_ptr<TFontInfoArray> TSectionList::ShareLinkFonts(const TFontInfoArray& fonts) {
  std::size_t hash = 0;
  for (const ThtFontInfo& f : fonts.Ary)
    hash = ((hash * 31 + std::hash<std::string>{}(f.Name)) * 31 + std::hash<double>{}(f.Size)) * 31 +
           static_cast<std::size_t>(f.Color) * 7 + f.Style;
  return FindOrAdd(linkFontSets_[hash], fonts, [](const TFontInfoArray& a, const TFontInfoArray& b) {
    // This form of std::equal needs the second array to be at least as long as the first.
    return std::equal(a.Ary.begin(), a.Ary.end(), b.Ary.begin(), SameFontInfo);
  });
}

// Made at first use. The reference holds until ResetContent frees the pool, and the same goes for
// RunFonts.
TCellBoxPool& TSectionList::CellBoxes() {
  if (!cellBoxes_) cellBoxes_ = std::make_unique<TCellBoxPool>();
  return *cellBoxes_;
}

TRunFontPool& TSectionList::RunFonts() {
  if (!runFonts_) runFonts_ = std::make_unique<TRunFontPool>();
  return *runFonts_;
}

// Empties the two registries without freeing the panels and controls they point to.
void TSectionList::ClearControlLists() {
  Panels.clear();
  FormControls.clear();
}

void TSectionList::SetDefaults(const std::string& fontName, const std::string& preFontName, double fontSize,
                               std::int32_t fontColor, std::int32_t hotSpotColor, std::int32_t visitedColor,
                               std::int32_t overLinkColor, std::int32_t backgroundColor, bool linksActive,
                               bool underlineLinks, std::uint8_t charset, int marginHeight, int marginWidth) {
  Styles->LoadDefaultStyles(fontName, preFontName, fontSize, fontColor, hotSpotColor, visitedColor, overLinkColor,
                            underlineLinks, charset, marginHeight, marginWidth);
  // Keeps at most 33 bytes of the name, while the style list above gets it whole.
  PreFontName = preFontName.substr(0, 33);
  HotSpotColor = hotSpotColor;
  VisitedLinkColor = visitedColor;
  OverLinkColor = overLinkColor;
  LinksActive = linksActive;
  // Comes last, so a background handler finds the link colours already set.
  SetBackgroundColor(backgroundColor);
}

void TSectionList::SetBackgroundColor(std::int32_t color) {
  BackgroundColor = color;
  if (OnBackgroundChange) OnBackgroundChange(this);
}

void TSectionList::SetBackgroundImage(const std::string& name, const TBgPosition& position) {
  // Nothing is loaded here: with no bitmap and BackgroundLoaded false, the next LoadBackground
  // call fetches the picture.
  BackgroundBitmap = nullptr;
  BackgroundName = name;
  BackgroundLoaded = false;
  BackgroundPosition = position;
}

// --- layout and paint -------------------------------------------------------------

void TSectionList::AddTabOrder(int tabIndex, TTabStopEntry* entry) {
  // The rising sequence number records document order, which AssignTabOrders uses between equal
  // tab indexes.
  if (entry) TabOrder.push_back(TabEntry{tabIndex, tabSequence_++, entry});
}

// Puts another object in an entry's place; index and sequence stay, so the position in the tab
// order does too.
void TSectionList::MoveTabOrder(TTabStopEntry* from, TTabStopEntry* to) {
  for (TabEntry& e : TabOrder)
    if (e.Entry == from) e.Entry = to;
}

// Sorts by tab index, then by order of entry: indexes 2, 1, 1 become first 1, second 1, 2. The
// list is used up here, so a later layout with no new entries returns at once.
void TSectionList::AssignTabOrders() {
  if (TabOrder.empty()) return;
  std::stable_sort(TabOrder.begin(), TabOrder.end(), [](const TabEntry& a, const TabEntry& b) {
    return a.TabIndex != b.TabIndex ? a.TabIndex < b.TabIndex : a.Sequence < b.Sequence;
  });
  int counter = 0;
  // A control's handler may free objects; walk a copy.
  const std::vector<TabEntry> entries = std::move(TabOrder);
  TabOrder.clear();
  // The number advances when an entry accepts it, so entries that decline leave no gap.
  for (const TabEntry& e : entries)
    if (e.Entry->TakeTabOrder(counter)) ++counter;
}

// Lays out the whole document and returns the result of the cell's own layout. Controls are sized
// and tab numbers given out before the tree is placed; timer, hidden controls and the position
// list are dealt with after it.
int TSectionList::LayOut(Canvas& canvas, int y, int width, int height, int& maxWidth, int& curPos) {
  ++LayoutCount;
  bands_.clear();
  TableNestLevel = 0;
  TablePlacementPass = false;
  // No animation step is wanted while the tree is being placed; the timer starts again near the
  // end.
  if (AnimationTimer) AnimationTimer->SetEnabled(false);
  // Walks a copy, so the loop stays valid if a call changes FormControls.
  for (TFormControlObj* control : std::vector<TFormControlObj*>(FormControls)) control->SizeFromFont(canvas);
  canvas.SetTextJustification(0, 0);
  AssignTabOrders();
  // Keeps a width range epoch in force for this layout alone. The destructor also runs when layout
  // throws, and the swap gives the slots' memory back, which clear() would not do.
  struct TEpochScope {
    TSectionList& Doc;
    explicit TEpochScope(TSectionList& doc) : Doc(doc) { Doc.WidthRangeEpoch = Doc.NextWidthRangeEpoch(); }
    ~TEpochScope() {
      Doc.WidthRangeEpoch = 0;
      std::vector<TWidthRangeSlot>().swap(Doc.WidthRangeSlots);
    }
  } epoch(*this);
  FirstPos = curPos;
  const int result = TCell::LayOut(canvas, y, width, height, maxWidth, curPos);
  // The number of document positions used: starting at 100 and ending at 350 gives 250.
  PosCount = curPos - FirstPos;
  if (IndentManager* kept = KeptFloats()) kept->ReleaseOwnedRoom();
  for (TGIFImage* gif : AnimatedImages) {
    gif->SetPlaying(false);
    gif->SetPlaying(true);
  }
  // True at the first layout and after ResetContent dropped the timer. Without a viewer a
  // TManualTimer stands in, so the lines below have a timer to set.
  if (!AnimationTimer) {
    AnimationTimer = Viewer ? Viewer->CreateTimer() : std::make_unique<TManualTimer>();
    AnimationTimer->OnTimer = [this] { StepAnimations(); };
  }
  // Each layout re-arms the first step.
  AnimationTimer->SetInterval(kFirstAnimationStep);
  AnimationTimer->SetEnabled(!AnimatedImages.empty());
  ParkHiddenControls();
  // Built once per content: ResetContent empties the list, and later layouts reuse it.
  if (PositionList.empty()) CollectAllSections();
  return result;
}

// Advances each animated picture that the last paint drew and passes the areas it changed to the
// viewer.
void TSectionList::StepAnimations() {
  const std::vector<TGIFImage*> images = AnimatedImages;
  for (TGIFImage* gif : images) {
    // Advancing one picture may take others off the list, so each pointer in the copy is checked
    // before it is followed.
    if (std::find(AnimatedImages.begin(), AnimatedImages.end(), gif) == AnimatedImages.end()) continue;
    if (!gif->DrawnInLastPaint) continue;
    gif->AdvanceAnimation([this](const Rect& r) {
      if (Viewer) Viewer->InvalidatePanelRect(r);
    });
  }
  // The first tick after a layout comes at 50 ms; this changes the pace to 40 ms, and later ticks
  // find it already set.
  if (AnimationTimer && AnimationTimer->Interval() != kAnimationStep) AnimationTimer->SetInterval(kAnimationStep);
}

void TSectionList::ParkHiddenControls() {
  for (TFormControlObj* control : std::vector<TFormControlObj*>(FormControls))
    if (!control->ShownInPaint && control->HasControl()) control->ParkOffscreen();
}

// Draws the document with the animation timer stopped, and after a scroll also puts away the
// controls and panels that this paint did not reach.
int TSectionList::PaintContent(Canvas& canvas, const Rect& clip, int clipWidth, int x, int y, int refX, int refY) {
  if (AnimationTimer) AnimationTimer->SetEnabled(false);
  // Cleared before drawing, so StepAnimations passes over pictures that this paint leaves out.
  for (TGIFImage* gif : AnimatedImages) gif->DrawnInLastPaint = false;
  const platform::gfx::Palette* previousPalette = nullptr;
  // A shared palette matters only on displays of 8 bits per pixel or fewer.
  const bool palette = DisplayColorDepth() <= 8 && SharedPalette();
  if (palette) {
    previousPalette = canvas.SelectPalette(SharedPalette(), true);
    canvas.RealizePalette();
  }
  DeferredImages.FreeAll();
  int result = y;
  try {
    result = TCell::PaintContent(canvas, clip, clipWidth, x, y, refX, refY);
    // Drawn after the whole tree, so these pictures lie on top of it.
    DeferredImages.DrawAll();
  } catch (...) {
    // Gives the canvas its old palette back and drops the picture list before the exception goes
    // on.
    if (palette) canvas.SelectPalette(previousPalette, true);
    DeferredImages.FreeAll();
    throw;
  }
  if (palette) canvas.SelectPalette(previousPalette, true);
  // The list points at pictures of this paint only.
  DeferredImages.FreeAll();
  // The show flags were cleared by ScrollTo, so they tell what is visible once a paint has
  // followed. A paint without a scroll leaves controls and panels where they are.
  if (YOffsetChanged) {
    ParkHiddenControls();
    for (TPanelObj* panel : Panels)
      if (!panel->PaintedOnScreen && panel->Panel) panel->Panel->Hide();
    YOffsetChanged = false;
  }
  if (AnimationTimer) AnimationTimer->SetEnabled(!AnimatedImages.empty());
  return result;
}

int TSectionList::LinkAt(Canvas& canvas, int x, int y, std::unique_ptr<TUrlTarget>& urlTarget,
                         TFormControlObj*& formControl, std::string& title) {
  TLinkRunBase* oldLink = HoverLink;
  TImageObj* oldImage = HoverImage;
  // Cleared so that a point over no link or picture leaves them null; the old values are kept for
  // comparison.
  HoverLink = nullptr;
  HoverImage = nullptr;
  const int flags = TCellBasic::LinkAt(canvas, x, y, urlTarget, formControl, title);
  if (LinksActive && HoverLink != oldLink) {
    // The old link must be unmarked first. If both runs belong to one link, unmarking covers its
    // neighbours as well, and the reverse order would leave the new run without its hover mark.
    if (oldLink) SetLinkHoverState(Links, oldLink, false);
    if (HoverLink) SetLinkHoverState(Links, HoverLink, true);
    if (Viewer) Viewer->InvalidatePanel();
  }
  if (HoverImage != oldImage && oldImage) oldImage->SetHover(TImageObj::THoverState::Normal);
  if (HoverImage) HoverImage->SetHover(Viewer && Viewer->LeftButtonDown() ? TImageObj::THoverState::Pressed
                                                                   : TImageObj::THoverState::Over);
  return flags;
}

// --- scrolling and positions ---------------------------------------------------------

void TSectionList::ScrollTo(int y) {
  YOffset = y;
  YOffsetChanged = true;
  ResetShowFlags();
}

void TSectionList::ResetShowFlags() {
  for (TFormControlObj* control : FormControls) control->ShownInPaint = false;
  for (TPanelObj* panel : Panels) panel->PaintedOnScreen = false;
}

// Looks from the end for the last section whose top is at or above y. With tops 0, 120 and 300, y
// = 150 gives index 1 and sectionY 120. When y lies above them all the result is null and the
// outputs keep their values.
TSectionBase* TSectionList::SectionAtY(int y, int& sectionY, int& index) {
  for (std::size_t i = PositionList.size(); i-- > 0;) {
    const int top = PositionList[i]->AnchorTop();
    if (top <= y) {
      sectionY = top;
      index = static_cast<int>(i);
      return PositionList[i];
    }
  }
  return nullptr;
}

int TSectionList::DocPosOfSource(int sourceIndex, bool previous) {
  const int pos = MapSourceToDoc(sourceIndex, previous);
  // A source index with no place in the document counts as its end.
  return pos >= 0 ? pos : PosCount;
}

// Sorting first lets one walk over the tree answer all positions in turn; those left over get the
// document's end, as in DocPosOfSource.
void TSectionList::DocPosOfSources(TSourcePositions& positions) {
  positions.Sort();
  MapSourcesToDoc(positions);
  positions.AnswerRest(PosCount);
}

bool TSectionList::CaretPoint(Canvas* canvas, int pos, int& x, int& y) {
  if (PosCount <= 0) return false;
  // The end has no character of its own, so the caret is placed from the last position and moved
  // 15 down: with PosCount 100, position 100 uses 99. An empty document has no caret point.
  if (pos >= PosCount) {
    if (!LocateCaretPoint(canvas, PosCount - 1, x, y)) return false;
    y += 15;
    return true;
  }
  return LocateCaretPoint(canvas, pos, x, y);
}

bool TSectionList::CaretPointY(int docPos, int& y) {
  int x = 0;
  return CaretPoint(nullptr, docPos, x, y);
}

// --- pictures ----------------------------------------------------------------------

bool TSectionList::PictureMayBeDecoded(std::span<const std::uint8_t> data) {
  const std::size_t bytes = EstimatedPictureBytes(data);
  if (!PictureBudget->Fits(bytes)) return false;
  if (ImageCache) ImageCache->MakeRoom(bytes, PictureBudget->Limit());
  return true;
}

// The result points into `loaded`, which must outlive it. The file name's ending decides between
// the GIF reader and the general loader; a GIF with a single frame comes back as a plain bitmap.
TPicture TSectionList::LoadPictureFile(const std::string& name, TTranspKind& transpKind, TOwnedPicture& loaded) {
  if (!EndsWithGif(name)) {
    loaded.Bitmap = LoadImageFile(name, transpKind, loaded.Mask,
                                  [this](std::span<const std::uint8_t> data) { return PictureMayBeDecoded(data); });
    return TPicture{loaded.Bitmap.get(), nullptr};
  }
  bool still = false;
  std::unique_ptr<TGIFImage> gif =
      GifImageFromFile(name, still, [this](std::span<const std::uint8_t> data) { return PictureMayBeDecoded(data); });
  if (!gif) return {};
  if (still) {
    StillGifToBitmap(*gif, transpKind, loaded);
    return TPicture{loaded.Bitmap.get(), nullptr};
  }
  loaded.Gif = std::move(gif);
  return TPicture{nullptr, loaded.Gif.get()};
}

// Finds or loads a picture. It belongs to the cache on return, unless `owned` was filled, in which
// case the asker must keep that alive while using the result and the mask.
TPicture TSectionList::GetImage(const std::string& name, TTranspKind& transpKind, const Bitmap*& mask, bool& deferred,
                                bool& fromCache, TOwnedPicture& owned) {
  mask = nullptr;
  deferred = false;
  fromCache = false;
  if (name.empty()) return {};
  const std::string key = ImageCacheKey(name);
  if (ImageCache) {
    const int index = ImageCache->IndexOf(key);
    if (index >= 0 && ImageCache->Objects(index)) {
      TBitmapItem* item = ImageCache->Objects(index);
      const TPictureRef ref = ImageCache->UseImage(index);
      fromCache = true;
      if (ref.Bitmap) {
        // The cached picture's own transparency replaces the kind that was asked for.
        if (item->TranspKind == TTranspKind::Picture || item->TranspKind == TTranspKind::Png) {
          transpKind = item->TranspKind;
        } else if (transpKind == TTranspKind::Corner && !item->Mask) {
          // The first asker to want a corner mask has it made and stored with the cached bitmap,
          // so later ones reuse it.
          item->Mask = MakeMask(*item->Bitmap, false);
          if (item->Mask) item->TranspKind = TTranspKind::Corner;
        }
        mask = item->Mask.get();
        return TPicture{ref.Bitmap, nullptr};
      }
      return TPicture{nullptr, ref.Gif};
    }
  }

  TOwnedPicture loaded;
  if (!OnBitmapRequest && !OnImageRequest) {
    LoadPictureFile(name, transpKind, loaded);
  } else {
    // With both handlers set both are called, and the stream handler can replace the bitmap from
    // the first.
    if (OnBitmapRequest) {
      std::unique_ptr<Bitmap> bitmap;
      int color = -1;
      OnBitmapRequest(Viewer, name, bitmap, color);
      if (bitmap) {
        // A colour of -1 means that the handler named no transparent colour.
        if (color != -1) {
          loaded.Mask = MakeMask(*bitmap, true, static_cast<platform::gfx::Color>(color));
          if (loaded.Mask) transpKind = TTranspKind::Picture;
        } else if (transpKind == TTranspKind::Corner) {
          loaded.Mask = MakeMask(*bitmap, false);
        }
        loaded.Bitmap = std::move(bitmap);
      }
    }
    if (OnImageRequest) {
      const std::vector<std::uint8_t>* stream = nullptr;
      OnImageRequest(Viewer, name, stream);
      // Compared by address, not by content: this one object means that the picture will come
      // later. Nothing is cached for it.
      if (stream == &DeferredImageMarker()) {
        deferred = true;
        return {};
      }
      // A null stream means load from a file, while an empty one adds nothing and keeps any bitmap
      // from OnBitmapRequest.
      if (!stream) {
        loaded = TOwnedPicture{};
        LoadPictureFile(Viewer ? Viewer->ExpandName(name) : name, transpKind, loaded);
      } else if (!stream->empty()) {
        loaded = TOwnedPicture{};
        const std::span<const std::uint8_t> data(*stream);
        if (!PictureMayBeDecoded(data)) return {};
        bool done = false;
        // Here the leading bytes decide the type, not the name. The minimum keeps the slice in
        // range for data shorter than 16 bytes.
        if (IsGifKind(ImageKind(data.first(std::min<std::size_t>(data.size(), 16))))) {
          bool still = false;
          if (std::unique_ptr<TGIFImage> gif = GifImageFromStream(data, still)) {
            if (still)
              StillGifToBitmap(*gif, transpKind, loaded);
            else
              loaded.Gif = std::move(gif);
            done = true;
          }
        }
        // Also reached when the data looked like a GIF but could not be read as one.
        if (!done) loaded.Bitmap = DecodeImageStream(data, transpKind, loaded.Mask);
      }
    }
  }
  if (!loaded.Bitmap && !loaded.Gif) return {};

  // Into the cache; a picture the cache cannot take stays the asker's.
  const TTranspKind kind = loaded.Mask ? transpKind : TTranspKind::None;
  // Moving a unique_ptr leaves the object where it is, so these raw pointers stay good whether the
  // cache or the asker ends up as owner.
  const Bitmap* maskPtr = loaded.Mask.get();
  const TPicture picture{loaded.Bitmap.get(), loaded.Gif.get()};
  if (ImageCache) {
    std::unique_ptr<TBitmapItem> item =
        loaded.Gif ? std::make_unique<TBitmapItem>(std::move(loaded.Gif), std::move(loaded.Mask), kind)
                   : std::make_unique<TBitmapItem>(std::move(loaded.Bitmap), std::move(loaded.Mask), kind);
    // A negative result is a refusal; the item then still holds the picture, and its parts are
    // moved back below.
    if (ImageCache->AddObject(key, item) >= 0) {
      mask = maskPtr;
      return picture;
    }
    loaded.Bitmap = std::move(item->Bitmap);
    loaded.Gif = std::move(item->Gif);
    loaded.Mask = std::move(item->Mask);
  }
  owned = std::move(loaded);
  mask = maskPtr;
  return picture;
}

// Fetches the background at first need and afterwards returns what is there, which may be null.
const Bitmap* TSectionList::LoadBackground() {
  if (!ShowImages || BackgroundLoaded || BackgroundName.empty() || BackgroundBitmap) return BackgroundBitmap;
  // The expanded name is kept, so a later release by ResetContent uses the name the picture was
  // loaded under.
  if (!OnBitmapRequest && !OnImageRequest && Viewer) BackgroundName = Viewer->ExpandName(BackgroundName);
  TTranspKind kind = TTranspKind::None;
  const Bitmap* mask = nullptr;
  bool deferred = false, fromCache = false;
  auto owned = std::make_unique<TOwnedPicture>();
  const TPicture picture = GetImage(BackgroundName, kind, mask, deferred, fromCache, *owned);
  const bool ownedHere = owned->Bitmap || owned->Gif;
  // fromCache is false for a picture that this very call put into the cache, so whether `owned`
  // was filled is what decides who holds it.
  backgroundInCache_ = !picture.Empty() && !ownedHere && ImageCache;
  if (ownedHere) backgroundOwned_ = std::move(owned);
  if (picture.Bitmap) {
    BackgroundBitmap = picture.Bitmap;
    BackgroundMask = mask;
  } else if (picture.Gif) {
    BackgroundBitmap = &picture.Gif->CurrentFrameBitmap();
    BackgroundMask = picture.Gif->CurrentFrameMask();
  } else if (deferred) {
    // The document itself is entered as the one waiting for this picture.
    PendingImages.emplace_back(BackgroundName, this);
  }
  // Set even when loading failed or was deferred, so the picture is not requested again at each
  // call.
  BackgroundLoaded = true;
  return BackgroundBitmap;
}

void TSectionList::AddAnimatedImage(TGIFImage* gif) {
  // A picture listed twice would be advanced twice per tick.
  if (gif && std::find(AnimatedImages.begin(), AnimatedImages.end(), gif) == AnimatedImages.end())
    AnimatedImages.push_back(gif);
}

void TSectionList::SetImageHoverState(bool pressed) {
  if (!HoverImage) return;
  HoverImage->SetHover(pressed ? TImageObj::THoverState::Pressed : TImageObj::THoverState::Over);
  if (Viewer) Viewer->InvalidatePanel();
}

void TSectionList::ClearHoverStates() {
  if ((HoverLink || HoverImage) && Viewer) Viewer->InvalidatePanel();
  // Must run while HoverLink still names the run, as its neighbours are found from it.
  if (HoverLink) SetLinkHoverState(Links, HoverLink, false);
  if (HoverImage) HoverImage->SetHover(TImageObj::THoverState::Normal);
  HoverLink = nullptr;
  HoverImage = nullptr;
}

// --- forms ------------------------------------------------------------------------------

std::unique_ptr<std::vector<TSavedForm>> TSectionList::GetFormData() {
  if (Forms.Empty()) return nullptr;
  auto data = std::make_unique<std::vector<TSavedForm>>();
  for (std::size_t i = 0; i < Forms.Count(); ++i) data->push_back(Forms[i]->SavedValues());
  return data;
}

void TSectionList::SetFormData(const std::vector<TSavedForm>& data) {
  try {
    // Stops at the shorter of the two lists: three saved forms and two present restore the first
    // two.
    for (std::size_t i = 0; i < data.size() && i < Forms.Count(); ++i) Forms[i]->RestoreValues(data[i]);
  } catch (...) {
    // Earlier forms keep their restored values.
    platform::diag::TraceCaught("form values not restored");
  }
}

// --- registries -----------------------------------------------------------------------------

void TSectionList::ForgetLink(TLinkRunBase* run) {
  if (destroying_ || !run) return;
  EraseValue(Links, run);
  ForgetTabOrder(run);
}

void TSectionList::ForgetTabOrder(TLinkRunBase* run) {
  if (destroying_ || !run) return;
  std::erase_if(TabOrder, [run](const TabEntry& e) { return e.Entry == run; });
  // Otherwise the next LinkAt would clear the hover mark on a run that is gone.
  if (HoverLink == run) HoverLink = nullptr;
}

void TSectionList::ForgetFormControl(TFormControlObj* control) {
  if (destroying_ || !control) return;
  EraseValue(FormControls, control);
  std::erase_if(TabOrder, [control](const TabEntry& e) { return e.Entry == control; });
}

void TSectionList::ForgetPanel(TPanelObj* panel) {
  if (destroying_ || !panel) return;
  EraseValue(Panels, panel);
}

void TSectionList::ForgetImage(TImageObj* image) {
  if (destroying_ || !image) return;
  if (HoverImage == image) HoverImage = nullptr;
  std::erase_if(PendingImages, [image](const auto& entry) { return entry.second == image; });
  // Going backwards, an extraction does not shift the entries still to be looked at.
  for (std::size_t i = DeferredImages.Count(); i-- > 0;)
    if (DeferredImages[i]->Image == image) DeferredImages.Extract(i);
}

void TSectionList::ForgetAnimatedImage(TGIFImage* gif) {
  if (destroying_ || !gif) return;
  EraseValue(AnimatedImages, gif);
}

void TSectionList::ForgetSection(TSectionBase* section) {
  if (destroying_ || !section) return;
  // Band tables may cover the departing section, so all are dropped and BandsOf builds them anew
  // when asked.
  if (!bands_.empty()) bands_.clear();
  IDs.RemoveObject(section);
  EraseValue(PositionList, section);
}

void TSectionList::ForgetIdObject(TIDObject* object) {
  if (destroying_ || !object) return;
  IDs.RemoveObject(object);
}

// Lends managers like a stack and reuses them: nested loans take 0 and 1, and after one return the
// next loan gets 1 again. Loans must be returned in reverse order. A manager comes as its last
// user left it, and its address holds while the list grows.
IndentManager& TSectionList::LendFloats() {
  if (floatsLent_ == lentFloats_.size()) lentFloats_.push_back(std::make_unique<IndentManager>());
  return *lentFloats_[floatsLent_++];
}

void TSectionList::ReturnFloats() {
  if (floatsLent_ > 0) --floatsLent_;
}

// Returns the cell's band table, built at first request and kept until the cell's count changes, a
// section is forgotten or a layout starts. Cells with fewer than kMinSections sections get null.
const TSectionBands* TSectionList::BandsOf(const TCellBasic& cell) {
  const std::size_t count = cell.PaintOrderCount();
  if (count < TSectionBands::kMinSections) return nullptr;
  auto found = bands_.find(&cell);
  if (found != bands_.end() && found->second->Count() == count) return found->second.get();
  auto bands = std::make_unique<TSectionBands>(count, [&](std::size_t i) { return cell.PaintOrderItem(i); });
  bands->PositionsAscend = true;
  std::int64_t first = INT64_MIN, end = INT64_MIN;
  for (const TSectionBase* section : cell.Sections()) {
    // The sum is taken in 64 bits so that it cannot overflow.
    const std::int64_t sectionEnd = std::int64_t{section->FirstPos} + section->PosCount;
    // Neither starts nor ends may fall from one section to the next. Ranges 0-10, 10-15, 12-13
    // fail at the third: its start is fine, but its end 13 lies before 15.
    if (section->FirstPos < first || sectionEnd < end || section->PosCount < 0) {
      bands->PositionsAscend = false;
      break;
    }
    first = section->FirstPos;
    end = sectionEnd;
  }
  // Taken before the move; the table stays at this address for as long as its entry in bands_
  // lasts.
  const TSectionBands* kept = bands.get();
  bands_[&cell] = std::move(bands);
  return kept;
}
