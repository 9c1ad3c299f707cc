#include "htmlview/tree/document.h"

#include <gtest/gtest.h>

#include <chrono>

#include "htmlview/images/builtin_pictures.h"
#include "htmlview/images/image_cache.h"
#include "htmlview/objects/image_object.h"
#include "htmlview/objects/panel_object.h"
#include "htmlview/parse/symbols.h"
#include "htmlview/tree/tests/support/text_test_support.h"
#include "htmlview/tree/tests/support/tree_test_support.h"
#include "htmlview/util/attributes.h"
#include "pictures/animated_gif.h"
#include "pictures/tests/support/gif_writer.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/application.h"
#include "platform/ui/control.h"

namespace {

using platform::gfx::Bitmap;
using tree_test::AddTo;
using tree_test::Props;
using tree_test::TFixedSection;

// A tab stop that records the order it was given.
struct RecordingTabStop : TTabStopEntry {
  // With hasControl false it plays an entry that can't receive the focus.
  explicit RecordingTabStop(std::string name, bool hasControl = true) : Name(std::move(name)), HasControl(hasControl) {}
  bool TakeTabOrder(int order) override {
    // Refusing tells the document that the number wasn't used, so the next entry gets it and the
    // order has no holes.
    if (!HasControl) return false;
    Order = order;
    return true;
  }
  std::string Name;
  bool HasControl;
  // Stays -1 if no number was accepted.
  int Order = -1;
};

// Sorted by index, with equal indexes in the order they were added: c2 gets 0, then a5 gets 1 and
// b5 gets 2. The entry without a control comes first in the sort, yet c2 still starts at 0.
TEST(TabOrder, ByTabIndexThenInPageOrder) {
  TSectionList doc(nullptr);
  RecordingTabStop a("a5"), b("b5"), c("c2"), noControl("x1", false);
  doc.AddTabOrder(5, &a);
  doc.AddTabOrder(1, &noControl);  // skipped without counting
  doc.AddTabOrder(5, &b);
  doc.AddTabOrder(2, &c);
  tree_test::LayOutDocument(doc, 300);
  EXPECT_EQ(c.Order, 0);
  EXPECT_EQ(a.Order, 1);
  EXPECT_EQ(b.Order, 2);
  EXPECT_EQ(noControl.Order, -1);
  EXPECT_EQ(doc.TabOrderCount(), 0u);  // consumed by the layout
}

// The 1200 equal entries would show a sort that doesn't keep equal elements in order, and the
// large numbers would show one that compares indexes as text, where "100000" comes before "7". The
// indexes are added high to low, so insertion order alone can't pass.
TEST(TabOrder, ManyEntriesAndLargeTabIndexesKeepTheirOrder) {
  TSectionList doc(nullptr);
  // Held through pointers because the document stores their addresses, which a vector of plain
  // objects would change as it grows.
  std::vector<std::unique_ptr<RecordingTabStop>> stops;
  auto add = [&](int tabIndex) {
    stops.push_back(std::make_unique<RecordingTabStop>(std::to_string(tabIndex)));
    doc.AddTabOrder(tabIndex, stops.back().get());
  };
  add(100000);
  add(99999);
  for (int i = 0; i < 1200; ++i) add(7);
  add(8);
  tree_test::LayOutDocument(doc, 300);
  // The two large indexes were added first and take slots 0 and 1, so the run of sevens starts at
  // slot 2.
  for (int i = 0; i < 1200; ++i) EXPECT_EQ(stops[static_cast<std::size_t>(i) + 2]->Order, i);
  EXPECT_EQ(stops[1202]->Order, 1200);  // TABINDEX 8
  EXPECT_EQ(stops[1]->Order, 1201);     // 99999
  EXPECT_EQ(stops[0]->Order, 1202);     // 100000
}

TEST(TabOrder, HandoverKeepsThePlaceAndFreedEntriesLeave) {
  TSectionList doc(nullptr);
  RecordingTabStop first("first"), second("second"), other("other");
  doc.AddTabOrder(3, &first);
  doc.AddTabOrder(1, &other);
  // The replacement takes over both index and place, so it comes after the entry with index 1. The
  // old object gets no call any more and may be freed.
  doc.MoveTabOrder(&first, &second);
  tree_test::LayOutDocument(doc, 300);
  EXPECT_EQ(other.Order, 0);
  EXPECT_EQ(second.Order, 1);
  EXPECT_EQ(first.Order, -1);
}

// A link run as the document sees it.
struct FakeLinkRun : TLinkRunBase {
  // Joins the document's links on creation and leaves on destruction, so the document has to
  // outlive the run. Tests therefore declare the document first.
  FakeLinkRun(TSectionList* doc, int id) : Doc(doc), Id(id) { doc->Links.push_back(this); }
  ~FakeLinkRun() override { Doc->ForgetLink(this); }
  int LinkIdOf() const override { return Id; }
  void MarkHover(bool value) override { Hover = value; }
  bool TakeTabOrder(int order) override {
    Order = order;
    return true;
  }
  TSectionList* Doc;
  int Id;
  bool Hover = false;
  int Order = -1;
};

// A section whose hit test reports a link run as the hover link.
struct LinkSection : TFixedSection {
  // Covers 100 x 20 pixels, so with this section first in the document, Y 5 is on the link and Y
  // 25 below it.
  LinkSection(TSectionList* doc, FakeLinkRun* run) : TFixedSection(doc, "link", 20, 100), Run(run) {}
  // Plays the part of a real text section: it names the run under the point in the document's
  // HoverLink and returns a target. Marking the runs as hovered is left to the document's own
  // LinkAt, which is what the test is about.
  int LinkAt(platform::gfx::Canvas& canvas, int x, int y, std::unique_ptr<TUrlTarget>& url, TFormControlObj*& control,
             std::string& title) override {
    // Outside the section HoverLink stays untouched, so a miss here doesn't claim the hover.
    if (!TFixedSection::LinkAt(canvas, x, y, url, control, title)) return 0;
    Document->HoverLink = Run;
    url = std::make_unique<TUrlTarget>();
    return kLinkFound;
  }
  FakeLinkRun* Run;
};

// One link can be split over several runs that share an ID, as a and b do with 2. Pointing at one
// has to light up both and stop at the runs with IDs 1 and 3. Moving to the plain section below
// clears the marks and the pointer together.
TEST(Document, HoverFollowsTheLinkUnderTheMouseWithItsNeighbours) {
  TSectionList doc(nullptr);
  doc.LinksActive = true;
  FakeLinkRun before(&doc, 1), a(&doc, 2), b(&doc, 2), after(&doc, 3);
  AddTo(doc, std::make_unique<LinkSection>(&doc, &a));
  AddTo(doc, std::make_unique<TFixedSection>(&doc, "plain", 20, 100));
  tree_test::LayOutDocument(doc, 300);
  tree_test::PaintDocument(doc, 300, 100);
  platform::gfx::Canvas canvas;
  std::unique_ptr<TUrlTarget> url;
  TFormControlObj* control = nullptr;
  std::string title;
  EXPECT_EQ(doc.LinkAt(canvas, 5, 5, url, control, title), kLinkFound);
  EXPECT_TRUE(a.Hover);
  EXPECT_TRUE(b.Hover);
  EXPECT_FALSE(before.Hover);
  EXPECT_FALSE(after.Hover);
  doc.LinkAt(canvas, 5, 25, url, control, title);
  EXPECT_FALSE(a.Hover);
  EXPECT_FALSE(b.Hover);
  EXPECT_EQ(doc.HoverLink, nullptr);
}

// After the free, a pointer left behind in any of the three places would be followed by the next
// layout or mouse move. The layout at the end proves that the list is usable: the run that remains
// gets number 0, though its index is 9.
TEST(Document, FreedLinkRunLeavesLinksTabOrderAndHover) {
  TSectionList doc(nullptr);
  auto kept = std::make_unique<FakeLinkRun>(&doc, 1);
  auto gone = std::make_unique<FakeLinkRun>(&doc, 1);
  doc.AddTabOrder(4, gone.get());
  doc.AddTabOrder(9, kept.get());
  doc.HoverLink = gone.get();
  gone.reset();
  EXPECT_EQ(doc.Links, (std::vector<TLinkRunBase*>{kept.get()}));
  EXPECT_EQ(doc.HoverLink, nullptr);
  EXPECT_EQ(doc.TabOrderCount(), 1u);
  tree_test::LayOutDocument(doc, 100);
  EXPECT_EQ(kept->Order, 0);
}

// Each question has a defined answer for a document with no sections: height 0, no link, no
// section with index -1, and no caret either with or without a canvas. Painting returns the Y it
// was given, 37, since nothing moved it down.
TEST(Document, EmptyDocumentAnswersNothing) {
  TSectionList doc(nullptr);
  EXPECT_EQ(tree_test::LayOutDocument(doc, 300), 0);
  platform::gfx::Canvas canvas;
  std::unique_ptr<TUrlTarget> url;
  TFormControlObj* control = nullptr;
  std::string title;
  EXPECT_EQ(doc.LinkAt(canvas, 5, 5, url, control, title), 0);
  int sy = -1, index = -1;
  EXPECT_EQ(doc.SectionAtY(100, sy, index), nullptr);
  EXPECT_EQ(index, -1);
  int x = 0, y = 0;
  EXPECT_FALSE(doc.CaretPoint(&canvas, 0, x, y));
  EXPECT_FALSE(doc.CaretPoint(nullptr, 5, x, y));
  Bitmap bitmap(10, 10);
  EXPECT_EQ(doc.PaintContent(bitmap.GetCanvas(), platform::gfx::Rect{0, 0, 10, 10}, 6000, 0, 37, 0, 0), 37);
}

// Positions are numbered across the whole document: the first section has 0 to 4 and the second 5
// to 8, 9 in total. SectionAtY gives back the section, its top and its index, so Y 25 leads to top
// 20 and index 1.
TEST(Document, PositionsSectionsAndCaret) {
  TSectionList doc(nullptr);
  auto* first = AddTo(doc, std::make_unique<TFixedSection>(&doc, "a", 20, 50, 5));
  auto* second = AddTo(doc, std::make_unique<TFixedSection>(&doc, "b", 30, 50, 4));
  tree_test::LayOutDocument(doc, 300);
  EXPECT_EQ(doc.PosCount, 9);
  ASSERT_EQ(doc.PositionList.size(), 2u);
  EXPECT_EQ(second->FirstPos, 5);
  int sy = 0, index = 0;
  EXPECT_EQ(doc.SectionAtY(25, sy, index), second);
  EXPECT_EQ(sy, 20);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(doc.SectionAtY(0, sy, index), first);
  int x = 0, y = 0;
  ASSERT_TRUE(doc.CaretPoint(nullptr, 6, x, y));
  EXPECT_EQ(y, 20);
  ASSERT_TRUE(doc.CaretPoint(nullptr, 9, x, y));  // just past the end: the last position, 15 lower
  EXPECT_EQ(y, 20 + 15);
  // A freed section leaves the position list and the IDs.
  doc.IDs.AddObject("second", second);
  ASSERT_EQ(doc.IDs.Lookup("second"), second);
  // Extract hands the section over to the caller, and reset frees it at once. From here on, the
  // name lookup and the position list must no longer know it.
  doc.Extract(1).reset();
  EXPECT_EQ(doc.IDs.Lookup("second"), nullptr);
  EXPECT_EQ(doc.PositionList.size(), 1u);
}

// Sections hold positions 0 to 2, 3 to 5 and 6 to 8. The call counters show not just the answer
// but which sections were asked, because a walk that visits too many sections would still find the
// right character.
TEST(Document, CellWalkersRespectPositionRangesAndSelection) {
  TSectionList doc(nullptr);
  auto* a = AddTo(doc, std::make_unique<TFixedSection>(&doc, "a", 10, 50, 3));
  auto* b = AddTo(doc, std::make_unique<TFixedSection>(&doc, "b", 10, 50, 3));
  auto* c = AddTo(doc, std::make_unique<TFixedSection>(&doc, "c", 10, 50, 3));
  tree_test::LayOutDocument(doc, 300);
  char16_t ch = 0;
  TSectionBase* owner = nullptr;
  // Position 3 is both the end of "a" and the start of "b": both are asked.
  EXPECT_TRUE(doc.FindCharAtPos(3, ch, owner));
  EXPECT_EQ(owner, b);
  EXPECT_EQ(a->CharQueries, 1);
  EXPECT_EQ(c->CharQueries, 0);
  EXPECT_FALSE(doc.FindCharAtPos(10, ch, owner));
  EXPECT_EQ(c->CharQueries, 0);  // one past FirstPos + PosCount is not asked
  // An empty selection lies inside "b" but must copy nothing at all.
  doc.SelStart = doc.SelEnd = 4;
  doc.CopyCellSelection();
  EXPECT_EQ(a->CopyCalls + b->CopyCalls + c->CopyCalls, 0);
  doc.SelStart = 4;
  // The end is exclusive: 4 to 6 reaches up to where "c" starts, so "c" is not asked to copy.
  doc.SelEnd = 6;
  doc.CopyCellSelection();
  EXPECT_EQ(a->CopyCalls, 0);
  EXPECT_EQ(b->CopyCalls, 1);
  EXPECT_EQ(c->CopyCalls, 0);
  EXPECT_EQ(doc.CopyBuffer, u"b");
}

// Values passed by reference have to come out right for a cell with nothing in it: the running
// position stays at 7, since there is no text to count, and the old maximum width of 5 is replaced
// by 0. Painting answers with the starting Y.
TEST(Document, EmptyCellLaysOutToNothing) {
  TSectionList doc(nullptr);
  TCell cell(&doc);
  platform::gfx::Canvas canvas;
  int maxWidth = 5, pos = 7;
  EXPECT_EQ(cell.LayOut(canvas, 40, 100, 100, maxWidth, pos), 0);
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(maxWidth, 0);
  Bitmap bitmap(10, 10);
  EXPECT_EQ(cell.PaintContent(bitmap.GetCanvas(), platform::gfx::Rect{0, 0, 10, 10}, 6000, 0, 40, 0, 0), 40);
}

// A table cell of plain text measured at the top is moved into its place
// rather than laid out again: the move must leave it as a layout there would.
TEST(Document, CellOfPlainTextMovesIntoPlaceAsIfLaidOutThere) {
  text_test::TextBuilder b;
  // Both cells get the same two runs, so any difference between them later can come only from
  // moving instead of laying out.
  auto fill = [&b](TCell& cell) {
    for (const char16_t* text : {u"one two three four five six seven", u"eight nine"}) {
      auto run = b.NewRun();
      b.Text(*run, text);
      cell.AddSection(std::move(run));
    }
  };
  // Puts everything that depends on the place into text: the box and extent edges, the positions
  // and the details each section reports. Comparing strings makes a failure show which number is
  // off.
  auto places = [](const TCell& cell) {
    std::vector<std::string> out;
    for (const TSectionBase* s : cell.Sections())
      out.push_back(std::to_string(s->BoxTop) + " " + std::to_string(s->ExtentTop) +
                    " " + std::to_string(s->BoxBottom) + " " + std::to_string(s->ExtentBottom) + " " +
                    std::to_string(s->FirstPos) + " " + std::to_string(s->PosCount) + " " + s->DumpDetails());
    return out;
  };
  platform::gfx::Canvas canvas;
  TCell there(&b.Doc), moved(&b.Doc);
  fill(there);
  fill(moved);
  int maxWidth = 0, pos = 12;
  // The reference: laid out directly at Y 37, with positions starting at 12.
  there.LayOut(canvas, 37, 60, 500, maxWidth, pos);
  int movedPos = 0;
  moved.LayOut(canvas, 0, 60, 0, maxWidth, movedPos);
  // The other cell was measured at Y 0 and position 0. The move must shift every edge by 37 and
  // every position by 12, and advance movedPos past the cell's text just as a layout does. The
  // assignment inside the call sets the starting position.
  ASSERT_TRUE(moved.MoveLaidOut(37, movedPos = 12));
  EXPECT_EQ(movedPos, pos);
  EXPECT_EQ(places(moved), places(there));
  // Nothing is moved whose place can change its lines.
  moved.LayOut(canvas, 0, 60, 0, maxWidth, movedPos = 0);
  // A section that clears floats depends on which floats stand at its new height, so its old lines
  // can't be carried over.
  static_cast<TSection*>(moved.Items(0))->ClearSide = TClearKind::Left;
  EXPECT_FALSE(moved.MoveLaidOut(37, movedPos));
  // Put back, so that the next refusal can come from the floating picture and nothing else.
  static_cast<TSection*>(moved.Items(0))->ClearSide = TClearKind::None;
  auto picture = b.NewRun();
  picture->PlaceObject(std::make_unique<text_test::TestBox>(10, 10, TAlignCode::FloatLeft), b.Source);
  moved.AddSection(std::move(picture));
  moved.LayOut(canvas, 0, 60, 0, maxWidth, movedPos = 0);
  // A floating object has to be placed among the floats at the new height, so this cell needs a
  // real layout. A refusal must leave everything alone: the position stays 5 and the section's top
  // 0, and the caller can lay the cell out as if it hadn't asked.
  EXPECT_FALSE(moved.MoveLaidOut(37, movedPos = 5));
  EXPECT_EQ(movedPos, 5);
  EXPECT_EQ(moved.Items(0)->BoxTop, 0);
}

// Borders are recorded by offset in the page source and turned into text positions by the layout.
// With the text starting at 2,000,000, offsets 2,000,002 and 2,000,005 become positions 2 and 5.
// The element that isn't closed runs to the document's end, position 10.
TEST(Document, InlineBordersConvertToPositionsAndOpenEndsReachTheEnd) {
  TSectionList doc(nullptr);
  auto* text = AddTo(doc, std::make_unique<TFixedSection>(&doc, "t", 10, 50, 10));
  text->SourceStart = 2'000'000;  // a page over 1 MB
  auto props = Props("span", {{"background-color", "#00FF00"}});
  auto open = Props("b");
  doc.RecordInlineBorder(2'000'002, *props, true);
  doc.RecordInlineBorder(2'000'005, *props, false);
  doc.RecordInlineBorder(2'000'007, *open, true);  // never closed
  tree_test::LayOutDocument(doc, 300);
  EXPECT_EQ(doc.InlineStartAt(0), 2);
  EXPECT_EQ(doc.InlineEndAt(0), 5);
  EXPECT_EQ(doc.InlineStartAt(1), 7);
  EXPECT_EQ(doc.InlineEndAt(1), 10);
  // Indexes outside the list, below or above, give a fixed "no entry" value instead of reading
  // past the records.
  EXPECT_EQ(doc.InlineStartAt(-1), kNoInlineEntry);
  EXPECT_EQ(doc.InlineEndAt(2), kNoInlineEntry);
  EXPECT_EQ(doc.Inlines[0]->Box[StyleProp::BackgroundColor], 0x00FF00 | PaletteRelative);
}

// An inline element broken over lines is painted piece by piece, and a piece that goes on in the
// next line must not have a border at that end. The flag for an open end suppresses the right
// side, though a width, style and colour are set for it.
TEST(Document, InlineBorderPiecePaintsBackgroundAndClosedSidesOnly) {
  BorderRec rec;
  // In document coordinates. The paint call below subtracts 100, so the piece lands at Y 10 to 30
  // in the bitmap.
  rec.Rect = platform::gfx::Rect{10, 110, 40, 130};
  using namespace StyleProp;
  rec.Box[BackgroundColor] = 0x00FF00;
  // The borders lie outside the rectangle: with 2 pixels, the left one covers x 8 to 10 and the
  // top one y 8 to 10, which is why the test reads pixel 9. The right one would cover 40 to 42.
  for (int side : {BorderTopWidth, BorderRightWidth, BorderBottomWidth, BorderLeftWidth}) rec.Box[side] = 2;
  for (int style : {BorderTopStyle, BorderRightStyle, BorderBottomStyle, BorderLeftStyle}) rec.Box[style] = 1;
  for (int color : {BorderTopColor, BorderRightColor, BorderBottomColor, BorderLeftColor}) rec.Box[color] = 0xFF0000;
  rec.OpenEnd = true;
  Bitmap bitmap(60, 60);
  bitmap.Fill(0xFFFFFF);
  PaintInlineBorder(rec, bitmap.GetCanvas(), 100);
  EXPECT_EQ(bitmap.Pixel(20, 15), 0x00FF00u);  // inside, moved up by the offset
  EXPECT_EQ(bitmap.Pixel(9, 15), 0xFF0000u);   // left border
  EXPECT_EQ(bitmap.Pixel(20, 9), 0xFF0000u);   // top border
  EXPECT_EQ(bitmap.Pixel(40, 15), 0xFFFFFFu);  // open end: no right border
}

// --- pictures -----------------------------------------------------------------------

std::unique_ptr<Bitmap> SmallPicture() {
  // The size of 4 x 3 is how tests recognise this picture; its single colour doesn't matter to
  // them.
  auto b = std::make_unique<Bitmap>(4, 3);
  b->Fill(0x123456);
  return b;
}

// Case and surrounding spaces don't count in a picture's name, so both objects find one cache
// entry and share one bitmap. The entry counts its users: 2 while both objects live and 0 after
// the inner scope, when the entry is still in the cache but nobody holds it.
TEST(Document, OnePictureForTwoSpellingsOfItsName) {
  TSectionList doc(nullptr);
  TStringBitmapList cache;
  doc.ImageCache = &cache;
  int requests = 0;
  doc.OnBitmapRequest = [&](void*, const std::string&, std::unique_ptr<Bitmap>& bitmap, int&) {
    ++requests;
    bitmap = SmallPicture();
  };
  {
    auto first = TImageObj::CreateSimple(&doc, "pic.bmp");
    auto second = TImageObj::CreateSimple(&doc, " PIC.BMP ");
    platform::gfx::Canvas canvas;
    first->LayOutObject(&doc, canvas, nullptr, 100);
    second->LayOutObject(&doc, canvas, nullptr, 100);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(first->Image.Bitmap, second->Image.Bitmap);
    EXPECT_EQ(first->ObjWidth, 4);
    ASSERT_EQ(cache.Count(), 1);
    EXPECT_EQ(cache.Objects(0)->Users, 2);
  }
  EXPECT_EQ(cache.Objects(0)->Users, 0);  // freed picture objects give their use back
}

// Loading calls out to the host, which may change the cache meanwhile. When the key is taken by
// the time the picture is ready, the cache can't accept it and the caller becomes its owner.
TEST(Document, PictureTheCacheCannotTakeStaysWithItsObject) {
  TSectionList doc(nullptr);
  TStringBitmapList cache;
  doc.ImageCache = &cache;
  doc.OnBitmapRequest = [&](void*, const std::string& name, std::unique_ptr<Bitmap>& bitmap, int&) {
    bitmap = SmallPicture();
    // The key turns up in the cache while the picture is being made.
    auto other = std::make_unique<TBitmapItem>(std::make_unique<Bitmap>(1, 1), nullptr, TTranspKind::None);
    // The 1 x 1 picture takes the key first, so a width of 4 later proves that the requested
    // picture was returned and not this one.
    cache.AddObject(ImageCacheKey(name), other);
  };
  TTranspKind kind = TTranspKind::None;
  const Bitmap* mask = nullptr;
  bool deferred = false, fromCache = false;
  TOwnedPicture owned;
  const TPicture picture = doc.GetImage("x.bmp", kind, mask, deferred, fromCache, owned);
  ASSERT_NE(owned.Bitmap, nullptr);
  // The result is a borrowed pointer into the owned holder, so the holder has to live as long as
  // the picture is used.
  EXPECT_EQ(picture.Bitmap, owned.Bitmap.get());
  EXPECT_EQ(picture.Bitmap->Width(), 4);
  // The same through a picture object, which keeps it for as long as it lives.
  auto image = TImageObj::CreateSimple(&doc, "y.bmp");
  platform::gfx::Canvas canvas;
  image->LayOutObject(&doc, canvas, nullptr, 100);
  EXPECT_EQ(image->ObjWidth, 4);
}

// The first request asks for no transparency and gets no mask. The second finds the same picture
// in the cache but wants the corner colour masked, so the mask is added to the cached entry, which
// then carries the new kind. A cached picture must not keep the answer of its first request.
TEST(Document, CornerMaskIsMadeOnceForACachedPicture) {
  TSectionList doc(nullptr);
  TStringBitmapList cache;
  doc.ImageCache = &cache;
  doc.OnBitmapRequest = [&](void*, const std::string&, std::unique_ptr<Bitmap>& bitmap, int&) {
    bitmap = SmallPicture();
  };
  TTranspKind kind = TTranspKind::None;
  const Bitmap* mask = nullptr;
  bool deferred = false, fromCache = false;
  TOwnedPicture owned;
  doc.GetImage("m.bmp", kind, mask, deferred, fromCache, owned);
  EXPECT_EQ(mask, nullptr);
  kind = TTranspKind::Corner;
  doc.GetImage("m.bmp", kind, mask, deferred, fromCache, owned);
  EXPECT_TRUE(fromCache);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(cache.Objects(0)->TranspKind, TTranspKind::Corner);
}

// With pictures switched off, the name is kept but nothing is requested, so switching them on
// later still loads the background. A second call returns the same bitmap without another request,
// and resetting the document drops both bitmap and name.
TEST(Document, BackgroundWaitsForImagesToBeSwitchedOn) {
  TSectionList doc(nullptr);
  int requests = 0;
  doc.OnBitmapRequest = [&](void*, const std::string&, std::unique_ptr<Bitmap>& bitmap, int&) {
    ++requests;
    bitmap = SmallPicture();
  };
  TBgPosition position{};
  doc.SetBackgroundImage("back.bmp", position);
  doc.ShowImages = false;
  EXPECT_EQ(doc.LoadBackground(), nullptr);
  EXPECT_EQ(requests, 0);
  doc.ShowImages = true;
  const Bitmap* background = doc.LoadBackground();
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->Width(), 4);
  EXPECT_EQ(doc.LoadBackground(), background);
  EXPECT_EQ(requests, 1);
  doc.ResetContent();
  EXPECT_EQ(doc.BackgroundBitmap, nullptr);
  EXPECT_TRUE(doc.BackgroundName.empty());
}

