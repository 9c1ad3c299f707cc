// The control layer's core: messages, deferred deletion, the exception
// guard, focus, tab order, keys, mouse, timers, painting and cursors.

#include <QElapsedTimer>
#include <QImage>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/gfx/colors.h"
#include "platform/gfx/font.h"
#include "platform/ui/control.h"
#include "platform/ui/tests/cursor_looks.h"
#include "platform/ui/timer.h"
#include "platform/ui/tests/ui_test_support.h"

namespace platform::ui {
namespace {

using testing::UiTest;

class Recorder : public TWinControl {
 public:
  using TWinControl::TWinControl;
  void WndProc(TMessage& m) override { messages.push_back(m.Msg); }
  std::vector<unsigned> messages;
};

class CoreTest : public UiTest {};

TEST_F(CoreTest, PostedMessagesReachLiveControlsAndAreDroppedForFreedOnes) {
  auto* live = new Recorder(form);
  live->SetParent(form);
  std::vector<unsigned> seenByGone;
  {
    Recorder gone(nullptr);
    gone.OnMessage = [&](TObject*, TMessage& m) { seenByGone.push_back(m.Msg); };
    gone.PostMessage(WM_USER + 103);
    live->PostMessage(WM_USER + 100, 1, 2);
  }  // the first target is freed before its message arrives
  live->PostMessage(WM_USER + 102);
  Pump();
  EXPECT_TRUE(seenByGone.empty());
  EXPECT_EQ(live->messages, (std::vector<unsigned>{WM_USER + 100, WM_USER + 102}));
}

// An object that frees itself from inside its own handler.
class SelfFreeing : public TObject {
 public:
  explicit SelfFreeing(bool* freed) : freed_(freed) {}
  ~SelfFreeing() override { *freed_ = true; }
  void Handler(std::unique_ptr<SelfFreeing> self) {
    Application().DeleteLater(std::move(self));
    // Still usable until the handler has returned.
    touched = !*freed_;
    Application().ProcessMessages();  // a nested loop does not free it either
    touchedAfterNestedLoop = !*freed_;
  }
  bool touched = false;
  bool touchedAfterNestedLoop = false;

 private:
  bool* freed_;
};

TEST_F(CoreTest, ObjectDeletedFromItsOwnHandlerIsFreedAfterTheHandlerReturns) {
  bool freed = false;
  auto owner = std::make_unique<SelfFreeing>(&freed);
  SelfFreeing* raw = owner.get();
  auto* target = new Recorder(form);
  bool touched = false, touchedNested = false, freedRightAfter = false;
  target->OnMessage = [&](TObject*, TMessage&) {};
  TTimer timer(nullptr);
  timer.SetInterval(1);
  timer.SetOnTimer([&](TObject*) {
    timer.SetEnabled(false);
    raw->Handler(std::move(owner));
    touched = raw->touched;
    touchedNested = raw->touchedAfterNestedLoop;
    freedRightAfter = freed;
  });
  testing::HandleMessagesUntil([&] { return freed; });
  EXPECT_TRUE(touched);
  EXPECT_TRUE(touchedNested);
  EXPECT_FALSE(freedRightAfter);
  EXPECT_TRUE(freed);
}

TEST_F(CoreTest, ExceptionInAHandlerShowsTheBoxAndTheLoopGoesOn) {
  Application().SetTitle(u"Обзор");
  auto* c = new TWinControl(form);
  c->SetParent(form);
  c->OnMessage = [](TObject*, TMessage& m) {
    if (m.Msg == WM_USER + 1) throw std::runtime_error("Can't locate file: a.htm");
    if (m.Msg == WM_USER + 2) throw std::runtime_error("\xCD\xE5\xF2 \xF4\xE0\xE9\xEB\xE0.");  // 1251
    if (m.Msg == WM_USER + 3) throw 42;
  };
  int after = 0;
  auto* d = new TWinControl(form);
  d->OnMessage = [&](TObject*, TMessage&) { ++after; };
  c->PostMessage(WM_USER + 1);
  c->PostMessage(WM_USER + 2);
  c->PostMessage(WM_USER + 3);
  d->PostMessage(WM_USER + 4);
  Pump();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, u"Can't locate file: a.htm.");
  EXPECT_EQ(boxes[0].caption, u"Обзор");
  EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONSTOP);
  EXPECT_EQ(boxes[1].text, u"Нет файла.");  // no second full stop
  EXPECT_FALSE(boxes[2].text.empty());
  EXPECT_EQ(after, 1);

