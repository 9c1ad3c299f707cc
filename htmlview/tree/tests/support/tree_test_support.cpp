/*
 * Lays documents out, dumps and paints them for tests, and supplies a section of fixed size that
 * stands in for real content. The section's layout stores its x and position count, and its
 * painting stores the x it was drawn at; later queries answer from those stored values. Hit tests
 * therefore need a paint first, and position queries need a layout first.
 */
#include "htmlview/tree/tests/support/tree_test_support.h"

#include "pictures/tests/support/gif_writer.h"
#include "platform/gfx/canvas.h"

namespace tree_test {

std::vector<std::uint8_t> DiagonalGif(int frames, int transparent) {
  using namespace pictures::testing;
  GifParts p;
  p.width = p.height = 2;
  // The table has four entries and two-bit codes cover indexes 0 to 3, so `frames` can be at most
  // 3: a fourth frame would ask for colour 4.
  p.globalTable = {0, 0x0000FF, 0x00FF00, 0xFF0000};
  p.loopCount = 0;
  for (int i = 0; i < frames; ++i) {
    GifFrame f;
    f.width = f.height = 2;
    f.minCodeSize = 2;
    f.pixels = {static_cast<std::uint8_t>(i + 1), 0, 0, static_cast<std::uint8_t>(i + 1)};
    f.delay = 10;
    f.graphicControl = true;
    f.transparent = transparent;
    p.frames.push_back(f);
  }
  return MakeGif(p);
}

// The maximum width and the end position are dropped; a test that needs them must call LayOut
// itself.
int LayOutDocument(TSectionList& document, int width, int height) {
  platform::gfx::Canvas canvas;
  int maxWidth = 0, position = 0;
  return document.LayOut(canvas, 0, width, height, maxWidth, position);
}

namespace {

void DumpCell(const TCellBasic& cell, int depth, std::string& out) {
  for (const TSectionBase* s : cell.Sections()) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += s->KindName();
    out += " top=" + std::to_string(s->BoxTop) + " h=" + std::to_string(s->BoxHeight) +
           " bottom=" + std::to_string(s->BoxBottom) + " extent=" + std::to_string(s->ExtentTop) + ".." +
           std::to_string(s->ExtentBottom) + " pos=" + std::to_string(s->FirstPos) + "+" +
           std::to_string(s->PosCount);
    const std::string details = s->DumpDetails();
    if (!details.empty()) out += " " + details;
    out += "\n";
    // A nested cell gets no line of its own. Its sections appear two blanks deeper, and those of
    // several cells in one block follow each other without a separator.
    std::vector<const TCellBasic*> cells;
    s->DumpCells(cells);
    for (const TCellBasic* child : cells) DumpCell(*child, depth + 1, out);
  }
}

}  // namespace

std::string DumpLayout(const TSectionList& document) {
  std::string out = "document pos=" + std::to_string(document.PosCount) + "\n";
  DumpCell(document, 1, out);
  return out;
}

platform::gfx::Bitmap PaintDocument(TSectionList& document, int width, int height, platform::gfx::Color background) {
  platform::gfx::Bitmap bitmap(width, height);
  bitmap.Fill(background);
  platform::gfx::Canvas& canvas = bitmap.GetCanvas();
  // Painting uses the boxes of the last layout, so LayOutDocument has to run first.
  document.PaintContent(canvas, platform::gfx::Rect{0, 0, width, height}, 6000, 0, 0, 0, 0);
  return bitmap;
}

}  // namespace tree_test

