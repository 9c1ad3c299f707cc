#pragma once
// The player program's application object: the options from the attached
// movie's trailer and the command line, the attached movie's place, the
// title and the movie file, the main frame and the message loop.

#include <cstdint>
#include <string>
#include <vector>

#include "player/movie/container.h"
#include "player/window/main_frame.h"
#include "player/window/message_loop.h"

namespace player {

class CPlayerApp;

// The loop's hooks reach the main frame: pre-translation and the idle update.
class CPlayerMessageLoop : public CMessagePump {
 public:
  explicit CPlayerMessageLoop(CPlayerApp* app) : m_app(app) {}
  bool FilterMessage(MSG* msg) override;
  bool DoIdle(int count) override;

 private:
  CPlayerApp* m_app;
};

class CPlayerApp : public CPlayerAppBase {
 public:
  CPlayerApp();
  ~CPlayerApp() override;

  std::uint32_t m_attachedLength = 0;
  std::uint32_t m_attachedOffset = 0;
  std::u16string m_title;
  std::string m_movieFile;
  PlayerOptions m_options;
  CMainFrame m_frame;
  CPlayerMessageLoop m_loop;
};

constexpr const char16_t* kSyntaxErrorText = u"Command line option syntax error. Type Command /? for Help.";

// Takes what the trailer of the running program gives (flags are only set).
void ApplyTrailer(const AttachedMovieInfo& info, CPlayerApp& app);
// Reads the arguments after the program path. Gives false when one had a
// syntax error (the caller shows the box).
bool ParseArguments(const std::vector<std::string>& args, CPlayerApp& app);
// The trailer, then the arguments; a syntax error shows its box. Always true.
bool ParseCommandLine(const std::vector<std::string>& args, CPlayerApp& app);
// Builds and shows the main window; 0 or E_FAIL.
HRESULT Start(CPlayerApp& app, int show);
// The whole program after the window system is up: parse, start, run.
int PlayerMain(CPlayerApp& app, const std::vector<std::string>& args, int show);

}  // namespace player