  // The same guard holds for timers and for an exception handler of the
  // program's own.
  std::vector<std::string> seen;
  Application().OnException = [&](TObject*, const std::exception* e) { seen.push_back(e ? e->what() : "?"); };
  TTimer timer(nullptr);
  timer.SetInterval(1);
  int ticks = 0;
  timer.SetOnTimer([&](TObject*) {
    if (++ticks == 2) timer.SetEnabled(false);
    throw std::logic_error("tick");
  });
  testing::HandleMessagesUntil([&] { return ticks >= 2; });
  Application().OnException = nullptr;
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"tick", "tick"}));
}

TEST_F(CoreTest, AFailureWhileAnExceptionBoxIsOpenIsNotShownOnTopOfIt) {
  // The box lets messages through; a paint that fails again while it is
  // open must not stack boxes.
  SetMessageBoxHook([this](TWinControl*, const std::u16string& text, const std::u16string&, unsigned) {
    boxes.push_back(testing::Box{text, u"", 0});
    Application().Guard(nullptr, [] { throw std::runtime_error("again"); });
    return IDOK;
  });
  auto* p = new TCustomControl(form);
  p->SetParent(form);
  p->SetBounds(0, 0, 20, 20);
  p->OnPaint = [](TObject*, gfx::Canvas&) { throw std::runtime_error("paint"); };
  p->Repaint();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"paint.");
  p->Repaint();  // the next failure is shown again
  EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(CoreTest, FocusEnterAndExitIncludeDescendants) {
  std::vector<std::string> log;
  auto make = [&](TWinControl* parent, const std::string& name) {
    auto* c = new TWinControl(form);
    c->SetParent(parent);
    c->SetBounds(0, 0, 50, 20);
    c->SetTabStop(true);
    c->OnEnter = [&log, name](TObject*) { log.push_back("enter " + name); };
    c->OnExit = [&log, name](TObject*) { log.push_back("exit " + name); };
    return c;
  };
  TWinControl* box1 = make(form, "box1");
  TWinControl* a = make(box1, "a");
  TWinControl* b = make(box1, "b");
  TWinControl* box2 = make(form, "box2");
  TWinControl* c = make(box2, "c");
  a->SetFocus();
  EXPECT_EQ(log, (std::vector<std::string>{"enter box1", "enter a"}));
  log.clear();
  b->SetFocus();
  EXPECT_EQ(log, (std::vector<std::string>{"exit a", "enter b"}));
  log.clear();
  c->SetFocus();
  EXPECT_EQ(log, (std::vector<std::string>{"exit b", "exit box1", "enter box2", "enter c"}));
  EXPECT_TRUE(c->Focused());
  EXPECT_EQ(form->ActiveControl(), c);
  EXPECT_EQ(Screen().ActiveControl(), c);
}

