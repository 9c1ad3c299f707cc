#!/usr/bin/env bash
# Builds the movie library's tests with ThreadSanitizer and runs them: the
# playback thread, the controller and the surface lock must be race-free.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/tsan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DENABLE_TSAN=ON -DBUILD_BENCHMARKS=OFF > /dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target player_movie_tests

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
exec bash scripts/ctest.sh "$build" -R '^player_movie\.' -j "${JOBS:-$(nproc)}"
