/*
 * Turns each trace into one line and hands it to the sink, if one is set, or else to standard
 * error. The tracing functions leave early while TraceEnabled is false; otherwise they pass their
 * text to Write, which formats it before taking the lock. That lock guards the sink and keeps
 * lines from different threads apart.
 */
#include "platform/diag/trace.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>

namespace platform::diag {

namespace {

constexpr const char* kSwitch = "CATALOG_KIT_TRACE";

bool SwitchedOnByEnvironment() {
  static const bool on = [] {
    const char* value = std::getenv(kSwitch);
    return value && *value && std::strcmp(value, "0") != 0;
  }();
  return on;
}

std::atomic<bool> gSinkSet{false};

// Built on first use, so a trace during another file's static initialisation finds it ready.
std::mutex& SinkLock() {
  static std::mutex lock;
  return lock;
}

TraceSink& Sink() {
  static TraceSink sink;
  return sink;
}

void Write(std::string_view what, std::string_view detail, const SourceLocation& where) {
  std::string line = "trace: ";
  line += what;
  if (!detail.empty()) {
    line += ": ";
    line += detail;
  }
  line += " (";
  line += where.file_name();
  line += ':';
  line += std::to_string(where.line());
  line += ' ';
  line += where.function_name();
  line += ')';
  const std::lock_guard<std::mutex> guard(SinkLock());
  // Tested again under the lock, because TraceEnabled looked at the flag without it. The sink runs
  // with the lock held, so it must not trace or set a sink itself.
  if (Sink()) {
    Sink()(line);
    return;
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

bool TraceEnabled() { return gSinkSet.load(std::memory_order_relaxed) || SwitchedOnByEnvironment(); }

void Trace(std::string_view what, SourceLocation where) {
  if (TraceEnabled()) Write(what, {}, where);
}

void TraceCaught(std::string_view what, SourceLocation where) {
  if (!TraceEnabled()) return;
  std::string text = "unknown exception";
  // Null outside a catch handler; the text then stays as it is.
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      text = e.what();
    } catch (...) {
    }
  }
  Write(what, text, where);
}

void TraceTime(std::string_view what, SourceLocation where) {
  if (!TraceEnabled()) return;
  // std::clock is the process's CPU time (all its threads).
  const auto cpuNs = static_cast<long long>(static_cast<double>(std::clock()) * (1e9 / CLOCKS_PER_SEC));
  const auto monotonicNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  Write(what, "cpu_ns=" + std::to_string(cpuNs) + " monotonic_ns=" + std::to_string(monotonicNs), where);
}

void SetTraceSink(TraceSink sink) {
  const std::lock_guard<std::mutex> guard(SinkLock());
  // The flag is taken before the move below empties the parameter.
  gSinkSet.store(static_cast<bool>(sink), std::memory_order_relaxed);
  Sink() = std::move(sink);
}

}  // namespace platform::diag