// Enter events tell whether the focus came only because the window became
// active (the window system gives it to the first control, or back to the
// one that had it), or from the program or the user.
TEST_F(CoreTest, EnterEventsTellWhetherTheFocusCameWithTheWindow) {
  TCustomForm other(nullptr);
  other.SetBounds(300, 300, 100, 100);
  auto* elsewhere = new TWinControl(&other);
  elsewhere->SetParent(&other);
  elsewhere->SetTabStop(true);
  other.Show();
  Pump();
  elsewhere->SetFocus();
  Pump();
  std::vector<std::string> log;
  auto make = [&](int left, const std::string& name) {
    auto* c = new TWinControl(form);
    c->SetParent(form);
    c->SetBounds(left, 0, 40, 20);
    c->SetTabStop(true);
    c->OnEnter = [&log, name](TObject*) {
      log.push_back(name + (Screen().FocusCameWithWindow() ? " with the window" : ""));
    };
    return c;
  };
  TWinControl* a = make(0, "a");
  TWinControl* b = make(50, "b");
  auto activate = [](TCustomForm* f) {
    f->Widget()->activateWindow();
    QApplication::setActiveWindow(f->Widget());
    Pump();
  };
  activate(form);
  EXPECT_TRUE(a->Focused());
  b->SetFocus();
  QTest::mouseClick(a->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
  activate(&other);
  b->SetFocus();  // the program makes the window active for it
  EXPECT_EQ(log, (std::vector<std::string>{"a with the window", "b", "a", "b"}));
  EXPECT_FALSE(Screen().FocusCameWithWindow()) << "outside enter events";
}

TEST_F(CoreTest, TabKeyFollowsTheTabOrderAndReachesParkedControls) {
  auto make = [&](int left) {
    auto* c = new TWinControl(form);
    c->SetParent(form);
    c->SetBounds(left, 0, 1, 1);
    c->SetTabStop(true);
    return c;
  };
  TWinControl* first = make(0);
  TWinControl* parked = make(-4000);  // outside the form, still reachable
  TWinControl* last = make(10);
  auto* noStop = new TWinControl(form);
  noStop->SetParent(form);
  noStop->SetBounds(20, 0, 5, 5);
  last->SetTabOrder(0);  // now: last, first, parked, noStop
  EXPECT_EQ(last->TabOrder(), 0);
  EXPECT_EQ(first->TabOrder(), 1);
  last->SetFocus();
  QTest::keyClick(last->Widget(), Qt::Key_Tab);
  EXPECT_TRUE(first->Focused());
  QTest::keyClick(first->Widget(), Qt::Key_Tab);
  EXPECT_TRUE(parked->Focused());
  QTest::keyClick(parked->Widget(), Qt::Key_Tab);  // wraps, skipping noStop
  EXPECT_TRUE(last->Focused());
  QTest::keyClick(last->Widget(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_TRUE(parked->Focused());
  parked->SetVisible(false);
  EXPECT_FALSE(parked->CanFocus());
  EXPECT_EQ(form->FindNextControl(first, true, true), last);
}

class KeyControl : public TWinControl {
 public:
  using TWinControl::TWinControl;
  void KeyDown(std::uint16_t& key, TShiftState shift) override {
    if (key == vk::VK_SHIFT || key == vk::VK_MENU) return;  // the modifier keys themselves
    downs.emplace_back(key, shift);
    if (key == vk::VK_F5) key = 0;
  }
  void KeyPress(char16_t& key) override { presses.push_back(key); }
  std::vector<std::pair<std::uint16_t, TShiftState>> downs;
  std::u16string presses;
};

TEST_F(CoreTest, KeysArriveWithVirtualKeyCodesAndArrowsMoveTheFocusUnlessWanted) {
  auto* k = new KeyControl(form);
  k->SetParent(form);
  k->SetTabStop(true);
  k->WantArrows = true;
  auto* other = new TWinControl(form);
  other->SetParent(form);
  other->SetTabStop(true);
  k->SetFocus();
  QWidget* w = k->Widget();
  QTest::keyClick(w, Qt::Key_Down);
  QTest::keyClick(w, Qt::Key_PageDown, Qt::ShiftModifier);
  QTest::keyClick(w, Qt::Key_Home, Qt::AltModifier);
  QTest::keyClick(w, Qt::Key_A, Qt::NoModifier);
  QTest::keyClick(w, Qt::Key_Return);
  QTest::keyClick(w, Qt::Key_Period, Qt::KeypadModifier);
  QTest::keyClick(w, Qt::Key_F5);
  using P = std::pair<std::uint16_t, TShiftState>;
  EXPECT_EQ(k->downs, (std::vector<P>{{vk::VK_DOWN, 0},
                                      {vk::VK_NEXT, ssShift},
                                      {vk::VK_HOME, ssAlt},
                                      {'A', 0},
                                      {vk::VK_RETURN, 0},
                                      {vk::VK_DECIMAL, 0},
                                      {vk::VK_F5, 0}}));
  EXPECT_EQ(k->presses, std::u16string(u"a\r."));
  k->WantArrows = false;
  QTest::keyClick(w, Qt::Key_Right);
  EXPECT_TRUE(other->Focused());
}

class MouseControl : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    log.push_back("down " + std::to_string(static_cast<int>(b)) + " " + std::to_string(s) + " " +
                  std::to_string(x) + "," + std::to_string(y));
  }
  void MouseMove(TShiftState s, int x, int y) override {
    if (s & ssLeft) log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
  }
  void MouseUp(TMouseButton b, TShiftState, int x, int y) override {
    log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  }
  void Click() override { log.push_back("click"); }
  void DblClick() override { log.push_back("dblclick"); }
  std::vector<std::string> log;
};

TEST_F(CoreTest, MouseWithCaptureAndDoubleClickAsSecondPress) {
  auto* panel = new TCustomPanel(form);
  panel->SetParent(form);
  panel->SetBounds(5, 5, 200, 200);
  panel->SetBorderStyle(TBorderStyle::bsSingle);
  panel->Ctl3D = false;  // one-pixel border: client (0,0) is widget (1,1)
  auto* m = new MouseControl(form);
  m->SetParent(panel);
  m->SetBounds(10, 10, 50, 50);
  QWidget* w = m->Widget();
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
  QTest::mouseMove(w, QPoint(120, -30));  // outside: still ours while the button is held
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(120, -30));
  EXPECT_EQ(m->log, (std::vector<std::string>{"down 0 8 5,6", "move 120,-30", "up 120,-30"}));
  // A double click as the window system delivers it: press, release,
  // press and double-click event, release; the second press comes once,
  // with ssDouble. A third press is a plain one again.
  m->log.clear();
  auto send = [&](QEvent::Type type, quint64 time) {
    QMouseEvent e(type, QPointF(7, 8), w->mapToGlobal(QPointF(7, 8)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::ShiftModifier);
    e.setTimestamp(time);
    QApplication::sendEvent(w, &e);
  };
  send(QEvent::MouseButtonPress, 1000);
  send(QEvent::MouseButtonRelease, 1050);
  send(QEvent::MouseButtonPress, 1100);
  send(QEvent::MouseButtonDblClick, 1100);
  send(QEvent::MouseButtonRelease, 1150);
  send(QEvent::MouseButtonPress, 1200);
  EXPECT_EQ(m->log, (std::vector<std::string>{"down 0 9 7,8", "click", "up 7,8", "dblclick", "down 0 73 7,8",
                                              "click", "up 7,8", "down 0 9 7,8"}));
  // Qt's test double click (the double-click event alone) gives the same.
  m->log.clear();
  QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));
  ASSERT_FALSE(m->log.empty());
  EXPECT_EQ(m->log[m->log.size() - 1], "down 0 72 7,8");

  m->SetMouseCapture(true);
  EXPECT_TRUE(m->MouseCapture());
  m->SetMouseCapture(false);
  EXPECT_FALSE(m->MouseCapture());
  // Screen coordinates of the client origin count the parent's border.
  Point origin = m->ClientOrigin();
  Point panelOrigin = panel->ClientOrigin();
  EXPECT_EQ(origin.X - panelOrigin.X, 10);
  EXPECT_EQ(m->ScreenToClient(origin), (Point{0, 0}));
}

