#!/usr/bin/env bash
# Fuzzes the harnesses (<module>/tests/fuzz/<name>.cpp) with libFuzzer in their
# own clang build (build/fuzz).
#
#   bash scripts/fuzz.sh [-t seconds] [-j parallel] [-k] [name...]
#
# Each named harness (all of them without names) runs for the given time
# (default 600 s), a few at a time (default 3), with the libFuzzer flags of
# its tests/fuzz/<name>/options file if it has one. An input that crashes, runs
# longer than 1 s or takes more than 512 MB fails; libFuzzer stops that
# harness and the input is saved in its tests/fuzz/<name>/crashers/ folder,
# where the test command's replay finds it (with -k libFuzzer keeps going in
# fork mode and saves every failing input it meets). libFuzzer's 1 s is
# wall time, which a busy machine stretches: an input it took for slow is
# run again on its own and saved only when it takes 1 s of CPU time there
# too (beyond the program's start); one that does not is the machine's load,
# named in the log and dropped, and the harness fuzzes on for the rest of its
# time. New inputs that widen coverage go to build/fuzz/corpus/<name>/ (not
# into the tree). Logs: build/fuzz/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=600
parallel=3
keep_going=()
while getopts "t:j:k" option; do
  case $option in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    k) keep_going=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1) ;;
    *) echo "usage: $0 [-t seconds] [-j parallel] [-k] [name...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

declare -A sources
for source in */tests/fuzz/*.cpp */*/tests/fuzz/*.cpp; do
  [ -e "$source" ] && sources[$(basename "$source" .cpp)]=$source
done
names=("$@")
[ ${#names[@]} -gt 0 ] || mapfile -t names < <(printf '%s\n' "${!sources[@]}" | sort)
for name in "${names[@]}"; do
  [ -n "${sources[$name]:-}" ] || { echo "fuzz: no harness named $name (have: ${!sources[*]})" >&2; exit 2; }
done

bash scripts/setup.sh
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
build=$root/build/fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DENABLE_FUZZING=ON -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF > /dev/null
targets=()
for name in "${names[@]}"; do targets+=("fuzz_$name"); done
cmake --build "$build" -j "${JOBS:-3}" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
# A smaller quarantine keeps freed memory from counting against the 512 MB.
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:quarantine_size_mb=64
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# cpu_ms and sort_artifacts: the replay of slow inputs by CPU time.
source "$root/scripts/fuzz_artifacts.sh"

run() {
  local name=$1 folder
  folder=$root/$(dirname "${sources[$name]}")/$name
  local artifacts=$build/artifacts/$name
  mkdir -p "$folder/crashers" "$build/corpus/$name" "$build/logs" "$artifacts"
  local program
  program=$(find "$build" -type f -name "fuzz_$name" | head -n 1)
  # A harness's own libFuzzer flags: tests/fuzz/<name>/options, one a line.
  local options=()
  [ -f "$folder/options" ] && mapfile -t options < <(grep -v -e '^#' -e '^$' "$folder/options")
  # A seed first in each batch of the timing below takes the program's
  # start-up costs; alone, it measures them for the replays of slow inputs.
  local warmup=$build/logs/$name-warmup
  cp "$(find "$folder/seeds" -type f | sort | head -n 1)" "$warmup"
  local log=$build/logs/$name.log saved=$build/logs/$name.saved
  : > "$log"
  : > "$saved"
  local end=$((SECONDS + seconds)) left
  # Fuzzes until the time is up or a failing input is saved: a slow input
  # that was load only lets the harness go on for the time left.
  while left=$((end - SECONDS)) && [ "$left" -gt 0 ]; do
    "$program" "${options[@]}" -max_total_time="$left" -timeout=1 -rss_limit_mb=512 -print_final_stats=1 \
      "${keep_going[@]}" \
      -artifact_prefix="$artifacts/" "$build/corpus/$name" "$folder/seeds" \
      >> "$log" 2>&1 || true
    # No input left: the time is up, or libFuzzer ended without one.
    [ -n "$(ls -A "$artifacts")" ] || break
    sort_artifacts "$name" "$program" "$artifacts" "$folder/crashers" "$warmup" >> "$saved" 2>> "$log"
    [ ! -s "$saved" ] || break
  done
  # Every input of the corpus once more, timed one by one, for the slowest.
  find "$build/corpus/$name" "$folder/seeds" -type f -print0 |
    xargs -0 -r -n 500 "$program" -timeout=10 -rss_limit_mb=512 -artifact_prefix="$build/logs/$name-timing-" \
      "$warmup" 2>&1 | grep -v "^Executed $warmup " |
    sed -n 's/^Executed \(.*\) in \([0-9]*\) ms$/\2 \1/p' | sort -n | tail -n 1 > "$build/logs/$name.slowest" || true
}

running=0
for name in "${names[@]}"; do
  echo "fuzz: $name for $seconds s"
  run "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

# One line per harness from libFuzzer's closing statistics.
status=0
printf '%-16s %12s %8s %6s %7s %9s %8s  %s\n' harness executions exec/s cov ft peak_MB slow_ms "result (slowest input)"
for name in "${names[@]}"; do
  log=$build/logs/$name.log
  stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -n 1; }
  coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1 || true)
  result=ok
  if [ -s "$build/logs/$name.saved" ]; then
    result="FAULT: $(tr '\n' ' ' < "$build/logs/$name.saved")"
    status=1
  elif grep -q -E '^==[0-9]+==ERROR|^SUMMARY: |out-of-memory|deadly signal' "$log" &&
    ! grep -q 'Test unit written to' "$log"; then
    # A failure that left no input (in the harness's start, say).
    result="FAULT: see $log"
    status=1
  fi
  slowMs= slowInput=
  read -r slowMs slowInput < "$build/logs/$name.slowest" || true
  [ "$result" != ok ] || result="ok ($(basename "${slowInput:-none}"))"
  printf '%-16s %12s %8s %6s %7s %9s %8s  %s\n' "$name" "$(stat number_of_executed_units)" \
    "$(stat average_exec_per_sec)" "$(echo "$coverage" | awk '{print $2}')" "$(echo "$coverage" | awk '{print $4}')" \
    "$(stat peak_rss_mb)" "${slowMs:-?}" "$result"
done
exit $status
