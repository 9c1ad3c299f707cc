#include "platform/sys/sound.h"

#include <signal.h>

#include <mutex>
#include <optional>

#include "platform/sys/process.h"

namespace platform::sys {
namespace {

std::mutex soundLock;
std::optional<pid_t> player;

void StopLocked() {
  if (player && ProcessRunning(*player)) ::kill(*player, SIGTERM);
  player.reset();
}

}  // namespace

bool PlaySoundFile(const std::filesystem::path& file) {
  std::lock_guard<std::mutex> guard(soundLock);
  StopLocked();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  // The ALSA player keeps quiet and ends at once where there is no device.
  std::optional<std::filesystem::path> program = FindProgram("aplay", "/usr/bin");
  if (!program) return false;
  player = StartDetached(*program, {"-q", file.string()}, file.parent_path());
  return player.has_value();
}

void StopSound() {
  std::lock_guard<std::mutex> guard(soundLock);
  StopLocked();
}

}  // namespace platform::sys
