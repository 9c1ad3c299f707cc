// The standard controls and the scroll bar as real widgets: typing,
// clicking, selecting and reading the values back.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <functional>

#include "platform/gfx/colors.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tests/ui_test_support.h"

namespace platform::ui {
namespace {

using testing::UiTest;

class StdControlsTest : public UiTest {
 protected:
  template <typename T>
  T* Make(int left, int top, int width, int height) {
    auto* c = new T(form);
    c->SetParent(form);
    c->SetBounds(left, top, width, height);
    return c;
  }
};

TEST_F(StdControlsTest, TypingIntoEditsAndReadingTheTextBack) {
  auto* edit = Make<TEdit>(10, 10, 120, 20);
  auto* password = Make<TEdit>(10, 40, 120, 20);
  password->SetPasswordChar(u'*');
  password->SetMaxLength(4);
  int changes = 0;
  std::u16string pressed;
  edit->OnChange = [&](TObject*) { ++changes; };
  edit->OnKeyPress = [&](TObject*, char16_t& key) {
    pressed += key;
    if (key == u'\r') key = 0;  // Enter is taken by the page, as a form submits on it
  };
  edit->SetFocus();
  QTest::keyClicks(edit->Widget(), "abc def");
  QTest::keyClick(edit->Widget(), Qt::Key_Return);
  QTest::keyClick(edit->Widget(), Qt::Key_Backspace);
  EXPECT_EQ(edit->Text(), u"abc de");
  EXPECT_EQ(pressed, u"abc def\r\b");
  EXPECT_EQ(changes, 8);
  edit->SetText(u"Привет");
  EXPECT_EQ(edit->Text(), u"Привет");
  EXPECT_EQ(edit->SelStart(), 6);

  password->SetFocus();
  QTest::keyClicks(password->Widget(), "secret");
  EXPECT_EQ(password->Text(), u"secr");  // MAXLENGTH 4
  EXPECT_EQ(static_cast<QLineEdit*>(password->Widget())->displayText(), QStringLiteral("****"));

  // The height follows the font, as the class library sizes an edit.
  gfx::Font big = edit->Font();
  big.Height = -20;
  edit->SetFont(big);
  EXPECT_EQ(edit->Height(), gfx::GetFontMetrics(big).Height + 8);
  EXPECT_EQ(edit->ClientHeight(), edit->Height() - 4);
}

TEST_F(StdControlsTest, CheckBoxesAndRadioButtons) {
  auto* box = Make<TCheckBox>(10, 10, 13, 13);
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  QTest::mouseClick(box->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(clicks, 1);
  box->SetChecked(false);  // a change by the program clicks too
  EXPECT_EQ(clicks, 2);
  box->ClicksDisabled = true;
  box->SetChecked(true);
  EXPECT_EQ(clicks, 2);
  box->SetFocus();
  QTest::keyClick(box->Widget(), Qt::Key_Space);
  EXPECT_FALSE(box->Checked());

  auto* panel = Make<TCustomPanel>(10, 40, 200, 60);
  auto radio = [&](int left) {
    auto* r = new TRadioButton(form);
    r->SetParent(panel);
    r->SetBounds(left, 5, 16, 16);
    return r;
  };
  TRadioButton* a = radio(0);
  TRadioButton* b = radio(30);
  std::vector<TObject*> clicked;
  a->OnClick = b->OnClick = [&](TObject* s) { clicked.push_back(s); };
  QTest::mouseClick(a->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
  EXPECT_TRUE(a->Checked());
  EXPECT_TRUE(a->TabStop());
  QTest::mouseClick(b->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
  EXPECT_FALSE(a->TabStop());
  QTest::mouseClick(b->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
  EXPECT_TRUE(b->Checked());  // a click on a checked radio button keeps it
  EXPECT_EQ(clicked, (std::vector<TObject*>{a, b}));
  // Without sibling handling (the page groups radio buttons by name).
  a->TurnSiblingsOff = false;
  a->SetChecked(true);
  EXPECT_TRUE(a->Checked());
  EXPECT_TRUE(b->Checked());
}

// A check box and a radio button of a page's size (13 x 13, 13 x 14) are
// drawn whole, white inside as the style draws enabled ones, even on a
// grey control.
TEST_F(StdControlsTest, BoxesAreDrawnWholeAndEnabled) {
  auto* box = Make<TCheckBox>(10, 10, 13, 13);
  auto* radio = Make<TRadioButton>(40, 10, 13, 14);
  Pump();
  for (TWinControl* c : std::initializer_list<TWinControl*>{box, radio}) {
    const QImage shot = c->Widget()->grab().toImage();
    const int w = c->Width(), h = c->Height();
    auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 200; };
    EXPECT_EQ(shot.pixel(w / 2, h / 2) & 0xFFFFFF, 0xFFFFFFu) << c->Width();
    bool right = false, bottom = false;
    for (int i = 2; i < std::min(w, h) - 2; ++i) {
      right = right || dark(w - 1, i) || dark(w - 2, i);
      bottom = bottom || dark(i, h - 1) || dark(i, h - 2) || dark(i, h - 3);
    }
    EXPECT_TRUE(right) << "no right edge on the " << w << " x " << h << " box";
    EXPECT_TRUE(bottom) << "no bottom edge on the " << w << " x " << h << " box";
  }
}

// A disabled control shows its text (or check) greyed as the style draws
// disabled controls, whatever its font colour; enabled, the same control
// shows it in its font colour, black here.
TEST_F(StdControlsTest, DisabledControlsShowGreyedText) {
  // Each kind with a text (or a check) to show, 10 pixels from the left.
  auto text = [&]<typename T>(T* c) -> TWinControl* {
    if constexpr (requires { c->SetText(u""); })
      c->SetText(u"WWWW");
    else
      c->SetItems({u"WWWW"});
    return c;
  };
  const std::vector<std::pair<const char*, std::function<TWinControl*(int top)>>> kinds = {
      {"edit", [&](int top) { return text(Make<TEdit>(10, top, 120, 22)); }},
      {"memo", [&](int top) { return text(Make<TMemo>(10, top, 120, 40)); }},
      {"list box", [&](int top) { return text(Make<TListBox>(10, top, 120, 40)); }},
      {"drop-down list",
       [&](int top) {
         auto* c = Make<TComboBox>(10, top, 120, 22);
         text(c);
         c->SetItemIndex(0);
         return c;
       }},
      {"button",
       [&](int top) {
         auto* c = Make<TButton>(10, top, 120, 25);
         c->SetCaption(u"WWWW");
         return c;
       }},
      {"check box",
       [&](int top) {
         auto* c = Make<TCheckBox>(10, top, 13, 13);
         c->ClicksDisabled = true;
         c->SetChecked(true);
         return c;
       }},
  };
  // Pixels that are nearly black: text and check marks in the font colour.
  auto blackPixels = [](TWinControl* c) {
    const QImage shot = c->Widget()->grab().toImage();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) n += qGray(shot.pixel(x, y)) < 80;
    return n;
  };
  for (const auto& [name, make] : kinds) {
    SCOPED_TRACE(name);
    TWinControl* enabled = make(10);
    TWinControl* disabled = make(60);
    disabled->SetEnabled(false);
    Pump();
    EXPECT_GT(blackPixels(enabled), 3);
    EXPECT_EQ(blackPixels(disabled), 0);
    // The look applied again (a new font) keeps the disabled colours.
    gfx::Font font = disabled->Font();
    font.Color = 0xFF0000;  // blue
    disabled->SetFont(font);
    Pump();
    EXPECT_EQ(blackPixels(disabled), 0);
    delete enabled;
    delete disabled;
  }
}

TEST_F(StdControlsTest, ListBoxSingleAndMultipleSelection) {
  auto* list = Make<TListBox>(10, 10, 120, 80);
  list->SetItems({u"red", u"green", u"blue", u"черный"});
  EXPECT_EQ(list->Count(), 4);
  EXPECT_EQ(list->Item(3), u"черный");
  EXPECT_EQ(list->Item(4), u"");
  EXPECT_EQ(list->ItemIndex(), -1);
  int clicks = 0;
  list->OnClick = [&](TObject*) { ++clicks; };
  auto* view = static_cast<QListWidget*>(list->Widget());
  const QRect second = view->visualItemRect(view->item(1));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_TRUE(list->Selected(1));
  EXPECT_EQ(clicks, 1);
  list->SetItemIndex(2);  // by the program: no click
  EXPECT_TRUE(list->Selected(2));
  EXPECT_FALSE(list->Selected(1));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(second.height(), list->ItemHeight());

  list->SetMultiSelect(true);
  list->SetSelected(0, true);
  list->SetSelected(3, true);
  EXPECT_EQ(list->SelCount(), 3);
  const QRect first = view->visualItemRect(view->item(0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, first.center());
  EXPECT_FALSE(list->Selected(0));
  EXPECT_EQ(list->SelCount(), 2);
  list->SetItemIndex(1);  // the caret only
  EXPECT_FALSE(list->Selected(1));
  EXPECT_EQ(list->ItemIndex(), 1);
  list->SetTopIndex(3);
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->SelCount(), 0);
}

// A list with many selected items (a page's SELECT MULTIPLE with every
// OPTION SELECTED) gets its selection in one update when its widget is made,
// and so does a selection the program sets for all items at once.
TEST_F(StdControlsTest, ManySelectedItemsAreSelectedInOneUpdate) {
  struct CountingList : TListBox {
    using TListBox::TListBox;
    int updates = 0;
    void WidgetMade() override {
      auto* view = static_cast<QListWidget*>(Widget());
      QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view, [this] { ++updates; });
      TListBox::WidgetMade();
    }
  };
  constexpr int kItems = 3000;
  std::vector<std::u16string> items;
  for (int i = 0; i < kItems; ++i) items.push_back(u"item " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
  auto* list = new CountingList(form);
  list->SetWidgetWhileInView(true);
  list->SetLeft(-4000);
  list->SetParent(form);
  list->SetItems(items);
  list->SetMultiSelect(true);
  auto chosen = [](int i) { return i % 3 != 1; };
  for (int i = 0; i < kItems; ++i) list->SetSelected(i, chosen(i));
  ASSERT_FALSE(list->HandleAllocated());
  list->SetBounds(10, 10, 120, 80);  // into view: the widget is made
  ASSERT_TRUE(list->HandleAllocated());
  EXPECT_LE(list->updates, 1);
  int wrong = 0;
  for (int i = 0; i < kItems; ++i) wrong += list->Selected(i) != chosen(i);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(list->SelCount(), 2000);

  list->updates = 0;
  std::vector<char> all(kItems, 1);
  list->SetSelection(all);
  EXPECT_EQ(list->updates, 1);
  EXPECT_EQ(list->SelCount(), kItems);
  list->SetSelection({0, 1});  // the items past the flags are unselected
  EXPECT_EQ(list->updates, 2);
  EXPECT_EQ(list->SelCount(), 1);
  EXPECT_TRUE(list->Selected(1));
}

// Selected items stand out from the others in the system's highlight
// colours, with the focus and without.
TEST_F(StdControlsTest, SelectedItemsShowInTheHighlightColours) {
  auto* list = Make<TListBox>(10, 10, 120, 80);
  list->SetItems({u"one", u"two", u"three"});
  list->SetMultiSelect(true);
  list->SetSelection({0, 1, 0});
  Pump();
  auto* view = static_cast<QListWidget*>(list->Widget());
  const QColor highlight = detail::ToQColor(gfx::SystemColor(gfx::kColorHighlight));
  for (bool focused : {false, true}) {
    if (focused) {
      list->SetFocus();
      Pump();
      ASSERT_TRUE(list->Focused());
    }
    const QImage shot = view->viewport()->grab().toImage();
    auto count = [&](const QRect& row, const std::function<bool(QColor)>& wanted) {
      int n = 0;
      for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x) n += wanted(shot.pixelColor(x, y));
      return n;
    };
    auto is = [](const QColor& colour) { return [colour](QColor c) { return c == colour; }; };
    // Text in the highlight text colour (white): light pixels.
    auto light = [](QColor c) { return qGray(c.rgb()) > 160; };
    const QRect selected = view->visualItemRect(view->item(1));
    const QRect plain = view->visualItemRect(view->item(2));
    EXPECT_GT(count(selected, is(highlight)), selected.width() * selected.height() / 2) << "focus " << focused;
    EXPECT_GT(count(selected, light), 10) << "focus " << focused;
    EXPECT_EQ(count(plain, is(highlight)), 0) << "focus " << focused;
  }
}

TEST_F(StdControlsTest, DropDownListReportsTheUsersChoice) {
  auto* combo = Make<TComboBox>(10, 10, 120, 20);
  EXPECT_EQ(combo->Height(), gfx::GetFontMetrics(combo->Font()).Height + 8);
  combo->SetItems({u"one", u"two", u"three"});
  combo->SetItemIndex(0);
  std::vector<std::string> events;
  combo->OnClick = [&](TObject*) { events.push_back("click"); };
  combo->OnChange = [&](TObject*) { events.push_back("change"); };
  combo->SetItemIndex(2);
  EXPECT_TRUE(events.empty());
  combo->SetFocus();
  QTest::keyClick(combo->Widget(), Qt::Key_Up);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"click", "change"}));
  combo->SetItemIndex(7);
  EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST_F(StdControlsTest, MemoKeepsLinesAndWrapsWords) {
  auto* memo = Make<TMemo>(10, 10, 120, 120);
  memo->SetScrollBars(TScrollStyle::ssVertical);
  memo->SetText(u"first line\r\nsecond\nthird");
  EXPECT_EQ(memo->Text(), u"first line\r\nsecond\r\nthird");
  EXPECT_EQ(memo->Lines(), (std::vector<std::u16string>{u"first line", u"second", u"third"}));
  memo->SetSelStart(13);  // after the "s" of the second line, counted with CR LF
  EXPECT_EQ(memo->SelStart(), 13);
  memo->SetFocus();
  memo->SetSelStart(0);
  QTest::keyClicks(memo->Widget(), "x");
  QTest::keyClick(memo->Widget(), Qt::Key_Return);
  EXPECT_EQ(memo->Lines().front(), u"x");

  std::u16string longText;
  for (int i = 0; i < 12; ++i) longText += u"word" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u" ";
  memo->SetText(longText);
  const auto shown = memo->DisplayLines();
  ASSERT_GT(shown.size(), 2u);
  std::u16string joined;
  for (const auto& l : shown) joined += l;
  EXPECT_EQ(joined, longText);  // the breaks fall between words, nothing lost
  memo->SetWordWrap(false);
  EXPECT_EQ(memo->DisplayLines().size(), 1u);
}

// An edit and a drop-down list take the height of their font when made
// and when their font changes; a height given afterwards stays when their
// widget is made, given up and made again, and when their colour changes.
TEST_F(StdControlsTest, GivenHeightsOutliveTheWidgets) {
  auto* edit = new TEdit(form);
  auto* combo = new TComboBox(form);
  for (TWinControl* c : std::initializer_list<TWinControl*>{edit, combo}) {
    SCOPED_TRACE(c == edit ? "edit" : "drop-down list");
    const int fontHeight = gfx::GetFontMetrics(c->Font()).Height + 8;
    EXPECT_EQ(c->Height(), fontHeight);
    c->SetWidgetWhileInView(true);
    c->SetLeft(-4000);
    c->SetParent(form);
    c->SetHeight(40);
    ASSERT_FALSE(c->HandleAllocated());
    for (int round = 0; round < 2; ++round) {
      c->SetLeft(10);  // into view: the widget is made
      ASSERT_TRUE(c->HandleAllocated());
      Pump();
      EXPECT_EQ(c->Height(), 40);
      EXPECT_EQ(c->Widget()->height(), 40);
      c->SetLeft(-4000);
      EXPECT_FALSE(c->HandleAllocated());
    }
    c->SetColor(0x00FFFF);
    EXPECT_EQ(c->Height(), 40);
    gfx::Font big = c->Font();
    big.Height = -20;
    c->SetFont(big);
    EXPECT_EQ(c->Height(), gfx::GetFontMetrics(big).Height + 8);
  }
}

// Controls kept only while in view have no widget outside their parent's
// client area and one inside it or while they hold the focus; the state set
// by the program or changed by the user outlives every widget.
TEST_F(StdControlsTest, WidgetsOnlyWhileInViewKeepTheControlsState) {
  auto park = [&](TWinControl* c) {
    c->SetWidgetWhileInView(true);
    c->SetLeft(-4000);
    c->SetParent(form);
  };
  auto* edit = new TEdit(form);
  auto* memo = new TMemo(form);
  auto* box = new TCheckBox(form);
  auto* list = new TListBox(form);
  auto* combo = new TComboBox(form);
  for (TWinControl* c : std::initializer_list<TWinControl*>{edit, memo, box, list, combo}) {
    park(c);
    EXPECT_FALSE(c->HandleAllocated());
  }
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  edit->SetText(u"abc");
  memo->SetText(u"one\r\ntwo");
  box->SetChecked(true);
  list->SetItems({u"red", u"green", u"blue"});
  list->SetMultiSelect(true);
  list->SetSelected(2, true);
  combo->SetItems({u"one", u"two", u"three"});
  combo->SetItemIndex(1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(memo->Text(), u"one\r\ntwo");
  EXPECT_TRUE(list->Selected(2));
  EXPECT_EQ(list->SelCount(), 1);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_FALSE(edit->HandleAllocated());

  // Into view: the widgets show what was set.
  edit->SetLeft(10);
  list->SetBounds(150, 10, 100, 80);
  box->SetBounds(-5, 100, 13, 13);  // partly in view is in view
  ASSERT_TRUE(edit->HandleAllocated());
  ASSERT_TRUE(list->HandleAllocated());
  EXPECT_TRUE(box->HandleAllocated());
  EXPECT_EQ(static_cast<QLineEdit*>(edit->Widget())->text(), QStringLiteral("abc"));
  auto* view = static_cast<QListWidget*>(list->Widget());
  EXPECT_TRUE(view->item(2)->isSelected());
  EXPECT_TRUE(static_cast<QAbstractButton*>(box->Widget())->isChecked());

  // The user's changes are kept when the widgets go.
  edit->SetFocus();
  QTest::keyClicks(edit->Widget(), "de");
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    view->visualItemRect(view->item(0)).center());
  box->SetFocus();  // the edit keeps its widget while it has the focus
  edit->SetLeft(-4000);
  list->SetLeft(-4000);
  EXPECT_FALSE(list->HandleAllocated());
  EXPECT_TRUE(box->HandleAllocated());
  EXPECT_EQ(edit->Text(), u"abcde");
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(list->Selected(0));
  EXPECT_TRUE(list->Selected(2));
  EXPECT_EQ(list->ItemIndex(), 0);

  // The focus makes a widget for a control out of view (Tab reaches it)
  // and takes it away again once it leaves.
  box->SetFocus();
  Pump();
  form->SelectNext(box, true, true);
  Pump();
  EXPECT_TRUE(list->Focused());
  edit->SetFocus();  // out of view too
  Pump();
  EXPECT_TRUE(edit->Focused());
  EXPECT_FALSE(list->HandleAllocated());
  EXPECT_EQ(edit->Text(), u"abcde");

  // A hard-wrapped text needs the widget's line breaking: one is made for
  // the question.
  EXPECT_EQ(memo->DisplayLines(), (std::vector<std::u16string>{u"one", u"two"}));
  EXPECT_FALSE(memo->HandleAllocated());
}

class ScrollBarTest : public StdControlsTest {};

TEST_F(ScrollBarTest, ScrollInformationFollowsTheWindowsRules) {
  auto* bar = Make<TScrollBar>(0, 0, 200, 16);
  bar->SetKind(TScrollBarKind::sbVertical);  // turns the bar upright
  EXPECT_EQ(bar->BoundsRect(), (Rect{0, 0, 16, 200}));
  TScrollInfo info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  info.nMax = 100000000;  // far past 16 bits
  info.nPage = 501;
  info.nPos = 200000000;
  EXPECT_EQ(bar->SetScrollInfo(info), 100000000 - 500);
  EXPECT_EQ(bar->GetScrollInfo().nTrackPos, 100000000 - 500);
  auto* q = static_cast<QScrollBar*>(bar->Widget());
  EXPECT_EQ(q->maximum(), 100000000 - 500);
  EXPECT_EQ(q->value(), 100000000 - 500);

  // A shorter range pulls the position in; a page bigger than the range
  // is cut to it; without need, the bar is disabled when asked.
  info.fMask = SIF_RANGE | SIF_DISABLENOSCROLL;
  info.nMax = 300;
  EXPECT_EQ(bar->SetScrollInfo(info), 0);
  EXPECT_EQ(bar->PageSize(), 301);
  EXPECT_FALSE(bar->Enabled());
  info.nMax = 3000;
  bar->SetScrollInfo(info);
  EXPECT_TRUE(bar->Enabled());
  info.fMask = SIF_POS;
  info.nPos = -5;
  EXPECT_EQ(bar->SetScrollInfo(info), 0);
}

class OwnScroll : public TScrollBar {
 public:
  using TScrollBar::TScrollBar;
  void DoScroll(TScrollCode code) override {
    codes.push_back(code);
    tracks.push_back(GetScrollInfo().nTrackPos);
  }
  std::vector<TScrollCode> codes;
  std::vector<int> tracks;
};

TEST_F(ScrollBarTest, UserActionsArriveAsScrollCodesAndOnlyTheProgramMovesThePosition) {
  auto* bar = Make<TScrollBar>(0, 0, 200, 16);
  bar->SetParams(10, 0, 100);
  bar->SmallChange = 3;
  bar->LargeChange = 20;
  std::vector<std::pair<TScrollCode, int>> seen;
  bar->OnScroll = [&](TObject*, TScrollCode code, int& pos) {
    seen.emplace_back(code, pos);
    if (code == TScrollCode::scPageDown) pos = 77;  // the handler may change it
  };
  int changes = 0;
  bar->OnChange = [&](TObject*) { ++changes; };
  auto* q = static_cast<QScrollBar*>(bar->Widget());
  q->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(bar->Position(), 13);
  q->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(bar->Position(), 77);
  q->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_EQ(q->value(), 0);
  EXPECT_EQ(changes, 3);
  using S = std::pair<TScrollCode, int>;
  EXPECT_EQ(seen, (std::vector<S>{{TScrollCode::scLineDown, 13}, {TScrollCode::scPageDown, 33},
                                  {TScrollCode::scTop, 0}}));

  // A bar that handles the notification itself and sets nothing stays put.
  auto* own = Make<OwnScroll>(0, 20, 200, 16);
  own->SetParams(50, 0, 1000);
  auto* oq = static_cast<QScrollBar*>(own->Widget());
  oq->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(own->Position(), 50);
  EXPECT_EQ(oq->value(), 50);
  own->ScrollAction(TScrollCode::scTrack, 400);
  own->ScrollAction(TScrollCode::scPosition, 420);
  EXPECT_EQ(own->codes, (std::vector<TScrollCode>{TScrollCode::scLineUp, TScrollCode::scTrack,
                                                  TScrollCode::scPosition}));
  EXPECT_EQ(own->tracks, (std::vector<int>{50, 400, 420}));
  EXPECT_EQ(own->GetScrollInfo().nTrackPos, 50);  // tracking is over
}

TEST_F(ScrollBarTest, DraggedThumbReportsTrackCodesWhileItMoves) {
  auto* bar = Make<TScrollBar>(0, 0, 200, 16);
  bar->SetParams(0, 0, 100000);  // a range far past 16 bits
  std::vector<std::pair<TScrollCode, int>> seen;
  bar->OnScroll = [&](TObject*, TScrollCode code, int& pos) { seen.emplace_back(code, pos); };
  auto* q = static_cast<QScrollBar*>(bar->Widget());
  QStyleOptionSlider option;
  option.initFrom(q);
  option.orientation = Qt::Horizontal;
  option.minimum = q->minimum();
  option.maximum = q->maximum();
  option.sliderPosition = q->sliderPosition();
  option.sliderValue = q->value();
  option.pageStep = q->pageStep();
  option.singleStep = q->singleStep();
  const QPoint thumb = q->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, q).center();
  QTest::mousePress(q, Qt::LeftButton, Qt::NoModifier, thumb);
  for (int dx = 10; dx <= 60; dx += 10) QTest::mouseMove(q, thumb + QPoint(dx, 0));
  // Each move while the button is down moves the position at once.
  ASSERT_GE(seen.size(), 6u);
  for (const auto& [code, pos] : seen) EXPECT_EQ(code, TScrollCode::scTrack);
  EXPECT_GT(bar->Position(), 20000);
  EXPECT_EQ(bar->Position(), seen.back().second);
  const int dragged = bar->Position();
  QTest::mouseRelease(q, Qt::LeftButton, Qt::NoModifier, thumb + QPoint(60, 0));
  EXPECT_EQ(seen[seen.size() - 2], std::make_pair(TScrollCode::scPosition, dragged));
  EXPECT_EQ(seen.back().first, TScrollCode::scEndScroll);
  EXPECT_EQ(bar->Position(), dragged);
  EXPECT_EQ(q->value(), dragged);
  EXPECT_FALSE(bar->Tracking());
}

