// The interface thread's message queue: thread-safe posting, peek, get,
// translate and dispatch, and the modal loops that keep dispatching posted
// messages while a menu, box or dialog is open.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>

#include <chrono>
#include <condition_variable>
#include <atomic>
#include <deque>
#include <mutex>

#include "platform/win/internal.h"

namespace platform::win {

namespace {

// Holds posted messages in one mutex-guarded deque that any thread may fill and the interface
// thread empties. Each post wakes that thread through a Qt event sent to the waker, with
// wakePending merging bursts into one event. The main loop takes messages with GetMessage or
// PeekMessage, then translates and dispatches them; while a ModalScope exists, the waker's event
// handler does this instead. StartMessageQueue must come first for Qt wake-ups to work, and
// StopMessageQueue drops whatever is still queued.
struct Queue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<MSG> messages;
  std::atomic<bool> wakePending{false};
  QObject* waker = nullptr;  // guarded by mutex
};

Queue& TheQueue() {
  static Queue queue;
  return queue;
}

// A plain int without a lock, so ModalScope objects must live on the same thread that handles the
// waker's events.
int g_modalDepth = 0;

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x51);

// The 32-bit count wraps after about 49.7 days, so two times should be compared by unsigned
// subtraction.
DWORD Now() {
  using namespace std::chrono;
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool Matches(const MSG& m, HWND hWnd, UINT filterMin, UINT filterMax) {
  if (hWnd != nullptr && m.hwnd != hWnd) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return m.message >= filterMin && m.message <= filterMax;
}

// Takes the oldest match and leaves the messages it skips in their order. With remove false the
// message stays, and the next call finds it again.
bool PopMessage(MSG* out, HWND hWnd, UINT filterMin, UINT filterMax, bool remove) {
  Queue& q = TheQueue();
  std::lock_guard<std::mutex> lock(q.mutex);
  for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
    if (!Matches(*it, hWnd, filterMin, filterMax)) continue;
    if (out) *out = *it;
    if (remove) q.messages.erase(it);
    return true;
  }
  return false;
}

void DrainForModalLoop() {
  MSG m;
  // PopMessage releases the mutex before the message is dispatched. Handlers post messages
  // themselves, and the mutex is not recursive.
  while (g_modalDepth > 0 && PopMessage(&m, nullptr, 0, 0, true)) {
    if (m.message == WM_QUIT) {
      // The quit message belongs to the main loop.
      Queue& q = TheQueue();
      std::lock_guard<std::mutex> lock(q.mutex);
      q.messages.push_front(m);
      break;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

class Waker : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != kWakeEvent) return QObject::event(e);
    // Cleared before draining, so a message posted meanwhile schedules a new event instead of
    // relying on this one.
    TheQueue().wakePending = false;
    if (g_modalDepth > 0) DrainForModalLoop();
    return true;
  }
};

void WakeInterfaceThread() {
  Queue& q = TheQueue();
  q.changed.notify_all();
  // If an event is already on its way, it will serve this message too. Without a waker the flag is
  // reset, or later posts would take a wake-up for granted that was never sent.
  if (q.wakePending.exchange(true)) return;
  std::lock_guard<std::mutex> lock(q.mutex);
  if (q.waker) {
    QCoreApplication::postEvent(q.waker, new QEvent(kWakeEvent));
  } else {
    q.wakePending = false;
  }
}

bool Enqueue(const MSG& m, bool unique) {
  {
    Queue& q = TheQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    if (unique) {
      for (const MSG& e : q.messages) {
        // Reports success although nothing is added: the queued twin keeps its place, time and key
        // state. Key state and character are not compared.
        if (e.hwnd == m.hwnd && e.message == m.message && e.wParam == m.wParam && e.lParam == m.lParam) return true;
      }
    }
    q.messages.push_back(m);
  }
  // Called after the block has released the mutex, because WakeInterfaceThread locks it again.
  WakeInterfaceThread();
  return true;
}

MSG MakeMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m;
  m.hwnd = hWnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = Now();
  return m;
}

}  // namespace

void StartMessageQueue() {
  Queue& q = TheQueue();
  std::lock_guard<std::mutex> lock(q.mutex);
  // Qt delivers events on the thread that created the object, so this must run on the interface
  // thread. A second call keeps the existing waker.
  if (!q.waker) q.waker = new Waker;
  q.wakePending = false;
}

