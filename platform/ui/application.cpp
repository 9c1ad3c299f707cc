// The application object: message loop, exception guard, deferred deletion,
// messages posted to controls, and message boxes.

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QThreadPool>

#include <unistd.h>

#include "platform/diag/trace.h"
#include "platform/gfx/font.h"
#include "platform/text/codepage.h"
#include "platform/ui/internal.h"

namespace platform::ui {

namespace {

int g_argc = 1;
char g_arg0[] = "browser";
char* g_argv[] = {g_arg0, nullptr};

MessageBoxHook g_boxHook;

// Events of the layer delivered through Qt's queue.
constexpr QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::User + 0x55);
constexpr QEvent::Type kFlushDeletes = static_cast<QEvent::Type>(QEvent::User + 0x56);

class PostedMessage : public QEvent {
 public:
  PostedMessage(TWinControl* target, const TMessage& m) : QEvent(kPostedMessage), target(target), message(m) {}
  TComponentRef<TWinControl> target;
  TMessage message;
};

class Dispatcher : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == kPostedMessage) {
      auto* p = static_cast<PostedMessage*>(e);
      // A message to a control that is gone is dropped.
      if (TWinControl* c = p->target.get()) {
        TMessage m = p->message;
        Application().Guard(c, [c, &m] { c->WndProc(m); });
      }
      return true;
    }
    if (e->type() == kFlushDeletes) {
      if (Application().GuardDepth() == 0) Application().FlushDeferredDeletes();
      return true;
    }
    return QObject::event(e);
  }
};

Dispatcher* TheDispatcher() {
  static Dispatcher* d = [] {
    detail::EnsureApplication();
    return new Dispatcher;
  }();
  return d;
}

std::u16string ProgramTitle() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return u"Application";
  std::string name(path, static_cast<std::size_t>(n));
  name = name.substr(name.find_last_of('/') + 1);
  if (auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return text::Utf8ToWide(name);
}

}  // namespace

namespace detail {

void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Only the program name reaches Qt: the command line belongs to the program.
  auto* app = new QApplication(g_argc, g_argv);
  // Qt splits large gradient and picture fills among the threads of its
  // global pool, one per core, started at the first such fill (a scroll
  // bar's groove is one): a thread costs more to start than the share of a
  // fill it takes over. One helper thread is as many as the pool allows.
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  QApplication::setQuitOnLastWindowClosed(false);
  (void)app;
}

void Run(TWinControl* c, const std::function<void()>& f) { Application().Guard(c, f); }

}  // namespace detail

namespace {
// Set before main: whatever comes first, text or a control, brings up the
// application that controls need.
[[maybe_unused]] const bool g_makerSet = (gfx::SetApplicationMaker(&detail::EnsureApplication), true);
}  // namespace

// --- TApplication -----------------------------------------------------------

TApplication& TApplication::Instance() {
  static TApplication* app = new TApplication;
  return *app;
}

TApplication::TApplication() : title_(ProgramTitle()) { detail::EnsureApplication(); }

void TApplication::SetTitle(std::u16string_view title) {
  // Kept here only: Qt would append a display name to the caption of every
  // other window (dialogs and message boxes read "Найти — title").
  title_ = std::u16string(title);
}

int TApplication::Run() {
  while (!terminated_) {
    HandleMessage();
  }
  FlushDeferredDeletes();
  return exitCode_;
}

void TApplication::ProcessMessages() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (depth_ == 0) FlushDeferredDeletes();
}

void TApplication::HandleMessage(int timeoutMs) {
  QTimer wake;
  if (timeoutMs >= 0) {
    wake.setSingleShot(true);
    wake.start(timeoutMs);
  }
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (depth_ == 0) FlushDeferredDeletes();
}

void TApplication::Terminate(int exitCode) {
  terminated_ = true;
  exitCode_ = exitCode;
  // Wake a loop waiting for messages.
  QCoreApplication::postEvent(TheDispatcher(), new QEvent(kFlushDeletes));
}

void TApplication::Guard(TObject* Sender, const std::function<void()>& f) {
  ++depth_;
  try {
    f();
  } catch (const std::exception& e) {
    HandleException(Sender, &e);
  } catch (...) {
    HandleException(Sender, nullptr);
  }
  --depth_;
  if (depth_ == 0 && !deferred_.empty()) FlushDeferredDeletes();
}

