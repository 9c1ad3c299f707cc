#include "platform/sys/sound.h"

#include <mutex>
#include <optional>

#include "platform/sys/process.h"

namespace platform::sys {
namespace {

std::mutex soundLock;
// The player is our own child, stopped through its handle: a stored process
// id could name another process once the player has ended.
std::optional<ChildProcess> player;

}  // namespace

bool PlaySoundFile(const std::filesystem::path& file) {
  std::lock_guard<std::mutex> guard(soundLock);
  player.reset();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  // The ALSA player ends at once where there is no device; what it says
  // about that goes to /dev/null with the rest of its output.
  std::optional<std::filesystem::path> program = FindProgram("aplay", "/usr/bin");
  if (!program) return false;
  player = ChildProcess::Start(*program, {"-q", file.string()}, file.parent_path());
  return player.has_value();
}

void StopSound() {
  std::lock_guard<std::mutex> guard(soundLock);
  player.reset();
}

}  // namespace platform::sys