TEST_F(CoreTest, TimerIntervalChangeRestartsTheWait) {
  TTimer timer(nullptr);
  int ticks = 0;
  QElapsedTimer clock;
  qint64 tickAt = -1;
  timer.SetInterval(200);
  timer.SetOnTimer([&](TObject*) {
    ++ticks;
    tickAt = clock.elapsed();
    timer.SetEnabled(false);
  });
  EXPECT_TRUE(timer.Running());
  // 120 ms of the wait go by with no messages handled, so that however long
  // a busy machine takes, the timer cannot tick before its interval changes.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  clock.start();
  timer.SetInterval(300);  // the 200-ms wait starts over at 300
  testing::HandleMessagesUntil([&] { return ticks > 0; });
  EXPECT_EQ(ticks, 1);
  EXPECT_GE(tickAt, 290);
  EXPECT_FALSE(timer.Running());
  timer.SetEnabled(true);
  timer.SetOnTimer(nullptr);  // no handler: no timer
  EXPECT_FALSE(timer.Running());
  timer.SetOnTimer([](TObject*) {});
  timer.SetInterval(0);
  EXPECT_FALSE(timer.Running());
}

TEST_F(CoreTest, PanelPaintsBevelsAndItsOwnerPaintsThroughTheCanvas) {
  auto* outer = new TCustomPanel(form);
  outer->SetParent(form);
  outer->SetBounds(0, 0, 100, 80);
  outer->SetBevelOuter(TBevelCut::bvLowered);
  outer->SetBevelWidth(2);
  outer->SetColor(gfx::SystemColor(gfx::kColorBtnFace));
  auto* inner = new TCustomControl(form);
  inner->SetParent(outer);
  inner->SetAlign(TAlign::alClient);
  EXPECT_EQ(inner->BoundsRect(), (Rect{2, 2, 98, 78}));
  // The owner paints in client coordinates with a palette-relative colour.
  inner->OnPaint = [](TObject* sender, gfx::Canvas& canvas) {
    auto* c = static_cast<TCustomControl*>(sender);
    canvas.FillRect(c->ClientRect(), 0x02FFFFFF);
    canvas.FillRect(Rect{10, 10, 20, 20}, 0x020000FF);
  };
  QImage shot = outer->Widget()->grab().toImage();
  EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFF, 0x808080u);    // shadow above and left
  EXPECT_EQ(shot.pixel(99, 79) & 0xFFFFFF, 0xFFFFFFu);  // highlight below and right
  EXPECT_EQ(shot.pixel(1, 40) & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(shot.pixel(2 + 15, 2 + 15) & 0xFFFFFF, 0xFF0000u);  // red (0x0000FF in BGR)
  EXPECT_EQ(shot.pixel(2 + 30, 2 + 30) & 0xFFFFFF, 0xFFFFFFu);
  outer->SetBevelOuter(TBevelCut::bvNone);
  EXPECT_EQ(inner->BoundsRect(), (Rect{0, 0, 100, 80}));
}

