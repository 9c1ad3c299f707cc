// The browser program's entry point.

#include "browser/program/frame_page.h"
#include "browser/startup_service.h"
#include "browser/window/dialog_main.h"
#include "platform/diag/trace.h"

int main(int argc, char** argv) {
  platform::diag::TraceTime("program started");
  // The services come first (the command line is read here, before the
  // window system), and go in reverse order after the message loop.
  TBrowserServices services(ProgramArguments(argc, argv));
  return RunBrowser(services, MakeFramePage);
}
