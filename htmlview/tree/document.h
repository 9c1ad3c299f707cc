#pragma once
// The laid-out document a viewer shows: the root cell of the document tree
// and the owner of everything that belongs to the page as a whole (IDs,
// forms, form controls, panels, links, image maps, animated pictures, the tab
// order, inline borders, the style sheet, the background, the selection and
// the scroll offset). Every picture of the page is obtained through it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "htmlview/images/picture_budget.h"
#include "htmlview/images/picture_kinds.h"
#include "htmlview/style/box_values.h"
#include "htmlview/style/style_list.h"
#include "htmlview/tree/cells.h"
#include "htmlview/tree/document_hooks.h"
#include "htmlview/tree/element_starts.h"
#include "htmlview/util/free_list.h"
#include "htmlview/util/id_names.h"
#include "platform/gfx/bitmap.h"

class TGIFImage;
class TStringBitmapList;
class TImageObj;
class TPanelObj;
class TProperties;
class TFontInfoArray;
class TRunFontPool;
class TCellBoxPool;
class ThvPanel;
namespace platform::ui {
class TWinControl;
}

// End of an inline element that has not been closed yet: above every source
// index and document position.
constexpr int kOpenInlineEnd = 0x7FFFFFFF;
// Answer of InlineStartAt / InlineEndAt for an index outside the list.
constexpr int kNoInlineEntry = 99999999;

// An inline element that has a border or a background.
struct InlineRec {
  int StartPos = 0;
  int EndPos = 0;
  std::uint32_t PropsID = 0;
  TBoxArray Box;
};

class TInlineList : public TFreeList<InlineRec> {
 public:
  explicit TInlineList(TSectionList* document) : Document(document) {}
  void Clear();
  int StartOf(int index);
  int EndOf(int index);

  bool NeedsConverting = true;
  TSectionList* Document;

 private:
  void AdjustPositions();
};

// A picture as the document hands it out: a bitmap or an animated GIF.
struct TPicture {
  const platform::gfx::Bitmap* Bitmap = nullptr;
  TGIFImage* Gif = nullptr;
  bool Empty() const { return !Bitmap && !Gif; }
};

// A picture that the cache could not take: the asker owns it.
struct TOwnedPicture {
  std::unique_ptr<platform::gfx::Bitmap> Bitmap;
  std::unique_ptr<platform::gfx::Bitmap> Mask;
  std::unique_ptr<TGIFImage> Gif;
};

// OnBitmapRequest (sender, name, out bitmap, out transparent colour or -1).
using TGetBitmapEvent = std::function<void(void* sender, const std::string& name,
                                           std::unique_ptr<platform::gfx::Bitmap>& bitmap, int& color)>;
// OnImageRequest (sender, name, out stream): a stream that is
// DeferredImageMarker() means "later"; none means "read the file".
using TGetImageEvent =
    std::function<void(void* sender, const std::string& name, const std::vector<std::uint8_t>*& stream)>;

// A block's content width range for one width range epoch
// (TSectionList::WidthRangeSlots).
struct TWidthRangeSlot {
  const void* Owner = nullptr;
  int Epoch = 0;
  int Min = 0;
  int Max = 0;
};

class TSectionList : public TCell, public TAnchorDocument, public TStyleDocument {
 public:
  // `viewer` may be none (tests, measuring); it is not owned.
  explicit TSectionList(TDocumentHost* viewer);
  ~TSectionList() override;

  // "default": the margin rules treat the document's own content as the body's.
  const std::string& OwnerTag() const override;
  IndentManager* KeptFloats() const override { return &floats_; }

