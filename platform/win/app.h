#pragma once
// The window system's lifetime. No window exists before a CCommonControls
// object is made or after it is gone: its destructor destroys every window
// that is still there.

#include <string>

namespace platform::win {

class CCommonControls {
 public:
  CCommonControls();
  ~CCommonControls();
  CCommonControls(const CCommonControls&) = delete;
  CCommonControls& operator=(const CCommonControls&) = delete;

  static bool Initialized();
};

// The running program's file (from /proc/self/exe), empty on failure.
std::string GetModuleFileName();

}  // namespace platform::win
