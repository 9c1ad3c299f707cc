// The first picture of a top-level window, in place the moment it appears.
//
// On X a window that has just been mapped shows what its background says
// until the program has painted it: with the toolkit's "none" that is
// whatever the screen held there, black on a bare display. A window that
// takes long to paint its first picture (a long page) would show that for
// as long. So the window is painted off the screen before it is shown, and
// the picture is given to the server as the window's background pixmap.

#include <QGuiApplication>
#include <QImage>
#include <QWidget>

#include "platform/ui/internal.h"

#ifdef PLATFORM_UI_HAS_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <QtGui/qguiapplication_platform.h>
#endif

namespace platform::ui::detail {

#ifdef PLATFORM_UI_HAS_X11

namespace {

Display* XDisplay() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->display() : nullptr;
}

}  // namespace

bool GiveFirstPicture(QWidget* window) {
  Display* display = XDisplay();
  if (!display || !window || window->isVisible()) return false;
  const QSize size = window->size();
  if (size.isEmpty() || window->devicePixelRatioF() != 1.0) return false;
  // The window's own pixels, as X keeps them: 24 or 32 bits of true colour
  // with red, green and blue where an RGB32 image has them.
  const auto id = static_cast<::Window>(window->winId());
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, id, &attributes) || !attributes.visual) return false;
  const Visual& visual = *attributes.visual;
  if ((attributes.depth != 24 && attributes.depth != 32) || visual.red_mask != 0xFF0000 ||
      visual.green_mask != 0xFF00 || visual.blue_mask != 0xFF)
    return false;
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(window->palette().color(QPalette::Window));
  window->render(&picture);
  XImage* image = XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                               reinterpret_cast<char*>(picture.bits()), static_cast<unsigned>(size.width()),
                               static_cast<unsigned>(size.height()), 32, static_cast<int>(picture.bytesPerLine()));
  if (!image) return false;
  const Pixmap pixmap = XCreatePixmap(display, id, static_cast<unsigned>(size.width()),
                                      static_cast<unsigned>(size.height()), static_cast<unsigned>(attributes.depth));
  GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(size.width()),
            static_cast<unsigned>(size.height()));
  XFreeGC(display, gc);
  image->data = nullptr;  // the QImage's
  XDestroyImage(image);
  // The server keeps the pixmap as long as it is the background.
  XSetWindowBackgroundPixmap(display, id, pixmap);
  XFreePixmap(display, pixmap);
  XFlush(display);
  return true;
}

void DropFirstPicture(QWidget* window) {
  Display* display = XDisplay();
  if (!display || !window || !window->internalWinId()) return;
  XSetWindowBackgroundPixmap(display, static_cast<::Window>(window->internalWinId()), None);
  XFlush(display);
}

#else

bool GiveFirstPicture(QWidget*) { return false; }
void DropFirstPicture(QWidget*) {}

#endif

}  // namespace platform::ui::detail
