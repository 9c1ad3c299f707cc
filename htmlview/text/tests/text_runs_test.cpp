// Text runs: taking text, blank collapsing, small-caps, font runs and links.

#include <gtest/gtest.h>

#include "htmlview/objects/image_object.h"
#include "htmlview/tree/tests/support/text_test_support.h"

using text_test::LayOutRun;
using text_test::TestBox;
using text_test::TextBuilder;

namespace {

std::u16string Visible(const TSection& run) {
  std::u16string s = run.TextBuffer.str();
  for (char16_t& c : s)
    if (c == 8) c = u'|';
    else if (c == 4) c = u'#';
  return s;
}

}  // namespace

TEST(TextRuns, BlanksCollapseAsTheBuilderLeavesThem) {
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string expected;
  };
  const Case cases[] = {
      {"leading, doubled and trailing", u"  a  b  ", u"a b"},
      {"only blanks", u"   ", u""},
      {"no-break spaces stay", u"a\u00a0\u00a0b", u"a\u00a0\u00a0b"},
  };
  for (const Case& c : cases) {
    TextBuilder b;
    auto run = b.NewRun();
    b.Text(*run, c.text);
    run->FinishText();
    EXPECT_EQ(Visible(*run), c.expected) << c.name;
    EXPECT_TRUE(run->BreakFlags().MayBreak(run->TextBuffer.size())) << c.name;
  }
}

TEST(TextRuns, InsideNobrTheSecondBlankStays) {
  for (const bool nobr : {false, true}) {
    TextBuilder b;
    auto run = b.NewRun();
    b.Text(*run, u"a");
    b.NoBreakOn = nobr;
    b.Text(*run, u"  ");  // source 1 and 2
    b.NoBreakOn = false;
    b.Text(*run, u"b");
    run->FinishText();
    ASSERT_EQ(Visible(*run), u"a b");
    // The blank that stayed: the first outside NOBR, the second inside.
    EXPECT_EQ(run->DocToSourcePos(1), nobr ? 2 : 1) << nobr;
  }
}

TEST(TextRuns, BreaksTakeTheBlanksBesideThemAndATrailingBreakGoes) {
  {
    TextBuilder b;
    auto run = b.NewRun();
    b.Text(*run, u"x");
    b.Break(*run);
    run->FinishText();
    EXPECT_EQ(Visible(*run), u"x");
  }
  {
    TextBuilder b;
    auto run = b.NewRun();
    b.Break(*run);
    run->FinishText();
    EXPECT_EQ(Visible(*run), u"|");  // a run of only a break keeps it
  }
  {
    TextBuilder b;
    auto run = b.NewRun();
    b.Text(*run, u"a ");
    b.Break(*run);
    b.Text(*run, u" b");
    run->FinishText();
    EXPECT_EQ(Visible(*run), u"a|b");
  }
}

TEST(TextRuns, ABlankAfterAFloatingPlaceholderGoesAfterAnInlineOneItStays) {
  for (const TAlignCode align : {TAlignCode::FloatLeft, TAlignCode::Bottom}) {
    TextBuilder b;
    auto run = b.NewRun();
    b.Text(*run, u"a ");
    run->PlaceObject(std::make_unique<TestBox>(10, 10, align), b.Source++);
    b.Text(*run, u" b");
    run->FinishText();
    EXPECT_EQ(Visible(*run), align == TAlignCode::FloatLeft ? u"a #b" : u"a # b") << int(align);
    EXPECT_EQ(run->Objects()[0]->PlaceholderIndex, 2);
  }
}

TEST(TextRuns, SmallCapsStoresUpperCaseWithTheLowerLettersInOneSmallerRun) {
  TextBuilder b;
  b.Push("p", "font-variant: small-caps");
  auto run = b.NewRun();
  const int depth = b.Style.Stack.Count();
  b.Text(*run, u"Ab1c");
  EXPECT_EQ(b.Style.Stack.Count(), depth);  // what it pushed is popped
  run->FinishText();
  EXPECT_EQ(Visible(*run), u"AB1C");
  ASSERT_GE(run->FontRuns.Count(), 2u);
  const TFontObj* normal = run->FontRuns[0];
  const TFontObj* small = run->FontRuns[1];
  EXPECT_EQ(normal->Pos, 0);
  EXPECT_EQ(small->Pos, 1);
  EXPECT_LT(small->TextHeight(), normal->TextHeight());
  // B, 1 and C are in the one smaller run.
  EXPECT_EQ(run->FontRuns.GetFontObjAt(3), small);
  EXPECT_EQ(run->FontRuns.GetFontCountAt(1, run->Length()), 3);
}

