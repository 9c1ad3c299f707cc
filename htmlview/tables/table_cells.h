#pragma once
// Table rows and cells: a table (ThtmlTable) is a list of rows, each a
// TCellList of TCellObj. A cell wraps a TCell with the cell's sections and
// adds its grid spans, its box (paddings, borders, background colour and
// picture) and its place in the table. Rows and cells are made from the TR
// and TD/TH attributes and styles, take their defaults from the table, are
// measured and placed during table layout and paint themselves.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "htmlview/style/box_values.h"
#include "htmlview/tree/background_tiles.h"
#include "htmlview/tree/cells.h"
#include "htmlview/util/free_list.h"
#include "htmlview/util/pointer_or_record.h"
#include "platform/gfx/types.h"
#include "platform/text/rounding.h"

class TAttributeList;
class TProperties;
class TImageObj;
class TSectionList;

namespace platform::gfx {
class Bitmap;
class Canvas;
}  // namespace platform::gfx

// Spans are kept within these bounds whatever a page asks.
constexpr int kMaxColSpan = 1000;
constexpr int kMaxRowSpan = 65534;
// Filler cells the tables of one page may make for spans: each costs memory
// the page text does not pay for, so spans are cut where the budget ends.
constexpr int kMaxFillerCellsPerPage = 100000;
// Edge colours of the 3-D borders: the system button highlight and shadow.
constexpr platform::gfx::Color kDefaultLightEdge = 0x80000014;
constexpr platform::gfx::Color kDefaultDarkEdge = 0x80000010;

// A row's background picture (BACKGROUND or a background-image), which
// its cells without one of their own take.
struct TRowPicture {
  std::string Name;
  TBgPosition Position{};
};

// One column specification of a COL or COLGROUP (repeated for its SPAN).
struct TColObj {
  int WidthValue = 0;  // 0: none; permille when WidthIsPercent
  bool WidthIsPercent = false;
  std::string AlignText;
  TAlignCode VAlignCode = TAlignCode::None;
};

// The content of a table cell, the base of the cell object, read like an
// optional TCell: a filler cell has none. The cell's place in the grid and
// its flags sit in the room a TCell leaves at its end, in one word.
class TCellContent : public TCell {
 public:
  TCellContent(TSectionList* document, bool present) : TCell(document), present_(present) {}

  explicit operator bool() const { return present_ != 0; }
  TCell* operator->() { return this; }
  const TCell* operator->() const { return this; }
  TCell& operator*() { return *this; }
  const TCell& operator*() const { return *this; }

  // The spans of the cell object.
  std::uint32_t ColSpanCount : 10 = 1;  // 0 for filler cells (kMaxColSpan at most)
  std::uint32_t RowSpanCount : 16 = 1;  // kMaxRowSpan at most

 protected:
  std::uint32_t vAlign_ : 4 = 0;  // a TAlignCode
  std::uint32_t present_ : 1;
  // The content was laid out at the cell's present width in the document
  // layout its table last saw (see TCellObj::ForgetLayout).
  std::uint32_t laidOut_ : 1 = 0;
};

// The box of a cell apart from its place: the width and height asked for,
// paddings, borders, the background colour and the breaks around it. Cells
// with the same box share one copy (the cells of a table mostly have the
// same), and a change gives the cell another copy.
struct TCellBox {
  int GivenWidthValue = 0;  // pixels, or permille when WidthIsPermille
  int PaddingTop = 0, PaddingRight = 0, PaddingBottom = 0, PaddingLeft = 0;  // -1: the table's, until applied
  int BorderTopWidth = 0, BorderRightWidth = 0, BorderBottomWidth = 0, BorderLeftWidth = 0;
  int GivenHeight = 0;  // HEIGHT in pixels, 0 = none
  // The content's background colour (none: NoColor).
  std::int32_t BgColor = 0;
  std::int8_t GivenHeightPercent = 0;  // 0..100
  bool WidthIsPermille = false;
  bool HasBgColor = false;
  bool HasCssBorder = false;
  bool PageBreakBefore = false, PageBreakAfter = false, AvoidBreakInside = false;
  // The box values in pixels, kept only for a cell with a CSS border, whose
  // paint reads their colours and styles.
  std::optional<TBoxArray> BorderValues;