// Happens while the body is built, before any layout, so the handler has to be in place first.
// Colour and picture together cause one notification, not two. The CSS colour #102030 is stored
// with its bytes reversed, as 0x302010, plus the palette flag.
TEST(Document, BodyHandsItsBackgroundToTheDocument) {
  TSectionList doc(nullptr);
  int changes = 0;
  doc.OnBackgroundChange = [&](TSectionList*) { ++changes; };
  AddTo(doc, std::make_unique<TBodyBlock>(
                 &doc, nullptr, &doc,
                 *Props("body", {{"background-color", "#102030"}, {"background-image", "url(paper.gif)"}})));
  EXPECT_EQ(doc.BackgroundName, "paper.gif");
  EXPECT_EQ(doc.BackgroundColor, 0x302010 | PaletteRelative);
  EXPECT_EQ(changes, 1);
}

// --- animation ------------------------------------------------------------------------

std::vector<std::uint8_t> TwoFrameGif() {
  using namespace pictures::testing;
  // Two frames of one colour each, with the pixels of frame i set to colour index i + 1. Index 0
  // stays unused.
  GifParts p;
  p.width = p.height = 2;
  p.globalTable = {0, 0x0000FF, 0x00FF00, 0xFF0000};
  p.loopCount = 0;
  for (int i = 0; i < 2; ++i) {
    GifFrame f;
    f.width = f.height = 2;
    // Two bits are enough for the four colours of the table.
    f.minCodeSize = 2;
    f.pixels = Bytes(4, static_cast<std::uint8_t>(i + 1));
    f.delay = 10;
    f.graphicControl = true;
    p.frames.push_back(f);
  }
  return MakeGif(p);
}

