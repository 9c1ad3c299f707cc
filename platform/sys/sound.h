#pragma once
// A sound file played once in the background. Silent where the machine has
// no sound device or player; nothing is reported.

#include <filesystem>

namespace platform::sys {

// Starts playing a WAV file; a sound still playing is stopped first. False
// when it could not be started.
bool PlaySoundFile(const std::filesystem::path& file);
// Stops the sound started last, if it still plays.
void StopSound();

}  // namespace platform::sys