  // The same values (whoever holds them).
  bool operator==(const TCellBox& other) const;

 private:
  friend class TCellBoxRef;
  // The holders of one copy (TCellBoxRef): a count that is not part of the
  // value, so a copy of the box starts with none.
  struct THolders {
    int Count = 0;
    THolders() = default;
    THolders(const THolders&) {}
    THolders& operator=(const THolders&) { return *this; }
  };
  mutable THolders holders_;
};

// A holder of a shared cell box, one pointer wide: the box goes with its
// last holder. A page's cells and its pool hold a box on one thread.
class TCellBoxRef {
 public:
  TCellBoxRef() = default;
  explicit TCellBoxRef(const TCellBox* box) : box_(box) {
    if (box_) ++box_->holders_.Count;
  }
  TCellBoxRef(const TCellBoxRef& other) : TCellBoxRef(other.box_) {}
  TCellBoxRef& operator=(TCellBoxRef other) {
    std::swap(box_, other.box_);
    return *this;
  }
  ~TCellBoxRef() {
    if (box_ && --box_->holders_.Count == 0) delete box_;
  }

  const TCellBox* get() const { return box_; }
  const TCellBox& operator*() const { return *box_; }
  explicit operator bool() const { return box_ != nullptr; }
  // Hands the box over with the hold on it (the ref is empty then), and
  // takes such a hold back.
  const TCellBox* Release() { return std::exchange(box_, nullptr); }
  static TCellBoxRef Adopt(const TCellBox* box) {
    TCellBoxRef ref;
    ref.box_ = box;
    return ref;
  }

 private:
  const TCellBox* box_ = nullptr;
};

// A table cell's background picture (BACKGROUND, a background-image, or
// the row's picture).
struct TCellPicture {
  std::unique_ptr<TImageObj> BackImage;
  TBgPosition BgPosition{};
  // The picture is loaded and its tiles still have to be built.
  bool NeedsTiling = false;
  TBackgroundTiles Tiles;  // the picture tiled over the band last painted

  TCellPicture();
  ~TCellPicture();

 private:
  friend class TCellBoxSlot;
  TCellBoxRef box_;  // the box of the cell that has the picture
};

// A cell's box and background picture in one pointer: the shared box alone
// (most cells have no picture), or the cell's picture, which holds the box.
class TCellBoxSlot {
 public:
  ~TCellBoxSlot();

  // None: no box.
  const TCellBox* Box() const {
    const TCellPicture* picture = Picture();
    return picture ? picture->box_.get() : held_.GetPlain();
  }
  TCellPicture* Picture() const { return held_.GetRecord(); }
  void SetBox(TCellBoxRef box);
  // Gives the cell `picture`, or none to drop the one it has; the box stays.
  void SetPicture(std::unique_ptr<TCellPicture> picture);

 private:
  // The box's holder, or the picture's owner.
  TPointerOrRecord<const TCellBox, TCellPicture> held_;
  // The box alone, which the slot no longer holds (empty then).
  TCellBoxRef TakeBox();
};

// The cell boxes of a document, one copy of each.
class TCellBoxPool {
 public:
  TCellBoxRef Share(const TCellBox& box);

 private:
  std::unordered_map<std::size_t, std::vector<TCellBoxRef>> boxes_;
  TCellBoxRef last_;  // the box shared last (the next cell's, mostly)
};

// Where a table's rows or columns stand: the start of each within the
// table, and the end of the last. A cell's height is that of the rows it
// spans, its width that of its columns.
class TGridLines {
 public:
  // The lines for `count` rows or columns of `sizes` (those past its end
  // have none).
  void Assign(const std::vector<int>& sizes, std::size_t count);
  // The number of rows or columns.
  std::size_t Count() const { return lines_.empty() ? 0 : lines_.size() - 1; }
  // The size of `span` of them from `first` (those past the last add
  // nothing).
  int Span(std::size_t first, int span) const {
    if (first + 1 >= lines_.size()) return 0;
    const std::size_t end = std::min(lines_.size() - 1, first + static_cast<std::size_t>(std::max(0, span)));
    return platform::text::SaturateToInt(lines_[end] - lines_[first]);
  }
  // Where the one of that index starts (the end of the last past them).
  std::int64_t Start(std::size_t index) const {
    return lines_.empty() ? 0 : lines_[std::min(index, lines_.size() - 1)];
  }
  // The first of them that starts at `offset` or after it (their count
  // when none does).
  std::size_t FirstStartingFrom(std::int64_t offset) const {
    if (lines_.size() < 2) return 0;
    return static_cast<std::size_t>(std::lower_bound(lines_.begin(), lines_.end() - 1, offset) - lines_.begin());
  }
  // The last of them that starts at `offset` or before it (0 when none
  // does, or there are none).
  std::size_t LastStartingBy(std::int64_t offset) const {
    if (lines_.size() < 2) return 0;
    const auto after = std::upper_bound(lines_.begin(), lines_.end() - 1, offset);
    return after == lines_.begin() ? 0 : static_cast<std::size_t>(after - lines_.begin()) - 1;
  }
  bool operator==(const TGridLines& other) const { return lines_ == other.lines_; }