// Runs the animation by hand, tick by tick. The timer is needed only while animated pictures
// exist, and a picture advances only if the last paint drew it, so pictures scrolled out of view
// cost no decoding.
TEST(Animation, FirstStepAfter50MsThenEvery40AndOnlyForDrawnPictures) {
  TSectionList doc(nullptr);
  // The callback hands out the address of these bytes, so they must outlive the requests.
  const std::vector<std::uint8_t> gifData = TwoFrameGif();
  doc.OnImageRequest = [&](void*, const std::string&, const std::vector<std::uint8_t>*& stream) { stream = &gifData; };
  tree_test::LayOutDocument(doc, 100);
  ASSERT_NE(doc.AnimationTimer, nullptr);
  EXPECT_FALSE(doc.AnimationTimer->Enabled());  // no animated pictures: the timer stays off

  auto image = TImageObj::CreateSimple(&doc, "anim.gif");
  platform::gfx::Canvas measure;
  image->LayOutObject(&doc, measure, nullptr, 100);
  ASSERT_NE(image->Image.Gif, nullptr);
  // Borrowed from the image object and invalid once that is reset further down.
  TGIFImage* gif = image->Image.Gif;
  ASSERT_EQ(doc.AnimatedImages.size(), 1u);

  // The first layout found no animated picture and left the timer off. The picture has joined the
  // list since, and a new layout starts the timer.
  tree_test::LayOutDocument(doc, 100);
  // A document made without a host gets a timer that does nothing until Fire is called, so the
  // test doesn't depend on real time.
  auto* timer = dynamic_cast<TManualTimer*>(doc.AnimationTimer.get());
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->Interval(), 50);
  EXPECT_TRUE(timer->Enabled());

  // Painted without drawing the picture (scrolled away): it does not advance.
  tree_test::PaintDocument(doc, 100, 100);
  EXPECT_TRUE(timer->Enabled());
  // Makes the next frame due at once, so that the frame staying at 1 can be put down to the
  // picture not being drawn. The tick still changes the interval from 50 to 40.
  gif->StepDelay = 0;
  timer->Fire();
  EXPECT_EQ(gif->CurrentFrame, 1);
  EXPECT_EQ(timer->Interval(), 40);

  // Drawn in the last paint: it advances at the next tick.
  Bitmap target(10, 10);
  // Stands for a paint that shows the picture. This is the one difference from the tick before,
  // and the frame now goes from 1 to 2.
  image->DrawImage(target.GetCanvas(), 0, 0);
  gif->StepDelay = 0;
  timer->Fire();
  EXPECT_EQ(gif->CurrentFrame, 2);
  EXPECT_EQ(timer->Interval(), 40);

  // The picture goes: it leaves the list and the timer stops at the next paint.
  image.reset();
  EXPECT_TRUE(doc.AnimatedImages.empty());
  tree_test::PaintDocument(doc, 100, 100);
  EXPECT_FALSE(timer->Enabled());
}

