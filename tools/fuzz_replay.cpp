// Runs saved inputs through a fuzz harness without libFuzzer, so the normal
// test build (gcc, AddressSanitizer) replays every seed and every saved
// crasher: each argument is a folder (every file in it, in name order; a
// missing folder is skipped) or a file.
//
// An input fails the replay the way it fails under the fuzzer: a crash or a
// sanitizer report, a single allocation over 512 MB, or a run that does not
// end within the watchdog's time.

#include <signal.h>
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

void OnWatchdog(int) {
  const char prefix[] = "fuzz replay: input ran longer than the watchdog allows: ";
  [[maybe_unused]] ssize_t w = write(STDERR_FILENO, prefix, sizeof prefix - 1);
  w = write(STDERR_FILENO, g_current, std::strlen(g_current));
  w = write(STDERR_FILENO, "\n", 1);
  _exit(1);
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
      alarm(kWatchdogSeconds);
      LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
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