  // --- fields -----------------------------------------------------------
  bool ShowImages = true;
  bool Printing = false;
  // Paints also what lies wholly outside a paint's clip, which a paint
  // otherwise passes by, and has hit tests and position queries walk every
  // section rather than find them through the band index (tests and
  // benchmarks compare the two).
  bool PaintOutsideClip = false;
  // Work count: the sections the paints, hit tests and position queries of
  // the cells' walkers looked at, and the rows tables' hit tests looked
  // into (tests read it).
  std::uint64_t SectionVisits = 0;
  int YOffset = 0;
  bool YOffsetChanged = false;
  int SelStart = 0;
  int SelEnd = 0;
  std::string PreFontName;
  std::int32_t VisitedLinkColor = 0;
  std::int32_t OverLinkColor = 0;
  std::int32_t HotSpotColor = 0;
  bool PrintTableBackground = false;
  bool PrintMonochromeBlack = false;
  TDocumentHost* Viewer;
  // The viewer's paint panel: owner and parent of the controls the document
  // makes (panels, link tab stops, form controls); none without a viewer.
  platform::ui::TWinControl* PaintPanel = nullptr;
  TGetBitmapEvent OnBitmapRequest;
  TGetImageEvent OnImageRequest;
  std::int32_t BackgroundColor = 0;
  std::function<void(TSectionList*)> OnBackgroundChange;
  const platform::gfx::Bitmap* BackgroundBitmap = nullptr;
  const platform::gfx::Bitmap* BackgroundMask = nullptr;
  TBgPosition BackgroundPosition{};
  std::string BackgroundName;
  bool BackgroundLoaded = false;
  TFreeList<ThtmlForm> Forms;
  std::vector<TGIFImage*> AnimatedImages;
  std::u16string CopyBuffer;
  TFreeList<TMapItem> ImageMaps;
  std::unique_ptr<TDocumentTimer> AnimationTimer;
  std::vector<TFormControlObj*> FormControls;
  std::vector<TPanelObj*> Panels;
  // Picture name -> the object that waits for it.
  std::vector<std::pair<std::string, void*>> PendingImages;
  std::function<void(TTabStopEntry*)> OnControlEnter;
  std::vector<TLinkRunBase*> Links;
  TLinkRunBase* HoverLink = nullptr;
  bool LinksActive = false;
  TImageObj* HoverImage = nullptr;
  bool ShowDummyCaret = false;
  std::unique_ptr<TStyleList> Styles;
  TDrawList DeferredImages;
  int* FirstBaselineSink = nullptr;
  TIDNameList IDs;
  std::vector<TSectionBase*> PositionList;
  TStringBitmapList* ImageCache = nullptr;  // not owned
  // The decoded pixels the document's pictures hold, within its limit: the
  // document's own, or the one its viewer shares with the other viewers of
  // the same picture cache (the frames of a frame viewer).
  std::shared_ptr<TPictureBudget> PictureBudget = std::make_shared<TPictureBudget>();
  int LayoutCount = 0;
  // The positions of the last layout: the first, and how many.
  int FirstPos = 0;
  int PosCount = 0;
  int TextRunCount = 0;
  // Text runs tell the layout progress at every 50th of them, once per
  // layout: the LayoutCount each of those last did it in, by its number / 50.
  std::vector<int> ProgressStamps;
  int ProgressBase = 0;
  bool NoLinkTabStops = false;
  TInlineList Inlines;
  int TableNestLevel = 0;
  bool TablePlacementPass = false;
  // Names the stretch of a layout pass in which width ranges stay as they
  // are: a new one begins with every pass and with every start and end of
  // a table's layout (which changes what its width range gives); 0 outside
  // a layout pass. Blocks keep their content's width range for one stretch.
  int WidthRangeEpoch = 0;
  void NewWidthRangeEpoch() {
    if (WidthRangeEpoch != 0) WidthRangeEpoch = NextWidthRangeEpoch();
  }
  int NextWidthRangeEpoch() {
    widthRangeEpochs_ = widthRangeEpochs_ == INT32_MAX ? 1 : widthRangeEpochs_ + 1;
    return widthRangeEpochs_;
  }
  // The content width ranges blocks found in this layout pass, each with
  // its block (never read through) and epoch; emptied when the pass ends.
  std::vector<TWidthRangeSlot> WidthRangeSlots;
  // Filler cells the page's tables made for their spans (bounded per page).
  int TableFillerCells = 0;
  // Panel events (sender is Viewer).
  std::function<void(void*, const std::string&, const std::string&, const std::string&, ThvPanel*)> OnPanelCreate;
  std::function<void(void*, ThvPanel*)> OnPanelDestroy;
  // Held for a printed copy of the page; nothing here prints.
  std::function<void(void*, ThvPanel*)> OnPanelPrint;