// --- registries ---------------------------------------------------------------------------

struct FakeControl : TFormControlObj {
  // Registers itself with the document as a control of a page would. It has no destructor of its
  // own, so leaving the lists is up to the base class, and the test below checks that.
  explicit FakeControl(TSectionList* doc) : TFormControlObj(doc) { doc->FormControls.push_back(this); }
  bool HasControl() const override { return true; }
  void ParkOffscreen() override { ++Parked; }
  void SizeFromFont(platform::gfx::Canvas&) override { ++Sized; }
  bool TakeTabOrder(int order) override {
    Order = order;
    return true;
  }
  int Parked = 0, Sized = 0, Order = -1;
};

// A layout sizes each control and gives it its tab number, and it parks those the last paint
// didn't show, so they don't stay behind at an old place in the window. The hidden control still
// gets number 0, so being out of view doesn't take it out of the tab order.
TEST(Document, ControlsAreSizedAndHiddenOnesParkedAndFreedOnesForgotten) {
  TSectionList doc(nullptr);
  auto shown = std::make_unique<FakeControl>(&doc);
  auto hidden = std::make_unique<FakeControl>(&doc);
  doc.AddTabOrder(1, hidden.get());
  shown->ShownInPaint = true;
  tree_test::LayOutDocument(doc, 100);
  EXPECT_EQ(shown->Sized, 1);
  EXPECT_EQ(shown->Parked, 0);
  EXPECT_EQ(hidden->Parked, 1);
  EXPECT_EQ(hidden->Order, 0);
  // Scrolling clears the shown mark, because the next paint decides anew which controls are in
  // view.
  doc.ScrollTo(50);
  EXPECT_FALSE(shown->ShownInPaint);
  // The layout used up the earlier entry, so a new one is needed to show that freeing the control
  // removes it.
  doc.AddTabOrder(1, hidden.get());
  hidden.reset();
  EXPECT_EQ(doc.FormControls.size(), 1u);
  EXPECT_EQ(doc.TabOrderCount(), 0u);
}