 private:
  std::vector<std::int64_t> lines_;
};

// A TD or TH and its content. The content cell is the object's base, so a
// cell knows its table cell without keeping a pointer to it.
class TCellObj : private TCellContent {
 public:
  // A TD or TH: `props` and `attributes` may be none; `vAlign` is the
  // default vertical alignment (top, middle or bottom).
  TCellObj(TSectionList* document, const TProperties* props, const TAttributeList* attributes, TAlignCode vAlign);
  // A filler cell standing for a span: no content cell, no box.
  static std::unique_ptr<TCellObj> Filler(int rowSpan);
  // A TD or TH without attributes made from the properties that `previous`,
  // a cell without a picture, was made from (as they were then), in the
  // same row: the box and vertical alignment that one worked out.
  static std::unique_ptr<TCellObj> MadeLike(TSectionList* document, const TCellObj& previous);
  // The copy for another document (backgrounds only with PrintTableBackground).
  TCellObj(TSectionList* target, const TCellObj& source);
  TCellObj(const TCellObj&) = delete;
  TCellObj& operator=(const TCellObj&) = delete;
  ~TCellObj();

  // The sections of the cell, held in the cell object itself (one
  // allocation less per cell of a wide table); none for filler cells.
  TCellContent& ContentCell() { return *this; }
  const TCellContent& ContentCell() const { return *this; }
  const TCellObj* TableCell() const override { return this; }

  using TCellContent::ColSpanCount;
  using TCellContent::RowSpanCount;
  // Top, Middle, Baseline or Bottom (Baseline counts as Bottom).
  TAlignCode VAlignCode() const { return static_cast<TAlignCode>(vAlign_); }
  int ContentHeight = 0;

  const TCellBox& Box() const {
    const TCellBox* box = box_.Box();
    return box ? *box : kNoBox;
  }
  // The background picture with its placement and tiles; none for a cell
  // without one (most cells), which keeps no room for it.
  TCellPicture* Picture() const { return box_.Picture(); }
  // Left padding + left border + right border + right padding, and the
  // same from top to bottom (the borders and paddings are final once the
  // table's defaults are applied).
  int HSpaceSum() const;
  int VSpaceSum() const;
  // How far the content stands below the padding's top in a cell
  // `cellHeight` high: the room the cell leaves below its content, shared
  // out by the vertical alignment.
  int VOffset(int spacing, int cellHeight) const;

  TImageObj* BackImage() const { return Picture() ? Picture()->BackImage.get() : nullptr; }

  // Padding defaults from the table, borders of a bordered table, the
  // row's background picture.
  void ApplyCellDefaults(int tablePadding, const TRowPicture* rowPicture, bool tableHasBorder);
  // The box the cell holds, shared with others (none for a filler), and
  // taking the one another cell holds (the picture stays).
  const TCellBox* SharedBox() const { return box_.Box(); }
  void ShareBoxOf(const TCellObj& other) {
    laidOut_ = 0;  // as SetBox
    box_.SetBox(TCellBoxRef(other.box_.Box()));
  }
  void SetBgColor(std::int32_t color);
  // A width of the cell's column (pixels, or permille).
  void SetGivenWidth(int value, bool permille);
  // The row's height (pixels, else percent) when it asks for more.
  void TakeRowHeight(int height, int percent);
  bool IsFiller() const { return !ContentCell(); }