TEST_F(CoreTest, UpdatePaintsOnlyWhatIsInvalidAndAtOnce) {
  auto* p = new TCustomControl(form);
  p->SetParent(form);
  p->SetBounds(20, 20, 100, 100);
  p->SetBorderStyle(TBorderStyle::bsSingle);  // client coordinates start inside the border
  std::vector<Rect> painted;
  p->OnPaint = [&](TObject*, gfx::Canvas& canvas) { painted.push_back(canvas.ClipRect()); };
  Pump();
  painted.clear();
  p->InvalidateRect(Rect{10, 10, 20, 30});
  EXPECT_TRUE(painted.empty());
  p->Update();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0], (Rect{10, 10, 20, 30}));
  painted.clear();
  p->Update();  // nothing invalid: nothing painted
  EXPECT_TRUE(painted.empty());
  p->ScrollBy(0, -10);
  p->Update();
  ASSERT_FALSE(painted.empty());
  Rect all = painted[0];
  EXPECT_EQ(all.Bottom, 98);  // the uncovered strip at the bottom is painted
}

TEST_F(CoreTest, MeasuringCanvasMatchesThePaintCanvas) {
  auto* p = new TCustomControl(form);
  p->SetParent(form);
  p->SetBounds(0, 0, 200, 50);
  gfx::Font f;
  f.Name = "Arial";
  f.Height = -13;
  p->SetFont(f);
  const std::u16string text = u"Каталог Wg";
  const gfx::Size measured = p->MeasureCanvas().TextExtent(text);
  gfx::Size painted;
  p->OnPaint = [&](TObject*, gfx::Canvas& canvas) { painted = canvas.TextExtent(text); };
  p->Repaint();
  EXPECT_GT(measured.Width, 0);
  EXPECT_EQ(measured, painted);
}