// One picture sits in three places at once: waiting for its data, under the mouse, and in the list
// of pictures drawn late. Each holds a plain pointer, and freeing the picture has to clear them
// all.
TEST(Document, FreedPictureLeavesHoverPendingAndDeferredLists) {
  TSectionList doc(nullptr);
  doc.OnImageRequest = [](void*, const std::string&, const std::vector<std::uint8_t>*& stream) {
    stream = &DeferredImageMarker();
  };
  auto image = TImageObj::CreateSimple(&doc, "later.png");
  platform::gfx::Canvas canvas;
  image->LayOutObject(&doc, canvas, nullptr, 100);
  ASSERT_EQ(doc.PendingImages.size(), 1u);
  doc.HoverImage = image.get();
  doc.DeferredImages.AddImage(image.get(), canvas, 0, 0, 0, nullptr);
  image.reset();
  EXPECT_TRUE(doc.PendingImages.empty());
  EXPECT_EQ(doc.HoverImage, nullptr);
  EXPECT_EQ(doc.DeferredImages.Count(), 0u);
}

TEST(Document, FormDataGoesBackToTheFormsInOrder) {
  // Saves its text as the name of a single entry and reads it back from there, so the test can
  // tell which saved form reached which object.
  struct Form : ThtmlForm {
    explicit Form(std::string value, bool fails = false) : Value(std::move(value)), Fails(fails) {}
    TSavedForm SavedValues() override { return {{Value, {}}}; }
    void RestoreValues(const TSavedForm& saved) override {
      // Throws before touching the value, so "two" stays as it was.
      if (Fails) throw std::runtime_error("cannot");
      Value = saved.at(0).Name;
    }
    std::string Value;
    bool Fails;
  };
  TSectionList doc(nullptr);
  // Without forms there is no data object at all, so callers have to check for null.
  EXPECT_EQ(doc.GetFormData(), nullptr);
  auto* f1 = doc.Forms.Add(std::make_unique<Form>("one"));
  auto* f2 = doc.Forms.Add(std::make_unique<Form>("two", true));
  auto* f3 = doc.Forms.Add(std::make_unique<Form>("three"));
  auto data = doc.GetFormData();
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->size(), 3u);
  // Saved data is matched to forms by position. The second form throws: the exception doesn't
  // leave the call, "A" stays restored in the first form, and the third isn't reached.
  doc.SetFormData({{{"A", {}}}, {{"B", {}}}, {{"C", {}}}, {{"D", {}}}});
  EXPECT_EQ(static_cast<Form*>(f1)->Value, "A");
  EXPECT_EQ(static_cast<Form*>(f2)->Value, "two");
  EXPECT_EQ(static_cast<Form*>(f3)->Value, "three");  // the first failure stops the loop
}

