#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# ccache hits across clones in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

# JOBS limits parallel compiles and tests on a shared machine.
jobs=${JOBS:-$(nproc)}
build=build/asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DENABLE_SANITIZERS=ON -DBUILD_BENCHMARKS=OFF > /dev/null
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
bash scripts/ctest.sh "$build" -j "$jobs" || status=$?

# Extra builds some modules ask for (for instance ThreadSanitizer runs) hook in here.
for extra in scripts/test.d/*.sh; do
  [ -e "$extra" ] || continue
  bash "$extra" || status=1
done
exit $status
