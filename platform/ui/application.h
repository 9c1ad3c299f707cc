#pragma once
// The application object: the message loop, pending-message processing,
// the exception handling every event goes through, deferred deletion, and
// the screen (cursor table, screen cursor, size, mouse).
//
// Every event of this layer (keys, mouse, focus, paint, timers, posted
// messages) reaches program code through one guard: an exception that
// leaves a handler is shown in a message box (the message, with a full stop
// added, captioned with the application title) and the program goes on.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/ui/types.h"

namespace platform::ui {

class TWinControl;

// Message-box flags and answers (the Windows values).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONSTOP = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_TOPMOST = 0x40000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A modal message box; text and caption are UTF-16. The owner (may be null)
// is the window the box stays above; a box goes with its owner when the
// owner is destroyed while it is open (the answer is then IDCANCEL, or IDNO
// for Yes/No boxes).
int MessageBox(TWinControl* owner, std::u16string_view text, std::u16string_view caption, unsigned flags);
// The same with texts in code page 1251.
int MessageBoxA(TWinControl* owner, std::string_view text, std::string_view caption, unsigned flags);

// Tests answer message boxes through a hook: it gets owner, text, caption
// and flags and gives the answer; no box is shown while it is set.
using MessageBoxHook =
    std::function<int(TWinControl* owner, const std::u16string& text, const std::u16string& caption, unsigned flags)>;
void SetMessageBoxHook(MessageBoxHook hook);

class TApplication {
 public:
  // The application object; the first call sets up the window system.
  static TApplication& Instance();

  // Title (the caption of exception boxes and the task-bar text), UTF-16.
  const std::u16string& Title() const { return title_; }
  void SetTitle(std::u16string_view title);

  // Runs the message loop until Terminate; returns the exit code.
  int Run();
  // Handles every message waiting now (and the timers that are due), then
  // returns.
  void ProcessMessages();
  // Waits for one message (at most timeoutMs, -1 without limit) and handles
  // what arrived.
  void HandleMessage(int timeoutMs = -1);
  void Terminate(int exitCode = 0);
  bool Terminated() const { return terminated_; }

  // Called with the exception of a failed handler (null for one that is not
  // a std::exception). The default shows it; OnException replaces that.
  std::function<void(TObject* Sender, const std::exception* E)> OnException;
  void HandleException(TObject* Sender, const std::exception* E);
  void ShowException(const std::exception* E);

  // Runs f inside the guard: an exception is handled as above and does not
  // leave. Objects handed to DeleteLater are freed when the outermost guard
  // returns.
  void Guard(TObject* Sender, const std::function<void()>& f);
  int GuardDepth() const { return depth_; }

  // Frees an object once no handler is running any more (after the handler
  // that asked has returned, also when it runs a nested message loop).
  void DeleteLater(std::unique_ptr<TObject> object);
  void DeleteLater(std::function<void()> deleter);
  void FlushDeferredDeletes();

 private:
  TApplication();
  std::u16string title_;
  bool terminated_ = false;
  int exitCode_ = 0;
  int depth_ = 0;
  std::vector<std::function<void()>> deferred_;
  bool showingException_ = false;
};

inline TApplication& Application() { return TApplication::Instance(); }

// Milliseconds since an arbitrary start (a monotonic clock).
std::uint32_t GetTickCount();

// A cursor image: 32 x 32 monochrome, as Windows cursors: where the AND mask
// is white the screen shows through, elsewhere the XOR mask gives black or
// white.
struct CursorImage {
  gfx::Bitmap AndMask;
  gfx::Bitmap XorMask;
  int HotX = 0;
  int HotY = 0;
};

class TScreen {
 public:
  static TScreen& Instance();

  // The screen cursor: anything but crDefault overrides every control's
  // cursor (the hourglass while the program is busy).
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

  // The cursor table: numbers above 0 are the program's own cursors. A
  // cursor given by a function has its image made when a control or the
  // screen first shows it.
  void SetCursorImage(TCursor number, const CursorImage& image);
  void SetCursorImage(TCursor number, std::function<CursorImage()> make);
  bool HasCursor(TCursor number) const;
  // How many cursor images were made into the window system's cursors.
  int CursorImagesMade() const;

  // Size of the screen in pixels; a test may set it.
  int Width() const;
  int Height() const;
  void SetSizeForTesting(int width, int height);
  int PixelsPerInch() const { return 96; }
  // Bits per pixel of the screen (24 without one).
  int ColorDepth() const;

  // The mouse position in screen coordinates.
  Point CursorPos() const;
  void SetCursorPos(Point p);
  // The control under a screen point (the innermost), or null.
  TWinControl* ControlAtPos(Point screenPoint) const;
  // The control that has the keyboard focus, or null.
  TWinControl* ActiveControl() const;
  // While enter events run: the focus came only because the window became
  // active (the window system hands it back to the control that had it, or
  // to the first one), not from the user or the program.
  bool FocusCameWithWindow() const;

  // Confines the mouse to a screen rectangle (null: free again). Mouse
  // positions reported to controls are kept inside it.
  void ClipCursor(const Rect* screenRect);
  const Rect* CursorClip() const { return clipSet_ ? &clip_ : nullptr; }
  Point ClipPoint(Point screenPoint) const;

  // Draws a dotted focus rectangle on the screen by exclusive or: drawing
  // the same rectangle again takes it away.
  void DrawFocusRect(const Rect& screenRect);
  const std::vector<Rect>& FocusRects() const { return focusRects_; }

 private:
  TScreen() = default;
  TCursor cursor_ = crDefault;
  int testWidth_ = 0;
  int testHeight_ = 0;
  bool clipSet_ = false;
  Rect clip_;
  std::vector<Rect> focusRects_;
};

inline TScreen& Screen() { return TScreen::Instance(); }

// GetSystemMetrics for the values the pages use (scroll bar sizes, screen).
int GetSystemMetrics(int index);
// Lines scrolled per wheel notch (the system's wheel setting).
int WheelScrollLines();

}  // namespace platform::ui