// --- panels -------------------------------------------------------------------------------

std::unique_ptr<TAttributeList> PanelAttributes(std::initializer_list<std::tuple<THtmlSymbol, int, const char*>> list) {
  // Each attribute has a number and its text. Both are passed because some values are read from
  // the text: the tests give RATIO the number 0 and the text "0.5" and get a ratio of one half.
  auto attributes = std::make_unique<TAttributeList>();
  for (const auto& [symbol, value, text] : list)
    attributes->Add(std::make_unique<TAttribute>(symbol, value, "", text));
  return attributes;
}

// A document with a paint panel of the control layer.
struct PanelDocument : ::testing::Test {
  void SetUp() override {
    // The application object has to exist before the first control is created.
    platform::ui::Application();
    paintPanel = std::make_unique<platform::ui::TCustomControl>(nullptr);
    paintPanel->SetBounds(0, 0, 300, 200);
    doc.PaintPanel = paintPanel.get();
  }
  // Declared before the paint panel, so it is destroyed after it; panel objects made inside a test
  // are gone before either.
  TSectionList doc{nullptr};
  std::unique_ptr<platform::ui::TCustomControl> paintPanel;
};

// Each row changes one attribute and lists all results, so side effects on the others show too.
// Without attributes a panel is 30 x 20 with a side space of 3. A percentage is held to 1 to 100
// and leaves the width at 30 until a layout knows the available width.
TEST_F(PanelDocument, AttributesAreReadAndClamped) {
  struct Case {
    THtmlSymbol symbol;
    int value;
    const char* text;
    int givenWidth, hspace, vspace, width, height;
    bool percent;
  };
  // Sizes stop at 32767. Spaces lose their sign and are capped at 40, so -60 gives 40 and -7 gives
  // 7. The smallest 32-bit integer has no positive counterpart, so the code must limit it without
  // simply negating it.
  for (const Case& c : {Case{WidthSy, 150, "150%", 100, 3, 0, 30, 20, true},
                        Case{WidthSy, 0, "0%", 1, 3, 0, 30, 20, true},
                        Case{WidthSy, 99999, "99999", 32767, 3, 0, 32767, 20, false},
                        Case{HeightSy, 70000, "70000", 0, 3, 0, 30, 32767, false},
                        Case{HSpaceSy, -60, "-60", 0, 40, 0, 30, 20, false},
                        Case{HSpaceSy, INT32_MIN, "-2147483648", 0, 40, 0, 30, 20, false},
                        Case{VSpaceSy, -7, "-7", 0, 3, 7, 30, 20, false}}) {
    auto attributes = PanelAttributes({{c.symbol, c.value, c.text}});
    TPanelObj panel(&doc, nullptr, *attributes, 4);
    EXPECT_EQ(panel.GivenWidth, c.givenWidth) << c.text;
    EXPECT_EQ(panel.WidthIsPercent, c.percent) << c.text;
    EXPECT_EQ(panel.HSpaceLeft, c.hspace) << c.text;
    EXPECT_EQ(panel.HSpaceRight, c.hspace) << c.text;
    EXPECT_EQ(panel.VSpaceBottom, c.vspace) << c.text;
    EXPECT_EQ(panel.ObjWidth, c.width) << c.text;
    EXPECT_EQ(panel.ObjHeight, c.height) << c.text;
    EXPECT_EQ(panel.PlaceholderIndex, 4);
    EXPECT_EQ(panel.Align, TAlignCode::Bottom);
  }
  EXPECT_TRUE(doc.Panels.empty());  // each left the list when it was freed
}