TEST_F(CoreTest, CursorTableAndTheScreenCursor) {
  CursorImage hand;
  hand.AndMask = gfx::Bitmap(32, 32, gfx::PixelFormat::Bit1);
  hand.XorMask = gfx::Bitmap(32, 32, gfx::PixelFormat::Bit1);
  hand.HotX = 13;
  hand.HotY = 9;
  EXPECT_FALSE(Screen().HasCursor(1));
  Screen().SetCursorImage(1, hand);
  EXPECT_TRUE(Screen().HasCursor(1));
  auto* c = new TCustomControl(form);
  c->SetParent(form);
  c->SetCursor(1);
  EXPECT_EQ(c->Widget()->cursor().hotSpot(), QPoint(13, 9));
  c->SetCursor(crHSplit);
  EXPECT_EQ(c->Widget()->cursor().shape(), Qt::SplitHCursor);

  Screen().SetCursor(crHourGlass);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  Screen().SetCursor(crHourGlass);
  Screen().SetCursor(crDefault);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A cursor's pixels show as its AND and XOR masks say: the screen where AND
// is white and XOR black, XOR's colour where AND is black, and the screen
// inverted where both are white.
TEST_F(CoreTest, ACursorShowsThePixelsItsMasksGive) {
  using testing::CursorLook;
  CursorImage image;
  image.AndMask = gfx::Bitmap(32, 32, gfx::PixelFormat::Bit1);
  image.XorMask = gfx::Bitmap(32, 32, gfx::PixelFormat::Bit1);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Quarters: left top screen, right top black, left bottom white, right bottom inverted.
      image.AndMask.SetPixel(x, y, (x < 16) == (y < 16) ? gfx::kWhite : gfx::kBlack);
      image.XorMask.SetPixel(x, y, y < 16 ? gfx::kBlack : gfx::kWhite);
    }
  image.HotX = 3;
  image.HotY = 4;
  Screen().SetCursorImage(9, image);
  auto* c = new TCustomControl(form);
  c->SetParent(form);
  c->SetCursor(9);
  const QCursor cursor = c->Widget()->cursor();
  const struct {
    int x, y;
    CursorLook look;
  } cases[] = {{2, 3, CursorLook::Screen},
               {20, 3, CursorLook::Black},
               {2, 30, CursorLook::White},
               {31, 31, CursorLook::Inverted}};
  for (const auto& k : cases) {
    EXPECT_EQ(testing::LookOf(image.AndMask, image.XorMask, k.x, k.y), k.look) << k.x << "," << k.y;
    EXPECT_EQ(testing::LookOf(cursor, k.x, k.y), k.look) << k.x << "," << k.y;
  }
}

// A cursor given by a function is drawn when a control first shows it, and
// once.
TEST_F(CoreTest, ACursorMadeWhenFirstShown) {
  int made = 0;
  Screen().SetCursorImage(7, [&made] {
    ++made;
    CursorImage pan;
    pan.AndMask = gfx::Bitmap(32, 32, gfx::PixelFormat::Bit1);
    pan.XorMask = gfx::Bitmap(32, 32, gfx::PixelFormat::Bit1);
    pan.HotX = 15;
    pan.HotY = 14;
    return pan;
  });
  EXPECT_TRUE(Screen().HasCursor(7));
  EXPECT_EQ(made, 0);
  const int imagesBefore = Screen().CursorImagesMade();
  auto* a = new TCustomControl(form);
  a->SetParent(form);
  a->SetCursor(7);
  EXPECT_EQ(a->Widget()->cursor().hotSpot(), QPoint(15, 14));
  auto* b = new TCustomControl(form);
  b->SetParent(form);
  b->SetCursor(7);
  EXPECT_EQ(b->Widget()->cursor().hotSpot(), QPoint(15, 14));
  EXPECT_EQ(made, 1);
  EXPECT_EQ(Screen().CursorImagesMade(), imagesBefore + 1);
}

TEST_F(CoreTest, AFormSizedFromOutsideAlignsItsControlsToTheNewSize) {
  auto* top = new TCustomPanel(form);
  top->SetParent(form);
  top->SetAlign(TAlign::alTop);
  top->SetHeight(30);
  auto* client = new TCustomPanel(form);
  client->SetParent(form);
  client->SetAlign(TAlign::alClient);
  int resized = 0;
  client->OnResize = [&](TObject*) { ++resized; };
  // The window manager (or the user) sizes the window, not the program.
  for (const auto& [w, h] : {std::pair{520, 380}, std::pair{250, 200}}) {
    form->Widget()->resize(w, h);
    Pump();
    EXPECT_EQ(form->Width(), w);
    EXPECT_EQ(form->Height(), h);
    EXPECT_EQ(top->BoundsRect(), (Rect{0, 0, w, 30}));
    EXPECT_EQ(client->BoundsRect(), (Rect{0, 30, w, h}));
    EXPECT_EQ(client->Widget()->size(), QSize(w, h - 30));
  }
  EXPECT_EQ(resized, 2);
}

