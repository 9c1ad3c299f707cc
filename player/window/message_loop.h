#pragma once
// The interface thread's message loop with its idle phase, the application
// base that owns it, and the base of the main frame window (window,
// command-state table, accelerators).

#include <vector>

#include "platform/win/resources.h"
#include "platform/win/window.h"
#include "player/window/command_states.h"

namespace player {

using namespace platform::win;

class CMessageFilter {
 public:
  virtual ~CMessageFilter() = default;
  virtual bool PreTranslateMessage(MSG* msg) = 0;
};

class CIdleHandler {
 public:
  virtual ~CIdleHandler() = default;
  virtual bool OnIdle() = 0;
};

class CMessagePump {
 public:
  virtual ~CMessagePump() = default;

  // Runs until the quit message; gives its parameter.
  int Run();

  // True when the message was consumed (neither translated nor dispatched).
  virtual bool FilterMessage(MSG* msg);
  // True while more idle work remains.
  virtual bool DoIdle(int count);

  // False for mouse moves, paints and the caret-blink timer.
  static bool IsIdleRestartMessage(const MSG* msg);

  void AddMessageFilter(CMessageFilter* filter) { m_filters.push_back(filter); }
  void AddIdleHandler(CIdleHandler* handler) { m_idleHandlers.push_back(handler); }
  void RemoveMessageFilter(CMessageFilter* filter);
  void RemoveIdleHandler(CIdleHandler* handler);

  MSG m_msg;

 protected:
  // The queue the loop runs on: the interface thread's own.
  virtual bool QueueIsEmpty();
  virtual int GetNextMessage(MSG* msg);
  virtual void TranslateAndDispatch(MSG* msg);

 private:
  std::vector<CMessageFilter*> m_filters;
  std::vector<CIdleHandler*> m_idleHandlers;
};

// The module part of the application: the program's file.
struct CAppModule {
  CAppModule();
  std::string programFile;
};

class CPlayerAppBase {
 public:
  CPlayerAppBase() = default;
  virtual ~CPlayerAppBase() = default;
  CAppModule m_module;
};

class CFrameBase : public CWindowBase {
 public:
  // The accelerator step of the frame's pre-translation.
  bool TranslateFrameAccelerator(MSG* msg);

  CCommandStates m_commandStates;
  HACCEL m_hAccel = nullptr;
};

}  // namespace player