// Half of 300 is 150, and the ratio is height over width: 150 * 0.5 = 75. The control itself must
// follow, not just the object's own numbers, or the window on screen would keep its old size.
TEST_F(PanelDocument, RatioAndPercentWidthFollowTheAvailableWidth) {
  auto attributes =
      PanelAttributes({{WidthSy, 50, "50%"}, {RatioSy, 0, "0.5"}, {AlignSy, 0, "left"}, {NameSy, 0, "Slot1"}});
  TPanelObj panel(&doc, nullptr, *attributes, 0);
  EXPECT_EQ(panel.Align, TAlignCode::FloatLeft);
  EXPECT_EQ(panel.Panel->Name(), "Slot1");
  platform::gfx::Canvas canvas;
  panel.LayOutObject(&doc, canvas, nullptr, 300);
  EXPECT_EQ(panel.ObjWidth, 150);
  EXPECT_EQ(panel.ObjHeight, 75);
  EXPECT_EQ(panel.Panel->Width(), 150);
  EXPECT_EQ(panel.Panel->Height(), 75);
  // 30000 * 1e300 is far beyond any integer, so the limit has to be applied before the conversion;
  // the height ends at 32767.
  auto huge = PanelAttributes({{WidthSy, 100, "100%"}, {RatioSy, 0, "1e300"}, {NameSy, 0, "1 bad"}});
  TPanelObj big(&doc, nullptr, *huge, 0);
  big.LayOutObject(&doc, canvas, nullptr, 30000);
  EXPECT_EQ(big.ObjHeight, 32767);
  EXPECT_EQ(big.Panel->Name(), "");  // a name the control refuses is ignored
}