  // The cell's width is that of its grid slot, the columns it spans
  // including the cell spacing; its height that of the rows it spans.
  // Lays the content out for measuring its row, `limit` high at most (0:
  // any), and keeps its height in ContentHeight.
  void Measure(platform::gfx::Canvas& canvas, int cellWidth, int limit, int spacing);
  // Lays the content out in its place and loads the background picture
  // (table layout).
  void Place(platform::gfx::Canvas& canvas, int y, int& curPos, int spacing, int cellWidth, int cellHeight);
  // The content's last layout is not of the document layout in progress:
  // it is laid out again rather than moved (a table calls this for its
  // cells once in each document layout, before any of them lays out).
  void ForgetLayout() { laidOut_ = 0; }
  // Paints the cell at (x, y) in document coordinates.
  void Paint(platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, platform::gfx::Color dark,
             platform::gfx::Color light, bool tableHasBorder, int spacing, int y, int x, int cellWidth,
             int cellHeight);
  // Gives the content the places Paint would, without drawing; false when
  // it cannot do without the paint (TSectionBase::TakePaintPlace).
  bool TakePaintPlace(const platform::gfx::Rect& clip, int spacing, int y, int x, int cellWidth, int cellHeight);

 private:
  static const TCellBox kNoBox;

  TCellObj() : TCellContent(nullptr, false) {}
  // A real cell without a box yet.
  explicit TCellObj(TSectionList* document) : TCellContent(document, true) {}
  // Gives the cell a background picture for `name` placed at `position`.
  void SetBackPicture(TSectionList* document, const std::string& name, const TBgPosition& position);
  // Gives the cell `box`, shared with the document's cells of the same box.
  void SetBox(const TCellBox& box);

  // No box: a filler's box (all zero).
  TCellBoxSlot box_;
};

// What MeasureRow reports for the cells starting in a row.
struct TRowMeasure {
  int Natural = 0;
  int Wanted = 0;
  bool HasHeight = false;
  bool MoreRows = false;
};

// One table row. Items may be empty (none).
class TCellList : public TFreeList<TCellObj> {
 public:
  // A TR: both may be none.
  TCellList(const TAttributeList* attributes, const TProperties* props);
  // The copy for another document.
  TCellList(TSectionList* target, const TCellList& source);

  int PlacedHeight = 0;
  int PaintedY = 0;  // document Y of the row at the last paint of its cells (hit tests)
  int GivenHeight = 0;
  int GivenHeightPercent = 0;
  int SpanHeight = 0;
  bool HasBgColor = false;
  bool PageBreakBefore = false, PageBreakAfter = false, AvoidBreakInside = false;
  std::int32_t BgColor = 0;
  // None for a row without a picture (most rows), which keeps no room for it.
  std::unique_ptr<TRowPicture> Picture;

  // Appends a cell (or none); the row's height and page breaks pass to it.
  void AppendCell(std::unique_ptr<TCellObj> cell);
  // The row's background colour goes to every cell without one.
  void InheritRowColor();

  // Lays out the cells spanning `spanRows` rows that start in this row.
  // `columns`: where the table's columns stand.
  TRowMeasure MeasureRow(platform::gfx::Canvas& canvas, const TGridLines& columns, int spanRows, int percentBase,
                         int spacing);
  // Places the cells of row `row` of a table whose rows and columns stand
  // at `rows` and `columns`.
  void PlaceRow(platform::gfx::Canvas& canvas, int y, int& curPos, int spacing, const TGridLines& rows,
                const TGridLines& columns, std::size_t row);
  // The cells forget their layouts (TCellObj::ForgetLayout).
  void ForgetLayouts();
  // Returns y + PlacedHeight.
  int PaintRow(platform::gfx::Canvas& canvas, const platform::gfx::Rect& clip, int y, int x,
               const std::vector<int>& colWidths, platform::gfx::Color dark, platform::gfx::Color light,
               bool tableHasBorder, int spacing, const TGridLines& rows, const TGridLines& columns,
               std::size_t row);
  // Gives the cells' content the places PaintRow would, without drawing;
  // false when one cannot do without the paint.
  bool TakePaintPlace(const platform::gfx::Rect& clip, int y, int x, const std::vector<int>& colWidths, int spacing,
                      const TGridLines& rows, const TGridLines& columns, std::size_t row);
};