TEST(TextRuns, UpperCaseTransformKeepsTheLength) {
  TextBuilder b;
  b.Push("p", "text-transform: uppercase");
  auto run = b.NewRun();
  b.Text(*run, u"привет straße");
  run->FinishText();
  EXPECT_EQ(Visible(*run), u"ПРИВЕТ STRAßE");
  EXPECT_EQ(run->Length(), 13);
}

TEST(TextRuns, FontSwitchesMakeRunsAndEmptyRunsGo) {
  TextBuilder b;
  auto run = b.NewRun();
  b.Text(*run, u"a");
  run->SwitchFont(b.Push("b"));
  run->SwitchFont(b.Push("i"));  // replaces the run that holds nothing yet
  b.Text(*run, u"b");
  b.Pop();
  b.Pop();
  run->SwitchFont(b.CurrentProps());
  b.Text(*run, u"c");
  run->FinishText();
  ASSERT_EQ(run->FontRuns.Count(), 3u);
  EXPECT_TRUE(run->FontRuns[1]->Font->Italic());
  EXPECT_TRUE(run->FontRuns[1]->Font->Bold());
  EXPECT_EQ(run->FontRuns.GetFontCountAt(1, 3), 1);
  EXPECT_EQ(run->FontRuns.GetFontCountAt(2, 3), 1);
}

// Many empty inline elements between blanks: one compacting pass drops the
// runs that hold nothing, keeping the last of each position.
TEST(TextRuns, ManyEmptyBoldBlanksCompactInOnePass) {
  TextBuilder b;
  auto run = b.NewRun();
  b.Text(*run, u"x");
  for (int i = 0; i < 20000; ++i) {
    run->SwitchFont(b.Push("b"));
    b.Text(*run, u" ");
    b.Pop();
    run->SwitchFont(b.CurrentProps());
  }
  b.Text(*run, u"y");
  run->FinishText();
  EXPECT_EQ(Visible(*run), u"x y");
  // x in the normal font, the blank in bold, y in the normal font.
  ASSERT_EQ(run->FontRuns.Count(), 3u);
  EXPECT_EQ(run->FontRuns[1]->Pos, 1);
  EXPECT_TRUE(run->FontRuns[1]->Font->Bold());
  EXPECT_EQ(run->FontRuns[2]->Pos, 2);
}

// --- links -------------------------------------------------------------------

namespace {

TUrlTarget Link(const std::string& url, int tabIndex = 0) {
  TUrlTarget t;
  t.SetLink(url, "");
  t.TabIndex = tabIndex;
  return t;
}

}  // namespace

TEST(TextRuns, EachLinkGetsOneTabStopUnlessTabStopsAreOff) {
  for (const bool off : {false, true}) {
    TextBuilder b;
    b.Doc.NoLinkTabStops = off;
    auto run = b.NewRun();
    for (int i = 0; i < 5; ++i) {
      const TUrlTarget target = Link("p" + std::to_string(i) + ".htm");
      run->StartLink(true, b.Push("a"), target);
      b.Text(*run, u"link ");
      // A font switch inside the link: a second run of the same link.
      run->SwitchFont(b.Push("b"));
      b.Text(*run, u"bold");
      b.Pop();
      b.Pop();
      run->StartLink(false, b.CurrentProps(), TUrlTarget());
      b.Text(*run, u" ");
    }
    run->FinishText();
    EXPECT_EQ(b.Doc.Links.size(), 10u);
    EXPECT_EQ(b.Host.TabStops, off ? 0 : 5) << off;
    int withStop = 0;
    for (const auto& r : run->FontRuns) withStop += r->TabControl ? 1 : 0;
    EXPECT_EQ(withStop, off ? 0 : 5);
  }
}

TEST(TextRuns, LinkRunsHoverAsAWholeAndTheStateFontsApply) {
  TextBuilder b;
  auto run = b.NewRun();
  const TUrlTarget target = Link("a.htm");
  run->StartLink(true, b.Push("a"), target);
  b.Text(*run, u"one ");
  run->SwitchFont(b.Push("b"));
  b.Text(*run, u"two");
  run->FinishText();
  ASSERT_EQ(b.Doc.Links.size(), 2u);
  auto* first = static_cast<TFontObj*>(b.Doc.Links[0]);
  auto* second = static_cast<TFontObj*>(b.Doc.Links[1]);
  ASSERT_TRUE(first->LinkFonts);
  first->LinkFonts->Ary[2].Style = fsUnderline;  // hover
  first->LinkFonts->Ary[3].Style = fsUnderline | fsItalic;  // visited and hover
  first->LinkFonts->Ary[1].Style = fsItalic;  // visited
  second->SetHoverState(b.Doc.Links, true);
  EXPECT_TRUE(first->Hover);
  EXPECT_TRUE(second->Hover);
  EXPECT_TRUE(first->Font->Style & platform::gfx::font_style::kUnderline);
  first->MarkVisited(true);
  EXPECT_EQ(first->Font->Style, platform::gfx::font_style::kUnderline | platform::gfx::font_style::kItalic);
  first->MarkHover(false);
  EXPECT_EQ(first->Font->Style, platform::gfx::font_style::kItalic);
}