// The create event comes during construction, so the handler can still change the panel: its width
// of 80 is already the object's width afterwards. The destroy event comes when the object is freed
// at the end of the inner scope.
TEST_F(PanelDocument, CreateAndDestroyEventsAndHidingAfterScrolling) {
  std::vector<std::string> events;
  doc.OnPanelCreate = [&](void*, const std::string& name, const std::string& type, const std::string& src,
                          ThvPanel* panel) {
    events.push_back("create " + name + " " + type + " " + src);
    panel->PanelShown = false;
    panel->SetWidth(80);
  };
  doc.OnPanelDestroy = [&](void*, ThvPanel*) { events.push_back("destroy"); };
  auto attributes = PanelAttributes({{NameSy, 0, "p"}, {TypeSy, 0, "video"}, {SrcSy, 0, "a.avi"}});
  {
    TPanelObj panel(&doc, nullptr, *attributes, 0);
    EXPECT_EQ(panel.ObjWidth, 80);
    EXPECT_FALSE(panel.Panel->PanelShown);
    EXPECT_EQ(panel.Panel->Parent(), paintPanel.get());
    // Parked far left of the window until a paint puts it in place, so a new panel doesn't flash
    // at the corner. It counts as visible all the same.
    EXPECT_EQ(panel.Panel->Left(), -4000);
    ASSERT_EQ(doc.Panels.size(), 1u);
    EXPECT_TRUE(panel.Panel->Visible());
    // After scrolling, a panel the paint did not place is hidden.
    doc.ScrollTo(10);
    tree_test::PaintDocument(doc, 50, 50);
    EXPECT_FALSE(panel.Panel->Visible());
  }
  EXPECT_EQ(events, (std::vector<std::string>{"create p video a.avi", "destroy"}));
  EXPECT_TRUE(doc.Panels.empty());
}

// A link's tab stop: a control on the paint panel.
struct ControlTabStop : TTabStopEntry {
  // The controls are created in the order the test wants to see changed: a5, b5, c2, d, e.
  ControlTabStop(platform::ui::TWinControl* panel, const char* name) : Control(new platform::ui::TWinControl(panel)) {
    Control->SetParent(panel);
    Control->SetName(name);
    Control->SetBounds(-4000, 0, 1, 1);
    Control->SetTabStop(true);
  }
  bool TakeTabOrder(int order) override {
    // Passes the number on to the control. The paint panel keeps its children in tab order, so the
    // test can read the result from the list of controls.
    Control->SetTabOrder(order);
    return true;
  }
  platform::ui::TControlPtr<platform::ui::TWinControl> Control;
};

// The three entries with an index take places 0 to 2, and d and e, which have none, move behind
// them in their old order. Numbering the indexed ones without moving the others back would mix
// both groups.
TEST_F(PanelDocument, TabIndexesGoFirstThenTheOtherControlsInPageOrder) {
  ControlTabStop a(paintPanel.get(), "a5"), b(paintPanel.get(), "b5"), c(paintPanel.get(), "c2"),
      d(paintPanel.get(), "d"), e(paintPanel.get(), "e");
  doc.AddTabOrder(5, &a);
  doc.AddTabOrder(5, &b);
  doc.AddTabOrder(2, &c);
  tree_test::LayOutDocument(doc, 300);
  std::vector<std::string> order;
  for (int i = 0; i < paintPanel->ControlCount(); ++i) order.push_back(paintPanel->Controls(i)->Name());
  EXPECT_EQ(order, (std::vector<std::string>{"c2", "a5", "b5", "d", "e"}));
}

// A window may be closed before its document. The panel control goes with its parent, the pointer
// to it becomes empty, and both a later layout and the destructor have to cope with that.
TEST_F(PanelDocument, PaintPanelFreedFirstTakesItsPanelsAlong) {
  auto attributes = PanelAttributes({{NameSy, 0, "p"}});
  auto panel = std::make_unique<TPanelObj>(&doc, nullptr, *attributes, 0);
  // Cleared first, so the document holds no pointer to the freed window.
  doc.PaintPanel = nullptr;
  paintPanel.reset();
  EXPECT_FALSE(panel->Panel);
  platform::gfx::Canvas canvas;
  panel->LayOutObject(&doc, canvas, nullptr, 100);
  panel.reset();
  EXPECT_TRUE(doc.Panels.empty());
}

// The counterpart of the test with the hand-driven timer: a document with a host gets a timer that
// ticks while messages are handled, and the same steps of 50 and then 40 have to come out.
TEST(Animation, ControlTimerTicksThroughTheEventLoop) {
  platform::ui::Application();
  TDocumentHost host;
  TSectionList doc(&host);
  const std::vector<std::uint8_t> gifData = TwoFrameGif();
  doc.OnImageRequest = [&](void*, const std::string&, const std::vector<std::uint8_t>*& stream) { stream = &gifData; };
  auto image = TImageObj::CreateSimple(&doc, "anim.gif");
  platform::gfx::Canvas measure;
  image->LayOutObject(&doc, measure, nullptr, 100);
  ASSERT_NE(image->Image.Gif, nullptr);
  tree_test::LayOutDocument(doc, 100);
  ASSERT_NE(doc.AnimationTimer, nullptr);
  // Makes sure that the ticks below come from the event loop and not from a timer nobody fires.
  EXPECT_EQ(dynamic_cast<TManualTimer*>(doc.AnimationTimer.get()), nullptr);
  EXPECT_EQ(doc.AnimationTimer->Interval(), 50);
  EXPECT_TRUE(doc.AnimationTimer->Enabled());
  Bitmap target(10, 10);
  // Counts as drawn, without which the tick would change the interval but leave the frame at 1.
  image->DrawImage(target.GetCanvas(), 0, 0);
  image->Image.Gif->StepDelay = 0;
  // The wait is for the step; its limit only against a hang.
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  // The change of interval to 40 is the sign that the first tick was handled. Each round handles
  // messages for a short time and then looks again.
  while (doc.AnimationTimer->Interval() != 40 && std::chrono::steady_clock::now() < end)
    platform::ui::Application().HandleMessage(20);
  EXPECT_EQ(doc.AnimationTimer->Interval(), 40);
  EXPECT_EQ(image->Image.Gif->CurrentFrame, 2);
}

// A section without a layout has no place yet, so it answers with a number below any real page.
// Code that takes the smallest top among several sections then passes over it, where 0 would win.
TEST(Panels, NeverLaidOutSectionAnswersTheOpenAnchor) {
  TSectionList doc(nullptr);
  TFixedSection section(&doc, "s", 10);
  EXPECT_EQ(section.AnchorTop(), 999999999);
}

}  // namespace