void TApplication::HandleException(TObject* Sender, const std::exception* E) {
  ++depth_;
  try {
    if (OnException) {
      OnException(Sender, E);
    } else {
      ShowException(E);
    }
  } catch (...) {
    // A failing exception handler ends here: nothing crosses the event loop.
    platform::diag::TraceCaught("exception handler failed");
  }
  --depth_;
}

void TApplication::ShowException(const std::exception* E) {
  // While one box is open, a failure in the messages it lets through (a
  // paint that fails again, say) is not shown on top of it: no cascade.
  if (showingException_) return;
  // The message as thrown (byte text in code page 1251), with a full stop
  // added unless it ends in one or another punctuation character.
  std::u16string msg = E ? text::MultiByteToWide(1251, E->what()) : u"Unknown exception";
  if (!msg.empty() && msg.back() > u'.') msg += u'.';
  showingException_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{showingException_};
  MessageBox(nullptr, msg, title_, MB_OK | MB_ICONSTOP);
}

void TApplication::DeleteLater(std::unique_ptr<TObject> object) {
  if (!object) return;
  TObject* raw = object.release();
  DeleteLater([raw] { delete raw; });
}

void TApplication::DeleteLater(std::function<void()> deleter) {
  deferred_.push_back(std::move(deleter));
  QCoreApplication::postEvent(TheDispatcher(), new QEvent(kFlushDeletes));
}

void TApplication::FlushDeferredDeletes() {
  while (!deferred_.empty()) {
    std::vector<std::function<void()>> now;
    now.swap(deferred_);
    for (auto& d : now) {
      ++depth_;
      try {
        d();
      } catch (...) {
        platform::diag::TraceCaught("deferred deletion failed");
      }
      --depth_;
    }
  }
}

void TWinControl::PostMessage(unsigned msg, std::intptr_t wParam, std::intptr_t lParam) {
  QCoreApplication::postEvent(TheDispatcher(), new PostedMessage(this, TMessage{msg, wParam, lParam, 0}));
}

std::uint32_t GetTickCount() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return static_cast<std::uint32_t>(clock.elapsed());
}

// --- message boxes ------------------------------------------------------------

void SetMessageBoxHook(MessageBoxHook hook) { g_boxHook = std::move(hook); }

int MessageBox(TWinControl* owner, std::u16string_view text, std::u16string_view caption, unsigned flags) {
  const bool yesNo = (flags & 0xF) == MB_YESNO;
  const bool okCancel = (flags & 0xF) == MB_OKCANCEL;
  if (g_boxHook) return g_boxHook(owner, std::u16string(text), std::u16string(caption), flags);
  detail::EnsureApplication();
  QWidget* parent = owner && owner->Widget() ? owner->Widget()->window() : nullptr;
  // The box is a child of its owner: when a message handled while it is open
  // frees the owner, the box goes with it (never freed twice).
  QPointer<QMessageBox> box = new QMessageBox(parent);
  box->setWindowTitle(detail::ToQ(caption));
  box->setText(detail::ToQ(text));
  switch (flags & 0xF0) {
    case MB_ICONSTOP: box->setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box->setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box->setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box->setIcon(QMessageBox::Information); break;
    default: box->setIcon(QMessageBox::NoIcon); break;
  }
  if (flags & MB_TOPMOST) box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (yesNo) {
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  } else if (okCancel) {
    box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  } else {
    box->setStandardButtons(QMessageBox::Ok);
  }
  // As the class library's box did, the window that was active when the box
  // came up is made active again when it goes (a find dialog keeps the
  // keyboard after its not-found box); the window system would give it to
  // the box's owner.
  QPointer<QWidget> active = QApplication::activeWindow();
  const int answer = box->exec();
  const bool gone = !box;
  delete box.data();
  if (active && active->isVisible()) active->activateWindow();
  if (yesNo) return !gone && answer == QMessageBox::Yes ? IDYES : IDNO;
  if (gone || answer == QMessageBox::Cancel) return IDCANCEL;
  return IDOK;
}

int MessageBoxA(TWinControl* owner, std::string_view text, std::string_view caption, unsigned flags) {
  return MessageBox(owner, text::MultiByteToWide(1251, text), text::MultiByteToWide(1251, caption), flags);
}

}  // namespace platform::ui