class WheelPanel : public TCustomPanel {
 public:
  using TCustomPanel::TCustomPanel;
  bool DoMouseWheel(TShiftState, int delta, Point) override {
    deltas.push_back(delta);
    return true;
  }
  std::vector<int> deltas;
};

TEST_F(ScrollBarTest, TheWheelOverABarGoesToItsControl) {
  auto* viewer = Make<WheelPanel>(0, 0, 200, 200);
  auto* bar = new TScrollBar(form);
  bar->SetParent(viewer);
  bar->SetKind(TScrollBarKind::sbVertical);
  bar->SetBounds(180, 0, 16, 200);
  bar->SetParams(40, 0, 1000);
  QWidget* w = bar->Widget();
  QWheelEvent wheel(QPointF(5, 50), w->mapToGlobal(QPointF(5, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &wheel);
  EXPECT_EQ(viewer->deltas, (std::vector<int>{-120}));
  EXPECT_EQ(bar->Position(), 40);
  // A horizontal wheel is not the vertical one: it reaches no control.
  QWheelEvent sideways(QPointF(5, 50), w->mapToGlobal(QPointF(5, 50)), QPoint(), QPoint(120, 0), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &sideways);
  EXPECT_EQ(viewer->deltas, (std::vector<int>{-120}));
  EXPECT_EQ(bar->Position(), 40);
  EXPECT_EQ(w->contextMenuPolicy(), Qt::NoContextMenu);
}

}  // namespace
}  // namespace platform::ui
