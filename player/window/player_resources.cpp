/*
 * Fills the resource registry from tables in code, so that menus, accelerators, images and the
 * about dialog can later be looked up by type and id. EnsurePlayerResources is the only entry and
 * must run before the first lookup. The command ids tie the tables together: a menu item and its
 * accelerator carry the same id and so lead to the same command.
 */
#include "player/window/player_resources.h"

#include <vector>

#include "platform/win/resources.h"

// These are declared outside the namespace because their names must match global definitions. The
// arrays have no bound here, so sizeof cannot be used on them and each comes with its own size.
extern const unsigned char kToolBarBitmap[];
extern const unsigned int kToolBarBitmapSize;
extern const unsigned char kFrameIcon[];
extern const unsigned int kFrameIconSize;
extern const unsigned char kLogoBz2[];
extern const unsigned int kLogoBz2Size;

namespace player {

using namespace platform::win;

namespace {

void RegisterAll() {
  // The text after the tab is only display. The key itself works through the accelerator table
  // below, so both must be changed together.
  RegisterMenuResource(kMainResourceId,
                       {
                           {0, u"&File",
                            {{ID_FILE_OPEN, u"&Open...\tCtrl+O", {}},
                             {ID_FILE_CLOSE, u"&Close", {}},
                             {0, u"", {}},
                             {ID_APP_EXIT, u"E&xit", {}}}},
                           {0, u"&Play",
                            {{ID_PLAY_PAUSE, u"&Play/Pause\tSpace", {}},
                             {ID_STOP, u"&Stop\tPeriod", {}},
                             {0, u"", {}},
                             {ID_FULL_SCREEN, u"&Full Screen\tAlt+Enter", {}}}},
                           {0, u"&Help", {{ID_APP_ABOUT, u"&About...", {}}}},
                       });
  // The commands sit one level down, under a single outer entry.
  RegisterMenuResource(kContextMenuId, {
                                           {0, u"Context",
                                            {{ID_PLAY_PAUSE, u"Play/Pause", {}},
                                             {ID_STOP, u"Stop", {}},
                                             {0, u"", {}},
                                             {ID_FULL_SCREEN, u"&Full Screen", {}},
                                             {0, u"", {}},
                                             {ID_APP_ABOUT, u"&About...", {}}}},
                                       });
  // Several keys may share a command: Stop answers to the period key, the keypad's decimal key and
  // the media stop key.
  RegisterAcceleratorResource(kMainResourceId, {
                                                   {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
                                                   {FVIRTKEY, VK_F12, ID_FULL_SCREEN},
                                                   {FVIRTKEY | FALT, VK_RETURN, ID_FULL_SCREEN},
                                                   {FVIRTKEY, VK_MEDIA_PLAY_PAUSE, ID_PLAY_PAUSE},
                                                   {FVIRTKEY, VK_SPACE, ID_PLAY_PAUSE},
                                                   {FVIRTKEY, VK_DECIMAL, ID_STOP},
                                                   {FVIRTKEY, VK_MEDIA_STOP, ID_STOP},
                                                   {FVIRTKEY, VK_OEM_PERIOD, ID_STOP},
                                               });
  // Version 1, 16 x 15 images, three buttons.
  static const std::uint16_t toolBar[] = {1, 16, 15, 3, ID_PLAY, ID_TOOL_PAUSE, ID_TOOL_STOP};
  // The size is in bytes: seven 16-bit values make 14. The fourth value must equal the number of
  // ids that follow it.
  RegisterRawResource(RT_TOOLBAR, kMainResourceId, toolBar, sizeof toolBar);
  RegisterRawResource(RT_BITMAP, kMainResourceId, kToolBarBitmap, kToolBarBitmapSize);
  RegisterRawResource(RT_ICON, kMainResourceId, kFrameIcon, kFrameIconSize);
  // Stored compressed with bzip2; CPlayerView::LoadLogoBitmap unpacks it.
  RegisterRawResource(RT_RCDATA, kLogoResourceId, kLogoBz2, kLogoBz2Size);
  static const char16_t kPlayerName[] = u"Player";
  // The terminating zero is left out: "Player" takes 14 bytes with it and 12 without.
  RegisterRawResource(6 /* string table */, 100, kPlayerName, sizeof kPlayerName - sizeof(char16_t));

  DialogTemplate about;
  about.caption = u"About Quillmot Player";
  about.width = 420;
  about.height = 150;
  // Each RECT is left, top, right, bottom. The right edge of 400 in a width of 420 leaves the same
  // margin of 20 as on the left.
  about.items = {
      {DialogItemKind::Text, 0xFFFF, u"Quillmot Player", RECT{20, 16, 400, 36}},
      {DialogItemKind::Text, 0xFFFF, u"Plays recorded remote-desktop demonstration movies.", RECT{20, 40, 400, 60}},
      {DialogItemKind::Link, kAboutLinkId, u"Show the program's folder", RECT{20, 68, 400, 88}},
      {DialogItemKind::DefaultButton, 1, u"OK", RECT{320, 108, 400, 136}},
  };
  RegisterDialogResource(kAboutDialogId, std::move(about));
}

}  // namespace

void EnsurePlayerResources() {
  // A local static is initialised once, even when threads call at the same time; the comma
  // expression runs RegisterAll and yields true.
  static const bool done = (RegisterAll(), true);
  (void)done;
}

}  // namespace player
