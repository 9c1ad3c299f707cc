// Runs saved inputs through a fuzz harness without libFuzzer, so the normal
// test build (gcc, AddressSanitizer) replays every seed and every saved
// crasher: each argument is a folder (every file in it, in name order; a
// missing folder is skipped) or a file.
//
// An input fails the replay the way it fails under the fuzzer: a crash or a
// sanitizer report, a single allocation over 512 MB, or a run that does not
// end within the watchdog's time. An input the fuzzer saved for running too
// long (a file named timeout-*, saved when it ran over the fuzzer's 1 s) gets
// half that in CPU time: its fixed code takes under a twentieth of it, and
// the code it was saved against takes seconds, so a slow input whose fix is
// undone fails its replay.

#include <signal.h>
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

// Far above what any input of the corpus needs even in a sanitizer build on a
// busy machine; only a hang or a blow-up reaches it.
constexpr unsigned kWatchdogSeconds = 30;

char g_current[4096];

// CPU time for an input saved as slow, in microseconds.
constexpr long kSlowInputCpuMicroseconds = 500000;

void Fail(const char* why) {
  [[maybe_unused]] ssize_t w = write(STDERR_FILENO, why, std::strlen(why));
  w = write(STDERR_FILENO, g_current, std::strlen(g_current));
  w = write(STDERR_FILENO, "\n", 1);
  _exit(1);
}

void OnWatchdog(int) { Fail("fuzz replay: input ran longer than the watchdog allows: "); }

void OnCpuLimit(int) { Fail("fuzz replay: input saved as slow used more than 0.5 s of CPU time: "); }

// Arms (or, with 0, disarms) the CPU-time limit of an input saved as slow.
void LimitCpu(long microseconds) {
  itimerval timer{};
  timer.it_value.tv_sec = microseconds / 1000000;
  timer.it_value.tv_usec = microseconds % 1000000;
  setitimer(ITIMER_PROF, &timer, nullptr);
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
      const bool savedAsSlow = input.filename().string().rfind("timeout-", 0) == 0;
      alarm(kWatchdogSeconds);
      if (savedAsSlow) LimitCpu(kSlowInputCpuMicroseconds);
      LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
      LimitCpu(0);
      alarm(0);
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