TEST(TextRuns, TabStopEventsGoToTheLink) {
  TextBuilder b;
  TTabStopEntry* entered = nullptr;
  b.Doc.OnControlEnter = [&](TTabStopEntry* e) { entered = e; };
  auto run = b.NewRun();
  const TUrlTarget target = Link("next.htm", 3);
  run->StartLink(true, b.Push("a"), target);
  b.Text(*run, u"go ");
  run->SwitchFont(b.Push("b"));
  b.Text(*run, u"on");
  run->FinishText();
  TFontObj* owner = run->FontRuns[0];
  ASSERT_TRUE(owner->TabControl);
  EXPECT_EQ(b.Doc.TabOrderCount(), 1u);
  owner->TabStopEnter();
  EXPECT_EQ(entered, owner);
  EXPECT_TRUE(run->FontRuns[1]->Focused);
  owner->TabStopKeyDown(65);
  EXPECT_EQ(b.Host.PassedKey, 65);
  owner->TabStopKeyDown(13);
  EXPECT_EQ(b.Host.Followed, "next.htm");
  owner->TabStopExit();
  EXPECT_FALSE(run->FontRuns[1]->Focused);
  EXPECT_GT(b.Host.Invalidated, 0);
  // The second run records its line's Y on the run with the tab stop.
  run->FontRuns[1]->SetLinkY(77);
  EXPECT_EQ(owner->LinkY, 77);
}

// A link whose only character is a blank that goes: its run leaves Links and
// the tab order before it is freed, and the document lays out cleanly.
TEST(TextRuns, ALinkRunThatLosesItsTextLeavesTheRegistries) {
  TextBuilder b;
  b.Push("p");
  auto run = b.NewRun();
  const TUrlTarget target = Link("a.htm", 1);
  run->StartLink(true, b.Push("a"), target);
  b.Text(*run, u" ");
  b.Pop();
  run->StartLink(false, b.CurrentProps(), TUrlTarget());
  b.Text(*run, u"x");
  EXPECT_EQ(b.Doc.TabOrderCount(), 1u);
  run->FinishText();
  EXPECT_TRUE(b.Doc.Links.empty());
  EXPECT_EQ(b.Doc.TabOrderCount(), 0u);
  EXPECT_EQ(b.Host.TabStops, 0);
  EXPECT_EQ(Visible(*run), u"x");
  b.Doc.AddSection(std::move(run));
  platform::gfx::Canvas canvas;
  int maxWidth = 0, pos = 0;
  b.Doc.LayOut(canvas, 0, 300, 300, maxWidth, pos);
}

// When the run with the tab stop goes but the link goes on in a later run,
// the tab stop (and its place in the tab order) moves there.
TEST(TextRuns, TheTabStopMovesToTheNextRunOfTheLink) {
  TextBuilder b;
  auto run = b.NewRun();
  const TUrlTarget target = Link("a.htm", 2);
  run->StartLink(true, b.Push("a"), target);
  b.Text(*run, u" ");
  run->SwitchFont(b.Push("b"));
  b.Text(*run, u"y");
  run->FinishText();
  ASSERT_EQ(run->FontRuns.Count(), 1u);
  TFontObj* heir = run->FontRuns[0];
  ASSERT_TRUE(heir->TabControl);
  EXPECT_EQ(heir->TabControl->Run, heir);
  EXPECT_EQ(b.Doc.TabOrderCount(), 1u);
  ASSERT_EQ(b.Doc.Links.size(), 1u);
  EXPECT_EQ(b.Doc.Links[0], heir);
  EXPECT_TRUE(heir->TakeTabOrder(0));
}

