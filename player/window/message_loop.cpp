/*
 * Alternates an idle phase with message handling: while idle work is due and the queue is empty,
 * Run calls DoIdle, then waits for one message, offers it to the filters and dispatches it if none
 * consumed it. IsIdleRestartMessage then decides whether that message makes idle work due again.
 * Queue access and dispatch go through virtual methods, so a subclass can replace them without
 * touching the loop.
 */
#include "player/window/message_loop.h"

#include <algorithm>

#include "platform/win/app.h"

namespace player {

int CMessagePump::Run() {
  bool idle = true;
  int count = 0;
  for (;;) {
    // Idle work waits while a menu or a modal loop is open.
    while (idle && QueueIsEmpty() && !InModalLoop()) {
      if (!DoIdle(count++)) idle = false;
    }
    int got = GetNextMessage(&m_msg);
    if (got == -1) continue;  // a failed retrieval does not end the loop
    if (got == 0) break;
    if (!FilterMessage(&m_msg)) TranslateAndDispatch(&m_msg);
    if (IsIdleRestartMessage(&m_msg)) {
      idle = true;
      count = 0;
    }
  }
  return static_cast<int>(m_msg.wParam);
}

bool CMessagePump::FilterMessage(MSG* msg) {
  // The filter added last is asked first, and the first to consume the message ends the walk. Null
  // slots are left behind by RemoveMessageFilter.
  for (auto it = m_filters.rbegin(); it != m_filters.rend(); ++it) {
    if (*it && (*it)->PreTranslateMessage(msg)) return true;
  }
  return false;
}

bool CMessagePump::DoIdle(int) {
  for (CIdleHandler* handler : m_idleHandlers) {
    if (handler) handler->OnIdle();
  }
  return false;
}

bool CMessagePump::IsIdleRestartMessage(const MSG* msg) {
  switch (msg->message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_PAINT:
    case WM_SYSTIMER:
      return false;
    default:
      return true;
  }
}

void CMessagePump::RemoveMessageFilter(CMessageFilter* filter) {
  // The slot is set to null and not erased, so a filter can remove itself inside
  // PreTranslateMessage while FilterMessage's iterators stay valid.
  std::replace(m_filters.begin(), m_filters.end(), filter, static_cast<CMessageFilter*>(nullptr));
}

void CMessagePump::RemoveIdleHandler(CIdleHandler* handler) {
  std::replace(m_idleHandlers.begin(), m_idleHandlers.end(), handler, static_cast<CIdleHandler*>(nullptr));
}

bool CMessagePump::QueueIsEmpty() {
  MSG peeked;
  return !PeekMessage(&peeked, nullptr, 0, 0, PM_NOREMOVE);
}

int CMessagePump::GetNextMessage(MSG* msg) { return GetMessage(msg, nullptr, 0, 0); }

void CMessagePump::TranslateAndDispatch(MSG* msg) {
  TranslateMessage(msg);
  DispatchMessage(msg);
}

CAppModule::CAppModule() : programFile(GetModuleFileName()) {}

bool CFrameBase::TranslateFrameAccelerator(MSG* msg) {
  return m_hAccel != nullptr && m_hWnd != nullptr && TranslateAccelerator(m_hWnd, m_hAccel, msg);
}

}  // namespace player