// A window not yet shown has its controls aligned, and told their size,
// when its size is set, as the window system tells them: what they lay out
// then is at the size they show with. Showing the window tells them
// nothing more; each new size is told once.
TEST_F(CoreTest, AWindowNotYetShownTellsItsControlsTheirSizeAtOnce) {
  auto* window = new TCustomForm(nullptr);
  auto* client = new TCustomPanel(window);
  client->SetParent(window);
  client->SetAlign(TAlign::alClient);
  std::vector<int> widths;
  client->OnResize = [&](TObject*) { widths.push_back(client->Width()); };
  window->SetBounds(0, 0, 640, 480);
  EXPECT_EQ(widths, (std::vector<int>{640}));
  EXPECT_EQ(client->BoundsRect(), (Rect{0, 0, 640, 480}));
  window->SetBounds(0, 0, 640, 480);
  window->Show();
  Pump();
  EXPECT_EQ(widths, (std::vector<int>{640}));
  window->SetBounds(0, 0, 700, 480);
  Pump();
  EXPECT_EQ(widths, (std::vector<int>{640, 700}));
  delete window;
}

TEST_F(CoreTest, OwnerFreesItsComponentsAndControlPtrLetsGoWhenTheParentWentFirst) {
  auto* panel = new TCustomPanel(form);
  panel->SetParent(form);
  TControlPtr<TWinControl> child(new TWinControl(panel));
  child->SetParent(panel);
  TComponentRef<TWinControl> weak(child.get());
  EXPECT_TRUE(weak);
  delete panel;  // frees its child control and its owned components
  EXPECT_FALSE(weak);
  EXPECT_EQ(child.get(), nullptr);
  child.reset();  // nothing freed twice

  TComponent owner(nullptr);
  auto* a = new TWinControl(&owner);
  a->SetName("Panel1");
  auto* b = new TWinControl(&owner);
  EXPECT_THROW(b->SetName("panel1"), EComponentError);
  EXPECT_THROW(b->SetName("1abc"), EComponentError);
  EXPECT_THROW(b->SetName("a b"), EComponentError);
  b->SetName("Panel2");
  EXPECT_EQ(owner.ComponentCount(), 2);
}

// Controls freed with their parent, or alone while the parent lives, free
// their widgets where they stand: none is taken out of the window first.
// One freed alone leaves its parent's controls, and the rest align anew.
TEST_F(CoreTest, FreedControlsFreeTheirWidgetsInTheWindow) {
  auto* panel = new TCustomPanel(form);
  panel->SetParent(form);
  panel->SetBounds(0, 0, 200, 100);
  std::vector<TComponentRef<TWinControl>> children;
  for (int i = 0; i < 20; ++i) {
    auto* child = new TCustomPanel(form);
    child->SetParent(panel);
    (new TWinControl(form))->SetParent(child);
    children.emplace_back(child);
  }
  auto* top = new TWinControl(form);
  top->SetParent(panel);
  top->SetAlign(TAlign::alTop);
  top->SetBounds(0, 0, 200, 30);
  auto* rest = new TWinControl(form);
  rest->SetParent(panel);
  rest->SetAlign(TAlign::alClient);
  Pump();
  const int below = rest->Top();
  ASSERT_EQ(below, top->Top() + 30);
  testing::WindowLeaves leaves;
  delete top;
  EXPECT_EQ(rest->Top(), below - 30);
  EXPECT_EQ(panel->ControlCount(), 21);
  delete children[0].get();
  delete panel;
  EXPECT_EQ(leaves.Take(), 0);
  for (const auto& child : children) EXPECT_FALSE(child);
}

// A control hidden with the focus inside gives the focus up.
TEST_F(CoreTest, HiddenControlGivesUpTheFocus) {
  auto* box = new TWinControl(form);
  box->SetParent(form);
  auto* edit = new TWinControl(form);
  edit->SetParent(box);
  edit->SetTabStop(true);
  edit->SetFocus();
  Pump();
  ASSERT_TRUE(edit->Focused());
  box->Hide();
  EXPECT_FALSE(edit->Focused());
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

// A test program's first test may measure text before any control exists;
// the controls of later tests still come up (in a process of its own, so
// that nothing made the application before).
TEST(ApplicationTest, ControlsComeUpAfterTextWasMeasuredFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const gfx::TextMetrics metrics = gfx::GetFontMetrics(gfx::Font{});
        TWinControl control(nullptr);
        std::exit(metrics.Height > 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform::ui
