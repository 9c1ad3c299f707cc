// Runs saved inputs through a fuzz harness without libFuzzer, so the normal
// test build (gcc, AddressSanitizer) replays every seed and every saved
// crasher: each argument is a folder (every file in it, in name order; a
// missing folder is skipped) or a file.
//
// An input fails the replay the way it fails under the fuzzer: a crash or a
// sanitizer report, a single allocation over 512 MB, or a run without end.
// The time an input takes depends on the machine and on what else runs on
// it, so no input is judged by its time here except a runaway: one that uses
// more CPU time than kInputCpuSeconds (every input of every corpus, those
// the fuzzer saved for running long included, takes less than a twentieth
// of that in this build on a busy two-core machine), or one that stays
// blocked past the watchdog's time. An input saved for running long
// (timeout-*) is held to the work its module's tests count for it against
// its size (the SavedSlowInputs tests), which fails the same on any machine
// when its fix is undone. Each input's CPU time is printed beside its name.

#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

// Under AddressSanitizer one allocation past the fuzzer's memory limit is a
// failure, as it is for libFuzzer's malloc limit.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=512:allocator_may_return_null=0"; }

namespace {

// A runaway input: more CPU time than this, in seconds.
constexpr long kInputCpuSeconds = 20;
// Only against a run blocked without using CPU time (the CPU limit ends one
// that spins): far beyond what a busy machine takes for any input.
constexpr unsigned kWatchdogSeconds = 240;

char g_current[4096];

void Fail(const char* why) {
  [[maybe_unused]] ssize_t w = write(STDERR_FILENO, why, std::strlen(why));
  w = write(STDERR_FILENO, g_current, std::strlen(g_current));
  w = write(STDERR_FILENO, "\n", 1);
  _exit(1);
}

void OnWatchdog(int) { Fail("fuzz replay: input blocked longer than the watchdog allows: "); }

void OnCpuLimit(int) { Fail("fuzz replay: input ran away (more CPU time than an input may take): "); }

// Arms (or, with 0, disarms) the CPU-time limit of an input.
void LimitCpu(long seconds) {
  itimerval timer{};
  timer.it_value.tv_sec = seconds;
  setitimer(ITIMER_PROF, &timer, nullptr);
}

// CPU time this process has used, in milliseconds.
long CpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000L;
}

std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& argument) {
  std::vector<std::filesystem::path> inputs;
  std::error_code error;
  if (std::filesystem::is_directory(argument, error)) {
    for (const auto& entry : std::filesystem::directory_iterator(argument, error))
      if (entry.is_regular_file() && entry.path().filename().string().front() != '.') inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
  } else if (std::filesystem::is_regular_file(argument, error)) {
    inputs.push_back(argument);
  }
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  signal(SIGALRM, OnWatchdog);
  signal(SIGPROF, OnCpuLimit);
  std::size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    for (const auto& input : InputsOf(argv[i])) {
      std::ifstream file(input, std::ios::binary);
      std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
      if (!file.good() && !file.eof()) {
        std::fprintf(stderr, "fuzz replay: cannot read %s\n", input.c_str());
        return 1;
      }
      std::snprintf(g_current, sizeof g_current, "%s", input.c_str());
      std::fprintf(stderr, "%s (%zu bytes)\n", g_current, bytes.size());
      // The harness gets its own copy, so reading past the end is caught.
      std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
      const long before = CpuMilliseconds();
      alarm(kWatchdogSeconds);
      LimitCpu(kInputCpuSeconds);
      LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
      LimitCpu(0);
      alarm(0);
      std::fprintf(stderr, "  %ld ms of CPU time\n", CpuMilliseconds() - before);
      ++replayed;
    }
  }
  if (replayed == 0) {
    std::fprintf(stderr, "fuzz replay: no inputs found\n");
    return 1;
  }
  std::fprintf(stderr, "fuzz replay: %zu inputs\n", replayed);
  return 0;
}
