// The player program's entry point.

#include <string>
#include <vector>

#include "platform/win/app.h"
#include "player/window/player_app.h"

namespace {

// The single application object, built before the entry point runs.
player::CPlayerApp theApp;

}  // namespace

int main(int argc, char** argv) {
  platform::win::CCommonControls controls;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return player::PlayerMain(theApp, args, platform::win::SW_SHOWDEFAULT);
}