  // --- creation and reset ----------------------------------------------
  void ResetContent();
  void ClearControlLists();
  void SetDefaults(const std::string& fontName, const std::string& preFontName, double fontSize,
                   std::int32_t fontColor, std::int32_t hotSpotColor, std::int32_t visitedColor,
                   std::int32_t overLinkColor, std::int32_t backgroundColor, bool linksActive,
                   bool underlineLinks, std::uint8_t charset, int marginHeight, int marginWidth);
  void SetBackgroundColor(std::int32_t color);
  void SetBackgroundImage(const std::string& name, const TBgPosition& position);

  // --- cell operations replaced ------------------------------------------
  int LayOut(platform::gfx::Canvas& canvas, int y, int width, int height, int& maxWidth, int& curPos) override;
  int PaintContent(platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, int clipWidth, int x, int y,
                   int refX, int refY) override;
  int LinkAt(platform::gfx::Canvas& canvas, int x, int y, std::unique_ptr<TUrlTarget>& urlTarget,
             TFormControlObj*& formControl, std::string& title) override;

  // --- scrolling and positions -------------------------------------------
  void ScrollTo(int y);
  void ResetShowFlags();
  TSectionBase* SectionAtY(int y, int& sectionY, int& index);
  int DocPosOfSource(int sourceIndex, bool previous);
  int DocPosOfSource(int sourceIndex) override { return DocPosOfSource(sourceIndex, false); }
  // DocPosOfSource(source, false) of every source added to `positions`, in
  // one walk over the document.
  void DocPosOfSources(TSourcePositions& positions);
  bool CaretPoint(platform::gfx::Canvas* canvas, int pos, int& x, int& y);
  bool CaretPointY(int docPos, int& y) override;
  // Total number of document positions (after layout).
  int DocumentPosCount() const { return PosCount; }

  // --- pictures ------------------------------------------------------------
  // The picture of a name: from the cache, the request events or the file.
  // transpKind in: Corner asks for a corner mask. `owned` receives a picture the
  // cache could not take (the caller keeps it as long as it uses it).
  TPicture GetImage(const std::string& name, TTranspKind& transpKind, const platform::gfx::Bitmap*& mask, bool& deferred,
                    bool& fromCache, TOwnedPicture& owned);
  // Whether a picture whose header tells its size fits the document's
  // budget; unused cached pictures make room for it first.
  bool PictureMayBeDecoded(std::span<const std::uint8_t> data);
  const platform::gfx::Bitmap* LoadBackground();
  void SetImageHoverState(bool pressed);
  void ClearHoverStates();
  void StepAnimations();
  void ParkHiddenControls();

  // --- forms --------------------------------------------------------------
  // The saved values of every form in order (none without forms), and
  // their restoring into the forms of the page shown again.
  std::unique_ptr<std::vector<TSavedForm>> GetFormData();
  void SetFormData(const std::vector<TSavedForm>& data);

  // --- inline borders ------------------------------------------------------
  void RecordInlineBorder(int position, const TProperties& props, bool starting);
  int InlineStartAt(int index) { return Inlines.StartOf(index); }
  int InlineEndAt(int index) { return Inlines.EndOf(index); }

  // --- tab order ------------------------------------------------------------
  // Adds an object with a TABINDEX above 0; the next layout gives the
  // entries the first tab orders, by TABINDEX, then by creation.
  void AddTabOrder(int tabIndex, TTabStopEntry* entry);
  std::size_t TabOrderCount() const { return TabOrder.size(); }
  // Hands an entry's place in the tab order to another object (a link's tab
  // stop moving to the next run of the link); nothing when `from` has none.
  void MoveTabOrder(TTabStopEntry* from, TTabStopEntry* to);

  // --- registries: every object leaves them before it is freed --------------
  void ForgetLink(TLinkRunBase* run);
  // The entry's place in the tab order and the hover state, for a link run
  // that already left Links.
  void ForgetTabOrder(TLinkRunBase* run);
  void ForgetFormControl(TFormControlObj* control);
  void ForgetPanel(TPanelObj* panel);
  void ForgetImage(TImageObj* image);
  void ForgetAnimatedImage(TGIFImage* gif);
  void ForgetSection(TSectionBase* section);
  void ForgetIdObject(TIDObject* object);
  // Adds a picture to AnimatedImages once.
  void AddAnimatedImage(TGIFImage* gif);

