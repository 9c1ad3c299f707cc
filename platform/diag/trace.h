#pragma once
// The trace of failures that the programs take quietly: a picture that is not
// shown, a paint that is skipped, a style sheet that is ignored, a seek that
// stops, a short read inside a decoder. Each of them has a fallback the user
// sees (no picture, the page as it was) and no message; the trace lets a
// developer see what failed and where.
//
// Off unless the environment variable CATALOG_KIT_TRACE is set, when the
// program starts, to anything but "" or "0"; then every trace is one line on
// standard error:
//   trace: <what>[: <exception text>] (<file>:<line> <function>)
// Off, a trace costs the test of one flag. Any thread may trace (the player's
// playback thread does); lines are written whole.
//
// Standard C++ only, a module of its own, so that every other module, with Qt
// or without, can report through it.

#include <functional>
#include <string_view>

#include "platform/diag/source_location.h"

namespace platform::diag {

// True when traces are written: switched on by the environment or by a sink.
bool TraceEnabled();

// Traces `what` at the caller's place.
void Trace(std::string_view what, SourceLocation where = SourceLocation::current());

// Inside a catch handler: traces `what` with the text of the exception being
// handled ("unknown exception" for one that is not a std::exception).
void TraceCaught(std::string_view what, SourceLocation where = SourceLocation::current());

// Traces that a step of the program ends, with the time it ends at: the
// process's CPU time so far and the monotonic clock (the clock of
// std::chrono::steady_clock), both in nanoseconds:
//   trace: <what>: cpu_ns=<n> monotonic_ns=<n> (<file>:<line> <function>)
// The program's start-up marks its steps so (the first paint of a page among
// them), to see where its time goes from outside.
void TraceTime(std::string_view what, SourceLocation where = SourceLocation::current());

// For tests: while a sink is set, tracing is on and every line (without its
// line end) goes to the sink instead of standard error. An empty function
// removes the sink.
using TraceSink = std::function<void(std::string_view line)>;
void SetTraceSink(TraceSink sink);

}  // namespace platform::diag