namespace tree_test {

std::unique_ptr<TProperties> Props(const std::string& tag,
                                   std::initializer_list<std::pair<const char*, const char*>> css) {
  auto props = std::make_unique<TProperties>();
  props->TagName = tag;
  for (const auto& [name, value] : css) {
    props->SetPropertyByName(name, value);
    int index = 0;
    // Any name that PropertyIndexOf resolves is flagged as set; for other names only
    // SetPropertyByName is called.
    if (TProperties::PropertyIndexOf(name, index)) props->SetFlags[static_cast<std::size_t>(index)] = 1;
  }
  return props;
}

TFixedSection::TFixedSection(TSectionList* document, std::string name, int height, int width, int positions,
                             platform::gfx::Color color)
    : TSectionBase(document), Name(std::move(name)), Width(width), Positions(positions), Fill(color) {
  BoxHeight = height;
}

int TFixedSection::LayOut(platform::gfx::Canvas& canvas, int x, int y, int refX, int refY, int availWidth,
                          int availHeight, IndentManager& floats, int& maxWidth, int& curPos) {
  // The base runs first, so the values written below replace whatever it left in PosCount and
  // maxWidth.
  const int h = TSectionBase::LayOut(canvas, x, y, refX, refY, availWidth, availHeight, floats, maxWidth, curPos);
  PosCount = Positions;
  curPos += Positions;
  LaidX = x;
  LeftEdgeSeen = floats.LeftEdgeAt(y);
  maxWidth = Width;
  return h;
}

int TFixedSection::PaintContent(platform::gfx::Canvas& canvas, const platform::gfx::Rect&, IndentManager&, int x,
                                int, int) {
  ++PaintCount;
  PaintedX = x;
  // Boxes are in document coordinates and only the drawing is shifted: with BoxTop 100, height 20
  // and YOffset 30 the fill covers rows 70 to 89, while 120 is returned.
  const int yOffset = Document ? Document->YOffset : 0;
  canvas.FillRect(platform::gfx::Rect{x, BoxTop - yOffset, x + Width, BoxTop + BoxHeight - yOffset}, Fill);
  return BoxTop + BoxHeight;
}

int TFixedSection::LinkAt(platform::gfx::Canvas&, int x, int y, std::unique_ptr<TUrlTarget>&, TFormControlObj*&,
                          std::string& title) {
  // Right and bottom edges are exclusive: painted at 10 with width 50, x 59 hits and 60 misses. y
  // is compared without YOffset, so it must be a document coordinate.
  if (x < PaintedX || x >= PaintedX + Width || y < BoxTop || y >= BoxTop + BoxHeight) return 0;
  title = Name;
  return kTitleFound;
}

int TFixedSection::CaretFromPoint(platform::gfx::Canvas&, int x, int y, int& caretX, int& caretY, int& lineHeight,
                                  bool& insideText) {
  if (x < PaintedX || x >= PaintedX + Width || y < BoxTop || y >= BoxTop + BoxHeight) return -1;
  // The caret takes the x of the point, yet the position returned is FirstPos wherever in the box
  // the point lies.
  caretX = x;
  caretY = BoxTop;
  lineHeight = BoxHeight;
  insideText = true;
  return FirstPos;
}

bool TFixedSection::CharAtDocPos(int pos, char16_t& ch, TSectionBase*& owner) {
  // Counted before the range check, so queries that miss show up too.
  ++CharQueries;
  if (pos < FirstPos || pos >= FirstPos + PosCount) return false;
  ch = u'x';
  owner = this;
  return true;
}

bool TFixedSection::CaretToPoint(platform::gfx::Canvas*, int pos, int& x, int& y) {
  if (pos < FirstPos || pos >= FirstPos + PosCount) return false;
  // One pixel per position: laid at 20 with FirstPos 5, position 8 gives x 23.
  x = LaidX + (pos - FirstPos);
  y = BoxTop;
  return true;
}

int TFixedSection::SourceToDocPos(int sourceIndex, bool) {
  // A negative SourceStart, the default, turns the mapping off. With SourceStart 100 and FirstPos
  // 5, source index 103 gives position 8.
  if (SourceStart < 0 || sourceIndex < SourceStart || sourceIndex >= SourceStart + Positions) return -1;
  return FirstPos + (sourceIndex - SourceStart);
}

void TFixedSection::CopySelectionText() {
  ++CopyCalls;
  // Appends the whole name whatever the selection is, so a test can read from the buffer which
  // sections were asked and in what order.
  if (Document) Document->CopyBuffer += std::u16string(Name.begin(), Name.end());
}

void TFixedSection::WidthRange(platform::gfx::Canvas&, int& minWidth, int& maxWidth) {
  minWidth = Width;
  maxWidth = Width;
}

}  // namespace tree_test
