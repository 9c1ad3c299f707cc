#pragma once
// The player's resources: menus, accelerators, tool bar, bitmaps, icon, logo
// and the about dialog, with their ids and the command ids.

#include <cstdint>

namespace player {

constexpr unsigned kMainResourceId = 201;  // menu, accelerators, tool bar, bitmap, icon
constexpr unsigned kContextMenuId = 224;
constexpr unsigned kAboutDialogId = 223;
constexpr unsigned kLogoResourceId = 232;
constexpr unsigned kAboutLinkId = 201;

// Commands.
constexpr std::uint16_t ID_PLAY = 208;
constexpr std::uint16_t ID_STOP = 209;
constexpr std::uint16_t ID_PLAY_PAUSE = 214;
constexpr std::uint16_t ID_FULL_SCREEN = 217;
constexpr std::uint16_t ID_TOOL_PAUSE = 0x8002;
constexpr std::uint16_t ID_TOOL_STOP = 0x800C;
constexpr std::uint16_t ID_FILE_OPEN = 0xE101;
constexpr std::uint16_t ID_FILE_CLOSE = 0xE102;
constexpr std::uint16_t ID_APP_ABOUT = 0xE140;
constexpr std::uint16_t ID_APP_EXIT = 0xE141;

// Registers every resource of the player once; safe to call again.
void EnsurePlayerResources();

}  // namespace player