TEST(TextRuns, UnregisterTakesTheLinksOutAndTheRunStaysOutOfAnyCell) {
  TextBuilder b;
  auto run = b.NewRun();
  const TUrlTarget target = Link("a.htm", 1);
  run->StartLink(true, b.Push("a"), target);
  b.Doc.HoverLink = run->FontRuns[0];
  run->FinishText();  // empty
  EXPECT_TRUE(run->DiscardWhenEmpty());
  run->Unregister();
  EXPECT_TRUE(b.Doc.Links.empty());
  EXPECT_EQ(b.Doc.HoverLink, nullptr);
  EXPECT_EQ(b.Doc.TabOrderCount(), 0u);
}

TEST(TextRuns, DecrementPositionsDropsTheRunLeftEmpty) {
  TextBuilder b;
  auto run = b.NewRun();
  b.Text(*run, u"a");
  run->SwitchFont(b.Push("b"));
  b.Text(*run, u"b");
  b.Pop();
  run->SwitchFont(b.CurrentProps());
  b.Text(*run, u"c");
  ASSERT_EQ(run->FontRuns.Count(), 3u);
  run->FontRuns.DecrementPositions(1, &b.Doc);  // the b goes
  ASSERT_EQ(run->FontRuns.Count(), 2u);
  EXPECT_FALSE(run->FontRuns[1]->Font->Bold());
  EXPECT_EQ(run->FontRuns[1]->Pos, 1);
}

// A copy for another document keeps the words, the fonts and the objects;
// its link runs belong to the other document alone.
TEST(TextRuns, ACopyForAnotherDocumentKeepsTextFontsLinksAndObjects) {
  TextBuilder b;
  auto run = b.NewRun();
  b.Text(*run, u"see  ");
  const TUrlTarget target = Link("a.htm", 3);
  run->StartLink(true, b.Push("a"), target);
  b.Text(*run, u"here");
  run->SwitchFont(b.Push("b"));
  b.Text(*run, u" bold");
  b.Pop();
  b.Pop();
  run->StartLink(false, b.CurrentProps(), TUrlTarget());
  b.Text(*run, u" ");
  run->PlaceObject(TImageObj::CreateSimple(&b.Doc, "p.gif"), b.Source++);
  b.Text(*run, u" end");
  run->FinishText();
  const int sourceHeight = LayOutRun(*run, 120);
  ASSERT_EQ(b.Doc.Links.size(), 2u);

  text_test::TestHost otherHost;
  TSectionList other(&otherHost);
  {
    std::unique_ptr<TSectionBase> clone = run->CloneFor(&other);
    auto* copy = dynamic_cast<TSection*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Document, &other);
    EXPECT_EQ(copy->TextBuffer, run->TextBuffer);
    EXPECT_EQ(copy->BreakFlags(), run->BreakFlags());
    EXPECT_EQ(copy->AlignMode, run->AlignMode);
    EXPECT_TRUE(copy->LineList.empty());
    ASSERT_EQ(copy->FontRuns.Count(), run->FontRuns.Count());
    for (std::size_t i = 0; i < copy->FontRuns.Count(); ++i) {
      EXPECT_EQ(copy->FontRuns[i]->Pos, run->FontRuns[i]->Pos);
      // A run of its own, or one the other document shares.
      if (copy->FontRuns[i]->Shared()) EXPECT_NE(copy->FontRuns[i], run->FontRuns[i]);
      else EXPECT_EQ(copy->FontRuns[i]->Section, copy);
      EXPECT_EQ(copy->FontRuns[i]->Font->Style, run->FontRuns[i]->Font->Style);
      EXPECT_EQ(copy->FontRuns[i]->LinkUrl(), run->FontRuns[i]->LinkUrl());
      EXPECT_FALSE(copy->FontRuns[i]->TabControl);
    }
    // The link runs join the other document only, without tab stops.
    ASSERT_EQ(other.Links.size(), 2u);
    EXPECT_EQ(static_cast<TFontObj*>(other.Links[0])->Section, copy);
    EXPECT_EQ(b.Doc.Links.size(), 2u);
    EXPECT_EQ(otherHost.TabStops, 0);
    EXPECT_EQ(other.TabOrderCount(), 0u);
    ASSERT_EQ(copy->Objects().size(), 1u);
    auto* picture = dynamic_cast<TImageObj*>(copy->Objects()[0].get());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Document, &other);
    EXPECT_EQ(picture->Source, "p.gif");
    EXPECT_EQ(picture->PlaceholderIndex, run->Objects()[0]->PlaceholderIndex);
    // Laid out at the same width it takes the same lines.
    EXPECT_EQ(LayOutRun(*copy, 120), sourceHeight);
    EXPECT_EQ(copy->LineList.size(), run->LineList.size());
  }
  EXPECT_TRUE(other.Links.empty());  // the copy's runs left with it
  EXPECT_EQ(b.Doc.Links.size(), 2u);
}
