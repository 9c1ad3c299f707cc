/*
 * Keeps the enabled and checked state of the commands in a map and pushes it to tool bars and
 * menus. EnableCommand and CheckCommand change a state word and mark its element kinds as dirty;
 * RefreshToolBarButtons later sends the marked words to the added tool bars and clears their
 * marks. Menus don't depend on the marks: an opening pop-up gets the current states written into
 * it. An index means the same command in the map and in the state array, so the map must stay
 * unchanged while the object lives.
 */
#include "player/window/command_states.h"

#include <new>

#include "platform/win/controls.h"
#include "platform/win/resources.h"

namespace player {

// Menu items and tool bar buttons have separate ids, so stop has two rows here, each with its own
// state.
const CommandStateEntry CommandStateMap[] = {
    {0xE102, kMenuItemKind},  // close movie
    {214, kMenuItemKind},     // play/pause
    {209, kMenuItemKind},     // stop
    {217, kMenuItemKind},     // full screen
    {208, kToolBarKind},      // play
    {0x8002, kToolBarKind},   // pause
    {0x800C, kToolBarKind},   // stop
    {0xFFFF, 0},
};

CCommandStates::CCommandStates(const CommandStateEntry* map) : m_map(map) {
  std::size_t count = 0;
  while (m_map[count].id != 0xFFFF) ++count;
  // A failed allocation leaves a null array instead of throwing; the setters then return false and
  // RefreshMenuPopup does nothing.
  m_states.reset(new (std::nothrow) StateEntry[count + 1]);
}

CCommandStates::~CCommandStates() = default;

int CCommandStates::Find(std::uint16_t id) const {
  for (int i = 0; m_map[i].id != 0xFFFF; ++i) {
    if (m_map[i].id == id) return i;
  }
  return -1;
}

// The low bits of a state word hold the kinds still to be pushed. Forcing raises them even when
// the state itself did not change.
void CCommandStates::MarkDirty(std::uint16_t& state, std::uint16_t kinds, bool force) {
  if (force) state |= kinds;
  if (state & kinds) m_dirtyKinds |= kinds;
}

// False means only that there is no state array; an id outside the map is ignored and still gives
// true. Disabling a tool bar command in state 0 gives 0x0108, and the next refresh leaves 0x0100.
bool CCommandStates::EnableCommand(std::uint16_t id, bool enable, bool force) {
  if (!m_states) return false;
  int i = Find(id);
  if (i < 0) return true;
  std::uint16_t k = m_map[i].kinds;
  std::uint16_t& state = m_states[static_cast<std::size_t>(i)].state;
  if (enable && (state & kStateDisabled)) {
    state = static_cast<std::uint16_t>((state | k) & ~kStateDisabled);
  } else if (!enable && !(state & kStateDisabled)) {
    state = static_cast<std::uint16_t>(state | k | kStateDisabled);
  }
  MarkDirty(state, k, force);
  return true;
}

bool CCommandStates::CheckCommand(std::uint16_t id, CheckState check, bool force) {
  if (!m_states) return false;
  int i = Find(id);
  if (i < 0) return true;
  std::uint16_t k = m_map[i].kinds;
  std::uint16_t& state = m_states[static_cast<std::size_t>(i)].state;
  if (check == CheckState::Clear) {
    if (state & (kStateChecked | kStateIndeterminate)) {
      state = static_cast<std::uint16_t>((state | k) & ~(kStateChecked | kStateIndeterminate));
    }
  } else if (check == CheckState::Checked) {
    if (!(state & kStateChecked)) {
      state = static_cast<std::uint16_t>(kStateChecked | ((state | k) & ~kStateIndeterminate));
    }
  } else if (check == CheckState::Indeterminate) {
    if (!(state & kStateIndeterminate)) {
      // Checked and indeterminate exclude each other: a tool bar command at 0x0200 becomes 0x0408
      // here.
      state = static_cast<std::uint16_t>(kStateIndeterminate | ((state | k) & ~kStateChecked));
    }
  }
  MarkDirty(state, k, force);
  return true;
}

bool CCommandStates::RefreshToolBarButtons(bool force) {
  if (!m_states) return false;
  if (!force && !(m_dirtyKinds & kToolBarKind)) return true;
  for (int i = 0; m_map[i].id != 0xFFFF; ++i) {
    std::uint16_t& state = m_states[static_cast<std::size_t>(i)].state;
    WPARAM id = m_map[i].id;
    for (const auto& [window, kind] : m_elements) {
      if (kind != kToolBarKind || !(state & kToolBarKind) || !(m_map[i].kinds & kToolBarKind)) continue;
      SendMessage(window, TB_ENABLEBUTTON, id, MAKELPARAM(!(state & kStateDisabled), 0));
      SendMessage(window, TB_CHECKBUTTON, id, MAKELPARAM((state & kStateChecked) != 0, 0));
      SendMessage(window, TB_INDETERMINATE, id, MAKELPARAM((state & kStateIndeterminate) != 0, 0));
      SendMessage(window, TB_PRESSBUTTON, id, MAKELPARAM((state & kStatePressed) != 0, 0));
    }
    // Cleared only after the inner loop, so that several tool bars all receive the same update.
    state = static_cast<std::uint16_t>(state & ~kToolBarKind);
  }
  m_dirtyKinds = static_cast<std::uint16_t>(m_dirtyKinds & ~kToolBarKind);
  return true;
}

void CCommandStates::AddToolBarElement(HWND toolBar) {
  if (toolBar) m_elements.emplace_back(toolBar, kToolBarKind);
}

void CCommandStates::RefreshMenuPopup(HMENU menu) {
  if (!menu || !m_states) return;
  // An item of -1 leaves the menu without a default item.
  SetMenuDefaultItem(menu, static_cast<UINT>(-1), 0);
  for (int i = 0; m_map[i].id != 0xFFFF; ++i) {
    if (!(m_map[i].kinds & kMenuItemKind)) continue;
    std::uint16_t state = m_states[static_cast<std::size_t>(i)].state;
    UINT id = m_map[i].id;
    if (state & kStateDisabled) {
      EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
    } else {
      EnableMenuItem(menu, id, MF_BYCOMMAND | MF_ENABLED);
    }
    CheckMenuItem(menu, id, MF_BYCOMMAND | ((state & kStateChecked) ? MF_CHECKED : MF_UNCHECKED));
  }
}

bool CCommandStates::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT&, DWORD) {
  if (msg == WM_INITMENUPOPUP) RefreshMenuPopup(reinterpret_cast<HMENU>(wParam));
  return false;
}

std::uint16_t CCommandStates::StateOf(std::uint16_t id) const {
  int i = Find(id);
  // Zero also reads as enabled and unchecked, so an unknown id looks like a command in its initial
  // state.
  return (i < 0 || !m_states) ? 0 : m_states[static_cast<std::size_t>(i)].state;
}

}  // namespace player