  // --- shared values ---------------------------------------------------------
  // The one copy of these box property values that the page's blocks share
  // (a page of many paragraphs holds a few sets, not one per block).
  std::shared_ptr<const TBoxProps> ShareBoxProps(const TBoxProps& values);
  // ShareBoxProps of an element's box values (TProperties::BoxValuesOf).
  std::shared_ptr<const TBoxProps> ShareBoxPropsOf(const TProperties& props);
  // The one copy of these link-state fonts that the page's link runs share.
  std::shared_ptr<TFontInfoArray> ShareLinkFonts(const TFontInfoArray& fonts);
  // The fonts the page's font runs share (ShareRunFont).
  TRunFontPool& RunFonts();
  // The boxes the page's table cells share.
  TCellBoxPool& CellBoxes();
  // What the blocks and text runs made last took from their element values.
  TElementStarts& ElementStarts() { return elementStarts_; }

  // --- band indexes ------------------------------------------------------------
  // The band index of a long cell's sections in painting order
  // (TSectionBands), made at the first ask after the cell was laid out;
  // none for a cell of fewer than TSectionBands::kMinSections, which is
  // walked whole. ForgetBands: the cell is being laid out again.
  const TSectionBands* BandsOf(const TCellBasic& cell);
  void ForgetBands(const TCellBasic& cell) { bands_.erase(&cell); }

  // --- float managers ----------------------------------------------------------
  // A float manager for one layout or paint of a table cell (TCell), given
  // back when it ends; loans nest as tables do, and each level's manager is
  // kept for the next loan.
  IndentManager& LendFloats();
  void ReturnFloats();

 private:
  struct TabEntry {
    int TabIndex;
    std::uint64_t Sequence;
    TTabStopEntry* Entry;
  };
  void AssignTabOrders();
  TPicture LoadPictureFile(const std::string& name, TTranspKind& transpKind, TOwnedPicture& loaded);

  std::vector<TabEntry> TabOrder;
  std::uint64_t tabSequence_ = 0;
  bool destroying_ = false;
  int widthRangeEpochs_ = 0;
  // ShareBoxProps's sets, by the hash of their values.
  std::unordered_map<std::size_t, std::vector<std::shared_ptr<const TBoxProps>>> boxPropSets_;
  // The sets ShareBoxPropsOf gave last, with the element values they came
  // from: blocks made one after another mostly have the values of one of
  // them (a list's items, a list inside an item).
  struct TRecentBoxProps {
    // The element values' set and its stamp (the same stamp: the same values).
    const TProperties* From = nullptr;
    std::uint64_t Stamp = 0;
    std::array<TPropValue, BoxRowCount> Rows;
    std::shared_ptr<const TBoxProps> Set;
  };
  std::array<TRecentBoxProps, 2> recentBoxProps_;
  unsigned char nextRecentBoxProps_ = 0;
  std::unordered_map<std::size_t, std::vector<std::shared_ptr<TFontInfoArray>>> linkFontSets_;
  std::unique_ptr<TRunFontPool> runFonts_;
  std::unique_ptr<TCellBoxPool> cellBoxes_;
  TElementStarts elementStarts_;
  // The document's own float manager (KeptFloats), and those it lends.
  mutable IndentManager floats_;
  std::vector<std::unique_ptr<IndentManager>> lentFloats_;
  std::size_t floatsLent_ = 0;
  std::unique_ptr<TOwnedPicture> backgroundOwned_;
  bool backgroundInCache_ = false;
  // BandsOf's indexes, by cell; a section freed or a layout started lets go of all.
  std::unordered_map<const TCellBasic*, std::unique_ptr<TSectionBands>> bands_;
};

// Inline: every cell of a deep nest of blocks asks it at each hit test.
// (The cell walkers that call it are used where the document is known.)
inline TCellBasic::TWalk TCellBasic::Walk(std::size_t count) const {
  TWalk walk;
  if (!Document) return walk;
  walk.Visits = &Document->SectionVisits;
  walk.YOffset = Document->YOffset;
  walk.Whole = Document->PaintOutsideClip;
  if (!walk.Whole && count >= TSectionBands::kMinSections) walk.Bands = Document->BandsOf(*this);
  return walk;
}
