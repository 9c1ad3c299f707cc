/*
 * Drives the window layer through its public functions and through synthetic Qt events, then
 * checks which messages reach a window. Most tests share a fixture that creates a fresh recording
 * window, and they look at results in two places: the list of messages the window has handled, and
 * the queue, where posted messages wait until something takes them out. Because that queue
 * outlives a single test, it is emptied before and after each fixture test and at points within
 * them. Hooks for exceptions and message boxes are also shared state and are reset after each
 * fixture test. The bitmap test needs no window and works on bytes in memory.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <climits>
#include <thread>
#include <vector>

#include "platform/win/app.h"
#include "platform/win/controls.h"
#include "platform/win/dialogs.h"
#include "platform/win/gdi.h"
#include "platform/win/internal.h"
#include "platform/win/resources.h"
#include "platform/win/window.h"

using namespace platform::win;

namespace {

CCommonControls* g_controls = nullptr;

class LayerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { g_controls = new CCommonControls; }
  void TearDown() override {
    delete g_controls;
    g_controls = nullptr;
  }
};
// Registered during static initialisation, before the tests start, so that SetUp runs ahead of the
// first one. GoogleTest takes ownership of the environment and deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new LayerEnvironment);

// Discards the messages without dispatching them, so no window gets to handle them.
void Drain() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// Takes every queued message for hWnd (others are dispatched).
std::vector<MSG> Queued(HWND hWnd) {
  std::vector<MSG> out;
  MSG m;
  // The window filter is null, so this empties the whole queue, and the next call returns only
  // what was posted in between.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.hwnd == hWnd) out.push_back(m);
  }
  return out;
}

// Notes each message before anything else, so one that throws is counted too. It claims messages
// from WM_USER up as handled and returns false for the rest, which leaves those to default
// handling.
class Recorder : public CWindowBase {
 public:
  std::vector<UINT> seen;
  UINT throwOn = 0;
  bool ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT& result, DWORD) override {
    seen.push_back(msg);
    if (throwOn != 0 && msg == throwOn) throw std::runtime_error("handler failed");
    result = 0;
    return msg >= WM_USER;
  }
  int Count(UINT msg) const { return static_cast<int>(std::count(seen.begin(), seen.end(), msg)); }
};

class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Leftovers of an earlier test must go before the window exists, or they would mix with its
    // own messages.
    Drain();
    RECT r{0, 0, 300, 200};
    ASSERT_TRUE(window.Create(WindowClass{"Recorder"}, nullptr, &r, u"Test", 0, 0));
  }
  void TearDown() override {
    // The handlers set by tests capture locals of the test body by reference and must not outlive
    // it.
    SetDispatchExceptionHandler(nullptr);
    SetMessageBoxHook(nullptr);
    Drain();
  }
  Recorder window;
};

}  // namespace

// No message loop has run yet, so both messages must have come from within Create itself. Style 0
// takes nothing off for scroll bars, hence a client area of the full 300 x 200.
TEST_F(LayerTest, CreateSendsCreateThenSize) {
  ASSERT_GE(window.seen.size(), 2u);
  EXPECT_EQ(window.seen[0], WM_CREATE);
  EXPECT_EQ(window.seen[1], WM_SIZE);
  RECT c;
  GetClientRect(window.m_hWnd, &c);
  EXPECT_EQ(c.Width(), 300);
  EXPECT_EQ(c.Height(), 200);
}

TEST_F(LayerTest, PostsFromAnotherThreadArriveInOrderAndUniquePostsCoalesce) {
  std::thread poster([&] {
    for (int i = 0; i < 500; ++i) PostMessage(window.m_hWnd, WM_USER + 1, static_cast<WPARAM>(i), 0);
    // Equal unique posts merge only while one is still waiting. How many get through depends on
    // how fast the main thread reads, so the test accepts 1 to 50.
    for (int i = 0; i < 50; ++i) PostUniqueMessage(window.m_hWnd, WM_USER + 2, 7, 0);
    // Posted last: GetMessage returns 0 for it and ends the loop below, by which time all earlier
    // posts have been read.
    PostQuitMessage(3);
  });
  std::vector<WPARAM> got;
  int unique = 0;
  MSG m;
  int r;
  while ((r = GetMessage(&m, nullptr, 0, 0)) != 0) {
    ASSERT_EQ(r, 1);
    if (m.message == WM_USER + 1) got.push_back(m.wParam);
    if (m.message == WM_USER + 2) ++unique;
  }
  poster.join();
  // m still holds the quit message, whose wParam is the exit code.
  EXPECT_EQ(m.wParam, 3u);
  ASSERT_EQ(got.size(), 500u);
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], i);
  EXPECT_GE(unique, 1);
  EXPECT_LE(unique, 50);
  // A handle that names no window gives -1 at once instead of waiting for a message.
  EXPECT_EQ(GetMessage(&m, reinterpret_cast<HWND>(1), 0, 0), -1);
}

TEST_F(LayerTest, MessagesForADestroyedWindowAreDropped) {
  PostMessage(window.m_hWnd, WM_USER + 5);
  // DestroyWindow clears m_hWnd, so the handle is kept for the checks that follow.
  HWND gone = window.m_hWnd;
  EXPECT_TRUE(window.DestroyWindow());
  EXPECT_EQ(window.m_hWnd, nullptr);
  EXPECT_EQ(window.Count(WM_DESTROY), 1);
  EXPECT_EQ(window.Count(WM_NCDESTROY), 1);
  MSG m;
  // The message outlives its window in the queue; it is DispatchMessage that drops it, returning
  // 0.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, gone);
  EXPECT_EQ(DispatchMessage(&m), 0);
  EXPECT_EQ(window.Count(WM_USER + 5), 0);
  EXPECT_EQ(SendMessage(gone, WM_USER + 5), 0);
}

TEST_F(LayerTest, ExceptionsStopAtTheDispatchBoundary) {
  window.throwOn = WM_USER + 3;
  std::vector<std::string> reported;
  SetDispatchExceptionHandler([&](HWND h, const std::exception* e) {
    EXPECT_EQ(h, window.m_hWnd);
    reported.push_back(e ? e->what() : "?");
  });
  PostMessage(window.m_hWnd, WM_USER + 3);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  // Both ways into a window procedure stop the exception and return 0. Each reports it once, hence
  // two equal entries in the list.
  EXPECT_EQ(DispatchMessage(&m), 0);
  EXPECT_EQ(SendMessage(window.m_hWnd, WM_USER + 3), 0);
  EXPECT_EQ(reported, (std::vector<std::string>{"handler failed", "handler failed"}));

  // Without a handler the failure shows in an "Error" box.
  SetDispatchExceptionHandler(nullptr);
  std::vector<std::u16string> boxes;
  // The hook takes the place of the real box, which would otherwise wait for a user.
  SetMessageBoxHook([&](HWND, const std::u16string& text, const std::u16string& caption, UINT) {
    boxes.push_back(caption + u": " + text);
    return IDOK;
  });
  SendMessage(window.m_hWnd, WM_USER + 3);
  EXPECT_EQ(boxes, (std::vector<std::u16string>{u"Error: handler failed"}));
}

TEST_F(LayerTest, AcceleratorsNeedExactlyTheirModifiers) {
  // The three entries are Ctrl+O, Alt+Return and plain Space. Registrations last for the whole
  // process, so id 78 below must not be used by another test.
  RegisterAcceleratorResource(77, {{FVIRTKEY | FCONTROL, 'O', 1001}, {FVIRTKEY | FALT, VK_RETURN, 1002},
                                   {FVIRTKEY, VK_SPACE, 1003}});
  HACCEL table = LoadAccelerators(77);
  ASSERT_TRUE(table);
  struct Case {
    UINT msg;
    UINT key;
    DWORD state;
    bool consumed;
  };
  const Case cases[] = {{WM_KEYDOWN, 'O', MK_CONTROL, true},   {WM_KEYDOWN, 'O', 0, false},
                        {WM_KEYDOWN, 'O', MK_CONTROL | MK_SHIFT, false}, {WM_SYSKEYDOWN, VK_RETURN, MK_ALT, true},
                        {WM_KEYDOWN, VK_RETURN, 0, false},     {WM_KEYDOWN, VK_SPACE, 0, true},
                        {WM_KEYUP, VK_SPACE, 0, false},        {WM_CHAR, VK_SPACE, 0, false}};
  for (const Case& c : cases) {
    MSG m;
    m.hwnd = window.m_hWnd;
    m.message = c.msg;
    m.wParam = c.key;
    m.keyState = c.state;
    EXPECT_EQ(TranslateAccelerator(window.m_hWnd, table, &m), c.consumed) << c.key << " " << c.state;
  }
  // Three of the eight cases are consumed: Ctrl+O, Alt+Return and Space. Each sends one WM_COMMAND
  // straight to the window, so no loop is needed before counting.
  EXPECT_EQ(window.Count(WM_COMMAND), 3);
  EXPECT_EQ(LoadAccelerators(78), nullptr);
}

TEST_F(LayerTest, ScrollBarsHideWhenThePageCoversTheRange) {
  SCROLLINFO info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMax = 999;
  info.nPage = 200;
  info.nPos = 5000;  // clamped to the last page
  int sizes = window.Count(WM_SIZE);
  // The last position that still fills a page is nMax - nPage + 1 = 999 - 200 + 1 = 800, so 5000
  // is cut to that.
  EXPECT_EQ(SetScrollInfo(window.m_hWnd, SB_VERT, &info, true), 800);
  EXPECT_TRUE(GetWindowLong(window.m_hWnd, GWL_STYLE) & static_cast<LONG>(WS_VSCROLL));
  RECT c;
  GetClientRect(window.m_hWnd, &c);
  EXPECT_EQ(c.Width(), 300 - GetSystemMetrics(SM_CXVSCROLL));
  // The bar takes its width from the client area, which the window learns through exactly one more
  // WM_SIZE.
  EXPECT_EQ(window.Count(WM_SIZE), sizes + 1);
  // A page of 1000 covers 0 to 999. The bar goes, the width returns to 300, and the last position
  // becomes 999 - 1000 + 1 = 0, although info still asks for 5000.
  info.nPage = 1000;
  SetScrollInfo(window.m_hWnd, SB_VERT, &info, true);
  EXPECT_FALSE(GetWindowLong(window.m_hWnd, GWL_STYLE) & static_cast<LONG>(WS_VSCROLL));
  GetClientRect(window.m_hWnd, &c);
  EXPECT_EQ(c.Width(), 300);
  SCROLLINFO back;
  back.fMask = SIF_ALL;
  GetScrollInfo(window.m_hWnd, SB_VERT, &back);
  EXPECT_EQ(back.nPos, 0);
  EXPECT_EQ(back.nMax, 999);
}

TEST_F(LayerTest, InputBecomesQueuedMessages) {
  ShowWindow(window.m_hWnd, SW_SHOW);
  QWidget* client = ClientOf(window.m_hWnd);
  ASSERT_TRUE(client);
  // Showing the window may queue messages of its own, which must not count as input.
  Drain();
  // A double click as the windowing system delivers it: the second press comes as a double click.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, QPointF(10, 20), client->mapToGlobal(QPointF(10, 20)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(client, &e);
  }
  QTest::keyClick(client, Qt::Key_Period);
  QTest::keyClick(client, Qt::Key_Period, Qt::KeypadModifier);
  QTest::keyClick(client, Qt::Key_Return, Qt::AltModifier);
  QTest::keyClick(client, Qt::Key_F12);
  std::vector<MSG> got = Queued(window.m_hWnd);
  std::vector<std::pair<UINT, WPARAM>> downs;
  for (const MSG& m : got) {
    if (m.message == WM_LBUTTONDOWN) {
      EXPECT_EQ(m.lParam, MAKELPARAM(10, 20));
      // Only the order of the presses matters here, so wParam is replaced by 0.
      downs.emplace_back(m.message, 0);
    }
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) downs.emplace_back(m.message, m.wParam);
    if (m.message == WM_SYSKEYDOWN) {
      // The same bit and key state from which TranslateAccelerator recognises Alt.
      EXPECT_TRUE(m.lParam & (1 << 29));
      EXPECT_TRUE(m.keyState & MK_ALT);
    }
  }
  // The double click counts as a second plain press. The keypad modifier turns the period into
  // VK_DECIMAL, and QTest presses Alt itself before Return, which gives the extra VK_MENU.
  std::vector<std::pair<UINT, WPARAM>> expected = {{WM_LBUTTONDOWN, 0},         {WM_LBUTTONDOWN, 0},
                                                   {WM_KEYDOWN, VK_OEM_PERIOD}, {WM_KEYDOWN, VK_DECIMAL},
                                                   {WM_SYSKEYDOWN, VK_MENU},    {WM_SYSKEYDOWN, VK_RETURN},
                                                   {WM_KEYDOWN, VK_F12}};
  EXPECT_EQ(downs, expected);
}

// The wheel posts the vertical turn as WM_MOUSEWHEEL; a horizontal wheel
// or a sideways swipe comes as WM_MOUSEHWHEEL, never as the vertical one.
TEST_F(LayerTest, WheelsKeepTheirDirection) {
  ShowWindow(window.m_hWnd, SW_SHOW);
  QWidget* client = ClientOf(window.m_hWnd);
  ASSERT_TRUE(client);
  const struct {
    QPoint turn;
    UINT message;  // 0: nothing posted
    int delta;
  } cases[] = {{{0, -120}, WM_MOUSEWHEEL, -120},   {{0, 240}, WM_MOUSEWHEEL, 240},
               {{120, 0}, WM_MOUSEHWHEEL, 120},    {{-360, 0}, WM_MOUSEHWHEEL, -360},
               {{40, -120}, WM_MOUSEWHEEL, -120},  {{0, 0}, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.turn.x() << "," << c.turn.y());
    // Each case must see only its own wheel message.
    Drain();
    QWheelEvent wheel(QPointF(50, 50), client->mapToGlobal(QPointF(50, 50)), QPoint(), c.turn, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(client, &wheel);
    std::vector<std::pair<UINT, int>> wheels;
    for (const MSG& m : Queued(window.m_hWnd))
      if (m.message == WM_MOUSEWHEEL || m.message == WM_MOUSEHWHEEL)
        wheels.emplace_back(m.message, GET_WHEEL_DELTA_WPARAM(m.wParam));
    const std::vector<std::pair<UINT, int>> expected =
        c.message ? std::vector<std::pair<UINT, int>>{{c.message, c.delta}} : std::vector<std::pair<UINT, int>>{};
    EXPECT_EQ(wheels, expected);
  }
}

// A child window that holds the focus, or whose parent does, gives it to
// its top-level window when it is disabled or hidden: the window hears
// WM_SETFOCUS and has the keyboard. Without the focus nothing moves.
TEST_F(LayerTest, ADisabledOrHiddenFocusGoesToTheTopLevelWindow) {
  ShowWindow(window.m_hWnd, SW_SHOW);
  const struct {
    const char* title;
    bool hide, parentLoses, focused;
  } cases[] = {{"disabled", false, false, true},
               {"hidden", true, false, true},
               {"parent hidden", true, true, true},
               {"parent disabled", false, true, true},
               {"without the focus", false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    HWND bar = CreateWindowEx(0, TOOLBARCLASSNAME, u"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 40, window.m_hWnd, 7);
    // The slider sits in the bar and the bar in the window, so the two parent cases take away the
    // bar while the focus is two levels below the top.
    HWND slider = CreateWindowEx(0, TRACKBAR_CLASS, u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 30, bar, 8);
    ASSERT_TRUE(bar && slider);
    SetFocus(c.focused ? slider : window.m_hWnd);
    ASSERT_EQ(GetFocus(), c.focused ? slider : window.m_hWnd);
    // SetFocus above may itself have sent WM_SETFOCUS to the window; only what follows the loss is
    // counted.
    window.seen.clear();
    HWND loses = c.parentLoses ? bar : slider;
    if (c.hide)
      ShowWindow(loses, SW_HIDE);
    else
      EnableWindow(loses, false);
    EXPECT_EQ(GetFocus(), window.m_hWnd);
    // In the last case the window already has the focus, so disabling the slider must not send it
    // a second WM_SETFOCUS.
    EXPECT_EQ(window.Count(WM_SETFOCUS), c.focused ? 1 : 0);
    // The next case starts with new controls that are enabled and visible.
    DestroyWindow(bar);
  }
}

TEST_F(LayerTest, TrackBarSendsEndOfTrackingAfterEveryInteraction) {
  ShowWindow(window.m_hWnd, SW_SHOW);
  HWND bar = CreateWindowEx(0, TRACKBAR_CLASS, u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 30, window.m_hWnd, 5);
  ASSERT_TRUE(bar);
  // The value 2^40 does not fit an int, and the control must clamp it to INT_MAX rather than cut
  // off the high bits.
  SendMessage(bar, TBM_SETRANGEMAX, 0, static_cast<LPARAM>(INT64_C(1) << 40));
  EXPECT_EQ(SendMessage(bar, TBM_GETRANGEMAX), INT_MAX);
  SendMessage(bar, TBM_SETRANGEMAX, 0, 1000);
  SendMessage(bar, TBM_SETPAGESIZE, 0, 100);
  Drain();
  SendMessage(bar, TBM_SETPOS, 1, 500);
  EXPECT_EQ(SendMessage(bar, TBM_GETPOS), 500);
  EXPECT_TRUE(Queued(window.m_hWnd).empty());  // set from code: no notification

  // QTest and sendEvent need the Qt widget behind the handle, so that the input takes the same
  // path as a user's.
  auto* slider = qobject_cast<QSlider*>(ClientOf(bar));
  ASSERT_TRUE(slider);
  // Returns the notification codes since the last call, because Queued empties the queue. The low
  // word of wParam is the code, and lParam names the control that sent it.
  auto codes = [&] {
    std::vector<int> out;
    for (const MSG& m : Queued(window.m_hWnd)) {
      if (m.message == WM_HSCROLL) {
        EXPECT_EQ(reinterpret_cast<HWND>(m.lParam), bar);
        out.push_back(LOWORD(m.wParam));
      }
    }
    return out;
  };
  QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_EQ(codes(), (std::vector<int>{TB_LINEDOWN, TB_ENDTRACK}));
  QTest::keyClick(slider, Qt::Key_Left);
  EXPECT_EQ(codes(), (std::vector<int>{TB_LINEUP, TB_ENDTRACK}));
  // At x = 195 of 200 the click lands far right of the thumb, which stands half way at 500 of
  // 1000. Whether that pages or jumps depends on the Qt style, so only the closing code is
  // checked.
  QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(195, 15));
  std::vector<int> click = codes();
  ASSERT_FALSE(click.empty());
  EXPECT_EQ(click.back(), TB_ENDTRACK);
  QWheelEvent wheel(QPointF(50, 15), QPointF(50, 15), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(slider, &wheel);
  std::vector<int> wheeled = codes();
  ASSERT_FALSE(wheeled.empty());
  EXPECT_EQ(wheeled.back(), TB_ENDTRACK);
}

TEST_F(LayerTest, ModalLoopsDispatchPostedMessages) {
  PostMessage(window.m_hWnd, WM_USER + 8);
  {
    ModalScope modal;
    EXPECT_TRUE(InModalLoop());
    // No GetMessage loop runs here. Within the scope, Qt's own event processing has to deliver
    // what was posted before it.
    QCoreApplication::processEvents();
  }
  EXPECT_FALSE(InModalLoop());
  EXPECT_EQ(window.Count(WM_USER + 8), 1);

  // An open menu counts as a modal loop too (the idle phase waits for it).
  RegisterMenuResource(91, {{0, u"Menu", {{7, u"Item", {}}}}});
  HMENU menu = LoadMenu(91);
  QMenu* popup = BuildQMenu(GetSubMenu(menu, 0), window.m_hWnd, nullptr);
  // popup() returns at once, unlike exec(), so the state can be checked while the menu is open. No
  // ModalScope is created here, yet InModalLoop must be true.
  popup->popup(QPoint(10, 10));
  EXPECT_TRUE(InModalLoop());
  EXPECT_EQ(window.Count(WM_INITMENUPOPUP), 1);
  popup->close();
  // The Qt menu goes first, since its aboutToShow handler holds a pointer into the menu that
  // DestroyMenu frees.
  delete popup;
  DestroyMenu(menu);
  EXPECT_FALSE(InModalLoop());
}

TEST_F(LayerTest, OwnerDestroyedWhileItsBoxOrDialogIsOpen) {
  // A message dispatched by the modal loop destroys the owner of the open box
  // or dialog: the box goes with its owner, and nothing is freed twice.
  struct Destroyer : CWindowBase {
    HWND victim = nullptr;
    bool ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT&, DWORD) override {
      // The full name is needed because the member DestroyWindow of CWindowBase would hide the
      // free function.
      if (msg == WM_USER + 7) platform::win::DestroyWindow(victim);
      return false;
    }
  } destroyer;
  RECT r{0, 0, 10, 10};
  ASSERT_TRUE(destroyer.Create(WindowClass{"Destroyer"}, nullptr, &r, u"", 0, 0));
  // Should the box stay open, it is closed after a while instead of hanging.
  QTimer safety;
  QObject::connect(&safety, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  safety.start(3000);
  // The first round opens a message box, the second a file dialog, each with an owner of its own.
  for (int round = 0; round < 2; ++round) {
    Recorder owner;
    ASSERT_TRUE(owner.Create(WindowClass{"Owner"}, nullptr, &r, u"", WS_VISIBLE, 0));
    destroyer.victim = owner.m_hWnd;
    // Queued before the box opens, so that the modal loop of the box is what dispatches it.
    PostMessage(destroyer.m_hWnd, WM_USER + 7);
    if (round == 0) {
      MessageBox(owner.m_hWnd, u"text", u"caption", MB_ICONERROR);
    } else {
      OPENFILENAME ofn;
      ofn.hwndOwner = owner.m_hWnd;
      EXPECT_FALSE(GetOpenFileName(&ofn));
    }
    EXPECT_FALSE(IsWindow(destroyer.victim));
    // Runs the deletions that Qt has put off, so that an object freed twice would show within this
    // round.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(Bitmaps, BadDibDataIsRefused) {
  // An 8-bit BMP of 4 x 2 with a 2-colour table.
  std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 8, 0);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = 4;
  h.biHeight = 2;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biClrUsed = 2;
  std::memcpy(info.data(), &h, sizeof h);
  // A colour entry is four bytes in the order blue, green, red, reserved. Entry 1 starts 4 bytes
  // after the header, and its red byte is 2 further on.
  info[sizeof h + 4 + 2] = 0xFF;  // colour 1 is red
  std::vector<std::uint8_t> bits = {1, 0, 0, 0, 0, 0, 0, 1};  // bottom row first
  HBITMAP ok = CreateDIBitmap(info.data(), info.size(), bits.data(), bits.size());
  ASSERT_TRUE(ok);
  std::vector<std::uint32_t> pixels;
  GetBitmapPixels(ok, &pixels);
  // Pixels come out top row first. The top row is the second half of bits, 0 0 0 1, and the bottom
  // row the first half, 1 0 0 0, so the two red pixels lie side by side in the list.
  EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0, 0, 0, 0xFF0000, 0xFF0000, 0, 0, 0}));
  DeleteBitmap(ok);
  // One byte short of the two rows of 4 bytes.
  EXPECT_EQ(CreateDIBitmap(info.data(), info.size(), bits.data(), bits.size() - 1), nullptr);
  // The header takes 40 of the remaining 43 bytes, which leaves 3 of the 8 that two colours need.
  EXPECT_EQ(CreateDIBitmap(info.data(), info.size() - 5, bits.data(), bits.size()), nullptr);
  // Two rows of 2^20 pixels would need 2 MiB, while bits still holds 8 bytes.
  h.biWidth = 1 << 20;
  std::memcpy(info.data(), &h, sizeof h);
  EXPECT_EQ(CreateDIBitmap(info.data(), info.size(), bits.data(), bits.size()), nullptr);
  const std::uint8_t notBmp[60] = {'X', 'Y'};
  EXPECT_EQ(CreateBitmapFromBmpFile(notBmp, sizeof notBmp), nullptr);
}

// Shift+F10 is the keyboard's request for the context menu, as the Menu key
// is: default handling turns it into WM_CONTEXTMENU at (-1, -1); F10 with any
// other modifiers is left alone.
TEST_F(LayerTest, ShiftF10AsksForTheContextMenu) {
  struct Case {
    UINT message;
    DWORD keyState;
    int menus;
  };
  // Shift alone asks for the menu with either key message; no modifier, or Ctrl or Alt added to
  // Shift, does not.
  const Case cases[] = {{WM_SYSKEYDOWN, MK_SHIFT, 1}, {WM_KEYDOWN, MK_SHIFT, 1},          {WM_SYSKEYDOWN, 0, 0},
                        {WM_SYSKEYDOWN, MK_SHIFT | MK_CONTROL, 0}, {WM_SYSKEYDOWN, MK_SHIFT | MK_ALT, 0}};
  for (const Case& c : cases) {
    window.seen.clear();
    MSG m;
    m.hwnd = window.m_hWnd;
    m.message = c.message;
    m.wParam = VK_F10;
    m.lParam = 1;
    m.keyState = c.keyState;
    DispatchMessage(&m);
    EXPECT_EQ(window.Count(WM_CONTEXTMENU), c.menus) << c.message << " " << c.keyState;
  }
  // Messages sent later do not inherit the modifiers of the key.
  window.seen.clear();
  // A direct call has no MSG and so no key state. The Shift of the keys dispatched above must not
  // linger and make this a request.
  DefWindowProc(window.m_hWnd, WM_SYSKEYDOWN, VK_F10, 1);
  EXPECT_EQ(window.Count(WM_CONTEXTMENU), 0);
}

TEST_F(LayerTest, TextExtentFollowsTheText) {
  SIZE one;
  SIZE two;
  ASSERT_TRUE(GetWindowTextExtent(window.m_hWnd, u"1:02:05", &one));
  ASSERT_TRUE(GetWindowTextExtent(window.m_hWnd, u"1:02:05 / 1:02:05", &two));
  EXPECT_GT(one.cx, 0);
  EXPECT_GT(one.cy, 0);
  // The second text holds the first one twice with " / " between, so it must be more than twice as
  // wide, while a single line keeps the same height.
  EXPECT_GT(two.cx, 2 * one.cx);
  EXPECT_EQ(two.cy, one.cy);
  EXPECT_FALSE(GetWindowTextExtent(nullptr, u"x", &one));
}
