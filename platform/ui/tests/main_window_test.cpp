// The main-window pieces: actions whose shortcuts win over the focused
// control's keys, the tool bar with normal and hot images, the modeless
// find dialog and message boxes with an owner.

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "platform/gfx/colors.h"
#include "platform/ui/actions.h"
#include "platform/ui/find_dialog.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tests/ui_test_support.h"
#include "platform/ui/timer.h"
#include "platform/ui/tool_bar.h"

namespace platform::ui {
namespace {

using testing::UiTest;

// The tests drive controls with synthetic Qt events and direct calls, then check what the handlers
// recorded in local variables. Message boxes raised while the fixture's hook is in place end up in
// boxes, and answer sets their reply. The last test removes that hook and runs real event loops,
// so there a timer has to end each wait.
class MainWindowTest : public UiTest {};

TEST_F(MainWindowTest, ShortcutsOfActionsWinOverTheFocusedControlsKeys) {
  auto* list = new TActionList(form);
  std::vector<std::string> ran;
  // The name is captured by value because the handler runs long after this call has returned; ran
  // is shared, so it keeps the order in which the actions fired.
  auto action = [&](const std::string& name, TShortCut key) {
    auto* a = new TAction(form);
    a->SetActionList(list);
    a->ShortCut = key;
    a->OnExecute = [&ran, name](TObject*) { ran.push_back(name); };
    return a;
  };
  action("exit", 27);
  action("home", 0x8024);
  action("back", 0x8022);
  action("forward", 0x8021);
  action("refresh", 116);
  TAction* find = action("find", 0x4046);
  // A shortcut is the key code plus a modifier bit: Alt adds 0x8000 to 0x24 for Home, and Ctrl
  // adds 0x4000 to 0x46 for F.
  EXPECT_EQ(ShortCut(vk::VK_HOME, ssAlt), 0x8024);
  EXPECT_EQ(ShortCut('F', ssCtrl), 0x4046);

  auto* edit = new TEdit(form);
  edit->SetParent(form);
  std::vector<std::uint16_t> editKeys;
  // The handler only records the key and leaves it unchanged, so editKeys shows which presses got
  // past the actions.
  edit->OnKeyDown = [&](TObject*, std::uint16_t& key, TShiftState) { editKeys.push_back(key); };
  edit->SetFocus();
  QWidget* w = edit->Widget();
  QTest::keyClick(w, Qt::Key_Escape);
  QTest::keyClick(w, Qt::Key_Home, Qt::AltModifier);
  QTest::keyClick(w, Qt::Key_PageDown, Qt::AltModifier);
  QTest::keyClick(w, Qt::Key_PageUp, Qt::AltModifier);
  QTest::keyClick(w, Qt::Key_F5);
  QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
  QTest::keyClick(w, Qt::Key_Home);  // no shortcut: the edit's own key
  EXPECT_EQ(ran, (std::vector<std::string>{"exit", "home", "back", "forward", "refresh", "find"}));
  // Home was pressed twice, but Alt+Home went to its action, so only the plain press may be
  // counted here.
  EXPECT_EQ(std::count(editKeys.begin(), editKeys.end(), vk::VK_HOME), 1);
  EXPECT_EQ(std::count(editKeys.begin(), editKeys.end(), vk::VK_ESCAPE), 0);
  // Under a Russian layout Ctrl+F is the key of F's place, as on Windows.
  QKeyEvent russian(QEvent::KeyPress, 0x0410, Qt::ControlModifier, 33 + 8, 0, 0, QStringLiteral("\u0430"));
  // The event's key and text are Cyrillic and its native virtual key is 0, so the scan code 33 + 8
  // = 41 is what is left to tie it to F.
  QApplication::sendEvent(w, &russian);
  EXPECT_EQ(ran.back(), "find");
  // This brings ran back to six entries, so the size check below shows whether the disabled action
  // ran.
  ran.pop_back();
  // A disabled action leaves the key to the control.
  find->SetEnabled(false);
  QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(ran.size(), 6u);
  EXPECT_EQ(editKeys.back(), 'F');
}

// The coloured square sits inside a margin of 4 pixels, filled with the colour that AddMasked is
// later told to treat as transparent.
gfx::Bitmap Square(TColor colour) {
  gfx::Bitmap b(24, 24, gfx::PixelFormat::Bit24);
  gfx::Canvas& c = b.GetCanvas();
  c.FillRect(gfx::Rect{0, 0, 24, 24}, gfx::MakeColor(255, 0, 255));  // transparent
  c.FillRect(gfx::Rect{4, 4, 20, 20}, colour);
  return b;
}

TEST_F(MainWindowTest, ToolBarWithNormalAndHotImagesRunsItsActions) {
  auto* normal = new TImageList(form);
  auto* hot = new TImageList(form);
  normal->Width = normal->Height = hot->Width = hot->Height = 24;
  // Both lists get two images in the same order, because one ImageIndex, 0 or 1 here, picks from
  // either list.
  for (int i = 0; i < 2; ++i) {
    normal->AddMasked(Square(gfx::MakeColor(0, 0, 128)), gfx::MakeColor(255, 0, 255));
    hot->AddMasked(Square(gfx::MakeColor(0, 128, 255)), gfx::MakeColor(255, 0, 255));
  }
  auto* bar = new TToolBar(form);
  bar->SetParent(form);
  bar->Images = normal;
  bar->HotImages = hot;
  bar->SetButtonSize(32, 32);
  bar->SetEdgeBottom(true);
  auto* list = new TActionList(form);
  int homes = 0;
  auto* home = new TAction(form);
  home->SetActionList(list);
  home->Caption = u"Начало";
  home->Hint = u"Возвратиться к начальной странице";
  home->ImageIndex = 0;
  home->OnExecute = [&](TObject*) { ++homes; };
  auto button = [&](TAction* a, TToolButtonStyle style) {
    auto* b = new TToolButton(form);
    b->SetStyle(style);
    // Only a separator gets its own width. A plain button takes 32 from the bar, so the three lie
    // at 0 to 32, 32 to 40 and 40 to 72.
    if (style != TToolButtonStyle::tbsButton) b->SetWidth(8);
    b->SetParent(bar);
    if (a) b->SetAction(a);
    return b;
  };
  TToolButton* bHome = button(home, TToolButtonStyle::tbsButton);
  TToolButton* bSep = button(nullptr, TToolButtonStyle::tbsSeparator);
  TToolButton* bOther = button(nullptr, TToolButtonStyle::tbsButton);
  bOther->ImageIndex = 1;
  // 32 for the buttons plus 2 for the bottom edge, whose two rows are checked at the end of the
  // test.
  EXPECT_EQ(bar->Height(), 34);
  EXPECT_EQ(bar->Width(), form->ClientWidth());
  EXPECT_EQ(bHome->BoundsRect(), (Rect{0, 0, 32, 32}));
  EXPECT_EQ(bSep->BoundsRect(), (Rect{32, 0, 40, 32}));
  EXPECT_EQ(bOther->BoundsRect(), (Rect{40, 0, 72, 32}));
  // Nothing set the caption or the tool tip on the button itself; both come from the action's
  // Caption and Hint.
  EXPECT_EQ(bHome->Caption(), u"Начало");
  EXPECT_EQ(bHome->Widget()->toolTip(), QStringLiteral("Возвратиться к начальной странице"));

  // A control aligned to the client area goes below the bar.
  auto* client = new TCustomPanel(form);
  client->SetParent(form);
  client->SetAlign(TAlign::alClient);
  EXPECT_EQ(client->Top(), 34);

  // Grabbing renders the button afresh. Pixel 16,16 falls in the coloured square for any image
  // offset from 0 to 12, and the mask drops the alpha byte.
  auto centre = [](TToolButton* b) { return b->Widget()->grab().toImage().pixel(16, 16) & 0xFFFFFF; };
  EXPECT_EQ(centre(bHome), 0x000080u);  // normal image (RGB)
  QTest::mouseMove(bHome->Widget(), QPoint(16, 16));
  QMouseEvent move(QEvent::MouseMove, QPointF(16, 16), bHome->Widget()->mapToGlobal(QPointF(16, 16)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  // sendEvent delivers the move before it returns, so Hot can be checked at once without running
  // the event loop.
  QApplication::sendEvent(bHome->Widget(), &move);
  EXPECT_TRUE(bHome->Hot());
  EXPECT_EQ(centre(bHome), 0x0080FFu);  // hot image
  QTest::mouseClick(bHome->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(16, 16));
  EXPECT_EQ(homes, 1);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(bHome->Widget(), &leave);
  EXPECT_FALSE(bHome->Hot());
  // Separators and the edge.
  QImage shot = bar->Widget()->grab().toImage();
  EXPECT_EQ(shot.pixel(10, 32) & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(shot.pixel(10, 33) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(MainWindowTest, ModelessFindDialogRaisesFindWithItsOptions) {
  TFindDialog dialog(form);
  std::vector<std::pair<std::u16string, TFindOptions>> finds;
  // Text and options are copied at each find, since the test changes the options between the two
  // finds.
  dialog.OnFind = [&](TObject* sender) {
    auto* d = static_cast<TFindDialog*>(sender);
    finds.emplace_back(d->FindText(), d->Options());
  };
  EXPECT_EQ(dialog.Options(), frDown);
  EXPECT_TRUE(dialog.Execute());  // returns at once: the dialog stays open
  EXPECT_TRUE(dialog.Visible());
  auto* dlg = form->Widget()->findChild<QDialog*>();
  ASSERT_NE(dlg, nullptr);
  auto* text = dlg->findChild<QLineEdit*>();
  QTest::keyClicks(text, "zzz");
  QTest::keyClick(text, Qt::Key_Return);  // Find Next is the default button
  // SetOptions replaces the whole set, so frDown is gone from the second find. frFindNext is not
  // set here, yet both finds report it.
  dialog.SetOptions(frMatchCase | frWholeWord);  // up, match case, whole word
  dialog.FindNext();
  ASSERT_EQ(finds.size(), 2u);
  EXPECT_EQ(finds[0].first, u"zzz");
  EXPECT_EQ(finds[0].second, frDown | frFindNext);
  EXPECT_EQ(finds[1].second, frMatchCase | frWholeWord | frFindNext);
  EXPECT_TRUE(dialog.Visible());
  dialog.CloseDialog();
  EXPECT_FALSE(dialog.Visible());
  // Closing only hides the dialog: the text survives, and the same dlg shows the new text after
  // the next Execute.
  EXPECT_EQ(dialog.FindText(), u"zzz");
  dialog.SetFindText(u"каталог");
  dialog.Execute();
  EXPECT_EQ(dlg->findChild<QLineEdit*>()->text(), QStringLiteral("каталог"));

  // An exception out of the find handler is shown and the dialog goes on.
  dialog.OnFind = [](TObject*) { throw std::runtime_error("boom"); };
  // The exception must not leave FindNext, or the test would end here. Its text "boom" reaches the
  // box with a full stop added.
  dialog.FindNext();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"boom.");
  EXPECT_TRUE(dialog.Visible());
}

TEST_F(MainWindowTest, MessageBoxesWithAnOwnerAndFormsThatEndTheLoop) {
  // The narrow strings are Windows-1251 bytes, for example D2 for "Т", and must arrive in the box
  // as UTF-16.
  EXPECT_EQ(MessageBoxA(form, "\xD2\xE5\xEA\xF1\xF2 \"zzz\" \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED.", "\xCE\xE1\xE7\xEE\xF0",
                        MB_OK),
            IDOK);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Текст \"zzz\" не найден.");
  EXPECT_EQ(boxes[0].caption, u"Обзор");
  answer = IDYES;
  EXPECT_EQ(MessageBox(form, u"?", u"Error report", MB_YESNO | MB_ICONERROR | MB_TOPMOST), IDYES);

  // A real box goes with its owner when the owner is freed while it is open.
  SetMessageBoxHook(nullptr);
  // The form has no owner, so the timer's delete below is the only one.
  auto* owner = new TCustomForm(nullptr);
  owner->Show();
  TTimer killer(nullptr);
  killer.SetInterval(50);
  killer.SetOnTimer([&](TObject*) {
    // The timer is stopped before the delete, because a second tick would delete the form again.
    killer.SetEnabled(false);
    delete owner;
  });
  // The timer fires inside the box's own loop. Nobody presses a button, so IDNO is the result of
  // losing the owner.
  EXPECT_EQ(MessageBox(owner, u"text", u"caption", MB_YESNO), IDNO);

  auto* main = new TCustomForm(nullptr);
  main->MainForm = true;
  main->SetCaption(u"Обзор");
  main->Show();
  EXPECT_EQ(main->Widget()->windowTitle(), QStringLiteral("Обзор"));
  TTimer closer(nullptr);
  closer.SetInterval(20);
  closer.SetOnTimer([&](TObject*) {
    closer.SetEnabled(false);
    main->Close();
  });
  // Run returns only because the timer closes the main form from within the loop; without that
  // tick the test would hang.
  EXPECT_EQ(Application().Run(), 0);
  EXPECT_FALSE(main->Visible());
  // Close hides the form but does not free it, so Visible can still be asked above and the delete
  // belongs here.
  delete main;
}

}  // namespace
}  // namespace platform::ui
