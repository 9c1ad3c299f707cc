// The window system's lifetime: the Qt application under every window.

#include <QApplication>
#include <QCoreApplication>

#include <unistd.h>

#include <memory>

#include "platform/win/app.h"
#include "platform/win/internal.h"

namespace platform::win {

namespace {

int g_argc = 1;
char g_arg0[] = "player";
char* g_argv[] = {g_arg0, nullptr};
QApplication* g_app = nullptr;

}  // namespace

CCommonControls::CCommonControls() {
  if (!g_app && !QCoreApplication::instance()) {
    // Only the program name reaches Qt: the command line belongs to the program.
    g_app = new QApplication(g_argc, g_argv);
    QApplication::setQuitOnLastWindowClosed(false);
  }
  StartMessageQueue();
}

CCommonControls::~CCommonControls() {
  DestroyAllWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  StopMessageQueue();
  FreeIcons();
  delete g_app;
  g_app = nullptr;
}

bool CCommonControls::Initialized() { return QCoreApplication::instance() != nullptr; }

std::string GetModuleFileName() {
  std::string path(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return std::string();
  path.resize(static_cast<std::size_t>(n));
  return path;
}

}  // namespace platform::win
