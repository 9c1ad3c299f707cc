#pragma once
// Catches the diagnostic trace for a test: while it lives, tracing is on and
// every line is kept here instead of going to standard error.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/diag/trace.h"

namespace platform::diag::testing {

class TraceCapture {
 public:
  TraceCapture() {
    SetTraceSink([this](std::string_view line) { lines_.emplace_back(line); });
  }
  ~TraceCapture() { SetTraceSink(nullptr); }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  const std::vector<std::string>& Lines() const { return lines_; }
  // The first line that holds every one of the parts, or "" when none does.
  std::string LineWith(std::initializer_list<std::string_view> parts) const {
    for (const std::string& line : lines_) {
      bool all = true;
      for (std::string_view part : parts) all = all && line.find(part) != std::string::npos;
      if (all) return line;
    }
    return {};
  }

 private:
  std::vector<std::string> lines_;
};

}  // namespace platform::diag::testing
