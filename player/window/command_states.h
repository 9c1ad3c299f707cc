#pragma once
// One state word per command of a fixed table, pushed to the tool bar when
// the loop goes idle and to menu items whenever a pop-up menu opens.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/win/window.h"

namespace player {

using namespace platform::win;

struct CommandStateEntry {
  std::uint16_t id;
  std::uint16_t kinds;
};

// Element kinds.
constexpr std::uint16_t kMenuItemKind = 1;
constexpr std::uint16_t kToolBarKind = 8;

// State bits.
constexpr std::uint16_t kStateDisabled = 0x0100;
constexpr std::uint16_t kStateChecked = 0x0200;
constexpr std::uint16_t kStateIndeterminate = 0x0400;
constexpr std::uint16_t kStatePressed = 0x0800;

// How a command shows as checked.
enum class CheckState : int { Clear = 0, Checked = 1, Indeterminate = 2 };
constexpr CheckState CheckStateOf(bool checked) { return checked ? CheckState::Checked : CheckState::Clear; }

// The player's table, ended by 0xFFFF.
extern const CommandStateEntry CommandStateMap[];

class CCommandStates {
 public:
  explicit CCommandStates(const CommandStateEntry* map = CommandStateMap);
  ~CCommandStates();
  CCommandStates(const CCommandStates&) = delete;
  CCommandStates& operator=(const CCommandStates&) = delete;

  bool EnableCommand(std::uint16_t id, bool enable, bool force = false);
  bool CheckCommand(std::uint16_t id, CheckState check, bool force = false);
  bool RefreshToolBarButtons(bool force = false);
  void AddToolBarElement(HWND toolBar);
  void RefreshMenuPopup(HMENU menu);

  // WM_INITMENUPOPUP refreshes the menu; nothing is handled here.
  bool ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD mapId);

  std::uint16_t StateOf(std::uint16_t id) const;
  std::uint16_t DirtyKinds() const { return m_dirtyKinds; }

 private:
  struct StateEntry {
    std::uint16_t state = 0;
    std::uint16_t unused[3] = {0, 0, 0};
  };
  // Index of the command in the map, or -1.
  int Find(std::uint16_t id) const;
  void MarkDirty(std::uint16_t& state, std::uint16_t kinds, bool force);

  std::vector<std::pair<HWND, std::uint16_t>> m_elements;
  const CommandStateEntry* m_map;
  std::unique_ptr<StateEntry[]> m_states;
  std::uint16_t m_dirtyKinds = 0;
};

}  // namespace player