void StopMessageQueue() {
  Queue& q = TheQueue();
  QObject* waker = nullptr;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    waker = q.waker;
    // The waker is detached under the lock before it is deleted, so no other thread can post an
    // event to a dying object.
    q.waker = nullptr;
    q.messages.clear();
  }
  delete waker;
  q.wakePending = false;
}

ModalScope::ModalScope() {
  ++g_modalDepth;
  bool pending = false;
  {
    Queue& q = TheQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    pending = !q.messages.empty();
  }
  if (pending) {
    // Wake events handled outside a modal loop dispatch nothing, so messages may be waiting with
    // no event due. Clearing the flag forces a new one; at worst it finds the queue empty.
    TheQueue().wakePending = false;
    WakeInterfaceThread();
  }
}

ModalScope::~ModalScope() { --g_modalDepth; }

bool InModalLoop() {
  // An open pop-up menu counts too: the system's menus run their own loop.
  return g_modalDepth > 0 || (QApplication::instance() && QApplication::activePopupWidget() != nullptr);
}

DWORD CurrentKeyState() {
  DWORD state = 0;
  if (!QCoreApplication::instance()) return state;
  Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
  if (mods & Qt::ShiftModifier) state |= MK_SHIFT;
  if (mods & Qt::ControlModifier) state |= MK_CONTROL;
  if (mods & Qt::AltModifier) state |= MK_ALT;
  return state;
}

bool PostInput(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD keyState, DWORD character) {
  MSG m = MakeMessage(hWnd, msg, wParam, lParam);
  m.keyState = keyState;
  m.character = character;
  // Only timer ticks are merged, so a slow handler does not build up a backlog of them while keys
  // and mouse input are all kept.
  return Enqueue(m, msg == WM_TIMER);
}

// Any thread may post: the window is looked at only when the message is dispatched.
bool PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Enqueue(MakeMessage(hWnd, msg, wParam, lParam), false);
}

bool PostUniqueMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Enqueue(MakeMessage(hWnd, msg, wParam, lParam), true);
}

void PostQuitMessage(int exitCode) {
  Enqueue(MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0), false);
}

void PumpEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool PeekMessage(MSG* msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT remove) {
  if (!PopMessage(msg, hWnd, filterMin, filterMax, (remove & PM_REMOVE) != 0)) {
    // Qt events run only when nothing matches yet; their handlers may post messages, hence the
    // second look.
    PumpEvents();
    return PopMessage(msg, hWnd, filterMin, filterMax, (remove & PM_REMOVE) != 0);
  }
  return true;
}

int GetMessage(MSG* msg, HWND hWnd, UINT filterMin, UINT filterMax) {
  if (hWnd != nullptr && !IsWindow(hWnd)) return -1;
  for (;;) {
    if (PopMessage(msg, hWnd, filterMin, filterMax, true)) return msg->message == WM_QUIT ? 0 : 1;
    if (QCoreApplication::instance()) {
      // A post that arrives just after the failed pop has already queued a wake event, so this
      // wait returns at once. Without an application the condition variable does the waking, with
      // a 50 ms limit on each wait.
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } else {
      Queue& q = TheQueue();
      std::unique_lock<std::mutex> lock(q.mutex);
      q.changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return !q.messages.empty(); });
    }
  }
}

bool TranslateMessage(const MSG* msg) {
  if (!msg) return false;
  if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && msg->character != 0) {
    MSG m = *msg;
    m.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    m.wParam = msg->character;
    m.character = 0;
    // The character message goes to the back of the queue, behind messages already waiting, and
    // keeps the key message's window, time and key state.
    Enqueue(m, false);
    return true;
  }
  return false;
}

namespace {
thread_local DWORD t_dispatchedKeyState = 0;
}  // namespace

DWORD DispatchedKeyState() { return t_dispatchedKeyState; }

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || msg->hwnd == nullptr) return 0;
  // A handler can open a modal loop that dispatches further messages, so the outer value is put
  // back afterwards. If a Ctrl-click opens a box, its handler still sees MK_CONTROL once the box
  // closes.
  DWORD outer = t_dispatchedKeyState;
  t_dispatchedKeyState = msg->keyState;
  LRESULT result = CallWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  t_dispatchedKeyState = outer;
  return result;
}

}  // namespace platform::win
