/*
 * Supplies what a section does when its kind overrides nothing: it takes up a fixed height, draws
 * nothing, holds no text and answers queries with "not found". It also holds the shared
 * bookkeeping: sections and floating objects leave their document's registries when freed, and
 * sorted source positions are answered in one walk, each section resuming where the one before it
 * stopped.
 */
#include "htmlview/tree/section_base.h"

#include "htmlview/tree/document.h"
#include "htmlview/tree/float_manager.h"
#include "htmlview/util/url_target.h"

TSectionBase::TSectionBase(TSectionList* document) : Document(document) {}

// BoxTop is set to 0 here, not to the not-laid-out mark a new section starts with.
TSectionBase::TSectionBase(TSectionList* target, const TSectionBase& source)
    : Document(target), BoxHeight(source.BoxHeight), BoxTop(0) {}

// The derived parts are already gone here, so the document can use the pointer only as a plain
// section.
TSectionBase::~TSectionBase() {
  if (Document) Document->ForgetSection(this);
}

int TSectionBase::AnchorTop() { return BoxTop; }

namespace {

// The plain copy of a section: its height, and the painting layer of a
// block.
class TSectionCopy : public TSectionBase {
 public:
  // The layer is read from the source now, since the copy is no block and would otherwise answer
  // 0.
  TSectionCopy(TSectionList* target, const TSectionBase& source)
      : TSectionBase(target, source), layer_(source.ZLayerOf()) {}
  int ZLayerOf() const override { return layer_; }

 private:
  int layer_;
};

}  // namespace

std::unique_ptr<TSectionBase> TSectionBase::CloneFor(TSectionList* target) const {
  return std::make_unique<TSectionCopy>(target, *this);
}

void TSectionBase::CopySelectionText() {}

int TSectionBase::LayOut(platform::gfx::Canvas&, int, int y, int, int, int, int, IndentManager& floats,
                         int& maxWidth, int& curPos) {
  // curPos is left unchanged, which fits a PosCount of 0: the next section starts at the same
  // position.
  FirstPos = curPos;
  maxWidth = floats.Width;
  ExtentTop = BoxTop = y;
  BoxBottom = y + BoxHeight;
  ExtentBottom = BoxBottom;
  return BoxHeight;
}

// Relies on LayOut having set BoxTop; the result is the same Y as BoxBottom.
int TSectionBase::PaintContent(platform::gfx::Canvas&, const platform::gfx::Rect&, IndentManager&, int, int, int) {
  return BoxTop + BoxHeight;
}

int TSectionBase::LinkAt(platform::gfx::Canvas&, int, int, std::unique_ptr<TUrlTarget>&, TFormControlObj*&,
                         std::string&) {
  return 0;
}

bool TSectionBase::ObjectAt(int, int, TFloatingObj*&, int&, int&) { return false; }

int TSectionBase::CaretFromPoint(platform::gfx::Canvas&, int, int, int&, int&, int&, bool&) { return -1; }

int TSectionBase::SearchForward(int, std::u16string_view, bool) { return -1; }

int TSectionBase::SearchBackward(int, std::u16string_view, bool) { return -1; }

int TSectionBase::DocToSourcePos(int) { return -1; }

int TSectionBase::SourceToDocPos(int, bool) { return -1; }

// A section that holds text answers the sources still open that it holds:
// the lowest first, until one lies past its end (and so do all after it).
void TSectionBase::SourcesToDocPos(TSourcePositions& positions) {
  // Needs the sources sorted. With 5, 9 and 40 open, a section that can place the first two
  // answers them and returns at 40, which stays open for the next section.
  while (!positions.Done()) {
    const int pos = SourceToDocPos(positions.Source(), false);
    if (pos < 0) return;
    positions.Answer(pos);
  }
}

void TSourcePositions::Sort() {
  // Equal sources keep the order they were added in, and each gets its own answer.
  std::stable_sort(items_.begin(), items_.end(), [](const TItem& a, const TItem& b) { return a.Source < b.Source; });
  // Opens every source again, so a further walk starts from the lowest.
  next_ = 0;
}

void TSourcePositions::AnswerRest(int docPos) {
  while (!Done()) Answer(docPos);
}

bool TSectionBase::CaretToPoint(platform::gfx::Canvas*, int, int&, int&) { return false; }

bool TSectionBase::CharAtDocPos(int, char16_t&, TSectionBase*&) { return false; }

void TSectionBase::WidthRange(platform::gfx::Canvas&, int& minWidth, int& maxWidth) {
  minWidth = 0;
  maxWidth = 0;
}

void TSectionBase::CollectSections() {
  if (Document) Document->PositionList.push_back(this);
}

// The document link is not copied, so the copy leaves no ID list until its creator sets
// IdDocument. Titles, given width and painted place also start at their defaults.
TFloatingObj::TFloatingObj(const TFloatingObj& source)
    : TIDObject(),
      PlaceholderIndex(source.PlaceholderIndex),
      ObjHeight(source.ObjHeight),
      ObjWidth(source.ObjWidth),
      Align(source.Align),
      FloatX(source.FloatX),
      FloatY(source.FloatY),
      HSpaceLeft(source.HSpaceLeft),
      HSpaceRight(source.HSpaceRight),
      VSpaceTop(source.VSpaceTop),
      VSpaceBottom(source.VSpaceBottom) {}

TFloatingObj::~TFloatingObj() {
  if (IdDocument) IdDocument->ForgetIdObject(this);
}
